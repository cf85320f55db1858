/*
 * Reports the size of the open database, compacting it when it has fragmented space, and resets
 * some process-wide state. DbCompactIfFragmented is the entry with thresholds: it measures the
 * fragmentation and hands over to DbGetDatabaseSizeInfo only when both are met. The two work on
 * Db::m_current and clear the caller's size first, so it stays 0 when nothing was compacted.
 */
#include "db/util/maintenance.h"

#include <cstdint>
#include <cstdio>

#include "db/util/session_reset.h"
#include "platform/schema/db.h"
#include "utilities/output/message_display.h"
#include "utilities/output/message_string.h"

namespace {

constexpr int32_t kNoDatabase = 13000007;
constexpr int32_t kCompactedMessage = 36000016;
constexpr int32_t kCompactionBase = 36000000;
constexpr float kCompactFraction = 0.05f;
constexpr int32_t kCompactBytes = 1048575;

// No operation builds the result-index pair, so only its flag is kept.
struct Maintenance {
    int32_t resultIndexBuilt = 0;
} g_maintenance;

float megabytes(int64_t bytes)
{
    return bytes > 0 ? static_cast<float>(static_cast<double>(bytes) / 1048576.0) : 0.0f;
}

int32_t engineFailure(KdbResult r)
{
    std::printf("%s\n", r.whatIsError());
    return kNoDatabase;
}

// compactedBytes is written only when getFrag reports fragmented space; otherwise the caller's 0
// stays.
KdbResult sizes(Db& db, int64_t* fileBytes, int64_t* compactedBytes)
{
    if (KdbResult r = db.getFileSize(fileBytes); r != KdbResult::Success) {
        return r;
    }
    float fraction = 0;
    int32_t fragmented = 0;
    if (KdbResult r = db.getFrag(&fraction, &fragmented); r != KdbResult::Success) {
        return r;
    }
    if (fragmented > 0) {
        return db.compact(compactedBytes);
    }
    return KdbResult::Success;
}

} // namespace

int32_t DbGetDatabaseSizeInfo(int32_t mode, int32_t* size)
{
    *size = 0;
    Db* db = Db::m_current;
    if (db == nullptr || !db->isOpen()) {
        return kNoDatabase;
    }
    int64_t fileBytes = 0;
    int64_t compactedBytes = 0;
    KdbResult r = KdbResult::Success;
    try {
        r = sizes(*db, &fileBytes, &compactedBytes);
    } catch (const KdbException& e) {
        // An exception whose result carries the value 0 would pass for success below, so it is
        // turned into EngineError.
        r = e.result().value() != 0 ? e.result() : KdbResult(KdbResult::EngineError);
    }
    if (r != KdbResult::Success) {
        return engineFailure(r);
    }
    const float reals[2] = {megabytes(compactedBytes), megabytes(fileBytes)};
    // A mode of 0 or less sends the message through msgtoformc, mode 1 prints it on stdout, and a
    // larger mode only hands back the size.
    if (mode <= 0) {
        msgtoformc(kCompactedMessage, 1, kCompactionBase, nullptr, reals, 0, nullptr);
    } else if (mode == 1) {
        char line[257] = {};
        msgtostringc(kCompactedMessage, 1, kCompactionBase, nullptr, reals, 0, nullptr, 256, line);
        std::printf("%s\n", line);
    }
    *size = compactedBytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(compactedBytes);
    return 0;
}

int32_t DbCompactIfFragmented(int32_t mode, int32_t* size)
{
    *size = 0;
    Db* db = Db::m_current;
    if (db == nullptr || !db->isOpen()) {
        // Having no open database counts as nothing to do here, whereas DbGetDatabaseSizeInfo
        // returns kNoDatabase for it.
        return 0;
    }
    float fraction = 0;
    int32_t fragmented = 0;
    KdbResult r = KdbResult::Success;
    try {
        r = db->getFrag(&fraction, &fragmented);
    } catch (const KdbException& e) {
        r = e.result().value() != 0 ? e.result() : KdbResult(KdbResult::EngineError);
    }
    if (r != KdbResult::Success) {
        std::printf("%s\n", r.whatIsError());
        return 0;
    }
    // Both limits must be met: a fraction of 0.10 with only 500000 fragmented bytes compacts
    // nothing, while 0.05 with 1048576 bytes does.
    if (fraction >= kCompactFraction && fragmented > kCompactBytes) {
        return DbGetDatabaseSizeInfo(mode, size);
    }
    return 0;
}

void DbResultIndexReset()
{
    g_maintenance.resultIndexBuilt = 0;
}

void DbResultIndexFlagClear()
{
    g_maintenance.resultIndexBuilt = 0;
}

void DbDirectAccessRegistryClear()
{
    DbRunSessionStep(DbSessionStep::DirectAccessRegistryClear);
}

extern "C" void FIX_UVW_ON_CLOSED_GEOM(...)
{
    std::fprintf(stderr, "Invalid call to stub %s!\n", "FIX_UVW_ON_CLOSED_GEOM");
}
