/*
 * Reads the geometric tolerance from the preferences. The reading function hands the value out
 * only on success and reports a failed read, while the wrapper turns a failure into the default,
 * so its callers have no status to check.
 */
#include "sgm/builders/geo_tolerance.h"

#include "db/pref/preferences.h"
#include "utilities/output/message_display.h"

namespace {
constexpr int32_t kGeoTolerancePreference = 303;
}

extern "C" int32_t APP_DB_GET_GEO_TOL(const int32_t* report, float* tolerance) {
  const int32_t number = kGeoTolerancePreference;
  const int32_t type = 3;
  int32_t i = 0, l = 0;
  float r = 0;
  char text[33];
  const int32_t textLength = 32;
  int32_t st = DB_GET_PREF(&number, &type, &i, &l, &r, text, &textLength);
  if (st != 0) {
    static const char kCallee[] = "DB_GET_PREF";
    static const char kSelf[] = "APP_DB_GET_GEO_TOL";
    // The lengths leave out the terminating zero: 11 for DB_GET_PREF.
    const int32_t calleeLength = sizeof kCallee - 1, selfLength = sizeof kSelf - 1;
    UTL_REPORT_CALL_ERROR(report, kCallee, &calleeLength, kSelf, &selfLength, &st, &number);
    return st;
  }
  *tolerance = r;
  return 0;
}

float GeoToleranceOrDefault(int32_t report) {
  float tolerance = kDefaultGeoTolerance;
  if (APP_DB_GET_GEO_TOL(&report, &tolerance) != 0) tolerance = kDefaultGeoTolerance;
  return tolerance;
}
