/*
 * Opens and closes the one database a process works on, and leads files from older products or
 * other platforms through conversion or porting first. DbOpenDatabase lets DbOpenEngineFile try
 * the file, picks the next step from its status, checks schema and product version, and ends in
 * finishOpen, which starts the modeller and connects the store. DbOpenDatabaseToRead takes a
 * shorter way that converts and commits nothing. All of them share g_session, which owns the
 * engine object, and dbStoreSetDatabase lends that object to the store. DbCloseDatabase is the
 * full close; DbCloseSession is its last part, and also serves opens given up before finishOpen.
 */
#include "db/util/database_session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <memory>
#include <string>

#include "db/util/access_frame.h"
#include "db/util/maintenance.h"
#include "db/util/persistent_segment.h"
#include "db/util/session_reset.h"
#include "db/util/sql_error_report.h"
#include "db/util/store_status.h"
#include "db/util/transaction.h"
#include "pgm/kernel_session.h"
#include "platform/schema/db.h"
#include "platform/schema/tables.h"
#include "sgm/db/incongruent_geom.h"
#include "utilities/output/message_display.h"
#include "utilities/output/output_hooks.h"
#include "utilities/product/product_identity.h"
#include "utilities/sys/terminate.h"

namespace {

constexpr int32_t kSessionBase = 13000000;
constexpr int32_t kFileNameSize = 256;
constexpr int32_t kVersionSize = 64;
constexpr int32_t kControlAutoId = 1;
constexpr int32_t kAnswerNo = 2;
constexpr int32_t kAnswerCancel = 4;
constexpr int32_t kAskType = 517;

constexpr int32_t kUnusable = 13000001;
constexpr int32_t kOtherPlatform = 13000232;
constexpr int32_t kDetected1 = 13000233;
constexpr int32_t kDetected4 = 13000234;
constexpr int32_t kOtherPlatformNotNewer = 13000237;
constexpr int32_t kCannotOpen = 13000239;
// Memory ran out: the file is not to blame, and no conversion is tried.
constexpr int32_t kNoMemory = 13000210;
constexpr int32_t kLittleEndian32 = 13000274;
constexpr int32_t kStillOldSchema = 13100005;
constexpr int32_t kConverterUnusable = 13100004;
constexpr int32_t kDeclined = 13100009;
constexpr int32_t kCloseCommitLine = 210;

// The engine object may exist without being open, so other code should go through
// DbSessionDatabase, which gives null in that case.
struct Session {
    std::unique_ptr<Db> db;
    char fileName[kFileNameSize] = {};
    bool controlInfoOpened = false;  // the first control-information read of the process ran
    // DbCloseDatabase tests this flag but DbCloseSession does not, so a session opened to read has
    // to end through DbCloseDatabase to avoid the commit.
    bool readOnly = false;           // opened to read: nothing is written, committed or converted
} g_session;

const DbBlockTexts kControlInfoTexts = {"db/util/memDbOpen", 154, "DbAbort during select from the control_info table",
                                        "DbAlert during select from the control_info table", kDbNoRowIsWarning};

// For failed opens. Unlike releaseSession it keeps the file name, which DbConvertDatabase still
// shows when a conversion fails.
void destroyDb()
{
    if (g_session.db) {
        if (g_session.db->isOpen()) {
            g_session.db->close();
        }
        g_session.db.reset();
    }
}

// The engine file closed (what was not committed is rolled back) and the
// session's database gone.
void releaseSession()
{
    // An exception from the close is swallowed so that the name, the engine object and the store's
    // pointer are cleared in every case.
    if (g_session.db && g_session.db->isOpen()) {
        try {
            g_session.db->close();
        } catch (const KdbException&) {
        }
    }
    g_session.fileName[0] = '\0';
    g_session.db.reset();
    dbStoreSetDatabase(nullptr);
}

// Hands the status back unchanged, so a failing branch can drop the engine object and return in
// one statement.
int32_t openFailure(int32_t status)
{
    destroyDb();
    return status;
}

// Strictly less, to leave room for the terminating zero: 255 characters fit, 256 do not.
bool fitsFileName(const char* path)
{
    return std::strlen(path) < static_cast<size_t>(kFileNameSize);
}

// The control row: by automatic id 1.
KdbResult controlRow(KdbRef<ControlInfo>& row)
{
    // Works on the engine's current database, not on g_session.db. The caller's row is assigned on
    // success alone.
    if (Db::m_current == nullptr) {
        return KdbResult::NotOpen;
    }
    InstanceHandle h;
    KdbResult r = Db::m_current->lookupByAutoId(*ControlInfo::entity, kControlAutoId, &h);
    if (r == KdbResult::Success) {
        row = h;
    }
    return r;
}

void showPlatformMessage(int32_t code, const char* path, int32_t platform)
{
    const char* strings[] = {path, dbPlatformInfo(platform).messageName, KdbSysUtils::get_system_name()};
    msgtoformc(code, 1, kSessionBase, nullptr, nullptr, 3, strings);
}

// Uses an engine object of its own, because the session's open has just been refused. A file that
// cannot be inspected gives 0, the "undefined" row of the platform table.
int32_t platformOfFile(const char* path)
{
    Database inspect;
    int32_t platform = 0;
    try {
        if (KdbSession::openDb(&inspect, path, KdfOpenInspect, nullptr) == KdbResult::Success) {
            platform = inspect.getPlatformType();
            KdbSession::close(&inspect);
        }
    } catch (const KdbException&) {
        platform = 0;
    }
    return platform;
}

// Any answer other than 2 or 4 counts as consent.
bool declined(int32_t answer)
{
    return answer == kAnswerNo || answer == kAnswerCancel;
}

int32_t askConversion(const char* path, const char* version, const char* target)
{
    const char* strings[] = {path, version, target, ""};
    return msgtoformc(13100023, kAskType, kSessionBase, nullptr, nullptr, 4, strings);
}

// Step N: the database was written by a newer product.
int32_t newerDatabase(const char* path, const char* version)
{
    // The answer is the same code as for a refused conversion, so a caller cannot tell the two
    // apart by status.
    DbShowDatabaseInfo(path);
    char name[kProductNameCapacity + 1] = {};
    DbCopyProductName(name);
    const std::string title = DbGetProductTitle();
    const char* strings[] = {path, version, name, title.c_str(), name, name};
    msgtoformc(13100028, 3, kSessionBase, nullptr, nullptr, 6, strings);
    return kDeclined;
}

// DbShowDatabaseInfo opens the file for itself, so this also works after the session's engine
// object is gone.
int32_t failWithInfo(const char* path, int32_t status)
{
    DbShowDatabaseInfo(path);
    return status;
}

// Reopens after a conversion program ran; 0 goes on with the open.
int32_t reopen(const char* path)
{
    // A file that is still not usable ends here with its status instead of being converted again,
    // so the open cannot loop.
    const int32_t rc = DbOpenEngineFile(path);
    return rc == 0 ? 0 : failWithInfo(path, rc);
}

// An old or 32-bit file: asked, converted, reopened.
int32_t conversionPath(const char* path)
{
    // If the version cannot be read, "unknown" stays, DbCompareVersions answers 1 and the
    // conversion is offered.
    char version[kVersionSize] = "unknown";
    DbReadDatabaseVersion(path, version, kVersionSize);
    if (DbCompareVersions(DbGetTerseVersion(), version) < 0) {
        return newerDatabase(path, version);
    }
    if (declined(askConversion(path, version, DbGetTerseVersion()))) {
        return failWithInfo(path, kDeclined);
    }
    // The second question is put only when the old analysis codes call for it, and declining
    // either question leaves the file unconverted.
    if (DbCheckOldAnalysisCodes(path) &&
        declined(msgtoformc(13100024, kAskType, kSessionBase, nullptr, nullptr, 0, nullptr))) {
        return failWithInfo(path, kDeclined);
    }
    const int32_t c = DbConvertDatabase(path);
    // DbConvertDatabase returns 13100000 plus the program's exit status, so this is exit status 4,
    // reported to the caller as 13000001.
    if (c == kConverterUnusable) {
        return failWithInfo(path, kUnusable);
    }
    if (c != 0) {
        return failWithInfo(path, c);
    }
    return reopen(path);
}

// Steps of the open after the file is usable by this build.
int32_t finishOpen()
{
    if (const int32_t rc = DbStartModeller(); rc != 0) {
        return rc;
    }
    DbOpenControlInfo();
    // The store gets a plain pointer while g_session keeps ownership; releaseSession has to take
    // it back before the object is destroyed.
    dbStoreSetDatabase(g_session.db.get());
    dbTransactionState() = DbTransactionState{1, 0, dbTransactionState().errorCodeCalled};
    // An open whose commit does not go through (another process keeps the
    // commit lock) is given up: nothing of it is kept, nor waited for again.
    if (const int32_t st = DbRollInRootInfo(); st == kDbCommitFailedNegative || st == kDbCommitFailed) {
        // Ends with releaseSession rather than DbCloseSession, which would try to commit again. It
        // comes last because it destroys the engine object that the store was given.
        DbStopModeller();
        DbRunSessionCacheResets(true);
        DbStoreClose();
        releaseSession();
        return st;
    }
    DbRollOutRootInfo();
    EdsPsFindMarkerModel();

    char name[kProductNameCapacity + 1] = {};
    DbCopyProductName(name);
    // The terse version must come first: DbReadDatabaseVersion reads this text back and
    // DbCompareVersions looks at its leading number alone.
    const std::string k7Version = std::string(DbGetTerseVersion()) + " " + DbGetProductVersion();
    // The results of these sets are not checked: the row is the file's own.
    try {
        KdbRef<ControlInfo> row;
        if (controlRow(row) == KdbResult::Success) {
            const KdbString current = row.currProductUsingDb();
            // Only a change of product moves the names: a file last used by A and opened by B gets
            // last = A and current = B, and a further open by B leaves both as they are.
            if (current.str() != name) {
                row.set_lastProductUsingDb(current.c_str());
                row.set_currProductUsingDb(name);
            }
            row.set_k7Version(k7Version.c_str());
        }
    } catch (const KdbException&) {
    }
    return 0;
}

// An ordinary path opens as given; only the form "/C=..." of a drive path
// becomes "C:...".
std::string normalisedPath(const char* path)
{
    std::string p = path != nullptr ? path : "";
    // "/c=/data/x" loses its first character and becomes "c=/data/x", then "c:/data/x". A null
    // path comes out empty, which readyToOpen refuses.
    if (p.size() >= 3 && p[0] == '/' && std::isalpha(static_cast<unsigned char>(p[1])) != 0 && p[2] == '=') {
        p.erase(0, 1);
        p[1] = ':';
    }
    return p;
}

// Whether path can be opened: a longer path would be cut by the file name
// buffer and name another file. One database at a time: the one still open
// is closed as a close would, so that its work is not dropped with the
// engine object.
bool readyToOpen(const std::string& path)
{
    // The path is tested before anything is closed, so an unusable name leaves the database that
    // is open now untouched.
    if (!fitsFileName(path.c_str()) || path.empty()) {
        return false;
    }
    if (DbIsOpen() != 0) {
        DbCloseDatabase();
    }
    return true;
}

} // namespace

Db* DbSessionDatabase()
{
    return g_session.db && g_session.db->isOpen() ? g_session.db.get() : nullptr;
}

int32_t DbIsOpen()
{
    return DbSessionDatabase() != nullptr ? 1 : 0;
}

// Cuts names longer than 255 characters; readyToOpen has refused those before an open gets here.
// The name must not be the session's own buffer, since snprintf may not copy between overlapping
// memory.
void DbSetDatabaseFileName(const char* name)
{
    std::snprintf(g_session.fileName, sizeof g_session.fileName, "%s", name != nullptr ? name : "");
}

const char* dbSessionFileName()
{
    return g_session.fileName;
}

int32_t DbGetDatabaseFileName(int32_t length, char* buffer)
{
    if (DbIsOpen() == 0) {
        return 1;
    }
    // The terminating zero is written only if there is room: a 5-character name with length 5
    // fills the buffer without one, with length 6 it gets one. A negative length counts as 0.
    const size_t n = std::min(std::strlen(g_session.fileName), static_cast<size_t>(std::max(length, 0)));
    std::memcpy(buffer, g_session.fileName, n);
    if (n < static_cast<size_t>(std::max(length, 0))) {
        buffer[n] = '\0';
    }
    return 0;
}

int32_t DbGetDatabaseVersion(char* buffer, int32_t length)
{
    std::string version;
    DbLastSqlCode = 0;
    KdbResult r = KdbResult::NotOpen;
    if (Db::m_current != nullptr) {
        try {
            KdbRef<ControlInfo> row;
            r = controlRow(row);
            if (r == KdbResult::Success) {
                version = row.databaseVersion().str();
            }
        } catch (const KdbException& e) {
            // An exception that carries result 0 would look like success, so it is replaced by a
            // general engine error. The opens and the commit below do the same.
            r = e.result().value() != 0 ? e.result() : KdbResult(KdbResult::EngineError);
        }
    }
    DbLastSqlCode = r.SQLCode();
    // Here length does not count the terminating zero, so the buffer needs length + 1 bytes;
    // DbCheckSchemaVersion passes 31 for an array of 32. DbReadDatabaseVersion counts it the other
    // way.
    if (buffer != nullptr && length > 0) {
        std::snprintf(buffer, static_cast<size_t>(length) + 1, "%s", version.c_str());
    }
    return DbLastSqlCode;
}

int32_t DbCheckSchemaVersion()
{
    char version[32] = {};
    DbGetDatabaseVersion(version, 31);
    if (DbIsProductionCode() != 0) {
        const char* first = std::strchr(version, '.');
        const char* second = first != nullptr ? std::strchr(first + 1, '.') : nullptr;
        // In production code a second dot must be followed by a letter: "12.3" and "12.3.a" pass,
        // while "12.3.4" stops the process.
        if (second != nullptr && std::isalpha(static_cast<unsigned char>(second[1])) == 0) {
            std::printf("*** Illegal production database schema version %s\n", version);
            std::printf("*** Schema version must be XX.YY (see dbversion)  ***");
            // The last message has no line end, so it is flushed before the process is stopped.
            std::fflush(stdout);
            utlterminate(1);
        }
    }
    // Any difference in the text counts as another schema; there is no notion of older or newer
    // here.
    return std::strcmp(version, kDbSchemaVersion) == 0 ? 1 : 0;
}

// Opens the file for update and turns the engine's result into the status by which DbOpenDatabase
// chooses its next step: kLittleEndian32 leads to conversion, kOtherPlatform to porting, and an
// engine code of its own to the old-format detection.
int32_t DbOpenEngineFile(const char* path)
{
    if (!g_session.db) {
        g_session.db = std::make_unique<Db>();
    }
    DbSetDatabaseFileName(path);
    KdbSession::registerMessageCallback(DbMessageCallback);

    // The switches are on for this one open. The exception is caught in between, so that they are
    // turned off again after a failure too.
    dbEngineOpenSwitches(true);
    KdbResult r = KdbResult::EngineError;
    try {
        r = g_session.db->open(g_session.fileName, KdfOpenUpdate);
    } catch (const KdbException& e) {
        r = e.result().value() != 0 ? e.result() : KdbResult(KdbResult::EngineError);
    }
    dbEngineOpenSwitches(false);
    DbLastSqlCode = r.SQLCode();

    if (r == KdbResult::NoMemory) {
        return openFailure(kNoMemory);
    }
    if (r == KdbResult::NotEngineFile || r == KdbResult::DamagedFile || r == KdbResult::CannotOpen ||
        r == KdbResult::ReadOnly) {
        return openFailure(kCannotOpen);
    }
    const bool otherPlatformResult = r == KdbResult::OtherPlatform;
    // A platform mismatch is let through even with a negative code, because the platform decides
    // below what can be done with the file.
    if (DbLastSqlCode < 0 && !otherPlatformResult) {
        return openFailure(r.value());
    }
    // After a mismatch the session's own database did not open, so the platform is read through a
    // separate inspection.
    const int32_t platform = otherPlatformResult ? platformOfFile(path) : g_session.db->getPlatformType();
    const DbPlatformInfo& info = dbPlatformInfo(platform);
    // Types 1 to 9 are the known platforms. If the engine refuses a type 7 file it goes to
    // conversion as little-endian 32-bit; a type 9 file it accepts is used as it is; type 1 counts
    // as foreign.
    const bool littleEndian = platform >= 1 && platform <= 9 && info.littleEndian;
    if (otherPlatformResult) {
        if (littleEndian && info.wordBits == 32) {
            return openFailure(kLittleEndian32);
        }
        if (littleEndian && info.wordBits == 64) {
            return openFailure(r.value());
        }
        showPlatformMessage(13100022, path, platform);
    } else if (littleEndian && info.wordBits == 64) {
        // The one return that keeps the engine object; every other one goes through openFailure.
        return r.value();
    }
    if (otherPlatformResult) {
        char version[kVersionSize] = "unknown";
        DbReadDatabaseVersion(path, version, kVersionSize);
        if (DbCompareVersions(DbGetTerseVersion(), version) < 0) {
            return openFailure(kOtherPlatform);
        }
        showPlatformMessage(13100022, path, platform);
        return openFailure(kOtherPlatformNotNewer);
    }
    // The engine raised no error, but the file is not little-endian 64-bit, so it is closed again
    // and DbOpenDatabase tries to port it.
    showPlatformMessage(13100019, path, platform);
    return openFailure(kOtherPlatform);
}

int32_t DbOpenDatabase(const char* givenPath, const char* /*writable*/)
{
    // path points into this string, which therefore has to live until the function returns.
    const std::string normalised = normalisedPath(givenPath);
    const char* path = normalised.c_str();
    if (!readyToOpen(normalised)) {
        return kCannotOpen;
    }

    int32_t rc = DbOpenEngineFile(path);
    if (rc == kNoMemory) {
        return rc;
    }
    if (rc == kCannotOpen || rc == kOtherPlatformNotNewer) {
        return failWithInfo(path, rc);
    }
    if (rc == kOtherPlatform) {
        char version[kVersionSize] = "unknown";
        DbReadDatabaseVersion(path, version, kVersionSize);
        // A file from a newer product is reported before the porting program could touch it.
        if (DbCompareVersions(DbGetTerseVersion(), version) < 0) {
            return newerDatabase(path, version);
        }
        if (const int32_t r = DbPortDatabase(path); r != 0) {
            return failWithInfo(path, r);
        }
        if (const int32_t r = reopen(path); r != 0) {
            return r;
        }
    } else if (rc == kLittleEndian32) {
        if (const int32_t r = conversionPath(path); r != 0) {
            return r;
        }
    } else if (rc != 0) {
        // 0 means a format the converter may try. 1 and 4 have codes of their own, and the rest,
        // including the 3 returned when the detection program is not found, become kUnusable.
        const int32_t d = DbDetectOldFormat(path);
        if (d != 0) {
            DbShowDatabaseInfo(path);
            return d == 1 ? kDetected1 : d == 4 ? kDetected4 : kUnusable;
        }
        if (const int32_t r = conversionPath(path); r != 0) {
            return r;
        }
    }

    if (DbCheckSchemaVersion() == 0) {
        char version[kVersionSize] = "unknown";
        DbReadDatabaseVersion(path, version, kVersionSize);
        const std::string title = DbGetProductTitle();
        if (declined(askConversion(path, version, title.c_str()))) {
            DbCloseSession();
            return failWithInfo(path, kDeclined);
        }
        // The file is closed before the converter runs, since that is a separate process working
        // on the same file. DbCloseSession is enough, because the modeller and the store are not
        // connected until finishOpen.
        DbCloseSession();
        if (const int32_t c = DbConvertDatabase(path); c != 0) {
            return failWithInfo(path, c);
        }
        if (const int32_t r = reopen(path); r != 0) {
            return r;
        }
        // Checked once more after the conversion: a schema that still differs ends the open
        // instead of starting another round.
        if (DbCheckSchemaVersion() == 0) {
            DbCloseSession();
            return failWithInfo(path, kStillOldSchema);
        }
    } else {
        const char* stored = g_session.db->getProductVersion();
        // Copied, because the stored text belongs to the engine object that DbCloseSession
        // destroys before newerDatabase uses the version.
        const std::string version = stored != nullptr ? stored : "unknown";
        if (DbCompareVersions(DbGetTerseVersion(), version.c_str()) < 0) {
            DbCloseSession();
            return newerDatabase(path, version.c_str());
        }
    }
    return finishOpen();
}

int32_t DbOpenDatabaseToRead(const char* givenPath)
{
    const std::string normalised = normalisedPath(givenPath);
    const char* path = normalised.c_str();
    if (!readyToOpen(normalised)) {
        return kCannotOpen;
    }
    g_session.db = std::make_unique<Db>();
    DbSetDatabaseFileName(path);
    KdbSession::registerMessageCallback(DbMessageCallback);
    KdbResult r = KdbResult::EngineError;
    try {
        r = g_session.db->open(g_session.fileName, KdfOpenRead);
    } catch (const KdbException& e) {
        r = e.result().value() != 0 ? e.result() : KdbResult(KdbResult::EngineError);
    }
    DbLastSqlCode = r.SQLCode();
    // A read converts nothing: a file this build cannot use as it is stays unread.
    if (r == KdbResult::OtherPlatform) {
        return openFailure(kOtherPlatform);
    }
    // Stricter than the open for update: anything but success ends here, with no detection,
    // question or conversion.
    if (r != KdbResult::Success) {
        return openFailure(r == KdbResult::NoMemory ? kNoMemory : kCannotOpen);
    }
    // Set before the checks below, so that their DbCloseDatabase calls take the short way out
    // without a commit.
    g_session.readOnly = true;
    if (DbCheckSchemaVersion() == 0) {
        DbCloseDatabase();
        return kStillOldSchema;
    }
    const char* stored = g_session.db->getProductVersion();
    if (DbCompareVersions(DbGetTerseVersion(), stored != nullptr ? stored : "unknown") < 0) {
        DbCloseDatabase();
        return kDeclined;
    }
    dbStoreSetDatabase(g_session.db.get());
    // No transaction of the session: a commit asked for finds nothing to do.
    dbTransactionState() = DbTransactionState{0, 0, dbTransactionState().errorCodeCalled};
    if (const int32_t st = dbRollInRootInfoToRead(); st != 0) {
        DbCloseDatabase();
        return st;
    }
    return 0;
}

int32_t DbOpenControlInfo()
{
    // The registry is cleared once in the life of the process, the result index flag below on each
    // call.
    if (!g_session.controlInfoOpened) {
        g_session.controlInfoOpened = true;
        DbDirectAccessRegistryClear();
    }
    DbResultIndexFlagClear();
    std::string version;
    const int32_t st = DbRunBlock(kControlInfoTexts, [&](DbChain& c) {
        KdbRef<ControlInfo> row;
        c.then([&] { return controlRow(row); });
        c.apply([&] { version = row.databaseVersion().str(); });
    });
    if (st != 0) {
        return st;
    }
    char line[512];
    std::snprintf(line, sizeof line, "Database version %s created by %s successfully opened.", version.c_str(),
                  DbGetProductTitle());
    xfuncmessage(line);
    return 0;
}

int32_t DbCloseSession()
{
    int32_t result = 0;
    // A flagged error is undone instead of committed. Without a flag an open database is
    // committed, and with none open both are skipped. The result is nonzero only when the commit
    // fails.
    if (DbErrorFlagIsSet()) {
        dbSeriousErrorLines();
        DbUndoLastOperation();
        DbClearErrorFlag();
    } else if (Db* db = DbSessionDatabase()) {
        // A commit that does not go through (a full disk, a file-size limit)
        // leaves the file at its previous commit; the caller must hear of it.
        KdbResult r = KdbResult::EngineError;
        try {
            r = db->commit();
        } catch (const KdbException& e) {
            r = e.result().value() != 0 ? e.result() : KdbResult(KdbResult::EngineError);
        }
        if (r != KdbResult::Success) {
            DbLastSqlCode = r.SQLCode();
            DbSqlErrorReport("db/util/memDbClose", kCloseCommitLine, "Error during commit transaction",
                             DbLastSqlCode);
            // Cleared after the report, so that a flag still set does not send the next close into
            // the undo branch.
            DbClearErrorFlag();
            // Lack of memory is tested first, whatever the SQL code; after that the sign of the
            // code picks between the two commit failures.
            result = r == KdbResult::NoMemory ? kNoMemory
                     : DbLastSqlCode < 0      ? kDbCommitFailedNegative
                                              : kDbCommitFailed;
        }
    }
    int32_t size = 0;
    // The work is committed: a compaction that memory is short for is left
    // for a later close.
    try {
        DbCompactIfFragmented(0, &size);
    } catch (const std::bad_alloc&) {
    }
    // Runs after a failed commit as well: the session ends either way, and the result is all the
    // caller has to learn of it.
    releaseSession();
    return result;
}

int32_t DbCloseResultCaches()
{
    // DbCloseDatabase calls this ahead of DbCloseSession, so whatever these steps write is still
    // covered by its commit.
    DbRunSessionStep(DbSessionStep::ResultsBulkFlush);
    DbRunSessionStep(DbSessionStep::DirectAccessFree);
    DbResultIndexReset();
    return 0;
}

int32_t DbCloseDatabase()
{
    if (g_session.readOnly) {
        // Opened to read: nothing to store, commit or compact.
        g_session.readOnly = false;
        DbRunSessionCacheResets(true);
        DbStoreClose();
        DbResultIndexReset();
        releaseSession();
        return 0;
    }
    SgmIncongruentGeom();
    EdsPsStoreXmtFiles();
    DbRunSessionCacheResets(true);
    // Tested only now, so the three calls above run even when no database is open.
    if (DbIsOpen() == 0) {
        return 0;
    }
    // A flagged operation is undone while the store it rolls back still
    // lives; the store is released after that.
    if (DbErrorFlagIsSet()) {
        dbSeriousErrorLines();
        // If the rollback fails the flag stays set, and DbCloseSession then takes its undo branch
        // instead of committing the unfinished work.
        if (DbUndoLastOperation() != kRollbackFailed) {
            DbClearErrorFlag();
        }
    }
    int32_t result = 0;
    // The order matters: the root information is rolled out after the modeller has stopped but
    // before the store closes, and all of it comes before the commit in DbCloseSession.
    if (DbCheckSchemaVersion() == 1) {
        DbRunSessionStep(DbSessionStep::NodeElementLinksFree);
        result = DbStopModeller();
        DbRunSessionStep(DbSessionStep::EmbeddedAssocDrop);
        DbRollOutRootInfo();
        DbStoreClose();
        DbCloseResultCaches();
    }
    const int32_t closed = DbCloseSession();
    // The first failure is the one returned: a modeller status hides that of the commit, though
    // the session is closed in both cases.
    return result != 0 ? result : closed;
}
