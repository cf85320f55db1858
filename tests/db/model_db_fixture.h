#pragma once
// A new model database, current for the test, with every output line
// captured and the engine's faults, the SQL code and the error flag reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/fem/node_element_links.h"
#include "db/util/access_frame.h"
#include "db/util/persistent_segment.h"
#include "db/util/sql_error_report.h"
#include "platform/schema/tables.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"

class ModelDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KdbFaultInjector::reset();
    DbLastSqlCode = 0;
    DbClearErrorFlag();
    ASSERT_EQ(db_.open(dir_.file("model.db").c_str(), KdfOpenCreate), KdbResult::Success);
    ASSERT_EQ(Db::m_current, &db_);
  }
  void TearDown() override {
    KdbFaultInjector::reset();
    DbClearErrorFlag();
    db_.close();
  }
  // Lines shown through the message hook.
  std::vector<std::string> messages() const { return capture_.texts(f7test::Hook::Message); }

  TempDir dir_;
  Db db_;
  f7test::OutputCapture capture_;
};

// The same with the record store rolled in, for tests that also keep nodes
// and elements.
class ModelStoreTest : public ModelDbTest {
 protected:
  void SetUp() override {
    ModelDbTest::SetUp();
    dbStoreSetDatabase(&db_);
    ASSERT_EQ(DbRollInRootInfo(), 0);
  }
  void TearDown() override {
    mDbFreeNodeElementLinks();
    DbStoreClose();
    dbStoreSetDatabase(nullptr);
    ModelDbTest::TearDown();
  }
};
