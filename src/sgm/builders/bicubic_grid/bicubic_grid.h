#pragma once
// Grid form (form 5) of the BiCubicPatchNetwork (1003) from a w x h grid of
// points: Hermite patches whose corner derivatives and twists are estimated
// from the points, steered by vectors given at them. One driver and its
// steps, all working on one module grid state; value-passing, line and point
// numbers 1-based, blob words 0-based.
#include <cstdint>
#include <cstring>

#include "sgm/utilities/blob_words.h"

// Per point and direction: the given vector, then the magnitude of the
// derivative at the end of the arriving segment and at the start of the
// leaving one.
struct GridDirectionRecord {
  float vector[3];
  float endFactor;
  float startFactor;
};

// One Hermite segment, per coordinate x, y, z: start point, end point, start
// derivative, end derivative.
struct HermiteSegmentRecord {
  double c[12];
};

using GridMemGet = int32_t (*)(int32_t kind, int32_t size, void** block);

// Direction flags of a point.
constexpr int16_t kGridFree = 0, kGridDirectionGiven = 1, kGridNormalGiven = 2;

struct BiCubicGridState {
  // Set by the caller before the build.
  const double* points = nullptr;         // double[3 w h], row by row, u fastest
  int32_t* blob = nullptr;                // at least A1 + 3 S words
  GridDirectionRecord* records = nullptr; // [w h][2], direction 1 then 2
  int16_t* flags = nullptr;               // [w h][2]
  int32_t w = 0, h = 0;
  int32_t company = 0;
  // Completed by the driver.
  int32_t D = 0; // first grid point, counted in doubles
  int32_t wm1 = 0, hm1 = 0, count = 0, patches = 0;
  int32_t A1 = 0, A2 = 0, A3 = 0, S = 0;
  // Last BiCubicSfPcx result, x-block words.
  int32_t uWord = 0, vWord = 0, twistWord = 0;
  // Scratch source; tests put a failing one in.
  GridMemGet memGet = nullptr;
  // The steps' scratch, one block taken by the driver before the blob is
  // written, handed out and given back in stack order.
  double* scratch = nullptr;
  int64_t scratchSize = 0, scratchUsed = 0;
};

// The module state, and its reset to an empty grid with MemGet as the
// scratch source.
BiCubicGridState& BiCubicGridStateRef();
void BiCubicGridStateReset();

// Doubles of step scratch per point of the longest line: the twist estimate's
// three polylines and flags (10 n) with the tangent step's chords (4 n).
constexpr int64_t kGridStepScratchPerPoint = 14;

// Step scratch for the life of one step call.
class GridScratchFrame {
 public:
  GridScratchFrame();
  ~GridScratchFrame();
  GridScratchFrame(const GridScratchFrame&) = delete;
  GridScratchFrame& operator=(const GridScratchFrame&) = delete;
  double* take(int64_t doubles);

 private:
  int64_t mark_;
};

// ---- Word access in the x block; y and z are S and 2 S further on ----
inline void GridGetVec(const BiCubicGridState& g, int32_t word, double* v) {
  for (int k = 0; k < 3; ++k) v[k] = BlobReal(g.blob, word + static_cast<int64_t>(k) * g.S);
}
inline void GridSetVec(const BiCubicGridState& g, int32_t word, const double* v) {
  for (int k = 0; k < 3; ++k) SetBlobReal(g.blob, word + static_cast<int64_t>(k) * g.S, static_cast<float>(v[k]));
}
// Point (r, c) of the input grid.
inline const double* GridPoint(const BiCubicGridState& g, int32_t r, int32_t c) {
  return g.points + 3 * (static_cast<int64_t>(r - 1) * g.w + (c - 1));
}
inline int64_t GridIndex(const BiCubicGridState& g, int32_t r, int32_t c, int32_t direction) {
  return 2 * (static_cast<int64_t>(r - 1) * g.w + (c - 1)) + (direction - 1);
}
// Point i of line `line` in a direction: row line (direction 1) or column
// line (direction 2).
inline void GridLinePoint(int32_t direction, int32_t line, int32_t i, int32_t& r, int32_t& c) {
  r = direction == 1 ? line : i;
  c = direction == 1 ? i : line;
}

// The x-block word of the start derivative of segment i of a line (its end
// derivative follows): rows in the u area, columns in the v area.
inline int32_t GridSegmentPair(const BiCubicGridState& g, int32_t direction, int32_t line, int32_t i) {
  return direction == 1 ? g.A1 + 2 * ((line - 1) * g.wm1 + i - 1) : g.A2 + 2 * ((line - 1) * g.hm1 + i - 1);
}

// The point number (r - 1) w + c of point i of a line.
inline int32_t GridLinePointNumber(const BiCubicGridState& g, int32_t direction, int32_t line, int32_t i) {
  int32_t r, c;
  GridLinePoint(direction, line, i, r, c);
  return (r - 1) * g.w + c;
}

extern "C" {

// Builds the whole blob from the grid state: 0, or 1 with the blob untouched
// when the scratch cannot be had.
int32_t BiCubicSfMn();
// Unit tangents of the line's points; their factors into the line's records.
void BiCubicSfSpl(int32_t direction, int32_t line, double* tangents);
// Unit tangents of a polyline; flagged vectors are normalised in place.
void SlopeSet(int32_t n, const int32_t* flags, const double* points, double* vectors, double* tangents);
// Hermite derivative magnitudes of one segment: first for its start, second
// for its end.
void BiCubicSfVcMag(const double* p0, const double* t0, const double* p1, const double* t1, double* first,
                    double* second);
// Mode 1: parallel test of the cross derivatives (mode 0 when all are
// parallel); mode 2: then the twists along the line aligned with them.
void BiCubicSfAtw(int32_t direction, int32_t line, int32_t* mode);
// Mean ratio of arriving to leaving cross derivatives of an interior line;
// both are rescaled to it, their sum kept.
void BiCubicSfRtn(int32_t direction, int32_t line, double* ratio);
// Twist estimate at every grid point.
void BiCubicSfTwt();
// Twists of two-point lines (w = 2 or h = 2).
void BiCubicSfRlc();
// Twists of one side of an interior line copied to the other, scaled.
void BiCubicSfRtw(int32_t direction, int32_t line, double ratio);
// Parameter of every column (direction 1) or row (direction 2).
void BiCubicSfRho(int32_t direction, double* params);
// The Hermite segments of one grid line, read from the blob.
void BiCubicSfBcv(int32_t direction, int32_t line, HermiteSegmentRecord* segments, int32_t* count);
// Arc length of one segment.
void BiCubicSfCvLth(const HermiteSegmentRecord* segment, double* length);
// Reference u-, v- and twist words of point k into the grid state.
void BiCubicSfPcx(int32_t k);

} // extern "C"
