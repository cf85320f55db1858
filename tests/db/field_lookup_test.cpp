// Field lookup: ids and names, the whole description, table slices, function
// texts, general-field terms and the values of finite-element fields.
#include <cstring>
#include <vector>

#include "db/fa/fa_status.h"
#include "db/fa/field/field_create.h"
#include "db/fa/field/field_lookup.h"
#include "db/fa/field/field_value_records.h"
#include "db/util/btree_index.h"
#include "db/util/persistent_segment.h"
#include "db/util/table_class.h"
#include "model_db_fixture.h"

namespace {

// Fixture that opens the field store on a model database and writes the records the readers are
// checked against. Table and finite-element fields go through the create functions. Finite-element
// values are built by hand: a record is allocated, filled as raw bytes and entered in the class
// indexes, so its layout and keys here must match what the readers expect.
class FieldLookupTest : public ModelDbTest {
 protected:
  // The order matters: the base fixture prepares db_, the store is then pointed at it, and the
  // root information is rolled in through that store. Group 1 is inserted because the
  // finite-element fields below are created with group 1.
  void SetUp() override {
    ModelDbTest::SetUp();
    dbStoreSetDatabase(&db_);
    ASSERT_EQ(DbRollInRootInfo(), 0);
    KdbRef<Group> group;
    ASSERT_EQ(Group::insert(group, 1, "all", Db::m_current), KdbResult::Success);
  }
  // Undoes SetUp in reverse: the store is closed while its database is still set, and the pointer
  // is cleared before the base fixture tears the database down.
  void TearDown() override {
    DbStoreClose();
    dbStoreSetDatabase(nullptr);
    ModelDbTest::TearDown();
  }
  // A scalar table of one variable with nx points and ndyn steps (0: none);
  // value i is i.
  int32_t table(const char* name, int32_t nx, int32_t ndyn, int32_t fieldType = 0) {
    // With ndyn 0 the dynamic vector still gets one element, so the loop and dyn.data() have
    // something to work on.
    std::vector<float> x(nx), dyn(ndyn > 0 ? ndyn : 1);
    // Each axis has its own range, x from 10 and dynamic values from 100, so a test can tell which
    // array a number came from.
    for (int32_t i = 0; i < nx; ++i) x[i] = 10.0f + i;
    for (size_t i = 0; i < dyn.size(); ++i) dyn[i] = 100.0f + i;
    // The size comes from the same argument values that are passed to DbCreateField, so the two
    // must change together. For a scalar with 24 points and 4 steps it is 96.
    std::vector<float> v(fieldTableValueCount(fieldType, 1, nx, 0, 0, ndyn > 0 ? 13 : 0, ndyn));
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i);
    int32_t id = 0;
    EXPECT_EQ(DbCreateField(&id, name, 0, fieldType, 0, 0, 0, 0, -1, kFieldDefnTable, 1, 0, 0, 0, 0, 0, 0, "", "",
                            "", 0, ndyn > 0 ? 13 : 0, ndyn, nx, 0, 0, dyn.data(), x.data(), nullptr, nullptr,
                            v.data()),
              0);
    return id;
  }
  // The entity type decides which records the readers look at: the tests pair 123 with nodeRecord
  // and 124 with elementRecord. The field has no frame (-1), belongs to group 1 and has no table
  // part, hence the null arrays.
  int32_t femField(const char* name, int32_t entityType, int32_t fieldType) {
    int32_t id = 0;
    EXPECT_EQ(DbFCreateField(&id, name, 0, fieldType, entityType, 0, 0, 0, -1, kFieldDefnFem, 0, 0, 0, 0, 1, 0, 0,
                             "", "", "", 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
              0);
    return id;
  }
  // A node record whose value word w is base + w.
  void nodeRecord(int32_t field, int32_t node, int32_t words, float base) {
    DbPersistentPtr p{};
    void* a = nullptr;
    // The record is a fixed header followed by 4 bytes per value word, so the length must be known
    // when it is allocated.
    ASSERT_EQ(mDbAllocRecord(kDbClassNodeFieldValue, &p, &a, kDbNodeFieldValueHeader + 4 * words), 0);
    DbNodeFieldValueRecord r{field, node};
    std::memcpy(a, &r, sizeof r);
    for (int32_t w = 0; w < words; ++w) {
      float v = base + w;
      // Values are copied as bytes behind the header. With base 100, word 3 is stored as 103 at
      // header + 12.
      std::memcpy(static_cast<char*>(a) + kDbNodeFieldValueHeader + 4 * w, &v, 4);
    }
    // The key is field first, then node, so the records of one field lie together in the index in
    // node order.
    const int32_t key[2] = {field, node};
    ASSERT_EQ(dbIndexInsert(dbClassIndex(kDbClassNodeFieldValue, "id"), key, &p), 0);
  }
  // Writes an element record whose entry number also serves as its third location code. The last
  // two members, 7 and 70 + entry, come back as the extra code and extra value, so entry 3 gives
  // 73. The record must be entered in both indexes: one leads from the field, the other from the
  // element.
  void elementRecord(int32_t field, int32_t entry, int32_t element, int32_t words, float base) {
    DbPersistentPtr p{};
    void* a = nullptr;
    ASSERT_EQ(mDbAllocRecord(kDbClassElemFieldValue, &p, &a, kDbElemFieldValueHeader + 4 * words), 0);
    DbElemFieldValueRecord r{field, entry, element, 1, 2, static_cast<int8_t>(entry), 7, 70 + entry};
    std::memcpy(a, &r, sizeof r);
    for (int32_t w = 0; w < words; ++w) {
      float v = base + w;
      std::memcpy(static_cast<char*>(a) + kDbElemFieldValueHeader + 4 * w, &v, 4);
    }
    const int32_t id[2] = {field, entry};
    // With the element first, all entries that one element has in a field are neighbours. Element
    // 30 can own entries 1 and 2, which is why the entry number is part of the key.
    const int32_t byElem[3] = {element, field, entry};
    ASSERT_EQ(dbIndexInsert(dbClassIndex(kDbClassElemFieldValue, "id"), id, &p), 0);
    ASSERT_EQ(dbIndexInsert(dbClassIndex(kDbClassElemFieldValue, "elem_id"), byElem, &p), 0);
  }
};

// Creates a function field and reads it back through the name, attribute, method and text readers,
// which must agree on the same id.
TEST_F(FieldLookupTest, IdNameAndAttributes) {
  int32_t id = 0;
  // The run 2, 4, 5, 6 is the variable count and its three variables; gtfldatt returns them in
  // that order, so i3 is 6.
  ASSERT_EQ(DbFCreateField(&id, "temperature", 1, 0, 0, 0, 0, 0, -1, kFieldDefnFunction, 2, 4, 5, 6, 1, 1, 1, "a",
                           "b", "c", 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            0);
  int32_t found = 0;
  EXPECT_EQ(getfldid("temperature", &found), 0);
  EXPECT_EQ(found, id);
  char name[kFieldNameBuffer] = "unchanged";
  int32_t object = -1, nvar = 0, i1 = 0, i2 = 0, i3 = 0, method = -1;
  EXPECT_EQ(gtfldatt(id, name, &object, &nvar, &i1, &i2, &i3), 0);
  EXPECT_STREQ(name, "temperature");
  EXPECT_EQ(object, 1);
  EXPECT_EQ(nvar, 2);
  EXPECT_EQ(i3, 6);
  EXPECT_EQ(DbGetFieldObjectMethod(id, &object, &method), 0);
  EXPECT_EQ(method, kFieldDefnFunction);
  // Four bytes hold each one-letter text and its terminator.
  char fn1[4] = {}, fn2[4] = {}, fn3[4] = {};
  EXPECT_EQ(DbGetFieldFunctionText(id, 0, 0, 0, fn1, fn2, fn3), 0);
  EXPECT_STREQ(fn2, "b");
  EXPECT_TRUE(messages().empty());
}

// A failed lookup reports through its status alone: the preset values must survive and no message
// may be issued, so callers can probe for a field quietly.
TEST_F(FieldLookupTest, MissingFieldGives13000127AndLeavesOutputs) {
  int32_t found = -5;
  EXPECT_EQ(getfldid("none", &found), kDbFieldNotFound);
  EXPECT_EQ(found, -5);
  char name[kFieldNameBuffer] = "unchanged";
  int32_t object = -1;
  EXPECT_EQ(DbFGetFieldName(9, name, &object), kDbFieldNotFound);
  EXPECT_STREQ(name, "unchanged");
  EXPECT_EQ(object, -1);
  EXPECT_TRUE(messages().empty());
}

TEST_F(FieldLookupTest, ASliceOfDynamicStepsReadsThoseSteps) {
  // 24 points, 4 steps: 96 values.
  const int32_t id = table("slice", 24, 4);
  // Every buffer is prefilled with -1, a value the table never holds, so an element that was not
  // written can be recognised.
  std::vector<float> vals(100, -1.0f), dyn(4, -1.0f), x(24, -1.0f);
  // Steps are counted from 0 and both ends are included. Steps 1 to 2 skip the 24 values of step 0
  // and deliver 48 values, 24 to 71, packed from the start of the buffer.
  ASSERT_EQ(DbGetFieldTable(id, 1, 2, 24, 1, 1, dyn.data(), x.data(), nullptr, nullptr, vals.data()), 0);
  for (int32_t i = 0; i < 48; ++i) EXPECT_EQ(vals[i], 24.0f + i) << i;
  EXPECT_EQ(vals[48], -1.0f);
  // Dynamic values are packed the same way: steps 1 and 2 hold 101 and 102 and land in elements 0
  // and 1.
  EXPECT_EQ(dyn[0], 101.0f);
  EXPECT_EQ(dyn[1], 102.0f);
  EXPECT_EQ(dyn[2], -1.0f);
  EXPECT_EQ(x[23], 33.0f);
}

// A table with 4 steps accepts 0 to 3, and one without steps accepts just 0 to 0. The first step
// is judged before the last: plain with 1..1 breaks both limits and reports the first. A last step
// below the first, as in 2..1, is reported as a bad last step.
TEST_F(FieldLookupTest, DynamicRangeIsChecked) {
  const int32_t plain = table("plain", 3, 0);
  const int32_t timed = table("timed", 3, 4);
  // One buffer serves all the arrays because only the status is compared.
  std::vector<float> out(64);
  struct Case {
    int32_t id, first, last, expected;
  } cases[] = {{plain, 0, 1, kFieldLastDynOutOfRange}, {plain, 1, 1, kFieldFirstDynOutOfRange},
               {timed, 4, 4, kFieldFirstDynOutOfRange}, {timed, -1, 0, kFieldFirstDynOutOfRange},
               {timed, 2, 1, kFieldLastDynOutOfRange}, {timed, 1, 4, kFieldLastDynOutOfRange},
               {timed, 3, 3, 0},                        {plain, 0, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(DbGetFieldTable(c.id, c.first, c.last, 3, 1, 1, nullptr, out.data(), out.data(), out.data(),
                              out.data()),
              c.expected)
        << c.first << ".." << c.last;
}

TEST_F(FieldLookupTest, AxesAreCutToWhatIsStored) {
  const int32_t id = table("short axis", 4, 0);
  std::vector<float> x(10, -1.0f), vals(40, -1.0f);
  // Ten x points are requested but four are stored. The call still succeeds, so a caller learns
  // nothing of the shortfall from the status and finds its remaining elements as they were.
  ASSERT_EQ(DbGetFieldTableData(id, 0, 10, 1, 1, x.data(), nullptr, nullptr, vals.data()), 0);
  EXPECT_EQ(x[3], 13.0f);
  EXPECT_EQ(x[4], -1.0f);
  EXPECT_EQ(vals[3], 3.0f);
  EXPECT_EQ(vals[4], -1.0f);  // only the 4 stored values per step
}

// Unlike the name lookup, the table readers return 0 for a field that does not exist. A caller
// must look at DbLastSqlCode to tell this from a real read; the output arrays keep their old
// contents.
TEST_F(FieldLookupTest, TableOfAMissingFieldReadsNothingQuietly) {
  std::vector<float> out(4, -1.0f);
  EXPECT_EQ(DbGetFieldTable(77, 0, 0, 1, 1, 1, nullptr, out.data(), out.data(), out.data(), out.data()), 0);
  EXPECT_EQ(DbLastSqlCode, 100);
  EXPECT_EQ(out[0], -1.0f);
  EXPECT_EQ(DbGetFieldDynValues(77, 4, out.data()), 0);
  EXPECT_TRUE(messages().empty());
}

TEST_F(FieldLookupTest, DescriptionOfATableField) {
  const int32_t id = table("described", 5, 3, 1);
  char name[kFieldNameBuffer];
  int32_t v[23];
  // The slots follow the order of the output arguments after the name, counted from 0, so the
  // indexes checked below depend on that order.
  ASSERT_EQ(DbGetFieldAll(id, name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                          &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19], &v[20]),
            0);
  EXPECT_STREQ(name, "described");
  EXPECT_EQ(v[1], 1);    // fieldType
  EXPECT_EQ(v[6], -1);   // no frame
  EXPECT_EQ(v[8], 13);   // spatialDynVar
  EXPECT_EQ(v[17], 3);   // ndyn
  EXPECT_EQ(v[18], 5);   // nx
  EXPECT_EQ(v[19], 0);   // ny
}

// Builds one field with two terms and one with none, then checks the count, the term lengths and
// the term texts in turn.
TEST_F(FieldLookupTest, GeneralTerms) {
  int32_t id = 0, bare = 0;
  ASSERT_EQ(DbFCreateField(&id, "contact", 2, 0, 0, 0, 2, 0, -1, 5, 0, 0, 0, 0, 0, 0, 0, "", "", "", 0, 0, 0, 0,
                           nullptr, nullptr, nullptr, nullptr),
            0);
  // The second field has two uses: it is the field that a term of the first refers to, and it is
  // the case of a field without terms.
  ASSERT_EQ(DbFCreateField(&bare, "bare", 2, 0, 0, 0, 2, 0, -1, 5, 0, 0, 0, 0, 0, 0, 0, "", "", "", 0, 0, 0, 0,
                           nullptr, nullptr, nullptr, nullptr),
            0);
  // The length passed is that of the text without a terminator: 6 for "1|2|30" and 3 for "4|5".
  ASSERT_EQ(DbCreateGeneralField(id, 0, 0, 0, 6, "1|2|30"), 0);
  ASSERT_EQ(DbCreateGeneralField(id, bare, 1, 1, 3, "4|5"), 0);

  int32_t count = -1;
  EXPECT_EQ(DbCountGenFld(id, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DbCountGenFld(bare, &count), 0);
  EXPECT_EQ(count, 0);

  // On entry n is the room in both arrays. There is room for three terms and two exist, so the
  // third element must stay at -1.
  int32_t n = 3, terms[3] = {-1, -1, -1}, lengths[3] = {-1, -1, -1};
  EXPECT_EQ(DbGetGenFldLen(id, &n, terms, lengths), 0);
  EXPECT_EQ(terms[1], 1);
  EXPECT_EQ(lengths[0], 6);
  EXPECT_EQ(terms[2], -1);
  // The call may have changed n, so the room is set again before the next one.
  n = 3;
  // A field without terms is a status of its own here, with n set to 0, whereas DbCountGenFld
  // treats it as an ordinary count of 0.
  EXPECT_EQ(DbGetGenFldLen(bare, &n, terms, lengths), kFieldGeneralNoTerms);
  EXPECT_EQ(n, 0);

  char text[8] = "xxxxxxx";
  int32_t termField = -1, fnType = -1;
  // The length is part of the request: term 0 has 6 characters, so asking for 5 finds nothing and
  // leaves the text alone.
  EXPECT_EQ(DbGetGenFld(id, 0, 5, &termField, &fnType, text), kDbFieldNotFound);
  EXPECT_STREQ(text, "xxxxxxx");
  EXPECT_EQ(DbGetGenFld(id, 1, 3, &termField, &fnType, text), 0);
  // Just the 3 requested characters are compared, so the test does not depend on a terminator
  // being written after them.
  EXPECT_EQ(std::string(text, 3), "4|5");
  EXPECT_EQ(termField, bare);
  EXPECT_EQ(fnType, 1);
  EXPECT_TRUE(messages().empty());
}

// A vector record here has 9 words, 3 for each of 3 components. The test covers a range of
// components, a short buffer and access by node.
TEST_F(FieldLookupTest, NodeValuesOfAVectorFieldByComponentRange) {
  const int32_t id = femField("node vectors", 123, 1);
  nodeRecord(id, 4, 9, 0.0f);
  nodeRecord(id, 8, 9, 100.0f);
  // This record is stored under the next field id. A reader that ran past the end of its own field
  // would count 3 instead of 2.
  nodeRecord(id + 1, 1, 9, 500.0f);  // another field
  int32_t count = -1;
  ASSERT_EQ(DbCountFemFieldValues(id, &count), 0);
  EXPECT_EQ(count, 2);

  int32_t n = 5, ids[5] = {}, codes[5] = {}, extraCodes[5] = {}, extraValues[5] = {};
  std::vector<float> values(30, -1.0f);
  // The three location codes share one array because they are not checked for nodes. Each record
  // delivers 6 values, so node 4 fills elements 0 to 5 and node 8 starts at element 6 with 100 +
  // 3.
  ASSERT_EQ(DbGetFemFieldValues(id, &n, 1, 2, 1, extraCodes, ids, codes, codes, codes, extraValues, values.data()),
            0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(ids[1], 8);
  // Components 1 and 2 of a vector: words 3 to 8.
  EXPECT_EQ(values[0], 3.0f);
  EXPECT_EQ(values[5], 8.0f);
  EXPECT_EQ(values[6], 103.0f);
  EXPECT_EQ(values[12], -1.0f);

  // With room for one record the whole-field reader stops there and returns 0, although two are
  // stored. Callers should size their arrays with DbCountFemFieldValues first.
  n = 1;
  ASSERT_EQ(DbGetFemFieldValues(id, &n, 0, 0, 1, extraCodes, ids, codes, codes, codes, extraValues, values.data()),
            0);
  EXPECT_EQ(n, 1);

  int32_t one = 0;
  EXPECT_EQ(ctflddfmbyent(id, 8, &one), 0);
  EXPECT_EQ(one, 1);
  n = 2;
  // Reading by entity gives the whole record from word 0, so element 2 is 102. Codes and extras
  // that are not wanted may be passed as null.
  EXPECT_EQ(gtflddfmbyent(id, &n, 8, nullptr, nullptr, nullptr, nullptr, nullptr, values.data()), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(values[2], 102.0f);
  n = 2;
  // Node 5 has no record in this field, which is a not-found status here and not an empty success.
  EXPECT_EQ(gtflddfmbyent(id, &n, 5, nullptr, nullptr, nullptr, nullptr, nullptr, values.data()), kDbStoreNotFound);
}

// Element 30 has two entries and element 31 one, so the number of entries and the number of
// elements differ: 3 for the field, 2 for element 30.
TEST_F(FieldLookupTest, ElementValuesWithLocationCodesAndExtras) {
  const int32_t id = femField("element scalars", 124, 0);
  elementRecord(id, 1, 30, 1, 1.5f);
  elementRecord(id, 2, 30, 1, 2.5f);
  elementRecord(id, 3, 31, 1, 3.5f);
  int32_t count = 0;
  ASSERT_EQ(DbCountFemFieldValues(id, &count), 0);
  EXPECT_EQ(count, 3);

  int32_t n = 3, ids[3] = {}, c1[3] = {}, c2[3] = {}, c3[3] = {}, xc[3] = {}, xv[3] = {};
  float values[3] = {};
  // Results come in entry order, so index 2 is entry 3: element 31, third code 3 and extra value
  // 73.
  ASSERT_EQ(DbGetFemFieldValuesRange(id, &n, 0, 0, xc, ids, c1, c2, c3, xv, values), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(ids[2], 31);
  EXPECT_EQ(c3[1], 2);
  EXPECT_EQ(xv[2], 73);
  EXPECT_EQ(xc[0], 7);
  EXPECT_EQ(values[1], 2.5f);

  int32_t per = 0;
  EXPECT_EQ(ctflddfmbyent(id, 30, &per), 0);
  EXPECT_EQ(per, 2);
  n = 1;
  // Too little room is an error for the reader by entity, in contrast to the whole-field reader
  // above, which cuts the result short and succeeds.
  EXPECT_EQ(gtflddfmbyent(id, &n, 30, xc, c1, c2, c3, xv, values), kDbMoreThanRoom);
  n = 2;
  EXPECT_EQ(gtflddfmbyent(id, &n, 30, xc, c1, c2, c3, xv, values), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(values[1], 2.5f);
  n = 2;
  EXPECT_EQ(gtflddfmbyent(id, &n, 99, xc, c1, c2, c3, xv, values), kDbStoreNotFound);
}

// No field is created first, so the refusal must come from the arguments and not from stored data.
TEST_F(FieldLookupTest, ValueReadersRefuseAnUnknownValueType) {
  int32_t n = 1, ids[1];
  float values[8];
  EXPECT_EQ(DbKeyedRecordsGet3(1, 3, &n, 0, 0, ids, values), kDbBadFieldValueType);
  EXPECT_EQ(DbKeyedRecordsGetPair(1, 1, -1, &n, values), kDbBadFieldValueType);
}

// Entity type 3 is neither of the two types used above. A node record is stored under the field on
// purpose: the reader must go by the field's entity type, report 0 records and leave the arrays
// alone.
TEST_F(FieldLookupTest, FieldOfAnotherEntityTypeReadsNothing) {
  const int32_t id = femField("on geometry", 3, 0);
  nodeRecord(id, 1, 1, 1.0f);
  int32_t n = 4, ids[4] = {-1, -1, -1, -1};
  float values[4];
  EXPECT_EQ(DbGetFemFieldValuesPlain(id, &n, ids, ids, ids, ids, values), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ids[0], -1);
  int32_t count = -1;
  // Counting under an id that has no records succeeds with 0.
  EXPECT_EQ(DbKeyedCount1(id + 1, &count), 0);
  EXPECT_EQ(count, 0);
}

}  // namespace

namespace {

TEST_F(FieldLookupTest, DescriptionOfAFemFieldGivesItsGroupAndResultIds) {
  // The frame is stored first because the field below refers to frame 0; the other fields avoid
  // this by passing -1.
  KdbRef<CoordinateFrame> frame;
  ASSERT_EQ(CoordinateFrame::insert(frame, 0, 0, 0, Db::m_current), KdbResult::Success);
  int32_t id = 0;
  // The values 1, 21 and 22 after the variables are the group and the two result ids, which return
  // in slots 12 to 14.
  ASSERT_EQ(DbFCreateField(&id, "fem", 0, 0, 124, 0, 0, 0, 0, kFieldDefnFem, 0, 0, 0, 0, 1, 21, 22, "", "", "", 0, 0,
                           0, 0, nullptr, nullptr, nullptr, nullptr),
            0);
  char name[kFieldNameBuffer];
  int32_t v[21];
  ASSERT_EQ(DbFGetField(id, name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                        &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18]),
            0);
  EXPECT_EQ(v[2], 124);  // entity type
  EXPECT_EQ(v[6], 0);    // frame 0
  EXPECT_EQ(v[12], 1);   // group
  EXPECT_EQ(v[13], 21);
  EXPECT_EQ(v[14], 22);
  EXPECT_EQ(v[16], 0);   // no table part
  EXPECT_TRUE(messages().empty());
}

}  // namespace
