#pragma once
// Work arrays of one Load/BC evaluation: each family of arrays sits in one
// tracked block, grown region by region, never one block per entity. A
// failed allocation posts 26006004 and gives that status (1 for the pointer
// arrays), leaving the owner empty.
#include <cstdint>

inline constexpr int32_t kLbcNoWorkArrays = 26006004;
inline constexpr int32_t kLbcNodesPerEntity = 8;
inline constexpr int32_t kLbcTextSlot = 33;

// count pointers into one block of count x step bytes; 1 for a count or
// step not above 0 or no memory, with *pointers null.
int32_t LbcAllocPtrArray(int32_t count, int32_t step, char*** pointers);
void LbcFreePtrArray(char*** pointers);

// Seven integers per entity over all regions, region 1 first, and per
// region two buffers of 8 words per entity (associated nodes' ids and their
// positions in the element).
struct LbcEntityArrays {
    int32_t nRegions = 0;
    int32_t counts[2] = {};  // entities per region, as fetched
    int32_t total = 0;       // room of the seven arrays
    int32_t* block = nullptr;
    int32_t *topologies = nullptr, *femTypes = nullptr, *ids = nullptr, *subIds = nullptr,
            *assocCounts = nullptr, *geoIds1 = nullptr, *geoIds2 = nullptr;
    int32_t* nodeIds[2] = {};
    int32_t* nodePositions[2] = {};
    int32_t application = 27;

    int32_t offset(int32_t region) const { return region == 0 ? 0 : counts[0]; }
    int32_t entities() const { return counts[0] + counts[1]; }
    void releaseRegionBuffers();
    ~LbcEntityArrays();
};

// Adds region m (0-based) with room for n entities after the regions before
// it (counts[] of those as fetched); the new tail's FEM types are femType,
// its last four items cleared; counts[m] becomes n.
int32_t LbcGrowEntityArrays(LbcEntityArrays& a, int32_t m, int32_t n, int32_t femType);
// The same arrays for one region of n entities (the two-region check).
int32_t LbcAllocEntityArrays(LbcEntityArrays& a, int32_t n, int32_t femType);

// 26 words per variable in one block, and a 33-byte text slot each.
struct LbcVariableArrays {
    int32_t n = 0;
    int32_t* block = nullptr;
    int32_t *varIds = nullptr, *dataTypes = nullptr, *scalarOrVector = nullptr, *dynamicFlag = nullptr,
            *evalFlag = nullptr, *dynPass = nullptr, *dynEvalFlag = nullptr, *integerValues = nullptr,
            *fieldIds = nullptr, *dynFieldIds = nullptr, *regionIds = nullptr, *nodeIds = nullptr,
            *nullVectorFlag = nullptr, *componentFlags = nullptr, *normalDirFlag = nullptr;
    float* reals = nullptr;
    char** texts = nullptr;
    ~LbcVariableArrays();
};
int32_t LbcAllocVariableArrays(LbcVariableArrays& a, int32_t nVars);

// n x (17 h + 2) words, cleared.
struct LbcLocationArrays {
    int32_t* block = nullptr;
    int32_t *locationsPerEntity = nullptr, *nodeIds = nullptr, *nodePositions = nullptr, *elemTypeCodes = nullptr;
    float *points = nullptr, *directions = nullptr, *frames = nullptr;
    ~LbcLocationArrays();
};
int32_t LbcAllocLocationArrays(LbcLocationArrays& a, int32_t n, int32_t h);

// nEval x F x 3 values, cleared; with nDyn not 0 a block of F x nDyn x 3
// for the dynamic pass.
struct LbcValueArrays {
    float* values = nullptr;
    float* dynamic = nullptr;
    ~LbcValueArrays();
};
int32_t LbcAllocValueArrays(LbcValueArrays& a, int32_t nEval, int32_t F, int32_t nDyn);

// A geometry frame (9) and direction (3) per location.
struct LbcFrameArrays {
    float* block = nullptr;
    float *frames = nullptr, *directions = nullptr;
    void release();
    ~LbcFrameArrays() { release(); }
};
int32_t LbcAllocFrameArrays(LbcFrameArrays& a, int32_t F);
