/*
 * Finds the text of a numbered message, first in a binary database and then in a plain-text user
 * file. msggetstring opens the database, loads its directory, searches it for the number and reads
 * the record at the offset found; when that yields no record to read, lookupUser scans the user
 * file, and failing that the buffer gets an explanation. The open files and the directory stay in
 * one shared state between lookups, until msgresetfiles drops them. The database starts with a
 * 4-byte count, followed by 8-byte directory entries in ascending order of number, and is
 * little-endian throughout.
 */
#include "utilities/message/message_files.h"

#include "utilities/io/file_locate.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/message/message_text.h"
#include "utilities/message/text_message_file.h"
#include "utilities/strings/padded_text.h"
#include "utilities/sys/environment.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kMessageApplication = 19;

// Has the size and field order of a directory entry on disk, because loadDirectory reads the file
// straight into an array of these; a field added here would break that.
struct Entry {
    int32_t number;
    int32_t offset;
};

// A null directory has two meanings: with count 0 the database is empty, with a positive count
// there was no memory for the directory and findOffset searches the file.
struct MessageFiles {
    int database = -1;
    char databaseName[512] = "";
    bool haveDirectory = false;
    int32_t count = 0;
    Entry* directory = nullptr;

    std::FILE* user = nullptr;
    char userName[1024] = "";
};

MessageFiles files;

int32_t le32(const unsigned char* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

int32_t le16(const unsigned char* p)
{
    // The cast through int16_t keeps the sign: bytes FF FF give -1, which readRecord takes as an
    // empty text.
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

// Repeats short reads until size bytes are in, the file ends or a read fails. got tells how much
// arrived, so a caller can accept a partial read.
bool readAt(int fd, void* into, size_t size, int64_t offset, size_t* got = nullptr)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, static_cast<char*>(into) + done, size - done, offset + static_cast<int64_t>(done));
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (got != nullptr)
        *got = done;
    return done == size;
}

[[gnu::format(printf, 3, 4)]] void explain(char* buffer, int32_t length, const char* format, ...)
{
    char text[1200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length > 0)
        utlCStrToFStr(length, text, buffer);
}

// Finding the message files is not a failure of whatever is being reported,
// so it must not replace the caller's last-error record.
bool locate(const char* name, int32_t length, char* path)
{
    int32_t code = 0, value = 0;
    const char* text = nullptr;
    msggetlast(&code, &value, &text);
    // msggetlast hands out a pointer into the record itself, so the text has to be copied before
    // filelocate can change it.
    char saved[256];
    stringcopyn(saved, text, 255);
    const int32_t status = filelocate(name, "RPO", length, path);
    msgsetlast(code, value, saved);
    return status == 0;
}

// Opens the database file when it is not open yet; a failure is tried again
// at the next lookup.
bool openDatabase()
{
    if (files.database >= 0)
        return true;
    char name[512];
    if (sysgetenv("K7_MESSAGES_DATABASE_NAME", sizeof name, name) != 0 || name[0] == '\0')
        std::strcpy(name, "messages.database");
    // A name that cannot be located is still tried as it stands, and the explanations then show
    // it.
    if (!locate(name, sizeof files.databaseName, files.databaseName))
        std::strcpy(files.databaseName, name);
    files.database = open(files.databaseName, O_RDONLY | O_CLOEXEC);
    return files.database >= 0;
}

// Reads the directory into memory once. False on a read failure.
bool loadDirectory()
{
    if (files.haveDirectory)
        return true;
    unsigned char word[4];
    if (!readAt(files.database, word, 4, 0))
        return false;
    const int32_t count = le32(word);
    if (count < 0)
        return false;
    // Set before the allocation, because the search on disk needs the count when no block can be
    // had. haveDirectory stays false in that case, so the next lookup tries to load the directory
    // again.
    files.count = count;
    if (count == 0) {
        files.haveDirectory = true;
        return true;
    }
    auto* block = static_cast<Entry*>(
        MemAlloc(kMessageApplication, sizeof(Entry) * static_cast<uint64_t>(count), __FILE__, __LINE__));
    if (block == nullptr)
        return true; // searched on disk instead
    if (!readAt(files.database, block, sizeof(Entry) * static_cast<size_t>(count), 4)) {
        MemFree(kMessageApplication, block, __FILE__, __LINE__);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        auto* raw = reinterpret_cast<unsigned char*>(&block[i]);
        // Converts in place: both values are taken from the raw bytes before the entry is
        // overwritten.
        block[i] = Entry{le32(raw), le32(raw + 4)};
    }
    files.directory = block;
    files.haveDirectory = true;
    return true;
}

enum class Search { Found, Missing, ReadError };

Search findOffset(int32_t number, int32_t* offset)
{
    if (files.directory != nullptr || files.count == 0) {
        // Both bounds lie outside the range still to be searched. For 25 among 10, 20, 30 the
        // middle is 1 (20, so low = 1), then 2 (30, so high = 2); the bounds are now neighbours
        // and the number is missing. With count 0 the loop does not run, so the null directory is
        // not touched.
        int32_t low = -1, high = files.count;
        while (high - low >= 2) {
            const int32_t middle = low + (high - low) / 2;
            const int32_t n = files.directory[middle].number;
            if (n == number) {
                *offset = files.directory[middle].offset;
                return Search::Found;
            }
            if (number > n)
                low = middle;
            else
                high = middle;
        }
        return Search::Missing;
    }
    for (int32_t i = 0; i < files.count; ++i) {
        unsigned char raw[8];
        if (!readAt(files.database, raw, 8, 4 + 8 * static_cast<int64_t>(i)))
            return Search::ReadError;
        const int32_t n = le32(raw);
        // The ascending order lets the scan stop at the first number not below the wanted one.
        if (n >= number) {
            if (n != number)
                return Search::Missing;
            *offset = le32(raw + 4);
            return Search::Found;
        }
    }
    return Search::Missing;
}

// Reads the record at offset: one read for the length and the text when the
// text is short, else two.
int32_t readRecord(int32_t number, int32_t offset, int32_t length, char* buffer)
{
    unsigned char local[514];
    // At most 2 + 512 bytes, the size of local. Near the end of the file fewer may arrive, which
    // is no error as long as the text is complete: with length 80, a text of 30 at the very end
    // gives got = 32, just enough.
    const size_t want = length <= 512 ? 2 + static_cast<size_t>(length) : 2;
    size_t got = 0;
    readAt(files.database, local, want, offset, &got);
    if (got < 2 || offset < 0) {
        explain(buffer, length, "Message %d, read error on %s", number, files.databaseName);
        return 0;
    }
    int32_t recordLength = le16(local);
    if (recordLength < 0)
        recordLength = 0;
    const int32_t n = recordLength < length ? recordLength : length;
    bool ok;
    if (want > 2) {
        ok = got >= 2 + static_cast<size_t>(n);
        if (ok)
            std::memcpy(buffer, local + 2, static_cast<size_t>(n));
    } else {
        ok = readAt(files.database, buffer, static_cast<size_t>(n), static_cast<int64_t>(offset) + 2);
    }
    if (!ok) {
        explain(buffer, length, "Message %d, read error on %s", number, files.databaseName);
        return recordLength;
    }
    for (int32_t i = n; i < length; ++i)
        buffer[i] = ' ';
    // The full length, even when the buffer holds less, so that the caller can tell that the text
    // was cut.
    return recordLength;
}

enum class User { Found, Missing, OpenFailed };

// Opens the user file at the first need and keeps it open. Missing covers both a file that cannot
// be located and a number not in it; OpenFailed means a name was known but could not be opened.
// While the file is not open, each call looks for it again.
User lookupUser(int32_t number, int32_t length, char* buffer, int32_t* result)
{
    if (files.user == nullptr) {
        if (sysgetenv("K7_USER_MESSAGES", sizeof files.userName, files.userName) != 0 ||
            files.userName[0] == '\0') {
            char found[1024];
            if (!locate("user_messages.database", sizeof found, found))
                return User::Missing;
            std::strcpy(files.userName, found);
        }
        files.user = std::fopen(files.userName, "rbe");
        if (files.user == nullptr)
            return User::OpenFailed;
    }
    // The file stays open between lookups, so the position is wherever the last scan left it.
    std::rewind(files.user);
    bool found = false;
    msgscantextfile(files.user, number, [&](int32_t, const std::string& text) {
        const int32_t n = static_cast<int32_t>(text.size());
        for (int32_t i = 0; i < length; ++i)
            buffer[i] = i < n ? text[static_cast<size_t>(i)] : ' ';
        // What the buffer holds; a cut right after a joining blank leaves it out.
        int32_t held = n < length ? n : length;
        // Unlike readRecord, this reports the length held, not the full one. "Hello world" cut to
        // 6 leaves "Hello " in the buffer and a result of 5.
        if (held < n && held > 0 && buffer[held - 1] == ' ')
            --held;
        *result = held;
        found = true;
        return false;
    });
    return found ? User::Found : User::Missing;
}

} // namespace

int32_t msggetstring(int32_t number, int32_t length, char* buffer)
{
    if (buffer == nullptr || length < 0)
        return 0;
    bool opened = openDatabase();
    bool readError = false;
    if (opened) {
        if (!loadDirectory()) {
            readError = true;
        } else {
            int32_t offset = 0;
            switch (findOffset(number, &offset)) {
            case Search::Found:
                // A number in the directory is settled here, so the database wins over the user
                // file.
                return readRecord(number, offset, length, buffer);
            case Search::ReadError:
                readError = true;
                break;
            case Search::Missing:
                break;
            }
        }
    }
    // The user file still answers when the database is missing or unreadable.
    int32_t result = 0;
    const User user = lookupUser(number, length, buffer, &result);
    if (user == User::Found)
        return result;
    // Trouble with the database is named before trouble with the user file.
    if (!opened)
        explain(buffer, length, "Message %d, could not open %s", number, files.databaseName);
    else if (readError)
        explain(buffer, length, "Message %d, read error on %s", number, files.databaseName);
    else if (user == User::OpenFailed)
        explain(buffer, length, "Message %d, Error opening secondary message file %s", number, files.userName);
    else
        explain(buffer, length, "Message %d not found in message file(s)", number);
    return 0;
}

void msgresetfiles()
{
    if (files.database >= 0)
        close(files.database);
    if (files.directory != nullptr)
        MemFree(kMessageApplication, files.directory, __FILE__, __LINE__);
    if (files.user != nullptr)
        std::fclose(files.user);
    // Puts back -1 and the null pointers, so nothing is closed or freed twice and the next lookup
    // starts afresh.
    files = MessageFiles{};
}
