// Rows, keys and iterators of the engine.
#include <algorithm>
#include <vector>

#include "platform/kdb_fixture.h"

namespace {

// A raw result number and the SQL code expected for it.
struct ResultCase {
  int32_t value;
  int32_t sqlCode;
};

TEST(KdbResultTest, SqlCodesOfResults) {
  // Results 1 and 2 share code 100, so a caller that sees only the SQL code cannot tell them apart
  // and has to compare the result itself.
  const ResultCase cases[] = {{0, 0}, {1, 100}, {2, 100}, {3, -803}};
  for (const auto& c : cases) EXPECT_EQ(KdbResult(c.value).SQLCode(), c.sqlCode) << c.value;
  // Other failures must be negative, yet not -803, or a caller would take them for a duplicate
  // key. Each needs a message too.
  for (int32_t v : {4, 7, 8, 11, 23, 42, 46, 52, 54}) {
    EXPECT_LT(KdbResult(v).SQLCode(), 0) << v;
    EXPECT_NE(KdbResult(v).SQLCode(), -803) << v;
    EXPECT_STRNE(KdbResult(v).whatIsError(), "") << v;
  }
  // Truncated text is neither an error nor a missing row, so its code is positive but differs from
  // 100.
  EXPECT_GT(KdbResult(KdbResult::TextTruncated).SQLCode(), 0);
  EXPECT_NE(KdbResult(KdbResult::TextTruncated).SQLCode(), 100);
}

TEST(KdbResultTest, PageResultsBecomeEngineResults) {
  EXPECT_EQ(cacheResult(nullptr, KdfSuccess), KdbResult::Success);
  // Only the sign matters for these; running out of memory must also keep its own result, which
  // the last check covers.
  for (KdfResult r : {KdfNoSuchPage, KdfBadSize, KdfNoMemory, KdfIoError, KdfReadOnly, KdfNotOpen})
    EXPECT_LT(cacheResult(nullptr, r).SQLCode(), 0) << r;
  EXPECT_EQ(cacheResult(nullptr, KdfNoMemory), KdbResult::NoMemory);
}

TEST(KdbSchemaTest, RefusesBadDescriptions) {
  struct Case {
    const char* what;
    void (*spoil)(KdbSchemaDesc&);
  };
  // Positions follow the test description: entities 0, 2, 3 and 4 are Group, Item, SpecialItem and
  // Pair. Attribute 6 of Item is owner, and attribute 3 of Group is the owned set, whose inverse
  // is pointed at the integer Item.id.
  const Case cases[] = {
      {"name with a quote", [](KdbSchemaDesc& s) { s.entities[0].name = "Gr\"oup"; }},
      {"unknown target", [](KdbSchemaDesc& s) { s.entities[2].attributes[6].target = "Nothing"; }},
      {"key on an array", [](KdbSchemaDesc& s) { s.entities[2].keys[0].fields = {"coords"}; }},
      {"repeated attribute", [](KdbSchemaDesc& s) { s.entities[4].attributes[1].name = "a"; }},
      {"inverse of a scalar", [](KdbSchemaDesc& s) { s.entities[0].attributes[3].inverseOf = "Item.id"; }},
      {"unknown base", [](KdbSchemaDesc& s) { s.entities[3].base = "Nothing"; }},
  };
  for (const auto& c : cases) {
    // A fresh description for each case, so that only the one spoiled entry can cause the refusal.
    KdbSchemaDesc d = kdbTestSchemaDesc();
    c.spoil(d);
    std::string err;
    EXPECT_EQ(KdbSchema::build(d, &err), nullptr) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
  }
}

TEST(KdbSchemaTest, DerivedEntityHasItsBasesAttributesFirst) {
  const KdbEntity& s = *kdbTestSchema().findEntity("SpecialItem");
  const KdbEntity& item = *kdbTestSchema().findEntity("Item");
  // Item has 13 attributes and SpecialItem adds extra, which makes 14 with id first and extra
  // last.
  ASSERT_EQ(s.attributes().size(), item.attributes().size() + 1);
  EXPECT_EQ(s.attributes()[0]->name(), "id");
  EXPECT_EQ(s.attributes().back()->name(), "extra");
  // The relation runs one way: a SpecialItem is an Item, but an Item is not a SpecialItem.
  EXPECT_TRUE(s.isKindOf(item));
  EXPECT_FALSE(item.isKindOf(s));
}

using KdbRowsTest = KdbTest;

TEST_F(KdbRowsTest, InsertOfATakenKeyGivesDuplicate) {
  Database db;
  create(db);
  ASSERT_EQ(insertItem(db, 7, "seven"), KdbResult::Success);
  KeyStructure k(key("Item", "id"));
  k.setInt(0, 7);
  InstanceHandle h;
  KdbResult r = db.insert(k, &h);
  EXPECT_EQ(r, KdbResult::DuplicateKey);
  EXPECT_EQ(r.SQLCode(), -803);
  // A second unique key of the same row refuses too, through an attribute set.
  InstanceHandle other;
  // Row 8 starts without a name, so the clash with row 7 arises only when the name is set.
  ASSERT_EQ(insertItem(db, 8, nullptr, &other), KdbResult::Success);
  EXPECT_EQ(other.setText(attr("Item", "name"), "seven"), KdbResult::DuplicateKey);
  int32_t n = 0;
  ASSERT_EQ(db.getCount(entity("Item"), &n), KdbResult::Success);
  // The refused insert added nothing and the refused name did not take row 8 away, so ids 7 and 8
  // remain.
  EXPECT_EQ(n, 2);
}

TEST_F(KdbRowsTest, LookupWithNoRowGivesNoRow) {
  Database db;
  create(db);
  ASSERT_EQ(insertItem(db, 1, "one"), KdbResult::Success);
  KeyStructure k(key("Item", "name"));
  k.setText(0, "two");
  InstanceHandle h;
  KdbResult r = db.lookup(k, &h);
  EXPECT_EQ(r, KdbResult::NoRow);
  EXPECT_EQ(r.SQLCode(), 100);
  // Setting a field again replaces its value, so one key structure serves several lookups.
  k.setText(0, "one");
  ASSERT_EQ(db.lookup(k, &h), KdbResult::Success);
  int64_t id = 0;
  ASSERT_EQ(h.getInt(attr("Item", "id"), &id), KdbResult::Success);
  EXPECT_EQ(id, 1);
}

TEST_F(KdbRowsTest, LookupByAutoIdFindsTheRowid) {
  Database db;
  create(db);
  InstanceHandle a, b, found;
  ASSERT_EQ(insertItem(db, 10, "a", &a), KdbResult::Success);
  ASSERT_EQ(insertItem(db, 20, "b", &b), KdbResult::Success);
  // The automatic id counts rows from 1 and has nothing to do with the id attribute: 1 finds the
  // row whose id is 10, and with two rows 3 finds none.
  ASSERT_EQ(db.lookupByAutoId(entity("Item"), 1, &found), KdbResult::Success);
  EXPECT_EQ(found.getPageReference(), a.getPageReference());
  EXPECT_EQ(db.lookupByAutoId(entity("Item"), 3, &found), KdbResult::NoRow);
  // A handle made from the database and the row names the same row.
  InstanceHandle made;
  ASSERT_EQ(made.init(&db, entity("Item"), b.rowid()), KdbResult::Success);
  EXPECT_EQ(made.getPageReference(), b.getPageReference());
  // Zero is no row's number. Making a handle from it gives NullReference, while looking it up
  // gives NoRow.
  EXPECT_EQ(made.init(&db, entity("Item"), 0), KdbResult::NullReference);
  EXPECT_EQ(db.lookupByAutoId(entity("Item"), 0, &found), KdbResult::NoRow);
}

TEST_F(KdbRowsTest, IteratorsEndWithEndOfIteration) {
  Database db;
  create(db);
  for (int32_t id : {3, 1, 2}) ASSERT_EQ(insertItem(db, id, nullptr), KdbResult::Success);
  BaseIter it;
  ASSERT_EQ(db.getAll(entity("Item"), &it), KdbResult::Success);
  EXPECT_EQ(it.getCount(), 3);
  InstanceHandle h;
  std::vector<int64_t> ids;
  KdbResult r;
  // The loop stops at any result but Success, so r is checked afterwards to tell the end of the
  // rows from a failure.
  while ((r = it.next(&h)) == KdbResult::Success) {
    int64_t id;
    h.getInt(attr("Item", "id"), &id);
    ids.push_back(id);
  }
  EXPECT_EQ(r, KdbResult::EndOfIteration);
  EXPECT_EQ(r.SQLCode(), 100);
  EXPECT_EQ(ids, (std::vector<int64_t>{3, 1, 2}));  // engine order: creation
  // Asking again after the end repeats the same answer, and so does an iterator that has been
  // emptied.
  EXPECT_EQ(it.next(&h), KdbResult::EndOfIteration);
  it.empty();
  EXPECT_EQ(it.next(&h), KdbResult::EndOfIteration);
  // Of an empty table: no row.
  EXPECT_EQ(db.getAll(entity("Tag"), &it), KdbResult::NoRow);
}

TEST_F(KdbRowsTest, LookupMaxAndMinOfAnEmptyKeyGiveNoRow) {
  Database db;
  create(db);
  KeyStructure k(key("Item", "id"));
  InstanceHandle h;
  // The key goes in by pointer because a successful lookup writes the found values into it. The
  // handle is optional and may be null.
  EXPECT_EQ(db.lookupMax(&k, 0, &h), KdbResult::NoRow);
  EXPECT_EQ(db.lookupMin(&k, 0, nullptr), KdbResult::NoRow);
  // Rows without a key value do not count.
  ASSERT_EQ(db.allocate(entity("Item"), &h), KdbResult::Success);
  EXPECT_EQ(db.lookupMax(&k, 0, nullptr), KdbResult::NoRow);
}

TEST_F(KdbRowsTest, LookupMaxAndMinFillTheKey) {
  Database db;
  create(db);
  const int32_t rows[][2] = {{1, 5}, {1, 9}, {2, 1}, {2, 4}, {3, 0}};
  for (auto [a, b] : rows) {
    KeyStructure k(key("Pair", "ab"));
    k.setInt(0, a);
    k.setInt(1, b);
    ASSERT_EQ(db.insert(k, nullptr), KdbResult::Success);
  }
  struct Case {
    int32_t prefix;  // -1: whole key
    bool max;
    int64_t a, b;
  };
  // Fields compare from the left. The maximum of the whole key is (3, 0), although 9 is the
  // largest second value; with the first field fixed at 1 it is (1, 9).
  const Case cases[] = {{-1, true, 3, 0}, {-1, false, 1, 5}, {1, true, 1, 9}, {2, true, 2, 4}, {2, false, 2, 1}};
  for (const auto& c : cases) {
    KeyStructure k(key("Pair", "ab"));
    if (c.prefix > 0) k.setInt(0, c.prefix);
    // The number of leading fields held fixed: one with a prefix, none for the whole key.
    int32_t fields = c.prefix > 0 ? 1 : 0;
    InstanceHandle h;
    ASSERT_EQ(c.max ? db.lookupMax(&k, fields, &h) : db.lookupMin(&k, fields, &h), KdbResult::Success);
    int64_t a = 0, b = 0;
    k.getInt(0, &a);
    k.getInt(1, &b);
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
    // The row handle must agree with the key, so that both describe the same row.
    int64_t hb = -1;
    h.getInt(attr("Pair", "b"), &hb);
    EXPECT_EQ(hb, c.b);
  }
  KeyStructure k(key("Pair", "ab"));
  k.setInt(0, 7);
  // No pair starts with 7, so there is no row. Three fields are more than this key's two, which is
  // an argument error instead.
  EXPECT_EQ(db.lookupMax(&k, 1, nullptr), KdbResult::NoRow);
  EXPECT_EQ(db.lookupMax(&k, 3, nullptr), KdbResult::IndexOutOfRange);
}

TEST_F(KdbRowsTest, PartialLookupReturnsRowsInKeyOrder) {
  Database db;
  create(db);
  // Inserted out of key order and with a negative value, so neither creation order nor an unsigned
  // comparison would pass.
  const int32_t rows[][2] = {{2, 7}, {1, 3}, {2, -1}, {1, 1}, {2, 3}, {3, 0}};
  for (auto [a, b] : rows) {
    KeyStructure k(key("Pair", "ab"));
    k.setInt(0, a);
    k.setInt(1, b);
    ASSERT_EQ(db.insert(k, nullptr), KdbResult::Success);
  }
  // Reads the iterator to its end, so each walk needs a lookup before it to fill the iterator
  // again.
  auto walk = [&](BaseIter& it) {
    std::vector<std::pair<int64_t, int64_t>> out;
    InstanceHandle h;
    while (it.next(&h) == KdbResult::Success) {
      int64_t a, b;
      h.getInt(attr("Pair", "a"), &a);
      h.getInt(attr("Pair", "b"), &b);
      out.emplace_back(a, b);
    }
    return out;
  };
  KeyStructure k(key("Pair", "ab"));
  k.setInt(0, 2);
  BaseIter it;
  ASSERT_EQ(db.partialLookup(k, 1, &it), KdbResult::Success);
  EXPECT_EQ(walk(it), (std::vector<std::pair<int64_t, int64_t>>{{2, -1}, {2, 3}, {2, 7}}));
  // With no field fixed the whole table comes back in key order, whatever values k still holds.
  ASSERT_EQ(db.partialLookup(k, 0, &it), KdbResult::Success);
  auto all = walk(it);
  EXPECT_EQ(all.size(), 6u);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  k.setInt(0, 9);
  EXPECT_EQ(db.partialLookup(k, 1, &it), KdbResult::NoRow);

  // Both ends are included and pairs compare as a whole. From (1, 2) to (2, 3), (1, 1) falls below
  // and (2, 7) above, while (2, -1) is inside because its first field already exceeds 1.
  KeyStructure low(key("Pair", "ab")), high(key("Pair", "ab"));
  low.setInt(0, 1);
  low.setInt(1, 2);
  high.setInt(0, 2);
  high.setInt(1, 3);
  ASSERT_EQ(db.rangeLookup(low, high, &it), KdbResult::Success);
  EXPECT_EQ(walk(it), (std::vector<std::pair<int64_t, int64_t>>{{1, 3}, {2, -1}, {2, 3}}));
}

TEST_F(KdbRowsTest, TextKeysOrderByteWise) {
  Database db;
  create(db);
  int32_t id = 0;
  for (const char* n : {"beta", "Alpha", "alpha", "b"}) ASSERT_EQ(insertItem(db, ++id, n), KdbResult::Success);
  KeyStructure k(key("Item", "name"));
  BaseIter it;
  ASSERT_EQ(db.partialLookup(k, 0, &it), KdbResult::Success);
  std::vector<std::string> names;
  InstanceHandle h;
  while (it.next(&h) == KdbResult::Success) {
    KdbString s;
    h.getText(attr("Item", "name"), &s);
    names.push_back(s.str());
  }
  // Capital A is byte 65 and small a is 97, so Alpha comes first; b precedes beta because it is a
  // prefix of it.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "b", "beta"}));
}

TEST_F(KdbRowsTest, TypedAttributesKeepTheirValues) {
  Database db;
  create(db);
  InstanceHandle h;
  ASSERT_EQ(insertItem(db, 1, "x", &h), KdbResult::Success);
  ASSERT_EQ(h.setReal(attr("Item", "value"), 2.5e-300), KdbResult::Success);
  ASSERT_EQ(h.setReal(attr("Item", "weight"), 0.1), KdbResult::Success);
  ASSERT_EQ(h.setInt(attr("Item", "small"), -128), KdbResult::Success);
  // Int8 ends at 127 and UInt8 starts at 0. A refused value leaves the old one, as the later read
  // of -128 shows.
  EXPECT_EQ(h.setInt(attr("Item", "small"), 128), KdbResult::BadArgument);
  EXPECT_EQ(h.setInt(attr("Item", "flag"), -1), KdbResult::BadArgument);
  // Text for a number is the wrong type, while 1.5 for an integer is a bad argument: the kind of
  // value would do, but this one has no exact integer form.
  EXPECT_EQ(h.setText(attr("Item", "value"), "text"), KdbResult::WrongType);
  EXPECT_EQ(h.setReal(attr("Item", "id"), 1.5), KdbResult::BadArgument);
  double v = 0, w = 0;
  int64_t s = 0;
  ASSERT_EQ(h.getReal(attr("Item", "value"), &v), KdbResult::Success);
  ASSERT_EQ(h.getReal(attr("Item", "weight"), &w), KdbResult::Success);
  ASSERT_EQ(h.getInt(attr("Item", "small"), &s), KdbResult::Success);
  // A number this small would become zero as a float, so equality shows that the attribute is kept
  // in double precision.
  EXPECT_EQ(v, 2.5e-300);
  // weight is a Float, so 0.1 comes back rounded to single precision and does not equal the double
  // 0.1.
  EXPECT_EQ(w, static_cast<double>(0.1f));
  EXPECT_EQ(s, -128);
  // Through DbValue, as the typed table classes use it.
  int32_t id = 0;
  ASSERT_EQ(DbValue(h, attr("Item", "id")).get(&id), KdbResult::Success);
  EXPECT_EQ(id, 1);
  ASSERT_EQ(DbValue(h, attr("Item", "name")).set("renamed"), KdbResult::Success);
  KdbString name;
  ASSERT_EQ(DbValue(h, attr("Item", "name")).get(&name), KdbResult::Success);
  EXPECT_STREQ(name.c_str(), "renamed");
  EXPECT_EQ(h.isNull(attr("Item", "owner")), 1);
  EXPECT_EQ(h.isNull(attr("Item", "name")), 0);
}

TEST_F(KdbRowsTest, ReferencesAndRemovedRows) {
  Database db;
  create(db);
  KeyStructure gk(key("Group", "id"));
  gk.setInt(0, 1);
  InstanceHandle g, item, got;
  ASSERT_EQ(db.insert(gk, &g), KdbResult::Success);
  ASSERT_EQ(insertItem(db, 1, "i", &item), KdbResult::Success);
  EXPECT_EQ(item.getRef(attr("Item", "owner"), &got), KdbResult::NullReference);
  // owner targets Group, so a handle to an Item is refused.
  EXPECT_EQ(item.setRef(attr("Item", "owner"), item), KdbResult::WrongType);
  ASSERT_EQ(item.setRef(attr("Item", "owner"), g), KdbResult::Success);
  ASSERT_EQ(item.getRef(attr("Item", "owner"), &got), KdbResult::Success);
  EXPECT_EQ(got.getPageReference(), g.getPageReference());
  int32_t refs = 0;
  ASSERT_EQ(g.getReferenceCount(&refs), KdbResult::Success);
  EXPECT_EQ(refs, 1);
  // The key over a reference finds the row.
  KeyStructure ok(key("Item", "owner_id"));
  // Only the reference is set; a partial lookup over one field leaves the id out of the
  // comparison.
  ok.setRef(0, g);
  BaseIter it;
  ASSERT_EQ(db.partialLookup(ok, 1, &it), KdbResult::Success);
  EXPECT_EQ(it.getCount(), 1);
  // Removing the group leaves no reference to it behind.
  ASSERT_EQ(g.remove(), KdbResult::Success);
  EXPECT_EQ(item.getRef(attr("Item", "owner"), &got), KdbResult::NullReference);
  // got last named the removed group, and reading through it gives NullReference.
  EXPECT_EQ(got.getInt(attr("Group", "id"), nullptr), KdbResult::NullReference);
  EXPECT_EQ(db.lookup(gk, &got), KdbResult::NoRow);
  InstanceHandle empty;
  EXPECT_EQ(empty.checkValidHandle(), KdbResult::NullReference);
  EXPECT_EQ(empty.setInt(attr("Item", "id"), 1), KdbResult::NullReference);
}

TEST_F(KdbRowsTest, HandlesOfAClosedDatabaseAreInvalid) {
  Database db;
  create(db);
  InstanceHandle h;
  ASSERT_EQ(insertItem(db, 1, "a", &h), KdbResult::Success);
  // Committed first, so the row is in the file and the handle's failure later comes from the
  // close, not from a lost row.
  ASSERT_EQ(db.commit(), KdbResult::Success);
  EXPECT_EQ(h.checkValidHandle(), KdbResult::Success);
  KdbSession::close(&db);
  EXPECT_EQ(h.checkValidHandle(), KdbResult::InvalidHandle);
  reopen(db);
  int64_t id;
  // Opening the same file with the same Database object does not revive old handles; a row has to
  // be looked up again. InvalidHandle also differs from the NullReference that an empty handle
  // gives.
  EXPECT_EQ(h.getInt(attr("Item", "id"), &id), KdbResult::InvalidHandle);
}

TEST_F(KdbRowsTest, AllocatedRowsHaveNoValues) {
  Database db;
  create(db);
  InstanceHandle a, b;
  ASSERT_EQ(db.allocate(entity("Item"), &a), KdbResult::Success);
  ASSERT_EQ(db.allocate(entity("Item"), &b), KdbResult::Success);  // unset unique keys do not collide
  EXPECT_EQ(a.isNull(attr("Item", "id")), 1);
  // With no attribute set, the page reference is what tells the two rows apart.
  EXPECT_NE(a.getPageReference(), b.getPageReference());
  int32_t n = 0;
  db.getCount(entity("Item"), &n);
  EXPECT_EQ(n, 2);
}

}  // namespace
