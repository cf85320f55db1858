#pragma once
// Face connectivity of the results mesh index: for every face of every
// tetrahedron, wedge and hexahedron, the element across it.
#include <cstdint>

// Makes the face table current for the mesh index.
int32_t FEMConnectBuild();
// elementId: the element across face of the element at position, -1 for none.
void FEMConnectGetFaceCode(int32_t position, int32_t face, int32_t* elementId);
void FEMConnectInvalidate();
// The node positions (0-based) of a face of a topology: a corner per face
// edge, the edges' inner nodes, the interior nodes. 1 when the topology
// cannot be prepared or has fewer than two dimensions.
int32_t FEMConnectFaceNodes(int32_t topology, int32_t face, int32_t* count, const int32_t** list);
// 1 prepared, 0 failed.
int32_t FEMConnectLoadTopology(int32_t topology);
