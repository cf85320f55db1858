/*
 * Checks where a message text comes from: the database first, then the user file, and failing both
 * an explanation written into the caller's buffer. The tests point two environment variables at
 * temporary files and then call msgresetfiles, so that the next lookup opens the new files.
 * Damaged, empty and absent files are covered as well as good ones. The catalogue tests at the end
 * run without the fixture, on the product's own messages.
 */
#include "message_fixture.h"

#include "utilities/message/text_message_file.h"

#include <cstring>
#include <fstream>

namespace {

// Cuts first and fills afterwards, so the result has exactly length characters, as a lookup leaves
// them, with no terminator: "abcdefghij" at 4 gives "abcd", "first" at 8 gives "first" and three
// blanks.
std::string padded(const std::string& text, size_t length)
{
    std::string s = text.substr(0, length);
    s.resize(length, ' ');
    return s;
}

using MessageLookupTest = MessageFilesTest;

TEST_F(MessageLookupTest, FindsTextsInTheDatabaseBlankPadded)
{
    useFiles({{1000001, "first"}, {13000004, "Duplicate key"}, {38000199, "%A%"}});
    int32_t n = 0;
    // The result counts the text without its padding, 13 of the 20 characters. The three numbers
    // looked up are the middle, first and last of the database.
    EXPECT_EQ(lookup(13000004, 20, &n), padded("Duplicate key", 20));
    EXPECT_EQ(n, 13);
    EXPECT_EQ(lookup(1000001, 8, &n), padded("first", 8));
    EXPECT_EQ(lookup(38000199, 3, &n), "%A%");
}

TEST_F(MessageLookupTest, ARecordLongerThanTheBufferFillsItAndGivesTheFullLength)
{
    useFiles({{7000001, "abcdefghij"}});
    int32_t n = 0;
    EXPECT_EQ(lookup(7000001, 4, &n), "abcd");
    // A result above the buffer length is how a caller learns that the text was cut.
    EXPECT_EQ(n, 10);
}

TEST_F(MessageLookupTest, NumberInNeitherFileLeavesAnExplanation)
{
    useFiles({{7000001, "x"}, {7000003, "y"}});
    int32_t n = -1;
    // 7000002 falls between the two stored numbers, so the search ends in a gap. The result 0
    // tells the explanation from a real text.
    EXPECT_EQ(lookup(7000002, 50, &n), padded("Message 7000002 not found in message file(s)", 50));
    EXPECT_EQ(n, 0);
}

TEST_F(MessageLookupTest, MissingDatabaseIsReportedWithTheNameLookedUp)
{
    const std::string missing = dir_.file("absent.database");
    ScopedEnv db("K7_MESSAGES_DATABASE_NAME", missing.c_str());
    ScopedEnv user("K7_USER_MESSAGES", nullptr);
    // Comes after both variables are set, so that files opened under the old settings are not
    // used.
    msgresetfiles();
    int32_t n = -1;
    const std::string expected = "Message 13000004, could not open " + missing;
    EXPECT_EQ(lookup(13000004, 120, &n), padded(expected, 120));
    EXPECT_EQ(n, 0);

    // Tried again at the next lookup: once the file exists it is used.
    std::ofstream(missing, std::ios::binary) << messageDatabaseBytes({{13000004, "Duplicate key"}});
    // No msgresetfiles comes in between, so the failed open must not have been remembered.
    EXPECT_EQ(lookup(13000004, 13, &n), "Duplicate key");
}

TEST_F(MessageLookupTest, UserFileAnswersWhatTheDatabaseLacks)
{
    // A line that begins with a number starts a message, and later lines continue it. Pieces lose
    // their outer blanks and are joined by one blank, lines starting with # are skipped even
    // between pieces, and the escapes become a real tab and newline. The wholly empty line adds
    // nothing.
    useFiles({{7000001, "from the database"}},
             "# user texts\n"
             "7000001 shadowed\n"
             "26000005   first piece  \n"
             "# a comment between pieces\n"
             "   second piece\n"
             "\n"
             "third\\tpiece\\nend\n"
             "26000006 next message\n");
    int32_t n = 0;
    // The number is in both files, and the database wins.
    EXPECT_EQ(lookup(7000001, 17, &n), "from the database");
    const std::string text = "first piece second piece third\tpiece\nend";
    EXPECT_EQ(lookup(26000005, 60, &n), padded(text, 60));
    EXPECT_EQ(n, static_cast<int32_t>(text.size()));
    EXPECT_EQ(lookup(26000006, 12, &n), "next message");
}

// A user text gives what the buffer holds, and every continuation line,
// a blank one too, joins with one blank.
TEST_F(MessageLookupTest, UserTextsGiveWhatTheBufferHolds)
{
    useFiles({},
             "26000007 abcdefghijklmn\n"
             "26000008 one\n"
             "   \n"
             "two\n"
             "26000009 abcde\n"
             "fgh\n"
             "26000010\n"
             "late\n");
    struct Case {
        int32_t number;
        int32_t length;
        std::string buffer;
        int32_t result;
    };
    // Unlike a database record, a cut user text reports only what was stored: 14 characters in a
    // buffer of 6 give 6. The line of blanks in 26000008 is an empty piece with a joining blank on
    // each side, hence two blanks in "one  two". In 26000010 the first piece is empty, so the text
    // starts with the joining blank.
    const Case cases[] = {
        {26000007, 6, "abcdef", 6},
        {26000007, 20, padded("abcdefghijklmn", 20), 14},
        {26000008, 12, padded("one  two", 12), 8},
        {26000009, 6, "abcde ", 5}, // cut just after the joining blank
        {26000009, 7, "abcde f", 7},
        {26000010, 8, padded(" late", 8), 5},
    };
    for (const Case& c : cases) {
        int32_t n = -1;
        EXPECT_EQ(lookup(c.number, c.length, &n), c.buffer) << c.number << " in " << c.length;
        EXPECT_EQ(n, c.result) << c.number << " in " << c.length;
    }
}

TEST_F(MessageLookupTest, EmptyDatabaseFallsThroughToTheUserFile)
{
    // This database is just a zero count. It opens properly and holds no record, so the search has
    // to go on to the user file.
    useFiles({}, "7000009 only here\n");
    int32_t n = 0;
    EXPECT_EQ(lookup(7000009, 9, &n), "only here");
    EXPECT_EQ(n, 9);
}

TEST_F(MessageLookupTest, UnopenableUserFileIsNamedInTheExplanation)
{
    useFiles({{7000001, "x"}});
    const std::string missing = dir_.file("no-such-user-file");
    // useFiles has to run first because it sets this variable as well. This local object is
    // destroyed before the fixture's own, so the settings are undone in reverse order.
    ScopedEnv user("K7_USER_MESSAGES", missing.c_str());
    msgresetfiles();
    int32_t n = -1;
    EXPECT_EQ(lookup(7000002, 120, &n),
              padded("Message 7000002, Error opening secondary message file " + missing, 120));
    EXPECT_EQ(n, 0);
}

TEST_F(MessageLookupTest, TruncatedDatabaseIsAReadError)
{
    std::string bytes = messageDatabaseBytes({{7000001, "abc"}, {7000002, "defgh"}});
    // The second record is 2 length bytes and 5 characters, exactly the 7 removed. Its index entry
    // remains and points to offset 25, now the end of the file, so not even the length can be
    // read.
    bytes.resize(bytes.size() - 7); // the second record is cut off
    const std::string path = dir_.write("cut.database", bytes);
    ScopedEnv db("K7_MESSAGES_DATABASE_NAME", path.c_str());
    ScopedEnv user("K7_USER_MESSAGES", nullptr);
    msgresetfiles();
    int32_t n = 0;
    EXPECT_EQ(lookup(7000001, 3, &n), "abc");
    EXPECT_EQ(lookup(7000002, 80, &n), padded("Message 7000002, read error on " + path, 80));
    EXPECT_EQ(n, 0);
}

TEST_F(MessageLookupTest, ShortTextReadKeepsTheRecordLength)
{
    std::string bytes = messageDatabaseBytes({{7000001, "abcdefgh"}});
    bytes.resize(bytes.size() - 3); // length word intact, text cut
    const std::string path = dir_.write("cut.database", bytes);
    ScopedEnv db("K7_MESSAGES_DATABASE_NAME", path.c_str());
    ScopedEnv user("K7_USER_MESSAGES", nullptr);
    msgresetfiles();
    int32_t n = 0;
    EXPECT_EQ(lookup(7000001, 80, &n), padded("Message 7000001, read error on " + path, 80));
    // The length was read before the text failed, so 8 comes back although the buffer holds an
    // error message. A result above zero therefore does not prove that the text was found.
    EXPECT_EQ(n, 8);
}

TEST_F(MessageLookupTest, LookupsKeepTheLastErrorRecord)
{
    useFiles({{7000001, "x"}});
    // Set after useFiles and before the lookup, so any change seen below would come from the
    // lookup.
    msgsetlast(8105007, 28, "channel 3");
    int32_t n = 0;
    lookup(7000002, 40, &n); // reaches the search for a user message file
    int32_t code = 0, value = 0;
    const char* text = nullptr;
    msggetlast(&code, &value, &text);
    EXPECT_EQ(code, 8105007);
    EXPECT_EQ(value, 28);
    EXPECT_STREQ(text, "channel 3");
}

TEST_F(MessageLookupTest, SpecialNumbersNeedNoFileForSystemErrors)
{
    useFiles({{10011, "failed"}, {10013, "fine"}});
    int32_t n = 0;
    // -1 is answered by message 10011 and 0 by 10013. A small positive number such as 5 is a
    // system error, whose wording is taken from strerror because it differs between platforms.
    EXPECT_EQ(lookup(-1, 6, &n), "failed");
    EXPECT_EQ(lookup(0, 4, &n), "fine");
    const std::string eio = std::strerror(5);
    EXPECT_EQ(lookup(5, 60, &n), padded(eio, 60));
    EXPECT_EQ(n, static_cast<int32_t>(eio.size()));
}

TEST_F(MessageLookupTest, CStringIsTerminatedAfterTheText)
{
    useFiles({{7000001, "hello"}, {7000002, std::string(100, 'x')}});
    // msggetcstring is given no size: it stores up to 80 characters and a terminator, so the
    // buffer needs 81.
    char buffer[81];
    EXPECT_EQ(msggetcstring(7000001, buffer), 5);
    EXPECT_STREQ(buffer, "hello");
    // The result is the record's full length, 100, so it must not be used as an index into the
    // buffer.
    EXPECT_EQ(msggetcstring(7000002, buffer), 100);
    EXPECT_EQ(std::string(buffer), std::string(80, 'x'));
}

TEST(MessageApplicationTest, BaseIsTheCodeTruncatedToMillions)
{
    // The last six digits are dropped, so 999999 has no million left and gives 0.
    EXPECT_EQ(msggetapplication(13000004), 13000000);
    EXPECT_EQ(msggetapplication(999999), 0);
    const int32_t code = 67001014;
    EXPECT_EQ(MSG_APP_BASE(&code), 67000000);
}

// The product's catalogue: every message in messages.txt comes back from
// the database built from it.
TEST(MessageCatalogueTest, BuiltDatabaseHoldsEveryCatalogueText)
{
    // No fixture runs here, so the test itself drops files opened by earlier tests, and its own at
    // the end.
    msgresetfiles();
    std::FILE* f = std::fopen(F7_SOURCE_DIR "/data/messages.txt", "rb");
    ASSERT_NE(f, nullptr);
    int count = 0;
    msgscantextfile(f, -1, [&](int32_t number, const std::string& text) {
        // One character longer than the text, so a correct lookup leaves exactly one padding blank
        // at the end.
        std::string buffer(text.size() + 1, '\0');
        EXPECT_EQ(msggetstring(number, static_cast<int32_t>(buffer.size()), buffer.data()),
                  static_cast<int32_t>(text.size()))
            << number;
        EXPECT_EQ(buffer, text + " ") << number;
        ++count;
        return true;
    });
    std::fclose(f);
    // Keeps the test from passing when the scan delivers few texts or none.
    EXPECT_GT(count, 15);
    msgresetfiles();
}

// Texts the utilities themselves rely on are in the product's catalogue.
TEST(MessageCatalogueTest, ReportingLayerAndFileStatusesHaveTexts)
{
    msgresetfiles();
    const int32_t numbers[] = {10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010,
                               10011, 10013, 10015, 20002, 8103001, 8103002, 8103003, 8103004,
                               8103007, 8103011, 8108001, 8105007, 13000000, 13100029};
    // A missing number still fills the buffer with an explanation, so the result is checked and
    // not the text.
    for (int32_t number : numbers) {
        char buffer[200];
        EXPECT_GT(msggetstring(number, sizeof buffer, buffer), 0) << number;
    }
    msgresetfiles();
}

} // namespace
