// The model database class and the tables of the product's description.
#include <gtest/gtest.h>

#include <string>

#include "platform/schema/tables.h"
#include "support/temp_dir.h"

namespace {

// Exercises the state that Db shares through static members: the bound schema, the descriptors of
// the table classes, and m_current, the database now open. SetUp binds the schema before each test
// and TearDown closes db_ but does not unbind, so SetUp relies on SchemaInit accepting a repeat.
// Tests that need a database call create() first; it makes db_ current, and the table inserts then
// go to Db::m_current.
class SchemaDbTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Db::SchemaInit(), KdbResult::Success); }
  // Some tests close db_ themselves or never open it, hence the check.
  void TearDown() override {
    if (db_.isOpen()) db_.close();
  }
  void create() { ASSERT_EQ(db_.open(dir_.file("m.db").c_str(), KdfOpenCreate), KdbResult::Success); }

  // Members are destroyed in reverse order, so db_ goes before the directory that holds its file.
  TempDir dir_;
  Db db_;
};

TEST_F(SchemaDbTest, InitBindsTheTablesOnceAndQuitAcceptsRepeats) {
  const KdbSchema* s = Db::schema;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->version(), "3.10");
  EXPECT_EQ(KdbRef<ControlInfo>::m_entity, s->findEntity("ControlInfo"));
  EXPECT_NE(AnalysisCodename::key, nullptr);
  ASSERT_EQ(Db::SchemaInit(), KdbResult::Success);
  // The same pointer as before: a repeated init keeps the schema object, so descriptors taken from
  // it stay valid.
  EXPECT_EQ(Db::schema, s);

  EXPECT_EQ(Db::SchemaQuit(), KdbResult::Success);
  EXPECT_EQ(Db::SchemaQuit(), KdbResult::Success);
  EXPECT_EQ(Db::schema, nullptr);
  EXPECT_EQ(ControlInfo::entity, nullptr);
  EXPECT_EQ(Preference::a_charPref, nullptr);
  // An init after a quit has to fill the descriptors again; a_charPref was null a moment ago.
  ASSERT_EQ(Db::SchemaInit(), KdbResult::Success);
  EXPECT_NE(Preference::a_charPref, nullptr);
}

TEST_F(SchemaDbTest, QuitIsRefusedWhileADatabaseIsOpen) {
  create();
  EXPECT_NE(Db::SchemaQuit(), KdbResult::Success);
  // A refused quit must leave the schema bound, since db_ stays open until TearDown.
  EXPECT_NE(Db::schema, nullptr);
}

TEST_F(SchemaDbTest, OpenMakesTheDatabaseCurrentAndCloseClearsIt) {
  EXPECT_EQ(Db::m_current, nullptr);
  create();
  EXPECT_EQ(Db::m_current, &db_);
  // The new file is opened again below, so its creation is committed before the close.
  ASSERT_EQ(db_.commit(), KdbResult::Success);
  ASSERT_EQ(db_.close(), KdbResult::Success);
  EXPECT_EQ(Db::m_current, nullptr);

  // A failed open leaves none current; an inspection leaves the current one.
  Db missing;
  // none.db was never made, and an open for update must not create it.
  EXPECT_NE(missing.open(dir_.file("none.db").c_str(), KdfOpenUpdate), KdbResult::Success);
  EXPECT_EQ(Db::m_current, nullptr);
  ASSERT_EQ(db_.open(dir_.file("m.db").c_str(), KdfOpenUpdate), KdbResult::Success);
  Db look;
  ASSERT_EQ(look.open(dir_.file("m.db").c_str(), KdfOpenInspect), KdbResult::Success);
  EXPECT_EQ(Db::m_current, &db_);
  look.close();
  EXPECT_EQ(Db::m_current, &db_);
}

TEST_F(SchemaDbTest, DestroyingTheCurrentDatabaseClearsIt) {
  {
    // There is no close here: the destructor must clear m_current, or it would point at an object
    // whose scope has ended.
    Db temp;
    ASSERT_EQ(temp.open(dir_.file("t.db").c_str(), KdfOpenCreate), KdbResult::Success);
    EXPECT_EQ(Db::m_current, &temp);
  }
  EXPECT_EQ(Db::m_current, nullptr);
}

TEST_F(SchemaDbTest, ProductTablesByKeyAndByAutomaticId) {
  create();
  KdbRef<AnalysisType> type;
  ASSERT_EQ(AnalysisType::insert(type, 3, "Structural", Db::m_current), KdbResult::Success);
  KdbRef<AnalysisCode> code;
  ASSERT_EQ(AnalysisCode::insert(code, 1, "Nova", Db::m_current), KdbResult::Success);
  EXPECT_NE(code.defaultAnalType_is_null(), 0);
  ASSERT_EQ(code.set_defaultAnalType(type), KdbResult::Success);

  KeyStructure k(*AnalysisCodename::key);
  // The key class writes into k's buffer, so the temporary may vanish before the lookup uses k.
  AnalysisCodename(k).set_name("Nova");
  KdbRef<AnalysisCode> byName;
  ASSERT_EQ(Db::m_current->lookup(k, &byName), KdbResult::Success);
  EXPECT_EQ(byName.id(), 1);
  EXPECT_EQ(byName.defaultAnalType().name().str(), "Structural");

  KdbRef<ControlInfo> control;
  ASSERT_EQ(ControlInfo::insert(control, Db::m_current), KdbResult::Success);
  ASSERT_EQ(control.set_k7Version("2010 2010.1"), KdbResult::Success);
  KdbRef<ControlInfo> first;
  // Automatic ids count from 1, so the first ControlInfo row of a new database is found under 1.
  ASSERT_EQ(Db::m_current->lookupByAutoId(*KdbRef<ControlInfo>::m_entity, 1, &first), KdbResult::Success);
  EXPECT_EQ(first.k7Version().str(), "2010 2010.1");
  EXPECT_NE(first.defaultAnalCode_is_null(), 0);

  KdbRef<Preference> p;
  ASSERT_EQ(Preference::insert(p, 12, Db::m_current), KdbResult::Success);
  ASSERT_EQ(p.set_realPref(0.005f), KdbResult::Success);
  KdbRef<PersistentMemory> root;
  ASSERT_EQ(PersistentMemory::insert(root, -1, Db::m_current), KdbResult::Success);
  ASSERT_EQ(PersistentMemory::lookup(root, -1, Db::m_current), KdbResult::Success);
  KdbRef<Preference> again;
  ASSERT_EQ(Preference::lookup(again, 12, Db::m_current), KdbResult::Success);
  EXPECT_EQ(again.realPref(), 0.005f);
}

TEST_F(SchemaDbTest, TheFileNamesItsTablesForAnInspection) {
  create();
  KdbRef<ControlInfo> control;
  ASSERT_EQ(ControlInfo::insert(control, Db::m_current), KdbResult::Success);
  ASSERT_EQ(control.set_k7Version("2010"), KdbResult::Success);
  ASSERT_EQ(db_.commit(), KdbResult::Success);
  db_.close();

  Database look;
  // No schema is passed in, so the tables must come from the file itself; the entity and its
  // attributes are therefore looked up by name in look's own schema.
  ASSERT_EQ(KdbSession::openDb(&look, dir_.file("m.db").c_str(), KdfOpenInspect, nullptr), KdbResult::Success);
  const KdbEntity* e = look.getSchema()->findEntity("ControlInfo");
  ASSERT_NE(e, nullptr);
  ASSERT_NE(look.getSchema()->findEntity("AnalysisCode")->findAttribute("id"), nullptr);
  InstanceHandle row;
  ASSERT_EQ(look.lookupByAutoId(*e, 1, &row), KdbResult::Success);
  KdbString v;
  ASSERT_EQ(row.getText(*e->findAttribute("k7Version"), &v), KdbResult::Success);
  EXPECT_EQ(v.str(), "2010");
}

}  // namespace
