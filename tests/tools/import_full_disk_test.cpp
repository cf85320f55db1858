// An import into a database that holds a model, onto a disk that fills part
// way through it: at every fill level the failed import leaves the database
// as it was committed (the model's nodes found, only its job), and the next
// import into it works. SQLite ends the transaction itself at some of these
// failures, and the room its journal held is free again after it; nothing
// written after that may be committed on its own.
#include "deck_reader/deck.h"
#include "deck_reader/reader_model.h"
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

// A square grid of side x side nodes and its shells, ids after first.
std::string GridDeck(int side, int first)
{
    std::string deck = "*NODE\n";
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            deck += std::to_string(first + j * side + i + 1) + ", " + std::to_string(i) + ".0, " +
                    std::to_string(j) + ".0, 0.0\n";
    deck += "*ELEMENT, TYPE=S4, ELSET=GRID\n";
    int element = first;
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i)
        {
            const int a = first + j * side + i + 1;
            deck += std::to_string(++element) + ", " + std::to_string(a) + ", " + std::to_string(a + 1) + ", " +
                    std::to_string(a + side + 1) + ", " + std::to_string(a + side) + "\n";
        }
    return deck;
}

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

std::vector<int32_t> StoredNodes(const std::string& path)
{
    std::vector<int32_t> ids;
    DbInitProductIdentity();
    EXPECT_EQ(DbOpenDatabase(path.c_str()), 0) << path;
    if (DbIsOpen() == 0)
        return ids;
    DbNodeIterator walk;
    EXPECT_EQ(mDbInitNodes(&walk), 0);
    while (DbNodeRecord* node = mDbNextNode(&walk))
        ids.push_back(node->id);
    EXPECT_EQ(DbCloseDatabase(), 0);
    return ids;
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
