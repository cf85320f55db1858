/*
 * Gives DbNodeExists a weak default that reads the node table.
 */
#include "db/fa/ep/ep_seams.h"

[[gnu::weak]] const DbNodeRecord* DbNodeExists(int32_t id) {
  DbNodeRecord* node = nullptr;
  return mDbGetNode(id, &node) == 0 ? node : nullptr;
}
