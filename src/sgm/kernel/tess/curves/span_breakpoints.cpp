// The span of a curve lying on a tessellated surface: started from the uv
// curve's own breakpoints inside the span, then refined interval by interval
// at the middle, by moving a neighbour or inserting a point, until every
// interval is within the tolerance or the output is full.
#include <algorithm>
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/curves/span_walk.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/array_ops.h"

namespace tess {

namespace {

constexpr float kZero = 1e-20f;

inline float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct Point {
  float p[3], d[3], uv[2];
};

// s of b on the chord a..c and the deviation there; 0 for a chord of no length.
float ChordDeviation(const float* a, const float* b, const float* c, float guard) {
  const float e[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const float L2 = Dot(e, e);
  if (!(L2 > kZero)) return 0.0f;
  const float f[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  return ParabolaDeviation(a, b, c, Dot(f, e) / L2, guard);
}

void Unit(const float* d, float* t) {
  const float len = std::max(std::sqrt(Dot(d, d)), kZero);
  for (int i = 0; i < 3; ++i) t[i] = d[i] / len;
}

class Refinement {
public:
  Refinement(float tol, const SpanSource& source, int32_t maxcount, const SpanOutput& out, float* list)
      : tol_(tol), source_(source), max_(maxcount), out_(out), list_(list) {}

  // The first pass over the n list values; false when an evaluation failed or
  // the output filled, count then final.
  bool firstPass(int32_t n) {
    float Pprev[3] = {}, Tprev[3] = {}, P0[3] = {}, T0[3] = {};
    for (int32_t i = 0; i < n; ++i) {
      Point q;
      if (!source_(list_[i], q.p, q.d, q.uv)) return false;
      float T1[3];
      Unit(q.d, T1);
      if (count_ >= 2 && tol_ >= ChordDeviation(Pprev, P0, q.p, 1e-5f)) {
        std::copy(Pprev, Pprev + 3, P0);
        std::copy(Tprev, Tprev + 3, T0);
        --count_;
      }
      if (count_ == max_) return false;
      out_.write(count_, q.p, T1, list_[i], q.uv);
      list_[count_] = list_[i];
      ++count_;
      std::copy(P0, P0 + 3, Pprev);
      std::copy(T0, T0 + 3, Tprev);
      std::copy(q.p, q.p + 3, P0);
      std::copy(T1, T1 + 3, T0);
    }
    return true;
  }

  // Sweeps while they insert; false when an evaluation failed.
  bool sweeps() {
    int32_t first = 0;
    for (;;) {
      bool inserted = false;
      int32_t i = first;
      Point A;
      if (!source_(list_[i], A.p, A.d, A.uv)) return false;
      while (i <= count_ - 2) {
        Point B;
        if (!source_(list_[i + 1], B.p, B.d, B.uv)) return false;
        const float e[3] = {B.p[0] - A.p[0], B.p[1] - A.p[1], B.p[2] - A.p[2]};
        const float L2 = Dot(e, e);
        if (L2 <= kZero) {
          ++i;
          A = B;
          continue;
        }
        float tm = (list_[i] + list_[i + 1]) / 2.0f;
        Point M;
        if (!source_(tm, M.p, M.d, M.uv)) return false;
        float s = along(A.p, M.p, e, L2);
        if (s > 0.75f || s < 0.25f) {
          tm = s > 0.75f ? list_[i] * (1.0f - 0.25f / s) + list_[i + 1] * (0.25f / s)
                         : list_[i + 1] * (1.0f - 0.25f / (1.0f - s)) + list_[i] * (0.25f / (1.0f - s));
          if (!source_(tm, M.p, M.d, M.uv)) return false;
          s = along(A.p, M.p, e, L2);
        }
        if (ParabolaDeviation(A.p, M.p, B.p, s, kZero) < tol_) {
          ++i;
          A = B;
          continue;
        }
        if (count_ == max_) return true;
        float TM[3];
        Unit(M.d, TM);
        if (i >= 1) {
          Point Z;
          if (!source_(list_[i - 1], Z.p, Z.d, Z.uv)) return false;
          if (moveTo(Z.p, A.p, M.p, i, tm, M, TM)) {
            ++i;
            A = B;
            continue;
          }
        }
        if (i < count_ - 2) {
          Point C;
          if (!source_(list_[i + 2], C.p, C.d, C.uv)) return false;
          if (moveTo(M.p, B.p, C.p, i + 1, tm, M, TM)) {
            i += 2;
            A = C;
            continue;
          }
        }
        out_.shiftUp(i + 1, count_);
        utlcopywords(list_ + i + 1, list_ + i + 2, count_ - i - 1);
        list_[i + 1] = tm;
        out_.write(i + 1, M.p, TM, tm, M.uv);
        ++count_;
        if (!inserted) {
          first = i;
          inserted = true;
        }
        i += 2;
        A = B;
        if (count_ == max_) return true;
      }
      if (!inserted || count_ >= max_) return true;
    }
  }

  int32_t count() const { return count_; }

private:
  static float along(const float* a, const float* m, const float* e, float L2) {
    const float f[3] = {m[0] - a[0], m[1] - a[1], m[2] - a[2]};
    return Dot(f, e) / L2;
  }

  // Point slot moves to tm when the point it stands for lies on the chord of
  // its neighbours a and c within the tolerance.
  bool moveTo(const float* a, const float* b, const float* c, int32_t slot, float tm, const Point& M,
              const float* TM) {
    const float f[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    if (!(Dot(f, f) > kZero) || !(ChordDeviation(a, b, c, kZero) < tol_)) return false;
    list_[slot] = tm;
    out_.write(slot, M.p, TM, tm, M.uv);
    return true;
  }

  float tol_;
  const SpanSource& source_;
  int32_t max_;
  const SpanOutput& out_;
  float* list_;
  int32_t count_ = 0;
};

} // namespace

int32_t SpanFromBreakpoints(float t0, float t1, float tol, const SpanSource& source, int32_t maxcount,
                            const SpanOutput& out, int32_t m, const float* breaks, float lo, float hi,
                            int32_t reverse) {
  int32_t n = m + 1;
  const int32_t words = std::max({n, maxcount, 2});
  const int32_t noZero = 0;
  int64_t index = 0;
  if (m < 0 || MEM_ALLOC_WORDS(&words, &noZero, &index) != 0) return 0;
  float* list = PoolFloats(index);
  utlcopywords(breaks, list, n);
  const int32_t forward = 0;
  PARAM_RESCALE(&n, list, &lo, &hi, &reverse);
  PARAM_RESCALE(&n, list, &t0, &t1, &forward);
  // A record that leaves fewer than two values is walked as its two ends.
  n = std::max(n, 2);
  list[0] = t0;
  list[n - 1] = t1;
  for (int32_t i = 1; i < n - 1; ++i) list[i] = t0 + (t1 - t0) * list[i];

  Refinement r(tol, source, maxcount, out, list);
  int32_t count;
  if (!r.firstPass(n)) {
    count = SpanFinish(r.count(), maxcount, out);
  } else if (!r.sweeps()) {
    count = SpanFinish(r.count(), maxcount, out);
  } else {
    count = r.count();
  }
  MEM_FREE_WORDS(&index);
  return count;
}

} // namespace tess
