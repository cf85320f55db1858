// Material property values: creation with and without fields, counts and
// reads, deletion, and the modify path with its composite trimming and
// composite update.
#include <vector>

#include "db/fa/fa_status.h"
#include "db/fa/field/field_create.h"
#include "db/fa/mp/laminate.h"
#include "db/fa/mp/material_prop_values.h"
#include "material_fixture.h"
#include "materials/util/comp/composite_update.h"

namespace {

// These tests write material property values through the create, modify and delete calls and read
// them back by material or by word. values() stores a list of words with predictable values, and
// words() lists what is left, which is how trimming and skipped entries show up. Modifying can
// also run the composite synthesis function, which the tests replace with their own.
class PropValuesTest : public MaterialDbTest {
 protected:
  void TearDown() override {
    // The function set by a test would otherwise stay in place for the tests that follow.
    SetCompositeSynthesis(nullptr);
    MaterialDbTest::TearDown();
  }
  int32_t field(const char* name) {
    int32_t id = 0;
    EXPECT_EQ(DbFCreateField(&id, name, 0, 0, 0, 0, 0, 0, -1, 5, 0, 0, 0, 0, 0, 0, 0, "", "", "", 0, 0, 0, 0,
                             nullptr, nullptr, nullptr, nullptr),
              0);
    return id;
  }
  void values(int32_t material, std::vector<int32_t> words, std::vector<int32_t> fields = {}) {
    // Pads a short or missing field list with 0, which means no field.
    fields.resize(words.size(), 0);
    std::vector<float> v;
    // The value follows from the word: word 3 stores 4.5 and word 7 stores 10.5.
    for (int32_t w : words) v.push_back(w * 1.5f);
    ASSERT_EQ(DbCreateMaterialPropValue(material, words.data(), fields.data(), v.data(),
                                        static_cast<int32_t>(words.size())),
              0);
  }
  std::vector<int32_t> words(int32_t material) {
    int32_t n = 0;
    // The status is left unchecked because a material without values gives kDbNoPropValues; the
    // count is then 0 and the list comes out empty.
    DbCountMaterialPropValues(material, &n);
    std::vector<int32_t> w(n);
    EXPECT_EQ(DbGetMaterialPropWordIds(material, w.data()), 0);
    return w;
  }
};

TEST_F(PropValuesTest, FieldZeroStoresNoFieldAndAnUnknownFieldSkipsTheEntry) {
  const int32_t m = material("steel");
  const int32_t f = field("E(T)");
  // No field 99 exists, so word 4 is dropped while the call still returns 0. Callers learn of it
  // only by counting.
  values(m, {2, 3, 4}, {0, f, 99});
  int32_t count = 0;
  EXPECT_EQ(DbCountMaterialPropValues(m, &count), 0);
  EXPECT_EQ(count, 2);
  int32_t w[2], fields[2];
  float v[2];
  ASSERT_EQ(DbGetMaterialPropValues(m, w, fields, v), 0);
  EXPECT_EQ(w[0], 2);
  EXPECT_EQ(fields[0], 0);
  EXPECT_EQ(w[1], 3);
  EXPECT_EQ(fields[1], f);
  EXPECT_EQ(v[1], 4.5f);
  EXPECT_TRUE(messages().empty());
}

TEST_F(PropValuesTest, CreatingForAnUnknownMaterialGives13000120) {
  const int32_t w = 1, f = 0;
  const float v = 1;
  EXPECT_EQ(DbCreateMaterialPropValue(42, &w, &f, &v, 1), kDbMaterialNotFound);
}

TEST_F(PropValuesTest, ADuplicateWordStopsWithDuplicate) {
  const int32_t m = material("steel");
  const int32_t w[2] = {2, 2}, f[2] = {0, 0};
  const float v[2] = {1, 2};
  EXPECT_EQ(DbCreateMaterialPropValue(m, w, f, v, 2), kDbStatusDuplicateKey);
}

TEST_F(PropValuesTest, NoValuesCountZeroWith13000168) {
  const int32_t m = material("bare");
  int32_t count = -1;
  EXPECT_EQ(DbCountMaterialPropValues(m, &count), kDbNoPropValues);
  EXPECT_EQ(count, 0);
  // An unknown material gets the same answer as a known one without values.
  EXPECT_EQ(DbCountMaterialPropValues(77, &count), kDbNoPropValues);
  EXPECT_EQ(count, 0);
}

TEST_F(PropValuesTest, OneWordByItsId) {
  const int32_t m = material("steel");
  values(m, {7});
  float v = -1;
  int32_t f = -1;
  EXPECT_EQ(DbGetMatlPropValByPropWord(m, 7, &v, &f), 0);
  EXPECT_EQ(v, 10.5f);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(DbGetMatlPropValByPropWord(m, 8, &v, &f), kDbNoPropValues);
  // A miss overwrites the caller's value with 0, so the earlier 10.5 does not linger.
  EXPECT_EQ(v, 0.0f);
  v = -1;
  // The Opt form also gives 0 for a missing word, but reports success.
  EXPECT_EQ(DbGetMatlPropValByPropWordOpt(m, 8, &v), 0);
  EXPECT_EQ(v, 0.0f);
}

TEST_F(PropValuesTest, DeletingAMissingWordSucceeds) {
  const int32_t m = material("steel");
  values(m, {1, 2});
  EXPECT_EQ(DbDeleteMaterialPropValue(m, 1), 0);
  EXPECT_EQ(DbDeleteMaterialPropValue(m, 1), 0);
  EXPECT_EQ(DbDeleteMaterialPropValue(99, 1), 0);
  EXPECT_EQ(words(m), std::vector<int32_t>{2});
}

TEST_F(PropValuesTest, ModifyUpdatesAndInserts) {
  const int32_t m = material("steel");
  const int32_t f = field("nu(T)");
  values(m, {2});
  // Word 2 exists and is updated, field included; word 5 does not and is inserted.
  const int32_t w[2] = {2, 5}, fields[2] = {f, 0};
  const float v[2] = {9, 10};
  ASSERT_EQ(DbModifyMaterialPropValue(m, w, fields, v, 2), 0);
  float got = 0;
  int32_t gotField = 0;
  DbGetMatlPropValByPropWord(m, 2, &got, &gotField);
  EXPECT_EQ(got, 9.0f);
  EXPECT_EQ(gotField, f);
  DbGetMatlPropValByPropWord(m, 5, &got, &gotField);
  EXPECT_EQ(got, 10.0f);
  EXPECT_TRUE(messages().empty());
}

TEST_F(PropValuesTest, ModifyWithAnUnknownFieldEndsWithTheInsertAlertAndStatus100) {
  const int32_t m = material("steel");
  const int32_t w = 3, f = 77;
  const float v = 1;
  // Creating skips an entry with an unknown field silently, whereas modifying stops with 100 and
  // one message. It is only an alert, so the error flag stays clear.
  EXPECT_EQ(DbModifyMaterialPropValue(m, &w, &f, &v, 1), 100);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("code = 100 vector = []; DbAlert insert matl_prop_value"), std::string::npos);
  EXPECT_NE(messages()[0].find("in file mdmtprvl"), std::string::npos);
  EXPECT_FALSE(DbErrorFlagIsSet());
}

TEST_F(PropValuesTest, ModifyingACompositeTrimsItsOtherWordsBelow99) {
  const int32_t c = material("laminate", kMaterialCategoryComposite, 1);
  values(c, {1, 2, 3, 5, 98, 99, 120});
  const int32_t w[2] = {2, 5}, f[2] = {0, 0};
  const float v[2] = {1, 1};
  ASSERT_EQ(DbModifyMaterialPropValue(c, w, f, v, 2), 0);
  // Words 1, 3 and 98 go because they are below 99 and not in the call. Words 99 and 120 are not
  // in the call either, but lie outside the trimmed range.
  EXPECT_EQ(words(c), (std::vector<int32_t>{2, 5, 99, 120}));
  // A plain material keeps its other words.
  const int32_t m = material("steel");
  values(m, {1, 2});
  // Only the first word, 2, is passed here, so word 1 would vanish if trimming applied to plain
  // materials.
  ASSERT_EQ(DbModifyMaterialPropValue(m, w, f, v, 1), 0);
  EXPECT_EQ(words(m), (std::vector<int32_t>{1, 2}));
}

// Kept outside the fixture because the recording function is a plain function with no access to
// the test object. It has to be cleared before use.
std::vector<int32_t> g_synthesised;
int32_t recordSynthesis(int32_t id, int32_t, float*) {
  g_synthesised.push_back(id);
  return 0;
}
int32_t failSynthesis(int32_t, int32_t, float*) { return 28003303; }

TEST_F(PropValuesTest, ModifyingAPlyMaterialUpdatesTheLaminatesThatUseIt) {
  g_synthesised.clear();
  SetCompositeSynthesis(recordSynthesis);
  const int32_t ply = material("ply");
  const int32_t other = material("other");
  const int32_t lam = material("laminate", kMaterialCategoryComposite, 1);
  KdbRef<Material> lamRow;
  ASSERT_EQ(Material::lookup(lamRow, lam, Db::m_current), KdbResult::Success);
  // The same ply is used twice, yet the laminate must be synthesised only once.
  const int32_t plies[2] = {ply, ply};
  const float t[2] = {1, 1}, o[2] = {0, 90};
  ASSERT_EQ(DbSetCompLamLocal(lamRow, 2, plies, nullptr, t, o, 0, 0.0, 0, nullptr), 0);

  const int32_t w = 2, f = 0;
  const float v = 3;
  ASSERT_EQ(DbModifyMaterialPropValue(other, &w, &f, &v, 1), 0);
  // No laminate uses this material, so the modification must not start a synthesis.
  EXPECT_TRUE(g_synthesised.empty());
  ASSERT_EQ(DbModifyMaterialPropValue(ply, &w, &f, &v, 1), 0);
  EXPECT_EQ(g_synthesised, std::vector<int32_t>{lam});

  SetCompositeSynthesis(failSynthesis);
  // A failing synthesis gives its own status to the caller of the modification.
  EXPECT_EQ(DbModifyMaterialPropValue(ply, &w, &f, &v, 1), 28003303);
}

TEST_F(PropValuesTest, ConstituentsOfEveryComposite) {
  const int32_t a = material("a"), b = material("b");
  const int32_t lam = material("lam", kMaterialCategoryComposite, 1);
  // A composite without plies still gets an entry, with a count of 0.
  material("other composite", kMaterialCategoryComposite, 9);
  KdbRef<Material> lamRow;
  ASSERT_EQ(Material::lookup(lamRow, lam, Db::m_current), KdbResult::Success);
  // Material b appears twice but is listed once, and the result is a, b, not the ply order.
  const int32_t plies[3] = {b, a, b};
  const float t[3] = {1, 1, 1}, o[3] = {0, 0, 0};
  ASSERT_EQ(DbSetCompLamLocal(lamRow, 3, plies, nullptr, t, o, 0, 0.0, 0, nullptr), 0);
  int32_t n = 0;
  // The call allocates the entries; they are released with FreeCompositeConstituents, which needs
  // the same count.
  CompositeConstituentEntry* entries = nullptr;
  ASSERT_EQ(GetAllCompositeConstituents(&n, &entries), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(entries[0].materialId, lam);
  ASSERT_EQ(entries[0].count, 2);
  EXPECT_EQ(entries[0].ids[0], a);
  EXPECT_EQ(entries[0].ids[1], b);
  EXPECT_EQ(entries[1].count, 0);
  FreeCompositeConstituents(n, entries);
}

}  // namespace

namespace {

TEST_F(PropValuesTest, AnEngineExceptionSkipsOnlyThatEntry) {
  const int32_t m = material("steel");
  const int32_t w[3] = {1, 2, 3}, f[3] = {0, 0, 0};
  const float v[3] = {1, 2, 3};
  // The second insert throws; the entries around it are stored.
  ASSERT_EQ(DbCreateMaterialPropValue(m, w, f, v, 1), 0);
  // Armed only after word 1 is stored, so the fault strikes word 2, the first entry of the next
  // call.
  KdbFaultInjector::throwNext(KdbResult::EngineError, "insert");
  // The status is 0 although word 2 was lost, as it is for an unknown field.
  EXPECT_EQ(DbCreateMaterialPropValue(m, w + 1, f + 1, v + 1, 2), 0);
  EXPECT_EQ(words(m), (std::vector<int32_t>{1, 3}));
  EXPECT_TRUE(messages().empty());
}

}  // namespace
