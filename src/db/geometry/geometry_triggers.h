#pragma once
// Delete triggers and reference counts of the geometry classes.
#include <cstdint>

// Kinds 1 point, 2 curve, 3 surface, 4 solid: drops the entity's CAD-model
// tag associations (and tags left empty where the model asks for it); when no
// point, curve, surface or solid is left, every CAD model goes.
int32_t dbDeleteCascade(int32_t kind, int32_t id);

// Slot-6 and slot-7 hooks (class number, record address).
int32_t dbCurveDeleteCascade(int32_t classNumber, void* record);
int32_t dbCadModelDeleteCascade(int32_t classNumber, void* record);
int32_t dbCadMdlTagDeleteCascade(int32_t classNumber, void* record);
int32_t dbHardGeomDeleteCascade(int32_t classNumber, void* record);
int32_t dbGroupReferenceCheck(int32_t classNumber, void* record);

// Reference counts of curves and surfaces; at 0 their hard geometry goes.
int32_t dbCurveRelease(void* record);
int32_t mDbReleaseCurveById(int32_t id);
int32_t mDbReleaseSurface(int32_t id);
