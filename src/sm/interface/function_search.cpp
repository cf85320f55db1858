#include "sm/interface/sm_search.h"

#include "sm/execute/sm_exec.h"
#include "sm/execute/sm_opcodes.h"
#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_functions.h"
#include "sm/symfunc/sm_library.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// A called function that is not in the table is found through the directory
// indexes of the temporary library and of the search list; with full search
// also by scanning them and a file named after the function.

namespace {

SmLibraryState& libs()
{
    return smstate().libraries;
}

struct Found {
    SmLibrary* library = nullptr;
    int32_t position = -1; // slot of a library, entry position of an object file
};

bool indexed(SmLibrary* l, const char* name, Found* found)
{
    const int32_t slot = smlibloaddirectory(name, l);
    if (slot < 0)
        return false;
    *found = {l, slot};
    return true;
}

bool inIndexes(const char* name, Found* found)
{
    SmLibraryState& st = libs();
    if (st.temporaryCreated && indexed(&st.temporary, name, found))
        return true;
    for (int32_t k = 0; k < st.searchList.count; ++k)
        if (indexed(&st.searchList.entries[k], name, found))
            return true;
    return false;
}

// Opened and scanned; left open only when it holds the function.
bool scanned(SmLibrary* l, const char* name, Found* found)
{
    if (smlibopen(l) != 0)
        return false;
    const int32_t at = smlibfind(l, name);
    if (at >= 0) {
        *found = {l, at};
        return true;
    }
    smlibclose(l);
    return false;
}

// Only a plain name becomes a file name: no directory, no parent, no home.
bool plainFileName(const char* name)
{
    int32_t dots = 0;
    for (const char* p = name; *p; ++p) {
        if (*p == '.')
            ++dots;
        else if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_')
            return false;
    }
    return name[0] != '\0' && dots <= 1;
}

// The linear scans of the full search; named is the record of a file named
// after the function, to be released by the caller.
bool scannedEverywhere(const char* name, SmLibrary* named, Found* found)
{
    SmLibraryState& st = libs();
    if (st.temporaryCreated && scanned(&st.temporary, name, found))
        return true;
    if (plainFileName(name)) {
        for (const char* extension : {".klb", ".kob"}) {
            smlibrelease(named);
            *named = SmLibrary{};
            std::snprintf(named->fileName, sizeof named->fileName, "%s%s", name, extension);
            if (scanned(named, name, found))
                return true;
        }
    }
    for (int32_t k = 0; k < st.searchList.count; ++k)
        if (scanned(&st.searchList.entries[k], name, found))
            return true;
    return false;
}

int32_t freeRecord()
{
    const SmFunctionTable& table = smstate().functions;
    for (int32_t i = 0; i < SmFunctionTableSize; ++i)
        if (!table.records[i].code)
            return i;
    return smfuncmakeroom();
}

} // namespace

extern "C" {

int32_t smfuncload(const char* name)
{
    if (!name || !name[0])
        return -1;
    const int32_t slot = freeRecord();
    if (slot < 0) {
        smerrorname(204, 7000039, name);
        return -1;
    }
    Found found;
    SmLibrary named{};
    if (!inIndexes(name, &found) &&
        !(std::getenv("K7_KCL_FULLSEARCH") && scannedEverywhere(name, &named, &found))) {
        smlibrelease(&named);
        return -1;
    }
    SmFunction& f = smstate().functions.records[slot];
    int32_t result = -1;
    if (smlibseekfunction(found.library, found.position) == 0 && smlibreadfunction(found.library, &f) == 0) {
        // Code from a file runs only when nothing in it reads outside the function.
        if (smfunccheckcode(&f)) {
            result = slot;
        } else {
            smlibreportdamaged(found.library, f.name);
            smfuncfree(&f);
            f = SmFunction{};
        }
    }
    smlibclose(found.library);
    smlibrelease(&named);
    return result;
}

int32_t smfuncwhere(const char* name, int32_t mode)
{
    if (!name)
        return 0;
    if (smbltfind(name))
        return 1;
    for (const SmFunction& f : smstate().functions.records)
        if (f.code && stringncmpnocase(f.name, name, SmFunctionNameBytes) == 0)
            return 2;
    Found found;
    if (inIndexes(name, &found)) {
        smlibclose(found.library);
        return 3;
    }
    if (mode != 2)
        return 0;
    SmLibrary named{};
    const bool hit = scannedEverywhere(name, &named, &found);
    if (hit)
        smlibclose(found.library);
    smlibrelease(&named);
    return hit ? 3 : 0;
}

} // extern "C"
