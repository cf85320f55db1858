// Target types of application regions: the parsed names, their database
// type codes and the FEM types geometry resolves to, alone and through a
// Load/BC type's region in the database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/template/template_description.h"
#include "femeval/target_types.h"
#include "regions/posted_messages.h"
#include "regions/region_fixture.h"

namespace {

// Checks how target type names turn into database type codes, and how those codes lead to the FEM
// types that geometry resolves to. A name is parsed into flags with sub-kinds, a dimension and a
// FEM mark; each flag and sub-kind pair selects one code. The tests follow this chain step by
// step, then apply the parser to the names held in the template, and finally query a Load/BC type
// in a database. Two helpers wrap the calls that return arrays, so that whole lists can be
// compared, order included.
std::vector<int32_t> dbTypesOf(const char* name) {
  int32_t count = -1, types[8] = {};
  EXPECT_EQ(LbcFemTargetDbTypes(name, &count, types), 0) << name;
  // The count is clamped at zero because a negative one would give an invalid range; a failed call
  // that leaves -1 then yields an empty list.
  return std::vector<int32_t>(types, types + std::max(count, 0));
}

std::vector<int32_t> femTypesOf(const char* geoName, const std::vector<int32_t>& dbTypes) {
  // One result per code given, at the same index; an entry still at -1 was not written.
  std::vector<int32_t> fem(dbTypes.size(), -1);
  EXPECT_EQ(LbcGeoTargetFemTypes(geoName, static_cast<int32_t>(dbTypes.size()), dbTypes.data(), fem.data()), 0);
  return fem;
}

TEST(TargetTypeNames, NamesGiveTheirDatabaseTypesInEntryAndSubKindOrder) {
  struct Case {
    const char* name;
    std::vector<int32_t> types;
  };
  // Order is part of the check: FEM_SHELL_BNDRY and ELEM_EDGE_2D give the same two codes, but in
  // opposite order.
  const Case cases[] = {
      {"GEO_NODAL", {1, 2, 3, 4}},     {"FEM_NODAL", {123}},        {"GEO_SHELL_BNDRY", {3, 149}},
      {"SURFACE_EDGE", {149}},         {"FEM_SHELL_BNDRY", {124, 154}}, {"ELEM_EDGE_2D", {154, 124}},
      {"GEO_SOLID_BNDRY", {146}},      {"FEM_SOLID_BNDRY", {153}},  {"ZERODELEM", {124}},
  };
  for (const Case& c : cases) EXPECT_EQ(dbTypesOf(c.name), c.types) << c.name;
}

TEST(TargetTypeNames, TheParserGivesFlagsSubKindsDimensionAndTheFemMark) {
  const char name[] = "SURFACE_EDGE        ";  // blank-padded
  // The length includes the padding: 12 characters and 8 blanks. This entry point takes a length,
  // while the lower-case one used below takes a terminated string.
  const int32_t length = 20;
  int32_t n = 0, flags[4], counts[4], kinds[16], dim = -1, fem = -1;
  ASSERT_EQ(LBC_TARGET_TYPE_FLAGS(name, &length, &n, flags, counts, kinds, &dim, &fem), 0);
  EXPECT_EQ(n, 1);
  // Flag 8 with sub-kind 5 is the pair that stands for code 149, the type SURFACE_EDGE is expected
  // to give.
  EXPECT_EQ(flags[0], 8);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(kinds[0], 5);
  EXPECT_EQ(dim, 0);
  EXPECT_EQ(fem, 0);
  ASSERT_EQ(lbc_target_type_flags("FEM_SOLID_BNDRY", &n, flags, counts, kinds, &dim, &fem), 0);
  EXPECT_EQ(flags[0], 1024);
  EXPECT_EQ(kinds[0], 17);
  EXPECT_EQ(dim, 3);
  EXPECT_EQ(fem, 1);
}

TEST(TargetTypeNames, AnUnknownNameIsReportedWithItsText) {
  f7test::PostedMessages posted;
  // The outputs start at 7 so that the zeros checked after the failure must have been written by
  // the call.
  int32_t n = 7, flags[4], counts[4], kinds[16], dim = 7, fem = 7;
  EXPECT_EQ(lbc_target_type_flags("GEO_NODE", &n, flags, counts, kinds, &dim, &fem), -1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(fem, 0);
  ASSERT_EQ(posted.all().size(), 1u);
  EXPECT_EQ(posted.all()[0].code, 26002120);
  EXPECT_EQ(posted.all()[0].type, 4);
  EXPECT_EQ(posted.all()[0].text, "Unknown target type GEO_NODE");
  int32_t count = 5, types[8];
  EXPECT_EQ(LbcFemTargetDbTypes("", &count, types), -1);
  EXPECT_EQ(count, 0);
}

TEST(TargetTypeNames, GeometryResolvesToTheFemTypesOfItsName) {
  // Several geometry codes may share one FEM type, and the result still has an entry for each of
  // them.
  EXPECT_EQ(femTypesOf("GEO_NODAL", {1, 2, 3, 4}), (std::vector<int32_t>{123, 123, 123, 123}));
  EXPECT_EQ(femTypesOf("GEO_SHELL_BNDRY", {3, 149}), (std::vector<int32_t>{124, 154}));
  EXPECT_EQ(femTypesOf("GEO_SOLID_BNDRY", {146}), (std::vector<int32_t>{153}));
  EXPECT_EQ(femTypesOf("GEO_BEAM", {2}), (std::vector<int32_t>{124}));
  // Outside the list (a FEM name given as geometry): no usable type.
  EXPECT_EQ(femTypesOf("FEM_NODAL", {123}), (std::vector<int32_t>{0}));
}

TEST(TargetTypeCodes, FlagsAndSubKindsGiveDatabaseCodes) {
  struct Case {
    int32_t flag, subKind, code;
  };
  // The sub-kind can change the result for the same flag: 8 gives 149 with sub-kind 5 but 2 with
  // sub-kind 0. The last row has no code, so the starting -9 must survive.
  const Case cases[] = {{4, 5, 1},       {8, 5, 149},      {8, 0, 2},       {16, 7, 146},
                        {16, 5, 3},      {32, 7, 4},       {512, 18, 123},  {1024, 17, 153},
                        {1024, 18, 154}, {1024, 0, 124},   {64, 0, -9}};
  for (const Case& c : cases) {
    int32_t code = -9;
    LBC_TARGET_DB_TYPE(&c.flag, &c.subKind, &code);
    EXPECT_EQ(code, c.code) << c.flag << " " << c.subKind;
  }
}

TEST(TargetTypeCodes, CodesFoldToTheirBaseKinds) {
  const int32_t codes[] = {1, 2, 3, 149, 4, 146, 123, 124, 153, 157, 148, 999};
  // Codes 3 and 149 fold to 3, 4 and 146 to 4, and 124, 153 and 157 to 124. The last two have no
  // base kind and read -1, while the status stays 0.
  const int32_t expected[] = {1, 2, 3, 3, 4, 4, 123, 124, 124, 124, -1, -1};
  int32_t base[12], status = -1;
  std::fill(std::begin(base), std::end(base), -1);
  const int32_t n = 12;
  LBC_BASE_DB_TYPE(&n, codes, base, &status);
  EXPECT_EQ(status, 0);
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(base[i], expected[i]) << codes[i];
}

// The names a new database's Load/BC types select are all in the table: the
// geometry name of geometry, the FEM name of FEM entities of the target
// element dimension (0 for nodes).
TEST(TargetTypeNames, TheTemplatesSelectionsAreNamesOfTheTable) {
  TemplateDescription d;
  std::string error;
  ASSERT_TRUE(loadTemplateDescription(templateDirectory(), d, error)) << error;
  // An empty list would let the loop below pass without checking a single name.
  ASSERT_FALSE(d.lbcSelectDatatypes.empty());
  for (const TemplateLbcSelectDatatype& s : d.lbcSelectDatatypes) {
    SCOPED_TRACE(std::to_string(s.lbcType) + " " + std::to_string(s.category) + " " + std::to_string(s.dimension));
    int32_t n = 0, flags[4], subCounts[4], subKinds[16], dim = -1, fem = -1;
    ASSERT_EQ(lbc_target_type_flags(s.geoSelectDatatype.c_str(), &n, flags, subCounts, subKinds, &dim, &fem), 0);
    EXPECT_EQ(fem, 0) << s.geoSelectDatatype;
    ASSERT_EQ(lbc_target_type_flags(s.femSelectDatatype.c_str(), &n, flags, subCounts, subKinds, &dim, &fem), 0);
    EXPECT_EQ(fem, 1) << s.femSelectDatatype;
    EXPECT_EQ(dim, s.category == 1 ? 0 : s.dimension) << s.femSelectDatatype;
  }
}

using ValidRegionTypes = RegionDbTest;

TEST_F(ValidRegionTypes, ARegionsNamesGiveGeometryTypesThenFemTypes) {
  int32_t count = 0, db[8], fem[8];
  ASSERT_EQ(LbcValidAppRegDbTypes(0, kType, 4, 1, 1, &count, db, fem), 0);
  // Codes of the geometry name come first, then those of the FEM name; a FEM code is its own FEM
  // type, so 123 maps to 123.
  EXPECT_EQ(std::vector<int32_t>(db, db + count), (std::vector<int32_t>{1, 2, 3, 4, 123}));
  EXPECT_EQ(std::vector<int32_t>(fem, fem + count), (std::vector<int32_t>{123, 123, 123, 123, 123}));
  // The edge names stand for the shell boundaries.
  ASSERT_EQ(LbcValidAppRegDbTypes(0, kType, 4, 2, 2, &count, db, fem), 0);
  EXPECT_EQ(std::vector<int32_t>(db, db + count), (std::vector<int32_t>{3, 149, 124, 154}));
  EXPECT_EQ(std::vector<int32_t>(fem, fem + count), (std::vector<int32_t>{124, 154, 124, 154}));
  // This combination gives an error code instead of a list, so the arrays are not looked at.
  EXPECT_EQ(LbcValidAppRegDbTypes(0, kType, 4, 3, 2, &count, db, fem), 13000101);
}

}  // namespace
