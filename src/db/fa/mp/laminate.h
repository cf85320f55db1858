#pragma once
// Laminate composites: the laminate row and its layers, written whole and
// read back by material id or name, single layer angles, and the distinct
// ply materials.
#include <cstdint>

class Material;
class LaminateLayer1;

inline constexpr int32_t kPlyNameWidth = 32;  // blank-padded entries without terminator
inline constexpr int32_t kFloatOverflow = -99;
inline constexpr int32_t kFloatUnderflow = -999;

// Replaces the laminate's definition. Plies are given by material id or, when
// plyMaterialIds is null, by name (32-character entries). A ply material that
// does not exist gives 13000120 with nothing changed. Ply ids are kept when
// all are at least 1 and distinct, else layer i gets -i.
int32_t DbSetCompLamLocal(const Material& laminate, int32_t layerCount, const int32_t* plyMaterialIds,
                          const char* plyNames, const float* thicknesses, const float* orientations,
                          int32_t convention, double offset, int16_t offsetFlag, const int32_t* plyIds);
int32_t DbSetCompLamLayers(const char* laminateName, int32_t layerCount, const char* plyNames,
                           const float* thicknesses, const float* orientations, int32_t convention, float offset,
                           int16_t offsetFlag, const int32_t* plyIds);

// The shared reader; every output may be null. More layers than maxLayers
// with ply ids asked for give 13000093; no layer read 13000086.
int32_t DbGetCompLamLocal(const Material& laminate, int32_t maxLayers, int32_t* layerCount,
                          int32_t* plyMaterialIds, char* plyNames, float* thicknesses, float* orientations,
                          int32_t* convention, double* offset, int16_t* offsetFlag);
// name: room for 32 bytes.
int32_t DbGetCompLamById(int32_t materialId, int32_t maxLayers, char* name, int32_t* layerCount,
                         int32_t* plyMaterialIds, float* thicknesses, float* orientations, int32_t* convention,
                         float* offset, int16_t* offsetFlag);
int32_t DbGetCompLamLayers(const char* laminateName, int32_t maxLayers, char* plyNames, float* thicknesses,
                           float* orientations, int32_t* convention, float* offset, int16_t* offsetFlag);

int32_t DbGetLamLayerOrientationD(int32_t materialId, int32_t layerIndex, double* angle);
int32_t DbGetLamLayerOrientation(int32_t materialId, int32_t layerIndex, float* angle);
int32_t DbGetLamPlyOrientationD(int32_t materialId, int32_t plyId, double* angle);
int32_t DbGetLamPlyOrientation(int32_t materialId, int32_t plyId, float* angle);

int32_t DbFCountLaminateLayers(int32_t materialId, int32_t* count);
// The distinct ply material ids in the engine's order, at most maxCount, the
// rest of the first maxCount entries 0.
int32_t DbGetUniqueLamPliesByIds(int32_t materialId, int32_t maxCount, int32_t* ids);

// The single value to use for a double out of single range (code -99
// overflow, -999 underflow), with the warning printed on standard output.
// layer may be null.
float getFPValueLocal(int32_t code, int32_t position, const char* label, double value, const LaminateLayer1* layer);
int32_t getFPOffsetLocal(double value, float* out);
