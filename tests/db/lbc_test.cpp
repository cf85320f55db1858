// LBC rows: ids from the store's counter, attributes, readers, the evaluated
// flag and the usage lists; LBC values.
#include <cmath>
#include <cstring>

#include "db/fa/lbc/app_region_bundle.h"
#include "db/fem/node_table.h"
#include "db/util/btree_index.h"
#include "db/util/table_class.h"
#include "lbc_fixture.h"

namespace {

using LbcCreate = LbcDbTest;

// Creates LBCs and their values through the database calls and checks rows, status codes and the
// id counter of table class 13. A creation takes the id after the counter; while the counter is
// -1, the last key of the id index supplies it, and a refused creation leaves the counter alone.
// The flag tests go from a geometry entity over its usage list to the LBCs whose evaluated flag is
// cleared. The value tests write through createValue and read back record by record or in bulk.
TEST_F(LbcCreate, IdsCountFromOneInAnEmptyDatabase) {
  makeType(5, 1);
  for (int32_t expected = 1; expected <= 3; ++expected) {
    int32_t id = -7;
    ASSERT_EQ(createLbc("load", 5, &id), 0);
    EXPECT_EQ(id, expected);
  }
  EXPECT_EQ(dbTableClasses()[13].largestId, 3);
  int32_t count = 0;
  EXPECT_EQ(DbCountLbcs(&count), 0);
  EXPECT_EQ(count, 3);
  int32_t ids[4] = {9, 9, 9, 9};
  EXPECT_EQ(DbGetLbcIds(4, ids), 0);
  // Three ids are written and the unused fourth slot is set to 0, not left at 9.
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 4), (std::vector<int32_t>{1, 2, 3, 0}));
}

TEST_F(LbcCreate, AnUnknownCounterContinuesAfterTheLastIndexedId) {
  makeType(5, 1);
  const int32_t key = 41;
  const int32_t data[2] = {0, 0};
  // Only the index gets key 41; no LBC row has that id. The next id is still 41 + 1 = 42, so it
  // comes from the index and not from the rows.
  ASSERT_EQ(dbIndexInsert(dbClassIndex(13, "id"), &key, data), 0);
  int32_t id = 0;
  ASSERT_EQ(createLbc("x", 5, &id), 0);
  EXPECT_EQ(id, 42);
  ASSERT_EQ(createLbc("y", 5, &id), 0);
  EXPECT_EQ(id, 43);  // from the counter now
}

TEST_F(LbcCreate, RefusedCallsLeaveTheCounterAsItWas) {
  makeType(5, 1);
  int32_t id = -7;
  const int32_t dims[3] = {1, 1, 1};
  EXPECT_EQ(DbCreateLbc_New(nullptr, 0, 5, dims, 0, -1, 1.0, nullptr, 0, 0, 0, 0, &id), 13000242);
  EXPECT_EQ(DbCreateLbc_New("x", 0, 5, nullptr, 0, -1, 1.0, nullptr, 0, 0, 0, 0, &id), 13000242);
  EXPECT_EQ(createLbc("x", 99, &id), 13000174);  // no such type
  // Still -1, the unknown state, after a missing name, missing dimensions and an unknown type, so
  // the next good call starts at 1.
  EXPECT_EQ(dbTableClasses()[13].largestId, -1);
  ASSERT_EQ(createLbc("x", 5, &id), 0);
  EXPECT_EQ(id, 1);
}

// With the counter unknown and its index unreadable the LBC is made with id
// 0, still found by that id, and the counter stays unknown.
TEST_F(LbcCreate, AnUnreadableIndexGivesIdZeroAndLeavesTheCounterUnknown) {
  makeType(5, 1);
  DbIndexDescriptor* index = dbClassIndex(13, "id");
  ASSERT_NE(index, nullptr);
  const int32_t keyLength = index->keyLength;
  // With a key length of 0 the last id cannot be read from the index. The real length is kept
  // above and put back before the final creation.
  index->keyLength = 0;
  int32_t id = -7;
  ASSERT_EQ(createLbc("lost", 5, &id), 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(dbTableClasses()[13].largestId, -1);
  char name[kDbLbcNameLength + 1];
  ASSERT_EQ(DbGetLbcName(0, name), 0);
  EXPECT_STREQ(name, "lost");
  const float reals[3] = {1.0f, 2.0f, 3.0f};
  const int32_t none[3] = {0, 0, 0};
  // A value can be attached to id 0 like to any other LBC.
  EXPECT_EQ(DbCreateLbcInputData(0, 1, 1, 0, 0, 0, 0, "", reals, none, none, none, 0), 0);
  // The counter is still unknown, so this creation arrives at 0 again and collides with the row
  // made above.
  EXPECT_EQ(createLbc("again", 5, &id), 13000092);  // id 0 is taken now
  EXPECT_EQ(dbTableClasses()[13].largestId, -1);

  index->keyLength = keyLength;
  ASSERT_EQ(createLbc("next", 5, &id), 0);
  // With the index readable again, numbering resumes at 1 and the counter becomes known.
  EXPECT_EQ(id, 1);
  EXPECT_EQ(dbTableClasses()[13].largestId, 1);
}

TEST_F(LbcCreate, ATakenIdGivesItsStatusAndTheNextCreationTriesItAgain) {
  KdbRef<LbcType> type = makeType(5, 1);
  KdbRef<Lbc> squatter;
  // Inserted directly as a row, past the counter, so the creation below still picks 1 and runs
  // into it.
  ASSERT_EQ(Lbc::insert(squatter, 1, "squatter", type, Db::m_current), KdbResult::Success);
  int32_t id = -7;
  EXPECT_EQ(createLbc("x", 5, &id), 13000092);
  // The failed call overwrites the caller's -7 with 0, so the output is no valid id unless the
  // status is 0.
  EXPECT_EQ(id, 0);
  EXPECT_EQ(dbTableClasses()[13].largestId, -1);
  squatter.remove();
  ASSERT_EQ(createLbc("x", 5, &id), 0);
  EXPECT_EQ(id, 1);
}

TEST_F(LbcCreate, NoCurrentGroupIsReportedBeforeAnythingIsWritten) {
  makeType(5, 1);
  control().set_currentVp_null();
  DbGetGroupInfo(nullptr);
  int32_t id = -7;
  EXPECT_EQ(createLbc("x", 5, &id), 13000014);
  int32_t count = 0;
  DbCountLbcs(&count);
  // A row inserted ahead of the group check would be counted here.
  EXPECT_EQ(count, 0);
}

TEST_F(LbcCreate, ANullFrameReadsBackAsMinusOneAndTheScaleIsSinglePrecision) {
  makeType(5, 2);
  int32_t id = 0;
  ASSERT_EQ(createLbc("pressure", 5, &id, -1, 0.1), 0);
  KdbRef<Lbc> lbc = lbcRow(id);
  EXPECT_NE(lbc.cFrame_is_null(), 0);
  // 0.1 is rounded to float on the way in; widened back to double it differs from 0.1, so the
  // comparison has to go through 0.1f.
  EXPECT_EQ(lbc.scaleFactor(), static_cast<double>(0.1f));
  EXPECT_FALSE(lbc.evaluated());

  char name[kDbLbcNameLength + 1];
  int32_t category, typeId, dims[3], dynamic, frame, allFem[3], couple, order, equiv, modAcid;
  float scale;
  ASSERT_EQ(DbGetLbc_New(id, name, &category, &typeId, dims, &dynamic, &frame, &scale, allFem, &couple, &order,
                         &equiv, &modAcid),
            0);
  EXPECT_STREQ(name, "pressure");
  EXPECT_EQ(frame, -1);
  EXPECT_EQ(typeId, 5);
  EXPECT_EQ(category, 4);
  EXPECT_EQ(std::vector<int32_t>(dims, dims + 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(scale, 0.1f);
  EXPECT_EQ(couple, 1);
  EXPECT_EQ(order, 2);
  // Both regions have an empty bundle: all-FEM; no third region.
  EXPECT_EQ(std::vector<int32_t>(allFem, allFem + 3), (std::vector<int32_t>{1, 1, 0}));
}

TEST_F(LbcCreate, AGivenFrameIsStoredAndAnUnknownOneFailsAfterTheInsert) {
  makeType(5, 1);
  KdbRef<CoordinateFrame> frame;
  ASSERT_EQ(CoordinateFrame::insert(frame, 8, 8, 0, Db::m_current), KdbResult::Success);
  int32_t id = 0;
  ASSERT_EQ(createLbc("a", 5, &id, 8), 0);
  LbcRecord* rec = nullptr;
  ASSERT_EQ(DbLoadLbc(id, &rec), 0);
  EXPECT_EQ(rec->frameId, 8);

  // Frame 77 does not exist, but its lookup comes after the insert. A non-zero status here
  // therefore does not mean that nothing was written: the row stays, with a null frame.
  EXPECT_EQ(createLbc("b", 5, &id, 77), 13000056);
  EXPECT_EQ(id, 2);  // the row is in place
  KdbRef<Lbc> lbc = lbcRow(2);
  EXPECT_STREQ(lbc.name().c_str(), "b");
  EXPECT_NE(lbc.cFrame_is_null(), 0);
}

TEST_F(LbcCreate, OnlyTheFirstTwoRegionsOfTheTypeArePairedWithBundles) {
  makeType(5, 3);
  makeType(6, 0);
  int32_t three = 0, none = 0;
  ASSERT_EQ(createLbc("three", 5, &three), 0);
  ASSERT_EQ(createLbc("none", 6, &none), 0);
  KdbRef<Lbc> lbc = lbcRow(three);
  // The type has three regions but only two pairs are made; entry i of the regions goes with entry
  // i of the bundles.
  ASSERT_EQ(lbc.appRegions().count(), 2);
  ASSERT_EQ(lbc.regionBundles().count(), 2);
  EXPECT_EQ(lbc.appRegions().get(0).id(), 1);
  EXPECT_EQ(lbc.appRegions().get(1).id(), 2);
  // The engine keeps the bundle's set of LBCs.
  KdbSet<Lbc> holders = lbc.regionBundles().get(1).lbc();
  // The test only sets the link from the LBC to its bundles; the reverse set is filled without a
  // call for it.
  EXPECT_EQ(holders.count(), 1);
  // A type without regions is no error: the LBC is created with both lists empty.
  EXPECT_EQ(lbcRow(none).appRegions().count(), 0);
  EXPECT_EQ(lbcRow(none).regionBundles().count(), 0);
}

TEST_F(LbcCreate, LongNamesAreCutToTheNameBuffers) {
  makeType(5, 1);
  const std::string longName(60, 'n');
  int32_t id = 0;
  ASSERT_EQ(createLbc(longName.c_str(), 5, &id), 0);
  EXPECT_EQ(lbcRow(id).name().str(), longName);  // stored whole
  // Seven bytes more than a name with its terminator needs, filled with '#', so a write past the
  // end becomes visible.
  char name[kDbLbcNameLength + 8];
  std::memset(name, '#', sizeof name);
  ASSERT_EQ(DbGetLbcName(id, name), 0);
  EXPECT_EQ(std::string(name), longName.substr(0, kDbLbcNameLength));
  // The terminator sits at index kDbLbcNameLength; the byte after it must be untouched.
  EXPECT_EQ(name[kDbLbcNameLength + 1], '#');
  LbcRecord* rec = nullptr;
  ASSERT_EQ(DbLoadLbc(id, &rec), 0);
  EXPECT_EQ(std::string(rec->name), longName.substr(0, kDbLbcNameLength));
}

TEST_F(LbcCreate, ReadersOfAMissingLbcGiveNotFound) {
  char name[kDbLbcNameLength + 1];
  LbcRecord* rec = nullptr;
  int32_t flag = 0;
  EXPECT_EQ(DbGetLbcName(4, name), 13000213);
  EXPECT_EQ(DbLoadLbc(4, &rec), 13000213);
  // A failed load leaves no record to read, so callers must check the status or the pointer.
  EXPECT_EQ(rec, nullptr);
  EXPECT_EQ(DbLbcSetEvaluated(4, 1), 13000213);
  EXPECT_EQ(DbLbcGetEvaluated(4, &flag), 13000213);
}

using LbcEvaluated = LbcDbTest;

TEST_F(LbcEvaluated, FlagFollowsTheSetterWhileTheSettingIsOn) {
  makeType(5, 1);
  int32_t id = 0, flag = -1;
  ASSERT_EQ(createLbc("a", 5, &id), 0);
  // Any non-zero argument would do: 7 reads back as 1.
  EXPECT_EQ(DbLbcSetEvaluated(id, 7), 0);
  EXPECT_EQ(DbLbcGetEvaluated(id, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(DbLbcSetEvaluated(id, 0), 0);
  EXPECT_EQ(DbLbcGetEvaluated(id, &flag), 0);
  EXPECT_EQ(flag, 0);
}

TEST_F(LbcEvaluated, WithTheSettingOffTheFlagReadsZeroAndTheUsageListsDoNothing) {
  makeType(5, 1);
  int32_t id = 0, flag = -1;
  ASSERT_EQ(createLbc("a", 5, &id), 0);
  const int32_t kinds[] = {2}, ids[] = {40};
  ASSERT_EQ(DbCreateBulkLbcAppRegion_New(id, 1, 1, kinds, ids, nullptr), 0);
  // The argument 0 switches the setting off. It comes after the region was attached, so the LBC
  // really is on curve 40 when the build is called.
  dbLbcStateReset(0);
  DbLbcSetEvaluated(id, 1);
  EXPECT_EQ(DbLbcGetEvaluated(id, &flag), 0);
  EXPECT_EQ(flag, 0);
  DbLbcUsageCacheBuild(2, 40);
  // The setter still wrote the row, although the getter reports 0, and the build for curve 40 did
  // not clear it.
  EXPECT_TRUE(lbcRow(id).evaluated());
}

TEST_F(LbcEvaluated, AChangeOfGeometryMarksTheLbcsOnItAndTheListIsReused) {
  makeType(5, 1);
  int32_t onCurve = 0, elsewhere = 0, later = 0;
  ASSERT_EQ(createLbc("on", 5, &onCurve), 0);
  ASSERT_EQ(createLbc("off", 5, &elsewhere), 0);
  ASSERT_EQ(createLbc("later", 5, &later), 0);
  const int32_t curve[] = {2}, curveIds[] = {40}, other[] = {41};
  ASSERT_EQ(DbCreateBulkLbcAppRegion_New(onCurve, 1, 1, curve, curveIds, nullptr), 0);
  ASSERT_EQ(DbCreateBulkLbcAppRegion_New(elsewhere, 1, 1, curve, other, nullptr), 0);
  for (int32_t id : {onCurve, elsewhere, later}) DbLbcSetEvaluated(id, 1);

  // Builds the list for kind 2, id 40 and clears the flag of the LBCs on it; the one on curve 41
  // keeps its flag.
  DbLbcUsageCacheBuild(2, 40);
  EXPECT_FALSE(lbcRow(onCurve).evaluated());
  EXPECT_TRUE(lbcRow(elsewhere).evaluated());

  // The list of curve 40 stays until a creation or a reset.
  ASSERT_EQ(DbCreateBulkLbcAppRegion_New(later, 1, 1, curve, curveIds, nullptr), 0);
  DbLbcSetEvaluated(later, 1);
  DbLbcUsageCacheBuild(2, 40);
  // The second build reuses the list made before this LBC joined the curve, so its flag stays set.
  EXPECT_TRUE(lbcRow(later).evaluated());
  // Dropping the lists forces the next build to read the regions again, and that one finds the
  // later LBC.
  DbLbcUsageCacheReset();
  DbLbcUsageCacheBuild(2, 40);
  EXPECT_FALSE(lbcRow(later).evaluated());
}

TEST_F(LbcEvaluated, DetachingTheNodesOfACurveMarksTheLbcsOnTheCurve) {
  makeType(5, 1);
  int32_t id = 0;
  ASSERT_EQ(createLbc("on", 5, &id), 0);
  const int32_t curve[] = {2}, curveIds[] = {40};
  ASSERT_EQ(DbCreateBulkLbcAppRegion_New(id, 1, 1, curve, curveIds, nullptr), 0);
  DbLbcSetEvaluated(id, 1);
  // The detach marks the LBCs by itself, with no build call from the test.
  ASSERT_EQ(mDbDetachNodesFromGeometry(2, 40), 0);
  EXPECT_FALSE(lbcRow(id).evaluated());
}

using LbcValues = LbcDbTest;

// The parts of a value that the tests vary; a 0 in a field or region slot means none.
struct ValueRow {
  int32_t variable;
  int32_t fields[3];
  int32_t regions[3];
};

// Everything else is fixed: data type 2, evaluated 1, integer 42 and the reals 1.5, 2.5 and 3.5,
// which the read-back tests compare against.
int32_t createValue(int32_t lbcId, const ValueRow& v, const char* text = "txt", int32_t node = 0) {
  const float reals[3] = {1.5f, 2.5f, 3.5f};
  const int32_t none[3] = {0, 0, 0};
  return DbCreateLbcInputData(lbcId, v.variable, 2, 1, 0, 1, 42, text, reals, v.fields, none, v.regions, node);
}

TEST_F(LbcValues, ADuplicateVariableIsRefusedAndAMissingLbcNamed) {
  makeType(5, 1);
  int32_t id = 0;
  ASSERT_EQ(createLbc("a", 5, &id), 0);
  EXPECT_EQ(createValue(id, {7, {0, 0, 0}, {0, 0, 0}}), 0);
  EXPECT_EQ(createValue(id, {7, {0, 0, 0}, {0, 0, 0}}), 13000004);
  // Writing a value for a missing LBC has its own status, different from the 13000213 that the LBC
  // readers give.
  EXPECT_EQ(createValue(99, {7, {0, 0, 0}, {0, 0, 0}}), 13000103);
  int32_t count = -1;
  EXPECT_EQ(DbCountLbcData(id, &count), 0);
  EXPECT_EQ(count, 1);
}

TEST_F(LbcValues, UnknownFieldsAndRegionsLeaveNullSlotsAndTheLastLookupDecides) {
  makeType(5, 2);
  KdbRef<Field> field;
  ASSERT_EQ(Db::m_current->allocate(*Field::entity, &field), KdbResult::Success);
  field.set_id(11);
  int32_t id = 0;
  ASSERT_EQ(createLbc("a", 5, &id), 0);
  // Region 3 is not one of the type's; region 2 found last hides it.
  EXPECT_EQ(createValue(id, {1, {11, 0, 12}, {3, 2, 0}}), 0);
  // A failing last lookup is the result.
  EXPECT_EQ(createValue(id, {2, {11, 0, 0}, {1, 0, 9}}), KdbResult::NoRow);

  ASSERT_EQ(DbGetAllLbcInputData(id), 0);
  LbcDataRecord* rec = DbGetNextLbcInputData();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->lbcId, id);
  EXPECT_EQ(rec->variableId, 1);
  // Field 12 does not exist, so its slot reads 0; field 11 keeps its position.
  EXPECT_EQ(std::vector<int32_t>(rec->fieldIds, rec->fieldIds + 3), (std::vector<int32_t>{11, 0, 0}));
  // {3, 2, 0} went in: region 3 is unknown and reads 0, while region 2 stays in the middle slot
  // and is not moved up.
  EXPECT_EQ(std::vector<int32_t>(rec->regionIds, rec->regionIds + 3), (std::vector<int32_t>{0, 2, 0}));
  EXPECT_EQ(rec->integerValue, 42);
  EXPECT_EQ(rec->realValue[2], 3.5f);
  EXPECT_STREQ(rec->charValue, "txt");
  rec = DbGetNextLbcInputData();
  ASSERT_NE(rec, nullptr);
  // This row was written although its creation returned NoRow for region 9, so a caller cannot
  // take that status to mean the value is absent.
  EXPECT_EQ(std::vector<int32_t>(rec->regionIds, rec->regionIds + 3), (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(DbGetNextLbcInputData(), nullptr);
}

TEST_F(LbcValues, BulkReadGivesEveryColumnAndLongTextsAreCut) {
  makeType(5, 1);
  int32_t id = 0, empty = 0;
  ASSERT_EQ(createLbc("a", 5, &id), 0);
  ASSERT_EQ(createLbc("b", 5, &empty), 0);
  const std::string longText(50, 't');
  ASSERT_EQ(createValue(id, {3, {0, 0, 0}, {1, 0, 0}}, longText.c_str(), 77), 0);
  ASSERT_EQ(createValue(id, {4, {0, 0, 0}, {0, 0, 0}}, "short", 78), 0);

  ASSERT_EQ(DbGetAllLbcInputData(id), 0);
  EXPECT_EQ(std::string(DbGetNextLbcInputData()->charValue), longText.substr(0, kDbLbcDataTextLength));

  // Sized for two rows: one entry per row for plain columns and three per row for reals, fields
  // and regions.
  int32_t rows = -1, var[2], dt[2], sov[2], dyn[2], ev[2], iv[2], fld[6], dfld[6], reg[6], node[2];
  float real[6];
  // The text column is passed as null and left out; the other columns are still filled.
  ASSERT_EQ(DbGetBulkLbcInputData(id, &rows, var, dt, sov, dyn, ev, iv, nullptr, real, fld, dfld, reg, node), 0);
  ASSERT_EQ(rows, 2);
  EXPECT_EQ(var[0], 3);
  EXPECT_EQ(var[1], 4);
  EXPECT_EQ(dt[1], 2);
  EXPECT_EQ(ev[0], 1);
  // Row 1, component 1 sits at 1 * 3 + 1 = 4, which holds 2.5.
  EXPECT_EQ(real[4], 2.5f);
  EXPECT_EQ(reg[0], 1);
  EXPECT_EQ(node[1], 78);
  // An LBC without values is a success with 0 rows, not a not-found status.
  EXPECT_EQ(DbGetBulkLbcInputData(empty, &rows, var, dt, sov, dyn, ev, iv, nullptr, real, fld, dfld, reg, node), 0);
  EXPECT_EQ(rows, 0);
}

TEST_F(LbcValues, RowsOfADeletedNodeGoOnlyForTheNodeKind) {
  makeType(5, 1);
  int32_t id = 0, count = 0;
  ASSERT_EQ(createLbc("a", 5, &id), 0);
  ASSERT_EQ(createValue(id, {1, {0, 0, 0}, {0, 0, 0}}, "", 30), 0);
  ASSERT_EQ(createValue(id, {2, {0, 0, 0}, {0, 0, 0}}, "", 31), 0);
  // The id matches a stored node, but the kind is that of elements, so nothing may be deleted.
  EXPECT_EQ(DbDeleteLbcDataByNode(124, 30), 0);
  DbCountLbcData(id, &count);
  EXPECT_EQ(count, 2);
  // With the node kind the row of node 30 goes and the one of node 31 stays.
  EXPECT_EQ(DbDeleteLbcDataByNode(123, 30), 0);
  DbCountLbcData(id, &count);
  EXPECT_EQ(count, 1);
}

}  // namespace
