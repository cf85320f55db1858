/*
 * Checks how file names are built, versioned, expanded and searched for, together with the
 * environment and message calls around them. Building a name applies mode letters: O for a file
 * that exists, N for one that does not, V for numbered versions. Locating a name also walks a
 * search path, which is rebuilt from environment variables and kept between calls, so its fixture
 * resets it around each test. Tests that depend on the environment set their variables first and
 * call the rebuild afterwards. Failures come back as codes, and some are also recorded with the
 * name and errno.
 */
#include "support/temp_dir.h"
#include "utilities/io/file_locate.h"
#include "utilities/io/file_names.h"
#include "utilities/io/search_path.h"
#include "utilities/message/message_text.h"
#include "utilities/sys/environment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string currentDirectory()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

class FileVersionTest : public testing::Test {
protected:
    // Builds a name in the temporary directory with the given mode letters. The path is copied out
    // before the status is looked at, because some tests check the path of a refused name too.
    int32_t build(const char* letters, std::string* path, const char* name = "model.db")
    {
        char out[512];
        const int32_t status = filebuildfname(dir_.path().c_str(), name, "", letters, sizeof out, out);
        *path = out;
        return status;
    }
    TempDir dir_;
};

TEST_F(FileVersionTest, HighestVersionIsCurrentAndTheNextHasTwoDigits)
{
    // The suffixes are compared as numbers, so 7 beats 03. A suffix that is no number is ignored,
    // and so is the directory that would otherwise make 12 the highest.
    dir_.write("model.db.03", "");
    dir_.write("model.db.7", "");
    dir_.write("model.db.x", "");
    std::filesystem::create_directory(dir_.file("model.db.12")); // directories do not count
    // Looking for versions must not leave the process in another directory.
    const std::string before = currentDirectory();
    std::string path;
    EXPECT_EQ(build("OV", &path), 0);
    EXPECT_EQ(path, dir_.file("model.db.7"));
    EXPECT_EQ(build("NV", &path), 0);
    EXPECT_EQ(path, dir_.file("model.db.08"));
    EXPECT_EQ(currentDirectory(), before);
}

TEST_F(FileVersionTest, TwoDigitFormOfTheCurrentVersionIsKept)
{
    dir_.write("model.db", "");
    // The bare name counts as version 0, so 3 is current. The result keeps the spelling found on
    // disk, .03 and not .3.
    dir_.write("model.db.03", "");
    std::string path;
    EXPECT_EQ(build("ov", &path), 0);
    EXPECT_EQ(path, dir_.file("model.db.03"));
}

TEST_F(FileVersionTest, BareNameIsVersionZero)
{
    dir_.write("model.db", "");
    std::string path;
    EXPECT_EQ(build("OV", &path), 0);
    EXPECT_EQ(path, dir_.file("model.db"));
    EXPECT_EQ(build("NV", &path), 0);
    EXPECT_EQ(path, dir_.file("model.db.01"));
}

TEST_F(FileVersionTest, NoVersionsAndTooMany)
{
    std::string path;
    EXPECT_EQ(build("OV", &path), 8103002);
    // Adding N lets a name without any version pass, and the result is the bare name.
    EXPECT_EQ(build("OVN", &path), 0);
    EXPECT_EQ(path, dir_.file("model.db"));
    EXPECT_EQ(build("NV", &path), 0);
    EXPECT_EQ(path, dir_.file("model.db.01"));
    // After 9999 there is no next version. The limit holds for one name, so fresh.db still starts
    // at 01.
    dir_.write("model.db.9999", "");
    EXPECT_EQ(build("NV", &path), 8103003);
    EXPECT_EQ(build("NV", &path, "fresh.db"), 0);
    EXPECT_EQ(path, dir_.file("fresh.db.01"));
}

TEST_F(FileVersionTest, ModeLettersCheckTheWantedState)
{
    dir_.write("present", "x");
    std::filesystem::create_directory(dir_.file("folder"));
    struct Case {
        const char* name;
        const char* letters;
        int32_t status;
    } const cases[] = {
        {"present", "O", 0},       {"present", "", 8103001},  {"present", "N", 8103001},
        {"absent", "N", 0},        {"absent", "O", 8103002},  {"absent", "", 8103002},
        {"absent", "ON", 0},       {"folder", "OE", 8103011}, {"folder", "O", 0},
        {"present", "OE", 0},
    };
    for (const auto& c : cases) {
        std::string path;
        EXPECT_EQ(build(c.letters, &path, c.name), c.status) << c.name << " " << c.letters;
        EXPECT_EQ(path, dir_.file(c.name));
    }
    char out[600];
    // The buffer of 600 would hold this name, so it is the length of 401 itself that is refused.
    EXPECT_EQ(filebuildfname("", std::string(401, 'a').c_str(), "", "N", sizeof out, out), 20002);
}

TEST(FileVersionSuffixTest, AppendVersion)
{
    struct Case {
        const char* name;
        int32_t version, zeros, length;
        const char* expected;
    } const cases[] = {
        {"model.db", 7, 0, 64, "model.db.7"}, {"model.db", 8, 1, 64, "model.db.08"},
        {"model.db", 0, 1, 64, "model.db"},   {"model.db.3", 4, 0, 64, "model.db.3"},
        {"model.", 4, 0, 64, "model."},       {"model.db", 12, 0, 11, "model.db"},
        {"model.db", 12, 0, 12, "model.db.12"},
    };
    for (const auto& c : cases) {
        char name[64];
        std::strcpy(name, c.name);
        fileappendversion(c.version, c.zeros, c.length, name);
        EXPECT_STREQ(name, c.expected) << c.name << " " << c.version;
    }
}

class SearchPathTest : public testing::Test {
protected:
    // Mode 2 rebuilds the list from the environment; mode 1, used in many tests below, leaves just
    // the empty first entry. TearDown runs after the ScopedEnv objects of the test body are gone,
    // so the list is not left with a test's directories.
    void SetUp() override { fileinitpath(2); }
    void TearDown() override { fileinitpath(2); }

    std::vector<std::string> entries()
    {
        std::vector<std::string> list;
        char buffer[256];
        // The call returns the position of the entry it has filled in, which is passed back to get
        // the next one. The value -1 after the last entry ends the loop.
        for (int32_t i = filegetnextpath(0, sizeof buffer, buffer); i > 0; i = filegetnextpath(i, sizeof buffer, buffer))
            list.push_back(buffer);
        return list;
    }
    // Returns the name that filelocate produced, and the code through status. The buffer starts
    // empty, so a call that writes nothing gives an empty string.
    std::string locate(const char* name, const char* letters, int32_t* status)
    {
        char out[512] = "";
        *status = filelocate(name, letters, sizeof out, out);
        return out;
    }
    TempDir dir_;
};

TEST_F(SearchPathTest, RebuiltFromInitialPathHomeAndInstallation)
{
    ScopedEnv initial("K7_INITIAL_PATH", "/first /second  /first");
    ScopedEnv home("HOME", "/home/someone");
    ScopedEnv drive("HOMEDRIVE", nullptr);
    ScopedEnv k7("K7_HOME", "/opt/k7");
    // SetUp has already built the list, but before these variables were set, so it is built again.
    // Runs of blanks separate the entries, and the second /first is dropped.
    fileinitpath(2);
    EXPECT_EQ(entries(), (std::vector<std::string>{"", "/first", "/second", "/home/someone", "/opt/k7"}));
}

TEST_F(SearchPathTest, WithoutK7HomeTheDefaultInstallationIsUsedAndExported)
{
    ScopedEnv initial("K7_INITIAL_PATH", nullptr);
    ScopedEnv home("HOME", nullptr);
    ScopedEnv drive("HOMEDRIVE", nullptr);
    ScopedEnv k7("K7_HOME", nullptr);
    fileinitpath(2);
    // An unset HOME adds no entry. The default installation brings a second directory below it,
    // which a K7_HOME that is set does not.
    EXPECT_EQ(entries(), (std::vector<std::string>{"", "/corvala/corvala3", "/corvala/corvala3/kcl"}));
    ASSERT_NE(std::getenv("K7_HOME"), nullptr);
    EXPECT_STREQ(std::getenv("K7_HOME"), "/corvala/corvala3");
}

TEST_F(SearchPathTest, AddMovesAnEqualEntryAndDeleteRemovesIt)
{
    fileinitpath(1);
    // A position past the end appends. Positions here leave out the empty first entry, so /a is at
    // 0 and /d at 3.
    for (const char* d : {"/a", "/b", "/c", "/d", "/e", "/f"})
        ASSERT_EQ(fileaddpath(99, d), 0);
    // Taking /d out first moves the later entries down by one, so the wanted position 5 becomes 4.
    EXPECT_EQ(fileaddpath(5, "/d"), 0); // from position 3 to 5 lands on 4
    EXPECT_EQ(entries(), (std::vector<std::string>{"", "/a", "/b", "/c", "/e", "/d", "/f"}));
    // A negative position means the front, which is still behind the empty entry.
    EXPECT_EQ(fileaddpath(-3, "/f"), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"", "/f", "/a", "/b", "/c", "/e", "/d"}));
    EXPECT_EQ(fileaddpath(0, ""), 4445);
    EXPECT_EQ(fileaddpath(0, std::string(300, 'x').c_str()), 4444);
    EXPECT_EQ(filedeletepath("/c"), 0);
    EXPECT_EQ(filedeletepath("/c"), -1);
    EXPECT_EQ(entries(), (std::vector<std::string>{"", "/f", "/a", "/b", "/e", "/d"}));
    char buffer[16];
    // Six entries are left, counting the empty one, so nothing follows position 6.
    EXPECT_EQ(filegetnextpath(6, sizeof buffer, buffer), -1);
}

TEST_F(SearchPathTest, ListGrowsPastItsFirstHundredEntries)
{
    fileinitpath(1);
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(fileaddpath(i, ("/dir" + std::to_string(i)).c_str()), 0);
    const auto list = entries();
    // The empty first entry adds one to the 250, and that is why /dir249 stands at index 250.
    ASSERT_EQ(list.size(), 251u);
    EXPECT_EQ(list[250], "/dir249");
}

TEST_F(SearchPathTest, LocateFindsTheFileInTheSecondSearchDirectory)
{
    std::filesystem::create_directory(dir_.file("one"));
    std::filesystem::create_directory(dir_.file("two"));
    // The file is put in the second directory alone, so the search has to go on after a miss in
    // the first.
    dir_.write("two/f7-locate-probe.database", "");
    fileinitpath(1);
    fileaddpath(0, dir_.file("one").c_str());
    fileaddpath(1, dir_.file("two").c_str());
    int32_t status = -1;
    EXPECT_EQ(locate("f7-locate-probe.database", "RPO", &status), dir_.file("two/f7-locate-probe.database"));
    EXPECT_EQ(status, 0);
}

TEST_F(SearchPathTest, RunnableNameIsFoundWithExe)
{
    std::filesystem::create_directory(dir_.file("bin"));
    dir_.write("bin/f7probetool.exe", "");
    fileinitpath(1);
    fileaddpath(0, dir_.file("bin").c_str());
    int32_t status = -1;
    EXPECT_EQ(locate("f7probetool", "RPO", &status), dir_.file("bin/f7probetool.exe"));
    EXPECT_EQ(status, 0);
    // Without R the .exe form is not tried, and the same name is not found.
    locate("f7probetool", "PO", &status);
    EXPECT_EQ(status, 8103002);
}

TEST_F(SearchPathTest, FailureIsRecordedWithTheName)
{
    fileinitpath(1);
    fileaddpath(0, dir_.path().c_str());
    int32_t status = -1;
    locate("f7-no-such-file", "PO", &status);
    EXPECT_EQ(status, 8103002);
    int32_t code = 0, value = -1;
    const char* text = nullptr;
    msggetlast(&code, &value, &text);
    EXPECT_EQ(code, 8103002);
    // The value is 0 because a name that was not found is no failure of a system call.
    EXPECT_EQ(value, 0);
    EXPECT_STREQ(text, "f7-no-such-file");
}

TEST_F(SearchPathTest, NewFileIsAcceptedOnlyAsTheNameGiven)
{
    fileinitpath(1);
    fileaddpath(0, dir_.path().c_str());
    int32_t status = -1;
    const std::string fresh = dir_.file("fresh.db");
    // With N an absent file passes, and the name comes back as given, without a search directory
    // in front.
    EXPECT_EQ(locate(fresh.c_str(), "PON", &status), fresh);
    EXPECT_EQ(status, 0);
}

TEST_F(SearchPathTest, SystemPathIsSearchedWithZ)
{
    char first[1024];
    filegetsystempath(0, sizeof first, first);
    ASSERT_NE(first[0], '\0') << "PATH is empty";
    int32_t status = -1;
    // The letter Z searches the directories of PATH. The result must carry a directory, so the
    // bare name would not do.
    const std::string found = locate("sh", "ZO", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(found.substr(found.size() - 3), "/sh");
    EXPECT_NE(found, "sh");
}

TEST(EnvironmentTest, ValueOrNotSet)
{
    ScopedEnv set("F7_PROBE_VARIABLE", "abcdef");
    char buffer[4];
    EXPECT_EQ(sysgetenv("F7_PROBE_VARIABLE", sizeof buffer, buffer), 0);
    // A value that is too long is cut to fit with its terminator, and the status is still 0.
    EXPECT_STREQ(buffer, "abc");
    ScopedEnv unset("F7_PROBE_VARIABLE", nullptr);
    EXPECT_EQ(sysgetenv("F7_PROBE_VARIABLE", sizeof buffer, buffer), 8108001);
    // The buffer still held abc from the call before, so this shows that it is emptied when the
    // variable is not set.
    EXPECT_STREQ(buffer, "");
}

TEST(HomeExpansionTest, LeadingTildeBecomesTheHomeDirectory)
{
    // HOMEDRIVE and HOMEPATH are joined to form the home directory.
    ScopedEnv drive("HOMEDRIVE", "C:");
    ScopedEnv homePath("HOMEPATH", "/Users/a");
    struct Case {
        const char* name;
        const char* expected;
    } const cases[] = {
        {"~/data/x.db", "C:/Users/a/data/x.db"}, {"~", "C:/Users/a"}, {"~/", "C:/Users/a"},
        {"plain/name", "plain/name"},            {"~f7nosuchuser/x.db", "x.db"},
    };
    for (const auto& c : cases) {
        char out[128];
        fileexpandhome(c.name, sizeof out, out);
        EXPECT_STREQ(out, c.expected) << c.name;
    }
    char small[6];
    fileexpandhome("~/data", sizeof small, small);
    // Six bytes hold five characters and the terminator.
    EXPECT_STREQ(small, "C:/Us");
}

TEST(HomeExpansionTest, HomeServesWhenTheDriveIsNotSet)
{
    ScopedEnv drive("HOMEDRIVE", nullptr);
    ScopedEnv home("HOME", "/home/u");
    char out[64];
    fileexpandhome("~/m.db", sizeof out, out);
    EXPECT_STREQ(out, "/home/u/m.db");
    ScopedEnv noHome("HOME", nullptr);
    fileexpandhome("~/m.db", sizeof out, out);
    // With neither variable set, the tilde and its slash are dropped.
    EXPECT_STREQ(out, "m.db");
}

TEST(FileStateTest, ExistsPlainDirectoryAndDelete)
{
    TempDir dir;
    const std::string file = dir.write("f", "x");
    EXPECT_EQ(fileexists(file.c_str()), 1);
    EXPECT_EQ(fileisplain(file.c_str()), 1);
    EXPECT_EQ(fileisdir(file.c_str()), 0);
    EXPECT_EQ(fileisdir(dir.path().c_str()), 1);
    EXPECT_EQ(fileisplain(dir.path().c_str()), 0);
    EXPECT_EQ(filedelete(file.c_str()), 0);
    EXPECT_EQ(fileexists(file.c_str()), 0);

    // Clears the last message, so the values read below can only come from the second filedelete.
    msgsetlast(0, 0, nullptr);
    EXPECT_EQ(filedelete(file.c_str()), 8103007);
    int32_t code = 0, value = 0;
    const char* text = nullptr;
    msggetlast(&code, &value, &text);
    EXPECT_EQ(code, 8103007);
    EXPECT_EQ(value, ENOENT);
    EXPECT_EQ(std::string(text), file);
}

TEST(UniqueNameTest, TemporaryFilesAreCreatedExclusively)
{
    TempDir dir;
    ScopedEnv tmp("K7_TMP_DIRECTORY", dir.path().c_str());
    // The reset comes after the variable is set, so that the names start in this test's directory.
    // It is repeated at the end because the directory is used for this test alone.
    fileresettemporary();
    char name[512];
    ASSERT_EQ(fileuniquename("pfx", "tmp", "S", sizeof name, name), 0);
    const std::string first = name;
    const std::string pid = std::to_string(getpid());
    const std::string start = dir.path() + "/pfx";
    ASSERT_EQ(first.compare(0, start.size(), start), 0) << first;
    // A name is the prefix, a counter, the process id and the extension. The last pid.size() + 4
    // characters are therefore the id and .tmp.
    ASSERT_EQ(first.substr(first.size() - pid.size() - 4), pid + ".tmp");
    EXPECT_EQ(std::filesystem::file_size(first), 0u);
    // Only the owner may read or write the new file, which is already on disk and empty when the
    // call returns.
    EXPECT_EQ(std::filesystem::status(first).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Someone else holds the next name: it is skipped and left alone.
    const int counter = std::stoi(first.substr(start.size(), first.size() - start.size() - pid.size() - 4));
    const std::string taken = start + std::to_string(counter + 1) + pid + ".tmp";
    // TempDir takes names relative to its directory, so the directory and the slash are cut off.
    dir.write(taken.substr(dir.path().size() + 1), "keep");
    ASSERT_EQ(fileuniquename("pfx", "tmp", "s", sizeof name, name), 0);
    EXPECT_EQ(std::string(name), start + std::to_string(counter + 2) + pid + ".tmp");
    EXPECT_EQ(std::filesystem::file_size(taken), 4u);

    // No extension: no point; a name that cannot fit is never made.
    ASSERT_EQ(fileuniquename("q", "", "S", sizeof name, name), 0);
    // The search starts behind the directory, whose own name might contain a point.
    EXPECT_EQ(std::string(name).find('.', dir.path().size()), std::string::npos);
    EXPECT_EQ(fileuniquename("q", "tmp", "S", 8, name), 8103004);
    fileresettemporary();
}

TEST(SplitSpecTest, NameWordsThenPathWords)
{
    struct Case {
        const char* text;
        const char* name;
        const char* path;
    } const cases[] = {
        {"model.db", "model.db", ""},
        {"/data/model.db  ", "/data/model.db", ""},
        {"my model /data/x y", "my model", "/data/x y"},
        {"plain words only ", "plain words only", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        char name[64], path[64];
        EXPECT_EQ(filesplitspec(c.text, name, path), 0);
        EXPECT_STREQ(name, c.name) << c.text;
        EXPECT_STREQ(path, c.path) << c.text;
    }
}

} // namespace
