// Point items read from a pick list, the B-spline basis and the scaled-pivot
// solves of the spline through picked points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sgm/kernel/fit/point_fit_solve.h"
#include "support/output_capture.h"
#include "utilities/memory/word_pool.h"

namespace {

// ---- The basis ----

struct Basis {
    // No test expects an offset of -99, so a call that leaves the word unwritten fails where
    // offsets are compared.
    int32_t offset = -99;
    std::vector<float> values; // column k of B
};

// The number of functions follows from the knots as their count less the order: 8 knots at k = 4
// give n = 4. B is a k by k column-major matrix whose last column holds the result, words 12 to 15
// for k = 4. Value l, counted from 1, belongs to function offset + l.
Basis BasisAt(const std::vector<float>& knots, int32_t k, float t)
{
    const int32_t n = static_cast<int32_t>(knots.size()) - k;
    std::vector<float> B(k * k, -7);
    Basis out;
    ASM_SPLINE_FIT_MATRIX(&n, &k, knots.data(), &t, B.data(), &out.offset);
    out.values.assign(B.begin() + k * (k - 1), B.end());
    return out;
}

// N(i, k) at t by its definition, in double precision.
double Reference(const std::vector<float>& T, int32_t i, int32_t k, double t)
{
    // Knot i counts from 1, so it is T[i - 1]. The span is half open: a t on a knot belongs to the
    // span that starts there, a span of no width holds nothing, and at the last knot every
    // function is 0.
    if (k == 1) return T[i - 1] <= t && t < T[i] ? 1.0 : 0.0;
    double v = 0;
    // Repeated knots make a denominator zero, and the term is then dropped. With the clamped start
    // 0, 0, 0, 0, N(1, 3) would divide by T[2] - T[0] = 0.
    if (T[i + k - 2] != T[i - 1]) v += (t - T[i - 1]) / (T[i + k - 2] - T[i - 1]) * Reference(T, i, k - 1, t);
    if (T[i + k - 1] != T[i]) v += (T[i + k - 1] - t) / (T[i + k - 1] - T[i]) * Reference(T, i + 1, k - 1, t);
    return v;
}

TEST(SplineFitMatrix, ClampedCubicAtItsEndsAndMiddle)
{
    const std::vector<float> knots = {0, 0, 0, 0, 1, 1, 1, 1};
    struct Case {
        float t;
        int32_t offset;
        std::vector<float> values;
    };
    // t = 1 is the closed end: the half-open definition gives 0 there, yet the routine must still
    // give the last function the value 1. At 0.5 the values are the cubic Bernstein weights 1, 3,
    // 3, 1 over 8.
    for (const Case& c : {Case{0, 0, {1, 0, 0, 0}}, Case{1, 0, {0, 0, 0, 1}},
                          Case{0.5f, 0, {0.125f, 0.375f, 0.375f, 0.125f}}}) {
        const Basis b = BasisAt(knots, 4, c.t);
        EXPECT_EQ(b.offset, c.offset) << c.t;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(b.values[i], c.values[i], 1e-6f) << c.t << " " << i;
    }
    // The last function, t^3, must come out as exactly zero, while its neighbour 3 t^2 (1 - t),
    // about 3e-6, has to survive.
    const Basis tiny = BasisAt(knots, 4, 1e-3f);
    EXPECT_EQ(tiny.values[3], 0.0f) << "t^3 = 1e-9 lies below the floor";
    EXPECT_GT(tiny.values[2], 0.0f);
}

TEST(SplineFitMatrix, InteriorSpansMatchTheDefinition)
{
    // Uneven clamped knots and the periodic knots of a wrapped closed list,
    // whose first and last parameters lie in spans before order k: only the
    // columns 1 to n count there.
    const std::vector<std::vector<float>> vectors = {{0, 0, 0, 0, 0.2f, 0.7f, 1, 1, 1, 1},
                                                     {-0.75f, -0.5f, -0.25f, 0, 0.25f, 0.5f, 0.75f, 1, 1.25f, 1.5f,
                                                      1.75f}};
    const int32_t k = 4;
    for (const std::vector<float>& T : vectors) {
        const int32_t n = static_cast<int32_t>(T.size()) - k;
        for (float t : {-0.6f, -0.1f, 0.0f, 0.1f, 0.3f, 0.69f, 0.95f, 1.3f}) {
            // The clamped vector starts at 0, so -0.6 and -0.1 are tried on the periodic knots
            // alone.
            if (t < T.front()) continue;
            const Basis b = BasisAt(T, k, t);
            for (int32_t l = 1; l <= k; ++l) {
                const int32_t column = b.offset + l;
                // On the periodic knots n is 7. At t = -0.6, in the first span, the four functions
                // are columns -2 to 1, of which column 1 exists; at t = 1.3 they are 6 to 9, of
                // which 6 and 7 count.
                if (column < 1 || column > n) continue;
                EXPECT_NEAR(b.values[l - 1], Reference(T, column, k, t), 2e-6) << "t " << t << " column " << column;
            }
        }
    }
}

// ---- The solves ----

using Matrix = std::vector<float>; // column-major

// Row i and column j count from 1: for n = 3, At(a, 3, 1, 2) reads a[3].
float At(const Matrix& a, int32_t n, int32_t i, int32_t j) { return a[(i - 1) + n * (j - 1)]; }

TEST(ScaledPivotSolve, OneByOneAndZeroRows)
{
    const float tol = 1e-6f;
    // The outputs start at -1, so a flag of 0 or 1 must have been written by the call.
    int32_t idx[2] = {-1, -1}, flag = -1;
    float s[2] = {-1, -1}, x[2] = {0, 0};
    const int32_t one = 1, two = 2;
    float a1[1] = {4}, b1[1] = {2};
    LU_DECOMP_SCALED(a1, x, b1, &one, &tol, idx, s, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_FLOAT_EQ(x[0], 0.5f);
    // The pivot 1e-7 lies below the tolerance 1e-6, so the matrix counts as singular although it
    // is not zero.
    float small[1] = {1e-7f};
    LU_DECOMP_SCALED(small, x, b1, &one, &tol, idx, s, &flag);
    EXPECT_EQ(flag, 1);

    // Stored by columns, the rows are (1, 2) and (0, 0). A zero row has scale 0 and cannot be
    // divided by it, so the solve has to stop before it changes the matrix.
    Matrix zeroRow = {1, 0, 2, 0}; // row 2 is zero
    const Matrix before = zeroRow;
    float b[2] = {1, 1};
    LU_DECOMP_SCALED(zeroRow.data(), x, b, &two, &tol, idx, s, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(zeroRow, before) << "nothing eliminated";
    EXPECT_EQ(s[1], 0.0f);
}

TEST(ScaledPivotSolve, EqualScaledPivotsTakeTheEarlierRow)
{
    // Rows 1 and 2 have scaled pivot 1/2 in column 1; row 3 less.
    Matrix a = {1, 2, 1, 2, 4, 8, 0, 1, 1};
    // The rows are (1, 2, 0), (2, 4, 1) and (1, 8, 1) with scales 2, 4 and 8, so column 1 has
    // scaled pivots 1/2, 1/2 and 1/8. Once row 1 is eliminated, row 2 becomes (0, 0, 1) and row 3
    // (0, 6, 1), so the second step must take its pivot from row 3.
    const int32_t n = 3;
    const float tol = 1e-6f;
    float b[3] = {3, 7, 10}, x[3], s[3];
    int32_t idx[3], flag = -1;
    LU_DECOMP_SCALED(a.data(), x, b, &n, &tol, idx, s, &flag);
    ASSERT_EQ(flag, 0);
    // Row numbers in idx count from 1. The scales stay under their own rows: s[1] is still the 4
    // of row 2 after the exchange in step two.
    EXPECT_EQ(idx[0], 1);
    EXPECT_EQ(s[0], 2.0f);
    EXPECT_EQ(s[1], 4.0f);
    // x = (1, 1, 1) solves the unreduced system.
    for (float v : x) EXPECT_NEAR(v, 1.0f, 1e-5f);
}

TEST(SplineFitSolve, EveryRightHandSideFromAFreshMatrix)
{
    // Rows 1 and 3 sum to 2 and 4: scaled to 1 before the solve, the right
    // sides are not, so the solution is that of the scaled system.
    Matrix a = {2, 1, 0, 0, 2, 0, 0, 1, 4};
    const int32_t n = 3, m = 2;
    const float tol = 1e-6f;
    // The right sides lie column after column, (1, 4, 1) and (2, 6, 3), and x has the same layout.
    std::vector<float> r = {1, 4, 1, 2, 6, 3}, x(6, -9);
    int32_t idx[3], flag = -1;
    float s[3];
    ASM_SPLINE_FIT_SOLVE(a.data(), x.data(), r.data(), &n, &m, &tol, idx, s, &flag);
    ASSERT_EQ(flag, 0);
    // Row 2 also sums to 4 but stays as it is. The first column then gives x = (1, 1, 1): row 1
    // yields 1, row 3 yields 1 and 1 + 2 x2 + 1 = 4. With row 1 unscaled its x would be 0.5. The
    // second column gives (2, 0.5, 3).
    const Matrix scaled = {1, 1, 0, 0, 2, 0, 0, 1, 1};
    // A separate copy is compared, so the check does not depend on the solve leaving r as it was.
    const std::vector<float> rhs = {1, 4, 1, 2, 6, 3};
    for (int32_t c = 0; c < m; ++c)
        for (int32_t i = 1; i <= n; ++i) {
            float lhs = 0;
            for (int32_t j = 1; j <= n; ++j) lhs += At(scaled, n, i, j) * x[c * n + j - 1];
            EXPECT_NEAR(lhs, rhs[c * n + i - 1], 1e-5f) << "column " << c << " row " << i;
        }
}

TEST(SplineFitSolve, NoColumnsSingularSystemsAndNoWorkWords)
{
    const int32_t n = 2, none = 0, two = 2;
    const float tol = 1e-6f;
    int32_t idx[2], flag = -1;
    float s[2];
    Matrix a = {1, 0, 0, 1};
    std::vector<float> x(4, -9), r = {1, 2, 3, 4};
    // Zero columns are a success, not an error: the flag is cleared and x keeps its filler.
    ASM_SPLINE_FIT_SOLVE(a.data(), x.data(), r.data(), &n, &none, &tol, idx, s, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(x[0], -9.0f) << "nothing solved";

    // Eliminating the first column leaves a second pivot of 0.
    Matrix singular = {1, 1, 1, 1};
    ASM_SPLINE_FIT_SOLVE(singular.data(), x.data(), r.data(), &n, &two, &tol, idx, s, &flag);
    EXPECT_EQ(flag, 1);

    // One request to the word pool is refused. The matrix is set back to the identity, which is
    // solvable, so the flag can come from the refusal alone. The refusal count is cleared straight
    // after the call to keep it out of later tests.
    MemWordPoolRefuseNext(1);
    a = {1, 0, 0, 1};
    ASM_SPLINE_FIT_SOLVE(a.data(), x.data(), r.data(), &n, &two, &tol, idx, s, &flag);
    MemWordPoolRefuseNext(0);
    EXPECT_EQ(flag, 1);
    // x has not been refilled since the start, so this also shows that the singular solve left its
    // first word alone.
    EXPECT_EQ(x[0], -9.0f);
}

// ---- The point readers, on a scripted list ----

struct Item {
    // Each kind is a single bit, so a mask can select several: 516 takes points (4) and nodes
    // (512).
    int32_t kind;        // 4 point, 512 node, 8 curve, ...
    bool geometry;       // has a geometry definition
    float xyz[3];
    int32_t label;
};

struct Script {
    std::vector<Item> items;
    // The current item, counted from 0. Fetching a handle rewinds it, and a successful step moves
    // it on.
    size_t cursor = 0;
    // A nonzero status makes the matching call fail with that code; zero lets it work on the
    // items.
    int32_t handleStatus = 0, countStatus = 0, nextStatus = 0;
    int32_t released = 0;
    std::vector<std::string> reports; // "callee/own/status"
};
// The scripted calls capture nothing, so they reach the list through this one object, which each
// test has to start afresh.
Script gScript;

constexpr int32_t kHandle = 777;

// The entries are matched by position: handle, count, kind, attribute, step, release and report.
// Their order must follow the members of the structure.
const SgmFitPickListCalls kScripted = {
    [](const char*, const int32_t*, const int32_t*, int32_t* handle, int32_t) {
        gScript.cursor = 0;
        *handle = gScript.handleStatus == 0 ? kHandle : 0;
        return gScript.handleStatus;
    },
    [](const int32_t*, const int32_t* mask, int32_t* count) {
        *count = 0;
        for (const Item& i : gScript.items) *count += (i.kind & *mask) != 0;
        return gScript.countStatus;
    },
    [](const int32_t*, const int32_t* mask, int32_t* kind) {
        // A cursor beyond the items, as with an empty list, leaves the kind unwritten. An item
        // outside the mask does write its kind but returns 14000010, the code on which a reader
        // steps to the next item.
        if (gScript.cursor >= gScript.items.size()) return 14000004;
        *kind = gScript.items[gScript.cursor].kind;
        return (*kind & *mask) != 0 ? 0 : 14000010;
    },
    [](const int32_t*, const int32_t* attribute, const int32_t*, const int32_t* size, void* out, int32_t* length) {
        const Item& i = gScript.items[gScript.cursor];
        // Attribute 3 delivers the position as three floats, 12 bytes; other attributes deliver
        // the label.
        if (*attribute == 3) {
            if (!i.geometry) return 13000030;
            EXPECT_EQ(*size, 12);
            std::memcpy(out, i.xyz, 12);
            *length = 12;
            return 0;
        }
        std::memcpy(out, &i.label, 4);
        return 0;
    },
    [](const int32_t*) {
        // A scripted failure comes before the end test and leaves the cursor in place. At the last
        // item 14000015 signals the ordinary end, again without moving.
        if (gScript.nextStatus != 0) return gScript.nextStatus;
        if (gScript.cursor + 1 >= gScript.items.size()) return 14000015;
        ++gScript.cursor;
        return 0;
    },
    [](int32_t handle) {
        // Handle 0 stands for a failed fetch and is not counted, so the counter shows real handles
        // given back.
        if (handle != 0) ++gScript.released;
        return 0;
    },
    [](const int32_t*, const char*, const char* callee, const char* own, const int32_t* status, int32_t,
       int32_t calleeLength, int32_t ownLength) {
        // The names come with explicit lengths and keep their padding, hence the blanks in the
        // expected reports.
        gScript.reports.push_back(std::string(callee, calleeLength) + "/" + std::string(own, ownLength) + "/" +
                                  std::to_string(*status));
    },
};

class PointReaders : public testing::Test {
protected:
    void SetUp() override
    {
        // The script is reset before the table goes in, so reports and release counts of an
        // earlier test do not carry over.
        gScript = Script{};
        SgmFitSetPickListCalls(&kScripted);
    }
    void TearDown() override { SgmFitSetPickListCalls(nullptr); }

    std::vector<int32_t> codes() const
    {
        std::vector<int32_t> out;
        for (const f7test::HookCall& c : capture_.callsOf(f7test::Hook::Prompt)) out.push_back(c.kind);
        return out;
    }

    // Seven characters and the terminator; the calls pass the length 7 separately.
    const char text_[8] = "Point 1";
    const int32_t report_ = 1;
    f7test::OutputCapture capture_{f7test::OutputCapture::kLines | f7test::OutputCapture::kPrompt};
};

TEST_F(PointReaders, ItemsOtherThanPointsAreSkippedAndTheListEnds)
{
    gScript.items = {{4, true, {1, 2, 3}, 1}, {8, true, {9, 9, 9}, 5}, {512, true, {4, 5, 6}, 2}};
    int32_t first = 1, end = -1, handle = -1, status = -1, done = 0;
    float point[12];
    // first = 1 asks for a new handle and is cleared by the read, so the later call goes on in the
    // same list.
    ASM_U_LP_GET_POINTS(text_, &report_, &first, &end, &handle, point, &status, 7);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(handle, kHandle);
    EXPECT_EQ(point[0], 1.0f);
    ASM_U_LP_END_GEOMETRY_CREATION(&status, &handle, text_, &report_, &done, 7);
    EXPECT_EQ(done, 0);
    ASM_U_LP_GET_POINTS(text_, &report_, &first, &end, &handle, point, &status, 7);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(point[0], 4.0f) << "the curve is passed over, the node read";
    EXPECT_EQ(codes(), std::vector<int32_t>{1000054});
    const auto prompts = capture_.callsOf(f7test::Hook::Prompt);
    EXPECT_NE(prompts[0].text.find("Point"), std::string::npos) << prompts[0].text;
    // Ending a creation also steps the list. The node is the last item, so the step meets
    // 14000015, which becomes done = 1 and status 0.
    status = 1000040; // an existing label counts as success
    ASM_U_LP_END_GEOMETRY_CREATION(&status, &handle, text_, &report_, &done, 7);
    EXPECT_EQ(done, 1) << "the last item";
    EXPECT_EQ(status, 0);
    // done is still 1 from the call before, so the status 5 is cleared; with done = 0 a failure
    // would be kept.
    status = 5;
    ASM_U_LP_END_GEOMETRY_CREATION(&status, &handle, text_, &report_, &done, 7);
    EXPECT_EQ(status, 0) << "already done";
    EXPECT_TRUE(gScript.reports.empty());
}

TEST_F(PointReaders, TrailingOtherItemsEndTheListWithoutAPoint)
{
    gScript.items = {{8, true, {0, 0, 0}, 1}};
    int32_t first = 1, end = 0, handle = 0, status = -1;
    float point[12];
    ASM_U_LP_GET_POINTS(text_, &report_, &first, &end, &handle, point, &status, 7);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(status, 0);
}

TEST_F(PointReaders, FailuresAreReportedUnderTheReadersName)
{
    float point[12];
    struct Case {
        const char* name;
        Script script;
        int32_t status;
        std::string report;
    };
    const Item noGeometry{4, false, {0, 0, 0}, 42};
    Script badHandle;
    badHandle.handleStatus = 14000100;
    Script badStep;
    // The leading curve forces the reader to step, and that step fails, so the valid point behind
    // it is not reached.
    badStep.items = {{8, true, {0, 0, 0}, 1}, {4, true, {0, 0, 0}, 2}};
    badStep.nextStatus = 14000013;
    Script missing;
    // Missing geometry takes another path: status -1 and a prompt that names the item's label,
    // with no report.
    missing.items = {noGeometry};
    for (const Case& c : {Case{"handle", badHandle, 14000100, "APP_GET_HANDLE          /ASM_U_LP_GET_POINTS/14000100"},
                          Case{"step", badStep, 14000013, "LP_SUBLIST_NEXT         /ASM_U_LP_GET_POINTS/14000013"},
                          Case{"no geometry", missing, -1, ""}}) {
        gScript = c.script;
        // Clearing in every round leaves just the prompts of the last case for the checks after
        // the loop.
        capture_.clear();
        int32_t first = 1, end = 0, handle = 0, status = 0;
        ASM_U_LP_GET_POINTS(text_, &report_, &first, &end, &handle, point, &status, 7);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(gScript.reports, c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.report})
            << c.name;
    }
    const auto prompts = capture_.callsOf(f7test::Hook::Prompt);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].kind, 1000001);
    EXPECT_NE(prompts[0].text.find("42"), std::string::npos) << prompts[0].text;

    // Here the creation itself succeeded and the step after it fails: the caller gets the step's
    // code, and done = 1 ends its loop.
    gScript = Script{};
    gScript.items = {{4, true, {0, 0, 0}, 1}, {4, true, {0, 0, 0}, 2}};
    gScript.nextStatus = 14000013;
    int32_t status = 0, done = 0, handle = kHandle;
    ASM_U_LP_END_GEOMETRY_CREATION(&status, &handle, text_, &report_, &done, 7);
    EXPECT_EQ(status, 14000013);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(gScript.reports,
              std::vector<std::string>{"LP_SUBLIST_NEXT         /ASM_U_LP_END_GEOMETRY_CREATION/14000013"});
    status = 7;
    done = 0;
    ASM_U_LP_END_GEOMETRY_CREATION(&status, &handle, text_, &report_, &done, 7);
    EXPECT_EQ(status, 7) << "a failed read is passed on";
    EXPECT_EQ(done, 1);
}

TEST_F(PointReaders, CountingReleasesItsOwnHandle)
{
    gScript.items = {{4, true, {0, 0, 0}, 1}, {8, true, {0, 0, 0}, 2}, {512, true, {0, 0, 0}, 3}};
    const int32_t mask = 516;
    int32_t status = -1;
    EXPECT_EQ(APP_COUNT_LIST(&mask, text_, &report_, &status, 7), 2);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(gScript.released, 1);

    // A failed count returns -1, but the handle was already fetched and must still be released,
    // which brings the total to 2.
    gScript.countStatus = 14000013;
    EXPECT_EQ(APP_COUNT_LIST(&mask, text_, &report_, &status, 7), -1);
    EXPECT_EQ(status, 14000013);
    EXPECT_EQ(gScript.released, 2);
    EXPECT_EQ(gScript.reports, std::vector<std::string>{"LP_SUBLIST_COUNT        /APP_COUNT_LIST/14000013"});

    gScript.handleStatus = 14000100;
    EXPECT_EQ(APP_COUNT_LIST(&mask, text_, &report_, &status, 7), -1);
    EXPECT_EQ(status, 14000100);
    // The one report is left from the failed count. ASM_U_LP_GET_POINTS differs here, as it
    // reports a failed handle under its own name.
    EXPECT_EQ(gScript.reports.size(), 1u) << "the handle service reports its own failure";
}

} // namespace
