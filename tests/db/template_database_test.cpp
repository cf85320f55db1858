// New databases written from the template description.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "db/template/template_database.h"
#include "db/template/template_description.h"
#include "db/util/database_session.h"
#include "model_db_fixture.h"
#include "support/file_text.h"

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

} // namespace
