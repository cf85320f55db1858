#pragma once
// The table description of the model database: every table of the schema,
// with its attributes and keys, in one place.
#include "platform/kdb/schema.h"

inline constexpr const char* kModelSchemaVersion = "1.0";

const KdbSchemaDesc& modelSchemaDesc();
// Built once from the description; never null.
const KdbSchema& modelSchema();
