/*
 * Reads and writes binary files by record number through a small process-wide table of slots.
 * Opening resolves the name, checks the mode letters, and stores descriptor, record length and
 * path in the lowest free slot. Reading, writing and closing go through openSlot, so a bad or
 * closed slot number is turned away before any file is touched. Transfers use pread and pwrite at
 * a computed offset, so no file position carries over from one call to the next.
 */
#include "utilities/io/direct_access_file.h"

#include "utilities/io/file_locate.h"
#include "utilities/io/file_names.h"
#include "utilities/message/message_text.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int32_t kDiskFull = 8100001;
constexpr int32_t kBadMode = 8100002;
constexpr int32_t kNotOpen = 8100003;
constexpr int32_t kNoFreeSlot = 8100004;
constexpr int32_t kOpenFailed = 8100005;
constexpr int32_t kReadFailed = 8100006;
constexpr int32_t kWriteFailed = 8100007;
constexpr int32_t kCloseFailed = 8100008;

constexpr int kSlotCount = 10;
constexpr int32_t kDefaultRecordBytes = 8192;
constexpr size_t kPathLength = 256;

// recordBytes is just the distance between record starts; a transfer's length comes from its own
// word count and may be shorter or longer. The path is kept for error messages and for deletion at
// close.
struct DaFileSlot {
    bool open = false;
    int fd = -1;
    int32_t recordBytes = 0;
    char path[kPathLength] = {};
};

struct DirectAccessFiles {
    DaFileSlot slots[kSlotCount];
};
DirectAccessFiles g_files;

struct ModeLetters {
    bool read = false, write = false, old = false, isNew = false, remove = false, own = false;
};

ModeLetters parseMode(const char* mode)
{
    ModeLetters m;
    for (const char* p = mode != nullptr ? mode : ""; *p != '\0'; ++p) {
        switch (*p) {
        case 'R': case 'r': m.read = true; break;
        case 'W': case 'w': m.write = true; break;
        case 'O': case 'o': m.old = true; break;
        case 'N': case 'n': m.isNew = true; break;
        case 'D': case 'd': m.remove = true; break;
        case 'X': case 'x': m.own = true; break;
        default: break;
        }
    }
    return m;
}

DaFileSlot* openSlot(int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount || !g_files.slots[slot].open)
        return nullptr;
    return &g_files.slots[slot];
}

// Byte position of a record; 64-bit so that far records of long records are
// not wrapped onto near ones.
off_t positionOf(const DaFileSlot& s, int32_t record)
{
    // The cast comes before the multiplication: record 300000 of 8192 bytes starts at 2457600000,
    // which no longer fits 32 bits.
    return static_cast<off_t>(record) * s.recordBytes;
}

size_t transferBytes(int32_t words)
{
    // A negative count becomes 0 here; cast directly to size_t it would turn into an enormous
    // length.
    return words > 0 ? static_cast<size_t>(words) * 4 : 0;
}

} // namespace

int32_t dafileopen(const char* name, const char* mode, int32_t recordWords, int32_t* slot, int32_t* size)
{
    *size = 0;
    const ModeLetters m = parseMode(mode);
    if (!m.old && !m.isNew)
        return kBadMode;
    // O alone must say how the file is used. With N no R or W is needed, because a new file is
    // opened for both.
    if (m.old && !m.isNew && !m.read && !m.write)
        return kBadMode;

    int free = -1;
    for (int i = 0; i < kSlotCount && free < 0; ++i) {
        if (!g_files.slots[i].open)
            free = i;
    }
    // Checked before anything is opened, so a full table neither creates nor empties a file.
    if (free < 0)
        return kNoFreeSlot;

    const char* given = name != nullptr ? name : "";
    // The name as given stands in when the locator finds nothing; a path that
    // does not fit the slot is refused rather than cut to another file's name.
    char path[4096];
    fileexpandhome(given, sizeof path, path);
    filelocate(given, mode, sizeof path, path);
    // The strcpy into the slot further down depends on this bound: 255 characters and the
    // terminator.
    if (std::strlen(path) >= kPathLength) {
        msgsetlast(kOpenFailed, ENAMETOOLONG, given);
        return kOpenFailed;
    }

    // With both O and N an existing file is opened as it is, never emptied.
    struct stat st {};
    const bool exists = ::stat(path, &st) == 0;
    // For O with N the outcome of stat decides: an existing file takes the old branch, a missing
    // one is created.
    const bool old = m.old && (!m.isNew || exists);
    int flags = O_CLOEXEC;
    if (!old)
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    else if (m.read && m.write)
        flags |= O_RDWR;
    else if (m.write)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (m.own) {
        // Only a file this user made for itself: never created, followed or
        // emptied before it is checked.
        flags = O_CLOEXEC | O_NOFOLLOW | (m.write || !old ? O_RDWR : O_RDONLY);
    }
    const int fd = ::open(path, flags, 0644);
    if (fd < 0) {
        msgsetlast(kOpenFailed, errno, given);
        return kOpenFailed;
    }
    if (m.own) {
        // The descriptor is examined, not the path, so the checked file is the one that was
        // opened. A second hard link or any group or other permission bit refuses it: mode 0640
        // leaves 040 after the mask.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
            (st.st_mode & 077) != 0) {
            ::close(fd);
            // A failed check sets no errno, so EPERM is supplied.
            msgsetlast(kOpenFailed, EPERM, given);
            return kOpenFailed;
        }
        if (!old && ::ftruncate(fd, 0) != 0) {
            // Recorded before close, which may change errno.
            msgsetlast(kOpenFailed, errno, given);
            ::close(fd);
            return kOpenFailed;
        }
    }
    if (old && ::fstat(fd, &st) == 0)
        *size = st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);

    DaFileSlot& s = g_files.slots[free];
    s.open = true;
    s.fd = fd;
    // Up to 536870911 words the product fits int32_t; larger counts take the default just as 0 and
    // negative ones do. 128 words give 512 bytes.
    s.recordBytes = recordWords > 0 && recordWords <= INT32_MAX / 4 ? recordWords * 4 : kDefaultRecordBytes;
    std::strcpy(s.path, path);
    *slot = free;
    return 0;
}

int32_t dafileread(int32_t slot, int32_t record, int32_t words, void* buffer, int32_t* bytesRead)
{
    *bytesRead = 0;
    DaFileSlot* s = openSlot(slot);
    if (s == nullptr)
        return kNotOpen;
    const size_t want = transferBytes(words);
    if (want == 0)
        return 0;
    const off_t at = positionOf(*s, record);
    size_t got = 0;
    while (got < want) {
        // pread may deliver less than asked, so the loop continues behind the bytes it already has
        // until the request is met or the file ends.
        const ssize_t n = ::pread(s->fd, static_cast<char*>(buffer) + got, want - got, at + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            msgsetlast(kReadFailed, errno, s->path);
            return kReadFailed;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    *bytesRead = static_cast<int32_t>(got);
    // A short last record is a success: asking for 512 bytes where 100 remain returns 0 with
    // bytesRead 100.
    return got > 0 ? 0 : -1;
}

int32_t dafilewrite(int32_t slot, int32_t record, int32_t words, const void* data)
{
    DaFileSlot* s = openSlot(slot);
    if (s == nullptr)
        return kNotOpen;
    const size_t want = transferBytes(words);
    const off_t at = positionOf(*s, record);
    size_t done = 0;
    while (done < want) {
        const ssize_t n =
            ::pwrite(s->fd, static_cast<const char*>(data) + done, want - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that moves nothing without an error is treated as a full disk; otherwise the
            // loop could repeat forever.
            const int error = n < 0 ? errno : ENOSPC;
            const int32_t status = error == ENOSPC ? kDiskFull : kWriteFailed;
            msgsetlast(status, error, s->path);
            return status;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

int32_t dafileclose(int32_t slot, const char* mode)
{
    DaFileSlot* s = openSlot(slot);
    if (s == nullptr)
        return kNotOpen;
    // Freed before close is tried, so a failing close cannot keep the slot occupied; the path
    // stays readable for the steps below.
    s->open = false;
    int32_t status = 0;
    if (::close(s->fd) != 0) {
        msgsetlast(kCloseFailed, errno, s->path);
        status = kCloseFailed;
    }
    s->fd = -1;
    if (parseMode(mode).remove)
        filedelete(s->path);
    return status;
}

void dafileresetslots()
{
    for (DaFileSlot& s : g_files.slots) {
        if (s.open)
            ::close(s.fd);
        s = DaFileSlot{};
    }
}
