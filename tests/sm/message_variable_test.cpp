// Message templates read command-language string variables through the
// interpreter's own accessor.
#include "utilities/message_fixture.h"

#include "sm/sm_state.h"
#include "utilities/message/template_format.h"

#include <cstring>

namespace {

// Runs message formatting against interpreter variables. The interpreter state is shared by the
// process, so it is reset both before and after each test.
class MessageVariableTest : public MessageFilesTest {
protected:
    void SetUp() override
    {
        MessageFilesTest::SetUp();
        smstatereset();
    }
    void TearDown() override
    {
        smstatereset();
        MessageFilesTest::TearDown();
    }
    std::string expand(const SmValue* variable)
    {
        useFiles({{7000001, "[%V%] [%V6%]"}});
        // The formatter takes its arguments as 32-bit slots. A pointer of 8 bytes fills two, so
        // the two placeholders use slots 0-1 and 2-3.
        int32_t slots[4];
        std::memcpy(slots, &variable, sizeof variable);
        std::memcpy(slots + 2, &variable, sizeof variable);
        char out[64];
        const int32_t n = msgfmtstringfc(7000001, slots, nullptr, nullptr, 0, sizeof out, out);
        return std::string(out, static_cast<size_t>(n));
    }
};

TEST_F(MessageVariableTest, AStringVariableShowsItsText)
{
    char text[] = "a\\b";
    SmValue s{};
    s.slot = -1;
    s.storageClass = SmClassGlobalRecord;
    s.dataType = SmTypeString;
    s.stringMax = 8;
    s.data.text = text;
    // The backslash is doubled in the output, so the text has 4 characters and %V6% puts two
    // blanks before it.
    EXPECT_EQ(expand(&s), "[a\\\\b] [  a\\\\b]");

    // Through a reference to it as well.
    SmValue ref = s;
    ref.storageClass = SmClassReference;
    // The reference holds the address of s and must be followed to reach the text.
    ref.data.value = &s;
    EXPECT_EQ(expand(&ref), "[a\\\\b] [  a\\\\b]");
}

TEST_F(MessageVariableTest, AnyOtherVariableShowsNothing)
{
    SmValue i{};
    i.slot = -1;
    i.storageClass = SmClassGlobalRecord;
    i.dataType = SmTypeInteger;
    i.data.integer = 5;
    // Not even the width of 6 adds blanks here.
    EXPECT_EQ(expand(&i), "[] []");
}

} // namespace
