#pragma once
// Name of an element-property region, until the property-region access
// (which owns it) is built.
#include <cstdint>

// name: room for 32 characters; the raw engine result of the lookup.
int32_t DbGetPhysPropRegionName(int32_t regionId, char* name);
