// Element type names of the deck and the shapes they map to.
#include "deck_reader/element_types.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using deck::ShapeOfElementType;

// What one type name should map to. Linear and quadratic forms share a shape and differ in nodes:
// C3D4 and C3D10 are both shape 5, with 4 and 10 nodes. The shell flag cannot be derived from
// dimension, since CPS4R and S4R are both two-dimensional and only S4R has it set.
struct TypeCase
{
    const char* type;
    unsigned shape;
    int nodes;
    int dimension;
    bool shell;
};

TEST(ElementTypesTest, TypesMapToShapeAndNodeCount)
{
    // Trailing letters such as R, I, H and M leave the result as it is, alone or combined: C3D20,
    // C3D20R and C3D20RH give the same row.
    const TypeCase cases[] = {
        {"C3D8", 8, 8, 3, false},   {"C3D8R", 8, 8, 3, false},  {"C3D8I", 8, 8, 3, false},
        {"C3D20", 8, 20, 3, false}, {"C3D20R", 8, 20, 3, false}, {"C3D20RH", 8, 20, 3, false},
        {"C3D4", 5, 4, 3, false},   {"C3D10", 5, 10, 3, false}, {"C3D10M", 5, 10, 3, false},
        {"C3D6", 7, 6, 3, false},   {"C3D15", 7, 15, 3, false}, {"S4", 4, 4, 2, true},
        {"S4R", 4, 4, 2, true},     {"S3", 3, 3, 2, true},      {"S8R", 4, 8, 2, true},
        {"S6", 3, 6, 2, true},      {"CPS3", 3, 3, 2, false},   {"CPS4R", 4, 4, 2, false},
        {"CPS6", 3, 6, 2, false},   {"CPS8", 4, 8, 2, false},   {"CPE3", 3, 3, 2, false},
        {"CPE4H", 4, 4, 2, false},  {"CPE6", 3, 6, 2, false},   {"CPE8R", 4, 8, 2, false},
        {"B31", 2, 2, 1, false},    {"B32", 2, 3, 1, false},    {"T3D2", 2, 2, 1, false},
        {"T3D3", 2, 3, 1, false},
        // Made by their node count: points, bars, fluid solids, membranes.
        {"SPRING1", 1, 1, 0, false}, {"SPRINGA", 2, 2, 1, false}, {"DASHPOTA", 2, 2, 1, false},
        {"MASS", 1, 1, 0, false},    {"GAPUNI", 2, 2, 1, false},  {"DCOUP3D", 1, 1, 0, false},
        {"D", 2, 3, 1, false},       {"F3D4", 5, 4, 3, false},    {"F3D6", 7, 6, 3, false},
        {"F3D8", 8, 8, 3, false},    {"M3D3", 3, 3, 2, true},     {"M3D4R", 4, 4, 2, true},
        {"M3D6", 3, 6, 2, true},     {"M3D8", 4, 8, 2, true},     {"M3D9", 4, 9, 2, true},
        {"US3", 3, 3, 2, true},
    };
    for (const TypeCase& c : cases)
    {
        // Adds the type name to the failures below, which would otherwise not say which row they
        // came from.
        SCOPED_TRACE(c.type);
        auto shape = ShapeOfElementType(c.type);
        // Has to be fatal, as the lines below dereference the optional.
        ASSERT_TRUE(shape.has_value());
        EXPECT_EQ(shape->shape, c.shape);
        EXPECT_EQ(shape->nodes, c.nodes);
        EXPECT_EQ(shape->dimension, c.dimension);
        EXPECT_EQ(shape->shell, c.shell);
    }
}

TEST(ElementTypesTest, UnknownTypesHaveNoShape)
{
    // Near misses of known names: no node count, a count or suffix that does not exist, lower
    // case, and text that is part of a known name (SPRING) or extends one (DD). A match on a
    // prefix or without regard to case would let some of them through.
    for (const char* type : {"", "C3D", "C3D2", "C3D8X", "C3D8RHI", "S4R5", "c3d8", "SPRING", "DD", "B33"})
        EXPECT_FALSE(ShapeOfElementType(type).has_value()) << type;
}

TEST(ElementTypesTest, EveryShapeIsOneTheDatabaseTopologiesKnow)
{
    // Shape and node-count pairs of the database's element topology table.
    const std::set<std::pair<unsigned, int>> known = {
        {2, 2}, {2, 3}, {3, 3}, {3, 6}, {4, 4}, {4, 8}, {5, 4}, {5, 10}, {7, 6}, {7, 15}, {8, 8}, {8, 20}};
    // The point types (1, 1) and M3D9 (4, 9) of the first test have pairs outside this set, so
    // they cannot simply be added to the list.
    for (const char* type : {"C3D4", "C3D10", "C3D6", "C3D15", "C3D8", "C3D20", "S3", "S6", "S4",
                             "S8", "CPS3", "CPS6", "CPS4", "CPS8", "CPE3", "CPE6", "CPE4", "CPE8",
                             "CAX3", "CAX6", "CAX4", "CAX8", "B21", "B22", "B31", "B32", "T2D2",
                             "T2D3", "T3D2", "T3D3"})
    {
        auto shape = ShapeOfElementType(type);
        ASSERT_TRUE(shape.has_value()) << type;
        EXPECT_TRUE(known.count({shape->shape, shape->nodes})) << type;
    }
}

} // namespace
