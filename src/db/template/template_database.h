#pragma once
// A new, empty model database written from the template description.
#include <cstdint>

struct TemplateDescription;

inline constexpr int32_t kTemplateFileExists = 13100030;
inline constexpr int32_t kTemplateUnreadable = 13100031;
inline constexpr int32_t kTemplateNotWritten = 13100032;
// A file that is not the engine's journal stands at the new database's
// journal name (its path and "-journal"), or one that is not its
// write-ahead log at the log's ("-wal"); it is left as it is.
inline constexpr int32_t kTemplateJournalNameTaken = 13100034;
inline constexpr int32_t kTemplateLogNameTaken = 13100035;
// Memory ran out: the creation left no file, as on any failure, and shows
// nothing (showing needs memory too); the caller says it.
inline constexpr int32_t kTemplateNoMemory = 13000210;
// The mark in the header of a database file while its creation writes it,
// under a temporary name beside its own ("NAME.new-..."); the finished file
// bears none.
inline constexpr int32_t kTemplateTemporaryMark = 0x4b37546d;

// Creates the database file at path from the template files found by
// templateDirectory(). An existing file is never written over. On any
// failure the message of the status is shown and no file is left behind.
int32_t DbCreateFromTemplate(const char* path);
// The same from a description already loaded.
int32_t DbCreateFromDescription(const char* path, const TemplateDescription& description);
// DbCreateFromTemplate in two steps, so that the file can be written while
// the caller does other work: the whole file beside path under its
// temporary name (*prepared null on failure, which shows nothing), then put
// at path, failing as a creation does when a file got there meanwhile, or
// given up, leaving nothing. Either frees the creation.
struct DbPreparedCreation;
int32_t DbPrepareFromTemplate(const char* path, DbPreparedCreation** prepared);
int32_t DbPutCreationInPlace(DbPreparedCreation* prepared);
void DbGiveUpCreation(DbPreparedCreation* prepared);
// Tests: hook is called at each moment of a creation ("seeded": the marked
// file has its temporary name; "opened": it is the engine's file; "written":
// every row is committed; "named": it has its own name, still marked), so
// that a test can end the process there. Null removes it.
void DbSetCreationHookForTest(void (*hook)(const char* moment));
