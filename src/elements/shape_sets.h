#pragma once
// The node function sets of every topology that has shape functions, each in
// its topology's node order, and the functions that several sets share.

#include "feak7/elements.h"

namespace f7elements {

// Shared by sets of different dimensions: each reads only xi and eta.
float shapeXi(float xi, float eta, float zeta);          // BAR2 2, TRIA3 1, TET4 1
float shapeEta(float xi, float eta, float zeta);         // TRIA3 2, TET4 2
float shapeXiQuadratic(float xi, float eta, float zeta);  // BAR3 2, TRIA6 1, TET10 1
float shapeEtaQuadratic(float xi, float eta, float zeta); // TRIA6 2, TET10 2
float shapeXiEta4(float xi, float eta, float zeta);      // TRIA6 4, TET10 5
float shapeBubble3(float xi, float eta, float zeta);     // TRIA4 4, TRIA7 7, 10-node triangle 10
float shapeBubble4(float xi, float eta, float zeta);     // QUAD5 5, QUAD9 9

extern const ElemShapeFunc kBar2[2], kBar3[3], kBar4[4];
extern const ElemShapeFunc kTria3[3], kTria4[4], kTria6[6], kTria7[7], kTria9[9], kTria10[10], kTria13[13];
extern const ElemShapeFunc kQuad4[4], kQuad5[5], kQuad8[8], kQuad9[9], kQuad12[12], kQuad16[16];
extern const ElemShapeFunc kTet4[4], kTet10[10];
extern const ElemShapeFunc kWedge6[6], kWedge15[15], kWedge18[18];
extern const ElemShapeFunc kHex8[8], kHex9[9], kHex20[20], kHex21[21], kHex26[26], kHex27[27], kHex64[64];

} // namespace f7elements
