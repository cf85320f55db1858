#pragma once
// Element properties as the model import makes them: property regions,
// membership of geometry and elements (an entity is in one region at a
// time), property values in the record store, and the queries on both.
#include <cstdint>

inline constexpr int32_t kEpStatusNodeMissing = 13000020;
inline constexpr int32_t kEpStatusItemNotInRegion = 13000022;
inline constexpr int32_t kEpStatusElementMissing = 13000041;
inline constexpr int32_t kEpStatusBadEntityType = 13000161;

// The largest region id, 0 when there is none.
int32_t DbGetMaxPhysicalProperty(int32_t* maxId);
int32_t DbFCreatePhysPropRegion(int32_t id, const char* name, int32_t elementTypeId, int32_t geometricCode,
                                int32_t condenseCode, int32_t formulationCode, int32_t laminateCode,
                                int32_t dofSetCode);
// Entity type 1 to 4; the entity leaves the region it was in, and the LBCs
// on the target region are marked not evaluated.
int32_t DbFAssociateGeometryToRegion(int32_t entityId, int32_t entityType, int32_t entitySubId, int32_t regionId);
int32_t DbFAssociateElementToRegion(int32_t elementId, int32_t regionId);
// The same for count elements in order, statuses[i] the status of element i;
// elements in no region yet join the region's list in runs.
void DbFAssociateElementsToRegion(int32_t count, const int32_t* elementIds, int32_t regionId, int32_t* statuses);
// text: 32 bytes are taken.
int32_t DbFCreatePhysPropValue(int32_t regionId, int32_t wordId, int32_t argument, int32_t valueType,
                               int32_t fieldId, const float reals[3], const char* text, int32_t nodeId,
                               int32_t firstInt, int32_t secondInt);

// Region 0 and success when the entity is in no region.
int32_t DbGetPhysPropRegionOfEntity(int32_t entityType, int32_t entityId, int32_t* regionId);
// 13000119 when the element is in no region.
int32_t DbGetPhysPropRegionOfElem(int32_t elementId, int32_t* regionId);
// 13000119 when no region holds (type, id, sub-id).
int32_t DbGetPhysPropRegionOfItem(int32_t entityType, int32_t entityId, int32_t entitySubId, int32_t* regionId);

// The codes of a region's geometric, condense, laminate and formulation
// options and its dof-set id (0 where unset); gives the SQL code of the
// region's lookup (100: no such region).
int32_t dbPhysPropRegionOptions(int32_t regionId, int32_t options[5]);

// Removal: a missing item gives 13000022 here, and is done already in the
// second form.
int32_t DbRemoveEntityFromPhysPropRegion(int32_t entityId, int32_t entityType, int32_t entitySubId,
                                         int32_t regionId);
int32_t DbPhysPropRegionRemoveEntity(int32_t regionId, int32_t entityType, int32_t entityId, int32_t entitySubId);
// Region id 0 gives 13000119.
int32_t DbAddEntityToPhysPropRegion(int32_t entityType, int32_t entityId, int32_t entitySubId, int32_t regionId);

// name receives up to 31 characters and a NUL.
int32_t fgtphyspropregion(int32_t regionId, char* name, int32_t* elementTypeId, int32_t* dofSetCode,
                          int32_t* condenseCode, int32_t* geometricCode, int32_t* formulationCode,
                          int32_t* laminateCode);
int32_t fcntrgid(int32_t* count);
// Zero-fills capacity entries, then the ids ascending, at most capacity.
int32_t DbGetPhysPropRegionIds(int32_t capacity, int32_t* ids);

// text receives 32 bytes, not necessarily terminated.
int32_t DbGetPhysPropValue(int32_t regionId, int32_t wordId, int32_t* argument, int32_t* valueType,
                           int32_t* fieldId, float reals[3], char* text, int32_t* firstInt, int32_t* nodeId,
                           int32_t* secondInt);
int32_t DbCountPhysPropValues(int32_t regionId, int32_t* count);
int32_t DbGetPhysPropValueWords(int32_t capacity, int32_t regionId, int32_t* wordIds);
