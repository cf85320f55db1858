/*
 * Reports trouble in geometry work: a trace line on standard output, an optional tracking record
 * on a text channel, and a displayed warning for degenerate geometry. A trace passes its status on
 * to tracking, which does nothing until the shared switch is turned on. None of these calls hands
 * a failure of its own back to the caller.
 */
#include "sgm/db/geometry_trace.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "utilities/io/text_channel.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/output/message_display.h"
#include "utilities/product/product_identity.h"

namespace {

constexpr int32_t kTrackApplication = 7;
constexpr int32_t kGeometryMessageBase = 38000000;
constexpr int32_t kWarning = 2;

struct Tracking {
    bool on = false;
    int32_t channel = 0;
} g_tracking;

} // namespace

void SgmDbTrace(const char* format, const char* file, int32_t line, int32_t status)
{
    // This return also skips the tracking below, even when it is switched on.
    if (DbIsProductionCode() != 0) {
        return;
    }
    std::printf(format, file, line, status);
    std::fflush(stdout);
    SgmDbTrackStatus(status, file, line);
}

int32_t SgmDbTrackStatus(int32_t status, const char* file, int32_t line)
{
    if (!g_tracking.on) {
        return 0;
    }
    constexpr std::array<const char*, 3> kLabels = {"   Status code ", "   In file  ", "   On Line  "};
    std::array<char*, 3> texts{};
    bool complete = true;
    for (size_t i = 0; i < kLabels.size(); ++i) {
        const size_t size = std::strlen(kLabels[i]) + 1;
        texts[i] = static_cast<char*>(MemAlloc(kTrackApplication, size, __FILE__, __LINE__));
        if (texts[i] == nullptr) {
            complete = false;
            break;
        }
        std::memcpy(texts[i], kLabels[i], size);
    }
    if (complete) {
        const int32_t ints[2] = {status, line};
        const char* const strings[4] = {texts[0], texts[1], file, texts[2]};
        // The format takes its fields from two arrays in turn: label, status, label, file, label,
        // line. Reordering either array would put values behind the wrong labels.
        textwrite(g_tracking.channel, "%A% %I% %A% %A% %A% %I%", ints, {}, strings);
    }
    for (char* t : texts) {
        MemFree(kTrackApplication, t, __FILE__, __LINE__);
    }
    return 0;
}

void SgmDbSetTracking(bool on)
{
    g_tracking.on = on;
}

int32_t SgmDbWarnDegenerate(int32_t kind, int32_t count, int32_t label)
{
    int32_t message = 0;
    switch (kind) {
    case 2: message = 38000460; break;
    case -2: message = 1000037; break;
    case 3: message = 38000461; break;
    case -3: message = 1000038; break;
    default: return 0;
    }
    // The message receives the label before the count, the reverse of the parameter order.
    const int32_t ints[2] = {label, count};
    msgtoformc(message, kWarning, kGeometryMessageBase, ints, nullptr, 0, nullptr);
    return 0;
}
