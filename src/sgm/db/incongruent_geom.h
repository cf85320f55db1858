#pragma once
// State of the incongruent-geometry check, reset when a database closes.
#include <cstdint>

int32_t SgmIncongruentGeom();
