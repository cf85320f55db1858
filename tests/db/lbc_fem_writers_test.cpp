// Writers of evaluated LBCs (finite-element regions and their data rows, in
// plain and ordered form) and the walk over application-region definitions.
#include "db/fa/lbc/lbc_fem_writers.h"

#include <algorithm>
#include <vector>

#include "lbc_fixture.h"

namespace {

// Feeds parallel arrays to the writers of FEM regions and checks the stored rows through key
// lookups. SetUp makes type 5 with application regions 1 to 6 and one LBC of it; its id in lbc_ is
// where regions() starts, and dataOf() goes on from a region to its data rows. The definition scan
// is different: it keeps its place between calls, so each walk needs a start call first. The
// fixture resets the writers' state on both sides of a test to keep such a walk from reaching the
// next one.
class LbcFemWriters : public LbcDbTest {
 protected:
  void SetUp() override {
    LbcDbTest::SetUp();
    dbLbcFemWritersReset();
    type_ = makeType(5, 6);
    ASSERT_EQ(createLbc("load", 5, &lbc_), 0);
  }
  void TearDown() override {
    dbLbcFemWritersReset();
    LbcDbTest::TearDown();
  }
  // Collects the rows through a partial key that holds only the LBC. A lookup that does not
  // succeed gives an empty list, so tests check the size before they index into it.
  std::vector<KdbRef<LbcFemRegion>> regions() const {
    std::vector<KdbRef<LbcFemRegion>> out;
    BaseIter it;
    KeyStructure key(*LbcFemRegionlbc::key);
    LbcFemRegionlbc(key).set_lbc(lbc_);
    if (Db::m_current->partialLookup(key, 1, &it) != KdbResult::Success) return out;
    KdbRef<LbcFemRegion> r;
    while (it.next(&r) == KdbResult::Success) out.push_back(r);
    // Ids grow in the order of writing, so after the sort rows[i] belongs to input location i.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id() < b.id(); });
    return out;
  }
  // Gives the rows in whatever order the index yields them; tests that look at single rows sort by
  // variable first.
  static std::vector<KdbRef<LbcFemData>> dataOf(const KdbRef<LbcFemRegion>& region) {
    std::vector<KdbRef<LbcFemData>> out;
    KeyStructure key(*LbcFemDataAllKey::key);
    LbcFemDataAllKey k(key);
    k.set_lbc(region.lbc());
    k.set_lbcFemRegion(region);
    BaseIter it;
    // The 2 says how many leading key parts must match: the LBC and the region set above.
    if (Db::m_current->partialLookup(key, 2, &it) != KdbResult::Success) return out;
    KdbRef<LbcFemData> d;
    while (it.next(&d) == KdbResult::Success) out.push_back(d);
    return out;
  }
  KdbRef<LbcType> type_;
  int32_t lbc_ = 0;
};

TEST_F(LbcFemWriters, ThePlainFormWritesRegionsAndTheirDataRows) {
  KdbRef<Field> field;
  ASSERT_EQ(Field::insert(field, 3, "f", Db::m_current), KdbResult::Success);
  const int32_t types[2] = {123, 123}, ids[2] = {1, 2}, subs[2] = {0, 0}, positions[2] = {0x102, 0};
  const int32_t apps[2] = {2, 3}, counts[2] = {2, 0};
  // Data arrays are packed over all locations: with counts {2, 0} both entries belong to the first
  // location and the second takes none.
  const int32_t vars[2] = {7, 8}, dataTypes[2] = {1, 2}, sv[2] = {0, 1}, dyn[2] = {0, 1}, ints[2] = {5, 6};
  // Each data row takes three reals and three fields. Row 1 starts at 1 * 3 = 3 and gets {4, 5, 6}
  // and the fields {3, 99, 0}.
  const float reals[6] = {1, 2, 3, 4, 5, 6};
  const int32_t fields[6] = {0, 0, 0, 3, 99, 0};  // 99 names no field
  ASSERT_EQ(DbCreateLbcFemRegionData(lbc_, 2, types, ids, subs, positions, apps, counts, vars, dataTypes, sv, dyn,
                                     ints, reals, fields),
            0);
  std::vector<KdbRef<LbcFemRegion>> rows = regions();
  ASSERT_EQ(rows.size(), 2u);
  // 0x102 went in and 2 comes back: 258 - 256, so the 0x100 bit is not part of the stored
  // position.
  EXPECT_EQ(rows[0].nodePosition(), 2);
  EXPECT_EQ(rows[0].appRegion().id(), 2);
  EXPECT_EQ(rows[0].femRegionSetOrder(), 0);
  EXPECT_EQ(rows[1].appRegion().id(), 3);
  EXPECT_TRUE(dataOf(rows[1]).empty());  // data count 0
  std::vector<KdbRef<LbcFemData>> data = dataOf(rows[0]);
  ASSERT_EQ(data.size(), 2u);
  std::sort(data.begin(), data.end(), [](const auto& a, const auto& b) { return a.lbcVariable() < b.lbcVariable(); });
  EXPECT_EQ(data[1].lbcVariable(), 8);
  EXPECT_EQ(data[1].scalarOrVector(), 1);
  EXPECT_EQ(data[1].integerValue(), 6);
  // Data row 1, component 2 is reals[1 * 3 + 2] = reals[5] = 6.
  EXPECT_EQ(data[1].realValue().get(2), 6.0f);
  EXPECT_EQ(data[1].dynField().get(0).id(), 3);
  // The unknown field 99 leaves its slot null and does not fail the call.
  EXPECT_TRUE(data[1].dynField().get(1).isNull());
  EXPECT_TRUE(data[0].dynField().get(0).isNull());
}

// Writes go in batches of locations: every location's data rows stay with
// it across batch ends, ids count on from the rows already there.
TEST_F(LbcFemWriters, ManyLocationsKeepTheirOwnDataRows) {
  KdbRef<LbcFemRegion> before;
  // A row already in place, so the bulk write has to number its own rows from before.id() + 1.
  ASSERT_EQ(DbCreateLbcFemRegionRow(lbc_, 123, 5000, 0, &before), 0);
  KdbRef<Field> field;
  ASSERT_EQ(Field::insert(field, 4, "g", Db::m_current), KdbResult::Success);
  const int32_t n = 1100;
  std::vector<int32_t> types(n, 123), ids(n), zeros(n), counts(n);
  std::vector<int32_t> vars, ints, zerosK, fields;
  std::vector<float> reals;
  for (int32_t i = 0; i < n; ++i) {
    ids[i] = i + 1;
    // Uneven counts make the offset into the data arrays a running sum: location 4 starts at 0 + 1
    // + 2 + 0 = 3. An offset lost at a batch end would shift every later row.
    counts[i] = i % 3;  // 0, 1 or 2 data rows
    for (int32_t k = 0; k < counts[i]; ++k) {
      // The variable encodes its owner: location 5 writes 51 and 52, so a row attached to the
      // wrong location shows up at once.
      vars.push_back(10 * i + k + 1);
      ints.push_back(i);
      zerosK.push_back(0);
      reals.insert(reals.end(), {float(i), float(k), 0});
      // 1051 % 3 is 1, so exactly one data row in the whole input names a field, far from the
      // start.
      fields.insert(fields.end(), {i == 1051 ? 4 : 0, 0, 0});
    }
  }
  ASSERT_EQ(DbCreateLbcFemRegionData(lbc_, n, types.data(), ids.data(), zeros.data(), zeros.data(), zeros.data(),
                                     counts.data(), vars.data(), zerosK.data(), zerosK.data(), zerosK.data(),
                                     ints.data(), reals.data(), fields.data()),
            0);
  std::vector<KdbRef<LbcFemRegion>> rows = regions();
  ASSERT_EQ(rows.size(), size_t(n) + 1);
  for (int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    // rows[0] is the row made before the bulk write, hence the shift by one.
    const KdbRef<LbcFemRegion>& r = rows[size_t(i) + 1];
    ASSERT_EQ(r.id(), before.id() + 1 + i);
    ASSERT_EQ(r.appRegionItem().entityId(), i + 1);
    std::vector<KdbRef<LbcFemData>> data = dataOf(r);
    // Must stop the test on a mismatch, since the loop below indexes data[k] up to counts[i].
    ASSERT_EQ(data.size(), size_t(counts[i]));
    std::sort(data.begin(), data.end(), [](const auto& a, const auto& b) { return a.lbcVariable() < b.lbcVariable(); });
    for (int32_t k = 0; k < counts[i]; ++k) {
      EXPECT_EQ(data[k].lbcVariable(), 10 * i + k + 1);
      EXPECT_EQ(data[k].integerValue(), i);
      EXPECT_EQ(data[k].realValue().get(0), float(i));
      EXPECT_EQ(data[k].realValue().get(1), float(k));
      EXPECT_EQ(data[k].dynField().get(0).isNull(), i != 1051);
    }
  }
}

TEST_F(LbcFemWriters, TheOrderedFormCountsFemSetOrdersOverEmptyTriples) {
  const int32_t n = 4;
  const int32_t types[n] = {124, 124, 124, 124}, ids[n] = {1, 2, 3, 4}, subs[n] = {}, positions[n] = {};
  // Locations 1 and 2 have zero for region, set and FEM set; only their set orders are filled.
  const int32_t apps[n] = {5, 0, 0, 6}, setOrders[n] = {1, 2, 3, 4}, sets[n] = {1, 0, 0, 1}, femSets[n] = {};
  const int32_t counts[n] = {};
  // The data arrays may be null here because every count is 0.
  ASSERT_EQ(DbCreateLbcFemRegionDataOrdered(lbc_, n, types, ids, subs, positions, apps, setOrders, sets, femSets,
                                            counts, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  std::vector<KdbRef<LbcFemRegion>> rows = regions();
  ASSERT_EQ(rows.size(), 4u);
  std::vector<int32_t> orders, appOrders;
  for (const auto& r : rows) {
    orders.push_back(r.femRegionSetOrder());
    appOrders.push_back(r.appRegionSetOrder());
  }
  // Location 0 starts at 1, the two empty triples count on to 2 and 3, and location 3 names a
  // region again and restarts at 1. The caller's own set orders are stored unchanged beside these.
  EXPECT_EQ(orders, (std::vector<int32_t>{1, 2, 3, 1}));
  EXPECT_EQ(appOrders, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(rows[0].appRegionSet(), 1);
  EXPECT_TRUE(rows[1].appRegion().isNull());
}

TEST_F(LbcFemWriters, FailuresReturnAtOnce) {
  const int32_t type = 123, id = 1, zero = 0, missingRegion = 9;
  // lbc_ is the only LBC in the database, so lbc_ + 1 names none and the call ends with the
  // not-found status.
  EXPECT_EQ(DbCreateLbcFemRegionData(lbc_ + 1, 1, &type, &id, &zero, &zero, &zero, &zero, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr),
            13000213);
  // The locations before the one naming a missing region stay written; that
  // one is not written at all.
  const int32_t types[2] = {type, type}, ids[2] = {1, 2}, zeros[2] = {}, appRegions[2] = {0, missingRegion};
  // Region 0 means no region and is accepted; 9 lies beyond the type's regions 1 to 6, which gives
  // status 1.
  EXPECT_EQ(DbCreateLbcFemRegionData(lbc_, 2, types, ids, zeros, zeros, appRegions, zeros, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr),
            1);
  EXPECT_EQ(regions().size(), 1u);
}

TEST_F(LbcFemWriters, TheDataRowsGoWithTheirFemRegions) {
  const int32_t types[2] = {123, 124}, ids[2] = {1, 2}, zeros[2] = {}, counts[2] = {1, 1};
  const int32_t vars[2] = {7, 8};
  const float reals[6] = {};
  const int32_t fields[6] = {};
  ASSERT_EQ(DbCreateLbcFemRegionData(lbc_, 2, types, ids, zeros, zeros, zeros, counts, vars, zeros, zeros, zeros,
                                     zeros, reals, fields),
            0);
  int32_t n = 0;
  Db::m_current->getCount(*LbcFemData::entity, &n);
  ASSERT_EQ(n, 2);
  KdbRef<AppRegionItem> element;
  ASSERT_EQ(AppRegionItem::lookup(element, 124, 2, 0, Db::m_current), KdbResult::Success);
  // Removes the FEM region on element 2 together with its data row, so the count drops from 2 to
  // 1; the node's row stays until the deletion by LBC.
  ASSERT_EQ(DbDeleteItemLbcFemRegions(&element), 0);
  Db::m_current->getCount(*LbcFemData::entity, &n);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(DbDeleteLbcFemRegionByLbc(lbc_), 0);
  Db::m_current->getCount(*LbcFemData::entity, &n);
  EXPECT_EQ(n, 0);
}

TEST_F(LbcFemWriters, TheDefinitionScanWalksOneTypeAtATime) {
  int32_t id = 0;
  char label[64] = {};
  // No walk has been started yet, which has its own status, distinct from the one for the end of a
  // walk.
  EXPECT_EQ(DbFGetNextApplGeoRegionDefn(&id, label), 13000085);
  KdbRef<ApplicationRegion> first;
  ASSERT_EQ(ApplicationRegion::lookup(first, type_, 1, Db::m_current), KdbResult::Success);
  first.set_databoxLabel("Application Region");
  makeType(8, 2);
  ASSERT_EQ(DbFGetAllApplGeoRegionDefns(5), 0);
  ASSERT_EQ(DbFGetNextApplGeoRegionDefn(&id, label), 0);
  EXPECT_EQ(id, 1);
  EXPECT_STREQ(label, "Application Region");
  ASSERT_EQ(DbFGetAllApplGeoRegionDefns(8), 0);  // a new start replaces the walk
  std::vector<int32_t> seen;
  int32_t st = 0;
  while ((st = DbFGetNextApplGeoRegionDefn(&id, label)) == 0) seen.push_back(id);
  EXPECT_EQ(st, 13000117);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2}));
  // Reaching the end also closes the walk: the next call answers as if none had been started.
  EXPECT_EQ(DbFGetNextApplGeoRegionDefn(&id, label), 13000085);
}

TEST(UtlIsIntMax, OnlyTheNoDataMarker) {
  // The largest 32-bit value is the marker; its neighbour and the word with all bits set must not
  // pass for it.
  const int32_t words[3] = {2147483647, 2147483646, -1};
  EXPECT_EQ(utlIsIntMax(&words[0]), 1);
  EXPECT_EQ(utlIsIntMax(&words[1]), 0);
  EXPECT_EQ(utlIsIntMax(&words[2]), 0);
}

}  // namespace
