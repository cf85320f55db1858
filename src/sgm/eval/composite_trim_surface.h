#pragma once
// The composite trimmed surface: member surfaces met by lines through a
// reference surface along a fixed direction. Lines are six doubles (a point
// and a direction); gap records four (a point and the gap).
#include <cstdint>
#include <string>

extern "C" {

// Mode 1 starts from the parameter history (eight doubles, four (s, t)
// pairs, updated), mode 0 from (0.5, 0.5). Status 0 met inside, -1 / -2 / -3
// met beyond the u / v / both edges (P is then the meeting with the tangent
// plane), 3 seen edge-on, or a failing member evaluation's status.
void CompTrimSfProject(int32_t mode, const double* line, const int32_t* member, int32_t level, double* history,
                       double* result, double* gap, int32_t* status);
// The meeting of the line with the surface from (s, t); (s, t) returns the
// surface parameters found. Mode 1 returns the whole level 3 result.
void CompTrimSfLineSurfIntersect(int32_t mode, const double* line, const int32_t* surface, double* s, double* t,
                                 double* result, double* gap, int32_t* status);
// Line (Q, n) with plane (A, D); D is normalised in place. 0 with the point,
// or 1 with lambda's numerator in parameter when the line runs parallel.
int32_t IntersLinPlaDbl(const double* line, double* plane, double* point, double* parameter);
double DisPtPt(const double* a, const double* b);
// Action 0 clears the markers; 1 (point of three floats) and 2 (three
// doubles) mark a point, style 0 a vertical surface, 1 an exceeded gap.
// Every call composes the legend.
void CompTrimSfMrkDrw(int32_t action, const void* point, int32_t style);
}

// Process-wide state, for tests: the run-time clock in seconds, reset of the
// warning and gap memory, the legend and the last text composed but not
// posted, and the number of marks since the last clear.
void sgmCompositeTrimSetClock(double (*clock)());
void sgmCompositeTrimReset();
const std::string& sgmCompositeTrimLegend();
const std::string& sgmCompositeTrimLastText();
int32_t sgmCompositeTrimMarks();
