/*
 * Handles the commands that change or print the library search list, work on library files, and
 * edit the directory path. Both entry points split their text into names, test the command word
 * together with the number of names, and pass the work to a helper or to the library and file
 * functions. The search list lives in the shared interpreter state, so a change made here lasts
 * beyond the command. Neither entry point returns a value; failures are reported through the
 * smerror functions.
 */
#include "sm/interface/sm_search.h"

#include "sm/misc/sm_report.h"
#include "sm/parser/sm_input.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_library.h"
#include "utilities/io/search_path.h"
#include "utilities/strings/text_utils.h"
#include "utilities/time/date_time.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The commands behind the "library" and "path" directives: the library
// search list and the directory search path.

namespace {

constexpr int32_t kMaxNames = 100;
constexpr int32_t kDefaultSlots = 256;
constexpr int32_t kMaxSlots = 1000000;

SmLibrarySearchList& list()
{
    return smstate().libraries.searchList;
}

// Splits at commas, blanks and tabs; a null text acts as an empty one. Runs of separators give no
// empty names, so "a, b" yields "a" and "b". Names after the hundredth are dropped without a
// report.
std::vector<std::string> namesOf(const char* text)
{
    std::vector<std::string> names;
    std::string word;
    // The loop has no end test of its own: the terminator counts as a separator, so the last word
    // is stored before the return.
    for (const char* p = text ? text : "";; ++p) {
        if (*p == '\0' || *p == ',' || *p == ' ' || *p == '\t') {
            if (!word.empty() && static_cast<int32_t>(names.size()) < kMaxNames)
                names.push_back(word);
            word.clear();
            if (*p == '\0')
                return names;
        } else {
            word += *p;
        }
    }
}

bool is(const char* command, const char* keyword, int32_t letters)
{
    return stringabbrev(command, keyword, letters) != 0;
}

void say(const std::string& text)
{
    smprintmessage(text.c_str());
}

// Compares list names without regard to case and gives the index of the first match, or -1. The
// file name of an entry plays no part.
int32_t listed(const std::string& name)
{
    SmLibrarySearchList& l = list();
    for (int32_t k = 0; k < l.count; ++k)
        if (stringcmpnocase(l.entries[k].listName, name.c_str()) == 0)
            return k;
    return -1;
}

// The index must lie within the list. Removing entry 0 of three releases it, moves entries 1 and 2
// down, clears slot 2 and leaves a count of 2.
void removeEntry(int32_t k)
{
    SmLibrarySearchList& l = list();
    smlibrelease(&l.entries[k]);
    for (int32_t j = k; j + 1 < l.count; ++j)
        l.entries[j] = l.entries[j + 1];
    // After the shift the old last slot is a copy of its neighbour. Clearing it keeps a single
    // record for what that entry holds.
    l.entries[--l.count] = SmLibrary{};
}

// Every directory index is read again at its next use.
void dropIndexes()
{
    smlibreleaseall();
}

// Builds a zeroed record that carries just a file name and flags; nothing is opened here. A name
// longer than the field is cut.
SmLibrary named(const std::string& name, int32_t flags = 0)
{
    SmLibrary l{};
    std::snprintf(l.fileName, sizeof l.fileName, "%s", name.c_str());
    l.flags = flags;
    return l;
}

void showList()
{
    const SmLibrarySearchList& l = list();
    if (l.count == 0) {
        say("Current library search list is empty");
        return;
    }
    say("Current library search list...");
    for (int32_t k = 0; k < l.count; ++k)
        say(std::string("   ") + l.entries[k].listName);
}

// A name that cannot be opened is reported and skipped, while a full list ends the adding. The
// duplicate pass at the end runs from the back, so removing an entry does not disturb the indexes
// still to be compared.
void addLibraries(const std::vector<std::string>& names)
{
    SmLibrarySearchList& l = list();
    int32_t added = 0;
    for (const std::string& name : names) {
        SmLibrary probe = named(name);
        const int32_t status = smlibopen(&probe);
        // The probe only answers whether the library opens. The list entry is built from a fresh
        // record and takes nothing over from it.
        smlibrelease(&probe);
        if (status != 0) {
            smerrorname(5, status, name.c_str());
            continue;
        }
        // The shift below writes to the slot at the current count, so a free slot must exist
        // before it starts.
        if (l.count >= SmLibSearchListSize) {
            smerrortext(4, 7000063, "library");
            break;
        }
        // In front of what the list held, behind what this command added before.
        for (int32_t j = l.count; j > added; --j)
            l.entries[j] = l.entries[j - 1];
        // With X and Y listed, adding A and B puts A at 0 and B at 1, which gives A, B, X, Y.
        l.entries[added] = named(name);
        std::snprintf(l.entries[added].listName, sizeof l.entries[added].listName, "%s", name.c_str());
        ++l.count;
        ++added;
    }
    // Of two entries of one name the later goes: a library added again moves to the front.
    for (int32_t k = 0; k < l.count; ++k)
        for (int32_t j = l.count - 1; j > k; --j)
            if (stringcmpnocase(l.entries[j].listName, l.entries[k].listName) == 0)
                removeEntry(j);
}

// Accepts a whole decimal number from 0 to kMaxSlots and nothing after it, so "12x" is refused.
// The target is written only on success, which lets the caller preset a default.
bool parseSize(const std::string& word, int32_t* size)
{
    char* end = nullptr;
    const long n = std::strtol(word.c_str(), &end, 10);
    // On overflow strtol returns the limits of long, so the range tests refuse those numbers too.
    if (end == word.c_str() || *end != '\0' || n < 0 || n > kMaxSlots)
        return false;
    *size = static_cast<int32_t>(n);
    return true;
}

void createLibrary(const std::string& name, int32_t slots)
{
    char full[SmFileSpecBytes];
    if (smiogetspec(name.c_str(), 2, 1, SmFileLibrary, full) != 0) {
        smerrorname(203, 7000052, name.c_str());
        return;
    }
    SmCompileState& c = smstate().compile;
    const bool object = c.objectFile;
    // This flag belongs to the shared compile state. It is off only while the library file is
    // created and gets its old value back before a failure is reported.
    c.objectFile = false;
    SmLibrary l = named(full);
    const int32_t status = smlibcreatefile(slots, &l);
    c.objectFile = object;
    smlibrelease(&l);
    if (status != 0)
        smerrorname(203, 7000052, name.c_str());
}

// The library is opened and closed once per function, with the same record. A failed open ends the
// command, whereas a failed deletion is reported and the next function is tried.
void deleteFunctions(const std::string& library, const std::vector<std::string>& functions)
{
    dropIndexes();
    SmLibrary l = named(library, SmLibUpdate);
    for (const std::string& function : functions) {
        const int32_t status = smlibopen(&l);
        if (status != 0) {
            smerrorname(5, status, library.c_str());
            break;
        }
        if (smlibdelete(&l, function.c_str()) != 0)
            smerrorname(5, 7000059, function.c_str());
        smlibclose(&l);
    }
    smlibrelease(&l);
}

// The date a record was compiled, as day, month, year, hours and minutes.
std::string addedOn(SmLibrary* l, int32_t position)
{
    SmFunction f{};
    // A record that cannot be read gives 15 blanks, so the size and name columns stay in place.
    if (smlibseekfunction(l, position) != 0 || smlibreadheader(l, &f) != 0)
        return std::string(15, ' ');
    // One byte longer than the stamp and zeroed, so the copy is terminated even when the stamp
    // fills its field.
    char stamp[sizeof f.stamp + 1] = {};
    std::memcpy(stamp, f.stamp, sizeof f.stamp);
    char shown[20] = {};
    datetimestring(stamp, shown);
    return std::string(shown, strnlen(shown, 15));
}

// The date is padded or cut to 15 columns and the size is right-aligned in 8, matching the heading
// that listLibrary prints.
std::string entryLine(const std::string& date, int32_t size, const char* name)
{
    char text[128];
    std::snprintf(text, sizeof text, "%-15.15s%8d  %s", date.c_str(), size, smuppercase(name).c_str());
    return text;
}

// Without function names the whole index is walked and sizes come from the index. With names, each
// one is looked up and its size is summed from the function header.
void listLibrary(const std::string& library, const std::vector<std::string>& functions)
{
    SmLibrary l = named(library);
    if (const int32_t status = smlibopen(&l)) {
        smerrorname(5, status, library.c_str());
        return;
    }
    // The 64-bit flag is masked off before the comparison, so object files of both formats are
    // recognised. For them the total comes from fixedSize instead of the slot count.
    const bool object = (l.revision & ~SmLib64Bit) == SmObjRevision;
    const int32_t total = object ? l.fixedSize : smlibslots(&l);
    const std::string totalLine = "Total entries in library is " + std::to_string(total);
    say((functions.empty() ? "Contents of library " : "Selected contents of library ") + library);
    say("Revision of library: " + std::to_string(l.revision & ~SmLib64Bit));
    say(std::string("Format of library  : ") + ((l.revision & SmLib64Bit) ? "64-Bit" : "32-Bit"));
    say(totalLine);
    say("Date Added         Size  Name");
    say(totalLine);
    if (functions.empty()) {
        char name[SmLibNameBytes + 1] = {};
        int32_t size = 0;
        // The call moves the cursor on and returns a record position, which addedOn needs to read
        // the date; a negative position ends the walk.
        for (int32_t cursor = 0, at; (at = smlibnextentry(&l, &cursor, name, &size)) >= 0;)
            say(entryLine(addedOn(&l, at), size, name));
    }
    for (const std::string& function : functions) {
        const int32_t at = smlibfind(&l, function.c_str());
        SmFunction f{};
        if (at < 0 || smlibseekfunction(&l, at) != 0 || smlibreadheader(&l, &f) != 0) {
            say("***Not Found***          " + function);
            continue;
        }
        const int64_t inMemory = static_cast<int64_t>(f.staticSize) + f.dynamicSize + f.extraSize +
                                 f.classwideSize + f.codeSize;
        say(entryLine(addedOn(&l, at), static_cast<int32_t>(inMemory), f.name));
    }
    smlibrelease(&l);
}

void showPath()
{
    std::vector<std::string> directories;
    char directory[SmFileSpecBytes];
    // Entry 0, the current directory, is always there and not shown.
    for (int32_t index = filegetnextpath(0, sizeof directory, directory); index >= 0;) {
        // Each call overwrites the buffer. What the first call delivered is therefore never
        // stored, and the list starts with the entry after it.
        const int32_t next = filegetnextpath(index, sizeof directory, directory);
        if (next < 0)
            break;
        directories.push_back(directory);
        index = next;
    }
    if (directories.empty()) {
        say("Current path is empty");
        return;
    }
    say("Current path...");
    for (const std::string& d : directories)
        say("   " + d);
}

} // namespace

extern "C" {

// A known keyword with the wrong number of names ends in the same error as an unknown one. A null
// command acts as an empty one, which prints the list if no names are given.
void smsetlibrary(const char* command, const char* text)
{
    const char* c = command ? command : "";
    const std::vector<std::string> names = namesOf(text);
    const size_t n = names.size();
    if (c[0] == '\0' && n == 0) {
        showList();
    } else if (is(c, "add", 2) && n >= 1) {
        addLibraries(names);
    } else if (is(c, "create", 3) && (n == 1 || n == 2)) {
        int32_t slots = kDefaultSlots;
        // A refused size is reported and nothing is created. Without a size the default of 256
        // slots is used.
        if (n == 2 && !parseSize(names[1], &slots))
            smerrortext(203, 7000051, c);
        else
            createLibrary(names[0], slots);
    } else if (is(c, "delete", 3) && n >= 2) {
        deleteFunctions(names[0], {names.begin() + 1, names.end()});
    } else if (is(c, "keepopen", 8) && n >= 1) {
        for (const std::string& name : names) {
            const int32_t k = listed(name);
            if (k < 0)
                smerrorname(5, 7000060, name.c_str());
            else
                list().entries[k].flags |= SmLibKeepOpen;
        }
    } else if (is(c, "list", 1) && n >= 1) {
        listLibrary(names[0], {names.begin() + 1, names.end()});
    } else if (is(c, "merge", 3) && (n == 2 || (n == 3 && stringcmpnocase(names[0].c_str(), "nocheck") == 0))) {
        // The last two names are source and destination: names 0 and 1 of two, or 1 and 2 when
        // "nocheck" comes first. Equal names, ignoring case, merge nothing and report nothing.
        dropIndexes();
        const std::string& source = names[n - 2];
        const std::string& destination = names[n - 1];
        if (stringcmpnocase(source.c_str(), destination.c_str()) != 0)
            smlibmerge(n == 3 ? 1 : 0, source.c_str(), destination.c_str());
    } else if (is(c, "none", 2) && n == 0) {
        // Taking entries from the end means that none has to be shifted.
        while (list().count > 0)
            removeEntry(list().count - 1);
    } else if (is(c, "rehash", 3) && n == 0) {
        dropIndexes();
    } else if (is(c, "remove", 3) && n >= 1) {
        for (const std::string& name : names) {
            const int32_t k = listed(name);
            if (k < 0)
                smerrorname(5, 7000060, name.c_str());
            else
                removeEntry(k);
        }
    } else if (is(c, "sort", 3) && n == 1) {
        dropIndexes();
        smlibsort(names[0].c_str());
    } else {
        smerrortext(203, 7000051, c);
    }
}

// Removal reports each directory that fails and goes on with the next, while adding stops at the
// first failure and keeps what was added before it.
void smsetpath(const char* command, const char* text)
{
    const char* c = command ? command : "";
    const std::vector<std::string> names = namesOf(text);
    const size_t n = names.size();
    if (c[0] == '\0' && n == 0) {
        showPath();
    } else if (is(c, "none", 2) && n == 0) {
        fileinitpath(1);
    } else if (is(c, "remove", 3) && n >= 1) {
        for (const std::string& d : names)
            if (filedeletepath(d.c_str()) != 0)
                smerrorname(5, 7000108, d.c_str());
    } else if (is(c, "add", 3) && n >= 1) {
        for (size_t k = 0; k < n; ++k) {
            if (fileaddpath(static_cast<int32_t>(k), names[k].c_str()) != 0) {
                smerrortext(4, 7000109, names[k].c_str());
                break;
            }
        }
    } else {
        smerrorvoid(203, 7000107);
    }
}

} // extern "C"
