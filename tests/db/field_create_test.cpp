// Field creation: the field row, its definition parts, ids and names, the
// dynamic-variable checks and general-field terms.
#include <string>
#include <vector>

#include "db/fa/field/field_create.h"
#include "db/fa/field/field_lookup.h"
#include "model_db_fixture.h"

namespace {

class FieldCreateTest : public ModelDbTest {
 protected:
  // A table field over a grid; vals sized by the caller.
  int32_t createTable(int32_t* id, const char* name, int32_t fieldType, int32_t nvar, int32_t nx, int32_t ny,
                      int32_t nz, int32_t spatialDynVar = 0, int32_t ndyn = 0, int32_t fieldObject = 0,
                      int32_t defnType = kFieldDefnTable) {
    // One array of 16 values serves as all three axes, so nx, ny and nz must not exceed 16.
    grid_.assign(16, 0.5f);
    // Keeps at least one element, so that a valid pointer is passed even when ndyn is 0 or less.
    dyn_.assign(ndyn > 0 ? ndyn : 1, 2.0f);
    // Sized by the function under test, plus one so that the array is not empty when the count is
    // 0.
    vals_.resize(fieldTableValueCount(fieldType, nvar, nx, ny, nz, spatialDynVar, ndyn) + 1);
    for (size_t i = 0; i < vals_.size(); ++i) vals_[i] = static_cast<float>(i);
    return DbCreateField(id, name, fieldObject, fieldType, 0, 0, 0, 0, -1, defnType, nvar, 1, 2, 3, 0, 0, 0, "", "",
                         "", 0, spatialDynVar, ndyn, nx, ny, nz, dyn_.data(), grid_.data(), grid_.data(),
                         grid_.data(), vals_.data());
  }
  int32_t storedValues(int32_t id) {
    KdbRef<Field> f;
    KdbRef<FieldTable> t;
    EXPECT_EQ(Field::lookup(f, id, Db::m_current), KdbResult::Success);
    EXPECT_EQ(FieldTable::lookup(t, f, Db::m_current), KdbResult::Success);
    return t.vals().getCount();
  }
  int32_t fieldRows() {
    int32_t n = -1;
    db_.getCount(*Field::entity, &n);
    return n;
  }
  // Makes the smallest function field used by these tests. A cid of -1 means no frame, and 3 and 4
  // are the sizes that the frame test reads back.
  int32_t createFunction(int32_t* id, const char* name, int32_t cid = -1) {
    return DbFCreateField(id, name, 0, 0, 0, 0, 0, 1, cid, kFieldDefnFunction, 1, 1, 0, 0, 3, 4, 0, "a*x", "y+1",
                          "", 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }
  std::vector<float> grid_, dyn_, vals_;
};

TEST_F(FieldCreateTest, IdsAreTheLargestPlusOne) {
  int32_t id = 0;
  ASSERT_EQ(createFunction(&id, "first"), 0);
  EXPECT_EQ(id, 1);
  // A given id may leave a gap. The next assigned one follows the largest, so it is 8 and not 2.
  id = 7;
  ASSERT_EQ(createFunction(&id, "seventh"), 0);
  EXPECT_EQ(id, 7);
  id = 0;
  ASSERT_EQ(createFunction(&id, "next"), 0);
  EXPECT_EQ(id, 8);
  int32_t largest = -1;
  EXPECT_EQ(gtmaxfld(&largest), 0);
  EXPECT_EQ(largest, 8);
}

TEST_F(FieldCreateTest, LargestOfNoFieldIsZero) {
  // Starts at -1 to show that 0 is written even though there is no field, and without a message.
  int32_t largest = -1;
  EXPECT_EQ(gtmaxfld(&largest), 0);
  EXPECT_EQ(largest, 0);
  EXPECT_TRUE(messages().empty());
}

TEST_F(FieldCreateTest, AnExistingNameGives13000124AndWritesNothing) {
  int32_t id = 0;
  ASSERT_EQ(createFunction(&id, "pressure"), 0);
  int32_t again = 0;
  EXPECT_EQ(createFunction(&again, "pressure"), kFieldNameInUse);
  // No id is handed out for a refused name, so the caller's 0 is unchanged.
  EXPECT_EQ(again, 0);
  EXPECT_EQ(fieldRows(), 1);
  EXPECT_TRUE(messages().empty());
}

TEST_F(FieldCreateTest, AnIdInUseGivesDuplicate) {
  int32_t id = 3;
  ASSERT_EQ(createFunction(&id, "a"), 0);
  id = 3;
  EXPECT_EQ(createFunction(&id, "b"), kDbStatusDuplicateKey);
  EXPECT_EQ(fieldRows(), 1);
}

TEST_F(FieldCreateTest, TableValuesFollowTheGridAndTheDynamicSteps) {
  int32_t id = 0;
  ASSERT_EQ(createTable(&id, "vector", 1, 2, 3, 4, 0), 0);
  // Field type 1 stores three values per grid point and nvar 2 uses nx and ny only: 3 * 4 * 3 =
  // 36. The zero nz does not matter. The five dynamic steps below multiply this to 180.
  EXPECT_EQ(storedValues(id), 36);
  id = 0;
  ASSERT_EQ(createTable(&id, "vector in time", 1, 2, 3, 4, 0, 13, 5), 0);
  EXPECT_EQ(storedValues(id), 180);
}

// A table is written a column at a time: the engine work of a creation does
// not grow with the number of values, and every value is stored.
TEST_F(FieldCreateTest, ATableTakesEngineWorkThatDoesNotGrowWithItsLength) {
  int64_t work[2] = {};
  // The two lengths differ about a hundredfold, so even one engine call per value would make the
  // counts differ.
  const int32_t lengths[2] = {17, 1733};
  for (int k = 0; k < 2; ++k) {
    const int32_t n = lengths[k];
    std::vector<float> x(n), v(n);
    for (int32_t i = 0; i < n; ++i) {
      // Multiples of 0.25 in this range are exact in a float, so the values read back can be
      // compared for equality.
      x[i] = 0.25f * static_cast<float>(i);
      v[i] = static_cast<float>(i % 7) - 3.0f;
    }
    int32_t id = 0;
    const std::string name = "amplitude " + std::to_string(n);
    const int64_t before = KdbFaultInjector::callCount();
    ASSERT_EQ(DbFCreateField(&id, name.c_str(), 0, 0, 0, 0, 1, 0, -1, kFieldDefnTable, 1, 1, 0, 0, 0, 0, 0, "", "",
                             "", 0, n, 1, 1, x.data(), nullptr, nullptr, v.data()),
              0);
    // Taken before the lookups and reads below, so only the engine calls of the creation are
    // counted.
    work[k] = KdbFaultInjector::callCount() - before;
    KdbRef<Field> f;
    KdbRef<FieldTable> t;
    ASSERT_EQ(Field::lookup(f, id, Db::m_current), KdbResult::Success);
    ASSERT_EQ(FieldTable::lookup(t, f, Db::m_current), KdbResult::Success);
    ASSERT_EQ(t.vals().getCount(), n);
    ASSERT_EQ(t.xvals().getCount(), n);
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(t.vals().get(i), v[i]) << i;
      ASSERT_EQ(t.xvals().get(i), x[i]) << i;
    }
  }
  EXPECT_EQ(work[1], work[0]);
}

TEST_F(FieldCreateTest, ValueCountsByGrid) {
  // nvar says how many axes count: 1 takes nx = 5 and ignores both nines, 3 gives 2 * 3 * 4 = 24.
  // Type 1 triples that to 72, type 10 doubles 5 to 10, and an nvar of 0 or 4 gives 0.
  struct Case {
    int32_t fieldType, nvar, nx, ny, nz, expected;
  } cases[] = {{0, 1, 5, 9, 9, 5}, {10, 1, 5, 0, 0, 10}, {0, 3, 2, 3, 4, 24}, {1, 3, 2, 3, 4, 72},
               {0, 0, 5, 5, 5, 0}, {0, 4, 5, 5, 5, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(fieldTableValueCount(c.fieldType, c.nvar, c.nx, c.ny, c.nz, 0, 0), c.expected)
        << c.fieldType << " " << c.nvar;
}

TEST_F(FieldCreateTest, NvarOutsideTheGridStoresNoValuesButKeepsTheAxes) {
  int32_t id = 0;
  // nvar 4 is outside 1 to 3, so no values are stored, yet the field is created and the axis
  // lengths 3, 2 and 1 are read back.
  ASSERT_EQ(createTable(&id, "odd", 0, 4, 3, 2, 1), 0);
  EXPECT_EQ(storedValues(id), 0);
  int32_t nvar, ivar1, ivar2, ivar3, s1, s2, s3, lin, nx, ny, nz, fo, ft, et, ei, ex, ct, cid, dt;
  char name[kFieldNameBuffer];
  ASSERT_EQ(DbFGetField(id, name, &fo, &ft, &et, &ei, &ex, &ct, &cid, &dt, &nvar, &ivar1, &ivar2, &ivar3, &s1, &s2,
                        &s3, &lin, &nx, &ny, &nz),
            0);
  EXPECT_EQ(nx, 3);
  EXPECT_EQ(ny, 2);
  EXPECT_EQ(nz, 1);
}

TEST_F(FieldCreateTest, DynamicVariableChecksComeFirst) {
  // The first two rows have a valid variable and count but not a plain table. Variable 12 is
  // refused, 14 gets as far as its count of 0, and a count without a variable is refused too.
  struct Case {
    int32_t fieldObject, defnType, spatialDynVar, ndyn, expected;
  } cases[] = {
      {1, kFieldDefnTable, 13, 2, kFieldDynNotPlainTable},   {0, kFieldDefnFunction, 13, 2, kFieldDynNotPlainTable},
      {0, kFieldDefnTable, 12, 2, kFieldDynBadVariable},     {0, kFieldDefnTable, 14, 0, kFieldDynBadCount},
      {0, kFieldDefnTable, 0, 1, kFieldDynBadCount},
  };
  for (const Case& c : cases) {
    int32_t id = 0;
    // The name is the same in all rows. A row that wrote its field would make the next one risk
    // the name-in-use answer instead of its own code.
    EXPECT_EQ(createTable(&id, "dyn", 0, 1, 2, 0, 0, c.spatialDynVar, c.ndyn, c.fieldObject, c.defnType),
              c.expected);
  }
  EXPECT_EQ(fieldRows(), 0);
}

TEST_F(FieldCreateTest, FrameIdZeroIsKeptAndNegativeMeansNone) {
  KdbRef<CoordinateFrame> frame;
  // Frame 0 exists here, so 0 has to be treated as an ordinary id and cannot stand for no frame.
  ASSERT_EQ(CoordinateFrame::insert(frame, 0, 0, 0, Db::m_current), KdbResult::Success);
  int32_t a = 0, b = 0;
  ASSERT_EQ(createFunction(&a, "framed", 0), 0);
  ASSERT_EQ(createFunction(&b, "free", -1), 0);
  char name[kFieldNameBuffer];
  // Filled in the order of the DbFGetField outputs: v[6] is the frame id, v[12] and v[13] the
  // first two sizes.
  int32_t v[22];
  ASSERT_EQ(DbFGetField(a, name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                        &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18]),
            0);
  EXPECT_EQ(v[6], 0);
  EXPECT_EQ(v[12], 3);  // fn1 size
  EXPECT_EQ(v[13], 4);
  ASSERT_EQ(DbFGetField(b, name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                        &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18]),
            0);
  EXPECT_EQ(v[6], -1);
  EXPECT_STREQ(name, "free");
}

TEST_F(FieldCreateTest, AFrameIdThatNamesNoFrameWritesNothing) {
  // Covers several definition types, as the frame must be checked before anything is written,
  // whatever the definition. Reusing the name relies on that as well.
  for (int32_t defnType : {0, 1, 2, 5}) {
    int32_t id = 0;
    EXPECT_EQ(DbFCreateField(&id, "unframed", 0, 0, 0, 0, 0, 1, 4, defnType, 0, 0, 0, 0, 0, 0, 0, "", "", "", 0, 0, 0,
                             0, nullptr, nullptr, nullptr, nullptr),
              kFieldNoSuchFrame);
  }
  EXPECT_EQ(fieldRows(), 0);
  EXPECT_TRUE(messages().empty());
  EXPECT_FALSE(DbErrorFlagIsSet());
}

TEST_F(FieldCreateTest, OtherDefinitionTypesWriteTheFieldRowAlone) {
  int32_t id = 0;
  // Definition type 5 has no definition part here, so success means one field row and neither a
  // function nor a table row.
  ASSERT_EQ(DbFCreateField(&id, "contact", 2, 0, 0, 0, 2, 0, -1, 5, 0, 0, 0, 0, 0, 0, 0, "", "", "", 0, 0, 0, 0,
                           nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(fieldRows(), 1);
  int32_t n = -1;
  db_.getCount(*FieldFunction::entity, &n);
  EXPECT_EQ(n, 0);
  db_.getCount(*FieldTable::entity, &n);
  EXPECT_EQ(n, 0);
}

TEST_F(FieldCreateTest, FemFieldKeepsGroupAndResultIds) {
  KdbRef<Group> group;
  ASSERT_EQ(Group::insert(group, 6, "results group", Db::m_current), KdbResult::Success);
  int32_t id = 0;
  // For this definition type the three arguments that hold sizes for a function field carry the
  // group id, 6, and the result ids, 11 and 12.
  ASSERT_EQ(DbFCreateField(&id, "results", 0, 0, 123, 0, 0, 0, -1, kFieldDefnFem, 0, 0, 0, 0, 6, 11, 12, "", "", "",
                           0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            0);
  KdbRef<Field> f;
  KdbRef<FieldFem> fem;
  ASSERT_EQ(Field::lookup(f, id, Db::m_current), KdbResult::Success);
  ASSERT_EQ(FieldFem::lookup(fem, f, Db::m_current), KdbResult::Success);
  EXPECT_EQ(fem.group().id(), 6);
  EXPECT_EQ(fem.fieldResElemId(), 11);
  EXPECT_EQ(fem.fieldResNodeId(), 12);
}

TEST_F(FieldCreateTest, FemFieldOfAMissingGroupKeepsTheRowAloneWithAnAlert) {
  int32_t id = 0;
  // Group 9 does not exist. The field row is written before that matters, so the call still
  // returns 0 and only the alert tells that the definition part is absent.
  EXPECT_EQ(DbFCreateField(&id, "orphan", 0, 0, 123, 0, 0, 0, -1, kFieldDefnFem, 0, 0, 0, 0, 9, 0, 0, "", "", "",
                           0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(fieldRows(), 1);
  int32_t n = -1;
  db_.getCount(*FieldFem::entity, &n);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAlert during insert - field_fem"), std::string::npos);
}

TEST_F(FieldCreateTest, EngineFailureOfTheRowIsReportedAndFlagged) {
  int32_t id = 0;
  // Makes the next engine insert fail. The name check uses lookups, so it passes and the fault
  // reaches the insert of the field row.
  KdbFaultInjector::failNext(KdbResult::EngineError, "insert");
  EXPECT_EQ(createFunction(&id, "broken"), kDbStatusEngineError);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAbort during insert - field. Occurred in file crfield"), std::string::npos);
  EXPECT_TRUE(DbErrorFlagIsSet());
}

TEST_F(FieldCreateTest, GeneralTermsWithAndWithoutTermField) {
  int32_t base = 0, other = 0;
  ASSERT_EQ(createFunction(&base, "body"), 0);
  ASSERT_EQ(createFunction(&other, "term"), 0);
  // A term field id of 0 means that the term has no field of its own, which is stored as a null
  // reference. The third argument is the term's index.
  ASSERT_EQ(DbCreateGeneralField(base, 0, 0, 0, 5, "1|2|3"), 0);
  ASSERT_EQ(DbCreateGeneralField(base, other, 1, 1, 3, "4|5"), 0);
  KdbRef<Field> f;
  KdbRef<FieldGeneral> g0, g1;
  ASSERT_EQ(Field::lookup(f, base, Db::m_current), KdbResult::Success);
  ASSERT_EQ(FieldGeneral::lookup(g0, f, 0, Db::m_current), KdbResult::Success);
  ASSERT_EQ(FieldGeneral::lookup(g1, f, 1, Db::m_current), KdbResult::Success);
  EXPECT_TRUE(g0.termField_is_null());
  EXPECT_EQ(g1.termField().id(), other);
  // Field and index together are the key, so a second term 0 is refused even though its other
  // values differ.
  EXPECT_EQ(DbCreateGeneralField(base, 0, 0, 0, 1, "x"), kDbStatusDuplicateKey);
}

TEST_F(FieldCreateTest, GeneralTermOfAMissingFieldIsAnAlert) {
  // Unlike an engine failure, a missing field gives only an alert: the call returns 0 and the
  // error flag stays clear.
  EXPECT_EQ(DbCreateGeneralField(42, 0, 0, 0, 1, "x"), 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("code = 100 vector = []; DbAlert - insert into field_general"), std::string::npos);
  EXPECT_FALSE(DbErrorFlagIsSet());
}

}  // namespace

namespace {

TEST_F(FieldCreateTest, AnEngineExceptionInTheNameCheckCountsAsTheNameInUse) {
  int32_t id = 0;
  // Throws from the engine instead of returning a failure. The name check must catch it and take
  // the name as used, so creation stops before a row is written, with no message and the last code
  // at 0.
  KdbFaultInjector::throwNext(KdbResult::EngineError, "lookup");
  EXPECT_EQ(createFunction(&id, "thrown"), kFieldNameInUse);
  EXPECT_EQ(DbLastSqlCode, 0);
  EXPECT_EQ(fieldRows(), 0);
  EXPECT_TRUE(messages().empty());
}

}  // namespace
