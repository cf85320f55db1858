#pragma once
// Element-property regions that hold an element or a geometry entity. The
// application-region tables are not built yet: nothing is held by a region
// until they are.
#include <cstdint>

// 13000119 when the element is in no region.
int32_t DbGetPhysPropRegionOfElem(int32_t elementId, int32_t* region);
// Region 0 and success when the entity is in no region.
int32_t DbGetPhysPropRegionOfEntity(int32_t entityType, int32_t entityId, int32_t* region);
// The option codes of a region (geometric, condense, laminate, formulation)
// and the id of its degree-of-freedom set; the SQL code of the region's
// lookup (100: no such region).
int32_t dbPhysPropRegionOptions(int32_t region, int32_t options[5]);
