#include "db/template/template_database.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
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

int32_t show(int32_t code, const char* first, const char* second = "")
{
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

std::string temporaryName(const char* path)
{
    return std::string(path) + ".new-" + std::to_string(::getpid());
}

// What a creation of path that was ended half way left beside it: the
// temporary file of a process that no longer runs, and its journals.
void removeLeftovers(const char* path)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string prefix = target.filename().string() + ".new-";
    std::error_code error;
    fs::directory_iterator entry(target.has_parent_path() ? target.parent_path() : fs::path("."), error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        size_t end = prefix.size();
        while (end < name.size() && end - prefix.size() < 9 && std::isdigit(static_cast<unsigned char>(name[end])))
            ++end;
        const std::string rest = name.substr(end);
        if (end == prefix.size() || (!rest.empty() && rest != "-journal" && rest != "-wal" && rest != "-shm"))
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name.substr(prefix.size(), end - prefix.size())));
        // A process that runs, or that we may not signal, keeps its files.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        ::unlink(entry->path().c_str());
    }
}

// The finished file takes the name at path, never over a file that appeared
// there meanwhile: a hard link fails when the name is taken.
int32_t putInPlace(const std::string& temporary, const char* path)
{
    int rc = ::link(temporary.c_str(), path);
    int error = rc == 0 ? 0 : errno;
    if (rc != 0 && error != EEXIST) {
        // A file system without hard links: the name is checked, then taken.
        struct stat st {};
        if (::lstat(path, &st) == 0) {
            error = EEXIST;
        } else {
            rc = ::rename(temporary.c_str(), path);
            error = rc == 0 ? 0 : errno;
        }
    }
    ::unlink(temporary.c_str());
    if (rc != 0) {
        return error == EEXIST ? show(kTemplateFileExists, path) : show(kTemplateNotWritten, path, std::strerror(error));
    }
    syncFolderOf(path);
    return 0;
}

} // namespace

int32_t DbCreateFromDescription(const char* path, const TemplateDescription& description)
{
    if (path == nullptr || path[0] == '\0') {
        return show(kTemplateNotWritten, "", "no file name");
    }
    struct stat st {};
    if (::lstat(path, &st) == 0) {
        return show(kTemplateFileExists, path);
    }
    if (KdbResult r = Db::SchemaInit(); r != KdbResult::Success) {
        return show(kTemplateNotWritten, path, r.whatIsError());
    }
    // Written under a name of its own beside the target and put in place
    // only when complete: a process ended half way never leaves a partial
    // database at path.
    removeLeftovers(path);
    const std::string temporary = temporaryName(path);
    ::unlink(temporary.c_str());
    // A plain engine database: the session's current database stays as it is.
    Database db;
    KdbResult r = KdbSession::openDb(&db, temporary.c_str(), KdfOpenCreate, Db::schema);
    if (r != KdbResult::Success) {
        return show(kTemplateNotWritten, path, r.whatIsError());
    }
    const char* family = "";
    try {
        r = writeRows(description, db, &family);
    } catch (const KdbException& e) {
        r = e.result().value() != 0 ? e.result() : KdbResult(KdbResult::EngineError);
    }
    KdbSession::close(&db);
    if (r != KdbResult::Success) {
        // Nothing half-written stays behind.
        ::unlink(temporary.c_str());
        const std::string what = std::string(family) + ": " + r.whatIsError();
        return show(kTemplateNotWritten, path, what.c_str());
    }
    return putInPlace(temporary, path);
}

int32_t DbCreateFromTemplate(const char* path)
{
    TemplateDescription description;
    std::string error;
    if (!loadTemplateDescription(templateDirectory(), description, error)) {
        return show(kTemplateUnreadable, error.c_str());
    }
    return DbCreateFromDescription(path, description);
}
