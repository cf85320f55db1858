// Table lookups: a key among ascending values, a key along a table axis, the
// steps of a dynamic field, no-data removal and the complex form of a field.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "db/fa/field/field_create.h"
#include "db/model_db_fixture.h"
#include "fields/eval/table_lookup.h"

namespace {

// Checks how a key is placed among ascending values, first on plain arrays and then on fields in
// the model database. lookup() gathers the outputs of one call in a Lookup, whose bracket
// positions count from 0, while the axis bracket counts from 1 and adds a natural coordinate from
// -1 to 1. The marker for no data is tested on a plain array as well. The database tests create
// their fields through FieldStoreTest and pass the ids to the routines, which read steps or
// variables back from the store.
struct Lookup {
    // The defaults are no valid status, case or position, so a refused call can be seen to have
    // written nothing.
    int32_t status = -1, kase = -1, lo = -1, hi = -1;
    float vlo = -1.0f, vhi = -1.0f;
};

// option decides what happens beyond the ends: 2 extrapolates linearly and so needs a usable end
// interval, which option 1 does not.
Lookup lookup(const std::vector<float>& values, float key, int32_t option)
{
    Lookup r;
    const auto n = static_cast<int32_t>(values.size());
    r.status = FLD_TABLE_LOOKUP(&n, values.data(), &key, &option, &r.kase, &r.lo, &r.hi, &r.vlo, &r.vhi);
    return r;
}

TEST(FldTableLookup, CasesAndBrackets)
{
    // A key between values gets the two around it, as 15 gets positions 1 and 2. Beyond an end the
    // nearest interval is returned, so -5 gets 0 and 1. A key equal to a value has lo equal to hi,
    // and of repeated values the first is taken. With a single value both positions are 0.
    const std::vector<float> v{0.0f, 10.0f, 20.0f};
    struct Case {
        std::vector<float> values;
        float key;
        int32_t option, kase, lo, hi;
    } cases[] = {
        {v, 10.0f, 1, kFldOnValue, 1, 1},  {v, 15.0f, 1, kFldBetween, 1, 2}, {v, -5.0f, 1, kFldBelow, 0, 1},
        {v, 25.0f, 1, kFldAbove, 1, 2},    {v, 25.0f, 2, kFldAbove, 1, 2},   {v, 0.0f, 3, kFldOnValue, 0, 0},
        {{5.0f}, 7.0f, 1, kFldAbove, 0, 0}, {{5.0f}, 3.0f, 3, kFldBelow, 0, 0},
        {{1.0f, 2.0f, 2.0f, 3.0f}, 2.0f, 1, kFldOnValue, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " option " << c.option);
        const Lookup r = lookup(c.values, c.key, c.option);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.kase, c.kase);
        EXPECT_EQ(r.lo, c.lo);
        EXPECT_EQ(r.hi, c.hi);
        EXPECT_EQ(r.vlo, c.values[c.lo]);
        EXPECT_EQ(r.vhi, c.values[c.hi]);
    }
}

TEST(FldTableLookup, Failures)
{
    EXPECT_EQ(lookup({}, 1.0f, 1).status, kFldEmptyValues);
    // One value gives no slope. The same value and key succeed with option 1 in the test above.
    EXPECT_EQ(lookup({5.0f}, 7.0f, 2).status, kFldTooFewToExtrapolate);
    // Just the interval on the side of the key matters: the repeated zeros block a key of -1, but
    // not the key 11 two lines down, which uses the interval from 0 to 10.
    EXPECT_EQ(lookup({0.0f, 0.0f, 10.0f}, -1.0f, 2).status, kFldZeroEndInterval);
    EXPECT_EQ(lookup({0.0f, 10.0f, 10.0f}, 11.0f, 2).status, kFldZeroEndInterval);
    EXPECT_EQ(lookup({0.0f, 0.0f, 10.0f}, 11.0f, 2).status, 0);
    // A NaN fails every ordering comparison, so the values cannot be shown to ascend.
    EXPECT_EQ(lookup({0.0f, std::nanf(""), 10.0f}, 5.0f, 1).status, kFldNotAscending);
    const Lookup failed = lookup({5.0f}, 7.0f, 2);
    EXPECT_EQ(failed.kase, -1);  // nothing written on failure
}

TEST(FldAxisBracket, PositionsAndNaturalCoordinate)
{
    // A case with n = 2 uses the first two values alone.
    const float axis[3] = {0.0f, 10.0f, 30.0f};
    struct Case {
        int32_t n;
        float key;
        int32_t option, lo, hi;
        float xi;
    } cases[] = {
        {2, -3.0f, 1, 1, 1, -1.0f},  {2, -3.0f, 2, 1, 2, -1.6f}, {2, -3.0f, 3, 1, 2, -1.6f},
        {2, 12.0f, 1, 2, 2, 1.0f},   {3, 20.0f, 1, 2, 3, 0.0f},  {3, 10.0f, 2, 2, 3, -1.0f},
        {3, 40.0f, 2, 2, 3, 2.0f},   {1, 99.0f, 2, 1, 1, 1.0f},  {3, 5.0f, 3, 1, 2, 0.0f},
    };
    // xi is 2 * (key - low) / (high - low) - 1, so -3 on 0 to 10 gives -1.6 and 40 on 10 to 30
    // gives 2. Option 1 instead puts both positions on the end value, with xi at -1 or 1. Options
    // 2 and 3 agree outside. A key on an inner value opens the interval above it, as 10 gives
    // positions 2 and 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " key " << c.key << " option " << c.option);
        int32_t lo = -1, hi = -1;
        float xi = -9.0f;
        EXPECT_EQ(FLD_AXIS_BRACKET(&lo, &hi, &xi, &c.key, &c.option, axis, &c.n), 0);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
        EXPECT_FLOAT_EQ(xi, c.xi);
    }
    const float flat[2] = {4.0f, 4.0f};
    const int32_t two = 2, linear = 2;
    const float key = 4.0f;
    int32_t lo = 0, hi = 0;
    float xi = -9.0f;
    // The formula would divide by the interval length, so equal axis values need their own result.
    FLD_AXIS_BRACKET(&lo, &hi, &xi, &key, &linear, flat, &two);
    EXPECT_EQ(xi, 0.0f);  // an interval of zero length
}

TEST(AppZeroNoData, OnlyTheMarkerBecomesZero)
{
    // The last entry differs from the marker by one bit pattern, and both are NaN as floats. It
    // must survive, so a test for NaN in general would be too wide.
    float v[4] = {1.5f, std::bit_cast<float>(int32_t{2147483647}), -2.0f, std::bit_cast<float>(int32_t{2147483646})};
    const int32_t n = 4;
    APP_ZERO_NO_DATA(&n, v);
    EXPECT_EQ(v[0], 1.5f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], -2.0f);
    EXPECT_EQ(std::bit_cast<int32_t>(v[3]), 2147483646);
}

// Supplies two kinds of field: tableField() creates field and table in a single call, while
// stepField() creates a bare field and attaches a table by hand.
class FieldStoreTest : public ModelStoreTest {
protected:
    // A field of nvar variables ivars on one axis of values x, with ndyn
    // dynamic values when ndyn > 0.
    int32_t tableField(const char* name, int32_t object, int32_t fieldType, int32_t nvar, const int32_t* ivars,
                       const std::vector<float>& x, int32_t ndyn, int32_t extrapolation)
    {
        const auto nx = static_cast<int32_t>(x.size());
        // At least one element is kept, so the pointer passed on is valid when there are no
        // dynamic values.
        std::vector<float> dyn(std::max(ndyn, 1), 0.0f);
        for (int32_t i = 0; i < ndyn; ++i)
            dyn[i] = 100.0f + i;
        // The count depends on the field type and the axis lengths and has to match what the
        // creation call reads from v.
        std::vector<float> v(fieldTableValueCount(fieldType, 1, nx, 0, 0, ndyn > 0 ? 13 : 0, ndyn), 1.0f);
        int32_t id = 0;
        EXPECT_EQ(DbCreateField(&id, name, object, fieldType, 0, 0, extrapolation, 0, -1, kFieldDefnTable, nvar,
                                ivars[0], ivars[1], ivars[2], 0, 0, 0, "", "", "", 0, ndyn > 0 ? 13 : 0, ndyn, nx, 0,
                                0, dyn.data(), x.data(), nullptr, nullptr, v.data()),
                  0);
        return id;
    }
    // A discrete field (kind 3) of variable ivar1 whose table holds the
    // steps as x values, one y and one z value, and every value 1.
    int32_t stepField(const char* name, int32_t ivar1, int32_t fieldType, const std::vector<float>& steps)
    {
        int32_t id = 0;
        EXPECT_EQ(DbFCreateField(&id, name, 2, fieldType, 0, 0, 2, 0, -1, 3, 1, ivar1, 0, 0, 0, 0, 0, "", "", "", 0,
                                 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
                  0);
        KdbRef<Field> f;
        KdbRef<FieldTable> t;
        EXPECT_EQ(Field::lookup(f, id, Db::m_current), KdbResult::Success);
        // The table belongs to the field, so the field has to be found in the store before the
        // table can be inserted.
        EXPECT_EQ(FieldTable::insert(t, f, Db::m_current), KdbResult::Success);
        auto fill = [](KdbVarArray<float> a, const std::vector<float>& v) {
            // The array gets its length before its entries are set.
            a.setSize(int32_t(v.size()));
            for (size_t i = 0; i < v.size(); ++i)
                a.set(int32_t(i), v[i]);
        };
        fill(t.xvals(), steps);
        fill(t.yvals(), {0.0f});
        fill(t.zvals(), {0.0f});
        // A scalar field has one value per step and a vector field three, so three steps of a
        // vector field need nine.
        fill(t.vals(), std::vector<float>(steps.size() * fieldTableComponents(fieldType), 1.0f));
        return id;
    }
};

TEST_F(FieldStoreTest, DynamicStepsBracketTheKey)
{
    // A dynamic mesh field: its steps are the x values of its table. A
    // vector field: three values per grid point.
    const int32_t id = stepField("timed", 13, 1, {0.0f, 10.0f, 20.0f});
    int32_t kase = -1, lo = -1, hi = -1;
    float vlo = 0.0f, vhi = 0.0f;
    ASSERT_EQ(FldEvalDynGetSteps(id, 15.0f, &kase, &lo, &hi, &vlo, &vhi), 0);
    EXPECT_EQ(kase, kFldBetween);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 2);
    EXPECT_EQ(vlo, 10.0f);
    EXPECT_EQ(vhi, 20.0f);
    // Beyond the last step the call still succeeds, as the end interval from 10 to 20 has a length
    // to extrapolate with.
    ASSERT_EQ(FldEvalDynGetSteps(id, 30.0f, &kase, &lo, &hi, &vlo, &vhi), 0);
    EXPECT_EQ(kase, kFldAbove);

    // Linear extrapolation (option 2) from an end interval of zero length.
    const int32_t flat = stepField("flat end", 14, 0, {0.0f, 10.0f, 10.0f});
    EXPECT_EQ(FldEvalDynGetSteps(flat, 12.0f, &kase, &lo, &hi, &vlo, &vhi), kFldZeroEndInterval);
}

TEST_F(FieldStoreTest, DynamicStepsRefuseOtherFields)
{
    const int32_t time[3] = {13, 0, 0};
    // These two fields differ just in name and object, 1 and 2. The first is refused as not
    // dynamic; the second gets past that check and fails because it has no steps.
    const int32_t still = tableField("still", 1, 0, 1, time, {0.0f, 1.0f}, 0, 1);
    const int32_t noSteps = tableField("no steps", 2, 0, 1, time, {0.0f, 1.0f}, 0, 1);
    // It has steps and the right object, but its variable 1 is not a dynamic one.
    const int32_t spatial = stepField("spatial", 1, 0, {0.0f, 1.0f});
    int32_t kase, lo, hi;
    float vlo, vhi;
    EXPECT_EQ(FldEvalDynGetSteps(still, 0.5f, &kase, &lo, &hi, &vlo, &vhi), kFldNotDynamic);
    EXPECT_EQ(FldEvalDynGetSteps(noSteps, 0.5f, &kase, &lo, &hi, &vlo, &vhi), kFldEmptyValues);
    EXPECT_EQ(FldEvalDynGetSteps(spatial, 0.5f, &kase, &lo, &hi, &vlo, &vhi), kFldBadDynamicVariable);
    // An id that is not in the store passes on a status different from the field checks.
    EXPECT_EQ(FldEvalDynGetSteps(404, 0.5f, &kase, &lo, &hi, &vlo, &vhi), 13000127);
}

TEST_F(FieldStoreTest, ComplexFormOfAOneVariableField)
{
    struct Case {
        int32_t nvar;
        int32_t ivars[3];
        int32_t status, flag, form, variable;
    } cases[] = {
        {1, {20, 0, 0}, 0, 1, 2, 14},  {1, {0, 0, 21}, 0, 1, 3, 14}, {1, {19, 0, 0}, 0, 1, 1, 14},
        {1, {14, 0, 0}, 0, 0, 0, 0},   {2, {20, 1, 0}, 0, 0, 0, 0},  {1, {0, 0, 0}, kFldNoAttributes, 0, 0, 0},
    };
    int32_t k = 0;
    // The variable may sit in any of the three slots, as 21 in the last one shows. A field of two
    // variables is not complex even when one of them is 20. With no variable at all the status
    // says so, and the outputs are still set to zero.
    for (const Case& c : cases) {
        // Each case creates its own field, so the names have to differ.
        const std::string name = "f" + std::to_string(k++);
        const int32_t id = tableField(name.c_str(), 1, 0, c.nvar, c.ivars, {0.0f, 1.0f}, 0, 1);
        int32_t flag = -1, form = -1, variable = -1;
        EXPECT_EQ(FLD_FIELD_COMPLEX_FORM(&id, &flag, &form, &variable), c.status) << name;
        EXPECT_EQ(flag, c.flag) << name;
        EXPECT_EQ(form, c.form) << name;
        EXPECT_EQ(variable, c.variable) << name;
    }
    const int32_t missing = 999;
    int32_t flag = -1, form = -1, variable = -1;
    // A field that does not exist gives the same status as a field without variables.
    EXPECT_EQ(FLD_FIELD_COMPLEX_FORM(&missing, &flag, &form, &variable), kFldNoAttributes);
}

} // namespace
