/*
 * Indexes points by x + y + z. Each key pairs the float sum with the point's id, and insert,
 * delete and find all narrow the sum through mDbPointXyzKey, so they agree on it. Different
 * positions can share a sum, as (1, 2, 3) and (3, 2, 1) do, so a find yields candidates by sum,
 * not a position match. mDbFindFirstPointXyz starts the one walk in g_xyz that mDbFindNextPointXyz
 * continues; a new first call replaces it.
 */
#include "db/geometry/point_xyz_index.h"

#include <cmath>
#include <cstring>

#include "db/geometry/geometry_table.h"
#include "db/geometry/key_walk.h"
#include "db/util/store_status.h"

namespace {

constexpr double kFloatMin = 1.1754943508222875e-38;
constexpr double kFloatMax = 3.4028234663852886e38;

struct XyzKey {
    float value;
    int32_t id;
};

struct XyzState {
    DbKeyWalk walk;
} g_xyz;

DbIndexDescriptor* xyzIndex()
{
    return dbClassIndex(0, "xyz");
}

float keyOf(const float xyz[3])
{
    return mDbPointXyzKey((static_cast<double>(xyz[0]) + xyz[1]) + xyz[2]);
}

int32_t mapped(int32_t st)
{
    return st == kDbNotFound ? geom::kPoint.notFound : st;
}

} // namespace

float mDbPointXyzKey(double s)
{
    if (std::fabs(s) < kFloatMin) {
        return 0.0f;
    }
    if (std::fabs(s) <= kFloatMax) {
        return static_cast<float>(s);
    }
    return s < 0 ? -3.4028235e38f : 3.4028235e38f;
}

int32_t mDbInsertPointXyz(const float xyz[3], int32_t id, const DbPersistentPtr* pointer)
{
    const XyzKey key{keyOf(xyz), id};
    return dbIndexInsert(xyzIndex(), &key, pointer);
}

int32_t mDbDeletePointXyz(const float xyz[3], int32_t id)
{
    DbIndexDescriptor* d = xyzIndex();
    const XyzKey key{keyOf(xyz), id};
    const int32_t st = dbIndexDelete(d, &key);
    if (st != kDbNotFound) {
        return st;
    }
    // The stored key came from other coordinates: look for the id near this one.
    float h = 0.0f;
    // h is one unit in the fifth significant digit: for a key of 1234.5 the logarithm floors to 3,
    // so h is 0.1 and the window runs from about 1234.4 to 1234.6. A zero key has no logarithm and
    // keeps h at 0.
    if (key.value != 0.0f) {
        h = static_cast<float>(std::pow(10.0, std::floor(std::log10(std::fabs(key.value))) - 4));
    }
    XyzKey probe{key.value - h, 0};
    XyzKey found{};
    int32_t s = dbIndexSearch(d, kDbIndexFirstAtOrAbove, &probe, &found, nullptr);
    while (s == 0 && found.value <= key.value + h) {
        if (found.id == id) {
            return dbIndexDelete(d, &found);
        }
        probe = found;
        s = dbIndexSearch(d, kDbIndexFirstAbove, &probe, &found, nullptr);
    }
    // s still 0 here means the scan passed the window without meeting the id, which also counts as
    // not found.
    return mapped(s == 0 ? kDbNotFound : s);
}

int32_t mDbFindFirstPointXyz(double value, void** address)
{
    const XyzKey probe{mDbPointXyzKey(value), 0};
    DbPersistentPtr p{};
    if (const int32_t st = dbKeyWalkFirst(&g_xyz.walk, xyzIndex(), &probe, 0, nullptr, &p); st != 0) {
        return mapped(st);
    }
    return dbAddressForRead(p, address);
}

int32_t mDbFindNextPointXyz(void** address)
{
    DbPersistentPtr p{};
    if (const int32_t st = dbKeyWalkNext(&g_xyz.walk, nullptr, &p); st != 0) {
        return mapped(st);
    }
    return dbAddressForRead(p, address);
}
