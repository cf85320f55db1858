#pragma once
#include "sm/sm_types.h"

// Compiled functions on disk: libraries (".klb", stream type 33: a name
// directory, records placed in freed space or appended) and object files
// (".kob", stream type 34: a chain of records). Positions are stream
// positions; integers are 32-bit little-endian; names lower case in 64-byte
// fields, NUL-padded.

struct HashTable;

// Library flags.
constexpr int32_t SmLibKeepOpen = 1;
constexpr int32_t SmLibUpdate = 4;
constexpr int32_t SmLibOpen = 8;
constexpr int32_t SmLibPrivate = 16; // the temporary library: only our own exclusive file

// Revision words: the bit marks 64-bit records.
constexpr int32_t SmLib64Bit = 0x80000;
constexpr int32_t SmLibRevision = 779;
constexpr int32_t SmObjRevision = 1111;
constexpr int32_t SmLibStreamType = 33;
constexpr int32_t SmObjStreamType = 34;
constexpr int32_t SmLibNameBytes = 64;
constexpr int32_t SmLibBlockSlots = 64;
constexpr int32_t SmLibSearchListSize = 64;
constexpr int32_t SmRecordBytes = 184;
constexpr int32_t SmOldRecordBytes = 148;
constexpr int32_t SmVarEntryBytes = 40;
constexpr int32_t SmOldVarEntryBytes = 24;

struct SmLibrary {
    int32_t stream = -1;
    int32_t currentEntry = -1;
    int32_t bytesWritten = 0; // bytes moved in the current record
    int32_t recordStart = 0;
    int32_t endPosition = 0;
    int32_t revision = -1;
    int32_t fixedSize = 0; // a library's fixed directory size; an object file's entry count
    int32_t nameWidth = 0;
    int32_t freeList = 0;
    int32_t flags = 0;
    HashTable* index = nullptr;
    char fileName[256] = {};
    int32_t recordSize = 0; // stored size of the record being read; 0 = no limit
    char listName[256] = {}; // a search-list entry's name as the user gave it
    // The directory block last found (0 none) and its first slot: a walk of
    // the slots in turn reads each block once.
    int32_t blockAt = 0;
    int32_t blockFirst = 0;
};

// The libraries searched for a called function, in search order.
struct SmLibrarySearchList {
    SmLibrary entries[SmLibSearchListSize];
    int32_t count = 0;
};

// One directory index node.
struct SmLibHashNode {
    char name[SmLibNameBytes];
    int32_t slot;
};

struct SmLibraryState {
    SmLibrarySearchList searchList;
    SmLibrary temporary;       // receives evicted functions
    bool temporaryNamed = false;
    bool temporaryCreated = false;
    SmLibrary compileTarget;   // the library a "compile" directive writes to
};

// Whether a variable's data travels with its function, into a table copy or
// onto a file: a constant or STATIC variable's string or array data.
inline bool smlibdatatravels(const SmValue& v, bool boundsPresent, bool dataPresent)
{
    return (v.storageClass == SmClassConstant || v.storageClass == SmClassStatic) && dataPresent &&
           (boundsPresent || (v.dataType & SmTypeMask) == SmTypeString);
}

// A variable as its function was compiled: once the function has run, a
// STATIC points at its record in the static block, whose data is the value,
// and a GLOBAL or CLASSWIDE at a record that is not the function's.
inline SmValue smlibcompiledform(const SmFunction* f, const SmValue* v)
{
    SmValue out = v ? *v : SmValue{};
    if (!v || !(f->flags & SmFuncResolved))
        return out;
    if (out.storageClass == SmClassGlobal || out.storageClass == SmClassClasswide)
        out.data = SmData{};
    else if (out.storageClass == SmClassStatic && out.data.value)
        out.data = out.data.value->data;
    return out;
}

// Reports an extra area whose used size differs from the size stated for
// it, with the area's end, start and both sizes on the error's continuation.
void smlibreportextra(const SmFunction* f, const char* start, int32_t used, int32_t stated);

extern "C" {

int32_t smlibcreatefile(int32_t fixedSize, SmLibrary* library);
int32_t smlibopen(SmLibrary* library);
int32_t smlibclose(SmLibrary* library);
int32_t smlibrelease(SmLibrary* library);
void smlibreleaseall(void);
// Slot of the name through the directory index (built first); -1 when absent.
int32_t smlibloaddirectory(const char* name, SmLibrary* library);
// Slot (library) or entry position (object file) by a linear scan; -1 when absent.
int32_t smlibfind(SmLibrary* library, const char* name);
int32_t smlibslots(SmLibrary* library);
int32_t smlibcount(SmLibrary* library);
// Positions at the slot's name (nameFlag 1) or its entry pair (0); -1 beyond the directory.
int32_t smlibseekentry(SmLibrary* library, int32_t slot, int32_t nameFlag);
// Positions at the record of a slot or an object entry, taking its size as the read limit.
int32_t smlibseekfunction(SmLibrary* library, int32_t slotOrPosition);
int32_t smlibnextentry(SmLibrary* library, int32_t* cursor, char* name, int32_t* size);
int32_t smlibputentry(SmLibrary* library, const char* name, int32_t noCheck, char* directoryCopy, int32_t size);
int32_t smlibdelete(SmLibrary* library, const char* name);
int32_t smlibsync(SmLibrary* library);
int32_t smlibwrite(SmLibrary* library, const void* bytes, int32_t count);
int32_t smlibread(SmLibrary* library, void* bytes, int32_t count);
int32_t smlibwriteslots(SmLibrary* library, int32_t count);

int32_t smlibreadheader(SmLibrary* library, SmFunction* function);
int32_t smlibreadvarentry(SmLibrary* library, SmValue* value);
int32_t smfuncwrite(SmLibrary* library, SmFunction* function);
int32_t smfuncoldread(SmLibrary* library, SmFunction* function);
// Reads the record at the position into function (storage allocated):
// 0, or -1 with the function left empty after a report.
int32_t smlibreadfunction(SmLibrary* library, SmFunction* function);
// Reports the file as damaged (7000055), naming the function when one is given.
void smlibreportdamaged(const SmLibrary* library, const char* function);

int32_t smlibmerge(int32_t noCheck, const char* source, const char* destination);
int32_t smlibsort(const char* name);

// Opens the library compiled functions go to, creating it with blocks slots
// when nothing can be opened.
int32_t smioopenlib(SmLibrary* library, int32_t blocks, int32_t* created);
// Writes a function without a file copy to the temporary library: 0, or -1
// after a report.
int32_t smlibsavetemporary(SmFunction* function);
}

// Releases every library and forgets them (state reset).
void smlibfreeall();
