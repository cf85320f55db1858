#pragma once
// Orientation vectors of elements from their property regions, the local
// frames they fix at parametric points, and the orientation of a vector or
// frame value at a set of points. A frame is 9 reals: the local x, y and z
// axes.
#include <cstdint>

inline constexpr int32_t kLbcNoOrientation = 29002030;
inline constexpr int32_t kLbcOrientKindVector = 2;
inline constexpr int32_t kLbcOrientKindFrame = 9;

// The axes of a coordinate frame at a global point: the frame's local unit
// directions there ((r, theta, z), (rho, theta, phi) or x, y, z), as
// global vectors; 0 or -1.
int32_t LbcFrameAxesAt(int32_t frameId, const float* point, float* axes);

// An orientation word of a property region: its value type and, by type, a
// field, a frame, a node or the vector.
struct LbcOrientWord {
    int32_t valueType = 0, fieldId = 0, frameId = 0, nodeId = 0;
    float reals[3] = {};
};
// The first of the count words that the region holds: its id, or 0.
int32_t LbcFirstOrientWord(int32_t region, const int32_t* words, int32_t count, LbcOrientWord* w);
// The database's default analysis code and the region's dof set; 0 or
// 29002030.
int32_t LbcRegionDefaults(int32_t region, int32_t* analysisCode, int32_t* dofSet);

extern "C" {

// kindOut 2 with vectorOut, or 9 with the frame id in frameValueOut;
// propIdOut the property word used (0 for a default); 0 or 29002030.
int32_t ELEM_ORIENT_VECTOR(const int32_t* elementId, const float* point, int32_t* propIdOut, int32_t* kindOut,
                           float* vectorOut, int32_t* frameValueOut);
// Vectors only: a frame word other than 6 and 4101 gives 29002030.
int32_t ELEM_ORIENT_VECTOR_SIMPLE(const int32_t* elementId, const float* point, float* vectorOut);
// Positions (3 reals) of n packed parametric points of the element and, with
// frameFlag 1, their frames; 0, 29002030 or 30001431.
int32_t ELEM_LOCAL_FRAMES(const int32_t* elementId, const float* framePoint, const int32_t* topologyId,
                          const int32_t* nNodes, const int32_t* nodeIdx, const float* nodeCoords, const int32_t* n,
                          const float* params, const int32_t* frameFlag, float* positionsOut, float* framesOut);
// A value of type 9 (frame) or 2 (vector, optionally in a frame) at n
// points: one normalised vector in vectorInOut (perPointOut 0) or one per
// point in vectorsOut (perPointOut 1); setOut 1 when either was set.
int32_t LBC_SET_VECTOR_DIR(const int32_t* n, const int32_t* type, const int32_t* frameId, const float* points,
                           const float* tol, float* vectorInOut, float* vectorsOut, int32_t* setOut,
                           int32_t* perPointOut);

} // extern "C"
