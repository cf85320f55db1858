// Selected element types: the values of one attribute over the matching
// rows, the cached topology answers and the short-value collector.
#include <vector>

#include "db/fem/sel_elem_types.h"
#include "model_db_fixture.h"

namespace {

constexpr int32_t kCode = 1, kType = 2, kElement = 3;

// SetUp seeds one analysis code, the analysis types 2 and 3 and the element types 3 and 4, but no
// selected rows. Each test adds its own through row(), so it knows exactly which rows can match.
class SelElemTypes : public ModelDbTest {
 protected:
  void SetUp() override {
    ModelDbTest::SetUp();
    // The cached answer can be given without touching the database, so it would outlive the one it
    // came from. It is dropped before and after each test so that no test is answered with
    // another's rows.
    DbSelElemTypeCacheReset();
    addTemplateTopologies();
    KdbRef<AnalysisCode> code;
    KdbRef<AnalysisType> type, other;
    ASSERT_EQ(AnalysisCode::insert(code, kCode, "Nova", Db::m_current), KdbResult::Success);
    ASSERT_EQ(AnalysisType::insert(type, kType, "Static", Db::m_current), KdbResult::Success);
    ASSERT_EQ(AnalysisType::insert(other, kType + 1, "Modal", Db::m_current), KdbResult::Success);
    for (int32_t id : {kElement, kElement + 1}) {
      KdbRef<ElementType> e;
      ASSERT_EQ(ElementType::insert(e, id, Db::m_current), KdbResult::Success);
    }
  }
  void TearDown() override {
    DbSelElemTypeCacheReset();
    ModelDbTest::TearDown();
  }
  // The array handle is passed by value, so the tests depend on it writing through to the row's
  // attribute. The size is set first and the positions are then filled by index; an empty vector
  // leaves size 0.
  template <class A>
  static void fill(A array, std::vector<int16_t> v) {
    array.setSize(int32_t(v.size()));
    for (size_t i = 0; i < v.size(); ++i) array.set(int32_t(i), v[i]);
  }
  // The parents are looked up again by id, so type must be 2 or 3 and element 3 or 4. A failed
  // ASSERT here leaves only this helper and the calling test goes on.
  void row(int32_t type, int32_t element, std::vector<int16_t> topologies, std::vector<int16_t> geometric = {}) {
    KdbRef<AnalysisCode> c;
    KdbRef<AnalysisType> t;
    KdbRef<ElementType> e;
    ASSERT_EQ(AnalysisCode::lookup(c, kCode, Db::m_current), KdbResult::Success);
    ASSERT_EQ(AnalysisType::lookup(t, type, Db::m_current), KdbResult::Success);
    ASSERT_EQ(ElementType::lookup(e, element, Db::m_current), KdbResult::Success);
    KdbRef<SelectedElementType> r;
    ASSERT_EQ(SelectedElementType::insert(r, c, t, e, Db::m_current), KdbResult::Success);
    fill(r.elementTopologies(), topologies);
    fill(r.geometricOptions(), geometric);
  }
  // A 0 for code, type, element or geometric leaves that attribute unrestricted. The eight zeros
  // passed after them are options that no test here restricts.
  int32_t query(int32_t code, int32_t type, int32_t element, int32_t geometric, int32_t what, int32_t limit,
                std::vector<int32_t>* values) {
    // The query writes through a bare pointer, so room for 64 values, the largest limit used
    // below, must exist before the call.
    values->assign(64, -1);
    int32_t count = -1;
    const int32_t st =
        DbSelElemTypeQuery(code, type, element, geometric, 0, 0, 0, 0, 0, 0, 0, 0, what, limit, &count, values->data());
    // A count still at -1 becomes 0 here; converted directly to the vector's unsigned size it
    // would be enormous.
    values->resize(std::max(count, 0));
    return st;
  }
};

TEST(ShortSet, FindsInTheSortedPrefixAndTheTailAndSortsWhenTheTailIsLong) {
  DbShortSet set{nullptr, 0, 0, 0, -1};
  ASSERT_EQ(DbShortSetResize(&set, 64), 0);
  // Descending values put each new one below all the earlier ones, so the later finds succeed only
  // if the sort really happened. Find gives 1 for an absent value, and the caller appends it.
  for (int16_t v = 40; v > 0; --v) {
    ASSERT_EQ(DbShortSetFind(&set, v), 1);
    set.values[set.count++] = v;
  }
  // Sorting happens inside Find: the 33rd call, for 8, meets the 32 unsorted values 40 to 9. The
  // last eight, 8 to 1, stay in the tail, so the next loop searches both parts.
  EXPECT_EQ(set.sorted, 32);  // the tail reached 32: everything was sorted once
  for (int16_t v = 1; v <= 40; ++v) EXPECT_EQ(DbShortSetFind(&set, v), 0) << v;
  EXPECT_EQ(DbShortSetFind(&set, 41), 1);
  ASSERT_EQ(DbShortSetResize(&set, 10), 0);
  EXPECT_EQ(set.count, 10);
  // The sorted prefix has to shrink with the count, or a search would run over values that were
  // cut off.
  EXPECT_LE(set.sorted, 10);
  DbShortSetClear(&set);
  EXPECT_EQ(set.values, nullptr);
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(set.cursor, -1);
}

TEST_F(SelElemTypes, CountsRowsAndCollectsDistinctValuesInOrder) {
  row(kType, kElement, {4, 8}, {1});
  row(kType + 1, kElement + 1, {8, 16}, {2});
  std::vector<int32_t> v;
  ASSERT_EQ(query(0, 0, 0, 0, kSelRows, 0, &v), 0);
  EXPECT_EQ(v.size(), 2u);
  // Both rows hold 8, yet it is collected once.
  ASSERT_EQ(query(0, 0, 0, 0, kSelTopologies, 64, &v), 0);
  EXPECT_EQ(v, (std::vector<int32_t>{4, 8, 16}));
  // The limit ends the collection after two values, and the count gives the number stored, not the
  // number of distinct values.
  ASSERT_EQ(query(0, 0, 0, 0, kSelTopologies, 2, &v), 0);
  EXPECT_EQ(v, (std::vector<int32_t>{4, 8}));
  ASSERT_EQ(query(kCode, kType, 0, 0, kSelTopologies, 64, &v), 0);
  EXPECT_EQ(v, (std::vector<int32_t>{4, 8}));
  ASSERT_EQ(query(0, kType + 1, 0, 0, kSelElementTypes, 64, &v), 0);
  EXPECT_EQ(v, (std::vector<int32_t>{kElement + 1}));
  ASSERT_EQ(query(kCode, 0, kElement, 0, kSelAnalysisTypes, 64, &v), 0);
  EXPECT_EQ(v, (std::vector<int32_t>{kType}));
  // Only the second row holds geometric option 2, and a matching row contributes all its
  // topologies, not just one.
  ASSERT_EQ(query(0, 0, 0, 2, kSelTopologies, 64, &v), 0);
  EXPECT_EQ(v, (std::vector<int32_t>{8, 16}));
  EXPECT_TRUE(messages().empty());
}

TEST_F(SelElemTypes, AnUnknownAnalysisCodeGivesAnEmptyAnswerWithOneAlert) {
  row(kType, kElement, {4});
  std::vector<int32_t> v;
  // Code 9 was not seeded. A missing parent means an empty answer with status 0, unlike the engine
  // error in the next test.
  EXPECT_EQ(query(9, 0, 0, 0, kSelTopologies, 64, &v), 0);
  EXPECT_TRUE(v.empty());
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAlert in fetch - selected_element_type"), std::string::npos);
}

TEST_F(SelElemTypes, AnEngineErrorIsReportedAndFlagged) {
  row(kType, kElement, {4});
  // Armed after row(), so that the engine calls of the setup cannot use it up.
  KdbFaultInjector::failNext(KdbResult::EngineError, "getAll");
  std::vector<int32_t> v;
  EXPECT_EQ(query(0, 0, 0, 0, kSelTopologies, 64, &v), kDbStatusEngineError);
  EXPECT_EQ(DbErrorFlagIsSet(), 1);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAbort in fetch - selected_element_type"), std::string::npos);
}

TEST_F(SelElemTypes, TheTopologyAnswerIsCachedUntilTheQuestionChanges) {
  row(kType, kElement, {4, 8});
  row(kType + 1, kElement, {20});
  std::vector<int32_t> t(40, -1);
  int32_t n = 0;
  // The arguments run element, type, code, the reverse of query().
  ASSERT_EQ(DbSelElemTopologiesByType(kElement, kType, kCode, &n, t.data()), 0);
  EXPECT_EQ(std::vector<int32_t>(t.begin(), t.begin() + n), (std::vector<int32_t>{4, 8}));
  // The same question is answered without the database.
  KdbFaultInjector::failNext(KdbResult::EngineError);
  ASSERT_EQ(DbSelElemTopologiesByType(kElement, kType, kCode, &n, t.data()), 0);
  EXPECT_EQ(n, 2);
  // The cached answer made no engine call, so the fault is still armed and would otherwise hit the
  // next question.
  KdbFaultInjector::reset();
  ASSERT_EQ(DbSelElemTopologiesByType(kElement, kType + 1, kCode, &n, t.data()), 0);
  EXPECT_EQ(std::vector<int32_t>(t.begin(), t.begin() + n), std::vector<int32_t>{20});
  // After the reset the question is asked again.
  DbSelElemTypeCacheReset();
  KdbFaultInjector::failNext(KdbResult::EngineError, "partialLookup");
  EXPECT_EQ(DbSelElemTopologiesByType(kElement, kType + 1, kCode, &n, t.data()), kDbStatusEngineError);
  // A failed question is not remembered.
  ASSERT_EQ(DbSelElemTopologiesByType(kElement, kType + 1, kCode, &n, t.data()), 0);
  // The fault was spent on the failed call, so this one reaches the rows and finds the single
  // topology 20.
  EXPECT_EQ(n, 1);
  EXPECT_EQ(DbSelElemTopologiesByOptions(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, &n, t.data()), 0);
}

TEST_F(SelElemTypes, ARegionThatDoesNotExistGivesTheLookupsCode) {
  int32_t n = -1;
  std::vector<int32_t> t(40);
  // Region 5 was not inserted, and the lookup's own code comes back instead of the engine error
  // status. Region 0 is accepted with status 0.
  EXPECT_EQ(DbFGetSelElemTopologies(5, &n, t.data()), 100);
  EXPECT_EQ(DbFGetSelElemTopologies(0, &n, t.data()), 0);
}

}  // namespace
