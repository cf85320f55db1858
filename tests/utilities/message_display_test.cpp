/*
 * Shows messages through msgtoformc and its relatives and compares what reached the message hook,
 * the prompt hook or standard output. A test runs against a message database written from kTexts,
 * so headers and texts depend only on that table. Hooks and product identity outlive a single
 * call, which is why the fixture resets them on both sides of a test. An OutputCapture has to
 * exist before the call whose lines or prompts it collects.
 */
#include "message_fixture.h"

#include "support/output_capture.h"
#include "utilities/output/message_display.h"
#include "utilities/output/output_hooks.h"
#include "utilities/product/product_identity.h"
#include "utilities/product/product_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using f7test::Hook;
using f7test::OutputCapture;

namespace {

// Numbers that are whole millions name applications, and 10009 and 10010 are the header templates.
// Message 13000004 thus belongs to 13000000, and with type 4 its header becomes "Error from
// Database". %I% takes the next integer, %A% the next string, %F% and %E.2% the next real.
const std::map<int32_t, std::string> kTexts = {
    {10002, "Message"},
    {10003, "Warning"},
    {10004, "Error"},
    {10009, "%A% from %A%"},
    {10010, "%A% from %A%, %A% status"},
    {4000000, "Element library"},
    {8000000, "File utilities"},
    {13000000, "Database"},
    {16000000, "Run-time conditions"},
    {13000004, "Duplicate key %I% in %A%"},
    {13000010, "Welcome to PRODUCT_NAME by COMPANY_NAME; product_name it is."},
    {13000011, "Path %A%"},
    {13000012, "Reals %F% and %E.2%"},
    {16000201, "Status %I%: %A% (%F%)"},
    {16000001, "Status %I% from %A%"},
    {16000002, "called by %A% (%I%)"},
    {4000123, "Refused topology"},
    {8000007, "File error %I%"},
};

class MessageDisplayTest : public MessageFilesTest {
protected:
    void SetUp() override
    {
        MessageFilesTest::SetUp();
        xfuncresetoutput();
        DbResetProductIdentity();
        utlvernamereset();
        // Comes after the base SetUp, and ends in msgresetfiles, so lookups start afresh on this
        // database.
        useFiles(kTexts);
    }
    void TearDown() override
    {
        // A hook or product version left by one test would change the lines seen by the next.
        xfuncresetoutput();
        DbResetProductIdentity();
        utlvernamereset();
        MessageFilesTest::TearDown();
    }
};

TEST_F(MessageDisplayTest, WithoutHooksHeaderAndTextGoToStandardOutput)
{
    const int32_t ints[] = {7};
    const char* strings[] = {"NODES"};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Type 4 prints the header and the text, type 1 the text alone, so the text appears twice
    // below and the header once. Both calls return 2.
    EXPECT_EQ(msgtoformc(13000004, 4, 0, ints, nullptr, 1, strings), 2);
    EXPECT_EQ(msgtoformc(13000004, 1, 0, ints, nullptr, 1, strings), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error from Database\nDuplicate key 7 in NODES\nDuplicate key 7 in NODES\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(MessageDisplayTest, HeaderNamesTheShowingApplication)
{
    OutputCapture capture;
    const int32_t ints[] = {7};
    const char* strings[] = {"NODES"};
    // The base 16000000 differs from the message's own 13000000, so template 10010 applies and
    // names the showing application before the owning one.
    msgtoformc(13000004, 2, 16000000, ints, nullptr, 1, strings);
    EXPECT_EQ(capture.texts(Hook::Message),
              (std::vector<std::string>{"Warning from Run-time conditions, Database status", "Duplicate key 7 in NODES"}));
}

TEST_F(MessageDisplayTest, NullStringShowsNothing)
{
    OutputCapture capture;
    const char* strings[] = {"a", nullptr};
    // A null among the counted strings and a null array give the same result. Nothing is shown
    // before the check, not even the header that type 4 would bring.
    EXPECT_EQ(msgtoformc(13000004, 4, 0, nullptr, nullptr, 2, strings), kMsgNullString);
    EXPECT_EQ(msgtoformc(13000004, 4, 0, nullptr, nullptr, 1, nullptr), kMsgNullString);
    EXPECT_TRUE(capture.calls().empty());
}

TEST_F(MessageDisplayTest, StringsArePackedIntoEqualFields)
{
    OutputCapture capture;
    const int32_t ints[] = {1, 2};
    const char* first[] = {"x", "longer text"};
    // The text has one %I% and one %A%, so the 2 and the longer string stay unused. The longer
    // string still matters: it makes the common field wider than "x", and the padding of "x" must
    // not show.
    msgtoformc(13000004, 1, 0, ints, nullptr, 2, first);
    const char* path[] = {"C:\\data\\model.db"};
    msgtoformc(13000011, 1, 0, nullptr, nullptr, 1, path);
    // A backslash of an argument survives formatting and display as one.
    EXPECT_EQ(capture.texts(Hook::Message),
              (std::vector<std::string>{"Duplicate key 1 in x", "Path C:\\data\\model.db"}));
}

TEST_F(MessageDisplayTest, ProductAndCompanyNamesAreReplaced)
{
    // Has to precede the display, because the name put into the text includes the version name:
    // "Corvala 2005".
    DbSetProductVersion("16.2.107", "2005");
    OutputCapture capture;
    msgtoformc(13000010, 1, 0, nullptr, nullptr, 0, nullptr);
    // The company name is asked for rather than spelled out, so the test holds whatever that text
    // is. The lower-case product_name in the message is replaced too.
    EXPECT_EQ(capture.texts(Hook::Message),
              std::vector<std::string>{"Welcome to Corvala 2005 by " + std::string(utlgetcompanyname()) +
                                       "; Corvala 2005 it is."});
}

TEST_F(MessageDisplayTest, LongTextsAreShownWhole)
{
    std::string longText(900, 'w');
    std::map<int32_t, std::string> texts = kTexts;
    texts[13000020] = "%A%!";
    // Replaces the database from SetUp with one that also holds 13000020.
    useFiles(texts);
    OutputCapture capture;
    const char* strings[] = {longText.c_str()};
    msgtoformc(13000020, 1, 0, nullptr, nullptr, 1, strings);
    // The 900 characters and the "!" must arrive as one line of 901, neither cut nor split.
    EXPECT_EQ(capture.texts(Hook::Message), std::vector<std::string>{longText + "!"});
}

TEST_F(MessageDisplayTest, MissingMessageIsStillShown)
{
    OutputCapture capture;
    // The lookup's explanation takes the place of the text, and the result is 2 as for a message
    // that exists.
    EXPECT_EQ(msgtoformc(13000999, 4, 0, nullptr, nullptr, 0, nullptr), 2);
    auto lines = capture.texts(Hook::Message);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Message 13000999 not found in message file(s)");
}

TEST_F(MessageDisplayTest, PackedFormAndItsByReferenceBinding)
{
    OutputCapture capture;
    const int32_t ints[] = {3};
    const float reals[] = {2.5f, 1500.0f};
    // Two fields of width 4, "ab  " and "cd  ". The single %A% takes the first, and its trailing
    // blanks are dropped.
    const char block[] = "ab  cd  ";
    EXPECT_EQ(msgtoformfc(13000004, 1, 0, ints, nullptr, block, 4), 2);
    const int32_t code = 13000012, type = 1, base = 0, width = 4;
    // This form takes the scalars by address. Message 13000012 has no %A%, so the block goes
    // unused, and 1500 under %E.2% reads 1.50E+03.
    EXPECT_EQ(msgtoformfc_ref(&code, &type, &base, ints, reals, block, &width), 2);
    EXPECT_EQ(capture.texts(Hook::Message),
              (std::vector<std::string>{"Duplicate key 3 in ab", "Reals 2.5 and 1.50E+03"}));
}

TEST_F(MessageDisplayTest, QuestionsAreAnsweredByThePrompt)
{
    OutputCapture capture(OutputCapture::kLines | OutputCapture::kPrompt);
    capture.answerPrompts({1});
    const char* strings[] = {"NODES"};
    const int32_t ints[] = {7};
    // 517 is 0x200 + 5: a question whose first button is the default, hence defaultIndex 0. Index
    // 1 is answered as 2, which is also the result of a plain display, so the empty message list
    // below is what proves that the prompt answered.
    EXPECT_EQ(msgtoformc(13000004, 517, 0, ints, nullptr, 1, strings), 2);
    auto prompts = capture.callsOf(Hook::Prompt);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].kind, 13000004);
    EXPECT_EQ(prompts[0].mode, 4);
    EXPECT_EQ(prompts[0].defaultIndex, 0);
    EXPECT_EQ(prompts[0].text, "Duplicate key 7 in NODES");
    EXPECT_TRUE(capture.texts(Hook::Message).empty());
}

TEST_F(MessageDisplayTest, QuestionWithoutHooksIsShownAndAnswered2)
{
    OutputCapture capture;
    // 3333 is 0xD05, again kind 5 with flags. This capture takes no prompts, so header and text go
    // out as two lines.
    EXPECT_EQ(msgtoformc(13000010, 3333, 0, nullptr, nullptr, 0, nullptr), 2);
    EXPECT_EQ(capture.texts(Hook::Message).size(), 2u);
}

TEST_F(MessageDisplayTest, CallErrorReport)
{
    OutputCapture capture;
    const int32_t show = 1, noShow = 0, failedLength = 12, callerLength = 8;
    const int32_t ints[] = {303};
    int32_t status = 13000004;
    const char failed[] = "DB_GET_PREF    ";
    const char caller[] = "APP_GEO      ";

    // The lengths 12 and 8 each take in one trailing blank, which is not shown. The status text is
    // inserted as a string argument, so its own %I% and %A% stay as they are, while 303 from ints
    // fills the outer %I%.
    UTL_REPORT_CALL_ERROR(&show, failed, &failedLength, caller, &callerLength, &status, ints);
    // Production code: only the status text.
    EXPECT_EQ(capture.texts(Hook::Message),
              (std::vector<std::string>{"Error from Run-time conditions",
                                        "Status 303: Duplicate key %I% in %A% (1.)"}));

    capture.clear();
    DbSetProductName("Zentrak/Pre");
    // With this product name and show 0 the report names the status number, the failed routine and
    // its caller instead of the status text.
    UTL_REPORT_CALL_ERROR(&noShow, failed, &failedLength, caller, &callerLength, &status, ints);
    EXPECT_EQ(capture.texts(Hook::Message),
              (std::vector<std::string>{"Status 13000004 from DB_GET_PREF", "called by APP_GEO (0)"}));

    capture.clear();
    status = 13000095;
    // Status 13000095 is passed over in silence: no hook is called, even with show 1.
    UTL_REPORT_CALL_ERROR(&show, failed, &failedLength, caller, &callerLength, &status, ints);
    EXPECT_TRUE(capture.calls().empty());
}

TEST_F(MessageDisplayTest, ShapeFunctionAndFileErrors)
{
    OutputCapture capture;
    EXPECT_EQ(msgshapefunctionerror(1, 4000123), 2);
    // The code itself fills %I%, and the result is 1. Code 0 means no error: it gives 0 and adds
    // no line.
    EXPECT_EQ(utlfileerror(8000007, 1), 1);
    EXPECT_EQ(utlfileerror(0, 1), 0);
    EXPECT_EQ(capture.texts(Hook::Message),
              (std::vector<std::string>{"Refused topology", "File error 8000007"}));
}

} // namespace
