// The entry points of the span tessellation: each picks its point source
// (a curve blob, a trimming segment on a surface, a curve on a surface) and
// its output forms, and runs the one walk. PieceWiseLinear curves go whole to
// the polyline span evaluators; a curve on a tessellated surface is refined
// from its own breakpoints.
#include <cmath>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/curves/span_walk.h"
#include "sgm/kernel/tess/curves/span_sources.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/word_pool.h"

namespace tess {

namespace {

// Turns a parameter span into tessellated output by wrapping the geometry in a SpanSource and
// running SpanWalk on it. The three span functions share one pattern: reject an output without
// room or a decreasing span, evaluate the start, then pass that point on to the walk. CurveSpan
// adds two side routes, to PolylineSpan and to SpanFromBreakpoints. CRV_TESS_SPAN_11 stands apart,
// since it evaluates a fixed number of points and uses no tolerance.
constexpr int32_t kPolyline = 108, kCurveOnSurface = 110;

// Only PolylineSpan reads the form; the other routes see just the SpanOutput. Each entry must
// therefore pass a form that matches the arrays it sets.
enum class Form { Points, PointsTangents, RecordsParams, Params, PointsParams, Records };

int32_t PolylineSpan(Form form, float t0, float t1, const int32_t* curve, int32_t maxcount, const SpanOutput& o) {
  int32_t count = 0;
  switch (form) {
  case Form::Points: CRV_SPAN_EVAL(&t0, &t1, curve, &maxcount, o.points, &count); break;
  case Form::PointsTangents: CRV_SPAN_EVAL_2(&t0, &t1, curve, &maxcount, o.points, o.tangents, &count); break;
  case Form::RecordsParams: CRV_SPAN_EVAL_3(&t0, &t1, curve, &maxcount, o.records, o.params, &count); break;
  case Form::Params: CRV_SPAN_EVAL_4(&t0, &t1, curve, &maxcount, o.params, &count); break;
  // The evaluator numbers do not follow the entry numbers: points with parameters is 6 here but
  // CRV_TESS_SPAN_5 outside, and records are 7 against 6.
  case Form::PointsParams: CRV_SPAN_EVAL_6(&t0, &t1, curve, &maxcount, o.points, o.params, &count); break;
  case Form::Records: CRV_SPAN_EVAL_7(&t0, &t1, curve, &maxcount, o.records, &count); break;
  }
  // A single point makes no span, so a count of 1 is reported as 0.
  return count < 2 ? 0 : count;
}

// True when a CurveOnSurface's uv curve is piecewise cubic and the base of
// its nested surface is a tessellated surface.
bool OnTessellatedSurface(const int32_t* curve) {
  // Offsets in the blob are one-based words: with curve[5] = 41 the tail starts at curve + 40. The
  // nested surface is found from tail[1] in the same way, counted from the tail.
  const int32_t* tail = curve + curve[5] - 1;
  if (tail[0] != 2) return false;
  int64_t base = 0;
  // When the lookup fails the answer is false, and CurveSpan takes the ordinary walk.
  if (SgmSurfaceParentBlobIndex(tail + tail[1] - 1, &base) != 0) return false;
  // The base is a one-based word index into the pool, and the surface's type code is the first
  // word of its blob.
  const int32_t type = (static_cast<const int32_t*>(mempoolbase()) + (base - 1))[0];
  return type == 1036 || type == 1042;
}

int32_t CurveSpan(Form form, float t0, float t1, float tol, const int32_t* curve, int32_t maxcount,
                  const SpanOutput& out) {
  if (maxcount < 1) return 0;
  // Polylines leave before the order test, so a span with t0 > t1 still reaches their evaluators,
  // while other curves give 0 for it. The tolerance is not used on this route.
  if (curve[0] == kPolyline) return PolylineSpan(form, t0, t1, curve, maxcount, out);
  if (t0 > t1) return 0;
  const CurveSource ctx(curve);
  const SpanSource source = ctx.source();
  float p[3], d[3], uv[2] = {0, 0};
  // A failure here ends the span with no points. On success SpanWalk takes these values as its
  // start, while SpanFromBreakpoints evaluates t0 again itself.
  if (!source(t0, p, d, uv)) return 0;
  if (curve[0] == kCurveOnSurface && OnTessellatedSurface(curve)) {
    const int32_t* tail = curve + curve[5] - 1;
    // With m = tail[2], m + 1 breakpoints are read from the tail's real 3 onwards. The curve's
    // range in reals 18 and 19 and its reversal flag in curve[4] serve to bring them into the
    // span's parameter.
    return SpanFromBreakpoints(t0, t1, tol, source, maxcount, out, tail[2], BlobReals(tail, 3), BlobReal(curve, 18),
                               BlobReal(curve, 19), curve[4]);
  }
  return SpanWalk(t0, t1, tol, source, maxcount, out, p, d, uv);
}

// The closed and extend flags go to the source alone, so the walk runs the same way for segments
// as for curves.
int32_t SegmentSpan(float t0, float t1, float tol, const float* segment, const int32_t* surface, int32_t uclosed,
                    int32_t vclosed, int32_t extend, int32_t maxcount, const SpanOutput& out) {
  if (maxcount < 1 || t0 > t1) return 0;
  const SegmentSource ctx(segment, surface, uclosed, vclosed, extend);
  const SpanSource source = ctx.source();
  float p[3], d[3], uv[2];
  if (!source(t0, p, d, uv)) return 0;
  return SpanWalk(t0, t1, tol, source, maxcount, out, p, d, uv);
}

} // namespace

// This has no breakpoint route: a curve on a tessellated surface is walked like the others, unlike
// in CurveSpan. It lies outside the unnamed namespace, so other source files can call it.
int32_t CurveOnSurfaceSpan(float t0, float t1, float tol, int32_t* curve, int32_t maxcount, const SpanOutput& out) {
  CurveOnSurfaceSource ctx(curve);
  if (maxcount < 1 || t0 > t1) return 0;
  const SpanSource source = ctx.source();
  float p[3], d[3], uv[2];
  if (!source(t0, p, d, uv)) return 0;
  return SpanWalk(t0, t1, tol, source, maxcount, out, p, d, uv);
}

} // namespace tess

using tess::Form;
using tess::SpanOutput;

extern "C" {

void CRV_TESS_SPAN(const float* t0, const float* t1, const float* tol, const int32_t* curve, const int32_t* maxcount,
                   float* points, int32_t* count) {
  *count = tess::CurveSpan(Form::Points, *t0, *t1, *tol, curve, *maxcount, {.points = points});
}

void CRV_TESS_SPAN_2(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                     const int32_t* maxcount, float* points, float* tangents, int32_t* count) {
  *count = tess::CurveSpan(Form::PointsTangents, *t0, *t1, *tol, curve, *maxcount,
                           {.points = points, .tangents = tangents});
}

void CRV_TESS_SPAN_3(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                     const int32_t* maxcount, float* records, float* params, int32_t* count) {
  *count = tess::CurveSpan(Form::RecordsParams, *t0, *t1, *tol, curve, *maxcount,
                           {.records = records, .params = params});
}

void CRV_TESS_SPAN_4(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                     const int32_t* maxcount, float* params, int32_t* count) {
  *count = tess::CurveSpan(Form::Params, *t0, *t1, *tol, curve, *maxcount, {.params = params});
}

void CRV_TESS_SPAN_5(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                     const int32_t* maxcount, float* points, float* params, int32_t* count) {
  *count = tess::CurveSpan(Form::PointsParams, *t0, *t1, *tol, curve, *maxcount,
                           {.points = points, .params = params});
}

void CRV_TESS_SPAN_6(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                     const int32_t* maxcount, float* records, int32_t* count) {
  *count = tess::CurveSpan(Form::Records, *t0, *t1, *tol, curve, *maxcount, {.records = records});
}

void CRV_TESS_SPAN_7(const float* t0, const float* t1, const float* tol, const float* segment,
                     const int32_t* surface, const int32_t* uclosed, const int32_t* vclosed, const int32_t* extend,
                     const int32_t* maxcount, float* params, int32_t* count) {
  *count = tess::SegmentSpan(*t0, *t1, *tol, segment, surface, *uclosed, *vclosed, *extend, *maxcount,
                             {.params = params});
}

void CRV_TESS_SPAN_8(const float* t0, const float* t1, const float* tol, const float* segment,
                     const int32_t* surface, const int32_t* uclosed, const int32_t* vclosed, const int32_t* extend,
                     const int32_t* maxcount, float* points, int32_t* count) {
  *count = tess::SegmentSpan(*t0, *t1, *tol, segment, surface, *uclosed, *vclosed, *extend, *maxcount,
                             {.points = points});
}

void CRV_TESS_SPAN_9(const float* t0, const float* t1, const float* tol, const float* segment,
                     const int32_t* surface, const int32_t* uclosed, const int32_t* vclosed, const int32_t* extend,
                     const int32_t* maxcount, float* points, float* uv, int32_t* count) {
  *count = tess::SegmentSpan(*t0, *t1, *tol, segment, surface, *uclosed, *vclosed, *extend, *maxcount,
                             {.points = points, .uv = uv});
}

void CRV_TESS_SPAN_10(const float* t0, const float* t1, const float* tol, int32_t* curve, const int32_t* maxcount,
                      float* points, float* uv, int32_t* count) {
  *count = tess::CurveOnSurfaceSpan(*t0, *t1, *tol, curve, *maxcount, {.points = points, .uv = uv});
}

void CRV_TESS_SPAN_11(const float* t0, const float* t1, const int32_t* curve, int32_t* n, float* points) {
  if (curve[0] == tess::kPolyline) {
    CRV_EVAL_EQUAL_STEPS(t0, t1, curve, n, points);
  } else if (*n >= 2) {
    const int32_t level = 0;
    // There is one gap fewer than points: from 0 to 1 with n = 5 the step is 0.25. The test for n
    // >= 2 keeps the divisor above zero. Each parameter is computed afresh from t0, so rounding
    // does not build up along the loop.
    const float step = (*t1 - *t0) / static_cast<float>(*n - 1);
    for (int32_t i = 0; i < *n; ++i) {
      const float t = *t0 + static_cast<float>(i) * step;
      float r[3];
      int32_t status = 0;
      SgmEvalCurveFloat(curve, &t, &level, r, &status);
      if (status != 1)
        for (int k = 0; k < 3; ++k) points[3 * i + k] = r[k];
    }
  }
  // This covers both routes, so a caller sees either 0 or at least 2.
  if (*n < 2) *n = 0;
}

} // extern "C"
