#pragma once
// A model database with the material code tables filled, and material
// creation in one call.
#include "db/fa/mp/material.h"
#include "model_db_fixture.h"

class MaterialDbTest : public ModelDbTest {
 protected:
  void SetUp() override {
    ModelDbTest::SetUp();
    DbFMaterialListReset();
    for (int16_t code : {1, 2}) {
      KdbRef<MaterialLinearity> l;
      ASSERT_EQ(MaterialLinearity::insert(l, code, Db::m_current), KdbResult::Success);
    }
    for (int16_t code : {1, 2, 5}) {
      KdbRef<MaterialDirectionality> d;
      ASSERT_EQ(MaterialDirectionality::insert(d, code, Db::m_current), KdbResult::Success);
    }
  }
  void TearDown() override {
    DbFMaterialListReset();
    ModelDbTest::TearDown();
  }
  // A new material's id; category 6 makes a composite of the given type.
  int32_t material(const char* name, int32_t category = 1, int32_t type = 0) {
    int32_t id = 0;
    EXPECT_EQ(DbFCreateMaterial(name, name, category, 1, 1, type, &id), 0) << name;
    return id;
  }
  int32_t rows(const KdbEntity* entity) {
    int32_t n = -1;
    db_.getCount(*entity, &n);
    return n;
  }
};
