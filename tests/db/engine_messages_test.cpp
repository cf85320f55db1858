// The engine's messages as the session prints them.
#include <gtest/gtest.h>

#include <cstdio>

#include "db/util/database_session.h"
#include "platform/kdb/database.h"
#include "utilities/product/product_identity.h"

namespace {

struct Printed {
    std::string out, err;
};

// Runs body with both output streams redirected and returns what it wrote. The first flush
// matters: text still buffered from before would otherwise reach the redirected stream and count
// as body's. GoogleTest allows one capture per stream at a time, so calls must not be nested.
template <class Body>
Printed printed(Body body)
{
    std::fflush(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    body();
    std::fflush(nullptr);
    Printed p;
    p.out = testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

// One message and the complete text expected on each stream; both strings empty means the message
// is dropped.
struct CallbackCase {
    const char* text;
    int32_t type;
    const char* out;
    const char* err;
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const CallbackCase& c, std::ostream* os)
{
    *os << "type " << c.type << ": " << c.text;
}

class EngineMessage : public ::testing::TestWithParam<CallbackCase> {};

TEST_P(EngineMessage, PrintedOrDroppedByTypeAndText)
{
    const CallbackCase& c = GetParam();
    const Printed p = printed([&] { DbMessageCallback(c.text, c.type); });
    EXPECT_EQ(p.out, c.out);
    EXPECT_EQ(p.err, c.err);
}

// The type alone does not decide the outcome. Type 2 normally goes to stderr as an error, yet the
// two reference-count texts come out as warnings on stdout and some others vanish. The INFO and
// ERROR tags count in the middle of a text too, as "a KDF GETFRAG INFO b" shows.
INSTANTIATE_TEST_SUITE_P(
    Texts, EngineMessage,
    ::testing::Values(CallbackCase{"opened", 0, "KDB INFO : opened\n", ""},
                      CallbackCase{"KDF COMPACT INFO: x compacted", 0, "", ""},
                      CallbackCase{"a KDF GETFRAG INFO b", 0, "", ""},
                      CallbackCase{"slow", 1, "KDB WARNING : slow\n", ""},
                      CallbackCase{"Access made to null instance", 2, "", ""},
                      CallbackCase{"Instance to be deleted has references", 2,
                                   "KDB WARNING : Instance to be deleted has references\n", ""},
                      CallbackCase{"Instance still has references (3)", 2,
                                   "KDB WARNING : Instance still has references (3)\n", ""},
                      CallbackCase{"x KDF COMPACT ERROR y", 2, "", ""},
                      CallbackCase{"CMF_UNKNOWN_ERROR", 2, "", ""},
                      // Outside an open these are errors like any other.
                      CallbackCase{"f.db is probably not a kdf file", 2, "", "KDB ERROR : f.db is probably not a kdf file\n"},
                      CallbackCase{"f.db doesn't match requested version", 2, "",
                                   "KDB ERROR : f.db doesn't match requested version\n"},
                      CallbackCase{"odd", 7, "", "KDB UNKNOWN MESSAGE TYPE : odd\n"}));

TEST(EngineMessageDuringOpen, ConversionNoticePrintsOnceWhenTheEngineRepeatsItself)
{
    DbInitProductIdentity();
    DbSetDatabaseFileName("/data/old.db");
    KdbSession::registerMessageCallback(DbMessageCallback);
    const Printed p = printed([] {
        // Between the true and the false call, these type 2 texts lead to the conversion notice on
        // stdout instead of an error. Three messages, two of them identical, must give a single
        // notice.
        dbEngineOpenSwitches(true);
        KdbSession::message("/data/old.db is probably not a kdf file", 2);
        KdbSession::message("/data/old.db is probably not a kdf file", 2);
        KdbSession::message("/data/old.db doesn't match requested version", 2);
        dbEngineOpenSwitches(false);
    });
    EXPECT_EQ(p.out,
              "The /data/old.db file does not appear to be a BREVIK/CORVALA_DATABASE_ACCESS Version 2010 64-Bit "
              "database.\nAn attempt will be made to convert this file.\n");
    EXPECT_EQ(p.err, "");
    // The next open prints it again.
    const Printed again = printed([] {
        // Switching on again has to forget that the notice was printed, or a second old database
        // would be converted without a word.
        dbEngineOpenSwitches(true);
        KdbSession::message("/data/old.db is probably not a kdf file", 2);
        dbEngineOpenSwitches(false);
    });
    EXPECT_NE(again.out.find("An attempt will be made"), std::string::npos);
    // File name and identity are process-wide, so they are put back for the tests that run later.
    DbSetDatabaseFileName("");
    DbResetProductIdentity();
}

TEST(VersionCompare, LeadingIntegersCompared)
{
    // Only the leading integer counts: 2010 against 2011 gives -100, 2010 against 2009 gives 100,
    // and "2010 64-Bit 16.2" equals "2010".
    EXPECT_EQ(DbCompareVersions("2010 64-Bit", "2011 64-Bit"), -100);
    EXPECT_EQ(DbCompareVersions("2010 64-Bit", "2009"), 100);
    EXPECT_EQ(DbCompareVersions("2010", "2010 64-Bit 16.2"), 0);
    const Printed p = printed([] {
        // Text without a leading number gives 1 whichever side it is on, and the printed line
        // tells which side failed.
        EXPECT_EQ(DbCompareVersions("Beta", "2010"), 1);
        EXPECT_EQ(DbCompareVersions("2010", "unknown"), 1);
    });
    EXPECT_EQ(p.out, "Error scanning Corvala version string: Beta\nError scanning database version string: unknown\n");
}

TEST(PlatformTable, NamesAndWordSizes)
{
    EXPECT_STREQ(dbPlatformInfo(9).infoName, "LINUX x86 64-bit");
    EXPECT_STREQ(dbPlatformInfo(6).messageName, "WINNT");
    EXPECT_EQ(dbPlatformInfo(6).wordBits, 32);
    EXPECT_TRUE(dbPlatformInfo(5).littleEndian);
    EXPECT_STREQ(dbPlatformInfo(0).infoName, "undefined");
    // Numbers outside the table still give a usable entry. EXPECT_STREQ tells a null pointer from
    // "", so -1 must yield a real empty string.
    EXPECT_STREQ(dbPlatformInfo(12).infoName, "unknown");
    EXPECT_STREQ(dbPlatformInfo(-1).messageName, "");
}

} // namespace
