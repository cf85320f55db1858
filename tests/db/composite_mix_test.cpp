// Mixture, Halpin-Tsai and short-fibre composites read by name and by id.
#include <string>
#include <vector>

#include "db/fa/fa_status.h"
#include "db/fa/mp/composite_mix.h"
#include "db/fa/mp/laminate.h"
#include "material_fixture.h"

namespace {

// SetUp makes the three plain materials that the composites refer to by id. Each test then builds
// a composite row on top of them through the row classes and reads it back through the DbGet and
// DbFCount functions, by name or by id. The row helper turns a material id into the handle those
// row classes take.
class CompositeMixTest : public MaterialDbTest {
 protected:
  void SetUp() override {
    MaterialDbTest::SetUp();
    resin_ = material("resin");
    fibre_ = material("fibre");
    filler_ = material("filler");
  }
  KdbRef<Material> row(int32_t id) {
    KdbRef<Material> m;
    // A failed lookup marks the test as failed but does not stop it, so the handle is returned
    // either way.
    EXPECT_EQ(Material::lookup(m, id, Db::m_current), KdbResult::Success);
    return m;
  }
  // A mixture of the given constituents; constituent i has fraction 0.1 (i + 1).
  int32_t mixture(const char* name, std::vector<int32_t> constituents) {
    const int32_t id = material(name, kMaterialCategoryComposite, 2);
    KdbRef<Material> mix = row(id);
    for (size_t i = 0; i < constituents.size(); ++i) {
      KdbRef<MixComponent> c;
      // Constituents are numbered from 1 in the table, while the index into the list starts at 0.
      EXPECT_EQ(MixComponent::insert(c, mix, static_cast<int32_t>(i + 1), Db::m_current), KdbResult::Success);
      c.set_componentMaterial(row(constituents[i]));
      // For three constituents the fractions are 0.1, 0.2 and 0.3, and the first orientation is 0,
      // 1 and 2, so a swapped row shows up in the values read.
      c.set_volFraction(0.1f * (i + 1));
      c.set_orientation1(1.0f * i);
      c.set_orientation3(-1.0f);
    }
    return id;
  }
  int32_t resin_ = 0, fibre_ = 0, filler_ = 0;
};

TEST_F(CompositeMixTest, AMixtureReadWithLessRoomGivesTheFirstConstituents) {
  mixture("mix", {resin_, fibre_, filler_});
  // The question marks and the -1 fractions let the test see that the third place is left
  // untouched when there is room for two.
  std::string names(3 * kPlyNameWidth, '?');
  float fractions[3] = {-1, -1, -1}, orientations[9];
  ASSERT_EQ(DbGetMixMaterial("mix", 2, names.data(), fractions, orientations), 0);
  // Names come back padded with blanks to the full width and without a terminator: 5 letters and
  // 27 blanks fill 32 characters.
  EXPECT_EQ(names.substr(0, kPlyNameWidth), "resin" + std::string(27, ' '));
  EXPECT_EQ(names.substr(kPlyNameWidth, 5), "fibre");
  EXPECT_EQ(names[2 * kPlyNameWidth], '?');
  EXPECT_FLOAT_EQ(fractions[1], 0.2f);
  EXPECT_EQ(fractions[2], -1.0f);
  // Orientations are stored three to a constituent, so index 3 is the first angle of the second
  // one, 1.0 * 1, and index 5 is its third, -1.
  EXPECT_EQ(orientations[3], 1.0f);
  EXPECT_EQ(orientations[5], -1.0f);
}

TEST_F(CompositeMixTest, AMixtureWithoutConstituentsOrNameGivesItsCode) {
  mixture("empty", {});
  char names[kPlyNameWidth];
  float f[1], o[3];
  // A composite that exists but has no constituent rows gets a different code from a name that is
  // not in the table.
  EXPECT_EQ(DbGetMixMaterial("empty", 1, names, f, o), kDbNothingRead);
  EXPECT_EQ(DbGetMixMaterial("none", 1, names, f, o), kDbMaterialNotFound);
}

TEST_F(CompositeMixTest, RepeatedConstituentsCountOnce) {
  // The filler appears twice, so there are three rows but only two different materials.
  const int32_t id = mixture("mix", {filler_, resin_, filler_});
  int32_t n = -1;
  EXPECT_EQ(DbFCountMixComponentRows(id, &n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(DbFCountMixComponents(id, &n), 0);
  EXPECT_EQ(n, 2);
  int32_t ids[3] = {-1, -1, -1};
  EXPECT_EQ(DbGetUniqueMixComponentsByIds(id, 3, ids), 0);
  // The ids do not follow first appearance, which would put the filler first. The place left over
  // is set to 0, replacing the -1.
  EXPECT_EQ(ids[0], resin_);
  EXPECT_EQ(ids[1], filler_);
  EXPECT_EQ(ids[2], 0);
  // An id without constituent rows counts as 0 with a good status, not as an error.
  EXPECT_EQ(DbFCountMixComponentRows(99, &n), 0);
  EXPECT_EQ(n, 0);
}

TEST_F(CompositeMixTest, HalpinTsaiByNameAndById) {
  const int32_t id = material("ht", kMaterialCategoryComposite, 3);
  KdbRef<HalpinTsai> h;
  ASSERT_EQ(HalpinTsai::insert(h, row(id), Db::m_current), KdbResult::Success);
  h.set_iopt(2);
  h.set_fiberMaterial(row(fibre_));
  h.set_matrixMaterial(row(resin_));
  h.set_fiberVolFraction(0.6f);
  h.set_matrixVolFraction(0.4f);
  h.set_theory(1);
  h.set_override(1);
  h.set_aspectRatio1(10);
  h.set_aspectRatio2(2);
  auto factors = h.empiricalFactors();
  // Each factor is half its index, so the last one, at index 8, must read 4.0.
  for (int32_t i = 0; i < 9; ++i) factors.set(i, i * 0.5f);

  int16_t iopt = 0, override = 0;
  char fibreName[32], matrixName[32];
  float vf, vm, ratios[2], emp[9];
  int32_t theory = 0;
  ASSERT_EQ(DbGetHalpinTsaiMaterial("ht", &iopt, fibreName, matrixName, &vf, &vm, &theory, &override, ratios, emp), 0);
  EXPECT_EQ(iopt, 2);
  // These names are compared as C strings in buffers that were not initialised, so the read itself
  // must write the terminator, unlike the blank-padded names of a mixture.
  EXPECT_STREQ(fibreName, "fibre");
  EXPECT_STREQ(matrixName, "resin");
  EXPECT_EQ(ratios[0], 10.0f);
  EXPECT_EQ(emp[8], 4.0f);
  // The resin exists as a material but has no Halpin-Tsai row, which the read by name answers with
  // not found.
  EXPECT_EQ(DbGetHalpinTsaiMaterial("resin", &iopt, fibreName, matrixName, &vf, &vm, &theory, &override, ratios,
                                    emp),
            kDbMaterialNotFound);

  int32_t f = -1, m = -1;
  EXPECT_EQ(DbGetCompHalByIds(id, &f, &m), 0);
  EXPECT_EQ(f, fibre_);
  EXPECT_EQ(m, resin_);
  // The read by id treats the same case differently: the status is 0 and both ids are set to 0, so
  // a caller has to test the ids.
  EXPECT_EQ(DbGetCompHalByIds(resin_, &f, &m), 0);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(m, 0);
  EXPECT_TRUE(messages().empty());
}

TEST_F(CompositeMixTest, ShortFibreByNameAndById) {
  const int32_t id = material("sf", kMaterialCategoryComposite, 4);
  KdbRef<ShortFiber> s;
  ASSERT_EQ(ShortFiber::insert(s, row(id), Db::m_current), KdbResult::Success);
  s.set_componentMaterial(row(fibre_));
  s.set_numberDimensions(3);
  s.set_numberIterations(20);
  s.set_rho(1.5f);
  char name[32] = "unchanged";
  int32_t dims = 0, iterations = 0;
  float theta, sigTheta, phi, sigPhi, rho;
  ASSERT_EQ(DbGetShortFiberMaterial("sf", name, &dims, &iterations, &theta, &sigTheta, &phi, &sigPhi, &rho), 0);
  EXPECT_STREQ(name, "fibre");
  EXPECT_EQ(dims, 3);
  EXPECT_EQ(rho, 1.5f);
  // As with Halpin-Tsai, a material of another kind is not found by name, while the read by id
  // below gives 0 and a good status.
  EXPECT_EQ(DbGetShortFiberMaterial("fibre", name, &dims, &iterations, &theta, &sigTheta, &phi, &sigPhi, &rho),
            kDbMaterialNotFound);
  int32_t c = -1;
  EXPECT_EQ(DbGetCompSfcByIds(id, &c), 0);
  EXPECT_EQ(c, fibre_);
  EXPECT_EQ(DbGetCompSfcByIds(resin_, &c), 0);
  EXPECT_EQ(c, 0);
}

TEST_F(CompositeMixTest, AnEngineFailureOfTheHalpinTsaiReadIsReported) {
  const int32_t id = material("ht", kMaterialCategoryComposite, 3);
  int32_t f = -1, m = -1;
  // The fault is armed only after the material has been made, so that it meets the lookup inside
  // the read and not one made by the setup.
  KdbFaultInjector::failNext(KdbResult::EngineError, "lookup");
  EXPECT_EQ(DbGetCompHalByIds(id, &f, &m), kDbStatusEngineError);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAbort during get - halpin_tsai. Occurred in file DbGetCompHalByIds"),
            std::string::npos);
  // The output is cleared even when the read fails: it was -1 before the call.
  EXPECT_EQ(f, 0);
}

}  // namespace
