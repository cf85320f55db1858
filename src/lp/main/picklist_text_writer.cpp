// Entity records written back as short pick-list text: bare geometry turned
// into topological references, records sorted, runs of ids folded into
// ranges, and the text normalised by a pass through a list and the printer.
#include "lp/main/lp_state.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kWriterChunk = 4096;
// Both the size of the first block and the amount each later block gains.
constexpr int32_t kTextStep = 1024;
constexpr int32_t kNoKeyword = 14000200;
constexpr int32_t kGeometricColumn = 3;

// The id is left out on purpose: records that agree here can share one range, because a range has
// a single sub-entity path.
bool samePlace(const LpPickEntity& a, const LpPickEntity& b)
{
    return a.column == b.column && a.kind == b.kind && a.sub1 == b.sub1 && a.sub2 == b.sub2 && a.sub3 == b.sub3;
}

// A text on a context's heap that grows into a larger block when a piece
// would not fit; the old blocks stay until the context ends.
class HeapText {
public:
    explicit HeapText(LpContext* context) : context_(context) {}
    // Allocates the first block before appending, so text() is a valid string once this has
    // returned 0.
    int32_t start(const char* text)
    {
        if (const int32_t status = grow(kTextStep); status != 0)
            return status;
        return append(text, static_cast<int32_t>(std::strlen(text)));
    }
    int32_t append(const char* piece, int32_t length)
    {
        // The margin of 3 leaves room for the terminator. In a block of 1024, a piece of 10 still
        // fits at length 1010 (1023 < 1024), while at 1011 the block first grows to 2048. A long
        // piece may take several rounds.
        while (length_ + length + 3 >= size_) {
            if (const int32_t status = grow(size_ + kTextStep); status != 0)
                return status;
        }
        std::memcpy(text_ + length_, piece, static_cast<size_t>(length));
        length_ += length;
        text_[length_] = '\0';
        return 0;
    }
    const char* text() const { return text_; }

private:
    // When the heap has no space, the members keep their old values and the text so far stays
    // usable.
    int32_t grow(int32_t size)
    {
        void* space = nullptr;
        if (const int32_t status = LpGetHeapSpace(context_, size, &space); status != 0)
            return status;
        auto* larger = static_cast<char*>(space);
        if (text_)
            std::memcpy(larger, text_, static_cast<size_t>(length_) + 1);
        else
            larger[0] = '\0';
        text_ = larger;
        size_ = size;
        return 0;
    }

    // Not owned. The text lives on this context's heap, so it must not be read after the context
    // is cleaned up.
    LpContext* context_;
    char* text_ = nullptr;
    // Characters in use, without the terminator.
    int32_t length_ = 0;
    int32_t size_ = 0;
};

// One piece: the keyword when the kind changes, the id or range, the
// sub-entity path and a closing blank. Returns the characters written.
int32_t writePiece(const char* keyword, const LpPickEntity& first, const LpPickEntity& last, int32_t step,
                   bool run, char* piece, size_t room)
{
    int32_t n = 0;
    if (keyword)
        n += std::snprintf(piece + n, room - static_cast<size_t>(n), "%s ", keyword);
    // Ids 5 to 9 come out as 5:9 with step 1 and as 5:9:2 with step 2.
    if (!run)
        n += std::snprintf(piece + n, room - static_cast<size_t>(n), "%d", first.id);
    else if (step == 1)
        n += std::snprintf(piece + n, room - static_cast<size_t>(n), "%d:%d", first.id, last.id);
    else
        n += std::snprintf(piece + n, room - static_cast<size_t>(n), "%d:%d:%d", first.id, last.id, step);
    // The path of the first record stands for the whole run, since samePlace held for each member.
    // Zero levels are skipped, so ids 5 to 7 with sub1 of 2 give 5:7.2.
    for (const int32_t sub : {first.sub1, first.sub2, first.sub3}) {
        if (sub != 0)
            n += std::snprintf(piece + n, room - static_cast<size_t>(n), ".%d", sub);
    }
    n += std::snprintf(piece + n, room - static_cast<size_t>(n), " ");
    return n;
}

} // namespace

extern "C" {

// Takes positions in the array that LpPicklistSortEntities puts in the shared state, so it works
// only while that pointer is set. The id is compared last, which brings records of one place
// together with rising ids, as LpPicklistCompressIds needs to find runs.
int32_t LpPicklistCompareEntities(int32_t first, int32_t second)
{
    const LpPickEntity* entities = lpstate().sortEntities;
    const LpPickEntity& a = entities[first];
    const LpPickEntity& b = entities[second];
    const int32_t keysA[] = {a.column, a.kind, a.sub1, a.sub2, a.sub3, a.id};
    const int32_t keysB[] = {b.column, b.kind, b.sub1, b.sub2, b.sub3, b.id};
    for (int32_t k = 0; k < 6; ++k) {
        if (keysA[k] != keysB[k])
            return keysA[k] < keysB[k] ? -1 : 1;
    }
    // Equal records fall back on their positions, so they keep their input order although
    // std::sort is not stable.
    return first < second ? -1 : first > second ? 1 : 0;
}

// Sorts an array of positions on the context's heap and leaves the entities where they are.
int32_t LpPicklistSortEntities(LpContext* context, const LpPickEntity* entities, int32_t count, int32_t** order)
{
    *order = nullptr;
    void* space = nullptr;
    // One slot more than count, for the closing -1.
    if (const int32_t status = LpGetHeapSpace(context, 4 * (count + 1), &space); status != 0)
        return status;
    auto* indexes = static_cast<int32_t*>(space);
    for (int32_t i = 0; i < count; ++i)
        indexes[i] = i;
    indexes[count] = -1;
    LpState& state = lpstate();
    // The comparison receives just two positions, so the array reaches it through the shared
    // state; the pointer is cleared again after the sort.
    state.sortEntities = entities;
    std::sort(indexes, indexes + count,
              [](int32_t a, int32_t b) { return LpPicklistCompareEntities(a, b) < 0; });
    state.sortEntities = nullptr;
    *order = indexes;
    return 0;
}

int32_t LpPicklistCompressIds(LpContext* context, const LpPickEntity* entities, const int32_t* order,
                              int32_t count, LpNode** list)
{
    *list = nullptr;
    HeapText text(context);
    if (const int32_t status = text.start("(("); status != 0)
        return status;
    // Starting from -1 makes the first record differ from the previous one, so its keyword is
    // written.
    int32_t column = -1;
    int32_t kind = -1;
    for (int32_t p = 0; p < count;) {
        const LpPickEntity& first = entities[order[p]];
        int32_t end = p;
        // Steps are taken wide so that ids far apart never pass for a run.
        int64_t step = 0;
        if (p + 1 < count) {
            // The first two ids set the step and the loop extends the run while it holds: 1 2 3 7
            // 9 11 becomes 1:3 and 7:11:2. If the two records differ in place, the loop stops at
            // once and the step goes unused.
            step = int64_t{entities[order[p + 1]].id} - first.id;
            while (end + 1 < count && step >= INT32_MIN && step <= INT32_MAX) {
                const LpPickEntity& last = entities[order[end]];
                const LpPickEntity& next = entities[order[end + 1]];
                // Equal ids would give step 0, so duplicates are written one by one.
                if (!samePlace(next, last) || next.id == last.id || int64_t{next.id} - last.id != step)
                    break;
                ++end;
            }
        }
        // Two ids in a row are written apart, unless a path follows them.
        if (end == p + 1 && first.sub1 == 0)
            end = p;
        const char* keyword = nullptr;
        if (first.column != column || first.kind != kind) {
            keyword = appkeywordtext(first.kind, first.column);
            if (!keyword)
                return kNoKeyword;
        }
        char piece[128];
        // A run exists only if the step passed the int32 test above, so the cast keeps its value;
        // without a run the step is not printed.
        const int32_t length =
            writePiece(keyword, first, entities[order[end]], static_cast<int32_t>(step), end > p, piece, sizeof piece);
        if (const int32_t status = text.append(piece, length); status != 0)
            return status;
        column = first.column;
        kind = first.kind;
        // A pair that was split gives its second id back, which may then open a run: 1 2 4 6 is
        // written as 1 and 2:6:2.
        p = end + 1;
    }
    if (const int32_t status = text.append("))", 2); status != 0)
        return status;
    LpaParseExpression(context, text.text(), list);
    return 0;
}

int32_t LpPicklistStringCreator(LpPickEntity* entities, int32_t count, int32_t sortFlag, int32_t size, char* text,
                                int32_t* length)
{
    *length = 0;
    // Done before the sort, because the converter rewrites the kind, id and path that serve as
    // sort keys. It changes the caller's array in place.
    for (int32_t i = 0; i < count; ++i) {
        if (entities[i].column == kGeometricColumn && entities[i].id < 0) {
            if (const int32_t status = LpGeometricTopologyConverter(&entities[i]); status != 0)
                return status;
        }
    }
    // From here on the steps record their status instead of returning, so that the context reaches
    // the cleanup at the end.
    LpContext* context = lpnewcontext(kWriterChunk);
    if (!context)
        return LpNoRoom;
    int32_t* order = nullptr;
    int32_t status = 0;
    if (sortFlag != 0) {
        status = LpPicklistSortEntities(context, entities, count, &order);
    } else {
        void* space = nullptr;
        status = LpGetHeapSpace(context, 4 * (count + 1), &space);
        order = static_cast<int32_t*>(space);
        // Without sorting, the order is simply 0 to count; the status test keeps the loop off a
        // block that was not obtained.
        for (int32_t i = 0; status == 0 && i <= count; ++i)
            order[i] = i;
    }
    LpNode* list = nullptr;
    if (status == 0)
        status = LpPicklistCompressIds(context, entities, order, count, &list);
    if (status == 0) {
        // The printer is handed the context, not the list, so root and cursor must point at the
        // list first.
        context->root = list;
        context->cursor.cell = list;
        status = LpaPrintSublist(context, size, text, length);
    }
    // Drops the first and last characters: a text of length 7 keeps its middle 5. Shorter results
    // than 3 stay as printed.
    if (status == 0 && *length >= 3) {
        std::memmove(text, text + 1, static_cast<size_t>(*length) - 2);
        *length -= 2;
        text[*length] = '\0';
    }
    // The order, the built text and other heap blocks go with the context; the result is already
    // in the caller's buffer.
    LpEvalCleanup(context);
    return status;
}

} // extern "C"
