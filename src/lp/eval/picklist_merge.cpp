// The merge of pick-list groups: each group's entities compressed into a
// chain of ranges in their own order, chains turned into sorted sets, two
// sets walked in step by a rule into a new chain, and the last chain
// written out as keyword and range atoms.
#include "lp/eval/picklist_merge.h"

#include "lp/eval/item_building.h"
#include "lp/main/lp_lists.h"
#include "lp/main/lp_state.h"
#include "utilities/memory/tracked_alloc.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Status values returned up through the merge to the caller: an item or group list of the wrong
// shape, and the two allocations that can fail.
constexpr int32_t kBadItem = 14000218;
constexpr int32_t kNoRangeMemory = 14000305;
constexpr int32_t kNoSetMemory = 14000306;
constexpr int32_t kAtomGroups = 14000307;

// Keyword columns, given to appkeywordvalue to read a keyword and to LpMakeKeyword to write one
// back; both directions must use the same column.
constexpr int32_t kGeometricColumn = 3;
constexpr int32_t kFiniteElementColumn = 4;
constexpr int32_t kAttributeColumn = 6;
constexpr int32_t kSide = 41;
constexpr int32_t kCoord = 11;
constexpr int32_t kLastShape = 8; // Point to Hyperpatch

// Steps are worked out as 64-bit differences, because two 32-bit ids can lie further apart than an
// int32_t holds; this tells whether the difference can be stored.
bool fits(int64_t value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

// ---- Classes ----------------------------------------------------------------

struct Class {
    // Everything that identifies an entity apart from its id. Ids are joined into one range only
    // when all six values agree, so a new distinguishing field has to go in here, in both classOf
    // overloads and in compareClasses.
    int32_t column, kind, sub1, sub2, sub3, side;
    bool operator==(const Class&) const = default;
};

Class classOf(const LpMergeEntity& e)
{
    return {e.column, e.kind, e.sub1, e.sub2, e.sub3, e.side};
}

Class classOf(const LpMergeRange& r)
{
    return {r.column, r.kind, r.sub1, r.sub2, r.sub3, r.side};
}

// -1, 0 or 1 by column, kind, sub1, sub2, sub3 and side.
int compareClasses(const Class& a, const Class& b)
{
    // The order of the two arrays is the sort priority and must stay the same in both. Sets are
    // sorted by it and walkInStep compares entities by it, so a change here applies to both at
    // once.
    const int32_t x[] = {a.column, a.kind, a.sub1, a.sub2, a.sub3, a.side};
    const int32_t y[] = {b.column, b.kind, b.sub1, b.sub2, b.sub3, b.side};
    for (int i = 0; i < 6; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}

// ---- Chains -----------------------------------------------------------------

struct Chain {
    LpMergeRange* head = nullptr;
    LpMergeRange* tail = nullptr;
};

void freeChain(Chain& chain)
{
    for (LpMergeRange* range = chain.head; range;) {
        // The link is read before the node is freed, since it lives inside that node.
        LpMergeRange* next = range->next;
        MemFree(LpApplication, range, __FILE__, __LINE__);
        range = next;
    }
    // Cleared so that a second call, such as the one from MergeHold's destructor, finds an empty
    // chain.
    chain = {};
}

int32_t countRanges(const Chain& chain)
{
    int32_t count = 0;
    for (const LpMergeRange* range = chain.head; range; range = range->next)
        ++count;
    return count;
}

// ---- The run builder ----------------------------------------------------------

// The pending run: a single id first, or first..end by step.
struct RunBuilder {
    // While this is false the other run fields mean nothing. With hasEnd false only cls and first
    // count, as startSingle leaves old values in end and step.
    bool pending = false;
    Class cls{};
    int32_t first = 0;
    bool hasEnd = false;
    int32_t end = 0;
    int32_t step = 0;
    // Finished runs, owned by the builder until takeChain hands them over or resetBuilder frees
    // them.
    Chain chain;
};

// One merge at a time, on the caller's thread.
struct MergeState {
    RunBuilder builder;
};

// A merge rule receives just two sets and returns a status, so its result travels through this
// shared builder: the rule adds entities here and merge collects the chain afterwards.
MergeState g_merge;

void resetBuilder()
{
    // The nodes go first; assigning a fresh builder before this would lose the only pointers to
    // them.
    freeChain(g_merge.builder.chain);
    g_merge.builder = RunBuilder{};
}

// Copies the range into a node of its own at the tail, so the caller's range may be a temporary.
// The links of the copy are set here, whatever the argument held.
int32_t LpMergeAppendRange(const LpMergeRange& range)
{
    auto* copy = static_cast<LpMergeRange*>(MemAlloc(LpApplication, sizeof(LpMergeRange), __FILE__, __LINE__));
    if (!copy)
        return kNoRangeMemory;
    *copy = range;
    Chain& chain = g_merge.builder.chain;
    copy->next = nullptr;
    copy->previous = chain.tail;
    if (chain.tail)
        chain.tail->next = copy;
    else
        chain.head = copy;
    chain.tail = copy;
    return 0;
}

int32_t emit(const Class& c, int32_t first, int32_t last, int32_t step)
{
    return LpMergeAppendRange(
        {nullptr, nullptr, c.column, c.kind, first, last, step, c.sub1, c.sub2, c.sub3, c.side});
}

// Writes the pending run without clearing it. A lone id becomes first..first with step 1, the form
// normalizeRange also gives to singles.
int32_t emitPending()
{
    const RunBuilder& b = g_merge.builder;
    return b.hasEnd ? emit(b.cls, b.first, b.end, b.step) : emit(b.cls, b.first, b.first, 1);
}

void startSingle(const Class& c, int32_t id)
{
    RunBuilder& b = g_merge.builder;
    b.pending = true;
    b.cls = c;
    b.first = id;
    b.hasEnd = false;
}

// A run of the two ids; false when their step does not fit 32 bits.
bool startPair(int32_t from, int32_t to)
{
    const int64_t step = int64_t{to} - from;
    // On refusal the builder is untouched, so the caller can still emit the first id alone and
    // start again with the second.
    if (!fits(step))
        return false;
    RunBuilder& b = g_merge.builder;
    b.first = from;
    b.end = to;
    b.step = static_cast<int32_t>(step);
    b.hasEnd = true;
    return true;
}

// Greedy compression in arrival order, without sorting. Ids 1, 2, 5, 8 of one class go as follows:
// 1 and 2 form a pair with step 1; 5 does not continue it, so 1 is emitted alone and 2, 5 become a
// pair with step 3; 8 extends that, and the flush leaves 1 and 2..8 by 3. The last run stays
// pending until LpMergeFlush.
int32_t LpMergeAddEntity(const LpMergeEntity& e)
{
    RunBuilder& b = g_merge.builder;
    const Class c = classOf(e);
    const int32_t x = e.id;
    if (!b.pending) {
        startSingle(c, x);
        return 0;
    }
    if (!(c == b.cls)) {
        if (const int32_t status = emitPending(); status != 0)
            return status;
        startSingle(c, x);
        return 0;
    }
    if (!b.hasEnd) {
        // A repeated id is emitted and the same id stays pending, so repeats survive here and a
        // run does not get step 0.
        if (x == b.first)
            return emit(c, b.first, b.first, 1);
        if (startPair(b.first, x))
            return 0;
        if (const int32_t status = emit(c, b.first, b.first, 1); status != 0)
            return status;
        startSingle(c, x);
        return 0;
    }
    // Added in 64 bits, as the id after the end of a run may lie beyond the 32-bit range.
    if (int64_t{b.end} + b.step == x) {
        b.end = x;
        return 0;
    }
    // True exactly when the run holds two ids. Such a pair was only a guess at a step, so it may
    // be split; a run of three or more is emitted whole further down.
    if (int64_t{b.first} + b.step == b.end) {
        // A run of two that x does not continue: its first id goes alone and
        // its second starts again with x.
        if (const int32_t status = emit(c, b.first, b.first, 1); status != 0)
            return status;
        const int32_t second = b.end;
        // An id equal to the second would give step 0, so it takes the path below: the second is
        // emitted and the same id becomes pending again. Thus 5, 3, 3 comes out as 5, 3 and 3.
        if (x != second && startPair(second, x))
            return 0;
        if (const int32_t status = emit(c, second, second, 1); status != 0)
            return status;
        startSingle(c, x == second ? second : x);
        return 0;
    }
    if (const int32_t status = emit(c, b.first, b.end, b.step); status != 0)
        return status;
    startSingle(c, x);
    return 0;
}

// Has to follow the last entity of a group or walk, or the final run would be missing from the
// chain. With nothing pending it succeeds and adds nothing, which is how an empty input gives an
// empty chain.
int32_t LpMergeFlush()
{
    RunBuilder& b = g_merge.builder;
    if (!b.pending)
        return 0;
    b.pending = false;
    return emitPending();
}

// The builder's chain, handed to the caller; the builder starts afresh.
Chain takeChain()
{
    Chain chain = g_merge.builder.chain;
    // Ownership moves to the caller, who must free the chain; the builder drops its pointers so
    // that a later resetBuilder does not free the same nodes.
    g_merge.builder.chain = {};
    g_merge.builder = RunBuilder{};
    return chain;
}

// ---- Entities of items ----------------------------------------------------------

// The number LpAtoi reads at text and where its digits end.
int32_t readNumber(const char* text, int32_t* value, const char** end)
{
    if (const int32_t status = LpAtoi(text, value); status != 0)
        return status;
    *end = lpeval::afterNumber(text);
    return 0;
}

// Looks through the sublists after the item's first element for one headed by the side keyword and
// reads its next value. The first match decides. Without a match, or without a text value behind
// the keyword, the side stays 0, which LpMergeOutputRange treats as no side.
int32_t sideOf(const LpNode* item, int32_t* side)
{
    *side = 0;
    for (const LpNode* cell = item->next; lpiscell(cell); cell = cell->next) {
        const auto* sublist = static_cast<const LpNode*>(cell->value);
        if (!lpiscell(sublist))
            continue;
        const char* tag = lpstringof(static_cast<const LpNode*>(sublist->value));
        if (!tag || appkeywordvalue(tag, kAttributeColumn) != kSide)
            continue;
        const char* value =
            lpiscell(sublist->next) ? lpstringof(static_cast<const LpNode*>(sublist->next->value)) : nullptr;
        return value ? LpAtoi(value, side) : 0;
    }
    return 0;
}

// Turns an item into its class and id. The leading keyword is looked up in the geometric column
// first and in the finite element column only if that gives 0; a geometric value outside the
// accepted ones is refused without trying the second column.
int32_t LpMergeItemEntity(const LpNode* item, LpMergeEntity* e)
{
    *e = {};
    if (!lpiscell(item))
        return kBadItem;
    const char* kind = lpstringof(static_cast<const LpNode*>(item->value));
    if (!kind)
        return kBadItem;
    if (const int32_t value = appkeywordvalue(kind, kGeometricColumn)) {
        if (!((value >= 1 && value <= kLastShape) || value == kCoord))
            return kBadItem;
        e->column = kGeometricColumn;
        e->kind = value;
    } else if (const int32_t fem = appkeywordvalue(kind, kFiniteElementColumn)) {
        e->column = kFiniteElementColumn;
        e->kind = fem;
    } else {
        return kBadItem;
    }
    // The identification text: the first value of the first attribute sublist.
    const LpNode* attribute = lpiscell(item->next) ? static_cast<const LpNode*>(item->next->value) : nullptr;
    const char* text = lpiscell(attribute) && lpiscell(attribute->next)
                           ? lpstringof(static_cast<const LpNode*>(attribute->next->value))
                           : nullptr;
    if (!text)
        return kBadItem;
    const char* rest = text;
    if (const int32_t status = readNumber(text, &e->id, &rest); status != 0)
        return status;
    // Up to three numbers after dots become the sub-ids, and those not given stay 0. The text
    // 12.3.1 gives id 12, sub1 3, sub2 1 and sub3 0.
    int32_t* subs[] = {&e->sub1, &e->sub2, &e->sub3};
    for (int32_t* sub : subs) {
        if (*rest != '.')
            break;
        if (const int32_t status = readNumber(rest + 1, sub, &rest); status != 0)
            return status;
    }
    return sideOf(item, &e->side);
}

// Feeds a group to the run builder in list order. On failure the runs built so far stay in the
// builder, where the reset in MergeHold's destructor frees them.
int32_t addGroup(const LpNode* group)
{
    for (const LpNode* cell = group; lpiscell(cell); cell = cell->next) {
        LpMergeEntity e;
        if (const int32_t status = LpMergeItemEntity(static_cast<const LpNode*>(cell->value), &e); status != 0)
            return status;
        if (const int32_t status = LpMergeAddEntity(e); status != 0)
            return status;
    }
    return LpMergeFlush();
}

} // namespace

// ---- Sets -------------------------------------------------------------------

namespace {

struct SetRange {
    LpMergeRange range;
    // Needed because first stops at last instead of stepping past it, so the bounds alone cannot
    // tell a finished range from one with a single id left.
    bool spent; // every id of the range handed out
};

} // namespace

struct LpMergeSet {
    // Ranges still in use. It falls as compact joins ranges, while the copies left over stay in
    // the block until the set is freed.
    int32_t count;
    // The window is the index span from windowStart up to but not including windowEnd. Both begin
    // at 0, so the first call of nextEntity sees an empty window and moves on to a real one.
    int32_t windowStart;
    int32_t windowEnd;
    // Index just past the ranges of the current class; a window does not cross it.
    int32_t classEnd;
    // The last id handed out in the window; none after a move.
    bool handedOut;
    int32_t lastId;
    Class window;
    // Points into the same allocation as the set. Sorting and compacting move these pointers, not
    // the ranges.
    SetRange** ranges;
};

namespace {

// One call is enough, since the header, the pointers and the ranges share one block. The caller's
// pointer is cleared so that MergeHold does not free the set again.
void freeSet(LpMergeSet*& set)
{
    MemFree(LpApplication, set, __FILE__, __LINE__);
    set = nullptr;
}

// The id that would continue the range, in 64 bits because it can exceed the largest 32-bit id.
int64_t reach(const LpMergeRange& r)
{
    return int64_t{r.last} + r.step;
}

bool single(const LpMergeRange& r)
{
    return r.first == r.last;
}

// first..last with a positive step and last on the run.
void normalizeRange(LpMergeRange& r)
{
    int64_t first = r.first, last = r.last, step = r.step;
    if (first == last)
        step = 1;
    if (step < 0) {
        step = -step;
        // Takes the smallest id actually on the run, which need not be the given last: 10..3 by -3
        // holds 10, 7 and 4, so it becomes 4..10 by 3.
        const int64_t reversedFirst = first - ((first - last) / step) * step;
        last = first;
        first = reversedFirst;
    }
    if (step == 0)
        step = 1;
    // Pulls last back onto the run: 1..10 by 4 becomes 1..9 by 4. Without this, reach would name
    // an id that does not continue the run.
    last = first + ((last - first) / step) * step;
    r.first = static_cast<int32_t>(first);
    r.last = static_cast<int32_t>(last);
    r.step = static_cast<int32_t>(step);
}

// first modulo step, never negative.
int64_t residue(const LpMergeRange& r)
{
    const int64_t m = int64_t{r.first} % r.step;
    return m < 0 ? m + r.step : m;
}

// The order compact needs: within a class, equal steps come together, then equal residues, then
// rising first ids, so ranges that may join tend to be neighbours. On an equal first id the longer
// range leads.
bool LpMergeCompareRanges(const SetRange* x, const SetRange* y)
{
    const LpMergeRange& a = x->range;
    const LpMergeRange& b = y->range;
    if (const int c = compareClasses(classOf(a), classOf(b)); c != 0)
        return c < 0;
    if (a.step != b.step)
        return a.step < b.step;
    if (residue(a) != residue(b))
        return residue(a) < residue(b);
    if (a.first != b.first)
        return a.first < b.first;
    return a.last > b.last;
}

// The order the windows need: within a class by first id alone, whatever the step.
bool LpMergeCompareRangesByFirst(const SetRange* x, const SetRange* y)
{
    const LpMergeRange& a = x->range;
    const LpMergeRange& b = y->range;
    if (const int c = compareClasses(classOf(a), classOf(b)); c != 0)
        return c < 0;
    if (a.first != b.first)
        return a.first < b.first;
    return a.last > b.last;
}

// Says what became of b and where compact goes on. Kept leaves both ranges, perhaps with an id
// moved between them. RemovedStepBack means a was a single and now has a step, so the range before
// it may fit; RemovedStay means a keeps its step and is tried against its new neighbour.
enum class Combined { Kept, RemovedStepBack, RemovedStay };

// Expects two ranges of one class that do not have the same bounds. If b is absorbed, a is widened
// to cover both; b itself is left for the caller to drop.
Combined LpMergeCombineRanges(LpMergeRange& a, LpMergeRange& b)
{
    if (single(a) && single(b)) {
        const int64_t step = int64_t{b.first} - a.first;
        if (!fits(step))
            return Combined::Kept;
        a.last = b.first;
        a.step = static_cast<int32_t>(step);
        return Combined::RemovedStepBack;
    }
    // A single directly before a run becomes its new start: 4 and 7..13 by 3 give 4..13 by 3.
    if (single(a)) {
        if (int64_t{b.first} - b.step != a.first)
            return Combined::Kept;
        a.step = b.step;
        a.last = b.last;
        return Combined::RemovedStepBack;
    }
    if (single(b)) {
        if (reach(a) != b.first)
            return Combined::Kept;
        a.last = b.first;
        return Combined::RemovedStay;
    }
    if (a.step == b.step) {
        // A run grown from two singles may now lie after b: the two combine
        // only where they overlap or touch, over both.
        if (residue(a) != residue(b) || b.first > reach(a) || a.first > reach(b))
            return Combined::Kept;
        a.first = std::min(a.first, b.first);
        a.last = std::max(a.last, b.last);
        return Combined::RemovedStay;
    }
    // Ranges of different steps cannot become one, but a border id can change sides. 1..5 by 2 and
    // 7..13 by 3 become 1..7 by 2 and 10..13 by 3. In the second case a pair gives its last id to
    // b: 1..3 by 2 and 6..12 by 3 become 1 alone and 3..12 by 3.
    if (reach(a) == b.first) {
        a.last = b.first;
        b.first += b.step;
    } else if (int64_t{a.first} + a.step == a.last && int64_t{a.last} + b.step == b.first) {
        b.first = a.last;
        a.last -= a.step;
    }
    return Combined::Kept;
}

void compact(LpMergeSet* set)
{
    SetRange** p = set->ranges;
    int32_t i = 0;
    while (i + 1 < set->count) {
        LpMergeRange& a = p[i]->range;
        LpMergeRange& b = p[i + 1]->range;
        // Ranges with the same bounds are left alone. Two equal singles would otherwise combine
        // into a run with step 0; nextEntity drops the repeated id later.
        if (!(classOf(a) == classOf(b)) || (a.first == b.first && a.last == b.last)) {
            ++i;
            continue;
        }
        const Combined combined = LpMergeCombineRanges(a, b);
        if (combined == Combined::Kept) {
            ++i;
            continue;
        }
        // Closes the gap left by b in the pointer array. The index stays on a, so the widened
        // range is compared with whatever now follows it.
        std::copy(p + i + 2, p + set->count, p + i + 1);
        --set->count;
        if (combined == Combined::RemovedStepBack && i > 0)
            --i;
    }
}

// Copies the chain into one block laid out as header, pointer array and ranges, so the caller may
// free the chain straight away. An empty chain gives a set with count 0, from which nextEntity
// returns false at once.
int32_t LpMergeBuildSet(LpMergeSet** out, const Chain& chain)
{
    *out = nullptr;
    const int32_t count = countRanges(chain);
    const size_t bytes = sizeof(LpMergeSet) + static_cast<size_t>(count) * (sizeof(SetRange*) + sizeof(SetRange));
    auto* block = static_cast<char*>(MemAlloc(LpApplication, bytes, __FILE__, __LINE__));
    if (!block)
        return kNoSetMemory;
    auto* set = reinterpret_cast<LpMergeSet*>(block);
    *set = LpMergeSet{};
    set->count = count;
    set->ranges = reinterpret_cast<SetRange**>(block + sizeof(LpMergeSet));
    auto* copies = reinterpret_cast<SetRange*>(block + sizeof(LpMergeSet) + count * sizeof(SetRange*));
    int32_t i = 0;
    for (const LpMergeRange* range = chain.head; range; range = range->next, ++i) {
        copies[i] = {*range, false};
        copies[i].range.next = copies[i].range.previous = nullptr;
        normalizeRange(copies[i].range);
        set->ranges[i] = &copies[i];
    }
    std::sort(set->ranges, set->ranges + count, LpMergeCompareRanges);
    compact(set);
    // The second sort is required: compact worked in step order and may have changed first ids,
    // while LpMergeNextWindow expects ranges by class and first id.
    std::sort(set->ranges, set->ranges + set->count, LpMergeCompareRangesByFirst);
    *out = set;
    return 0;
}

// The next window of ranges whose ids interleave; false after the last.
bool LpMergeNextWindow(LpMergeSet* set)
{
    const int32_t start = set->windowEnd;
    if (start >= set->count)
        return false;
    SetRange** p = set->ranges;
    // The end of a class is searched for once, when the first window of that class opens.
    if (start >= set->classEnd) {
        const Class c = classOf(p[start]->range);
        int32_t end = start + 1;
        while (end < set->count && classOf(p[end]->range) == c)
            ++end;
        set->classEnd = end;
    }
    const LpMergeRange* furthest = &p[start]->range;
    int32_t end = start + 1;
    // The window grows while the next range starts no later than the furthest reach so far. With
    // 1..9 by 4, 3..5 by 2 and 20..30 by 10 the reach is 13, so 3 joins and 20 does not. A single
    // as the furthest range takes in its neighbour whatever the gap, which does no harm because
    // nextEntity picks by smallest id.
    while (end < set->classEnd && (single(*furthest) || reach(*furthest) >= p[end]->range.first)) {
        if (reach(p[end]->range) > reach(*furthest))
            furthest = &p[end]->range;
        ++end;
    }
    set->windowStart = start;
    set->windowEnd = end;
    set->window = classOf(*furthest);
    // The last id belongs to the old window. The same number may come first in the next class, and
    // would be dropped as a repeat if this stayed set.
    set->handedOut = false;
    return true;
}

// The next id of the set in class and id order, each once; false when the
// set is exhausted.
bool nextEntity(LpMergeSet* set, LpMergeEntity* e)
{
    // Each pass takes the smallest first id among the unspent ranges of the window and advances
    // that range. For 1..9 by 4 with 3..5 by 2 the ids come as 1, 3, 5, 5, 9, and the second 5 is
    // skipped.
    for (;;) {
        SetRange* smallest = nullptr;
        for (int32_t i = set->windowStart; i < set->windowEnd; ++i) {
            SetRange* r = set->ranges[i];
            if (!r->spent && (!smallest || r->range.first < smallest->range.first))
                smallest = r;
        }
        if (!smallest) {
            if (!LpMergeNextWindow(set))
                return false;
            continue;
        }
        const int32_t id = smallest->range.first;
        // Tested in 64 bits before first is advanced, so that first does not step beyond last or
        // overflow.
        if (int64_t{id} + smallest->range.step > smallest->range.last)
            smallest->spent = true;
        else
            smallest->range.first += smallest->range.step;
        if (set->handedOut && id == set->lastId)
            continue;
        set->handedOut = true;
        set->lastId = id;
        *e = {set->window.column, set->window.kind, id, set->window.sub1, set->window.sub2, set->window.sub3,
              set->window.side};
        return true;
    }
}

int compareEntities(const LpMergeEntity& a, const LpMergeEntity& b)
{
    if (const int c = compareClasses(classOf(a), classOf(b)); c != 0)
        return c;
    return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

// ---- Output -------------------------------------------------------------------

struct Writer {
    LpContext* context;
    LpNode* head = nullptr;
    // The empty atom that closes the list. It has to be set along with head before the first atom
    // is written, as LpMergeOutputAtom fills it in place.
    LpNode* end = nullptr;
    // Together with column and kind below, remembers the last keyword written, so that it is
    // repeated only when one of the two changes.
    bool wroteKeyword = false;
    int32_t column = 0;
    int32_t kind = 0;
};

// Turns the closing atom into a cell holding the new atom and closes the list with a fresh one.
// The fresh atom is obtained first, so a failure leaves the list as it was and still closed.
int32_t LpMergeOutputAtom(Writer& w, LpNode* atom)
{
    LpNode* nil = nullptr;
    if (const int32_t status = LpaGetNewAtom(w.context, &nil); status != 0)
        return status;
    w.end->tag = LP_TAG_CELL;
    w.end->type = 0;
    w.end->value = atom;
    w.end->next = nil;
    w.end = nil;
    return 0;
}

int32_t outputText(Writer& w, const std::string& text)
{
    LpNode* atom = nullptr;
    if (const int32_t status = lpnewstring(w.context, text.c_str(), text.size(), &atom); status != 0)
        return status;
    return LpMergeOutputAtom(w, atom);
}

int32_t outputKeyword(Writer& w, int32_t value, int32_t column)
{
    LpNode* atom = nullptr;
    if (const int32_t status = LpMakeKeyword(value, column, &atom); status != 0)
        return status;
    return LpMergeOutputAtom(w, atom);
}

std::string decimal(int32_t value)
{
    // Room for the longest 32-bit value, -2147483648, with its terminator: 11 characters and 1.
    char text[12];
    LpIntToText(value, text);
    return text;
}

int32_t LpMergeOutputRange(Writer& w, const LpMergeRange& r)
{
    if (!w.wroteKeyword || r.column != w.column || r.kind != w.kind) {
        if (const int32_t status = outputKeyword(w, r.kind, r.column); status != 0)
            return status;
        w.wroteKeyword = true;
        w.column = r.column;
        w.kind = r.kind;
    }
    std::string text = decimal(r.first);
    if (r.last != r.first) {
        // Two ids without sub-id or side are written as two atoms, 4 and 9, and not as 4:9:5. With
        // a sub-id or side the range form is kept, so that the suffix is written once for both.
        if (int64_t{r.first} + r.step == r.last && r.sub1 == 0 && r.side == 0) {
            if (const int32_t status = outputText(w, text); status != 0)
                return status;
            text = decimal(r.last);
        } else {
            text += ":" + decimal(r.last);
            // A step of 1 is left out: 1..4 by 1 is written 1:4, and 9..3 by -3 is written 9:3:-3.
            if (r.step != 1)
                text += ":" + decimal(r.step);
        }
    }
    // The sub-ids follow the whole range text, as in 1:7:2.3 for sub1 3. The first 0 ends them, so
    // a later sub-id behind a 0 is not written.
    for (const int32_t sub : {r.sub1, r.sub2, r.sub3}) {
        if (sub == 0)
            break;
        text += "." + decimal(sub);
    }
    if (const int32_t status = outputText(w, text); status != 0)
        return status;
    if (r.side <= 0)
        return 0;
    // The side follows as atoms of its own: an opening parenthesis, the side keyword, the number
    // and a closing parenthesis. After the first failure the remaining steps are skipped and that
    // status is returned.
    int32_t status = outputText(w, "(");
    if (status == 0)
        status = outputKeyword(w, kSide, kAttributeColumn);
    if (status == 0)
        status = outputText(w, decimal(r.side));
    if (status == 0)
        status = outputText(w, ")");
    return status;
}

int32_t writeOutput(LpContext* context, const Chain& chain, LpNode** result)
{
    Writer w{context};
    // Head and end start as the same atom, so a chain without ranges still gives a properly
    // closed, empty list.
    if (const int32_t status = LpaGetNewAtom(context, &w.head); status != 0)
        return status;
    w.end = w.head;
    for (const LpMergeRange* range = chain.head; range; range = range->next)
        if (const int32_t status = LpMergeOutputRange(w, *range); status != 0)
            return status;
    LpNode* nil = nullptr;
    LpNode* list = nullptr;
    if (const int32_t status = LpaGetNewAtom(context, &nil); status != 0)
        return status;
    // The atoms are wrapped in an outer list. The result is assigned only once this has succeeded,
    // so on failure the caller keeps the atom that LpEvalMerge put there.
    if (const int32_t status = lpnewcell(context, w.head, nil, &list); status != 0)
        return status;
    *result = list;
    return 0;
}

// Everything a merge holds, given back however it ends.
struct MergeHold {
    // Members must be set back to empty once their contents are freed or replaced, since the
    // destructor releases whatever they still hold; freeChain and freeSet do so.
    Chain current;
    LpMergeSet* a = nullptr;
    LpMergeSet* b = nullptr;
    ~MergeHold()
    {
        freeChain(current);
        freeSet(a);
        freeSet(b);
        resetBuilder();
    }
};

// Folds the groups from left to right: the rule is applied to the first and second, then to that
// result and the third, and so on. With a single group the loop does not run, so its ids are
// written in the order given, repeats included.
int32_t merge(LpContext* context, LpNode* groups, LpNode** result, LpMergeRule rule)
{
    MergeHold hold;
    resetBuilder();
    if (const int32_t status = addGroup(static_cast<const LpNode*>(groups->value)); status != 0)
        return status;
    hold.current = takeChain();
    for (const LpNode* cell = groups->next; lpiscell(cell); cell = cell->next) {
        if (const int32_t status = LpMergeBuildSet(&hold.a, hold.current); status != 0)
            return status;
        freeChain(hold.current);
        // The builder must be empty before the next group is read, as its chain would otherwise
        // run on from what was there.
        resetBuilder();
        if (const int32_t status = addGroup(static_cast<const LpNode*>(cell->value)); status != 0)
            return status;
        Chain group = takeChain();
        const int32_t built = LpMergeBuildSet(&hold.b, group);
        // Freed before the status is looked at, because this chain is a local that MergeHold does
        // not know about.
        freeChain(group);
        if (built != 0)
            return built;
        if (const int32_t status = rule(hold.a, hold.b); status != 0)
            return status;
        freeSet(hold.a);
        freeSet(hold.b);
        // Picks up what the rule left in the builder; it becomes the left side of the next round
        // or the final output.
        hold.current = takeChain();
    }
    return writeOutput(context, hold.current, result);
}

// Both sets in class and id order: every entity of A that B lacks goes to
// the run builder, and with withB B's entities too (an equal pair once).
int32_t walkInStep(LpMergeSet* a, LpMergeSet* b, bool withB)
{
    LpMergeEntity x{}, y{};
    bool haveA = nextEntity(a, &x);
    bool haveB = nextEntity(b, &y);
    while (haveA && haveB) {
        const int c = compareEntities(x, y);
        if (c > 0) {
            if (withB)
                if (const int32_t status = LpMergeAddEntity(y); status != 0)
                    return status;
            haveB = nextEntity(b, &y);
            continue;
        }
        // An entity of A equal to B's is dropped: B's follows in a union.
        if (c < 0)
            if (const int32_t status = LpMergeAddEntity(x); status != 0)
                return status;
        // Only A advances, also on an equal pair. A gives each entity once, so its next one is
        // greater than B's current one, which is then handled by the branch above.
        haveA = nextEntity(a, &x);
    }
    for (; haveA; haveA = nextEntity(a, &x))
        if (const int32_t status = LpMergeAddEntity(x); status != 0)
            return status;
    // What remains of B matters only to a union; a difference ends with A.
    for (; withB && haveB; haveB = nextEntity(b, &y))
        if (const int32_t status = LpMergeAddEntity(y); status != 0)
            return status;
    return LpMergeFlush();
}

} // namespace

extern "C" {

int32_t LpMergeUnion(LpMergeSet* a, LpMergeSet* b)
{
    return walkInStep(a, b, true);
}

int32_t LpMergeDifference(LpMergeSet* a, LpMergeSet* b)
{
    return walkInStep(a, b, false);
}

int32_t LpEvalMerge(LpContext* context, LpNode* groups, LpNode** result, LpMergeRule rule)
{
    // Gives the caller a valid atom as result before anything can fail, so the later error returns
    // do not leave it unset.
    if (const int32_t status = LpaGetNewAtom(context, result); status != 0)
        return status;
    if (!lpiscell(groups))
        return kAtomGroups;
    LpSetCurrentContext(context);
    return merge(context, groups, result, rule);
}

int32_t LpaEvalPicklistAdd(LpContext* context, LpNode* groups, LpNode** result)
{
    return LpEvalMerge(context, groups, result, LpMergeUnion);
}

int32_t LpaEvalPicklistDelete(LpContext* context, LpNode* groups, LpNode** result)
{
    return LpEvalMerge(context, groups, result, LpMergeDifference);
}

} // extern "C"
