// The composite trimmed surface: the point at (u, v) is where the line
// through the reference surface's point along the composite's direction meets
// the member whose box covers (u, v). The blob keeps the last member and a
// history of member parameters so that neighbouring points start there.
#include "sgm/eval/composite_trim_surface.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "db/geometry/geometry_queries.h"
#include "db/pref/preferences.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/db/trim_inside_test.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/eval/vector_routines.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/output/message_display.h"

namespace {

constexpr int32_t kGeometryBase = 38000000;
constexpr int32_t kMissingSurface = 38000136;
constexpr int32_t kCompositeWarning = 38000199;
constexpr double kDegree = 0.017453292519943;

// Processor time of the process, user plus system, not wall time: intervals measured with it stand
// still while the process waits. A failed query gives 0.
double runSeconds()
{
    rusage r{};
    if (getrusage(RUSAGE_SELF, &r) != 0) {
        return 0;
    }
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}

// What the evaluator keeps between calls outside the blobs: the throttle of the vertical warning,
// the mark count and the last texts. One instance serves all composites in the process.
struct CompositeState {
    // 1 while a posted vertical warning holds back further ones.
    int32_t vertical = 0;
    double lastWarning = 0;
    double lastLargeGap = 0;
    double lastGapPoint[3] = {999, 999, 999};
    int32_t marks = 0;
    std::string legend;
    std::string text;
    double (*clock)() = runSeconds;
};

CompositeState& state()
{
    static CompositeState s;
    return s;
}

// Both tables are indexed directly by a preference value; markerSetting keeps that value in 0 to
// 15, so each table needs 16 entries.
const char* const kColours[16] = {"BLACK", "RED",        "LITE GREEN", "YELLOW",    "BLUE",      "MAGENTA",
                                  "CYAN",  "WHITE",      "ORANGE",     "GOLD,",     "DARK GREEN", "GREEN",
                                  "DARK BLUE", "LITE BLUE", "MAGENTA", "MAUVE"};
const char* const kMarkers[16] = {"",
                                  "DOT",
                                  "CIRCLE",
                                  "X",
                                  "PLUS",
                                  "FILLED CIRCLE",
                                  "SQUARE",
                                  "FILLED SQUARE",
                                  "TRIANGLE",
                                  "FILLED TRIANGLE",
                                  "DIAMOND",
                                  "FILLED DIAMOND",
                                  "ARROWHEAD",
                                  "FILLED ARROWHEAD",
                                  "HEXAGON",
                                  "FILLED HEXAGON"};

// An integer preference in 0 to 15, else the default.
int32_t markerSetting(int32_t number, int32_t fallback)
{
    int32_t value = 0, logical = 0;
    float real = 0;
    char text[33] = {};
    if (DbFGetPreference(number, &value, &logical, &real, text) != 0 || value < 0 || value > 15) {
        return fallback;
    }
    return value;
}

void unit(const double* a, double* out)
{
    // The floor on the squared length avoids a division by zero: a zero vector stays zero. The
    // length is taken before any write, so out may be the same array as a.
    const double len = std::sqrt(std::max(sgmDot(a, a), 1e-40));
    for (int x = 0; x < 3; ++x) {
        out[x] = a[x] / len;
    }
}

double length(const double* a)
{
    return std::sqrt(sgmDot(a, a));
}

// The meeting of the line from A along unit D with the plane through P
// normal to n (n . D not zero).
void meetPlane(const double* A, const double* D, const double* P, const double* n, double* X)
{
    // Solves n . (A + lambda D) = n . P. With A = (0,0,5), D = (0,0,-1), P = (0,0,2) and n =
    // (0,0,1), lambda is (2 - 5) / -1 = 3 and X is (0,0,2).
    const double dn = sgmDot(D, n);
    const double lambda = (sgmDot(n, P) - sgmDot(n, A)) / dn;
    for (int x = 0; x < 3; ++x) {
        X[x] = A[x] + lambda * D[x];
    }
}

// The distance from R to the point q seen along d in the plane through R
// normal to d.
double perpendicular(const double* R, const double* d, const double* q)
{
    // Offsets along d do not count: with R at the origin, d = (0,0,1) and q = (3,4,7), X is
    // (3,4,0) and the distance 5. The plane is a local copy because IntersLinPlaDbl normalises the
    // normal it is given.
    double line[6] = {q[0], q[1], q[2], d[0], d[1], d[2]};
    double plane[6] = {R[0], R[1], R[2], d[0], d[1], d[2]};
    double X[3] = {}, lambda = 0;
    if (IntersLinPlaDbl(line, plane, X, &lambda) != 0) {
        // Larger than any usable gap, so such a candidate fails the tolerance tests and loses to
        // the starting best gap of 1e10.
        return 1e30;
    }
    return DisPtPt(R, X);
}

void postVertical(double dn, const double* point, int32_t status)
{
    CompositeState& s = state();
    const double now = s.clock();
    // The hold ends once more than 60 seconds of the clock have passed since the last warning;
    // until then calls return without marking or posting.
    if (s.vertical == 1 && now - s.lastWarning > 60) {
        s.vertical = 0;
    }
    if (s.vertical != 0) {
        return;
    }
    CompTrimSfMrkDrw(0, nullptr, 0);
    if (status < 1) {
        CompTrimSfMrkDrw(2, point, 1);
    }
    char angle[64];
    // The angle lies between the line and the surface normal, so it nears 90 as the surface turns
    // vertical: dn = 0.001 gives about 89.94. The min keeps a rounded value above 1 out of acos.
    std::snprintf(angle, sizeof angle, "Angle=%7.5f  ", std::acos(std::min(std::abs(dn), 1.0)) / kDegree);
    const std::string text = std::string("WARNING -- Composite Trim Surface Evaluator has determined ") +
                             "that a surface is approaching vertical.  " + angle +
                             "As a result, the display of the surface may be " +
                             "abnormal and the surface may NOT be meshable!";
    const char* strings[1] = {text.c_str()};
    msgtoformc(kCompositeWarning, 2, kGeometryBase, nullptr, nullptr, 1, strings);
    s.vertical = 1;
    s.lastWarning = now;
}

struct Member {
    const int32_t* blob = nullptr;
    int32_t identification = 0;
};

} // namespace

extern "C" {

double DisPtPt(const double* a, const double* b)
{
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return length(d);
}

// Meets a line (point, direction) with a plane (point, normal) and returns 0. The plane's normal
// is made a unit vector in the caller's array; the line's direction is used as given, so the
// parameter counts in units of its length.
int32_t IntersLinPlaDbl(const double* line, double* plane, double* point, double* parameter)
{
    double* D = plane + 3;
    unit(D, D);
    const double* Q = line;
    const double* n = line + 3;
    const double num = sgmDot(D, Q) - sgmDot(D, plane);
    const double dn = sgmDot(D, n);
    // Parallel to the plane: the parameter then carries the signed distance of the line's point
    // from the plane, and point is left untouched.
    if (std::abs(dn) <= 1e-12) {
        *parameter = num;
        return 1;
    }
    const double lambda = num / -dn;
    *parameter = lambda;
    for (int x = 0; x < 3; ++x) {
        point[x] = Q[x] + lambda * n[x];
    }
    return 0;
}

// Action 0 clears the count, actions 1 and 2 count one mark if there is a point and a known style.
// The legend is rebuilt on every call, so it follows the preferences as they are at that moment.
void CompTrimSfMrkDrw(int32_t action, const void* point, int32_t style)
{
    CompositeState& s = state();
    // With no usable preferences the legend speaks of MAGENTA CIRCLE(S) for vertical places and
    // BLUE FILLED CIRCLE(S) for gaps.
    const int32_t verticalType = markerSetting(514, 2);
    const int32_t gapType = markerSetting(515, 5);
    const int32_t verticalColour = markerSetting(516, 5);
    const int32_t gapColour = markerSetting(504, 4);
    (void)markerSetting(517, 10); // the marker size: drawing is not done here
    if (action == 0) {
        s.marks = 0;
    } else if ((action == 1 || action == 2) && point != nullptr && (style == 0 || style == 1)) {
        // Opening the marker display, drawing and closing it do nothing in
        // this system; only the count of marks is kept.
        ++s.marks;
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  "The %s %s(S) show where a surface is vertical and the "
                  "%s %s(S) show where the gap tolerance has been exceeded and/or there is a missing surface.",
                  kColours[verticalColour], kMarkers[verticalType], kColours[gapColour], kMarkers[gapType]);
    s.legend = text;
}

// Finds where the line meets the surface by stepping repeatedly to the line's meeting with the
// tangent plane. Status 0 is a meeting; -1, -2 and -3 mean that the line passes beyond a u edge, a
// v edge or both; 3 means no usable tangent plane or no convergence; other values come from the
// surface evaluator. s and t supply the start and are replaced only when status ends at 0 or
// below. gap receives the surface point and, in gap[3], the distance missed.
void CompTrimSfLineSurfIntersect(int32_t mode, const double* line, const int32_t* surface, double* s, double* t,
                                 double* result, double* gap, int32_t* status)
{
    *status = 1;
    const double* A = line;
    double D[3];
    unit(line + 3, D);
    double R[kSurfaceEvalDoubles] = {};
    int32_t st = 0;
    double ss = *s, tt = *t;
    bool gridDone = false;

    // Looks for a new start on 9 by 9 points at spacing 0.125. The best one has the shortest way
    // from its surface point to the line's meeting with its tangent plane. Returns 3 when every
    // tangent plane is nearly parallel to the line.
    auto grid = [&]() -> int32_t {
        gridDone = true;
        double best = 1e300;
        bool found = false;
        for (int32_t i = 0; i <= 8; ++i) {
            for (int32_t j = 0; j <= 8; ++j) {
                SgmEvalSurfaceD(surface, i / 8.0, j / 8.0, 1, R, &st);
                if (st != 0 && st != 2) {
                    return st;
                }
                double n[3], X[3];
                unit(R + kSrfN, n);
                if (std::abs(sgmDot(D, n)) < 1e-10) {
                    continue;
                }
                meetPlane(A, D, R + kSrfP, n, X);
                const double d[3] = {X[0] - R[0], X[1] - R[1], X[2] - R[2]};
                if (length(d) < best) {
                    best = length(d);
                    ss = i / 8.0;
                    tt = j / 8.0;
                    found = true;
                }
            }
        }
        return found ? 0 : 3;
    };

    // A start outside -0.4 to 1.4 is too far off to use, so the grid picks one. A start of 1.3 is
    // merely clamped to 1.
    if (std::abs(ss - 0.5) > 0.9 || std::abs(tt - 0.5) > 0.9) {
        if (const int32_t g = grid(); g != 0) {
            *status = g;
            sgmCopySurfaceResult(R, 1, result);
            return;
        }
    }
    ss = std::clamp(ss, 0.0, 1.0);
    tt = std::clamp(tt, 0.0, 1.0);

    double X[3] = {}, n[3] = {}, a = 0, b = 0, dn = 0;
    // The first run gets 31 steps. If they run out and the grid has not been used, it supplies a
    // new start and a second run of 21 steps.
    int32_t budget = 31;
    bool converged = false;
    for (;;) {
        bool ranOut = true;
        double prevChange[2] = {0, 0}, prevRaw[2] = {0, 0};
        for (int32_t it = 0; it < budget; ++it) {
            SgmEvalSurfaceD(surface, ss, tt, 1, R, &st);
            if (st != 0 && st != 2) {
                *status = st;
                return;
            }
            double lu = length(R + kSrfPu), lv = length(R + kSrfPv);
            // c is the cosine between the two tangents. The bound below is about the cosine of 0.1
            // degrees, so nearly parallel tangents count as degenerate, as do vanishing ones.
            double c = lu > 0 && lv > 0 ? sgmDot(R + kSrfPu, R + kSrfPv) / (lu * lv) : 1;
            if (lu < 1e-10 || lv < 1e-10 || std::abs(c) > 0.99999848) {
                // Takes the tangents 1e-4 further towards the middle of the square, away from a
                // pole or a collapsed edge, while ss and tt themselves stay where they are.
                SgmEvalSurfaceD(surface, ss + (ss < 0.5 ? 1e-4 : -1e-4), tt + (tt < 0.5 ? 1e-4 : -1e-4), 1, R,
                                &st);
                if (st != 0 && st != 2) {
                    *status = st;
                    return;
                }
                lu = std::max(length(R + kSrfPu), 1e-10);
                lv = std::max(length(R + kSrfPv), 1e-10);
                c = sgmDot(R + kSrfPu, R + kSrfPv) / (lu * lv);
            }
            double N[3];
            sgmCross(R + kSrfPu, R + kSrfPv, N);
            unit(N, n);
            dn = sgmDot(D, n);
            // The line runs within the tangent plane, so there is no meeting to divide for; the
            // caller gets the surface point with status 3.
            if (std::abs(dn) < 1e-8) {
                *status = 3;
                sgmCopySurfaceResult(R, 1, result);
                return;
            }
            meetPlane(A, D, R + kSrfP, n, X);
            // What is left to travel within the tangent plane. a and b are its projections on the
            // unit tangents, which are not its components when the tangents are oblique.
            const double Rv[3] = {X[0] - R[0], X[1] - R[1], X[2] - R[2]};
            a = sgmDot(R + kSrfPu, Rv) / lu;
            b = sgmDot(R + kSrfPv, Rv) / lv;
            const double den = std::max(1 - c * c, 1e-10);
            // Solves a = w + z c and b = w c + z for the oblique components. With c = 0.5, a = 1
            // and b = 0.5 this gives w = 0.75 / 0.75 = 1 and z = 0. The floor on den keeps the
            // division finite.
            double w = (a - b * c) / den;
            if (std::abs(w) < 1e-10) {
                w = w < 0 ? -1e-10 : 1e-10;
            }
            // The expression under the root equals the squared length of Rv, since z + w c is b;
            // the test therefore asks for a true distance below 1e-4 and not for a small parameter
            // step.
            if (std::sqrt(std::abs(w * w * (1 - c * c) + b * b)) < 1e-4) {
                converged = true;
                ranOut = false;
                break;
            }
            // Lengths along the tangents become parameter steps: w = 0.5 with a tangent of length
            // 2 is a step of 0.25.
            double raw[2] = {w / lu, (b - w * c) / lv};
            double step[2] = {raw[0], raw[1]};
            if (it > 0) {
                // Speeds up steps that shrink steadily. After a step of 0.1 a raw step of 0.05
                // gives the ratio 0.1 / 0.05 = 2 and a step of 0.1, landing at once where 0.1 +
                // 0.05 + 0.025 and so on would end. Ratios outside the accepted range leave the
                // raw step as it is.
                for (int k = 0; k < 2; ++k) {
                    const double change = prevRaw[k] - raw[k];
                    const double ratio = change != 0 ? prevChange[k] / change : 0;
                    if (ratio > 1e-12 && ratio <= 3) {
                        step[k] *= ratio;
                    }
                }
            }
            // Late steps are held to 0.1 to calm a search that still swings about. The second run
            // has 21 steps, so the tighter limit applies to the first run alone.
            const double limit = it >= 21 ? 0.1 : 0.34;
            const double old[2] = {ss, tt};
            ss = std::clamp(ss + std::clamp(step[0], -limit, limit), 0.0, 1.0);
            tt = std::clamp(tt + std::clamp(step[1], -limit, limit), 0.0, 1.0);
            // The change really made, after both clamps, is remembered, because the ratio must
            // compare the raw steps with the movement that caused them.
            prevChange[0] = ss - old[0];
            prevChange[1] = tt - old[1];
            prevRaw[0] = raw[0];
            prevRaw[1] = raw[1];
            // No further movement: either the search has settled or the clamp holds it against an
            // edge. The edge tests after the loop tell the two apart.
            if (std::abs(prevChange[0]) <= 1e-5 && std::abs(prevChange[1]) <= 1e-5) {
                ranOut = false;
                break;
            }
        }
        if (!ranOut) {
            break;
        }
        gap[3] = 99999999;
        // The grid has already been spent, so a further start would repeat the same search.
        if (gridDone) {
            *status = 3;
            sgmCopySurfaceResult(R, 1, result);
            return;
        }
        if (const int32_t g = grid(); g != 0) {
            *status = g;
            sgmCopySurfaceResult(R, 1, result);
            return;
        }
        budget = 21;
    }
    (void)converged;
    *status = 0;
    // At an edge with more than 1e-4 still to go along that tangent, the line passes outside the
    // surface. Being on an edge alone is an ordinary meeting.
    const bool uEdge = (ss == 0 || ss == 1) && std::abs(a) > 1e-4;
    const bool vEdge = (tt == 0 || tt == 1) && std::abs(b) > 1e-4;
    if (uEdge && vEdge) {
        *status = -3;
    } else if (uEdge) {
        *status = -1;
    } else if (vEdge) {
        *status = -2;
    }
    // Mode 1 returns the complete evaluation at the parameters found, with the normal as the
    // evaluator gives it. The other modes return the point, the unit normal and the first
    // derivatives of the last step.
    if (mode == 1) {
        double full[kSurfaceEvalDoubles] = {};
        SgmEvalSurfaceD(surface, ss, tt, 3, full, &st);
        std::copy(full, full + kSurfaceEvalDoubles, result);
    } else {
        std::copy(R + kSrfP, R + kSrfP + 3, result + kSrfP);
        std::copy(n, n + 3, result + kSrfN);
        std::copy(R + kSrfPu, R + kSrfPv + 3, result + kSrfPu);
    }
    std::copy(R + kSrfP, R + kSrfP + 3, gap);
    gap[3] = 0;
    // Beyond an edge the result's point becomes the meeting with the extended tangent plane, while
    // gap keeps the real surface point and the distance between the two.
    if (*status < 0) {
        const double d[3] = {R[0] - X[0], R[1] - X[1], R[2] - X[2]};
        std::copy(X, X + 3, result + kSrfP);
        gap[3] = length(d);
    }
    *s = ss;
    *t = tt;
    // dn is the cosine between line and normal, so this is a line within about 0.1 degrees of the
    // tangent plane.
    if (std::abs(dn) < 0.0017453) {
        postVertical(dn, result + kSrfP, *status);
    }
}

// Runs the intersection for one member and maintains the parameter history: pair 0 is the start
// for the next point, pair 1 the latest parameters, pairs 2 and 3 the ones before. Mode 1
// continues from the history; other modes start in the middle of the member.
void CompTrimSfProject(int32_t mode, const double* line, const int32_t* member, int32_t level, double* history,
                       double* result, double* gap, int32_t* status)
{
    // The factor 10 does not influence the meeting, because the direction is normalised before
    // use.
    const double to[6] = {line[0], line[1], line[2], 10 * line[3], 10 * line[4], 10 * line[5]};
    double s = 0.5, t = 0.5;
    if (mode == 1 && std::abs(history[0] - 0.5) <= 0.75 && std::abs(history[1] - 0.5) <= 0.75) {
        s = history[0];
        t = history[1];
    }
    CompTrimSfLineSurfIntersect(0, to, member, &s, &t, result, gap, status);
    if (mode == 1) {
        std::copy(history + 2, history + 6, history + 4);
        history[2] = s;
        history[3] = t;
        for (int k = 0; k < 2; ++k) {
            // Extends the last three parameters as a parabola: 0.4 after 0.3 after 0.2 gives 3 *
            // 0.1 + 0.2 = 0.5. The clamp keeps the next start inside the member.
            history[k] = std::clamp(3 * (history[2 + k] - history[4 + k]) + history[6 + k], 0.0, 1.0);
        }
    } else {
        // A fresh member has no past, so all four pairs get the same parameters and the next start
        // is the point just found.
        for (int k = 0; k < 8; k += 2) {
            history[k] = s;
            history[k + 1] = t;
        }
    }
    // Second derivatives need the full evaluation. The copy starts at Pu so that the point stays
    // as found, which beyond an edge is the one on the extended tangent plane.
    if (*status <= 0 && level >= 2) {
        double full[kSurfaceEvalDoubles] = {};
        int32_t st = 0;
        SgmEvalSurfaceD(member, s, t, 3, full, &st);
        std::copy(full + kSrfPu, full + kSurfaceEvalDoubles, result + kSrfPu);
    }
}

} // extern "C"

namespace {

bool covers(const float* box, double u, double v)
{
    // The box is widened by 0.05 on each side but not past 0 to 1: 0.2 to 0.5 covers 0.15 to 0.55.
    // This lets a point in a narrow gap between members still find a neighbour.
    return u >= std::max(0.0, box[0] - 0.05) && u <= std::min(1.0, box[1] + 0.05) &&
           v >= std::max(0.0, box[2] - 0.05) && v <= std::min(1.0, box[3] + 0.05);
}

// The member point seen from R: the face's own trimming test at the member
// parameters found, or its point at the nearest inside parameters; the
// distance from R along d of that point when outside (0 inside).
double faceDistance(const int32_t* member, const double* history, const double* R, const double* d)
{
    int32_t nu = 0, nv = 0;
    double unused = 0, uo = 0, vo = 0;
    // Pair 1 of the history is read, so CompTrimSfProject must have run on this same member
    // immediately before.
    if (TrmSfuvioo(1, member, history[2], history[3], 1e-4, &nu, &nv, &unused, &uo, &vo) < 1) {
        return 0;
    }
    double q[kSurfaceEvalDoubles] = {};
    int32_t st = 0;
    SgmEvalSurfaceD(member, uo, vo, 1, q, &st);
    if (st == 1) {
        return 1e30;
    }
    return perpendicular(R, d, q + kSrfP);
}

} // namespace

// Evaluates the reference surface at (u, v), sends a line from there along the composite's
// direction, finds the member it meets and carries the reference's derivatives over to that
// member. The member of the previous point is tried first, then the entries in stored order, the
// first acceptable one winning. If none is within tolerance, the nearest miss fills in. The
// surrounding loop runs a second time when the normal vanishes.
void SgmEvalCompositeTrimDbl(const int32_t* blob, double u, double v, int32_t request, double* result,
                             int32_t* status)
{
    if (blob[0] != 1030 && blob[0] != 1034) {
        *status = 1;
        return;
    }
    // Request 11 evaluates like request 1 but, when no member takes the point, reports the nearest
    // miss in the result with status 3 in place of filling the gap.
    const int32_t D = request == 11 ? 1 : std::clamp(request, 0, 3);
    const int32_t* td = SgmBlockTypeData(blob);
    // Inside a stored blob nothing is written: every point searches afresh.
    const bool writable = SgmEvalInStoredBlob() == 0;
    // Used for writing only behind a test of writable, because td may lie in a stored blob.
    int32_t* wtd = const_cast<int32_t*>(td);
    // H locates the history, K the cache words with the entry table behind them, all as offsets
    // from td. M counts the entries, the reference surface at index 0 included.
    const int32_t H = td[3], M = td[4], K = td[5];
    // The largest distance across d at which a member still takes the point; the floor keeps a
    // blob with a zero tolerance usable.
    const double g0 = std::max<double>(BlobReal(td, 7), 1e-5);
    double line[6];
    // Doubles take two words each. The direction in the last three is kept throughout; the first
    // three are overwritten with the reference point in each pass.
    for (int k = 0; k < 6; ++k) {
        line[k] = BlobDouble(td, td[2] + 2 * k);
    }
    double d[3];
    unit(line + 3, d);
    double history[8];
    for (int k = 0; k < 8; ++k) {
        history[k] = BlobDouble(td, H + 2 * k);
    }
    // Entries are 10 words long and start 12 words after K, so entry 2 begins at K + 32. Word 0 is
    // nonzero for a member held in this blob, word 2 is the stored id, word 3 the offset, words 6
    // to 9 the box.
    auto entry = [&](int32_t i) { return td + K + 12 + 10 * i; };
    const int32_t* reference = td + entry(0)[3];

    u = std::clamp(u, 0.0, 1.0);
    v = std::clamp(v, 0.0, 1.0);
    const double u3 = u, v3 = v;
    bool farOutside = false;
    if (blob[0] == 1030) {
        int32_t nu = 0, nv = 0;
        double unused = 0, uo = u, vo = v;
        // Outside the trimming, the search uses the nearest inside parameters, where a member can
        // be expected.
        if (TrmSfuvioo(2, blob, u, v, 1e-4, &nu, &nv, &unused, &uo, &vo) != 0) {
            double r[kSurfaceEvalDoubles] = {};
            int32_t st = 0;
            SgmEvalSurfaceD(reference, uo, vo, 1, r, &st);
            // Turns the parameter shift into a length before comparing it with the tolerance: a
            // tangent of length 10 and a shift of 0.02 count as 0.2.
            const double a = length(r + kSrfPu) * std::abs(u - uo), b = length(r + kSrfPv) * std::abs(v - vo);
            farOutside = std::sqrt(a * a + b * b) > g0;
            u = uo;
            v = vo;
        }
    }

    double w[kSurfaceEvalDoubles] = {};
    double keptPoint[3] = {};
    bool retried = false;
    for (;;) {
        std::fill(w, w + kSurfaceEvalDoubles, 0.0);
        int32_t st = 0;
        SgmEvalSurfaceD(reference, std::clamp(u, 0.0, 1.0), std::clamp(v, 0.0, 1.0), D, w, &st);
        if (st != 0) {
            sgmCopySurfaceResult(w, D, result);
            *status = st;
            return;
        }
        const double R[3] = {w[0], w[1], w[2]};
        std::copy(R, R + 3, line);
        double m[kSurfaceEvalDoubles] = {};
        double gap[4] = {};
        bool taken = false;

        // The member that took the last point, when its box still covers.
        if (writable && td[K + 4] != 0 && covers(BlobReals(td, K + 8), u, v)) {
            const int32_t* member = nullptr;
            // A member inside the blob is found by its offset, a stored one looked up anew by its
            // id, so the cache holds no pointer.
            if (td[K + 6] != 0) {
                member = td + td[K + 5];
            } else if (SgmUGetSurfaceBlobById(td[K + 7], &member) != 0) {
                member = nullptr;
            }
            // A cached reference is followed only if it leads to a blob with a surface type
            // number; otherwise the full search takes over.
            if (member != nullptr && member[0] >= 1001 && member[0] <= 1050) {
                const SgmStoredBlobScope scope(td[K + 6] == 0);
                int32_t pst = 0;
                CompTrimSfProject(1, line, member, D, history, m, gap, &pst);
                taken = pst <= 0;
                // Missing the edge is tolerable if the edge point lies within g0 when seen along
                // d; the offset along d itself does not count.
                if (taken && pst < 0 && gap[3] > g0) {
                    taken = perpendicular(R, d, gap) <= g0;
                }
                if (taken && SgmBlobIsFace(member) == 1) {
                    taken = faceDistance(member, history, R, d) <= g0;
                }
            }
        }

        if (!taken) {
            double bestGap = 1e10;
            int32_t best = 0;
            double bestResult[kSurfaceEvalDoubles] = {};
            double vertical[3] = {};
            bool haveVertical = false;
            // Starts at 1 because entry 0 is the reference surface, which is not a member.
            for (int32_t i = 1; i < M && !taken; ++i) {
                const int32_t* e = entry(i);
                if (!covers(BlobReals(e, 6), u, v)) {
                    continue;
                }
                const int32_t* member = nullptr;
                if (e[0] != 0) {
                    member = td + e[3];
                } else if (SgmUGetSurfaceBlobById(e[2], &member) != 0) {
                    int32_t label = 0;
                    if (mDbGetSurfaceLabel(e[2], &label) != 0) {
                        label = e[2];
                    }
                    msgtoformc(kMissingSurface, 4, kGeometryBase, &label, nullptr, 0, nullptr);
                    sgmCopySurfaceResult(w, D, result);
                    *status = 3;
                    return;
                }
                // The identity reported for request 11: 10000 plus the index for a member inside
                // the blob, the surface id for a stored one.
                const int32_t ident = e[0] != 0 ? 10000 + i : e[2];
                // A stored member is evaluated where it lies: no cache words
                // are written into it.
                const SgmStoredBlobScope scope(e[0] == 0);
                int32_t pst = 0;
                CompTrimSfProject(0, line, member, D, history, m, gap, &pst);
                double g = 0;
                if (pst < 0) {
                    g = std::min(gap[3], perpendicular(R, d, gap));
                    // Near misses are ranked as they come, so that the closest one is at hand if
                    // no member takes the point.
                    if (g < bestGap) {
                        bestGap = g;
                        best = ident;
                        std::copy(m, m + kSurfaceEvalDoubles, bestResult);
                    }
                }
                // The line runs along this member's tangent plane. The point is kept for request
                // 11, which shows it if there is no near miss.
                if (pst == 3) {
                    std::copy(m, m + 3, vertical);
                    haveVertical = true;
                }
                if (pst == 0 || (pst < 0 && g <= g0)) {
                    // The cache is filled before the face test. That does no harm to later points,
                    // because the quick path above repeats the distance and face tests before
                    // taking the member.
                    if (writable) {
                        wtd[K + 4] = i;
                        wtd[K + 5] = e[3];
                        wtd[K + 6] = e[0];
                        wtd[K + 7] = e[0] != 0 ? 0 : e[2];
                        std::copy(e + 6, e + 10, wtd + K + 8);
                    }
                    if (SgmBlobIsFace(member) != 1) {
                        taken = true;
                    } else {
                        // The line meets the surface but possibly outside the face's own loops. A
                        // face that fails here competes as a near miss with its distance to the
                        // trimmed region.
                        const double fd = faceDistance(member, history, R, d);
                        taken = fd <= g0;
                        if (!taken && fd < bestGap) {
                            bestGap = fd;
                            best = ident;
                            std::copy(m, m + kSurfaceEvalDoubles, bestResult);
                        }
                    }
                }
            }
            if (!taken) {
                if (request == 11) {
                    sgmCopySurfaceResult(w, D, result);
                    result[kSrfN] = bestGap;
                    result[kSrfN + 1] = best;
                    if (best != 0) {
                        std::copy(bestResult, bestResult + 3, result);
                    } else if (haveVertical) {
                        std::copy(vertical, vertical + 3, result);
                    }
                    if (best == 0) {
                        // Left for the caller to show: the point cannot be made.
                        state().text = std::string("ERROR -- Composite Trim Surface Evaluator cannot ") +
                                       "compute a point on surface!  The problem " +
                                       "is a vertical surface.   Check the geometry, " +
                                       "change view orientation, " + "Delete and Rebuild the Composite Trim Surface!";
                    }
                    *status = 3;
                    return;
                }
                // Not even a near miss: the caller gets the reference surface's own values
                // together with status 3.
                if (best == 0) {
                    sgmCopySurfaceResult(w, D, result);
                    *status = 3;
                    return;
                }
                // From here on the nearest miss is treated like a member that took the point, so a
                // gap yields a filled point and not a failure.
                std::copy(bestResult, bestResult + kSurfaceEvalDoubles, m);
                if (bestGap > 2 * g0) {
                    CompositeState& s = state();
                    char text[512];
                    std::snprintf(text, sizeof text,
                                  "WARNING -- The Composite Trim Surface Evaluator has detected "
                                  "a large gap (or missing surface) of %7.5f.  The design build gap is %7.5f.  %s",
                                  2 * bestGap, g0,
                                  bestGap > 1001 * g0 ? "Delete and Rebuild the Composite Trim Surface!"
                                                      : "Automatic gap fill invoked!");
                    s.text = text;
                    if (std::abs(bestGap - s.lastLargeGap) > 0.1 && DisPtPt(m, s.lastGapPoint) > 0.1) {
                        s.lastLargeGap = bestGap;
                        std::copy(m, m + 3, s.lastGapPoint);
                    }
                }
            }
        }
        // The parameters found go back into the blob as the start for the next neighbouring point.
        if (writable) {
            for (int k = 0; k < 8; ++k) {
                SetBlobDouble(wtd, H + 2 * k, history[k]);
            }
        }

        // The member was found from the shifted parameters; the point asked for lies further out.
        // The reference is evaluated at the clamped original parameters and the point slid to
        // where the line from there meets the member's tangent plane. A plane parallel to d leaves
        // the point as it was.
        if (farOutside) {
            int32_t rs = 0;
            SgmEvalSurfaceD(reference, u3, v3, D, w, &rs);
            double n[3];
            unit(m + kSrfN, n);
            const double nd = sgmDot(n, d);
            if (std::abs(nd) > 1e-10) {
                const double f = (sgmDot(n, w) - sgmDot(n, m)) / nd;
                for (int x = 0; x < 3; ++x) {
                    m[x] = w[x] - d[x] * f;
                }
            }
        }

        // Derivatives: the reference's, projected along d onto the member's
        // tangent plane.
        const double* Mu = m + kSrfPu;
        const double* Mv = m + kSrfPv;
        auto prime = [&](const double* X, double* out) {
            const double k = sgmDot(d, X);
            for (int x = 0; x < 3; ++x) {
                out[x] = X[x] - k * d[x];
            }
        };
        const double dMu = sgmDot(d, Mu), dMv = sgmDot(d, Mv);
        // Dot products of the member's tangents after their parts along d are removed; this works
        // because d is a unit vector.
        const double g11 = sgmDot(Mu, Mu) - dMu * dMu, g12 = sgmDot(Mu, Mv) - dMu * dMv,
                     g22 = sgmDot(Mv, Mv) - dMv * dMv;
        double det = g11 * g22 - g12 * g12;
        // Stands in for a vanishing determinant, as with a member seen edge-on along d, so that
        // the divisions in solve stay finite.
        if (std::abs(det) < 1e-20) {
            det = 1e-20;
        }
        // Finds s and t such that s Mu + t Mv agrees with Y except along d. With d = (0,0,1), Mu =
        // (1,0,2), Mv = (0,1,0) and Y = (3,4,0) it gives s = 3 and t = 4, hence the vector
        // (3,4,6): the reference's x and y, with the member's slope.
        auto solve = [&](const double* Y, double* s, double* t) {
            double Yp[3];
            prime(Y, Yp);
            const double r1 = sgmDot(Yp, Mu), r2 = sgmDot(Yp, Mv);
            *s = (g22 * r1 - g12 * r2) / det;
            *t = (g11 * r2 - g12 * r1) / det;
        };
        double out[kSurfaceEvalDoubles] = {};
        std::copy(m, m + 3, out);
        // How the member's parameters change with the composite's u and v. The second derivatives
        // reuse them, so this step has to come first.
        double su = 0, tu = 0, sv = 0, tv = 0;
        if (D >= 1) {
            solve(w + kSrfPu, &su, &tu);
            solve(w + kSrfPv, &sv, &tv);
            for (int x = 0; x < 3; ++x) {
                out[kSrfPu + x] = su * Mu[x] + tu * Mv[x];
                out[kSrfPv + x] = sv * Mu[x] + tv * Mv[x];
            }
        }
        const double* Muu = m + kSrfPuu;
        const double* Mvv = m + kSrfPvv;
        const double* Muv = m + kSrfPuv;
        // C is the part of the chain rule that follows from the member's own curvature. The rest
        // lies in its tangent plane and is solved so that the sum agrees with the reference's
        // second derivative except along d.
        auto second = [&](double a1, double b1, double a2, double b2, const double* Rxy, double* P) {
            double C[3], rhs[3];
            for (int x = 0; x < 3; ++x) {
                C[x] = Muu[x] * a1 * a2 + Muv[x] * (a1 * b2 + b1 * a2) + Mvv[x] * b1 * b2;
                rhs[x] = Rxy[x] - C[x];
            }
            double s = 0, t = 0;
            solve(rhs, &s, &t);
            for (int x = 0; x < 3; ++x) {
                P[x] = C[x] + s * Mu[x] + t * Mv[x];
            }
        };
        if (D >= 2) {
            second(su, tu, su, tu, w + kSrfPuu, out + kSrfPuu);
            second(sv, tv, sv, tv, w + kSrfPvv, out + kSrfPvv);
        }
        // The mixed derivative is formed at level 3 only; level 2 stops at Puu and Pvv.
        if (D >= 3) {
            second(su, tu, sv, tv, w + kSrfPuv, out + kSrfPuv);
        }
        *status = 0;
        if (D >= 1) {
            sgmCross(out + kSrfPu, out + kSrfPv, out + kSrfN);
            if (length(out + kSrfN) <= 1e-20) {
                *status = 2;
                // A vanishing normal earns one more pass 5e-4 nearer the middle, u = 0 becoming
                // 0.0005 and u = 1 becoming 0.9995. If that pass fails too, the result goes out
                // with status 2.
                if (!retried) {
                    retried = true;
                    std::copy(out, out + 3, keptPoint);
                    u += u < 0.5 ? 5e-4 : -5e-4;
                    v += v < 0.5 ? 5e-4 : -5e-4;
                    continue;
                }
            }
        }
        if (retried) {
            // Derivatives come from the shifted pass, but the point stays the one computed for the
            // parameters asked for.
            std::copy(keptPoint, keptPoint + 3, out);
        }
        sgmCopySurfaceResult(out, D, result);
        return;
    }
}

void sgmCompositeTrimSetClock(double (*clock)())
{
    // A null clock restores the process time.
    state().clock = clock != nullptr ? clock : runSeconds;
}

void sgmCompositeTrimReset()
{
    CompositeState& s = state();
    // The installed clock survives the reset; everything else returns to its starting values, so
    // the next vertical warning is posted at once.
    double (*clock)() = s.clock;
    s = CompositeState{};
    s.clock = clock;
}

const std::string& sgmCompositeTrimLegend()
{
    // A reference into the shared state: its contents change with the next CompTrimSfMrkDrw call
    // or reset, so keep a copy if the text must last.
    return state().legend;
}

const std::string& sgmCompositeTrimLastText()
{
    // Holds the latest gap warning or request 11 error. A successful evaluation does not clear it;
    // sgmCompositeTrimReset does.
    return state().text;
}

int32_t sgmCompositeTrimMarks()
{
    // Each vertical warning clears the count before adding its own mark.
    return state().marks;
}
