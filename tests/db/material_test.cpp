// Material rows: creation and ids, lookups by name and id, attributes,
// modification, counts by kind and the material list cursor.
#include <cstring>
#include <string>

#include "db/fa/fa_status.h"
#include "db/fa/mp/material_prop_values.h"
#include "material_fixture.h"

namespace {

using MaterialTest = MaterialDbTest;

// A new id is the largest stored id plus one, not a row count or the first gap. With 1 and 2
// stored, removing 1 leaves 2 as the largest, so copper gets 3. Removing that 3 makes 2 the
// largest again, so brass also gets 3: the id of a removed last row comes back, while a gap lower
// down stays open.
TEST_F(MaterialTest, IdsAreTheLargestPlusOne) {
  EXPECT_EQ(material("steel"), 1);
  EXPECT_EQ(material("aluminium"), 2);
  KdbRef<Material> m;
  ASSERT_EQ(Material::lookup(m, 1, Db::m_current), KdbResult::Success);
  ASSERT_EQ(m.remove(), KdbResult::Success);
  EXPECT_EQ(material("copper"), 3);
  KdbRef<Material> last;
  ASSERT_EQ(Material::lookup(last, 3, Db::m_current), KdbResult::Success);
  ASSERT_EQ(last.remove(), KdbResult::Success);
  EXPECT_EQ(material("brass"), 3);
}

TEST_F(MaterialTest, ADuplicateNameGives13000004WithTheOutIdSet) {
  material("steel");
  int32_t id = 0;
  // The out id is filled before the insert is refused: it holds 1 + 1 = 2, the id the row would
  // have had. A caller must therefore go by the status, since a set id does not prove that a row
  // exists.
  EXPECT_EQ(DbFCreateMaterial("steel", "again", 2, 2, 2, 0, &id), kDbStatusDuplicateKey);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(rows(Material::entity), 1);
  int32_t category = 0;
  // The refused call passed category 2, so reading 1 here shows that the stored row was not
  // overwritten.
  EXPECT_EQ(DbFGetMaterialAttribute(1, kMaterialKindCategory, &category), 0);
  EXPECT_EQ(category, 1);
  EXPECT_TRUE(messages().empty());
}

TEST_F(MaterialTest, AnUnknownCodeIsAnErrorAndWritesNoId) {
  struct Case {
    int32_t linearity, directionality;
  } cases[] = {{9, 1}, {1, 9}};
  // Each case has one bad code, first the linearity and then the directionality, so both checks
  // are proved separately. The -7 survives because the codes are checked before an id is handed
  // out, unlike the duplicate name above.
  for (const Case& c : cases) {
    int32_t id = -7;
    EXPECT_EQ(DbFCreateMaterial("odd", "", 1, c.linearity, c.directionality, 0, &id), kMaterialUnknownCode);
    EXPECT_EQ(id, -7);
  }
  EXPECT_EQ(rows(Material::entity), 0);
  EXPECT_TRUE(messages().empty());
}

TEST_F(MaterialTest, AnEngineFailureOfTheInsertIsReportedAndFlagged) {
  int32_t id = 0;
  // The fault is armed just before the call, so that it hits the insert of this material. A
  // duplicate name stays silent, but an engine error must leave one message and raise the error
  // flag.
  KdbFaultInjector::failNext(KdbResult::EngineError, "insert");
  EXPECT_EQ(DbFCreateMaterial("steel", "", 1, 1, 1, 0, &id), kDbStatusEngineError);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAbort during insert - material table (DbFCreateMaterial). Occurred in file DbMaterial"),
            std::string::npos);
  EXPECT_TRUE(DbErrorFlagIsSet());
}

TEST_F(MaterialTest, LookupsByNameAndId) {
  material("steel");
  int32_t found = 0;
  EXPECT_EQ(DbFGetMaterialIdFromName("steel", &found), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(DbFGetMaterialIdFromName("none", &found), kDbMaterialNotFound);
  char name[kMaterialNameBuffer] = "unchanged";
  // A miss leaves the caller's buffer as it was, so old text in it can be mistaken for a name
  // unless the status is checked.
  EXPECT_EQ(DbGetMaterialNameById(9, name), kDbMaterialNotFound);
  EXPECT_STREQ(name, "unchanged");
  EXPECT_EQ(DbGetMaterialNameById(1, name), 0);
  EXPECT_STREQ(name, "steel");
}

TEST_F(MaterialTest, ANameIsLookedUpByItsFirst31Characters) {
  int32_t id = 0;
  const std::string stored(31, 'n');
  ASSERT_EQ(DbFCreateMaterial(stored.c_str(), "", 1, 1, 1, 0, &id), 0);
  int32_t found = 0;
  // The name asked for has 31 + 9 = 40 characters and still finds the stored 31. Names that differ
  // only after character 31 are the same name to this lookup.
  EXPECT_EQ(DbFGetMaterialIdFromName((stored + "123456789").c_str(), &found), 0);
  EXPECT_EQ(found, id);
}

TEST_F(MaterialTest, AllAttributesWithCutBuffersAndTheValuesFlag) {
  int32_t id = 0;
  ASSERT_EQ(DbFCreateMaterial("carbon fibre", "woven cloth", 6, 2, 5, 3, &id), 0);
  char name[8], description[32];
  int32_t category, linearity, directionality, type, hasValues = -1;
  ASSERT_EQ(DbFGetMaterial(id, 8, name, &category, &linearity, &directionality, 32, description, &type, &hasValues),
            0);
  // A buffer size of 8 leaves room for 7 characters and the terminator, so the cut falls just
  // after the space. The cut is not an error: the status is still 0.
  EXPECT_STREQ(name, "carbon ");
  EXPECT_STREQ(description, "woven cloth");
  EXPECT_EQ(category, 6);
  EXPECT_EQ(linearity, 2);
  EXPECT_EQ(directionality, 5);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(hasValues, 0);
  const int32_t word = 2, field = 0;
  const float value = 2.1e11f;
  // One property value is enough to turn the flag from 0 to 1; the material row itself is not
  // touched in between.
  ASSERT_EQ(DbCreateMaterialPropValue(id, &word, &field, &value, 1), 0);
  ASSERT_EQ(DbFGetMaterial(id, 8, name, &category, &linearity, &directionality, 32, description, &type, &hasValues),
            0);
  EXPECT_EQ(hasValues, 1);
  EXPECT_EQ(DbFGetMaterial(id + 1, 8, name, &category, &linearity, &directionality, 32, description, &type,
                           &hasValues),
            kDbMaterialNotFound);
}

TEST_F(MaterialTest, AttributeByKind) {
  int32_t id = 0;
  ASSERT_EQ(DbFCreateMaterial("m", "", 4, 2, 5, 7, &id), 0);
  struct Case {
    int32_t id, kind, expected;
  } cases[] = {{id, 0, 4}, {id, 1, 2}, {id, 2, 5}, {id, 3, 7}, {id, 4, -9999}, {id, -1, -9999}, {id + 1, 0, -9999}};
  for (const Case& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(DbFGetMaterialAttribute(c.id, c.kind, &v), 0);
    EXPECT_EQ(v, c.expected) << c.kind;
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(MaterialTest, ModifyRewritesAllButIdAndName) {
  const int32_t id = material("steel");
  EXPECT_EQ(DbFModifyMaterial(id, "rolled", 6, 2, 5, 1), 0);
  int32_t v = 0;
  DbFGetMaterialAttribute(id, kMaterialKindDirectionality, &v);
  EXPECT_EQ(v, 5);
  DbFGetMaterialAttribute(id, kMaterialKindType, &v);
  EXPECT_EQ(v, 1);
  // An unknown linearity code gives the same status as a missing id, so the two cannot be told
  // apart by the caller. The refused call writes nothing: the linearity read below is still the 2
  // of the first change.
  EXPECT_EQ(DbFModifyMaterial(id, "x", 1, 9, 1, 1), kDbMaterialNotFound);
  EXPECT_EQ(DbFModifyMaterial(id + 5, "x", 1, 1, 1, 1), kDbMaterialNotFound);
  DbFGetMaterialAttribute(id, kMaterialKindLinearity, &v);
  EXPECT_EQ(v, 2);
}

TEST_F(MaterialTest, CountsByKind) {
  int32_t id = 0;
  ASSERT_EQ(DbFCreateMaterial("a", "", 6, 1, 5, 1, &id), 0);
  ASSERT_EQ(DbFCreateMaterial("b", "", 6, 2, 5, 2, &id), 0);
  ASSERT_EQ(DbFCreateMaterial("c", "", 1, 2, 1, 2, &id), 0);
  struct Case {
    int32_t kind, value, expected;
  } cases[] = {{0, 6, 2}, {0, 3, 0}, {1, 2, 2}, {1, 9, 0}, {2, 5, 2}, {3, 2, 2}, {7, 1, 0}};
  for (const Case& c : cases) {
    int32_t n = -1;
    EXPECT_EQ(DbFCountMaterials(c.kind, c.value, &n), 0);
    EXPECT_EQ(n, c.expected) << c.kind << " " << c.value;
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(MaterialTest, TheListCursorOpensWalksAndCloses) {
  char name[kMaterialNameBuffer];
  int32_t id, category, linearity, directionality, type;
  EXPECT_EQ(DbFNextMaterial(name, &id, &category, &linearity, &directionality, &type), kDbCursorNotOpen);
  material("first");
  material("second");
  ASSERT_EQ(DbFOpenMaterialList(), 0);
  ASSERT_EQ(DbFNextMaterial(name, &id, &category, &linearity, &directionality, &type), 0);
  EXPECT_STREQ(name, "first");
  // Opening again restarts the walk.
  ASSERT_EQ(DbFOpenMaterialList(), 0);
  ASSERT_EQ(DbFNextMaterial(name, &id, &category, &linearity, &directionality, &type), 0);
  EXPECT_EQ(id, 1);
  ASSERT_EQ(DbFNextMaterial(name, &id, &category, &linearity, &directionality, &type), 0);
  EXPECT_STREQ(name, "second");
  EXPECT_EQ(id, 2);
  // Reaching the end closes the cursor as well, so kDbNoMoreRows is reported once and the next
  // call finds no open list. Another walk has to start with DbFOpenMaterialList.
  EXPECT_EQ(DbFNextMaterial(name, &id, &category, &linearity, &directionality, &type), kDbNoMoreRows);
  EXPECT_EQ(DbFNextMaterial(name, &id, &category, &linearity, &directionality, &type), kDbCursorNotOpen);
  EXPECT_TRUE(messages().empty());
}

TEST_F(MaterialTest, TheListOfNoMaterialEndsAtOnce) {
  char name[kMaterialNameBuffer];
  int32_t id, category, linearity, directionality, type;
  // Opening succeeds even without rows; the empty list shows up at the first step of the walk.
  ASSERT_EQ(DbFOpenMaterialList(), 0);
  EXPECT_EQ(DbFNextMaterial(name, &id, &category, &linearity, &directionality, &type), kDbNoMoreRows);
}

}  // namespace
