/*
 * Gets, clears and frees the work buffers of a Load/BC evaluation. An allocator takes one block
 * through take, zeroes it and points the named arrays of its owner struct at slices of it; the
 * struct's destructor returns the block through give. LbcGrowEntityArrays differs in that it can
 * run twice on one owner, for region 0 and then region 1, moving what region 0 holds into a larger
 * block. The named pointers into a block are therefore valid only until the next growth or
 * release.
 */
#include "loadsbcs/femeval/lbc_work_arrays.h"

#include <algorithm>
#include <cstring>

#include "femeval/lbc_reports.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kWorkApplication = 27;
constexpr int32_t kItems = 7;

// A count of 0 still asks for one element, so a null result can be read as a failed allocation and
// not as an empty request.
template <class T>
T* take(int32_t application, uint64_t count)
{
    return static_cast<T*>(MemAlloc(application, std::max<uint64_t>(count, 1) * sizeof(T), __FILE__, __LINE__));
}

// Takes the pointer by reference and nulls it, so a later release of the same owner does not pass
// on a stale address.
template <class T>
void give(int32_t application, T*& block)
{
    MemFree(application, block, __FILE__, __LINE__);
    block = nullptr;
}

int32_t noMemory()
{
    lbcReportNoWorkArray();
    return kLbcNoWorkArrays;
}

// Sets the seven arrays to consecutive runs of total words: with total 5, topologies starts at
// word 0, femTypes at 5 and geoIds2 at 30. The list order is the block's layout.
void place(LbcEntityArrays& a)
{
    int32_t* p = a.block;
    for (int32_t** item : {&a.topologies, &a.femTypes, &a.ids, &a.subIds, &a.assocCounts, &a.geoIds1, &a.geoIds2}) {
        *item = p;
        p += a.total;
    }
}

} // namespace

int32_t LbcAllocPtrArray(int32_t count, int32_t step, char*** pointers)
{
    *pointers = nullptr;
    if (count <= 0 || step <= 0)
        return 1;
    char** p = take<char*>(kWorkApplication, uint64_t(count));
    char* block = p ? take<char>(kWorkApplication, uint64_t(count) * uint64_t(step)) : nullptr;
    // One test covers both failures, since block stays null when the pointer table could not be
    // had.
    if (!block) {
        give(kWorkApplication, p);
        return 1;
    }
    std::memset(block, 0, size_t(count) * size_t(step));
    for (int32_t i = 0; i < count; ++i)
        p[i] = block + size_t(i) * size_t(step);
    *pointers = p;
    return 0;
}

void LbcFreePtrArray(char*** pointers)
{
    if (*pointers) {
        // Entry 0 is the start of the shared block, so it must be read and freed before the table
        // that holds it.
        MemFree(kWorkApplication, (*pointers)[0], __FILE__, __LINE__);
        give(kWorkApplication, *pointers);
    }
}

void LbcEntityArrays::releaseRegionBuffers()
{
    for (int32_t r = 0; r < 2; ++r) {
        give(application, nodeIds[r]);
        give(application, nodePositions[r]);
    }
}

LbcEntityArrays::~LbcEntityArrays()
{
    releaseRegionBuffers();
    give(application, block);
}

int32_t LbcGrowEntityArrays(LbcEntityArrays& a, int32_t m, int32_t n, int32_t femType)
{
    if (m < 0 || m > 1 || n < 0)
        return -1;
    // Region 1 starts after the entities fetched for region 0, not after the room reserved: with
    // room for 10 and counts[0] lowered to 7, it starts at index 7. counts[0] must not exceed the
    // old room, or the copy below reads past its arrays.
    const int32_t before = m == 0 ? 0 : a.counts[0];
    const int32_t total = before + n;
    int32_t* block = take<int32_t>(a.application, uint64_t(kItems) * uint64_t(total));
    int32_t* ids = take<int32_t>(a.application, uint64_t(kLbcNodesPerEntity) * uint64_t(n));
    int32_t* positions = take<int32_t>(a.application, uint64_t(kLbcNodesPerEntity) * uint64_t(n));
    // Nothing in the owner has changed yet, so a failure drops only the new blocks.
    if (!block || !ids || !positions) {
        give(a.application, block);
        give(a.application, ids);
        give(a.application, positions);
        return noMemory();
    }
    std::fill(block, block + size_t(kItems) * size_t(total), 0);
    std::fill(ids, ids + size_t(kLbcNodesPerEntity) * size_t(n), 0);
    std::fill(positions, positions + size_t(kLbcNodesPerEntity) * size_t(n), 0);
    // The run length changes with total, so each array moves on its own: going from room 10 to 12,
    // array k is copied from word 10k to word 12k.
    for (int32_t k = 0; k < kItems && a.block; ++k)
        std::memcpy(block + size_t(k) * size_t(total), a.block + size_t(k) * size_t(a.total),
                    sizeof(int32_t) * size_t(before));
    give(a.application, a.block);
    give(a.application, a.nodeIds[m]);
    give(a.application, a.nodePositions[m]);
    a.block = block;
    a.total = total;
    place(a);
    // Fills the new tail only, so the types copied for region 0 survive. It needs place to have
    // run, as the old femTypes pointed into the freed block.
    std::fill(a.femTypes + before, a.femTypes + total, femType);
    a.nodeIds[m] = ids;
    a.nodePositions[m] = positions;
    a.counts[m] = n;
    a.nRegions = m + 1;
    return 0;
}

int32_t LbcAllocEntityArrays(LbcEntityArrays& a, int32_t n, int32_t femType)
{
    // Set before the first allocation, because the blocks are later freed under the number kept
    // here.
    a.application = 2;
    return LbcGrowEntityArrays(a, 0, n, femType);
}

LbcVariableArrays::~LbcVariableArrays()
{
    LbcFreePtrArray(&texts);
    give(kWorkApplication, block);
}

int32_t LbcAllocVariableArrays(LbcVariableArrays& a, int32_t nVars)
{
    // Eleven arrays of one word and five of three words per variable: 11 + 15 = 26. The next calls
    // below must add up to this.
    constexpr int32_t kWords = 26;
    int32_t* block = take<int32_t>(kWorkApplication, uint64_t(kWords) * uint64_t(nVars));
    if (!block)
        return noMemory();
    std::fill(block, block + size_t(kWords) * size_t(nVars), 0);
    // An nVars of 0 also ends here, since LbcAllocPtrArray turns down a count of 0.
    if (LbcAllocPtrArray(nVars, kLbcTextSlot, &a.texts) != 0) {
        give(kWorkApplication, block);
        return noMemory();
    }
    a.n = nVars;
    a.block = block;
    int32_t* p = block;
    // Hands out the next run of the block: with nVars 4, fieldIds starts at word 32 and
    // dynFieldIds at word 44.
    auto next = [&](int32_t per) {
        int32_t* q = p;
        p += size_t(per) * size_t(nVars);
        return q;
    };
    a.varIds = next(1);
    a.dataTypes = next(1);
    a.scalarOrVector = next(1);
    a.dynamicFlag = next(1);
    a.evalFlag = next(1);
    a.dynPass = next(1);
    a.dynEvalFlag = next(1);
    a.integerValues = next(1);
    a.fieldIds = next(3);
    a.dynFieldIds = next(3);
    a.regionIds = next(3);
    a.nodeIds = next(1);
    a.nullVectorFlag = next(1);
    a.componentFlags = next(3);
    a.normalDirFlag = next(1);
    a.reals = reinterpret_cast<float*>(next(3));
    return 0;
}

LbcLocationArrays::~LbcLocationArrays()
{
    give(kWorkApplication, block);
}

int32_t LbcAllocLocationArrays(LbcLocationArrays& a, int32_t n, int32_t h)
{
    const uint64_t nh = uint64_t(n) * uint64_t(h);
    // Per location 1 + 1 + 3 + 3 + 9 = 17 words, plus two per entity: n 2 and h 4 need 2 x 70 =
    // 140.
    const uint64_t words = uint64_t(n) * (17 * uint64_t(h) + 2);
    int32_t* block = take<int32_t>(kWorkApplication, words);
    if (!block)
        return noMemory();
    std::fill(block, block + words, 0);
    a.block = block;
    a.locationsPerEntity = block;
    a.nodeIds = a.locationsPerEntity + n;
    a.nodePositions = a.nodeIds + nh;
    a.elemTypeCodes = a.nodePositions + nh;
    a.points = reinterpret_cast<float*>(a.elemTypeCodes + n);
    a.directions = a.points + 3 * nh;
    a.frames = a.directions + 3 * nh;
    return 0;
}

LbcValueArrays::~LbcValueArrays()
{
    give(kWorkApplication, values);
    give(kWorkApplication, dynamic);
}

int32_t LbcAllocValueArrays(LbcValueArrays& a, int32_t nEval, int32_t F, int32_t nDyn)
{
    const uint64_t n = uint64_t(nEval) * uint64_t(F) * 3;
    a.values = take<float>(kWorkApplication, n);
    if (!a.values)
        return noMemory();
    std::fill(a.values, a.values + n, 0.0f);
    if (nDyn != 0) {
        const uint64_t d = uint64_t(F) * uint64_t(nDyn) * 3;
        a.dynamic = take<float>(kWorkApplication, d);
        // The values are given back too, so a failed call leaves neither array.
        if (!a.dynamic) {
            give(kWorkApplication, a.values);
            return noMemory();
        }
        std::fill(a.dynamic, a.dynamic + d, 0.0f);
    }
    return 0;
}

void LbcFrameArrays::release()
{
    // Both named pointers lead into the block and are nulled with it, which lets the destructor
    // run after an explicit release.
    give(kWorkApplication, block);
    frames = directions = nullptr;
}

int32_t LbcAllocFrameArrays(LbcFrameArrays& a, int32_t F)
{
    a.block = take<float>(kWorkApplication, uint64_t(F) * 12);
    if (!a.block)
        return noMemory();
    std::fill(a.block, a.block + size_t(F) * 12, 0.0f);
    a.frames = a.block;
    // Nine floats per location come first, so with F 10 the directions start at float 90.
    a.directions = a.block + size_t(F) * 9;
    return 0;
}
