// Stand-ins for the services of later owners that the field evaluation
// calls.
#include "fields/eval/field_eval_points.h"
#include "fields/eval/field_expr.h"

// Owner: the field evaluation on geometry (points projected onto an entity).
// No entity is mapped until it lands: a parametric field evaluates only at
// given parameters (a negative field id).
extern "C" [[gnu::weak]] int32_t FIELD_POINTS_TO_ENTITY_PARAMS(const int32_t*, const int32_t*, const int32_t*,
                                                              const int32_t*, float*)
{
    return kFldBadBinding;
}
