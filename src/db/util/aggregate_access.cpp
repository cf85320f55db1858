#include "db/util/aggregate_access.h"

namespace {

template <class T>
KdbResult refGet(const AggregateHandle& aggregate, KdbRef<T>* reference, int32_t index) {
  *reference = KdbRef<T>();
  AggregateHandle a = aggregate;
  InstanceHandle row;
  KdbResult r = DbValue(a, index).get(&row);
  if (r == KdbResult::Success) *reference = row;
  return r;
}

}  // namespace

KdbResult KdbRefAssignedLoadSetGet(const AggregateHandle& aggregate, KdbRef<AssignedLoadSet>* reference,
                                   int32_t index) {
  return refGet(aggregate, reference, index);
}

KdbResult KdbRefLoadCaseGet(const AggregateHandle& aggregate, KdbRef<LoadCase>* reference, int32_t index) {
  return refGet(aggregate, reference, index);
}

KdbResult DbAggregateElementGet(const AggregateHandle& aggregate, AggregateHandle* element, int32_t index) {
  *element = AggregateHandle();
  return aggregate.getElement(index, element);
}
