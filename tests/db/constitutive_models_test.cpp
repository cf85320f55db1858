// Constitutive models of a material: definitions, specified models, counts
// and reads; an unknown model removes only what the call itself wrote.
#include <vector>

#include "db/fa/fa_status.h"
#include "db/fa/mp/constitutive_models.h"
#include "material_fixture.h"

namespace {

// Adds the analysis models that the tests refer to. Only 10, 20 and 30 exist afterwards, so any
// other number, such as 99, stands for an unknown model.
class ConstitutiveModelsTest : public MaterialDbTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because the inserts below already go through
    // Db::m_current.
    MaterialDbTest::SetUp();
    // Models 10 and 20 for one analysis code, 30 for two.
    for (auto [id, code] : {std::pair{10, 1}, {20, 1}, {30, 1}, {30, 2}}) {
      KdbRef<ConstitutiveModel> row;
      ASSERT_EQ(ConstitutiveModel::insert(row, id, code, Db::m_current), KdbResult::Success);
    }
  }
  std::vector<int32_t> definitions(int32_t material) {
    int32_t n = -1;
    EXPECT_EQ(DbCountMatlConstModelDefns(material, &n), 0);
    // The read call is given no capacity, so the buffer has to be sized from the count first.
    std::vector<int32_t> ids(n);
    EXPECT_EQ(DbGetMatlConstModelDefns(material, ids.data()), 0);
    return ids;
  }
};

TEST_F(ConstitutiveModelsTest, DefinitionsAreStoredAndReadBack) {
  const int32_t m = material("steel");
  // Passed out of order on purpose: reading back 10, 20, 30 shows that the order comes from the
  // ids and not from the order of writing.
  const int32_t models[3] = {30, 10, 20};
  ASSERT_EQ(DbCreateMatlConstModelDefn(m, models, 3), 0);
  EXPECT_EQ(definitions(m), (std::vector<int32_t>{10, 20, 30}));
  // A count of zero is accepted and writes nothing, even though the array holds models that are
  // already defined.
  EXPECT_EQ(DbCreateMatlConstModelDefn(m, models, 0), 0);
  EXPECT_TRUE(messages().empty());
}

TEST_F(ConstitutiveModelsTest, AnUnknownThirdModelLeavesNoRowOfTheCall) {
  const int32_t earlier = material("earlier");
  const int32_t first[1] = {10};
  ASSERT_EQ(DbCreateMatlConstModelDefn(earlier, first, 1), 0);
  const int32_t m = material("steel");
  // 10 and 20 are valid by themselves, so the failure at 99 must also take back what was written
  // for them.
  const int32_t models[3] = {10, 20, 99};
  EXPECT_EQ(DbCreateMatlConstModelDefn(m, models, 3), kDbModelNotFound);
  EXPECT_TRUE(definitions(m).empty());
  // Work before the call stays: the material rows and the other definitions.
  EXPECT_EQ(definitions(earlier), std::vector<int32_t>{10});
  // One row each for "earlier" and "steel", both made before the failing call.
  EXPECT_EQ(rows(Material::entity), 2);
  EXPECT_FALSE(DbErrorFlagIsSet());
  EXPECT_TRUE(messages().empty());
}

TEST_F(ConstitutiveModelsTest, TheSameModelTwiceIsADuplicate) {
  const int32_t m = material("steel");
  const int32_t models[2] = {20, 20};
  EXPECT_EQ(DbCreateMatlConstModelDefn(m, models, 2), kDbStatusDuplicateKey);
}

TEST_F(ConstitutiveModelsTest, AnUnknownMaterial) {
  const int32_t models[1] = {10};
  // Model 10 exists, so the status can only come from the material.
  EXPECT_EQ(DbCreateMatlConstModelDefn(5, models, 1), kDbMaterialNotFound);
  const int32_t options[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(DbCreateConstitutiveModelsSpecified(5, 10, options, 1), kDbMaterialNotFound);
  // Starts at -1 so that the 0 below proves the count was written. Counting for an unknown
  // material is no error, unlike creating for one.
  int32_t n = -1;
  EXPECT_EQ(DbCountMatlConstModelDefns(5, &n), 0);
  EXPECT_EQ(n, 0);
}

TEST_F(ConstitutiveModelsTest, SpecifiedModelsKeepTheirOptionsAndFlag) {
  const int32_t m = material("steel");
  const int32_t options[5] = {1, 2, 3, 4, 5};
  // Model 30 has rows for two analysis codes, yet the call stores one specified row, as the count
  // at the end shows.
  ASSERT_EQ(DbCreateConstitutiveModelsSpecified(m, 30, options, 1), 0);
  EXPECT_EQ(DbCreateConstitutiveModelsSpecified(m, 99, options, 1), kDbModelNotFound);
  EXPECT_EQ(DbCreateConstitutiveModelsSpecified(m, 30, options, 1), kDbStatusDuplicateKey);
  KdbRef<Material> row;
  ASSERT_EQ(Material::lookup(row, m, Db::m_current), KdbResult::Success);
  KdbRef<ConstitutiveModelsSpecified> spec;
  ASSERT_EQ(ConstitutiveModelsSpecified::lookup(spec, row, 30, Db::m_current), KdbResult::Success);
  // The fourth option is options[3], which is 4.
  EXPECT_EQ(spec.option4(), 4);
  EXPECT_EQ(spec.activeFlag(), 1);
  EXPECT_EQ(rows(ConstitutiveModelsSpecified::entity), 1);
}

TEST_F(ConstitutiveModelsTest, AnEngineFailureOfAnInsertIsReported) {
  const int32_t m = material("steel");
  const int32_t models[1] = {10};
  // Armed after the material exists, so the failure falls on the insert of the definition.
  KdbFaultInjector::failNext(KdbResult::EngineError, "insert");
  EXPECT_EQ(DbCreateMatlConstModelDefn(m, models, 1), kDbStatusEngineError);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAbort during insert - matl_const_model_defn. Occurred in file crmtcndf"),
            std::string::npos);
  // An engine failure sets the error flag and shows a message, while an unknown model does
  // neither.
  EXPECT_TRUE(DbErrorFlagIsSet());
}

}  // namespace
