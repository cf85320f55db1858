// Bodies, faces, loops, fins, edges and vertices of the fixture solids.
#include "platform/kernel/kernel_fixture.h"

#include <map>

namespace kt {
namespace {

using KernelTopology = KernelTest;

TEST_F(KernelTopology, BlockHasSixFacesTwelveEdgesEightVertices)
{
    const PK_TAG_t body = KsMakeBlock(2, 3, 4);
    ASSERT_GT(body, 0);
    EXPECT_EQ(faces(body).size(), 6u);
    EXPECT_EQ(edges(body).size(), 12u);
    int32_t n = 0, *v = nullptr;
    ASSERT_EQ(PK_BODY_ask_vertices(body, &n, &v), 0);
    EXPECT_EQ(take(n, v).size(), 8u);
    int32_t type = 0;
    ASSERT_EQ(PK_BODY_ask_type(body, &type), 0);
    // The test rules out a sheet body and does not tie itself to the exact type of a solid.
    EXPECT_NE(type, PK_BODY_type_sheet);
}

TEST_F(KernelTopology, EachBlockFaceHasOneOuterLoopOfFourConnectedFins)
{
    const PK_TAG_t body = KsMakeBlock(2, 3, 4);
    for (PK_TAG_t face : faces(body)) {
        const auto ls = loops(face);
        ASSERT_EQ(ls.size(), 1u);
        int type = 0, ifail = -1, loop = ls[0];
        ENLOTY(&loop, &type, &ifail);
        EXPECT_EQ(ifail, 0);
        EXPECT_EQ(type, PK_LOOP_type_outer);
        PK_TAG_t back = 0;
        ASSERT_EQ(PK_LOOP_ask_face(loop, &back), 0);
        EXPECT_EQ(back, face);
        const auto fs = fins(loop);
        ASSERT_EQ(fs.size(), 4u);
        // In loop order the end of each fin is the start of the next.
        std::vector<std::pair<PK_TAG_t, PK_TAG_t>> ends;
        // Builds the (from, to) vertex pair of each fin. The edge's own start and end come first;
        // a negative fin then swaps them, because it runs against its edge.
        for (PK_TAG_t fin : fs) {
            PK_TAG_t edge = 0, finLoop = 0;
            PK_LOGICAL_t positive = 0;
            ASSERT_EQ(PK_FIN_ask_edge(fin, &edge), 0);
            ASSERT_EQ(PK_FIN_ask_loop(fin, &finLoop), 0);
            EXPECT_EQ(finLoop, loop);
            ASSERT_EQ(PK_FIN_is_positive(fin, &positive), 0);
            int32_t nv = 0, *es = nullptr;
            PK_LOGICAL_t* starts = nullptr;
            PK_TAG_t start = 0, end = 0;
            // The edge's start and end vertices from the vertices' side.
            int32_t nb = 0, *vs = nullptr;
            ASSERT_EQ(PK_FACE_ask_vertices(face, &nb, &vs), 0);
            for (PK_TAG_t vx : take(nb, vs)) {
                // A vertex lists the edges that meet there and says of each whether it starts
                // there. Over the face's vertices the edge turns up twice, once as a start and
                // once as an end, which fills both variables.
                ASSERT_EQ(PK_VERTEX_ask_oriented_edges(vx, &nv, &es, &starts), 0);
                for (int i = 0; i < nv; ++i)
                    if (es[i] == edge)
                        (starts[i] ? start : end) = vx;
                // Both arrays belong to the caller and are replaced on the next pass, so they have
                // to be freed here.
                PK_MEMORY_free(es);
                PK_MEMORY_free(starts);
            }
            // No live tag is 0, so a zero left over means that one end of the edge was not found
            // among the face's vertices.
            ASSERT_TRUE(start && end);
            ends.emplace_back(positive ? start : end, positive ? end : start);
        }
        // The modulo closes the ring: with four fins, the end of fin 3 must be the start of fin 0.
        for (size_t i = 0; i < ends.size(); ++i)
            EXPECT_EQ(ends[i].second, ends[(i + 1) % ends.size()].first) << "fin " << i;
    }
}

TEST_F(KernelTopology, EachBlockEdgeHasOnePositiveAndOneNegativeFin)
{
    const PK_TAG_t body = KsMakeBlock(2, 3, 4);
    for (PK_TAG_t edge : edges(body)) {
        std::vector<PK_TAG_t> fs;
        PK_TAG_t fin = 0;
        ASSERT_EQ(PK_EDGE_ask_first_fin(edge, &fin), 0);
        // The chain ends with the null tag. Writing the next fin over the current one is fine,
        // because the tag goes in by value.
        while (fin) {
            fs.push_back(fin);
            ASSERT_EQ(PK_FIN_ask_next_of_edge(fin, &fin), 0);
        }
        // In a solid block an edge joins two faces. Their loops pass along it in opposite
        // directions, so one fin runs with the edge and the other against it.
        ASSERT_EQ(fs.size(), 2u);
        PK_LOGICAL_t a = 0, b = 0;
        ASSERT_EQ(PK_FIN_is_positive(fs[0], &a), 0);
        ASSERT_EQ(PK_FIN_is_positive(fs[1], &b), 0);
        EXPECT_NE(a, b);
    }
}

TEST_F(KernelTopology, CylinderSideFaceHoldsBothFinsOfItsSeam)
{
    const PK_TAG_t body = KsMakeCylinder(1, 2);
    ASSERT_GT(body, 0);
    // The side and two caps make three faces; two circles and the seam make three edges. There is
    // no second straight edge.
    EXPECT_EQ(faces(body).size(), 3u);
    EXPECT_EQ(edges(body).size(), 3u);
    int seams = 0;
    for (PK_TAG_t face : faces(body))
        for (PK_TAG_t loop : loops(face)) {
            // The map is made anew for each loop, which is what singles out the seam. A circle
            // also has two fins, but one is in the side's loop and the other in a cap's, so it
            // counts once in each; the seam has both in one loop.
            std::map<PK_TAG_t, std::vector<PK_LOGICAL_t>> byEdge;
            for (PK_TAG_t fin : fins(loop)) {
                PK_TAG_t edge = 0;
                PK_LOGICAL_t positive = 0;
                ASSERT_EQ(PK_FIN_ask_edge(fin, &edge), 0);
                ASSERT_EQ(PK_FIN_is_positive(fin, &positive), 0);
                byEdge[edge].push_back(positive);
            }
            for (const auto& [edge, senses] : byEdge)
                if (senses.size() == 2) {
                    ++seams;
                    // The side's loop goes up the seam and down it again, so the two senses must
                    // differ.
                    EXPECT_NE(senses[0], senses[1]);
                }
        }
    EXPECT_EQ(seams, 1);
}

TEST_F(KernelTopology, EnentyGivesEntityAndClass)
{
    const PK_TAG_t body = KsMakeBlock(2, 3, 4);
    const struct {
        PK_TAG_t tag;
        int cls;
    } cases[] = {{body, PK_CLASS_body}, {faces(body)[0], PK_CLASS_face},
                 {edges(body)[0], PK_CLASS_edge}, {loops(faces(body)[0])[0], PK_CLASS_loop}};
    for (const auto& c : cases) {
        // nmax tells the call how much room values has, so the two must be changed together.
        int entity = c.tag, nmax = 5, values[5] = {}, count = 0, ifail = -1;
        ENENTY(&entity, &nmax, values, &count, &ifail);
        ASSERT_EQ(ifail, 0);
        // Later values may depend on the class; the test relies on the first two, the entity and
        // its class.
        ASSERT_GE(count, 2);
        EXPECT_EQ(values[0], c.tag);
        EXPECT_EQ(values[1], c.cls);
        int32_t cls = 0;
        ASSERT_EQ(PK_ENTITY_ask_class(c.tag, &cls), 0);
        EXPECT_EQ(cls, c.cls);
    }
}

TEST_F(KernelTopology, IdcoenListsLoopFinsAndEdgesInLoopOrder)
{
    const PK_TAG_t body = KsMakeBlock(2, 3, 4);
    const PK_TAG_t loop = loops(faces(body)[2])[0];
    const auto fs = fins(loop);
    int entity = loop, cls = PK_CLASS_fin, list = 0, count = 0, ifail = -1;
    IDCOEN(&entity, &cls, &list, &count, &ifail);
    ASSERT_EQ(ifail, 0);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(listTags(list, count), fs);
    cls = PK_CLASS_edge;
    IDCOEN(&entity, &cls, &list, &count, &ifail);
    ASSERT_EQ(ifail, 0);
    std::vector<int32_t> es;
    // The expected edges are built by walking the fins, so the comparison checks order as well as
    // content: edge i must belong to fin i.
    for (PK_TAG_t fin : fs) {
        PK_TAG_t e = 0;
        PK_FIN_ask_edge(fin, &e);
        es.push_back(e);
    }
    EXPECT_EQ(listTags(list, count), es);
    // A body is the one body of itself, and instanced by no assembly yet.
    entity = body;
    cls = PK_CLASS_body;
    IDCOEN(&entity, &cls, &list, &count, &ifail);
    ASSERT_EQ(ifail, 0);
    EXPECT_EQ(listTags(list, count), std::vector<int32_t>{body});
    cls = PK_CLASS_assembly;
    IDCOEN(&entity, &cls, &list, &count, &ifail);
    ASSERT_EQ(ifail, 0);
    // Finding nothing is a success with a count of 0, not an error.
    EXPECT_EQ(count, 0);
    listTags(list, 0);
}

TEST_F(KernelTopology, EveryEntityKnowsItsBody)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    const PK_TAG_t face = faces(body)[0];
    const PK_TAG_t loop = loops(face)[0];
    const PK_TAG_t fin = fins(loop)[0];
    const PK_TAG_t edge = edges(body)[0];
    int32_t n = 0, *vs = nullptr;
    ASSERT_EQ(PK_BODY_ask_vertices(body, &n, &vs), 0);
    const PK_TAG_t vertex = take(n, vs)[0];
    PK_TAG_t point = 0;
    ASSERT_EQ(PK_VERTEX_ask_point(vertex, &point), 0);
    using Ask = PK_ERROR_code_t (*)(PK_TAG_t, PK_TAG_t*);
    // The six enquiries share one signature, so a table of function pointers can run them. A point
    // is asked for its part, and the part is the body itself.
    const struct {
        Ask ask;
        PK_TAG_t tag;
    } cases[] = {{PK_FACE_ask_body, face}, {PK_LOOP_ask_body, loop}, {PK_FIN_ask_body, fin},
                 {PK_EDGE_ask_body, edge}, {PK_VERTEX_ask_body, vertex},
                 {PK_POINT_ask_part, point}};
    for (const auto& c : cases) {
        PK_TAG_t owner = 0;
        ASSERT_EQ(c.ask(c.tag, &owner), 0);
        EXPECT_EQ(owner, body);
    }
    // Asked of an entity of another class, the enquiries refuse.
    PK_TAG_t owner = 0;
    EXPECT_EQ(PK_FACE_ask_body(edge, &owner), F7K_ERR_NO_ENTITY);
    EXPECT_EQ(PK_POINT_ask_part(vertex, &owner), F7K_ERR_NO_ENTITY);
    EXPECT_EQ(PK_BODY_ask_faces(face, &n, &vs), F7K_ERR_NO_ENTITY);
}

TEST_F(KernelTopology, SphereIsOneFaceWithItsSeamUsedTwice)
{
    const PK_TAG_t body = KsMakeSphere(1);
    ASSERT_GT(body, 0);
    const auto fs = faces(body);
    ASSERT_EQ(fs.size(), 1u);
    const auto ls = loops(fs[0]);
    ASSERT_EQ(ls.size(), 1u);
    // Counts how often the loop passes each edge. The number of edges is left open; what matters
    // is that exactly one of them, the seam, is passed twice.
    std::map<PK_TAG_t, int> uses;
    for (PK_TAG_t fin : fins(ls[0])) {
        PK_TAG_t e = 0;
        ASSERT_EQ(PK_FIN_ask_edge(fin, &e), 0);
        ++uses[e];
    }
    int twice = 0;
    for (const auto& [e, k] : uses)
        twice += k == 2;
    EXPECT_EQ(twice, 1);
}

TEST_F(KernelTopology, BadMakerArgumentsGiveNoBody)
{
    // A zero or negative size gives the null tag, so a caller has to test for 0 before it uses the
    // body.
    EXPECT_EQ(KsMakeBlock(0, 1, 1), 0);
    EXPECT_EQ(KsMakeCylinder(-1, 1), 0);
    EXPECT_EQ(KsMakeSphere(0), 0);
}

} // namespace
} // namespace kt
