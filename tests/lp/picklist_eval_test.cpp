/*
 * Runs pick list texts through evaluation at three levels: LpEval with a context, the LpBlt calls
 * with an integer handle, and the upper-case entry points, which take most arguments by address
 * and text lengths by value at the end. An evaluation yields a list of items with a cursor; the
 * tests ask for the type of the item under it, read its attributes, step on until an end status
 * comes back and then release the result. A successful evaluation must be matched by a cleanup, or
 * the byte counts in the base fixtures' teardown do not return to zero. The last fixture hangs
 * binary geometry on an item to test how it is converted.
 */
#include "feak7/picklist.h"
#include "lp_fixture.h"
#include "pick_fixture.h"
#include "picklist_text.h"
#include "support/geometry_blobs.h"
#include "support/output_capture.h"
#include "db/pref/preferences.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using f7test::Hook;
using f7test::OutputCapture;

// Evaluations through the handles, in the product's own build so that
// failure traces show.
class PicklistEval : public LpCountedTest {
protected:
    void TearDown() override
    {
        // Some tests set a product name, which would otherwise carry over into the next test.
        DbResetProductIdentity();
        LpCountedTest::TearDown();
    }

    // LP_EVAL of a text in a blank-padded buffer.
    int32_t eval(const std::string& text, int32_t mode, int32_t* handle)
    {
        // The length passed last covers the six added blanks, so a call also shows that trailing
        // blanks do not matter.
        std::string padded = text + "      ";
        return LP_EVAL(padded.data(), &mode, handle, static_cast<int32_t>(padded.size()));
    }
};

TEST_F(PicklistEval, ATokenReadsBackAsOneFloatItem)
{
    int32_t handle = -1;
    ASSERT_EQ(eval("2.5", 3, &handle), 0);
    ASSERT_GT(handle, 0);
    int32_t type = 0;
    // The flags are a mask of accepted types. The item is 0x4000, so 0x6000 accepts it and 0x2000
    // alone does not.
    int32_t flags = 0x6000;
    EXPECT_EQ(LP_SUBLIST_TYPE(&handle, &flags, &type), 0);
    EXPECT_EQ(type, 0x4000);
    flags = 0x2000;
    EXPECT_EQ(LP_SUBLIST_TYPE(&handle, &flags, &type), 14000010);
    EXPECT_EQ(type, 0x4000) << "the flag is stored all the same";
    int32_t count = 0;
    flags = 0x4000;
    EXPECT_EQ(LP_SUBLIST_COUNT(&handle, &flags, &count), 0);
    EXPECT_EQ(count, 1);

    float value = 0;
    // Attribute 29 reads the value of a plain item, here as a float and below as text. 45 and 0
    // are refused as attribute numbers.
    int32_t attribute = 29;
    EXPECT_EQ(LP_SUBLIST_ATTRIBUTE_GET_FLOAT(&handle, &attribute, &value), 0);
    EXPECT_EQ(value, 2.5f);
    for (int32_t outside : {45, 0}) {
        EXPECT_EQ(LP_SUBLIST_ATTRIBUTE_GET_FLOAT(&handle, &outside, &value), 14000012) << outside;
    }
    char text[8];
    int32_t length = 0;
    // The size claims 100, but the length passed last gives the real 8 bytes. The text is filled
    // with blanks to 8 and has no terminator, while the returned length counts only the 3
    // characters.
    const int32_t size = 100;
    EXPECT_EQ(LP_SUBLIST_ATTRIBUTE_GET_STRING(&handle, &attribute, &size, text, &length, sizeof text), 0);
    EXPECT_EQ(std::string(text, sizeof text), "2.5     ");
    EXPECT_EQ(length, 3);

    // Stepping off the last item and stepping again beyond the end have different statuses. After
    // that, the type and attribute calls fail with statuses of their own.
    EXPECT_EQ(LP_SUBLIST_NEXT(&handle), 14000015);
    EXPECT_EQ(LP_SUBLIST_NEXT(&handle), 14000014);
    flags = 0x4000;
    EXPECT_EQ(LP_SUBLIST_TYPE(&handle, &flags, &type), 14000004);
    EXPECT_EQ(LP_SUBLIST_ATTRIBUTE_GET_FLOAT(&handle, &attribute, &value), 14000011);
    EXPECT_EQ(LP_EVAL_CLEANUP(&handle), 0);
    EXPECT_EQ(LP_EVAL_CLEANUP(&handle), 0) << "a released handle is unknown";
    EXPECT_EQ(LP_SUBLIST_NEXT(&handle), 0) << "an unknown handle does nothing";
}

TEST_F(PicklistEval, ModesOutsideTheTableFailAfterTheParseAndHandOutNothing)
{
    for (int32_t mode : {12, 0}) {
        int32_t handle = -1;
        EXPECT_EQ(eval("2.5", mode, &handle), 14000002) << mode;
        EXPECT_EQ(handle, 0);
    }
    // A made-up non-null pointer, never followed, which shows that a failed evaluation sets the
    // output to null.
    LpContext* context = reinterpret_cast<LpContext*>(1);
    EXPECT_EQ(LpEval("2.5", 12, &context), 14000002);
    EXPECT_EQ(context, nullptr);
    // The mode is wrong here too, so the parse status shows that parsing comes before the mode
    // check.
    EXPECT_EQ(LpEval("Point 1 (", 12, &context), 14000311) << "a text that does not parse says so first";
    // A failed list operation hands out no context: a plain list of items
    // is no list of groups.
    for (int32_t mode = 9; mode <= 11; ++mode) {
        EXPECT_EQ(LpEval("Point 1", mode, &context), 14000218) << mode;
        EXPECT_EQ(context, nullptr);
    }
    // Ids, labels and locations record a failed lookup in the item.
    for (int32_t mode : {4, 5, 7}) {
        // Success here does not mean that the lookup worked. The context is handed out all the
        // same and has to be released.
        ASSERT_EQ(LpEval("Point 1", mode, &context), 0) << mode;
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(LpEvalCleanup(context), 0);
    }
    // The geometry mode hands out its evaluated list.
    ASSERT_EQ(LpEval("[1 2 3]", 6, &context), 0);
    ASSERT_NE(context, nullptr);
    int32_t type = 0;
    EXPECT_EQ(LpaSublistType(context, LP_TYPE_POINT, &type), 0);
    EXPECT_EQ(LpEvalCleanup(context), 0);
    int32_t handle = -1;
    // A null text and a null handle pointer are refused with separate statuses.
    EXPECT_EQ(LpBltEval(nullptr, 3, &handle), 100);
    EXPECT_EQ(LpBltEval("2.5", 3, nullptr), 101);
}

TEST_F(PicklistEval, ReadAndParseModesKeepTheListAsItIs)
{
    LpContext* context = nullptr;
    // The text has no outer parentheses; the reader puts its elements into one list, and the
    // cursor starts at the root of that list.
    ASSERT_EQ(LpEval("a (b c)", 1, &context), 0);
    EXPECT_EQ(picktest::show(context->root), "(a (b c))");
    EXPECT_EQ(context->cursor.cell, context->root);
    LpEvalCleanup(context);

    ASSERT_EQ(LpEval("12 7", 2, &context), 0);
    EXPECT_EQ(picktest::items(context->root), (std::vector<std::string>{"12", "7"}));
    LpEvalCleanup(context);

    // An empty text evaluates without error to a list without items, so the missing item shows
    // only when counting.
    ASSERT_EQ(LpEval("", 3, &context), 0);
    int32_t count = -1;
    EXPECT_EQ(LpaSublistCount(context, 0xFFFFFF, &count), 14000004) << "no item";
    EXPECT_EQ(count, 0);
    LpEvalCleanup(context);
}

// The count covers the whole list and not just the rest of it: with the cursor on 2.5, the mask
// for numbers still finds 1, 2.5 and 7. From the cursor on there would be two.
TEST_F(PicklistEval, CountingLeavesTheCursorWhereItStood)
{
    LpContext* context = nullptr;
    ASSERT_EQ(LpEval("1 2.5 abc 7", 3, &context), 0);
    ASSERT_EQ(LpaSublistNext(context), 0);
    LpNode* standing = context->cursor.cell;
    int32_t count = 0;
    EXPECT_EQ(LpaSublistCount(context, 0x2000 | 0x4000, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(LpaSublistCount(context, 0x8000, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(context->cursor.cell, standing);
    int32_t type = 0;
    // An empty mask is refused before the type matters; the next call shows that the cursor still
    // stands on a number.
    EXPECT_EQ(LpaSublistType(context, 0, &type), 14000003);
    EXPECT_EQ(LpaSublistType(context, 0x4000, &type), 0);
    LpEvalCleanup(context);
}

TEST_F(PicklistEval, KindsMapOntoTheirFlagsAndOthersFailByColumn)
{
    struct Case {
        const char* item;
        int32_t status;
        int32_t flag;
    };
    // A list with an unknown kind word fails with 14000009. An item that is a bare word, or a list
    // that starts with another list, fails with 14000005. On failure the flag becomes 0, which the
    // starting value of -1 makes visible.
    const Case cases[] = {
        {"(Point (Id 1))", 0, 0x4},         {"(Hyperpatch)", 0, 0x20},        {"(ScreenPick)", 0, 0x1},
        {"(AxisImmediate)", 0, 0x80000},    {"(Plane)", 0, 0x40000},          {"(Connector)", 0, 0x200000},
        {"(MPC)", 0, 0x800},                {"(Null)", 0, 0x1000},            {"(Material)", 0, 0x20000},
        {"(Nothing (Id 1))", 14000009, 0},  {"Point", 14000005, 0},           {"((Point))", 14000005, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        LpContext* context = nullptr;
        ASSERT_EQ(LpEval(c.item, 1, &context), 0);
        int32_t flag = -1;
        EXPECT_EQ(LpaSublistType(context, 0xFFFFFF, &flag), c.status);
        EXPECT_EQ(flag, c.flag);
        LpEvalCleanup(context);
    }
}

// An item can carry (Error (name code)) entries for attributes that could not be found. A missing
// attribute answers with the code recorded under its own name, or with 14000013 if there is none.
TEST_F(PicklistEval, AMissingAttributeAnswersTheCodeRecordedForIt)
{
    LpContext* context = nullptr;
    ASSERT_EQ(LpEval("(Point (Id 4) (Error (Label 14000152)) (Error (Id 9))) (Point (Id 5)) (Curve (Label))",
                     1, &context),
              0);
    int32_t label = 0;
    int32_t length = -1;
    // Attribute 2 is the label and attribute 1 the id. The first point has no label but a recorded
    // code, so that code is the status; its id is present, so the entry with 9 is ignored.
    EXPECT_EQ(LpSublistAttributeGet(context, 2, LP_WANT_INTEGER, 4, &label, &length), 14000152);
    EXPECT_EQ(length, 0);
    int32_t id = 0;
    EXPECT_EQ(LpSublistAttributeGet(context, 1, LP_WANT_INTEGER, 4, &id, &length), 0) << "present beats recorded";
    EXPECT_EQ(id, 4);
    EXPECT_EQ(LpSublistAttributeGet(context, 4, LP_WANT_TEXT, 40, nullptr, &length), 14000013)
        << "only the attribute's own error entry counts";
    ASSERT_EQ(LpaSublistNext(context), 0);
    // The second point has neither a label nor an error entry, so the general status comes back.
    EXPECT_EQ(LpSublistAttributeGet(context, 2, LP_WANT_INTEGER, 4, &label, &length), 14000013);
    ASSERT_EQ(LpaSublistNext(context), 0);
    // The curve has a Label tag without a value, which is reported differently from a missing one.
    EXPECT_EQ(LpSublistAttributeGet(context, 2, LP_WANT_INTEGER, 4, &label, &length), 14000282);
    LpEvalCleanup(context);

    ASSERT_EQ(LpEval("7", 2, &context), 0);
    EXPECT_EQ(LpSublistAttributeGet(context, 1, LP_WANT_INTEGER, 4, &label, &length), 14000013) << "an atom";
    LpEvalCleanup(context);
}

TEST_F(PicklistEval, TopologicalContextIsReadAsWholeNumbers)
{
    LpContext* context = nullptr;
    ASSERT_EQ(LpEval("(Element (ParseSubclassTopologicalContext 3 2.7 -1.5))", 1, &context), 0);
    // The numbers lose their fractions toward zero: 2.7 becomes 2 and -1.5 becomes -1. The fourth
    // slot keeps -9, so a write past the three values would show.
    int32_t numbers[4] = {-9, -9, -9, -9};
    int32_t length = 0;
    EXPECT_EQ(LpSublistAttributeGet(context, 25, LP_WANT_INTEGER_ARRAY, 12, numbers, &length), 0);
    EXPECT_EQ(length, 12);
    EXPECT_EQ(std::vector<int32_t>(numbers, numbers + 4), (std::vector<int32_t>{3, 2, -1, -9}));
    // Sizes and lengths are in bytes: 8 bytes hold two of the three numbers, and the call fails
    // instead of cutting the array short.
    EXPECT_EQ(LpSublistAttributeGet(context, 25, LP_WANT_INTEGER_ARRAY, 8, numbers, &length), 14000068)
        << "no room for the third";
    LpEvalCleanup(context);
}

TEST_F(PicklistEval, OutsideTextIsReadAsItStandsAndRunsNothing)
{
    int32_t handle = -1;
    // The expanding entry runs the backquoted expression (the host's own
    // text); the plain one reads the text as a word.
    ASSERT_EQ(LpBltEval("`1+2`", 3, &handle), 0);
    int32_t type = 0;
    EXPECT_EQ(LpBltSublistType(handle, 0xFFFFFF, &type), 0);
    EXPECT_NE(type, 0x8000) << "the expression's value, not its text";
    EXPECT_EQ(LpBltEvalCleanup(handle), 0);
    // Text and mode are the same as above, so the different type comes from the entry point alone.
    ASSERT_EQ(LpBltEvalPlain("`1+2`", 3, &handle), 0);
    type = 0;
    EXPECT_EQ(LpBltSublistType(handle, 0xFFFFFF, &type), 0);
    EXPECT_EQ(type, 0x8000);
    char text[16] = {};
    int32_t length = 0;
    EXPECT_EQ(LpBltSublistAttributeGetString(handle, 29, sizeof text, text, &length), 0);
    EXPECT_STREQ(text, "`1+2`");
    EXPECT_EQ(LpBltSublistNext(handle), 14000015);
    EXPECT_EQ(LpBltEvalCleanup(handle), 0);
}

// Two evaluations are open at once. Stepping the first to its second item must leave the other on
// its only item, so the values read are 3 and 2.
TEST_F(PicklistEval, HandlesKeepTheirOwnCursors)
{
    int32_t a = 0, b = 0;
    ASSERT_EQ(LpBltEval("1 2", 3, &a), 0);
    ASSERT_EQ(LpBltEval("3", 3, &b), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(LpBltSublistNext(a), 0);
    float value = 0;
    EXPECT_EQ(LpBltSublistAttributeGetFloat(b, 29, &value), 0);
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(LpBltSublistAttributeGetFloat(a, 29, &value), 0);
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(LpBltEvalCleanup(a), 0);
    EXPECT_EQ(LpBltEvalCleanup(b), 0);
}

TEST_F(PicklistEval, LabelsAreReadOneByOneToTheEnd)
{
    OutputCapture capture;
    DbSetProductName("Zentrak/Pre");
    const int32_t report = 1;
    int32_t handle = 0;
    const std::string text = "4 -2 9";
    // This is the evaluation mode, the second argument of APP_GET_HANDLE, and not the number of
    // labels; that both are 3 is chance.
    const int32_t tokens = 3;
    ASSERT_EQ(APP_GET_HANDLE(text.data(), &tokens, &report, &handle, static_cast<int32_t>(text.size())), 0);
    std::vector<int32_t> labels;
    int32_t end = 0;
    // The end flag is set together with the last label, so the loop runs three times: 4, then 0 in
    // place of -2, then 9. The guard stops it after five rounds if the flag never comes.
    for (int32_t guard = 0; guard < 5 && end == 0; ++guard) {
        int32_t label = -7, status = -1;
        ASM_U_LP_GET_ENTITY_LABEL(&handle, text.data(), &end, &report, &label, &status,
                                  static_cast<int32_t>(text.size()));
        ASSERT_EQ(status, 0);
        labels.push_back(label);
    }
    EXPECT_EQ(labels, (std::vector<int32_t>{4, 0, 9}));
    EXPECT_EQ(end, 1);
    int32_t label = -7, status = -1;
    // A call after the end succeeds with label 0 and adds no message to the single warning about
    // -2.
    ASM_U_LP_GET_ENTITY_LABEL(&handle, text.data(), &end, &report, &label, &status, 0);
    EXPECT_EQ(label, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(capture.texts(Hook::Message),
              (std::vector<std::string>{"Warning from General and geometry utilities", "Negative label -2 ignored"}));
    EXPECT_EQ(LP_EVAL_CLEANUP(&handle), 0);
}

TEST_F(PicklistEval, FailedCallsAreReportedWithThePickListOrTheStatusText)
{
    OutputCapture capture;
    DbSetProductName("Zentrak/Pre");
    const int32_t report = 1;
    int32_t handle = -1;
    const std::string text = "2.5   ";
    const int32_t mode = 12;
    EXPECT_EQ(APP_GET_HANDLE(text.data(), &mode, &report, &handle, static_cast<int32_t>(text.size())), 14000002);
    EXPECT_EQ(handle, 0);
    // The report goes from the general to the particular: a heading, the pick list without its
    // trailing blanks, the text of the status, the failed call and the routine that made it.
    EXPECT_EQ(capture.texts(Hook::Message),
              (std::vector<std::string>{"Error from Run-time conditions", "Error in the pick list 2.5",
                                        "LpEval: mode outside 1 to 11", "Status 14000002 in LP_EVAL",
                                        "while calling APP_GET_HANDLE"}));

    capture.clear();
    const int32_t database = 13000097;
    const int32_t quiet = 0;
    // The three numbers at the end are the lengths of the pick list, "X" and "Y".
    LP_REPORT_CALL_FAILURE(&report, text.data(), "X", "Y", &database, 6, 1, 1);
    // A database status shows its own text in place of the pick list.
    const std::vector<std::string> shown = capture.texts(Hook::Message);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[1], "The entity does not exist");
    capture.clear();
    // Two things change together here: the product name and the report flag. With both as they are
    // now, nothing is shown.
    DbSetProductName("Zentrak");
    LP_REPORT_CALL_FAILURE(&quiet, text.data(), "X", "Y", &database, 6, 1, 1);
    EXPECT_TRUE(capture.texts(Hook::Message).empty()) << "production code without the report flag";
}

// The tests here make their contexts through LpEval, so the one from the base fixture is released
// at once and set to null for the base teardown. Preference 303 is added only if the database does
// not have it yet.
class NativeForm : public PickDbTest {
protected:
    void SetUp() override
    {
        PickDbTest::SetUp();
        LpEvalCleanup(context);
        context = nullptr;
        float tolerance = 0;
        if (DbFGetPreference(303, nullptr, nullptr, &tolerance, nullptr) != 0) {
            ASSERT_EQ(DbFAddPreference(303, 3, 0, 0, 0.005f, ""), 0);
        }
    }

    // An item of one curve whose native blob holds the words.
    LpContext* item(const std::vector<int32_t>& words)
    {
        // LpEval leaves its context current, and the makers below that take no context depend on
        // this to place their nodes in the same heap as the item.
        LpContext* made = nullptr;
        EXPECT_EQ(LpEval("(Curve (Id 1))", 1, &made), 0);
        const auto bytes = static_cast<int32_t>(4 * words.size());
        void* space = nullptr;
        // The blob is stored as its byte count followed by the words, hence the 4 extra bytes.
        EXPECT_EQ(LpGetHeapSpace(made, bytes + 4, &space), 0);
        std::memcpy(space, &bytes, 4);
        std::memcpy(static_cast<char*>(space) + 4, words.data(), static_cast<size_t>(bytes));
        LpNode* blob = nullptr;
        LpNode* tag = nullptr;
        LpNode* sublist = nullptr;
        EXPECT_EQ(LpMakeNil(&sublist), 0);
        EXPECT_EQ(LpaGetNewAtom(made, &blob), 0);
        blob->type = LP_BLOB;
        blob->value = space;
        // Built from the back: blob, then tag word. Wrapping the pair in a list of one makes the
        // append add it as a single element, giving (Curve (Id 1) (GeometryInNativeForm blob)).
        EXPECT_EQ(LpCons(blob, sublist, &sublist), 0);
        EXPECT_EQ(LpConsString("GeometryInNativeForm", &sublist), 0);
        LpNode* nil = nullptr;
        EXPECT_EQ(LpMakeNil(&nil), 0);
        EXPECT_EQ(LpCons(sublist, nil, &tag), 0);
        EXPECT_EQ(LpaAPPEND(made, static_cast<LpNode*>(made->root->value), tag), 0);
        return made;
    }
};

TEST_F(NativeForm, ACubicCurveOverItsUnitRangeIsDeliveredAsStored)
{
    // Four x values come first, then four y and four z: 12 floats, or 48 bytes. They are compared
    // exactly, because no arithmetic is expected on this path.
    const std::vector<float> bezier = {0, 1, 2, 3, 0, 2, 2, 0, 1, 1, 1, 1};
    f7test::GeometryBlob blob = f7test::GeometryBlob::Curve(111, bezier);
    LpContext* curve = item(blob.words);
    float out[16] = {};
    int32_t length = 0;
    EXPECT_EQ(LpSublistAttributeGet(curve, 3, LP_WANT_FLOAT_ARRAY, sizeof out, out, &length), 0);
    EXPECT_EQ(length, 48);
    EXPECT_EQ(std::vector<float>(out, out + 12), bezier);
    // 44 bytes are one float short. The call fails but still reports the 48 bytes it needs.
    EXPECT_EQ(LpSublistAttributeGet(curve, 3, LP_WANT_FLOAT_ARRAY, 44, out, &length), 14000210);
    EXPECT_EQ(length, 48);
    LpEvalCleanup(curve);

    // With a placement the curve is converted: its Bezier points, moved.
    blob.Placement({1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30});
    curve = item(blob.words);
    EXPECT_EQ(LpSublistAttributeGet(curve, 3, LP_WANT_FLOAT_ARRAY, sizeof out, out, &length), 0);
    EXPECT_EQ(length, 48);
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_NEAR(out[i], bezier[static_cast<size_t>(i)] + 10.0f * float(1 + i / 4), 1e-4) << i;
    LpEvalCleanup(curve);
}

// Surfaces and solids that cannot be delivered answer 14000211, while the curve and the short
// blobs here answer 14000213. The {111, 0, 0} case has the kind of the cubic curve above but not
// its data.
TEST_F(NativeForm, BlobsWithoutACubicFormOrConversionSaySo)
{
    struct Case {
        std::vector<int32_t> words;
        int32_t status;
    };
    const Case cases[] = {
        // A surface kind without an evaluator cannot be rebuilt as one patch.
        {f7test::GeometryBlob::Surface(1050, std::vector<float>(12, 0.0f)).words, 14000211},
        {f7test::GeometryBlob::Solid(2002, {}).words, 14000211},
        {f7test::GeometryBlob::Curve(121, {}).words, 14000213},
        {{5, 0, 0}, 14000213},
        {{111, 0, 0}, 14000213},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0]);
        LpContext* made = item(c.words);
        // Room for 200 floats, so a failure cannot come from a short buffer.
        float out[200];
        int32_t length = 0;
        EXPECT_EQ(LpSublistAttributeGet(made, 3, LP_WANT_FLOAT_ARRAY, sizeof out, out, &length), c.status);
        LpEvalCleanup(made);
    }
    // The item still calls itself a curve, yet three floats come back, so the blob decides what is
    // delivered. Its last three words are copied bit for bit, and memcmp checks them as raw words
    // because 7, 8 and 9 are not meaningful as floats.
    LpContext* point = item({10, 4, 0, 7, 8, 9});
    float xyz[3] = {};
    int32_t length = 0;
    EXPECT_EQ(LpSublistAttributeGet(point, 3, LP_WANT_FLOAT_ARRAY, sizeof xyz, xyz, &length), 0);
    EXPECT_EQ(length, 12);
    const int32_t words[3] = {7, 8, 9};
    EXPECT_EQ(std::memcmp(xyz, words, 12), 0);
    LpEvalCleanup(point);
}

} // namespace
