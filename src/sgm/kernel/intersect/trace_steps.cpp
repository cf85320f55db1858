// The local work of tracing an intersection curve: tangent points, contact
// runs and crossings on iso-lines, one half of a branch, and the point
// store. The surface/plane twins share the bodies where the steps agree.
#include <cmath>
#include <functional>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/curve_tracing.h"
#include "sgm/kernel/intersect/trace_step_common.h"
#include "sgm/kernel/intersect/tracing_steps.h"
#include "sgm/kernel/intersect/tracing_words.h"

using namespace sgm_trace;

namespace {

// Traces intersection curves of two surfaces, or of a surface and a plane, and prepares the start
// points for that. Contact runs and crossing refinements work on one iso-line and yield parameters
// where it meets the other operand. A branch call then wires evaluation, direction, stepping,
// refinement and storage into a BranchOps, and Branch drives both families through that one loop.
// The operations of a branch share its evaluation records by reference, so the point must be
// evaluated before a direction is taken or a point stored, and again whenever its parameters are
// moved.
float Tol() { return SgmTracingWordsGet().TRACE_STEP_TOL; }

// The level decides what a caller may read from e: here level 0 serves the position alone, level 1
// adds the kN, kPu and kPv words, and the second derivatives needed by NormalOf are read after
// level 3.
void Eval(const int32_t* blob, float u, float v, int32_t level, float* e) {
  int32_t st = 0;
  SgmEvalSurfaceFloat(blob, &u, &v, &level, e, &st);
}

// A zero vector gives 1, the largest sine, so a degenerate normal fails the "at most" tests of the
// callers and does not count as parallel.
double Sine(V3 a, V3 b) {
  const double la = Len(a), lb = Len(b);
  if (la == 0.0 || lb == 0.0) return 1.0;
  return Len(Cross(a, b)) / (la * lb);
}

V3 Unit(V3 a) {
  const double l = Len(a);
  return l > 0.0 ? (1.0 / l) * a : a;
}

void Put(float* w, V3 a) {
  w[0] = static_cast<float>(a.x), w[1] = static_cast<float>(a.y), w[2] = static_cast<float>(a.z);
}

// The foot of P on the plane (a, b, c, d).
V3 Foot(const float* plane, V3 P) {
  // The plane normal must have unit length and plane[3] is n.X for points X of the plane. With n =
  // (0, 0, 1), plane[3] = 2 and P = (1, 1, 5), the excess is 3 and the foot is (1, 1, 2).
  const V3 n = Load(plane);
  return P - (Dot(n, P) - plane[3]) * n;
}

// The unit tangent of a stored point; a zero one takes the last stored
// point's, or (1, 0, 0) for the first.
V3 StoredTangent(V3 T, const float* last) {
  if (Len(T) > 1e-6) return Unit(T);
  // The parameter forms return from the store routines before a tangent is asked for, so the
  // previous record has its own tangent at word 3.
  if (last) return Load(last + 3);
  return {1, 0, 0};
}

// The slot of a seed for the line's fixed value (line surface L, direction d).
int FixedSlot(int L, int d) { return 2 * (L - 1) + (d - 1); }

// Parameters (u, v) of the line point at running value s.
void LineParams(int d, float t, float s, float* u, float* v) {
  // Direction 1 holds u at t and lets v run, which is why the crossing refinements take Pv as the
  // line's tangent for d == 1 and Pu otherwise.
  if (d == 1)
    *u = t, *v = s;
  else
    *u = s, *v = t;
}

// Contact probing and bisection shared by both families. inContact(s)
// projects the line point at s and tells whether it lies on the other
// operand; record(s) appends a seed at s from the last projection.
float ContactRun(float s, int32_t room, int32_t* appended, const std::function<bool(float)>& inContact,
                 const std::function<void(float)>& record, const std::function<void()>& keep,
                 const std::function<void()>& restore) {
  const float tol = Tol();
  // room limits the seeds added by this one run, while the caller's seed count may already be
  // above zero. With no room left nothing is recorded and the returned end value stays where it
  // was.
  auto append = [&](float at) {
    if (*appended >= room) return false;
    record(at);
    ++*appended;
    return true;
  };
  const float start = s;
  float last = s;
  // The start is recorded without a probe, so the caller must already know that the line touches
  // the other operand at s and must pass the matching projection.
  if (append(s)) last = s;
  keep();
  // Four equal probes reach exactly to the end of the line: from s = 0.2 the step is 0.2 and the
  // probes lie at 0.4, 0.6, 0.8 and 1.0. If all four touch, the projection left by the last one
  // belongs to 1.0 and can be recorded at once.
  const float h = (1.0f - s) / 4.0f;
  int i = 1;
  for (; i <= 4; ++i)
    if (!inContact(s + i * h)) break;
  if (i > 4) {
    if (append(1.0f)) last = 1.0f;
    return last;
  }
  // The failed probe has overwritten the current projection, so the one kept at s is put back
  // before bisecting. The bracket then has contact at lo and none at hi.
  restore();
  float lo = s, hi = s + i * h;
  bool endedIn = false;
  for (int guard = 0; guard < 200; ++guard) {
    const float mid = 0.5f * (lo + hi);
    if (inContact(mid)) {
      lo = mid;
      // Keeping the projection at each successful midpoint ties it to lo, since later failing
      // midpoints move the current projection away.
      keep();
      if (hi - lo <= tol) {
        endedIn = true;
        break;
      }
    } else {
      hi = mid;
      if (hi - lo <= tol) break;
    }
  }
  // The end seed needs a run longer than 0.01 in the parameter, so that a touch at a single spot
  // leaves just its start seed. The kept projection is restored because record takes the other
  // surface's parameters from it.
  if (endedIn && lo - start > 0.01f) {
    restore();
    if (append(lo)) last = lo;
  }
  return last;
}

// Solves [c0 c1 c2] x = r by Cramer's rule; false when |det| <= zero.
bool Solve3(V3 c0, V3 c1, V3 c2, V3 r, double zero, double x[3]) {
  const double det = Dot(c0, Cross(c1, c2));
  // The comparison includes equality, so a limit of 0 still rejects an exactly singular system
  // before the divisions.
  if (std::fabs(det) <= zero) return false;
  x[0] = Dot(r, Cross(c1, c2)) / det;
  x[1] = Dot(c0, Cross(r, c2)) / det;
  x[2] = Dot(c0, Cross(c1, r)) / det;
  return true;
}

// Restarts of a crossing refinement: the secant start, then s0 + (s1 - s0)/k
// for k = 2, 3, 4. attempt(s) runs one start and tells whether it found.
bool CrossingStarts(float s0, float s1, float d0, float d1, const std::function<bool(float)>& attempt) {
  // The secant start is the zero of the straight line through both end distances: s0 = 0.2, s1 =
  // 0.4, d0 = -1, d1 = 3 give (0.6 + 0.4) / 4 = 0.25. Equal distances would divide by zero, so the
  // midpoint is used. The later starts for this interval would be 0.3, 0.267 and 0.25.
  const float secant = (d1 - d0) != 0.0f ? (d1 * s0 - d0 * s1) / (d1 - d0) : 0.5f * (s0 + s1);
  if (attempt(secant)) return true;
  for (int k = 2; k <= 4; ++k)
    if (attempt(s0 + (s1 - s0) / static_cast<float>(k))) return true;
  return false;
}

// ---- Branch tracing, written once over the two families ----

struct BranchOps {
  int planes;                                     // 2 two surfaces, 1 a plane
  std::function<void(float*)> evaluate;           // both records at the point
  std::function<V3()> direction;                  // N1 x N2 or N x n
  std::function<void(float*, const float*, int32_t*, int32_t*)> rates; // point, sense, edge, tangent
  std::function<void(float*, int32_t*, int32_t*, int32_t*)> step;      // point, closed, edge, end
  std::function<void(float*)> refine;             // tangent point
  std::function<void(float*, int32_t*)> seamSwap; // point, edge
  std::function<void(const float*)> seamTwins;    // the start runs along a seam
  std::function<void(const float*, int32_t*)> store; // point, overflow
};

// Traces one half of a branch from start record k: step, compare the new direction with the last
// accepted one, look for an edge, a start point or closure, then store. It works on one point of
// eight words and ends on an edge, a closure reported as an edge, a second reversal, a full store
// or the step's own end flag.
void Branch(const BranchOps& ops, const int32_t* n, int32_t* k, float* seeds, int32_t* used, const float* sense,
            const float* out, const int32_t* width, int32_t* count, int32_t* closed) {
  // The count on entry tells the halves apart and must be read before it is reset. At zero this is
  // the forward half, which stores the start point itself; otherwise the start is left out.
  const int32_t incoming = *count;
  *count = 0;
  *closed = 0;
  const SgmTracingWords& w = SgmTracingWordsGet();
  const bool anyClosed = ops.planes == 2
                             ? (w.SSI_CLOSED_U1 || w.SSI_CLOSED_V1 || w.SSI_CLOSED_U2 || w.SSI_CLOSED_V2)
                             : (w.SPI_CLOSED_U || w.SPI_CLOSED_V);
  const Starts st{ops.planes, *n, seeds, used};
  float point[8] = {};
  st.take(point, *k);
  ops.evaluate(point);
  V3 C0 = ops.direction();
  int32_t edge = 0, tangent = 0, end = 0, overflow = 0;
  ops.rates(point, sense, &edge, &tangent);
  bool go = true;
  // A start whose direction leaves the square has nothing to trace, unless a closed parameter lets
  // the forward half go on across the seam. The half runs when the edge flag is clear after that
  // attempt.
  if (edge && !anyClosed) go = false;
  if (go && edge && *sense > 0.0f) ops.seamSwap(point, &edge);
  if (go && anyClosed && *sense > 0.0f) ops.seamTwins(point);
  if (edge) go = false;
  if (go) {
    if (incoming == 0) ops.store(point, &overflow);
    int reversals = 0;
    while (!overflow) {
      float copy[8];
      for (int i = 0; i < 8; ++i) copy[i] = point[i];
      edge = 0;
      end = 0;
      ops.step(point, closed, &edge, &end);
      if (end) break;
      // With fewer than two points stored the trace is still beside its own start, so an edge or
      // closure reported by the step there is dropped. The later checks ask for three stored
      // points before they accept a closure.
      if (*count < 2) edge = 0, *closed = 0;
      const V3 C = ops.direction();
      // The cross product of the normals changes sign when the step passes a tangent point, so a
      // dot product of zero or less with the last accepted direction means the curve has turned.
      const bool turned = Dot(C, C0) <= 0.0;
      const bool exempt = ops.planes == 2 ? *count < 2 : false;
      // The short circuit matters: reversals goes up just for a turned step of the plane family.
      // Its first reversal is accepted and becomes the new reference direction, the second one
      // ends the branch.
      const bool passTurn = ops.planes == 1 && turned && ++reversals == 1;
      if (!turned || exempt || passTurn) {
        C0 = C;
        if (*closed && *count < 3) *closed = 0;
        if (!edge) {
          tangent = 0;
          ops.rates(point, sense, &edge, &tangent);
          if (!edge) {
            if (ops.planes == 2)
              SSI_BOUNDARY_HIT(point, &edge, k, n, seeds, used, closed);
            else
              SPI_BOUNDARY_HIT(point, &edge, k, n, seeds, used, closed);
            if (*closed && *count < 3) *closed = 0;
            // The store takes positions and tangents from the evaluation records, not from the
            // parameters alone. Since the hit test may have moved the point, the records are
            // brought back in step first.
            if (edge) ops.evaluate(point);
          } else if (tangent) {
            ops.refine(point);
            int32_t nearest = 0;
            if (ops.planes == 2)
              SSI_SNAP_START_POINT(point, k, n, seeds, used, &nearest, closed);
            else
              SPI_SNAP_START_POINT(point, k, n, seeds, used, &nearest, closed);
            if (*closed && *count < 3) *closed = 0;
            ops.evaluate(point);
          }
        } else {
          ops.evaluate(point);
          // The rates are needed for the stored tangent, but their flags go into throwaway
          // variables so that the edge already found still ends the loop.
          int32_t e2 = 0, t2 = 0;
          ops.rates(point, sense, &e2, &t2);
        }
      } else {
        // The step went past a tangent point. The overshoot is pulled back onto it, snapped to a
        // start point if one is near, and becomes the last point of this half.
        edge = 1;
        ops.refine(point);
        int32_t nearest = 0;
        if (ops.planes == 2)
          SSI_SNAP_START_POINT(point, k, n, seeds, used, &nearest, closed);
        else
          SPI_SNAP_START_POINT(point, k, n, seeds, used, &nearest, closed);
        ops.evaluate(point);
        if (ops.planes == 2) {
          // The normals are parallel at a tangent point and give no direction, so the rates from
          // before the step are used for the two-surface case. Dropping the last stored point lets
          // the refined one take its place.
          for (int i = 0; i < 4; ++i) point[RateWord(i)] = copy[RateWord(i)];
          if (*count > 0) --*count;
        } else {
          int32_t e2 = 0, t2 = 0;
          ops.rates(point, sense, &e2, &t2);
        }
      }
      // Storing comes before the edge test so that the end point on the edge belongs to the curve.
      ops.store(point, &overflow);
      if (edge || overflow) break;
    }
  }
  // A half of one point, or of two coinciding ones, is no curve (the plane
  // family checks the forward half only).
  if (ops.planes == 2 || incoming == 0) {
    if (*count == 1) {
      *count = 0;
      *closed = 0;
    } else if (*count == 2) {
      const float* p = out;
      const float* q = out + *width;
      float sum = 0.0f;
      for (int i = 0; i < 4 && i < *width; ++i) sum += (p[i] - q[i]) * (p[i] - q[i]);
      if (std::sqrt(sum) < GeoToleranceOrDefault(0)) *count = 0, *closed = 0;
    }
  }
}

} // namespace

extern "C" {

// Newton iteration in all four parameters at once for P1 = P2 and |N1 x N2|^2 = 0, with at most
// ten rounds. The parameters are updated in place and keep the last values reached when it stops
// early.
void SSI_TANGENT_POINT_REFINE(const int32_t* surface1, const int32_t* surface2, float* u1, float* v1, float* u2,
                              float* v2) {
  float E1[21] = {}, E2[21] = {};
  float* par[4] = {u1, v1, u2, v2};
  for (int round = 0; round < 10; ++round) {
    Eval(surface1, *u1, *v1, 3, E1);
    Eval(surface2, *u2, *v2, 3, E2);
    const V3 D = Load(E1 + kP) - Load(E2 + kP);
    const NormalRates r1 = NormalOf(E1), r2 = NormalOf(E2);
    const V3 C = Cross(r1.N, r2.N);
    // This test has to come before the inversion: at an exact tangency C is zero, which makes the
    // last Jacobian row zero and the matrix singular.
    if (std::fabs(D.x) <= 1e-6 && std::fabs(D.y) <= 1e-6 && std::fabs(D.z) <= 1e-6 && Sine(r1.N, r2.N) <= 1e-6)
      return;
    const V3 dC[4] = {Cross(r1.Nu, r2.N), Cross(r1.Nv, r2.N), Cross(r1.N, r2.Nu), Cross(r1.N, r2.Nv)};
    const V3 col[4] = {Load(E1 + kPu), Load(E1 + kPv), -1.0 * Load(E2 + kPu), -1.0 * Load(E2 + kPv)};
    // Column-major 4 x 4 Jacobian of (P1 - P2, |C|^2).
    float J[16];
    for (int j = 0; j < 4; ++j) {
      J[4 * j + 0] = static_cast<float>(col[j].x);
      J[4 * j + 1] = static_cast<float>(col[j].y);
      J[4 * j + 2] = static_cast<float>(col[j].z);
      // Chain rule for the fourth equation: the derivative of C.C along a parameter is 2 C.dC,
      // with dC taken from the one normal that depends on that parameter.
      J[4 * j + 3] = static_cast<float>(2.0 * Dot(C, dC[j]));
    }
    const int32_t order = 4;
    const float tol = 1e-6f;
    int32_t status = 0;
    MATRIX_INVERT(J, &order, &tol, &status);
    if (status != 0) return;
    const double f[4] = {D.x, D.y, D.z, Dot(C, C)};
    double c[4];
    bool small = true;
    for (int i = 0; i < 4; ++i) {
      c[i] = 0.0;
      // J holds the inverse by now, still column by column, so J[4 * j + i] is row i, column j and
      // the sum is the Newton correction -J^-1 f.
      for (int j = 0; j < 4; ++j) c[i] -= J[4 * j + i] * f[j];
      small = small && std::fabs(c[i]) <= 1e-6;
    }
    if (small) return;
    for (int i = 0; i < 4; ++i) *par[i] = Clamp01(static_cast<float>(*par[i] + c[i]));
  }
}

// Follows the iso-line from s while it lies on the other surface and appends seeds for the start
// and end of the run. On entry a and b must be the projection that belongs to s; on return they
// belong to the last seed recorded.
void SSI_ISO_LINE_CONTACT_RUN(const int32_t* surface1, const int32_t* surface2, const int32_t* lineSurface,
                              const int32_t* direction, const float* t, const int32_t* room, float* s, float* a,
                              float* b, float* seeds, int32_t* count, int32_t* tangency) {
  const int L = *lineSurface, d = *direction;
  const int32_t* line = L == 1 ? surface1 : surface2;
  const int32_t* other = L == 1 ? surface2 : surface1;
  const SgmTracingWords& w = SgmTracingWordsGet();
  const int64_t grid = L == 1 ? w.SSI_GRID_2 : w.SSI_GRID_1;
  const float tol = Tol();
  float pa = *a, pb = *b, ka = *a, kb = *b;
  auto inContact = [&](float at) {
    float u, v, E[21] = {}, res[12] = {};
    LineParams(d, *t, at, &u, &v);
    Eval(line, u, v, 0, E);
    // pa and pb go in as well as out, so each probe begins at the foot left by the previous one.
    // That carried state is what keep and restore save and bring back.
    SRF_PROJECT_POINT_R_2(E, other, &grid, &pa, &pb, res);
    float Q[21] = {};
    Eval(other, pa, pb, 0, Q);
    return Len(Load(Q) - Load(E)) <= 0.1 * tol;
  };
  auto record = [&](float at) {
    float* seed = seeds + 4 * *count;
    const int fixed = FixedSlot(L, d);
    // The running parameter takes the other slot of the line surface's pair: for L = 2, d = 1 the
    // fixed value goes to slot 2, the running one to slot 3, and the projection fills slots 0 and
    // 1.
    const int running = 2 * (L - 1) + (2 - d);
    const int o = L == 1 ? 2 : 0;
    seed[fixed] = *t, seed[running] = at, seed[o] = pa, seed[o + 1] = pb;
    float E1[21] = {}, E2[21] = {};
    Eval(surface1, seed[0], seed[1], 1, E1);
    Eval(surface2, seed[2], seed[3], 1, E2);
    // A sine of 0.05 corresponds to about 2.9 degrees between the normals; the plane version below
    // uses 0.02, about 1.1 degrees.
    tangency[*count] = Sine(Load(E1 + kN), Load(E2 + kN)) <= 0.05 ? 1 : 0;
    ++*count;
    *a = pa, *b = pb;
  };
  int32_t appended = 0;
  *s = ContactRun(
      *s, *room, &appended, inContact, record, [&] { ka = pa, kb = pb; }, [&] { pa = ka, pb = kb; });
}

void SPI_ISO_LINE_CONTACT_RUN(const float* plane, const int32_t* surface, const int32_t* direction,
                              const float* t, const int32_t* room, float* s, float* seeds, int32_t* count,
                              int32_t* tangency) {
  const int d = *direction;
  const float tol = Tol();
  auto inContact = [&](float at) {
    float u, v, E[21] = {};
    LineParams(d, *t, at, &u, &v);
    Eval(surface, u, v, 0, E);
    return std::fabs(Dot(Load(plane), Load(E)) - plane[3]) <= 0.1 * tol;
  };
  auto record = [&](float at) {
    float* seed = seeds + 2 * *count;
    LineParams(d, *t, at, &seed[0], &seed[1]);
    float E[21] = {};
    Eval(surface, seed[0], seed[1], 1, E);
    tangency[*count] = Sine(Load(E + kN), Load(plane)) <= 0.02 ? 1 : 0;
    ++*count;
  };
  // The plane test depends on s alone and carries no projection from probe to probe, so there is
  // nothing to keep or restore.
  int32_t appended = 0;
  *s = ContactRun(*s, *room, &appended, inContact, record, [] {}, [] {});
}

void SSI_ISO_LINE_CROSSING_REFINE(const int32_t* surface1, const int32_t* surface2, const int32_t* lineSurface,
                                  const int32_t* direction, const float* t, const float* s0, const float* s1,
                                  const float* d0, const float* d1, float* a, float* b, float* s, int32_t* found) {
  const int L = *lineSurface, d = *direction;
  const int32_t* line = L == 1 ? surface1 : surface2;
  const int32_t* other = L == 1 ? surface2 : surface1;
  const SgmTracingWords& w = SgmTracingWordsGet();
  const int64_t grid = L == 1 ? w.SSI_GRID_2 : w.SSI_GRID_1;
  const float tol = Tol();
  *found = 0;
  auto attempt = [&](float x) {
    float pa = -1.0f, pb = -1.0f;
    for (int iter = 0; iter < 10; ++iter) {
      float u, v, E[21] = {}, Q[21] = {};
      LineParams(d, *t, x, &u, &v);
      Eval(line, u, v, 1, E);
      const V3 P = Load(E + kP), T = Load(E + (d == 1 ? kPv : kPu));
      // The projection is made once per start; afterwards Newton carries pa and pb along together
      // with x.
      if (iter == 0) {
        float res[12] = {};
        pa = -1.0f, pb = -1.0f;
        SRF_PROJECT_POINT_R_2(E, other, &grid, &pa, &pb, res);
      }
      Eval(other, pa, pb, 1, Q);
      // Linearising both sides gives T ds - Qu da - Qv db = R, where R runs from the line point to
      // the surface point. This fixes the columns and signs used in the three solves.
      const V3 R = Load(Q + kP) - P, Qu = Load(Q + kPu), Qv = Load(Q + kPv);
      if (Len(R) <= tol) {
        *s = x, *a = pa, *b = pb;
        return true;
      }
      double c[3] = {0, 0, 0};
      bool solved;
      // Where Qu vanishes, as at a pole, a has no influence and its column would make the system
      // singular. The substitute column keeps it solvable, and its coefficient is then discarded.
      if (Len(Qu) <= tol) {
        // da held at 0: its column replaced by a direction across T and Qv.
        solved = Solve3(T, Cross(T, Qv), -1.0 * Qv, R, 0.0, c);
        c[1] = 0.0;
      } else if (Len(Qv) <= tol) {
        solved = Solve3(T, -1.0 * Qu, Cross(T, Qu), R, 0.0, c);
        c[2] = 0.0;
      } else {
        solved = Solve3(T, -1.0 * Qu, -1.0 * Qv, R, 1e-20, c);
      }
      float nx = x, na, nb;
      if (!solved) {
        // Without a solution x moves halfway to the end of the interval that the residual points
        // to along the line's tangent, and a and b stay. Such a round uses up two of the ten
        // iterations.
        nx = Dot(R, T) > 0.0 ? x + 0.5f * (*s1 - x) : x + 0.5f * (*s0 - x);
        na = pa, nb = pb;
        ++iter;
      } else {
        na = Clamp01(static_cast<float>(pa + c[1]));
        nb = Clamp01(static_cast<float>(pb + c[2]));
        nx = static_cast<float>(x + c[0]);
        nx = nx < *s0 ? *s0 : (nx > *s1 ? *s1 : nx);
      }
      const double change = std::sqrt((nx - x) * (nx - x) + (na - pa) * (na - pa) + (nb - pb) * (nb - pb));
      x = nx, pa = na, pb = nb;
      // A start that hardly moves any more while the gap is still above the tolerance is given up,
      // so that the next restart gets its turn. The first solved round is exempt.
      if (iter >= 1 && change <= 1e-6) return false;
    }
    return false;
  };
  if (CrossingStarts(*s0, *s1, *d0, *d1, attempt)) *found = 1;
}

void SPI_ISO_LINE_CROSSING_REFINE(const float* plane, const int32_t* surface, const int32_t* direction,
                                  const float* t, const float* s0, const float* s1, const float* d0,
                                  const float* d1, float* s, int32_t* found) {
  const int d = *direction;
  const float tol = Tol();
  *found = 0;
  auto attempt = [&](float x) {
    for (int iter = 0; iter <= 20; ++iter) {
      float u, v, E[21] = {};
      LineParams(d, *t, x, &u, &v);
      Eval(surface, u, v, 1, E);
      const V3 P = Load(E + kP), T = Load(E + (d == 1 ? kPv : kPu));
      const V3 D = P - Foot(plane, P);
      // The iteration runs on the squared distance, whose Newton step covers half the way on a
      // straight line. With the root at 0.2 and x = 0.4 it is 0.04 / 0.4 = 0.1, so x goes to 0.3
      // and then 0.25. This is why up to 20 steps are allowed.
      const double wv = Dot(D, D), wd = 2.0 * Dot(D, T);
      if (wv <= 0.01 * tol * tol || std::fabs(wd) < 1e-4 * tol * tol) {
        *s = x;
        return true;
      }
      // Leaves before a last step whose result would no longer be tested.
      if (iter == 20) break;
      float nx = static_cast<float>(x - wv / wd);
      x = nx < *s0 ? *s0 : (nx > *s1 ? *s1 : nx);
    }
    return false;
  };
  if (CrossingStarts(*s0, *s1, *d0, *d1, attempt)) *found = 1;
}

void SSI_TRACE_POINT_STORE(const float* E1, const float* E2, const float* point, float* out,
                           const int32_t* capacity, const int32_t* form, const int32_t* width, int32_t* count,
                           int32_t* overflow) {
  const V3 P1 = Load(E1 + kP), P2 = Load(E2 + kP);
  // A point where the surfaces are more than ten tolerances apart is skipped without raising
  // overflow, so the caller can't assume that count grew.
  if (Len(P1 - P2) > 10.0 * Tol()) return;
  const float* last = *count > 0 ? out + (*count - 1) * *width : nullptr;
  if (last) {
    double d1, d2;
    // Form 1 compares parameters, skipping the rate words 2, 3, 6 and 7 of the point. The other
    // forms compare the stored midpoint with both surface points, and a duplicate needs both
    // within 1e-6.
    if (*form == 1) {
      d1 = std::hypot(last[0] - point[0], last[1] - point[1]);
      d2 = std::hypot(last[2] - point[4], last[3] - point[5]);
    } else {
      d1 = Len(Load(last) - P1);
      d2 = Len(Load(last) - P2);
    }
    if (d1 <= 1e-6 && d2 <= 1e-6) return;
  }
  if (*count + 1 > *capacity) {
    *overflow = 1;
    *count = *capacity;
    return;
  }
  float* rec = out + *count * *width;
  ++*count;
  if (*form == 1) {
    rec[0] = point[0], rec[1] = point[1], rec[2] = point[4], rec[3] = point[5];
    return;
  }
  // Each surface maps its own parameter rates to a tangent of the same curve, so the two are
  // averaged, as the two positions are. Form 3 writes words 6 to 11 as well and therefore needs a
  // width of at least 12.
  const V3 T = 0.5 * (point[2] * Load(E1 + kPu) + point[3] * Load(E1 + kPv) + point[6] * Load(E2 + kPu) +
                      point[7] * Load(E2 + kPv));
  Put(rec, 0.5 * (P1 + P2));
  Put(rec + 3, StoredTangent(T, last));
  if (*form == 3) {
    Put(rec + 6, Unit(Load(E1 + kN)));
    Put(rec + 9, Unit(Load(E2 + kN)));
  }
}

void SPI_TRACE_POINT_STORE(const float* E, const float* foot, const float* point, float* out,
                           const int32_t* capacity, const int32_t* form, const int32_t* width, int32_t* count,
                           int32_t* overflow) {
  const V3 P = Load(E + kP), F = Load(foot);
  const bool params = *form == 1 || *form == 4;
  const float* last = *count > 0 ? out + (*count - 1) * *width : nullptr;
  if (last) {
    const double d = params ? std::hypot(last[0] - point[0], last[1] - point[1]) : Len(Load(last) - P);
    if (d <= 1e-6) return;
  }
  // The first two points are exempt from the distance check; from the third on, a point more than
  // ten tolerances off the plane is left out.
  if (*count >= 2 && Len(P - F) > 10.0 * Tol()) return;
  if (*count + 1 > *capacity) {
    *overflow = 1;
    return;
  }
  float* rec = out + *count * *width;
  ++*count;
  if (*form == 1) {
    rec[0] = point[0], rec[1] = point[1];
    return;
  }
  if (*form == 4) {
    // Form 4 lays the parameter point and its rates out as two space vectors with z = 0, so a
    // record takes six words.
    rec[0] = point[0], rec[1] = point[1], rec[2] = 0.0f, rec[3] = point[2], rec[4] = point[3], rec[5] = 0.0f;
    return;
  }
  const V3 T = point[2] * Load(E + kPu) + point[3] * Load(E + kPv);
  Put(rec, 0.5 * (P + F));
  Put(rec + 3, StoredTangent(T, last));
  if (*form == 3) Put(rec + 6, Unit(Load(E + kN)));
}

void SSI_TRACE_BRANCH(const int32_t* surface1, const int32_t* surface2, const int32_t* n, int32_t* k,
                      float* seeds, int32_t* used, int32_t* tangency, const float* sense, const int32_t* capacity,
                      const int32_t* form, const int32_t* width, float* out, int32_t* count, int32_t* closed) {
  (void)tangency;
  float E1[21] = {}, E2[21] = {};
  BranchOps ops;
  ops.planes = 2;
  // Refills the records that direction, rates, step and store capture by reference, at level 3 so
  // that second derivatives are there for the direction and step routines.
  ops.evaluate = [&](float* p) {
    Eval(surface1, p[0], p[1], 3, E1);
    Eval(surface2, p[4], p[5], 3, E2);
  };
  ops.direction = [&] { return Cross(Load(E1 + kN), Load(E2 + kN)); };
  ops.rates = [&](float* p, const float* sg, int32_t* edge, int32_t* tan) {
    SSI_TRACE_DIRECTION(p, E1, E2, sg, edge, tan);
  };
  ops.step = [&](float* p, int32_t* cl, int32_t* edge, int32_t* end) {
    SSI_TRACE_STEP(surface1, surface2, p, E1, E2, n, k, seeds, used, cl, edge, end);
  };
  ops.refine = [&](float* p) { SSI_TANGENT_POINT_REFINE(surface1, surface2, &p[0], &p[1], &p[4], &p[5]); };
  ops.seamSwap = [&](float* p, int32_t* edge) { SSI_SEAM_START_SWAP(n, seeds, p, k, used, edge); };
  ops.seamTwins = [&](const float* p) {
    const SgmTracingWords& w = SgmTracingWordsGet();
    const int32_t closedPar[4] = {w.SSI_CLOSED_U1, w.SSI_CLOSED_V1, w.SSI_CLOSED_U2, w.SSI_CLOSED_V2};
    for (int i = 0; i < 4; ++i) {
      if (!closedPar[i]) continue;
      const float x = p[ParWord(i)];
      // The start lies on a seam and the branch runs along it when its rate across is under a
      // tenth of the other: at u1 = 0.0005 with rates 0.02 and 0.5, 0.2 is below 0.5 and the twin
      // gets marked.
      if ((x < 0.001f || x > 0.999f) && 10.0f * std::fabs(p[RateWord(i)]) < std::fabs(p[RateWord(i ^ 1)]))
        SSI_MARK_SEAM_TWIN(k, n, seeds, used);
    }
  };
  const int32_t room = *capacity;
  ops.store = [&](const float* p, int32_t* overflow) {
    SSI_TRACE_POINT_STORE(E1, E2, p, out, &room, form, width, count, overflow);
  };
  Branch(ops, n, k, seeds, used, sense, out, width, count, closed);
}

void SPI_TRACE_BRANCH(const float* plane, const int32_t* surface, const int32_t* n, int32_t* k, float* seeds,
                      int32_t* used, int32_t* tangency, const float* sense, const int32_t* capacity,
                      const int32_t* form, const int32_t* width, float* out, int32_t* count, int32_t* closed) {
  (void)tangency;
  float E[21] = {}, record[6] = {};
  BranchOps ops;
  ops.planes = 1;
  ops.evaluate = [&](float* p) {
    Eval(surface, p[0], p[1], 3, E);
    // The record pairs the foot in words 0 to 2 with the plane normal in words 3 to 5. It must
    // follow each evaluation, as the store averages the foot with the surface point.
    Put(record, Foot(plane, Load(E + kP)));
    record[3] = plane[0], record[4] = plane[1], record[5] = plane[2];
  };
  ops.direction = [&] { return Cross(Load(E + kN), Load(plane)); };
  ops.rates = [&](float* p, const float* sg, int32_t* edge, int32_t* tan) {
    SPI_TRACE_DIRECTION(p, E, record, sg, edge, tan);
  };
  ops.step = [&](float* p, int32_t* cl, int32_t* edge, int32_t* end) {
    SPI_TRACE_STEP(plane, surface, p, E, record, n, k, seeds, used, cl, edge, end);
  };
  ops.refine = [&](float* p) { SPI_TANGENT_POINT(plane, surface, &p[0], &p[1]); };
  ops.seamSwap = [&](float* p, int32_t* edge) { SPI_SEAM_START_SWAP(n, seeds, p, k, used, edge); };
  ops.seamTwins = [&](const float* p) {
    const SgmTracingWords& w = SgmTracingWordsGet();
    // Branch calls this when at least one parameter is closed, so if u is not, v must be.
    const int i = w.SPI_CLOSED_U ? 0 : 1;
    const float x = p[i];
    if ((x < 0.001f || x > 0.999f) && 10.0f * std::fabs(p[2 + i]) < std::fabs(p[2 + (i ^ 1)]))
      SPI_MARK_SEAM_TWIN(k, n, seeds, used);
  };
  const int32_t room = *capacity;
  ops.store = [&](const float* p, int32_t* overflow) {
    SPI_TRACE_POINT_STORE(E, record, p, out, &room, form, width, count, overflow);
  };
  Branch(ops, n, k, seeds, used, sense, out, width, count, closed);
}

} // extern "C"
