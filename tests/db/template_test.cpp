/*
 * Checks the template description from two sides: the shipped one must load and agree with itself,
 * and damaged ones must be refused with the right message. The first tests share one constant
 * description, loaded on first use through REQUIRE_SHIPPED, so they can run in any order. Small
 * geometry helpers state where corners, edges and faces ought to be, and the topology tests hold
 * the loaded rows against them. The malformed-file tests each damage a fresh TemplateCopy and
 * compare the error text that load() returns. The last tests set K7_HOME to see which directory is
 * chosen.
 */
#include "db/template/template_description.h"

#include "support/file_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The template in the source tree, not the copy in the build tree that templateDirectory() falls
// back on; TheBuildCopyLoads covers that one.
const std::string kSourceTemplate = std::string(F7_SOURCE_DIR) + "/data/template";
// TemplateCopy copies exactly these names. A file the loader requires has to be listed here too,
// or every copy would be refused for the absent file instead of the fault under test.
const char* const kFiles[] = {"control.txt",     "analysis_types.txt", "analysis_codes.txt", "load_cases.txt",
                              "preferences.txt", "groups.txt",         "viewports.txt",      "element_topologies.txt",
                              "lbc_types.txt",   "element_property_options.txt", "material_codes.txt",
                              "coordinate_frames.txt", "lbc_select_datatypes.txt"};

// The shipped description, read once.
struct Shipped {
    // Meaningful only when ok is true; error then has nothing to tell. REQUIRE_SHIPPED checks ok
    // before it hands d to a test.
    TemplateDescription d;
    std::string error;
    bool ok = false;
};
// The function-local static is built on the first call and kept for the whole run. A failed load
// is kept as well, so every test that uses it stops with the same loader message.
const Shipped& shipped()
{
    static const Shipped s = [] {
        Shipped r;
        r.ok = loadTemplateDescription(kSourceTemplate, r.d, r.error);
        return r;
    }();
    return s;
}

// A macro and not a function, because ASSERT_TRUE returns from the function it stands in, which
// has to be the test itself. It leaves the names s and d in the test's scope, so it can be used
// once per scope, and the caller supplies the last semicolon.
#define REQUIRE_SHIPPED()                                                                                            \
    const Shipped& s = shipped();                                                                                    \
    ASSERT_TRUE(s.ok) << s.error;                                                                                    \
    const TemplateDescription& d = s.d

// (shape code, node count, topology id), in the order of the shape table
// element creation searches.
const std::array<std::array<int32_t, 3>, 40> kShapeTable = {{
    {1, 1, 1},   {2, 2, 2},   {2, 3, 33},  {2, 4, 24},  {4, 4, 4},   {4, 8, 8},   {3, 3, 3},   {3, 6, 6},
    {5, 4, 14},  {5, 10, 10}, {8, 8, 28},  {8, 20, 20}, {8, 27, 27}, {7, 6, 26},  {7, 15, 25}, {7, 21, 21},
    {4, 5, 34},  {3, 4, 35},  {5, 5, 36},  {7, 7, 37},  {8, 9, 38},  {4, 9, 39},  {3, 7, 40},  {5, 11, 41},
    {7, 16, 42}, {8, 21, 43}, {5, 14, 44}, {7, 20, 45}, {8, 26, 46}, {5, 15, 47}, {3, 9, 48},  {4, 12, 49},
    {5, 16, 50}, {7, 24, 51}, {8, 32, 52}, {4, 16, 53}, {3, 13, 54}, {5, 40, 55}, {7, 52, 56}, {8, 64, 57},
}};

using Point = std::vector<double>;
// An absolute tolerance is enough because natural coordinates run from 0 to 1. It absorbs the
// rounding of values such as 1/3 and is far smaller than the spacing of any two nodes.
constexpr double kEps = 1e-12;

// Compares coordinate by coordinate, not by distance. Points of different dimension are never the
// same, while two points without coordinates are, which is what the single node of shape 1 needs.
bool same(const Point& a, const Point& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > kEps)
            return false;
    return true;
}

// Corners in node order, as the shape functions place them.
std::vector<Point> vertices(int32_t shape)
{
    // The order matters: entry p - 1 is where corner p must lie. Shapes 3 and 5 have the origin as
    // their last corner, and shape 7 repeats its triangle, corners 1 to 3 at third coordinate 0
    // and corners 4 to 6 at 1.
    switch (shape) {
    // The inner braces are one point with no coordinates, so the list has size 1. A single pair
    // would be an empty list, and the corner count of shape 1 would no longer agree.
    case 1: return {{}};
    case 2: return {{0}, {1}};
    case 3: return {{1, 0}, {0, 1}, {0, 0}};
    case 4: return {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    case 5: return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    case 7: return {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 1}};
    case 8: return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    }
    // An unknown shape has no corners, so the corner count compared in NodeCountsAgree cannot
    // match a topology that has some.
    return {};
}

// Tests the unit interval, square or cube first, then cuts it down for the shapes with a slanted
// side. The point (0.5, 0.5, 1) is inside shape 7, where only the first two coordinates are summed
// (1), but outside shape 5, where all three are (2).
bool inDomain(int32_t shape, const Point& p)
{
    for (double v : p)
        if (v < -kEps || v > 1 + kEps)
            return false;
    if (shape == 3 || shape == 7)
        return p[0] + p[1] <= 1 + kEps;
    if (shape == 5)
        return p[0] + p[1] + p[2] <= 1 + kEps;
    return true;
}

struct ShapeCounts {
    int32_t dimensionality, edges, faces;
};
// The expected counts come from the shape alone, so every topology of one shape must share them,
// whatever its node count.
ShapeCounts shapeCounts(int32_t shape)
{
    switch (shape) {
    case 1: return {0, 0, 0};
    case 2: return {1, 1, 0};
    case 3: return {2, 3, 1};
    case 4: return {2, 4, 1};
    case 5: return {3, 6, 4};
    case 7: return {3, 9, 5};
    case 8: return {3, 12, 6};
    }
    // No container has a negative size, so an unknown shape fails the comparisons of edges and
    // faces instead of passing by chance.
    return {-1, -1, -1};
}

// Node positions are counted from 1, the vector from 0. Position 0 wraps to a huge index, and
// vector::at throws for it as it does for a position past the end. The reference points into t and
// lives only as long as t does.
const Point& at(const TemplateTopology& t, int32_t position) { return t.coordinates.at(size_t(position - 1)); }

// True when p lies on the plane through the face's corners (3-D only).
bool inPlane(const std::vector<Point>& corners, const Point& p)
{
    // Needs at least three corners with three coordinates each, and the first three must not lie
    // on one line: their normal would be zero and every point would count as in the plane.
    const Point& a = corners[0];
    std::array<double, 3> u{}, v{}, n{};
    for (int k = 0; k < 3; ++k) {
        u[k] = corners[1][k] - a[k];
        v[k] = corners[2][k] - a[k];
    }
    // The cross product of two sides is the face normal, and p is in the plane when its offset
    // from corner a has no part along it. For corners (0,0,0), (1,0,0), (1,1,0) the normal is
    // (0,0,1), so p = (0.5, 0.5, 0.5) gives 0.5 and is off the plane.
    n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    double dot = 0;
    for (int k = 0; k < 3; ++k)
        dot += n[k] * (p[k] - a[k]);
    return std::fabs(dot) < kEps;
}

// The corners met walking round a face as the face connectivity walks it:
// from the first or last node of its first edge (code +1 or -1), each edge
// entered at the node where the walk stands. Empty when an edge does not
// touch that node or the walk does not come back to its start.
std::vector<int32_t> walkFace(const TemplateTopology& t, const TemplateFace& f)
{
    // With edges 1-2, 2-3 and 1-3 and a face of edges 1 2 3 with code +1, the walk starts at node
    // 1, goes to 2, then 3, and takes the last edge backwards to 1. It returns {1, 2, 3}.
    std::vector<int32_t> corners;
    // Edge numbers count from 1. The first slot must name an edge, since a 0 there would make
    // vector::at throw.
    const auto& first = t.edges.at(size_t(f.edges[0] - 1));
    // The start is remembered because a walk counts only if it ends where it began. Any code other
    // than 1 is taken as -1 here; the loader refuses other codes before a description gets this
    // far.
    const int32_t start = f.code == 1 ? first.front() : first.back();
    int32_t here = start;
    for (int32_t e : f.edges) {
        // A zero marks an unused slot, so a face may have fewer edges than the topology has slots
        // for. Edges after the first zero are not walked.
        if (e == 0)
            break;
        // Only the two ends of the edge are looked at; nodes inside it are not corners and do not
        // appear in the result.
        const auto& edge = t.edges.at(size_t(e - 1));
        if (edge.front() == here) {
            corners.push_back(edge.front());
            here = edge.back();
        } else if (edge.back() == here) {
            corners.push_back(edge.back());
            here = edge.front();
        } else {
            return {};
        }
    }
    return here == start ? corners : std::vector<int32_t>{};
}

// Shape 1 has no entry because its topology is named Point without a node count, and the naming
// test treats it separately. The question mark matches no real name.
std::string shapeWord(int32_t shape)
{
    switch (shape) {
    case 2: return "BAR";
    case 3: return "TRIA";
    case 4: return "QUAD";
    case 5: return "TET";
    case 7: return "WEDGE";
    case 8: return "HEX";
    }
    return "?";
}

} // namespace

// ---------------------------------------------------------------- parsing

TEST(TemplateDescription, ShippedFilesLoad)
{
    REQUIRE_SHIPPED();
    // The same number as the rows of kShapeTable; a topology added to one has to be added to the
    // other.
    EXPECT_EQ(d.topologies.size(), 40u);
    EXPECT_FALSE(d.analysisCodes.empty());
    EXPECT_FALSE(d.analysisTypes.empty());
    EXPECT_FALSE(d.loadCases.empty());
    EXPECT_FALSE(d.preferences.empty());
    EXPECT_EQ(d.groups.size(), 1u);
    EXPECT_EQ(d.viewports.size(), 1u);
}

TEST(TemplateDescription, ControlInformationCarriesTheVersionsAndNamesExistingRows)
{
    REQUIRE_SHIPPED();
    const TemplateControlInfo& c = d.control;
    EXPECT_EQ(c.databaseVersion, "3.10");
    EXPECT_EQ(c.productVersion, "2010 64-Bit");
    EXPECT_EQ(c.k7Version, "2010 64-Bit 16.2.107");
    EXPECT_EQ(c.currProductUsingDb, "BREVIK/CORVALA_DATABASE_ACCESS");
    EXPECT_EQ(c.lastProductUsingDb, "");
    EXPECT_EQ(c.maxParamSetId, 0);
    // The control information refers to rows by name, and each lookup gives null when no row has
    // that name.
    EXPECT_NE(d.analysisCode(c.defaultAnalCode), nullptr);
    EXPECT_NE(d.analysisType(c.defaultAnalType), nullptr);
    EXPECT_NE(d.loadCase(c.activeLoadCase), nullptr);
}

// What an import into the new file relies on.
TEST(TemplateDescription, HoldsWhatTheImportNeeds)
{
    REQUIRE_SHIPPED();
    const TemplatePreference* tolerance = d.preference(303);
    ASSERT_NE(tolerance, nullptr);
    EXPECT_EQ(tolerance->dataType, kPreferenceReal);
    // Both sides are float, so exact equality is right. The double 0.005 is a slightly different
    // number and would not compare equal.
    EXPECT_EQ(tolerance->realPref, 0.005f);

    const TemplateLoadCase* dynamic = d.loadCase("Default_Time_Dependent");
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->loadCaseType, 0);
    // Static loads join the active load case, which must be another one.
    EXPECT_NE(d.control.activeLoadCase, "Default_Time_Dependent");

    EXPECT_NE(d.analysisCode("Brevik.Quendal"), nullptr); // its load steps
    for (const auto& code : d.analysisCodes)
        EXPECT_NE(d.analysisType(code.defaultAnalType), nullptr) << code.name;

    // Nodes and elements made with group 0 join the current viewport's active group.
    const auto vp = std::find_if(d.viewports.begin(), d.viewports.end(),
                                 [&](const TemplateViewport& v) { return v.id == d.control.currentVp; });
    // Stops the test before vp is dereferenced below when no viewport has the current id.
    ASSERT_NE(vp, d.viewports.end());
    EXPECT_TRUE(std::any_of(d.groups.begin(), d.groups.end(),
                            [&](const TemplateGroup& g) { return g.id == vp->activeGroup; }));
}

// The codes a material import gives, and every directionality with the name
// the material checks print.
TEST(TemplateDescription, MaterialCodesHoldWhatTheMaterialImportGives)
{
    REQUIRE_SHIPPED();
    // Linearity and directionality codes are looked up in separate tables, so the same number can
    // stand in both with different meanings.
    for (int32_t code : {1, 4, 5, 6})
        EXPECT_NE(d.materialCode(TemplateMaterialCode::Linearity, code), nullptr) << code;
    const std::pair<int32_t, const char*> directionalities[] = {
        {1, "isotropic"}, {2, "orthotropic"}, {3, "anisotropic"}, {4, "2D orthotropic"}, {5, "2D anisotropic"}};
    for (const auto& [code, name] : directionalities) {
        const TemplateMaterialCode* c = d.materialCode(TemplateMaterialCode::Directionality, code);
        // The name is read through c on the next line, so a missing row must end the test here.
        ASSERT_NE(c, nullptr) << code;
        EXPECT_EQ(c->name, name);
    }
    // Codes next to the expected ones must be absent: 2 falls in the gap of the linearities and 6
    // lies past the last directionality. A lookup that ignored the table would find directionality
    // 2 or linearity 6.
    EXPECT_EQ(d.materialCode(TemplateMaterialCode::Linearity, 2), nullptr);
    EXPECT_EQ(d.materialCode(TemplateMaterialCode::Directionality, 6), nullptr);

    std::set<int32_t> models;
    for (const TemplateConstitutiveModel& m : d.constitutiveModels) {
        models.insert(m.id);
        EXPECT_FALSE(m.name.empty());
        // The lookup cannot give null in a loaded description, since the loader refuses a default
        // analysis code that names no row.
        EXPECT_EQ(m.analysisCode, d.analysisCode(d.control.defaultAnalCode)->id) << m.id;
    }
    // Comparing whole sets finds a model too many as well as one missing.
    EXPECT_EQ(models, (std::set<int32_t>{1, 5, 7, 10, 11}));
}

TEST(TemplateDescription, GlobalFrameZeroIsRectangularWithTheIdentityTransform)
{
    REQUIRE_SHIPPED();
    const TemplateCoordinateFrame* global = d.frame(0);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->type, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(global->origin[i], 0.0);
    // The nine values hold three axes of three, so indices 0, 4 and 8 are the diagonal, the only
    // ones that i % 4 == 0 picks.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(global->axes[i], i % 4 == 0 ? 1.0 : 0.0) << i;
    EXPECT_EQ(d.frames.size(), 1u);
}

// Every preference some reader falls back on, with that fallback as its value.
TEST(TemplateDescription, PreferencesHoldTheReadersDefaults)
{
    REQUIRE_SHIPPED();
    // One double carries the expected value of every type, and the loop casts it to the type of
    // the field it is compared with.
    struct Case {
        int32_t id;
        int16_t type;
        double value;
    };
    const Case cases[] = {
        {303, kPreferenceReal, 0.005},   {305, kPreferenceLogical, 1}, {504, kPreferenceInteger, 4},
        {514, kPreferenceInteger, 2},    {515, kPreferenceInteger, 5}, {516, kPreferenceInteger, 5},
        {517, kPreferenceInteger, 10},   {1106, kPreferenceLogical, 0}, {1107, kPreferenceReal, 20},
        {1108, kPreferenceReal, 30},     {1109, kPreferenceLogical, 1}, {301, kPreferenceLogical, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const TemplatePreference* p = d.preference(c.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->dataType, c.type);
        // Only the field that belongs to the data type is compared; the other value fields of the
        // row are left unchecked.
        if (c.type == kPreferenceReal)
            EXPECT_EQ(p->realPref, static_cast<float>(c.value));
        else if (c.type == kPreferenceLogical)
            EXPECT_EQ(p->logPref, static_cast<int16_t>(c.value));
        else
            EXPECT_EQ(p->intPref, static_cast<int32_t>(c.value));
    }
    // Each case has been found above, so equal sizes mean the file holds nothing else. A
    // preference added to the template needs a case here with its reader's fallback.
    EXPECT_EQ(d.preferences.size(), std::size(cases));
}

// ------------------------------------------------------------- topologies

TEST(TemplateTopologies, EveryShapeTableRowHasItsTopology)
{
    // The loop proves that every table row has a topology with the right shape and node count. The
    // set comparison at the end proves the reverse, that no topology has an id the table lacks.
    REQUIRE_SHIPPED();
    std::set<int32_t> tableIds;
    for (const auto& [shape, nodes, id] : kShapeTable) {
        SCOPED_TRACE(id);
        tableIds.insert(id);
        const TemplateTopology* t = d.topology(id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->shape, shape);
        EXPECT_EQ(t->nodeCount, nodes);
    }
    std::set<int32_t> templateIds;
    for (const auto& t : d.topologies)
        templateIds.insert(t.id);
    EXPECT_EQ(templateIds, tableIds);
}

TEST(TemplateTopologies, NamesAreTheShapeWordAndNodeCount)
{
    REQUIRE_SHIPPED();
    for (const auto& t : d.topologies) {
        if (t.shape == 1)
            EXPECT_EQ(t.name, "Point");
        else
            EXPECT_EQ(t.name, shapeWord(t.shape) + std::to_string(t.nodeCount));
    }
    // Lookup by name is case sensitive, so the lower-case spelling must find nothing.
    EXPECT_NE(d.topologyByName("HEX64"), nullptr);
    EXPECT_EQ(d.topologyByName("hex64"), nullptr);
}

TEST(TemplateTopologies, NodeCountsAgree)
{
    REQUIRE_SHIPPED();
    for (const auto& t : d.topologies) {
        SCOPED_TRACE(t.name);
        const ShapeCounts sc = shapeCounts(t.shape);
        EXPECT_EQ(t.dimensionality, sc.dimensionality);
        EXPECT_EQ(int32_t(t.edges.size()), sc.edges);
        EXPECT_EQ(int32_t(t.faces.size()), sc.faces);
        EXPECT_EQ(t.corners, int32_t(vertices(t.shape).size()));
        // The middle counts are per edge and per face, while midBodies is a total. A bar of four
        // nodes has 2 corners and 2 nodes in its one edge: 2 + 2 * 1 + 0 + 0 = 4.
        EXPECT_EQ(t.corners + t.midEdges * int32_t(t.edges.size()) + t.midFaces * int32_t(t.faces.size()) +
                      t.midBodies,
                  t.nodeCount);
        EXPECT_EQ(int32_t(t.coordinates.size()), t.nodeCount);
        // An edge's order is its inside nodes plus its two ends. A topology without edges has
        // nothing to measure, so its order is left unchecked.
        if (!t.edges.empty()) {
            EXPECT_EQ(t.edgeOrder, t.midEdges + 2);
        }
        EXPECT_EQ(t.faceNodes, t.faces.empty() ? 0 : t.midFaces);
    }
}

TEST(TemplateTopologies, EdgesAndFacesNameExistingNodes)
{
    REQUIRE_SHIPPED();
    for (const auto& t : d.topologies) {
        SCOPED_TRACE(t.name);
        for (const auto& e : t.edges) {
            // The lengths are asserted first because front() and back() below need a node to
            // return.
            ASSERT_EQ(int32_t(e.size()), t.edgeOrder);
            EXPECT_LE(e.front(), t.corners); // ends are corners
            EXPECT_LE(e.back(), t.corners);
            // The lower corner comes first, which fixes the direction of each edge. A face code
            // relies on that direction, since +1 and -1 mean the first and last node of the face's
            // first edge.
            EXPECT_LT(e.front(), e.back());
            // Written as k + 1 < size so that nothing is subtracted from an unsigned size. The
            // ends are skipped, and an edge of two nodes gives no turns.
            for (size_t k = 1; k + 1 < e.size(); ++k) {
                EXPECT_GT(e[k], t.corners);
                EXPECT_LE(e[k], t.nodeCount);
            }
        }
        for (const auto& f : t.faces) {
            ASSERT_EQ(int32_t(f.edges.size()), t.faceEdges);
            ASSERT_EQ(int32_t(f.nodes.size()), t.faceNodes);
            // Zero is allowed here as the mark of an unused edge slot; the upper bound is
            // inclusive because edges count from 1.
            for (int32_t e : f.edges)
                EXPECT_TRUE(e >= 0 && e <= int32_t(t.edges.size())) << e;
            // Nodes inside a face are numbered after the corners, so a corner listed here is an
            // error.
            for (int32_t p : f.nodes)
                EXPECT_TRUE(p > t.corners && p <= t.nodeCount) << p;
        }
    }
}

TEST(TemplateTopologies, CoordinatesLieInTheNaturalDomainWithCornersAtItsVertices)
{
    REQUIRE_SHIPPED();
    for (const auto& t : d.topologies) {
        SCOPED_TRACE(t.name);
        const std::vector<Point> v = vertices(t.shape);
        for (int32_t p = 1; p <= t.nodeCount; ++p) {
            SCOPED_TRACE(p);
            // Asserted before inDomain, which reads the coordinates by index according to the
            // shape.
            ASSERT_EQ(int32_t(at(t, p).size()), t.dimensionality);
            EXPECT_TRUE(inDomain(t.shape, at(t, p)));
            const bool atVertex = std::any_of(v.begin(), v.end(), [&](const Point& x) { return same(x, at(t, p)); });
            // Indexing v by the corner number relies on the topology having as many corners as its
            // shape, which NodeCountsAgree checks.
            if (p <= t.corners)
                EXPECT_TRUE(same(at(t, p), v[size_t(p - 1)]));
            else
                EXPECT_FALSE(atVertex);
            // Compares each node with the ones before it, so every pair is looked at once. Two
            // nodes at one point would mean a coordinate line copied without being changed.
            for (int32_t q = 1; q < p; ++q)
                EXPECT_FALSE(same(at(t, p), at(t, q))) << "node " << q << " at the same point";
        }
    }
}

TEST(TemplateTopologies, EdgeNodesAreEvenlySpacedAlongTheirEdge)
{
    REQUIRE_SHIPPED();
    for (const auto& t : d.topologies) {
        for (size_t e = 0; e < t.edges.size(); ++e) {
            SCOPED_TRACE(t.name + " edge " + std::to_string(e + 1));
            const auto& edge = t.edges[e];
            const Point& a = at(t, edge.front());
            const Point& b = at(t, edge.back());
            for (size_t k = 1; k + 1 < edge.size(); ++k) {
                // Node k of an edge with n nodes lies k / (n - 1) of the way along. For four nodes
                // that is 1/3 and 2/3. The divisor is at least 2, because the loop body runs only
                // for edges with an inside node.
                const double u = double(k) / double(edge.size() - 1);
                Point expected(a.size());
                for (size_t i = 0; i < a.size(); ++i)
                    expected[i] = a[i] + u * (b[i] - a[i]);
                EXPECT_TRUE(same(at(t, edge[k]), expected)) << "node " << edge[k];
            }
        }
    }
}

TEST(TemplateTopologies, FacesCloseRoundTheirCornersAndHoldTheirInsideNodes)
{
    REQUIRE_SHIPPED();
    for (const auto& t : d.topologies) {
        // Counts how many faces use each edge, across all faces of one topology; it is read after
        // the face loop.
        std::map<int32_t, int> edgeUse;
        for (size_t fi = 0; fi < t.faces.size(); ++fi) {
            SCOPED_TRACE(t.name + " face " + std::to_string(fi + 1));
            const TemplateFace& f = t.faces[fi];
            const std::vector<int32_t> corners = walkFace(t, f);
            // All slots are counted, including any after a zero. Since walkFace stops at the first
            // zero, a zero in the middle of a face makes the two numbers differ.
            const auto edgeCount = std::count_if(f.edges.begin(), f.edges.end(), [](int32_t e) { return e != 0; });
            // Must end the test on failure, since inPlane below reads the first three corners and
            // an open walk returns none.
            ASSERT_EQ(int64_t(corners.size()), edgeCount) << "the walk does not close";
            // A walk could also come back to its start after passing one corner twice, so the
            // corners must be distinct.
            EXPECT_EQ(std::set<int32_t>(corners.begin(), corners.end()).size(), corners.size());
            for (int32_t e : f.edges)
                if (e != 0)
                    ++edgeUse[e];
            // inPlane reads three coordinates, and a surface's nodes have only two. The skip comes
            // after the edges are counted, so the check after the loop still covers surfaces.
            if (t.dimensionality < 3)
                continue;
            std::vector<Point> cp;
            for (int32_t c : corners)
                cp.push_back(at(t, c));
            // The first three corners define the plane and pass by construction; this is a real
            // test for the fourth corner of a four-sided face.
            for (const Point& p : cp)
                EXPECT_TRUE(inPlane(cp, p));
            for (int32_t n : f.nodes)
                EXPECT_TRUE(inPlane(cp, at(t, n))) << "node " << n << " off its face";
        }
        // A solid's faces close up: each edge bounds two faces; a surface's one.
        if (!t.faces.empty()) {
            // An edge that no face uses is created in the map with count 0 and fails. For shape 8
            // the sum fits: 6 faces of 4 edges make 24 uses, which is 12 edges used twice.
            for (size_t e = 1; e <= t.edges.size(); ++e)
                EXPECT_EQ(edgeUse[int32_t(e)], t.dimensionality == 3 ? 2 : 1) << t.name << " edge " << e;
        }
    }
}

// Face k of a topology has the corners of face k of the face connectivity's
// fixed shape tables, so that face numbers mean the same everywhere.
TEST(TemplateTopologies, FacesAreNumberedAsTheFaceConnectivityNumbersThem)
{
    REQUIRE_SHIPPED();
    // The position in each list is the face number less one. The corners are sets because the
    // starting corner and the direction of the walk do not matter here, only which face has which
    // number.
    const std::map<int32_t, std::vector<std::set<int32_t>>> cornersByShape = {
        {3, {{1, 2, 3}}},
        {4, {{1, 2, 3, 4}}},
        {5, {{1, 2, 3}, {1, 2, 4}, {2, 3, 4}, {1, 3, 4}}},
        {7, {{1, 2, 3}, {4, 5, 6}, {1, 2, 4, 5}, {1, 3, 4, 6}, {2, 3, 5, 6}}},
        {8, {{1, 2, 5, 6}, {3, 4, 7, 8}, {1, 2, 3, 4}, {2, 3, 6, 7}, {5, 6, 7, 8}, {1, 4, 5, 8}}},
    };
    for (const auto& t : d.topologies) {
        const auto it = cornersByShape.find(t.shape);
        // Points and bars have no faces and so no entry.
        if (it == cornersByShape.end())
            continue;
        SCOPED_TRACE(t.name);
        // Asserted because the loop below indexes the expected faces by the topology's own face
        // count.
        ASSERT_EQ(t.faces.size(), it->second.size());
        for (size_t f = 0; f < t.faces.size(); ++f) {
            const std::vector<int32_t> corners = walkFace(t, t.faces[f]);
            EXPECT_EQ(std::set<int32_t>(corners.begin(), corners.end()), it->second[f]) << "face " << f + 1;
        }
    }
}

// Each node is a corner, inside one edge, inside one face or inside the body,
// in the numbers the topology line states.
TEST(TemplateTopologies, EveryNodeHasOnePlace)
{
    REQUIRE_SHIPPED();
    for (const auto& t : d.topologies) {
        SCOPED_TRACE(t.name);
        // Counts the places that name each node; what stays at zero is taken to be inside the
        // body.
        std::map<int32_t, int> places;
        for (int32_t c = 1; c <= t.corners; ++c)
            ++places[c];
        for (const auto& e : t.edges)
            for (size_t k = 1; k + 1 < e.size(); ++k)
                ++places[e[k]];
        for (const auto& f : t.faces)
            for (int32_t n : f.nodes)
                ++places[n];
        std::vector<int32_t> body;
        for (int32_t p = 1; p <= t.nodeCount; ++p) {
            // More than one place means, for instance, that a node listed inside an edge is listed
            // inside a face too.
            EXPECT_LE(places[p], 1) << "node " << p;
            if (places[p] == 0)
                body.push_back(p);
        }
        // No record lists the body nodes, so they are known only as the remainder. A node
        // forgotten in an edge or face line shows up here as one too many.
        EXPECT_EQ(int32_t(body.size()), t.midBodies);
        if (t.dimensionality == 3) {
            for (int32_t b : body)
                for (const auto& f : t.faces) {
                    // The face's corners are found again by walking it, and inPlane needs three of
                    // them. This relies on each walk closing, which
                    // FacesCloseRoundTheirCornersAndHoldTheirInsideNodes checks.
                    std::vector<Point> cp;
                    for (int32_t c : walkFace(t, f))
                        cp.push_back(at(t, c));
                    // The remainder alone cannot tell a true body node from a face node that no
                    // face line lists; such a node lies in the plane of a face and is caught here.
                    EXPECT_FALSE(inPlane(cp, at(t, b))) << "body node " << b << " on a face";
                }
        }
    }
}

TEST(TemplateTopologies, StoredArraysFitTheTopologyCache)
{
    REQUIRE_SHIPPED();
    for (const auto& t : d.topologies) {
        SCOPED_TRACE(t.name);
        EXPECT_LE(t.name.size(), kTopologyNameMax);
        EXPECT_EQ(t.edgeArray().size(), t.edges.size() * size_t(t.edgeOrder));
        // Each face is stored as its code, its edge slots and then its inside nodes, hence the 1
        // in the sum. Unused edge slots keep their place, so all faces of a topology have the same
        // length.
        EXPECT_EQ(t.faceArray().size(), t.faces.size() * size_t(1 + t.faceEdges + t.faceNodes));
        EXPECT_EQ(t.nodeArray().size(), size_t(t.nodeCount) * size_t(TemplateTopology::kValuesPerNode + t.dimensionality));
        // These limits bound what a topology may store. A larger one added to the template fails
        // here until the limits are raised.
        EXPECT_LE(t.edgeArray().size(), kTopologyEdgeEntriesMax);
        EXPECT_LE(t.faceArray().size(), kTopologyFaceEntriesMax);
        EXPECT_LE(t.nodeArray().size(), kTopologyNodeValuesMax);
    }
    // The largest topology fills the edge and node arrays exactly.
    const TemplateTopology* hex64 = d.topology(57);
    ASSERT_NE(hex64, nullptr);
    EXPECT_EQ(hex64->edgeArray().size(), kTopologyEdgeEntriesMax);
    // With four record values and three coordinates for each of 64 nodes this is 64 * (4 + 3) =
    // 448 values.
    EXPECT_EQ(hex64->nodeArray().size(), kTopologyNodeValuesMax);
}

TEST(TemplateTopologies, NodeArrayHoldsNaturalRecordsThenCoordinates)
{
    REQUIRE_SHIPPED();
    // The record is the four values a node has at the front of the array, ahead of all
    // coordinates.
    struct Case {
        int32_t id, node;
        std::array<float, 4> record;
    };
    const Case cases[] = {
        {14, 4, {0, 0, 0, 1}},        // TET4 corner (0,0,0): L4 = 1
        {26, 5, {0, 1, 0, 1}},        // WEDGE6 corner 5 at (0,1,1)
        {6, 5, {0, 0.5f, 0.5f, 0}},   // TRIA6 node on edge 2-3
        {28, 7, {1, 1, 1, 0}},        // HEX8 corner 7
        {24, 3, {1.f / 3, 0, 0, 0}},  // BAR4 node 3
        {1, 1, {0, 0, 0, 0}},         // the point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const TemplateTopology* t = d.topology(c.id);
        ASSERT_NE(t, nullptr);
        const std::vector<float> a = t->nodeArray();
        for (size_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(a[size_t(c.node - 1) * 4 + k], c.record[k]);
        // All records come first, four values per node, then the coordinates of all nodes. For
        // node 5 of topology 26, with 6 nodes in three dimensions, the record is at 16 to 19 and
        // the coordinates begin at 6 * 4 + 4 * 3 = 36.
        const size_t coords = size_t(t->nodeCount) * 4 + size_t(c.node - 1) * size_t(t->dimensionality);
        // The array holds floats and the description doubles, so the coordinate is narrowed before
        // the two are compared.
        for (size_t k = 0; k < size_t(t->dimensionality); ++k)
            EXPECT_FLOAT_EQ(a[coords + k], static_cast<float>(at(*t, c.node)[k]));
    }
    // Area and volume coordinates sum to one at every node.
    for (const auto& t : d.topologies)
        if (t.shape == 3 || t.shape == 5 || t.shape == 7)
            for (int32_t p = 1; p <= t.nodeCount; ++p) {
                const std::vector<double> r = t.naturalRecord(p);
                // The fourth value belongs to the sum only for shape 5. For shape 7 it is the
                // position along the height: corner 5 at (0,1,1) has the record 0, 1, 0, 1, and
                // adding the last value would give 2.
                EXPECT_NEAR(r[0] + r[1] + r[2] + (t.shape == 5 ? r[3] : 0), 1.0, kEps) << t.name << " " << p;
            }
}

TEST(TemplateTopologies, DegenerateTopologiesAreLowerShapesOfTheSameDimension)
{
    REQUIRE_SHIPPED();
    for (const auto& t : d.topologies) {
        // Zero means the topology names no degenerate form.
        if (t.degenTopology == 0)
            continue;
        SCOPED_TRACE(t.name);
        const TemplateTopology* g = d.topology(t.degenTopology);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->dimensionality, t.dimensionality);
        EXPECT_LT(g->corners, t.corners);
        // Corner and node counts must both fall, so following degenerate topologies from one to
        // the next always comes to an end.
        EXPECT_LT(g->nodeCount, t.nodeCount);
    }
}

// ------------------------------------------------------- malformed files

namespace {

// A copy of the shipped template in a temporary directory, one file of it
// then changed.
struct TemplateCopy {
    // Each copy has its own directory, so a change made for one case cannot reach another or the
    // source tree.
    TempDir dir;
    TemplateCopy()
    {
        for (const char* f : kFiles)
            dir.write(f, readFileText(kSourceTemplate + "/" + f));
    }
    std::string path(const std::string& file) const { return dir.file(file); }
    void replace(const std::string& file, const std::string& content) const { dir.write(file, content); }
    // The shipped file must end with a newline; otherwise the new text would join its last line.
    // The newline added here makes lines() return the number of the appended line.
    void append(const std::string& file, const std::string& line) const
    {
        dir.write(file, readFileText(path(file)) + line + "\n");
    }
    // Replaces the first occurrence of from in the file; false when absent.
    bool edit(const std::string& file, const std::string& from, const std::string& to) const
    {
        // The search covers comments as well as records, so from has to be distinctive enough to
        // hit the intended line first.
        std::string text = readFileText(path(file));
        const size_t at = text.find(from);
        if (at == std::string::npos)
            return false;
        // string::replace changes text in place and returns it, so the whole edited file is
        // written back.
        dir.write(file, text.replace(at, from.size(), to));
        return true;
    }
    // The line number of the first line holding text, 0 when none does.
    int lineOf(const std::string& file, const std::string& text) const
    {
        const std::string all = readFileText(path(file));
        const size_t at = all.find(text);
        // The newlines before the match are the lines already finished, and lines count from 1. A
        // match at the very start has none before it and gives 1.
        return at == std::string::npos ? 0 : int(std::count(all.begin(), all.begin() + long(at), '\n')) + 1;
    }
    int lines(const std::string& file) const
    {
        const std::string text = readFileText(path(file));
        // Counts newlines, so a last line without one would not be included.
        return int(std::count(text.begin(), text.end(), '\n'));
    }
    // Expects the load to fail and returns its message. If a damaged template loads after all, the
    // expectation here fails, and the caller's comparison of the message shows which case it was.
    std::string load() const
    {
        TemplateDescription d;
        std::string error;
        EXPECT_FALSE(loadTemplateDescription(dir.path(), d, error));
        return error;
    }
};

const std::string kBar2 = "topology 2 \"BAR2\" 2 2 2 0 0 0 1 0 2 0 0\n";

} // namespace

TEST(TemplateMalformed, LinesAreRefusedWithTheirFileAndLine)
{
    // The content replaces one file while the others stay as shipped, so names it refers to are
    // looked up in the shipped rows.
    struct Case {
        const char* file;
        std::string content; // the whole file
        int line;
        std::string message;
    };
    // Comments and blank lines count in the line numbers, and a record's leading word counts as
    // field 1. Faults that show only when a topology is complete are reported on its topology
    // line, as with 1 node line for 2 nodes. In the right-angle case both axes have unit length,
    // 0.36 + 0.64 = 1, but their product is 0.48 + 0.48 = 0.96, so only the angle check can refuse
    // them.
    const Case cases[] = {
        {"analysis_types.txt", "1 \"Structural\"\n2 Thermal\n", 2, "field 2 must be a quoted text: Thermal"},
        {"analysis_types.txt", "# types\n\n1 \"Structural\n", 3, "a text has no closing double quote"},
        {"analysis_types.txt", "1 \"Structural\" 7\n", 1, "expected 2 fields (ID \"NAME\"), found 3"},
        {"analysis_types.txt", "x1 \"Structural\"\n", 1, "field 1 is not an integer: x1"},
        {"analysis_types.txt", "1 \"Structural\"\n1 \"Thermal\"\n", 2, "duplicate analysis type id 1 (first on line 1)"},
        {"analysis_types.txt", "1 \"Structural\"x\n", 1, "a blank must follow the text \"Structural\""},
        {"analysis_types.txt", "1 \"Structural\"\n2 \"" + std::string(33, 'T') + "\"\n", 2,
         "field 2 is longer than 32 characters: \"" + std::string(33, 'T') + "\""},
        {"analysis_codes.txt", "2 \"Brevik.Quendal\" \"Acoustic\"\n", 1, "no analysis type \"Acoustic\""},
        {"preferences.txt", "303 real abc\n", 1, "field 3 is not a number: abc"},
        {"preferences.txt", "305 logical yes\n", 1, "a logical value is true or false, not yes"},
        {"preferences.txt", "303 float 0.005\n", 1, "unknown preference type float (integer, logical, real or text)"},
        {"preferences.txt", "303 real 1/0\n", 1, "field 3 is not a fraction: 1/0"},
        {"preferences.txt", "303 real 0.005\n303 real 0.01\n", 2, "duplicate preference 303 (first on line 1)"},
        {"viewports.txt", "1 2\n", 1, "no group 2"},
        {"load_cases.txt", "1 \"Default\" one \"static\"\n", 1, "field 3 is not an integer: one"},
        {"lbc_types.txt", "6 \"Displacement\" 0\n", 1, "field 3 is out of range 1 to 2147483647: 0"},
        {"lbc_types.txt", "6 \"Displacement\" 1\n6 \"Force\" 1\n", 2, "duplicate LBC type id 6 (first on line 1)"},
        {"lbc_select_datatypes.txt", "4 1 0 1 \"GEO_NODAL\" \"FEM_NODAL\"\n", 1, "no LBC type 4"},
        {"lbc_select_datatypes.txt", "6 1 0 2 \"GEO_NODAL\" \"FEM_NODAL\"\n", 1,
         "LBC type 6 has no application region 2"},
        {"lbc_select_datatypes.txt", "6 4 0 1 \"GEO_NODAL\" \"FEM_NODAL\"\n", 1, "field 2 is out of range 1 to 3: 4"},
        {"lbc_select_datatypes.txt", "6 1 0 1 \"GEO_NODAL\" \"FEM_NODAL\"\n6 1 0 1 \"GEO_NODAL\" \"\"\n", 2,
         "duplicate selection of LBC type, category, dimension and region 6 1 0 1 (first on line 1)"},
        {"element_property_options.txt", "shape 0 \"None\"\n", 1, "unknown element-property table shape"},
        {"element_property_options.txt", "geometric 40000 \"None\"\n", 1,
         "field 2 is out of range 0 to 32767: 40000"},
        {"element_property_options.txt", "dof_set 0 \"A\"\ndof_set 0 \"B\"\n", 2,
         "duplicate element-property option dof_set 0 (first on line 1)"},
        {"material_codes.txt", "linearity 1 \"Linear Elastic\"\nshape 1 \"Bar\"\n", 2,
         "unknown record shape (linearity, directionality or model)"},
        {"material_codes.txt", "directionality 1 \"isotropic\"\ndirectionality 1 \"orthotropic\"\n", 2,
         "duplicate directionality 1 (first on line 1)"},
        {"material_codes.txt", "linearity 40000 \"Linear Elastic\"\n", 1, "field 2 is out of range 0 to 32767: 40000"},
        {"material_codes.txt", "linearity 1 \"\"\n", 1, "a linearity needs a name"},
        {"material_codes.txt", "# models\nmodel 1 \"Brevik.Nothing\" \"Linear Elastic\"\n", 2,
         "no analysis code \"Brevik.Nothing\""},
        {"material_codes.txt", "model 1 \"QUENDAL\" \"A\"\nmodel 1 \"Brevik.Quendal\" \"B\"\nmodel 1 \"QUENDAL\" \"C\"\n",
         3, "duplicate constitutive model 1 of \"QUENDAL\" (first on line 1)"},
        {"material_codes.txt", "model 0 \"QUENDAL\" \"A\"\n", 1, "field 2 is out of range 1 to 2147483647: 0"},
        {"material_codes.txt", "model 1 \"QUENDAL\"\n", 1,
         "expected 4 fields (model ID \"ANALYSIS CODE\" \"NAME\"), found 3"},
        {"coordinate_frames.txt", "0 1 0 0 0 1 0 0 0 1 0 0 0\n", 1,
         "expected 14 fields (LABEL TYPE OX OY OZ X1 Y1 Z1 X2 Y2 Z2 X3 Y3 Z3), found 13"},
        {"coordinate_frames.txt", "0 4 0 0 0 1 0 0 0 1 0 0 0 1\n", 1, "field 2 is out of range 1 to 3: 4"},
        {"coordinate_frames.txt", "-1 1 0 0 0 1 0 0 0 1 0 0 0 1\n", 1, "field 1 is out of range 0 to 2147483647: -1"},
        {"coordinate_frames.txt", "# global\n0 1 0 0 0 2 0 0 0 1 0 0 0 1\n", 2, "axis 1 is not of unit length"},
        {"coordinate_frames.txt", "0 1 0 0 0 1 0 0 0 1 0 0 0 2\n", 1, "axis 3 is not of unit length"},
        {"coordinate_frames.txt", "0 1 0 0 0 1 0 0 0 0.6 0.8 0 0.8 0.6\n", 1, "axes 2 and 3 are not at right angles"},
        {"coordinate_frames.txt", "0 1 0 0 0 1 0 0 0 1 0 0 0 1\n0 2 0 0 0 1 0 0 0 1 0 0 0 1\n", 2,
         "duplicate frame label 0 (first on line 1)"},
        {"element_topologies.txt", "edge 2 1 1 2\n", 1, "edge line before any topology line"},
        {"element_topologies.txt", kBar2 + "edge 2 1 1 3\n", 2, "field 5 is out of range 1 to 2: 3"},
        {"element_topologies.txt", kBar2 + "edge 2 2 1 2\n", 2, "edge 2 where edge 1 is due"},
        {"element_topologies.txt", kBar2 + "edge 3 1 1 2\n", 2, "edge of topology 3 inside topology 2"},
        {"element_topologies.txt", kBar2 + "edge 2 1 1\n", 2,
         "expected 5 fields (edge ID K and EDGEORDER node positions), found 4"},
        {"element_topologies.txt", kBar2 + "edge 2 1 1 2\nnode 2 1 0\nnode 2 2 1\nedge 2 2 1 2\n", 5,
         "edge line after the node lines of topology 2"},
        {"element_topologies.txt", kBar2 + "edge 2 1 1 2\nnode 2 1 0\n", 1, "topology 2: 1 node lines for 2 nodes"},
        {"element_topologies.txt", kBar2 + "edge 2 1 1 2\nnode 2 1 0\nnode 2 2 1\nnode 2 3 1\n", 5,
         "more node lines than the topology's 2 nodes"},
        {"element_topologies.txt", kBar2 + "edge 2 1 1 2\nnode 2 1 0 0\nnode 2 2 1\n", 3,
         "expected 4 fields (node ID K and DIM natural coordinates), found 5"},
        {"element_topologies.txt", "topology 2 \"BAR2\" 2 3 2 0 0 0 1 0 2 0 0\nedge 2 1 1 2\nnode 2 1 0\n"
                                   "node 2 2 1\nnode 2 3 1/2\n",
         1, "topology 2: corners, mid-edge, mid-face and mid-body nodes make 2, not 3"},
        {"element_topologies.txt", "topology 2 \"BAR2\" 6 2 2 0 0 0 1 0 2 0 0\n", 1, "unknown shape 6"},
        {"element_topologies.txt", "topology 2 \"BAR2\" 2 2 2 0 0 0 1 99 2 0 0\nedge 2 1 1 2\nnode 2 1 0\nnode 2 2 1\n",
         1, "no degenerate topology 99"},
        {"element_topologies.txt", kBar2 + "edge 2 1 1 2\nnode 2 1 0\nnode 2 2 1\n" + kBar2, 5,
         "duplicate topology id 2 (first on line 1)"},
        {"element_topologies.txt", "topology 3 \"TRIA3\" 3 3 3 0 0 0 2 0 2 3 0\nedge 3 1 1 2\nedge 3 2 2 3\n"
                                   "edge 3 3 1 3\nface 3 1 0 1 2 3 /\n",
         5, "a face code is +1 or -1"},
        {"element_topologies.txt", "topology 3 \"TRIA3\" 3 3 3 0 0 0 2 0 2 3 0\nedge 3 1 1 2\nedge 3 2 2 3\n"
                                   "edge 3 3 1 3\nface 3 1 +1 1 2 4 /\n",
         5, "field 7 is out of range 0 to 3: 4"},
        {"element_topologies.txt", "topology 3 \"TRIA3\" 3 3 3 0 0 0 2 0 2 3 0\nedge 3 1 1 2\nedge 3 2 2 3\n"
                                   "edge 3 3 1 3\nface 3 1 +1 1 2 3 4\n",
         5, "field 8 must be / after the face's edge numbers"},
        {"element_topologies.txt", "vertex 1 1\n", 1, "unknown record vertex (topology, edge, face or node)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.message);
        TemplateCopy copy;
        copy.replace(c.file, c.content);
        // The whole message is compared, path and line included, so a change of wording in the
        // loader has to be made here too.
        EXPECT_EQ(copy.load(), copy.path(c.file) + ":" + std::to_string(c.line) + ": " + c.message);
    }
}

TEST(TemplateMalformed, ControlAttributesAreKnownAndEachGivenOnce)
{
    {
        TemplateCopy copy;
        copy.append("control.txt", "colour 5");
        // The appended line is the last one, so the number of lines is also its line number.
        EXPECT_EQ(copy.load(), copy.path("control.txt") + ":" + std::to_string(copy.lines("control.txt")) +
                                   ": unknown attribute colour");
    }
    {
        TemplateCopy copy;
        // Finds the first line that holds the name, which must be the attribute itself: a comment
        // above it with the same word would give another number than the loader reports.
        const int first = copy.lineOf("control.txt", "currentVp");
        copy.append("control.txt", "currentVp 1");
        EXPECT_EQ(copy.load(), copy.path("control.txt") + ":" + std::to_string(copy.lines("control.txt")) +
                                   ": duplicate attribute currentVp (first on line " + std::to_string(first) + ")");
    }
    {
        TemplateCopy copy;
        // The leading newline ties the match to the start of a line, so the attribute itself is
        // commented out and not a mention of it elsewhere.
        ASSERT_TRUE(copy.edit("control.txt", "\ncurrentVp", "\n# currentVp"));
        // An absent attribute has no line, so the message names only the file.
        EXPECT_EQ(copy.load(), copy.path("control.txt") + ": attribute currentVp is missing");
    }
    // References name rows that exist.
    struct Case {
        std::string from, to, message;
    };
    // The quotes are part of the searched text, so "Default" does not match the start of
    // "Default_Time_Dependent". The blanks after currentVp must be those of the shipped file, or
    // edit finds nothing and the case stops.
    const Case cases[] = {
        {"\"Brevik.Quendal\"", "\"Brevik.Nothing\"", "no analysis code \"Brevik.Nothing\""},
        {"\"Structural\"", "\"Acoustic\"", "no analysis type \"Acoustic\""},
        {"\"Default\"", "\"Nothing\"", "no load case \"Nothing\""},
        {"currentVp           1", "currentVp 2", "no viewport 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TemplateCopy copy;
        // Taken before the edit, because afterwards the text is gone and lineOf would return 0.
        const int line = copy.lineOf("control.txt", c.from);
        ASSERT_TRUE(copy.edit("control.txt", c.from, c.to));
        EXPECT_EQ(copy.load(), copy.path("control.txt") + ":" + std::to_string(line) + ": " + c.message);
    }
}

TEST(TemplateMalformed, AMissingFileIsNamed)
{
    TemplateCopy copy;
    std::remove(copy.path("groups.txt").c_str());
    const std::string error = copy.load();
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // message and leaves its ending free.
    EXPECT_EQ(error.rfind(copy.path("groups.txt") + ": cannot be read", 0), 0u) << error;
}

// A template file that is not a file is refused at once: a pipe nobody
// writes would hold the creation, a device without end would be read for ever.
TEST(TemplateMalformed, AFileThatIsNoFileIsRefusedWithoutReadingIt)
{
    // The lambdas capture nothing and so convert to plain function pointers. A failed ASSERT
    // inside one leaves only the lambda; the test then goes on to load the copy.
    const struct {
        const char* what;
        void (*make)(const std::string& path);
    } cases[] = {
        {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"a directory", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); }},
        {"a link to a device", [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemplateCopy copy;
        // The regular file has to go first, since mkfifo, mkdir and symlink all fail when the name
        // is taken.
        std::remove(copy.path("groups.txt").c_str());
        c.make(copy.path("groups.txt"));
        // The link case shows that what the link points to is judged, not the link. Should the
        // loader start opening such names for reading, the pipe case would hang rather than fail.
        EXPECT_EQ(copy.load(), copy.path("groups.txt") + ": is not a file");
    }
}

// --------------------------------------------------------- where it is found

TEST(TemplateDirectory, HomeTemplateFirstThenTheBuildCopy)
{
    TempDir home;
    {
        // Each setting has its own block, so that its ScopedEnv is destroyed before the next one
        // is made. Here the home directory exists but has no template directory yet, and that
        // alone must lead to the build copy.
        ScopedEnv k7("K7_HOME", home.path().c_str());
        EXPECT_EQ(templateDirectory(), std::string(F7_BUILD_DIR) + "/data/template");
    }
    const std::string dir = home.path() + "/template";
    // Made only now, because the block above needs the home without it. It stays empty: the choice
    // depends on the directory being there, not on its files.
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    {
        ScopedEnv k7("K7_HOME", home.path().c_str());
        EXPECT_EQ(templateDirectory(), dir);
    }
    {
        // Without K7_HOME the build copy is chosen, even though the home's template directory
        // exists by now.
        ScopedEnv k7("K7_HOME", nullptr);
        EXPECT_EQ(templateDirectory(), std::string(F7_BUILD_DIR) + "/data/template");
    }
}

TEST(TemplateDirectory, TheBuildCopyLoads)
{
    // Without this, a K7_HOME set where the tests run could lead to another template, and the
    // build copy would not be the one loaded.
    ScopedEnv k7("K7_HOME", nullptr);
    TemplateDescription d;
    std::string error;
    ASSERT_TRUE(loadTemplateDescription(templateDirectory(), d, error)) << error;
    EXPECT_EQ(d.topologies.size(), 40u);
}
