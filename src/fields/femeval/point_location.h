#pragma once
// Location of points in a list of elements: the element that contains each
// point and the point's natural coordinates there.
#include <cstdint>

inline constexpr int32_t kFldNodeListFailed = 30001421;
inline constexpr int32_t kFldNodeRowsFailed = 30001417;
inline constexpr int32_t kFldElemFormFailed = 30001418;
inline constexpr int32_t kFldLocateStopped = 8107002;
inline constexpr int32_t kFldFarPoints = 30001451;
inline constexpr int32_t kFldPointsNotLocated = 30001424;
inline constexpr int32_t kFldPointsWithoutCandidates = 30001425;

extern "C" {

// Per element (1-based): nodeCount, shape (1 point .. 8 hexahedron) and nmax
// node ids. The caller's work arrays: distinctNodes, rows (nelem nmax words),
// nodeCoords (3 nelem nmax reals), nodeFrames (2 nelem nmax words: reference
// then analysis frames), candIndex, candDist (nelem), centres (3 nelem),
// boxes (7 nelem). Per point: points (3 reals, in frame cid when cid > 0;
// changed by the coordinate collapse of nvar), params (u, v, w, distance),
// nearest (3), elemIndex (0 no candidate, -1 not located), outsideFlag.
// extrap 1 evaluates clamped on the nearest element. 0, 30001421, 30001417,
// 30001418, 30001401, 8107002, or the status of the node read or a frame.
int32_t FLD_POINT_ELEM_SEARCH(const int32_t* nelem, const int32_t* n, const int32_t* nmax, const int32_t* nodeCount,
                              const int32_t* shape, const int32_t* nodeIds, float* points, float* params,
                              int32_t* distinctNodes, int32_t* rows, int32_t* candIndex, float* nodeCoords,
                              float* candDist, float* centres, float* boxes, const float* tau, const float* t,
                              const int32_t* tries, int32_t* nodeFrames, float* nearest, const int32_t* extrap,
                              int32_t* elemIndex, int32_t* outsideFlag, const int32_t* cid, const int32_t* nvar);

// The sorted distinct ids among the first nodeCount ids of every element with
// a positive count; 0.
int32_t FLD_ELEM_NODE_LIST(const int32_t* nelem, const int32_t* nmax, const int32_t* nodeIds,
                           const int32_t* nodeCount, int32_t* countOut, int32_t* listOut);
// Each element node's 1-based row in the list (0 for an absent node, id 0);
// a leading id 0 in the list is then replaced by the second entry, so that
// the list names only nodes. 0.
int32_t FLD_ELEM_NODE_ROWS(const int32_t* nodeIds, const int32_t* nelem, const int32_t* nmax, int32_t* list,
                           const int32_t* count, const int32_t* nodeCount, int32_t* rowsOut);
// n points from frame cid (angles in radians) to global; the frame read's status.
int32_t FLD_POINTS_FROM_FRAME(const int32_t* cid, const int32_t* n, float* points);
void FLD_ELEM_BOXES(const int32_t* nelem, const int32_t* nodeCount, const int32_t* rows, const float* nodeCoords,
                    float* boxesOut, float* centresOut, const int32_t* nmax, const float* t);
// The element's geometric form (3 x 64 reals) and points per direction; the
// first failing status.
int32_t FLD_ELEM_FORM(const int32_t* nodeCount, const int32_t* shape, const int32_t* rows, const float* nodeCoords,
                      float* formOut, int32_t* pOut);

} // extern "C"
