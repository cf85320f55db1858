/*
 * Keeps two sets of deck ids during an import, nodes that were not stored and elements that were
 * not made, and answers whether an id is among them. The Note calls fill the sets and the Forget
 * calls empty them; later callers ask about single ids or have such ids filtered out of a list,
 * with a log line for each. The sets are shared by the whole program, so an answer is complete
 * only after the ids have been noted.
 */
#include "import/unstored_nodes.h"

#include <algorithm>
#include <ostream>
#include <unordered_set>

namespace {

struct UnstoredState
{
    std::unordered_set<int32_t> ids;
    std::unordered_set<int32_t> elements;
} g_unstored;

} // namespace

void ImportForgetUnstoredNodes()
{
    g_unstored.ids.clear();
}

void ImportNoteUnstoredNode(int32_t id)
{
    g_unstored.ids.insert(id);
}

int32_t ImportFirstUnstoredNode(const int32_t* ids, int32_t count)
{
    // Mostly none: then no element's nodes are looked at.
    if (g_unstored.ids.empty())
        return 0;
    // A 0 is passed over as an empty slot, so the return value 0 can only mean that none was
    // found.
    for (int32_t k = 0; k < count; ++k)
        if (ids[k] != 0 && g_unstored.ids.count(ids[k]) != 0)
            return ids[k];
    return 0;
}

void LogUnstoredNode(CMessage& log, int32_t node, const std::string& what, const char* made)
{
    log << "Node " << node << " of " << what << " is given by the deck but was not stored; " << made << "."
        << std::endl;
}

void DropUnstoredNodes(std::vector<int32_t>& ids, const std::string& what, CMessage& log)
{
    if (g_unstored.ids.empty())
        return;
    // remove_if tests each entry once, so logging inside the test gives one line per dropped
    // entry.
    const auto unstored = [&](int32_t id) {
        if (g_unstored.ids.count(id) == 0)
            return false;
        LogUnstoredNode(log, id, what, "it is left out");
        return true;
    };
    ids.erase(std::remove_if(ids.begin(), ids.end(), unstored), ids.end());
}

void ImportForgetUnmadeElements()
{
    g_unstored.elements.clear();
}

void ImportNoteUnmadeElement(int32_t id)
{
    g_unstored.elements.insert(id);
}

bool ImportAnyUnmadeElement()
{
    return !g_unstored.elements.empty();
}

bool ImportElementUnmade(int32_t id)
{
    return !g_unstored.elements.empty() && g_unstored.elements.count(id) != 0;
}

void LogUnmadeElement(CMessage& log, int32_t element, const std::string& what)
{
    log << "Element " << element << " of " << what << " is given by the deck but was not made; it is left out."
        << std::endl;
}

bool LeaveOutUnmadeElement(int32_t id, const std::string& what, CMessage& log)
{
    if (!ImportElementUnmade(id))
        return false;
    LogUnmadeElement(log, id, what);
    return true;
}

size_t DropUnmadeElements(int32_t* ids, size_t count, const std::string& what, CMessage& log)
{
    if (g_unstored.elements.empty())
        return count;
    // For ids 4, 7, 9 with 7 unmade the array starts 4, 9 and 2 is returned; entries past that
    // count are leftovers.
    return static_cast<size_t>(
        std::remove_if(ids, ids + count, [&](int32_t id) { return LeaveOutUnmadeElement(id, what, log); }) - ids);
}
