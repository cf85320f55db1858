/*
 * Checks the header line of a message, put together from a type word, the application that owns
 * the message and, if it is another one, the application that shows it. The words and templates
 * are themselves messages, so a test changes the outcome by changing the database. The last test
 * does the same against the product's own catalogue.
 */
#include "message_fixture.h"

#include <cstring>

namespace {

// Message 10001 is the name used when an application has none, and 10009 and 10010 are the
// templates for one and for two applications.
const std::map<int32_t, std::string> kReportingTexts = {
    {10001, "Unnamed application"}, {10002, "Message"},  {10003, "Warning"},
    {10004, "Error"},               {10005, "Information"}, {10006, "Question"},
    {10007, "Query"},               {10008, "Note"},
    {10009, "%A% from %A%"},        {10010, "%A% from %A%, %A% status"},
    {13000000, "Database"},         {16000000, "Run-time conditions"},
};

class MessageHeaderTest : public MessageFilesTest {
protected:
    std::string header(int32_t code, int32_t type, int32_t base, int32_t length = 100)
    {
        std::string buffer(static_cast<size_t>(length), '\x7f');
        const int32_t n = msggetheader(code, type, base, length, buffer.data());
        // The result counts the characters stored, even when the header was cut, whereas a
        // database lookup reports the full length.
        EXPECT_EQ(n, static_cast<int32_t>(std::strlen(buffer.c_str())));
        return buffer.c_str();
    }
    std::string typeWord(int32_t type)
    {
        char buffer[40];
        msggetmtype(type, sizeof buffer, buffer);
        return buffer;
    }
};

TEST_F(MessageHeaderTest, OwnApplicationUsesTemplate10009)
{
    useFiles(kReportingTexts);
    EXPECT_EQ(header(13000004, 4, 0), "Error from Database");
    // A base equal to the message's own application counts as no other application, just like base
    // 0.
    EXPECT_EQ(header(13000004, 2, 13000000), "Warning from Database");
}

TEST_F(MessageHeaderTest, AnotherApplicationUsesTemplate10010AndNamesBoth)
{
    useFiles(kReportingTexts);
    EXPECT_EQ(header(13000004, 4, 16000000), "Error from Run-time conditions, Database status");
}

TEST_F(MessageHeaderTest, ApplicationsWithoutTextFallBack)
{
    useFiles(kReportingTexts);
    // 21000000 has no text: message 10001 stands in for it.
    EXPECT_EQ(header(21011001, 3, 0), "Information from Unnamed application");
    // A code below one million takes the shown base as its own.
    EXPECT_EQ(header(4444, 4, 16000000), "Error from Run-time conditions");
    // Neither the code nor the base names an application here, so 10001 fills in.
    EXPECT_EQ(header(4444, 4, 0), "Error from Unnamed application");
}

TEST_F(MessageHeaderTest, TypeWordsByType)
{
    useFiles(kReportingTexts);
    // The whole number chooses the word: 517 is 5 with a flag added, yet it gives "Note" and not
    // "Question". Type 7 shares its word with type 2.
    const std::pair<int32_t, const char*> cases[] = {
        {1, "Message"}, {2, "Warning"}, {7, "Warning"}, {3, "Information"}, {4, "Error"},
        {5, "Question"}, {6, "Query"}, {8, "Note"}, {517, "Note"},
    };
    for (const auto& [type, word] : cases)
        EXPECT_EQ(typeWord(type), word) << type;
}

TEST_F(MessageHeaderTest, MissingTypeWordIsUnknownType)
{
    auto texts = kReportingTexts;
    // Without its word the header is still built, with a fixed substitute in that place.
    texts.erase(10004);
    useFiles(texts);
    EXPECT_EQ(typeWord(4), "Unknown Type");
    EXPECT_EQ(header(13000004, 4, 0), "Unknown Type from Database");
}

TEST_F(MessageHeaderTest, HeaderIsCutToTheBufferAndTerminated)
{
    useFiles(kReportingTexts);
    // The length includes the terminator, so 9 leaves room for 8 characters.
    EXPECT_EQ(header(13000004, 4, 0, 9), "Error fr");
}

// The product's own catalogue carries both header templates.
TEST(ProductHeaderTest, CatalogueHeadersByApplication)
{
    // There is no fixture to do this, and a database from an earlier test would otherwise answer.
    msgresetfiles();
    char buffer[100];
    msggetheader(13000004, 4, 0, sizeof buffer, buffer);
    EXPECT_STREQ(buffer, "Error from Database");
    msggetheader(13000004, 4, 16000000, sizeof buffer, buffer);
    EXPECT_STREQ(buffer, "Error from Run-time conditions, Database status");
    msgresetfiles();
}

} // namespace
