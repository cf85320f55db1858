// Loads and boundary conditions by type name; nodal LBCs with their values,
// regions and load cases.
#include "import/fake_import_db.h"
#include "import/fake_load_db.h"
#include "import/fake_load_items.h"
#include "import/import_test_log.h"
#include "import/frame_ids.h"

#include "utilities/util/vector_math.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Stands in the input for a component that is not given; in a stored row such a component appears
// as the no-data marker.
constexpr double kNone = -99999.0;

// Asks the library for the marker instead of repeating its value here.
float Marker()
{
    float marker = 0.0f;
    MathGetNoDataNull(&marker);
    return marker;
}

// Compares the bytes, not the numbers, so the test holds whatever the marker is, even a NaN, which
// is not equal to itself under ==.
bool IsMarker(float value)
{
    float marker = Marker();
    return std::memcmp(&value, &marker, sizeof value) == 0;
}

class LbcImportTest : public testing::Test
{
protected:
    LbcImportTest()
    {
        // The third node has id 0 and the group below also holds a null member, so of its four
        // members only 11 and 12 may reach a region.
        for (int id : {11, 12, 0})
            nodes.push_back(std::make_unique<fake::Node>(id, std::vector<std::array<double, 3>>{}));
        group = std::make_unique<fake::LoadNodeGroup>(
            std::vector<IFMNode*>{nodes[0].get(), nullptr, nodes[1].get(), nodes[2].get()});
    }

    // Names are the type plus a running number over all loads of the test, so a FORCE added after
    // a DISPLACEMENT is FORCE_2. The returned reference stays valid while more loads are added,
    // because the vector holds pointers. The target is the fixture's group until a test sets
    // another.
    fake::Load& AddLoad(const std::string& typeName)
    {
        loads.push_back(std::make_unique<fake::Load>());
        fake::Load& load = *loads.back();
        load.typeName = typeName;
        load.name = typeName + "_" + std::to_string(loads.size());
        load.nodeTarget = static_cast<IFMNodeOutput*>(group.get());
        return load;
    }

    // Every load of a test goes through the same three exporters, databases and log, so what one
    // load changes is visible to those after it.
    unsigned int Export(fake::Load& load)
    {
        return load.ExportLoadsAndBoundaryCondtions(&model, &nodal, &element, &contact, out.log);
    }

    FakeImportDb mesh;
    FakeLoadDb db;
    TestLog out;
    fake::LoadModel model;
    CFMNodeVariable nodal;
    CFMElementVariable element;
    CFMContactVariable contact;
    std::vector<std::unique_ptr<fake::Node>> nodes;
    std::unique_ptr<fake::LoadNodeGroup> group;
    std::vector<std::unique_ptr<fake::Load>> loads;
};

TEST_F(LbcImportTest, TypeNamesGiveTheirLbcTypesAndExporters)
{
    struct Case
    {
        const char* name;
        int32_t type;
    };
    // The position matters as well as the pairs: the category checks after the loop rely on
    // DISPLACEMENT being at index 0 and PRESSURE at index 7.
    const Case cases[] = {{"DISPLACEMENT", 6},  {"INITIAL DISPLACEMENT", 11},
                          {"INITIAL VELOCITY", 12}, {"FORCE", 7},
                          {"FIXED TEMPERATURE", 15}, {"HEAT SOURCE", 18},
                          {"INITIAL TEMPERATURE", 19}, {"PRESSURE", 8},
                          {"INERTIAL LOAD", 10}, {"1D PRESSURE", 500},
                          {"CID DISTRIBUTED LOAD", 39}, {"HEAT FLUX", 17},
                          {"VOLUMETRIC FLUX", 503}, {"FILMS", 16}, {"CHANGE STATE", 9}};
    for (const Case& c : cases)
    {
        fake::Load& load = AddLoad(c.name);
        load.AddDofs({1, 2, 3});
        EXPECT_EQ(Export(load), 0u) << c.name;
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(db.lbcs.empty()) << c.name;
        EXPECT_EQ(db.lbcs.back().type, c.type) << c.name;
        // The load is told the id under which its LBC was stored.
        EXPECT_EQ(load.setId, db.lbcs.back().id) << c.name;
        EXPECT_TRUE(out.has(std::string("INFO: Name of LBC type to be created = ") + c.name));
    }
    // Nodal LBCs are of category 1; element ones take the load's.
    EXPECT_EQ(db.lbcs[0].category, 1);
    EXPECT_EQ(db.lbcs[7].category, 2);
}

TEST_F(LbcImportTest, UnknownOrLowerCaseTypeNameCreatesNothing)
{
    // The lookup is exact, so a known name in lower case is as unknown as GRAVITY. Neither is an
    // error: the result is 0 and nothing is stored.
    EXPECT_EQ(Export(AddLoad("displacement")), 0u);
    EXPECT_EQ(Export(AddLoad("GRAVITY")), 0u);
    EXPECT_TRUE(db.lbcs.empty());
    EXPECT_TRUE(db.rows.empty());
}

TEST_F(LbcImportTest, DisplacementWritesBothVariablesRegionAndLoadCase)
{
    fake::Load& load = AddLoad("DISPLACEMENT");
    // Six components fill two variables: the first three become the row of variable 1 and the last
    // three that of variable 2. The second is not given, so it must arrive as the marker and not
    // as -99999.
    load.AddDofs({0.5, kNone, 2.0, 3.0, 4.0, 5.0});
    ASSERT_EQ(Export(load), 0u);

    ASSERT_EQ(db.lbcs.size(), 1u);
    EXPECT_EQ(db.lbcs[0].name, "DISPLACEMENT_1");
    EXPECT_EQ(db.lbcs[0].dims, (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(db.lbcs[0].frame, 0);  // the global frame
    EXPECT_EQ(db.lbcs[0].scale, 1.0);
    auto rows = db.RowsOf(1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->variable, 1);
    EXPECT_EQ(rows[0]->vectorFlag, 1);
    EXPECT_EQ(rows[0]->dataType, 3);
    EXPECT_EQ(rows[0]->text, " ");
    EXPECT_EQ(rows[0]->regions, (std::array<int32_t, 3>{1, 0, 0}));
    EXPECT_EQ(rows[0]->reals[0], 0.5f);
    EXPECT_TRUE(IsMarker(rows[0]->reals[1]));
    EXPECT_EQ(rows[0]->reals[2], 2.0f);
    EXPECT_EQ(rows[1]->variable, 2);
    EXPECT_EQ(rows[1]->reals, (std::array<float, 3>{3.0f, 4.0f, 5.0f}));

    // Empty members and members of id 0 are left out.
    ASSERT_EQ(db.regions.size(), 1u);
    EXPECT_EQ(db.regions[0].region, 1);
    EXPECT_EQ(db.regions[0].entries,
              (std::vector<FakeRegionEntry>{{123, 11, 0}, {123, 12, 0}}));
    EXPECT_EQ(db.loadCaseAdds, (std::vector<std::pair<std::string, int32_t>>{{"Default_Static", 1}}));
}

// A load that hands a frame is in that frame: the LBC names it, its values
// as given. One that hands none, or a frame without an id, is global.
TEST_F(LbcImportTest, TheLoadsFrameBecomesTheLbcsFrame)
{
    fake::Frame cylinder(3, 2, {1, 0, 0}, fake::kIdentity);
    fake::Load& inFrame = AddLoad("DISPLACEMENT");
    inFrame.AddDofs({0.5, kNone, 2.0});
    inFrame.frame = &cylinder;
    fake::Load& global = AddLoad("FORCE");
    global.AddDofs({1.0, 2.0, 3.0});
    // A frame object that was never given an id.
    CFMCoordinateFrame unnamed;
    fake::Load& noId = AddLoad("FORCE");
    noId.AddDofs({1.0, 2.0, 3.0});
    noId.frame = &unnamed;
    for (fake::Load* load : {&inFrame, &global, &noId})
        ASSERT_EQ(Export(*load), 0u);
    ASSERT_EQ(db.lbcs.size(), 3u);
    EXPECT_EQ(db.lbcs[0].frame, 3);
    EXPECT_EQ(db.lbcs[1].frame, 0);
    EXPECT_EQ(db.lbcs[2].frame, 0);
    auto rows = db.RowsOf(1);
    ASSERT_FALSE(rows.empty());
    // The values are not transformed into the global frame: 0.5 goes in and 0.5 is stored, next to
    // the frame's id.
    EXPECT_EQ(rows[0]->reals[0], 0.5f);
    EXPECT_EQ(rows[0]->reals[2], 2.0f);
}

// Frames whose ids the database holds (another model's) are stored under
// free ids, and what names them of this import, nodes and loads, names
// the stored ones.
TEST_F(LbcImportTest, FramesOfHeldIdsMoveAndTheirNodesAndLoadsFollow)
{
    // The table of moved frame ids outlives a single test, so it is cleared first; entries from an
    // earlier test would redirect the ids used here.
    ImportForgetFrameIds();
    // Id 1 is taken before the import starts. The deck's frame 1 therefore moves to 2, which in
    // turn takes the id of the deck's frame 2, so that one moves to 3.
    mesh.frames.push_back({1, 1, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0}});
    fake::Frame* first = model.AddFrame(1, 2);
    fake::Frame* second = model.AddFrame(2, 1);
    for (fake::Frame* frame : {first, second})
        EXPECT_EQ(frame->ExportCoordinateFrames(&model, out.log), 0u);
    ASSERT_EQ(mesh.frames.size(), 3u);
    EXPECT_EQ(mesh.frames[1].id, 2);
    // The type tells the frames apart: 2 belongs to the deck's first frame, so stored frame 2 is
    // that one and not the deck's own frame 2.
    EXPECT_EQ(mesh.frames[1].type, 2);
    EXPECT_EQ(mesh.frames[2].id, 3);
    EXPECT_TRUE(out.has("Coordinate frame 1 exists already; the deck's frame is stored as frame 2.")) << out.text();
    EXPECT_TRUE(out.has("Coordinate frame 2 exists already; the deck's frame is stored as frame 3.")) << out.text();

    model.AddNode(5, {1, 0, 0}, first);
    model.AddNode(6, {1, 0, 0}, second);
    model.AddNode(7, {1, 0, 0});
    CFMNode nodes;
    EXPECT_EQ(nodes.ExportNodes(&model, out.log), 0u);
    // The move is applied once only: deck frame 1 gives 2 and does not go on to 3, although 2 is
    // itself the deck id of a moved frame.
    EXPECT_EQ(mesh.nodes[5].referenceFrame, 2);
    EXPECT_EQ(mesh.nodes[5].analysisFrame, 2);
    EXPECT_EQ(mesh.nodes[6].analysisFrame, 3);
    EXPECT_EQ(mesh.nodes[7].analysisFrame, 0);

    fake::Load& load = AddLoad("FORCE");
    load.AddDofs({1, 2, 3});
    load.frame = second;
    ASSERT_EQ(Export(load), 0u);
    EXPECT_EQ(db.lbcs.back().frame, 3);
    ImportForgetFrameIds();
    // After the table is cleared, an id stands for itself again: 2 gives 2, where it gave 3
    // before.
    EXPECT_EQ(ImportStoredFrameId(2), 2);
}

// Nothing of a load with a value beyond single precision is stored.
TEST_F(LbcImportTest, AValueBeyondSinglePrecisionRefusesTheLbc)
{
    fake::Load& perComponent = AddLoad("DISPLACEMENT");
    // Fits a double but lies far above the largest float, about 3.4e38. One such component refuses
    // the whole load, including its valid 0.5 and 2.0.
    perComponent.AddDofs({0.5, 1.7e308, 2.0});
    fake::Load& whole = AddLoad("FORCE");
    // The same rule for values given as a whole vector; here the magnitude counts, as -1e39 is too
    // large on the negative side.
    whole.components = {1.0, 2.0, -1e39};
    Export(perComponent);
    Export(whole);
    EXPECT_TRUE(db.lbcs.empty());
    EXPECT_TRUE(db.rows.empty());
    EXPECT_TRUE(db.regions.empty());
    EXPECT_TRUE(db.loadCaseAdds.empty());
    EXPECT_TRUE(out.has("Error in creating load DISPLACEMENT_1: the value 1.7e+308 does not fit single precision"))
        << out.text();
    EXPECT_TRUE(out.has("Error in creating load FORCE_2: the value -1e+39 does not fit single precision"))
        << out.text();
}

TEST_F(LbcImportTest, AllSixComponentsNotGivenWriteNoRowButRegionAndLoadCase)
{
    fake::Load& load = AddLoad("DISPLACEMENT");
    load.AddDofs({kNone, kNone, kNone, kNone, kNone, kNone});
    ASSERT_EQ(Export(load), 0u);
    // Both variables are blank, so neither gets a row, yet the LBC keeps its region and its place
    // in the load case.
    EXPECT_TRUE(db.rows.empty());
    ASSERT_EQ(db.regions.size(), 1u);
    EXPECT_EQ(db.regions[0].entries.size(), 2u);
    EXPECT_EQ(db.loadCaseAdds.size(), 1u);
}

TEST_F(LbcImportTest, VariableIsBlankOnlyForItsThreeComponentsInOrder)
{
    // The first three not given, but out of order: variable 1 is written.
    fake::Load& load = AddLoad("FORCE");
    // Components arrive as 1, 0, 2, so variable 1 does not count as blank and gets a row of three
    // markers. Components 3, 4, 5 are in order, so variable 2 is skipped and one row remains.
    load.AddDof(1, kNone);
    load.AddDof(0, kNone);
    load.AddDof(2, kNone);
    load.AddDof(3, kNone);
    load.AddDof(4, kNone);
    load.AddDof(5, kNone);
    ASSERT_EQ(Export(load), 0u);
    auto rows = db.RowsOf(1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->variable, 1);
    for (float v : rows[0]->reals)
        EXPECT_TRUE(IsMarker(v));
}

TEST_F(LbcImportTest, ScalarTypeWritesOnlyVariableOneMarkedScalar)
{
    fake::Load& load = AddLoad("FIXED TEMPERATURE");
    load.AddDofs({20.0});
    load.dynamicField2 = 9;  // not read for a scalar type
    ASSERT_EQ(Export(load), 0u);
    auto rows = db.RowsOf(1);
    // A scalar type has no second variable, so a single row is written even without a check for
    // blank components.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->variable, 1);
    EXPECT_EQ(rows[0]->vectorFlag, 0);
    EXPECT_EQ(rows[0]->reals[0], 20.0f);
    EXPECT_EQ(db.lbcs[0].dynamic, 0);
}

TEST_F(LbcImportTest, WholeVectorGivesVariableOneAndNoVariableTwoValues)
{
    fake::Load& load = AddLoad("FORCE");
    // Given as a whole vector, only 1, 2 and 3 are stored. The row of variable 2 is still written,
    // but it holds markers instead of 4, 5 and 6.
    load.components = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    ASSERT_EQ(Export(load), 0u);
    auto rows = db.RowsOf(1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->reals, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    for (float v : rows[1]->reals)
        EXPECT_TRUE(IsMarker(v));
}

TEST_F(LbcImportTest, SingleNodeTargetAndBlankRegions)
{
    fake::TargetNode node(12);
    fake::Load& single = AddLoad("FORCE");
    single.AddDofs({1, 2, 3});
    single.nodeTarget = node.Output();
    ASSERT_EQ(Export(single), 0u);
    ASSERT_EQ(db.regions.size(), 1u);
    EXPECT_EQ(db.regions[0].entries, (std::vector<FakeRegionEntry>{{123, 12, 0}}));

    // Members all of id 0: nothing is written, the LBC row neither, as
    // the log says.
    fake::LoadNodeGroup zeros({nodes[2].get()});
    fake::Load& blank = AddLoad("FORCE");
    blank.AddDofs({1, 2, 3});
    blank.nodeTarget = static_cast<IFMNodeOutput*>(&zeros);
    // The load's own method returns 0 although nothing was imported; the status 13000020 shows
    // only when the nodal exporter is called directly, as below.
    ASSERT_EQ(blank.ExportLoadsAndBoundaryCondtions(&model, &nodal, &element, &contact, out.log), 0u);
    EXPECT_EQ(nodal.Export(static_cast<IFMSinglePointConstraintLoad*>(&blank), 7, out.log),
              13000020u);
    EXPECT_TRUE(out.has("Application Region for FORCE_2 is blank. This LBC will not be imported."));
    // Still the counts of the first load: neither attempt on the blank one may leave a row, a
    // region or a load case entry.
    EXPECT_EQ(db.lbcs.size(), 1u);
    EXPECT_EQ(db.regions.size(), 1u);
    EXPECT_EQ(db.rows.size(), 2u);  // both of the single-node force
    EXPECT_EQ(db.loadCaseAdds.size(), 1u);
}

TEST_F(LbcImportTest, TimeDependentLbcSwitchesLaterStaticOnesToItsLoadCase)
{
    fake::Load& first = AddLoad("FORCE");
    first.AddDofs({1, 2, 3});
    fake::Load& dynamic = AddLoad("DISPLACEMENT");
    dynamic.AddDofs({1, 2, 3});
    // Only the second variable depends on time, which is enough to make the whole LBC dynamic.
    dynamic.dynamicField2 = 4;
    fake::Load& after = AddLoad("FORCE");
    after.AddDofs({1, 2, 3});
    for (auto& load : loads)
        ASSERT_EQ(Export(*load), 0u);

    EXPECT_EQ(db.lbcs[1].dynamic, 1);
    EXPECT_EQ(db.lbcs[2].dynamic, 0);
    // One activation for three loads: the time-dependent load case is activated once and stays
    // active.
    EXPECT_EQ(db.activations, std::vector<std::string>{"Default_Time_Dependent"});
    // LBC 3 is static itself (its dynamic flag is 0), but it goes to the load case that LBC 2 made
    // active. The order of the loads therefore decides where a static one ends up.
    EXPECT_EQ(db.loadCaseAdds, (std::vector<std::pair<std::string, int32_t>>{
                                   {"Default_Static", 1},
                                   {"Default_Time_Dependent", 2},
                                   {"Default_Time_Dependent", 3}}));
    // Each variable's row carries its own dynamic field.
    auto rows = db.RowsOf(2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->dynamicFields, (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(rows[1]->dynamicFields, (std::array<int32_t, 3>{4, 4, 4}));
}

TEST_F(LbcImportTest, MissingTimeDependentLoadCaseEndsTheLbcWithItsStatus)
{
    // Leaves out the load case that a dynamic load needs, so its activation has to fail.
    db.loadCases = {"Default_Static"};
    fake::Load& load = AddLoad("FORCE");
    load.AddDofs({1, 2, 3});
    load.dynamicField1 = 2;
    EXPECT_EQ(nodal.Export(static_cast<IFMSinglePointConstraintLoad*>(&load), 7, out.log),
              13000052u);
    EXPECT_TRUE(out.has("DbFSetActiveLoadCase Failed with status13000052"));
    EXPECT_TRUE(db.loadCaseAdds.empty());
    // The region is written before the load case is activated, so it remains although the LBC ends
    // with an error.
    EXPECT_EQ(db.regions.size(), 1u);
}

TEST_F(LbcImportTest, FailedCreationIsLoggedAndTheRestFollows)
{
    db.lbcStatus = 13000242;
    fake::Load& load = AddLoad("FORCE");
    load.AddDofs({1, 2, 3});
    ASSERT_EQ(Export(load), 0u);
    EXPECT_TRUE(out.has(" DbCreateLbc_New Failed with status13000242"));
    // No id came back, so the load keeps 0, while its rows and region are still written.
    EXPECT_EQ(load.setId, 0);
    EXPECT_EQ(db.rows.size(), 2u);
    EXPECT_EQ(db.regions.size(), 1u);
}

TEST_F(LbcImportTest, ContactNeedsTheModelsAnalysisType)
{
    fake::Contact body;
    model.analysisTypeStatus = 5;
    // The model's status is handed back unchanged, and the missing info line shows that the export
    // stopped before it began a contact set.
    EXPECT_EQ(body.ExportLoadsAndBoundaryCondtions(&model, &nodal, &element, &contact, out.log), 5u);
    EXPECT_TRUE(db.lbcs.empty());
    EXPECT_FALSE(out.has("INFO: Creating Contact LBC set"));

    model.analysisTypeStatus = 0;
    // The same body exports once the model answers, so the earlier failure left nothing behind in
    // it.
    EXPECT_EQ(body.ExportLoadsAndBoundaryCondtions(&model, &nodal, &element, &contact, out.log), 0u);
    EXPECT_TRUE(out.has("INFO: Creating Contact LBC set"));
}

} // namespace
