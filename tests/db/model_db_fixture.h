#pragma once
// ModelDbTest: a new model database, current for the test, with every output
// line captured and the engine's faults, the SQL code and the error flag reset.
// SessionDbTest: the same through the session: a new database written from
// the template and opened with DbOpenDatabase, closed with DbCloseDatabase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/fem/elem_topo_cache.h"
#include "db/fem/node_element_links.h"
#include "db/template/template_database.h"
#include "db/template/template_description.h"
#include "db/template/template_writers.h"
#include "db/util/access_frame.h"
#include "db/util/database_session.h"
#include "db/util/persistent_segment.h"
#include "db/util/record_heap.h"
#include "db/util/sql_error_report.h"
#include "pgm/kernel_session.h"
#include "platform/kernel/kernel_fixtures.h"
#include "platform/schema/tables.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "utilities/product/product_identity.h"

class ModelDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KdbFaultInjector::reset();
    DbLastSqlCode = 0;
    DbClearErrorFlag();
    DbElemTopoCacheReset();  // rows of an earlier test's database
    ASSERT_EQ(db_.open(dir_.file("model.db").c_str(), KdfOpenCreate), KdbResult::Success);
    ASSERT_EQ(Db::m_current, &db_);
  }
  void TearDown() override {
    KdbFaultInjector::reset();
    if (storeIn_) {
      mDbFreeNodeElementLinks();
      DbStoreClose();
      dbStoreSetDatabase(nullptr);
    }
    DbClearErrorFlag();
    db_.close();
  }
  // The element topologies of the template, written into the database.
  void addTemplateTopologies() {
    std::string error;
    ASSERT_TRUE(loadTemplateDescription(templateDirectory(), template_, error)) << error;
    ASSERT_EQ(writeTemplateElementTopologies(template_, db_), 0);
  }
  // The record store of the database, rolled in.
  void rollStoreIn() {
    dbStoreSetDatabase(&db_);
    ASSERT_EQ(DbRollInRootInfo(), 0);
    storeIn_ = true;
  }
  // Lines shown through the message hook.
  std::vector<std::string> messages() const { return capture_.texts(f7test::Hook::Message); }

  TemplateDescription template_;
  bool storeIn_ = false;
  TempDir dir_;
  Db db_;
  f7test::OutputCapture capture_;
};

class SessionDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KdbFaultInjector::reset();
    DbLastSqlCode = 0;
    DbClearErrorFlag();
    KsReset();
    edsPsForgetMarkerModel();
    DbInitProductIdentity();
    path_ = dir_.file("model.db");
    ASSERT_EQ(DbCreateFromTemplate(path_.c_str()), 0);
    ASSERT_EQ(DbOpenDatabase(path_.c_str()), 0);
    ASSERT_EQ(DbIsOpen(), 1);
  }
  void TearDown() override {
    KdbFaultInjector::reset();
    DbCloseDatabase();
    DbClearErrorFlag();
    DbResetProductIdentity();
  }
  std::vector<std::string> messages() const { return capture_.texts(f7test::Hook::Message); }
  // Closes and opens the file again through the session.
  int32_t reopen() {
    DbCloseDatabase();
    return DbOpenDatabase(path_.c_str());
  }

  TempDir dir_;
  std::string path_;
  f7test::OutputCapture capture_;
};

// The same with the record store rolled in, for tests that also keep nodes
// and elements.
class ModelStoreTest : public ModelDbTest {
 protected:
  void SetUp() override {
    ModelDbTest::SetUp();
    rollStoreIn();
  }
};
