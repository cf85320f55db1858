// Element-based loads: values by type, region entries by member dimension
// and application kind, the input-data rows and the load case.
#include "import/fake_load_db.h"
#include "import/fake_load_items.h"
#include "import/import_test_log.h"
#include "import/unstored_nodes.h"

#include <gtest/gtest.h>

namespace {

// Exports one fake load at a time through CFMElementVariable and checks the load, rows, region
// entries and load case calls that reach a fake database. Group builds elements and their group;
// Load points the fixture's load at such a group and gives every member the same face and
// dimension; the test adds values and calls Export. The load object is shared within a test, so a
// second export sees what the first left in it, such as setId. Notes of unmade elements live
// outside the fixture, and TearDown drops them.
class ElementLoadTest : public testing::Test
{
protected:
    void TearDown() override { ImportForgetUnmadeElements(); }

    // A group of n elements with ids 1 to n.
    fake::LoadElementGroup& Group(int n)
    {
        std::vector<IFMElement*> members;
        for (int i = 1; i <= n; ++i)
        {
            elements.push_back(std::make_unique<fake::Element>(i, 8, std::vector<int>{}));
            members.push_back(elements.back().get());
        }
        groups.push_back(std::make_unique<fake::LoadElementGroup>(members));
        return *groups.back();
    }

    // Returns the load so that a test can set one more field in the same statement. Values, dofs
    // and axis are not reset, so a test that calls this twice must clear them itself.
    fake::Load& Load(int32_t members, int dimension, int face, int kind)
    {
        load.elementTarget = Group(members).Output();
        load.faces.assign(static_cast<size_t>(members), face);
        load.dimensions.assign(static_cast<size_t>(members), dimension);
        load.applicationKind = kind;
        return load;
    }

    // The tests pass type 8 for pressure, 10 for inertial loads and 16 for film.
    unsigned int Export(int32_t type)
    {
        return variable.Export(static_cast<IFMSinglePointConstraintLoad*>(&load), type, out.log);
    }

    // Reads just the rows of set 1, the id the first load of a test receives, in the order RowsOf
    // gives them.
    std::vector<int32_t> Variables() const
    {
        std::vector<int32_t> out;
        for (const FakeLbcRow* row : db.RowsOf(1))
            out.push_back(row->variable);
        return out;
    }

    FakeLoadDb db;
    TestLog out;
    CFMElementVariable variable;
    fake::Load load;
    // Held by pointer because the groups refer to elements by address, which must stay valid while
    // this vector grows.
    std::vector<std::unique_ptr<fake::Element>> elements;
    std::vector<std::unique_ptr<fake::LoadElementGroup>> groups;
};

// Side 2 selects variable 2, where side 1 gives variable 1. The single pressure 0.25 is repeated
// for each of the three members.
TEST_F(ElementLoadTest, ShellFacePressureOnTheBottomSideWritesOnlyVariableTwo)
{
    Load(3, 2, 1, 1).shellSide = 2;
    load.valueComponents = {0.25, 0, 0};
    ASSERT_EQ(Export(8), 0u);
    ASSERT_EQ(db.lbcs.size(), 1u);
    EXPECT_EQ(db.lbcs[0].dims, (std::array<int32_t, 3>{2, 2, 2}));
    EXPECT_EQ(db.lbcs[0].category, 2);
    EXPECT_EQ(db.lbcs[0].frame, 0);
    EXPECT_EQ(Variables(), std::vector<int32_t>{2});
    EXPECT_EQ(db.rows[0].reals, (std::array<float, 3>{0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(db.rows[0].vectorFlag, 0);
    EXPECT_EQ(db.regions[0].entries,
              (std::vector<FakeRegionEntry>{{124, 1, 1}, {124, 2, 1}, {124, 3, 1}}));
    EXPECT_EQ(db.loadCaseAdds.size(), 1u);
    EXPECT_EQ(load.setId, 1);
}

// Application kind 2 instead of 1 turns a load on the same two-dimensional members into an edge
// load: variable 3, and entries of kind 154 that carry the given face number 4.
TEST_F(ElementLoadTest, ShellEdgePressureWritesVariableThreeOnEdgeEntries)
{
    Load(3, 2, 4, 2);
    load.valueComponents = {5.0, 0, 0};
    ASSERT_EQ(Export(8), 0u);
    EXPECT_EQ(Variables(), std::vector<int32_t>{3});
    EXPECT_EQ(db.rows[0].reals, (std::array<float, 3>{5.0f, 5.0f, 5.0f}));
    for (const FakeRegionEntry& e : db.regions[0].entries)
    {
        EXPECT_EQ(e.kind, 154);
        EXPECT_EQ(e.sub, 4);
    }
}

// One member fills one value and the other two stay 0, giving (3, 0, 0) where three members would
// give (3, 3, 3).
TEST_F(ElementLoadTest, RowsOfFewerThanThreeMembersReadOnlyTheMembersValues)
{
    Load(1, 2, 1, 1).shellSide = 1;
    load.valueComponents = {3.0, 0, 0};
    ASSERT_EQ(Export(8), 0u);
    ASSERT_EQ(Variables(), std::vector<int32_t>{1});
    EXPECT_EQ(db.rows[0].reals, (std::array<float, 3>{3.0f, 0.0f, 0.0f}));
}

// Kind 5 takes its direction from axis and is stored as variable 2. The value 4.0 scales the axis
// by 2, so (0, 0, 1) becomes (0, 0, 2).
TEST_F(ElementLoadTest, InertialLoadAboutAnAxisStoresTheScaledDirection)
{
    Load(2, 3, 0, 5);
    load.AddDof(0, 4.0);
    load.axis = {0.0, 0.0, 1.0};
    ASSERT_EQ(Export(10), 0u);
    ASSERT_EQ(Variables(), std::vector<int32_t>{2});
    EXPECT_EQ(db.rows[0].reals, (std::array<float, 3>{0.0f, 0.0f, 2.0f}));
    EXPECT_EQ(db.rows[0].vectorFlag, 1);
    // Faces outside 1 to 6 give element entries.
    EXPECT_EQ(db.regions[0].entries, (std::vector<FakeRegionEntry>{{124, 1, 0}, {124, 2, 0}}));
}

// A value beyond single precision, given or the scaled axis, refuses the
// whole load.
TEST_F(ElementLoadTest, AValueBeyondSinglePrecisionRefusesTheLoad)
{
    // Both inputs are valid doubles. The second case reports 2e+300, not the given 1e300, so the
    // check applies to the axis after scaling. Nothing of the load may be in the database
    // afterwards.
    struct Case
    {
        const char* name;
        int32_t type;
        int kind;
        double value;
        std::array<double, 3> axis;
        const char* line;
    } cases[] = {
        {"pressure", 8, 1, 1.7e308, {0, 0, 0},
         "Error in creating load load: the value 1.7e+308 does not fit single precision"},
        {"axis", 10, 5, 4.0, {0, 0, 1e300},
         "Error in creating load load: the value 2e+300 does not fit single precision"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one fixture: AddDof would add to the old dofs, and leftover rows would
        // spoil the empty checks. The log may stay, since each case expects a line of its own.
        load.dofs.clear();
        db.lbcs.clear();
        db.rows.clear();
        db.regions.clear();
        Load(2, 3, 1, c.kind);
        if (c.type == 8)
            load.valueComponents = {c.value, 0, 0};
        else
            load.AddDof(0, c.value);
        load.axis = c.axis;
        EXPECT_NE(Export(c.type), 0u);
        EXPECT_TRUE(db.lbcs.empty());
        EXPECT_TRUE(db.rows.empty());
        EXPECT_TRUE(db.regions.empty());
        EXPECT_TRUE(out.has(c.line)) << out.text();
    }
}

// The first argument of AddDof picks the component, so the order of the calls does not matter, and
// component 1, which is never given, is stored as 0.
TEST_F(ElementLoadTest, PlainInertialLoadStoresItsComponentsAsVariableOne)
{
    Load(1, 3, 0, 0);
    load.AddDof(2, -9.81);
    load.AddDof(0, 1.0);
    ASSERT_EQ(Export(10), 0u);
    ASSERT_EQ(Variables(), std::vector<int32_t>{1});
    EXPECT_EQ(db.rows[0].reals, (std::array<float, 3>{1.0f, 0.0f, -9.81f}));
}

// Dof 0 becomes variable 1 and dof 1 variable 2, each with its own dynamic field, 5 and 6; dof 2
// writes no row. The dynamic fields make the load time dependent, which selects the load case
// activated at the end.
TEST_F(ElementLoadTest, FilmOnSolidFacesWritesVariablesOneAndTwoOnFaceEntries)
{
    Load(3, 3, 2, 1);
    load.AddDof(0, 10.0);  // coefficient
    load.AddDof(1, 20.0);  // ambient
    load.AddDof(2, 30.0);
    load.dynamicField1 = 5;
    load.dynamicField2 = 6;
    ASSERT_EQ(Export(16), 0u);
    EXPECT_EQ(Variables(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(db.rows[0].reals, (std::array<float, 3>{10.0f, 10.0f, 10.0f}));
    EXPECT_EQ(db.rows[0].dynamicFields, (std::array<int32_t, 3>{5, 5, 5}));
    EXPECT_EQ(db.rows[1].reals, (std::array<float, 3>{20.0f, 20.0f, 20.0f}));
    EXPECT_EQ(db.rows[1].dynamicFields, (std::array<int32_t, 3>{6, 6, 6}));
    EXPECT_EQ(db.lbcs[0].dynamic, 1);
    for (const FakeRegionEntry& e : db.regions[0].entries)
        EXPECT_EQ(e.kind, 153);
    EXPECT_EQ(db.activations, std::vector<std::string>{"Default_Time_Dependent"});
}

// The group has three places but faces and dimensions hold one entry: a null member or one of id 0
// uses up no entry, so element 9 takes the first, face 3.
TEST_F(ElementLoadTest, MembersOfIdZeroAndEmptyMembersContributeNothing)
{
    elements.push_back(std::make_unique<fake::Element>(0, 8, std::vector<int>{}));
    elements.push_back(std::make_unique<fake::Element>(9, 8, std::vector<int>{}));
    fake::LoadElementGroup group({elements[0].get(), nullptr, elements[1].get()});
    load.elementTarget = group.Output();
    load.faces = {3};
    load.dimensions = {3};
    load.valueComponents = {1.0, 0, 0};
    load.applicationKind = 1;
    ASSERT_EQ(Export(8), 0u);
    EXPECT_EQ(db.regions[0].entries, (std::vector<FakeRegionEntry>{{153, 9, 3}}));
    EXPECT_EQ(db.lbcs[0].dims, (std::array<int32_t, 3>{3, 3, 3}));
}

// An element that was not made is left out by id; the members after it keep
// their own faces and dimension, and a load left with no member is not made.
TEST_F(ElementLoadTest, ElementsThatWereNotMadeAreLeftOut)
{
    ImportNoteUnmadeElement(1);
    Load(3, 3, 0, 1);
    load.faces = {4, 5, 6};
    // Element 1 alone has dimension 2. The expected dims of 3 and the faces 5 and 6 show that it
    // is skipped together with its own entries, so nothing shifts onto element 2.
    load.dimensions = {2, 3, 3};
    load.valueComponents = {1.0, 0, 0};
    ASSERT_EQ(Export(8), 0u);
    EXPECT_EQ(db.regions[0].entries, (std::vector<FakeRegionEntry>{{153, 2, 5}, {153, 3, 6}}));
    EXPECT_EQ(db.lbcs[0].dims, (std::array<int32_t, 3>{3, 3, 3}));
    EXPECT_TRUE(out.has("Element 1 of load load is given by the deck but was not made; it is left out.")) << out.text();

    ImportNoteUnmadeElement(2);
    ImportNoteUnmadeElement(3);
    // The first export set this id. Putting it back to -1 lets the check below show that a load
    // without members is given none.
    load.setId = -1;
    EXPECT_EQ(Export(8), 13000020u);
    EXPECT_EQ(db.lbcs.size(), 1u);
    EXPECT_EQ(load.setId, -1);
    EXPECT_TRUE(out.has("Application Region for load is blank. This LBC will not be imported.")) << out.text();
}

// Export returns 0 here as for a load that was written, so the log line is the one sign that it
// was refused.
TEST_F(ElementLoadTest, CategoryZeroWritesNothing)
{
    Load(2, 2, 1, 1).category = 0;
    ASSERT_EQ(Export(8), 0u);
    EXPECT_TRUE(out.has("ERROR- Unsupported load type. Quitting the LBC translation. "));
    EXPECT_TRUE(db.lbcs.empty());
    EXPECT_TRUE(db.regions.empty());
}

// A failed row does not fail the export: the result stays 0 and the log alone may tell.
TEST_F(ElementLoadTest, RowFailuresAreLoggedExceptForDistributedAndInertialLoads)
{
    db.rowStatus = 13000103;
    Load(1, 2, 1, 1).shellSide = 1;
    ASSERT_EQ(Export(8), 0u);
    EXPECT_TRUE(out.has("DbCreateLbcInputData Failed with status 13000103"));

    // The inertial load needs a log of its own, because out already holds the line that must be
    // absent here.
    TestLog quiet;
    fake::Load inertial;
    inertial.elementTarget = Group(1).Output();
    inertial.dimensions = {3};
    inertial.AddDof(0, 1.0);
    ASSERT_EQ(variable.Export(static_cast<IFMSinglePointConstraintLoad*>(&inertial), 10,
                              quiet.log),
              0u);
    EXPECT_FALSE(quiet.has("DbCreateLbcInputData Failed with status 13000103"));
}

// The dynamic field calls for the time-dependent load case, which is missing from the list, so
// activating it fails. Unlike a failed row, this status becomes the result of Export.
TEST_F(ElementLoadTest, LoadCaseFailuresEndTheExporterWithTheirStatus)
{
    db.loadCases = {"Default_Static"};
    Load(1, 2, 1, 1).dynamicField1 = 3;
    EXPECT_EQ(Export(8), 13000052u);
    EXPECT_TRUE(out.has("DbFSetActiveLoadCase Failed with status 13000052"));
}

} // namespace
