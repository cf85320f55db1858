// Writers of result types, element, section and layer positions and global
// variables: stored rows are found instead of duplicated.
#include <string>
#include <vector>

#include "db/results/direct_access_tables.h"
#include "db/results/results_descriptions.h"
#include "db/util/btree_index.h"
#include "db/util/index_compare.h"
#include "model_db_fixture.h"

namespace {

// Blank-padded 80-character fields, one per text.
std::string fields(const std::vector<const char*>& texts) {
  // The fields follow each other with no separator or terminator, so entry i starts at i *
  // kResultsTextField. A longer text would be cut to the field width.
  std::string s;
  for (const char* t : texts) {
    std::string f(t);
    f.resize(kResultsTextField, ' ');
    s += f;
  }
  return s;
}

// Gives the tests row counts and a one-entry call for result types. Both helpers start from -1, so
// a call that stores nothing cannot pass for a real count or id.
class ResultsDescriptionsTest : public ModelDbTest {
 protected:
  int32_t rows(const KdbEntity* e) {
    int32_t n = -1;
    Db::m_current->getCount(*e, &n);
    return n;
  }
  // Data type and unit are fixed at 2 and 4, so two calls differ only in the labels and the form.
  // The later checks on stored rows expect these constants.
  int32_t resType(const char* primary, const char* secondary, int32_t form) {
    const std::string p = fields({primary}), s = fields({secondary}), by = fields({"loader"});
    const int32_t dataType = 2, unit = 4;
    int32_t id = -1;
    EXPECT_EQ(DbFCreateResTypes(1, p.c_str(), s.c_str(), &dataType, &form, by.c_str(), &unit, &id), 0);
    return id;
  }
};

// One call can touch three tables: primary result, secondary result and result type. Repeating it
// must find all three rows, while a new form adds only a result type and reuses both label rows.
TEST_F(ResultsDescriptionsTest, SameLabelsAndFormGiveTheSameResultTypeAndNoNewRow) {
  const int32_t first = resType("Displacement", "Translational", 2);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(resType("Displacement", "Translational", 2), first);
  EXPECT_EQ(rows(ResultType::entity), 1);
  EXPECT_EQ(rows(SecondaryResult::entity), 1);
  EXPECT_EQ(rows(PrimaryResult::entity), 1);
  EXPECT_EQ(resType("Displacement", "Translational", 3), 2) << "another numerical form";
  EXPECT_EQ(rows(SecondaryResult::entity), 1);
  KdbRef<ResultType> type;
  ASSERT_EQ(ResultType::lookup(type, 1, Db::m_current), KdbResult::Success);
  // The code was passed as a blank-padded field and comes back without its padding.
  EXPECT_STREQ(type.createdByCode().c_str(), "loader");
  EXPECT_FLOAT_EQ(type.unitType(), 4.0f);
  EXPECT_TRUE(messages().empty());
}

// Numbering restarts for each primary result. "Top" is number 1 under both Stress and Strain, so
// "Bottom" becomes 2 under Stress although it is the third secondary row stored.
TEST_F(ResultsDescriptionsTest, SecondaryResultsAreNumberedPerPrimaryResult) {
  resType("Stress", "Top", 1);
  resType("Strain", "Top", 1);
  resType("Stress", "Bottom", 1);
  // The key combines a reference to the primary row with a label, so the Stress row has to be
  // looked up by its own label before this key can be filled.
  KeyStructure k(*SecondaryResultpr_l::key);
  KdbRef<PrimaryResult> stress;
  KeyStructure pk(*PrimaryResultlabel::key);
  PrimaryResultlabel(pk).set_label("Stress");
  ASSERT_EQ(Db::m_current->lookup(pk, &stress), KdbResult::Success);
  SecondaryResultpr_l(k).set_primaryResult(stress);
  SecondaryResultpr_l(k).set_label("Bottom");
  KdbRef<SecondaryResult> bottom;
  ASSERT_EQ(Db::m_current->lookup(k, &bottom), KdbResult::Success);
  EXPECT_EQ(bottom.id(), 2);
  EXPECT_EQ(bottom.dataType(), 2);
}

TEST_F(ResultsDescriptionsTest, ElementPositionsWithinTheToleranceAreOne) {
  // Each position takes four floats, so this array holds two identical entries. The second must
  // find the first within the same batch, not only among rows of earlier calls.
  const float first[] = {0.5f, 0.25f, 0, 0, 0.5f, 0.25f, 0, 0};
  int32_t ids[2] = {};
  ASSERT_EQ(DbFCreateElemPositions(2, 1, first, ids), 0);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 1) << "the same position twice in one call";
  // The first entry is 0.000004 away from the stored 0.5 and counts as equal; the second differs
  // by 0.01 in its second coordinate and becomes a new row.
  const float near[] = {0.500004f, 0.25f, 0, 0, 0.5f, 0.26f, 0, 0};
  ASSERT_EQ(DbFCreateElemPositions(2, 1, near, ids), 0);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 2);
  // The coordinate type is part of what identifies a position, so the same numbers under type 2 do
  // not match the row stored under type 1.
  ASSERT_EQ(DbFCreateElemPositions(1, 2, near, ids), 0);
  EXPECT_EQ(ids[0], 3) << "another coordinate type";
  EXPECT_EQ(rows(ElementPosition::entity), 3);
}

TEST_F(ResultsDescriptionsTest, LongBatchOfElementPositionsFindsEarlyEntriesAfterTheTailIsSortedIn) {
  std::vector<float> coords;
  // The coordinates run downwards from 40 to 1, so the order of arrival is the reverse of sorted
  // order and ids cannot be confused with sorted places.
  for (int32_t i = 0; i < 40; ++i) coords.insert(coords.end(), {static_cast<float>(40 - i), 0, 0, 0});
  coords.insert(coords.end(), {40, 0, 0, 0});  // the first entry again
  coords.insert(coords.end(), {5, 0, 0, 0});
  std::vector<int32_t> ids(42);
  ASSERT_EQ(DbFCreateElemPositions(42, 0, coords.data(), ids.data()), 0);
  EXPECT_EQ(ids[39], 40);
  EXPECT_EQ(ids[40], 1);
  // Value 5 was entry 35, counting from 0, and so received id 36.
  EXPECT_EQ(ids[41], 36);
  EXPECT_EQ(rows(ElementPosition::entity), 40);
}

// A section position is found by label, type and two coordinates, and a layer by its number
// together with its section position. The pairs (1,1), (2,1), (1,1) therefore give ids 1, 2, 1.
TEST_F(ResultsDescriptionsTest, SectionAndLayerPositionsFindStoredRows) {
  const std::string labels = fields({"web", "web", "flange"});
  const int32_t types[] = {1, 1, 1};
  const float coords[] = {0.1f, 0.2f, 0.1f, 0.2f, 0.3f, 0.4f};
  int32_t ids[3] = {};
  ASSERT_EQ(DbFCreateSectPos(3, labels.c_str(), types, coords, ids), 0);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], 2);
  const int32_t layers[] = {1, 2, 1}, sections[] = {1, 1, 1};
  int32_t layerIds[3] = {};
  ASSERT_EQ(DbFCreateLayers(3, layers, sections, layerIds), 0);
  EXPECT_EQ(layerIds[0], 1);
  EXPECT_EQ(layerIds[1], 2);
  EXPECT_EQ(layerIds[2], 1);
  // No section position 7 exists. The caller learns of it from the returned status alone; no
  // message is logged.
  const int32_t missing[] = {7};
  EXPECT_EQ(DbFCreateLayers(1, layers, missing, layerIds), kDbNoSuchSectionPosition);
  EXPECT_TRUE(messages().empty());
}

// An index held in memory from before the insert would not know the new layer, so creating one
// must drop it. The global pointer has to be null afterwards, or later code would use a released
// index.
TEST_F(ResultsDescriptionsTest, NewLayersReleaseTheInMemoryLayerIndex) {
  // Allocated with bTreeAlloc, not placed on the stack, because the index is handed over and
  // released by the code under test.
  auto* index = static_cast<DbIndexDescriptor*>(bTreeAlloc(sizeof(DbIndexDescriptor)));
  ASSERT_EQ(bTreeInit(index, 4, 4, dbIndexCompareInt), index);
  DbLayerPositionIndex() = index;
  const std::string labels = fields({"web"});
  const int32_t type = 1, layer = 1;
  const float coords[] = {0, 0};
  int32_t section = 0, id = 0;
  // The section position comes first, since a layer that names an unknown one is refused.
  ASSERT_EQ(DbFCreateSectPos(1, labels.c_str(), &type, coords, &section), 0);
  ASSERT_EQ(DbFCreateLayers(1, &layer, &section, &id), 0);
  EXPECT_EQ(DbLayerPositionIndex(), nullptr);
  DbLayerPositionIndexRelease();  // none: nothing to do
}

// Variables belong to a load step and a coordinate frame, so both rows are inserted first, with
// ids 4 and 1. A missing load step fails the whole call, while a missing frame only skips the
// entry.
TEST_F(ResultsDescriptionsTest, GlobalVariablesOfALoadStep) {
  KdbRef<SubCase> step;
  ASSERT_EQ(SubCase::insert(step, 4, Db::m_current), KdbResult::Success);
  KdbRef<CoordinateFrame> frame;
  ASSERT_EQ(CoordinateFrame::insert(frame, 1, 1, 0, Db::m_current), KdbResult::Success);
  const std::string labels = fields({"energy", "energy", "mass"});
  const int32_t forms[] = {1, 1, 1}, types[] = {0, 0, 0}, frames[] = {1, 1, 1};
  const std::string by = fields({"solver"});
  float values[18] = {};
  // Each entry has six values, so index 12 is the first value of the third entry, "mass".
  values[12] = 2.5f;
  int32_t ids[3] = {};
  ASSERT_EQ(DbFCreateGlobalVariables(3, 4, labels.c_str(), forms, types, frames, by.c_str(), ids, values), 0);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 1);
  // Ids follow the place in the batch: the second "energy" takes id 1 but still uses up number 2.
  EXPECT_EQ(ids[2], 3) << "the duplicate leaves a gap";
  KdbRef<GlobalVariable> mass;
  ASSERT_EQ(GlobalVariable::lookup(mass, 3, Db::m_current), KdbResult::Success);
  EXPECT_FLOAT_EQ(mass.values().get(0), 2.5f);
  EXPECT_EQ(DbFCreateGlobalVariables(1, 5, labels.c_str(), forms, types, frames, by.c_str(), ids, values),
            kDbNoSuchGlobalLoadStep);

  const int32_t noFrame[] = {9};
  const std::string other = fields({"work"});
  // Set to -1 so that an id left untouched can be told from one written by the call, which returns
  // 0 even though the entry was not stored.
  ids[0] = -1;
  EXPECT_EQ(DbFCreateGlobalVariables(1, 4, other.c_str(), forms, types, noFrame, by.c_str(), ids, values), 0);
  EXPECT_EQ(ids[0], -1);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAlert during insert - global_variables table"), std::string::npos);
}

TEST_F(ResultsDescriptionsTest, FrontEndsPassOneEntryWithItsTextLengths) {
  const int32_t dataType = 1, form = 1, unit = 0;
  int32_t id = -1;
  // The lengths of the three texts come last, in the order of the texts: 8, 7 and 1.
  ASSERT_EQ(DB_CREATE_RES_TYPE("Velocity", "Angular", &dataType, &form, "x", &unit, &id, 8, 7, 1), 0);
  EXPECT_EQ(id, 1);
  int32_t again = -1;
  // The two trailing blanks are counted in the length 10 but do not take part in the comparison,
  // so the same result type is found.
  ASSERT_EQ(DB_CREATE_RES_TYPE("Velocity  ", "Angular", &dataType, &form, "x", &unit, &again, 10, 7, 1), 0);
  EXPECT_EQ(again, id);
  const int32_t layer = 1, section = 3;
  id = -1;
  EXPECT_EQ(DB_CREATE_LAYER(&layer, &section, &id), kDbNoSuchSectionPosition);
  EXPECT_EQ(id, -1) << "no id on failure";
}

}  // namespace
