#pragma once
// The shared body of the span tessellation: where its points come from and
// where they go, as small views, so that every entry runs the one walk and
// tests can drive it with a source of their own.
#include <cstdint>

namespace tess {

// The point and first derivative at t, and the (u, v) written for it where
// the output asks; false when the evaluation fails.
struct SpanSource {
  bool (*eval)(const void* context, float t, float* point, float* derivative, float* uv);
  const void* context;
  bool operator()(float t, float* p, float* d, float* uv) const { return eval(context, t, p, d, uv); }
};

// The arrays an entry fills; null where the entry does not write that form.
// Slots are counted from 0 here.
struct SpanOutput {
  float* points = nullptr;   // 3 a point
  float* tangents = nullptr; // 3 a unit tangent
  float* records = nullptr;  // 6: point, then unit tangent
  float* params = nullptr;   // 1
  float* uv = nullptr;       // 2

  void write(int32_t slot, const float* p, const float* t, float param, const float* uvs) const;
  void copy(int32_t from, int32_t to) const;
  // Slots first..last - 1 move up by one.
  void shiftUp(int32_t first, int32_t last) const;
  // The output moved on by n slots.
  SpanOutput advanced(int32_t n) const;
  // The point of a slot, from the points or the records; null when neither.
  const float* pointAt(int32_t slot) const;
};

// The adaptive walk over [t0, t1] from the start point (p0, d0, uv0) already
// evaluated at t0; returns the count (0 when fewer than two points). Every
// chord it keeps stays within the tolerance's magnitude of the cubic through
// the chord's ends and end derivatives, down to the minimum parameter step.
int32_t SpanWalk(float t0, float t1, float tol, const SpanSource& source, int32_t maxcount, const SpanOutput& out,
                 const float* p0, const float* d0, const float* uv0);

// The end processing of the breakpoint refinement: the last two points
// merged when too close, fewer than two reported as 0.
int32_t SpanFinish(int32_t count, int32_t maxcount, const SpanOutput& out);

// The span of a curve on a tessellated surface, refined from the uv curve's
// breakpoints (m + 1 values in the curve's stored units, range lo..hi,
// reversed when reverse is set); returns the count.
int32_t SpanFromBreakpoints(float t0, float t1, float tol, const SpanSource& source, int32_t maxcount,
                            const SpanOutput& out, int32_t m, const float* breaks, float lo, float hi,
                            int32_t reverse);

// The mid-chord deviation of the parabola through a, b and c, with b at
// chord fraction s: 0 where the guards say so.
float ParabolaDeviation(const float* a, const float* b, const float* c, float s, float guard);

} // namespace tess
