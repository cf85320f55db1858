/*
 * Reads the two preferences and the message level for the field evaluation, stopping at the first
 * preference that cannot be read.
 */
#include "fields/femeval/eval_tolerances.h"

#include "db/pref/named_settings.h"
#include "db/pref/preferences.h"
#include "utilities/output/message_display.h"

namespace {

constexpr int32_t kFlagPreference = 301;
constexpr int32_t kTolerancePreference = 303;
constexpr int32_t kDbBase = 12000000;

int32_t failed(int32_t status)
{
    msgtoformfc(status, 4, kDbBase, nullptr, nullptr, " ", 1);
    return 1;
}

} // namespace

extern "C" int32_t FLD_EVAL_TOLERANCES(int32_t* flagOut, int32_t* levelOut, float* tolOut)
{
    if (const int32_t st = DbGetLogicalPreference(kFlagPreference, flagOut); st != 0)
        return failed(st);
    int32_t level = 1;
    // An unreadable or out-of-range level is no error: it falls back to 1, so a setting of 5 gives
    // 1.
    if (EnvPrefGetInt("message_warning", &level) != 0 || level < 1 || level > 3)
        level = 1;
    *levelOut = level;
    if (const int32_t st = DbGetRealPreference(kTolerancePreference, tolOut); st != 0)
        return failed(st);
    return 0;
}
