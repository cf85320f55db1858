// Stand-ins for the services of later owners that the field evaluation
// calls.
#include "fields/eval/field_eval_points.h"
#include "fields/eval/field_expr.h"
#include "fields/femeval/fem_field_eval.h"

// Owner: the field evaluation on geometry (points projected onto an entity).
// No entity is mapped until it lands: a parametric field evaluates only at
// given parameters (a negative field id).
extern "C" [[gnu::weak]] int32_t FIELD_POINTS_TO_ENTITY_PARAMS(const int32_t*, const int32_t*, const int32_t*,
                                                              const int32_t*, float*)
{
    return kFldBadBinding;
}

// Owner: the mesh-based field evaluation (src/fields/femeval).
extern "C" [[gnu::weak]] int32_t FIELD_EVAL_FEM_AT_POINTS(const int32_t*, const int32_t*, const int32_t*,
                                                         const int32_t*, const int32_t*, float*, const int32_t*,
                                                         float*, const int32_t*, const int32_t*)
{
    return kFldBadBinding;
}
