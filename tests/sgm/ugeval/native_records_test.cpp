/*
 * Builds curve and surface records from arrays of doubles and checks the status, the fields and
 * the release of memory. SgmUGV9CreateCurveStructId and SgmUGV9CreateSurfaceStructId give an id
 * and enter it in changed list 1 or 2, while c_crv_make and c_srf_make hand back the record
 * itself. The fixture notes the live block count at the start, and ExpectNothingHeld compares with
 * it, so a test has to release its records with evcrvf or evsrff first. The bad definitions must
 * fail with status 1, id 0 and nothing left allocated, even when part of the record was already
 * built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "db/util/int_list.h"
#include "sgm/ugeval/native_records.h"
#include "sgm/ugeval/native_definitions.h"

using namespace ugtest;

namespace {

std::vector<int32_t> ChangedList(int32_t which)
{
    // Returns a copy, so the result stays as it is when later calls change the list.
    const DbIntList* list = DbChangedList(which);
    return std::vector<int32_t>(list->items, list->items + list->count);
}

class NativeRecords : public testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the count is read, so the baseline belongs to a state with empty
        // lists.
        DbChangedListsReset();
        baseline_ = UgLiveBlocks();
    }
    void TearDown() override { DbChangedListsReset(); }

    // Every block taken since the test began has been given back.
    void ExpectNothingHeld() { EXPECT_EQ(UgLiveBlocks(), baseline_); }

    int64_t baseline_ = 0;
};

Words Hermite3()
{
    // Three pieces make 7 * 3 + 8 = 29 words: six of header, the piece count, the periodic flag
    // and seven for each piece.
    return HermiteCurve({{0, {0, 0, 0}, {1, 0, 0}}, {1, {1, 1, 0}, {1, 0, 0}}, {2, {2, 0, 0}, {1, 0, 0}}});
}

struct BadCurveCase {
    const char* name;
    Words definition;
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const BadCurveCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<BadCurveCase> BadCurves()
{
    std::vector<BadCurveCase> cases;
    Words point = PointCurve({1, 2, 3});
    // A point takes nine words. The array keeps its nine, only the stated count is wrong.
    point[2] = 10;
    cases.push_back({"PointWithTenWords", point});
    Words four = PointCurve({1, 2, 3});
    four[1] = 4;
    cases.push_back({"TypeFour", four});
    Words seven = LineCurve({0, 0, 0}, {1, 0, 0});
    seven[1] = 7;
    cases.push_back({"TypeSeven", seven});
    // n = -1 would meet 7n + 8 = 1.
    Words negative = CurveHeader(8);
    Append(negative, {-1, 0, 0, 0, 0, 0, 0, 0, 0});
    negative[2] = 1;
    cases.push_back({"HermiteNegativeCount", negative});
    Words none = CurveHeader(8);
    Append(none, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    // 7 * 0 + 8 = 8, so the word count agrees and the piece count itself has to be refused.
    none[2] = 8;
    cases.push_back({"HermiteNoPiece", none});
    Words shortHermite = Hermite3();
    shortHermite[2] -= 1;
    cases.push_back({"HermiteWordCount", shortHermite});
    // Built with order 1 and then altered: word 7 is the order, and order 0 needs one knot fewer.
    // The count of 14 = 9 + 1 + 4 therefore fits, and only the order is at fault.
    Words orderZero = BsplineCurve(1, {0, 1}, {{0, 0, 0, 1}});
    orderZero[7] = 0;
    orderZero[2] -= 1;
    cases.push_back({"BsplineOrderZero", orderZero});
    // Five knots do match two poles plus order 3, so the refusal has to come from comparing poles
    // with order.
    Words fewPoles = BsplineCurve(3, {0, 0, 0, 1, 1}, {{0, 0, 0, 1}, {1, 0, 0, 1}});
    cases.push_back({"BsplineFewerPolesThanOrder", fewPoles});
    std::vector<std::array<double, 4>> poles(26, {0, 0, 0, 1});
    cases.push_back({"BsplineOrder26", BsplineCurve(26, Words(52, 0.0), poles)});
    Words notNumber = LineCurve({0, 0, 0}, {1, 0, 0});
    // A NaN compares unequal to every number, so it can match no expected word count.
    notNumber[2] = std::nan("");
    cases.push_back({"WordCountNotANumber", notNumber});
    return cases;
}

// Joins the block-counting fixture with the parameter interface, so that a parameterised test gets
// both the baseline and its case.
class BadCurveDefinitions : public NativeRecords, public testing::WithParamInterface<BadCurveCase> {};

TEST_P(BadCurveDefinitions, GiveStatusOneAndNoRecord)
{
    // Both start at values the call must replace: 55 has to become 0 and 0 has to become 1.
    int32_t id = 55, status = 0;
    SgmUGV9CreateCurveStructId(GetParam().definition.data(), &id, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(ChangedList(1).empty());
    ExpectNothingHeld();
}

INSTANTIATE_TEST_SUITE_P(Creation, BadCurveDefinitions, testing::ValuesIn(BadCurves()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeRecords, NullArgumentsGiveTheirStatus)
{
    const Words point = PointCurve({1, 2, 3});
    int32_t id = 5, status = 0;
    SgmUGV9CreateCurveStructId(nullptr, &id, &status);
    EXPECT_EQ(status, 1);
    SgmUGV9CreateCurveStructId(point.data(), nullptr, &status);
    EXPECT_EQ(status, 2);
    SgmUGV9CreateSurfaceStructId(nullptr, &id, &status);
    EXPECT_EQ(status, 1);
    // The definition is that of a curve, yet the status is 2 and not 1, so the missing id pointer
    // is noticed before the content is judged.
    SgmUGV9CreateSurfaceStructId(point.data(), nullptr, &status);
    EXPECT_EQ(status, 2);
    SgmUGV9CreateCurveStructId(point.data(), &id, nullptr);  // nothing happens
    // Still 5 after all the calls above: a null definition leaves the id alone, whereas a bad
    // definition sets it to 0.
    EXPECT_EQ(id, 5);
    EXPECT_TRUE(ChangedList(1).empty());
    ExpectNothingHeld();
}

TEST_F(NativeRecords, GoodCurveGetsAnIdInTheFirstChangedList)
{
    Words line = LineCurve({1, 2, 3}, {0, 0, 2});
    // Words 3 and 4 are the parameter start and length; a negative length is stored as given.
    line[3] = 0.5;
    line[4] = -3.0;
    int32_t first = 0, second = 0, status = 7;
    SgmUGV9CreateCurveStructId(line.data(), &first, &status);
    ASSERT_EQ(status, 0);
    SgmUGV9CreateCurveStructId(Hermite3().data(), &second, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(first, 0);
    EXPECT_NE(second, first);
    // The ids stand in the order of creation.
    EXPECT_EQ(ChangedList(1), (std::vector<int32_t>{first, second}));
    EXPECT_TRUE(ChangedList(2).empty());

    NativeCurveRecord* rec = SgmUGV9CurveStructFromId(first);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->type, 3);
    EXPECT_EQ(rec->paramStart, 0.5);
    EXPECT_EQ(rec->paramLength, -3.0);
    EXPECT_EQ(rec->word5, 7);
    auto* data = static_cast<NativeLineData*>(rec->data);
    EXPECT_EQ(data->origin[1], 2.0);
    EXPECT_EQ(data->direction[2], 2.0);
    EXPECT_EQ(SgmUGV9SurfaceStructFromId(first), nullptr);  // not a surface id

    // Releasing the record also ends its id, so a later lookup gives null and not a dangling
    // pointer.
    evcrvf(rec);
    EXPECT_EQ(SgmUGV9CurveStructFromId(first), nullptr);
    evcrvf(SgmUGV9CurveStructFromId(second));
    ExpectNothingHeld();
}

TEST_F(NativeRecords, ArcAndConicKeepTheirOwnFieldOrder)
{
    Words arc = CurveHeader(5);
    // The definition gives the three scalars first and then the centre, x and y. The record keeps
    // the third scalar behind the centre, so the words cannot be copied across as one block.
    Append(arc, {10, 20, 30, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    Words conic = CurveHeader(6);
    // A conic has four scalars and the kind before its centre, two words more than an arc, so its
    // centre starts two words later.
    Append(conic, {10, 20, 30, 40, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    NativeCurveRecord *a = nullptr, *c = nullptr;
    int32_t status = 5;
    c_crv_make(Sized(arc).data(), &status, &a);
    ASSERT_EQ(status, 0);
    c_crv_make(Sized(conic).data(), &status, &c);
    ASSERT_EQ(status, 0);
    auto* ad = static_cast<NativeArcData*>(a->data);
    EXPECT_EQ(ad->s0, 10);
    EXPECT_EQ(ad->s1, 20);
    EXPECT_EQ(ad->s2, 30);  // behind the centre in the record
    EXPECT_EQ(ad->centre[0], 1);
    EXPECT_EQ(ad->x[0], 4);
    EXPECT_EQ(ad->y[2], 9);
    auto* cd = static_cast<NativeConicData*>(c->data);
    EXPECT_EQ(cd->c3, 40);
    EXPECT_EQ(cd->kind, 4);
    EXPECT_EQ(cd->centre[2], 3);
    EXPECT_EQ(cd->y[0], 7);
    evcrvf(a);
    evcrvf(c);
    ExpectNothingHeld();
}

TEST_F(NativeRecords, SplineRecordsStartWithEmptyCaches)
{
    NativeCurveRecord *h = nullptr, *b = nullptr;
    int32_t status = 5;
    c_crv_make(Hermite3().data(), &status, &h);
    ASSERT_EQ(status, 0);
    const Words spline = BsplineCurve(3, {0, 0, 0, 0.5, 1, 1, 1},
                                      {{0, 0, 0, 1}, {1, 0, 0, 2}, {1, 1, 0, 1}, {0, 1, 0, 1}});
    c_crv_make(spline.data(), &status, &b);
    ASSERT_EQ(status, 0);

    auto* hd = static_cast<NativeHermiteData*>(h->data);
    EXPECT_EQ(hd->count, 3);
    EXPECT_EQ(hd->lastSpan, 0);
    // Last parameter minus first, 2 - 0. Three pieces have two spans between them, hence the two
    // cache entries checked below.
    EXPECT_EQ(hd->paramSpan, 2.0);
    EXPECT_EQ(hd->pieces[1].point[1], 1.0);
    EXPECT_EQ(hd->spans[0], nullptr);
    EXPECT_EQ(hd->spans[1], nullptr);

    auto* bd = static_cast<NativeBsplineData*>(b->data);
    EXPECT_EQ(bd->basis->n, 4);
    EXPECT_EQ(bd->basis->k, 3);
    // The search starts at span k - 1 = 2, the first span of nonzero length under clamped knots of
    // order 3: [0, 0.5].
    EXPECT_EQ(bd->basis->lastSpan, 2);
    EXPECT_EQ(bd->basis->nonRational, 0);
    EXPECT_EQ(bd->basis->knots[3], 0.5);
    // Four doubles a pole, so index 4 is x of the second pole: 1 times its weight 2.
    EXPECT_EQ(bd->basis->poles[4 + 0], 2.0);  // homogeneous x of the weighted pole
    EXPECT_EQ(bd->wordsPerSpan, 7);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(bd->spans[i], nullptr);
    evcrvf(h);
    evcrvf(b);
    ExpectNothingHeld();
}

TEST_F(NativeRecords, WeightsMarkASplineRationalOnlyWhenOneDiffersFromOne)
{
    struct Case {
        double weight;
        int32_t nonRational;
    };
    // The test for weight one is exact, so a difference of 1e-7 already makes the spline rational.
    // NaN is not equal to one and counts as rational too.
    for (const Case c : {Case{1.0, 1}, Case{1.0000001, 0}, Case{std::nan(""), 0}}) {
        const Words def = BsplineCurve(2, {0, 0, 1, 1}, {{0, 0, 0, 1}, {1, 0, 0, 1}});
        Words w = def;
        // Nine words come before the knots, then four knots, the first pole's four words and three
        // more up to the second pole's weight: word 20, the last one.
        w[9 + 4 + 4 + 3] = c.weight;
        NativeCurveRecord* rec = nullptr;
        int32_t status = 5;
        c_crv_make(w.data(), &status, &rec);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(static_cast<NativeBsplineData*>(rec->data)->basis->nonRational, c.nonRational) << c.weight;
        evcrvf(rec);
    }
    ExpectNothingHeld();
}

TEST_F(NativeRecords, WordsPerSpanFollowTheOrder)
{
    // 4 + k(k - 1) / 2 fits the first four rows, with 4 + 6 = 10 at order 4, but it would give 19
    // at order 6 where 18 is expected. The simple formula must not be carried on to higher orders.
    for (const auto& [order, words] : {std::pair{1, 4}, {2, 5}, {3, 7}, {4, 10}, {6, 18}}) {
        std::vector<std::array<double, 4>> poles(order, {0, 0, 0, 1});
        // As many poles as the order, with k zeros and k ones for knots, make a single span.
        Words knots(2 * order, 0.0);
        for (int32_t i = order; i < 2 * order; ++i)
            knots[i] = 1.0;
        NativeCurveRecord* rec = nullptr;
        int32_t status = 5;
        c_crv_make(BsplineCurve(order, knots, poles).data(), &status, &rec);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(static_cast<NativeBsplineData*>(rec->data)->wordsPerSpan, words) << order;
        evcrvf(rec);
    }
    ExpectNothingHeld();
}

// ---- Surfaces ----

Words Plane(int32_t v)
{
    // The thirteen values 100 .. 112 show their own position. With the header this makes 13 + 13 =
    // 26 words for version 2, and 11 + 13 = 24 for the older versions, which lack the two flags.
    Words w = SurfaceHeader(v, 22);
    for (int32_t i = 0; i < 13; ++i)
        w.push_back(100 + i);
    return Sized(w);
}

struct SurfaceCase {
    const char* name;
    Words definition;
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const SurfaceCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<SurfaceCase> GoodSurfaces()
{
    const Words line = LineCurve({0, 0, 0}, {1, 0, 0});
    const Words point = PointCurve({0, 1, 0});
    // Two later tests take entries 8 and 9 by index, so new cases belong at the end. Apart from
    // the plane, these surfaces leave word 2 at zero and must still be accepted. The curves and
    // the plane nested in them do carry their true count.
    std::vector<SurfaceCase> cases;

    Words s16 = SurfaceHeader(2, 16);
    Append(s16, {9, 1, 2, 3, 4, 5, 6});
    AppendAll(s16, line);
    AppendAll(s16, point);
    cases.push_back({"RuledWithExtraData", s16});

    Words s17 = SurfaceHeader(1, 17);
    Append(s17, {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 8, 9});
    cases.push_back({"RevolvedLine", s17});

    Words s18 = SurfaceHeader(1, 18);
    Append(s18, {-1, 1, 0, 2, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 8, 9});
    cases.push_back({"RevolvedArc", s18});

    // Version 2 puts the axis point and direction, two scalars and the parameter role before the
    // curve, nine words in all.
    Words s19 = SurfaceHeader(2, 19);
    Append(s19, {0, 0, 0, 0, 0, 1, 8, 9, 0});
    AppendAll(s19, line);
    cases.push_back({"RevolvedCurve", s19});

    Words s20 = SurfaceHeader(1, 20);
    Append(s20, {0, 0, 1, 8, 9});
    AppendAll(s20, Hermite3());
    cases.push_back({"ExtrudedCurve", s20});

    Words s21 = SurfaceHeader(0, 21);
    AppendAll(s21, line);
    AppendAll(s21, point);
    cases.push_back({"Ruled", s21});

    cases.push_back({"Plane", Plane(2)});

    Words s23 = SurfaceHeader(2, 23);
    for (int32_t i = 0; i < 3; ++i)
        AppendAll(s23, Hermite3());
    cases.push_back({"ThreeCurves", s23});

    Words s24 = SurfaceHeader(2, 24);
    // Three u-curves and two v-curves: the curves follow in that order, then the two row values,
    // the three column values, six items of seven words and six points of three.
    Append(s24, {3, 2});
    for (int32_t i = 0; i < 3; ++i)
        AppendAll(s24, line);
    for (int32_t i = 0; i < 2; ++i)
        AppendAll(s24, Hermite3());
    Append(s24, {0, 1});       // n row values
    Append(s24, {0, 0.5, 1});  // m column values
    for (int32_t i = 0; i < 2 * 3 * 7; ++i)
        s24.push_back(i);
    for (int32_t i = 0; i < 2 * 3 * 3; ++i)
        s24.push_back(1000 + i);
    cases.push_back({"CurveNetwork", s24});

    Words s43 = SurfaceHeader(2, 43);
    // Poles 3 x 2 and orders 2 and 2, two periodic flags, then the knot counts, which have to be 3
    // + 2 = 5 and 2 + 2 = 4. Six poles follow the knots.
    Append(s43, {3, 2, 2, 2, 0, 0, 5, 4});
    Append(s43, {0, 0, 0.5, 1, 1});
    Append(s43, {0, 0, 1, 1});
    for (int32_t i = 0; i < 6; ++i)
        Append(s43, {double(i), 0, 0, 1});
    cases.push_back({"BsplineSurface", s43});

    Words s65 = SurfaceHeader(2, 65);
    s65.push_back(0.25);
    AppendAll(s65, Plane(2));
    cases.push_back({"Offset", s65});

    Words s66 = SurfaceHeader(1, 66);
    for (int32_t i = 0; i < 141; ++i)
        s66.push_back(i);
    cases.push_back({"OutsideEvaluated", s66});
    return cases;
}

class GoodSurfaceDefinitions : public NativeRecords, public testing::WithParamInterface<SurfaceCase> {};

TEST_P(GoodSurfaceDefinitions, BuildAnIdInTheSecondListAndReleaseEverything)
{
    const Words& def = GetParam().definition;
    int32_t id = 0, status = 5;
    SgmUGV9CreateSurfaceStructId(def.data(), &id, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(id, 0);
    // The list was reset in SetUp, so this id has to be the only one in it.
    EXPECT_EQ(ChangedList(2), std::vector<int32_t>{id});
    EXPECT_TRUE(ChangedList(1).empty());
    NativeSurfaceRecord* rec = SgmUGV9SurfaceStructFromId(id);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->type, int32_t(def[1]));
    EXPECT_NE(rec->data, nullptr);
    // SurfaceHeader writes 0, 1, 2, 3, 4, 5, 6.5, 7.5 into words 3 to 10, so a field read from a
    // neighbouring word gives a wrong value.
    EXPECT_EQ(rec->uHigh, 1.0);
    EXPECT_EQ(rec->vLow, 2.0);
    EXPECT_EQ(rec->word7, 4);
    EXPECT_EQ(rec->word10, 7.5);
    // One call has to release the nested curves and surfaces as well; the block count checked
    // below would show a child left behind.
    evsrff(rec);
    EXPECT_EQ(SgmUGV9SurfaceStructFromId(id), nullptr);
    ExpectNothingHeld();
}

INSTANTIATE_TEST_SUITE_P(Creation, GoodSurfaceDefinitions, testing::ValuesIn(GoodSurfaces()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeRecords, NestedCurvesFollowEachOthersWordCount)
{
    Words def = SurfaceHeader(1, 21);
    AppendAll(def, LineCurve({1, 2, 3}, {0, 1, 0}));  // 12 words: the second starts at H + 12
    AppendAll(def, PointCurve({7, 8, 9}));
    NativeSurfaceRecord* rec = nullptr;
    int32_t status = 5;
    c_srf_make(def.data(), &status, &rec);
    ASSERT_EQ(status, 0);
    auto* pair = static_cast<NativeRuledData*>(rec->data);
    EXPECT_EQ(pair->first->type, 3);
    // Stops the test here on a mismatch, since the cast in the next statement relies on the type.
    ASSERT_EQ(pair->second->type, 2);
    EXPECT_EQ(static_cast<NativePointData*>(pair->second->data)->point[2], 9.0);
    evsrff(rec);
    ExpectNothingHeld();
}

TEST_F(NativeRecords, VersionDecidesFlagsAndOptionalWords)
{
    struct Case {
        int32_t version;
        int32_t formFlag, reversed;
        double scalar0;
    };
    for (const Case c : {Case{0, 1, 1, 0.0}, Case{1, 1, 1, 8.0}, Case{2, 0, 1, 8.0}}) {
        // Words at H + 12, H + 13 are the two scalars from version 1 on.
        Words def = SurfaceHeader(c.version, 17, 0, 1);
        Append(def, {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 8, 9});
        NativeSurfaceRecord* rec = nullptr;
        int32_t status = 5;
        c_srf_make(def.data(), &status, &rec);
        ASSERT_EQ(status, 0);
        // The header is asked for form flag 0 and reversed 1 but writes them only for version 2.
        // Older definitions therefore take the defaults 1 and 0.
        EXPECT_EQ(rec->formFlag, c.formFlag) << c.version;
        EXPECT_EQ(rec->reversed, c.version >= 2 ? 1 : 0) << c.version;
        auto* d = static_cast<NativeRevolvedLineData*>(rec->data);
        // The words 8 and 9 are present in the version 0 array too, but that version must not read
        // them, so its scalars stay 0.
        EXPECT_EQ(d->scalars[0], c.scalar0) << c.version;
        EXPECT_EQ(d->line->direction[0], 1.0);
        EXPECT_EQ(d->axisDirection[2], 1.0);
        evsrff(rec);
    }
    ExpectNothingHeld();
}

TEST_F(NativeRecords, RevolvedCurveFindsItsCurveBehindTheOptionalWords)
{
    for (int32_t v : {0, 1, 2}) {
        Words def = SurfaceHeader(v, 19);
        Append(def, {0, 0, 0, 0, 0, 1});
        if (v >= 1)
            Append(def, {8, 9});
        if (v >= 2)
            def.push_back(0);  // parameter role
        // The curve starts 6, 8 or 9 words behind the header for versions 0, 1 and 2. A reader
        // that misjudged the optional words would take its type from the wrong place.
        AppendAll(def, PointCurve({4, 5, 6}));
        NativeSurfaceRecord* rec = nullptr;
        int32_t status = 5;
        c_srf_make(def.data(), &status, &rec);
        ASSERT_EQ(status, 0) << v;
        auto* d = static_cast<NativeRevolvedCurveData*>(rec->data);
        EXPECT_EQ(d->curve->type, 2) << v;
        // Without the role word the default is 1; version 2 supplies 0, so the two sources can be
        // told apart.
        EXPECT_EQ(d->paramRole, v >= 2 ? 0 : 1) << v;
        EXPECT_EQ(d->scalars[1], v >= 1 ? 9.0 : 0.0) << v;
        evsrff(rec);
    }
    ExpectNothingHeld();
}

TEST_F(NativeRecords, PlaneWordCountDependsOnVersion)
{
    struct Case {
        int32_t version;
        int32_t words;
        int32_t status;
    };
    for (const Case c : {Case{2, 26, 0}, Case{1, 24, 0}, Case{0, 24, 0}, Case{2, 24, 1},
                         Case{1, 26, 1}, Case{2, 27, 1}}) {
        Words def = Plane(c.version);
        // Only the stated count changes, the array keeps its true length. A wrong count has to be
        // refused even where, as for version 1 with 26, it promises more words than there are.
        def[2] = c.words;
        int32_t id = 0, status = 5;
        SgmUGV9CreateSurfaceStructId(def.data(), &id, &status);
        EXPECT_EQ(status, c.status) << c.version << " " << c.words;
        if (status == 0) {
            // The last of the thirteen words, 100 + 12, shows that the plane was read from behind
            // the header of its own version.
            EXPECT_EQ(static_cast<NativePlaneData*>(SgmUGV9SurfaceStructFromId(id)->data)->words[12], 112.0);
            evsrff(SgmUGV9SurfaceStructFromId(id));
        }
    }
    ExpectNothingHeld();
}

std::vector<SurfaceCase> BadSurfaces()
{
    std::vector<SurfaceCase> cases;
    const Words line = LineCurve({0, 0, 0}, {1, 0, 0});
    Words badCurve = PointCurve({0, 0, 0});
    // The word count is still right, so only the unknown type makes this curve fail.
    badCurve[1] = 4;

    Words unknown = SurfaceHeader(2, 25);
    Append(unknown, {0, 0, 0});
    cases.push_back({"UnknownType", unknown});

    Words secondBad = SurfaceHeader(2, 21);
    AppendAll(secondBad, line);
    // The first curve is good and already built when the second fails, so the error path has to
    // release it.
    AppendAll(secondBad, badCurve);
    cases.push_back({"RuledSecondCurveBad", secondBad});

    Words offsetBad = SurfaceHeader(2, 65);
    offsetBad.push_back(0.5);
    // The failure comes from two levels down and has to pass up through the offset surface.
    AppendAll(offsetBad, secondBad);
    cases.push_back({"OffsetOfBadSurface", offsetBad});

    Words notHermite = SurfaceHeader(2, 23);
    AppendAll(notHermite, Hermite3());
    // A line is a good curve on its own, but this surface type accepts only piecewise cubics, and
    // here the middle one is not.
    AppendAll(notHermite, line);
    AppendAll(notHermite, Hermite3());
    cases.push_back({"ThreeCurvesNotAllPiecewiseCubic", notHermite});

    Words network = SurfaceHeader(2, 24);
    // One u-curve and two v-curves match the three curves that follow, so what is refused is the
    // single column.
    Append(network, {1, 2});
    AppendAll(network, line);
    AppendAll(network, line);
    AppendAll(network, line);
    cases.push_back({"NetworkOfOneColumn", network});

    Words networkBadCurve = SurfaceHeader(2, 24);
    Append(networkBadCurve, {2, 2});
    for (int32_t i = 0; i < 3; ++i)
        AppendAll(networkBadCurve, line);
    // Three good curves come before the bad one, so a failure at the last moment has three
    // finished children to release.
    AppendAll(networkBadCurve, badCurve);
    cases.push_back({"NetworkLastCurveBad", networkBadCurve});

    // The eight counts are the poles and orders in u and v, the two periodic flags and the two
    // knot counts. The zeros behind them stand for knots and poles.
    auto bspline = [](std::initializer_list<double> counts) {
        Words w = SurfaceHeader(2, 43);
        Append(w, counts);
        for (int32_t i = 0; i < 64; ++i)
            w.push_back(0);
        return w;
    };
    // 2 + 2 = 4 knots are needed in u, but five are stated; the next case states three in v.
    cases.push_back({"BsplineKnotCountU", bspline({2, 2, 2, 2, 0, 0, 5, 4})});
    cases.push_back({"BsplineKnotCountV", bspline({2, 2, 2, 2, 0, 0, 4, 3})});
    // 0 + 0 = 0 agrees with the stated knot count, so the check of the sums does not catch it and
    // the empty net itself has to be refused.
    cases.push_back({"BsplineNoPoles", bspline({0, 2, 0, 2, 0, 0, 0, 4})});
    // 26 + 26 = 52 agrees as well. The 64 zeros cannot hold the 56 knots and 52 poles, so the
    // order has to be refused before they are read.
    cases.push_back({"BsplineOrder26", bspline({26, 2, 26, 2, 0, 0, 52, 4})});
    cases.push_back({"BsplineFewerPolesThanOrder", bspline({2, 2, 3, 2, 0, 0, 5, 4})});
    return cases;
}

class BadSurfaceDefinitions : public NativeRecords, public testing::WithParamInterface<SurfaceCase> {};

TEST_P(BadSurfaceDefinitions, GiveStatusOneAndReleaseEverything)
{
    int32_t id = 55, status = 0;
    SgmUGV9CreateSurfaceStructId(GetParam().definition.data(), &id, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(ChangedList(2).empty());
    ExpectNothingHeld();
}

INSTANTIATE_TEST_SUITE_P(Creation, BadSurfaceDefinitions, testing::ValuesIn(BadSurfaces()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeRecords, CurveNetworkKeepsItsGridsAndEmptyPatchTable)
{
    // Picks the case by position; the check of the type below stops the test if the list has been
    // reordered.
    const Words def = GoodSurfaces()[8].definition;
    ASSERT_EQ(def[1], 24);
    NativeSurfaceRecord* rec = nullptr;
    int32_t status = 5;
    c_srf_make(def.data(), &status, &rec);
    ASSERT_EQ(status, 0);
    auto* d = static_cast<NativeCurveNetworkData*>(rec->data);
    EXPECT_EQ(d->m, 3);
    EXPECT_EQ(d->n, 2);
    EXPECT_EQ(d->uCurves[2]->type, 3);
    EXPECT_EQ(d->vCurves[1]->type, 8);
    EXPECT_EQ(d->rowValues[1], 1.0);
    EXPECT_EQ(d->columnValues[1], 0.5);
    EXPECT_EQ(d->gridItems[1][0], 21.0);  // row 1 starts after 3 items of 7
    // The last word of row 1: three items of seven words make indices 0 to 20, and 21 + 20 = 41.
    EXPECT_EQ(d->gridItems[1][20], 41.0);
    // Row 1 of the points starts after three points of three words, so its first value is 1000 +
    // 9.
    EXPECT_EQ(d->gridPoints[1][0], 1009.0);
    EXPECT_EQ(d->lastRow, 0);
    // Two rows and three columns enclose 1 x 2 patches, and both entries start empty.
    EXPECT_EQ(d->patchTable[0][0], nullptr);
    EXPECT_EQ(d->patchTable[0][1], nullptr);
    evsrff(rec);
    ExpectNothingHeld();
}

TEST_F(NativeRecords, BsplineSurfaceStartsWithFourEmptyCacheEntries)
{
    const Words def = GoodSurfaces()[9].definition;
    ASSERT_EQ(def[1], 43);
    NativeSurfaceRecord* rec = nullptr;
    int32_t status = 5;
    c_srf_make(def.data(), &status, &rec);
    ASSERT_EQ(status, 0);
    auto* d = static_cast<NativeBsplineSurfaceData*>(rec->data);
    EXPECT_EQ(d->a, 3);
    EXPECT_EQ(d->knotCountU, 5);
    EXPECT_EQ(d->uKnots[2], 0.5);
    EXPECT_EQ(d->vKnots[2], 1.0);
    // The x of each pole is its running number, and a row holds the a = 3 poles of one v index.
    EXPECT_EQ(d->poleRows[1][0], 3.0);  // row 1 starts with pole 3
    ASSERT_EQ(d->cacheCount, 4);
    for (int32_t e = 0; e < 4; ++e) {
        const NativeSpanCacheEntry& entry = d->cache[e];
        // Span indices start at 0, so -1 marks an entry that cannot be mistaken for a cached span.
        EXPECT_EQ(entry.spanU, -1);
        EXPECT_EQ(entry.spanV, -1);
        EXPECT_EQ(entry.age, 0);
        // With c = d = 2, row 1 of net 1 has to start (1 * 2 + 1) * 2 * 4 = 24 elements into the
        // shared block.
        EXPECT_EQ(entry.uOrderBuilt, 0);
        // Ten nets of d rows of c points share one block.
        for (int32_t net = 0; net < 10; ++net)
            for (int32_t r = 0; r < d->d; ++r)
                EXPECT_EQ(entry.nets[net][r], entry.nets[0][0] + (net * d->d + r) * d->c * 4);
    }
    evsrff(rec);
    ExpectNothingHeld();
}

TEST_F(NativeRecords, OutsideSurfaceOfVersionZeroPacksBytes)
{
    Words def = SurfaceHeader(0, 66);
    // The word at H + k holds k + 1, so an expected value tells which word it came from.
    for (int32_t i = 0; i < 141; ++i)
        def.push_back(i + 1);
    NativeSurfaceRecord* rec = nullptr;
    int32_t status = 5;
    c_srf_make(def.data(), &status, &rec);
    ASSERT_EQ(status, 0);
    auto* d = static_cast<NativeOutsideSurfaceData*>(rec->data);
    EXPECT_EQ(d->table1[0], 8);
    // Version 0 stores one word in each byte, 132 of them from H + 3 to H + 134. The largest
    // value, 135, still fits a byte.
    auto* bytes = reinterpret_cast<const unsigned char*>(&d->table1[1]);
    EXPECT_EQ(bytes[0], 4);    // word H + 3
    EXPECT_EQ(bytes[131], 135);  // word H + 134
    // The placement, the second table and the handle are not filled from a version 0 definition
    // and stay zero.
    EXPECT_EQ(d->placement[0], 0.0);
    EXPECT_EQ(d->table2[0], 0);
    EXPECT_EQ(d->handle[0], 0);
    evsrff(rec);

    // Versions 0 and 1 share the eleven-word header, so changing word 0 alone has the same 141
    // words read by the other layout.
    def[0] = 1;
    c_srf_make(def.data(), &status, &rec);
    ASSERT_EQ(status, 0);
    d = static_cast<NativeOutsideSurfaceData*>(rec->data);
    EXPECT_EQ(d->table1[0], 8);      // word H + 7
    EXPECT_EQ(d->ints1[2], 74);      // word H + 73
    EXPECT_EQ(d->table2[63], 138);   // word H + 137
    EXPECT_EQ(d->ints2[2], 141);     // word H + 140
    EXPECT_EQ(d->placement[0], 4.0); // word H + 3
    EXPECT_EQ(d->words15and16[1], 17);
    evsrff(rec);
    ExpectNothingHeld();
}

TEST_F(NativeRecords, TaggedAllocatorCountsAndZeroes)
{
    auto* block = static_cast<int32_t*>(utcaloc(4, sizeof(int32_t), "test:1"));
    ASSERT_NE(block, nullptr);
    // utcaloc has to zero the block; for utaloc only the pointer and the count are checked.
    EXPECT_EQ(block[3], 0);
    void* plain = utaloc(16, "test:2");
    EXPECT_NE(plain, nullptr);
    EXPECT_EQ(UgLiveBlocks(), baseline_ + 2);
    // A negative size gives null and must not be counted, or the final comparison would be one too
    // high.
    EXPECT_EQ(utaloc(-1, "test:3"), nullptr);
    utfreetag(block, "test:1");
    utfreetag(plain, "test:2");
    // Releasing null must leave the count alone. With the two releases above, it has to be back at
    // the baseline exactly.
    utfreetag(nullptr, "test:4");
    ExpectNothingHeld();
}

} // namespace
