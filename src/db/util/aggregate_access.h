#pragma once
// One element of an engine aggregate, as a typed reference or as a nested
// aggregate. Each output starts as an empty handle of its table.
#include <cstdint>

#include "platform/schema/tables.h"

KdbResult KdbRefAssignedLoadSetGet(const AggregateHandle& aggregate, KdbRef<AssignedLoadSet>* reference,
                                   int32_t index);
KdbResult KdbRefLoadCaseGet(const AggregateHandle& aggregate, KdbRef<LoadCase>* reference, int32_t index);
KdbResult DbAggregateElementGet(const AggregateHandle& aggregate, AggregateHandle* element, int32_t index);
