// The largest connector id that element ids must pass, asked of the record
// store's database when no model database is current: read again whenever
// that database's rows may have changed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/fem/connector_access.h"
#include "db/util/persistent_segment.h"
#include "platform/kdb/database.h"
#include "platform/schema/db.h"
#include "support/temp_dir.h"

namespace {

// Built on the first call and kept in a function static, so the address given to openDb stays
// valid across closing and reopening. The schema has a single entity with an integer id and a key
// on it, which is all the largest-id lookup needs.
const KdbSchema& connectorSchema() {
  static std::unique_ptr<KdbSchema> schema = [] {
    KdbAttributeDesc id;
    id.name = "id";
    id.type = KdbType::Int32;
    KdbEntityDesc connector;
    connector.name = "Connector";
    connector.attributes = {id};
    connector.keys = {{"id", {"id"}, true}};
    KdbSchemaDesc desc;
    desc.version = "3.10";
    desc.entities = {connector};
    std::string error;
    auto built = KdbSchema::build(desc, &error);
    EXPECT_TRUE(built) << error;
    return built;
  }();
  return *schema;
}

class ConnectorMaxIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KdbFaultInjector::reset();
    // A current model database would be asked instead of the one registered below, so there must
    // be none.
    ASSERT_EQ(Db::m_current, nullptr);
    ASSERT_EQ(KdbSession::openDb(&db_, dir_.file("model.db").c_str(), KdfOpenCreate, &connectorSchema()),
              KdbResult::Success);
    dbStoreSetDatabase(&db_);
  }
  void TearDown() override {
    KdbFaultInjector::reset();
    // Unregistered before it is closed, so the store does not keep pointing at a closed database.
    dbStoreSetDatabase(nullptr);
    KdbSession::close(&db_);
  }
  void insert(int32_t id) {
    KeyStructure k(*connectorSchema().findEntity("Connector")->findKey("id"));
    k.setInt(0, id);
    ASSERT_EQ(db_.insert(k, nullptr), KdbResult::Success);
  }
  int32_t largest() {
    // The -1 shows whether the call wrote the id, as an empty table gives 0.
    int32_t id = -1;
    EXPECT_EQ(DbGetMaxConnectorId(&id), 0);
    return id;
  }

  TempDir dir_;
  Database db_;
};

TEST_F(ConnectorMaxIdTest, LargestIdFollowsInsertsRollbacksAndReopening) {
  EXPECT_EQ(largest(), 0);
  insert(3);
  insert(9);
  EXPECT_EQ(largest(), 9);
  EXPECT_EQ(largest(), 9);
  ASSERT_EQ(db_.commit(), KdbResult::Success);
  // Not committed, so the rollback removes 12 and the largest id falls back to 9, the state of the
  // last commit.
  insert(12);
  EXPECT_EQ(largest(), 12);
  ASSERT_EQ(db_.rollback(), KdbResult::Success);
  EXPECT_EQ(largest(), 9);

  // The database stays registered while closed. The call then returns NotOpen and sets the id to 0
  // instead of giving the 9 read earlier.
  KdbSession::close(&db_);
  int32_t id = -1;
  EXPECT_EQ(DbGetMaxConnectorId(&id), KdbResult::NotOpen);
  EXPECT_EQ(id, 0);
  // The same Database object is opened again, so it need not be registered anew.
  ASSERT_EQ(KdbSession::openDb(&db_, dir_.file("model.db").c_str(), KdfOpenUpdate, &connectorSchema()),
            KdbResult::Success);
  EXPECT_EQ(largest(), 9);
}

TEST_F(ConnectorMaxIdTest, AnArmedFaultMeetsTheLookup) {
  insert(4);
  // No row changes between this read and the next. The armed fault must still be met, so the call
  // may not simply answer with the 4 it has just read.
  EXPECT_EQ(largest(), 4);
  KdbFaultInjector::failNext(KdbResult::EngineError, "lookupMax");
  int32_t id = -1;
  EXPECT_EQ(DbGetMaxConnectorId(&id), KdbResult::EngineError);
  EXPECT_EQ(id, 0);
  // The fault strikes once, and the failed read does not spoil the next one.
  EXPECT_EQ(largest(), 4);
}

}  // namespace
