#pragma once
// The database session: one model database open at a time, checked for this
// build (platform, schema and product versions), converted by the outside
// conversion programs when old, with the record store rolled in; closed with
// a commit, or with an undo after a serious error.
#include <cstdint>

class Database;
class Db;

// The schema version this build works with.
inline constexpr const char* kDbSchemaVersion = "3.10";

// 0 on success. writable is accepted for callers that pass it.
int32_t DbOpenDatabase(const char* path, const char* writable = nullptr);
// Opens the database to read only: nothing of the file is written, no
// commit is made and no old file is converted; DbCloseDatabase closes it.
// 0, or the status of an open that failed (13000239, 13000232, ...).
int32_t DbOpenDatabaseToRead(const char* path);
// The result of stopping the modeller session, or 0 when no database was open.
int32_t DbCloseDatabase();
int32_t DbIsOpen();
// The session's database; null when none is open.
Db* DbSessionDatabase();

void DbSetDatabaseFileName(const char* name);
// 1 when no database is open; else up to length characters of the name
// (terminated when they fit) and 0.
int32_t DbGetDatabaseFileName(int32_t length, char* buffer);
// The file name buffer itself (set by the engine open before the file is open).
const char* dbSessionFileName();

int32_t DbCheckSchemaVersion();
// The databaseVersion of the control row into buffer (at most length
// characters, terminated); returns the SQL code, also kept as DbLastSqlCode.
int32_t DbGetDatabaseVersion(char* buffer, int32_t length);
int32_t DbOpenEngineFile(const char* path);
// The k7Version of the file's control row, read through the file's own
// schema; 0, or 13100008 (out unchanged) when there is none to read.
int32_t DbReadDatabaseVersion(const char* path, char* out, int32_t length);
// (product - database) x 100 from the leading integers; 1 when either has none.
int32_t DbCompareVersions(const char* product, const char* database);
int32_t DbOpenControlInfo();
// Commits (or undoes flagged work) and closes; nonzero when the commit failed.
int32_t DbCloseSession();
int32_t DbCloseResultCaches();

// Conversion programs, each given the database path as its one argument.
int32_t DbDetectOldFormat(const char* path);
int32_t DbConvertDatabase(const char* path);
int32_t DbPortDatabase(const char* path);

// What the file is, shown as message 13100029 (or "Can't open file").
void DbShowDatabaseInfo(const char* path);
// The AnalysisCode rows of an inspected file: their count and largest id;
// 0, 13000002 when the file has no such table, or the engine's result.
int32_t checkAnalysisCode(Database& db, int32_t* count, int32_t* largest);
// True for a file with fewer than 3 analysis codes or one of id 20000 or more.
bool DbCheckOldAnalysisCodes(const char* path);

// Engine messages turned into output.
void DbMessageCallback(const char* text, int32_t type);
// Both switches of the callback, on only while DbOpenEngineFile opens a file.
void dbEngineOpenSwitches(bool on);

// A platform type of the engine: its name in messages and in the file
// description, and whether this build reads such files directly.
struct DbPlatformInfo {
    const char* messageName;
    const char* infoName;
    bool littleEndian;
    int32_t wordBits;
};
const DbPlatformInfo& dbPlatformInfo(int32_t type);
