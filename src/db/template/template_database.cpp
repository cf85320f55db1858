#include "db/template/template_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "db/template/template_description.h"
#include "db/template/template_writers.h"
#include "platform/schema/db.h"
#include "utilities/output/message_display.h"

namespace {

constexpr int32_t kSessionBase = 13000000;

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
    // A plain engine database: the session's current database stays as it is.
    Database db;
    KdbResult r = KdbSession::openDb(&db, path, KdfOpenCreate, Db::schema);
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
        ::unlink(path);
        const std::string what = std::string(family) + ": " + r.whatIsError();
        return show(kTemplateNotWritten, path, what.c_str());
    }
    return 0;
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
