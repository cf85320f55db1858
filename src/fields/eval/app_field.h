#pragma once
// A field definition held in memory, read whole from the database.
#include <cstdint>

class cAppField {
public:
    cAppField() = default;
    virtual ~cAppField() = default;

    // Reads the definition of the field; keeps and returns the read status.
    int32_t init(int32_t id);

    int32_t readStatus = 0;
    int32_t fieldId = 0;
    char name[32] = {};
    int32_t fieldObject = 0;
    int32_t fieldDefnType = 0;
    int32_t fieldType = 0;
    int32_t cidType = 0;
    int32_t entityType = 0;
    int32_t entityId = 0;
    int32_t extrapolationOption = 0;
    int32_t cid = 0;
    int32_t nvar = 0;
    int32_t ivar1 = 0;
    int32_t ivar2 = 0;
    int32_t ivar3 = 0;
    int32_t spatialDynVar = 0;
    // Text lengths of a function field; group, result element and result
    // node ids of a mesh-based one.
    int32_t fn1_size = 0;
    int32_t fn2_size = 0;
    int32_t fn3_size = 0;
    int32_t linear_defn = 0;
    int32_t nx = 0;
    int32_t ny = 0;
    int32_t nz = 0;
    int32_t ndyn = 0;
};
