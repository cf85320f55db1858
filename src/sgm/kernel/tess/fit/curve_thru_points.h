#pragma once
// The curve through picked points: the two commands that store it, the list
// check and point gathering, the wrap of a closed point list with its
// periodic knots, and the preference switch the curve builder is given.
// Texts are blank-padded, their lengths after the other arguments.
#include <cmath>
#include <cstdint>

extern "C" {
// A NurbCurve of order p through (interpolate non-zero) or on (0) the points
// of pointText, open or closed, stored under the first label of labelText
// (blank, "#" or "0": the next free one) and handed back as "CURVE" text in
// the string variable (an SmValue), or as the label by _2. 0 after success
// or a list that ASM_CHECK_LIST refused (nothing made); -1 after message
// 38000472 (38000475: more than 1000 points).
int32_t ASM_CREATE_CURVE_THRU_POINTS(const char* labelText, const char* pointText, const int32_t* order,
                                     const int32_t* interpolate, const int32_t* mode, const int32_t* closed,
                                     void* variable, int32_t labelLength, int32_t pointLength);
int32_t ASM_CREATE_CURVE_THRU_POINTS_2(const char* labelText, const char* pointText, const int32_t* order,
                                       const int32_t* interpolate, const int32_t* mode, const int32_t* closed,
                                       int32_t* label, int32_t labelLength, int32_t pointLength);
// 0 with *count the items of the sublist kinds in a non-blank list; 1 after
// a message (1000053 with itemName for no items, the kind's own for a blank
// list) or a failed count.
int32_t ASM_CHECK_LIST(const int32_t* kind, const int32_t* sublist, const char* text, const char* itemName,
                       int32_t* count, int32_t textLength, int32_t nameLength);
// Up to *count points (3 reals each) read from the list; *count and *read
// the number read. Status 0; -1 when a read fails or fewer than two points
// were read (messages 1000303, 1000301 for none and one).
void ASM_GET_POINT_LIST(const char* text, int32_t* count, float* points, int32_t* read, int32_t* status,
                        int32_t textLength);
// A closed list (last point repeating the first) wrapped round: b points
// before the first and a after the last, n becoming n + a + b, and n + p
// knots (n the new count). Not interpolating: a = (p - 2) / 2 and b = p - 2
// - a; interpolating: a = b = p - 1. _A moves one value per point alike.
void ASM_FIT_SETUP_A(int32_t* n, const int32_t* p, float* points, float* values, float* knots,
                     const int32_t* interpolate, const int32_t* mode);
void ASM_FIT_SETUP_B(int32_t* n, const int32_t* p, float* points, float* knots, const int32_t* interpolate,
                     const int32_t* mode);
// The preference's logical value; 1 when it cannot be read.
int32_t APP_GET_LOGICAL_PREF(const int32_t* id);
// Interpolation of a wrapped closed list: the points become the control
// points of the collocation at the knot averages and the knots are rescaled
// to the parameters of places p and n - p + 1. Status 0; 1 for n < p, no
// work words or a failed solve (points and knots then as they were).
void ASM_FIT_SOLVE(const int32_t* n, const int32_t* p, float* points, float* knots, int32_t* status);
// The open NurbCurve through the n points: clamped knots from the polygon by
// the spacing mode (n + p values, written), the collocation solved, the
// curve built into blob. Status 0; 1 for fewer than two spans, no work words
// or a failed solve; otherwise the builder's.
void ASM_FIT_CURVE(const int32_t* n, const int32_t* p, const int32_t* closed, const float* points,
                   const int32_t* mode, float* knots, int32_t* blob, int32_t* status);
}

// The unit vector from one point to another (3 reals each); left as the
// difference when the points coincide.
inline void FitUnitLeg(const float* from, const float* to, float* d) {
  for (int c = 0; c < 3; ++c) d[c] = to[c] - from[c];
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (len > 0)
    for (int c = 0; c < 3; ++c) d[c] /= len;
}
