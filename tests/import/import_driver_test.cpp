// The import driver: its log lines and their order, the analysis-type
// alignment, and the failures that end the process.
#include "import/fake_import_db.h"
#include "import/fake_load_items.h"
#include "import/fake_reader_model.h"
#include "import/import_test_log.h"

#include "feak7/import_entry.h"
#include "import/export_log.h"
#include "utilities/sys/terminate.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The product fields come from the same identity calls the program offers, not from literals, so
// the expected text follows the build's own name and version. std::to_string prints the production
// flag as a number, and the text ends with a blank line, so what a test appends starts on a fresh
// line.
std::string OpeningLines(const std::string& name)
{
    // The failed-open test runs its import only in the death test's child process, so the parent
    // has to set the identity up itself before it reads the fields below.
    DbInitProductIdentity();
    return "\nOpening Corvala database...\nDatabase            ='" + name +
           "'\nProduct             = " + DbGetProductName() +
           "\nVersion             = " + DbGetProductVersion() +
           "\nTerse Version       = " + DbGetTerseVersion() +
           "\nIs Production Code? = " + std::to_string(DbIsProductionCode()) + "\n\n";
}

// Adjacent literals join into one string that is compared byte for byte. Some Total lines end in a
// space before the newline, as for nodes and elements, and others do not, as for groups and
// materials; spacing, spelling and family order all have to stay exactly as the log writes them.
const char* const kEmptyExport =
    "Total 0 Check.\n"
    "Total 0 Coordinate Frame(s) To Be Exported.\n"
    "Export of CoordinateFrames Complete.\n"
    "Total 0 Node(s) To Be Exported. \n"
    "Export of Nodes Complete.\n"
    "Total 0 Element(s) To Be Exported. \n"
    "Export of Elements Complete.\n"
    "Total 0 Spline Curves(s) To Be Exported.\n"
    "Export of Spline Curves Complete.\n"
    "Total 0 Nurb Surface(s) To Be Exported. \n"
    "Export of Nurb Surfaces Complete.\n"
    "Total 0 Group(s) To Be Exported.\n"
    "Export of Groups Complete.\n"
    "Total 0 Field(s) To Be Exported. \n"
    "Export of Tabular Fields Complete.\n"
    "Total 0 Material(s) To Be Exported.\n"
    "Export of Materials Complete.\n"
    "Total 0 Composite Material(s) To Be Exported.\n"
    "Export of Composite Materials Complete.\n"
    "Total 0 Propertie(s) To Be Exported. \n"
    "Export of Properties Complete.\n"
    "Total 0 LBC(s) To Be Exported. \n"
    "Export of Loads And Boundary Condtions Complete.\n"
    "Total 0 MPC(s) To Be Exported.\n"
    "Export of MPCs Complete.\n"
    "Total 0 Loadcase(s) To Be Exported. \n"
    "Export of Loadcases Complete.\n"
    "Total 0 Job(s) To Be Exported. \n"
    "Export of Jobs Complete.\n"
    "Total 0 Loadstep(s) To Be Exported. \n"
    "Export of Load Step Complete.\n";

// For runs that must succeed: a fresh target reads the source and has to return 0. The check is
// not fatal, so the caller still goes on to compare the log. Tests that expect a failure call
// ReadFromFeaModel themselves.
void Import(fake::Model& source, TestLog& out)
{
    CFMFeaModel target;
    EXPECT_EQ(target.ReadFromFeaModel(&source, out.log), 0u);
}

TEST(ImportDriverTest, EmptyModelWritesEveryFamilyInOrderAndCompletes)
{
    FakeImportDb db;
    fake::Model source;
    TestLog out;
    Import(source, out);
    // The whole log is compared, not searched, so one extra, missing or moved line anywhere fails
    // the test.
    EXPECT_EQ(out.text(), OpeningLines("model.db") +
                              "Database model.db Is Opened Successfully.\n"
                              "\n"
                              "Analysis Type From The Deck      == Structural\n"
                              "Analysis Type From The Data Base == Structural\n"
                              "\n" +
                              kEmptyExport +
                              "\n"
                              "Database model.db Is Populated.\n"
                              "Database model.db Is Successfully Closed.\n"
                              "\n"
                              "\n"
                              "Translation Is Completed Successfully.\n");
    // Equality with a one-element list also proves that the database was opened exactly once,
    // under the source's name.
    EXPECT_EQ(db.openedNames, std::vector<std::string>{"model.db"});
    // Close has to be the last recorded call, so nothing may touch the database after it.
    EXPECT_EQ(db.calls.back(), "close");
    EXPECT_TRUE(db.typeSwitches.empty());
}

// Both imports use one entry object and one log path; the second must add its text after the first
// one's instead of starting the file again.
TEST(ImportDriverTest, ImportThroughTheEntryObjectAppendsToTheLog)
{
    FakeImportDb db;
    fake::Model source;
    TempDir dir;
    std::string log = dir.file("entry.log");
    CK7fea entry;
    IFMFeaModel* model = nullptr;
    ASSERT_EQ(entry.CreateObject(&model), 0);
    EXPECT_EQ(entry.ReadFeaModel(&source, log.data()), 0);
    EXPECT_EQ(entry.ReadFeaModel(&source, log.data()), 0);
    std::string text = readFileText(log);
    std::string last = "Translation Is Completed Successfully.\n";
    // Finding the closing line twice proves that the first import's text survived the second. The
    // search restarts at first + 1, so it cannot find the same place again.
    size_t first = text.find(last);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find(last, first + 1), std::string::npos);
    // The log also has to end with that line, so the second import wrote nothing after its closing
    // line.
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST(ImportDriverTest, CountsOfLoadCasesAndLoadStepsShowInTheirLines)
{
    FakeImportDb db;
    fake::Model source;
    // This one count appears in two places, the Check line and the Loadcase line, while the
    // subcases appear as load steps.
    source.counts.loadCases = 3;
    source.counts.subcases = 2;
    TestLog out;
    Import(source, out);
    EXPECT_TRUE(out.has("Total 3 Check."));
    // The trailing space belongs to the expected text: has() compares whole lines, so without it
    // this line would not be found.
    EXPECT_TRUE(out.has("Total 3 Loadcase(s) To Be Exported. "));
    EXPECT_TRUE(out.has("Total 2 Loadstep(s) To Be Exported. "));
}

// Each case sets the type the deck names and the type the database holds. Any difference, even
// only in case, must switch the database to the deck's type and announce it in the log; equal
// types must leave both alone.
TEST(ImportDriverTest, DifferentAnalysisTypeSwitchesTheDatabaseCaseSensitively)
{
    struct Case
    {
        const char* deck;
        const char* database;
        bool switched;
    };
    // The second case differs only in its first letter, which is enough to count as another type.
    for (Case c : {Case{"Structural", "Structural", false}, Case{"structural", "Structural", true},
                   Case{"Thermal", "Structural", true}})
    {
        SCOPED_TRACE(c.deck);
        // A new database for each case, so that typeSwitches starts empty and its size counts this
        // case's switches alone.
        FakeImportDb db;
        db.analysisType = c.database;
        fake::Model source;
        source.analysisType = c.deck;
        TestLog out;
        Import(source, out);
        // The block is framed above and below by a line of exactly 69 stars.
        std::string stars(69, '*');
        // The expected block runs on to the Check line, which fixes its place as well: the switch
        // is announced directly before the export starts.
        std::string block = stars + "\nINFO: The Corvala Database is of " + c.database +
                            " Analysis Type.\nINFO: But the Input Deck is for " + c.deck +
                            " Analysis Type.\nINFO: Hence Switching the Corvala Database to " +
                            c.deck + " Analysis Type.\n" + stars + "\n\nTotal 0 Check.\n";
        // One condition serves both outcomes: the block is found exactly when the case says the
        // type was switched.
        EXPECT_EQ(out.text().find(block) != std::string::npos, c.switched);
        // The star line is looked for by itself as well, so that a case without a switch cannot
        // pass with a block that is merely worded differently.
        EXPECT_EQ(out.text().find(stars) != std::string::npos, c.switched);
        if (c.switched)
        {
            // Fatal, because the two checks below index the first entry.
            ASSERT_EQ(db.typeSwitches.size(), 1u);
            EXPECT_EQ(db.typeSwitches[0].first, "CODE_A");
            // The deck's spelling is handed on unchanged: "structural" stays in lower case.
            EXPECT_EQ(db.typeSwitches[0].second, c.deck);
        }
        else
            EXPECT_TRUE(db.typeSwitches.empty());
    }
}

TEST(ImportDriverTest, DatabaseWithoutDefaultTypeTakesTheDecksType)
{
    FakeImportDb db;
    db.analysisType = "";
    fake::Model source;
    TestLog out;
    Import(source, out);
    // With no type to print, the line stops after the space that follows the equals signs, and
    // has() needs that space.
    EXPECT_TRUE(out.has("Analysis Type From The Data Base == "));
    EXPECT_TRUE(out.has("INFO: Hence Switching the Corvala Database to Structural Analysis Type."));
    // The switch must reach the database itself, not only the log.
    EXPECT_EQ(db.analysisType, "Structural");
}

// A close that did not commit lost the import: the translation failed.
TEST(ImportDriverTest, FailedCloseIsLoggedAndTheTranslationFails)
{
    FakeImportDb db;
    // The import itself runs normally here; only the close reports a status other than 0, and that
    // alone has to turn the result into a failure.
    db.closeStatus = 13000083;
    fake::Model source;
    TestLog out;
    CFMFeaModel target;
    EXPECT_NE(target.ReadFromFeaModel(&source, out.log), 0u);
    std::vector<std::string> lines = out.lines();
    // Guards the iterator arithmetic below: with fewer than five lines, lines.end() - 5 would
    // point before the start of the vector.
    ASSERT_GE(lines.size(), 5u);
    // The tail must carry the close's status as a number, then the empty line that separates it
    // from the verdict. The final newline adds no empty element, because getline does not return a
    // line after it.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
              (std::vector<std::string>{"ERROR - CFMFeaModel::ReadFromFeaModel() - : ",
                                        "Database model.db Is Not Successfully Closed.",
                                        "status = DbCloseDatabase() = 13000083", "",
                                        "Translation Failed: the database was not saved."}));
    // The search uses only a part of the success line, so it also catches a line with other words
    // around it.
    EXPECT_EQ(out.text().find("Completed Successfully"), std::string::npos);
}

// An export that stops (a throwing reader) is logged, the database is
// closed with what was written, and the translation fails.
TEST(ImportDriverTest, AnExportThatStopsIsLoggedAndTheTranslationFails)
{
    struct ThrowingModel : fake::Model
    {
        // The exception leaves from the node count, so it reaches the import through an ordinary
        // reader call and not through the database.
        unsigned int GetNumNodes(int*) override { throw std::runtime_error("reader failed"); }
    };
    const struct {
        const char* what;
        bool throwingReader;
        std::string why;
    } cases[] = {{"a throwing reader", true, "reader failed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeImportDb db;
        db.nodeBatchThrows = !c.throwingReader;
        ThrowingModel throwing;
        fake::Model plain;
        plain.AddNode(1, {1, 2, 3});
        TestLog out;
        CFMFeaModel target;
        EXPECT_NE(target.ReadFromFeaModel(c.throwingReader ? &throwing : &plain, out.log), 0u);
        std::string text = out.text();
        // The block is searched as one piece, so its order is checked too: first the exception's
        // own text under the Export heading, then the caller's error, then the close, and the
        // verdict last. The close has to succeed although the export did not.
        EXPECT_NE(text.find("ERROR - CFMFeaModel::Export() - : \n" + c.why +
                            "\n"
                            "ERROR - CFMFeaModel::ReadFromFeaModel() - : \n"
                            "in calling Export().\n"
                            "Database model.db Is Successfully Closed.\n"
                            "\n"
                            "\n"
                            "Translation Failed: the export did not complete.\n"),
                  std::string::npos)
            << text;
        // Streaming the log into the check shows the full text when the case fails.
        EXPECT_EQ(text.find("Completed Successfully"), std::string::npos) << text;
        // The close must happen even after the exception, with no later database call.
        EXPECT_EQ(db.calls.back(), "close");
    }
}

// Every item of the spline-curve, NURBS-surface and composite families goes
// to its exporter: items without points, a net or plies fail in their
// exporters' own lines, and no family says it was not exported.
TEST(ImportDriverTest, GeometryAndCompositeItemsEachGoToTheirExporter)
{
    FakeImportDb db;
    // Adds laminates to a load model, which has lists for curves and surfaces but is given its
    // composites here. The count and the enumeration both read the same vector, so they cannot
    // disagree.
    struct GeometryModel : fake::LoadModel
    {
        // Borrowed pointers: the laminates live on the test's stack and have to outlive the
        // import.
        std::vector<IFMLamPlySeq*> laminates;
        unsigned int GetNumCompositeMats(int* n) override
        {
            *n = static_cast<int>(laminates.size());
            return 0;
        }
        // Fills one slot for each laminate, so the caller's array needs room for at least the
        // number that GetNumCompositeMats gave.
        unsigned int EnumCompositeMats(IFMLamPlySeq** out) override
        {
            for (size_t i = 0; i < laminates.size(); ++i)
                out[i] = laminates[i];
            return 0;
        }
    } source;
    // Two curves make the error line appear twice, which shows that the family goes on after its
    // first failing item.
    fake::Curve first(1, 0), second(2, 0);
    fake::Surface surface(3, 0);
    CFMLamPlySeq laminate;
    source.curves = {&first, &second};
    source.surfaces = {&surface};
    source.laminates = {&laminate};
    TestLog out;
    // Import expects 0: items that fail one by one are logged, but they do not fail the
    // translation.
    Import(source, out);
    const std::string text = out.text();
    // Each block reaches from a family's Total line to its Complete line without a gap, so an
    // additional line or a lost error between them breaks the match.
    for (const char* block :
         {"Total 2 Spline Curves(s) To Be Exported.\n"
          "Error in creating Spline Curve\n"
          "Error in creating Spline Curve\n"
          "Export of Spline Curves Complete.\n",
          "Total 1 Nurb Surface(s) To Be Exported. \n"
          "Error in creating the Closed Surfaces. \n"
          "Export of Nurb Surfaces Complete.\n",
          // A laminate without plies is defined and fails.
          "Total 1 Composite Material(s) To Be Exported.\n"
          "Composite material  could not be defined; it is not stored.\n"
          "ERROR - CFMFeaModel::Export() - : Export of composite material No. 1 failed.\n"
          "Export of Composite Materials Complete.\n"})
        EXPECT_NE(text.find(block), std::string::npos) << block;
    EXPECT_EQ(text.find("not exported"), std::string::npos);
}

using ImportDriverDeathTest = testing::Test;

// Neither the code nor the context pointer is used. The answer goes to stderr, because that is the
// stream of the child process that EXPECT_EXIT matches.
void SayWhyItEnded(int, void*)
{
    std::fprintf(stderr, "ended for memory: %d\n", ImportEndedForMemory() ? 1 : 0);
}

// Memory that runs out, thrown or as a database call's status, ends the
// import there: nothing after it is tried on a database that lacks what
// came before, nothing of it is committed (the database is not closed),
// and the host's hook hears why.
TEST(ImportDriverDeathTest, MemoryThatRunsOutEndsTheImportUncommitted)
{
    // Each row sets just one of the three triggers: an exception from the node batch, a status
    // from the node call or a status from the element call. All four rows must end the same way.
    const struct {
        const char* what;
        bool nodeBatchThrows;
        int32_t nodeStatus;
        int32_t elementStatus;
    } cases[] = {{"thrown", true, 0, 0},
                 {"the record store's status", false, 13000211, 0},
                 {"a status", false, 13000210, 0},
                 {"the engine's status for an element", false, 0, 23}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made outside the EXPECT_EXIT statement, which only the child process runs; the parent
        // can then read what the child wrote to the same file.
        TestLog out;
        // The process must exit with code 1. The pattern is anchored at both ends, so the hook's
        // line has to be the only output on stderr, and its 1 says that memory was the reason.
        EXPECT_EXIT(
            {
                FakeImportDb db;
                db.nodeBatchThrows = c.nodeBatchThrows;
                db.nodeStatus = c.nodeStatus;
                db.elementStatus = c.elementStatus;
                db.reportClose = true;
                fake::Model source;
                for (int id = 1; id <= 8; ++id)
                    source.AddNode(id, {double(id), 0, 0});
                source.AddElement(1, 8, {1, 2, 3, 4, 5, 6, 7, 8});
                utlsetterminatehook(SayWhyItEnded, nullptr);
                CFMFeaModel target;
                target.ReadFromFeaModel(&source, out.log);
            },
            testing::ExitedWithCode(1), "^ended for memory: 1\n$");
        const std::string text = out.text();
        EXPECT_NE(text.find("ERROR - CFMFeaModel::ReadFromFeaModel() - : \n"
                            "Memory runs out: the import ends, and nothing of it is committed.\n"),
                  std::string::npos)
            << text;
        // With eight nodes and one element, the run ends among the nodes in three rows and at the
        // element in the last, so the elements' closing line may not appear in any of them.
        EXPECT_EQ(text.find("Export of Elements Complete"), std::string::npos) << text;
        // This one word is in the lines for a successful and for a failed close, so the check
        // rules out both.
        EXPECT_EQ(text.find("Closed"), std::string::npos) << text;
    }
}

// The open happens before any export, so a failure there ends the process instead of returning a
// status. Test suites whose names end in DeathTest are run by GoogleTest before the others.
TEST(ImportDriverDeathTest, FailedOpenLogsItsLinesAndEndsWithExitCode1)
{
    TestLog out;
    EXPECT_EXIT(
        {
            FakeImportDb db;
            db.openStatus = 13000232;
            fake::Model source;
            source.name = "/no/such/model.db";
            CFMFeaModel target;
            target.ReadFromFeaModel(&source, out.log);
        },
        testing::ExitedWithCode(1), "");
    // Equality also shows what must not follow: after the status line there is no close, no
    // analysis type and no verdict on the translation.
    EXPECT_EQ(out.text(), OpeningLines("/no/such/model.db") +
                              "ERROR - CFMFeaModel::ReadFromFeaModel() - : \n"
                              "Cannot open database /no/such/model.db\n"
                              "status = DbOpenDatabase() = 13000232\n");
}

// A reader may report a negative count. It must be replaced by 0 before it sizes an array or a
// batch, and each replacement leaves its own line in the log.
TEST(ImportDriverTest, NegativeCountsSizeNothingAndAreLogged)
{
    FakeImportDb db;
    fake::Model source;
    source.counts.materials = -3;
    source.counts.mpcs = -1;
    // The node count is set through a pointer, unlike the other two, so this variable has to live
    // until the import is over.
    int nodes = -2;
    source.counts.nodes = &nodes;
    TestLog out;
    // Import expects 0, so a negative count is reported without failing the translation.
    Import(source, out);
    EXPECT_TRUE(out.has("Count of Materials = -3 is negative; taken as 0."));
    EXPECT_TRUE(out.has("Count of MPCs = -1 is negative; taken as 0."));
    EXPECT_TRUE(out.has("Count of Nodes = -2 is negative; taken as 0."));
    // The Total line shows the corrected number: -3 has become 0.
    EXPECT_TRUE(out.has("Total 0 Material(s) To Be Exported."));
    EXPECT_TRUE(out.has("Total 0 Node(s) To Be Exported. "));
    // The corrected count must reach the database call too, where -2 would otherwise be the size
    // of the node batch.
    EXPECT_EQ(db.lastBatchCount, 0);
    EXPECT_TRUE(out.has("Translation Is Completed Successfully."));
}

TEST(ImportDriverTest, FailingItemsAreNumberedAndTheFamilyGoesOn)
{
    FakeImportDb db;
    fake::Model source;
    source.AddFrame(1, 1);
    source.AddFrame(2, 1);
    source.AddFrame(3, 1);
    // The reader hands no object for the second frame.
    struct HoleModel : fake::Model
    {
        unsigned int EnumCoordinateFrames(IFMCoordinateFrame** out) override
        {
            // The base class fills all three slots first; clearing index 1 afterwards loses the
            // second frame and leaves the first and third.
            fake::Model::EnumCoordinateFrames(out);
            out[1] = nullptr;
            return 0;
        }
    } holed;
    // The frames were added to a plain model and are moved over, so that the overridden
    // enumeration hands them out.
    holed.frames = std::move(source.frames);
    holed.counts.materials = 2;    // enumerates nothing
    TestLog out;
    CFMFeaModel target;
    target.ReadFromFeaModel(&holed, out.log);
    // The number in the message is the position counted from 1, so the empty slot at index 1 is
    // reported as # 2.
    EXPECT_TRUE(out.has("ERROR - CFMFeaModel::Export() - : Export of Coordinate Frame # 2 Failed."));
    EXPECT_FALSE(out.has("ERROR - CFMFeaModel::Export() - : Export of Coordinate Frame # 1 Failed."));
    ASSERT_EQ(db.frames.size(), 2u);
    // The third frame is stored second, which proves that the loop went on past the hole.
    EXPECT_EQ(db.frames[1].id, 3);
    // The count promises two materials but none is handed over, so both slots fail, numbered 1 and
    // 2, and the family still writes its Complete line.
    EXPECT_TRUE(out.has("ERROR - CFMFeaModel::Export() - : Export of material No. 1 failed."));
    EXPECT_TRUE(out.has("ERROR - CFMFeaModel::Export() - : Export of material No. 2 failed."));
    EXPECT_TRUE(out.has("Export of Materials Complete."));
}

} // namespace
