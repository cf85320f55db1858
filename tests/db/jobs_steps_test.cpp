// Parameter-set entries, jobs and analysis steps, and the parameter-set
// counter of the control row.
#include "analysis_fixture.h"
#include "db/fa/lc/jobs_steps.h"
#include "db/fa/lc/load_cases.h"
#include "db/pref/analysis_codes.h"

namespace {

using JobsStepsTest = AnalysisDbTest;

TEST_F(JobsStepsTest, SetNumberZeroGives13000208AndWritesNothing) {
  // An unchanged call count shows that the number is refused before the engine is asked for
  // anything. Negative numbers such as -3 are refused like 0.
  const int64_t before = KdbFaultInjector::callCount();
  EXPECT_EQ(DbInsertParamSetEntry(0, "p", 1, 0, nullptr, 1), kDbBadParamSetNumber);
  EXPECT_EQ(DbFCreateParamSetEntry(-3, "p", 1, 0, nullptr, 1), kDbBadParamSetNumber);
  EXPECT_EQ(KdbFaultInjector::callCount(), before);
}

TEST_F(JobsStepsTest, ValueTypeSelectsTheStoredValues) {
  struct Case {
    int32_t type;
    bool intStored, realStored, textStored;
  };
  // Each call offers all three values, 2.5, "txt" and 9, and the type decides which are stored: 1
  // the integer, 3 the real, 2, 4 and 5 the text, 6 all of them. The others must read back as 0 or
  // empty.
  const Case cases[] = {{1, true, false, false}, {2, false, false, true}, {3, false, true, false},
                        {4, false, false, true}, {5, false, false, true}, {6, true, true, true}};
  for (const Case& k : cases) {
    // A name for each type, p1 to p6, keeps the six keys in set 4 apart.
    const std::string name = "p" + std::to_string(k.type);
    ASSERT_EQ(DbFCreateParamSetEntry(4, name.c_str(), k.type, 2.5, "txt", 9), 0);
    KdbRef<ParamSet> row;
    // Set number and name together form the key. Both temporary ParamSetid objects write their
    // part into this one KeyStructure, which the lookup then uses.
    KeyStructure key(*ParamSetid::key);
    ParamSetid(key).set_id(4);
    ParamSetid(key).set_name(name.c_str());
    ASSERT_EQ(Db::m_current->lookup(key, &row), KdbResult::Success);
    EXPECT_EQ(row.valType(), k.type);
    EXPECT_EQ(row.intVal(), k.intStored ? 9 : 0) << k.type;
    EXPECT_EQ(row.realVal(), k.realStored ? 2.5 : 0.0) << k.type;
    EXPECT_EQ(row.charVal().str(), k.textStored ? "txt" : "") << k.type;
  }
  // p1 was already written to set 4 by the first case.
  EXPECT_EQ(DbInsertParamSetEntry(4, "p1", 1, 0, nullptr, 1), kDbStatusDuplicateKey);
}

TEST_F(JobsStepsTest, JobsOfOneNameAreFoundPerCode) {
  int32_t a = 0, b = 0, none = 0, set = 0;
  // The same name may stand once for each code, and once more without a code (0). Each job also
  // draws a parameter-set number from the control row, here 11, 12 and 13.
  ASSERT_EQ(DbFCreateJobNameForACode(1, "run", "first", 0, &a, &set), 0);
  EXPECT_EQ(set, 11);
  EXPECT_EQ(control().maxParamSetId(), 11);
  ASSERT_EQ(DbFCreateJobNameForACode(2, "run", "second", 0, &b, &set), 0);
  ASSERT_EQ(DbCreateJobName(0, "run", "no code", nullptr, &none, &set), 0);
  EXPECT_EQ(set, 13);
  int32_t id = 0;
  EXPECT_EQ(DbGetIdGivenJobNameCode(1, "run", &id), 0);
  EXPECT_EQ(id, a);
  EXPECT_EQ(DbGetIdGivenJobNameCode(2, "run", &id), 0);
  EXPECT_EQ(id, b);
  EXPECT_EQ(DbGetIdGivenJobNameCode(0, "run", &id), 0);
  EXPECT_EQ(id, none);
  // Code -1 belongs to none of the jobs made here, yet the name is found, and the result pointer
  // may be null.
  EXPECT_EQ(DbGetIdGivenJobNameCode(-1, "run", nullptr), 0);
  EXPECT_EQ(DbGetIdGivenJobNameCode(1, "other", &id), kDbNoSuchJob);
  EXPECT_EQ(DbFCreateJobNameForACode(1, "run", "again", 0, &id, &set), kDbStatusDuplicateKey);
  EXPECT_TRUE(messages().empty());
}

TEST_F(JobsStepsTest, JobForAnUnknownCodeIsRefusedAndNotMade) {
  int32_t job = 0, set = 0;
  EXPECT_EQ(DbCreateJobName(9, "run", "", nullptr, &job, &set), kDbNoSuchAnalysisCode);
  // Starts at -1 so that the 0 below has to come from getCount().
  int32_t count = -1;
  ASSERT_EQ(Db::m_current->getCount(*Job::entity, &count), KdbResult::Success);
  EXPECT_EQ(count, 0);
  // The counter was advanced before the insert, as for any job.
  EXPECT_EQ(set, 11);
  // The job number is filled in although no row exists, so callers must go by the status and not
  // by the outputs.
  EXPECT_EQ(job, 1);
}

TEST_F(JobsStepsTest, DuplicateStepGives13000004AndLeavesTheCounter) {
  int32_t step = 0, set = 0;
  ASSERT_EQ(DbFCreateAnalysisStep("load", "d", 1, &step, &set), 0);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(set, 11);
  EXPECT_EQ(control().maxParamSetId(), 11);
  int32_t again = 0, set2 = 0;
  // Unlike a job for an unknown code, a refused duplicate step uses up no parameter-set number:
  // the counter stays at 11.
  EXPECT_EQ(DbFCreateAnalysisStep("load", "d", 1, &again, &set2), kDbStatusDuplicateKey);
  EXPECT_EQ(control().maxParamSetId(), 11);
  // The same name for another code or for none is another step.
  ASSERT_EQ(DbFCreateAnalysisStep("load", "d", 2, &again, &set2), 0);
  ASSERT_EQ(DbFCreateAnalysisStep("load", "d", 0, &again, &set2), 0);
  // Step numbers have no gap from the duplicate either. The three steps made are 1, 2 and 3, and
  // the counter went 11, 12, 13.
  EXPECT_EQ(again, 3);
  EXPECT_EQ(control().maxParamSetId(), 13);
  int32_t id = 0;
  EXPECT_EQ(DbFGetAnalysisStepId(2, "load", &id), 0);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(DbFGetAnalysisStepId(0, "load", &id), 0);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(DbFGetAnalysisStepId(9, "load", &id), kDbNoSuchStep);
}

TEST_F(JobsStepsTest, LoadCaseAtAPositionOfAJob) {
  int32_t job = 0, set = 0, lc = 0;
  ASSERT_EQ(DbCreateJobName(1, "run", "", nullptr, &job, &set), 0);
  ASSERT_EQ(DbCreateLoadCase("lc", 1, "", 0, nullptr, "", 0, nullptr, &lc), 0);
  KdbRef<Job> j;
  KdbRef<LoadCase> l;
  ASSERT_EQ(Job::lookup(j, job, Db::m_current), KdbResult::Success);
  ASSERT_EQ(LoadCase::lookup(l, lc, Db::m_current), KdbResult::Success);
  // The list belongs to the job row and is sized before its slot is set. Slots count from 0, but
  // the positions asked for below count from 1, so slot 0 is position 1 and both 0 and 2 lie
  // outside a list of one.
  KdbRefVarArray<LoadCase> list = j.loadCases();
  ASSERT_EQ(list.setSize(1), KdbResult::Success);
  ASSERT_EQ(list.set(0, l), KdbResult::Success);
  int32_t id = 0;
  EXPECT_EQ(DbFGetLoadCaseForACode(1, "run", 1, &id), 0);
  EXPECT_EQ(id, lc);
  for (int32_t position : {0, 2}) EXPECT_EQ(DbFGetLoadCaseForACode(1, "run", position, &id), kDbNoSuchLoadCase);
  // The job exists for code 1 only. The missing job is reported as a missing load case, with no
  // status of its own.
  EXPECT_EQ(DbFGetLoadCaseForACode(2, "run", 1, &id), kDbNoSuchLoadCase);
  EXPECT_TRUE(messages().empty());
}

}  // namespace
