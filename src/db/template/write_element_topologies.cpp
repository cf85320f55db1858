// The ElementTopology rows of a new database.
#include "db/template/template_writers.h"

#include "db/template/template_description.h"
#include "platform/schema/tables.h"

namespace {

// Sizes the stored array to the vector, then copies element by element, converting each value to
// the array's own element type. An empty vector leaves an array of size 0.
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

KdbResult writeRow(const TemplateTopology& t, Database& db)
{
    KdbRef<ElementTopology> row;
    KdbResult r = ElementTopology::insert(row, t.id, t.name.c_str(), &db);
    // Runs a setter only while all before it have succeeded, and keeps its result in r. As each
    // lambda is called inside step, the arrays further down are not even built once something has
    // failed.
    const auto step = [&r](auto set) {
        if (r == KdbResult::Success) r = set();
    };
    step([&] { return row.set_shape(t.shape); });
    step([&] { return row.set_corners(t.corners); });
    step([&] { return row.set_midEdges(t.midEdges); });
    step([&] { return row.set_midFaces(t.midFaces); });
    step([&] { return row.set_midBodies(t.midBodies); });
    step([&] { return row.set_dimensionality(t.dimensionality); });
    step([&] { return row.set_edgeOrder(t.edgeOrder); });
    step([&] { return row.set_faceEdges(t.faceEdges); });
    step([&] { return row.set_faceNodes(t.faceNodes); });
    // The three arrays come from the topology's own functions, which fix their layout; the order
    // of values must be changed there and not here.
    step([&] { return fill(row.edges(), t.edgeArray()); });
    step([&] { return fill(row.faces(), t.faceArray()); });
    step([&] { return fill(row.nodes(), t.nodeArray()); });
    return r;
}

} // namespace

// Works in two passes because a topology may name a degenerate one that stands later in the list.
// If topology 8 names 12 and 12 follows it, the row for 12 exists only once the first pass is
// over.
int32_t writeTemplateElementTopologies(const TemplateDescription& description, Database& db)
{
    for (const TemplateTopology& t : description.topologies) {
        if (KdbResult r = writeRow(t, db); r != KdbResult::Success) return r.value();
    }
    for (const TemplateTopology& t : description.topologies) {
        // Id 0 means that there is no degenerate topology, and the column stays unset.
        if (t.degenTopology == 0) continue;
        KdbRef<ElementTopology> row, degenerate;
        // The row is looked up again by id, since the references made in the first pass ended with
        // writeRow.
        KdbResult r = ElementTopology::lookup(row, t.id, &db);
        if (r == KdbResult::Success) r = ElementTopology::lookup(degenerate, t.degenTopology, &db);
        if (r == KdbResult::Success) r = row.set_degenTopology(degenerate);
        if (r != KdbResult::Success) return r.value();
    }
    return 0;
}
