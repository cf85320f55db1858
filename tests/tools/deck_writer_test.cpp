// The round trip's writer: a deck written back from an imported database
// imports to the same model, mesh, sets, materials, sections, MPCs and the
// same rows in every step's load case, so that what the solver makes of the
// written deck is what the database holds.
#include "load_case_rows.h"
#include "support/k7import_run.h"
#include "support/temp_dir.h"
#include "sweep/deck_writer.h"

#include "db/fa/ep/elem_props.h"
#include "db/fa/mp/material.h"
#include "db/fa/mp/material_prop_values.h"
#include "db/fem/element_table.h"
#include "db/fem/node_table.h"
#include "db/util/database_session.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What a database holds, one text a line: nodes, elements with their nodes
// and property, materials with their words, MPCs, and each step's rows.
std::vector<std::string> Holdings(const std::string& database, const std::vector<std::string>& steps)
{
    // The lines go in as read, without sorting, and the test compares two such lists whole. A
    // record in another order, one more or one fewer therefore fails it as surely as a changed
    // value.
    std::vector<std::string> lines;
    DbInitProductIdentity();
    // ASSERT_EQ needs a function returning void, so a failed open is recorded here and the reads
    // below still run.
    EXPECT_EQ(DbOpenDatabase(database.c_str()), 0) << database;
    char text[160];
    DbNodeIterator nodes;
    if (mDbInitNodes(&nodes) == 0)
        while (DbNodeRecord* n = mDbNextNode(&nodes))
        {
            // Nine significant digits tell any two different single-precision values apart, so
            // equal text means equal coordinates at that precision.
            std::snprintf(text, sizeof text, "node %d %.9g %.9g %.9g", n->id, n->x, n->y, n->z);
            lines.push_back(text);
        }
    // The ids are copied out first, so the lookups for each element run after the walk has ended
    // and not in the middle of it.
    std::vector<int32_t> elements;
    DbElementIterator walk;
    if (mDbInitElements(&walk) == 0)
        while (DbElementRecord* e = mDbNextElement(&walk))
            elements.push_back(e->id);
    for (int32_t id : elements)
    {
        // The array carries both the question and the answer: the id goes in as word 0, then word
        // 1 is read as the node count and the nodes from word 3 on. For a four-node shell the loop
        // reads info[3] to info[6]; if the call fails, the line ends at the colon.
        int32_t info[kDbElementInfoWords] = {id};
        int32_t region = 0;
        DbGetPhysPropRegionOfElem(id, &region);
        std::string line = "element " + std::to_string(id) + " in " + std::to_string(region) + ":";
        if (mDbGetElementInfo(info) == 0)
            for (int32_t i = 0; i < info[1]; ++i)
                line += " " + std::to_string(info[3 + i]);
        lines.push_back(line);
        float thickness[3] = {};
        int32_t argument = 0, type = 0, field = 0, first = 0, node = 0, second = 0;
        char word[33] = {};
        // A region that does not answer for word 36 adds no line, so a thickness lost or gained by
        // the round trip changes the length of the list as well as its text.
        if (DbGetPhysPropValue(region, 36, &argument, &type, &field, thickness, word, &first, &node, &second) == 0)
            lines.push_back("thickness of " + std::to_string(id) + " " + std::to_string(thickness[0]));
    }
    // Ids are tried from 1 upwards and the first without a name ends the loop, so the listing
    // covers an unbroken run of ids.
    for (int32_t id = 1;; ++id)
    {
        char name[kMaterialNameBuffer] = {};
        if (DbGetMaterialNameById(id, name) != 0)
            break;
        int32_t count = 0;
        DbCountMaterialPropValues(id, &count);
        // The extra slot keeps the vectors from being empty when a material has no values. The
        // print loop stops one short to leave it out: with a count of 2 there are three slots and
        // i takes 0 and 1.
        std::vector<int32_t> words(static_cast<size_t>(count) + 1), fields(words.size());
        std::vector<float> values(words.size());
        if (count > 0)
            DbGetMaterialPropValues(id, words.data(), fields.data(), values.data());
        // count is overwritten here by the category, which is why the loop below goes by
        // words.size(). A category that cannot be read prints as -1.
        std::string line = "material " + std::string(name) + " category " +
                           std::to_string(DbFGetMaterialAttribute(id, 0, &count) == 0 ? count : -1) + ":";
        for (size_t i = 0; i + 1 < words.size(); ++i)
        {
            std::snprintf(text, sizeof text, " %d=%.9g%s", words[i], values[i], fields[i] ? " (table)" : "");
            line += text;
        }
        lines.push_back(line);
    }
    for (const std::string& mpc : f7test::MpcTexts())
        lines.push_back(mpc);
    for (const std::string& step : steps)
    {
        // The status gets a line of its own, so a step readable in one database and not in the
        // other still differs when neither gives rows.
        const f7test::LoadCaseRows rows(step, true);
        lines.push_back("step " + step + " status " + std::to_string(rows.status));
        for (const std::string& row : rows.Texts())
            lines.push_back(step + ": " + row);
    }
    // The calls above take no database handle, so this database is closed before the caller opens
    // another.
    DbCloseDatabase();
    DbResetProductIdentity();
    return lines;
}

// One deck for the round trip. The entries of steps must be the names the load cases get on
// import, which for a *STEP without a name are Step-1, Step-2 and so on in deck order.
struct Case
{
    const char* what;
    std::string deck;
    std::vector<std::string> steps;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case by its sentence;
// otherwise it would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

// kCases joins this string into its decks during static initialisation, which runs in order of
// definition, so it must stay above them.
const std::string kMaterial = "*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n*DENSITY\n7.8E-9\n";

// Values within a deck differ so that a mix-up shows: the brick's faces carry pressures 1 to 6 and
// the wedge's 7 to 11, and the anisotropic constants run from 1 to 21. In the second deck, step 2
// changes the load on node 6 from -4 to -5 and says nothing of node 7, while step 3 starts afresh
// with OP=NEW. In the last, the first frame is turned 45 degrees about z, and node 7 belongs to
// both transformed sets, the second of which is defined after the *TRANSFORM that names it.
const std::vector<Case> kCases = {
    {"quadratic solids keep their node order and every face label its face",
     "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0,0,1\n6,1,0,1\n7,1,1,1\n8,0,1,1\n"
     "9,.5,0,0\n10,1,.5,0\n11,.5,1,0\n12,0,.5,0\n13,.5,0,1\n14,1,.5,1\n15,.5,1,1\n16,0,.5,1\n"
     "17,0,0,.5\n18,1,0,.5\n19,1,1,.5\n20,0,1,.5\n"
     "21,2,0,0\n22,3,0,0\n23,2,1,0\n24,2,0,1\n25,3,0,1\n26,2,1,1\n27,2.5,0,0\n28,2.5,.5,0\n29,2,.5,0\n"
     "30,2.5,0,1\n31,2.5,.5,1\n32,2,.5,1\n33,2,0,.5\n34,3,0,.5\n35,2,1,.5\n"
     "*ELEMENT, TYPE=C3D20R, ELSET=BRICK\n1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,\n16,17,18,19,20\n"
     "*ELEMENT, TYPE=C3D15, ELSET=WEDGE\n2,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35\n"
     "*ELSET, ELSET=EALL\nBRICK, WEDGE\n" +
         kMaterial +
         "*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL\n*BOUNDARY\n1, 1, 3\n"
         "*STEP\n*STATIC\n*DLOAD\n1, P1, 1.\n1, P2, 2.\n1, P3, 3.\n1, P4, 4.\n1, P5, 5.\n1, P6, 6.\n"
         "2, P1, 7.\n2, P2, 8.\n2, P3, 9.\n2, P4, 10.\n2, P5, 11.\n*END STEP\n"
         "*STEP\n*STATIC\n*DLOAD, OP=NEW\n1, P2, 20.\n*END STEP\n",
     {"Step-1", "Step-2"}},
    {"loads, boundary values, temperatures and amplitudes go on, change and drop as the steps say",
     "*NODE, NSET=NALL\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0,0,1\n6,1,0,1\n7,1,1,1\n8,0,1,1\n"
     "*ELEMENT, TYPE=C3D8, ELSET=EALL\n1,1,2,3,4,5,6,7,8\n*NSET, NSET=BOTTOM\n1,2,3,4\n" +
         kMaterial +
         "*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL\n*AMPLITUDE, NAME=RAMP\n0., 0., 1., 2.\n"
         "*INITIAL CONDITIONS, TYPE=TEMPERATURE\nNALL, 20.\n*BOUNDARY\nBOTTOM, 1, 3\n"
         "*EQUATION\n2\n8, 2, 1., 5, 2, -0.5\n"
         "*STEP\n*STATIC\n*CLOAD, AMPLITUDE=RAMP\n7, 1, 10.\n*CLOAD\n6, 3, -4.\n*TEMPERATURE\nNALL, 100.\n"
         "*DLOAD\nEALL, GRAV, 9.81, 0., 0., -1.\n*END STEP\n"
         "*STEP\n*STATIC\n*CLOAD\n6, 3, -5.\n*BOUNDARY\n5, 1, 1, 0.01\n*END STEP\n"
         "*STEP\n*STATIC\n*BOUNDARY, OP=NEW\n1, 1, 3\n2, 1, 3\n3, 1, 3\n4, 1, 3\n*CLOAD, OP=NEW\n8, 2, 1.\n"
         "*TEMPERATURE, OP=NEW\n5, 50.\n*END STEP\n",
     {"Step-1", "Step-2", "Step-3"}},
    {"shells, membranes and planar elements keep their sections, materials of every elastic type theirs",
     "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,2,0,0\n6,2,1,0\n7,3,0,0\n8,3,1,0\n"
     "*ELEMENT, TYPE=S4R, ELSET=SHELL\n1,1,2,3,4\n*ELEMENT, TYPE=M3D4, ELSET=MEMBRANE\n2,2,5,6,3\n"
     "*ELEMENT, TYPE=CPS4, ELSET=PLANAR\n3,5,7,8,6\n" +
         kMaterial +
         "*MATERIAL, NAME=ORTHO\n*ELASTIC, TYPE=ENGINEERING CONSTANTS\n"
         "140000., 10000., 10000., 0.3, 0.3, 0.45, 5000., 5000.\n3500.\n"
         "*MATERIAL, NAME=WARM\n*ELASTIC\n200000., 0.3, 20.\n180000., 0.3, 400.\n"
         "*MATERIAL, NAME=ANISO\n*ELASTIC, TYPE=ANISOTROPIC\n"
         "1., 2., 3., 4., 5., 6., 7., 8.\n9., 10., 11., 12., 13., 14., 15., 16.\n17., 18., 19., 20., 21.\n"
         "*SHELL SECTION, ELSET=SHELL, MATERIAL=ORTHO\n0.5\n*MEMBRANE SECTION, ELSET=MEMBRANE, MATERIAL=WARM\n0.1\n"
         "*SOLID SECTION, ELSET=PLANAR, MATERIAL=STEEL\n2.\n"
         "*STEP\n*STATIC\n*DLOAD\n1, P, 3.\n2, P1, 4.\n3, P2, 5.\n*END STEP\n",
     {"Step-1"}},
    {"transformed nodes keep their frames and positions, their loads and equation terms along them",
     "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0,0,1\n6,1,0,1\n7,1,1,1\n8,0,1,1\n"
     "*ELEMENT, TYPE=C3D8, ELSET=EALL\n1,1,2,3,4,5,6,7,8\n*NSET, NSET=TOP\n5,6,7,8\n" +
         kMaterial +
         "*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL\n*TRANSFORM, NSET=TOP\n1., 1., 0., -1., 1., 0.\n"
         "*TRANSFORM, NSET=N7, TYPE=C\n0., 0., 0., 0., 0., 1.\n*NSET, NSET=N7\n7\n*BOUNDARY\n1, 1, 3\n"
         "*EQUATION\n2\n7, 1, 1., 6, 2, -1.\n"
         "*STEP\n*STATIC\n*CLOAD\nTOP, 1, 10.\n*BOUNDARY\n8, 2, 2, 0.01\n*END STEP\n",
     {"Step-1"}},
};

class DeckWriterTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(DeckWriterTest, WrittenDeckImportsToTheSameModel)
{
    const Case& c = GetParam();
    TempDir dir;
    const std::string original = dir.write("model.inp", c.deck);
    K7importRun run = RunK7import(dir, {original, dir.file("model.db"), dir.file("model.log")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Holdings opens and closes the database itself, so it has to be opened once more for the
    // writer below.
    const std::vector<std::string> before = Holdings(dir.file("model.db"), c.steps);

    DbInitProductIdentity();
    ASSERT_EQ(DbOpenDatabase(dir.file("model.db").c_str()), 0);
    std::ostringstream written;
    // The writer gets the original deck's path and a stream but no database, so it must run while
    // the imported one is open. An empty string means success; it is checked after the close, so
    // that a failure leaves no database open.
    const std::string error = f7test::WriteRebuiltDeck(original, written);
    DbCloseDatabase();
    DbResetProductIdentity();
    ASSERT_EQ(error, "");
    // The written deck is read under the original's name, as the job's name
    // comes from it.
    TempDir again;
    // The second directory lets the rebuilt deck have the same name without overwriting the first
    // deck, database or log.
    const std::string rebuilt = again.write("model.inp", written.str());
    run = RunK7import(again, {rebuilt, again.file("model.db"), again.file("model.log")});
    ASSERT_EQ(run.exitCode, 0) << run.err << written.str();
    EXPECT_EQ(Holdings(again.file("model.db"), c.steps), before) << written.str();
}

// Each deck becomes a test of its own, numbered by its place in kCases from 0, so a new deck needs
// no more than a new entry there.
INSTANTIATE_TEST_SUITE_P(Decks, DeckWriterTest, ::testing::ValuesIn(kCases));

} // namespace
