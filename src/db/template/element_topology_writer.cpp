/*
 * Stores template topologies in two passes: first every row with its scalar fields and arrays,
 * then the links from rows to their degenerate topologies. Both passes stop at the first topology
 * that fails and return its result; rows already inserted are not undone here, and the commit is
 * left to the caller.
 */
#include "db/template/element_topology_writer.h"

#include "platform/schema/tables.h"

namespace {

// Sizes the array before setting its elements by index, casting each to the array's element type;
// an empty vector just gives size 0.
template <class E, class V>
KdbResult fill(KdbVarArray<E> array, const std::vector<V>& values)
{
    if (KdbResult r = array.setSize(static_cast<int32_t>(values.size())); r != KdbResult::Success) return r;
    for (size_t i = 0; i < values.size(); ++i) {
        if (KdbResult r = array.set(static_cast<int32_t>(i), static_cast<E>(values[i])); r != KdbResult::Success)
            return r;
    }
    return KdbResult::Success;
}

KdbResult writeRow(const TemplateTopology& t, Database* db)
{
    KdbRef<ElementTopology> row;
    KdbResult r = ElementTopology::insert(row, t.id, t.name.c_str(), db);
    // Keeps the first failure, so a later setter's success can't hide it.
    const auto step = [&r](KdbResult next) {
        if (r == KdbResult::Success) r = next;
    };
    step(row.set_shape(t.shape));
    step(row.set_corners(t.corners));
    step(row.set_midEdges(t.midEdges));
    step(row.set_midFaces(t.midFaces));
    step(row.set_midBodies(t.midBodies));
    step(row.set_dimensionality(t.dimensionality));
    step(row.set_edgeOrder(t.edgeOrder));
    step(row.set_faceEdges(t.faceEdges));
    step(row.set_faceNodes(t.faceNodes));
    if (r == KdbResult::Success) r = fill(row.edges(), t.edgeArray());
    if (r == KdbResult::Success) r = fill(row.faces(), t.faceArray());
    if (r == KdbResult::Success) r = fill(row.nodes(), t.nodeArray());
    return r;
}

} // namespace

KdbResult writeElementTopologies(const std::vector<TemplateTopology>& topologies, Database* db)
{
    for (const TemplateTopology& t : topologies) {
        if (KdbResult r = writeRow(t, db); r != KdbResult::Success) return r;
    }
    // A separate pass because a topology may name one further down the list, whose row must exist
    // before it can be looked up.
    for (const TemplateTopology& t : topologies) {
        if (t.degenTopology == 0) continue;
        KdbRef<ElementTopology> row, degenerate;
        KdbResult r = ElementTopology::lookup(row, t.id, db);
        if (r == KdbResult::Success) r = ElementTopology::lookup(degenerate, t.degenTopology, db);
        if (r == KdbResult::Success) r = row.set_degenTopology(degenerate);
        if (r != KdbResult::Success) return r;
    }
    return KdbResult::Success;
}
