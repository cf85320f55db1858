/*
 * Answers questions about file names and creates or deletes the files behind them. The existence
 * tests and filedelete pass their name through fileexpandhome first, so "~" works in each of them.
 * fileuniquename is the part with state: it looks up the temporary directory once and draws
 * numbers from a counter that runs on for the life of the process. fileappendversion and
 * filesplitspec work on text alone and never touch the disk.
 */
#include "utilities/io/file_names.h"

#include "utilities/message/message_text.h"
#include "utilities/strings/padded_text.h"
#include "utilities/sys/environment.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TemporaryNames {
    bool haveDirectory = false;
    std::string directory;
    // Not reset by fileresettemporary, so numbers already used do not come back after a reset.
    int32_t counter = 0;
};

TemporaryNames temporary;

std::string homeOf(const std::string& user)
{
    if (user.empty()) {
        const char* drive = std::getenv("HOMEDRIVE");
        const char* home = std::getenv("HOMEPATH");
        // Both parts must be set; if either is missing, HOME is used.
        if (drive != nullptr && home != nullptr)
            return std::string(drive) + home;
        home = std::getenv("HOME");
        return home != nullptr ? home : "";
    }
    passwd entry{}, *found = nullptr;
    char work[4096];
    // A return of 0 with found still null means there is no such user. pw_dir points into work, so
    // it has to be copied into the returned string before this function ends.
    if (getpwnam_r(user.c_str(), &entry, work, sizeof work, &found) == 0 && found != nullptr && entry.pw_dir)
        return entry.pw_dir;
    return {};
}

std::string expanded(const char* name)
{
    char buffer[501];
    fileexpandhome(name, sizeof buffer, buffer);
    return buffer;
}

// Gives 1 and fills mode, or 0 and leaves mode unset for a null name or a failed stat; callers
// must test the result before reading mode. Links are followed, so one whose target is gone counts
// as missing.
int statMode(const char* name, mode_t* mode)
{
    struct stat st {};
    if (name == nullptr || stat(expanded(name).c_str(), &st) != 0)
        return 0;
    *mode = st.st_mode;
    return 1;
}

} // namespace

void fileexpandhome(const char* name, int32_t length, char* buffer)
{
    if (buffer == nullptr || length <= 0)
        return;
    if (name == nullptr)
        name = "";
    if (name[0] != '~') {
        stringcopyn(buffer, name, length - 1);
        return;
    }
    const char* separator = std::strchr(name + 1, '/');
    // For "~user/data" the user is "user" and the rest "data"; for "~" or "~/data" the user is
    // empty.
    const std::string user = separator != nullptr ? std::string(name + 1, separator) : std::string(name + 1);
    const char* rest = separator != nullptr ? separator + 1 : "";
    std::string result = homeOf(user);
    // Without a home directory no slash is added, because "/" before the rest would point to the
    // root.
    if (!result.empty() && rest[0] != '\0')
        result += '/';
    result += rest;
    stringcopyn(buffer, result.c_str(), length - 1);
}

int32_t fileexists(const char* name)
{
    mode_t mode;
    return statMode(name, &mode);
}

int32_t fileisplain(const char* name)
{
    mode_t mode;
    // Whatever exists and is not a directory counts, a device or pipe included.
    return statMode(name, &mode) && !S_ISDIR(mode) ? 1 : 0;
}

int32_t fileisdir(const char* name)
{
    mode_t mode;
    return statMode(name, &mode) && S_ISDIR(mode) ? 1 : 0;
}

int32_t filedelete(const char* name)
{
    const std::string path = expanded(name);
    if (unlink(path.c_str()) != 0) {
        msgsetlast(8103007, errno, path.c_str());
        return 8103007;
    }
    return 0;
}

void fileappendversion(int32_t version, int32_t zeros, int32_t length, char* name)
{
    if (version <= 0 || name == nullptr)
        return;
    const size_t n = std::strlen(name);
    const char* point = std::strrchr(name, '.');
    // A name such as "run.12" already carries a version and stays as it is. A name ending in a
    // bare point is left alone too, since no digits match an empty rest.
    if (point != nullptr && std::strspn(point + 1, "0123456789") == std::strlen(point + 1))
        return;
    std::string suffix(zeros > 0 ? static_cast<size_t>(zeros) : 0, '0');
    suffix = "." + suffix + std::to_string(version);
    // The terminator is counted: "run" with version 3 and one zero becomes "run.03" and needs 7
    // bytes. A suffix that does not fit is left off whole, never cut.
    if (n + suffix.size() + 1 > static_cast<size_t>(length))
        return;
    std::memcpy(name + n, suffix.c_str(), suffix.size() + 1);
}

int32_t fileuniquename(const char* prefix, const char* extension, const char* letters, int32_t length,
                       char* name)
{
    if (name == nullptr || length <= 0)
        return 8103004;
    if (!temporary.haveDirectory) {
        char dir[1024];
        // The first variable that can be read wins.
        if (sysgetenv("K7_TMP_DIRECTORY", sizeof dir, dir) == 0 || sysgetenv("TMP", sizeof dir, dir) == 0 ||
            sysgetenv("TEMP", sizeof dir, dir) == 0) {
            temporary.directory = dir;
            if (temporary.directory.empty() || temporary.directory.back() != '/')
                temporary.directory += '/';
        }
        // Set even when no variable was found, so the lookup is not repeated; the directory then
        // stays empty and names are relative to the current one.
        temporary.haveDirectory = true;
    }
    std::string start;
    if (letters != nullptr && std::strpbrk(letters, "Ss") != nullptr)
        start = temporary.directory;
    // A prefix of 20 characters or more is dropped, not shortened.
    if (prefix != nullptr && std::strlen(prefix) < 20)
        start += prefix;
    for (int tries = 0; tries < 20; ++tries) {
        char tail[64];
        // Advanced on each try, so a retry never repeats a name.
        const int32_t counter = temporary.counter++;
        if (extension != nullptr && extension[0] != '\0')
            std::snprintf(tail, sizeof tail, "%d%ld.", counter, static_cast<long>(getpid()));
        else
            std::snprintf(tail, sizeof tail, "%d%ld", counter, static_cast<long>(getpid()));
        std::string candidate = start + tail;
        if (extension != nullptr)
            candidate += extension;
        if (candidate.size() >= static_cast<size_t>(length))
            continue;
        // Number and process id stand side by side: counter 3 in process 1234 and counter 31 in
        // process 234 both give "31234". O_EXCL settles such clashes, as the loser gets EEXIST and
        // tries its next number. The empty file stays behind and belongs to the caller.
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            std::memcpy(name, candidate.c_str(), candidate.size() + 1);
            return 0;
        }
        // Other errors, such as a missing directory, would meet the next name as well.
        if (errno != EEXIST) {
            msgsetlast(8103004, errno, candidate.c_str());
            return 8103004;
        }
    }
    return 8103004;
}

void fileresettemporary()
{
    temporary.haveDirectory = false;
    temporary.directory.clear();
}

// The first word holding a path character starts the path part, and later words belong to it
// whatever they contain. "wing tip /data/a b" gives "wing tip" and "/data/a b"; the blanks between
// the parts go to neither.
int32_t filesplitspec(const char* text, char* namePart, char* pathPart)
{
    if (text == nullptr)
        text = "";
    size_t end = std::strlen(text);
    while (end > 0 && text[end - 1] == ' ')
        --end;
    // Word boundaries.
    size_t words = 0, nameEnd = 0, pathStart = std::string::npos;
    for (size_t i = 0; i < end;) {
        while (i < end && text[i] == ' ')
            ++i;
        if (i >= end)
            break;
        const size_t begin = i;
        while (i < end && text[i] != ' ')
            ++i;
        ++words;
        if (pathStart == std::string::npos) {
            bool hasPathChar = false;
            for (size_t k = begin; k < i; ++k)
                hasPathChar = hasPathChar || std::strchr("~/:\\]", text[k]) != nullptr;
            if (hasPathChar)
                pathStart = begin;
            else
                nameEnd = i;
        }
    }
    // A single word is a name even if it looks like a path.
    if (words <= 1 || pathStart == std::string::npos) {
        std::memcpy(namePart, text, end);
        namePart[end] = '\0';
        pathPart[0] = '\0';
        return 0;
    }
    std::memcpy(namePart, text, nameEnd);
    namePart[nameEnd] = '\0';
    std::memcpy(pathPart, text + pathStart, end - pathStart);
    pathPart[end - pathStart] = '\0';
    return 0;
}
