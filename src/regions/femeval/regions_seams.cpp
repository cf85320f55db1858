// Stand-ins for routines of subsystems the region code reaches before they
// are built.
#include "regions/femeval/regions_seams.h"

#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/region_entries.h"

// Owner: the element face and edge evaluators of the region code. Their
// regions cannot be evaluated yet; with no evaluator there is nothing to
// reset.
[[gnu::weak]] RegnEntityEvaluator& RegnFaceEvalCreate(int32_t lbcId, int32_t)
{
    throw LbcInvalidFemTypeExcept(lbcId, 0, 153, kLbcInvalidFemTypeCode);
}
[[gnu::weak]] RegnEntityEvaluator& RegnEdgeEvalCreate(int32_t lbcId, int32_t)
{
    throw LbcInvalidFemTypeExcept(lbcId, 0, 154, kLbcInvalidFemTypeCode);
}
[[gnu::weak]] int32_t RegnFaceEvalReset() { return 0; }
[[gnu::weak]] int32_t RegnEdgeEvalReset() { return 0; }
[[gnu::weak]] int32_t RegnFaceEvalCount(int32_t, int32_t, int32_t* count)
{
    *count = 0;
    return kLbcInvalidFemTypeCode;
}
[[gnu::weak]] int32_t RegnEdgeEvalCount(int32_t, int32_t, int32_t* count)
{
    *count = 0;
    return kLbcInvalidFemTypeCode;
}
[[gnu::weak]] int32_t RegnFaceEvalGet(int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t* count, int32_t*,
                                      int32_t*, int32_t*, int32_t*, int32_t*)
{
    *count = 0;
    return kLbcInvalidFemTypeCode;
}
[[gnu::weak]] int32_t RegnEdgeEvalGet(int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t* count, int32_t*,
                                      int32_t*, int32_t*, int32_t*, int32_t*)
{
    *count = 0;
    return kLbcInvalidFemTypeCode;
}
