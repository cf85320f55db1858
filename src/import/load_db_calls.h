#pragma once
// The database calls of the property, load and contact imports, in one table
// beside the mesh calls of import_db_calls.h so that tests can put a fake
// database behind them. Each entry has the argument order of the call it
// stands for; the defaults are the library's own calls.

#include <cstdint>

struct ImportLoadDbCalls
{
    // Loads and boundary conditions.
    int32_t (*createLbc)(const char* name, int32_t category, int32_t typeId,
                         const int32_t* targetElemDim, int32_t dynamicFlag, int32_t frameId,
                         double scale, const void* regionData, int32_t appRegionCouple,
                         int32_t appRegionOrder, int32_t equivFlag, int32_t modAcidFlag,
                         int32_t* lbcId);
    int32_t (*createLbcInputData)(int32_t lbcId, int32_t variableId, int32_t dataType,
                                  int32_t scalarOrVector, int32_t dynamicFlag, int32_t evalFlag,
                                  int32_t integerValue, const char* charValue,
                                  const float realValue[3], const int32_t fieldIds[3],
                                  const int32_t dynFieldIds[3], const int32_t regionIds[3],
                                  int32_t nodeId);
    int32_t (*createAppRegion)(int32_t lbcId, int32_t regionId, int32_t count,
                               const int32_t* kinds, const int32_t* ids, const int32_t* subIds);
    // Load cases; name buffers of 81 bytes.
    int32_t (*setActiveLoadCase)(const char* name);
    int32_t (*getActiveLoadCase)(char* name);
    int32_t (*getLoadCaseId)(const char* name, int32_t* id);
    int32_t (*addLbcToLoadCase)(int32_t loadCaseId, int32_t lbcId, int32_t priority);
    // Nodes, for the reference point of a rigid contact body.
    int32_t (*countNodes)(int32_t* count);
    int32_t (*getFirstNodeIds)(int32_t count, int32_t* ids);
    // Fields; name buffers of 40 bytes.
    int32_t (*createField)(int32_t* id, const char* name, int32_t fieldObject, int32_t fieldType,
                           int32_t entityType, int32_t entityId, int32_t extrapolationOption,
                           int32_t cidType, int32_t cid, int32_t fieldDefnType, int32_t nvar,
                           int32_t ivar1, int32_t ivar2, int32_t ivar3, int32_t size1,
                           int32_t size2, int32_t size3, const char* fn1, const char* fn2,
                           const char* fn3, int32_t linearDefn, int32_t nx, int32_t ny,
                           int32_t nz, const float* xvals, const float* yvals,
                           const float* zvals, const float* vals);
    int32_t (*createGeneralField)(int32_t fieldId, int32_t termFieldId, int32_t termFunctionType,
                                  int32_t termId, int32_t dataLength, const char* data);
    int32_t (*getFieldName)(int32_t id, char* name, int32_t* fieldObject);
    // Element-property regions.
    int32_t (*getMaxPhysicalProperty)(int32_t* id);
    int32_t (*createPhysPropRegion)(int32_t id, const char* name, int32_t elementType,
                                    int32_t geometricOption, int32_t condenseOption,
                                    int32_t formulationOption, int32_t laminateOption,
                                    int32_t dofSet);
    int32_t (*createPhysPropValue)(int32_t regionId, int32_t wordId, int32_t materialId,
                                   int32_t valueType, int32_t fieldId, const float reals[3],
                                   const char* text, int32_t nodeId, int32_t integer1,
                                   int32_t integer2);
    int32_t (*associateElementToRegion)(int32_t elementId, int32_t regionId);
    int32_t (*associateGeometryToRegion)(int32_t entityId, int32_t entityType, int32_t subId,
                                         int32_t regionId);
    // Stored curves and surfaces: the id of the entity of a label.
    int32_t (*curveIdByLabel)(int32_t label, int32_t* id);
    int32_t (*surfaceIdByLabel)(int32_t label, int32_t* id);
    // Many elements into one region at once, a status for each; when null
    // the import takes associateElementToRegion element by element.
    void (*associateElementsToRegion)(int32_t count, const int32_t* elementIds, int32_t regionId,
                                      int32_t* statuses);
};

// The table in use.
const ImportLoadDbCalls& ImportLoadDb();
// Replaces the table in use (tests); null restores the defaults.
void SetImportLoadDbCalls(const ImportLoadDbCalls* calls);
