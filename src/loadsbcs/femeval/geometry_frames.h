#pragma once
// Frames and directions of evaluation locations on the geometry a region
// was defined on (a curve, a surface, an edge of a surface, a face of a
// solid), and frames sampled along a curve. A frame computed here is three
// rows (9 reals): the first axis, the second, the third.
#include <cstdint>

inline constexpr int32_t kLbcCurveFramesFailed = 30001428;
inline constexpr int32_t kLbcSurfaceFramesFailed = 30001429;
inline constexpr int32_t kLbcSolidFaceFramesFailed = 30001430;

// The orientation of frames along a curve from its property region:
// rows 1 of the n frames hold the tangents; rows 2 and 3 are set from the
// curve's orientation word (6, else 4101). count becomes 0 where the word
// gives no frames. defaultRows: without a word, analysis code 20 and dof
// set 17 set row 3 to (0, 0, -1) (the Load/BC form); otherwise that default
// is an orientation vector, taken only when the element query agrees.
// 0, 29002030 or 30001428.
int32_t LbcCurveOrientRows(int32_t curveId, int32_t n, const float* points, float* frames, int32_t* count,
                           bool defaultRows);

extern "C" {

// frames and directions per location of n entities (femType 123: nothing);
// 0 or -1.
int32_t LBC_EVAL_FEM_ENTITIES(const int32_t* category, const int32_t* femType, const int32_t* n,
                              const int32_t* topologies, const int32_t* ids, const int32_t* subIds,
                              const int32_t* assocCounts, const int32_t* assocNodes, const int32_t* locationsPerEntity,
                              const float* points, const int32_t* geoType, const int32_t* geoIds1,
                              const int32_t* geoIds2, float* frames, float* directions);
// The nodes of an entity: category 2 the given ones, else those of the
// face (code 17), edge (18) or element.
int32_t LBC_ELEM_ENTITY_NODES(const int32_t* category, const int32_t* id, const int32_t* elemTypeCode,
                              const int32_t* subId, const int32_t* count, const int32_t* givenIds, int32_t* nodeCount,
                              int32_t* nodeIds);
// Parameters (3 a node) of the nodes on the blob: stored ones when the node
// is associated with geometry of the kind, else its projection.
int32_t LBC_NODE_GEOM_PARAMS(const int32_t* kind, const int32_t* blob, const int64_t* grid, const int32_t* nodeCount,
                             const int32_t* nodeIds, float* params);
// Frames (rows) at count parameter triples; points the geometry's points.
int32_t LBC_CURVE_FRAMES(const int32_t* curveId, int32_t* count, const float* params, float* points, float* frames);
int32_t LBC_CURVE_POINTS_TANGENTS(const int32_t* curveId, const int32_t* count, const float* params, float* points,
                                  float* tangents);
int32_t LBC_SURFACE_FRAMES(const int32_t* surfaceId, const int32_t* wantFrames, const int32_t* count,
                           const float* params, float* points, float* frames);
int32_t LBC_SOLID_FACE_FRAMES(const int32_t* solidId, const int32_t* surfaceId, int32_t* count, const float* params,
                              float* points, float* frames);
int32_t LBC_SURFACE_EDGE_FRAMES(const int32_t* surfaceId, const int32_t* curveId, const int32_t* count,
                                const float* params, float* points, float* frames);

// nSegments + 2 points at u = j / (nSegments + 1): parameters, points and
// unit tangents; nPointsOut fewer when an evaluation fails. 0 or 30001428.
int32_t CURVE_SAMPLE_TANGENTS(const int32_t* curveId, const int32_t* nSegments, int32_t* nPointsOut,
                              float* paramsOut, float* pointsOut, float* tangentsOut);
// The same points with a frame each (x the tangent); 0, 29002030 or
// 30001428.
int32_t CURVE_ORIENT_FRAMES(const int32_t* curveId, const int32_t* nSegments, int32_t* nPointsOut, float* paramsOut,
                            float* pointsOut, float* framesOut);

} // extern "C"
