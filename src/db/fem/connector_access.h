#pragma once
// Connectors of the analysis model: only the largest id, which the element
// id space shares.
#include <cstdint>

// Largest connector id through the "id" key of the Connector table: 0 and
// success for an empty table (or a schema without one); another engine
// result is returned with id 0. The id read is kept while the database's
// rows are unchanged.
int32_t DbGetMaxConnectorId(int32_t* id);
