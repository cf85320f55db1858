// New databases written from the template description.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>

#include <algorithm>
#include <filesystem>

#include "db/fa/lbc/lbc_variables.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "db/template/template_database.h"
#include "db/template/template_description.h"
#include "db/util/database_session.h"
#include "model_db_fixture.h"
#include "support/file_text.h"
#include "support/lock_release.h"

#include <sqlite3.h>

namespace {

class TemplateDatabase : public ::testing::Test {
protected:
    void TearDown() override
    {
        KdbFaultInjector::reset();
        if (db_.isOpen()) {
            db_.close();
        }
    }
    int32_t count(const KdbEntity* entity)
    {
        int32_t n = -1;
        EXPECT_EQ(db_.getCount(*entity, &n), KdbResult::Success);
        return n;
    }

    TempDir dir_;
    std::string path_ = dir_.file("new.db");
    Db db_;
    f7test::OutputCapture capture_{f7test::OutputCapture::kLines | f7test::OutputCapture::kPrompt};
};

TEST_F(TemplateDatabase, WritesTheRowsOfEveryFamilyWithTheirReferences)
{
    TemplateDescription d;
    std::string error;
    ASSERT_TRUE(loadTemplateDescription(templateDirectory(), d, error)) << error;
    ASSERT_EQ(DbCreateFromTemplate(path_.c_str()), 0);
    ASSERT_EQ(db_.open(path_.c_str(), KdfOpenUpdate), KdbResult::Success);
    EXPECT_STREQ(db_.getProductVersion(), d.control.productVersion.c_str());
    EXPECT_EQ(count(AnalysisType::entity), static_cast<int32_t>(d.analysisTypes.size()));
    EXPECT_EQ(count(AnalysisCode::entity), static_cast<int32_t>(d.analysisCodes.size()));
    EXPECT_EQ(count(Preference::entity), static_cast<int32_t>(d.preferences.size()));
    EXPECT_EQ(count(ControlInfo::entity), 1);

    InstanceHandle h;
    ASSERT_EQ(db_.lookupByAutoId(*ControlInfo::entity, 1, &h), KdbResult::Success);
    KdbRef<ControlInfo> control = h;
    EXPECT_EQ(control.databaseVersion().str(), kDbSchemaVersion);
    EXPECT_EQ(control.defaultAnalCode().name().str(), d.control.defaultAnalCode);
    EXPECT_EQ(control.defaultAnalType().name().str(), d.control.defaultAnalType);

    const TemplateAnalysisCode& first = d.analysisCodes.front();
    KdbRef<AnalysisCode> code;
    ASSERT_EQ(AnalysisCode::lookup(code, first.id, &db_), KdbResult::Success);
    EXPECT_EQ(code.defaultAnalType().name().str(), first.defaultAnalType);

    KdbRef<Preference> tolerance;
    ASSERT_EQ(Preference::lookup(tolerance, 303, &db_), KdbResult::Success);
    EXPECT_EQ(tolerance.dataType(), kPreferenceReal);
    EXPECT_FLOAT_EQ(tolerance.realPref(), d.preference(303)->realPref);
}

TEST_F(TemplateDatabase, HoldsTheMaterialCodesAndConstitutiveModels)
{
    TemplateDescription d;
    std::string error;
    ASSERT_TRUE(loadTemplateDescription(templateDirectory(), d, error)) << error;
    ASSERT_EQ(DbCreateFromTemplate(path_.c_str()), 0);
    ASSERT_EQ(db_.open(path_.c_str(), KdfOpenUpdate), KdbResult::Success);
    int32_t linearities = 0;
    for (const TemplateMaterialCode& c : d.materialCodes) {
        SCOPED_TRACE(c.name);
        KdbString name;
        if (c.table == TemplateMaterialCode::Linearity) {
            ++linearities;
            KdbRef<MaterialLinearity> row;
            ASSERT_EQ(MaterialLinearity::lookup(row, c.code, &db_), KdbResult::Success);
            name = row.name();
        } else {
            KdbRef<MaterialDirectionality> row;
            ASSERT_EQ(MaterialDirectionality::lookup(row, c.code, &db_), KdbResult::Success);
            name = row.name();
        }
        EXPECT_EQ(name.str(), c.name);
    }
    EXPECT_EQ(count(MaterialLinearity::entity), linearities);
    EXPECT_EQ(count(MaterialDirectionality::entity), static_cast<int32_t>(d.materialCodes.size()) - linearities);
    EXPECT_EQ(count(ConstitutiveModel::entity), static_cast<int32_t>(d.constitutiveModels.size()));
    for (const TemplateConstitutiveModel& m : d.constitutiveModels) {
        KdbRef<ConstitutiveModel> row;
        ASSERT_EQ(ConstitutiveModel::lookup(row, m.id, m.analysisCode, &db_), KdbResult::Success) << m.id;
        EXPECT_EQ(row.name().str(), m.name);
    }
}

using NewDatabaseFrames = SessionDbTest;

// The global frame 0 reads as every frame does, and frames made later take
// the next labels and transforms.
TEST_F(NewDatabaseFrames, GlobalFrameZeroIsTheIdentityAndNewFramesFollowIt)
{
    int32_t id = -1, type = 0;
    double origin[3] = {9, 9, 9}, axes[9] = {};
    ASSERT_EQ(DbGetCoordFrameAxesDouble(0, &id, &type, origin, axes), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(type, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(origin[i], 0.0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(axes[i], i % 4 == 0 ? 1.0 : 0.0) << i;
    int32_t highest = -1;
    ASSERT_EQ(DbGetMaxCoordFrameLabel(&highest), 0);
    EXPECT_EQ(highest, 0);

    const float o[3] = {1, 2, 3}, a[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    int32_t label = 0, next = 0;
    ASSERT_EQ(DbFCreateCoordinateFrame(&label, 1, o, a, &next), 0);
    EXPECT_EQ(label, 1);
    EXPECT_EQ(next, 2);
    KdbRef<CoordinateFrame> frame;
    int32_t workingPlane = 0;
    ASSERT_EQ(DbFGetCoordinateFrame(1, &id, &type, &workingPlane, &frame), 0);
    EXPECT_EQ(frame.transform().id(), 1);
    ASSERT_EQ(DbGetCoordFrameAxesDouble(0, &id, &type, origin, axes), 0);
    EXPECT_EQ(axes[0], 1.0); // frame 0 kept its own transform
}

// Every Load/BC type names what its regions select, and the lookup of the
// evaluation finds it in a new database; a key without a row is not found.
TEST_F(NewDatabaseFrames, EveryLbcTypeNamesTheDataTypesItsRegionsSelect)
{
    TemplateDescription d;
    std::string error;
    ASSERT_TRUE(loadTemplateDescription(templateDirectory(), d, error)) << error;
    for (const TemplateLbcType& t : d.lbcTypes) {
        const auto named = std::count_if(d.lbcSelectDatatypes.begin(), d.lbcSelectDatatypes.end(),
                                         [&](const TemplateLbcSelectDatatype& s) { return s.lbcType == t.id; });
        EXPECT_GT(named, 0) << t.name;
    }
    for (const TemplateLbcSelectDatatype& s : d.lbcSelectDatatypes) {
        SCOPED_TRACE(std::to_string(s.lbcType) + " " + std::to_string(s.category) + " " + std::to_string(s.dimension));
        char geo[256] = {}, fem[256] = {};
        ASSERT_EQ(DbGetLbcSelectDatatype(s.lbcType, s.category, s.dimension, s.region, geo, fem), 0);
        EXPECT_EQ(std::string(geo), s.geoSelectDatatype);
        EXPECT_EQ(std::string(fem), s.femSelectDatatype);
    }
    char geo[256] = {}, fem[256] = {};
    ASSERT_EQ(DbGetLbcSelectDatatype(6, 1, 0, 1, geo, fem), 0);
    EXPECT_STREQ(geo, "GEO_NODAL");
    EXPECT_STREQ(fem, "FEM_NODAL");
    ASSERT_EQ(DbGetLbcSelectDatatype(8, 2, 3, 1, geo, fem), 0);
    EXPECT_STREQ(fem, "FEM_SOLID_BNDRY");
    EXPECT_EQ(DbGetLbcSelectDatatype(6, 2, 3, 1, geo, fem), 13000101);
}

TEST_F(TemplateDatabase, ExistingFileIsNeverWrittenOver)
{
    const std::string path = dir_.write("taken.db", "someone's data");
    EXPECT_EQ(DbCreateFromTemplate(path.c_str()), kTemplateFileExists);
    EXPECT_EQ(readFileText(path), "someone's data");
    ASSERT_EQ(capture_.callsOf(f7test::Hook::Prompt).size(), 1u);
    EXPECT_EQ(capture_.callsOf(f7test::Hook::Prompt)[0].kind, kTemplateFileExists);
}

TEST_F(TemplateDatabase, FailedWriteLeavesNoFile)
{
    KdbFaultInjector::failNext(KdbResult::EngineError, "commit");
    EXPECT_EQ(DbCreateFromTemplate(path_.c_str()), kTemplateNotWritten);
    EXPECT_NE(access(path_.c_str(), F_OK), 0);
}

TEST_F(TemplateDatabase, UnreadableTemplateIsReportedAndWritesNothing)
{
    TempDir home;
    std::filesystem::create_directory(home.file("template"));
    home.write("template/control.txt", "databaseVersion \"3.10\"\n");
    ScopedEnv k7home("K7_HOME", home.path().c_str());
    EXPECT_EQ(DbCreateFromTemplate(path_.c_str()), kTemplateUnreadable);
    EXPECT_NE(access(path_.c_str(), F_OK), 0);
}

TEST_F(TemplateDatabase, SessionDatabaseStaysCurrentWhileAnotherFileIsWritten)
{
    ASSERT_EQ(db_.open(dir_.file("current.db").c_str(), KdfOpenCreate), KdbResult::Success);
    ASSERT_EQ(DbCreateFromTemplate(path_.c_str()), 0);
    EXPECT_EQ(Db::m_current, &db_);
}

// Creations ended at every moment: at each of their writes (by the file-size
// limit, from the first bytes of the marked file through the engine's first
// transaction to the commit of the rows) and between their steps. Each may
// leave files; the next creation proves them its own and removes them, so
// that one more leaves nothing but its database.
int g_endAtMoment = 0;
void EndAtMoment(const char*)
{
    if (--g_endAtMoment == 0) raise(SIGKILL);
}

// A creation of path in a child process, ended at the write that crosses
// limit bytes (0: none) or at its moment-th moment (0: none). Whether it ended.
bool CreationEnded(const std::string& path, rlim_t limit, int moment)
{
    const pid_t child = fork();
    if (child == 0) {
        rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        if (limit != 0) {
            rlimit size = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        std::signal(SIGXFSZ, SIG_DFL);
        g_endAtMoment = moment;
        DbSetCreationHookForTest(moment != 0 ? EndAtMoment : nullptr);
        _exit(DbCreateFromTemplate(path.c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return WIFSIGNALED(status);
}

TEST_F(TemplateDatabase, CreationsEndedAtAnyMomentLeaveNothingTheNextCreationKeeps)
{
    ASSERT_EQ(DbCreateFromTemplate(path_.c_str()), 0);
    const auto whole = std::filesystem::file_size(path_);
    TempDir dir;
    const std::string path = dir.file("model.db");
    std::set<rlim_t> limits = {1, 100, 512, 4096, 4097, 5000, 8192, 9000};
    for (rlim_t part = 1; part < 16; ++part) limits.insert(whole * part / 16);
    int ended = 0;
    for (const rlim_t limit : limits) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        ended += CreationEnded(path, limit, 0);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    for (int moment = 1; moment <= 4; ++moment) {
        SCOPED_TRACE("moment " + std::to_string(moment));
        EXPECT_TRUE(CreationEnded(path, 0, moment));
        ++ended;
        // Ended once it had its name: a whole database, which the user removes.
        if (std::filesystem::exists(path)) {
            EXPECT_EQ(moment, 4);
            Database db;
            EXPECT_EQ(KdbSession::openDb(&db, path.c_str(), KdfOpenUpdate, Db::schema), KdbResult::Success);
            KdbSession::close(&db);
            std::filesystem::remove(path);
        }
    }
    EXPECT_GE(ended, 16);
    ASSERT_EQ(DbCreateFromTemplate(path.c_str()), 0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"model.db"});
    EXPECT_EQ(Database::fileMark(path.c_str()), 0);
}

// A connection that opens the new database once it has its name, before
// the mark is cleared, and reads its marked header in a transaction.
sqlite3* g_reader = nullptr;
std::string g_readerPath;
void ReadAtNaming(const char* moment)
{
    if (std::string(moment) != "named") return;
    if (sqlite3_open(g_readerPath.c_str(), &g_reader) == SQLITE_OK)
        sqlite3_exec(g_reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
}

uint32_t ChangeCounter(const std::string& path)
{
    const std::string bytes = readFileText(path);
    uint32_t counter = 0;
    for (size_t i = 24; i < 28 && i < bytes.size(); ++i) counter = (counter << 8) | static_cast<unsigned char>(bytes[i]);
    return counter;
}

// Such a connection neither commits its copy of the marked header back nor
// misses the change: the mark is cleared under the engine's write lock, once
// the reader lets go (here as soon as the clearing waits for it), and the
// reader's own commit after it keeps the file unmarked and moves the change
// counter on.
TEST_F(TemplateDatabase, AConnectionThatOpenedTheNewFileBeforeItsUnmarkingKeepsItUnmarked)
{
    g_readerPath = path_;
    f7test::LockRelease release{[] { sqlite3_exec(g_reader, "COMMIT", nullptr, nullptr, nullptr); }};
    release.install();
    DbSetCreationHookForTest(ReadAtNaming);
    const int32_t made = DbCreateFromTemplate(path_.c_str());
    DbSetCreationHookForTest(nullptr);
    ASSERT_EQ(made, 0);
    ASSERT_NE(g_reader, nullptr);
    EXPECT_EQ(Database::fileMark(path_.c_str()), 0);
    const uint32_t unmarked = ChangeCounter(path_);
    EXPECT_EQ(sqlite3_exec(g_reader, "CREATE TABLE held(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    if (!sqlite3_get_autocommit(g_reader)) {
        EXPECT_EQ(sqlite3_exec(g_reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(g_reader);
    g_reader = nullptr;
    EXPECT_EQ(Database::fileMark(path_.c_str()), 0);
    EXPECT_NE(ChangeCounter(path_), unmarked);
    Database db;
    EXPECT_EQ(KdbSession::openDb(&db, path_.c_str(), KdfOpenUpdate, Db::schema), KdbResult::Success);
    KdbSession::close(&db);
}

} // namespace
