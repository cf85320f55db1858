/*
 * Weak fallbacks answer group 0 and no setting, whose value stays unwritten.
 */
#include "db/fa/lbc/lbc_seams.h"

[[gnu::weak]] int32_t DbGetCurrentGroupId(int32_t* id) {
  if (id) *id = 0;
  return 0;
}

[[gnu::weak]] int32_t EnvPrefGetInt(const char*, int32_t*) { return 12002001; }
