/*
 * Keeps one process-wide, ordered list of directories in a growable block of fixed-size entries,
 * and separately a cached copy of the system PATH. Adding, deleting and walking go through
 * fileinitpath(0) first, so whichever comes first builds the list from the environment. Edits
 * shift whole entries in place, so an index or entry pointer holds only until the next change.
 */
#include "utilities/io/search_path.h"

#include "utilities/io/file_names.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/strings/padded_text.h"
#include "utilities/sys/environment.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kApplication = 19;
constexpr int32_t kEntrySize = 256;
constexpr int32_t kStep = 100;

struct SearchPath {
    bool started = false;
    char* entries = nullptr; // capacity blocks of kEntrySize bytes
    int32_t count = 0;
    int32_t capacity = 0;
    bool haveSystemPath = false;
    std::string systemPath;
};

SearchPath path;

char* entry(int32_t i) { return path.entries + static_cast<int64_t>(i) * kEntrySize; }

// The old block and capacity stay in force when the reallocation fails, so the list remains usable
// at its present size.
bool grow()
{
    const int32_t capacity = path.capacity + kStep;
    auto* block = static_cast<char*>(MemReAlloc(kApplication, path.entries,
                                                static_cast<uint64_t>(capacity) * kEntrySize, __FILE__, __LINE__));
    if (block == nullptr)
        return false;
    path.entries = block;
    path.capacity = capacity;
    return true;
}

// The comparison is exact, so "/a" and "/a/" count as two different directories.
int32_t find(const char* directory)
{
    for (int32_t i = 0; i < path.count; ++i)
        if (std::strcmp(entry(i), directory) == 0)
            return i;
    return -1;
}

// Needs 0 <= position <= count. A name of 256 or more characters is refused rather than cut,
// because a shortened path would name another directory.
bool insertAt(int32_t position, const char* directory)
{
    if (std::strlen(directory) >= kEntrySize)
        return false;
    if (path.count == path.capacity && !grow())
        return false;
    std::memmove(entry(position + 1), entry(position), static_cast<size_t>(path.count - position) * kEntrySize);
    stringcopyn(entry(position), directory, kEntrySize - 1);
    ++path.count;
    return true;
}

void removeAt(int32_t position)
{
    std::memmove(entry(position), entry(position + 1), static_cast<size_t>(path.count - position - 1) * kEntrySize);
    --path.count;
}

void append(const char* directory)
{
    if (directory == nullptr || directory[0] == '\0' || directory[0] == ' ' || find(directory) >= 0)
        return;
    insertAt(path.count, directory);
}

void rebuild()
{
    path.count = 0;
    while (path.capacity < kStep && grow()) {
    }
    char initial[1000];
    sysgetenv("K7_INITIAL_PATH", sizeof initial, initial);
    std::string word;
    // The terminator is handled as a separator too, so the last word is added before the loop
    // ends.
    for (const char* p = initial;; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\0') {
            if (!word.empty())
                append(word.c_str());
            word.clear();
            if (*p == '\0')
                break;
        } else {
            word += *p;
        }
    }
    char home[kEntrySize];
    fileexpandhome("~", sizeof home, home);
    append(home);
    char k7home[kEntrySize];
    if (sysgetenv("K7_HOME", sizeof k7home, k7home) == 0) {
        append(k7home);
    } else {
        append("/corvala/corvala3");
        append("/corvala/corvala3/kcl");
        setenv("K7_HOME", "/corvala/corvala3", 1);
    }
}

} // namespace

void fileinitpath(int32_t mode)
{
    // Only the very first call turns mode 0 into a rebuild. After a clear or release, mode 0 just
    // provides room and the list stays empty until mode 2 or new additions.
    if (!path.started) {
        path.started = true;
        if (mode == 0)
            mode = 2;
    }
    switch (mode) {
    case 0:
        if (path.count == path.capacity)
            grow();
        break;
    case 1:
        path.count = 0;
        break;
    case 2:
        rebuild();
        break;
    case 3:
        MemFree(kApplication, path.entries, __FILE__, __LINE__);
        path.entries = nullptr;
        path.count = 0;
        path.capacity = 0;
        break;
    default:
        break;
    }
}

int32_t fileaddpath(int32_t position, const char* directory)
{
    if (directory == nullptr || directory[0] == '\0')
        return 4445;
    fileinitpath(0);
    const int32_t existing = find(directory);
    // The position refers to the list before the removal. Moving A to 2 in A, B, C leaves B, C and
    // lowers the position to 1, giving B, A, C.
    if (existing >= 0) {
        removeAt(existing);
        if (position > existing)
            --position;
    }
    if (position < 0)
        position = 0;
    if (position > path.count)
        position = path.count;
    return insertAt(position, directory) ? 0 : 4444;
}

int32_t filedeletepath(const char* directory)
{
    if (directory == nullptr)
        return -1;
    fileinitpath(0);
    bool found = false;
    for (int32_t i = find(directory); i >= 0; i = find(directory)) {
        removeAt(i);
        found = true;
    }
    return found ? 0 : -1;
}

// A walk starts at 0 and passes each result back in. With 3 entries, indexes 0 to 3 succeed and 4
// returns -1.
int32_t filegetnextpath(int32_t index, int32_t length, char* buffer)
{
    fileinitpath(0);
    if (index < 0 || index > path.count)
        return -1;
    if (length > 0)
        stringcopyn(buffer, index == 0 ? "" : entry(index - 1), length - 1);
    return index + 1;
}

// PATH is read once, so later changes to the variable are not seen. Empty parts are not counted:
// in "/a::/b" index 1 gives "/b".
void filegetsystempath(int32_t index, int32_t length, char* buffer)
{
    if (!path.haveSystemPath) {
        const char* value = std::getenv("PATH");
        path.systemPath = value != nullptr ? value : "";
        path.haveSystemPath = true;
    }
    std::string found;
    int32_t k = 0;
    size_t start = 0;
    while (start <= path.systemPath.size()) {
        size_t end = path.systemPath.find(':', start);
        if (end == std::string::npos)
            end = path.systemPath.size();
        if (end > start) {
            if (k++ == index) {
                found = path.systemPath.substr(start, end - start);
                break;
            }
        }
        start = end + 1;
    }
    if (length > 0)
        stringcopyn(buffer, found.c_str(), length - 1);
}
