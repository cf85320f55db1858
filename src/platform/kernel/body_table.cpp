// The tag table entries of a body: its shells, regions, faces, edges,
// vertices, loops, fins and points, with persistent identifiers.
#include "platform/kernel/kernel_geometry.h"

#include <BRep_Tool.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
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
    // Collects the edges straight from the wire, so their number shows whether the explorer
    // reached them all.
    std::vector<TopoDS_Shape> inWire;
    for (TopoDS_Iterator it(wire); it.More(); it.Next())
        if (it.Value().ShapeType() == TopAbs_EDGE)
            inWire.push_back(it.Value());
    std::vector<TopoDS_Shape> walked;
    for (BRepTools_WireExplorer wx(wire, face); wx.More(); wx.Next())
        walked.push_back(wx.Current());
    // The walk is used only if complete. If a wire has 4 edges and the explorer stops after 3, the
    // stored order of all 4 is returned, so no edge loses its fin.
    return walked.size() == inWire.size() ? walked : inWire;
}

// Surface tags of the faces (faces on one engine surface share one) and
// curve tags of the edges; degenerate edges have no curve.
void addGeometry(Session& s, PK_TAG_t body)
{
    Part& p = s.parts[body];
    // A surface counts as already seen only if both its address and its location match; the same
    // surface placed elsewhere gets a tag of its own.
    struct Seen {
        const void* surface;
        TopLoc_Location loc;
        PK_TAG_t tag;
    };
    std::vector<Seen> seen;
    for (PK_TAG_t face : p.faces) {
        const TopoDS_Face f = TopoDS::Face(s.ents[face].shape);
        TopLoc_Location loc;
        const Handle(Geom_Surface)& raw = BRep_Tool::Surface(f, loc);
        if (raw.IsNull())
            continue;
        PK_TAG_t tag = 0;
        for (const Seen& x : seen)
            if (x.surface == raw.get() && x.loc.IsEqual(loc))
                tag = x.tag;
        if (!tag) {
            // The raw surface serves for comparison only. This overload applies the location,
            // which may produce a new object each time, so its address could not show that two
            // faces share a surface.
            const Handle(Geom_Surface) located = BRep_Tool::Surface(f);
            tag = s.newTag(surfaceClass(located), body);
            s.ents[tag].surf = located;
            p.surfs.push_back(tag);
            seen.push_back(Seen{raw.get(), loc, tag});
        }
        s.ents[face].geom = tag;
    }
    for (PK_TAG_t edge : p.edges) {
        const TopoDS_Edge e = TopoDS::Edge(s.ents[edge].shape);
        if (BRep_Tool::Degenerated(e))
            continue;
        double first = 0, last = 0;
        TopLoc_Location loc;
        Handle(Geom_Curve) c = BRep_Tool::Curve(e, loc, first, last);
        // An edge may have no 3D curve even when it is not degenerate; its geom is then left
        // unset.
        if (c.IsNull())
            continue;
        // Transformed returns a new curve, so the one held by the shape, perhaps shared with other
        // edges, is not moved.
        if (!loc.IsIdentity())
            c = Handle(Geom_Curve)::DownCast(c->Transformed(loc.Transformation()));
        const PK_TAG_t tag = s.newTag(curveClass(c), body);
        s.ents[tag].curve = c;
        s.ents[edge].geom = tag;
        p.curves.push_back(tag);
    }
}

// Persistent identifiers in entitiesOf order: given, or 1, 2, ... for a
// new part. A count that does not fit drops the part.
PK_TAG_t assignIdentifiers(Session& s, PK_TAG_t part, const std::vector<int32_t>* ids,
                           int32_t nextIdentifier)
{
    const std::vector<PK_TAG_t> order = entitiesOf(s, part);
    // The given identifiers are matched by position alone, so a different count means they belong
    // to another structure. The part is removed and 0 tells the caller that the build failed.
    if (ids && ids->size() != order.size()) {
        killPart(s, part);
        return 0;
    }
    // Numbering starts with the part itself: a new solid cube gets 1 for the body, 2 for the
    // shell, 3 for the region and 4 to 9 for the faces.
    for (size_t i = 0; i < order.size(); ++i)
        s.ents[order[i]].identifier = ids ? (*ids)[i] : static_cast<int32_t>(i + 1);
    s.parts[part].nextIdentifier = ids ? nextIdentifier : static_cast<int32_t>(order.size() + 1);
    return part;
}

} // namespace

// The order of these lists is a contract: assignIdentifiers pairs saved identifiers with it, so
// reordering them would give entities the wrong ones. A tag without a part entry yields just
// itself.
std::vector<PK_TAG_t> entitiesOf(const Session& s, PK_TAG_t part)
{
    std::vector<PK_TAG_t> out{part};
    auto it = s.parts.find(part);
    if (it == s.parts.end())
        return out;
    const Part& p = it->second;
    for (const auto* v : {&p.shells, &p.regions, &p.faces, &p.edges, &p.vertices, &p.loops,
                          &p.fins, &p.points, &p.surfs, &p.curves, &p.instances})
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

    // Binds each shape to its tag as it is added, so a shape met again later can be traced to its
    // entity.
    auto add = [&](int32_t cls, const TopoDS_Shape& sh, std::vector<PK_TAG_t>& into) {
        const PK_TAG_t t = s.newTag(cls, body);
        s.ents[t].shape = sh;
        s.shapeTags.Bind(sh, t);
        into.push_back(t);
        return t;
    };
    // The indexed map keeps each shape once, whatever its orientation, so an edge shared by two
    // faces gets a single tag. Its indices start at 1.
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

    // Loops come after the edges have their tags, because each fin looks up the tag of its edge.
    for (PK_TAG_t face : std::vector<PK_TAG_t>(p.faces)) {
        const TopoDS_Face f = TopoDS::Face(s.ents[face].shape);
        for (TopoDS_Iterator it(f); it.More(); it.Next()) {
            // A face can also hold vertices directly; only its wires become loops.
            if (it.Value().ShapeType() != TopAbs_WIRE)
                continue;
            const PK_TAG_t loop = add(PK_CLASS_loop, it.Value(), p.loops);
            s.ents[loop].owner = face;
            s.ents[face].sub.push_back(loop);
            for (const TopoDS_Shape& e : loopEdges(TopoDS::Wire(it.Value()), f)) {
                const PK_TAG_t fin = s.newTag(PK_CLASS_fin, body);
                // This reference stays good because no tag is made while it is in use; newTag may
                // move the table.
                Entity& fe = s.ents[fin];
                fe.shape = e;  // the edge as this loop uses it; not in the shape map
                fe.owner = loop;
                fe.edge = s.tagOf(e);
                // A fin stands for one use of an edge. The seam of a cylindrical face occurs twice
                // in its wire, so it gets two fins, one positive and one not.
                fe.positive = e.Orientation() == TopAbs_FORWARD;
                s.ents[loop].sub.push_back(fin);
                if (fe.edge)
                    s.ents[fe.edge].sub.push_back(fin);
                p.fins.push_back(fin);
            }
        }
    }
    // Each vertex gets one point that it owns; the point has no shape of its own.
    for (PK_TAG_t v : std::vector<PK_TAG_t>(p.vertices)) {
        const PK_TAG_t pt = s.newTag(PK_CLASS_point, body);
        s.ents[pt].owner = v;
        s.ents[v].sub.push_back(pt);
        p.points.push_back(pt);
    }

    // Must run before identifiers are given, since surfaces and curves are counted and numbered
    // along with the topology.
    addGeometry(s, body);

    return assignIdentifiers(s, body, ids, nextIdentifier);
}

PK_TAG_t buildAssembly(Session& s, const std::vector<PK_INSTANCE_sf_t>& instances,
                       uint64_t identity, const std::vector<int32_t>* ids, int32_t nextIdentifier)
{
    const PK_TAG_t a = s.newTag(PK_CLASS_assembly);
    s.ents[a].part = a;
    Part& p = s.parts[a];
    p.identity = identity;
    p.assembly = true;
    // Each instance is taken by value, so setting its assembly tag does not alter the caller's
    // list. With two instances a new assembly is numbered 1, the instances 2 and 3, and the next
    // identifier is 4.
    for (PK_INSTANCE_sf_t sf : instances) {
        const PK_TAG_t t = s.newTag(PK_CLASS_instance, a);
        sf.assembly = a;
        s.instances[t] = sf;
        p.instances.push_back(t);
    }
    return assignIdentifiers(s, a, ids, nextIdentifier);
}

void killPart(Session& s, PK_TAG_t part)
{
    // Instance records live in a separate table, so they are dropped while the part can still list
    // them.
    if (auto it = s.parts.find(part); it != s.parts.end())
        for (PK_TAG_t inst : it->second.instances)
            s.instances.erase(inst);
    for (PK_TAG_t t : entitiesOf(s, part)) {
        // Attributes go before their owner, and from a copy of the list, since removeAttrib
        // shortens the original.
        if (Entity* e = s.find(t))
            for (PK_TAG_t a : std::vector<PK_TAG_t>(e->attribs))
                removeAttrib(s, a);
        s.kill(t);
    }
    // The part entry goes last because entitiesOf reads its lists to find what to kill.
    s.parts.erase(part);
}

// The generator is seeded once and kept between calls. A draw of 0 is repeated, so 0 is never
// returned.
uint64_t freshIdentity()
{
    static std::mt19937_64 gen{std::random_device{}()};
    uint64_t id = 0;
    while (id == 0)
        id = gen();
    return id;
}

} // namespace f7k
