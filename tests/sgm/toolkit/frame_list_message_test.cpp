// The pick-list text of ids for messages and the coordinate-frame list
// message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sgm/toolkit/frame_list_message.h"
#include "support/output_capture.h"

namespace {

// Prompts raised during a test collect in capture_, so a test that makes several calls must clear
// it before checking the next one's messages.
class FrameListMessage : public testing::Test {
protected:
    f7test::OutputCapture capture_{f7test::OutputCapture::kLines | f7test::OutputCapture::kPrompt};

    // Message codes in call order; an empty result means nothing was prompted.
    std::vector<int32_t> codes() const
    {
        std::vector<int32_t> out;
        for (const f7test::HookCall& c : capture_.callsOf(f7test::Hook::Prompt))
            out.push_back(c.kind);
        return out;
    }
    std::string lastText() const
    {
        const auto calls = capture_.callsOf(f7test::Hook::Prompt);
        return calls.empty() ? std::string() : calls.back().text;
    }
};

TEST_F(FrameListMessage, TextIsBlankPaddedAndFailuresAreReported)
{
    const int32_t kind = 11, count = 3, ids[] = {4, 5, 6}, limit = 40, report = 1, length = 40;
    char text[40];
    int32_t status = -1;
    APP_IDS_TO_PICKLIST_TEXT(&kind, &count, ids, &limit, &report, text, &length, &status);
    ASSERT_EQ(status, 0);
    // The length is passed explicitly because the text is padded with blanks, not ended by a null.
    const std::string got(text, 40);
    const size_t end = got.find_last_not_of(' ');
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(got.find("4:6"), std::string::npos) << got;
    EXPECT_EQ(got.find_first_not_of(' ', end + 1), std::string::npos);
    EXPECT_TRUE(codes().empty());

    const int32_t tight = 3;
    // A limit of 3 fails although "4:6" is itself three characters, so the limit has to cover more
    // than the range.
    APP_IDS_TO_PICKLIST_TEXT(&kind, &count, ids, &tight, &report, text, &length, &status);
    EXPECT_EQ(status, 14000199);
    EXPECT_EQ(codes(), (std::vector<int32_t>{1000216}));
    const int32_t quiet = 0;
    capture_.clear();
    // With report 0 the same failure still comes back in status, but no prompt is raised.
    APP_IDS_TO_PICKLIST_TEXT(&kind, &count, ids, &tight, &quiet, text, &length, &status);
    EXPECT_EQ(status, 14000199);
    EXPECT_TRUE(codes().empty());
}

TEST_F(FrameListMessage, MessageByCount)
{
    // The code depends on the count: several, one or no ids. An empty piece is found in any
    // string, so the last case rests on its code and return value.
    struct Case {
        std::vector<int32_t> ids;
        int32_t code;
        const char* piece;
    } cases[] = {{{1, 2, 3, 9}, 1000141, "1:3,9"}, {{7}, 1000140, "7"}, {{}, 1000160, ""}};
    for (const Case& c : cases) {
        capture_.clear();
        const int32_t count = int32_t(c.ids.size());
        EXPECT_EQ(COORD_FRAME_LIST_MESSAGE(&count, c.ids.data()), 0);
        EXPECT_EQ(codes(), (std::vector<int32_t>{c.code}));
        EXPECT_NE(lastText().find(c.piece), std::string::npos) << lastText();
    }
    // More frames than 256 characters hold: the failure comes back.
    std::vector<int32_t> many;
    // The ids 1, 4, 13, 28 and so on are never consecutive, so no range shortens the list: 200 ids
    // need at least 200 digits, well over 256 characters once separated.
    for (int32_t i = 0; i < 200; ++i)
        many.push_back(3 * i * i + 1);
    capture_.clear();
    const int32_t count = int32_t(many.size());
    EXPECT_EQ(COORD_FRAME_LIST_MESSAGE(&count, many.data()), 14000199);
    EXPECT_EQ(codes(), (std::vector<int32_t>{1000216}));
}

} // namespace
