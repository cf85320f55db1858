#pragma once
// What the geometry deletions need of the node and element tables. Mesh
// kinds: 1 point, 2 curve, 3 surface, 4 solid.
#include <cstdint>

int32_t mDbDetachElementsFromGeometry(int32_t kind, int32_t id);
int32_t mDbDetachNodesFromGeometry(int32_t kind, int32_t id);
// 13000041 (count 0) when nothing is associated.
int32_t DbFCountElemsForGeometry(int32_t kind, int32_t id, int32_t* count);
