#pragma once
// Replacing a stored curve or surface record by a new 68-byte image, keeping
// the label index, the blob's associations and the reference lists of the
// entities on both sides in step.
#include <cstdint>

#include "db/util/persistent_segment.h"

struct GeomTable;

int32_t mDbModifySurfaceRecord(const DbPersistentPtr* pointer, uint8_t* newRecord);
int32_t mDbModifyCurveRecord(const DbPersistentPtr* pointer, uint8_t* newRecord);
// The label and blob steps of a record update from an image: the label
// re-keyed with the cached largest label kept right, a new blob's
// associations entered (kind 1 curve, 2 surface, 3 solid) and the old blob
// freed. The caller marks the associations dirty and copies the image.
int32_t dbModifyLabelAndBlob(const GeomTable& t, int32_t kind, int32_t blobOffset, const DbPersistentPtr* pointer,
                             const uint8_t* image);
