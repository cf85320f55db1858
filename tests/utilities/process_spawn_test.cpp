/*
 * Starts real programs from a command line and checks exit results, redirection, quoting, program
 * lookup and descriptor handling. The line is split into words and its redirections are applied
 * without a shell. With 1 as second argument utlprocess waits and returns the child's result; with
 * 0 it returns a child id, which must then go to utlprocesswait once. A start failure comes back
 * as a system error number through the same return value. Files live in a temporary directory
 * owned by the fixture.
 */
#include "utilities/sys/process_spawn.h"

#include "support/file_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ProcessSpawn : public testing::Test {
protected:
    TempDir dir;

    std::string file(const std::string& name) const { return dir.file(name); }
    int32_t run(const std::string& line) { return utlprocess(line.c_str(), 1); }
};

int countOpenDescriptors()
{
    int n = 0;
    // The iterator's own descriptor is counted too. That adds the same amount to every count, so
    // two counts can still be compared.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

} // namespace

TEST(ProcessExitResult, MapsExitCodes)
{
    // Codes up to 259 pass unchanged and 260 is the first to become 8113001; 0xC000013A has a
    // result of its own.
    const struct {
        uint32_t code;
        int32_t result;
    } cases[] = {{0, 0}, {3, 3}, {259, 259}, {260, 8113001}, {300, 8113001}, {0xC000013A, 40960}};
    for (const auto& c : cases)
        EXPECT_EQ(utlprocessexitresult(c.code), c.result) << c.code;
}

TEST_F(ProcessSpawn, ExitStatusOfTheChildComesBack)
{
    EXPECT_EQ(run("sh -c \"exit 3\""), 3);
    EXPECT_EQ(run("sh -c 'exit 0'"), 0);
    EXPECT_EQ(run("sh -c \"exit 255\""), 255);
}

TEST_F(ProcessSpawn, ChildKilledBySignalIsNotAPlainExitCode)
{
    // The inner sh replaces $$ with its own process id and kills itself, so there is no exit code
    // to hand back.
    EXPECT_EQ(run("sh -c \"kill -KILL $$\""), 8113001);
}

TEST_F(ProcessSpawn, OutputAndErrorGoToTheirFiles)
{
    const std::string out = file("out.txt"), err = file("err.txt");
    // The quoted 1>&2 belongs to the inner sh; the two redirections after the closing quote are
    // handled by the process starter.
    ASSERT_EQ(run("sh -c \"echo out; echo err 1>&2\" > " + out + " 2> " + err), 0);
    EXPECT_EQ(readFileText(out), "out\n");
    EXPECT_EQ(readFileText(err), "err\n");

    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    // The mask drops the file type bits. A new output file is readable and writable by its owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ProcessSpawn, OnlyStandardErrorRedirected)
{
    const std::string err = file("err.txt");
    ASSERT_EQ(run("sh -c \"echo err 1>&2\" 2>" + err), 0);
    EXPECT_EQ(readFileText(err), "err\n");
}

TEST_F(ProcessSpawn, AppendingKeepsEarlierOutputAndWritingTruncates)
{
    const std::string f = file("log.txt");
    ASSERT_EQ(run("printf \"a\\n\" >> " + f), 0);
    ASSERT_EQ(run("printf \"b\\n\" >>" + f), 0);
    EXPECT_EQ(readFileText(f), "a\nb\n");
    ASSERT_EQ(run("printf c > " + f), 0);
    EXPECT_EQ(readFileText(f), "c");
}

TEST_F(ProcessSpawn, ErrorSharesTheOutputFile)
{
    const std::string both = file("both.txt");
    // Both streams must share one open file and its position. Opened twice, the second writer
    // would start at offset 0 and overwrite "out".
    ASSERT_EQ(run("sh -c \"echo out; echo err 1>&2\" > " + both + " 2>&1"), 0);
    EXPECT_EQ(readFileText(both), "out\nerr\n");
}

TEST_F(ProcessSpawn, InputAndOutputRedirected)
{
    const std::string in = file("in.txt"), out = file("out.txt");
    dir.write("in.txt", "hello\n");
    ASSERT_EQ(run("cat < " + in + " > " + out), 0);
    EXPECT_EQ(readFileText(out), "hello\n");
}

TEST_F(ProcessSpawn, QuotedOperatorsAreArguments)
{
    const std::string out = file("out.txt");
    // printf repeats its format for each argument, so the brackets show where one argument ends
    // and the next begins.
    ASSERT_EQ(run("printf \"[%s]\" \"a > b\" 'c 2> d' \"<e\" > " + out), 0);
    EXPECT_EQ(readFileText(out), "[a > b][c 2> d][<e]");
}

TEST_F(ProcessSpawn, QuotedFileNameMayHoldBlanks)
{
    const std::string out = file("with blank.txt");
    ASSERT_EQ(run("printf x > \"" + out + "\""), 0);
    EXPECT_EQ(readFileText(out), "x");
}

TEST_F(ProcessSpawn, ArgumentsNeverReachAShell)
{
    const std::string out = file("out.txt"), pwned = file("pwned");
    // Words split at blanks outside quotes and nothing else is special: "a;touch X" becomes the
    // two words "a;touch" and "X", while the single-quoted case stays one word.
    const struct {
        std::string args;
        std::string printed;
    } cases[] = {
        {"a;touch " + pwned, "[a;touch][" + pwned + "]"},
        {"'$(touch " + pwned + ")'", "[$(touch " + pwned + ")]"},
        {"`touch " + pwned + "`", "[`touch][" + pwned + "`]"},
        {"x|touch " + pwned, "[x|touch][" + pwned + "]"},
        {"$HOME", "[$HOME]"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run("printf [%s] " + c.args + " > " + out), 0) << c.args;
        EXPECT_EQ(readFileText(out), c.printed);
        // A shell would have run touch and created this file.
        EXPECT_FALSE(fs::exists(pwned)) << c.args;
    }
}

TEST_F(ProcessSpawn, LeadingShellInvocationIsDroppedNotRun)
{
    const std::string out = file("out.txt");
    // Run by a shell, $HOME would be expanded.
    ASSERT_EQ(run("/bin/sh -c 'printf \"[%s]\" $HOME > " + out + "'"), 0);
    EXPECT_EQ(readFileText(out), "[$HOME]");
}

TEST(ShellStrip, NormalisesTheLine)
{
    // A shell path is dropped only as the whole first word, so /bin/shred and a later /bin/sh
    // stay. Of the quotes, the outer pair goes and an inner one remains.
    const struct {
        const char* line;
        const char* stripped;
    } cases[] = {
        {"/bin/sh -c 'ls -l /tmp'", "ls -l /tmp"},
        {"/bin/csh -c \"a b\"", "a b"},
        {"  /bin/sh prog arg", "prog arg"},
        {"/bin/csh  prog", "prog"},
        {"prog --shell=/bin/sh x", "prog --shell=/bin/sh x"},
        {"/bin/shred file", "/bin/shred file"},
        {"'quoted prog' arg'", "quoted prog' arg"},
        {"   plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The function takes a non-const pointer, so it gets a copy and not the literal.
        std::string text = c.line;
        EXPECT_STREQ(utlshellstrip(text.data()), c.stripped) << c.line;
    }
}

// A runnable script in the scratch directory, which is also the current one.
class ProgramSearch : public ProcessSpawn {
protected:
    void SetUp() override
    {
        // Must be read before the change below, as TearDown returns to it. TearDown runs before
        // the members, the temporary directory among them, are destroyed.
        savedCwd = fs::current_path();
        const std::string probe = dir.write("f7probe", "#!/bin/sh\nexit 7\n");
        ::chmod(probe.c_str(), 0755);
        fs::current_path(dir.path());
    }
    void TearDown() override { fs::current_path(savedCwd); }

    // Has to stay above restorePath, which is initialised from it in declaration order. The copy
    // is needed because a later setenv may invalidate getenv's pointer.
    const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ScopedEnv restorePath{"PATH", savedPath.c_str()};
    fs::path savedCwd;
};

TEST_F(ProgramSearch, CurrentDirectoryIsNotSearched)
{
    EXPECT_EQ(run("f7probe"), ENOENT);
    // An empty PATH entry, at either end, conventionally means the current directory, just like
    // ".". None of the three may find the script.
    for (const std::string& path : {":" + savedPath, "." + (":" + savedPath), savedPath + ":"}) {
        ::setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(run("f7probe"), ENOENT) << path;
    }
}

TEST_F(ProgramSearch, PathGivenByTheCallerOrFoundOnThePath)
{
    // A name with a slash is used as it stands, without a PATH search.
    EXPECT_EQ(run("./f7probe"), 7);
    EXPECT_EQ(run(file("f7probe")), 7);
    ::setenv("PATH", (dir.path() + ":" + savedPath).c_str(), 1);
    EXPECT_EQ(run("f7probe"), 7);
}

TEST_F(ProcessSpawn, StartFailuresAreSystemErrorNumbers)
{
    EXPECT_EQ(run("f7-no-such-program-anywhere"), ENOENT);
    EXPECT_EQ(run(file("missing/prog")), ENOENT);
    // An empty or blank line names no program, which is EINVAL and not ENOENT.
    EXPECT_EQ(run(""), EINVAL);
    EXPECT_EQ(run("   "), EINVAL);
}

TEST_F(ProcessSpawn, StartWithoutWaitingThenWait)
{
    const int32_t child = utlprocess("sh -c \"exit 5\"", 0);
    ASSERT_GT(child, 0);
    EXPECT_EQ(utlprocesswait(child), 5);
    // The first wait has already collected the child, so the same id is unknown now.
    EXPECT_EQ(utlprocesswait(child), ECHILD);

    const std::string out = file("out.txt");
    const int32_t redirected = utlprocess(("printf later > " + out).c_str(), 0);
    ASSERT_GT(redirected, 0);
    EXPECT_EQ(utlprocesswait(redirected), 0);
    EXPECT_EQ(readFileText(out), "later");
}

TEST(ProcessWait, NotAChildOfOurs)
{
    // For waitpid, 0 and -1 would select a whole group or any child, so they must not pass as
    // child ids.
    EXPECT_EQ(utlprocesswait(0), ECHILD);
    EXPECT_EQ(utlprocesswait(-1), ECHILD);
    EXPECT_EQ(utlprocesswait(static_cast<int32_t>(::getpid())), ECHILD);
}

TEST_F(ProcessSpawn, NoDescriptorLeaksIntoParentOrChild)
{
    const int before = countOpenDescriptors();
    const std::string in = file("in.txt"), out = file("out.txt"), err = file("err.txt");
    dir.write("in.txt", "x");
    // Five rounds, waiting and not waiting, so that a descriptor left open in either path adds up.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(run("cat < " + in + " > " + out + " 2> " + err), 0);
        const int32_t child = utlprocess(("cat < " + in + " >> " + out).c_str(), 0);
        ASSERT_EQ(utlprocesswait(child), 0);
    }
    EXPECT_EQ(countOpenDescriptors(), before);

    const int fd = ::open(in.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // dup2 leaves close-on-exec off on descriptor 100, so a plain exec would pass it on. The child
    // must still find it closed.
    ASSERT_EQ(::dup2(fd, 100), 100);
    ASSERT_EQ(run("sh -c \"test -e /proc/self/fd/100 && echo open || echo closed\" > " + out), 0);
    ::close(100);
    ::close(fd);
    EXPECT_EQ(readFileText(out), "closed\n");
}

TEST_F(ProgramSearch, ArgumentVectorReachesTheChildWordForWord)
{
    // The script exits with 3 only if it receives exactly one argument with this exact text,
    // otherwise with 9.
    const std::string script = dir.write("f7args", "#!/bin/sh\n[ \"$#\" = 1 ] && [ \"$1\" = 'a \"b\" <c >d 2>e' ] && exit 3\nexit 9\n");
    ::chmod(script.c_str(), 0755);
    const char* argv[] = {script.c_str(), "a \"b\" <c >d 2>e", nullptr};
    EXPECT_EQ(utlprocessv(argv, 1), 3);
    // Read as redirections, >d and 2>e would have created files here, since the fixture makes the
    // scratch directory the current one.
    for (const char* name : {"c", "d", "e"}) {
        EXPECT_FALSE(fs::exists(file(name))) << name;
    }
    const char* none[] = {nullptr};
    EXPECT_EQ(utlprocessv(none, 1), EINVAL);
}
