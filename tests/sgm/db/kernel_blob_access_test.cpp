/*
 * Builds geometry blobs word by word and checks what the blob queries read back from them. A blob
 * is a plain vector of int32 words: a header comes from blobOf, and further words are set or
 * appended at the offsets the queries use. Where a blob has to name a curve, surface or model tag,
 * the test first creates that entity in the store and then writes its id into the blob. One helper
 * builds the trimmed surfaces for both the loop queries and the copy through a reference.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sgm/db/blob_queries.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/model_tags.h"
#include "sgm_store.h"

namespace {

class KernelBlobs : public SgmStore {};

TEST_F(KernelBlobs, AKernelCurveBelongsToItsTagsOnlyCurve)
{
    const int32_t model = cadModel(101867);
    const int32_t a = curve(0, {});
    const int32_t b = curve(0, {});
    const int32_t zero[2] = {0, 0};
    char n1[] = "one";
    char* names[1] = {n1};
    const int32_t tags[2] = {11, 12};
    const int32_t links[2] = {0, 0};
    const int32_t both[2] = {a, b};
    // The first entry holds both curves and the second, made by the next call, only a. The blob
    // below names them as 1 and 2 in that order.
    ASSERT_EQ(SgmDbCCadModelTagEntry(model, 2, 1, 2, zero, names, tags, links, both, nullptr, nullptr), 0);
    ASSERT_EQ(SgmDbCCadModelTagEntry(model, 2, 1, 1, zero, names, tags, links, &a, nullptr, nullptr), 0);
    std::vector<int32_t> blob = blobOf(112, 9, 22);
    blob.resize(24);
    // Word 1 holds the blob's length and has to follow the resize. Word 21 is the kernel tag and
    // word 22 the model tag entry.
    blob[1] = 24;
    blob[21] = 4711;
    // Entry 1 has two curves, so no single one can be named: the call gives an error and id 0.
    // Entry 2 resolves to a.
    for (const auto& [tag, status, id] : {std::tuple{1, 13000138, 0}, std::tuple{2, 0, a}}) {
        blob[22] = tag;
        int32_t got = -1;
        EXPECT_EQ(SgmBlobGetCadModelId(blob.data(), &got), status) << tag;
        EXPECT_EQ(got, id) << tag;
    }
    int32_t kernelTag = 0;
    EXPECT_EQ(SgmBlobGetPsTag(blob.data(), &kernelTag), 0);
    EXPECT_EQ(kernelTag, 4711);
    std::vector<int32_t> nurb = blobOf(1001, 30, 28);
    EXPECT_EQ(SgmBlobGetPsTag(nurb.data(), &kernelTag), 13000022);
    EXPECT_EQ(SgmDbCCadModelTagEntry(model, 2, 2, 1, zero, names, tags, links, &a, nullptr, nullptr), -1);
}

// A NurbSurface of one point: the least a sound one holds.
std::vector<int32_t> pointNurb()
{
    std::vector<int32_t> nurb = blobOf(1001, 27, 28);
    // Reals are stored as the bits of a float; 0x3f800000 is 1.0.
    append(nurb, {1, 1, 1, 1, 0, 0, 0x3f800000, 0, 0x3f800000, 0, 0, 0});
    return nurb;
}

// A trimmed surface: two loops of four segments, the parent after them,
// then the edge lists {3, 1} and {4}.
std::vector<int32_t> trimmed(int32_t parentType)
{
    std::vector<int32_t> t = blobOf(1002, 27, 28);
    std::vector<int32_t> loops = {2, 0, 0, 0, 0, 0};
    for (int32_t loop = 0; loop < 2; ++loop) {
        loops.push_back(4);
        loops.resize(loops.size() + 4 * 12, 0);
    }
    // The parent's position, counted from 1 within the loop data: 6 head words and two loops of 1
    // + 4 * 12 words make 104, so the parent starts at 105. It can only be set once both loops are
    // in place.
    loops[1] = static_cast<int32_t>(loops.size()) + 1;
    append(t, loops);
    append(t, parentType == 1001 ? pointNurb() : blobOf(parentType, 30, 28));
    // Each list is a count followed by the segments per edge: two edges of 3 and 1 segments, then
    // one edge of 4. Each sum must equal its loop's four segments.
    append(t, {2, 3, 1, 1, 4});
    return t;
}

TEST_F(KernelBlobs, LoopsEdgesAndSegmentRangesOfATrimmedSurface)
{
    std::vector<int32_t> t = trimmed(1001);
    int32_t index = 0;
    EXPECT_EQ(SgmBlobGetLoopDataIndex(t.data(), &index), 0);
    EXPECT_EQ(index, 28);
    EXPECT_EQ(SgmBlobGetNumLoops(t.data()), 2);
    EXPECT_EQ(sgmdbqedlp(t.data(), 1), 2);
    EXPECT_EQ(sgmdbqedlp(t.data(), 2), 1);
    // Loops count from 1, so 0 and 3 lie outside and have no edges.
    EXPECT_EQ(sgmdbqedlp(t.data(), 0), 0);
    EXPECT_EQ(sgmdbqedlp(t.data(), 3), 0);
    struct Range {
        int32_t loop, edge, status, first, last;
    };
    // Ranges are running sums of the segment counts: in loop 1 the first edge covers 1 to 3 and
    // the second 4 to 4. A third edge does not exist and gives status 1 with an empty range.
    for (const Range& r : {Range{1, 1, 0, 1, 3}, Range{1, 2, 0, 4, 4}, Range{2, 1, 0, 1, 4}, Range{1, 3, 1, 0, 0}}) {
        int32_t first = 0;
        int32_t last = 0;
        EXPECT_EQ(SgmBlobEdgeSegmentRange(t.data(), r.loop, r.edge, &first, &last), r.status);
        EXPECT_EQ(first, r.first);
        EXPECT_EQ(last, r.last);
    }
    EXPECT_EQ(SgmBlobIsTessellated(t.data()), 0);
    EXPECT_EQ(SgmBlobIsTessellated(trimmed(1042).data()), 1);
    std::vector<int32_t> nurb = blobOf(1001, 30, 28);
    EXPECT_EQ(SgmBlobGetLoopDataIndex(nurb.data(), &index), 38000402);
}

TEST_F(KernelBlobs, AReferenceToAStoredTrimmedSurfaceIsAFaceAndCopiesWhole)
{
    const int32_t s = surface(0, {});
    const std::vector<int32_t> t = trimmed(1001);
    setBlob(3, s, t);
    int32_t ref[31];
    ASSERT_EQ(SgmBuildSurfaceRef(s, ref), 0);
    EXPECT_EQ(ref[0], 1031);
    EXPECT_EQ(ref[27], 1002);
    EXPECT_EQ(ref[28], s);
    EXPECT_EQ(SgmBlobIsFace(ref), 1);
    EXPECT_EQ(SgmBlobResolvedLength(ref), static_cast<int32_t>(t.size()));
    std::vector<int32_t> buffer(t.size(), -3);
    // One word too few is refused before anything is copied, which the untouched -3 fill shows.
    EXPECT_EQ(SgmBlobCopyResolved(ref, static_cast<int32_t>(t.size()) - 1, buffer.data()), 2);
    EXPECT_EQ(buffer, std::vector<int32_t>(t.size(), -3));
    EXPECT_EQ(SgmBlobCopyResolved(ref, static_cast<int32_t>(t.size()), buffer.data()), 0);
    EXPECT_EQ(buffer, t);
    EXPECT_EQ(SgmBuildSurfaceRef(99, ref), 13000122);
}

TEST_F(KernelBlobs, AStoredFacesLoopCountIsChecked)
{
    const int32_t c1 = curve(0, {});
    const int32_t c2 = curve(0, {});
    const int32_t s = surface(0, {c1, c2});
    int32_t loops = 3;
    int32_t edges = -1;
    int32_t perLoop[1] = {-1};
    int32_t status = 0;
    // The loop count is an input here: 3 does not match the stored single loop, so the call fails
    // and leaves the edge count at -1.
    SgmDbGetNumLoopsFace(s, 1, &loops, &edges, perLoop, &status);
    EXPECT_EQ(status, 1000025);
    EXPECT_EQ(edges, -1);
    loops = 1;
    SgmDbGetNumLoopsFace(s, 1, &loops, &edges, perLoop, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(edges, 2);
    EXPECT_EQ(perLoop[0], 2);
    // A kernel face naming this surface answers from its entries.
    std::vector<int32_t> face = blobOf(1010, 31, 28);
    face[28] = s;
    face[29] = 8;
    EXPECT_EQ(sgmdbqedlp(face.data(), 1), 2);
    EXPECT_EQ(SgmBlobGetNumLoops(face.data()), 1);
}

TEST(BlobWords, InsertingWordsOpensAZeroGap)
{
    std::vector<int32_t> w = {1, 2, 3, 4, 0, 0};
    // The gap opens at index 1 and the words 2, 3, 4 move up by two. The array must already have
    // room: four words are in use and six are there.
    SgmBlobInsertWords(w.data(), 3, 1, 2);
    EXPECT_EQ(w, (std::vector<int32_t>{1, 0, 0, 2, 3, 4}));
}

} // namespace
