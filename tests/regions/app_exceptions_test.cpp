// Exceptions of the region and Load/BC code as entry points see them: what
// each posts and returns, the database reports on standard error, the
// throwing status checks, message parameters and the automatic message types.
#include <gtest/gtest.h>

#include <stdexcept>

#include "posted_messages.h"
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/app_region.h"

namespace {

using f7test::PostedMessages;

// AppEntryCall turns the throw into a return value: the exception's own code comes back as the
// status, and one message is posted under the same code. The 3 and 7 given to the constructor
// reach the text as the room and the need, in that order.
TEST(EntryProtocol, AnArrayTooSmallPostsItsOperationCapacityAndCount) {
  PostedMessages posted;
  const int32_t st = AppEntryCall(kLbcApplicationBase, [] {
    throw RegnArrayTooSmallExcept("RegnAppRegion::getEntities", 3, 7, kRegnArrayTooSmallCode);
  });
  EXPECT_EQ(st, 67001014);
  ASSERT_EQ(posted.all().size(), 1u);
  EXPECT_EQ(posted.all()[0].code, 67001014);
  EXPECT_EQ(posted.all()[0].type, 4);
  EXPECT_EQ(posted.all()[0].text, "RegnAppRegion::getEntities: array of 3 entries too small, 7 needed");
}

// Both exceptions carry the number they are built with as their code and count as already handled,
// so the entry call hands it back, negative or not, and the list of posted messages stays empty.
TEST(EntryProtocol, AHandledExceptionPostsNothingAndGivesItsCode) {
  PostedMessages posted;
  EXPECT_EQ(AppEntryCall(kRegnApplicationBase, [] { throw RegnLenAreaVolExcept(-5); }), -5);
  EXPECT_EQ(AppEntryCall(kRegnApplicationBase, [] { throw RegnNodeOnCurveExcept(38000001); }), 38000001);
  EXPECT_TRUE(posted.all().empty());
}

TEST(EntryProtocol, AStandardExceptionPostsItsTextUnder16000003) {
  PostedMessages posted;
  // A plain standard exception has no code of its own. The entry call gives it 16000003, whatever
  // the application base, and puts the text of what() behind a fixed prefix.
  EXPECT_EQ(AppEntryCall(kLbcApplicationBase, [] { throw std::runtime_error("vector too long"); }), 16000003);
  ASSERT_EQ(posted.all().size(), 1u);
  EXPECT_EQ(posted.all()[0].code, 16000003);
  EXPECT_EQ(posted.all()[0].text, "Standard exception: vector too long");
  // A body that ends normally returns 0 and adds no message, so the count is still one from the
  // call before.
  EXPECT_EQ(AppEntryCall(kLbcApplicationBase, [] {}), 0);
  EXPECT_EQ(posted.all().size(), 1u);
}

TEST(EntryProtocol, TheLoadBcFamilyPostsItsParametersWithTheLoadBcsName) {
  PostedMessages posted;
  // No database: the name cannot be read.
  LbcInvalidFemTypeExcept e(41, 124, 153, kLbcInvalidFemTypeCode);
  EXPECT_EQ(e.params().intCount(), 2);
  EXPECT_EQ(e.params().intAt(1), 153);
  ASSERT_EQ(e.params().stringCount(), 1);
  // Six asterisks take the place of a name that cannot be read, which keeps the string parameter
  // present for the message text.
  EXPECT_EQ(e.params().stringAt(0), "******");
  // Throwing the captured object throws a copy of it, so its code has to survive copying.
  EXPECT_EQ(AppEntryCall(kLbcApplicationBase, [&] { throw e; }), 26006025);
  ASSERT_EQ(posted.all().size(), 1u);
  EXPECT_EQ(posted.all()[0].code, 26006025);
}

TEST(DatabaseReports, ARegionReportNamesTheFunctionAndCallerThenTheStatusText) {
  testing::internal::CaptureStderr();
  RegnDbException e(13000119, "regions/femeval/app_region.cpp", 42, "DbGetLbcAppRegion", kRegnDbCode);
  const std::string err = testing::internal::GetCapturedStderr();
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // prefix test. The rest of the text is left open because the status's own line follows.
  EXPECT_EQ(err.rfind("The database function DbGetLbcAppRegion returned status 13000119.\n"
                      "The call was made from regions/femeval/app_region.cpp at line 42.\n",
                      0),
            0u)
      << err;
  EXPECT_GT(err.size(), 130u);  // then the status's own message line
  // A region exception has one code for database failures and moves the status into its first
  // integer parameter. The Load/BC exception in the next test does the reverse: the status is its
  // code and there are no parameters.
  EXPECT_EQ(e.code(), 67001029);
  ASSERT_EQ(e.params().intCount(), 1);
  EXPECT_EQ(e.params().intAt(0), 13000119);
}

TEST(DatabaseReports, ALoadBcReportCarriesTheStatusAsItsCodeAndNoParameters) {
  testing::internal::CaptureStderr();
  LbcDbException e(13000101, "lbc_entity.cpp", 7, "LbcValidAppRegDbTypes");
  // The whole text is compared here, so a Load/BC report must end after its two lines, with no
  // message line for the status.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "The database function LbcValidAppRegDbTypes returned status 13000101.\n"
            "The call was made from lbc_entity.cpp at line 7.\n");
  EXPECT_EQ(e.code(), 13000101);
  EXPECT_EQ(e.params().intCount() + e.params().stringCount(), 0);
}

TEST(DatabaseReports, StandardAndBadAllocationReportsNameTheirSource) {
  testing::internal::CaptureStderr();
  AppStdException s(std::logic_error("bad index"), "lists.cpp", 9, kAppStdExceptionCode);
  RegnBadAllocExcept a("lists.cpp", 12, kRegnBadAllocCode);
  // A null file name takes the location out of an allocation report but still prints the line. For
  // a standard exception, as in the object called quiet, it silences the report, so four
  // constructions give three lines.
  RegnBadAllocExcept b(nullptr, 0, kRegnBadAllocCode);
  AppStdException quiet(std::logic_error("bad index"), nullptr, 0, kAppStdExceptionCode);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "std::exception from lists.cpp at line 9 - bad index\n"
            "Bad memory allocation from lists.cpp at line 12.\n"
            "Bad memory allocation.\n");
}

TEST(StatusChecks, TheEndFormsLetTheEndOfAScanPass) {
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(RegnThrowDbStatus(0, "f", "x.cpp", 1));
  // Each family has its own status for the end of a scan: 13000213 for the region checks and
  // 13000117 for the Load/BC checks. What passes in one family throws in the other, so the two
  // checks cannot be exchanged.
  EXPECT_NO_THROW(RegnThrowDbStatusEnd(13000213, "f", "x.cpp", 1));
  EXPECT_THROW(RegnThrowDbStatus(13000213, "f", "x.cpp", 1), RegnDbException);
  EXPECT_THROW(RegnThrowDbStatusEnd(13000117, "f", "x.cpp", 1), RegnDbException);
  EXPECT_NO_THROW(LbcThrowDbStatusEnd(13000117, "f", "x.cpp", 1));
  try {
    LbcThrowDbStatusEnd(13000213, "f", "x.cpp", 1);
    ADD_FAILURE() << "no throw";
  } catch (const LbcDbException& e) {
    EXPECT_EQ(e.code(), 13000213);
  }
  try {
    RegnThrowDbStatus(13000007, "f", "x.cpp", 1);
  } catch (const RegnDbException& e) {
    EXPECT_EQ(e.code(), 67001029);
  }
  // GoogleTest allows one capture of standard error at a time. Fetching the text ends this one, so
  // that a later test can start its own, and drops the reports of the checks above.
  testing::internal::GetCapturedStderr();
}

TEST(MessageParameters, ParametersBeyondTheTwentiethOfAKindAreDropped) {
  AppMessage m(67001014);
  // Twenty-one values of each kind are added. Index 19 is the twentieth and must still hold 20, so
  // the surplus value is dropped and does not overwrite the last one kept.
  for (int32_t i = 1; i <= 21; ++i) {
    m.addInt(i);
    m.addReal(static_cast<float>(i));
    m.addString(std::to_string(i));
  }
  EXPECT_EQ(m.intCount(), 20);
  EXPECT_EQ(m.intAt(19), 20);
  EXPECT_EQ(m.realCount(), 20);
  EXPECT_EQ(m.stringCount(), 20);
  EXPECT_EQ(m.stringAt(19), "20");
}

TEST(MessageParameters, CodeZeroShowsNothing) {
  PostedMessages posted;
  AppMessage m(0);
  m.addInt(3);
  // With code zero the type passed in, 4, comes back unchanged from both calls, and the string
  // form is empty even though a parameter was added.
  EXPECT_EQ(m.post(4, kRegnApplicationBase), 4);
  EXPECT_EQ(m.toText(4, kRegnApplicationBase, 0), 4);
  EXPECT_EQ(m.toString(4, kRegnApplicationBase), "");
  EXPECT_TRUE(posted.all().empty());
}

// A close-node search result as the unassociated-nodes message reads it.
struct FoundNodes {
  // Kind 3 becomes the word "Surface" in the message's last string; the cantilever test uses kind
  // 2 and gets "Curve".
  int32_t kind() const { return 3; }
  int32_t geoId() const { return 12; }
  int32_t count() const { return 4; }
  float tol() const { return 0.005f; }
};

TEST(AutomaticTypes, UnassociatedNodesShowAsThreeFirstThenOneOnTheSameDatabase) {
  // The record of messages already shown lives outside the message objects, so it is emptied
  // first; otherwise an earlier post of the same code could make the first one here look like a
  // repeat.
  RegnMessagesReset();
  PostedMessages posted;
  const RegnAppRegion region;
  RegnUnassocNodesFndMsg found(region, FoundNodes{}, 67001008);
  // Region identity, pick-list text (none yet), count, tolerance, kind word.
  ASSERT_EQ(found.stringCount(), 4);
  // A default-constructed region has no Load/BC, so its identity is the plain word "Region". A
  // stored one gives "Load/BC" and its name.
  EXPECT_EQ(found.stringAt(0), "Region");
  EXPECT_EQ(found.stringAt(2), "*****");
  EXPECT_EQ(found.stringAt(3), "Surface");
  EXPECT_EQ(found.intAt(0), 4);
  EXPECT_FLOAT_EQ(found.realAt(0), 0.005f);
  // Type 0 leaves the choice to the message: 3 when first shown, then 1 for the repeat. An
  // explicit type, here 4, is used as given.
  found.post(0, kRegnApplicationBase);
  found.post(0, kRegnApplicationBase);
  found.post(4, kRegnApplicationBase);
  RegnIncongSurfCurveMsg incongruent(region, 1, 2, 3, 0.5f, 67001006);
  EXPECT_EQ(incongruent.stringAt(2), "Surface");
  EXPECT_EQ(incongruent.stringAt(3), "Curve");
  // This message has its own record and its own type for repeats: it also starts with 3, but goes
  // on with 2 where the unassociated-nodes message goes on with 1.
  incongruent.post(0, kRegnApplicationBase);
  incongruent.post(0, kRegnApplicationBase);
  ASSERT_EQ(posted.all().size(), 5u);
  EXPECT_EQ(posted.all()[0].type, 3);
  EXPECT_EQ(posted.all()[1].type, 1);
  EXPECT_EQ(posted.all()[2].type, 4);
  EXPECT_EQ(posted.all()[3].type, 3);
  EXPECT_EQ(posted.all()[4].type, 2);
  RegnMessagesReset();
}

}  // namespace
