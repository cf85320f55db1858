#pragma once
// Replacing a stored curve or surface record by a new 68-byte image, keeping
// the label index, the blob's associations and the reference lists of the
// entities on both sides in step.
#include <cstdint>

#include "db/util/persistent_segment.h"

int32_t mDbModifySurfaceRecord(const DbPersistentPtr* pointer, uint8_t* newRecord);
int32_t mDbModifyCurveRecord(const DbPersistentPtr* pointer, uint8_t* newRecord);
