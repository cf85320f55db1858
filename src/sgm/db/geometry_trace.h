#pragma once
// Failure traces of the geometry store: outside production code a failing
// step prints its source file, line and status, and hands them to geometry
// tracking, which is off unless a caller turns it on.
#include <cstdint>

inline constexpr const char* kSgmTraceStatusOut = "%s %d: *status = %d\n";
inline constexpr const char* kSgmTraceStatusResult = "%s %d: status = %d\n";

// Prints format (with file, line and status) when the host is not production
// code, then tracks the status. The status is never changed.
void SgmDbTrace(const char* format, const char* file, int32_t line, int32_t status);

#define SGM_TRACE(format, status) SgmDbTrace((format), __FILE__, __LINE__, (status))

// 0; while tracking is on, one record naming status, file and line on the
// tracking channel.
int32_t SgmDbTrackStatus(int32_t status, const char* file, int32_t line);
// Tracking switch (tests only: nothing in the product turns it on).
void SgmDbSetTracking(bool on);

// Warning for a degenerate curve (kind 2, -2 for a parametric cubic) or
// surface (3, -3 for a parametric bicubic) of that label; count is the
// number of degenerate boundary curves of a surface. Always 0.
int32_t SgmDbWarnDegenerate(int32_t kind, int32_t count, int32_t label);
