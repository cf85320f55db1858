#pragma once
// Checks shared by the region tests.
#include <gtest/gtest.h>

#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/app_region.h"

namespace f7test {

// getEntities with no room throws 67001014 naming itself, the room 0 and
// the region's count.
inline void ExpectNoRoomFor(const RegnAppRegion& region, int32_t count) {
  int32_t room = 0;
  try {
    region.getEntities(&room, nullptr, nullptr, nullptr, kRegnAllEntities, 0);
    ADD_FAILURE() << "no throw";
  } catch (const RegnArrayTooSmallExcept& e) {
    EXPECT_EQ(e.code(), 67001014);
    EXPECT_EQ(e.params().stringAt(0), "RegnAppRegion::getEntities");
    EXPECT_EQ(e.params().intAt(0), 0);
    EXPECT_EQ(e.params().intAt(1), count);
  }
  EXPECT_EQ(room, 0);
}

}  // namespace f7test
