/*
 * Posts the closing messages of a geometry command. Each non-empty id list is turned into text
 * behind a singular or plural entity word and posted with its count; if both lists are empty, a
 * nothing-made message may be posted instead. Two constant tables drive this, one giving the words
 * for an entity kind and one the message numbers for a report kind.
 */
#include "sgm/db/totals_report.h"

#include "utilities/strings/id_list_text.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/output/message_display.h"

namespace {

constexpr int32_t kApplication = 15;
constexpr int32_t kBase = 38000000;
constexpr int32_t kInformation = 1;
constexpr int32_t kNoMemory = 1000025;
constexpr int32_t kBadKind = 1000054;

// Wording of the two id lists for one entity kind. Index 0 is used for a count of exactly 1, index
// 1 for more.
struct KindWords {
    int32_t kind;
    const char* first[2];   // one, more
    const char* second[2];
};
constexpr KindWords kWords[] = {
    {1, {"Grid ", "Grids "}, {"Point ", "Points "}},
    {2, {"Line ", "Lines "}, {"Curve ", "Curves "}},
    {3, {"Patch ", "Patches "}, {"Surface ", "Surfaces "}},
    {4, {"Hpat ", "Hpats "}, {"Solid ", "Solids "}},
    {174, {"Plane ", "Planes "}, {"Plane ", "Planes "}},
    {175, {"Vector ", "Vectors "}, {"Vector ", "Vectors "}},
};

// Per report kind: the message of a group and the nothing-made messages for
// point, curve, surface, solid, plane, vector (0: none).
struct ReportMessages {
    int32_t group;
    int32_t nothing[6];
};
// Indexed by report kind minus 1, so row order matters.
constexpr ReportMessages kReports[8] = {
    {38000110, {38000111, 38000111, 38000111, 38000111, 38000111, 38000111}},
    {38000300, {38000301, 38000301, 38000301, 38000301, 38000301, 38000301}},
    {38000456, {38000457, 38000457, 38000457, 38000457, 38000457, 38000457}},
    {38000225, {38000202, 38000205, 38000208, 38000211, 0, 0}},
    {38001100, {38001113, 38001114, 38001115, 38001116, 0, 0}},
    {38001300, {38001301, 38001302, 38001303, 38001304, 38001313, 38001314}},
    {38001320, {0, 0, 0, 0, 0, 0}},
    {38001323, {38000340, 38000341, 38000342, 38000343, 0, 0}},
};

const KindWords* wordsOf(int32_t kind)
{
    for (const KindWords& w : kWords) {
        if (w.kind == kind) {
            return &w;
        }
    }
    return nullptr;
}

int32_t reportGroup(const char* word, int32_t count, const int32_t* ids, int32_t reportKind)
{
    // The first call, with no buffer, only measures the text; the second fills a buffer one byte
    // larger than that length.
    const int32_t needed = appintarraylistbuild(word, count, ids, 0, nullptr);
    auto* text = static_cast<char*>(MemAlloc(kApplication, static_cast<uint64_t>(needed) + 1, __FILE__, __LINE__));
    if (text == nullptr) {
        return kNoMemory;
    }
    appintarraylistbuild(word, count, ids, needed, text);
    // A report kind outside 1 to 8 posts nothing but still counts as success.
    if (reportKind >= 1 && reportKind <= 8) {
        const int32_t ints[1] = {count};
        const char* const strings[2] = {word, text};
        msgtoformc(kReports[reportKind - 1].group, kInformation, kBase, ints, nullptr, 2, strings);
    }
    MemFree(kApplication, text, __FILE__, __LINE__);
    return 0;
}

// The index of a kind in the nothing-made columns; -1 outside the table.
int32_t column(int32_t kind)
{
    switch (kind) {
    case 1: case 2: case 3: case 4: return kind - 1;
    case 174: return 4;
    case 175: return 5;
    default: return -1;
    }
}

} // namespace

void SgmUTotalReport(int32_t kind, int32_t firstCount, const int32_t* firstIds, int32_t secondCount,
                     const int32_t* secondIds, int32_t reportKind, int32_t noNothing, int32_t* status)
{
    *status = 0;
    const KindWords* words = wordsOf(kind);
    const struct {
        int32_t count;
        const int32_t* ids;
        const char* const* word;
    } groups[2] = {{firstCount, firstIds, words != nullptr ? words->first : nullptr},
                   {secondCount, secondIds, words != nullptr ? words->second : nullptr}};
    for (const auto& g : groups) {
        if (g.count < 1) {
            continue;
        }
        // An unknown kind is an error only when there are ids to report; with two empty lists the
        // status stays 0.
        if (g.word == nullptr) {
            *status = kBadKind;
            return;
        }
        // A failure in the second group leaves the message of the first already posted.
        if ((*status = reportGroup(g.word[g.count == 1 ? 0 : 1], g.count, g.ids, reportKind)) != 0) {
            return;
        }
    }
    // A negative count posts no group, yet it also suppresses the nothing-made message, since only
    // two zero counts pass here.
    if (firstCount != 0 || secondCount != 0 || noNothing != 0 || reportKind < 1 || reportKind > 8) {
        return;
    }
    // Report kinds that name every kind alike post their message for any kind.
    const ReportMessages& r = kReports[reportKind - 1];
    const int32_t c = column(kind);
    // Comparing the first and last columns is enough for the present rows: equal, non-zero ends
    // occur only where the whole row is equal. A new row must keep to that.
    const bool alike = r.nothing[0] == r.nothing[5] && r.nothing[0] != 0;
    // Report kind 4 with kind 3 takes column 2, message 38000208; with kind 174 it takes column 4,
    // which is 0, so nothing is posted.
    const int32_t code = alike ? r.nothing[0] : c >= 0 ? r.nothing[c] : 0;
    if (code != 0) {
        msgtoformc(code, kInformation, kBase, nullptr, nullptr, 0, nullptr);
    }
}
