// An import into a database that holds a model, onto a disk that fills part
// way through it: at every fill level the failed import leaves the database
// as it was committed (the model's nodes found, only its job), and the next
// import into it works. SQLite ends the transaction itself at some of these
// failures, and the room its journal held is free again after it; nothing
// written after that may be committed on its own.
#include "deck_reader/deck.h"
#include "deck_reader/reader_model.h"
#include "database_reads.h"
#include "grid_deck.h"
#include "support/full_disk_vfs.h"
#include "support/temp_dir.h"

#include "db/fem/node_table.h"
#include "db/util/database_session.h"
#include "feak7/database_entry.h"
#include "feak7/import_entry.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The deck named name.inp imported into database through the library's
// entry, in a child process whose files may grow by left bytes (negative:
// no limit): the child's exit code, -1 when it did not end normally. A
// failure inside the library may end the child.
int ImportInChild(const std::string& name, const std::string& text, const std::string& database,
                  const std::string& log, int64_t left, bool roomAfter = false)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        deck::Deck parsed = deck::ParseDeckText(name + ".inp", text);
        deck::ReaderModel model(parsed, database);
        FullDiskVfs disk;
        if (left >= 0)
            disk.leave(left, roomAfter);
        CK7fea entry;
        IFMFeaModel* target = nullptr;
        entry.CreateObject(&target);
        std::string path = log;
        _exit(entry.ReadFeaModel(&model, path.data()) == 0 ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool HasJob(const std::string& database, const char* name)
{
    int found = -1;
    EXPECT_EQ(K7FindJob(database.c_str(), 0, name, &found), 0);
    return found == 1;
}

TEST(ImportFullDiskTest, AnImportThatMeetsAFullDiskLeavesTheDatabaseAsItWas)
{
    TempDir dir;
    const std::string base = dir.file("base.db");
    ASSERT_EQ(K7CreateDatabase(base.c_str()), 0);
    ASSERT_EQ(ImportInChild("base", GridDeck(2, 0), base, dir.file("base.log"), -1), 0);
    const std::vector<int32_t> baseNodes = StoredNodes(base);
    ASSERT_EQ(baseNodes.size(), 4u);
    const std::string big = GridDeck(224, 1000);

    // The room the whole import takes, for the fill levels below it.
    const std::string whole = dir.file("whole.db");
    std::filesystem::copy_file(base, whole);
    ASSERT_EQ(ImportInChild("big", big, whole, dir.file("whole.log"), -1), 0);
    ASSERT_TRUE(HasJob(whole, "big"));
    const auto grown = static_cast<double>(std::filesystem::file_size(whole) - std::filesystem::file_size(base));

    int failed = 0;
    // The disk stays full, or has room again after the first write it
    // refused (as when another program's files go).
    for (bool roomAfter : {false, true})
    {
        for (double share : {0.0, 0.05, 0.2, 0.4, 0.6, 0.8, 0.95})
        {
            const auto left = static_cast<int64_t>(share * grown);
            SCOPED_TRACE("bytes left " + std::to_string(left) + (roomAfter ? ", room after" : ""));
            const std::string database = dir.file("run.db");
            std::filesystem::remove(database);
            std::filesystem::copy_file(base, database);
            const int code = ImportInChild("big", big, database, dir.file("run.log"), left, roomAfter);
            ASSERT_NE(code, -1);
            if (code == 0)
            {
                // Room enough after all: the whole deck is there.
                EXPECT_TRUE(HasJob(database, "big"));
                continue;
            }
            ++failed;
            EXPECT_EQ(StoredNodes(database), baseNodes);
            EXPECT_TRUE(HasJob(database, "base"));
            EXPECT_FALSE(HasJob(database, "big"));

            ASSERT_EQ(ImportInChild("next", GridDeck(2, 900000), database, dir.file("next.log"), -1), 0);
            EXPECT_EQ(StoredNodes(database).size(), 8u);
            EXPECT_TRUE(HasJob(database, "base"));
            EXPECT_TRUE(HasJob(database, "next"));
        }
    }
    EXPECT_GE(failed, 10);
}

} // namespace
