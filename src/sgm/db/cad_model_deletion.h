#pragma once
// Deleting every CAD model with the geometry made from it (the marker model
// keeps its record), and the vertex ids of edge curves and faces.
#include <cstdint>

int32_t DbDeleteAllCadModels();

int32_t SgmDbGetEdgeVertexIds(int32_t curveId, int32_t vertices[2]);
int32_t SgmDbGetGFaceVertexIds(int32_t faceId, int32_t count, int32_t* vertices);
int32_t DbGetFaceVertexCount(int32_t faceId, int32_t* count, int32_t* status);
