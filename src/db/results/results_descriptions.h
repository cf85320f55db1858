#pragma once
// Descriptions that result values refer to: result types (primary result,
// secondary result, numerical form), element, section and layer positions,
// and global variables of a load step. Each writer creates its rows in one
// batch, gives the stored row's id for an entry that already exists, and
// returns one id per entry. Texts are 80-character blank-padded fields.
#include <cstdint>

inline constexpr int32_t kResultsTextField = 80;
inline constexpr int32_t kDbNoSuchSectionPosition = 13000062;
inline constexpr int32_t kDbNoSuchGlobalLoadStep = 13000054;

// createdBy: one field for the batch; dataTypes use their low 16 bits; unit
// types are stored as floats.
int32_t DbFCreateResTypes(int32_t count, const char* primaryLabels, const char* secondaryLabels,
                          const int32_t* dataTypes, const int32_t* numericalForms, const char* createdBy,
                          const int32_t* unitTypes, int32_t* ids);
// coordinates: 4 a entry; a position within 1e-5 of a stored one is that one.
int32_t DbFCreateElemPositions(int32_t count, int32_t coordinateType, const float* coordinates, int32_t* ids);
// coordinates: 2 a entry.
int32_t DbFCreateSectPos(int32_t count, const char* labels, const int32_t* coordinateTypes, const float* coordinates,
                         int32_t* ids);
int32_t DbFCreateLayers(int32_t count, const int32_t* layerIds, const int32_t* sectionPositionIds, int32_t* ids);
// values: 6 a entry; createdBy one field for the batch.
int32_t DbFCreateGlobalVariables(int32_t count, int32_t loadStepId, const char* labels, const int32_t* numericalForms,
                                 const int32_t* coordSysTypes, const int32_t* frameIds, const char* createdBy,
                                 int32_t* ids, const float* values);

// By-reference front ends of one entry each: texts with their lengths after
// the other arguments; the id is written only on success.
extern "C" {
int32_t DB_CREATE_RES_TYPE(const char* primaryLabel, const char* secondaryLabel, const int32_t* dataType,
                           const int32_t* numericalForm, const char* createdBy, const int32_t* unitType, int32_t* id,
                           int32_t primaryLength, int32_t secondaryLength, int32_t createdByLength);
int32_t DB_CREATE_ELEM_POSITION(const int32_t* coordinateType, const float* coordinates, int32_t* id);
int32_t DB_CREATE_SECT_POS(const char* label, const int32_t* coordinateType, const float* coordinates, int32_t* id,
                           int32_t labelLength);
int32_t DB_CREATE_LAYER(const int32_t* layerId, const int32_t* sectionPositionId, int32_t* id);
int32_t DB_CREATE_GLOBAL_VARIABLE(const int32_t* loadStepId, const char* label, const int32_t* numericalForm,
                                  const int32_t* coordSysType, const int32_t* frameId, const char* createdBy,
                                  int32_t* id, const float* values, int32_t labelLength, int32_t createdByLength);
}
