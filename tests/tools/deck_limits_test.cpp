// Decks that would exhaust the machine end with a clear error: include
// trees, too many lines, sets that grow without end; and messages quote
// little of what they name.
#include "deck_reader/deck.h"
#include "deck_errors.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using deck::Deck;
using deck::ParseDeckFile;
using deck::ParseDeckText;

TEST(DeckLimitsTest, AnIncludeTreeEndsAtTheLimitOfIncludedFiles)
{
    // Sixteen files, each including the next ten times: far more reads
    // than any machine could make.
    TempDir dir;
    for (int level = 0; level < 16; ++level)
    {
        std::string text = "** level " + std::to_string(level) + "\n";
        if (level < 15)
            for (int i = 0; i < 10; ++i)
                text += "*INCLUDE, INPUT=f" + std::to_string(level + 1) + ".inp\n";
        dir.write("f" + std::to_string(level) + ".inp", text);
    }
    std::string message = ErrorOf([&] { ParseDeckFile(dir.file("f0.inp")); });
    EXPECT_NE(message.find(": the deck includes more than 10000 files"), std::string::npos) << message;
}

TEST(DeckLimitsTest, LinesOverAllFilesAreCounted)
{
    TempDir dir;
    // Ten lines in all, comments included.
    dir.write("part.inp", "** one\n** two\n** three\n");
    dir.write("main.inp", "*NODE\n1, 0, 0, 0\n*INCLUDE, INPUT=part.inp\n*INCLUDE, INPUT=part.inp\n");
    deck::ReadLimits limits;
    limits.lines = 7;
    EXPECT_EQ(ErrorOf([&] { ParseDeckFile(dir.file("main.inp"), nullptr, limits); }),
              dir.file("part.inp") + ":1: the deck and its includes have more than 7 lines");
    limits.lines = 10;
    EXPECT_EQ(ErrorOf([&] { ParseDeckFile(dir.file("main.inp"), nullptr, limits); }), "(no error)");
}

TEST(DeckLimitsTest, AWideGeneratedRangeCostsOnlyTheModelItWalks)
{
    // A 36-byte line whose range would make two thousand million members.
    Deck d = ParseDeckText("model.inp", "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n"
                                        "*NSET,NSET=A,GENERATE\n1,2147483647\n");
    EXPECT_EQ(d.nsets[0].ids, (std::vector<int32_t>{1, 2}));
}

TEST(DeckLimitsTest, AllSetsShareOneBudgetOfMembers)
{
    const std::string text = "*NODE, NSET=A\n1, 0, 0, 0\n2, 1, 0, 0\n3, 2, 0, 0\n"
                             "*NSET, NSET=B\nA\n*NSET, NSET=C\nA, B\n";
    deck::ReadLimits limits;
    // C reads B's three members too, though A gave them already.
    limits.setMembers = 12;
    EXPECT_EQ(ErrorOf([&] { ParseDeckText("model.inp", text, nullptr, limits); }), "(no error)");
    limits.setMembers = 11;
    EXPECT_EQ(ErrorOf([&] { ParseDeckText("model.inp", text, nullptr, limits); }),
              "model.inp:8: the sets of the deck name more than 11 members");
}

// Every member a set's lines give counts, a repeat too, so that the budget
// bounds the work; a set named again gives only the members it gained since
// it was named last, so that naming it a thousand times costs what naming it
// once does.
TEST(DeckLimitsTest, EveryMemberReadCountsAndASetNamedAgainReadsOnlyWhatItGained)
{
    constexpr int kNodes = 2000;
    std::string base = "*NODE\n";
    for (int i = 1; i <= kNodes; ++i)
        base += std::to_string(i) + ", 0, 0, 0\n";
    base += "*NSET, NSET=BIG, GENERATE\n1, " + std::to_string(kNodes) + "\n";
    std::string names, lines, ids;
    for (int i = 0; i < 1000; ++i)
    {
        names += i ? ", BIG" : "BIG";
        lines += "BIG\n";
    }
    for (int i = 1; i <= kNodes; ++i)
        ids += std::to_string(i) + (i % 16 ? ", " : "\n");
    struct Case
    {
        const char* what;
        std::string sets;  // after BIG
        int64_t read;      // members read by the sets, BIG's included
    };
    const std::vector<Case> cases = {
        {"BIG named 1000 times on one line", "*NSET, NSET=REP\n" + names + "\n", 2 * kNodes},
        {"BIG named on 1000 lines", "*NSET, NSET=REP\n" + lines, 2 * kNodes},
        {"REP naming itself", "*NSET, NSET=REP\nBIG\nREP, REP\n", 3 * kNodes},
        {"BIG's ids listed twice", "*NSET, NSET=REP\n" + ids + ids, 3 * kNodes},
        {"two sets of the same members", "*NSET, NSET=COPY\nBIG\n*NSET, NSET=REP\nBIG, COPY\n", 4 * kNodes},
    };
    for (const Case& c : cases)
    {
        deck::ReadLimits limits;
        limits.setMembers = c.read;
        EXPECT_EQ(ErrorOf([&] { ParseDeckText("model.inp", base + c.sets, nullptr, limits); }), "(no error)")
            << c.what;
        limits.setMembers = c.read - 1;
        const std::string message = ErrorOf([&] { ParseDeckText("model.inp", base + c.sets, nullptr, limits); });
        EXPECT_NE(message.find(": the sets of the deck name more than " + std::to_string(c.read - 1) + " members"),
                  std::string::npos)
            << c.what << ": " << message;
    }
}

// What a set named again has gained since it was named last is taken, once.
TEST(DeckLimitsTest, ASetNamedAgainGivesWhatItGained)
{
    const Deck d = ParseDeckText("model.inp", "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 2, 0, 0\n4, 3, 0, 0\n"
                                              "*NSET, NSET=A\n2, 1\n*NSET, NSET=REP\nA, 3, A\n"
                                              "*NSET, NSET=A\n4, 3\n*NSET, NSET=REP\nA, A, REP\n");
    ASSERT_EQ(d.nsets.size(), 2u);
    EXPECT_EQ(d.nsets[1].name, "REP");
    EXPECT_EQ(d.nsets[1].ids, (std::vector<int32_t>{2, 1, 3, 4}));
}

// A force on a set counts how often the set names each member by reading
// each set it goes through once, however often it names it, and what it
// reads counts against the budget: a set named a thousand times is read
// once, and a chain of sets that each name the one before twice doubles at
// every link without reading any set twice.
TEST(DeckLimitsTest, ASetsRepeatsAreCountedByReadingEachSetItNamesOnce)
{
    constexpr int kNodes = 2000;
    std::string base = "*NODE\n";
    for (int i = 1; i <= kNodes; ++i)
        base += std::to_string(i) + ", 0, 0, 0\n";
    base += "*NSET, NSET=BIG, GENERATE\n1, " + std::to_string(kNodes) + "\n";
    std::string names = "BIG", chain = "*NSET, NSET=S0\n1\n";
    for (int i = 1; i < 1000; ++i)
        names += ", BIG";
    for (int i = 1; i <= 20; ++i)
        chain += "*NSET, NSET=S" + std::to_string(i) + "\nS" + std::to_string(i - 1) + ", S" +
                 std::to_string(i - 1) + "\n";
    const std::string load = "*STEP\n*STATIC\n*CLOAD\nREP, 1, 1.\n*END STEP\n";
    struct Case
    {
        const char* what;
        std::string sets;
        int32_t member;
        double times;
        int64_t budget;  // enough for the sets and the count
        int64_t over;    // enough for the sets alone
    };
    const std::vector<Case> cases = {
        {"BIG named 1000 times", "*NSET, NSET=REP\n" + names + "\n", kNodes, 1000, 3 * kNodes + 10, 2 * kNodes + 10},
        {"a chain of 20 doublings", chain + "*NSET, NSET=REP\nS20\n", 1, 1 << 20, kNodes + 100, kNodes + 25},
    };
    for (const Case& c : cases)
    {
        deck::ReadLimits limits;
        limits.setMembers = c.budget;
        Deck d;
        EXPECT_EQ(ErrorOf([&] { d = ParseDeckText("model.inp", base + c.sets + load, nullptr, limits); }),
                  "(no error)")
            << c.what;
        ASSERT_EQ(d.nsetByName.count("REP"), 1u) << c.what;
        EXPECT_EQ(d.nsets[d.nsetByName.at("REP")].Times(c.member), c.times) << c.what;
        // The count is what goes over: the message names the force's line.
        limits.setMembers = c.over;
        const std::string line = std::to_string(std::count(c.sets.begin(), c.sets.end(), '\n') +
                                                std::count(base.begin(), base.end(), '\n') + 4);
        EXPECT_EQ(ErrorOf([&] { ParseDeckText("model.inp", base + c.sets + load, nullptr, limits); }),
                  "model.inp:" + line + ": the sets of the deck name more than " + std::to_string(c.over) + " members")
            << c.what;
    }
}

TEST(DeckLimitsTest, MessagesQuoteAtMostEightyCharactersAndNothingOfAnIncludedFile)
{
    const std::string huge(1'000'000, 'x');
    std::string message = ErrorOf([&] { ParseDeckText("model.inp", "*NODE\n" + huge + ", 0, 0, 0\n"); });
    EXPECT_EQ(message, "model.inp:2: node id '" + std::string(80, 'x') + "...' is not an integer");

    message = ErrorOf([&] { ParseDeckText("model.inp", "*NODE\n1, 0, 0, 0\n*NSET, NSET=A\n" + huge + "\n"); });
    EXPECT_EQ(message, "model.inp:4: node set " + std::string(80, 'x') + "... is not defined");

    TempDir dir;
    dir.write("secret.txt", "*NODE\nuser:password-hash:1000\n");
    dir.write("main.inp", "*NSET, NSET=A\n*INCLUDE, INPUT=secret.txt\n");
    message = ErrorOf([&] { ParseDeckFile(dir.file("main.inp")); });
    EXPECT_EQ(message, dir.file("secret.txt") + ":2: node id is not an integer");
}

// The reader takes a file a large chunk at a time: a line that a chunk's end
// cuts (within a number, between CR and LF) is read whole, as is a last line
// without its end.
TEST(DeckLimitsTest, LinesAcrossTheReadersChunksAreReadWhole)
{
    TempDir dir;
    constexpr int32_t kNodes = 70001; // some 1.3 MB of node lines
    for (const char* end : {"\n", "\r\n"})
        for (int shift = 0; shift < 4; ++shift)
        {
            std::string text = "**" + std::string(shift, 'x') + end + "*NODE" + end;
            for (int32_t i = 1; i <= kNodes; ++i)
                text += std::to_string(i) + ", " + std::to_string(i) + ".25, 0, 0" + (i < kNodes ? end : "");
            const Deck d = ParseDeckFile(dir.write("chunks.inp", text));
            ASSERT_EQ(d.nodes.size(), static_cast<size_t>(kNodes)) << shift;
            for (int32_t i = 0; i < kNodes; ++i)
                if (d.nodes[i].id != i + 1 || d.nodes[i].xyz[0] != i + 1.25)
                    FAIL() << "node " << i + 1 << " read as " << d.nodes[i].id << " at " << d.nodes[i].xyz[0]
                           << ", shift " << shift;
        }
}

TEST(DeckLimitsTest, ADirectoryIsNoDeck)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("sub"));
    EXPECT_EQ(ErrorOf([&] { ParseDeckFile(dir.file("sub")); }), "deck '" + dir.file("sub") + "' is a directory");
    dir.write("main.inp", "*NODE\n1, 0, 0, 0\n*INCLUDE, INPUT=sub\n");
    EXPECT_EQ(ErrorOf([&] { ParseDeckFile(dir.file("main.inp")); }),
              dir.file("main.inp") + ":3: include file '" + dir.file("sub") + "' is a directory");
}

} // namespace
