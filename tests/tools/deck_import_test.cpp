// Small decks of forms the keyword-format solvers accept, imported by the
// example caller: each lands in the database with its nodes and elements,
// its materials, temperatures and steps, and the log says what the reader
// left out before the import's own lines.
#include "brick_deck.h"
#include "database_reads.h"
#include "load_case_rows.h"
#include "support/file_text.h"
#include "support/k7import_run.h"
#include "support/temp_dir.h"
#include "sweep/deck_writer.h"

#include "db/fa/ep/elem_props.h"
#include "db/fa/ep/phys_prop_region.h"
#include "db/fa/field/field_lookup.h"
#include "db/fa/lbc/app_region_query.h"
#include "db/fa/lbc/lbc.h"
#include "db/fa/lc/jobs_steps.h"
#include "db/fa/mp/material.h"
#include "db/fa/mp/material_prop_values.h"
#include "db/fem/element_table.h"
#include "db/fem/mpc_tables.h"
#include "db/fem/node_queries.h"
#include "db/fem/node_table.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "db/graphics/groups.h"
#include "db/pref/analysis_codes.h"
#include "db/util/database_session.h"
#include "femeval/vector_frames.h"
#include "platform/schema/tables.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// The tests lean on the exact text of this deck. Some search it for its *MATERIAL lines, its
// *SOLID SECTION card or the line of node 8 and replace them, others append cards and expect
// warnings at fixed deck lines, and many rely on its eight nodes, its element 1 and its sets NALL
// and EALL.
const char* const kBrick = f7test::kBrickDeck;

// One import of a deck into a new database, opened for reading afterwards.
class DeckImport
{
public:
    // All the work is done here: the deck is written, the importer is run on it, its log is read
    // and the database is opened. Nothing is thrown or asserted on failure, so a test has to check
    // ok() before it reads the database.
    explicit DeckImport(const std::string& text)
    {
        deck_ = dir_.write("model.inp", text);
        database_ = dir_.file("model.db");
        log_ = dir_.file("model.log");
        run_ = RunK7import(dir_, {deck_, database_, log_});
        logText_ = readFileText(log_);
        // This comes before DbOpenDatabase here and in the tests that open a database themselves;
        // keep that order.
        DbInitProductIdentity();
        // The open is tried only after exit code 0. After a failed import ok() is false and this
        // object has opened no database, while run() and log() can still be read for the reason.
        opened_ = run_.exitCode == 0 && DbOpenDatabase(database_.c_str()) == 0;
    }
    ~DeckImport()
    {
        // A test may have closed the database already, so this asks first. It closes whichever
        // database is open at that moment, not necessarily the one this object opened, so two
        // imports must not have their databases open at the same time.
        if (DbIsOpen())
            DbCloseDatabase();
    }

    bool ok() const { return opened_; }
    const std::string& deck() const { return deck_; }
    const K7importRun& run() const { return run_; }
    const std::string& log() const { return logText_; }

private:
    // Being the first member, the directory is destroyed last, and the destructor's body runs
    // before any member goes. The database is therefore closed before the directory that holds it
    // is given up.
    TempDir dir_;
    std::string deck_, database_, log_;
    K7importRun run_;
    std::string logText_;
    bool opened_ = false;
};

size_t NodeCount()
{
    size_t nodes = 0;
    DbNodeIterator walk;
    // A walk that cannot be started leaves the count at 0, which the tests see as a wrong count
    // because their decks have at least one node.
    if (mDbInitNodes(&walk) == 0)
        while (mDbNextNode(&walk))
            ++nodes;
    return nodes;
}

int32_t ElementCount()
{
    // The return code is not looked at. The start value of -1 equals no expected count, so a call
    // that sets nothing shows up as a mismatch.
    int32_t elements = -1;
    mDbGetElementCount(&elements);
    return elements;
}

// The type of the first load or boundary condition of the open database,
// -1 when it cannot be read.
int32_t FirstLbcType()
{
    int32_t lbcId = 0;
    // Only one id is asked for, so with several loads in the database this answers for the first
    // one alone.
    if (DbGetLbcIds(1, &lbcId) != 0)
        return -1;
    char lbcName[kDbLbcNameLength + 1] = {};
    int32_t category = 0, type = 0, dims[3] = {}, dynamic = 0, frame = 0, allFem[3] = {}, couple = 0,
            order = 0, equiv = 0, modAcid = 0;
    float scale = 0;
    // The call fills all of its outputs at once. The variables other than type are there only
    // because it needs somewhere to write them.
    if (DbGetLbc_New(lbcId, lbcName, &category, &type, dims, &dynamic, &frame, &scale, allFem, &couple, &order,
                     &equiv, &modAcid) != 0)
        return -1;
    return type;
}

struct FormDeck
{
    // Used as the trace text, so that a failed count names the deck it belongs to.
    const char* what;
    std::string text;
    // The counts expected in the database after the import. They are written by hand from the
    // text, so a changed deck needs its counts changed with it.
    size_t nodes;
    int32_t elements;
};

// Valid constructs of the keyword solvers that the reader maps to what the
// import carries, one small deck each.
const std::string kShells = "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n";
// The texts are built from kShells, which has to stay above: objects at namespace scope in one
// source file are initialized in the order of their definitions. New decks belong at the end,
// because the constants below pick some of them by position.
const std::vector<FormDeck> kConstructDecks = {
    {"springs, dashpots, masses, gaps and couplings",
     "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 2, 0, 0\n"
     "*ELEMENT, TYPE=SPRING1, ELSET=S1\n1, 1\n*ELEMENT, TYPE=SPRINGA, ELSET=SA\n2, 1, 2\n"
     "*ELEMENT, TYPE=DASHPOTA, ELSET=DA\n3, 2, 3\n*ELEMENT, TYPE=MASS, ELSET=M\n4, 3\n"
     "*ELEMENT, TYPE=GAPUNI, ELSET=G\n5, 1, 3\n*ELEMENT, TYPE=DCOUP3D, ELSET=C\n6, 2\n"
     "*SPRING, ELSET=SA\n\n1000.\n*DASHPOT, ELSET=DA\n\n10.\n*MASS, ELSET=M\n2.5\n"
     "*GAP, ELSET=G\n0.1, 1., 0., 0.\n",
     3, 6},
    {"membranes and three-node shells written US3",
     kShells + "*ELEMENT, TYPE=M3D4, ELSET=MEM\n1, 1, 2, 3, 4\n*ELEMENT, TYPE=US3, ELSET=SH\n2, 1, 2, 3\n"
               "*MATERIAL, NAME=M\n*ELASTIC\n1e5, 0.3\n*MEMBRANE SECTION, ELSET=MEM, MATERIAL=M\n0.5\n"
               "*SHELL SECTION, ELSET=SH, MATERIAL=M\n1.\n",
     4, 2},
    {"network and fluid elements",
     "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n"
     "8, 0, 1, 1\n9, 2, 0, 0\n*ELEMENT, TYPE=D, ELSET=PIPE\n1, 2, 9, 3\n"
     "*ELEMENT, TYPE=F3D8, ELSET=FLUID\n2, 1, 2, 3, 4, 5, 6, 7, 8\n"
     "*MATERIAL, NAME=WATER\n*DENSITY\n1e-9\n*FLUID SECTION, ELSET=PIPE, MATERIAL=WATER, TYPE=PIPE\n1e-4\n"
     "*BOUNDARY\n2, 0, 0, 300.\n",
     9, 2},
    {"trusses with a solid section and their area",
     "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 2, 0, 0\n*ELEMENT, TYPE=T3D2, ELSET=BARS\n1, 1, 2\n2, 2, 3\n"
     "*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n*SOLID SECTION, ELSET=BARS, MATERIAL=STEEL\n0.01\n",
     3, 2},
    {"a section naming a material defined later in another case",
     std::string(kBrick).replace(std::string(kBrick).find("*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n"),
                                 std::string("*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n").size(), "") +
         "*MATERIAL, NAME=steel\n*ELASTIC\n210000., 0.3\n",
     8, 1},
    {"a node-based surface in a contact pair",
     std::string(kBrick) + "*NSET, NSET=TOP\n5, 6, 7, 8\n*SURFACE, NAME=TOPNODES, TYPE=NODE\nTOP\n1\n"
                           "*SURFACE, NAME=BOTTOM\nEALL, S1\n*CONTACT PAIR, INTERACTION=I\nTOPNODES, BOTTOM\n",
     8, 1},
    {"ply orientation names",
     kShells + "*ELEMENT, TYPE=S4, ELSET=PLATE\n1, 1, 2, 3, 4\n*ORIENTATION, NAME=DIAG\n1., 1., 0., -1., 1., 0.\n"
               "*MATERIAL, NAME=PLY\n*ELASTIC, TYPE=LAMINA\n140000., 10000., 0.3, 5000., 5000., 3500.\n"
               "*SHELL SECTION, ELSET=PLATE, COMPOSITE\n0.1, 3, PLY, DIAG\n0.1, 3, PLY, 90.\n",
     4, 1},
    {"a node line with an empty field before the coordinates end",
     "*NODE\n21, 0.75, 1.0, ,0.0\n22, 1., 1., 0.\n*ELEMENT, TYPE=T3D2\n1, 21, 22\n", 2, 1},
    {"a temperature on degree of freedom 0",
     std::string(kBrick) + "*STEP\n*HEAT TRANSFER\n1., 1.\n*BOUNDARY\nNALL, 0, 0, 300.\n*END STEP\n", 8, 1},
    {"a node set that lists a node not defined",
     std::string(kBrick) + "*NSET, NSET=SOME\n1, 2, 99\n*BOUNDARY\nSOME, 1, 3\n", 8, 1},
};
// Positions in kConstructDecks, counted from 0. A deck inserted or moved before one of these makes
// a later check read the wrong database, so the numbers have to move with it.
constexpr size_t kNodeSurfaceDeck = 5;
constexpr size_t kEmptyFieldDeck = 7;
constexpr size_t kTemperatureDeck = 8;
constexpr size_t kUndefinedNodeDeck = 9;

TEST(DeckImportTest, ValidConstructsOfTheSolversImportWithTheCountsOfTheDeck)
{
    // The first pass checks only the counts of each deck. The blocks after it import four of the
    // decks again to look at details, each in a scope of its own so that its database is closed
    // before the next is opened.
    for (const FormDeck& d : kConstructDecks)
    {
        SCOPED_TRACE(d.what);
        DeckImport import(d.text);
        // The assertion leaves the whole test, not just this round, so the decks after a failed
        // one are not tried.
        ASSERT_TRUE(import.ok()) << import.run().err;
        EXPECT_EQ(NodeCount(), d.nodes);
        EXPECT_EQ(ElementCount(), d.elements);
    }
    {
        // x, y and an empty z, which is 0; the field after z is not read.
        DeckImport empty(kConstructDecks[kEmptyFieldDeck].text);
        ASSERT_TRUE(empty.ok());
        DbNodeRecord* node = nullptr;
        ASSERT_EQ(mDbGetNode(21, &node), 0);
        // 0.75 and 1.0 are exact in single precision, so the coordinates can be compared without a
        // tolerance.
        EXPECT_EQ(node->x, 0.75f);
        EXPECT_EQ(node->y, 1.0f);
        EXPECT_EQ(node->z, 0.0f);
    }
    {
        // The surface's nodes are a group; the pair is not carried.
        DeckImport surface(kConstructDecks[kNodeSurfaceDeck].text);
        ASSERT_TRUE(surface.ok());
        int32_t group = 0;
        ASSERT_EQ(DbFGetGroupIdFromName("TOPNODES", &group), 0);
        // Node 1 is listed on the surface by its number, and nodes 5 to 8 come in through the set
        // TOP. Together they show that both ways of naming nodes are followed.
        for (int32_t id : {1, 5, 6, 7, 8})
        {
            const int32_t entity[3] = {123, id, 1};
            // Membership is tested by trying to add the node: 13000004 is the answer for a node
            // that is already in the group. A successful add would mean the node was missing, and
            // it fails the check.
            EXPECT_EQ(DbAddNodeToGroup(entity, group), 13000004) << id;
        }
        int32_t lbcs = -1;
        ASSERT_EQ(DbCountLbcs(&lbcs), 0);
        // The deck has no load or boundary condition, so a count above 0 could only come from the
        // contact pair. The pair appears as a warning on the error stream instead.
        EXPECT_EQ(lbcs, 0);
        EXPECT_NE(surface.run().err.find("*CONTACT PAIR with a node-based surface"), std::string::npos);
    }
    {
        DeckImport temperature(kConstructDecks[kTemperatureDeck].text);
        ASSERT_TRUE(temperature.ok());
        EXPECT_EQ(FirstLbcType(), 15);  // fixed temperature
    }
    {
        DeckImport undefined(kConstructDecks[kUndefinedNodeDeck].text);
        ASSERT_TRUE(undefined.ok());
        // Of the nodes 1, 2 and 99 that SOME lists, the brick has only the first two. The missing
        // one is a warning and not an error: the import still ends with exit code 0.
        EXPECT_NE(undefined.run().err.find("*NSET SOME lists nodes that are not defined (the first 99)"),
                  std::string::npos)
            << undefined.run().err;
    }
}

TEST(DeckImportTest, DecksOfTheFormsTheSolversAcceptImportWithAllTheirNodesAndElements)
{
    // The blocks after the loop use decks[0] and decks[2], so the order of this list matters
    // there.
    const std::vector<FormDeck> decks = {
        {"empty fields and trailing commas",
         "*NODE\n1, 5., ,7.\n2, 1., 0., 0.,\n3, 1., 1., 0.\n4, 0., 1., 0.\n"
         "*ELEMENT, TYPE=S4, ELSET=P\n1, 1, 2, 3, 4,\n*MATERIAL, NAME=M\n*ELASTIC\n1e5, 0.3,\n"
         "*SHELL SECTION, ELSET=P, MATERIAL=M\n1.,\n*BOUNDARY\n2, 1, ,\n",
         4, 1},
        {"a node with only an id", "*NODE\n1\n2, 1.\n3, 1., 1.\n*ELEMENT, TYPE=CPS3\n1, 1, 2, 3\n", 3, 1},
        {"a generated set over gaps in the numbering",
         "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n5, 2, 0, 0\n6, 3, 0, 0\n8, 4, 0, 0\n10, 5, 0, 0\n"
         "*ELEMENT, TYPE=T3D2\n1, 1, 2\n*NSET, NSET=G, GENERATE\n1, 10\n",
         6, 1},
        {"an empty surface", std::string(kBrick) + "*SURFACE, NAME=S\n", 8, 1},
        {"a gravity load",
         std::string(kBrick) + "*STEP\n*STATIC\n*DLOAD\nEALL, GRAV, 9.81, 0., 0., -1.\n*END STEP\n", 8, 1},
    };
    // The counts come first for each deck, since a deck with a dropped line could still import
    // without an error. What the empty fields and the generated set turn into is checked
    // afterwards.
    for (const FormDeck& d : decks)
    {
        SCOPED_TRACE(d.what);
        DeckImport import(d.text);
        ASSERT_TRUE(import.ok()) << import.run().err;
        EXPECT_EQ(NodeCount(), d.nodes);
        EXPECT_EQ(ElementCount(), d.elements);
    }

    {
        // The empty coordinate is 0, the others as given.
        DeckImport empty(decks[0].text);
        ASSERT_TRUE(empty.ok());
        DbNodeRecord* node = nullptr;
        ASSERT_EQ(mDbGetNode(1, &node), 0);
        // The line of node 1 is "1, 5., ,7.". If the empty field were skipped instead of read as
        // 0, the 7 would land in y and z would be 0.
        EXPECT_EQ(node->x, 5.0f);
        EXPECT_EQ(node->y, 0.0f);
        EXPECT_EQ(node->z, 7.0f);
    }
    {
        // The generated set holds the six nodes of 1 to 10 that exist.
        DeckImport generated(decks[2].text);
        ASSERT_TRUE(generated.ok());
        int32_t group = 0;
        ASSERT_EQ(DbFGetGroupIdFromName("G", &group), 0);
        // GENERATE from 1 to 10 names ten numbers, of which 3, 4, 7 and 9 have no node. The set
        // takes the rest without failing on the gaps.
        for (int32_t id : {1, 2, 5, 6, 8, 10})
        {
            const int32_t entity[3] = {123, id, 1};
            EXPECT_EQ(DbAddNodeToGroup(entity, group), 13000004) << id;  // already a member
        }
    }
}

TEST(DeckImportTest, TheLogSaysWhatTheReaderLeftOutBeforeTheImportsLines)
{
    DeckImport import(std::string(kBrick) +
                      "*NODE\n9, 0, 0, 2\n10, 1, 0, 2\n*ELEMENT, TYPE=B31, ELSET=BEAMS\n2, 9, 10\n"
                      "*BEAM SECTION, ELSET=BEAMS, MATERIAL=STEEL, SECTION=CIRC, NODAL THICKNESS\n0.1\n0., 0., -1.\n"
                      "*STEP\n*FREQUENCY\n10\n*END STEP\n");
    ASSERT_TRUE(import.ok()) << import.run().err;
    const std::string& log = import.log();
    const std::string beamLine = "WARNING: " + import.deck() + ":21: *BEAM SECTION: ";
    const std::string frequencyLine = "WARNING: " + import.deck() + ":25: *FREQUENCY steps are not carried";
    // The positions in the log stand for the order in which the lines were written. Only the first
    // occurrence of each text counts.
    size_t beam = log.find(beamLine);
    size_t frequency = log.find(frequencyLine);
    size_t opening = log.find("Opening Corvala database...");
    size_t done = log.find("Translation Is Completed Successfully.");
    ASSERT_NE(beam, std::string::npos) << log;
    ASSERT_NE(frequency, std::string::npos) << log;
    // A missing opening line does not slip through these two comparisons: find then gives npos,
    // the largest size_t, and the next check, that it is smaller than done, fails.
    EXPECT_LT(frequency, opening);
    EXPECT_LT(opening, done);
    // The same warning goes to the error stream as well, there with the program's name in front
    // and "warning" in small letters.
    EXPECT_NE(import.run().err.find("k7import: warning: " + import.deck() + ":21: *BEAM SECTION"),
              std::string::npos);

    // The beam elements are in a region of their own that names the
    // material.
    int32_t region = 0;
    // Element 2 is the beam added above, and element 1 is the brick's solid.
    ASSERT_EQ(DbGetPhysPropRegionOfElem(2, &region), 0);
    int32_t material = 0, valueType = 0, field = 0, first = 0, node = 0, second = 0;
    float reals[3] = {};
    char text[32] = {};
    ASSERT_EQ(DbGetPhysPropValue(region, 13, &material, &valueType, &field, reals, text, &first, &node, &second), 0);
    // STEEL is the only material of the deck and has id 1, so the beam region names it although
    // the section's own values came with a warning.
    EXPECT_EQ(material, 1);
    int32_t brickRegion = 0;
    ASSERT_EQ(DbGetPhysPropRegionOfElem(1, &brickRegion), 0);
    EXPECT_NE(region, brickRegion);
}

int32_t MaterialId(const char* name)
{
    int32_t id = 0;
    // A failed lookup is recorded but does not stop the test, and the id then starts from 0.
    // RegionMaterial gives -1 on failure, so when both lookups fail the two values do not agree by
    // accident.
    EXPECT_EQ(DbFGetMaterialIdFromName(name, &id), 0) << name;
    return id;
}

// The material of an element property region (its word 13), -1 when it
// cannot be read.
int32_t RegionMaterial(int32_t region)
{
    // Only the material is wanted. The rest are outputs of the call, which covers words holding
    // reals, texts, fields and ids alike.
    int32_t material = 0, valueType = 0, field = 0, first = 0, node = 0, second = 0;
    float reals[3] = {};
    char text[32] = {};
    return DbGetPhysPropValue(region, 13, &material, &valueType, &field, reals, text, &first, &node, &second) == 0
               ? material
               : -1;
}

// Two decks imported one after the other into one new database of dir,
// the second only when the first succeeded.
struct TwoImports
{
    std::string database;
    K7importRun first, second;
};

// The caller owns the directory because the database in it is read after this returns. When the
// first import fails, second stays as it was constructed and says nothing about a run, so the
// callers assert the first exit code before they look at the second.
TwoImports ImportOneAfterTheOther(const TempDir& dir, const std::string& first, const std::string& second)
{
    TwoImports runs;
    runs.database = dir.file("model.db");
    // Each deck gets its own input and log file, but both runs are given the same database path.
    // The second run therefore finds what the first one stored.
    runs.first = RunK7import(dir, {dir.write("first.inp", first), runs.database, dir.file("first.log")});
    if (runs.first.exitCode == 0)
        runs.second = RunK7import(dir, {dir.write("second.inp", second), runs.database, dir.file("second.log")});
    return runs;
}

// Set names longer than the 31 characters of a group name, as tools write
// them: each set reaches a group of its own with its members, under a name
// that the log gives; a name that fits is the group's.
TEST(DeckImportTest, SetsOfLongNamesKeepTheirMembersInGroupsOfTheirOwnThatTheLogNames)
{
    // This name has 40 characters, and its first 31 are "Internal-1_Internal_Selection-1". The
    // element set below adds "_S3" to it, so both names are the same once cut to 31.
    const std::string traction = "Internal-1_Internal_Selection-1_Traction";
    DeckImport import(std::string(kBrick) + "*NSET, NSET=A_set_name_of_more_than_31_characters\n1, 2, 3, 4\n" +
                      "*NSET, NSET=Short\n1, 2, 3, 4\n*NSET, NSET=" + traction + "\n5, 6\n*ELSET, ELSET=" + traction +
                      "_S3\n1\n");
    ASSERT_TRUE(import.ok()) << import.run().err;
    // Keyed by group name, with the node ids first and the element ids second. Looking up a name
    // that is not there adds an empty entry, so a missing group shows as a difference in members
    // and not as a crash.
    std::map<std::string, std::pair<std::vector<int32_t>, std::vector<int32_t>>> groups;
    for (const f7test::Group& group : f7test::ReadGroups())
        groups[group.name] = {group.nodes, group.elements};
    // The groups were copied into the map, so the database is not needed for the checks that
    // follow.
    DbCloseDatabase();
    using Members = std::pair<std::vector<int32_t>, std::vector<int32_t>>;
    EXPECT_EQ(groups["Short"], (Members{{1, 2, 3, 4}, {}}));
    EXPECT_EQ(groups["A_set_name_of_more_than_31_char"], (Members{{1, 2, 3, 4}, {}}));
    EXPECT_EQ(groups["Internal-1_Internal_Selection-1"], (Members{{5, 6}, {}}));
    // The cut name is taken by the node set. The element set keeps 29 characters and gets "~2",
    // which makes 31 again, and its element does not end up in the node set's group.
    EXPECT_EQ(groups["Internal-1_Internal_Selection~2"], (Members{{}, {1}}));
    for (const auto& [name, group] : std::vector<std::pair<std::string, std::string>>{
             {"A_set_name_of_more_than_31_characters", "A_set_name_of_more_than_31_char"},
             {traction, "Internal-1_Internal_Selection-1"},
             {traction + "_S3", "Internal-1_Internal_Selection~2"}})
    {
        // The importer's log gives both the full name and the group that holds the members, so a
        // user can trace a set to its group.
        EXPECT_NE(import.log().find("WARNING: Group name " + name +
                                    " is longer than the 31 characters a group name has; its members are in group " +
                                    group + ".\n"),
                  std::string::npos)
            << name << "\n" << import.log();
        // The reader's own warning goes to the error stream. It says only that the name is too
        // long, not which group name was chosen.
        EXPECT_NE(import.run().err.find(" set name '" + name + "' is longer than the 31 characters of a group name"),
                  std::string::npos)
            << name << "\n" << import.run().err;
    }
}

// A material name longer than the 31 characters that the database looks a
// material up by: the material is stored under a name that finds it, and
// both the reader and the log say so.
TEST(DeckImportTest, AMaterialOfALongNameIsStoredUnderANameThatFindsIt)
{
    const std::string name = "Structural_steel_of_a_long_tool_written_name";
    std::string deck = kBrick;
    // The name is replaced at its definition and where the section refers to it, so the two still
    // match. The loop ends because find is case-sensitive and the new name has "steel" in small
    // letters, never "STEEL".
    for (size_t at; (at = deck.find("STEEL")) != std::string::npos;)
        deck.replace(at, 5, name);
    DeckImport import(deck);
    ASSERT_TRUE(import.ok()) << import.run().err;
    int32_t id = 0;
    // The lookup uses the first 31 characters, the name the material is stored under.
    EXPECT_EQ(DbFGetMaterialIdFromName(name.substr(0, 31).c_str(), &id), 0);
    DbCloseDatabase();
    EXPECT_NE(import.log().find("WARNING: Material name " + name + " is longer than the 31 characters a material "
                                "name has; it is stored as " + name.substr(0, 31) + ".\n"),
              std::string::npos)
        << import.log();
    // The reader does not know the stored name and sends the user to the import log, where the
    // line checked above gives it.
    EXPECT_NE(import.run().err.find("material name '" + name + "' is longer than the 31 characters of a material "
                                    "name: its material gets a name of its own, which the import log gives"),
              std::string::npos)
        << import.run().err;
}

TEST(DeckImportTest, ASecondDeckIntoTheSameDatabaseKeepsBothDecksPropertyRegions)
{
    // Both decks number their one section 1.
    const char* const other =
        "*NODE, NSET=NALL\n"
        "11, 0, 0, 0\n12, 1, 0, 0\n13, 1, 1, 0\n14, 0, 1, 0\n"
        "15, 0, 0, 1\n16, 1, 0, 1\n17, 1, 1, 1\n18, 0, 1, 1\n"
        "*ELEMENT, TYPE=C3D8, ELSET=EALL\n"
        "2, 11, 12, 13, 14, 15, 16, 17, 18\n"
        "*MATERIAL, NAME=IRON\n*ELASTIC\n190000., 0.28\n"
        "*SOLID SECTION, ELSET=EALL, MATERIAL=IRON\n";
    TempDir dir;
    const TwoImports runs = ImportOneAfterTheOther(dir, kBrick, other);
    ASSERT_EQ(runs.first.exitCode, 0) << runs.first.err;
    EXPECT_EQ(runs.second.exitCode, 0) << runs.second.err;

    DbInitProductIdentity();
    ASSERT_EQ(DbOpenDatabase(runs.database.c_str()), 0);
    struct Expected
    {
        int32_t element;
        const char* material;
        // The second region cannot be called 3D_1, which the first deck's region has, so it is
        // stored as 3D_1_2. Each region must still name its own deck's material.
        const char* regionName;
    } expected[] = {{1, "STEEL", "3D_1"}, {2, "IRON", "3D_1_2"}};
    int32_t regions[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(expected[i].element);
        ASSERT_EQ(DbGetPhysPropRegionOfElem(expected[i].element, &regions[i]), 0);
        char name[kEpRegionNameLength + 1] = {};
        ASSERT_EQ(DbGetPhysPropRegionName(regions[i], name), 0);
        EXPECT_STREQ(name, expected[i].regionName);
        // The material is compared through its name and not a fixed number, because the ids of the
        // second deck depend on what the database held before it.
        EXPECT_EQ(RegionMaterial(regions[i]), MaterialId(expected[i].material));
    }
    // Different names alone would not be enough here: the two elements must also be in two
    // different regions, otherwise one section has taken over the other.
    EXPECT_NE(regions[0], regions[1]);
    DbCloseDatabase();
}

// The laminate of a composite section takes the id after the database's
// materials, which the reader's numbering does not know: the shells' region
// names the laminate, not the material of the reader's id.
TEST(DeckImportTest, ASecondDecksCompositeSectionNamesItsLaminate)
{
    // Two plies of PLY, 0.1 and 0.2 thick, make one laminate. The node and element ids are free in
    // the brick's database, so nothing but the numbering of the materials is put to the test.
    const char* const plate =
        "*NODE\n11, 0, 0, 0\n12, 1, 0, 0\n13, 1, 1, 0\n14, 0, 1, 0\n"
        "*ELEMENT, TYPE=S4, ELSET=PLATE\n2, 11, 12, 13, 14\n"
        "*MATERIAL, NAME=PLY\n*ELASTIC\n70000., 0.3\n"
        "*SHELL SECTION, ELSET=PLATE, COMPOSITE\n0.1,, PLY\n0.2,, PLY\n";
    TempDir dir;
    const TwoImports runs = ImportOneAfterTheOther(dir, kBrick, plate);
    ASSERT_EQ(runs.first.exitCode, 0) << runs.first.err;
    ASSERT_EQ(runs.second.exitCode, 0) << runs.second.err;

    DbInitProductIdentity();
    ASSERT_EQ(DbOpenDatabase(runs.database.c_str()), 0);
    int32_t region = 0;
    ASSERT_EQ(DbGetPhysPropRegionOfElem(2, &region), 0);
    // The laminate is stored as a material under the name of the section's element set, PLATE.
    // Finding PLY or STEEL here would mean that an id of the reader was used without being moved
    // past the materials already stored.
    EXPECT_EQ(RegionMaterial(region), MaterialId("PLATE"));
    DbCloseDatabase();
}

// The node ids of an MPC's terms, dependent term first.
std::vector<int32_t> MpcNodes(int32_t mpcId)
{
    std::vector<int32_t> nodes;
    // The walk has no iterator of its own: the next call takes no argument and goes on from this
    // one. Walks over two MPCs therefore cannot be mixed, and an MPC that cannot be walked gives
    // an empty list.
    if (mDbInitTermNodes(mpcId, 0) != 0)
        return nodes;
    for (const DbMpcTermNodeRecord* n = mDbNextTermNode(); n != nullptr; n = mDbNextTermNode())
        nodes.push_back(n->nodeId);
    return nodes;
}

// Every deck numbers its equations from 1: the second deck's takes the id
// after the database's largest, and both are whole.
TEST(DeckImportTest, TwoDecksEachWithAnMpcOneImportBothWhole)
{
    // For first = 0 this makes nodes 1 and 2 and element 1, for first = 10 nodes 11 and 12 and
    // element 11. The equation ties degree of freedom 1 of the two nodes together. Only the number
    // of the equation, 1 in both decks, clashes.
    const auto deck = [](int first) {
        const std::string a = std::to_string(first + 1), b = std::to_string(first + 2);
        return "*NODE\n" + a + ", 0, 0, 0\n" + b + ", 1, 0, 0\n*ELEMENT, TYPE=T3D2, ELSET=BARS\n" + a + ", " + a +
               ", " + b + "\n*EQUATION\n2\n" + a + ", 1, 1., " + b + ", 1, -1.\n";
    };
    TempDir dir;
    const TwoImports runs = ImportOneAfterTheOther(dir, deck(0), deck(10));
    ASSERT_EQ(runs.first.exitCode, 0) << runs.first.err;
    EXPECT_EQ(runs.second.exitCode, 0) << runs.second.err;
    const std::string log = readFileText(dir.file("second.log"));
    // The new number is a message in the log and not a failure: the second run still ends with
    // exit code 0.
    EXPECT_NE(log.find("MPC 1 exists already; the deck's MPC is stored as MPC 2."), std::string::npos) << log;

    // The count would also be 2 if the second MPC had been stored with the wrong terms, so the
    // node lists of both are compared below.
    EXPECT_EQ(ReadCounts(runs.database).mpcs, 2);
    DbInitProductIdentity();
    ASSERT_EQ(DbOpenDatabase(runs.database.c_str()), 0);
    EXPECT_EQ(MpcNodes(1), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(MpcNodes(2), (std::vector<int32_t>{11, 12}));
    DbCloseDatabase();
}

// A transformed node is stored in its transform's frame, at the deck's
// position, and a reader of the database finds along the frame's
// directions there the solver's: a rectangular frame's axes from a and b,
// a cylindrical frame's radial, tangential and axial directions at the
// node (on the axis, the solver's own choice of radial).
TEST(DeckImportTest, TransformedNodesLieWhereTheDeckPutsThemInFramesOfTheSolversDirections)
{
    // For R, a = (0, 2, 0) gives the first axis (0, 1, 0). The part of b = (-1, 1, 0) across it
    // gives the second, (-1, 0, 0), and their cross product gives the third, (0, 0, 1). For C, the
    // points (1, 1, 0) and (1, 1, 2) give an axis parallel to z through (1, 1).
    DeckImport import("*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 4, 5, 2\n4, 1, 1, 7\n"
                      "*ELEMENT, TYPE=T3D2, ELSET=BARS\n1, 1, 2\n2, 3, 4\n*NSET, NSET=R\n2\n*NSET, NSET=C\n3, 4\n"
                      "*TRANSFORM, NSET=R\n0., 2., 0., -1., 1., 0.\n*TRANSFORM, NSET=C, TYPE=C\n1., 1., 0., 1., 1., 2.\n");
    ASSERT_TRUE(import.ok()) << import.run().err;
    // Neither transform may be reported as left out or changed, so its card must not appear on the
    // error stream at all.
    EXPECT_EQ(import.run().err.find("TRANSFORM"), std::string::npos) << import.run().err;

    // Indexed by the frame's id in the database. Entry 0 stays at its defaults and stands for a
    // node without a transform, which lies in the global frame.
    struct Frame
    {
        int32_t type = 0;
        float origin[3] = {}, axes[9] = {};
    } frames[3];
    for (int32_t id = 1; id <= 2; ++id)
    {
        int32_t label = 0;
        ASSERT_EQ(DbGetCoordFrameAxes(id, &label, &frames[id].type, frames[id].origin, frames[id].axes), 0) << id;
    }
    EXPECT_EQ(frames[1].type, 1);
    // The nine numbers are three unit vectors one after the other: first axis, second axis, third
    // axis.
    EXPECT_EQ((std::vector<float>(frames[1].axes, frames[1].axes + 9)),
              (std::vector<float>{0, 1, 0, -1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(frames[2].type, 2);
    EXPECT_EQ((std::vector<float>(frames[2].origin, frames[2].origin + 3)), (std::vector<float>{1, 1, 0}));
    // Only the origin and the axis of the cylindrical frame are fixed by the deck. Its first
    // direction is not compared here, and the positions and directions below are checked in global
    // terms instead.
    EXPECT_EQ((std::vector<float>(frames[2].axes + 6, frames[2].axes + 9)), (std::vector<float>{0, 0, 1}));

    struct Expected
    {
        int32_t node, frame;
        float global[3];
        float directions[3][3];  // of the node's degrees of freedom 1 to 3
    };
    // Node 3 lies at (3, 4) from the axis of frame 2, so its radius is 5, its radial direction
    // (0.6, 0.8, 0) and its tangential one (-0.8, 0.6, 0). Node 4 lies on the axis, where the
    // radius is 0 and gives no direction; the global x axis is expected as radial there.
    const Expected cases[] = {
        {1, 0, {0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {2, 1, {1, 0, 0}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
        {3, 2, {4, 5, 2}, {{0.6f, 0.8f, 0}, {-0.8f, 0.6f, 0}, {0, 0, 1}}},
        {4, 2, {1, 1, 7}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    for (const Expected& c : cases)
    {
        int32_t reference = -1, analysis = -1;
        float stored[3] = {};
        ASSERT_EQ(DbGetNodesData(1, &c.node, &reference, &analysis, stored), 0) << c.node;
        // A node has two frames, one its position is given in and one its degrees of freedom
        // follow. The transform has to set both.
        EXPECT_EQ(reference, c.frame) << c.node;
        EXPECT_EQ(analysis, c.frame) << c.node;
        // The stored position in its frame, back in global coordinates.
        float local[3] = {stored[0], stored[1], stored[2]};
        // In a cylindrical frame the stored numbers are radius, angle in degrees and height, so
        // the first two are turned into lengths along the frame's first two axes. The height needs
        // no change.
        if (frames[c.frame].type == 2)
        {
            const double theta = stored[1] * M_PI / 180.0;
            local[0] = static_cast<float>(stored[0] * std::cos(theta));
            local[1] = static_cast<float>(stored[0] * std::sin(theta));
        }
        float global[3];
        for (int k = 0; k < 3; ++k)
        {
            const Frame& f = frames[c.frame];
            // The position is the origin plus each local length times its axis. For node 2, which
            // has moved to frame 1, this must bring back the deck's (1, 0, 0), although the stored
            // numbers differ from it.
            global[k] = c.frame == 0 ? local[k]
                                     : f.origin[k] + local[0] * f.axes[k] + local[1] * f.axes[3 + k] +
                                           local[2] * f.axes[6 + k];
            EXPECT_NEAR(global[k], c.global[k], 1e-5) << c.node << " coordinate " << k;
        }
        for (int dof = 0; dof < 3; ++dof)
        {
            // A unit vector along one degree of freedom, given in the node's frame. The call
            // overwrites it with the same vector in global components.
            float along[3] = {dof == 0 ? 1.0f : 0.0f, dof == 1 ? 1.0f : 0.0f, dof == 2 ? 1.0f : 0.0f};
            const int32_t one = 1;
            // The node's global position goes in as well, because the radial and tangential
            // directions of a cylindrical frame change from point to point.
            ASSERT_EQ(LBC_VEC_LOCAL_TO_GLOBAL(&c.frame, &one, c.global, along), 0);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(along[k], c.directions[dof][k], 1e-6) << c.node << " dof " << dof + 1;
        }
    }
}

// A second deck whose node 2 clashes with the database's: whatever of it
// names node 2 (an element, an equation, a set member, a load) is not made
// on the other model's node, and says so by id.
TEST(DeckImportTest, WhatNamesADeckNodeThatWasNotStoredIsNotMadeOnTheDatabasesNode)
{
    // Node 2 of this deck lies at x = 1, while the second deck puts its node 2 at 9, 9, 9. The
    // different position lets the checks at the end tell whose node is in the database.
    const char* const first = "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n*ELEMENT, TYPE=T3D2, ELSET=BARS\n1, 1, 2\n";
    // Element 10 uses the clashing node 2 and element 11 does not, so one of them must be refused
    // and the other made. PAIR mixes a refused node with a good one in the same way.
    const char* const second = "*NODE\n2, 9, 9, 9\n10, 2, 0, 0\n11, 3, 0, 0\n"
                               "*ELEMENT, TYPE=T3D2, ELSET=MORE\n10, 2, 10\n11, 10, 11\n"
                               "*NSET, NSET=PAIR\n2, 10\n"
                               "*EQUATION\n2\n2, 1, 1., 10, 1, -1.\n"
                               "*BOUNDARY\n2, 1, 3\nPAIR, 2\n";
    TempDir dir;
    const TwoImports runs = ImportOneAfterTheOther(dir, first, second);
    ASSERT_EQ(runs.first.exitCode, 0) << runs.first.err;
    // Exit code 1 reports that something was left out. It does not mean that nothing was stored:
    // the rest of the second deck is in the database, as element 11 shows below.
    EXPECT_EQ(runs.second.exitCode, 1) << runs.second.err;
    const std::string log = readFileText(dir.file("second.log"));
    for (const char* line : {"Node 2 exists already; the deck's node is not stored.",
                             "Node 2 of element 10 is given by the deck but was not stored; the element is not made.",
                             "Node 2 of MPC 1 is given by the deck but was not stored; the MPC is not made.",
                             "Node 2 of group PAIR is given by the deck but was not stored; it is left out."})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The load's name is not fixed by this test, so the message is looked for in two parts, the
    // second starting from where the first was found.
    const size_t load = log.find("Node 2 of load ");
    EXPECT_NE(load, std::string::npos) << log;
    EXPECT_NE(log.find("was not stored; it is left out.", load), std::string::npos) << log;

    EXPECT_EQ(ReadCounts(runs.database).mpcs, 0);
    DbInitProductIdentity();
    ASSERT_EQ(DbOpenDatabase(runs.database.c_str()), 0);
    DbElementRecord* element = nullptr;
    // Either answer counts as not there, an error code or a success without a record.
    EXPECT_TRUE(mDbGetElement(10, &element) != 0 || element == nullptr);
    // Cleared so that the next lookup does not start from what the last one left behind.
    element = nullptr;
    EXPECT_EQ(mDbGetElement(11, &element), 0);
    DbNodeRecord* node = nullptr;
    ASSERT_EQ(mDbGetNode(2, &node), 0);
    ASSERT_NE(node, nullptr);
    // The first deck's x, not the 9 of the second: the clashing node has not overwritten the
    // stored one.
    EXPECT_EQ(node->x, 1.0);
    // Only the first deck's bar uses the database's node 2.
    EXPECT_EQ(node->elementCount, 1);
    DbCloseDatabase();
}

// The element ids of a property region, in the order its list holds them.
std::vector<int32_t> RegionElements(int32_t regionId)
{
    // The lookup goes to Db::m_current, so a database has to be open. A failure gives {-1}, which
    // is no element id and differs from the empty list of a region without elements.
    KdbRef<PhysPropRegion> region;
    if (DbLookupPhysPropRegion(regionId, &region, Db::m_current) != 0)
        return {-1};
    // Goes in as the room in ids and comes back as the number of ids written, to which the vector
    // is then cut. The largest region looked at here has six elements.
    int32_t capacity = 64;
    std::vector<int32_t> ids(static_cast<size_t>(capacity), 0);
    if (DbAppRegionBundleEntities(region.appRegionBundle(), kDbRegionSelectAll, &capacity, nullptr, ids.data(),
                                  nullptr) != 0)
        return {-1};
    ids.resize(static_cast<size_t>(capacity));
    return ids;
}

// The element ids of a group, in the order the group's walk gives them.
std::vector<int32_t> GroupElements(const char* name)
{
    // An unknown group gives {-1} and a group without elements gives an empty list. The test of
    // the refused element needs this difference, because its group is made but stays empty.
    int32_t groupId = 0;
    if (DbFGetGroupIdFromName(name, &groupId) != 0)
        return {-1};
    DbElementGroupIterator walk;
    std::vector<int32_t> ids;
    if (mDbInitElementsByGroup(&walk, groupId) != 0)
        return ids;
    // The walk ends at the first result other than 0, and the id of that last call is not added.
    for (int32_t id = 0; mDbNextElementByGroup(&walk, &id) == 0;)
        ids.push_back(id);
    return ids;
}

// A second deck's element 1 that is not made, because its nodes clash with
// the database's or its id alone does: its section, its pressure and its
// set leave the database's element 1, the first deck's, as it was.
TEST(DeckImportTest, ADeckElementThatIsNotMadeChangesNothingOfTheDatabasesElementOfItsId)
{
    // The load on node 7 gives the first deck a step of its own, so the test can also see that the
    // second import leaves stored loads as they are.
    const std::string first = std::string(kBrick) + "*STEP, NAME=A1\n*STATIC\n*CLOAD\n7, 3, -1.\n*END STEP\n";
    // A brick with element id 1 like the first deck's, moved by 10 in x. With firstNode = 1 its
    // nodes 1 to 8 clash as well as the element; with 101 the nodes 101 to 108 are new and only
    // the element's id clashes.
    const auto second = [](int firstNode) {
        std::string nodes = "*NODE\n", element = "*ELEMENT, TYPE=C3D8, ELSET=BALL\n1";
        // The corners go round the lower face and then round the upper one in the same direction,
        // the node order of an eight-node brick.
        const double corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                      {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        for (int k = 0; k < 8; ++k)
        {
            const std::string id = std::to_string(firstNode + k);
            nodes += id + ", " + std::to_string(corners[k][0] + 10) + ", " + std::to_string(corners[k][1]) + ", " +
                     std::to_string(corners[k][2]) + "\n";
            element += ", " + id;
        }
        return nodes + element + "\n*MATERIAL, NAME=ALU\n*ELASTIC\n70000., 0.3\n" +
               "*SOLID SECTION, ELSET=BALL, MATERIAL=ALU\n*STEP, NAME=B1\n*STATIC\n*DLOAD\n1, P1, 5.\n*END STEP\n";
    };
    struct Case
    {
        const char* what;
        int firstNode;
        const char* notMade;  // the line that says why the element is not made
    } cases[] = {
        {"its nodes clash", 1, "Node 1 of element 1 is given by the deck but was not stored; the element is not made."},
        {"only its id clashes", 101, "Duplicat Element Id exists. "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const TwoImports runs = ImportOneAfterTheOther(dir, first, second(c.firstNode));
        ASSERT_EQ(runs.first.exitCode, 0) << runs.first.err;
        EXPECT_EQ(runs.second.exitCode, 1) << runs.second.err;
        const std::string log = readFileText(dir.file("second.log"));
        // One refused element is followed through everything that names it: the group, the
        // property and the pressure each drop it by id. The pressure then has nothing left to act
        // on, so the whole load is left out.
        for (const char* line : {c.notMade, "Element 1 of group BALL is given by the deck but was not made; it is left out.",
                                 "Element 1 of property 3D_1 is given by the deck but was not made; it is left out.",
                                 "Element 1 of load Pressure_1 is given by the deck but was not made; it is left out.",
                                 "Application Region for Pressure_1 is blank. This LBC will not be imported."})
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

        DbInitProductIdentity();
        ASSERT_EQ(DbOpenDatabase(runs.database.c_str()), 0);
        int32_t region = 0;
        ASSERT_EQ(DbGetPhysPropRegionOfElem(1, &region), 0);
        char name[kEpRegionNameLength + 1] = {};
        ASSERT_EQ(DbGetPhysPropRegionName(region, name), 0);
        // Element 1 is still in the first deck's region. The second deck's section must not pull
        // it over just because it names the same id.
        EXPECT_STREQ(name, "3D_1");
        EXPECT_EQ(RegionElements(region), (std::vector<int32_t>{1}));
        EXPECT_EQ(GroupElements("EALL"), (std::vector<int32_t>{1}));
        // An empty list and not {-1}: the group BALL exists but has no elements.
        EXPECT_EQ(GroupElements("BALL"), (std::vector<int32_t>{}));
        // A1 must still hold its one force. B1 is there with status 0 but without rows, since its
        // only load was the pressure that was left out.
        const f7test::LoadCaseRows a1("A1"), b1("B1");
        EXPECT_EQ(a1.status, 0);
        EXPECT_EQ(a1.Texts(), (std::vector<std::string>{"FORCE node 7 dof 3 = -1"}));
        EXPECT_EQ(b1.status, 0);
        EXPECT_EQ(b1.Texts(), (std::vector<std::string>{}));
        DbCloseDatabase();
    }
}

// The same elements under a deck of another name: none of its elements is
// made (their nodes are the database's already), so its sections take none
// of the first deck's elements, which stay in their region in their order;
// the new regions are made with their values. (How elements move between
// regions is the database's, tested with it.)
TEST(DeckImportTest, ElementsImportedAgainStayInTheFirstDecksRegionInTheirOrder)
{
    // A grid of 4 by 3 nodes with six square shells, three in a row. Both decks start with this
    // same text, so every node and element of the second one clashes.
    const std::string mesh = "*NODE, NSET=NALL\n"
                             "1, 0, 0, 0\n2, 1, 0, 0\n3, 2, 0, 0\n4, 3, 0, 0\n"
                             "5, 0, 1, 0\n6, 1, 1, 0\n7, 2, 1, 0\n8, 3, 1, 0\n"
                             "9, 0, 2, 0\n10, 1, 2, 0\n11, 2, 2, 0\n12, 3, 2, 0\n"
                             "*ELEMENT, TYPE=S4, ELSET=PLATE\n"
                             "1, 1, 2, 6, 5\n2, 2, 3, 7, 6\n3, 3, 4, 8, 7\n"
                             "4, 5, 6, 10, 9\n5, 6, 7, 11, 10\n6, 7, 8, 12, 11\n"
                             "*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n";
    const std::string first = mesh + "*SHELL SECTION, ELSET=PLATE, MATERIAL=STEEL\n1.5\n";
    // The sets list their elements out of order, 5 before 2 and 6 before 1. If the new sections
    // took them, or took them and gave them back, the order in the first region would show it.
    const std::string second = mesh + "*ELSET, ELSET=MIDDLE\n5, 2\n*ELSET, ELSET=ENDS\n6, 1\n"
                                      "*SHELL SECTION, ELSET=MIDDLE, MATERIAL=STEEL\n2.5\n"
                                      "*SHELL SECTION, ELSET=ENDS, MATERIAL=STEEL\n3.5\n";
    TempDir dir;
    const TwoImports runs = ImportOneAfterTheOther(dir, first, second);
    ASSERT_EQ(runs.first.exitCode, 0) << runs.first.err;
    // The nodes and elements are there already: the run reports them.
    EXPECT_EQ(runs.second.exitCode, 1) << runs.second.err;
    const std::string log = readFileText(dir.file("second.log"));
    EXPECT_EQ(log.find("DbFAssociateElementToRegion failed"), std::string::npos);
    // These are the elements of MIDDLE and ENDS. Each must be reported as left out of its new
    // property, not dropped without a word.
    for (int element : {1, 2, 5, 6})
        EXPECT_NE(log.find("Element " + std::to_string(element) + " of property "), std::string::npos) << element;

    DbInitProductIdentity();
    ASSERT_EQ(DbOpenDatabase(runs.database.c_str()), 0);
    // There is room for one region more than expected. The fourth entry still being 0 shows that
    // the second import added its two regions and no others.
    int32_t ids[4] = {};
    ASSERT_EQ(DbGetPhysPropRegionIds(4, ids), 0);
    ASSERT_EQ(ids[3], 0);
    std::vector<int32_t> thickness;
    for (int32_t id : ids)
    {
        if (id == 0)
            continue;
        int32_t argument = 0, valueType = 0, field = 0, firstInt = 0, node = 0, secondInt = 0;
        float reals[3] = {};
        char text[32] = {};
        // Word 36 holds the thickness. Its values tell the three regions apart without using their
        // names.
        ASSERT_EQ(DbGetPhysPropValue(id, 36, &argument, &valueType, &field, reals, text, &firstInt, &node,
                                     &secondInt),
                  0);
        // Ten times the thickness as a whole number, so 1.5 becomes 15. The three thicknesses are
        // exact in binary, so the cast cuts nothing off.
        thickness.push_back(static_cast<int32_t>(reals[0] * 10));
    }
    EXPECT_EQ(thickness, (std::vector<int32_t>{15, 25, 35}));
    // The comparison above has shown that the first id is the region with thickness 1.5, the first
    // deck's. It must still hold all six elements in rising order.
    EXPECT_EQ(RegionElements(ids[0]), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    for (int32_t element = 1; element <= 6; ++element)
    {
        // The same fact from the other side: each element's own record has to name the region that
        // lists it.
        int32_t of = 0;
        ASSERT_EQ(DbGetPhysPropRegionOfElem(element, &of), 0) << element;
        EXPECT_EQ(of, ids[0]) << element;
    }
    DbCloseDatabase();
}

// A value that the database would keep as a float and that does not fit
// is an error naming its item, and nothing infinite is stored.
TEST(DeckImportTest, ValuesBeyondSinglePrecisionAreErrorsThatNameTheirItem)
{
    const std::string brick = kBrick;
    // Each case replaces the text from by to in the brick deck and expects an error that begins
    // with line.
    struct Case
    {
        std::string from, to, line;
    } cases[] = {
        {"8, 0, 1, 1\n", "8, 0, 1.7e308, 1\n", "Error in creating node 8: the value 1.7e+308"},
        {"210000., 0.3\n", "1.7e308, 0.3\n", "Error in creating material STEEL word 2: the value 1.7e+308"},
        {"*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL\n",
         "*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL\n*STEP\n*STATIC\n*CLOAD\n8, 3, -1.7e308\n*END STEP\n",
         "Error in creating load Force_1: the value -1.7e+308"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        std::string deck = brick;
        // The text searched for has to be in the brick deck. If it is not, find gives npos and
        // replace throws std::out_of_range, so a changed brick fails here instead of testing an
        // unchanged deck.
        deck.replace(deck.find(c.from), c.from.size(), c.to);
        TempDir dir;
        const std::string database = dir.file("model.db");
        // DeckImport does not fit here: it opens the database only after exit code 0, and these
        // runs have to end with 1 and still leave a database to look at.
        K7importRun run = RunK7import(dir, {dir.write("model.inp", deck), database, dir.file("model.log")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.line + " does not fit single precision"), std::string::npos) << run.err;

        DbInitProductIdentity();
        ASSERT_EQ(DbOpenDatabase(database.c_str()), 0);
        DbNodeIterator walk;
        ASSERT_EQ(mDbInitNodes(&walk), 0);
        // The item that failed may be missing, but whatever was stored must be finite. A node with
        // an infinite coordinate would pass a mere count.
        while (const DbNodeRecord* node = mDbNextNode(&walk))
            EXPECT_TRUE(std::isfinite(node->x) && std::isfinite(node->y) && std::isfinite(node->z)) << node->id;
        float value = 0;
        int32_t field = 0;
        // The ratio of 0.3 is expected in all the cases, including the one whose modulus is
        // refused: one bad word does not cost the material its other words.
        EXPECT_EQ(DbGetMatlPropValByPropWord(MaterialId("STEEL"), 5, &value, &field), 0);
        EXPECT_EQ(value, 0.3f);
        // The modulus may be absent, as it has no storable value in the second case. Only if it is
        // there does it have to be finite.
        if (DbGetMatlPropValByPropWord(MaterialId("STEEL"), 2, &value, &field) == 0)
        {
            EXPECT_TRUE(std::isfinite(value));
        }
        DbCloseDatabase();
    }
}

TEST(DeckImportTest, ElasticTablesOverTemperatureAreConstantsOrFields)
{
    // One node and one material are enough here, since the elastic table is all that changes
    // between the two imports.
    const std::string material = "*NODE\n1\n*MATERIAL, NAME=M\n*ELASTIC\n";
    // A single row has a temperature but nothing to vary over, so the modulus becomes a plain
    // constant and no field is made.
    DeckImport one(material + "200000., 0.3, 20.\n");
    ASSERT_TRUE(one.ok()) << one.run().err;
    EXPECT_NE(one.log().find("Total 0 Field(s) To Be Exported."), std::string::npos);
    float value = 0;
    int32_t field = -1;
    ASSERT_EQ(DbGetMatlPropValByPropWord(MaterialId("M"), 2, &value, &field), 0);
    EXPECT_EQ(value, 200000.0f);
    EXPECT_EQ(field, 0);
    // The first import object lives to the end of the test, so its database has to be closed by
    // hand before the second one is opened.
    DbCloseDatabase();

    DeckImport two(material + "200000., 0.3, 20.\n180000., 0.3, 400.\n");
    ASSERT_TRUE(two.ok()) << two.run().err;
    // Two rows hold two columns of values, but only the modulus changes between them, so just one
    // field is made.
    EXPECT_NE(two.log().find("Total 1 Field(s) To Be Exported."), std::string::npos);
    const int32_t id = MaterialId("M");
    ASSERT_EQ(DbGetMatlPropValByPropWord(id, 2, &value, &field), 0);
    // A word that varies holds the id of a field, and a constant has field id 0, as the first
    // import showed.
    ASSERT_GT(field, 0);
    char name[kFieldNameBuffer] = {};
    int32_t object = 0, type = 0, entityType = 0, entityId = 0, extrapolation = 0, cidType = 0, cid = 0,
            defn = 0, nvar = 0, c1 = 0, c2 = 0, c3 = 0, s1 = 0, s2 = 0, s3 = 0, linear = 0, nx = 0, ny = 0,
            nz = 0;
    ASSERT_EQ(DbFGetField(field, name, &object, &type, &entityType, &entityId, &extrapolation, &cidType, &cid,
                          &defn, &nvar, &c1, &c2, &c3, &s1, &s2, &s3, &linear, &nx, &ny, &nz),
              0);
    EXPECT_EQ(nvar, 1);
    EXPECT_EQ(c1, 10);  // temperature
    // One point for each row of the table. This is asserted because the buffers below have room
    // for exactly two points.
    ASSERT_EQ(nx, 2);
    // The field has one variable, so the temperatures and values need two places each and the
    // unused y and z one each.
    std::vector<float> temperatures(2), y(1), z(1), values(2);
    ASSERT_EQ(DbGetFieldTableData(field, 0, nx, ny, nz, temperatures.data(), y.data(), z.data(), values.data()),
              0);
    EXPECT_EQ(temperatures, (std::vector<float>{20.0f, 400.0f}));
    EXPECT_EQ(values, (std::vector<float>{200000.0f, 180000.0f}));
    // Poisson's ratio does not change and stays a constant.
    ASSERT_EQ(DbGetMatlPropValByPropWord(id, 5, &value, &field), 0);
    // Both rows give 0.3, so the word keeps the number itself and names no field.
    EXPECT_EQ(value, 0.3f);
    EXPECT_EQ(field, 0);
}

TEST(DeckImportTest, OrthotropicConstantsMakeAnOrthotropicMaterial)
{
    // In the keyword format the nine constants are three moduli, the ratios 12, 13 and 23 and the
    // shear moduli 12, 13 and 23. The first data line holds eight of them, so the last, 3500,
    // stands alone on the second and must not be lost.
    DeckImport import("*NODE\n1\n*MATERIAL, NAME=PLY\n*ELASTIC, TYPE=ENGINEERING CONSTANTS\n"
                      "140000., 10000., 10000., 0.3, 0.3, 0.45, 5000., 5000.\n3500.\n");
    ASSERT_TRUE(import.ok()) << import.run().err;
    const int32_t id = MaterialId("PLY");
    StoredMaterial stored = ReadStoredMaterial(id);
    ASSERT_EQ(stored.status, 0);
    EXPECT_EQ(stored.category, 2);
    EXPECT_EQ(stored.directionality, 2);
    // The words do not follow the deck's order: the ratio 23, 0.45, goes to word 6 and the shear
    // modulus 23, 3500, to word 9. These two differ from their neighbours, so a mix-up of the
    // places would show.
    const std::vector<std::pair<int32_t, float>> words = {{2, 140000.f}, {3, 10000.f}, {13, 0.3f},
                                                          {6, 0.45f},    {10, 5000.f}, {9, 3500.f}};
    for (const auto& [word, expected] : words)
    {
        float value = 0;
        int32_t field = -1;
        ASSERT_EQ(DbGetMatlPropValByPropWord(id, word, &value, &field), 0) << word;
        EXPECT_EQ(value, expected) << word;
    }
}

TEST(DeckImportTest, TemperaturesAreFixedTemperaturesOfAHeatTransferStep)
{
    DeckImport import(std::string(kBrick) +
                      "*STEP, NAME=Heat\n*HEAT TRANSFER, STEADY STATE\n1., 1.\n"
                      "*BOUNDARY\nNALL, 11, 11, 300.\n*END STEP\n");
    ASSERT_TRUE(import.ok()) << import.run().err;
    int32_t lbcs = 0;
    ASSERT_EQ(DbCountLbcs(&lbcs), 0);
    // The set NALL has eight nodes but makes one boundary condition over all of them, not one for
    // each node.
    ASSERT_EQ(lbcs, 1);
    EXPECT_EQ(FirstLbcType(), 15);  // fixed temperature

    const int32_t step = StepParameterSet("Heat");
    // The step's parameter set is looked up by the name on the *STEP card. The text read next
    // depends on it, so the test stops if it is 0.
    ASSERT_NE(step, 0);
    EXPECT_EQ(ParameterText(step, "ANALYSIS PROCEDURE"), "HEAT TRANSFER");
}


// A material word as the database holds it: a constant, or a field over
// temperature (fields of one case marked shared name one field).
struct MaterialWordCase
{
    int32_t word;
    float value;
    // When true, value is not compared: the word must name a field, and the same one as the case's
    // other words marked so.
    bool field = false;
};

struct MaterialOptionsCase
{
    const char* what;
    std::string options;  // the lines after *MATERIAL, NAME=M
    // Expected in the material's record: 1 for isotropic, 2 for orthotropic and 3 for anisotropic,
    // as the cases below use it.
    int32_t directionality;
    std::vector<MaterialWordCase> words;
    // Words that must not be there at all. This catches a value that lands in one place too many,
    // which a check of the expected words would not see.
    std::vector<int32_t> absent = {};
};

// The thermal options of a material land in the words of its record:
// conductivity 17 to 22 (packed 11, 12, 13, 22, 23, 33), specific heat 23,
// expansion 24 to 29 (11, 22, 33, 12, 23, 31).
TEST(DeckImportTest, ThermalOptionsOfAMaterialLandInTheirWords)
{
    // Nine orthotropic constants, put in front of the thermal options where a case needs a
    // material that is orthotropic already.
    const std::string engineering = "*ELASTIC, TYPE=ENGINEERING CONSTANTS\n"
                                    "140000., 10000., 10000., 0.3, 0.3, 0.45, 5000., 5000.\n3500.\n";
    // In the anisotropic case the fifth expansion value, 5e-6 for 13, goes to word 29 and the
    // sixth, 6e-6 for 23, to word 28. Conductivity keeps the deck's order but is packed
    // differently, so 12, 13 and 23 go to words 18, 19 and 21.
    const std::vector<MaterialOptionsCase> cases = {
        {"isotropic expansion, conductivity and specific heat",
         "*ELASTIC\n210000., 0.3\n*EXPANSION\n12e-6\n*CONDUCTIVITY\n50.\n*SPECIFIC HEAT\n446e6\n", 1,
         {{24, 12e-6f}, {17, 50.f}, {23, 446e6f}, {2, 210000.f}},
         {25, 26, 20, 22}},
        {"orthotropic ones in the record's places; without *ELASTIC they make the material orthotropic",
         "*EXPANSION, TYPE=ORTHO\n1e-6, 2e-6, 3e-6\n*CONDUCTIVITY, TYPE=ORTHO\n10., 20., 30.\n", 2,
         {{24, 1e-6f}, {25, 2e-6f}, {26, 3e-6f}, {17, 10.f}, {20, 20.f}, {22, 30.f}},
         {27, 18}},
        {"anisotropic ones: the deck's 12, 13, 23 are the record's 12, 31, 23",
         "*EXPANSION, TYPE=ANISO\n1e-6, 2e-6, 3e-6, 4e-6, 5e-6, 6e-6\n"
         "*CONDUCTIVITY, TYPE=ANISO\n11., 22., 33., 12., 13., 23.\n",
         3,
         {{24, 1e-6f}, {25, 2e-6f}, {26, 3e-6f}, {27, 4e-6f}, {29, 5e-6f}, {28, 6e-6f},
          {17, 11.f}, {20, 22.f}, {22, 33.f}, {18, 12.f}, {19, 13.f}, {21, 23.f}}},
        {"type names read by their first letters, as the solver reads them",
         "*EXPANSION, TYPE=ORTHOTROPIC\n1e-6, 2e-6, 3e-6\n", 2, {{25, 2e-6f}}},
        {"an isotropic coefficient of an orthotropic material fills the diagonal it reads",
         engineering + "*EXPANSION\n12e-6\n*CONDUCTIVITY\n50.\n", 2,
         {{24, 12e-6f}, {25, 12e-6f}, {26, 12e-6f}, {17, 50.f}, {20, 50.f}, {22, 50.f}, {2, 140000.f}}},
        {"a table over temperature is a field, which the filled diagonal names too",
         engineering + "*EXPANSION\n10e-6, 20.\n12e-6, 400.\n", 2,
         {{24, 0.f, true}, {25, 0.f, true}, {26, 0.f, true}}},
        {"an *ELASTIC after the thermal options keeps them",
         "*EXPANSION\n12e-6\n*SPECIFIC HEAT\n446e6\n*ELASTIC\n210000., 0.3\n", 1,
         {{24, 12e-6f}, {23, 446e6f}, {2, 210000.f}}},
        {"a second *EXPANSION replaces the first whole",
         "*EXPANSION, TYPE=ORTHO\n1e-6, 2e-6, 3e-6\n*EXPANSION\n9e-6\n", 1, {{24, 9e-6f}}, {25, 26}},
    };
    for (const MaterialOptionsCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeckImport import("*NODE\n1\n*MATERIAL, NAME=M\n" + c.options);
        ASSERT_TRUE(import.ok()) << import.run().err;
        const int32_t id = MaterialId("M");
        EXPECT_EQ(ReadStoredMaterial(id).directionality, c.directionality);
        // Starts at 0 for each case. The first field found is remembered, and the later words have
        // to name it too, so a table that fills three words is stored once and not three times.
        int32_t sharedField = 0;
        for (const MaterialWordCase& expected : c.words)
        {
            // The start values of -1 match nothing expected below, so a call that reports success
            // without setting them still fails.
            float value = -1;
            int32_t field = -1;
            ASSERT_EQ(DbGetMatlPropValByPropWord(id, expected.word, &value, &field), 0) << expected.word;
            if (!expected.field)
            {
                EXPECT_EQ(value, expected.value) << expected.word;
                EXPECT_EQ(field, 0) << expected.word;
                continue;
            }
            EXPECT_GT(field, 0) << expected.word;
            if (sharedField == 0)
                sharedField = field;
            EXPECT_EQ(field, sharedField) << expected.word;
        }
        // A word that was never set makes the lookup fail, which differs from a word that is set
        // to 0.
        for (int32_t word : c.absent)
        {
            float value = -1;
            int32_t field = -1;
            EXPECT_NE(DbGetMatlPropValByPropWord(id, word, &value, &field), 0) << word;
        }
        DbCloseDatabase();
    }
}

// A property word as the database holds it: reals (one, or a vector's
// three) or a text.
struct PropertyWordCase
{
    // A word holding a text has an empty reals, and a word holding numbers an empty text. The
    // check goes by whether text is empty.
    int32_t word;
    std::vector<float> reals;
    std::string text = {};
};

struct LineSectionCase
{
    const char* what;
    std::string type;     // of the two elements, on nodes 1, 2, 3
    // The text is appended as it stands. It therefore has to name the set L and the material
    // STEEL, which the test defines in front of it.
    std::string section;  // the section's card and lines, on ELSET=L
    std::vector<PropertyWordCase> words;
    std::vector<int32_t> absent = {};
};

// A truss's area and a beam section's shape, dimensions, first direction
// and offsets land in the words of the elements' property.
TEST(DeckImportTest, SectionsOfLineElementsLandInTheirPropertyWords)
{
    // Words 39 to 44 take the dimensions in the deck's order, and the shape in word 38 says how to
    // read them: 39 and 40 are the two sides of a rectangle, but the outer radius and the
    // thickness of a pipe. An offset that is not given leaves its word unset, not 0.
    const std::vector<LineSectionCase> cases = {
        {"a truss's area", "T3D2", "*SOLID SECTION, ELSET=L, MATERIAL=STEEL\n0.01\n", {{37, {0.01f}}}, {38, 6}},
        {"a rectangle: dimensions, the first direction and OFFSET1", "B31",
         "*BEAM SECTION, ELSET=L, MATERIAL=STEEL, SECTION=RECT, OFFSET1=-0.5\n3., 1.\n1., 0., 0.\n",
         {{38, {}, "RECT"}, {39, {3.f}}, {40, {1.f}}, {6, {1.f, 0.f, 0.f}}, {45, {-0.5f}}},
         {46, 37}},
        {"one dimension of a rectangle is both; no direction is the solver's (0, 0, -1)", "B31",
         "*BEAM SECTION, ELSET=L, MATERIAL=STEEL, SECTION=RECT\n0.2\n",
         {{38, {}, "RECT"}, {39, {0.2f}}, {40, {0.2f}}, {6, {0.f, 0.f, -1.f}}},
         {45, 46}},
        {"an ellipse and OFFSET2", "B32",
         "*BEAM SECTION, ELSET=L, MATERIAL=STEEL, SECTION=CIRC, OFFSET2=0.5\n0.2, 0.1\n0., 1., 0.\n",
         {{38, {}, "CIRC"}, {39, {0.2f}}, {40, {0.1f}}, {6, {0.f, 1.f, 0.f}}, {46, {0.5f}}}},
        {"a pipe: outer radius and thickness", "B32R",
         "*BEAM SECTION, ELSET=L, MATERIAL=STEEL, SECTION=PIPE\n0.1, 0.01\n",
         {{38, {}, "PIPE"}, {39, {0.1f}}, {40, {0.01f}}}, {41}},
        {"a box: a, b and the four walls", "B32R",
         "*BEAM SECTION, ELSET=L, MATERIAL=STEEL, SECTION=BOX\n0.2, 0.1, 0.01, 0.02, 0.03, 0.04\n1., 0., 0.\n",
         {{38, {}, "BOX"}, {39, {0.2f}}, {40, {0.1f}}, {41, {0.01f}}, {42, {0.02f}}, {43, {0.03f}},
          {44, {0.04f}}, {6, {1.f, 0.f, 0.f}}}},
    };
    for (const LineSectionCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const bool quadratic = c.type.find('3', 2) != std::string::npos;
        DeckImport import("*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 2, 0, 0\n*ELEMENT, TYPE=" + c.type + ", ELSET=L\n" +
                          (quadratic ? "1, 1, 2, 3\n" : "1, 1, 2\n2, 2, 3\n") +
                          "*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n" + c.section);
        ASSERT_TRUE(import.ok()) << import.run().err;
        int32_t region = 0;
        // Looking at element 1 is enough, since the elements of a case are all in the set L and
        // get its one section.
        ASSERT_EQ(DbGetPhysPropRegionOfElem(1, &region), 0);
        for (const PropertyWordCase& expected : c.words)
        {
            int32_t argument = 0, valueType = 0, field = 0, first = 0, node = 0, second = 0;
            float reals[3] = {};
            char text[33] = {};
            ASSERT_EQ(DbGetPhysPropValue(region, expected.word, &argument, &valueType, &field, reals, text, &first,
                                         &node, &second),
                      0)
                << expected.word;
            // A text word has value type 4, and its reals mean nothing, so the comparison of
            // numbers is skipped.
            if (!expected.text.empty())
            {
                EXPECT_EQ(valueType, 4) << expected.word;
                EXPECT_EQ(std::string(text), expected.text) << expected.word;
                continue;
            }
            // The number of expected reals gives the value type: three make a vector, type 2, and
            // one makes a scalar, type 1.
            EXPECT_EQ(valueType, expected.reals.size() == 3 ? 2 : 1) << expected.word;
            EXPECT_EQ(std::vector<float>(reals, reals + expected.reals.size()), expected.reals) << expected.word;
        }
        // These words belong to another kind of section or to an option the card did not give,
        // such as the area of a truss, word 37, for a beam. Reading them has to fail.
        for (int32_t word : c.absent)
        {
            int32_t argument = 0, valueType = 0, field = 0, first = 0, node = 0, second = 0;
            float reals[3] = {};
            char text[33] = {};
            EXPECT_NE(DbGetPhysPropValue(region, word, &argument, &valueType, &field, reals, text, &first, &node,
                                         &second),
                      0)
                << word;
        }
        DbCloseDatabase();
    }
}

} // namespace
