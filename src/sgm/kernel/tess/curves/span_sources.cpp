// Point and derivative of the span walk's three sources. Surface sources map
// t to (u, v), evaluate the surface with its first partials and form the
// curve derivative by the chain rule.
#include "sgm/kernel/tess/curves/span_sources.h"

#include <exception>

#include "sgm/db/float_eval.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace tess {

namespace {

// Turns a parameter t into a float point and its derivative with respect to t for the span walk.
// Each constructor decodes its input's offsets and flags once; the static eval gets the object
// back through SpanSource's context pointer, so the object and the data it points to must outlive
// the walk. A false return from a trial step ends SpanWalk with the points kept so far.
// CurveOnSurfaceSource may also edit its blob while it lives.
constexpr int32_t kCompositeTrimSurface = 1030, kNurb = 102;
// The type data of no NurbCurve: a dimension of 0, which no evaluator of
// spans serves.
constexpr int32_t kNoCurve[4] = {0, 0, 0, 0};

// P, Pu and Pv of the surface at (u, v); false on status 1.
bool SurfacePartials(const int32_t* surface, float u, float v, float* r) {
  const int32_t level = 1;
  int32_t status = 0;
  SgmEvalSurfaceFloat(surface, &u, &v, &level, r, &status);
  return status != 1;
}

// Pu sits in r[6..8] and Pv in r[9..11], so du = 2, dv = -1 gives 2 Pu - Pv.
void ChainRule(const float* r, float du, float dv, float* d) {
  for (int i = 0; i < 3; ++i) d[i] = r[6 + i] * du + r[9 + i] * dv;
}

} // namespace

// curve[5] counts words from 1, hence the - 1. Other curve types leave nurb_ null, which sends
// eval to SgmEvalCurveFloat.
CurveSource::CurveSource(const int32_t* curve)
    : curve_(curve), spans_(curve[0] == kNurb ? curve + curve[5] - 1 : kNoCurve), placement_(curve + 6) {
  if (curve[0] != kNurb) return;
  // The dispatcher's map of the normalised parameter onto the stored range.
  const float s0 = BlobReal(curve, 18), s1 = BlobReal(curve, 19);
  // A stored range 2..5 gives start 2 and rate 3; reversed, start 5 and rate -3, so t = 0.25 maps
  // to 4.25.
  scale_ = curve[4] == 0 ? static_cast<double>(s1 - s0) : static_cast<double>(s0 - s1);
  start_ = curve[4] == 0 ? s0 : s1;
  placed_ = curve[3] != 0;
  nurb_ = curve + curve[5] - 1;
}

bool CurveSource::eval(const void* context, float t, float* p, float* d, float*) {
  const auto* self = static_cast<const CurveSource*>(context);
  const int32_t level = 1;
  if (self->nurb_ != nullptr) {
    const double tm = self->start_ + self->scale_ * static_cast<double>(t);
    // What the evaluator leaves unwritten of the point and derivative reads
    // as zero, as from SgmEvalCurveFloat; plain stores, not a string store.
    double r[kCurveEvalDoubles];
#pragma GCC unroll 6
    for (int i = 0; i < 6; ++i) r[i] = 0;
    int32_t status = 0;
    if (self->spans_.serves()) {
      self->spans_.eval(tm, level, r);
    } else {
      try {
        CRV_EVAL_NURB(self->nurb_, &tm, &level, r, &status);
      } catch (const std::exception&) {
        // An exception becomes the same false as status 1, so the walk needs only one failure
        // path.
        return false;
      }
      if (status == 1) return false;
    }
    // The evaluator differentiates by the stored parameter; the rate converts that to t, and its
    // sign turns the tangent on a reversed curve.
    for (int i = 3; i < 6; ++i) r[i] *= self->scale_;
    if (self->placed_) {
      self->placement_.applyPoint(r);
      self->placement_.apply(r + 3);
    }
    for (int i = 0; i < 3; ++i) {
      p[i] = static_cast<float>(r[i]);
      d[i] = static_cast<float>(r[3 + i]);
    }
    return true;
  }
  float r[12];
  int32_t status = 0;
  SgmEvalCurveFloat(self->curve_, &t, &level, r, &status);
  if (status == 1) return false;
  for (int i = 0; i < 3; ++i) {
    p[i] = r[i];
    d[i] = r[3 + i];
  }
  return true;
}

SegmentSource::SegmentSource(const float* segment, const int32_t* surface, int32_t uclosed, int32_t vclosed,
                             int32_t extend)
    : seg_(segment), surface_(surface), uclosed_(uclosed), vclosed_(vclosed), extend_(extend) {
  // One flag serves both directions: a box bound above 1 in either closed direction sets it.
  shifted_ = (uclosed != 0 && (segment[8] > 1.0f || segment[9] > 1.0f)) ||
             (vclosed != 0 && (segment[10] > 1.0f || segment[11] > 1.0f));
}

bool SegmentSource::eval(const void* context, float t, float* p, float* d, float* uv) {
  const auto* self = static_cast<const SegmentSource*>(context);
  const double td = t;
  const int32_t rows = 2;
  double h[8];
  HERMITE_BASIS_DBL(&td, &rows, h);
  const float* w = self->seg_;
  // w[k] and w[k + 1] are the end values, w[k + 2] and w[k + 3] the end derivatives; u starts at
  // word 0, v at word 4.
  const auto cubic = [&](const double* b, int k) {
    return static_cast<float>(b[0] * w[k] + b[1] * w[k + 1] + b[2] * w[k + 2] + b[3] * w[k + 3]);
  };
  float u = cubic(h, 0), v = cubic(h, 4);
  const float du = cubic(h + 4, 0), dv = cubic(h + 4, 4);
  // With x = 1.2, a closed direction of a shifted segment gives 0.2; otherwise extend_ 0 holds it
  // at 1 and a nonzero extend_ keeps 1.2. Values below 1, negatives included, pass unchanged.
  const auto wrap = [&](float& x, int32_t closed) {
    if (x < 1.0f) return;
    if (closed != 0 && self->shifted_)
      x -= 1.0f;
    else if (self->extend_ == 0)
      x = 1.0f;
  };
  wrap(u, self->uclosed_);
  wrap(v, self->vclosed_);
  float r[12];
  if (!SurfacePartials(self->surface_, u, v, r)) return false;
  for (int i = 0; i < 3; ++i) p[i] = r[i];
  ChainRule(r, du, dv, d);
  uv[0] = u;
  uv[1] = v;
  return true;
}

// Both offsets count from 1, the second from the tail: curve[5] = 23 and curve[23] = 6 put the
// tail at word 22 and the surface at word 27.
CurveOnSurfaceSource::CurveOnSurfaceSource(int32_t* curve)
    : curve_(curve), tail_(curve + curve[5] - 1), surface_(curve + curve[5] - 1 + (curve[curve[5]] - 1)) {
  if (surface_[0] == kCompositeTrimSurface) {
    // This writes into the caller's blob, which must stay writable until the destructor puts the
    // word back.
    savedWord_ = surface_[4];
    surface_[4] = 0;
    restore_ = true;
  }
}

CurveOnSurfaceSource::~CurveOnSurfaceSource() {
  if (restore_) surface_[4] = savedWord_;
}

bool CurveOnSurfaceSource::eval(const void* context, float t, float* p, float* d, float* uv) {
  const auto* self = static_cast<const CurveOnSurfaceSource*>(context);
  const int32_t* tail = self->tail_;
  const bool reversed = self->curve_[4] != 0;
  const float tp = reversed ? 1.0f - t : t, sign = reversed ? -1.0f : 1.0f;
  float r[12];
  if (tail[0] == 1) {
    const float fixed = BlobReal(tail, 3);
    // tail[2] names the fixed coordinate: 1 holds u and differentiates along v, 2 the reverse.
    if (tail[2] == 1) {
      if (!SurfacePartials(self->surface_, fixed, tp, r)) return false;
      for (int i = 0; i < 3; ++i) d[i] = sign * r[9 + i];
      uv[0] = fixed;
      uv[1] = t;
    } else if (tail[2] == 2) {
      if (!SurfacePartials(self->surface_, tp, fixed, r)) return false;
      for (int i = 0; i < 3; ++i) d[i] = sign * r[6 + i];
      uv[0] = t;
      uv[1] = fixed;
    } else {
      return false;
    }
  } else if (tail[0] == 2) {
    const int32_t level = 1;
    float c[4];
    int32_t status = 0;
    PW_CUBIC_EVAL_R(tail, &tp, &level, c, &status);
    if (status == 1) return false;
    // Only the surface call sees wrapped values, 1.2 as 0.2 and -0.1 as 0.9; uv receives the
    // unwrapped pair, so it does not jump at the seam.
    const auto wrap = [](float x, int32_t closed) {
      if (closed != 1) return x;
      return x > 1.0f ? x - 1.0f : x < 0.0f ? x + 1.0f : x;
    };
    if (!SurfacePartials(self->surface_, wrap(c[0], self->surface_[22]), wrap(c[1], self->surface_[23]), r))
      return false;
    ChainRule(r, c[2], c[3], d);
    for (int i = 0; i < 3; ++i) d[i] *= sign;
    uv[0] = c[0];
    uv[1] = c[1];
  } else {
    return false;
  }
  for (int i = 0; i < 3; ++i) p[i] = r[i];
  if (self->curve_[3] != 0) {
    const float* m = BlobReals(self->curve_, 6);
    // Copies are needed because p and d are overwritten row by row; the translation m[4 * i + 3]
    // applies to the point alone.
    const float x[3] = {p[0], p[1], p[2]}, y[3] = {d[0], d[1], d[2]};
    for (int i = 0; i < 3; ++i) {
      p[i] = m[4 * i] * x[0] + m[4 * i + 1] * x[1] + m[4 * i + 2] * x[2] + m[4 * i + 3];
      d[i] = m[4 * i] * y[0] + m[4 * i + 1] * y[1] + m[4 * i + 2] * y[2];
    }
  }
  return true;
}

} // namespace tess
