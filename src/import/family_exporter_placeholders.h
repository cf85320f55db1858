#pragma once
// The families whose imports have not joined the library yet (spline
// curves, NURBS surfaces) store nothing; the driver says so once per family. Each import drops its family's note when it lands.
#include "feak7/import_log.h"

#include <cstdint>

// One line for a family of count items that were not exported; nothing for
// an empty family.
void LogFamilyNotExported(int32_t count, const char* family, CMessage& log);
