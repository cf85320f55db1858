#pragma once
// Where on an element, face or edge a Load/BC is evaluated, in the element's
// natural coordinates, and the directions that go with it. Parametric points
// are 3 reals; frames are 9 reals, three rows (first tangent, second
// tangent, normal).
#include <cstdint>

// Centroid coordinate of a triangle: of its natural coordinates, and of the
// linear face centres in the element map (whose triangle is the unit square
// with its corner (1, 1) collapsed onto (1, 0)).
inline constexpr float kLbcThird = 1.0f / 3.0f;
inline constexpr int32_t kLbcCodeElement = 0;
inline constexpr int32_t kLbcCodeFace = 17;
inline constexpr int32_t kLbcCodeEdge = 18;
inline constexpr int32_t kLbcCodeEdgeInPlane = 1018;

extern "C" {

// 153 -> 17, 154 -> 18, 1154 -> 1018, others 0.
void ELEM_MAP_TYPE_CODES(const int32_t* n, const int32_t* femTypes, int32_t* codes);
// Column means of n rows of k reals.
void VEC_SUM_ROWS(const float* rows, const int32_t* k, const int32_t* n, float* out);
float VEC_DOT3(const float* a, const float* b);
// out(i) = table(positions(i)), 3 reals each, positions 1-based.
void LBC_GATHER_XYZ(const int32_t* n, const float* table, const int32_t* positions, float* out);
// Face of a solid from its 3 or 4 corners: centre, sign of the outward
// normal against index1 x index2 (1-based in-face directions); 0 or 30001431.
int32_t LBC_ELEM_CTR(const int32_t* nCorners, const float* cornerParams, float* centre, int32_t* sign,
                     int32_t* index1, int32_t* index2);
// Edge of a surface element from its two corner points: the coordinate
// index that varies along it and the side's sign.
void LBC_ELEM_FACE_SIGN(const float* corner1, const float* corner2, int32_t* sign, int32_t* index);
// Side (0 none, 1 v = 0, 2 u = 1, 3 v = 1, 4 u = 0) of locations on an edge
// of a surface element, the tangent to follow (1 or 2) and the sign.
void LBC_EDGE_PARAM_SIDE(const int32_t* count, const float* params, int32_t* side, int32_t* tangent,
                         int32_t* sign);
// Directions of count locations from their frames; code 17 turns the
// normal to the reference vector's side.
void LBC_ELEM_LOC_DIRECTIONS(const int32_t* code, const int32_t* dim, const int32_t* count, const float* frames,
                             const int32_t* sign, const float* reference, const int32_t* index1,
                             const int32_t* index2, float* directions);
void LBC_ELEM_LOC_DIRECTIONS_2(const int32_t* code, const int32_t* dim, const int32_t* count, const float* frames,
                               const int32_t* sign, const int32_t* index1, const int32_t* index2, float* directions);
// Centroids of the nodes with nodeIdx above 0 and of the face corners
// (1-based node positions) whose nodeIdx is above 0.
void LBC_FACE_ELEM_CENTROIDS(const int32_t* nodeCount, const float* coords, const int32_t* cornerCount,
                             const int32_t* cornerPositions, const int32_t* nodeIdx, float* elemCentroid,
                             float* faceCentroid);

} // extern "C"
