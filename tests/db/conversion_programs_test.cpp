// The outside conversion programs: found on the search path, given the
// database path as their one argument, their exit statuses mapped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "db/util/database_session.h"
#include "engine_file_edit.h"
#include "model_db_fixture.h"
#include "support/file_text.h"
#include "utilities/io/search_path.h"

namespace {

// Stands in for the outside programs with small shell scripts in a temporary directory on the
// search path. Each script logs what it was given, so a test can check both the status returned
// and the exact arguments.
class ConversionPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        DbInitProductIdentity();
        // TearDown takes this directory off the path again, so later tests cannot find these
        // scripts.
        ASSERT_EQ(fileaddpath(1, programs_.path().c_str()), 0);
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        // Anything a redirection would create lands here.
        ASSERT_EQ(chdir(work_.path().c_str()), 0);
    }
    void TearDown() override
    {
        // Closes the database while its directory still exists; the temporary directories go only
        // when the members are destroyed, after TearDown.
        DbCloseDatabase();
        filedeletepath(programs_.path().c_str());
        EXPECT_EQ(chdir(cwd_), 0);
        DbResetProductIdentity();
    }
    // A program that logs its argument count and arguments, then exits with status.
    void program(const std::string& name, int status)
    {
        const std::string log = programs_.file(name + ".log");
        // The first printf truncates the log and writes the argument count, then each argument is
        // appended on its own line. Called with the single argument /a/m.db, the log reads "1" and
        // then "/a/m.db". A second run replaces the log of the first.
        const std::string path = programs_.write(
            name, "#!/bin/sh\nprintf '%s\\n' \"$#\" > '" + log + "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                      log + "'; done\nexit " + std::to_string(status) + "\n");
        // Without the execute permission the script could not be started as a program.
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }
    std::string log(const std::string& name) const { return readFileText(programs_.file(name + ".log")); }
    int32_t open(const std::string& path)
    {
        // Flushed before the capture starts so that earlier buffered text stays out of it, and
        // again before it ends so that the text of the open is in it.
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        const int32_t rc = DbOpenDatabase(path.c_str());
        std::fflush(stdout);
        out_ = testing::internal::GetCapturedStdout();
        return rc;
    }
    std::vector<int32_t> codes() const
    {
        std::vector<int32_t> out;
        // The kind of a prompt call carries the message code.
        for (const f7test::HookCall& c : capture_.callsOf(f7test::Hook::Prompt)) {
            out.push_back(c.kind);
        }
        return out;
    }
    size_t filesIn(const TempDir& dir) const
    {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir.path()),
                                                 std::filesystem::directory_iterator()));
    }

    TempDir programs_, work_, files_;
    char cwd_[4096] = {};
    std::string out_;
    f7test::OutputCapture capture_{f7test::OutputCapture::kLines | f7test::OutputCapture::kPrompt};
};

TEST_F(ConversionPrograms, PathReachesTheConverterAsOneArgumentWhateverItHolds)
{
    program("k7convert", 7);
    // Holds blanks, both kinds of quote and redirection signs, which a shell would split or act on
    // if the path were pasted into a command line.
    const std::string path = files_.file("we\"ird <in >out 2>err 'q'.db");
    ASSERT_EQ(DbCreateFromTemplate(path.c_str()), 0);
    // Marks the file as another platform's, which makes the open ask about conversion.
    editEngineFile(path, "UPDATE kdb_meta SET value='6' WHERE name='platform'");
    capture_.answerPrompts({}, 0);  // yes, convert

    // The exit status is added to 13100000, so 7 gives 13100007.
    EXPECT_EQ(open(path), 13100007);
    EXPECT_EQ(log("k7convert"), "1\n" + path + "\n");
    EXPECT_NE(out_.find("status from convert = 13100007\n"), std::string::npos) << out_;
    const std::vector<int32_t> shown = codes();
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), 13100006) != shown.end());
    // No redirection was made of the path's characters.
    EXPECT_EQ(filesIn(work_), 0u);
    // The database itself is the only entry, so no piece of its name became a second file.
    EXPECT_EQ(filesIn(files_), 1u);
}

// One exit status of the detector and the status the open must return for it.
struct DetectorCase {
    int exitStatus;
    int32_t status;
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const DetectorCase& c, std::ostream* os)
{
    *os << "detector exit " << c.exitStatus;
}

class OldFormatDetector : public ConversionPrograms, public ::testing::WithParamInterface<DetectorCase> {};

TEST_P(OldFormatDetector, ResultOfTheDetectorDecidesTheStatus)
{
    program("dbInterbaseDetect", GetParam().exitStatus);
    const std::string path = files_.file("model.db");
    ASSERT_EQ(DbCreateFromTemplate(path.c_str()), 0);
    // A different engine version is what sends the open to the detector.
    editEngineFile(path, "UPDATE kdb_meta SET value='7.0' WHERE name='engine_version'");
    EXPECT_EQ(open(path), GetParam().status);
    EXPECT_EQ(log("dbInterbaseDetect"), "1\n" + path + "\n");
    EXPECT_EQ(DbIsOpen(), 0);
}

// Exit 0 is the only case that goes on to conversion. The other results end the open with a status
// of their own.
INSTANTIATE_TEST_SUITE_P(Results, OldFormatDetector,
                         ::testing::Values(DetectorCase{1, 13000233}, DetectorCase{4, 13000234},
                                           DetectorCase{2, 13000001},
                                           // An old format: conversion agreed, no converter found.
                                           DetectorCase{0, 13100008}));

TEST_F(ConversionPrograms, PortProgramResults)
{
    // The file is never created: the scripts only log the path, so the results depend on the
    // program alone.
    const std::string path = files_.file("model.db");
    EXPECT_EQ(DbPortDatabase(path.c_str()), 13100017);
    program("dbport", 3);
    EXPECT_EQ(DbPortDatabase(path.c_str()), 13100020);
    program("dbport", 0);
    EXPECT_EQ(DbPortDatabase(path.c_str()), 0);
    // The messages of all three calls are collected here, so the missing program and the exit
    // status 3 showed none; only the success did.
    EXPECT_EQ(codes(), std::vector<int32_t>{13100018});
    EXPECT_EQ(log("dbport"), "1\n" + path + "\n");
}

TEST_F(ConversionPrograms, ConverterResults)
{
    const std::string path = files_.file("model.db");
    // No k7convert has been written yet, so this is the result for a missing converter.
    EXPECT_EQ(DbConvertDatabase(path.c_str()), 13100008);
    program("k7convert", 0);
    EXPECT_EQ(DbConvertDatabase(path.c_str()), 0);
    EXPECT_EQ(codes(), std::vector<int32_t>{13100012});
    // Drops the success message so that the next check sees only the failing run, whose code
    // 13100025 is both shown and returned.
    capture_.clear();
    program("k7convert", 25);
    EXPECT_EQ(DbConvertDatabase(path.c_str()), 13100025);
    EXPECT_EQ(codes(), std::vector<int32_t>{13100025});
}

TEST_F(ConversionPrograms, OlderSchemaStillOldAfterConversionIsRefused)
{
    // Reports success but leaves the file untouched, so the schema is still 3.9 when the open
    // looks at it again.
    program("k7convert", 0);
    const std::string path = files_.file("model.db");
    ASSERT_EQ(DbCreateFromTemplate(path.c_str()), 0);
    editEngineFile(path, "UPDATE e_ControlInfo SET a_databaseVersion='3.9'");
    capture_.answerPrompts({}, 0);
    EXPECT_EQ(open(path), 13100005);
    EXPECT_EQ(log("k7convert"), "1\n" + path + "\n");
    EXPECT_EQ(DbIsOpen(), 0);
}

TEST_F(ConversionPrograms, OlderSchemaConversionDeclinedLeavesNothingOpen)
{
    program("k7convert", 0);
    const std::string path = files_.file("model.db");
    ASSERT_EQ(DbCreateFromTemplate(path.c_str()), 0);
    editEngineFile(path, "UPDATE e_ControlInfo SET a_databaseVersion='3.9'");
    capture_.answerPrompts({}, 1);  // no
    EXPECT_EQ(open(path), 13100009);
    EXPECT_EQ(DbIsOpen(), 0);
    // An empty log shows that the converter was never started, although it could be found.
    EXPECT_EQ(readFileText(programs_.file("k7convert.log")), "");
}

} // namespace
