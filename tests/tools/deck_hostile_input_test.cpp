// Decks as a hostile or careless user writes them: files that cannot be
// read or never end a line, numbers that are not decimal, ids the database
// cannot hold, and values no model has, which are taken but named.
#include "deck_reader/deck.h"
#include "deck_errors.h"

#include "support/temp_dir.h"
#include "deck_nodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using deck::Deck;
using deck::ParseDeckFile;
using deck::ParseDeckText;

TEST(DeckReadFaultsTest, AFileWhoseReadFailsIsAnErrorNamingIt)
{
    // Reading this file from its start fails (nothing is mapped at address 0).
    const std::string failing = "/proc/self/mem";
    if (!std::filesystem::exists(failing))
        GTEST_SKIP() << failing << " is not there";
    TempDir dir;
    dir.write("main.inp", "*NODE\n1, 0, 0, 0\n*INCLUDE, INPUT=" + failing + "\n");
    EXPECT_EQ(ErrorOf([&] { ParseDeckFile(dir.file("main.inp")); }), failing + ":1: the file cannot be read");
    EXPECT_EQ(ErrorOf([&] { ParseDeckFile(failing); }), failing + ":1: the file cannot be read");
}

TEST(DeckReadFaultsTest, ALineLongerThanTheLimitEndsTheRead)
{
    // A limit of 16 replaces the default so that lines one character under or over the boundary
    // can be written out by hand.
    deck::ReadLimits limits;
    limits.lineLength = 16;
    // The extra zeros only pad the z coordinate, so the line stays a valid node and its length
    // alone decides whether it is taken.
    const std::string fits = "1, 0, 0, 0000000";  // 16 characters
    Deck d = ParseDeckText("model.inp", "*NODE\n" + fits + "\n2, 1, 0, 0", nullptr, limits);
    // Both nodes are there: a line of exactly the limit is accepted, and the last line counts
    // although no line end follows it.
    EXPECT_EQ(d.nodes.size(), 2u);
    EXPECT_EQ(ErrorOf([&] { ParseDeckText("model.inp", "*NODE\n" + fits + "0\n", nullptr, limits); }),
              "model.inp:2: the line is longer than 16 characters");
    // Also the last line, without a line end.
    EXPECT_EQ(ErrorOf([&] { ParseDeckText("model.inp", "*NODE\n1, 0, 0, 0\n" + fits + "0", nullptr, limits); }),
              "model.inp:3: the line is longer than 16 characters");
    // The CR of a CR LF end is not a character of the line.
    d = ParseDeckText("model.inp", "*NODE\r\n" + fits + "\r\n2, 1, 0, 0\r\n", nullptr, limits);
    // With the CR counted, the padded line would have 17 characters and be refused, so two nodes
    // show that it is taken off before the length is compared.
    EXPECT_EQ(d.nodes.size(), 2u);
    EXPECT_EQ(ErrorOf([&] { ParseDeckText("model.inp", "*NODE\r\n" + fits + "0\r\n", nullptr, limits); }),
              "model.inp:2: the line is longer than 16 characters");
    // The three characters "** " and the limit less 3 of x make a comment line of exactly the
    // default length. Taking the limit from ReadLimits keeps the test right when the default
    // changes.
    const std::string longest = "** " + std::string(static_cast<size_t>(deck::ReadLimits{}.lineLength) - 3, 'x');
    d = ParseDeckText("model.inp", "*NODE\r\n" + longest + "\r\n1, 0, 0, 0\r\n");
    EXPECT_EQ(d.nodes.size(), 1u);

    // A file that never ends a line.
    if (!std::filesystem::exists("/dev/zero"))
        GTEST_SKIP() << "/dev/zero is not there";
    TempDir dir;
    dir.write("main.inp", "*NODE\n1, 0, 0, 0\n*INCLUDE, INPUT=/dev/zero\n");
    EXPECT_EQ(ErrorOf([&] { ParseDeckFile(dir.file("main.inp")); }),
              "/dev/zero:1: the line is longer than " + std::to_string(deck::ReadLimits{}.lineLength) +
                  " characters");
}

TEST(DeckNumbersTest, OnlyDecimalNumbersAreRead)
{
    // These are hexadecimal, infinite and NaN forms that strtod would take, exponents without
    // digits, texts without a digit, and 1e400, which is beyond the largest double of about
    // 1.8e308. D is an exponent letter too, so -1D400 fails in the same way.
    for (const std::string text : {"0x10", "0X1p4", "inf", "-INF", "nan", "infinity", "1e", "e5", ".", "+", "1.5e+",
                                    "1e400", "-1D400"})
        EXPECT_EQ(ErrorOf([&] { ParseDeckText("model.inp", "*NODE\n1, " + text + ", 0, 0\n"); }),
                  "model.inp:2: coordinate '" + text + "' is not a number");
    // D and d mark an exponent just as e does: 1.5D3 is 1500 and 2d+1 is 20. A missing digit
    // before or after the point is allowed as long as one side has some.
    const std::vector<std::pair<std::string, double>> read = {
        {"16", 16}, {"1.5D3", 1500}, {"-.5e-2", -0.005}, {"5.", 5}, {"+3", 3}, {"2d+1", 20}};
    for (const auto& [text, value] : read)
    {
        Deck d = ParseDeckText("model.inp", "*NODE\n1, " + text + ", 0, 0\n");
        EXPECT_EQ(d.nodes[0].xyz[0], value) << text;
    }
}

TEST(DeckIdsTest, IdsThatTheDatabaseCannotHoldAreRefused)
{
    const std::string nodes = "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n";
    EXPECT_EQ(ErrorOf([&] { ParseDeckText("model.inp", nodes + "2147483647, 0, 1, 0\n"); }),
              "model.inp:4: node id 2147483647 is above the largest id 2147483646");
    EXPECT_EQ(ErrorOf([&] {
                  ParseDeckText("model.inp", nodes + "*ELEMENT, TYPE=T3D2\n2147483647, 1, 2\n");
              }),
              "model.inp:5: element id 2147483647 is above the largest id 2147483646");
    // The largest id allowed, one below the largest int32_t, is used in all three places: as a
    // node, as an element and in the element's node list.
    Deck d = ParseDeckText("model.inp", nodes + "2147483646, 0, 1, 0\n*ELEMENT, TYPE=T3D2\n2147483646, 1, 2147483646\n");
    EXPECT_EQ(d.nodes.back().id, 2147483646);
    EXPECT_EQ(d.elements.back().id, 2147483646);
}

// The one warning of a deck: a shell model with one line changed.
std::vector<std::string> WarningsOf(const std::string& section, const std::string& elastic,
                                    const std::string& density, const std::string& element)
{
    const std::string text = "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n"
                             "*ELEMENT, TYPE=S4, ELSET=PLATE\n" + element + "\n"
                             "*MATERIAL, NAME=STEEL\n*ELASTIC\n" + elastic + "\n*DENSITY\n" + density + "\n"
                             "*SHELL SECTION, ELSET=PLATE, MATERIAL=STEEL\n" + section + "\n";
    std::vector<std::string> warnings;
    ParseDeckText("model.inp", text, &warnings);
    return warnings;
}

TEST(DeckImplausibleValuesTest, EachKindIsTakenAndNamedOnceWithItsLine)
{
    const std::string section = "2.0", elastic = "200000, 0.3", density = "7.8e-9", element = "1, 1, 2, 3, 4";
    // The unchanged deck must be silent, otherwise a warning below could not be put down to the
    // one line its case changes.
    EXPECT_TRUE(WarningsOf(section, elastic, density, element).empty());
    struct Case
    {
        std::vector<std::string> lines;  // section, elastic, density, element
        std::string warning;
    };
    // The cases include the edges: a thickness of exactly 0 warns, and so do ratios of exactly 0.5
    // and -1, since the range is open at both ends.
    const std::vector<Case> cases = {
        {{"0", elastic, density, element}, "model.inp:14: *SHELL SECTION: a thickness of 0 or less is taken as it is"},
        {{"-1.5", elastic, density, element}, "model.inp:14: *SHELL SECTION: a thickness of 0 or less is taken as it is"},
        {{section, "-200000, 0.3", density, element}, "model.inp:10: *ELASTIC: a negative modulus is taken as it is"},
        {{section, "200000, 0.5", density, element},
         "model.inp:10: *ELASTIC: a Poisson ratio outside (-1, 0.5) is taken as it is"},
        {{section, "200000, -1", density, element},
         "model.inp:10: *ELASTIC: a Poisson ratio outside (-1, 0.5) is taken as it is"},
        {{section, elastic, "-7.8e-9", element}, "model.inp:12: *DENSITY: a negative density is taken as it is"},
        {{section, elastic, density, "1, 1, 2, 2, 4"},
         "model.inp:7: *ELEMENT: an element that names a node more than once is taken as it is"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WarningsOf(c.lines[0], c.lines[1], c.lines[2], c.lines[3]), std::vector<std::string>{c.warning})
            << c.warning;

    // One warning per kind, at its first line; the values are kept.
    std::vector<std::string> warnings;
    Deck d = ParseDeckText("model.inp",
                           "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n*ELEMENT, TYPE=S3, ELSET=P\n"
                           "1, 1, 1, 2\n2, 2, 3, 3\n*MATERIAL, NAME=M\n*ELASTIC, TYPE=ENGINEERING CONSTANTS\n"
                           "1, 2, 3, 0.7, 0.7, 0.7, -4, 5, 6\n*SHELL SECTION, ELSET=P, MATERIAL=M\n-1\n",
                           &warnings);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "model.inp:6: *ELEMENT: an element that names a node more than once is taken as it is",
                            "model.inp:10: *ELASTIC: a negative modulus is taken as it is",
                            "model.inp:12: *SHELL SECTION: a thickness of 0 or less is taken as it is"}));
    EXPECT_EQ(d.sections[0].thickness, -1);
    // The second element, index 1, keeps node 3 twice: the repeated node is not dropped and the
    // list is not shortened.
    EXPECT_EQ(NodesOf(d, 1), (std::vector<int32_t>{2, 3, 3}));
}

} // namespace
