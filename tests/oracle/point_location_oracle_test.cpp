// The point location against Gmsh's element search on one distorted block
// of 3 x 3 x 3 HEX8 elements: the same element and the same natural
// coordinates (Gmsh's [-1, 1] mapped onto [0, 1]) for random interior points.
#include <gtest/gtest.h>

#ifdef F7_HAVE_GMSH

#include <gmsh.h>

#include <cmath>
#include <random>
#include <vector>

#include "db/fem/fem_create.h"
#include "femeval/topo_grid.h"
#include "femeval/topo_grid_fixture.h"
#include "fields/femeval/point_location.h"

namespace {

// Three elements along each axis make 27, with eight nodes apiece.
constexpr int32_t kElements = 27, kNmax = 8;

// Numbers start at 1, with i running fastest, four nodes to a row and sixteen to a layer. Node (0,
// 0, 0) is 1 and node (3, 3, 3) is 1 + 3 + 12 + 48 = 64.
int32_t nodeId(int32_t i, int32_t j, int32_t k) { return 1 + i + 4 * j + 16 * k; }

// Inner nodes moved by up to 0.2 of the unit spacing, the boundary kept plane.
void nodePosition(int32_t i, int32_t j, int32_t k, float* x)
{
    // Gives 1 for the indices 1 and 2 and 0 for 0 and 3. A boundary node can thus slide within its
    // face but not leave it: node (1, 0, 0) moves to x = 1 + 0.2 * sin(0.4), about 1.08, and keeps
    // y = z = 0.
    const auto inner = [](int32_t a) { return a > 0 && a < 3 ? 1.0f : 0.0f; };
    x[0] = i + 0.2f * inner(i) * std::sin(1.3f * j + 0.7f * k + 0.4f);
    x[1] = j + 0.2f * inner(j) * std::cos(0.9f * i + 1.1f * k);
    x[2] = k + 0.2f * inner(k) * std::sin(0.6f * i + 1.7f * j + 1.0f);
}

class PointLocationOracle : public TopoGridDbTest {};

// Places points whose element and natural coordinates are known, locates them with
// FLD_POINT_ELEM_SEARCH, then asks Gmsh about the same mesh. Gmsh's coordinates are also held
// against the known ones, which checks that node order and mapping agree on both sides.
TEST_F(PointLocationOracle, ElementsAndCoordinatesAgreeWithGmsh)
{
    std::vector<float> xyz(3 * 64);
    std::vector<int32_t> ids(64), frames(64, 0);
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t j = 0; j < 4; ++j)
            for (int32_t i = 0; i < 4; ++i) {
                const int32_t id = nodeId(i, j, k);
                // Node id is kept at index id - 1 in ids and xyz alike, and the lookups by node
                // number below depend on that.
                ids[id - 1] = id;
                nodePosition(i, j, k, &xyz[3 * (id - 1)]);
            }
    int32_t failing = 0;
    ASSERT_EQ(DbFCreateNodes(64, frames.data(), frames.data(), xyz.data(), 0, ids.data(), &failing), 0);
    std::vector<int32_t> nodeCount(kElements, 8), shape(kElements, 8), nodeIds;
    // Lists each element's nodes around the lower face and then around the upper one in the same
    // sense. Element 0 gets 1, 2, 6, 5, 17, 18, 22, 21, and element (i, j, k) has index i + 3 * j
    // + 9 * k.
    for (int32_t k = 0; k < 3; ++k)
        for (int32_t j = 0; j < 3; ++j)
            for (int32_t i = 0; i < 3; ++i)
                for (int32_t layer = 0; layer < 2; ++layer)
                    nodeIds.insert(nodeIds.end(), {nodeId(i, j, k + layer), nodeId(i + 1, j, k + layer),
                                                   nodeId(i + 1, j + 1, k + layer), nodeId(i, j + 1, k + layer)});

    // Random points inside random elements, placed by the trilinear map.
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> element(0, kElements - 1);
    // Staying 0.05 away from the faces keeps every point inside a single element, so the expected
    // element is never ambiguous.
    std::uniform_real_distribution<float> natural(0.05f, 0.95f);
    const int32_t n = 40;
    std::vector<float> points(3 * n), truth(3 * n);
    for (int32_t p = 0; p < n; ++p) {
        const int32_t e = element(random);
        const float u = natural(random), v = natural(random), w = natural(random);
        truth[3 * p] = u;
        truth[3 * p + 1] = v;
        truth[3 * p + 2] = w;
        // The weights follow the node order of nodeIds and add up to 1; at u = v = w = 0.5 each is
        // 0.125. Another order would place the points elsewhere than truth says.
        const float weight[8] = {(1 - u) * (1 - v) * (1 - w), u * (1 - v) * (1 - w), u * v * (1 - w),
                                 (1 - u) * v * (1 - w),       (1 - u) * (1 - v) * w, u * (1 - v) * w,
                                 u * v * w,                   (1 - u) * v * w};
        for (int32_t c = 0; c < 3; ++c) {
            float sum = 0;
            for (int32_t a = 0; a < 8; ++a) sum += weight[a] * xyz[3 * (nodeIds[8 * e + a] - 1) + c];
            points[3 * p + c] = sum;
        }
    }

    const int32_t nelem = kElements, nmax = kNmax, extrap = 3, cid = 0, nvar = 0, tries = 50;
    const float tau = -5e-4f, t = 1e-3f;
    // The search is handed the copy in located, so points keeps the original positions for Gmsh.
    // There are four values to a point in params, and the first three are compared as natural
    // coordinates.
    std::vector<float> params(4 * n), nearest(3 * n), coords(3 * nelem * nmax), candDist(nelem),
        centres(3 * nelem), boxes(7 * nelem), located = points;
    std::vector<int32_t> elemIndex(n), outside(n), distinct(nelem * nmax), rows(nelem * nmax), candIndex(nelem),
        nodeFrames(2 * nelem * nmax);
    ASSERT_EQ(FLD_POINT_ELEM_SEARCH(&nelem, &n, &nmax, nodeCount.data(), shape.data(), nodeIds.data(),
                                    located.data(), params.data(), distinct.data(), rows.data(), candIndex.data(),
                                    coords.data(), candDist.data(), centres.data(), boxes.data(), &tau, &t, &tries,
                                    nodeFrames.data(), nearest.data(), &extrap, elemIndex.data(), outside.data(),
                                    &cid, &nvar),
              0);

    gmsh::initialize();
    gmsh::option::setNumber("General.Terminal", 0);
    gmsh::model::add("block");
    // The mesh has no geometry behind it, so an empty volume entity, dimension 3 and tag 1, is
    // added to carry the nodes and elements.
    gmsh::model::addDiscreteEntity(3, 1);
    std::vector<std::size_t> gmshNodes(64), gmshElements(kElements), gmshConnectivity(nodeIds.begin(), nodeIds.end());
    std::vector<double> gmshCoords(xyz.begin(), xyz.end());
    for (int32_t a = 0; a < 64; ++a) gmshNodes[a] = a + 1;
    // Tags start at 1 like the element numbers that the search returns, so the two can be compared
    // without an offset.
    for (int32_t e = 0; e < kElements; ++e) gmshElements[e] = e + 1;
    gmsh::model::mesh::addNodes(3, 1, gmshNodes, gmshCoords);
    // Type 5 is Gmsh's hexahedron with eight nodes. It lists one face and then the opposite one,
    // as nodeIds does, so the connectivity is passed on without reordering.
    gmsh::model::mesh::addElementsByType(1, 5, gmshElements, gmshConnectivity);
    for (int32_t p = 0; p < n; ++p) {
        SCOPED_TRACE(p);
        std::size_t tag = 0;
        int type = 0;
        std::vector<std::size_t> elementNodes;
        double u = 0, v = 0, w = 0;
        // The final arguments limit the lookup to volume elements and ask for a strict search,
        // without a widened tolerance.
        gmsh::model::mesh::getElementByCoordinates(points[3 * p], points[3 * p + 1], points[3 * p + 2], tag, type,
                                                   elementNodes, u, v, w, 3, true);
        EXPECT_EQ(outside[p], 0);
        EXPECT_EQ(elemIndex[p], static_cast<int32_t>(tag));
        // The Newton stage stops once the gradient of the squared distance is
        // below the parametric tolerance, so coordinates agree to within it;
        // Gmsh solves to about 1e-7, and both stay near the coordinates that
        // placed the point.
        const double gmshNatural[3] = {(u + 1) / 2, (v + 1) / 2, (w + 1) / 2};
        for (int32_t a = 0; a < 3; ++a) {
            EXPECT_NEAR(params[4 * p + a], gmshNatural[a], 5e-4) << a;
            EXPECT_NEAR(gmshNatural[a], truth[3 * p + a], 1e-5) << a;
        }
    }
    // The checks in the loop are all EXPECTs, so a mismatch doesn't return early and Gmsh is still
    // shut down here.
    gmsh::finalize();
}

} // namespace

#endif // F7_HAVE_GMSH
