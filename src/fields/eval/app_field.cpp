/*
 * Fills the field object with one database read, keeping the id and the read status even when the
 * read fails.
 */
#include "fields/eval/app_field.h"

#include <cstring>

#include "db/fa/field/field_lookup.h"

int32_t cAppField::init(int32_t id)
{
    char full[kFieldNameBuffer] = {};
    readStatus = DbGetFieldAll(id, full, &fieldObject, &fieldType, &entityType, &entityId, &extrapolationOption,
                               &cidType, &cid, &fieldDefnType, &spatialDynVar, &nvar, &ivar1, &ivar2, &ivar3,
                               &fn1_size, &fn2_size, &fn3_size, &linear_defn, &ndyn, &nx, &ny, &nz);
    // Takes a fixed 32 bytes and adds no terminator of its own.
    std::memcpy(name, full, sizeof name);
    fieldId = id;
    return readStatus;
}
