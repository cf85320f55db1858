/*
 * Exercises the output layer: lines, queries, notifications and flushes go to an installed hook,
 * to a default hook, or to the standard streams when no hook is there. Hooks are state shared
 * between tests, so the fixture clears them before and after each one. A test that wants hooks
 * builds an OutputCapture first, makes its calls, then reads back what was recorded.
 */
#include "utilities/output/output_hooks.h"

#include "support/output_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using f7test::Hook;
using f7test::OutputCapture;

namespace {

class OutputHooksTest : public testing::Test {
protected:
    void SetUp() override { xfuncresetoutput(); }
    void TearDown() override { xfuncresetoutput(); }
};

TEST_F(OutputHooksTest, WithoutHooksLinesGoToTheStandardStreams)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    xfuncmessage("message");
    xfuncui("ui");
    xfuncecho("echo");
    xfuncerror("error");
    xfuncerrorcont("continued");
    // Both captures end before the first expectation, so a failure report is not swallowed by
    // them.
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "message\nui\necho\n");
    EXPECT_EQ(err, "error\ncontinued\n");
    EXPECT_EQ(xfuncquery(3, "sure?"), -1);
    EXPECT_FALSE(xfuncnotify(1, 2, 3)); // nothing installed: nothing happens
    xfuncflush();
}

TEST_F(OutputHooksTest, AResetTakesOutEveryInstalledHook)
{
    OutputCapture capture;
    xfuncresetoutput();
    EXPECT_FALSE(xfuncnotify(1, 2, 3));
    testing::internal::CaptureStdout();
    xfuncmessage("after");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "after\n");
    // The capture is still alive here, so its empty list shows that the line went past it.
    EXPECT_TRUE(capture.calls().empty());
}

TEST_F(OutputHooksTest, EachLineGoesToItsOwnHook)
{
    OutputCapture capture;
    xfuncmessage("m");
    xfuncerror("e");
    xfuncerrorcont("c");
    xfuncui("u");
    xfuncecho("o");
    EXPECT_TRUE(xfuncnotify(7, 11, 12));
    xfuncflush();
    const auto& calls = capture.calls();
    ASSERT_EQ(calls.size(), 7u);
    // Same order as the calls above. Notify and Flush carry no text, hence the two empty strings
    // at the end.
    const Hook hooks[] = {Hook::Message, Hook::Error, Hook::ErrorContinuation, Hook::UserInterface, Hook::Echo,
                          Hook::Notify, Hook::Flush};
    const char* texts[] = {"m", "e", "c", "u", "o", "", ""};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].hook, hooks[i]) << i;
        EXPECT_EQ(calls[i].text, texts[i]) << i;
    }
    EXPECT_EQ(calls[5].kind, 7);
    EXPECT_EQ(calls[5].a, 11);
    EXPECT_EQ(calls[5].b, 12);
}

TEST_F(OutputHooksTest, MissingHooksFallBackToTheDefaultHooks)
{
    // With just the default hooks in place, message, ui and echo lines merge into one stream and
    // both error kinds into another, each in call order.
    OutputCapture capture(OutputCapture::kDefaults);
    xfuncmessage("m");
    xfuncui("u");
    xfuncecho("o");
    xfuncerror("e");
    xfuncerrorcont("c");
    EXPECT_EQ(capture.texts(Hook::DefaultText), (std::vector<std::string>{"m", "u", "o"}));
    EXPECT_EQ(capture.texts(Hook::DefaultError), (std::vector<std::string>{"e", "c"}));
}

TEST_F(OutputHooksTest, QueriesAreAnsweredByTheHook)
{
    OutputCapture capture;
    // The list is used up first and the second argument answers from then on: 4, 9, then 1.
    capture.answerQueries({4, 9}, 1);
    EXPECT_EQ(xfuncquery(2, "first"), 4);
    EXPECT_EQ(xfuncquery(3, "second"), 9);
    EXPECT_EQ(xfuncquery(3, "third"), 1);
    auto q = capture.callsOf(Hook::Query);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].kind, 2);
    EXPECT_EQ(q[1].text, "second");
}

TEST_F(OutputHooksTest, CapturesNestAndRestore)
{
    OutputCapture outer;
    {
        OutputCapture inner;
        xfuncmessage("inner");
        EXPECT_EQ(inner.texts(Hook::Message), std::vector<std::string>{"inner"});
    }
    // Reaches outer only if the end of inner put the earlier hooks back.
    xfuncmessage("outer");
    EXPECT_EQ(outer.texts(Hook::Message), std::vector<std::string>{"outer"});
}

TEST_F(OutputHooksTest, MessageShowsBackslashPairsAsOne)
{
    OutputCapture capture;
    xfuncmessage("a\\\\\\\\b");   // four
    xfuncmessage("c\\\\\\d");     // three
    xfuncmessage("e\\f");         // one
    xfuncui("g\\\\h");            // only message lines are reduced
    // Backslashes left after reduction: four give two, three give two (one pair plus a single),
    // one stays one.
    EXPECT_EQ(capture.texts(Hook::Message), (std::vector<std::string>{"a\\\\b", "c\\\\d", "e\\f"}));
    EXPECT_EQ(capture.texts(Hook::UserInterface), std::vector<std::string>{"g\\\\h"});
}

TEST_F(OutputHooksTest, TimingReportPrecedesEchoLinesWhenOn)
{
    OutputCapture capture;
    xfuncecho("plain");
    xfuncsettiming(1);
    xfuncecho("timed");
    auto messages = capture.texts(Hook::Message);
    ASSERT_EQ(messages.size(), 1u);
    // Searching backwards from position 0 can match only there, so this tests the prefix.
    EXPECT_EQ(messages[0].rfind(" ===> ", 0), 0u);
    EXPECT_NE(messages[0].find(" seconds used; "), std::string::npos);
    EXPECT_NE(messages[0].find(" seconds of real time elapsed."), std::string::npos);
    // Wall-clock time is measured from the start of the process, not from the epoch.
    int elapsed = -1;
    // Reads the whole seconds behind the first semicolon. If no number follows, elapsed stays -1
    // and the next check fails.
    std::sscanf(messages[0].c_str() + messages[0].find(';') + 1, "%d", &elapsed);
    EXPECT_GE(elapsed, 0);
    EXPECT_LT(elapsed, 100000);
    EXPECT_EQ(capture.texts(Hook::Echo), (std::vector<std::string>{"plain", "timed"}));
}

TEST_F(OutputHooksTest, CpuTimeIsCounted)
{
    int32_t before = utlcputimems();
    EXPECT_GE(before, 0);
    int32_t after = utlcputimems();
    // Two quick readings may be equal, so the clock is only required not to run backwards.
    EXPECT_GE(after, before);
    OutputCapture capture;
    int32_t t = xfunctiming();
    EXPECT_GE(t, after);
}

} // namespace
