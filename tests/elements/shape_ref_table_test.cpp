// The by-reference table: its runs and shared functions, every set 1 at its
// own node's record and 0 at the others, the sums to 1, and the values the
// new sets must show.

#include "feak7/elements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// Tests a flat table of shape functions that take a node record by reference. A set is a run of
// slots, given by its first slot and its length, and some runs are separated by null slots. sets()
// lists the runs with the records of their nodes, and evaluate() calls one run on one record; the
// tests check those values, the layout of the table and the data tables beside it. The last test
// loads the template description and compares its node records with the same coordinate arrays.
struct SetRow {
    const char* name;
    int first;
    int count;
    std::vector<ElemNodeCoord> records; // in node order
    bool sumsToOne = true;
};

// Copies the head of a longer array, so sets with a common node order share records: BAR2 uses the
// first two of BAR3, and HEX32 the first 32 of HEX64.
std::vector<ElemNodeCoord> leading(int first, int count)
{
    return {ElemNodeCoordTables + first, ElemNodeCoordTables + first + count};
}

ElemNodeCoord rec(float a, float b = 0, float c = 0, float d = 0)
{
    return {{a, b, c, d}};
}

std::vector<SetRow> sets()
{
    const float t = 1.0f / 3, u = 2.0f / 3;
    // Each run ends at first + count, where the next run or a null slot follows: the first TRIA9
    // run covers 34 to 42, slot 43 is null and the second starts at 44. Inserting a slot in the
    // table shifts every later number here and in the tests that name slots directly.
    return {
        {"BAR2", 0, 2, leading(ELEM_COORDS_BAR3, 2)},
        {"BAR3", 2, 3, leading(ELEM_COORDS_BAR3, 3)},
        {"BAR4", 5, 4, leading(ELEM_COORDS_BAR4, 4)},
        {"TRIA3", 9, 3, leading(ELEM_COORDS_TRIA4, 3)},
        {"TRIA4", 12, 4, leading(ELEM_COORDS_TRIA4, 4)},
        {"TRIA6", 16, 6, leading(ELEM_COORDS_TRIA7, 6)},
        {"TRIA7", 22, 7, leading(ELEM_COORDS_TRIA7, 7)},
        {"QUAD5", 29, 5, leading(ELEM_COORDS_QUAD5, 5)},
        {"TRIA9 first", 34, 9, leading(ELEM_COORDS_TRIA13, 9)},
        {"TRIA9 second", 44, 9, leading(ELEM_COORDS_TRIA13, 9)},
        {"ten-node triangle", 54, 10,
         {rec(1, 0, 0), rec(u, t, 0), rec(t, u, 0), rec(0, 1, 0), rec(0, u, t), rec(0, t, u), rec(0, 0, 1),
          rec(t, 0, u), rec(u, 0, t), rec(t, t, t)}},
        {"TRIA13", 64, 13, leading(ELEM_COORDS_TRIA13, 13)},
        {"QUAD4", 77, 4, leading(ELEM_COORDS_QUAD5, 4)},
        {"QUAD8", 82, 8, leading(ELEM_COORDS_QUAD9, 8)},
        {"QUAD9", 90, 9, leading(ELEM_COORDS_QUAD9, 9)},
        {"QUAD12", 100, 12, leading(ELEM_COORDS_QUAD16, 12)},
        {"QUAD16", 112, 16, leading(ELEM_COORDS_QUAD16, 16)},
        {"TET4", 128, 4, leading(ELEM_COORDS_TET5, 4)},
        {"TET10", 132, 10, leading(ELEM_COORDS_TET11, 10)},
        {"TET16 first", 142, 16, leading(ELEM_COORDS_TET20, 16)},
        {"TET16 second", 158, 16, leading(ELEM_COORDS_TET20, 16)},
        {"WEDGE6", 174, 6, leading(ELEM_COORDS_WEDGE7, 6)},
        {"WEDGE15", 180, 15, leading(ELEM_COORDS_WEDGE18, 15)},
        {"eighteen-node wedge", 196, 18, leading(ELEM_COORDS_WEDGE18, 18)},
        {"WEDGE24", 214, 24, leading(ELEM_COORDS_WEDGE40, 24)},
        {"HEX8", 238, 8, leading(ELEM_COORDS_HEX9, 8)},
        {"HEX9", 246, 9, leading(ELEM_COORDS_HEX9, 9)},
        {"HEX20", 256, 20, leading(ELEM_COORDS_HEX21, 20)},
        {"HEX21", 276, 21, leading(ELEM_COORDS_HEX21, 21)},
        {"HEX26", 298, 26, leading(ELEM_COORDS_HEX26, 26), false},
        {"HEX27", 324, 27, leading(ELEM_COORDS_HEX27, 27)},
        {"HEX32", 352, 32, leading(ELEM_COORDS_HEX64, 32)},
        {"HEX64", 384, 64, leading(ELEM_COORDS_HEX64, 64)},
        {"BAR2 run 9", 448, 2, leading(ELEM_COORDS_BAR3, 2)},
        {"BAR3 along", 450, 3, {rec(0), rec(0.5f), rec(1)}},
        {"BAR4 along", 453, 4, {rec(0), rec(t), rec(u), rec(1)}},
    };
}

// Value k belongs to slot first + k. The run must not include a null slot or the end marker, since
// each entry is called unchecked.
std::vector<float> evaluate(int first, int count, const ElemNodeCoord& point)
{
    std::vector<float> values;
    for (int k = 0; k < count; ++k)
        values.push_back(ElemShapeFuncRefTable[first + k](&point));
    return values;
}

TEST(ShapeRefTable, WalkMeetsEightNullSlotsThenTheEndMarker)
{
    std::vector<int> nulls;
    std::set<ElemShapeFuncRef> distinct;
    int entries = 0, slot = 0;
    // Null slots do not end the table; only the marker does. It is compared as a number because it
    // is not a function that could be called.
    for (; reinterpret_cast<uintptr_t>(ElemShapeFuncRefTable[slot]) != ELEM_SHAPE_FUNC_REF_END; ++slot) {
        if (ElemShapeFuncRefTable[slot] == nullptr)
            nulls.push_back(slot);
        else {
            ++entries;
            distinct.insert(ElemShapeFuncRefTable[slot]);
        }
    }
    EXPECT_EQ(nulls, (std::vector<int>{43, 53, 81, 99, 195, 255, 297, 351}));
    EXPECT_EQ(slot, 457);
    // The 457 slots are 449 functions and 8 nulls. With 430 distinct functions, 19 entries repeat
    // one found elsewhere in the table.
    EXPECT_EQ(entries, 449);
    EXPECT_EQ(distinct.size(), 430u);
}

TEST(ShapeRefTable, SharedFormulasHoldOneFunction)
{
    // Compares pointers, not values: two separate functions with the same formula would fail here.
    const ElemShapeFuncRef* s = ElemShapeFuncRefTable;
    EXPECT_EQ(s[1], s[9]);    // field 1: BAR2 node 2 and TRIA3 node 1
    EXPECT_EQ(s[1], s[128]);  // TET4 node 1
    EXPECT_EQ(s[1], s[449]);  // run-9 BAR2 node 2
    EXPECT_EQ(s[0], s[448]);  // 1 - field 1
    EXPECT_EQ(s[10], s[129]); // field 2
    EXPECT_EQ(s[254], s[344]); // B8: HEX9 node 9, HEX27 node 21
    EXPECT_EQ(s[15], s[28]);  // B3: TRIA4 node 4, TRIA7 node 7
    EXPECT_EQ(s[15], s[63]);  // ten-node triangle node 10
}

TEST(ShapeRefTable, EverySetIsOneAtItsOwnNodeAndSumsToOne)
{
    for (const SetRow& row : sets()) {
        // The records and the run length are entered separately in sets(), so they are checked
        // before k indexes the records.
        ASSERT_EQ(row.records.size(), static_cast<size_t>(row.count)) << row.name;
        for (int k = 0; k < row.count; ++k) {
            const std::vector<float> v = evaluate(row.first, row.count, row.records[k]);
            double sum = 0.0;
            for (int j = 0; j < row.count; ++j) {
                EXPECT_NEAR(v[j], j == k ? 1.0 : 0.0, 2e-5) << row.name << " node " << j + 1 << " at " << k + 1;
                sum += v[j];
            }
            // HEX26 is left out by its flag, although at its own nodes one function is 1 and the
            // others 0; its surplus appears only away from them.
            if (row.sumsToOne) {
                EXPECT_NEAR(sum, 1.0, 2e-5) << row.name;
            }
        }
    }
    // Inside the shapes, where the area or volume coordinates sum to one.
    const ElemNodeCoord inside = rec(0.2f, 0.3f, 0.5f, 0.7f), insideTet = rec(0.1f, 0.2f, 0.3f, 0.4f);
    // The general point has 0.2 + 0.3 + 0.5 = 1 for triangles and wedges, with 0.7 in the fourth
    // field. Tetrahedra need all four fields to sum to 1, so they get 0.1 + 0.2 + 0.3 + 0.4.
    for (const SetRow& row : sets()) {
        if (!row.sumsToOne)
            continue;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test on the set's name.
        const bool tet = std::string(row.name).rfind("TET", 0) == 0;
        double sum = 0.0;
        for (float v : evaluate(row.first, row.count, tet ? insideTet : inside))
            sum += v;
        EXPECT_NEAR(sum, 1.0, 2e-5) << row.name;
    }
}

TEST(ShapeRefTable, Hex26KeepsItsBubbleSum)
{
    const ElemNodeCoord p = rec(0.5f, 0.5f, 0.5f);
    double sum = 0.0;
    for (float v : evaluate(298, 26, p))
        sum += v;
    EXPECT_NEAR(sum, 4.0, 1e-5); // 1 + 3 B8, B8 = 1 at the centre
}

TEST(ShapeRefTable, Tria9SetsShareTheBubbleAtTheCentroid)
{
    const float t = 1.0f / 3;
    const ElemNodeCoord centroid = rec(t, t, t);
    const std::vector<float> first = evaluate(34, 9, centroid), second = evaluate(44, 9, centroid);
    for (int k = 0; k < 9; ++k) {
        // Both sets still sum to 1 here: nine times 1/9 in the first, and 3 * (-1/6) + 6 * 0.25 =
        // -0.5 + 1.5 in the second.
        EXPECT_NEAR(first[k], 1.0 / 9, 1e-6);
        EXPECT_NEAR(second[k], k < 3 ? -1.0 / 6 : 0.25, 1e-6);
    }
    // The centroid table's triangle leaves L3 at 0: the sets read it as given.
    const ElemNodeCoord& table = ElemShapeCentroidTable[1];
    const ElemNodeCoord flat = rec(t, t, 0);
    EXPECT_EQ(table.field[2], 0.0f);
    EXPECT_EQ(evaluate(34, 9, table), evaluate(34, 9, flat));
    EXPECT_EQ(evaluate(44, 9, table), evaluate(44, 9, flat));
    // If the functions worked out the third coordinate as 1 minus the other two, this record would
    // give the centroid values after all and the check would fail.
    EXPECT_NE(evaluate(34, 9, table), first);
}

TEST(ShapeRefTable, WedgesReadFieldThreeOnlyInWedge24)
{
    // The two records differ only in field 3, 0.5 against 0.9, so any difference in the results
    // comes from reading that field. Unread, it leaves the arithmetic identical, and exact
    // comparison is right.
    const ElemNodeCoord a = rec(0.2f, 0.3f, 0.5f, 0.6f), b = rec(0.2f, 0.3f, 0.9f, 0.6f);
    for (const auto& [first, count] : std::vector<std::pair<int, int>>{{174, 6}, {180, 15}, {196, 18}})
        EXPECT_EQ(evaluate(first, count, a), evaluate(first, count, b)) << first;
    EXPECT_NE(evaluate(214, 24, a), evaluate(214, 24, b));
}

TEST(ShapeRefTable, Hex32AtItsEdgeNode)
{
    // The point is node 9, so only the function in slot 360 (352 + 8) is 1. One third is not exact
    // in a float, hence the tolerance.
    const std::vector<float> v = evaluate(352, 32, rec(1.0f / 3, 0, 0));
    for (int k = 0; k < 32; ++k)
        EXPECT_NEAR(v[k], k == 8 ? 1.0 : 0.0, 1e-6) << k + 1;
}

TEST(ShapeRefTable, DataAfterTheArrays)
{
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(ElemSequenceRecords[k].field[0], static_cast<float>(k + 1));
        EXPECT_EQ(ElemSequenceRecords[k].field[1], 0.0f);
    }
    // The 32 numbered records are followed by one of zeros.
    for (float f : ElemSequenceRecords[32].field)
        EXPECT_EQ(f, 0.0f);
    // Each mask has one bit set, the lowest first: byte mask 7 is 128 and word mask 11 is 2048.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(ElemBitMaskTables.byteMasks[k], 1u << k);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(ElemBitMaskTables.wordMasks[k], 1u << k);
    EXPECT_EQ(ElemShapeCentroidTable[3].field[3], 0.25f);
    EXPECT_EQ(ElemShapeCentroidTable[5].field[3], 0.5f);
}

} // namespace

#include "db/template/template_description.h"

#include <map>

namespace {

// The template's node records are the arrays' records; the sets the by-value
// selector refuses are the unit vector at the template's own nodes.
TEST(ShapeRefTable, TemplateRecordsAreTheArrays)
{
    TemplateDescription description;
    std::string error;
    ASSERT_TRUE(loadTemplateDescription(F7_SOURCE_DIR "/data/template", description, error)) << error;
    // Each name leads to the index of its first record. Several topologies share an array and use
    // its leading records, as QUAD4 does with QUAD5.
    const std::map<std::string, int> arrays = {
        {"BAR2", ELEM_COORDS_BAR3},     {"BAR3", ELEM_COORDS_BAR3},       {"BAR4", ELEM_COORDS_BAR4},
        {"TRIA3", ELEM_COORDS_TRIA4},   {"TRIA4", ELEM_COORDS_TRIA4},     {"TRIA6", ELEM_COORDS_TRIA7},
        {"TRIA7", ELEM_COORDS_TRIA7},   {"TRIA9", ELEM_COORDS_TRIA13},    {"TRIA13", ELEM_COORDS_TRIA13},
        {"QUAD4", ELEM_COORDS_QUAD5},   {"QUAD5", ELEM_COORDS_QUAD5},     {"QUAD8", ELEM_COORDS_QUAD9},
        {"QUAD9", ELEM_COORDS_QUAD9},   {"QUAD12", ELEM_COORDS_QUAD16},   {"QUAD16", ELEM_COORDS_QUAD16},
        {"TET4", ELEM_COORDS_TET5},     {"TET5", ELEM_COORDS_TET5},       {"TET10", ELEM_COORDS_TET11},
        {"TET11", ELEM_COORDS_TET11},   {"TET14", ELEM_COORDS_TET14},     {"TET15", ELEM_COORDS_TET15},
        {"TET16", ELEM_COORDS_TET20},   {"TET40", ELEM_COORDS_TET40},     {"WEDGE6", ELEM_COORDS_WEDGE7},
        {"WEDGE7", ELEM_COORDS_WEDGE7}, {"WEDGE15", ELEM_COORDS_WEDGE18}, {"WEDGE16", ELEM_COORDS_WEDGE16},
        {"WEDGE21", ELEM_COORDS_WEDGE21}, {"WEDGE24", ELEM_COORDS_WEDGE40}, {"WEDGE52", ELEM_COORDS_WEDGE52},
        {"HEX8", ELEM_COORDS_HEX9},     {"HEX9", ELEM_COORDS_HEX9},       {"HEX20", ELEM_COORDS_HEX21},
        {"HEX21", ELEM_COORDS_HEX21},   {"HEX26", ELEM_COORDS_HEX26},     {"HEX27", ELEM_COORDS_HEX27},
        {"HEX32", ELEM_COORDS_HEX64},   {"HEX64", ELEM_COORDS_HEX64}};
    int compared = 0;
    for (const TemplateTopology& t : description.topologies) {
        // A template topology without an entry in the map is skipped, so adding one to the
        // template does not fail the test, but does not check it either.
        const auto found = arrays.find(t.name);
        if (found == arrays.end())
            continue;
        ++compared;
        // Template nodes count from 1 and array records from 0, so node p is at found->second + p
        // - 1.
        for (int32_t p = 1; p <= t.nodeCount; ++p) {
            const std::vector<double> r = t.naturalRecord(p);
            for (int f = 0; f < 4; ++f)
                EXPECT_NEAR(r[f], ElemNodeCoordTables[found->second + p - 1].field[f], 1e-6)
                    << t.name << " node " << p << " field " << f + 1;
        }
    }
    // Guards against passing without having compared anything, for instance if no topology name
    // matched the map.
    EXPECT_GT(compared, 0);
    // These runs repeat the slots and counts given in sets() and have to change with them. TET16
    // is tried on the first of its two runs only.
    const std::map<std::string, std::pair<int, int>> refused = {
        {"TET16", {142, 16}}, {"WEDGE24", {214, 24}}, {"HEX32", {352, 32}}};
    for (const auto& [name, set] : refused) {
        const TemplateTopology* t = description.topologyByName(name);
        // Here too a topology the template does not hold is passed over without failing.
        if (t == nullptr)
            continue;
        for (int32_t p = 1; p <= t->nodeCount; ++p) {
            const std::vector<double> r = t->naturalRecord(p);
            // rec and evaluate are in reach because this unnamed namespace is the one above
            // reopened in the same translation unit. The template's doubles are narrowed to the
            // table's floats, which the tolerance below allows for.
            const ElemNodeCoord c = rec(float(r[0]), float(r[1]), float(r[2]), float(r[3]));
            const std::vector<float> v = evaluate(set.first, set.second, c);
            for (int k = 0; k < set.second; ++k)
                EXPECT_NEAR(v[k], k == p - 1 ? 1.0 : 0.0, 2e-5) << name << " " << p;
        }
    }
}

} // namespace
