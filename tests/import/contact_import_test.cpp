// Contact bodies: the body kind, region, LBC, the general field and its
// text, the rigid-body variables and the load case.
#include "import/fake_import_db.h"
#include "import/fake_load_db.h"
#include "import/fake_load_items.h"
#include "import/import_test_log.h"
#include "import/unstored_nodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Items of the field text, split at "|".
std::vector<std::string> Items(const std::string& text)
{
    // Every item must end with a bar: "1_contact_lbc(a||b|)" gives "a", "" and "b". The text must
    // be at least as long as the prefix, or substr throws.
    std::vector<std::string> out;
    std::string body = text.substr(std::string("1_contact_lbc(").size());
    body.pop_back();  // ")"
    size_t from = 0;
    for (size_t at = body.find('|'); at != std::string::npos; at = body.find('|', from))
    {
        out.push_back(body.substr(from, at - from));
        from = at + 1;
    }
    // Text after the last bar would not be in the result, so this check reports it.
    EXPECT_EQ(from, body.size());
    return out;
}

// One contact body exported into fake databases. Each test changes the body, calls Export and
// reads back what the fakes recorded. By default the body targets an element group, which the
// fixture keeps alive with its elements because the body refers to them by pointer.
class ContactImportTest : public testing::Test
{
protected:
    ContactImportTest()
    {
        for (int id : {21, 0, 22})
            elements.push_back(std::make_unique<fake::Element>(id, 4, std::vector<int>{}));
        // Besides elements 21 and 22 the group holds a null entry and an element of id 0; neither
        // may reach the region.
        group = std::make_unique<fake::LoadElementGroup>(
            std::vector<IFMElement*>{elements[0].get(), nullptr, elements[1].get(),
                                     elements[2].get()});
        body.target = group->Output();
    }

    // The list of unmade elements outlives the fixture, so without this the element noted in one
    // test would be missing from the bodies of later ones.
    void TearDown() override { ImportForgetUnmadeElements(); }

    unsigned int Export() { return variable.Export(&model, &body, out.log); }

    // Term 0 is the fixed function call; term 1 holds the argument text the tests examine. The at
    // calls throw if no field was created.
    const std::string& Text() const { return db.fields.at(0).terms.at(1).second; }

    FakeImportDb mesh;
    FakeLoadDb db;
    TestLog out;
    fake::LoadModel model;
    CFMContactVariable variable;
    fake::Contact body;
    std::vector<std::unique_ptr<fake::Element>> elements;
    std::unique_ptr<fake::LoadElementGroup> group;
};

TEST_F(ContactImportTest, DeformableBodyOnElementsWithItsFieldAndLoadCase)
{
    body.kind = 0;
    body.rigidity = 0;
    ASSERT_EQ(Export(), 0u);
    EXPECT_TRUE(out.has("INFO: Creating Contact LBC set"));
    EXPECT_TRUE(out.has("INFO: Name of Contact LBC set to be created = body"));

    ASSERT_EQ(db.lbcs.size(), 1u);
    // The deformable body gets type 185; the rigid ones below get 186.
    EXPECT_EQ(db.lbcs[0].type, 185);
    EXPECT_EQ(db.lbcs[0].category, 2);
    EXPECT_EQ(db.lbcs[0].dims, (std::array<int32_t, 3>{2, 2, 2}));
    EXPECT_EQ(db.lbcs[0].frame, 0);
    EXPECT_EQ(db.lbcs[0].dynamic, 0);
    ASSERT_EQ(db.regions.size(), 1u);
    EXPECT_EQ(db.regions[0].entries, (std::vector<FakeRegionEntry>{{124, 21, 0}, {124, 22, 0}}));

    ASSERT_EQ(db.fields.size(), 1u);
    EXPECT_EQ(db.fields[0].name, "._Lbc_body");
    EXPECT_EQ(db.fields[0].fieldObject, 2);
    EXPECT_EQ(db.fields[0].extrapolation, 2);
    EXPECT_EQ(db.fields[0].definitionType, 5);
    EXPECT_EQ(db.fields[0].terms.at(0), (std::pair<int32_t, std::string>{0, "[1_contact_lbc()]"}));
    EXPECT_EQ(db.fields[0].terms.at(1).first, 1);

    // Only variable 10, pointing to the field.
    ASSERT_EQ(db.rows.size(), 1u);
    EXPECT_EQ(db.rows[0].variable, 10);
    EXPECT_EQ(db.rows[0].dataType, 7);
    EXPECT_EQ(db.rows[0].text, "FEM");
    EXPECT_EQ(db.rows[0].spatialFields, (std::array<int32_t, 3>{db.fields[0].id, 0, 0}));
    EXPECT_EQ(db.loadCaseAdds, (std::vector<std::pair<std::string, int32_t>>{{"Default_Static", 1}}));
    // The database's id is handed back, for the load cases that name it.
    EXPECT_EQ(body.setId, 1);
}

// An element that was not made is left out of the body, by id.
TEST_F(ContactImportTest, AnElementThatWasNotMadeIsLeftOutOfTheBody)
{
    // The element must be noted before the export, which looks at the list while it builds the
    // region.
    ImportNoteUnmadeElement(21);
    ASSERT_EQ(Export(), 0u);
    ASSERT_EQ(db.regions.size(), 1u);
    EXPECT_EQ(db.regions[0].entries, (std::vector<FakeRegionEntry>{{124, 22, 0}}));
    EXPECT_TRUE(out.has("Element 21 of contact body is given by the deck but was not made; it is left out."))
        << out.text();
}

TEST_F(ContactImportTest, FieldTextCarriesTheItemsInOrder)
{
    body.reals = {{4, 1.5}, {5, 2.5}, {15, 3.0}, {18, 0.125}, {19, 1.0}, {23, 5.0}, {31, 0.0}};
    body.ints = {{24, 7}, {25, 8}, {26, 9}, {27, 1}, {28, 3}, {29, 0}, {30, 1}};
    body.motion = 2;
    body.vector = {0.1, 0.2, 0.3};
    body.texts[0] = "friction";
    body.texts[1] = "A";
    body.texts[2] = "B";
    body.fieldIds = {0, 12, 0};
    db.fieldNames[12] = "table_12";
    ASSERT_EQ(Export(), 0u);
    const std::string& text = Text();
    ASSERT_EQ(text.rfind("1_contact_lbc(", 0), 0u);
    ASSERT_EQ(text.back(), ')');
    std::vector<std::string> items = Items(text);
    // First 43 items, of which the first is the count 42 and only the last is checked besides,
    // then the 42 values themselves.
    ASSERT_EQ(items.size(), 43u + 42u);
    EXPECT_EQ(items[0], "42");
    EXPECT_EQ(items[42], "615");
    const std::vector<std::string> rest(items.begin() + 43, items.end());
    // Values do not follow the order of their keys: integers 24, 25 and 26, set to 7, 8 and 9,
    // appear as "9", "7", "8". Reals have six decimals, the vector is a single item, and values
    // without content still keep their empty place.
    const std::vector<std::string> expected = {
        "._Lbc_body", "1.500000", "2.500000", "0", "0", "3.000000", "0.000000", "0.000000",
        "1", "Force/Moment", "0.125000", "< 0.100000, 0.200000, 0.300000 >", "0.000000", "", "",
        "", "0", "-1", "Analytic", "FEM", "friction", "1.000000", "0.000000", "0.000000",
        "0.000000", "5.000000", "1", "60.000000", "9", "7", "8", "-1", "", "", "", "",
        "f:table_12:f", "", "FEM", "A", "FEM", "B"};
    EXPECT_EQ(rest, expected);
    // A field id of 0 leaves an empty item.
    EXPECT_NE(text.find("||f:table_12:f||"), std::string::npos);
}

TEST_F(ContactImportTest, CallerTextsBeyondTheFirstCapacityGrowTheText)
{
    // These three texts alone take 9000 + 9999 + 9999 = 28998 characters. Checking the closing ")"
    // below as well shows that the end of the text survives the growth.
    body.texts[0] = std::string(9000, 'a');
    body.texts[1] = std::string(9999, 'b');
    body.texts[2] = std::string(9999, 'c');
    ASSERT_EQ(Export(), 0u);
    const std::string& text = Text();
    EXPECT_NE(text.find("|" + body.texts[0] + "|"), std::string::npos);
    EXPECT_NE(text.find("|FEM|" + body.texts[1] + "|FEM|" + body.texts[2] + "|)"),
              std::string::npos);
}

TEST_F(ContactImportTest, StringCheckAndConcatGrowsKeepingTheContent)
{
    // A new object counts no content and no room: the first append grows
    // the buffer, and what was appended stays.
    char* buffer = static_cast<char*>(std::calloc(1, 1));
    CFMContactVariable fresh;
    char abc[] = "abc";
    // The buffer is passed by address because growing it may move it. Each append adds its own
    // bar, hence "abc|de|". The buffer is released with free at the end, so it must stay a C heap
    // allocation however often it grows.
    ASSERT_EQ(fresh.StringCheckAndConcat(&buffer, abc), 0u);
    char de[] = "de";
    ASSERT_EQ(fresh.StringCheckAndConcat(&buffer, de), 0u);
    EXPECT_STREQ(buffer, "abc|de|");
    EXPECT_NE(fresh.StringCheckAndConcat(nullptr, de), 0u);
    std::free(buffer);
}

TEST_F(ContactImportTest, RigidBodyOnElementsWritesItsReferenceVariables)
{
    mesh.nodes[4] = FakeNode{0, 0, {1.0f, 2.0f, 3.0f}};
    // Node 5 lies exactly at the reference point and node 4 lies 0.00005 away, yet node 4 is
    // expected: the lowest id within the tolerance wins, not the nearest node.
    mesh.nodes[5] = FakeNode{0, 0, {1.00005f, 2.0f, 3.0f}};
    mesh.nodes[6] = FakeNode{0, 0, {7.0f, 8.0f, 9.0f}};
    body.kind = 4;
    body.rigidity = 1;
    body.form = 4;
    body.referencePoint = {1.00005, 2.0, 3.0};
    body.node = 6;
    body.vector = {0.0, 1.0, 0.0};
    body.reals[35] = 0.5;
    ASSERT_EQ(Export(), 0u);
    EXPECT_EQ(db.lbcs[0].type, 186);
    std::vector<int32_t> variables;
    for (const FakeLbcRow& row : db.rows)
        variables.push_back(row.variable);
    // Rows are in this order, so an index below is not a variable number: rows[3] is variable 3,
    // but rows[4] is variable 5.
    EXPECT_EQ(variables, (std::vector<int32_t>{10, 1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(db.rows[1].reals, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    // The first node in id order within the tolerance.
    EXPECT_EQ(db.rows[3].dataType, 5);
    EXPECT_EQ(db.rows[3].node, 4);
    // Variable 5 takes its coordinates from node 6, named by the body, and keeps the node's id
    // beside them.
    EXPECT_EQ(db.rows[4].reals, (std::array<float, 3>{7.0f, 8.0f, 9.0f}));
    EXPECT_EQ(db.rows[4].node, 6);
    EXPECT_EQ(db.rows[4].vectorFlag, 1);
    EXPECT_EQ(db.rows[5].reals, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(db.rows[6].reals, (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
    std::vector<std::string> items = Items(Text());
    // Real 35 lands tenth from the end, a place that reads "-1" when it is not set, as in the
    // field text test above.
    EXPECT_EQ(items[items.size() - 10], "0.500000");
}

TEST_F(ContactImportTest, RigidBodyAtTheOriginWritesNoVariableThree)
{
    body.kind = 1;
    body.form = 1;
    ASSERT_EQ(Export(), 0u);
    std::vector<int32_t> variables;
    for (const FakeLbcRow& row : db.rows)
        variables.push_back(row.variable);
    EXPECT_EQ(variables, (std::vector<int32_t>{10, 1, 2, 5, 6, 7}));
    // With variable 3 gone the later rows move up, so rows[3] is variable 5 here; its node is -1
    // as the body names none.
    EXPECT_EQ(db.rows[3].node, -1);
}

TEST_F(ContactImportTest, RigidGeometryBodyNamesTheStoredEntitiesOfItsLabels)
{
    // Labels differ from the entity ids; a curve of another model id and a
    // label with no stored curve stay out.
    fake::Curve a(5, 70), b(6, 71), c(5, 72);
    // The body's model id 5 selects curves a and c. Label 70 of a leads to stored entity 3, which
    // is what the region holds; label 72 of c has no stored curve and is only logged. Curve b
    // belongs to model id 6.
    model.curves = {&a, &b, &c};
    db.curveIds = {{70, 3}, {71, 4}};
    body.kind = 3;
    body.form = 9;
    body.modelId = 5;
    body.dimension = 1;
    ASSERT_EQ(Export(), 0u);
    ASSERT_EQ(db.regions.size(), 1u);
    EXPECT_EQ(db.regions[0].entries, (std::vector<FakeRegionEntry>{{2, 3, 0}}));
    EXPECT_TRUE(out.has(" No stored curve of label 72 (status 13000097); it is left out."));
    EXPECT_EQ(db.lbcs[0].type, 186);
    EXPECT_EQ(db.lbcs[0].dims, (std::array<int32_t, 3>{1, 1, 1}));

    fake::Surface s(8, 90);
    model.surfaces = {&s};
    db.surfaceIds = {{90, 2}};
    // The same body is exported again, now on surfaces, which dimension 2 selects. The fake keeps
    // the first region, so the new one is the last; its entry has type 3 where the curve had 2.
    body.modelId = 8;
    body.dimension = 2;
    ASSERT_EQ(Export(), 0u);
    EXPECT_EQ(db.regions.back().entries, (std::vector<FakeRegionEntry>{{3, 2, 0}}));
}

TEST_F(ContactImportTest, UnsupportedBodyWritesNothing)
{
    // Kind 3 is accepted above with form 9; with form 1 it is refused before anything is created.
    // Export still returns 0, so only the warning tells.
    body.kind = 3;
    body.form = 1;
    ASSERT_EQ(Export(), 0u);
    EXPECT_TRUE(out.has("WARNING: Unsupported contact body type = 3"));
    EXPECT_TRUE(db.lbcs.empty());
    EXPECT_TRUE(db.fields.empty());
}

TEST_F(ContactImportTest, FirstFailureStopsTheBody)
{
    // The set already exists when the field fails, hence one LBC; the rows, region and load case
    // come after the field and are not written. The export still returns 0, so a caller can tell
    // the failure only from the log and from setId staying -1.
    db.fieldStatus = 13000124;
    ASSERT_EQ(Export(), 0u);
    EXPECT_TRUE(out.has("ERROR: DbCreateField - status = 13000124"));
    EXPECT_EQ(db.lbcs.size(), 1u);
    EXPECT_TRUE(db.rows.empty());
    EXPECT_TRUE(db.regions.empty());
    EXPECT_TRUE(db.loadCaseAdds.empty());
    EXPECT_EQ(body.setId, -1);  // no id handed back
}

} // namespace
