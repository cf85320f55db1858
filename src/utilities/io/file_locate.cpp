/*
 * Turns a name and a set of mode letters into a path that satisfies them. filelocate decides which
 * directories to try and in what order, and calls filebuildfname for each; that function joins one
 * candidate, adds a version suffix if asked, and checks it against the disk. The first candidate
 * accepted is copied out. If none is, the first failure is recorded as the last error and
 * returned.
 */
#include "utilities/io/file_locate.h"

#include "utilities/io/file_names.h"
#include "utilities/io/search_path.h"
#include "utilities/message/message_text.h"
#include "utilities/strings/padded_text.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace {

struct Letters {
    bool old = false, isNew = false, plain = false, versions = false, search = false, systemPath = false,
         runnable = false;
};

// Unknown letters are skipped, so a caller may pass a mode string that also holds letters for its
// own use, as dafileopen does with W or X.
Letters parse(const char* letters)
{
    Letters l;
    for (const char* p = letters != nullptr ? letters : ""; *p != '\0'; ++p) {
        switch (*p) {
        case 'O': case 'o': l.old = true; break;
        case 'N': case 'n': l.isNew = true; break;
        case 'E': case 'e': l.plain = true; break;
        case 'V': case 'v': l.versions = true; break;
        case 'P': case 'p': l.search = true; break;
        case 'Z': case 'z': l.systemPath = true; break;
        case 'R': case 'r': l.runnable = true; break;
        default: break;
        }
    }
    return l;
}

// Lets the directories be tried for an existing file first when both O and N are given. The
// argument must not be null; filelocate has replaced null by then.
std::string withoutNew(const char* letters)
{
    std::string s;
    for (const char* p = letters; *p != '\0'; ++p)
        if (*p != 'N' && *p != 'n')
            s += *p;
    return s;
}

// The suffix "NN" as a version: written either with two digits at least or
// plainly. -1 when it is neither.
int32_t versionOf(const char* suffix, bool* twoDigits)
{
    const size_t n = std::strlen(suffix);
    // Nine digits at most keep the value within int32_t.
    if (n == 0 || n > 9 || std::strspn(suffix, "0123456789") != n)
        return -1;
    const int32_t v = static_cast<int32_t>(std::strtol(suffix, nullptr, 10));
    char plain[16], two[16];
    std::snprintf(plain, sizeof plain, "%d", v);
    std::snprintf(two, sizeof two, "%02d", v);
    // Printing the number back and comparing shows how it was written: "7" matches the plain form,
    // "07" the two-digit one, "007" neither. "12" fits both and counts as plain.
    if (std::strcmp(suffix, plain) == 0) {
        *twoDigits = false;
        return v;
    }
    if (std::strcmp(suffix, two) == 0) {
        *twoDigits = true;
        return v;
    }
    return -1;
}

// Highest version of path among the plain files of its directory (the bare
// name counts as 0); -1 when none exists. Lists the directory without
// changing the current one.
int32_t highestVersion(const std::string& path, bool* twoDigits)
{
    const size_t slash = path.rfind('/');
    // A slash at position 0 must leave "/" as the directory, since the text before it is empty.
    const std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    *twoDigits = false;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr)
        return -1;
    int32_t highest = -1;
    while (const dirent* e = readdir(dir)) {
        const char* entryName = e->d_name;
        int32_t version;
        bool two = false;
        if (base == entryName)
            version = 0;
        else if (std::strncmp(entryName, base.c_str(), base.size()) == 0 && entryName[base.size()] == '.')
            version = versionOf(entryName + base.size() + 1, &two);
        else
            continue;
        // Drops invalid suffixes (-1) as well as lower versions before the costlier stat. Of
        // "run.3" and "run.03" the one listed first stays, because equal versions are skipped.
        if (version <= highest)
            continue;
        struct stat st {};
        // Looked up relative to the open directory, as the entry name has no path of its own.
        if (fstatat(dirfd(dir), entryName, &st, 0) != 0 || S_ISDIR(st.st_mode))
            continue;
        highest = version;
        *twoDigits = two;
    }
    closedir(dir);
    return highest;
}

} // namespace

int32_t filebuildfname(const char* directory, const char* name, const char* extension, const char* letters,
                       int32_t length, char* out)
{
    if (out == nullptr || length <= 0)
        return 20002;
    const Letters l = parse(letters);
    std::string path = directory != nullptr ? directory : "";
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name != nullptr ? name : "";
    if (extension != nullptr && extension[0] != '\0')
        path += std::string(".") + extension;
    if (path.size() > 400)
        return 20002;
    fileexpandhome(path.c_str(), length, out);

    if (l.versions) {
        bool twoDigits = false;
        const int32_t highest = highestVersion(out, &twoDigits);
        if (l.old) {
            if (highest < 0 && !l.isNew)
                return 8103002;
            // Version 0 is the bare name and gets no suffix. A version below 10 keeps the style
            // found on disk: 3 becomes ".03" or ".3".
            if (highest > 0)
                fileappendversion(highest, twoDigits && highest < 10 ? 1 : 0, length, out);
            if (l.isNew)
                return 0;
        } else {
            // With no file, or just the bare name, the next version is 1, written ".01"; after 9
            // comes ".10".
            const int32_t next = highest < 0 ? 1 : highest + 1;
            if (next > 9999)
                return 8103003;
            fileappendversion(next, next < 10 ? 1 : 0, length, out);
        }
    } else if (l.old && l.isNew) {
        // O with N accepts the joined path whether or not it exists, so no stat is needed.
        return 0;
    }

    struct stat st {};
    if (stat(out, &st) == 0) {
        if (l.plain && !S_ISREG(st.st_mode))
            return 8103011;
        // Without O an existing file is an error: N alone demands a free name.
        return l.old ? 0 : 8103001;
    }
    return l.isNew ? 0 : 8103002;
}

int32_t filelocate(const char* name, const char* letters, int32_t length, char* out)
{
    if (name == nullptr || out == nullptr || length <= 0)
        return 8103002;
    if (letters == nullptr)
        letters = "";
    const Letters l = parse(letters);
    const std::string tryLetters = l.old && l.isNew ? withoutNew(letters) : std::string(letters);
    char path[357];
    int32_t firstFailure = 0;
    auto attempt = [&](const char* directory, const char* with) {
        const int32_t status = filebuildfname(directory, name, "", with, sizeof path - 1, path);
        if (status == 0) {
            // The caller's buffer is written on success alone; dafileopen relies on this to keep
            // its expanded name when nothing is found.
            stringcopyn(out, path, length - 1);
            return true;
        }
        // The first failure is kept because later directories would replace it with their own.
        if (firstFailure == 0)
            firstFailure = status;
        return false;
    };

    if (l.old && l.systemPath) {
        char directory[1024];
        for (int32_t i = 0;; ++i) {
            // An empty directory ends the list.
            filegetsystempath(i, sizeof directory, directory);
            if (directory[0] == '\0')
                break;
            if (attempt(directory, tryLetters.c_str()))
                return 0;
        }
    }
    if (l.old && l.search) {
        char directory[256];
        // The index returned is passed back to get the next directory; 0 or less ends the search.
        for (int32_t i = filegetnextpath(0, sizeof directory, directory); i > 0;
             i = filegetnextpath(i, sizeof directory, directory))
            if (attempt(directory, tryLetters.c_str()))
                return 0;
    } else if (attempt("", letters)) {
        return 0;
    }

    // One more try as given, now with N if it was there, so a new file whose name was found in no
    // directory gets the plain path.
    const int32_t last = filebuildfname("", name, "", letters, sizeof path - 1, path);
    if (last == 0) {
        stringcopyn(out, path, length - 1);
        return 0;
    }
    const int32_t result = firstFailure != 0 ? firstFailure : (last != 0 ? last : 8103002);
    msgsetlast(result, 0, name);
    // The point is looked for in the whole name, directories included. The extended names contain
    // one, so the recursion goes one level deep.
    if (l.old && l.runnable && std::strchr(name, '.') == nullptr) {
        for (const char* ext : {".cmd", ".exe"}) {
            const std::string withExt = std::string(name) + ext;
            if (filelocate(withExt.c_str(), letters, length, out) == 0)
                return 0;
        }
        // The nested calls recorded their own names; this puts the original name and status back.
        msgsetlast(result, 0, name);
    }
    return result;
}
