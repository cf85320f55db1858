// Stand-ins for the services of later owners that the field evaluation
// calls.
#include "fields/eval/field_eval_points.h"
#include "fields/eval/field_expr.h"

#include <cctype>
#include <cstdlib>

namespace {
constexpr int32_t kNotANumber = 7000009;
}

// Owner: the command language's interpreter (src/sm). Until it is built only
// a plain number evaluates.
extern "C" [[gnu::weak]] int32_t smsysevalreal(const char* text, float* value)
{
    *value = 0.0f;
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text)
        return kNotANumber;
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    if (*end != '\0')
        return kNotANumber;
    *value = v;
    return 0;
}

// Owner: the field evaluation on geometry (points projected onto an entity).
// No entity is mapped until it lands: a parametric field evaluates only at
// given parameters (a negative field id).
extern "C" [[gnu::weak]] int32_t FIELD_POINTS_TO_ENTITY_PARAMS(const int32_t*, const int32_t*, const int32_t*,
                                                              const int32_t*, float*)
{
    return kFldBadBinding;
}

// Owner: the mesh-based field evaluation (src/fields/femeval).
#include "fields/femeval/fem_field_eval.h"
extern "C" [[gnu::weak]] int32_t FIELD_EVAL_FEM_AT_POINTS(const int32_t*, const int32_t*, const int32_t*,
                                                         const int32_t*, const int32_t*, float*, const int32_t*,
                                                         float*, const int32_t*, const int32_t*)
{
    return kFldBadBinding;
}
