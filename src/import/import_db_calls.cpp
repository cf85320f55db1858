#include "import/import_db_calls.h"

namespace {

// Entries whose calls have not joined the library yet. Each is replaced by
// the call of the same name when it lands; until then the import cannot
// open a database, so nothing after the open is reached.
// ---- seam: DbOpenDatabase, DbCloseDatabase (database session) ----
int32_t MissingOpen(const char*) { return kImportDbCallMissing; }
int32_t MissingClose() { return kImportDbCallMissing; }
// ---- seam: analysis codes and types ----
int32_t MissingGetText(char* text)
{
    if (text)
        text[0] = '\0';
    return kImportDbCallMissing;
}
int32_t MissingSetType(const char*, const char*) { return kImportDbCallMissing; }
// ---- seam: DbFCreateCoordinateFrame (coordinate frames) ----
int32_t MissingCreateFrame(int32_t*, int32_t, const float*, const float*, int32_t*)
{
    return kImportDbCallMissing;
}
// ---- seam: DbFCreateNodes, DbGetNodesData (node creation and reads) ----
int32_t MissingCreateNodes(int32_t, const int32_t*, const int32_t*, const float*, int32_t,
                           int32_t*, int32_t*)
{
    return kImportDbCallMissing;
}
int32_t MissingGetNodes(int32_t, const int32_t*, int32_t*, int32_t*, float*)
{
    return kImportDbCallMissing;
}
// ---- seam: FemGetCorvala25Etop, DbFCreateElems (element creation) ----
int32_t MissingTopology(int32_t, int32_t, int32_t*) { return 1; }
int32_t MissingCreateElements(int32_t, int32_t, const int32_t*, const int32_t*, const int32_t*,
                              const int32_t*, int32_t, int32_t*, int32_t*)
{
    return kImportDbCallMissing;
}

const ImportDbCalls kDefaults = {
    MissingOpen,        MissingClose,       MissingGetText,
    MissingGetText,     MissingSetType,     MissingCreateFrame,
    MissingCreateNodes, MissingGetNodes,    MissingTopology,
    MissingCreateElements,
};

struct DbCallsState
{
    const ImportDbCalls* current = &kDefaults;
} g_calls;

} // namespace

const ImportDbCalls& ImportDb()
{
    return *g_calls.current;
}

const ImportDbCalls& ImportDbDefaults()
{
    return kDefaults;
}

void SetImportDbCalls(const ImportDbCalls* calls)
{
    g_calls.current = calls ? calls : &kDefaults;
}
