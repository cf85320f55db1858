/*
 * Looks a stored record up by a key taken from the caller's buffer and copies the record over that
 * same buffer. The getters differ in the key word, the class's lookup and the byte count they hand
 * to copyRecord, while the MPC count comes straight from the class table.
 */
#include "db/geometry/geometry_by_label.h"

#include <cstring>

#include "db/fem/mpc_tables.h"
#include "db/geometry/geometry_table.h"
#include "db/util/table_class.h"

namespace {

constexpr size_t kCurveBytes = 68;
constexpr size_t kSurfaceBytes = 68;
constexpr size_t kSolidBytes = 56;
constexpr size_t kPlanarBytes = 28;

using ReadAddress = int32_t (*)(int32_t key, void** address);

int32_t copyRecord(int32_t* record, int32_t keyWord, ReadAddress read, size_t bytes)
{
    void* address = nullptr;
    // The key is read out of the buffer before the copy overwrites it, and a failed lookup returns
    // ahead of the memcpy.
    if (const int32_t st = read(record[keyWord], &address); st != 0) return st;
    std::memcpy(record, address, bytes);
    return 0;
}

} // namespace

int32_t DbGetCurveByLabel(int32_t* record)
{
    return copyRecord(record, 1, mDbGetCurveReadByLabel, kCurveBytes);
}

int32_t DbGetSrfByLabel(int32_t* record)
{
    return copyRecord(record, 1, mDbGetSurfaceReadByLabel, kSurfaceBytes);
}

int32_t DbGetSolidByLabel(int32_t* record)
{
    return copyRecord(record, 1, mDbGetSolidReadByLabel, kSolidBytes);
}

int32_t DbGetPlaneByLabel(int32_t* record)
{
    return copyRecord(record, 1, mDbGetPlaneReadByLabel, kPlanarBytes);
}

int32_t DbGetPlaneById(int32_t* record)
{
    return copyRecord(record, 0, mDbGetPlaneReadKeyId, kPlanarBytes);
}

int32_t DbGetVectorByLabel(int32_t* record)
{
    return copyRecord(record, 1, mDbGetVectorReadByLabel, kPlanarBytes);
}

int32_t DbGetVectorById(int32_t* record)
{
    return copyRecord(record, 0, mDbGetVectorReadKeyId, kPlanarBytes);
}

int32_t DbGetMpcCount(int32_t* count)
{
    *count = dbTableClasses()[kDbMpcClass].recordCount;
    return 0;
}
