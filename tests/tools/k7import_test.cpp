// The example caller as a program: what it refuses, with which exit code,
// and that a refused run leaves no database behind.
#include "brick_deck.h"
#include "database_reads.h"
#include "support/file_text.h"
#include "support/k7import_run.h"
#include "support/temp_dir.h"

#include "feak7/database_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

TEST(K7importTest, WrongArgumentsShowTheUsage)
{
    TempDir dir;
    K7importRun run = RunK7import(dir, {"only-one"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("usage: k7import DECK DATABASE [LOG]"), std::string::npos);
}

TEST(K7importTest, MalformedDeckIsRefusedBeforeTheDatabaseIsTouched)
{
    TempDir dir;
    std::string deck = dir.write("model.inp", "*NODE\n1, 0, 0, 0\n*ELEMENT\n1, 1\n");
    std::string database = dir.file("model.db");
    K7importRun run = RunK7import(dir, {deck, database});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(deck + ":3: *ELEMENT needs TYPE="), std::string::npos) << run.err;
    // Nothing beside the deck either: the database written ahead while the
    // deck was read is removed with its journal.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string().rfind("model.db", 0), 0u) << entry.path();

    // An existing database is left as it was.
    std::string existing = dir.write("existing.db", "contents");
    run = RunK7import(dir, {deck, existing, dir.file("run.log")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(readFileText(existing), "contents");
    EXPECT_FALSE(std::filesystem::exists(dir.file("run.log")));
}

TEST(K7importTest, MissingDeckIsAnInputError)
{
    TempDir dir;
    K7importRun run = RunK7import(dir, {dir.file("none.inp"), dir.file("model.db")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("cannot open deck"), std::string::npos) << run.err;
}

TEST(K7importTest, MissingDatabaseIsMadeFromTheTemplateAndOtherPathsAreRefused)
{
    TempDir dir;
    std::string deck = std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp";
    std::string database = dir.file("new.db");
    K7importRun run = RunK7import(dir, {deck, database});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(database));

    // The log is named, or it would be written beside the directory.
    run = RunK7import(dir, {deck, dir.path(), dir.file("dir.log")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("not a database file"), std::string::npos) << run.err;
}

TEST(K7importTest, DatabaseThatCannotBeMadeIsRefusedAndLeavesNothing)
{
    TempDir dir;
    std::string deck = std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp";
    std::string database = dir.file("no-such-dir/new.db");
    K7importRun run = RunK7import(dir, {deck, database, dir.file("new.log")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("could not be created"), std::string::npos) << run.err;
    // Said once, when the database is needed, not also while the deck is read.
    const std::string shown = run.out + run.err;
    const size_t said = shown.find("could not be written");
    EXPECT_NE(said, std::string::npos) << shown;
    EXPECT_EQ(shown.find("could not be written", said + 1), std::string::npos) << shown;
    EXPECT_FALSE(std::filesystem::exists(database));
}

TEST(K7importTest, DatabaseNameTooLongForTheImportIsRefused)
{
    TempDir dir;
    std::string deck = std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp";
    K7importRun run = RunK7import(dir, {deck, dir.path() + "/" + std::string(300, 'd')});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("database name"), std::string::npos) << run.err;
}

} // namespace

namespace {

TEST(K7importTest, FailureLinesOfTheImportsLogEndTheRunWithStatusOne)
{
    // The second deck's nodes and elements are in the database already.
    TempDir dir;
    std::string deck = std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp";
    std::string again = dir.write("again.inp", readFileText(deck));
    std::string database = dir.file("model.db");
    ASSERT_EQ(RunK7import(dir, {deck, database, dir.file("first.log")}).exitCode, 0);
    K7importRun run = RunK7import(dir, {again, database, dir.file("second.log")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("k7import: the import reported "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Dupli"), std::string::npos) << run.err;
    // One line of summary.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// A laminate beyond single precision is not stored: the log names it, its
// ERROR line fails the run though nothing else did.
TEST(K7importTest, ALaminateThatCannotBeDefinedFailsTheRunNamingIt)
{
    const std::string plate = readFileText(std::string(F7_SOURCE_DIR) + "/examples/laminate_plate.inp");
    const struct {
        const char* what;
        const char* from;
        const char* to;
    } cases[] = {
        {"a ply 1e20 thick", "0.125, 3, CFRP, 0.\n", "1e20, 3, CFRP, 0.\n"},
        {"a ply angle of 1e300", "0.125, 3, CFRP, 0.\n", "0.125, 3, CFRP, 1e300\n"},
        {"lamina constants of 3e38", "181000., 10300.,", "3e38, 3e38,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string text = plate;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen(c.from), c.to);
        const std::string deck = dir.write("plate.inp", text);
        const std::string log = dir.file("plate.log");
        K7importRun run = RunK7import(dir, {deck, dir.file("plate.db"), log});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("Export of composite material No. 1 failed."), std::string::npos) << run.err;
        EXPECT_NE(readFileText(log).find("Composite material PLATE could not be defined; it is not stored.\n"),
                  std::string::npos);
    }
}

TEST(K7importTest, ALogThatCannotBeWrittenIsRefusedBeforeTheDatabaseIsMade)
{
    TempDir dir;
    std::string deck = std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp";
    std::string database = dir.file("model.db");
    for (const std::string& log : {dir.file("no-such-dir/model.log"), dir.path()})
    {
        K7importRun run = RunK7import(dir, {deck, database, log});
        EXPECT_EQ(run.exitCode, 2) << log;
        EXPECT_NE(run.err.find("the log cannot be written"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(database));
    }
}

// The log must be a file: a device or a pipe is refused before the database
// is made (and a pipe without a reader does not hold the run).
TEST(K7importTest, ALogThatIsNotAFileIsRefusedBeforeTheDatabaseIsMade)
{
    TempDir dir;
    const std::string deck = std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp";
    const std::string database = dir.file("model.db");
    const std::string pipe = dir.file("log.pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& log : {std::string("/dev/null"), pipe})
    {
        K7importRun run = RunK7import(dir, {deck, database, log});
        EXPECT_EQ(run.exitCode, 2) << log;
        EXPECT_EQ(run.err, "k7import: " + log + ": the log must be a file\n");
        EXPECT_FALSE(std::filesystem::exists(database));
    }
}

TEST(K7importTest, ADirectoryOrADeckWithoutNodesAndElementsIsRefused)
{
    TempDir dir;
    std::string database = dir.file("model.db");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir.path(), "is a directory"},
        {dir.write("empty.inp", "*HEADING\nnothing here\n"), "the deck has no nodes and no elements"},
    };
    for (const auto& [deck, message] : cases)
    {
        K7importRun run = RunK7import(dir, {deck, database});
        EXPECT_EQ(run.exitCode, 2) << deck;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(database));
        EXPECT_FALSE(std::filesystem::exists(database + ".log"));
    }
}

} // namespace

namespace {

const std::string kCantilever = std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp";

TEST(K7importSummaryTest, TheSummaryGivesWhatTheDatabaseHoldsReadBack)
{
    TempDir dir;
    std::string database = dir.file("x.db");
    // No variable set: the tool finds what it needs beside itself.
    K7importRun run = RunBuiltToolWithout("k7import", "K7_MESSAGES_DATABASE_NAME", dir, {kCantilever, database});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The template's default_group and the deck's four sets.
    EXPECT_NE(run.out.find("k7import: " + database +
                           " holds 20 nodes, 4 elements, 5 groups, 1 material, 1 property, 2 loads and boundary "
                           "conditions, 0 MPCs, 1 step (log " + database + ".log)\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("the deck named"), std::string::npos) << run.out;
    const K7DatabaseCounts stored = ReadCounts(database);
    EXPECT_EQ(stored.nodes, 20);
    EXPECT_EQ(stored.elements, 4);
    EXPECT_EQ(stored.groups, 5);
    EXPECT_EQ(stored.loadsAndBcs, 2);
    EXPECT_EQ(stored.steps, 1);
}

TEST(K7importSummaryTest, SetsThatBecomeOneGroupAreNamedInTheSummary)
{
    TempDir dir;
    std::string deck = dir.write("sets.inp", "*NODE, NSET=PART\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n"
                                             "*ELEMENT, TYPE=CPS3, ELSET=PART\n1, 1, 2, 3\n"
                                             "*NSET, NSET=CORNER\n1\n*EQUATION\n2\n2, 1, 1., 3, 1, -1.\n");
    std::string database = dir.file("sets.db");
    K7importRun run = RunK7import(dir, {deck, database});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(" holds 3 nodes, 1 element, 3 groups, 0 materials, 0 properties, 0 loads and "
                           "boundary conditions, 1 MPC, 0 steps "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("k7import: the deck named 3 node and element sets, the database gained 2: sets of one "
                           "name (an NSET and an ELSET) are one group"),
              std::string::npos)
        << run.out;
}

TEST(K7importSummaryTest, ALoadOnAnEmptyNodeSetIsNeitherImportedNorCounted)
{
    TempDir dir;
    std::string deck = dir.write("empty.inp", "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n"
                                              "*ELEMENT, TYPE=CPS3, ELSET=PART\n1, 1, 2, 3\n*NSET, NSET=NONE\n"
                                              "*BOUNDARY\nNONE, 1, 2\n1, 1, 2\n*STEP\n*STATIC\n*CLOAD\nNONE, 2, 1.\n"
                                              "*END STEP\n");
    std::string database = dir.file("empty.db"), log = dir.file("empty.log");
    K7importRun run = RunK7import(dir, {deck, database, log});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string logged = readFileText(log);
    EXPECT_NE(logged.find("is blank. This LBC will not be imported."), std::string::npos) << logged;
    // What the log says is not imported the database does not hold.
    EXPECT_EQ(ReadCounts(database).loadsAndBcs, 1);
    EXPECT_NE(run.out.find("the deck named 3 loads and boundary conditions, the database gained 1"), std::string::npos)
        << run.out;
}

TEST(K7importSummaryTest, TheSameDeckAgainIsRefusedAtItsJobAndKeepsTheFirstImport)
{
    TempDir dir;
    std::string database = dir.file("x.db");
    ASSERT_EQ(RunK7import(dir, {kCantilever, database}).exitCode, 0);
    const K7DatabaseCounts first = ReadCounts(database);
    const std::string bytes = readFileText(database);

    // The same deck again: its job name is taken, which would end the
    // import in the library; it is refused before it starts, and the look
    // for the job only reads the file.
    K7importRun run = RunK7import(dir, {kCantilever, database});
    EXPECT_EQ(readFileText(database), bytes) << "the refused run changed the database's bytes";
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "k7import: " + database +
                           " holds the job cantilever already, from a deck of the same file name; the deck is not "
                           "imported\n");
    EXPECT_EQ(run.out.find(" holds "), std::string::npos) << run.out;

    const K7DatabaseCounts after = ReadCounts(database);
    EXPECT_EQ(std::memcmp(&first, &after, sizeof first), 0);
}

// The exit code comes from what the import did, never from the log's words:
// a deck's own names reach the log.
TEST(K7importTest, ADeckWhoseNamesQuoteFailureWordsImportsWithStatusZero)
{
    TempDir dir;
    const std::string deck =
        dir.write("pair.inp", std::string(f7test::kBrickDeck) +
                                  "*SURFACE, NAME=LEFT failed with code 9\nEALL, S1\n*SURFACE, NAME=RIGHT\nEALL, S2\n"
                                  "*CONTACT PAIR, INTERACTION=I\nLEFT failed with code 9, RIGHT\n");
    const std::string log = dir.file("pair.log");
    K7importRun run = RunK7import(dir, {deck, dir.file("pair.db"), log});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string text = readFileText(log);
    // Read without its blanks, as the solver reads the line.
    EXPECT_NE(text.find("LEFTfailedwithcode9"), std::string::npos) << text;
    EXPECT_NE(text.find("Translation Is Completed Successfully."), std::string::npos) << text;
}

// A look for the deck's job that cannot run is no "no such job": the run
// stops before anything of the import is written.
TEST(K7importTest, AJobCheckThatCannotRunStopsTheRunWithStatusOne)
{
    TempDir dir;
    const std::string database = dir.write("model.db", "not a database at all\n");
    const std::string log = dir.file("model.log");
    K7importRun run = RunK7import(dir, {kCantilever, database, log});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(database + ": the database cannot be read to look for the job cantilever"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(readFileText(log), "");
    EXPECT_EQ(readFileText(database), "not a database at all\n");
}

// The engine writes, renames and removes these beside the database: as the
// log they would be deleted or overwritten under the import.
TEST(K7importTest, AFileTheEngineWritesBesideTheDatabaseIsRefusedAsTheLog)
{
    TempDir dir;
    const std::string database = dir.file("j.db");
    for (const std::string suffix : {"-journal", "-wal", "-shm", ".new-20240101", ".new-77-journal"})
    {
        SCOPED_TRACE(suffix);
        K7importRun run = RunK7import(dir, {kCantilever, database, database + suffix});
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("is a file the database engine writes beside " + database), std::string::npos)
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(database));
        EXPECT_FALSE(std::filesystem::exists(database + suffix));
    }
    // A name that only starts like one is a log like any other.
    EXPECT_EQ(RunK7import(dir, {kCantilever, database, database + "-journal.log"}).exitCode, 0);
}

} // namespace
