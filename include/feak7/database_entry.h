#pragma once
// Plain C entries of the library for callers that link only the library and
// its exported headers.

#ifdef __cplusplus
extern "C" {
#endif

// Writes a new, empty model database at path from the template description.
// 0 on success, else the status, whose message has been shown; an existing
// file is never written over and a failure leaves no file behind.
int K7CreateDatabase(const char* path);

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

// Opens the database at path, counts what it holds into counts and closes
// it without changing it. 0 on success, else the open's status (counts
// then all 0).
int K7ReadDatabaseCounts(const char* path, struct K7DatabaseCounts* counts);

// Called when a failure inside the library ends the process, with the exit
// code the library would end it with and the data given here. The host may
// end the process itself, or leave by its own means; when the hook returns,
// the process ends with that code. Null removes the hook.
typedef void (*K7TerminationHook)(int exitCode, void* data);
void K7SetTerminationHook(K7TerminationHook hook, void* data);

#ifdef __cplusplus
}
#endif
