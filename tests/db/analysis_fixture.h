#pragma once
// A model database with its control row and two analysis codes and types,
// the preference and group caches emptied around each test.
#include "db/fem/node_element_links.h"
#include "db/graphics/groups.h"
#include "db/pref/preferences.h"
#include "db/util/model_rows.h"
#include "db/util/persistent_segment.h"
#include "model_db_fixture.h"

class AnalysisDbTest : public ModelDbTest {
 protected:
  void SetUp() override {
    ModelDbTest::SetUp();
    DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
    DbGetGroupInfo(nullptr);
    KdbRef<ControlInfo> control;
    ASSERT_EQ(ControlInfo::insert(control, Db::m_current), KdbResult::Success);
    control.set_maxParamSetId(10);
    KdbRef<AnalysisCode> code;
    KdbRef<AnalysisType> type;
    ASSERT_EQ(AnalysisCode::insert(code, 1, "Nova", Db::m_current), KdbResult::Success);
    ASSERT_EQ(AnalysisCode::insert(code, 2, "Orbis", Db::m_current), KdbResult::Success);
    ASSERT_EQ(AnalysisType::insert(type, 1, "Structural", Db::m_current), KdbResult::Success);
    ASSERT_EQ(AnalysisType::insert(type, 2, "Thermal", Db::m_current), KdbResult::Success);
  }
  void TearDown() override {
    DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
    DbGetGroupInfo(nullptr);
    ModelDbTest::TearDown();
  }
  KdbRef<ControlInfo> control() {
    KdbRef<ControlInfo> c;
    EXPECT_EQ(DbControlRow(c), KdbResult::Success);
    return c;
  }
};

// The same with the record store rolled in on the model database.
class AnalysisStoreTest : public AnalysisDbTest {
 protected:
  void SetUp() override {
    AnalysisDbTest::SetUp();
    dbStoreSetDatabase(&db_);
    ASSERT_EQ(DbRollInRootInfo(), 0);
  }
  void TearDown() override {
    mDbFreeNodeElementLinks();
    DbStoreClose();
    dbStoreSetDatabase(nullptr);
    AnalysisDbTest::TearDown();
  }
};
