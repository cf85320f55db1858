// Topology enquiries: a body's faces, edges and vertices, loops and their
// fins, the fins of an edge, and the body or part that owns an entity.
#include "platform/kernel/kernel_state.h"

#include <BRepTools.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

namespace f7k {
namespace {

// A list enquiry on an entity of one of the classes.
template <class F>
PK_ERROR_code_t askList(const char* routine, PK_TAG_t tag, std::initializer_list<int32_t> classes,
                        int32_t* n, PK_TAG_t** out, F&& list)
{
    return pkCall(routine, [&](Session& s) -> PK_ERROR_code_t {
        // The count is required, while a null out asks for the count alone.
        if (!n)
            return F7K_ERR_BAD_ARG;
        // A tag of a class other than those listed is treated like an unknown one.
        Entity* e = s.find(tag, classes);
        if (!e)
            return F7K_ERR_NO_ENTITY;
        // The list may be empty. A false result means that the array could not be handed out.
        return handOut(list(s, *e), n, out) ? 0 : F7K_ERR_FILE;
    });
}

// A one-tag enquiry.
template <class F>
PK_ERROR_code_t askTag(const char* routine, PK_TAG_t tag, std::initializer_list<int32_t> classes,
                       PK_TAG_t* out, F&& get)
{
    // On an error the output is left untouched, since get runs after the checks.
    return pkCall(routine, [&](Session& s) -> PK_ERROR_code_t {
        if (!out)
            return F7K_ERR_BAD_ARG;
        Entity* e = s.find(tag, classes);
        if (!e)
            return F7K_ERR_NO_ENTITY;
        *out = get(s, *e);
        return 0;
    });
}

// Gives null when the entity's part has no entry. The body enquiries below use the result
// directly, so each body entity must have its part entry.
const Part* partOf(Session& s, const Entity& e)
{
    auto it = s.parts.find(e.part);
    return it == s.parts.end() ? nullptr : &it->second;
}

// A named empty list, so that a reference can be bound to it where there is no edge, without
// copying a vector.
const std::vector<PK_TAG_t> kNone;

// For points, curves and surfaces the same field answers with the owning part, which need not be a
// body.
PK_TAG_t bodyOf(Session&, const Entity& e) { return e.part; }

} // namespace
} // namespace f7k

using namespace f7k;

extern "C" {

PK_ERROR_code_t PK_BODY_ask_faces(PK_TAG_t body, int32_t* n, PK_TAG_t** faces)
{
    // The lambda returns a copy of the part's list, so the caller's array does not alias the
    // kernel's own.
    return askList("PK_BODY_ask_faces", body, {PK_CLASS_body}, n, faces,
                   [](Session& s, const Entity& e) { return partOf(s, e)->faces; });
}

PK_ERROR_code_t PK_BODY_ask_edges(PK_TAG_t body, int32_t* n, PK_TAG_t** edges)
{
    return askList("PK_BODY_ask_edges", body, {PK_CLASS_body}, n, edges,
                   [](Session& s, const Entity& e) { return partOf(s, e)->edges; });
}

PK_ERROR_code_t PK_BODY_ask_vertices(PK_TAG_t body, int32_t* n, PK_TAG_t** vertices)
{
    return askList("PK_BODY_ask_vertices", body, {PK_CLASS_body}, n, vertices,
                   [](Session& s, const Entity& e) { return partOf(s, e)->vertices; });
}

PK_ERROR_code_t PK_BODY_ask_type(PK_TAG_t body, int32_t* type)
{
    // The type travels through askTag as if it were a tag, which works because both are the same
    // integer type.
    return askTag("PK_BODY_ask_type", body, {PK_CLASS_body}, type,
                  [](Session& s, const Entity& e) { return partOf(s, e)->bodyType; });
}

PK_ERROR_code_t PK_FACE_ask_loops(PK_TAG_t face, int32_t* n, PK_TAG_t** loops)
{
    // What sub holds depends on the class: loops for a face, fins for a loop or an edge, and the
    // point for a vertex.
    return askList("PK_FACE_ask_loops", face, {PK_CLASS_face}, n, loops,
                   [](Session&, const Entity& e) { return e.sub; });
}

PK_ERROR_code_t PK_FACE_ask_vertices(PK_TAG_t face, int32_t* n, PK_TAG_t** vertices)
{
    return askList("PK_FACE_ask_vertices", face, {PK_CLASS_face}, n, vertices,
                   [](Session& s, const Entity& e) {
                       // The map keeps each vertex once, however many edges share it: a
                       // rectangle's four edges name eight ends and give four vertices. It counts
                       // from 1.
                       TopTools_IndexedMapOfShape m;
                       TopExp::MapShapes(e.shape, TopAbs_VERTEX, m);
                       std::vector<PK_TAG_t> out;
                       for (int i = 1; i <= m.Extent(); ++i)
                           out.push_back(s.tagOf(m(i)));
                       return out;
                   });
}

PK_ERROR_code_t PK_FACE_ask_body(PK_TAG_t face, PK_TAG_t* body)
{
    return askTag("PK_FACE_ask_body", face, {PK_CLASS_face}, body, bodyOf);
}

// The type is not stored but worked out from the shapes on each call.
void ENLOTY(int* loop, int* type, int* ifail)
{
    kiCall("ENLOTY", ifail, [&](Session& s) -> int32_t {
        if (!loop || !type)
            return F7K_ERR_BAD_ARG;
        Entity* e = s.find(*loop, {PK_CLASS_loop});
        if (!e)
            return F7K_ERR_NO_ENTITY;
        // A loop's owner is its face, so the owner's shape can be taken as a face.
        const TopoDS_Face& f = TopoDS::Face(s.ents[e->owner].shape);
        // The outer wire is found from the geometry, and IsSame ignores orientation, so a reversed
        // wire still matches. Every other loop of the face is inner.
        const TopoDS_Wire outer = BRepTools::OuterWire(f);
        *type = outer.IsSame(e->shape) ? PK_LOOP_type_outer : PK_LOOP_type_inner;
        return 0;
    });
}

PK_ERROR_code_t PK_LOOP_ask_fins(PK_TAG_t loop, int32_t* n, PK_TAG_t** fins)
{
    return askList("PK_LOOP_ask_fins", loop, {PK_CLASS_loop}, n, fins,
                   [](Session&, const Entity& e) { return e.sub; });
}

PK_ERROR_code_t PK_LOOP_ask_face(PK_TAG_t loop, PK_TAG_t* face)
{
    // The owner of a loop is a face, while the owner of a fin, used further down, is a loop.
    return askTag("PK_LOOP_ask_face", loop, {PK_CLASS_loop}, face,
                  [](Session&, const Entity& e) { return e.owner; });
}

PK_ERROR_code_t PK_LOOP_ask_body(PK_TAG_t loop, PK_TAG_t* body)
{
    return askTag("PK_LOOP_ask_body", loop, {PK_CLASS_loop}, body, bodyOf);
}

PK_ERROR_code_t PK_FIN_ask_edge(PK_TAG_t fin, PK_TAG_t* edge)
{
    // A fin keeps its edge apart from its owner, because it belongs to a loop and an edge at once.
    return askTag("PK_FIN_ask_edge", fin, {PK_CLASS_fin}, edge,
                  [](Session&, const Entity& e) { return e.edge; });
}

PK_ERROR_code_t PK_FIN_ask_loop(PK_TAG_t fin, PK_TAG_t* loop)
{
    return askTag("PK_FIN_ask_loop", fin, {PK_CLASS_fin}, loop,
                  [](Session&, const Entity& e) { return e.owner; });
}

PK_ERROR_code_t PK_FIN_ask_body(PK_TAG_t fin, PK_TAG_t* body)
{
    return askTag("PK_FIN_ask_body", fin, {PK_CLASS_fin}, body, bodyOf);
}

PK_ERROR_code_t PK_FIN_is_positive(PK_TAG_t fin, PK_LOGICAL_t* is_positive)
{
    // Turns the stored flag into 1 or 0 for the C interface.
    return askTag("PK_FIN_is_positive", fin, {PK_CLASS_fin}, is_positive,
                  [](Session&, const Entity& e) { return e.positive ? 1 : 0; });
}

// Starts a walk over the edge's fins that PK_FIN_ask_next_of_edge continues; an edge without fins
// gives 0.
PK_ERROR_code_t PK_EDGE_ask_first_fin(PK_TAG_t edge, PK_TAG_t* fin)
{
    return askTag("PK_EDGE_ask_first_fin", edge, {PK_CLASS_edge}, fin,
                  [](Session&, const Entity& e) { return e.sub.empty() ? 0 : e.sub.front(); });
}

// With fins {21, 34} on the edge, the walk starts at 21, goes on to 34 and then gets 0, which ends
// it.
PK_ERROR_code_t PK_FIN_ask_next_of_edge(PK_TAG_t fin, PK_TAG_t* next)
{
    // The fin's tag is captured because the entity passed in is not asked for its own tag.
    return askTag("PK_FIN_ask_next_of_edge", fin, {PK_CLASS_fin}, next,
                  [fin](Session& s, const Entity& e) -> PK_TAG_t {
                      const Entity* edge = s.find(e.edge);
                      const std::vector<PK_TAG_t>& fins = edge ? edge->sub : kNone;
                      // The last fin is not examined, as it has no successor. Writing i + 1 < size
                      // also keeps an empty list from wrapping below zero.
                      for (size_t i = 0; i + 1 < fins.size(); ++i)
                          if (fins[i] == fin)
                              return fins[i + 1];
                      return 0;
                  });
}

PK_ERROR_code_t PK_EDGE_ask_body(PK_TAG_t edge, PK_TAG_t* body)
{
    return askTag("PK_EDGE_ask_body", edge, {PK_CLASS_edge}, body, bodyOf);
}

// Finds the edges by scanning all those of the vertex's part, so the cost grows with the size of
// the part and not with the edges at the vertex.
PK_ERROR_code_t PK_VERTEX_ask_oriented_edges(PK_TAG_t vertex, int32_t* n, PK_TAG_t** edges,
                                             PK_LOGICAL_t** orientations)
{
    return pkCall("PK_VERTEX_ask_oriented_edges", [&](Session& s) -> PK_ERROR_code_t {
        if (!n)
            return F7K_ERR_BAD_ARG;
        Entity* v = s.find(vertex, {PK_CLASS_vertex});
        if (!v)
            return F7K_ERR_NO_ENTITY;
        // The two lists run in parallel: entry i of starts tells whether the vertex is the start
        // (1) or the end (0) of edge i.
        std::vector<PK_TAG_t> es;
        std::vector<int32_t> starts;
        for (PK_TAG_t t : s.parts[v->part].edges) {
            // The edge is turned forward first, so that start and end refer to the edge itself and
            // not to the way some face uses it.
            const TopoDS_Edge e = TopoDS::Edge(s.ents[t].shape.Oriented(TopAbs_FORWARD));
            const TopoDS_Vertex first = TopExp::FirstVertex(e, true);
            const TopoDS_Vertex last = TopExp::LastVertex(e, true);
            // Two separate tests rather than an either-or: a closed edge starts and ends at the
            // same vertex and is listed twice, once with 1 and once with 0.
            if (first.IsSame(v->shape)) {
                es.push_back(t);
                starts.push_back(1);
            }
            if (last.IsSame(v->shape)) {
                es.push_back(t);
                starts.push_back(0);
            }
        }
        // Both arrays have the same length, so the second count is received here and dropped.
        // Either array may be left out by passing null.
        int32_t m = 0;
        if (!handOut(es, n, edges) || !handOut(starts, &m, orientations))
            return F7K_ERR_FILE;
        return 0;
    });
}

// The point is the first entry of the vertex's sub list; a vertex without one gives 0, which is
// not treated as an error.
PK_ERROR_code_t PK_VERTEX_ask_point(PK_TAG_t vertex, PK_TAG_t* point)
{
    return askTag("PK_VERTEX_ask_point", vertex, {PK_CLASS_vertex}, point,
                  [](Session&, const Entity& e) { return e.sub.empty() ? 0 : e.sub.front(); });
}

PK_ERROR_code_t PK_VERTEX_ask_body(PK_TAG_t vertex, PK_TAG_t* body)
{
    return askTag("PK_VERTEX_ask_body", vertex, {PK_CLASS_vertex}, body, bodyOf);
}

PK_ERROR_code_t PK_SHELL_ask_body(PK_TAG_t shell, PK_TAG_t* body)
{
    return askTag("PK_SHELL_ask_body", shell, {PK_CLASS_shell}, body, bodyOf);
}

PK_ERROR_code_t PK_REGION_ask_body(PK_TAG_t region, PK_TAG_t* body)
{
    return askTag("PK_REGION_ask_body", region, {PK_CLASS_region}, body, bodyOf);
}

// Unlike the enquiries above, this one and the two for curves and surfaces promise a part and not
// a body, though they read the same field.
PK_ERROR_code_t PK_POINT_ask_part(PK_TAG_t point, PK_TAG_t* part)
{
    return askTag("PK_POINT_ask_part", point, {PK_CLASS_point}, part, bodyOf);
}

PK_ERROR_code_t PK_CURVE_ask_part(PK_TAG_t curve, PK_TAG_t* part)
{
    // The class asked for is the general curve class and no specific kind is named, so which kinds
    // are accepted rests with find.
    return askTag("PK_CURVE_ask_part", curve, {PK_CLASS_curve}, part, bodyOf);
}

PK_ERROR_code_t PK_SURF_ask_part(PK_TAG_t surf, PK_TAG_t* part)
{
    return askTag("PK_SURF_ask_part", surf, {PK_CLASS_surf}, part, bodyOf);
}

} // extern "C"
