// The commands that store a curve through the points of a pick list, on a
// model database, with the points as pick-list text.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/pref/preferences.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/grouped_store.h"
#include "sgm/db/stored_blobs.h"
#include "platform/kdb/database.h"
#include "sgm/kernel/fit/point_fit_solve.h"
#include "sgm/kernel/tess/fit/curve_thru_points.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/sm_types.h"
#include "support/output_capture.h"

namespace {

using P3 = std::array<float, 3>;

// %g keeps six significant digits, enough for the short decimals used here to come back as the
// same floats, which the exact control point comparisons rely on.
std::string PointText(const std::vector<P3>& points)
{
    std::string text;
    for (const P3& p : points) {
        char item[96];
        std::snprintf(item, sizeof item, "[%g %g %g] ", double(p[0]), double(p[1]), double(p[2]));
        text += item;
    }
    return text;
}

// The value -9 marks an output that was never written; the refusal tests expect the label to keep
// it.
struct Made {
    int32_t result = -9, label = -9;
};

// Runs the command on a fresh store and reads the result back. A test calls make, takes the label
// it returns to stored, and examines the blob through Knot, Control or AtGreville, while the
// capture holds the prompt codes the command sent.
class CurveThruPoints : public GroupedStore {
protected:
    void SetUp() override
    {
        GroupedStore::SetUp();
        // The plain NurbCurve form, not its span conversion.
        ASSERT_EQ(DbFAddPreference(305, 2, 0, 0, 0, nullptr), 0);
        ASSERT_EQ(DbFAddPreference(303, 3, 0, 0, 0.005f, nullptr), 0);
    }

    Made make(const std::string& points, int32_t order, int32_t interpolate, int32_t closed, int32_t mode = 1,
              std::string labelText = "#")
    {
        Made m;
        // Both texts get trailing blanks, and the lengths passed at the end of the argument list
        // count them. The command therefore has to cope with blank-padded text, and an empty point
        // list arrives as four blanks.
        std::string padded = points + "    ";
        labelText += "   ";
        m.result = ASM_CREATE_CURVE_THRU_POINTS_2(labelText.data(), padded.data(), &order, &interpolate, &mode,
                                                  &closed, &m.label, static_cast<int32_t>(labelText.size()),
                                                  static_cast<int32_t>(padded.size()));
        return m;
    }
    // The codes come back in the order they were sent, so comparing the whole vector with a single
    // code also shows that nothing else was reported.
    std::vector<int32_t> codes() const
    {
        std::vector<int32_t> out;
        for (const f7test::HookCall& c : capture_.callsOf(f7test::Hook::Prompt)) out.push_back(c.kind);
        return out;
    }
    bool shown(int32_t code) const
    {
        for (int32_t c : codes())
            if (c == code) return true;
        return false;
    }
    // Walks the curve table until the first nonzero status; an empty table fails at the first call
    // and gives 0.
    int32_t curves()
    {
        int32_t n = 0, id = 0;
        for (int32_t st = mDbGetFirstCurveId(&id); st == 0; st = mDbGetNextCurveId(&id)) ++n;
        return n;
    }
    // Goes from label to record, from record to id, and from id to blob. A missing label gives an
    // empty vector, so a test should check for that before indexing.
    std::vector<int32_t> stored(int32_t label)
    {
        void* a = nullptr;
        EXPECT_EQ(geom::readByLabel(geom::kCurve, label, &a), 0);
        if (a == nullptr) return {};
        // Room for the largest curve made here: 1000 control points of order 4 take 25 + 1004 +
        // 3000 = 4029 words in the layout that Knot and Control read.
        std::vector<int32_t> blob(8000, 0);
        int32_t status = -1;
        SgmDbGetCurve(geomrec::word(a, geomrec::kId), 8000, blob.data(), &status);
        EXPECT_EQ(status, 0);
        return blob;
    }
    // Knots count from 1 and start at word 25. The blob holds integers, so the bits are copied
    // into a float instead of converting the number.
    static float Knot(const std::vector<int32_t>& blob, int32_t i)
    {
        float v;
        std::memcpy(&v, &blob[25 + i - 1], 4);
        return v;
    }
    static float BlobRange(const std::vector<int32_t>& blob, int32_t word)
    {
        float v;
        std::memcpy(&v, &blob[word], 4);
        return v;
    }
    static P3 Control(const std::vector<int32_t>& blob, int32_t i)
    {
        // The control points follow the n + k knots, three words each. With n = 4 and k = 4 the
        // first starts at word 33 and the second at word 36.
        const int32_t n = blob[21], k = blob[22];
        P3 p;
        std::memcpy(p.data(), &blob[25 + n + k + 3 * (i - 1)], 12);
        return p;
    }
    // The curve at the knot average of control point j: where an interpolated
    // curve meets its j-th point. The stored range maps it to [0, 1].
    static P3 AtGreville(const std::vector<int32_t>& blob, int32_t j)
    {
        const int32_t k = blob[22];
        float g = 0, lo, hi;
        // Averages the k - 1 knots after knot j: for order 4 and j = 1 these are knots 2, 3 and 4.
        // The divisor below must stay in step with this count.
        for (int32_t i = j + 1; i <= j + k - 1; ++i) g += Knot(blob, i);
        g /= float(k - 1);
        std::memcpy(&lo, &blob[18], 4);
        std::memcpy(&hi, &blob[19], 4);
        float t = (g - lo) / (hi - lo);
        float r[12];
        const int32_t level = 0;
        int32_t status = -1;
        SgmEvalCurveFloat(blob.data(), &t, &level, r, &status);
        EXPECT_EQ(status, 0);
        return {r[0], r[1], r[2]};
    }

    f7test::OutputCapture capture_{f7test::OutputCapture::kLines | f7test::OutputCapture::kQueryNotifyFlush |
                                   f7test::OutputCapture::kPrompt};
    // Six points at order 4 are two more than the least, which leaves two interior knots for the
    // solve to deal with.
    const std::vector<P3> wave_ = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 1}, {6, 1, 0}, {7, 3, 2}};
};

TEST_F(CurveThruPoints, FourPointsBecomeTheControlPoints)
{
    const std::vector<P3> points = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
    const Made m = make(PointText(points), 4, 0, 0);
    ASSERT_EQ(m.result, 0);
    EXPECT_GT(m.label, 0);
    const std::vector<int32_t> blob = stored(m.label);
    ASSERT_FALSE(blob.empty());
    EXPECT_EQ(blob[0], 102);
    EXPECT_EQ(blob[21], 4);
    // Without interpolation the points go in unchanged as control points, so they are compared
    // exactly. Four points are the fewest that order 4 accepts.
    for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(Control(blob, i), points[i - 1]) << i;
    EXPECT_TRUE(shown(38000110)) << "the created curve is reported";
}

TEST_F(CurveThruPoints, RefusedListsStoreNothing)
{
    struct Case {
        const char* name;
        std::string text;
        int32_t order, result, message;
    };
    const std::vector<P3> three = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}};
    // The two refusals differ in result as well as message: three points at order 4 fail with -1,
    // while a blank list returns 0 and still makes no curve.
    for (const Case& c : {Case{"fewer points than the order", PointText(three), 4, -1, 38000472},
                          Case{"blank list", "", 4, 0, 1000055}}) {
        // Without this the first case's code would still be in the list when the second case
        // compares it.
        capture_.clear();
        const Made m = make(c.text, c.order, 0, 0);
        EXPECT_EQ(m.result, c.result) << c.name;
        EXPECT_EQ(m.label, -9) << c.name;
        EXPECT_EQ(codes(), std::vector<int32_t>{c.message}) << c.name;
    }
    EXPECT_EQ(curves(), 0);
}

TEST_F(CurveThruPoints, OpenInterpolationPassesThroughThePoints)
{
    for (int32_t mode : {0, 1, 2, 3}) {
        const Made m = make(PointText(wave_), 4, 1, 0, mode);
        ASSERT_EQ(m.result, 0) << mode;
        const std::vector<int32_t> blob = stored(m.label);
        // Open interpolation adds no points: six go in and six control points come out, which is
        // why point j can be looked up at control point j.
        ASSERT_EQ(blob[21], 6);
        for (int32_t j = 1; j <= 6; ++j) {
            // The parameter comes from the stored knots of the curve itself, so the check holds
            // for each mode wherever it places them.
            const P3 at = AtGreville(blob, j);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(at[c], wave_[j - 1][c], 1e-4f) << mode << " point " << j;
        }
    }
}

// Seven control points of order 4 carry 11 knots. The knot check at the end sets numbers 9, 10 and
// 11 against 5, 6 and 7: four spans apart is one full turn of the four-sided loop, a domain of
// length 1.
TEST_F(CurveThruPoints, TheClosedSquareIsWrappedOncePerEnd)
{
    const std::vector<P3> square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    const Made m = make(PointText(square), 4, 0, 1);
    ASSERT_EQ(m.result, 0);
    const std::vector<int32_t> blob = stored(m.label);
    EXPECT_EQ(blob[21], 7) << "closing point appended (5), one wrapped at each end";
    // Control points: the last corner, the square closed, the second corner.
    EXPECT_EQ(Control(blob, 1), square[3]);
    EXPECT_EQ(Control(blob, 2), square[0]);
    EXPECT_EQ(Control(blob, 6), square[0]);
    EXPECT_EQ(Control(blob, 7), square[1]);
    // The outer knots repeat the inner spacing, shifted by one domain.
    for (int32_t j = 1; j <= 3; ++j) EXPECT_NEAR(Knot(blob, 4 + 4 + j) - Knot(blob, 4 + j), 1.0f, 1e-5f) << j;
}

TEST_F(CurveThruPoints, ClosedInterpolationPassesThroughEveryPoint)
{
    const std::vector<P3> ring = {{2, 0, 0}, {0, 2, 0.5f}, {-2, 0, 0}, {0, -2, -0.5f}, {1.5f, -1.5f, 0}};
    const Made m = make(PointText(ring), 4, 1, 1, 2);
    ASSERT_EQ(m.result, 0);
    const std::vector<int32_t> blob = stored(m.label);
    const int32_t p = 4, wrapped = p - 1;
    // Five points and the copy of the first make 6, and three wrapped at each end make 12 control
    // points.
    ASSERT_EQ(blob[21], 6 + 2 * wrapped);
    EXPECT_LT(BlobRange(blob, 18), BlobRange(blob, 19)) << "the range runs from the first point to its copy";
    for (int32_t i = 1; i <= 6; ++i) {
        // Point 6 is the closing copy: (6 - 1) % 5 = 0 leads back to the first point of the ring.
        const P3 want = ring[(i - 1) % 5];
        // The wrapped control points at the front are skipped, so point 1 is looked up at control
        // point 4 and point 6 at control point 9.
        const P3 at = AtGreville(blob, wrapped + i);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(at[c], want[c], 1e-4f) << "point " << i;
    }
}

TEST_F(CurveThruPoints, ASingularSolveMakesNoCurve)
{
    // Order 2 through a repeated point: two collocation rows at one knot.
    const P3 a = {0, 0, 0}, b = {3, 1, 0};
    // Three points satisfy order 2, so the failure comes from the solve and not from the count,
    // although both send the same message. At order 2 the knot average covers one knot, so
    // coinciding points give equal rows.
    const Made m = make(PointText({a, a, b}), 2, 1, 1);
    EXPECT_EQ(m.result, -1);
    EXPECT_EQ(m.label, -9);
    EXPECT_EQ(codes(), std::vector<int32_t>{38000472}) << "no curve reported";
    EXPECT_EQ(curves(), 0);
}

TEST_F(CurveThruPoints, AFailedStoreMakesNoCurve)
{
    // The record store cannot take a page for the new curve.
    KdbFaultInjector::failNext(-1, "allocPage");
    const Made m = make(PointText(wave_), 4, 0, 0);
    // Whether the fault fired has to be read before reset clears it, and reset has to run before
    // the ASSERT, which may leave the test and would let an armed fault hit a later one.
    const bool injected = !KdbFaultInjector::armed();
    KdbFaultInjector::reset();
    ASSERT_TRUE(injected) << "the store took no page";
    EXPECT_EQ(m.result, -1);
    EXPECT_EQ(m.label, -9);
    EXPECT_TRUE(shown(38000472));
    EXPECT_FALSE(shown(38000110)) << "no curve reported";
}

TEST_F(CurveThruPoints, ALabelTextThatCannotBeReadMakesNoCurve)
{
    // The points are the same valid list as in other tests, so the label text is the only thing
    // that can fail.
    const Made m = make(PointText(wave_), 4, 0, 0, 1, "Nonsense 1");
    EXPECT_EQ(m.result, -1);
    EXPECT_EQ(m.label, -9);
    EXPECT_TRUE(shown(38000472));
    EXPECT_EQ(curves(), 0);
}

TEST_F(CurveThruPoints, TheTextVariantWritesTheLabelTheOtherHandsBack)
{
    SmValue variable{};
    variable.slot = -1;
    variable.storageClass = SmClassGlobalRecord;
    variable.dataType = SmTypeString;
    variable.flags = SmFlagVirtualString;
    variable.stringMax = 1;
    const std::string points = PointText(wave_) + "  ";
    const int32_t order = 4, interpolate = 0, mode = 1, closed = 0;
    char label[] = "0 ";
    ASSERT_EQ(ASM_CREATE_CURVE_THRU_POINTS(label, points.data(), &order, &interpolate, &mode, &closed, &variable, 2,
                                           static_cast<int32_t>(points.size())),
              0);
    // The text is copied before the call below frees the string the variable owns.
    const std::string text = variable.data.text;
    smvirtstrfree(&variable, 1);
    const std::vector<P3> other = {{0, 0, 5}, {1, 0, 5}, {2, 1, 5}, {3, 0, 5}};
    // A second curve made right after the first shows which label the first one had, so the test
    // need not assume where numbering starts.
    const Made m = make(PointText(other), 4, 0, 0);
    ASSERT_EQ(m.result, 0);
    EXPECT_EQ(text, "CURVE " + std::to_string(m.label - 1)) << "labels are handed out in turn";
}

// ---- Lists too long, and failed reads, through a scripted pick list ----

int32_t gItems = 0;
// gItems is the count the list claims, gReadable the number of reads that succeed. Setting it
// lower makes a list that breaks off part way.
int32_t gReadable = 0;
size_t gCursor = 0;

const SgmFitPickListCalls kLongList = {
    [](const char*, const int32_t*, const int32_t*, int32_t* handle, int32_t) {
        gCursor = 0;
        *handle = 1;
        return 0;
    },
    [](const int32_t*, const int32_t*, int32_t* count) {
        *count = gItems;
        return 0;
    },
    [](const int32_t*, const int32_t*, int32_t* kind) {
        *kind = 4;
        return 0;
    },
    [](const int32_t*, const int32_t*, const int32_t*, const int32_t*, void* out, int32_t*) {
        // Reads fail from index gReadable on: with 3, the points 0, 1 and 2 are delivered and the
        // fourth read fails.
        if (int32_t(gCursor) >= gReadable) return 14000013;
        const float xyz[3] = {float(gCursor), float(gCursor % 2), 0};
        std::memcpy(out, xyz, 12);
        return 0;
    },
    [](const int32_t*) { return ++gCursor < size_t(gItems) ? 0 : 14000015; },
    [](int32_t) { return 0; },
    [](const int32_t*, const char*, const char*, const char*, const int32_t*, int32_t, int32_t, int32_t) {},
};

class CurveThruScriptedPoints : public CurveThruPoints {
protected:
    void SetUp() override
    {
        CurveThruPoints::SetUp();
        SgmFitSetPickListCalls(&kLongList);
    }
    void TearDown() override
    {
        // The call table outlives the fixture object, so it is taken out here to keep the scripted
        // list away from later tests.
        SgmFitSetPickListCalls(nullptr);
        CurveThruPoints::TearDown();
    }
};

TEST_F(CurveThruScriptedPoints, AThousandPointsAreTheMost)
{
    // The scripted open ignores the text, so these globals and not the range in the string set the
    // number of points. One point over the limit sends a code of its own, and exactly 1000 are all
    // kept as control points.
    gItems = gReadable = 1001;
    Made m = make("Point 1:1001", 4, 0, 0);
    EXPECT_EQ(m.result, -1);
    EXPECT_EQ(codes(), std::vector<int32_t>{38000475});
    gItems = gReadable = 1000;
    capture_.clear();
    m = make("Point 1:1000", 4, 0, 0);
    EXPECT_EQ(m.result, 0);
    EXPECT_EQ(stored(m.label)[21], 1000);
}

TEST_F(CurveThruScriptedPoints, AFailedReadStoresNothing)
{
    // The list promises six points but fails at the fourth, and the points already read must not
    // end up in a stored curve.
    gItems = 6;
    gReadable = 3;
    const Made m = make("Point 1:6", 4, 0, 0);
    EXPECT_EQ(m.result, -1);
    EXPECT_TRUE(shown(38000472));
    EXPECT_EQ(curves(), 0);
}

} // namespace
