#pragma once
// Element topologies selectable for an element-property region. The
// selected-element-type tables are not built yet: every region answers an
// empty list until they are.
#include <cstdint>

// Region 0 frees the cached list.
int32_t DbFGetSelElemTopologies(int32_t physPropRegion, int32_t* count, const int32_t** topologies);
