// Inside test of a parameter point against a face's trimming loops: decided
// locally from the nearest boundary point and the boundary's direction there,
// and by crossing parity along iso-lines where that picture is ambiguous.
#include <algorithm>
#include <cmath>

#include "sgm/db/kernel_blob_access.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/project/face_orientation.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Length of one segment record; both the walk over the loops and the address of a segment within
// its loop are stepped with it.
constexpr int32_t kSegWords = 12;
constexpr int32_t kInside = 0;
constexpr int32_t kOnBoundary = -10;
constexpr int32_t kOutside = -20;
constexpr int32_t kNoLoopData = 1;
constexpr int32_t kMaxCrossings = 1000;

// The crossings of one line: selector s (1 u = value, 2 v = value).
using Crossings = void (*)(const int32_t* loops, int32_t s, double value, const int64_t* bounds, int32_t* n,
                           double* x, int32_t* status);

void PlainCrossings(const int32_t* loops, int32_t s, double value, const int64_t*, int32_t* n, double* x,
                    int32_t* status) {
  const double tol = 0.005;
  const int32_t cap = kMaxCrossings;
  TRIM_ISO_LINE_CROSSINGS(loops, &s, &value, &tol, &cap, n, x, status);
}

// Has the same signature as PlainCrossings, which ignores bounds, so Classify can run with either
// one.
void BoundedCrossings(const int32_t* loops, int32_t s, double value, const int64_t* bounds, int32_t* n, double* x,
                      int32_t* status) {
  const double tol = 0.005;
  const int32_t cap = kMaxCrossings;
  TRIM_ISO_LINE_CROSSINGS_2(loops, &s, &value, &tol, &cap, bounds, n, x, status);
}

// Decided means status already holds the answer, outside included, because Classify presets it.
// Other means this line settled nothing and the other direction is to be tried.
enum class Line { None, Decided, Other };

// Crossings x (ascending) against the point's coordinate w along the line.
Line Evaluate(const double* x, int32_t n, double w, double tol, int32_t* status) {
  if (n == 0) return Line::Decided; // outside
  int32_t k = 0;
  for (int32_t i = 1; i <= n; ++i) {
    if (std::fabs(w - x[i - 1]) <= tol) {
      *status = kOnBoundary;
      return Line::Decided;
    }
    // k becomes the 1-based number of the first crossing beyond the point, so k - 1 crossings lie
    // before it. Stopping here relies on the ascending order.
    if (x[i - 1] - tol > w) {
      k = i;
      break;
    }
  }
  if (k == 0) return Line::Decided; // every crossing lies before the point
  // An even k means an odd number of crossings before the point, hence inside: crossings 0.2 and
  // 0.8 with w = 0.5 give k = 2. With w = 0.1, k is 1 and the other direction is asked as well.
  if (k % 2 == 0) {
    *status = kInside;
    return Line::Decided;
  }
  return Line::Other;
}

void Classify(const int32_t* loops, double u, double v, const int64_t* bounds, Crossings crossings,
              int32_t* status) {
  u = std::clamp(u, 0.0, 1.0);
  v = std::clamp(v, 0.0, 1.0);
  double bu = 0, bv = 0, t = 0;
  int32_t loop = 0, seg = 0;
  TRIM_NEAREST_BOUNDARY(loops, &u, &v, &bu, &bv, &t, &loop, &seg);
  const double a = BlobReal(loops, 2), b = BlobReal(loops, 3), c = BlobReal(loops, 4), d = BlobReal(loops, 5);
  const double R1 = b - a, R2 = d - c;
  const double U = a + u * R1, V = c + v * R2;
  const double E1 = std::fabs(a + bu * R1 - U), E2 = std::fabs(c + bv * R2 - V);
  if (E1 <= 5e-5 * R1 && E2 <= 5e-5 * R2) {
    *status = kOnBoundary;
    return;
  }
  *status = kOutside;
  const double hi = 0.9995f;
  // A line of constant u is preferred when the gap to the nearest boundary point is larger in v,
  // since it then runs towards that point. It is passed over when the u gap is tiny and u lies at
  // an edge of the unit square.
  bool lineU = E2 >= E1 && (E1 >= 5e-5 || (5e-5 < u && u <= hi));
  double x[kMaxCrossings];
  for (int32_t attempts = 0;;) {
    if (!lineU && E2 < 5e-5 && (v <= 5e-5 || v > hi)) {
      lineU = true; // a v line along the square's edge decides nothing
      continue;
    }
    // At most two lines are counted; the third pass leaves the preset kOutside. The switch above
    // does not use up an attempt.
    if (++attempts == 3) return;
    const int32_t s = lineU ? 1 : 2;
    const double value = lineU ? U : V, w = lineU ? V : U;
    const double tol = lineU ? 5e-5 * R2 : 5e-5 * R1;
    int32_t n = 0, st = 0;
    crossings(loops, s, value, bounds, &n, x, &st);
    // A line that reports a positive status is moved by 2 * tol and counted once more, downwards
    // where the step would pass 1: value 1 with tol 5e-5 becomes 0.9999.
    if (st > 0) {
      const double moved = value + 2 * tol > 1 ? value - 2 * tol : value + 2 * tol;
      crossings(loops, s, moved, bounds, &n, x, &st);
    }
    if (st <= 0 && Evaluate(x, n, w, tol, status) == Line::Decided) return;
    lineU = !lineU;
  }
}

// Side value of D against the tangent (tu, tv): positive on the left.
double Side(double tu, double tv, double du, double dv) { return tv * du - tu * dv; }

void Inside(const int32_t* blob, double u, double v, int32_t* status) {
  u = std::clamp(u, 0.0, 1.0);
  v = std::clamp(v, 0.0, 1.0);
  int32_t index = 0;
  if (SgmBlobGetLoopDataIndex(blob, &index) != 0 || index < 1) {
    *status = kNoLoopData;
    return;
  }
  const int32_t* loops = blob + index - 1;
  const int32_t nLoops = loops[0];
  if (nLoops <= 0) {
    *status = kNoLoopData;
    return;
  }
  double pu = 0, pv = 0;
  FaceToParent(blob[4], u, v, &pu, &pv);
  const double w18 = BlobReal(blob, 18), w19 = BlobReal(blob, 19), w20 = BlobReal(blob, 20),
               w21 = BlobReal(blob, 21);
  // Scales the parent's fraction to the range in the blob: pu = 0.25 on a range from 2 to 6 gives
  // U = 3.
  double U = w18 + pu * (w19 - w18), V = w20 + pv * (w21 - w20);
  double bu = 0, bv = 0, t = 0;
  int32_t k = 0, s = 0;
  TRIM_NEAREST_BOUNDARY(loops, &U, &V, &bu, &bv, &t, &k, &s);
  const float ra = BlobReal(loops, 3) - BlobReal(loops, 2), rc = BlobReal(loops, 5) - BlobReal(loops, 4);
  const float tol = 5e-5f * std::max(ra, rc);
  const float Du = static_cast<float>(bu - U), Dv = static_cast<float>(bv - V);
  if (std::sqrt(Du * Du + Dv * Dv) <= tol) {
    *status = kOnBoundary;
    return;
  }
  if (k < 1 || k > nLoops) { // no segment near enough: count crossings
    TRIM_UV_CLASSIFY(loops, &U, &V, status);
    return;
  }
  int32_t w = 6;
  // Skips the loops before the k-th, each taking one count word plus its segments: a first loop of
  // 4 segments moves w from 6 to 6 + 1 + 48 = 55.
  for (int32_t i = 1; i < k; ++i) w += 1 + kSegWords * loops[w];
  const int32_t count = loops[w];
  const auto seg = [&](int32_t j) { return BlobReals(loops, w + 1 + kSegWords * (j - 1)); };
  // Neighbours wrap around within the loop, so the last segment is followed by the first.
  const int32_t next = s == count ? 1 : s + 1, prev = s == 1 ? count : s - 1;
  const int32_t two = 2, order = 1;
  double e[4];
  HERMITE_EVAL(&two, seg(s), &t, &order, e);
  // D runs from the point to the boundary. With tangent (1, 0) and the point above it, D = (0, -1)
  // gives +1, so inside is to the left of the loop's direction.
  double A = Side(e[2], e[3], Du, Dv);
  const auto ends = [&](const float* other, int word, bool atStart) {
    const double A2 = Side(other[word], other[word + 4], Du, Dv);
    // At a corner the two tangents can put the point on opposite sides, and then the crossings
    // must decide. At a segment's start a small positive product counts as ambiguous too: 0.006 *
    // 0.006 = 3.6e-5 is below a tol of 5e-5.
    if (std::fabs(A2) > tol && std::fabs(A) > tol && (atStart ? A * A2 < tol : A * A2 < 0)) return true;
    // When this segment's tangent gives no clear side but the neighbour's does, the neighbour's
    // value replaces A for the test after the corner check.
    if (std::fabs(A2) > tol && std::fabs(A) <= tol) A = A2;
    return false;
  };
  if ((t > 0.9999f && ends(seg(next), 2, false)) || (t < 0.0001f && ends(seg(prev), 3, true))) {
    TRIM_UV_CLASSIFY(loops, &U, &V, status);
    return;
  }
  if (std::fabs(A) > 0.05 * tol) {
    *status = A > 0 ? kInside : kOutside;
    return;
  }
  // In line with the boundary: the neighbouring segment decides.
  const double probeT = t > 0.5 ? 0.01 : static_cast<double>(0.99f);
  const double limit = t > 0.5 ? tol : 0.05 * tol;
  double pe[4];
  HERMITE_EVAL(&two, seg(t > 0.5 ? next : prev), &probeT, &order, pe);
  const float Uf = static_cast<float>(U), Vf = static_cast<float>(V);
  // The same formula as Side, taken from the point to the probe on the neighbour, so the sign
  // reads the same way.
  const double A3 = (pe[0] - Uf) * pe[3] - (pe[1] - Vf) * pe[2];
  if (std::fabs(A3) <= limit) {
    TRIM_UV_CLASSIFY(loops, &U, &V, status);
    return;
  }
  *status = A3 > 0 ? kInside : kOutside;
}

} // namespace

extern "C" {

void TRIM_UV_INSIDE(const int32_t* blob, const float* u, const float* v, int32_t* status) {
  Inside(blob, *u, *v, status);
}

void TRIM_UV_INSIDE_X(const int32_t* blob, const double* u, const double* v, int32_t* status) {
  Inside(blob, *u, *v, status);
}

// Takes the loop data itself rather than a blob, so kNoLoopData is not among its results.
void TRIM_UV_CLASSIFY(const int32_t* loops, const double* u, const double* v, int32_t* status) {
  Classify(loops, *u, *v, nullptr, PlainCrossings, status);
}

void TRIM_UV_CLASSIFY_X(const int32_t* loops, const double* u, const double* v, const int64_t* bounds,
                        int32_t* status) {
  Classify(loops, *u, *v, bounds, BoundedCrossings, status);
}

} // extern "C"
