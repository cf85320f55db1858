// What a database file is: its platform, its versions, its old analysis
// codes, read through an inspection open with the file's own schema.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "db/util/database_session.h"
#include "platform/kdb/database.h"
#include "utilities/output/message_display.h"

namespace {

constexpr int32_t kSessionBase = 13000000;
constexpr int32_t kInfoMessage = 13100029;
constexpr int32_t kNoVersion = 13100008;
constexpr int32_t kOldCodesFailed = 13000002;
constexpr int32_t kControlAutoId = 1;

// Indexed by the platform type the engine reports, so the order of the rows is fixed: type 7 is
// 32-bit Linux and type 9 is 64-bit Linux. DbOpenEngineFile decides from the byte order and word
// size here whether a file is used, converted or ported.
constexpr DbPlatformInfo kPlatforms[] = {
    {"", "undefined", false, 32},
    {"SunOS", "Sun Solaris", false, 32},
    {"AIX", "IBM AIX", false, 32},
    {"HP-UX", "HP HP_UX", false, 32},
    {"IRIX", "SGI IRIX", false, 32},
    {"OSF1", "DEC Alpha OSF1", true, 64},
    {"WINNT", "Windows", true, 32},
    {"Linux", "LINUX x86", true, 32},
    {"WIN64", "Windows 64-bit", true, 64},
    {"Linux64", "LINUX x86 64-bit", true, 64},
};
// Stands in for types outside the table. It is not little-endian, so DbOpenEngineFile treats such
// a file as foreign.
constexpr DbPlatformInfo kUnknownPlatform = {"", "unknown", false, 32};

// A file opened read-only with its own schema, closed when the object goes.
class Inspection {
public:
    explicit Inspection(const char* path)
    {
        // An engine exception counts as a failed open, so callers need to test nothing but ok().
        try {
            ok_ = KdbSession::openDb(&db_, path, KdfOpenInspect, nullptr) == KdbResult::Success;
        } catch (const KdbException&) {
            ok_ = false;
        }
    }
    ~Inspection()
    {
        // Asks the engine object rather than ok_, so that a file left open by an unsuccessful open
        // is closed too.
        if (db_.isOpen()) {
            KdbSession::close(&db_);
        }
    }
    // A copy would close the same file a second time.
    Inspection(const Inspection&) = delete;
    Inspection& operator=(const Inspection&) = delete;
    bool ok() const { return ok_; }
    Database& db() { return db_; }

private:
    Database db_;
    bool ok_ = false;
};

const char* orEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// Reads just the number at the front: "12.3" gives 12. Null, or text that does not start with a
// number, gives false.
bool leadingInteger(const char* text, int* value)
{
    return text != nullptr && std::sscanf(text, "%d", value) == 1;
}

} // namespace

// The reference is to static storage, so the names in it may be kept for as long as the process
// runs.
const DbPlatformInfo& dbPlatformInfo(int32_t type)
{
    if (type < 0 || type >= static_cast<int32_t>(std::size(kPlatforms))) {
        return kUnknownPlatform;
    }
    return kPlatforms[type];
}

// On failure out is left untouched, so callers fill it with "unknown" beforehand and can use it
// whatever the answer.
int32_t DbReadDatabaseVersion(const char* path, char* out, int32_t length)
{
    Inspection file(path);
    if (!file.ok()) {
        return kNoVersion;
    }
    try {
        const KdbSchema* schema = file.db().getSchema();
        const KdbEntity* entity = schema != nullptr ? schema->findEntity("ControlInfo") : nullptr;
        const KdbAttribute* version = entity != nullptr ? entity->findAttribute("k7Version") : nullptr;
        InstanceHandle row;
        KdbString text;
        // The version test must come first: a non-null version implies a non-null entity, which
        // the lookup then dereferences.
        if (version == nullptr || file.db().lookupByAutoId(*entity, kControlAutoId, &row) != KdbResult::Success ||
            row.getText(*version, &text) != KdbResult::Success) {
            return kNoVersion;
        }
        // Here length counts the terminating zero, and a longer version is cut to fit.
        if (length > 0) {
            std::snprintf(out, static_cast<size_t>(length), "%s", text.c_str());
        }
        return 0;
    } catch (const KdbException&) {
        return kNoVersion;
    }
}

// Negative means the database is newer than the product: 11 against 12 gives -100. Minor parts do
// not count, so "12.1" against "12.9" gives 0. Text that cannot be read gives 1, which callers
// testing for a negative answer take as "not newer".
int32_t DbCompareVersions(const char* product, const char* database)
{
    int p = 0;
    int d = 0;
    if (!leadingInteger(product, &p)) {
        std::printf("Error scanning Corvala version string: %s\n", orEmpty(product));
        return 1;
    }
    if (!leadingInteger(database, &d)) {
        std::printf("Error scanning database version string: %s\n", orEmpty(database));
        return 1;
    }
    return (p - d) * 100;
}

int32_t checkAnalysisCode(Database& db, int32_t* count, int32_t* largest)
{
    *count = 0;
    *largest = 0;
    const KdbSchema* schema = db.getSchema();
    if (schema == nullptr) {
        std::printf("\nCouldn't get schema in old database.\n");
        return kOldCodesFailed;
    }
    const KdbEntity* entity = schema->findEntity("AnalysisCode");
    if (entity == nullptr) {
        std::printf("\nCouldn't find AnalysisCode entity in old database.\n");
        return kOldCodesFailed;
    }
    const KdbAttribute* id = entity->findAttribute("id");
    if (id == nullptr) {
        std::printf("\nCouldn't find AnalysisCode::id attribute.\n");
        return kOldCodesFailed;
    }
    BaseIter rows;
    if (db.getAll(*entity, &rows) != KdbResult::Success) {
        std::printf("\nError when retrieving AnalysisCode from old database.\n");
        return kOldCodesFailed;
    }
    *count = rows.getCount();
    InstanceHandle row;
    KdbResult r = KdbResult::Success;
    while ((r = rows.next(&row)) == KdbResult::Success) {
        int64_t value = 0;
        if (row.getInt(*id, &value) != KdbResult::Success) {
            std::printf("\nCouldn't get old id value.\n");
            break;
        }
        if (value > *largest) {
            *largest = static_cast<int32_t>(value);
        }
    }
    if (r != KdbResult::EndOfIteration) {
        std::printf("\nProblem in checkAnalysisCode()\n");
        return r.value();
    }
    return 0;
}

bool DbCheckOldAnalysisCodes(const char* path)
{
    Inspection file(path);
    if (!file.ok()) {
        return false;
    }
    int32_t count = 0;
    int32_t largest = 0;
    int32_t st = 0;
    try {
        st = checkAnalysisCode(file.db(), &count, &largest);
    } catch (const KdbException&) {
        return false;
    }
    // True for fewer than 3 codes, or when the largest id is 20000 or more: 2 rows pass whatever
    // their ids, 3 rows ending at 19999 do not. conversionPath asks a second question on true; a
    // file that cannot be read gives false, so none is asked.
    return st == 0 && (count < 3 || largest >= 20000);
}

void DbShowDatabaseInfo(const char* path)
{
    Inspection file(path);
    if (!file.ok()) {
        std::fprintf(stderr, " Can't open file '%s'!\n\n", orEmpty(path));
        return;
    }
    Database& db = file.db();
    // Some of these pointers come from the open file, so the message must be shown before the
    // inspection goes out of scope.
    const char* strings[] = {orEmpty(path), orEmpty(db.getProductVersion()), orEmpty(db.getDbEngineVersion()),
                             orEmpty(db.getSchemaVersion()), dbPlatformInfo(db.getPlatformType()).infoName};
    msgtoformc(kInfoMessage, 3, kSessionBase, nullptr, nullptr, 5, strings);
}
