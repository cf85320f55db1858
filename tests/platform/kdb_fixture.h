/*
 * Gives the engine tests one shared schema and each test a private directory with the lock and
 * fault settings in a known state. The schema is described with plain structs, built on first use
 * and kept for the process, and the fixture passes that same object to each open. A test calls
 * create to make a file, fills it through a key or insertItem, and may close and open it again
 * with reopen under the same name. The description function stays separate from the built schema
 * so that a test can take a description, alter it and try to build it.
 */
#pragma once
// A small schema and a temporary directory for the engine's tests.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/kdb/database.h"

// SQL run on a closed database file through a connection of its own.
inline void sqlExec(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Returned by value, so a caller may change its copy freely. The tests of bad descriptions reach
// entities and attributes by position, so something new goes at the end of a list or those tests
// change with it.
inline KdbSchemaDesc kdbTestSchemaDesc() {
  auto attr = [](const char* name, KdbType t) {
    KdbAttributeDesc a;
    a.name = name;
    a.type = t;
    return a;
  };
  // The target is the name of an entity; an inverse is written as entity, dot, attribute, such as
  // Item.owner.
  auto ref = [&](const char* name, KdbType t, const char* target, const char* inverse = "") {
    KdbAttributeDesc a = attr(name, t);
    a.target = target;
    a.inverseOf = inverse;
    return a;
  };
  KdbSchemaDesc s;
  s.version = "3.10";

  KdbEntityDesc group;
  group.name = "Group";
  group.attributes = {attr("id", KdbType::Int32), attr("name", KdbType::String),
                      ref("members", KdbType::Set, "Item"), ref("owned", KdbType::Set, "Item", "Item.owner")};
  group.keys = {{"id", {"id"}, true}};

  KdbEntityDesc tag;
  tag.name = "Tag";
  tag.attributes = {attr("label", KdbType::Int32), ref("items", KdbType::Set, "Item", "Item.tags")};
  tag.keys = {{"label", {"label"}, true}};

  KdbEntityDesc item;
  item.name = "Item";
  KdbAttributeDesc coords = attr("coords", KdbType::FixedArray);
  coords.element = KdbType::Double;
  coords.dims = {3};
  KdbAttributeDesc grid = attr("grid", KdbType::FixedArray);
  grid.element = KdbType::Int16;
  // Two rows of three, so six Int16 values.
  grid.dims = {2, 3};
  KdbAttributeDesc data = attr("data", KdbType::VarArray);
  data.element = KdbType::Int32;
  KdbAttributeDesc links = ref("links", KdbType::VarArray, "Group");
  // ref sets only the array's target; the element type has to be set here to make it an array of
  // references to Group.
  links.element = KdbType::Ref;
  KdbAttributeDesc pos = attr("pos", KdbType::Struct);
  pos.members = {attr("x", KdbType::Double), attr("y", KdbType::Double), attr("flag", KdbType::UInt8)};
  item.attributes = {attr("id", KdbType::Int32), attr("name", KdbType::String), attr("value", KdbType::Double),
                     attr("weight", KdbType::Float), attr("small", KdbType::Int8), attr("flag", KdbType::UInt8),
                     ref("owner", KdbType::Ref, "Group"), coords, grid, data, links, pos,
                     ref("tags", KdbType::List, "Tag")};
  // The last value says whether the key is unique: a second item with the same id or name is
  // refused, but owner_id admits repeats. Its leading field is a reference.
  item.keys = {{"id", {"id"}, true}, {"name", {"name"}, true}, {"owner_id", {"owner", "id"}, false}};

  KdbEntityDesc special;
  special.name = "SpecialItem";
  special.base = "Item";
  special.attributes = {attr("extra", KdbType::Int64)};

  KdbEntityDesc pair;
  pair.name = "Pair";
  pair.attributes = {attr("a", KdbType::Int32), attr("b", KdbType::Int32), attr("label", KdbType::String)};
  pair.keys = {{"ab", {"a", "b"}, true}};

  KdbEntityDesc sample;
  sample.name = "Sample";
  sample.attributes = {attr("small", KdbType::Int8), attr("flag", KdbType::UInt8), attr("level", KdbType::Float),
                       attr("depth", KdbType::Double)};
  sample.keys = {{"all", {"small", "flag", "level", "depth"}, false}};

  // Group and Tag name Item before it appears in this list, so targets are resolved by name and
  // not by order.
  s.entities = {group, tag, item, special, pair, sample};
  return s;
}

inline const KdbSchema& kdbTestSchema() {
  static std::unique_ptr<KdbSchema> schema = [] {
    std::string err;
    auto s = KdbSchema::build(kdbTestSchemaDesc(), &err);
    EXPECT_TRUE(s) << err;
    return s;
  }();
  return *schema;
}

// A temporary directory removed with the fixture; faults are reset around
// each test. A lock another connection holds is not waited for (the tests
// of waiting say so), so that a refusal comes at once.
class KdbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and dir_ is copied
    // only after the call.
    std::string tmpl = ::testing::TempDir() + "kdbtest.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    KdbFaultInjector::reset();
    KdbSession::setLockWait(0);
  }
  void TearDown() override {
    // These settings belong to the class and not to one database, so they are put back here or the
    // next test would inherit them.
    KdbSession::setLockWait(KdbSession::kDefaultLockWaitMs);
    KdbSession::setLockWaitHook(nullptr, nullptr);
    KdbFaultInjector::reset();
    std::filesystem::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  const KdbSchema& schema() const { return kdbTestSchema(); }
  // The pointer found is dereferenced unchecked, so the names given to these helpers must exist in
  // the test schema.
  const KdbEntity& entity(const char* n) const { return *schema().findEntity(n); }
  const KdbAttribute& attr(const char* e, const char* a) const { return *entity(e).findAttribute(a); }
  const KdbKey& key(const char* e, const char* k) const { return *entity(e).findKey(k); }

  // A new file opened for writing.
  void create(Database& db, const std::string& name = "model.db") {
    ASSERT_EQ(KdbSession::openDb(&db, path(name).c_str(), KdfOpenCreate, &schema()), KdbResult::Success);
  }
  // Also serves a Database that was never opened, when the file exists already.
  void reopen(Database& db, const std::string& name = "model.db") {
    if (db.isOpen()) KdbSession::close(&db);
    ASSERT_EQ(KdbSession::openDb(&db, path(name).c_str(), KdfOpenUpdate, &schema()), KdbResult::Success);
  }

  // Two steps: the row is created by its id, then named. If the name is refused, the row stays and
  // is still handed out through row; if the insert fails, row is untouched. A null name leaves the
  // attribute unset.
  KdbResult insertItem(Database& db, int32_t id, const char* name, InstanceHandle* row = nullptr) {
    KeyStructure k(key("Item", "id"));
    k.setInt(0, id);
    InstanceHandle h;
    KdbResult r = db.insert(k, &h);
    if (r != KdbResult::Success) return r;
    if (name) r = h.setText(attr("Item", "name"), name);
    if (row) *row = h;
    return r;
  }

  static std::string readFile(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  std::string dir_;
};
