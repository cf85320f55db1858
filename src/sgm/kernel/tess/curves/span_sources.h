#pragma once
// The point sources of the span walk: a curve blob, a trimming segment lying
// in a surface's parameter plane, and a CurveOnSurface blob with its surface
// nested in its tail.
#include <cstdint>

#include "sgm/eval/blob_placement.h"
#include "sgm/kernel/tess/curves/span_walk.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace tess {

// The point and first derivative of a curve blob (its evaluator's status 1 a
// failure), as SgmEvalCurveFloat gives them. A NurbCurve's range map,
// derivative scale, placement and type data are the same at every
// parameter: they are read once, and each evaluation runs the type's own
// evaluator on them, which keeps the span's control differences from one
// parameter to the next where it can.
class CurveSource {
public:
  explicit CurveSource(const int32_t* curve);
  static bool eval(const void* context, float t, float* p, float* d, float* uv);
  SpanSource source() const { return {&CurveSource::eval, this}; }

private:
  const int32_t* curve_;
  const int32_t* nurb_ = nullptr; // the NurbCurve's type data, else null
  NurbSpanEvaluator spans_;
  double start_ = 0, scale_ = 0;  // stored parameter at t = 0, and its rate
  bool placed_ = false;
  SgmPlacement placement_;
};

// A trimming segment: (u, v) from its two Hermite cubics, brought back across
// the seam of a closed surface or held at 1, the surface point there and the
// derivative by the chain rule; (u, v) written as evaluated.
class SegmentSource {
public:
  SegmentSource(const float* segment, const int32_t* surface, int32_t uclosed, int32_t vclosed, int32_t extend);
  static bool eval(const void* context, float t, float* p, float* d, float* uv);
  SpanSource source() const { return {&SegmentSource::eval, this}; }

private:
  const float* seg_;
  const int32_t* surface_;
  int32_t uclosed_, vclosed_, extend_;
  bool shifted_;
};

// A CurveOnSurface blob: an iso-line or a piecewise-cubic uv curve on the
// nested surface, reversed by the orientation word, placed by the blob's
// placement. A nested CompositeTrimSurface has its orientation word cleared
// for the lifetime of the source.
class CurveOnSurfaceSource {
public:
  explicit CurveOnSurfaceSource(int32_t* curve);
  ~CurveOnSurfaceSource();
  CurveOnSurfaceSource(const CurveOnSurfaceSource&) = delete;
  CurveOnSurfaceSource& operator=(const CurveOnSurfaceSource&) = delete;
  static bool eval(const void* context, float t, float* p, float* d, float* uv);
  SpanSource source() const { return {&CurveOnSurfaceSource::eval, this}; }

private:
  const int32_t* curve_;
  const int32_t* tail_;
  int32_t* surface_;
  int32_t savedWord_ = 0;
  bool restore_ = false;
};

// The span of a CurveOnSurface blob (entry 10 of the span routine).
int32_t CurveOnSurfaceSpan(float t0, float t1, float tol, int32_t* curve, int32_t maxcount, const SpanOutput& out);

} // namespace tess
