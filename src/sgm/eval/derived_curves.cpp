// Curves defined over other geometry: composite chains, curves on surfaces,
// offset curves, native curves of an imported model, plane projections and
// involutes. Member and base curves are complete blobs in the type data and
// are evaluated through the curve dispatcher again.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "db/geometry/geometry_queries.h"
#include "sgm/utilities/blob_words.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"
#include "sgm/eval/vector_routines.h"
#include "sgm/ugeval/native_records.h"

namespace {

// The native evaluators report success as 10001 and a refused argument as a small number, so
// callers compare with this value and not with 0.
constexpr int32_t kNativeSuccess = 10001;
// The evaluator subtracts 30006 from the code to get the number of derivatives, so 30009 asks for
// all three.
constexpr int32_t kNativeAllDerivatives = 30009;

// The last digit of a request is the derivative order, capped at 3: 12 gives 2 and 15 gives 3. The
// tens digit, which C102evDbl reads as extra result sets, is dropped here.
int32_t order(int32_t request)
{
    return std::min(request % 10, 3);
}

// Type-data blob at a 1-based type-data position.
const int32_t* embedded(const int32_t* data, int32_t position)
{
    // Positions count from 1, so position 1 is data itself.
    return data + position - 1;
}

// For these two kinds planeCurve asks the surface for points only and forms the curve's
// derivatives by differences.
bool tessellated(const int32_t* blob)
{
    return blob[0] == 1036 || blob[0] == 1042;
}

void evalSurface(const int32_t* blob, double u, double v, int32_t request, double* s, int32_t* st,
                 bool unclamped)
{
    if (unclamped) {
        sgmEvalSurfaceUnclamped(blob, u, v, request, s, st);
    } else {
        SgmEvalSurfaceD(blob, u, v, request, s, st);
    }
}

// Iso-parameter line of a surface (forms 1 and 11).
void isoLine(const int32_t* data, const int32_t* surface, double t, int32_t request, bool unclamped,
             double* result, int32_t* status)
{
    // data[2] tells which parameter runs: with 1 the curve follows v at a fixed u, otherwise u at
    // a fixed v. Word 3 holds the fixed value.
    const bool alongV = data[2] == 1;
    const double fixed = BlobReal(data, 3);
    const int32_t d = order(request);
    double s[kSurfaceEvalDoubles] = {};
    int32_t st = 0;
    evalSurface(surface, alongV ? fixed : t, alongV ? t : fixed, d, s, &st, unclamped);
    *status = st;
    // Only status 1 means there is nothing to copy; another nonzero status is passed on together
    // with the values.
    if (st == 1) {
        return;
    }
    std::copy(s + kSrfP, s + kSrfP + 3, result);
    if (d >= 1) {
        std::copy(s + (alongV ? kSrfPv : kSrfPu), s + (alongV ? kSrfPv : kSrfPu) + 3, result + 3);
    }
    if (d >= 2) {
        std::copy(s + (alongV ? kSrfPvv : kSrfPuu), s + (alongV ? kSrfPvv : kSrfPuu) + 3, result + 6);
    }
    // A request of order 3 gets a zero third derivative; the surface is not asked for one.
    if (d >= 3) {
        std::fill(result + 9, result + 12, 0.0);
    }
}

// A curve in a surface's parameter plane (forms 2 and 12).
void planeCurve(const int32_t* data, const int32_t* surface, bool embeddedSurface, double t, int32_t request,
                bool unclamped, double* result, int32_t* status)
{
    const int32_t d = order(request);
    // Filled as pairs: (u, v), then their first, second and third derivatives by t.
    double uv[8] = {};
    int32_t st = 0;
    CRV_EVAL_COS_UV(data, &t, &d, uv, &st);
    if (st != 0) {
        *status = st;
        return;
    }
    double u = uv[0], v = uv[1];
    // On an embedded surface that is closed in a direction (words 22 and 23), a parameter outside
    // the range is moved by one period: 1.25 becomes 0.25. The margin of 0.0001 keeps a value such
    // as 1.00005 at the seam instead of throwing it to the other side. One period is the most that
    // is moved.
    if (embeddedSurface) {
        auto wrap = [](double& x, int32_t closed) {
            if (closed == 1) {
                if (x > 1.0001) {
                    x -= 1;
                } else if (x < -0.0001) {
                    x += 1;
                }
            }
        };
        wrap(u, surface[22]);
        wrap(v, surface[23]);
    }
    const int32_t* target = surface;
    bool stored = !embeddedSurface;
    // Kind 1031 only refers to another surface. The blob it resolves to counts as stored even when
    // the reference itself was embedded.
    if (surface[0] == 1031) {
        if (mDbResolveSurfaceRef(surface, &target) != 0) {
            *status = 1;
            return;
        }
        stored = true;
    }
    // The scope lasts until the function returns, so it covers the parent lookup, the surface
    // evaluation and the recursive calls below. It has to be opened after the reference is
    // resolved, because only then is stored final.
    const SgmStoredBlobScope scope(stored);
    const int32_t* under = nullptr;
    if (const int32_t ust = SgmSurfaceParentBlob(target, &under); ust != 0) {
        *status = ust;
        return;
    }
    const bool facets = tessellated(under);
    // Orders 0 and 1 are asked for as they are; 2 and 3 both use level 3, since the chain rule
    // below needs Puu, Pvv and Puv.
    const int32_t level = facets ? 0 : d < 2 ? d : 3;
    double s[kSurfaceEvalDoubles] = {};
    evalSurface(target, u, v, level, s, &st, unclamped);
    if (st == 1) {
        *status = 1;
        return;
    }
    std::copy(s + kSrfP, s + kSrfP + 3, result);
    if (d >= 1 && facets) {
        // Difference quotients of the curve's own points.
        double h1 = -0.001, h2 = 0.001;
        // Near an end both steps point inwards, so that the samples stay within 0..1: t = 0.0005
        // samples 0.0015 and 0.0025. Elsewhere they lie on either side of t.
        if (t <= 0.001) {
            h1 = 0.001;
            h2 = 0.002;
        } else if (t >= 0.999) {
            h1 = -0.001;
            h2 = -0.002;
        }
        double p1[kCurveEvalDoubles], p2[kCurveEvalDoubles];
        int32_t s1 = 0, s2 = 0;
        // Request 0 ends the recursion, because the difference branch is entered only for order 1
        // and up.
        CosevlDbl(data, t + h1, 0, p1, &s1);
        CosevlDbl(data, t + h2, 0, p2, &s2);
        if (s1 == 1 || s2 == 1) {
            *status = 1;
            return;
        }
        // D1 and D2 are the slopes from the curve point to each sample. For x = t * t at t = 0.5
        // they are 0.999 and 1.001: their mean gives the first derivative 1, and 2 * (-0.002) /
        // (-0.002) gives the second derivative 2.
        for (int x = 0; x < 3; ++x) {
            const double D1 = (p1[x] - result[x]) / h1;
            const double D2 = (p2[x] - result[x]) / h2;
            result[3 + x] = (D1 + D2) / 2;
            if (d >= 2) {
                result[6 + x] = 2 * (D1 - D2) / (h1 - h2);
            }
            if (d >= 3) {
                result[9 + x] = 0;
            }
        }
    } else if (d >= 1) {
        const double* Pu = s + kSrfPu;
        const double* Pv = s + kSrfPv;
        const double* Puu = s + kSrfPuu;
        const double* Pvv = s + kSrfPvv;
        const double* Puv = s + kSrfPuv;
        const double u1 = uv[2], v1 = uv[3], u2 = uv[4], v2 = uv[5], u3 = uv[6], v3 = uv[7];
        // Chain rule for P(u(t), v(t)). The mixed partial enters twice in the second derivative
        // because Puv and Pvu are the same vector. The third-order sum uses first and second
        // partials of the surface only.
        for (int x = 0; x < 3; ++x) {
            result[3 + x] = Pu[x] * u1 + Pv[x] * v1;
            if (d >= 2) {
                result[6 + x] = Pu[x] * u2 + Pv[x] * v2 + Puu[x] * u1 * u1 + Pvv[x] * v1 * v1 +
                                2 * Puv[x] * u1 * v1;
            }
            if (d >= 3) {
                result[9 + x] = Pu[x] * u3 + Pv[x] * v3 + 3 * Puu[x] * u1 * u2 +
                                3 * Puv[x] * (u2 * v1 + u1 * v2) + 3 * Pvv[x] * v1 * v2;
            }
        }
    }
    *status = st;
}

} // namespace

// Composite curve: data[0] is the member count n, words 1 to n + 1 are the breakpoints, and the
// next n words are the positions of the member blobs. With n = 2 the breakpoints are words 1 to 3
// and the positions words 4 and 5.
void C102evDbl(const int32_t* data, double t, int32_t request, double* result, int32_t* status)
{
    *status = 0;
    const int32_t n = data[0];
    if (n < 1) {
        *status = 1;
        return;
    }
    auto breakpoint = [&](int32_t k) { return static_cast<double>(BlobReal(data, k)); };
    // Starting from n sends a t beyond the last breakpoint to the last member; a t below the first
    // goes to member 1. A shared breakpoint belongs to the earlier member. With breakpoints 0, 0.4
    // and 1, t = 0.4 is the end of member 1, and t = 0.7 is member 2 at 0.5.
    int32_t k = n;
    for (int32_t i = 1; i <= n; ++i) {
        if (t <= breakpoint(i + 1)) {
            k = i;
            break;
        }
    }
    const double L = breakpoint(k + 1) - breakpoint(k);
    // A span of zero length has no local parameter, and the divisions by L below would fail.
    if (L == 0) {
        *status = 1;
        return;
    }
    const int32_t* member = embedded(data, data[n + 1 + k]);
    // The tens of the request count the further result sets: 21 means order 1 for sets 0, 1 and 2.
    // A member of kind 117 must hold at least m + 1 in word 1 of its type data.
    const int32_t m = request / 10;
    if (member[0] == 117 && SgmBlockTypeData(member)[1] < m + 1) {
        *status = 1;
        return;
    }
    SgmEvalCurveD(member, (t - breakpoint(k)) / L, request, result, status);
    if (*status != 0) {
        return;
    }
    // The member was evaluated in (t - breakpoint) / L, so its j-th derivative is divided by L to
    // the power j: with L = 0.5 the first derivative doubles and the second grows fourfold. Each
    // set starts kCurveEvalDoubles after the one before.
    const int32_t d = order(request);
    for (int32_t set = 0; set <= m; ++set) {
        double* r = result + kCurveEvalDoubles * set;
        double f = 1;
        for (int32_t j = 1; j <= d; ++j) {
            f *= L;
            for (int x = 0; x < 3; ++x) {
                r[3 * j + x] /= f;
            }
        }
    }
}

// The last digit of the form chooses the curve, 1 for an iso-parameter line and 2 for a curve in
// the parameter plane. Forms 11 and 12 name the surface by identifier, while 1 and 2 carry its
// blob.
void CosevlDbl(const int32_t* data, double t, int32_t request, double* result, int32_t* status)
{
    *status = 0;
    const int32_t form = data[0];
    const int32_t k1 = data[1];
    const bool byId = form == 11 || form == 12;
    if (form != 1 && form != 2 && !byId) {
        *status = 1;
        return;
    }
    const int32_t* surface = embedded(data, k1);
    bool unclamped = false;
    if (!byId && (t < 0 || t > 1)) {
        // A stored blob is the record store's read address: extrapolate this
        // once instead of setting the no-clamp word there.
        if (SgmEvalInStoredBlob() != 0) {
            unclamped = true;
        } else {
            const_cast<int32_t*>(data)[k1 - 1 + 24] = 1;
        }
    }
    // For these forms the word at position k1 is an identifier and not the start of a blob, so it
    // is exchanged for the stored blob before anything reads the surface.
    if (byId) {
        const int32_t* stored = nullptr;
        if (const int32_t st = SgmUGetSurfaceBlobById(*surface, &stored); st != 0) {
            *status = st;
            return;
        }
        surface = stored;
    }
    // The iso-parameter line gets its scope here; planeCurve opens its own, since it may still
    // reach a stored blob through a reference.
    if (form % 10 == 1) {
        const SgmStoredBlobScope scope(byId);
        isoLine(data, surface, t, request, unclamped, result, status);
    } else {
        planeCurve(data, surface, !byId, t, request, unclamped, result, status);
    }
}

void OfcvevDbl(const int32_t* data, double t, int32_t request, double* result, int32_t* status)
{
    // The offset direction turns with the base tangent, so the base is evaluated one order higher
    // than requested, up to 3. Only a positive status stops the evaluation.
    double base[kCurveEvalDoubles] = {};
    SgmEvalCurveD(embedded(data, data[0]), t, std::min(request + 1, 3), base, status);
    if (*status > 0) {
        return;
    }
    CRV_EVAL_OFFSET_SEG(data, &t, base, &request, result, status);
}

// A refused argument is reported by its place in the list: record 1, second 2, data 3, point 6,
// derivatives 8. The first one found wins. second and data are tested for null but not read.
void SgmUGCurveStructureEvaluator(NativeCurveRecord* record, const int32_t* second, const int32_t* data,
                                  double t, int32_t code, double* point, double* derivatives, int32_t* status)
{
    if (status == nullptr) {
        return;
    }
    if (record == nullptr) {
        *status = 1;
        return;
    }
    if (second == nullptr) {
        *status = 2;
        return;
    }
    if (data == nullptr) {
        *status = 3;
        return;
    }
    if (point == nullptr) {
        *status = 6;
        return;
    }
    *status = kNativeSuccess;
    NativeCurveResult r{};
    evcrve(record, 3, t, &r);
    // Codes 30007 to 30009 ask for one to three derivatives; any other code yields the point alone
    // and needs no derivatives array. This check follows the evaluation but precedes the copies,
    // so a refusal leaves the outputs untouched.
    const int32_t wanted = code >= 30007 && code <= 30009 ? code - 30006 : 0;
    if (wanted > 0 && derivatives == nullptr) {
        *status = 8;
        return;
    }
    const double* levels[3] = {r.d1, r.d2, r.d3};
    for (int32_t j = 0; j < wanted; ++j) {
        std::copy(levels[j], levels[j] + 3, derivatives + 3 * j);
    }
    std::copy(r.p, r.p + 3, point);
}

void MdcV9crvDbl(const int32_t* data, double t, int32_t request, double* result, int32_t* status)
{
    *status = 0;
    double point[3] = {};
    double derivatives[9] = {};
    int32_t st = 0;
    // data[3] is the identifier of the native curve. An identifier that yields a null record comes
    // back as status 1 through the evaluator's first check.
    SgmUGCurveStructureEvaluator(SgmUGV9CurveStructFromId(data[3]), data + 2, data + 4, t, kNativeAllDerivatives,
                                 point, derivatives, &st);
    if (st != kNativeSuccess) {
        *status = st;
        return;
    }
    // The request is compared whole, without order(), so one outside 0..3 returns status 0 and
    // leaves result as it was.
    if (request < 0 || request > 3) {
        return;
    }
    std::copy(point, point + 3, result);
    std::copy(derivatives, derivatives + 3 * request, result + 3);
}

// Projects the base curve on a plane along dir. The orthogonal form stores dir, the offset and
// then the base at position 6; the other form puts a separate normal after dir, which moves the
// offset to word 7 and the base to position 9.
void PrCvEvDbl(const int32_t* data, double t, int32_t request, double* result, int32_t* status)
{
    const bool orthogonal = data[0] == 1;
    SgmEvalCurveD(embedded(data, orthogonal ? 6 : 9), t, request, result, status);
    if (*status != 0) {
        return;
    }
    double dir[3], normal[3];
    for (int x = 0; x < 3; ++x) {
        dir[x] = BlobReal(data, 1 + x);
        normal[x] = orthogonal ? dir[x] : BlobReal(data, 4 + x);
    }
    const double offset = BlobReal(data, orthogonal ? 4 : 7);
    double J = 1;
    if (!orthogonal) {
        float j = 0;
        for (int x = 0; x < 3; ++x) {
            j += BlobReal(data, 4 + x) * BlobReal(data, 1 + x);
        }
        // A direction parallel to the plane meets it nowhere.
        if (j == 0) {
            *status = 1;
            return;
        }
        J = j;
    }
    const int32_t d = order(request);
    // The offset is constant, so it counts for the point only and drops out of the derivatives.
    // With dir = normal = (0, 0, 1) and offset 2, the point (1, 1, 5) has f = 3 and lands on (1,
    // 1, 2). f must be complete before B is overwritten in place.
    for (int32_t k = 0; k <= d; ++k) {
        double* B = result + 3 * k;
        const double f = (sgmDot(normal, B) - (k == 0 ? offset : 0)) / J;
        for (int x = 0; x < 3; ++x) {
            B[x] -= f * dir[x];
        }
    }
}

void SgmEvalInvoluteDbl(const int32_t* data, double t, int32_t request, double* result, int32_t* status)
{
    *status = 0;
    const double a = BlobReal(data, 0);
    const double delta = BlobReal(data, 2);
    const double th = BlobReal(data, 1) + delta * t;
    const double c = std::cos(th), s = std::sin(th);
    const int32_t d = order(request);
    // Row j is the j-th derivative by t, not by the angle, hence a factor delta for each order.
    // With a = 1 and th = 0 the point is (1, 0), the first derivative vanishes and the second is
    // (delta * delta, 0).
    const double rows[4][2] = {{a * (c + th * s), a * (s - th * c)},
                               {a * delta * th * c, a * delta * th * s},
                               {a * delta * delta * (c - th * s), a * delta * delta * (s + th * c)},
                               {a * delta * delta * delta * (-2 * s - th * c),
                                a * delta * delta * delta * (2 * c - th * s)}};
    for (int32_t j = 0; j <= d; ++j) {
        result[3 * j] = rows[j][0];
        result[3 * j + 1] = rows[j][1];
        result[3 * j + 2] = 0;
    }
}
