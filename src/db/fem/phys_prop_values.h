/*
 * Fixes the 80-byte layout of a stored element-property value and declares the calls that create,
 * fetch, count and walk such records by region.
 */
#pragma once
// Element-property values of the record store (class 39).
#include <cstddef>
#include <cstdint>

constexpr int32_t kDbPhysPropValueClass = 39;

struct PhysPropValueRecord {
    int32_t regionId;
    int32_t wordId;
    uint8_t valueType;
    uint8_t reserved9[3];
    int32_t fieldId;
    float reals[3];
    char text[32];
    int32_t nodeId;           // 0 for none
    int32_t ints[2];
    int32_t argument;
    int32_t fieldId2;         // value types 11 and 12
};
static_assert(sizeof(PhysPropValueRecord) == 80);
// The fields before nodeId take 4 + 4 + 1 + 3 + 4 + 12 + 32 = 60 bytes; a field inserted there
// stops the build.
static_assert(offsetof(PhysPropValueRecord, nodeId) == 60);
static_assert(offsetof(PhysPropValueRecord, fieldId2) == 76);

int32_t mDbCreatePhysPropValue(const PhysPropValueRecord* image);
int32_t mDbGetPhysPropValue(int32_t regionId, int32_t wordId, const PhysPropValueRecord** address);
int32_t mDbCountPhysPropValues(int32_t regionId, int32_t* count);
int32_t mDbInitPhysPropValues(int32_t regionId);
const PhysPropValueRecord* mDbNextPhysPropValue(int32_t regionId);
