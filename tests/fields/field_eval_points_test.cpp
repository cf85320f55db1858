// Field evaluation at points: the binding of variables, the definition kinds,
// dynamic tables at a key and the failures.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "db/fa/field/field_create.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "db/model_db_fixture.h"
#include "fields/eval/field_eval_points.h"
#include "regions/posted_messages.h"
#include "utilities/memory/word_pool.h"

namespace {

// Id 13 is one of the three ids that carry the name T in the variable table; the table helper
// passes it as the step variable only when steps are given, and 0 otherwise.
constexpr int32_t kDynVar = 13;
// Built from its bit pattern, so the evaluator receives exactly the marker's bits and not a
// rounded decimal.
const float kNoValue = std::bit_cast<float>(kFldNoValueBits);

// Fixture on a model store: table and expression store a field and return its id, and eval runs
// that id through one of the two checked entries. The creation checks are not fatal, so a failed
// creation is reported there and the test goes on with whatever id was left.
class FieldEvalPointsTest : public ModelStoreTest {
protected:
    // A table field of one variable on axis x; values step by step (slab
    // after slab) when steps is not empty.
    int32_t table(int32_t object, int32_t ivar1, int32_t extrap, const std::vector<float>& x,
                  const std::vector<float>& values, const std::vector<float>& steps = {}, int32_t fieldType = 0,
                  int32_t cid = -1)
    {
        int32_t id = 0;
        const auto ndyn = static_cast<int32_t>(steps.size());
        // A static table passes a step count of 0 but still a readable step address, hence this
        // single dummy value.
        const float noStep = 0.0f;
        // The running number keeps the names of fields made in one test distinct. The x count is
        // taken from x alone, so values must hold that many reals for every component and every
        // step.
        EXPECT_EQ(DbCreateField(&id, ("t" + std::to_string(++made_)).c_str(), object, fieldType, 0, 0, extrap, 0, cid,
                                kFieldDefnTable, 1, ivar1, 0, 0, 0, 0, 0, "", "", "", 0, ndyn > 0 ? kDynVar : 0,
                                ndyn, int32_t(x.size()), 0, 0, ndyn > 0 ? steps.data() : &noStep, x.data(),
                                nullptr, nullptr, values.data()),
                  0);
        return id;
    }
    int32_t expression(int32_t object, int32_t cidType, int32_t entityId, int32_t ivar1, const char* fn1)
    {
        int32_t id = 0;
        // A nonzero cidType makes the field parametric on entityId; with 0 the entity type passed
        // is 0 as well. The text length goes in separately and leaves out the terminating null.
        EXPECT_EQ(DbFCreateField(&id, ("e" + std::to_string(++made_)).c_str(), object, 0, cidType ? 3 : 0, entityId,
                                 1, cidType, -1, kFieldDefnFunction, 1, ivar1, 0, 0, int32_t(std::strlen(fn1)), 0,
                                 0, fn1, "", "", 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
                  0);
        return id;
    }
    static int32_t eval(int32_t id, const std::vector<float>& points, int32_t stride, float* out,
                        const float* key = nullptr, int32_t ncomp = 1)
    {
        // The point count is derived from the stride, so {1.5, 0} with stride 2 is one point;
        // words left over after the last full point are dropped.
        const int32_t n = static_cast<int32_t>(points.size()) / stride;
        // Without a key the call goes to the entry that has no key argument, which lets one helper
        // cover both.
        return key ? FIELD_EVAL_AT_POINTS_E2(&id, &n, &stride, &ncomp, points.data(), key, out)
                   : FIELD_EVAL_AT_POINTS(&id, &n, &stride, &ncomp, points.data(), out);
    }
    int32_t made_ = 0;
};

TEST_F(FieldEvalPointsTest, DynamicTableBlendsTheSlabsAroundTheKey)
{
    // Slab 0 is 1 everywhere, slab 1 is 5: a blend with weight w is 1 + 4 w.
    struct Case {
        float key;
        int32_t extrap;
        float expected;
    } cases[] = {
        {2.5f, 1, 2.0f}, {10.0f, 1, 5.0f}, {0.0f, 1, 1.0f}, {12.0f, 1, 5.0f},
        {12.0f, 2, 5.8f}, {12.0f, 3, 0.0f}, {-5.0f, 1, 1.0f}, {-5.0f, 2, -1.0f},
    };
    // Steps are 0 and 10, so key 2.5 has w = 0.25 and gives 2. Key 12 lies outside: option 1 holds
    // the end slab and gives 5, option 2 extends the line with w = 1.2 to 5.8, and option 3 gives
    // 0. Key -5 under option 2 has w = -0.5 and gives -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " option " << c.extrap);
        const int32_t id = table(0, 1, c.extrap, {0.0f, 1.0f}, {1.0f, 1.0f, 5.0f, 5.0f}, {0.0f, 10.0f});
        // No case expects -7, so a call that reports success without writing its result still
        // fails the check.
        float out = -7.0f;
        ASSERT_EQ(eval(id, {0.5f}, 1, &out, &c.key), 0);
        EXPECT_NEAR(out, c.expected, 1e-5f);
    }
    // The first entry evaluates at key 0.
    const int32_t id = table(0, 1, 1, {0.0f, 1.0f}, {1.0f, 1.0f, 5.0f, 5.0f}, {0.0f, 10.0f});
    float out = -7.0f;
    ASSERT_EQ(eval(id, {0.5f}, 1, &out), 0);
    EXPECT_EQ(out, 1.0f);
}

TEST_F(FieldEvalPointsTest, StaticTableInterpolatesEveryComponent)
{
    // A vector table on x: component c is c * 10 * x.
    const int32_t id = table(0, 1, 2, {0.0f, 1.0f}, {0.0f, 10.0f, 0.0f, 20.0f, 0.0f, 30.0f}, {}, 1);
    // The table's values run component by component, each over both x entries. Results run point
    // by point, so the second point starts at out[3]; at x = 0.25 its second component is 20 *
    // 0.25 = 5 in out[4].
    float out[6] = {};
    ASSERT_EQ(eval(id, {0.5f, 9.0f, 9.0f, 0.25f, 0.0f, 0.0f}, 3, out, nullptr, 3), 0);
    EXPECT_FLOAT_EQ(out[0], 5.0f);
    EXPECT_FLOAT_EQ(out[2], 15.0f);
    EXPECT_FLOAT_EQ(out[4], 5.0f);
    // A scalar asked of a vector table reads its first component only.
    float one[2] = {-1.0f, -1.0f};
    ASSERT_EQ(eval(id, {0.5f, 0.0f, 0.0f}, 3, one), 0);
    EXPECT_FLOAT_EQ(one[0], 5.0f);
    EXPECT_EQ(one[1], -1.0f);
}

TEST_F(FieldEvalPointsTest, NoValuePointsAndEmptyCalls)
{
    // The table is 3 at both ends, so the 0 expected at the first point comes from the marker and
    // not from interpolation.
    const int32_t id = table(1, 1, 1, {0.0f, 1.0f}, {3.0f, 3.0f});
    float out[2] = {-1.0f, -1.0f};
    ASSERT_EQ(eval(id, {kNoValue, 0.5f}, 1, out), 0);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 3.0f);

    // A count of zero is a success that leaves the result word as it was.
    const int32_t zero = 0, stride = 1, ncomp = 1;
    const float p = 0.5f;
    float untouched = -1.0f;
    EXPECT_EQ(FIELD_EVAL_AT_POINTS(&id, &zero, &stride, &ncomp, &p, &untouched), 0);
    EXPECT_EQ(untouched, -1.0f);
}

TEST_F(FieldEvalPointsTest, SpatialVariablesBindTheirCoordinate)
{
    // R of a spatial field is the first coordinate, P the third.
    const int32_t r = table(0, 4, 2, {0.0f, 1.0f}, {0.0f, 2.0f});
    const int32_t p = table(0, 6, 2, {0.0f, 1.0f}, {0.0f, 2.0f});
    float out = 0.0f;
    ASSERT_EQ(eval(r, {0.25f, 0.5f, 0.75f}, 3, &out), 0);
    EXPECT_FLOAT_EQ(out, 0.5f);
    ASSERT_EQ(eval(p, {0.25f, 0.5f, 0.75f}, 3, &out), 0);
    EXPECT_FLOAT_EQ(out, 1.5f);
}

TEST_F(FieldEvalPointsTest, BadBindingsAreRefusedNamingTheField)
{
    f7test::PostedMessages posted;
    // The three bad fields are C1 on a spatial field, X on a parametric one, and a parametric
    // field whose entity id is -1. Creation accepts all of them; the refusal comes at evaluation.
    const int32_t c1OnSpatial = table(0, 7, 1, {0.0f, 1.0f}, {0.0f, 1.0f});
    const int32_t xOnParametric = expression(0, 1, 4, 1, "1");
    const int32_t noEntity = expression(0, 1, -1, 7, "1");
    struct Case {
        int32_t id, message;
    } cases[] = {{c1OnSpatial, 30001442}, {xOnParametric, 30001443}, {noEntity, 30001061}};
    // All three cases return the same status, so only the posted message code tells them apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        float out = -1.0f;
        // Messages accumulate over the loop, so each case is measured against the count just
        // before its own call.
        const size_t before = posted.all().size();
        EXPECT_EQ(eval(c.id, {0.5f, 0.0f, 0.0f}, 3, &out), kFldBadBinding);
        // This must be fatal, because the next check reads the last message and needs one to be
        // there.
        ASSERT_EQ(posted.all().size(), before + 1);
        EXPECT_EQ(posted.all().back().code, c.message);
        EXPECT_EQ(out, -1.0f);
    }
}

TEST_F(FieldEvalPointsTest, ParametricFieldWithANegativeIdTakesThePointsAsParameters)
{
    // Variable 7 is C1, and the field is tied to entity 4, which this test never creates.
    const int32_t id = expression(0, 1, 4, 7, "'C1*2");
    float out = 0.0f;
    // The minus sign selects the field of the same number but skips the mapping onto the entity,
    // so C1 is the first word: 0.25 * 2 = 0.5.
    ASSERT_EQ(eval(-id, {0.25f, 0.0f, 0.0f}, 3, &out), 0);
    EXPECT_FLOAT_EQ(out, 0.5f);
    // A positive id maps the points onto the entity, which is not stored.
    EXPECT_NE(eval(id, {0.25f, 0.0f, 0.0f}, 3, &out), 0);
}

TEST_F(FieldEvalPointsTest, FramedFieldsNeedThreeWordsAPoint)
{
    int32_t label = 0, next = 0;
    const float origin[3] = {1.0f, 0.0f, 0.0f};
    const float axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ASSERT_EQ(DbFCreateCoordinateFrame(&label, 1, origin, axes, &next), 0);
    // The frame's label goes in as the table's coordinate system. Its axes are the global ones and
    // only its origin is shifted, so global x = 1.5 becomes 0.5 in the frame.
    const int32_t id = table(0, 1, 2, {0.0f, 1.0f}, {0.0f, 1.0f}, {}, 0, label);
    float out = -1.0f;
    // Frame x is global x - 1.
    ASSERT_EQ(eval(id, {1.5f, 0.0f, 0.0f}, 3, &out), 0);
    EXPECT_FLOAT_EQ(out, 0.5f);
    // The reset lets the last check show that the refused call wrote nothing.
    out = -1.0f;
    EXPECT_EQ(eval(id, {1.5f, 0.0f}, 2, &out), kFldBadBinding);
    EXPECT_EQ(out, -1.0f);
}

TEST_F(FieldEvalPointsTest, DirectTwinTakesVariablesByPosition)
{
    // C1 of a spatial field is refused by the checked entry; the twin binds
    // it to the first word and does not test the no-value marker.
    const int32_t id = table(0, 7, 2, {0.0f, 1.0f}, {0.0f, 4.0f});
    const int32_t n = 1, stride = 1, ncomp = 1;
    const float p = 0.5f;
    float out = 0.0f;
    ASSERT_EQ(FIELD_EVAL_AT_POINTS_DIRECT(&id, &n, &stride, &ncomp, &p, &out), 0);
    EXPECT_FLOAT_EQ(out, 2.0f);
    const float key = 0.0f;
    ASSERT_EQ(FIELD_EVAL_AT_POINTS_DIRECT_E2(&id, &n, &stride, &ncomp, &kNoValue, &key, &out), 0);
    // The checked entry yields 0 for a marker point; any other result here shows that the marker
    // went through the table as an ordinary number.
    EXPECT_NE(out, 0.0f);
}

TEST_F(FieldEvalPointsTest, ExpressionFieldEvaluatesItsText)
{
    // The reference is in lower case and still finds variable 2. The 9s in the second point's
    // other words would change the result if the wrong word were read: 1 * 3 + 1 = 4.
    const int32_t id = expression(0, 0, -1, 2, "'y*3 + 1");
    float out[2] = {};
    ASSERT_EQ(eval(id, {0.0f, 2.0f, 0.0f, 9.0f, 1.0f, 9.0f}, 3, out), 0);
    EXPECT_FLOAT_EQ(out[0], 7.0f);
    EXPECT_FLOAT_EQ(out[1], 4.0f);
}

TEST_F(FieldEvalPointsTest, Failures)
{
    // Shared by all three failing calls, so the final check covers each of them.
    float out = -1.0f;
    EXPECT_EQ(eval(404, {0.5f}, 1, &out), 13000127);

    int32_t discrete = 0;
    // Definition kind 3 can be stored, but the point evaluator does not handle it and returns its
    // own status.
    ASSERT_EQ(DbFCreateField(&discrete, "discrete", 2, 0, 0, 0, 2, 0, -1, 3, 1, 1, 0, 0, 0, 0, 0, "", "", "", 0, 0,
                             0, 0, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(eval(discrete, {0.5f}, 1, &out), kFldBadDefinition);

    const int32_t id = table(1, 1, 1, {0.0f, 1.0f}, {3.0f, 3.0f});
    // The refusal is armed only after the field exists, so that it meets the evaluation's request
    // for memory and not the creation's.
    MemWordPoolRefuseNext(1);
    EXPECT_EQ(eval(id, {0.5f}, 1, &out), 30001401);
    MemWordPoolRefuseNext(0);
    EXPECT_EQ(out, -1.0f);
}

TEST(Vec3WithinTol, EveryComponentWithinTheTolerance)
{
    // Only the second component differs, by 0.05, which is outside 0.01 and inside 0.1; one
    // component out of tolerance is enough for 0.
    const float a[3] = {1.0f, 2.0f, 3.0f};
    const float b[3] = {1.0f, 2.05f, 3.0f};
    const float tight = 0.01f, loose = 0.1f;
    EXPECT_EQ(VEC3_WITHIN_TOL(a, b, &tight), 0);
    EXPECT_EQ(VEC3_WITHIN_TOL(a, b, &loose), 1);
}

} // namespace
