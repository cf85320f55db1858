/*
 * Drives SgmDbWriteCurve against a real store and checks what it leaves there and what it hands
 * back. A test builds a blob, passes it through write() and then looks at the database with
 * curves(), idOf() and vertices(). The label and the blob go both ways: the writer answers through
 * the label and puts the curve's length in the blob's word 20. The tests therefore build a fresh
 * blob for each write. Tests of duplicates depend on the order of writes, since an earlier curve
 * decides the fate of the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "db/geometry/geometry_groups.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/graphics/groups.h"
#include "db/pref/named_settings.h"
#include "sgm/db/boundary_curves.h"
#include "sgm/db/curve_writer.h"
#include "grouped_store.h"
#include "sgm/db/point_writer.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/utilities/blob_words.h"
#include "store_blobs.h"

namespace {

using namespace geomrec;

constexpr float kTol = 0.01f;

class CurveWriter : public GroupedStore {
protected:

    struct Written {
        // The status starts at -1, so a call that leaves it unset cannot pass for success.
        int32_t status = -1, label = 0;
    };
    Written write(GeometryBlob& b, int32_t label = 0, int32_t dupCreateAll = 0)
    {
        Written w;
        w.label = label;
        // The third flag carries the duplicate policy: 1 stores a second equal curve, 0 leaves it
        // to the host's answer.
        int32_t flags[4] = {0, 0, dupCreateAll, 0};
        SgmDbWriteCurve(b.words.data(), kTol, &w.label, &flags[0], &flags[1], &flags[2], &flags[3], &w.status);
        return w;
    }
    int32_t curves()
    {
        int32_t n = 0, id = 0;
        // The id is both the cursor and the result, and a nonzero status ends the walk.
        for (int32_t st = mDbGetFirstCurveId(&id); st == 0; st = mDbGetNextCurveId(&id)) {
            ++n;
        }
        return n;
    }
    int32_t idOf(int32_t label)
    {
        void* a = nullptr;
        EXPECT_EQ(geom::readByLabel(geom::kCurve, label, &a), 0);
        return a == nullptr ? 0 : word(a, kId);
    }
    std::vector<int32_t> vertices(int32_t id)
    {
        std::vector<int32_t> v;
        EXPECT_EQ(storedListWords(geom::kCurve, id, kCurvePointCount, kCurvePoints, 4, v), 0);
        return v;
    }
};

TEST_F(CurveWriter, ACurveIsStoredWithItsVerticesMidPointLengthAndGroup)
{
    // A 3-4-5 line, so the expected length is 5 and the mid-point (1.5, 2, 0), with no rounding to
    // allow for.
    GeometryBlob b = lineBlob({0, 0, 0}, {3, 4, 0});
    const Written w = write(b, 12);
    ASSERT_EQ(w.status, 0);
    EXPECT_EQ(w.label, 12);
    EXPECT_NEAR(BlobReal(b.data(), 20), 5, 1e-5);
    const int32_t id = idOf(12);
    void* a = nullptr;
    ASSERT_EQ(mDbGetCurveReadKeyId(id, &a), 0);
    float mid[3];
    std::memcpy(mid, static_cast<const uint8_t*>(a) + kBlobWords, sizeof mid);
    EXPECT_FLOAT_EQ(mid[0], 1.5f);
    EXPECT_FLOAT_EQ(mid[1], 2);
    const std::vector<int32_t> v = vertices(id);
    ASSERT_EQ(v.size(), 2u);
    float xyz[3];
    int32_t st = -1;
    SgmDbGetPoint(v[1], xyz, &st);
    EXPECT_EQ(xyz[0], 3);
    std::vector<int32_t> uses;
    // The link must hold both ways: the curve lists its vertices, and the start vertex lists the
    // curve as its one use.
    EXPECT_EQ(storedListWords(geom::kPoint, v[0], kPointCurveCount, kPointCurves, 4, uses), 0);
    EXPECT_EQ(uses, std::vector<int32_t>{id});
    int32_t g = 0;
    EXPECT_EQ(mDbGetCurveGroup(id, &g), 0);
    EXPECT_EQ(g, group_);
}

TEST_F(CurveWriter, TheSameCurveTwiceByTheDuplicatePolicy)
{
    GeometryBlob first = lineBlob({0, 0, 0}, {1, 0, 0});
    ASSERT_EQ(write(first, 0, 1).status, 0);
    GeometryBlob second = lineBlob({0, 0, 0}, {1, 0, 0});
    const Written made = write(second, 0, 1);
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(curves(), 2);

    // No host hook: the question is answered no.
    GeometryBlob third = lineBlob({0, 0, 0}, {1, 0, 0});
    const Written refused = write(third, 40);
    EXPECT_EQ(refused.status, 1000040);
    // The label asked for, 40, is replaced by that of the curve already there; the first write
    // asked for 0 and was given 1.
    EXPECT_EQ(refused.label, 1);
    EXPECT_EQ(curves(), 2);
    // The length is filled in although the curve was refused.
    EXPECT_NEAR(BlobReal(third.data(), 20), 1, 1e-5);
}

TEST_F(CurveWriter, ACurveOverAnUnlabelledBoundaryCurveAdoptsIt)
{
    // A boundary curve between two vertices, as a surface writer leaves it.
    int32_t ids[2] = {};
    for (int32_t k = 0; k < 2; ++k) {
        const float xyz[3] = {2.0f * k, 0, 0};
        int32_t label = 0, reuse = 0, st = -1, flags[4] = {};
        AsmDbWriteGrid(xyz, kTol, 1, &label, &flags[0], &flags[1], &flags[2], &flags[3], 1, &reuse, &ids[k], &st);
        ASSERT_EQ(st, 0);
    }
    // The edge runs from x = 2 to x = 0, against both the order of ids and the curve written
    // below, so the match must not depend on direction.
    GeometryBlob edge = lineBlob({2, 0, 0}, {0, 0, 0});
    int32_t degenerate = -1, curveId = 0, sense = -1, found = -1, status = -1;
    float length = 0;
    SgmDbCreateBoundaryCurve(edge.words.data(), kTol, ids, 0, &degenerate, &curveId, &sense, &found, &length,
                             &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(found, 0);

    GeometryBlob b = lineBlob({0, 0, 0}, {2, 0, 0});
    const Written w = write(b, 30);
    EXPECT_EQ(w.status, 0);
    EXPECT_EQ(w.label, 30);
    // One curve with the old id shows that the boundary curve itself took label 30 and the group,
    // with no second record beside it.
    EXPECT_EQ(curves(), 1);
    EXPECT_EQ(idOf(30), curveId);
    int32_t g = 0;
    EXPECT_EQ(mDbGetCurveGroup(curveId, &g), 0);
    EXPECT_EQ(g, group_);
    EXPECT_NEAR(BlobReal(b.data(), 20), 2, 1e-5);
}

TEST_F(CurveWriter, AClosedCurveIsSearchedAnOpenOneWithANewEndIsNot)
{
    // A loop whose ends fall on one new vertex, written twice.
    GeometryBlob loop = arcBlob({0, 0, 0}, {0, 0, 0}, 1);
    ASSERT_EQ(write(loop, 0).status, 0);
    GeometryBlob again = arcBlob({0, 0, 0}, {0, 0, 0}, 1);
    EXPECT_EQ(write(again, 0).status, 1000040);
    // One end on the loop's vertex, the other new: stored without a question.
    GeometryBlob open = arcBlob({0, 0, 0}, {5, 0, 0}, 1);
    // No stored curve can end on a vertex that did not exist before, so there is nothing to
    // compare with.
    EXPECT_EQ(write(open, 0).status, 0);
    EXPECT_EQ(curves(), 2);
}

TEST_F(CurveWriter, BadBlobsAndRefusedLabels)
{
    int32_t label = 0, flags[4] = {}, status = -1;
    // Called directly, because write() takes a reference and cannot pass a null blob.
    SgmDbWriteCurve(nullptr, kTol, &label, &flags[0], &flags[1], &flags[2], &flags[3], &status);
    EXPECT_EQ(status, 38000003);
    GeometryBlob surface = planeBlob();
    EXPECT_EQ(write(surface).status, 38000450);
    EXPECT_EQ(curves(), 0);

    GeometryBlob b = lineBlob({0, 0, 0}, {1, 0, 0});
    ASSERT_EQ(write(b, 4).status, 0);
    // Label 4 is taken and no host hook lets it go.
    GeometryBlob c = lineBlob({0, 5, 0}, {1, 5, 0});
    EXPECT_EQ(write(c, 4).status, 1000064);
    EXPECT_EQ(curves(), 1);
}

} // namespace
