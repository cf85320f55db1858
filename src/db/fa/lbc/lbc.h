#pragma once
// Loads and boundary conditions: Lbc rows, their evaluated flag, the LBC id
// counter of the record store, and the per-entity-kind usage lists that let
// a change of geometry mark the LBCs on it as not evaluated.
#include <cstdint>

inline constexpr int32_t kDbLbcNameLength = 32;  // characters a name buffer holds, before its NUL

struct LbcRecord {
  int32_t id;
  char name[kDbLbcNameLength + 1];
  uint8_t targetElemDim[3];
  int32_t frameId;  // -1 without a frame
  float scale;
  int32_t typeId;
  uint8_t category;
  uint8_t appRegionCouple;
  uint8_t dynamicFlag;
  uint8_t regionAllFem[3];
  uint8_t appRegionOrder;
  uint8_t equivFlag;
  uint8_t modAcidFlag;
};

// regionData is accepted and not used; flags are stored as bytes.
int32_t DbCreateLbc_New(const char* name, int32_t category, int32_t typeId, const int32_t* targetElemDim,
                        int32_t dynamicFlag, int32_t frameId, double scale, const void* regionData,
                        int32_t appRegionCouple, int32_t appRegionOrder, int32_t equivFlag, int32_t modAcidFlag,
                        int32_t* lbcId);
// name receives at most kDbLbcNameLength characters and a NUL.
int32_t DbGetLbc_New(int32_t lbcId, char* name, int32_t* category, int32_t* typeId, int32_t targetElemDim[3],
                     int32_t* dynamicFlag, int32_t* frameId, float* scale, int32_t allFem[3], int32_t* appRegionCouple,
                     int32_t* appRegionOrder, int32_t* equivFlag, int32_t* modAcidFlag);
// The one process-wide record, valid until the next call.
int32_t DbLoadLbc(int32_t lbcId, LbcRecord** record);
int32_t DbGetLbcName(int32_t lbcId, char* name);
int32_t DbCountLbcs(int32_t* count);
int32_t DbGetLbcIds(int32_t capacity, int32_t* ids);
int32_t DbLbcSetEvaluated(int32_t lbcId, int32_t flag);
int32_t DbLbcGetEvaluated(int32_t lbcId, int32_t* flag);
// kind 1 point, 2 curve, 3 surface, 4 solid.
void DbLbcUsageCacheBuild(int32_t kind, int32_t entityId);
void DbLbcUsageCacheReset();
int32_t DbCountNodes(int32_t* count);

// Tests: the setting is read again at next use (or fixed to value 0 or 1),
// and the usage lists are emptied.
void dbLbcStateReset(int32_t setting = -1);
