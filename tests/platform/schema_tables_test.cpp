// Table classes generated from the test description: inserts and lookups by
// key, typed attributes, references, key classes and containers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "test/schema_test_tables.h"

using namespace f7test_schema;

namespace {

// Runs the generated table classes against a file database, from inserts and key lookups to
// arrays, structs, sets and lists. The schema is built once for the suite and bound to the static
// descriptors; each test then opens a new t.db with it in its own temporary directory. Many tests
// write through one handle and read back through another, or through a container fetched anew, so
// a value that never reached the row would show.
class SchemaTablesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string err;
    // The suite owns the released pointer until TearDownTestSuite deletes it. If the build fails,
    // the assertion below returns before bind sees a null schema.
    schema_ = KdbSchema::build(schema_tables::description(), &err).release();
    ASSERT_NE(schema_, nullptr) << err;
    schema_tables::bind(schema_);
  }
  static void TearDownTestSuite() {
    // Unbound first, so that no static descriptor is left pointing into the deleted schema.
    schema_tables::bind(nullptr);
    delete schema_;
    schema_ = nullptr;
  }
  void SetUp() override {
    // Cleared before the open, so that a fault still armed from earlier cannot strike openDb.
    KdbFaultInjector::reset();
    ASSERT_EQ(KdbSession::openDb(&db_, dir_.file("t.db").c_str(), KdfOpenCreate, schema_), KdbResult::Success);
  }
  void TearDown() override { KdbFaultInjector::reset(); }

  // Inserts a row for a test to work on. Titles are a key of their own, so both id and title must
  // be new in the database. EXPECT is used because ASSERT cannot return from a function that
  // yields a value.
  KdbRef<Book> book(int32_t id, const char* title, int16_t pages = 100) {
    KdbRef<Book> b;
    EXPECT_EQ(Book::insert(b, id, title, pages, &db_), KdbResult::Success);
    return b;
  }

  static inline KdbSchema* schema_ = nullptr;
  TempDir dir_;
  // Declared after dir_ and so destroyed before it, while the file's directory still exists.
  Database db_;
};

TEST_F(SchemaTablesTest, InsertBindsTheReferenceAndLookupFindsTheRow) {
  KdbRef<Book> b = book(7, "Kim", 320);
  ASSERT_FALSE(b.isNull());
  EXPECT_EQ(static_cast<const ObjectHandle&>(b).entity(), KdbRef<Book>::m_entity);  // the static entity hides it
  KdbRef<Book> found;
  ASSERT_EQ(Book::lookup(found, 7, &db_), KdbResult::Success);
  // Equal page references mean that both handles stand on the same row, not on two rows with equal
  // values.
  EXPECT_EQ(found.getPageReference(), b.getPageReference());
  EXPECT_EQ(found.id(), 7);
  EXPECT_EQ(found.title().str(), "Kim");
  EXPECT_EQ(found.pages(), 320);
}

TEST_F(SchemaTablesTest, TakenKeysAndMissingRowsGiveTheirResults) {
  book(1, "Emma");
  KdbRef<Book> again;
  KdbResult dup = Book::insert(again, 1, "Other", 1, &db_);
  EXPECT_EQ(dup, KdbResult::DuplicateKey);
  EXPECT_EQ(dup.SQLCode(), -803);
  KdbResult none = Book::lookup(again, 2, &db_);
  EXPECT_EQ(none, KdbResult::NoRow);
  EXPECT_EQ(none.SQLCode(), 100);
}

TEST_F(SchemaTablesTest, InsertTakenOnASecondKeyLeavesNoRow) {
  book(1, "Emma");
  KdbRef<Book> b;
  // Id 2 is free but the title is taken, so the insert passes one key and fails on the other. The
  // row must then be gone from both the id key and the table: lookup of 2 finds nothing and the
  // count stays 1.
  EXPECT_EQ(Book::insert(b, 2, "Emma", 1, &db_), KdbResult::DuplicateKey);
  KdbRef<Book> found;
  EXPECT_EQ(Book::lookup(found, 2, &db_), KdbResult::NoRow);
  int32_t n = 0;
  ASSERT_EQ(db_.getCount(*Book::entity, &n), KdbResult::Success);
  EXPECT_EQ(n, 1);
}

TEST_F(SchemaTablesTest, ScalarAttributesKeepTheirTypes) {
  KdbRef<Book> b = book(1, "Emma");
  // The values are picked to expose a wrong type: 200 would read as -56 from a signed byte, -5 as
  // 251 from an unsigned one, and 1 << 40 as 0 once cut to 32 bits. 1.5 and 12.25 are exact in
  // binary, so plain equality holds.
  EXPECT_EQ(b.set_flags(200), KdbResult::Success);
  EXPECT_EQ(b.set_tiny(-5), KdbResult::Success);
  EXPECT_EQ(b.set_big(int64_t(1) << 40), KdbResult::Success);
  EXPECT_EQ(b.set_weight(1.5f), KdbResult::Success);
  EXPECT_EQ(b.set_price(12.25), KdbResult::Success);
  EXPECT_EQ(b.set_autographed(true), KdbResult::Success);
  EXPECT_EQ(b.set_title("Persuasion"), KdbResult::Success);
  KdbRef<Book> r;
  ASSERT_EQ(Book::lookup(r, 1, &db_), KdbResult::Success);
  EXPECT_EQ(r.flags(), 200);
  EXPECT_EQ(r.tiny(), -5);
  EXPECT_EQ(r.big(), int64_t(1) << 40);
  EXPECT_EQ(r.weight(), 1.5f);
  EXPECT_EQ(r.price(), 12.25);
  EXPECT_TRUE(r.autographed());
  EXPECT_EQ(r.title().str(), "Persuasion");
}

TEST_F(SchemaTablesTest, OptionalReferencesAreNullUntilSet) {
  KdbRef<Book> b = book(1, "Emma");
  EXPECT_NE(b.shelf_is_null(), 0);
  // Following a null reference gives a null handle, not a failure.
  EXPECT_TRUE(b.shelf().isNull());
  KdbRef<Shelf> s;
  ASSERT_EQ(Shelf::insert(s, 3, "top", &db_), KdbResult::Success);
  ASSERT_EQ(b.set_shelf(s), KdbResult::Success);
  EXPECT_EQ(b.shelf_is_null(), 0);
  EXPECT_EQ(b.shelf().label().str(), "top");
  ASSERT_EQ(b.set_shelf_null(), KdbResult::Success);
  EXPECT_NE(b.shelf_is_null(), 0);
}

TEST_F(SchemaTablesTest, DescriptorsServeTheGenericValueAccess) {
  KdbRef<Book> b = book(1, "Emma");
  ASSERT_EQ(DbValue(b, *Book::a_price).set(9.5), KdbResult::Success);
  EXPECT_EQ(b.price(), 9.5);
  KdbString t;
  ASSERT_EQ(DbValue(b, *Book::a_title).get(&t), KdbResult::Success);
  EXPECT_EQ(t.str(), "Emma");
  EXPECT_EQ(Book::a_title->entity().name(), "Book");
  EXPECT_EQ(Booktitle::key->entity().name(), "Book");
  // The key class shares the table's descriptor object, so the pointers themselves are equal.
  EXPECT_EQ(Booktitle::a_title, Book::a_title);
}

TEST_F(SchemaTablesTest, KeyClassesFillAndReadTheirBuffer) {
  KdbRef<Shelf> s;
  ASSERT_EQ(Shelf::insert(s, 1, "low", &db_), KdbResult::Success);
  // Ids, titles and page counts are out of step, and the largest id and page count belong to the
  // second insert, so a result that merely followed insertion order would be wrong.
  KdbRef<Book> a = book(4, "A", 10), b = book(9, "B", 30), c = book(5, "C", 20);
  for (KdbRef<Book>* r : {&a, &b, &c}) ASSERT_EQ(r->set_shelf(s), KdbResult::Success);

  KeyStructure byTitle(*Booktitle::key);
  Booktitle title(byTitle);
  ASSERT_EQ(title.set_title("C"), KdbResult::Success);
  KdbRef<Book> found;
  ASSERT_EQ(db_.lookup(byTitle, &found), KdbResult::Success);
  EXPECT_EQ(found.id(), 5);

  KeyStructure byId(*Bookid::key);
  // With 0 leading fields fixed, the maximum is taken over the whole key. No row is asked for; the
  // answer is left in byId, here 9 out of 4, 9 and 5.
  ASSERT_EQ(db_.lookupMax(&byId, 0, nullptr), KdbResult::Success);
  EXPECT_EQ(Bookid(byId).id(), 9);

  // The largest page count on the shelf, and the shelf read back from the key.
  KeyStructure byShelf(*BookshelfPage::key);
  BookshelfPage sp(byShelf);
  ASSERT_EQ(sp.set_shelf(s), KdbResult::Success);
  // One leading field, the shelf set above, stays fixed and the largest pages value is filled in
  // behind it: 30 out of 10, 30 and 20. sp sees it because it reads the same buffer.
  ASSERT_EQ(db_.lookupMax(&byShelf, 1, nullptr), KdbResult::Success);
  EXPECT_EQ(sp.pages(), 30);
  // The key holds a reference, so the database is needed to turn it into a row.
  EXPECT_EQ(sp.shelf(&db_).label().str(), "low");
  KeyStructure unset(*BookshelfPage::key);
  EXPECT_TRUE(BookshelfPage(unset).shelf(&db_).isNull());
}

TEST_F(SchemaTablesTest, NumberArraysFixedNestedAndVariable) {
  KdbRef<Book> b = book(1, "Emma");
  // m is a view on the row's storage: what is set through it shows in a matrix() fetched anew, and
  // row 0 stays untouched.
  KdbFixedArray<KdbFixedArray<float, 3>, 2> m = b.matrix();
  EXPECT_EQ(m.extent, 2);
  EXPECT_EQ(m.at(1).extent, 3);
  ASSERT_EQ(m.at(1).set(2, 4.5f), KdbResult::Success);
  EXPECT_EQ(b.matrix().at(1).get(2), 4.5f);
  EXPECT_EQ(b.matrix().at(0).get(2), 0.0f);
  // Indexes run from 0 to extent - 1, so 3 is the first one refused for an extent of 3.
  EXPECT_EQ(m.at(1).set(3, 1.0f), KdbResult::IndexOutOfRange);

  KdbFixedArray<KdbLogical, 4> marks = b.marks();
  ASSERT_EQ(marks.set(3, true), KdbResult::Success);
  EXPECT_TRUE(b.marks().get(3));
  EXPECT_FALSE(b.marks().get(0));

  KdbVarArray<double> s = b.scores();
  EXPECT_EQ(s.getCount(), 0);
  // A variable array starts empty and must be sized before its elements are set; the count is kept
  // in the row, as the second handle shows.
  ASSERT_EQ(s.setSize(3), KdbResult::Success);
  ASSERT_EQ(s.set(2, 0.75), KdbResult::Success);
  KdbVarArray<double> again = b.scores();
  EXPECT_EQ(again.getCount(), 3);
  EXPECT_EQ(again.get(2), 0.75);
}

TEST_F(SchemaTablesTest, ReferenceArraysHoldRows) {
  KdbRef<Book> a = book(1, "A"), b = book(2, "B");
  KdbRefVarArray<Book> rel = a.related();
  ASSERT_EQ(rel.setSize(2), KdbResult::Success);
  ASSERT_EQ(rel.set(1, b), KdbResult::Success);
  EXPECT_EQ(a.related().get(1).title().str(), "B");
  // setSize made two elements but only element 1 was set; the other reads as a null reference.
  EXPECT_TRUE(a.related().get(0).isNull());

  KdbRef<Shelf> s;
  ASSERT_EQ(Shelf::insert(s, 1, "low", &db_), KdbResult::Success);
  KdbRefFixedArray<Shelf, 2> corners = a.corners();
  ASSERT_EQ(corners.set(0, s), KdbResult::Success);
  EXPECT_EQ(a.corners().get(0).label().str(), "low");
}

TEST_F(SchemaTablesTest, StructMembersByPositionAndName) {
  KdbRef<Book> b = book(1, "Emma");
  KdbStruct o = b.origin();
  // The name is resolved to a position once, and the position then serves both set and get; z is
  // the third member, hence 2.
  int32_t z = o.memberIndex("z");
  ASSERT_EQ(z, 2);
  ASSERT_EQ(o.set(z, 2.5f), KdbResult::Success);
  EXPECT_EQ(b.origin().get<float>(z), 2.5f);
  EXPECT_EQ(b.origin().get<float>(0), 0.0f);
}

TEST_F(SchemaTablesTest, SetsListsAndInverseSets) {
  KdbRef<Shelf> s;
  ASSERT_EQ(Shelf::insert(s, 1, "low", &db_), KdbResult::Success);
  KdbRef<Book> a = book(1, "A"), b = book(2, "B");
  ASSERT_EQ(a.set_shelf(s), KdbResult::Success);
  ASSERT_EQ(b.set_shelf(s), KdbResult::Success);
  EXPECT_EQ(s.books().count(), 2);  // kept by the engine
  KdbSet<Book> books = s.books();
  EXPECT_NE(books.insert(a), KdbResult::Success);  // refused: only the references change it

  KdbSet<Book> picks = s.picks();
  ASSERT_EQ(picks.insert(b), KdbResult::Success);
  // A row can be in the set once; the second insert is refused and the count stays 1.
  EXPECT_EQ(picks.insert(b), KdbResult::DuplicateKey);
  EXPECT_EQ(s.picks().count(), 1);

  KdbRefList<Book> order = s.order();
  // Book 2 goes in before book 1, so the list must keep the order of appending, not that of the
  // ids.
  ASSERT_EQ(order.append(b), KdbResult::Success);
  ASSERT_EQ(order.append(a), KdbResult::Success);
  EXPECT_EQ(s.order().count(), 2);
  EXPECT_EQ(s.order().get(0).title().str(), "B");
  EXPECT_EQ(s.order().get(1).title().str(), "A");
}

TEST_F(SchemaTablesTest, RowsOfADerivedTableStandForTheirBase) {
  KdbRef<RareBook> r;
  ASSERT_EQ(RareBook::insert(r, 3, 40, &db_), KdbResult::Success);
  ASSERT_EQ(r.set_title("Folio"), KdbResult::Success);
  // r is passed in again and is still compared with found further down, so the refused insert must
  // leave it on its row.
  EXPECT_EQ(RareBook::insert(r, 3, 40, &db_), KdbResult::DuplicateKey);
  KdbRef<RareBook> found;
  ASSERT_EQ(RareBook::lookup(found, 3, 40, &db_), KdbResult::Success);
  EXPECT_EQ(found.title().str(), "Folio");
  EXPECT_EQ(found.vault(), 3);
  // The key's descriptor of a field the base declares.
  KeyStructure k(*RareBookshelfmark::key);
  ASSERT_EQ(DbValue(k, *RareBookshelfmark::a_id).set(40), KdbResult::Success);
  ASSERT_EQ(RareBookshelfmark(k).set_vault(3), KdbResult::Success);
  ASSERT_EQ(db_.lookup(k, &found), KdbResult::Success);
  EXPECT_EQ(found.getPageReference(), r.getPageReference());

  // Converting between handle types checks the row's table: a RareBook is also a Book and keeps
  // its row, while an unrelated Shelf handle comes out null yet still carries its own entity.
  KdbRef<Book> asBook(r);
  ASSERT_FALSE(asBook.isNull());
  EXPECT_EQ(asBook.id(), 40);
  KdbRef<Shelf> notAShelf(r);
  EXPECT_TRUE(notAShelf.isNull());
  EXPECT_EQ(static_cast<const ObjectHandle&>(notAShelf).entity(), Shelf::entity);
}

TEST_F(SchemaTablesTest, KeylessTablesAreReachedByAutomaticId) {
  KdbRef<Note> n;
  ASSERT_EQ(Note::insert(n, &db_), KdbResult::Success);
  ASSERT_EQ(n.set_text("first"), KdbResult::Success);
  KdbRef<Note> again;
  ASSERT_EQ(db_.lookupByAutoId(*KdbRef<Note>::m_entity, 1, &again), KdbResult::Success);
  EXPECT_EQ(again.text().str(), "first");
}

TEST_F(SchemaTablesTest, EngineFailuresReachTheCaller) {
  KdbRef<Book> b = book(1, "Emma");
  KdbFaultInjector::failNext(KdbResult::EngineError, "lookup");
  KdbRef<Book> r;
  EXPECT_EQ(Book::lookup(r, 1, &db_), KdbResult::EngineError);
  // An exception raised in the engine passes through the getter to the caller, unlike a failing
  // result, which a getter returning a plain value cannot report.
  KdbFaultInjector::throwNext(KdbResult::EngineError, "getValue");
  EXPECT_THROW(b.title(), KdbException);
  // A getter that fails reads as zero.
  KdbFaultInjector::failNext(KdbResult::EngineError, "getValue");
  // The stored id is 1, so the 0 comes from the failure; a caller cannot tell it from a stored
  // zero.
  EXPECT_EQ(b.id(), 0);
}

}  // namespace
