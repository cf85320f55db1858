// The list operations on parsed pick lists: Enumerate, and Normalize, Add
// and Delete through the merge of groups into id ranges.
#include "lp/eval/picklist_merge.h"
#include "lp_fixture.h"
#include "picklist_text.h"
#include "utilities/memory/raw_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A group of single-id items of one kind, as the parser writes them.
std::string group(const char* kind, std::initializer_list<int32_t> ids, const char* extra = "")
{
    // The extra text goes inside each item, after its id. group("Point", {1, 3}) gives ((Point (Id
    // 1))(Point (Id 3))).
    std::string text = "(";
    for (const int32_t id : ids)
        text += std::string("(") + kind + " (Id " + std::to_string(id) + ")" + extra + ")";
    return text + ")";
}

// Like group, for the consecutive ids from one end to the other, both included. When from is above
// to, the result is the empty group ().
std::string run(const char* kind, int32_t from, int32_t to)
{
    std::string text = "(";
    for (int32_t id = from; id <= to; ++id)
        text += std::string("(") + kind + " (Id " + std::to_string(id) + "))";
    return text + ")";
}

// Fixture that runs one list operation through the expression evaluator and compares the result as
// text. operate does the work; merged adds the demand for success, and failure the demand for an
// empty result.
class PicklistOperations : public LpTest {
protected:
    // (Evaluate PickList (operand operation)) evaluated; the result as text.
    std::string operate(const std::string& operand, const char* operation, int32_t* status)
    {
        LpNode* expression = parse(("(Evaluate PickList (" + operand + " " + operation + "))").c_str());
        LpNode* result = nullptr;
        *status = LpaEvaluateExpression(context, expression, &result);
        // The result is shown whatever the status, so that callers can also check what a failed
        // operation leaves behind.
        return picktest::show(result);
    }
    // The output list of a merge that must succeed.
    std::string merged(const std::string& groups, const char* operation)
    {
        int32_t status = -1;
        const std::string text = operate(groups, operation, &status);
        EXPECT_EQ(status, 0) << groups;
        return text;
    }
    // Fits only operations that fail before they make an item. Enumerate keeps earlier items on a
    // failure, so a test of that calls operate directly.
    int32_t failure(const std::string& operand, const char* operation)
    {
        int32_t status = 0;
        const std::string text = operate(operand, operation, &status);
        EXPECT_EQ(text, "()") << "a failed operation leaves the empty list";
        return status;
    }
};

TEST_F(PicklistOperations, NormalizeCompressesOneGroupInItsOwnOrder)
{
    // An output that starts with < holds the expected status instead of a list. In these cases a
    // plain run needs three ids: 1 3 5 6 becomes 1:5:2 6, while 1 3 4 stays as three singles.
    // Order and duplicates are kept, so 4 1 2 3 becomes 4 1:3 and 1 1 stays 1 1.
    const struct {
        std::string group;
        const char* output;
    } cases[] = {
        {"((Point (Id 1)) (Point (Id 2)) (Point (Id 3)) (Point (Id 5)) (Curve (Id 4)))", "((Point 1:3 5 Curve 4))"},
        {group("Point", {5, 4, 3}), "((Point 5:3:-1))"},
        {group("Point", {1, 1}), "((Point 1 1))"},
        {group("Point", {1, 3}), "((Point 1 3))"},
        {group("Point", {1, 3, 5, 6}), "((Point 1:5:2 6))"},
        {group("Point", {1, 3, 4}), "((Point 1 3 4))"},
        {group("Point", {1, 3, 3}), "((Point 1 3 3))"},
        {group("Point", {4, 1, 2, 3}), "((Point 4 1:3))"},
        {group("Node", {7}), "((Node 7))"},
        {"((Grid (Label 2)) (Grid (Label 3)) (Hyperpatch (Label 1)))", "((Grid 2 3 Hyperpatch 1))"},
        {"(((Element (Id 2)) (Element (Id 9))))", "<14000218>"},
    };
    for (const auto& c : cases) {
        int32_t status = -1;
        const std::string text = operate("(" + c.group + ")", "Normalize", &status);
        // Lists start with a parenthesis, so the first character is enough to tell the two sorts
        // of expected text apart.
        if (c.output[0] == '<')
            EXPECT_EQ("<" + std::to_string(status) + ">", c.output) << c.group;
        else
            EXPECT_EQ(text, c.output) << c.group;
    }
    // With one group, Add and Delete only compress as Normalize does.
    const std::string one = "(" + group("Point", {5, 4, 3, 9}) + ")";
    // The falling 5:3:-1 shows that a lone group is not sorted as a set; a union would have
    // written 3:5 9.
    EXPECT_EQ(merged(one, "Add"), "((Point 5:3:-1 9))");
    EXPECT_EQ(merged(one, "Delete"), "((Point 5:3:-1 9))");
}

// With two or more groups the result is a sorted set, so an id found twice is written once. In the
// longest case below, the first group holds 1 to 9 odd, 20 to 24, 26, 28, 29, 30 and 31 to 37 odd.
// Deleting the other two groups leaves 1 3 5 7 9, 21 23 and 31 33 35 37. The gap from 23 to 31 is
// 8 and not 2, so 21 and 23 must not be joined to the last run.
TEST_F(PicklistOperations, AddUnitesAndDeleteRemoves)
{
    EXPECT_EQ(merged("(" + run("Point", 1, 5) + run("Point", 3, 8) + ")", "Add"), "((Point 1:8))");
    EXPECT_EQ(merged("(" + group("Point", {1, 3}) + group("Point", {2, 4}) + ")", "add"), "((Point 1:4))");
    // Taking 3 and 7 out of 1 to 10 leaves 1 2, then 4:6, then 8:10; the pair stays as two
    // singles.
    EXPECT_EQ(merged("(" + run("Node", 1, 10) + group("Node", {3, 7}) + ")", "Delete"), "((Node 1 2 4:6 8:10))");
    EXPECT_EQ(merged("(" + group("Point", {1, 2}) + group("Point", {1, 2}) + ")", "DELETE"), "(())")
        << "nothing left: a list holding one empty list";
    // Sets are sorted by class: kinds keep their keyword order of value.
    EXPECT_EQ(merged("(" + group("Curve", {9, 1}) + group("Point", {4, 2}) + ")", "Add"), "((Point 2 4 Curve 1 9))");
    // Entities of another kind, path or side are other entities.
    EXPECT_EQ(merged("(" + group("Point", {1, 2, 3}) + group("Curve", {2}) + ")", "Delete"), "((Point 1:3))");
    // Neither item of the second group removes anything: 2.1 has a path that 2 lacks, and the
    // second 3 has a side that the first lacks.
    EXPECT_EQ(merged("(" + group("Curve", {1, 2, 3}) + "((Curve (Id 2.1)) (Curve (Id 3) (Side 1))))", "Delete"),
              "((Curve 1:3))");
    EXPECT_EQ(merged("(" + group("Point", {5, 6}) + "() " + group("Point", {6}) + ")", "Delete"), "((Point 5))")
        << "an atom group is an empty group";
    // Two singles joined into a run of step 2 come to lie after a longer run
    // of that step: the two are one run only where they meet.
    EXPECT_EQ(merged("(" + group("Point", {24, 23, 22, 21, 20, 22, 24, 26, 28, 30, 1, 3, 5, 7, 9, 29, 31, 33, 35, 37}) +
                         group("Point", {29, 28, 27, 20, 22, 24, 26, 28, 30}) + group("Point", {18}) + ")",
                     "Delete"),
              "((Point 1:9:2 21 23 31:37:2))");
    // An id of -1 is an id like any other.
    EXPECT_EQ(merged("(" + group("Point", {-1}) + group("Point", {5}) + ")", "Add"), "((Point -1 5))");
}

TEST_F(PicklistOperations, OnlyEntitiesOfOneClassShareARange)
{
    // Only the leading number may run; the path and side must agree. 5.1 and 6.1 share path 1 and
    // become 5:6.1, but 5.1 and 5.2 differ in it and stay apart. Here a pair with a path or side
    // is written as a range, while the plain pair 2 3 is not. Si is read as Side and written out
    // in full.
    const struct {
        std::string group;
        const char* output;
    } cases[] = {
        {"((Solid (Id 5.1)) (Solid (Id 6.1)))", "((Solid 5:6.1))"},
        {"((Solid (Id 5.1)) (Solid (Id 5.2)))", "((Solid 5.1 5.2))"},
        {"((Curve (Id 1) (Side 2)) (Curve (Id 2) (Side 2)))", "((Curve 1:2 ( Side 2 )))"},
        {"((Curve (Id 1) (Si 2)) (Curve (Id 2) (Side 3)))", "((Curve 1 ( Side 2 ) 2 ( Side 3 )))"},
        {"((Solid (Id 3.1.2)) (Solid (Id 4.1.2)) (Solid (Id 5.1.2)))", "((Solid 3:5.1.2))"},
        {"((Element (Id 8.1.2.3)) (Element (Id 8.1.2.4)))", "((Element 8.1.2.3 8.1.2.4))"},
        {"((Coord (Id 2)) (Coord (Id 3)))", "((Coord 2 3))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merged("(" + c.group + ")", "Normalize"), c.output) << c.group;
}

TEST_F(PicklistOperations, MalformedListsAndItems)
{
    // The largest 32-bit number, 2147483647, is already refused, both as an id and inside a path.
    // An operand that is empty or an atom has its own status for Add and Delete, apart from that
    // for a bad item.
    const struct {
        std::string operand;
        const char* operation;
        int32_t status;
    } cases[] = {
        {"(" + group("Point", {1}) + ")", "Fold", 14000143},
        {"(" + group("Vector", {1}) + ")", "Add", 14000218},
        {"(" + group("Axis", {1}) + ")", "Normalize", 14000218},
        {"(((Widget (Id 1))))", "Add", 14000218},
        {"(((Point)))", "Add", 14000218},
        {"(((Point Label)))", "Add", 14000218},
        {"(((Point (Id))))", "Add", 14000218},
        {"((7))", "Add", 14000218},
        {"(((Point (Id 2147483647))))", "Add", 14000304},
        {"(((Point (Id 2.2147483647))))", "Add", 14000304},
        {"(((Curve (Id 2) (Side 99999999999))))", "Add", 14000304},
        {"()", "Add", 14000307},
        {"x", "Delete", 14000307},
        // A plain list of items is read as groups of atoms and sublists.
        {group("Point", {1, 2}), "Normalize", 14000218},
        {"(x (Point (Id 1)))", "Enumerate", 14000144},
        {"((Point))", "Enumerate", 14000144},
        {"((Widget (Id 1)))", "Enumerate", 14000144},
        {"((Point Label))", "Enumerate", 14000144},
        {"((Node (Label)))", "Enumerate", 14000144},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(c.operand, c.operation), c.status) << c.operand << " " << c.operation;

    // These expressions break the pair of operand and operation that operate builds, so they are
    // evaluated directly. In the last one the unknown word Fold decides the status, the same as in
    // the table above, and not the extra y.
    const struct {
        const char* expression;
        int32_t status;
    } shapes[] = {
        {"(Evaluate PickList ())", 14000139},
        {"(Evaluate PickList (x))", 14000141},
        {"(Evaluate PickList (x (Add)))", 14000142},
        {"(Evaluate PickList (x ()))", 14000142},
        {"(Evaluate PickList (x Fold y))", 14000143},
    };
    for (const auto& c : shapes) {
        LpNode* result = nullptr;
        EXPECT_EQ(LpaEvaluateExpression(context, parse(c.expression), &result), c.status) << c.expression;
        EXPECT_TRUE(LpNULL(result));
    }
}

// Label and Id both come out as a bare number. Point and Curve lose their u here, while Surface
// keeps its parameters and writes them as u, v, Side even though the input gives them in the
// reverse order.
TEST_F(PicklistOperations, EnumerateWritesPlainItemsWithTheirParameters)
{
    int32_t status = -1;
    const std::string text = operate(
        "((Point (Label 3) (u 0.5)) (Curve (Label 2) (u 0.5) (Side 1)) (Surface (Id 4) (Side 2) (v 0.1) (u 0.2))"
        " (PointImmediate 1 2 3) (VectorImmediate 0 1) (Node (Label 5)) (N (Id 6)) (Elm (Label 7))"
        " (Solid (Label 8.2)))",
        "ENUMERATE", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text, "((Point 3) (Curve 2 (Side 1)) (Surface 4 (u 0.2) (v 0.1) (Side 2)) (PointImmediate 1 2 3)"
                    " (VectorImmediate 0 1) (Node 5) (N 6) (Element 7) (Solid 8.2))");
    // The value is one string atom.
    LpNode* result = nullptr;
    // An assertion, because the lines after it follow the result.
    ASSERT_EQ(LpaEvaluateExpression(context, parse("(Evaluate PickList (((PointImmediate 1 2 3)) Enumerate))"),
                                    &result),
              0);
    // The shown text would read the same for one atom or three, so the nodes are counted: two, the
    // kind word and the string 1 2 3.
    const auto* item = static_cast<const LpNode*>(result->value);
    EXPECT_EQ(LpCOUNT(item), 2);
    EXPECT_STREQ(LpSTRING(static_cast<const LpNode*>(item->next->value)), "1 2 3");
    // Items made before a failure stay in the result.
    EXPECT_EQ(operate("((Point (Label 1)) (Point))", "Enumerate", &status), "((Point 1))");
    // The list alone looks like a success, so a caller has to check the status.
    EXPECT_EQ(status, 14000144);
    // An empty operand is valid for Enumerate and gives an empty list, whereas Add refuses it with
    // 14000307.
    EXPECT_EQ(operate("()", "Enumerate", &status), "()");
    EXPECT_EQ(status, 0);
}

TEST_F(PicklistOperations, EnumerateReportsAHeapFailureWhileCopyingParameters)
{
    // Small chunks, so that every few nodes the heap asks for a block.
    LpEvalCleanup(context);
    // Replaces the context the fixture made, which is why that one is cleaned up first.
    context = lpnewcontext(64);
    ASSERT_NE(context, nullptr);
    const std::string operand = "((Curve (Label 2) (Side 1)) (Surface (Id 4) (Side 2) (v 0.1) (u 0.2)))";
    const std::string whole = "((Curve 2 (Side 1)) (Surface 4 (u 0.2) (v 0.1) (Side 2)))";
    memdebugsettings().outOfMemoryText = false;
    testing::internal::CaptureStderr();
    int32_t status = -1;
    int32_t failures = 0;
    // Each round makes a later heap request fail, until n lies beyond the requests that matter and
    // the evaluation succeeds. The bound of 400 ends the loop if that never happens, and the
    // status check after it then fails.
    for (int32_t n = 1; n < 400 && status != 0; ++n) {
        // Parsed before the failure is armed, so that n counts the requests of the evaluation and
        // not those of the parser.
        LpNode* expression = parse(("(Evaluate PickList (" + operand + " Enumerate))").c_str());
        LpNode* result = nullptr;
        rawheapfailafter(n);
        status = LpaEvaluateExpression(context, expression, &result);
        // Disarmed at once, so that the failure cannot strike while the result is shown or a check
        // reports.
        rawheapfailafter(0);
        if (status == 0)
            EXPECT_EQ(picktest::show(result), whole) << "a success after failing request " << n;
        else
            ++failures;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    // Without this the test would also pass if the first round succeeded and no failure had been
    // met at all.
    EXPECT_GE(failures, 4);
}

TEST_F(PicklistOperations, ModesEightToElevenOperateOnTheParsedPickList)
{
    LpEvalCleanup(context);
    // Mode 8 takes a bare pick list and enumerates it. Modes 9, 10 and 11 take groups in
    // parentheses and give what Normalize, Add and Delete give.
    const struct {
        int32_t mode;
        const char* text;
        const char* result;
    } cases[] = {
        {8, "Point 1:3 Node 4", "((Point 1) (Point 2) (Point 3) (Node 4))"},
        {9, "(Point 1:3 5 Curve 4)", "((Point 1:3 5 Curve 4))"},
        {10, "(Point 1:5) (Point 3:8)", "((Point 1:8))"},
        {11, "(Node 1:10) (Node 3 7)", "((Node 1 2 4:6 8:10))"},
    };
    for (const auto& c : cases) {
        LpContext* evaluated = nullptr;
        // An assertion, because the root of the new context is read next.
        ASSERT_EQ(LpEval(c.text, c.mode, &evaluated), 0) << c.mode;
        EXPECT_EQ(picktest::show(evaluated->root), c.result) << c.mode;
        LpEvalCleanup(evaluated);
    }
    // The fixture's own context was released at the start, so it gets a new one before the test
    // ends.
    context = LpEvalContextNew();
}

// Ids of an output list of kind words and ranges, without paths or sides.
std::map<std::string, std::vector<int32_t>> expand(const std::string& output)
{
    std::map<std::string, std::vector<int32_t>> ids;
    // Cuts off the two parentheses at either end. The output (()) has just those four characters,
    // so it leaves no words and gives an empty map.
    std::istringstream in(output.substr(2, output.size() - 4));
    std::string word, kind;
    while (in >> word) {
        // A word that starts with a digit or a minus is a range and belongs to the last kind read.
        // The cast matters because isdigit is undefined for negative char values.
        if (!std::isdigit(static_cast<unsigned char>(word[0])) && word[0] != '-') {
            kind = word;
            continue;
        }
        long first = 0, last = 0, step = 1;
        char colon = 0;
        std::istringstream range(word);
        range >> first;
        last = first;
        // A single such as 7 has no colon, so last stays equal to first. 4:6 has no second colon
        // and steps by 1, and 5:3:-1 fills all three numbers.
        if (range >> colon >> last)
            if (!(range >> colon >> step))
                step = 1;
        // The sign of the step picks the end test, so 5:3:-1 counts down through 5, 4 and 3.
        for (long id = first; step > 0 ? id <= last : id >= last; id += step)
            ids[kind].push_back(static_cast<int32_t>(id));
    }
    return ids;
}

TEST_F(PicklistOperations, RandomGroupsMergeAsSets)
{
    // The seed is fixed and the raw generator output is used without a library distribution, so
    // the same operands come up in each run and a failure can be repeated.
    std::mt19937 random(8);
    for (int trial = 0; trial < 300; ++trial) {
        // Taking the remainders by 2 and by 3 pairs both operations with two, three and four
        // groups.
        const bool add = trial % 2 == 0;
        const int groups = 2 + trial % 3;
        std::map<std::string, std::set<int32_t>> expected;
        std::string operand = "(";
        for (int g = 0; g < groups; ++g) {
            std::map<std::string, std::set<int32_t>> picked;
            operand += "(";
            const int runs = 1 + static_cast<int>(random() % 4);
            for (int r = 0; r < runs; ++r) {
                const char* kind = random() % 3 == 0 ? "Curve" : "Point";
                // Gives a step from -1 to 2; 0 repeats one id, which puts duplicates into a group.
                // The cast comes before the subtraction because the generator's numbers are
                // unsigned and 0 - 1 would wrap.
                const int32_t step = static_cast<int32_t>(random() % 4) - 1;
                int32_t id = static_cast<int32_t>(random() % 30) + 1;
                const int count = 1 + static_cast<int>(random() % 6);
                // A falling run stops before 0, so from 2 it gives only 2 and 1.
                for (int k = 0; k < count && id > 0; ++k, id += step) {
                    operand += std::string("(") + kind + " (Id " + std::to_string(id) + "))";
                    picked[kind].insert(id);
                }
            }
            operand += ")";
            for (const auto& [kind, ids] : picked) {
                // The first group fills the set for Delete as well; only later groups take ids
                // away.
                if (g == 0 || add)
                    expected[kind].insert(ids.begin(), ids.end());
                else
                    for (const int32_t id : ids)
                        expected[kind].erase(id);
            }
        }
        operand += ")";
        int32_t status = -1;
        const std::string output = operate(operand, add ? "Add" : "Delete", &status);
        ASSERT_EQ(status, 0) << operand;
        // Kinds with nothing left are skipped, since the output does not name them and an empty
        // entry would make the maps differ. The sets are sorted, so the comparison also demands
        // rising ids without duplicates within a kind.
        std::map<std::string, std::vector<int32_t>> want;
        for (const auto& [kind, ids] : expected)
            if (!ids.empty())
                want[kind].assign(ids.begin(), ids.end());
        EXPECT_EQ(expand(output), want) << operand << " gave " << output;
    }
}

TEST_F(PicklistOperations, AFailedMergeGivesBackEveryRangeAndSet)
{
    // One large chunk, so that only the merge's own blocks come and go.
    LpEvalCleanup(context);
    // The chunk is 4 MiB, far more than this small operand needs.
    context = lpnewcontext(1 << 22);
    ASSERT_NE(context, nullptr);
    const std::string operand =
        "(" + group("Point", {1, 3, 5, 9, 2}) + group("Point", {4, 8, 6}) + group("Curve", {1, 2}) + ")";
    memdebugsettings().outOfMemoryText = false;
    // Googletest allows one capture of stderr at a time, so this must be paired with the call that
    // ends it after the loop.
    testing::internal::CaptureStderr();
    int32_t status = -1;
    int32_t failures = 0;
    for (int32_t n = 1; n < 400 && status != 0; ++n) {
        LpNode* expression = parse(("(Evaluate PickList (" + operand + " Add))").c_str());
        // Taken after parsing and before the failure is armed, so a failed merge has to return to
        // exactly this figure; a single block kept would show.
        const double held = memstatistics(LpApplication).bytesHeld;
        LpNode* result = nullptr;
        rawheapfailafter(n);
        status = LpaEvaluateExpression(context, expression, &result);
        rawheapfailafter(0);
        if (status == 0) {
            // The points of both groups unite to 1 to 6, 8 and 9, and the curves follow as a plain
            // pair.
            EXPECT_EQ(picktest::show(result), "((Point 1:6 8 9 Curve 1 2))");
            break;
        }
        ++failures;
        // Either status may come up, depending on which request was made to fail.
        EXPECT_TRUE(status == 14000305 || status == 14000306) << n << " " << status;
        EXPECT_TRUE(LpNULL(result)) << n;
        EXPECT_EQ(memstatistics(LpApplication).bytesHeld, held) << "after failure " << n;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    EXPECT_GE(failures, 10) << "every range and set of the three groups failed once";
}

} // namespace
