/*
 * Checks how a message gets its answer. msgprompthook turns the type into a set of buttons and the
 * chosen index into an answer, while msgformgo passes a message to a registered script function,
 * to the prompt or to the plain output lines. Hooks stay installed between calls, so the fixture
 * clears them around each test. The msgsubstitute tests need no hooks and cover replacement, the
 * size limit and work in place.
 */
#include "utilities/output/message_prompt.h"
#include "utilities/output/output_hooks.h"

#include "support/output_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using f7test::Hook;
using f7test::OutputCapture;

namespace {

class MessagePromptTest : public testing::Test {
protected:
    void SetUp() override { xfuncresetoutput(); }
    void TearDown() override { xfuncresetoutput(); }
};

TEST_F(MessagePromptTest, NoCallbackMeansNoAnswer)
{
    EXPECT_EQ(msgprompthook(1, 4, "h", "t"), -1);
    // Type 0 has nothing to prompt, yet the result is -1 and not the -3 of that kind below: the
    // missing callback is noticed first.
    EXPECT_EQ(msgprompthook(1, 0, "h", "t"), -1);
}

// The labels are label codes in button order, and defaultIndex is a position in that list, with -1
// for no default.
struct PromptCase {
    int32_t type;
    int32_t mode;
    std::vector<int32_t> labels;
    int32_t defaultIndex;
};

TEST_F(MessagePromptTest, KindsOfferTheirButtons)
{
    // The low three bits are the kind and the rest are flags. Kind 5 offers 3, 4, 2, and the 6
    // with 0x100 and 0x800 gets 5 and 6 in front of the closing 2. 0x200 makes index 0 the default
    // and 0x400 index 1, which wins when both are set.
    const PromptCase cases[] = {
        {1, 1, {}, 0},
        {2, 2, {}, 0},
        {7, 2, {}, 0},
        {3, 3, {1, 2}, 0},
        {4, 3, {1, 2}, 0},
        {5, 4, {3, 4, 2}, -1},
        {6 | 0x100 | 0x800, 4, {3, 4, 5, 6, 2}, -1},
        {5 | 0x200, 4, {3, 4, 2}, 0},
        {5 | 0x400, 4, {3, 4, 2}, 1},
        {5 | 0x200 | 0x400, 4, {3, 4, 2}, 1},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so exactly one prompt is recorded.
        OutputCapture capture(OutputCapture::kPrompt);
        msgprompthook(42, c.type, "header", "text");
        auto calls = capture.callsOf(Hook::Prompt);
        ASSERT_EQ(calls.size(), 1u) << c.type;
        EXPECT_EQ(calls[0].kind, 42);
        EXPECT_EQ(calls[0].mode, c.mode) << c.type;
        EXPECT_EQ(calls[0].labels, c.labels) << c.type;
        EXPECT_EQ(calls[0].defaultIndex, c.defaultIndex) << c.type;
        EXPECT_EQ(calls[0].header, "header");
        EXPECT_EQ(calls[0].text, "text");
    }
}

TEST_F(MessagePromptTest, ChosenIndexGivesTheButtonsAnswer)
{
    OutputCapture capture(OutputCapture::kPrompt);
    const int32_t type = 6 | 0x100 | 0x800;
    // Answers belong to the button, not to its position: the buttons are 3, 4, 5, 6, 2, so index 3
    // gives 5 and the last gives 4.
    const int32_t answers[] = {1, 2, 3, 5, 4};
    for (int32_t i = 0; i < 5; ++i) {
        capture.answerPrompts({i});
        EXPECT_EQ(msgprompthook(1, type, "h", "t"), answers[i]) << i;
    }
    // There are five buttons, so 5 is the first index past the end. An index outside the list
    // gives -2 and not some button's answer.
    capture.answerPrompts({7, -1, 5});
    EXPECT_EQ(msgprompthook(1, type, "h", "t"), -2);
    EXPECT_EQ(msgprompthook(1, type, "h", "t"), -2);
    EXPECT_EQ(msgprompthook(1, type, "h", "t"), -2);
    capture.answerPrompts({0, 1});
    EXPECT_EQ(msgprompthook(1, 3, "h", "t"), 1);
    // Button 2 is second here and last above, and gives 4 in both places.
    EXPECT_EQ(msgprompthook(1, 4, "h", "t"), 4);
}

TEST_F(MessagePromptTest, KindsWithoutButtonsAnswerShown)
{
    OutputCapture capture(OutputCapture::kPrompt);
    // 99 is no valid index, but without buttons the callback's answer does not count and the
    // result is 2.
    capture.answerPrompts({}, 99);
    EXPECT_EQ(msgprompthook(1, 1, "h", "t"), 2);
    EXPECT_EQ(msgprompthook(1, 2, "h", "t"), 2);
    // Kind 0 prompts nothing.
    EXPECT_EQ(msgprompthook(1, 8, "h", "t"), -3);
    // Two prompts for three calls, as the last one never reached the callback.
    EXPECT_EQ(capture.callsOf(Hook::Prompt).size(), 2u);
}

TEST_F(MessagePromptTest, LabelsHaveTexts)
{
    for (int32_t code = 1; code <= 6; ++code)
        EXPECT_STRNE(msgpromptlabel(code), "") << code;
    // A code outside 1 to 6 gives an empty string, not a null pointer.
    EXPECT_STREQ(msgpromptlabel(0), "");
    EXPECT_STREQ(msgpromptlabel(7), "");
}

TEST_F(MessagePromptTest, FormGoShowsHeaderAndTextWithoutPrompt)
{
    OutputCapture capture;
    EXPECT_EQ(msgformgo(5, 4, "head", "body"), 2);
    // Type 1 has no header line, so only its text is added.
    EXPECT_EQ(msgformgo(5, 1, "head", "only"), 2);
    EXPECT_EQ(capture.texts(Hook::Message), (std::vector<std::string>{"head", "body", "only"}));
}

TEST_F(MessagePromptTest, FormGoReturnsThePromptAnswer)
{
    OutputCapture capture(OutputCapture::kLines | OutputCapture::kPrompt);
    capture.answerPrompts({1});
    EXPECT_EQ(msgformgo(5, 517, "head", "body"), 2);
    // The answer 2 is also what a plain display returns, so the absence of lines shows that the
    // prompt was used.
    EXPECT_TRUE(capture.texts(Hook::Message).empty());
    // A question without any hook is answered 2 and shown.
    OutputCapture lines;
    EXPECT_EQ(msgformgo(5, 3333, "head", "question"), 2);
    EXPECT_EQ(lines.texts(Hook::Message), (std::vector<std::string>{"head", "question"}));
}

struct ScriptCall {
    std::string function, header, text;
    int32_t code = 0, type = 0;
};
// The callbacks are plain functions without state of their own, so their record and the
// availability switch are globals, and a test has to clear or restore them.
std::vector<ScriptCall> g_scriptCalls;
int32_t g_scriptAvailable = 1;
int32_t scriptAvailable() { return g_scriptAvailable; }
int32_t scriptCall(const char* f, int32_t code, int32_t type, const char* h, const char* t)
{
    // Follows the member order of ScriptCall, which differs from the parameter order.
    g_scriptCalls.push_back({f, h, t, code, type});
    // No other path in these tests returns 17, so this value marks an answer from the script.
    return 17;
}

TEST_F(MessagePromptTest, FormGoCallsTheRegisteredMessageFunction)
{
    OutputCapture capture;
    g_scriptCalls.clear();
    MessageScriptLink link;
    link.available = scriptAvailable;
    link.call = scriptCall;
    xfuncsetscriptlink(link);

    // Without a registered name the lines are shown.
    EXPECT_EQ(msgformgo(5, 4, "head", "body"), 2);
    EXPECT_TRUE(g_scriptCalls.empty());

    xfuncsetmessagefunction("show_message");
    // The script's result is passed on unchanged, and no lines are shown, as the list at the end
    // confirms.
    EXPECT_EQ(msgformgo(5, 4, "head", "body"), 17);
    ASSERT_EQ(g_scriptCalls.size(), 1u);
    EXPECT_EQ(g_scriptCalls[0].function, "show_message");
    EXPECT_EQ(g_scriptCalls[0].code, 5);
    EXPECT_EQ(g_scriptCalls[0].type, 4);
    EXPECT_EQ(g_scriptCalls[0].header, "head");
    EXPECT_EQ(g_scriptCalls[0].text, "body");

    // A busy interpreter takes no calls.
    g_scriptAvailable = 0;
    // The function is still registered, but an unavailable interpreter makes the message fall back
    // to lines.
    EXPECT_EQ(msgformgo(5, 4, "head", "again"), 2);
    g_scriptAvailable = 1;
    EXPECT_EQ(g_scriptCalls.size(), 1u);
    EXPECT_EQ(capture.texts(Hook::Message), (std::vector<std::string>{"head", "body", "head", "again"}));
}

TEST(MessageSubstitute, ReplacesEveryOccurrenceIgnoringCase)
{
    char out[64];
    int32_t needed = -1;
    EXPECT_EQ(msgsubstitute("Run PRODUCT_NAME, product_name!", "PRODUCT_NAME", "Corvala 2005", sizeof out, out,
                            &needed),
              0);
    EXPECT_STREQ(out, "Run Corvala 2005, Corvala 2005!");
    // The length needed leaves out the terminator.
    EXPECT_EQ(needed, static_cast<int32_t>(std::strlen(out)));

    msgsubstitute("nothing here", "PRODUCT_NAME", "x", sizeof out, out, &needed);
    EXPECT_STREQ(out, "nothing here");
    EXPECT_EQ(needed, 12);

    // Matching continues behind a match.
    msgsubstitute("aaaa", "aa", "b", sizeof out, out, &needed);
    // Two matches, not three: the search resumes after the matched "aa", not one character on.
    EXPECT_STREQ(out, "bb");
}

TEST(MessageSubstitute, TooSmallBufferKeepsTheTextAndTellsTheNeed)
{
    char out[12];
    int32_t needed = 0;
    msgsubstitute("X and X", "X", "long name", sizeof out, out, &needed);
    // Two names of 9 characters and the 5 between them make 23. That does not fit in 12, so the
    // original text is delivered whole with nothing replaced.
    EXPECT_EQ(needed, 23);
    EXPECT_STREQ(out, "X and X");

    // Exactly the buffer size leaves no room for the terminator.
    msgsubstitute("X", "X", "123456789012", sizeof out, out, &needed);
    EXPECT_EQ(needed, 12);
    EXPECT_STREQ(out, "X");
    // Eleven characters and the terminator fill the 12 bytes exactly.
    msgsubstitute("X", "X", "12345678901", sizeof out, out, &needed);
    EXPECT_STREQ(out, "12345678901");
}

TEST(MessageSubstitute, WorksInPlace)
{
    char buf[40] = "Hello COMPANY_NAME.";
    int32_t needed = 0;
    // Source and output are the same buffer. The result is shorter than the source, so a
    // terminator must follow the new end or the old tail would show.
    msgsubstitute(buf, "COMPANY_NAME", "Acme", sizeof buf, buf, &needed);
    EXPECT_STREQ(buf, "Hello Acme.");
}

} // namespace
