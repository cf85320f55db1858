// The interval of the last kernel curve asked, kept for the curve evaluator.
#include "pgm/kernel_session.h"

namespace {

struct CurveIntervalCache {
    int32_t curve = 0;
    double lower = 0.0;
    double upper = 0.0;
} g_curveCache;

} // namespace

void EdsPsCurveCacheReset()
{
    g_curveCache.curve = 0;
}
