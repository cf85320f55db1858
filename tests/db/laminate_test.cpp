// Laminates: writing a definition (by ply id or name), ply ids, reading back
// with room checks and single-precision narrowing, layer angles and the
// distinct ply materials.
#include <cstring>
#include <string>
#include <vector>

#include "db/fa/fa_status.h"
#include "db/fa/mp/laminate.h"
#include "material_fixture.h"

namespace {

// Provides three ply materials and one composite whose row, lamRow_, receives the definitions. The
// laminate starts without layers; tests call write() to give it some.
class LaminateTest : public MaterialDbTest {
 protected:
  void SetUp() override {
    MaterialDbTest::SetUp();
    ply_[0] = material("carbon");
    ply_[1] = material("glass");
    ply_[2] = material("kevlar");
    lam_ = material("laminate", kMaterialCategoryComposite, 1);
    ASSERT_EQ(Material::lookup(lamRow_, lam_, Db::m_current), KdbResult::Success);
  }
  // n layers of the given ply materials; layer i has thickness i + 1 and angle 10 i.
  int32_t write(std::vector<int32_t> plies, const int32_t* plyIds = nullptr, double offset = 0.5) {
    const int32_t n = static_cast<int32_t>(plies.size());
    std::vector<float> t(n), o(n);
    for (int32_t i = 0; i < n; ++i) {
      t[i] = i + 1.0f;
      o[i] = 10.0f * i;
    }
    // The null stands in the place of the ply names, so the plies are chosen by material id.
    // Convention 3 and flag 1 are fixed so that reading back can be checked against them.
    return DbSetCompLamLocal(lamRow_, n, plies.data(), nullptr, t.data(), o.data(), 3, offset, 1, plyIds);
  }
  // Collects the ply ids in layer order, starting at layer 1 and stopping at the first layer that
  // cannot be looked up. A gap in the numbering would therefore cut the list short.
  std::vector<int32_t> plyIds() {
    std::vector<int32_t> out;
    for (int32_t i = 1;; ++i) {
      KdbRef<LaminateLayer1> layer;
      if (LaminateLayer1::lookup(layer, lamRow_, i, Db::m_current) != KdbResult::Success) return out;
      out.push_back(layer.gPlyId());
    }
  }
  int32_t ply_[3] = {};
  int32_t lam_ = 0;
  KdbRef<Material> lamRow_;
};

TEST_F(LaminateTest, WritingTwiceReplacesTheFirstDefinition) {
  ASSERT_EQ(write({ply_[0], ply_[1], ply_[2]}), 0);
  ASSERT_EQ(write({ply_[2]}), 0);
  // One row in each table shows that the three layers of the first definition were removed, not
  // just overwritten in part.
  EXPECT_EQ(rows(Laminate1::entity), 1);
  EXPECT_EQ(rows(LaminateLayer1::entity), 1);
  int32_t count = 0, ids[4] = {}, convention = 0;
  float t[4], o[4], offset = 0;
  int16_t flag = 0;
  char name[32];
  ASSERT_EQ(DbGetCompLamById(lam_, 4, name, &count, ids, t, o, &convention, &offset, &flag), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ids[0], ply_[2]);
  EXPECT_EQ(convention, 3);
  // 0.5 has an exact float form, so the value passes from double to float unchanged and can be
  // compared for equality.
  EXPECT_EQ(offset, 0.5f);
  EXPECT_EQ(flag, 1);
  EXPECT_STREQ(name, "laminate");
  EXPECT_TRUE(messages().empty());
}

TEST_F(LaminateTest, PlyIdsAreKeptOnlyWhenAllAreDistinctAndPositive) {
  struct Case {
    std::vector<int32_t> given;
    // One bad id discards the whole set: the repeated 3 and the 0 both make the layers fall back
    // to -1 and -2, the negated layer numbers, just as when no ids are given.
    std::vector<int32_t> stored;
  } cases[] = {{{5, 9}, {5, 9}}, {{3, 3}, {-1, -2}}, {{0, 4}, {-1, -2}}, {{}, {-1, -2}}};
  for (const Case& c : cases) {
    ASSERT_EQ(write({ply_[0], ply_[1]}, c.given.empty() ? nullptr : c.given.data()), 0);
    EXPECT_EQ(plyIds(), c.stored);
  }
}

TEST_F(LaminateTest, AMissingPlyIsAnErrorAndChangesNothing) {
  ASSERT_EQ(write({ply_[0]}), 0);
  // The first ply is valid and the second, 77, is not. The old definition can survive this only if
  // every ply is checked before anything is removed.
  EXPECT_EQ(write({ply_[1], 77}), kDbMaterialNotFound);
  std::vector<int32_t> ids(2, 0);
  int32_t count = 0;
  float t[2], o[2], offset;
  int32_t convention;
  int16_t flag;
  char name[32];
  ASSERT_EQ(DbGetCompLamById(lam_, 2, name, &count, ids.data(), t, o, &convention, &offset, &flag), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ids[0], ply_[0]);
}

TEST_F(LaminateTest, PliesByNameWithPaddedEntries) {
  // Names lie side by side in fields of kPlyNameWidth characters, padded with blanks and without
  // terminators; the second field begins at index kPlyNameWidth.
  std::string names(2 * kPlyNameWidth, ' ');
  std::memcpy(&names[0], "glass", 5);
  std::memcpy(&names[kPlyNameWidth], "carbon", 6);
  const float t[2] = {0.25f, 0.5f}, o[2] = {45, -45};
  ASSERT_EQ(DbSetCompLamLayers("laminate", 2, names.data(), t, o, 0, 0.0f, 0, nullptr), 0);
  // Filled with '?' so that equality also proves that reading pads each field with blanks to its
  // full width.
  std::string back(2 * kPlyNameWidth, '?');
  float rt[2], ro[2], offset = 1;
  int32_t convention = -1;
  int16_t flag = -1;
  ASSERT_EQ(DbGetCompLamLayers("laminate", 2, back.data(), rt, ro, &convention, &offset, &flag), 0);
  EXPECT_EQ(back, names);
  EXPECT_EQ(ro[1], -45.0f);
  EXPECT_EQ(DbSetCompLamLayers("no laminate", 2, names.data(), t, o, 0, 0.0f, 0, nullptr), kDbMaterialNotFound);
  // The blank after "gold" matters: it covers the last letter of "glass", which would otherwise
  // leave "golds". An unknown ply gives the same status as an unknown laminate.
  std::memcpy(&names[0], "gold ", 5);
  EXPECT_EQ(DbSetCompLamLayers("laminate", 2, names.data(), t, o, 0, 0.0f, 0, nullptr), kDbMaterialNotFound);
}

TEST_F(LaminateTest, ReadingChecksTheRoom) {
  ASSERT_EQ(write({ply_[0], ply_[1], ply_[2], ply_[0]}), 0);
  // Room exactly equal to the four layers is enough. Room 3 is refused and the count keeps its
  // starting value, so nothing is cut off silently.
  struct Case {
    int32_t room;
    int32_t status;
    int32_t count;
  } cases[] = {{4, 0, 4}, {3, kDbMoreThanRoom, -1}, {10, 0, 4}};
  for (const Case& c : cases) {
    // The arrays have ten slots filled with -5, so index 4, the first one after the four layers,
    // shows whether a read went past them even when the room was 10.
    std::vector<int32_t> ids(10, -5);
    std::vector<float> t(10, -5), o(10, -5);
    int32_t count = -1, convention;
    float offset;
    int16_t flag;
    char name[32];
    EXPECT_EQ(DbGetCompLamById(lam_, c.room, name, &count, ids.data(), t.data(), o.data(), &convention, &offset,
                               &flag),
              c.status)
        << c.room;
    EXPECT_EQ(count, c.count) << c.room;
    EXPECT_EQ(ids[4], -5);
    EXPECT_EQ(t[4], -5.0f);
  }
}

TEST_F(LaminateTest, NothingToRead) {
  int32_t count = 0, ids[1], convention;
  float t[1], o[1], offset;
  int16_t flag;
  char name[32];
  // A material without a laminate row.
  EXPECT_EQ(DbGetCompLamById(ply_[0], 1, name, &count, ids, t, o, &convention, &offset, &flag), kDbMaterialNotFound);
  // An id with no material is reported in the same way as a material with no laminate.
  EXPECT_EQ(DbGetCompLamById(99, 1, name, &count, ids, t, o, &convention, &offset, &flag), kDbMaterialNotFound);
  ASSERT_EQ(write({ply_[0]}), 0);
  // The laminate exists now, but room 0 leaves nothing to fetch. This has its own status, and the
  // id array may then be null.
  EXPECT_EQ(DbGetCompLamById(lam_, 0, name, &count, nullptr, t, o, &convention, &offset, &flag), kDbNothingRead);
}

TEST_F(LaminateTest, AThicknessBeyondSingleRangeIsClampedWithAWarning) {
  ASSERT_EQ(write({ply_[0], ply_[1]}), 0);
  KdbRef<LaminateLayer1> layer;
  ASSERT_EQ(LaminateLayer1::lookup(layer, lamRow_, 2, Db::m_current), KdbResult::Success);
  // Set on the row itself because write() takes its thicknesses as float, which cannot hold 1e39:
  // the largest float is about 3.4e38.
  ASSERT_EQ(layer.set_thickness(1e39), KdbResult::Success);
  int32_t count = 0, ids[2], convention;
  float t[2], o[2], offset;
  int16_t flag;
  char name[32];
  // The warning goes to standard output, while the call itself still returns 0. Layer 2 appears in
  // it as thicknesses[1], the index in the caller's array.
  testing::internal::CaptureStdout();
  ASSERT_EQ(DbGetCompLamById(lam_, 2, name, &count, ids, t, o, &convention, &offset, &flag), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(t[1], 3.4028235e38f);
  EXPECT_EQ(t[0], 1.0f);
  EXPECT_NE(out.find("DbGetCompLamLocal Warning: thicknesses[1], for LaminateLayer1 with Material id = " +
                     std::to_string(lam_) + "\n is out of float range, value = 1e+39 : overflow, using max"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Database may be corrupted!\n"), std::string::npos);
}

TEST_F(LaminateTest, NarrowingOfSingleValues) {
  testing::internal::CaptureStdout();
  // Clamping keeps the sign, so a large negative value becomes the lowest float.
  EXPECT_EQ(getFPValueLocal(kFloatOverflow, 0, "orientations", -1e40, nullptr), -3.4028235e38f);
  // 1e-40 lies below the smallest normal float, about 1.2e-38, but still has a subnormal form. It
  // is narrowed by the ordinary conversion and not set to 0.
  EXPECT_EQ(getFPValueLocal(kFloatUnderflow, 0, "orientations", 1e-40, nullptr), static_cast<float>(1e-40));
  // A kind that is neither overflow nor underflow still yields the converted value; the misuse
  // shows only in the printed text.
  EXPECT_EQ(getFPValueLocal(5, 0, "orientations", 2.0, nullptr), 2.0f);
  float offset = 0;
  // A clamped offset is a warning and not an error, so the status stays 0.
  EXPECT_EQ(getFPOffsetLocal(5e38, &offset), 0);
  EXPECT_EQ(offset, 3.4028235e38f);
  EXPECT_EQ(getFPOffsetLocal(0.25, &offset), 0);
  EXPECT_EQ(offset, 0.25f);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("DbGetCompLamLocal Warning: orientations is out of float range"), std::string::npos);
  EXPECT_NE(out.find(" : underflow, using "), std::string::npos);
  EXPECT_NE(out.find("Database logic error(db/fa/mp): getFPValueLocal function was used incorrectly.\n"),
            std::string::npos);
  EXPECT_NE(out.find("DbGetCompLamLocal Warning: offset is out of float range"), std::string::npos);
}

TEST_F(LaminateTest, LayerAnglesByIndexAndPlyId) {
  // Ply ids chosen to differ from the layer numbers, so that the two ways of asking cannot be
  // confused. The angles are 0, 10 and 20: layer 3 has 20, and ply 12 is layer 2 with 10.
  const int32_t ids[3] = {11, 12, 13};
  ASSERT_EQ(write({ply_[0], ply_[1], ply_[2]}, ids), 0);
  double d = 0;
  float f = 0;
  EXPECT_EQ(DbGetLamLayerOrientationD(lam_, 3, &d), 0);
  EXPECT_EQ(d, 20.0);
  EXPECT_EQ(DbGetLamPlyOrientation(lam_, 12, &f), 0);
  EXPECT_EQ(f, 10.0f);
  EXPECT_EQ(DbGetLamLayerOrientation(lam_, 4, &f), kDbLayerNotFound);
  // 1 is a layer number here but not a ply id, so the search by ply id must miss.
  EXPECT_EQ(DbGetLamPlyOrientationD(lam_, 1, &d), kDbLayerNotFound);
  EXPECT_EQ(DbGetLamPlyOrientationD(99, 11, &d), kDbMaterialNotFound);
}

TEST_F(LaminateTest, DistinctPlyMaterials) {
  ASSERT_EQ(write({ply_[2], ply_[0], ply_[2]}), 0);
  int32_t count = -1;
  EXPECT_EQ(DbFCountLaminateLayers(lam_, &count), 0);
  // Three layers, but ply_[2] appears twice and counts once.
  EXPECT_EQ(count, 2);
  int32_t ids[4] = {-1, -1, -1, -1};
  EXPECT_EQ(DbGetUniqueLamPliesByIds(lam_, 3, ids), 0);
  // The result does not follow the layer order: ply_[0] is in the second layer but comes first.
  EXPECT_EQ(ids[0], ply_[0]);
  EXPECT_EQ(ids[1], ply_[2]);
  // Unused slots within the room of 3 are set to 0, while the fourth slot lies outside the room
  // and keeps its -1.
  EXPECT_EQ(ids[2], 0);
  EXPECT_EQ(ids[3], -1);
  // For these two calls an unknown laminate is no error: the status is 0, the array is cleared and
  // the count is 0.
  EXPECT_EQ(DbGetUniqueLamPliesByIds(99, 3, ids), 0);
  EXPECT_EQ(ids[0], 0);
  EXPECT_EQ(DbFCountLaminateLayers(99, &count), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(LaminateTest, AnEngineFailureWhileWritingIsReportedAndUndoesNothing) {
  ASSERT_EQ(write({ply_[0]}), 0);
  const int32_t models = rows(Material::entity);
  // Armed after the first write, so the failure hits an insert of the second one.
  KdbFaultInjector::failNext(KdbResult::EngineError, "insert");
  EXPECT_EQ(write({ply_[1]}), kDbStatusEngineError);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAbort during insert - laminate. Occurred in file DbLaminateLayer"),
            std::string::npos);
  EXPECT_TRUE(DbErrorFlagIsSet());
  // The work before the call is still there for the session to undo or keep.
  EXPECT_EQ(rows(Material::entity), models);
}

TEST_F(LaminateTest, ADuplicateFromTheEngineGives13000004Silently) {
  // The same point of failure as in the test above, but a duplicate key is an answer for the
  // caller: it returns its status with no message and leaves the error flag unset.
  KdbFaultInjector::failNext(KdbResult::DuplicateKey, "insert");
  EXPECT_EQ(write({ply_[0]}), kDbStatusDuplicateKey);
  EXPECT_TRUE(messages().empty());
  EXPECT_FALSE(DbErrorFlagIsSet());
}

}  // namespace
