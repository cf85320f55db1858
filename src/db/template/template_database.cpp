#include "db/template/template_database.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "db/template/template_description.h"
#include "db/template/template_writers.h"
#include "platform/schema/db.h"
#include "utilities/output/message_display.h"

namespace {

constexpr int32_t kSessionBase = 13000000;

// The new name lasts once the folder that holds it is on disk.
void syncFolderOf(const char* path)
{
    std::string folder = path;
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A creation prepared ahead shows nothing: its caller makes the database
// the usual way where it failed, which shows why at its moment.
thread_local bool t_quiet = false;

int32_t show(int32_t code, const char* first, const char* second = "")
{
    if (t_quiet) {
        return code;
    }
    const char* strings[] = {first, second};
    msgtoformc(code, 1, kSessionBase, nullptr, nullptr, 2, strings);
    return code;
}

// The rows of every family, committed together; the failing family's name
// in *family.
KdbResult writeRows(const TemplateDescription& description, Database& db, const char** family)
{
    for (size_t i = 0; i < kTemplateWriterCount; ++i) {
        *family = kTemplateWriters[i].family;
        if (const int32_t r = kTemplateWriters[i].write(description, db); r != 0) {
            return KdbResult(r);
        }
    }
    *family = "commit";
    return db.commit();
}

// The file name's limit on the usual file systems; the engine's journal
// beside a file adds its suffix to the name.
constexpr size_t kNameMax = 255;
constexpr const char* kJournalSuffix = "-journal";
constexpr const char* kLogSuffix = "-wal";
constexpr const char* kTemporaryInfix = ".new-";
// Room for the temporary name's own part: a process id, a dash and 16 hex digits.
constexpr size_t kTemporaryIdMax = 10 + 1 + 16;

// The start of every temporary name of path's file name: the name itself,
// cut where a temporary name and its journal would pass the limit.
std::string temporaryPrefix(const std::string& fileName)
{
    const size_t room = kNameMax - std::strlen(kJournalSuffix) - std::strlen(kTemporaryInfix) - kTemporaryIdMax;
    return fileName.substr(0, std::min(fileName.size(), room)) + kTemporaryInfix;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name beside path that no other creation picks: the process id (which
// another PID namespace may share) and random digits.
std::string temporaryName(const std::string& path)
{
    static std::mt19937_64 random{std::random_device{}()};
    char id[kTemporaryIdMax + 1];
    std::snprintf(id, sizeof id, "%u-%016llx", static_cast<unsigned>(::getpid()),
                  static_cast<unsigned long long>(random()));
    const size_t slash = path.rfind('/');
    return folderOf(path) + temporaryPrefix(slash == std::string::npos ? path : path.substr(slash + 1)) + id;
}

// Moments of a creation, for tests that end it there.
void (*g_creationHook)(const char*) = nullptr;
void reached(const char* moment)
{
    if (g_creationHook) g_creationHook(moment);
}

// The temporary file of a creation, locked and marked before it has a name:
// its lock, held on a descriptor of its own (a lock of the open file, apart
// from the engine's locks), tells every other process that it is live, and
// its mark that it is a creation's. A file found at such a name with the mark
// and without the locks is a creation that ended half way.
class TemporaryFile {
public:
    ~TemporaryFile()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    // 0, or the errno of what failed.
    int make(const char* path)
    {
        const std::string folder = folderOf(path).empty() ? "." : folderOf(path);
        int error = EEXIST;
        for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
            name_ = temporaryName(path);
            error = makeUnnamed(folder);
            if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) error = makeNamed();
        }
        return error;
    }
    const std::string& name() const { return name_; }
    int descriptor() const { return fd_; }
    // Whether name is this file's (whichever name it has now).
    bool isAt(const char* name) const
    {
        struct stat open {}, named {};
        return fd_ >= 0 && ::fstat(fd_, &open) == 0 && ::lstat(name, &named) == 0 && named.st_dev == open.st_dev &&
               named.st_ino == open.st_ino;
    }

private:
    // Written in the folder without a name, then linked at the name: no
    // process ended at any moment leaves it unmarked.
    int makeUnnamed(const std::string& folder)
    {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
        if (fd < 0) return errno;
        errno = 0;
        if (::flock(fd, LOCK_EX) != 0 || !Database::writeSeed(fd, kTemplateTemporaryMark)) {
            const int error = errno != 0 ? errno : EIO;
            ::close(fd);
            return error == EEXIST ? EIO : error;
        }
        const std::string opened = "/proc/self/fd/" + std::to_string(fd);
        int rc = ::linkat(AT_FDCWD, opened.c_str(), AT_FDCWD, name_.c_str(), AT_SYMLINK_FOLLOW);
        if (rc != 0 && errno == ENOENT) rc = ::linkat(fd, "", AT_FDCWD, name_.c_str(), AT_EMPTY_PATH);
        const int error = rc == 0 ? 0 : errno;
        if (rc != 0) {
            ::close(fd);
            return error;
        }
        fd_ = fd;
        return 0;
    }
    // Where the file system has no unnamed files: made at the name, then
    // locked and marked at once.
    int makeNamed()
    {
        const int fd = ::open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return errno;
        errno = 0;
        // Held already, the new file is another process's to wait on, not ours.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !Database::writeSeed(fd, kTemplateTemporaryMark)) {
            const int error = errno != 0 ? errno : EIO;
            ::unlink(name_.c_str());
            ::close(fd);
            return error == EEXIST ? EIO : error;
        }
        fd_ = fd;
        return 0;
    }

    int fd_ = -1;
    std::string name_;
};

// Whether another process holds one of the engine's locks on the open file:
// SQLite's POSIX locks on its lock bytes (pending, reserved and the shared
// range), which a reader or writer of the file takes without the creation's
// flock. A live writer's journal comes with its reserved lock.
bool engineLockHeld(int fd)
{
    constexpr off_t kPendingByte = 0x40000000;
    constexpr off_t kLockBytes = 2 + 510;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kPendingByte;
    probe.l_len = kLockBytes;
    return ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

// What a creation of path that ended half way left beside it: a temporary
// file that holds the template's mark and that no process holds (neither
// by the creation's lock nor by the engine's), with its journal. Anything
// else of a name like it (a user's file, a live creation's or another
// writer's file, a file whose mark is gone) stays.
void removeLeftovers(const char* path)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string prefix = temporaryPrefix(target.filename().string());
    std::error_code error;
    fs::directory_iterator entry(target.has_parent_path() ? target.parent_path() : fs::path("."), error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string candidate = entry->path().string();
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat opened {}, named {};
        // Locked while it is checked and removed, so that it is nobody's.
        const bool ours = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                          ::flock(fd, LOCK_EX | LOCK_NB) == 0 && !engineLockHeld(fd) &&
                          Database::fileMark(candidate.c_str()) == kTemplateTemporaryMark &&
                          ::lstat(candidate.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
                          named.st_ino == opened.st_ino;
        if (ours) {
            // The journal first: a temporary file without it is still found again.
            ::unlink((candidate + kJournalSuffix).c_str());
            ::unlink(candidate.c_str());
        }
        ::close(fd);
    }
}

// Clears the mark of the finished file at path through the engine. The
// creation's descriptor of the file is closed only after the engine's
// connection is: closing a descriptor drops the locks the process holds.
KdbResult clearMark(const char* path)
{
    Database db;
    KdbResult r = KdbSession::openDb(&db, path, KdfOpenUpdate, Db::schema);
    if (r == KdbResult::Success) r = db.setFileMark(0);
    if (r == KdbResult::Success) r = db.commit();
    KdbSession::close(&db);
    return r;
}

// A creation whose mark could not be cleared is given up: its file goes,
// under whichever name it has.
int32_t markNotCleared(const TemporaryFile& file, const char* path, KdbResult r)
{
    for (const char* name : {file.name().c_str(), path}) {
        if (file.isAt(name)) ::unlink(name);
    }
    if (r == KdbResult::NoMemory) return kTemplateNoMemory;
    const std::string what = std::string("mark: ") + r.whatIsError();
    return show(kTemplateNotWritten, path, what.c_str());
}

const char* fileNameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The finished file takes the name at path, never over a file that appeared
// there meanwhile: a hard link fails when the name is taken.
int32_t putInPlace(const TemporaryFile& file, const char* path)
{
    const std::string& temporary = file.name();
    // The finished file bears no mark: under any name it is a database. It
    // is cleared once the file has its name, as any change is committed,
    // under the engine's write lock: a connection that opened the file
    // meanwhile neither commits its copy of the marked header back nor
    // misses the change. A creation ended before that leaves the mark on a
    // whole database. A name without room for the engine's journal beside
    // it takes no transaction: that file is unmarked under its temporary
    // name, just before it takes its own.
    const bool unmarkLate = std::strlen(fileNameOf(path)) + std::strlen(kJournalSuffix) <= kNameMax;
    if (!unmarkLate) {
        if (KdbResult r = clearMark(temporary.c_str()); r != KdbResult::Success) return markNotCleared(file, path, r);
    }
    // A journal or log beside a name that holds no file is left by a writer
    // of a database deleted since: it belongs to nothing, and the engine
    // would play it into the new file. Anything else there is somebody's
    // file, which the engine would take as its journal: the database is not
    // made.
    struct stat existing {};
    if (::lstat(path, &existing) != 0 && errno == ENOENT) {
        const struct {
            const char* suffix;
            bool (*engines)(const char*);
            int32_t taken;
        } besides[] = {{kJournalSuffix, &Database::isJournal, kTemplateJournalNameTaken},
                       {kLogSuffix, &Database::isWriteAheadLog, kTemplateLogNameTaken}};
        for (const auto& side : besides) {
            struct stat beside {};
            const std::string name = std::string(path) + side.suffix;
            if (::lstat(name.c_str(), &beside) != 0) continue;
            if (!side.engines(name.c_str())) {
                ::unlink(temporary.c_str());
                return show(side.taken, name.c_str(), path);
            }
            ::unlink(name.c_str());
        }
    }
    // The name is taken at once, never over a file that appeared there
    // meanwhile; where the file system cannot, by a hard link, else checked
    // and renamed.
    int rc = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path, RENAME_NOREPLACE);
    int error = rc == 0 ? 0 : errno;
    if (rc != 0 && error != EEXIST) {
        rc = ::link(temporary.c_str(), path);
        error = rc == 0 ? 0 : errno;
        if (rc == 0) {
            ::unlink(temporary.c_str());
        } else if (error != EEXIST) {
            struct stat st {};
            if (::lstat(path, &st) == 0) {
                error = EEXIST;
            } else {
                rc = ::rename(temporary.c_str(), path);
                error = rc == 0 ? 0 : errno;
            }
        }
    }
    if (rc != 0) {
        ::unlink(temporary.c_str());
        return error == EEXIST ? show(kTemplateFileExists, path) : show(kTemplateNotWritten, path, std::strerror(error));
    }
    syncFolderOf(path);
    reached("named");
    if (unmarkLate) {
        if (KdbResult r = clearMark(path); r != KdbResult::Success) return markNotCleared(file, path, r);
    }
    return 0;
}

} // namespace

// A creation written under its temporary name, to be put at path.
struct DbPreparedCreation {
    TemporaryFile file;
    std::string path;
};

namespace {

// A step of a creation with nothing thrown past it: where memory runs out
// (or anything else is thrown) the creation's file goes, under its temporary
// name or already at path, and the status says why.
template <typename Step>
int32_t guarded(const char* path, std::unique_ptr<DbPreparedCreation>& prepared, Step step) noexcept
{
    bool memory = false;
    try {
        return step();
    } catch (const std::bad_alloc&) {
        memory = true;
    } catch (...) {
    }
    if (prepared) {
        for (const std::string* name : {&prepared->file.name(), static_cast<const std::string*>(&prepared->path)}) {
            if (prepared->file.isAt(name->c_str())) {
                ::unlink(name->c_str());
            }
        }
    }
    int32_t status = kTemplateNotWritten;
    if (memory) {
        status = kTemplateNoMemory;
    } else {
        try {
            show(kTemplateNotWritten, path != nullptr ? path : "", "an unexpected fault");
        } catch (...) {
        }
    }
    // path may be the creation's own.
    prepared.reset();
    return status;
}

} // namespace

namespace {

int32_t prepareFromDescription(const char* path, const TemplateDescription& description,
                               std::unique_ptr<DbPreparedCreation>& prepared)
{
    if (path == nullptr || path[0] == '\0') {
        return show(kTemplateNotWritten, "", "no file name");
    }
    struct stat st {};
    if (::lstat(path, &st) == 0) {
        return show(kTemplateFileExists, path);
    }
    if (KdbResult r = Db::SchemaInit(); r != KdbResult::Success) {
        return r == KdbResult::NoMemory ? kTemplateNoMemory : show(kTemplateNotWritten, path, r.whatIsError());
    }
    // Written under a name of its own beside the target and put in place
    // only when complete: a process ended half way never leaves a partial
    // database at path.
    removeLeftovers(path);
    // A plain engine database: the session's current database stays as it
    // is. Its file is locked and marked before anything of it can be left.
    prepared = std::make_unique<DbPreparedCreation>();
    prepared->path = path;
    TemporaryFile& file = prepared->file;
    if (const int error = file.make(path); error != 0) {
        prepared.reset();
        return show(kTemplateNotWritten, path, std::strerror(error));
    }
    const std::string temporary = file.name();
    reached("seeded");
    Database db;
    const char* family = "open";
    KdbResult r = KdbResult::NoMemory;
    try {
        r = KdbSession::openDb(&db, temporary.c_str(), KdfOpenSeeded, Db::schema);
        if (r == KdbResult::Success) {
            reached("opened");
            r = writeRows(description, db, &family);
        }
    } catch (const KdbException& e) {
        r = e.result().value() != 0 ? e.result() : KdbResult(KdbResult::EngineError);
    } catch (const std::bad_alloc&) {
        r = KdbResult::NoMemory;
    }
    KdbSession::close(&db);
    if (r != KdbResult::Success) {
        // Nothing half-written stays behind.
        ::unlink(temporary.c_str());
        prepared.reset();
        if (r == KdbResult::NoMemory) {
            return kTemplateNoMemory;
        }
        const std::string what = std::string(family) + ": " + r.whatIsError();
        return show(kTemplateNotWritten, path, what.c_str());
    }
    reached("written");
    return 0;
}

int32_t loadAndPrepare(const char* path, std::unique_ptr<DbPreparedCreation>& prepared)
{
    TemplateDescription description;
    std::string error;
    if (!loadTemplateDescription(templateDirectory(), description, error)) {
        return show(kTemplateUnreadable, error.c_str());
    }
    return prepareFromDescription(path, description, prepared);
}

} // namespace

int32_t DbCreateFromDescription(const char* path, const TemplateDescription& description)
{
    std::unique_ptr<DbPreparedCreation> prepared;
    if (const int32_t st = guarded(path, prepared, [&] { return prepareFromDescription(path, description, prepared); });
        st != 0) {
        return st;
    }
    return DbPutCreationInPlace(prepared.release());
}

int32_t DbPrepareFromTemplate(const char* path, DbPreparedCreation** prepared)
{
    std::unique_ptr<DbPreparedCreation> made;
    struct Quietly {
        Quietly() { t_quiet = true; }
        ~Quietly() { t_quiet = false; }
    } quietly;
    const int32_t st = guarded(path, made, [&] { return loadAndPrepare(path, made); });
    *prepared = made.release();
    return st;
}

int32_t DbPutCreationInPlace(DbPreparedCreation* prepared)
{
    std::unique_ptr<DbPreparedCreation> owned(prepared);
    if (!owned) {
        return kTemplateNotWritten;
    }
    const char* path = owned->path.c_str();
    return guarded(path, owned, [&] { return putInPlace(owned->file, path); });
}

void DbGiveUpCreation(DbPreparedCreation* prepared)
{
    const std::unique_ptr<DbPreparedCreation> owned(prepared);
    if (owned) {
        // The names are made where nothing can be thrown.
        std::string journal;
        try {
            journal = owned->file.name() + kJournalSuffix;
        } catch (...) {
        }
        if (!journal.empty()) {
            ::unlink(journal.c_str());
        }
        ::unlink(owned->file.name().c_str());
    }
}

void DbSetCreationHookForTest(void (*hook)(const char* moment))
{
    g_creationHook = hook;
}

int32_t DbCreateFromTemplate(const char* path)
{
    std::unique_ptr<DbPreparedCreation> prepared;
    if (const int32_t st = guarded(path, prepared, [&] { return loadAndPrepare(path, prepared); }); st != 0) {
        return st;
    }
    return DbPutCreationInPlace(prepared.release());
}
