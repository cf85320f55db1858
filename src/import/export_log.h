#pragma once
// Log lines shared by the driver and the family exporters.

#include "feak7/import_log.h"

#include <cstdint>

// A count from the reader's model, never below 0: a negative count sizes
// nothing, and is logged as an error of the operation named by where
// ("CFMFeaModel::Export()") for the family named by what ("Nodes").
int32_t ImportCount(int32_t count, const char* where, const char* what, CMessage& log);

