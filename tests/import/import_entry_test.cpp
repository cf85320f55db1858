/*
 * Checks the object through which a host starts an import, and the log stream that goes with it.
 * SetImportDriver puts a recorder in place of the import body: a call goes from
 * CK7fea::ReadFeaModel to the recorder, which notes its arguments in the global g_call and writes
 * one line to the log. CreateObject has to come first; without a model, reading and writing return
 * -1 and create no log. The fixture renews the record, the driver and the directory around each
 * test. Further fixtures test CMessage directly: its debug level from the environment, its
 * inserters and its suppression.
 */
#include "feak7/import_entry.h"
#include "import/import_driver_seam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error, so tests that care whether the
// file exists ask for that separately.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the import body saw of its call.
struct DriverCall
{
    int calls = 0;
    CFMFeaModel* model = nullptr;
    IFMFeaModel* source = nullptr;
    bool logOpen = false;
    // Starts at a value the tests do not expect, so that a recorder that never ran cannot pass for
    // one that saw 0.
    int32_t suppress = 99;
};
// Global, because the driver's parameters leave no room for a test to pass in its own record.
DriverCall g_call;

unsigned int RecordingDriver(CFMFeaModel& model, IFMFeaModel* source, CMessage& log)
{
    ++g_call.calls;
    g_call.model = &model;
    g_call.source = source;
    g_call.logOpen = log.is_open();
    g_call.suppress = log.m_suppress;
    // The running number makes the order of imports visible in the file, and 2.5 sends a double
    // through the log.
    log << "import " << g_call.calls << " of " << 2.5 << std::endl;
    return 0;
}

class ImportEntryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_call = DriverCall{};
        SetImportDriver(RecordingDriver);
        // Tests may run in parallel processes: one directory per process.
        dir_ = fs::path(testing::TempDir()) /
               ("f7_import_entry_" + std::to_string(getpid()));
        // An earlier process with the same id may have left files here, and logs are appended to,
        // so old text would end up in the comparison.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    void TearDown() override
    {
        // Takes the recorder out again, so that it does not stay in force for tests that follow in
        // this process.
        SetImportDriver(nullptr);
        fs::remove_all(dir_);
    }

    std::string LogPath(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(ImportEntryTest, ImportBeforeCreateObjectFailsAndTouchesNoLog)
{
    CK7fea entry;
    CFMFeaModel source;
    std::string log = LogPath("import.log");
    EXPECT_EQ(entry.ReadFeaModel(&source, log.data()), -1);
    EXPECT_EQ(entry.WriteFeaModel(nullptr, nullptr, log.data(), 0), -1);
    // Both calls must fail before they open anything; otherwise an empty file would be left
    // behind.
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(g_call.calls, 0);
}

TEST_F(ImportEntryTest, ImportHandsTheSourceAndAnOpenLogToTheModel)
{
    CK7fea entry;
    IFMFeaModel* model = nullptr;
    ASSERT_EQ(entry.CreateObject(&model), 0);
    // The host gets an interface pointer, but the driver takes a CFMFeaModel, so the object behind
    // it has to be one.
    ASSERT_NE(dynamic_cast<CFMFeaModel*>(model), nullptr);

    CFMFeaModel source;
    std::string log = LogPath("import.log");
    EXPECT_EQ(entry.ReadFeaModel(&source, log.data()), 0);
    EXPECT_EQ(g_call.calls, 1);
    EXPECT_EQ(g_call.model, model);
    EXPECT_EQ(g_call.source, &source);
    EXPECT_TRUE(g_call.logOpen);
    EXPECT_EQ(g_call.suppress, 0);
    EXPECT_EQ(ReadFile(log), "import 1 of 2.5\n");
}

TEST_F(ImportEntryTest, TwoImportsWithOneLogAppendInCallOrder)
{
    std::string log = LogPath("import.log");
    {
        // The inner scope closes this stream, so its text is in the file before the first import
        // appends.
        std::ofstream earlier(log);
        earlier << "earlier text\n";
    }
    CK7fea entry;
    IFMFeaModel* model = nullptr;
    entry.CreateObject(&model);
    CFMFeaModel source;
    EXPECT_EQ(entry.ReadFeaModel(&source, log.data()), 0);
    EXPECT_EQ(entry.ReadFeaModel(&source, log.data()), 0);
    EXPECT_EQ(ReadFile(log), "earlier text\nimport 1 of 2.5\nimport 2 of 2.5\n");
}

TEST_F(ImportEntryTest, ImportRunsWhenTheLogCannotBeOpened)
{
    CK7fea entry;
    IFMFeaModel* model = nullptr;
    entry.CreateObject(&model);
    CFMFeaModel source;
    std::string log = LogPath("no_such_directory/import.log");
    // The missing directory makes the open fail, yet the import runs and returns 0; a null log
    // name below is treated the same way.
    EXPECT_EQ(entry.ReadFeaModel(&source, log.data()), 0);
    EXPECT_EQ(entry.ReadFeaModel(&source, nullptr), 0);
    EXPECT_EQ(g_call.calls, 2);
    EXPECT_FALSE(g_call.logOpen);
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(ImportEntryTest, WriteFeaModelCreatesTheLogAndRunsNoImport)
{
    CK7fea entry;
    IFMFeaModel* model = nullptr;
    entry.CreateObject(&model);
    std::string log = LogPath("write.log");
    char first[] = "a", second[] = "b";
    EXPECT_EQ(entry.WriteFeaModel(first, second, log.data(), 3), 0);
    ASSERT_TRUE(fs::exists(log));
    EXPECT_EQ(fs::file_size(log), 0u);
    EXPECT_EQ(g_call.calls, 0);

    // An existing log keeps its text.
    {
        // This temporary stream truncates the file and closes at the end of the statement, so the
        // next call finds exactly this text.
        std::ofstream(log) << "kept\n";
    }
    EXPECT_EQ(entry.WriteFeaModel(first, second, log.data(), 3), 0);
    EXPECT_EQ(ReadFile(log), "kept\n");
}

TEST_F(ImportEntryTest, VersionIsFixedWithOrWithoutAModel)
{
    CK7fea entry;
    EXPECT_EQ(entry.returnVersion(), 20000428);
    IFMFeaModel* model = nullptr;
    entry.CreateObject(&model);
    EXPECT_EQ(entry.returnVersion(), 20000428);
}

TEST_F(ImportEntryTest, AssignedEntryObjectsShareOneModel)
{
    CFMFeaModel source;
    std::string log = LogPath("shared.log");
    IFMFeaModel* model = nullptr;
    {
        // On the heap so that it can be destroyed while second still uses the model they share.
        auto* first = new CK7fea;
        first->CreateObject(&model);
        CK7fea second;
        second = *first;
        // Both destroyed: the shared model must be deleted once only.
        delete first;
        // The model must outlive the object that created it, for as long as one entry object still
        // refers to it.
        EXPECT_EQ(second.ReadFeaModel(&source, log.data()), 0);
        EXPECT_EQ(g_call.model, model);

        CK7fea copy(second);
        // Assigned to itself (through a second name) it keeps its model.
        CK7fea& same = second;
        // An assignment that released the old model before taking the new one would lose it here;
        // copy then checks that the model is still alive.
        second = same;
        EXPECT_EQ(copy.ReadFeaModel(&source, log.data()), 0);
        EXPECT_EQ(g_call.model, model);
    }
    EXPECT_EQ(g_call.calls, 2);
}

TEST_F(ImportEntryTest, SecondCreateObjectReplacesTheModel)
{
    CK7fea entry;
    IFMFeaModel* first = nullptr;
    IFMFeaModel* second = nullptr;
    entry.CreateObject(&first);
    CK7fea holder;
    holder = entry; // keeps the first model alive
    entry.CreateObject(&second);
    // The addresses can be compared because holder keeps the first model alive, so its memory
    // cannot be used again for the second.
    ASSERT_NE(second, first);

    CFMFeaModel source;
    std::string log = LogPath("replace.log");
    entry.ReadFeaModel(&source, log.data());
    EXPECT_EQ(g_call.model, second);
    // Replacing the model in one entry object leaves the other on the model it already shared.
    holder.ReadFeaModel(&source, log.data());
    EXPECT_EQ(g_call.model, first);
}

// QIFRDR_DEBUG_LEVEL is process state; each case restores it.
class DebugLevelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* value = std::getenv("QIFRDR_DEBUG_LEVEL");
        if (value)
            saved_ = value;
    }
    void TearDown() override
    {
        if (saved_)
            setenv("QIFRDR_DEBUG_LEVEL", saved_->c_str(), 1);
        else
            unsetenv("QIFRDR_DEBUG_LEVEL");
    }
    // Empty means that the variable was not set, which TearDown must restore by unsetting it, not
    // by storing an empty value.
    std::optional<std::string> saved_;
};

TEST_F(DebugLevelTest, ReadLikeAtoi)
{
    struct Case
    {
        const char* value; // null: unset
        int32_t level;
    };
    // Leading blanks and a sign are accepted and reading stops at the first other character:
    // "12abc" gives 12, " -3" gives -3, and "x" gives 0.
    for (Case c : {Case{nullptr, 0}, Case{"7", 7}, Case{"x", 0}, Case{"12abc", 12},
                   Case{" -3", -3}, Case{"", 0}})
    {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("QIFRDR_DEBUG_LEVEL", c.value, 1);
        else
            unsetenv("QIFRDR_DEBUG_LEVEL");
        // Created after the environment is set, because the level is read during construction.
        CMessage log;
        EXPECT_EQ(log.m_debugLevel, c.level);
        EXPECT_EQ(log.m_suppress, 0);
    }
}

TEST_F(DebugLevelTest, ReadAgainOnRequest)
{
    unsetenv("QIFRDR_DEBUG_LEVEL");
    CMessage log;
    setenv("QIFRDR_DEBUG_LEVEL", "4", 1);
    // A change of the environment does not reach an existing log until getEnvDebugLevel is called.
    EXPECT_EQ(log.m_debugLevel, 0);
    log.getEnvDebugLevel();
    EXPECT_EQ(log.m_debugLevel, 4);
}

class MessageTest : public ImportEntryTest
{
};

TEST_F(MessageTest, InsertersWriteTextNumbersAndFlushedLines)
{
    std::string path = LogPath("message.log");
    CMessage log;
    log.open(path, std::ios::out | std::ios::app);
    log << "Total " << 12 << " Check." << std::endl;
    // endl flushed the line: it is in the file while the log is open.
    EXPECT_EQ(ReadFile(path), "Total 12 Check.\n");
    // Doubles appear with the stream's default six significant digits, so 3.14159265 becomes
    // 3.14159 and 1e-7 becomes 1e-07.
    log << 3.14159265 << " " << -7 << " " << 1e-7 << std::endl;
    log.close();
    EXPECT_EQ(ReadFile(path), "Total 12 Check.\n3.14159 -7 1e-07\n");
}

TEST_F(MessageTest, SuppressedLogWritesNothing)
{
    std::string path = LogPath("quiet.log");
    CMessage log;
    log.open(path, std::ios::out | std::ios::app);
    log.m_suppress = -1;
    // The endl is suppressed as well; otherwise an empty line would stand before "shown".
    log << "hidden" << 5 << 2.0 << std::endl;
    log.m_suppress = 0;
    log << "shown" << std::endl;
    log.close();
    EXPECT_EQ(ReadFile(path), "shown\n");
}

TEST_F(MessageTest, SuppressedImportLeavesAnEmptyLog)
{
    // Replaces the fixture's recorder. The log is already open when the driver suppresses it, so
    // the file exists but stays empty.
    SetImportDriver([](CFMFeaModel&, IFMFeaModel*, CMessage& log) -> unsigned int {
        log.m_suppress = -1;
        log << "step" << std::endl;
        return 0;
    });
    CK7fea entry;
    IFMFeaModel* model = nullptr;
    entry.CreateObject(&model);
    CFMFeaModel source;
    std::string path = LogPath("suppressed.log");
    EXPECT_EQ(entry.ReadFeaModel(&source, path.data()), 0);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

} // namespace
