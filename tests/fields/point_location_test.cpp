// Point location in a 3 x 3 x 3 block of unit HEX8 elements whose nodes live
// in a model database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "db/fem/fem_create.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "femeval/topo_grid.h"
#include "femeval/topo_grid_fixture.h"
#include "fields/femeval/element_bins.h"
#include "fields/femeval/point_location.h"

namespace {

// Locates points in small meshes by writing nodes to the model database, describing the elements
// in fixture arrays and running the whole search through locate(). The search reads node positions
// from the database, so nodes have to be created before it is called. It returns element numbers,
// natural coordinates, distances and nearest points, and the fixture keeps the centres, boxes and
// points for later checks. The bin tests call the build, scan and release routines directly; these
// share bins held between calls, so a build comes before a scan that does not rebuild.
constexpr float kTau = -5e-4f, kTol = 1e-3f;
constexpr int32_t kTries = 50;

// Results per point: params has four values, three natural coordinates and then the distance, and
// nearest has three. elem counts elements from 1 and is 0 when none was accepted; outside is 0 for
// a point inside its element and 1 otherwise.
struct Located {
    std::vector<float> params, nearest;
    std::vector<int32_t> elem, outside;
};

class PointLocation : public TopoGridDbTest {
protected:
    // Width of an element's row in nodeIds_. Elements with fewer nodes must still fill the row,
    // padding it with zeros.
    static constexpr int32_t kNmax = 8;


    // Ids start at 1 and run x fastest over four nodes per direction, so (3, 3, 3) gives 1 + 3 +
    // 12 + 48 = 64.
    static int32_t nodeId(int32_t i, int32_t j, int32_t k) { return 1 + i + 4 * j + 16 * k; }

    // Nodes at the integer points of [0, 3]^3, elements x fastest.
    void makeBlock()
    {
        std::vector<float> xyz;
        std::vector<int32_t> ids, frames(64, 0);
        for (int32_t k = 0; k < 4; ++k)
            for (int32_t j = 0; j < 4; ++j)
                for (int32_t i = 0; i < 4; ++i) {
                    ids.push_back(nodeId(i, j, k));
                    xyz.insert(xyz.end(), {float(i), float(j), float(k)});
                }
        int32_t failing = 0;
        // The zero array serves both frame arguments. A failing ASSERT leaves this helper but not
        // the test that called it.
        ASSERT_EQ(DbFCreateNodes(64, frames.data(), frames.data(), xyz.data(), 0, ids.data(), &failing), 0);
        for (int32_t k = 0; k < 3; ++k)
            for (int32_t j = 0; j < 3; ++j)
                for (int32_t i = 0; i < 3; ++i) {
                    nodeCount_.push_back(8);
                    shape_.push_back(8);
                    // Nodes go round the lower face and then round the upper one. The first
                    // element gets 1, 2, 6, 5 and then 17, 18, 22, 21.
                    for (int32_t layer = 0; layer < 2; ++layer)
                        nodeIds_.insert(nodeIds_.end(),
                                        {nodeId(i, j, k + layer), nodeId(i + 1, j, k + layer),
                                         nodeId(i + 1, j + 1, k + layer), nodeId(i, j + 1, k + layer)});
                }
    }

    // points is taken by value because the search may rewrite it when a frame is given; the
    // caller's list stays as it was and can be used for a second call.
    Located locate(std::vector<float> points, int32_t extrap, int32_t* status, int32_t cid = 0, int32_t nvar = 0)
    {
        const int32_t nelem = static_cast<int32_t>(nodeCount_.size());
        const int32_t n = static_cast<int32_t>(points.size() / 3), nmax = kNmax;
        // 99 is neither a valid element here nor a valid flag, so entries the search leaves
        // unwritten stand out.
        Located r{std::vector<float>(4 * n), std::vector<float>(3 * n), std::vector<int32_t>(n, 99),
                  std::vector<int32_t>(n, 99)};
        // Work arrays are sized for the worst case, in which no two elements share a node.
        std::vector<int32_t> distinct(nelem * nmax), rows(nelem * nmax), candIndex(nelem),
            frames(2 * nelem * nmax);
        // A box takes seven floats: low and high bounds for x, y and z, then one size value.
        std::vector<float> coords(3 * nelem * nmax), candDist(nelem), centres(3 * nelem), boxes(7 * nelem);
        *status = FLD_POINT_ELEM_SEARCH(&nelem, &n, &nmax, nodeCount_.data(), shape_.data(), nodeIds_.data(),
                                        points.data(), r.params.data(), distinct.data(), rows.data(),
                                        candIndex.data(), coords.data(), candDist.data(), centres.data(),
                                        boxes.data(), &kTau, &tolerance_, &kTries, frames.data(), r.nearest.data(),
                                        &extrap, r.elem.data(), r.outside.data(), &cid, &nvar);
        // The centres and boxes let a test repeat a scan on the same data, and points_ shows where
        // the search moved the points.
        centres_ = centres;
        boxes_ = boxes;
        points_ = points;
        return r;
    }

    std::vector<int32_t> nodeCount_, shape_, nodeIds_;
    std::vector<float> centres_, boxes_, points_;
    // A member rather than the constant itself, so that a test can widen it between two searches.
    float tolerance_ = kTol;
};

TEST_F(PointLocation, InteriorPointsGetTheirElementAndCoordinates)
{
    makeBlock();
    int32_t status = -1;
    const Located r = locate({1.3f, 0.6f, 2.2f, 2.9f, 2.5f, 0.1f}, 3, &status);
    ASSERT_EQ(status, 0);
    // x = 1.3 falls in column 1, y = 0.6 in row 0 and z = 2.2 in layer 2, hence 1 + 1 + 3 * 0 + 9
    // * 2 = 20. The natural coordinates are the fractions left over.
    EXPECT_EQ(r.elem[0], 1 + 1 + 0 + 18);
    EXPECT_EQ(r.outside[0], 0);
    EXPECT_NEAR(r.params[0], 0.3f, 1e-4f);
    EXPECT_NEAR(r.params[1], 0.6f, 1e-4f);
    EXPECT_NEAR(r.params[2], 0.2f, 1e-4f);
    // The fourth value is the distance, exactly zero for an inside point rather than a small
    // residue.
    EXPECT_EQ(r.params[3], 0.0f);
    EXPECT_EQ(r.elem[1], 1 + 2 + 6 + 0);
    EXPECT_NEAR(r.params[4], 0.9f, 1e-4f);
    EXPECT_NEAR(r.nearest[3], 2.9f, 1e-5f);
}

TEST_F(PointLocation, PointOnASharedFaceIsLocatedInTheFirstCandidate)
{
    makeBlock();
    int32_t status = -1;
    const std::vector<float> point = {1.0f, 0.5f, 0.5f};
    const Located r = locate(point, 3, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(r.outside[0], 0);
    // The bins of x hold no centre near x = 1, so the candidates come from the box scan.
    const int32_t nelem = 27, rebuild = 1;
    const float range = 1.0f;
    std::vector<float> dist(nelem);
    std::vector<int32_t> index(nelem);
    // The scan is repeated on the arrays that locate() kept, so locate() must have run first.
    ASSERT_EQ(FLD_BOX_SCAN(&rebuild, &nelem, &range, &point[0], &point[1], &point[2], centres_.data(), boxes_.data(),
                           dist.data(), index.data()),
              0);
    // Bins persist between calls, so the test drops them after calling the scan itself.
    FLD_BINS_RELEASE();
    EXPECT_EQ(r.elem[0], index[0]);
    // Elements 1 and 2 are equally near a point on their common face, so either may come first.
    // The face is the end u = 1 of element 1 and the start u = 0 of element 2.
    ASSERT_TRUE(r.elem[0] == 1 || r.elem[0] == 2);
    EXPECT_NEAR(r.params[0], r.elem[0] == 1 ? 1.0f : 0.0f, 1e-4f);
}

TEST_F(PointLocation, FarPointHasNoElementUnlessExtrapolated)
{
    makeBlock();
    int32_t status = -1;
    const std::vector<float> point = {-1.5f, 0.5f, 0.5f};
    // Extrapolation option 3 accepts no element for a point 1.5 away from the block. The call
    // still succeeds; the miss shows in elem, in outside and in a message.
    const Located none = locate(point, 3, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(none.elem[0], 0);
    EXPECT_EQ(none.outside[0], 1);
    const std::vector<std::string> texts = messages();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("30001425") != std::string::npos; }));

    // Option 1 clamps to the nearest element instead: u goes to 0, v and w stay at 0.5, and the
    // distance is the full 1.5. outside remains 1 although an element is given.
    const Located clamped = locate(point, 1, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(clamped.elem[0], 1);
    EXPECT_EQ(clamped.outside[0], 1);
    EXPECT_FLOAT_EQ(clamped.params[0], 0.0f);
    EXPECT_NEAR(clamped.params[1], 0.5f, 1e-4f);
    EXPECT_NEAR(clamped.params[2], 0.5f, 1e-4f);
    EXPECT_NEAR(clamped.params[3], 1.5f, 1e-4f);
    EXPECT_NEAR(clamped.nearest[0], 0.0f, 1e-5f);
}

TEST_F(PointLocation, OneNodeElementLocatesAPointWithinTheTolerance)
{
    const float xyz[3] = {1, 2, 3};
    int32_t ids[1] = {5}, frames[1] = {0}, failing = 0;
    ASSERT_EQ(DbFCreateNodes(1, frames, frames, xyz, 0, ids, &failing), 0);
    nodeCount_ = {1};
    shape_ = {1};
    // A row of eight with one node; the zeros are padding.
    nodeIds_ = {5, 0, 0, 0, 0, 0, 0, 0};
    int32_t status = -1;
    // A single node has no interior, so distance decides: 0.0002 is within the tolerance 0.001,
    // while 0.5 is not.
    const Located r = locate({1.0f, 2.0f, 3.0002f, 1.0f, 2.0f, 3.5f}, 3, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(r.elem[0], 1);
    EXPECT_EQ(r.outside[0], 0);
    EXPECT_EQ(r.elem[1], 0);
}

TEST_F(PointLocation, CylindricalFrameMovesNodesAndPointsToTheLargestRadius)
{
    const float origin[3] = {0, 0, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int32_t frame = 0, next = 0;
    ASSERT_EQ(DbFCreateCoordinateFrame(&frame, 2, origin, axes, &next), 0);
    // A panel from radius 1 at 0 degrees to radius 1.2 at 30 degrees.
    const float c30 = std::cos(float(M_PI / 6)), s30 = std::sin(float(M_PI / 6));
    // Nodes go round the panel: up the edge at 30 degrees, then back to the edge at 0 degrees. The
    // two edges differ in radius, which the search has to even out.
    const float xyz[12] = {1, 0, 0, 1.2f * c30, 1.2f * s30, 0, 1.2f * c30, 1.2f * s30, 1, 1, 0, 1};
    int32_t ids[4] = {1, 2, 3, 4}, frames[4] = {0, 0, 0, 0}, failing = 0;
    ASSERT_EQ(DbFCreateNodes(4, frames, frames, xyz, 0, ids, &failing), 0);
    nodeCount_ = {4};
    shape_ = {4};
    nodeIds_ = {1, 2, 3, 4, 0, 0, 0, 0};
    int32_t status = -1;
    // The point in the frame: radius 0.5, 15 degrees (in radians), z 0.5.
    const float angle = float(M_PI / 12);
    const Located r = locate({0.5f, angle, 0.5f}, 3, &status, frame, 1);
    ASSERT_EQ(status, 0);
    // The point started at radius 0.5 and must now lie at 1.2, the largest node radius, with its
    // angle and height kept.
    EXPECT_NEAR(points_[0], 1.2f * std::cos(angle), 1e-5f);
    EXPECT_NEAR(points_[1], 1.2f * std::sin(angle), 1e-5f);
    EXPECT_NEAR(points_[2], 0.5f, 1e-6f);
    // The chord between the moved nodes passes 0.041 inside the point.
    EXPECT_EQ(r.elem[0], 1);
    EXPECT_EQ(r.outside[0], 1);
    // Midway between two nodes 30 degrees apart the chord lies at 1.2 * cos(15 degrees) = 1.159,
    // leaving a gap of 0.041.
    EXPECT_NEAR(r.params[3], 1.2f * (1 - std::cos(angle)), 1e-4f);
    // 0.05 exceeds that gap, so the same point now counts as inside, halfway along both directions
    // of the panel.
    tolerance_ = 0.05f;
    const Located wide = locate({0.5f, angle, 0.5f}, 3, &status, frame, 1);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(wide.elem[0], 1);
    EXPECT_EQ(wide.outside[0], 0);
    EXPECT_NEAR(wide.params[0], 0.5f, 1e-3f);
    EXPECT_NEAR(wide.params[1], 0.5f, 1e-3f);
}

TEST(ElementBins, FlatMeshUsesOneLayerOfBins)
{
    // Four unit squares at z = 0.
    const int32_t n = 4;
    const float boxes[] = {0, 1, 0, 1, 0, 0, 1.4f, 1, 2, 0, 1, 0, 0, 1.4f, 0, 1, 1, 2, 0, 0, 1.4f,
                           1, 2, 1, 2, 0, 0, 1.4f};
    const float centres[] = {0.5f, 0.5f, 0, 1.5f, 0.5f, 0, 0.5f, 1.5f, 0, 1.5f, 1.5f, 0};
    ASSERT_EQ(FLD_BINS_BUILD(&n, centres, boxes), 0);
    int32_t divisions[3];
    FldBinDivisions(divisions);
    EXPECT_EQ(divisions[0], 4);
    EXPECT_EQ(divisions[1], 4);
    // The mesh has no thickness in z, so a single layer must do.
    EXPECT_EQ(divisions[2], 1);
    const float x = 1.7f, y = 0.2f, z = 5.0f;
    // x = 1.7 falls in the last of four columns and y = 0.2 in the first row, giving 3 counted
    // from zero. z = 5 is far off the plane but still maps to the one layer.
    EXPECT_EQ(FLD_BIN_OF_POINT(&x, &y, &z), 3);
    // The point's bin holds the element whose box contains it.
    const int32_t rebuild = 0;
    const float range = 1.0f;
    float dist[4];
    int32_t index[4];
    const float px = 1.6f, py = 0.6f, pz = 0.0f;
    // With rebuild at 0 the scan uses the bins built above.
    ASSERT_EQ(FLD_BIN_SCAN(&rebuild, &n, &range, &px, &py, &pz, centres, boxes, dist, index), 0);
    EXPECT_EQ(index[0], 2);
    EXPECT_FLOAT_EQ(dist[1], 1.1f);
    FLD_BINS_RELEASE();
    FldBinDivisions(divisions);
    // Zero divisions show that the release took effect.
    EXPECT_EQ(divisions[0], 0);
}

} // namespace

namespace {

TEST(ElemNodeRows, AbsentNodesKeepRowZeroAndTheListNamesOnlyNodes)
{
    // Two QUAD8 elements, the second without its fifth (mid-side) node.
    const int32_t nelem = 2, nmax = 8, nodeCount[2] = {8, 8};
    const int32_t ids[16] = {1, 2, 3, 4, 5, 6, 7, 8, 2, 9, 10, 3, 0, 11, 12, 6};
    int32_t list[16], count = 0, rows[16];
    ASSERT_EQ(FLD_ELEM_NODE_LIST(&nelem, &nmax, ids, nodeCount, &count, list), 0);
    // Twelve different nodes plus the 0 of the absent one, which sorts to the front and is
    // counted.
    ASSERT_EQ(count, 13);
    EXPECT_EQ(list[0], 0);
    ASSERT_EQ(FLD_ELEM_NODE_ROWS(ids, &nelem, &nmax, list, &count, nodeCount, rows), 0);
    // Rows count from 1 in the list that still starts with 0, so node 1 has row 2 and node 6 has
    // row 7. The absent node, at 8 + 4 = 12, gets row 0.
    EXPECT_EQ(rows[0], 2);
    EXPECT_EQ(rows[12], 0);
    EXPECT_EQ(rows[15], 7);
    // The leading 0 has given way to a real node id, so the list can be used to read nodes, while
    // the rows keep their numbering.
    EXPECT_EQ(list[0], 1);
}

} // namespace
