/*
 * Checks which vertices and edges are listed for stored faces and solids, in what order and with
 * which senses. The stores are built upwards: points, curves on the points, surfaces on the
 * curves, solids on the surfaces, since a record names its parts by id. The blob then put on a
 * surface or solid decides which listing rule applies, such as the trimmed face or the solid kinds
 * with a fixed edge layout. The fixture's helpers do the list and record handling, so the tests
 * compare plain vectors of ids.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sgm/db/body_topology.h"
#include "sgm_store.h"

namespace {

// In setBlob and setEntryWord the first argument picks the record kind: 3 is a surface, 4 a solid.
// Word 2 of an entry is the sense of an edge within a surface, but the orientation code of a face
// within a solid.
class BodyTopology : public SgmStore {
protected:
    // The list carries the question and the answer: ownerId names the face, and the ids come back
    // in the same allocation. They must be copied out before the list is freed.
    std::vector<int32_t> faceVertices(int32_t surface, int32_t room = 8)
    {
        int32_t status = 0;
        DbIdList* list = AsmDbAllocIdList(room, &status);
        EXPECT_EQ(status, 0);
        list->ownerId = surface;
        EXPECT_EQ(DbGetFaceVertexList(list), 0);
        std::vector<int32_t> out(list->ids(), list->ids() + list->count);
        AsmDbFree(list);
        return out;
    }
    struct Edges {
        std::vector<int32_t> ids, senses;
    };
    // The count is asked first to size both arrays. In the record, count is the room on the way in
    // and the number listed on the way out, hence the resize after the call.
    Edges bodyEdges(int32_t solidId)
    {
        int32_t n = 0;
        EXPECT_EQ(DbGetNumberEdgesOnSolid(solidId, &n), 0);
        std::vector<int32_t> ids(static_cast<size_t>(n)), senses(static_cast<size_t>(n));
        DbBodyEdgeRecord r{solidId, n, ids.data(), senses.data()};
        EXPECT_EQ(DbGetBodyEdge(&r), 0);
        ids.resize(static_cast<size_t>(r.count));
        senses.resize(static_cast<size_t>(r.count));
        return {ids, senses};
    }
    void trimmed(int32_t surface) { setBlob(3, surface, faceBlob()); }
};

TEST_F(BodyTopology, AnUntrimmedFaceTakesStartsOfItsFirstTwoEdgesAndEndsOfTheOtherTwo)
{
    int32_t p[8];
    for (int32_t& v : p) {
        v = point(0);
    }
    const int32_t e0 = curve(0, {p[0], p[1]});
    const int32_t e1 = curve(0, {p[2], p[3]});
    const int32_t e2 = curve(0, {p[4], p[5]});
    const int32_t e3 = curve(0, {p[6], p[7]});
    const int32_t s = surface(0, {e0, e1, e2, e3});
    // Round the loop the first two edges run forward and the last two backward, so the corners are
    // the start of e0 (p[0]), start of e1 (p[2]), end of e2 (p[5]) and end of e3 (p[7]). No points
    // are shared here, so each id tells which end of which edge was taken.
    EXPECT_EQ(faceVertices(s), (std::vector<int32_t>{p[0], p[2], p[5], p[7]}));
    // Sense 1 on an edge swaps the end it gives: p[0] becomes p[1], and p[5] becomes p[4].
    for (int32_t k = 0; k < 4; ++k) {
        setEntryWord(3, s, k, 2, 1);
    }
    EXPECT_EQ(faceVertices(s), (std::vector<int32_t>{p[1], p[3], p[4], p[6]}));
    EXPECT_EQ(faceVertices(s, 2), (std::vector<int32_t>{p[1], p[3]}));  // never past the room
}

TEST_F(BodyTopology, ATrimmedFaceListsEachVertexOnceAndAClosedCurveGivesOne)
{
    const int32_t q = point(0);
    const int32_t closed = surface(0, {curve(0, {q})});
    trimmed(closed);
    EXPECT_EQ(faceVertices(closed), std::vector<int32_t>{q});

    int32_t p[5];
    for (int32_t& v : p) {
        v = point(0);
    }
    const int32_t five = surface(0, {curve(0, {p[0], p[1]}), curve(0, {p[1], p[2]}), curve(0, {p[2], p[3]}),
                                     curve(0, {p[3], p[4]}), curve(0, {p[4], p[0]})});
    trimmed(five);
    for (int32_t k = 0; k < 5; ++k) {
        setEntryWord(3, five, k, 2, 1);  // each edge gives its end
    }
    // Each point lies on two neighbouring edges, yet the five edges yield five ids, not ten.
    EXPECT_EQ(faceVertices(five), (std::vector<int32_t>{p[1], p[2], p[3], p[4], p[0]}));
    int32_t count = 0;
    ASSERT_EQ(DbGetFaceVertex(five, &count), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(DbGetFaceVertex(99, &count), 13000122);
    EXPECT_EQ(count, 0);
}

TEST_F(BodyTopology, FaceEdgesAreReorderedByTheOrientationCode)
{
    struct Case {
        int32_t code;
        std::vector<int32_t> ids, senses;
    };
    // A sense travels with its edge and may be flipped on the way. Codes 0 and 1 keep all senses,
    // 2 and 3 flip edges 10 and 12, 4 and 5 flip all four, 6 and 7 flip 11 and 13. Under code 2,
    // for example, edge 10 goes from 0 to 1 while 13 keeps its 1.
    const Case cases[] = {
        {0, {10, 11, 12, 13}, {0, 1, 0, 1}}, {1, {13, 12, 11, 10}, {1, 0, 1, 0}},
        {2, {10, 13, 12, 11}, {1, 1, 1, 1}}, {3, {11, 12, 13, 10}, {1, 1, 1, 1}},
        {4, {11, 10, 13, 12}, {0, 1, 0, 1}}, {5, {12, 13, 10, 11}, {1, 0, 1, 0}},
        {6, {13, 10, 11, 12}, {0, 0, 0, 0}}, {7, {12, 11, 10, 13}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        int32_t ids[4] = {10, 11, 12, 13};
        int32_t senses[4] = {0, 1, 0, 1};
        DbReorientFaceEdges(c.code, ids, senses);
        EXPECT_EQ(std::vector<int32_t>(ids, ids + 4), c.ids);
        EXPECT_EQ(std::vector<int32_t>(senses, senses + 4), c.senses);
    }
}

TEST_F(BodyTopology, AParametricSolidHasEightVerticesAndTwelveEdgesWithoutReadingAFace)
{
    // The solid has no faces at all, so 8 and 12 can only come from the kind of its blob.
    const int32_t hex = solid(0, {});
    setBlob(4, hex, blobOf(2003, 31, 29));
    int32_t count = 0;
    ASSERT_EQ(DbGetNumberVerticesOnBody(hex, &count), 0);
    EXPECT_EQ(count, 8);
    ASSERT_EQ(DbGetNumberEdgesOnSolid(hex, &count), 0);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(DbGetNumberEdgesOnSolid(99, &count), 13000098);
    EXPECT_EQ(count, 0);
}

TEST_F(BodyTopology, AParametricSolidPlacesItsEdgesAndCornersByFace)
{
    // No two faces share a curve, so each listed id shows which face and which position supplied
    // it.
    std::vector<int32_t> faces;
    std::vector<std::vector<int32_t>> edges(6);
    for (int32_t f = 0; f < 6; ++f) {
        std::vector<int32_t> c;
        for (int32_t k = 0; k < 4; ++k) {
            c.push_back(curve(0, {point(0), point(0)}));
        }
        edges[static_cast<size_t>(f)] = c;
        faces.push_back(surface(0, {c[0], c[1], c[2], c[3]}));
    }
    const int32_t hex = solid(0, {faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]});
    setBlob(4, hex, blobOf(2003, 31, 29));
    const Edges e = bodyEdges(hex);
    ASSERT_EQ(e.ids.size(), 12u);
    const std::vector<int32_t> bottom(e.ids.begin(), e.ids.begin() + 4);
    const std::vector<int32_t> top(e.ids.begin() + 4, e.ids.begin() + 8);
    EXPECT_EQ(bottom, edges[4]);
    EXPECT_EQ(top, edges[5]);
    // Slots 8 to 11 are filled from faces 2 and 3 alone, crosswise: face 2 gives slots 8 and 11,
    // face 3 gives 9 and 10. Faces 0 and 1 supply nothing, which leaves 4 + 4 + 4 = 12 edges.
    EXPECT_EQ(e.ids[8], edges[2][3]);
    EXPECT_EQ(e.ids[11], edges[2][1]);
    EXPECT_EQ(e.ids[9], edges[3][3]);
    EXPECT_EQ(e.ids[10], edges[3][1]);

    setEntryWord(4, hex, 4, 2, 1);  // face 4 under code 1: C0, C3, C2, C1
    const std::vector<int32_t> corners = faceVertices(faces[4]);
    int32_t status = 0;
    DbIdList* list = AsmDbAllocIdList(8, &status);
    list->ownerId = hex;
    ASSERT_EQ(DbGetBodyVertex(list), 0);
    const std::vector<int32_t> got(list->ids(), list->ids() + list->count);
    AsmDbFree(list);
    ASSERT_EQ(got.size(), 8u);
    // Code 1 keeps the first corner and runs the others backwards. Face 5 has no code set and
    // gives its corners as they are.
    EXPECT_EQ(std::vector<int32_t>(got.begin(), got.begin() + 4),
              (std::vector<int32_t>{corners[0], corners[3], corners[2], corners[1]}));
    EXPECT_EQ(std::vector<int32_t>(got.begin() + 4, got.end()), faceVertices(faces[5]));
}

TEST_F(BodyTopology, BodyFacesSharingAnEdgeListItOnceWithTheSenseOfTheFirstFace)
{
    const int32_t a = point(0);
    const int32_t b = point(0);
    const int32_t c = point(0);
    const int32_t shared = curve(0, {a, b});
    const int32_t f1 = surface(0, {curve(0, {b, c}), shared});
    const int32_t f2 = surface(0, {shared, curve(0, {c, a})});
    // Only the entry in f1 gets sense 1. The shared edge must report that value although f2, which
    // comes later, holds the same edge without it.
    setEntryWord(3, f1, 1, 2, 1);
    const int32_t body = solid(0, {f1, f2});
    const Edges e = bodyEdges(body);
    ASSERT_EQ(e.ids.size(), 3u);
    EXPECT_EQ(e.ids[1], shared);
    EXPECT_EQ(e.senses[1], 1);
    int32_t count = 0;
    ASSERT_EQ(DbGetNumberVerticesOnBody(body, &count), 0);
    EXPECT_EQ(count, 3);
}

// The curves have no points, so faces can be matched through shared edge ids only.
class ParameterizedBrep : public BodyTopology {
protected:
    // A cap of four edges a, the other cap's edges b, laterals v: side k is
    // (a[k], v[k], b[k], v[k + 1]).
    void SetUp() override
    {
        BodyTopology::SetUp();
        for (int32_t k = 0; k < 4; ++k) {
            a.push_back(curve(0, {}));
            b.push_back(curve(0, {}));
            v.push_back(curve(0, {}));
        }
        cap = surface(0, {a[0], a[1], a[2], a[3]});
        other = surface(0, {b[0], b[1], b[2], b[3]});
        for (size_t k = 0; k < 4; ++k) {
            sides.push_back(surface(0, {a[k], v[k], b[k], v[(k + 1) % 4]}));
        }
    }
    int32_t brep(std::initializer_list<int32_t> faces)
    {
        const int32_t s = solid(0, faces);
        setBlob(4, s, blobOf(2014, 41, 29));
        return s;
    }
    std::vector<int32_t> a, b, v, sides;
    int32_t cap = 0, other = 0;
};

TEST_F(ParameterizedBrep, CapEdgesComeFirstThenOppositeEdgesThenLaterals)
{
    // Each cap edge leads to the side that holds it. In that side the edge two places on is the
    // opposite one, and the edge three places on is the lateral: a[3] lies in (a[3], v[3], b[3],
    // v[0]) and so gives b[3] and v[0].
    const int32_t s = brep({cap, other, sides[0], sides[1], sides[2], sides[3]});
    const Edges e = bodyEdges(s);
    // An untrimmed cap reverses its four edges.
    EXPECT_EQ(e.ids, (std::vector<int32_t>{a[3], a[2], a[1], a[0], b[3], b[2], b[1], b[0], v[0], v[3], v[2], v[1]}));
    // Walking the untrimmed cap backwards turns its edge directions round: a[3] and a[2] now run
    // forward with 0, a[1] and a[0] backward with 1.
    EXPECT_EQ(e.senses, (std::vector<int32_t>{0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ParameterizedBrep, ASideFaceSharingNoCapEdgeAddsNoEdges)
{
    const int32_t stray = surface(0, {b[0], v[0], b[1], v[1]});
    const int32_t s = brep({cap, other, sides[0], stray});
    int32_t n = 12;  // room for all
    // The record is filled by hand because bodyEdges cuts its result to the count and would hide
    // the unused slots. Starting from -1 shows that a 0 there was written by the call.
    std::vector<int32_t> ids(12, -1), senses(12, -1);
    DbBodyEdgeRecord r{s, n, ids.data(), senses.data()};
    ASSERT_EQ(DbGetBodyEdge(&r), 0);
    EXPECT_EQ(r.count, 6);
    EXPECT_EQ(std::vector<int32_t>(ids.begin() + 4, ids.begin() + 6), (std::vector<int32_t>{b[0], v[1]}));
    EXPECT_EQ(ids[6], 0);  // room left over
}

} // namespace
