// A preference switch read for the curve builders.
#include "db/pref/preferences.h"
#include "sgm/kernel/tess/fit/curve_thru_points.h"

extern "C" int32_t APP_GET_LOGICAL_PREF(const int32_t* id) {
  int32_t value = 0;
  return DbGetLogicalPreference(*id, &value) != 0 ? 1 : value;
}
