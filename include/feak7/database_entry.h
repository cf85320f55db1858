#pragma once
// Plain C entries of the library for callers that link only the library and
// its exported headers.

#ifdef __cplusplus
extern "C" {
#endif

// The status of every entry here when memory runs out: the entry's work is
// undone as its failures are (no file of a creation is left, no database
// is left open).
enum { K7OutOfMemory = 13000210 };

// Writes a new, empty model database at path from the template description.
// 0 on success, else the status, whose message has been shown; an existing
// file is never written over and a failure leaves no file behind.
int K7CreateDatabase(const char* path);
// K7CreateDatabase's status when a file that is not the engine's journal
// stands at path's journal name (path and "-journal"), or one that is not
// its write-ahead log at the log's (path and "-wal"): the engine would take
// it as the new database's. The file stays; no database is made.
enum { K7CreateJournalNameTaken = 13100034, K7CreateLogNameTaken = 13100035 };

// K7CreateDatabase in two steps, so that the template can be written while
// the caller does other work, on a thread of its own: K7PrepareDatabase
// writes the whole database beside path under a name of its own (*prepared
// null on failure, whose message is not shown: K7CreateDatabase shows it),
// then K7PutDatabaseInPlace gives it the name path, failing as
// K7CreateDatabase does when a file got there meanwhile, or K7GiveUpDatabase
// removes it and leaves nothing. Either frees the prepared database. While
// K7PrepareDatabase runs, the caller may do other work, but no other work
// of the library on databases (opening, importing, counting). 0 on success,
// else the status.
typedef struct DbPreparedCreation K7PreparedDatabase;
int K7PrepareDatabase(const char* path, K7PreparedDatabase** prepared);
int K7PutDatabaseInPlace(K7PreparedDatabase* prepared);
void K7GiveUpDatabase(K7PreparedDatabase* prepared);

// What a model database holds, counted through the library.
struct K7DatabaseCounts
{
    int nodes;
    int elements;
    int groups;
    int materials;
    int properties;      // element-property regions
    int loadsAndBcs;     // loads and boundary conditions (contact sides too)
    int mpcs;
    int steps;           // load steps
};

// Opens the database at path to read only, counts what it holds into
// counts and closes it: its file is not changed. 0 on success, else the open's status (counts
// then all 0).
int K7ReadDatabaseCounts(const char* path, struct K7DatabaseCounts* counts);

// Whether the database at path holds a job of this name and analysis code
// (0: none): *found 1 or 0. 0 on success, else the status of the open or
// of the lookup (*found then 0). The database is opened to read only: its
// file is not changed.
int K7FindJob(const char* path, int analysisCode, const char* name, int* found);

// The failures that the last import of this process logged (items and
// steps that failed, each counted as it was logged); 0 when it logged
// none. The log is for a person to read: this count and ReadFeaModel's
// result tell a caller whether the import failed.
int K7ImportFailureCount(void);
// The first of them as the log has it (with the line after a heading that
// ends in ':'), cut to 200 characters; empty when there was none.
const char* K7ImportFirstFailure(void);
// Whether the last import of this process wrote its log whole: 1 when the
// log was opened and every line of it reached the file, 0 when it could not
// be opened or a write failed (a full file system, a file-size limit). The
// import runs all the same; what it committed stays.
int K7ImportLogWritten(void);
// Whether the last import of this process ran out of memory: 1 when it did,
// which ends the import (it logs why, rolls the database back to its last
// commit and ends the process with exit code 1, calling the termination
// hook below, where the host can ask this), else 0.
int K7ImportRanOutOfMemory(void);

// Called when a failure inside the library ends the process, with the exit
// code the library would end it with and the data given here. The host may
// end the process itself, or leave by its own means; when the hook returns,
// the process ends with that code. Null removes the hook.
typedef void (*K7TerminationHook)(int exitCode, void* data);
void K7SetTerminationHook(K7TerminationHook hook, void* data);

#ifdef __cplusplus
}
#endif
