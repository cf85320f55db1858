// The tag table entries of a body: its shells, regions, faces, edges,
// vertices, loops, fins and points, with persistent identifiers.
#include "platform/kernel/kernel_state.h"

#include <BRepTools_WireExplorer.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>

#include <random>

namespace f7k {

namespace {

// The edges of a wire in loop order, each as the wire uses it. The explorer
// walks them end to start; where it cannot, the wire's own order stands.
std::vector<TopoDS_Shape> loopEdges(const TopoDS_Wire& wire, const TopoDS_Face& face)
{
    std::vector<TopoDS_Shape> inWire;
    for (TopoDS_Iterator it(wire); it.More(); it.Next())
        if (it.Value().ShapeType() == TopAbs_EDGE)
            inWire.push_back(it.Value());
    std::vector<TopoDS_Shape> walked;
    for (BRepTools_WireExplorer wx(wire, face); wx.More(); wx.Next())
        walked.push_back(wx.Current());
    return walked.size() == inWire.size() ? walked : inWire;
}

} // namespace

std::vector<PK_TAG_t> entitiesOf(const Session& s, PK_TAG_t part)
{
    std::vector<PK_TAG_t> out{part};
    auto it = s.parts.find(part);
    if (it == s.parts.end())
        return out;
    const Part& p = it->second;
    for (const auto* v : {&p.shells, &p.regions, &p.faces, &p.edges, &p.vertices, &p.loops,
                          &p.fins, &p.points})
        out.insert(out.end(), v->begin(), v->end());
    return out;
}

PK_TAG_t buildBody(Session& s, const TopoDS_Shape& shape, int32_t bodyType, uint64_t identity,
                   const std::vector<int32_t>* ids, int32_t nextIdentifier)
{
    const PK_TAG_t body = s.newTag(PK_CLASS_body);
    s.ents[body].part = body;
    s.ents[body].shape = shape;
    Part& p = s.parts[body];
    p.identity = identity;
    p.bodyType = bodyType;
    p.shape = shape;

    auto add = [&](int32_t cls, const TopoDS_Shape& sh, std::vector<PK_TAG_t>& into) {
        const PK_TAG_t t = s.newTag(cls, body);
        s.ents[t].shape = sh;
        s.shapeTags.Bind(sh, t);
        into.push_back(t);
        return t;
    };
    auto each = [&](TopAbs_ShapeEnum type, int32_t cls, std::vector<PK_TAG_t>& into) {
        TopTools_IndexedMapOfShape m;
        TopExp::MapShapes(shape, type, m);
        for (int i = 1; i <= m.Extent(); ++i)
            add(cls, m(i), into);
    };
    each(TopAbs_SHELL, PK_CLASS_shell, p.shells);
    each(TopAbs_SOLID, PK_CLASS_region, p.regions);
    each(TopAbs_FACE, PK_CLASS_face, p.faces);
    each(TopAbs_EDGE, PK_CLASS_edge, p.edges);
    each(TopAbs_VERTEX, PK_CLASS_vertex, p.vertices);

    for (PK_TAG_t face : std::vector<PK_TAG_t>(p.faces)) {
        const TopoDS_Face f = TopoDS::Face(s.ents[face].shape);
        for (TopoDS_Iterator it(f); it.More(); it.Next()) {
            if (it.Value().ShapeType() != TopAbs_WIRE)
                continue;
            const PK_TAG_t loop = add(PK_CLASS_loop, it.Value(), p.loops);
            s.ents[loop].owner = face;
            s.ents[face].sub.push_back(loop);
            for (const TopoDS_Shape& e : loopEdges(TopoDS::Wire(it.Value()), f)) {
                const PK_TAG_t fin = s.newTag(PK_CLASS_fin, body);
                Entity& fe = s.ents[fin];
                fe.shape = e;  // the edge as this loop uses it; not in the shape map
                fe.owner = loop;
                fe.edge = s.tagOf(e);
                fe.positive = e.Orientation() == TopAbs_FORWARD;
                s.ents[loop].sub.push_back(fin);
                if (fe.edge)
                    s.ents[fe.edge].sub.push_back(fin);
                p.fins.push_back(fin);
            }
        }
    }
    for (PK_TAG_t v : std::vector<PK_TAG_t>(p.vertices)) {
        const PK_TAG_t pt = s.newTag(PK_CLASS_point, body);
        s.ents[pt].owner = v;
        s.ents[v].sub.push_back(pt);
        p.points.push_back(pt);
    }

    const std::vector<PK_TAG_t> order = entitiesOf(s, body);
    if (ids && ids->size() != order.size()) {
        killPart(s, body);
        return 0;
    }
    for (size_t i = 0; i < order.size(); ++i)
        s.ents[order[i]].identifier = ids ? (*ids)[i] : static_cast<int32_t>(i + 1);
    p.nextIdentifier = ids ? nextIdentifier : static_cast<int32_t>(order.size() + 1);
    return body;
}

void killPart(Session& s, PK_TAG_t part)
{
    for (PK_TAG_t t : entitiesOf(s, part)) {
        if (Entity* e = s.find(t))
            for (PK_TAG_t a : std::vector<PK_TAG_t>(e->attribs))
                removeAttrib(s, a);
        s.kill(t);
    }
    s.parts.erase(part);
}

uint64_t freshIdentity()
{
    static std::mt19937_64 gen{std::random_device{}()};
    uint64_t id = 0;
    while (id == 0)
        id = gen();
    return id;
}

} // namespace f7k
