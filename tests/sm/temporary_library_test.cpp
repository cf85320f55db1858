/*
 * Calls smfuncmakeroom on a full function table and checks what becomes of the function it evicts.
 * A test compiles a function from script, lets fillAround make it the next to go, and then looks
 * at the table, at the temporary library and at the directory it is written to. A function without
 * a file copy must be written before its record is given up; if the write fails, it has to stay in
 * the table.
 */
#include "kcl_script.h"

#include "sm/symfunc/sm_functions.h"
#include "sm/symfunc/sm_library.h"
#include "utilities/io/file_names.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

// Functions evicted from the table without a copy in a file live on in the
// process's temporary library, a file only this process made and opens.

namespace {

namespace fs = std::filesystem;

class TemporaryLibraryTest : public KclScriptTest {
protected:
    void SetUp() override
    {
        fileresettemporary();
        KclScriptTest::SetUp();
    }
    void TearDown() override
    {
        KclScriptTest::TearDown();
        fileresettemporary();
    }

    // Fills every other record with a function that has a file copy, and
    // points the eviction counter at the record of name.
    int32_t fillAround(const char* name)
    {
        // The address of the kept record, less the start of the table, gives its index. The
        // eviction counter is set to that index, so the caller knows which record smfuncmakeroom
        // will try.
        SmFunction* keep = record(name);
        EXPECT_NE(keep, nullptr);
        const int32_t at = static_cast<int32_t>(keep - state().functions.records);
        for (int32_t i = 0; i < SmFunctionTableSize; ++i) {
            SmFunction& f = state().functions.records[i];
            // Records that already hold real code are left as they are, so other functions
            // compiled by the test survive; free ones and those named *temp* are filled.
            if (i == at || (f.code && std::strcmp(f.name, "*temp*") != 0))
                continue;
            smfuncfree(&f);
            std::snprintf(f.name, sizeof f.name, "saved%d", i);
            f.codeSize = 4;
            EXPECT_EQ(smfuncallocate(&f), 0);
            // Marks the filler as having a file copy, so evicting it would need no write.
            f.flags = SmFuncSaved;
        }
        state().functions.evictCounter = at;
        return at;
    }
    std::string temporaryName() { return state().libraries.temporary.fileName; }

    // Members of the base class are built before this one, so dir_ already has its path here. The
    // variable is set before SetUp runs and put back before dir_ goes away.
    ScopedEnv tmp_{"K7_TMP_DIRECTORY", dir_.path().c_str()};
};

TEST_F(TemporaryLibraryTest, AnEvictedFunctionIsWrittenThereAndFoundAgain)
{
    ASSERT_EQ(script({"FUNCTION keep(a)", "  INTEGER a", "  RETURN a * 7", "END FUNCTION", "INTEGER r",
                      "r = keep(6)"}),
              0);
    const int32_t at = fillAround("keep");
    // The result is the index of the record that was freed.
    EXPECT_EQ(smfuncmakeroom(), at);
    EXPECT_EQ(record("keep"), nullptr);

    const std::string name = temporaryName();
    EXPECT_EQ(fs::path(name).parent_path(), fs::path(dir_.path()));
    EXPECT_EQ(fs::path(name).filename().string().rfind("kcltmp", 0), 0u) << name;
    EXPECT_EQ(fs::path(name).extension(), ".klb");
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    // Reading and writing for the owner, nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    SmLibrary& t = state().libraries.temporary;
    EXPECT_EQ(t.flags & SmLibOpen, 0); // closed and released after the write
    // The way back into the table is directory, seek, read, close, then a copy into a record. f is
    // a separate function with its own storage and is freed here after the copy.
    const int32_t slot = smlibloaddirectory("KEEP", &t);
    ASSERT_GE(slot, 0);
    ASSERT_EQ(smlibseekfunction(&t, slot), 0);
    SmFunction f{};
    ASSERT_EQ(smlibreadfunction(&t, &f), 0);
    ASSERT_EQ(smlibclose(&t), 0);
    ASSERT_NE(smfunccopy(0, &f), nullptr);
    smfuncfree(&f);
    // 3 * 7 is 21 only if the code came through the write and the read unchanged.
    EXPECT_EQ(runInt("keep", {smtestint(3)}), 21);
}

TEST_F(TemporaryLibraryTest, AFunctionWithAFileCopyIsEvictedWithoutAWrite)
{
    ASSERT_EQ(script({"FUNCTION loaded()", "  RETURN 1", "END FUNCTION"}), 0);
    // The flag alone decides: no file was ever written for this function, and it is still dropped
    // without one.
    record("loaded")->flags |= SmFuncSaved;
    const int32_t at = fillAround("loaded");
    EXPECT_EQ(smfuncmakeroom(), at);
    EXPECT_FALSE(state().libraries.temporaryNamed);
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("kcltmp", 0), std::string::npos) << entry.path();
}

TEST_F(TemporaryLibraryTest, AFileOfAnotherOriginIsNeverOpened)
{
    ASSERT_EQ(script({"FUNCTION one()", "  RETURN 1", "END FUNCTION", "FUNCTION two()", "  RETURN 2",
                      "END FUNCTION"}),
              0);
    // Evicting the first function creates the library and fixes its name; the second is kept for
    // the attempts that must fail.
    fillAround("one");
    ASSERT_GE(smfuncmakeroom(), 0);
    const std::string name = temporaryName();

    // The temporary library replaced by a link to someone's file, then by a
    // file others may read: neither is opened, and the function stays.
    const std::string victim = dir_.write("victim", "precious");
    struct Swap {
        const char* what;
        bool link;
    };
    for (const Swap swap : {Swap{"a link", true}, Swap{"an open file", false}}) {
        // Removing a link takes away the link and not its target, so victim is still there to be
        // checked after the loop.
        fs::remove(name);
        if (swap.link) {
            fs::create_symlink(victim, name);
        } else {
            std::ofstream(name) << "other";
            fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
        }
        // Done again on each pass, so that the counter points at two whatever the failed attempt
        // before did to it.
        const int32_t at = fillAround("two");
        EXPECT_EQ(smfuncmakeroom(), -1) << swap.what;
        EXPECT_NE(record("two"), nullptr) << swap.what;
        EXPECT_TRUE(reported(7000118)) << swap.what;
        // A failed write must not mark the function as saved, or the next eviction would drop the
        // only copy.
        EXPECT_EQ(state().functions.records[at].flags & SmFuncSaved, 0);
    }
    std::ifstream in(victim);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "precious");
}

} // namespace
