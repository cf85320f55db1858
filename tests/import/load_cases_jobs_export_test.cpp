// Load cases, jobs and load steps imported into a new database from the
// template and read back from its rows.
#include "import/export_log.h"
#include "import/fake_family_items.h"
#include "import/import_test_log.h"

#include "db/fa/lc/jobs_steps.h"
#include "db/fa/lc/load_cases.h"
#include "db/model_db_fixture.h"
#include "db/pref/analysis_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the exporters for load cases, jobs and load steps on fake items, then checks both the rows
// they left in the database and the lines they logged. A test fills the fake model or a job with
// words, calls an exporter and follows the ids back: a job or step row names a parameter set, and
// the rows of that set are read into these entries and compared exactly. Model and log belong to
// the fixture, so every test starts with new ones. Two tests expect the exporter to end the
// process and read the log afterwards.
struct Entry
{
    std::string name;
    int32_t type;
    int32_t integer;
    double real;
    std::string text;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << "{" << e.name << ", " << e.type << ", " << e.integer << ", " << e.real << ", '"
               << e.text << "'}";
}

// The entries of one parameter set, in the engine's key order.
std::vector<Entry> Entries(int32_t setId)
{
    // Only the set id of the key is filled in and the lookup matches on that one part, so the
    // iterator walks every row of the set. A lookup that fails gives an empty list, which a
    // comparison cannot tell from a set without rows.
    std::vector<Entry> out;
    KeyStructure key(*ParamSetid::key);
    ParamSetid(key).set_id(setId);
    BaseIter rows;
    if (Db::m_current->partialLookup(key, 1, &rows) != KdbResult::Success)
        return out;
    for (KdbRef<ParamSet> row; rows.next(&row) == KdbResult::Success;)
        out.push_back(Entry{row.name().str(), row.valType(), row.intVal(), row.realVal(),
                            row.charVal().str()});
    return out;
}

// The code is looked up by name because its number belongs to the template. A failed lookup is
// recorded but does not stop the test, which then goes on with 0.
int32_t QuendalCode()
{
    int32_t id = 0;
    EXPECT_EQ(DbFGetAnalysisCodeId("Brevik.Quendal", &id), 0);
    return id;
}

class LoadCaseJobExportTest : public SessionDbTest
{
protected:
    // Goes from name and code to the job id, from the id to the job row, and from the row to its
    // parameter set. The name alone is not enough: the lookup takes the analysis code with it.
    int32_t JobSet(const char* name, int32_t code)
    {
        int32_t jobId = 0;
        EXPECT_EQ(DbGetIdGivenJobNameCode(code, name, &jobId), 0) << name;
        KdbRef<Job> job;
        EXPECT_EQ(Job::lookup(job, jobId, Db::m_current), KdbResult::Success);
        return job.paramSetId();
    }

    fake::FamilyModel model_;
    TestLog out_;
};

TEST_F(LoadCaseJobExportTest, LoadCaseIsCreatedWithItsLbcsAndEachOneIsLogged)
{
    fake::Lbc a(5), b(9);
    model_.loadCases.push_back(std::make_unique<fake::LoadCase>("Tip load", 0, std::vector<IFMLoadsAndBoundaryConditions*>{&a, &b}));
    model_.loadCases.push_back(std::make_unique<fake::LoadCase>("Empty", 0));
    CFMLoadCase working;
    EXPECT_EQ(working.ExportLoadcases(&model_, out_.log), 0u);
    EXPECT_EQ(out_.lines(), (std::vector<std::string>{"Created a dynamic load case.",
                                                      "Created a dynamic load case."}));
    int32_t id = 0;
    ASSERT_EQ(DbGetLoadCaseId("Tip load", &id), 0);
    // Membership is tested by adding the LBC again: a duplicate key means that the export had
    // already put 5 and 9 into the load case. Adding 5 to "Empty" succeeds, which shows that the
    // duplicates come from the load case and not from the LBC id itself.
    EXPECT_EQ(DbAddLbcToLoadCase(id, 5, 0), kDbStatusDuplicateKey);
    EXPECT_EQ(DbAddLbcToLoadCase(id, 9, 0), kDbStatusDuplicateKey);
    ASSERT_EQ(DbGetLoadCaseId("Empty", &id), 0);
    EXPECT_EQ(DbAddLbcToLoadCase(id, 5, 0), 0);
}

// The failure is counted as every failure the import logs.
TEST_F(LoadCaseJobExportTest, LoadCaseOfAnExistingNameLogsTheStatusAfterItsLine)
{
    model_.loadCases.push_back(std::make_unique<fake::LoadCase>("Twice", 0));
    model_.loadCases.push_back(std::make_unique<fake::LoadCase>("Twice", 0));
    // The count is not part of the fixture, so it is set to zero before the export and again after
    // the check; otherwise the failure provoked here would stay in it.
    ImportFailuresReset();
    CFMLoadCase working;
    working.ExportLoadcases(&model_, out_.log);
    // The creation line is written for the refused load case too, so two creation lines do not
    // mean two rows. Only the status line after them tells that the second one failed.
    EXPECT_EQ(out_.lines(), (std::vector<std::string>{
                                "Created a dynamic load case.", "Created a dynamic load case.",
                                "DbFCreateLoadCase returned with status code13000075"}));
    EXPECT_EQ(ImportFailureCount(), 1);
    ImportFailuresReset();
}

// An LBC that was not made has no database id: the load case holds the
// others.
TEST_F(LoadCaseJobExportTest, ALoadCaseLeavesOutTheLbcsThatWereNotMade)
{
    // The LBC with id 0 stands first in the list, so the test also shows that skipping it does not
    // keep the export from reaching the one with id 5.
    fake::Lbc made(5), notMade(0);
    model_.loadCases.push_back(std::make_unique<fake::LoadCase>(
        "Step", 0, std::vector<IFMLoadsAndBoundaryConditions*>{&notMade, &made}));
    CFMLoadCase working;
    working.ExportLoadcases(&model_, out_.log);
    EXPECT_EQ(out_.lines(), (std::vector<std::string>{"Created a dynamic load case."}));
    int32_t id = 0;
    ASSERT_EQ(DbGetLoadCaseId("Step", &id), 0);
    EXPECT_EQ(DbAddLbcToLoadCase(id, 5, 0), kDbStatusDuplicateKey);
    // A successful add shows that the load case had no entry with id 0; had the export stored one,
    // this would be a duplicate key like the line above.
    EXPECT_EQ(DbAddLbcToLoadCase(id, 0, 0), 0);
}

// Holds an integer, a real and a text, a word made with 7 that carries no value, and SOLUTION
// TYPE, which the job export drops. The order here differs from the key order in which Entries
// returns the rows.
fake::Words JobWords()
{
    fake::Words words;
    words.push_back(fake::Word::Integer("ITERATIONS", 20));
    words.push_back(fake::Word::Integer("SOLUTION TYPE", 9));
    words.push_back(fake::Word::Real("TOLERANCE", 0.1));
    words.push_back(fake::Word::Text("DECK NAME", "plate.inp"));
    words.push_back(std::make_unique<fake::Word>("OTHER", 7u, 0));
    return words;
}

TEST_F(LoadCaseJobExportTest, JobKeepsEveryParameterButSolutionType)
{
    const int32_t code = QuendalCode();
    fake::Job job("plate", static_cast<unsigned>(code), JobWords());
    EXPECT_EQ(job.ExportJobs(&model_, out_.log), 0u);
    EXPECT_EQ(out_.text(), "");
    // Five words go in and four rows come back, sorted by name. The real is stored in single
    // precision: 0.1 comes back as 0.1f widened to double, and since entries are compared exactly,
    // a plain 0.1 would not match. The word made with 7 is stored as type 0 with no value.
    EXPECT_EQ(Entries(JobSet("plate", code)),
              (std::vector<Entry>{{"DECK NAME", 4, 0, 0.0, "plate.inp"},
                                  {"ITERATIONS", 1, 20, 0.0, ""},
                                  {"OTHER", 0, 0, 0.0, ""},
                                  {"TOLERANCE", 3, 0, static_cast<double>(0.1f), ""}}));
}

using LoadCaseJobExportDeathTest = LoadCaseJobExportTest;

// GoogleTest runs suites whose name ends in DeathTest before the others. The alias gives these
// tests such a suite name while they keep the fixture.
TEST_F(LoadCaseJobExportDeathTest, JobOfAnExistingNameEndsTheProcess)
{
    const unsigned code = static_cast<unsigned>(QuendalCode());
    fake::Job first("plate", code, {});
    // This export runs in the test's own process, so the name is already taken when the child
    // process tries the second job.
    first.ExportJobs(&model_, out_.log);
    fake::Job second("plate", code, {});
    // The statement runs in a child process, whose changes to memory are lost to this one. The
    // lines checked below can therefore only be seen if the log is kept outside the memory of the
    // process. The empty pattern accepts any error output.
    EXPECT_EXIT(second.ExportJobs(&model_, out_.log), testing::ExitedWithCode(1), "");
    EXPECT_EQ(out_.lines(), (std::vector<std::string>{"ERROR - CFMAnalysisJob::ExportJobs() - : ",
                                                      "in calling DbFCreateJobNameForACode() "}));
}

TEST_F(LoadCaseJobExportDeathTest, ParameterThatCannotBeStoredEndsTheProcessWithItsValues)
{
    fake::Words words;
    words.push_back(fake::Word::Real("TOLERANCE", 0.1));
    // Both words have the same name, so the second cannot be stored in the set that already holds
    // the first. The values differ so that the log shows which one failed: 0.25, not 0.1.
    words.push_back(fake::Word::Real("TOLERANCE", 0.25));
    fake::Job job("plate", static_cast<unsigned>(QuendalCode()), std::move(words));
    EXPECT_EXIT(job.ExportJobs(&model_, out_.log), testing::ExitedWithCode(1), "");
    std::vector<std::string> lines = out_.lines();
    // The size is asserted first because the lines below are read by index.
    ASSERT_EQ(lines.size(), 9u) << out_.text();
    EXPECT_EQ(lines[0], "ERROR - CFMAnalysisJob::ExportJobs() - : ");
    EXPECT_EQ(lines[1], "in calling DbFCreateParamSetEntry() ");
    // The set id depends on the database, so only the start of the line is compared; rfind with
    // position 0 is a test for a prefix.
    EXPECT_EQ(lines[2].rfind("paramsetid = ", 0), 0u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{"paramname  = TOLERANCE", "paramtype  = 3",
                                        "paramreal  = 0.25", "paramchar  = ", "paramint   = 0",
                                        "Something may be wrong in 'CQuendalPostCard'."}));
}

TEST_F(LoadCaseJobExportTest, EachSubcaseBecomesAStepWithItsParameters)
{
    fake::Words first;
    first.push_back(fake::Word::Text("LOAD CASE", "Tip load"));
    first.push_back(fake::Word::Integer("SOLUTION TYPE", 1));
    fake::Words second;
    second.push_back(fake::Word::Real("TIME PERIOD", 2.0));
    model_.subcases.push_back(std::make_unique<fake::SubCase>("Tip load", std::move(first)));
    model_.subcases.push_back(std::make_unique<fake::SubCase>("Tip load", std::move(second)));
    CFMSubCase working;
    EXPECT_EQ(working.ExportSubCases(&model_, out_.log), 0u);
    EXPECT_EQ(out_.text(), "");

    const fake::SubCase& a = *model_.subcases[0];
    const fake::SubCase& b = *model_.subcases[1];
    // The id is handed back to the subcase, and the count shows that this happened once. The step
    // is then found by that id and not by its name.
    ASSERT_EQ(a.idsGiven, 1);
    KdbRef<AnalysisStep> step;
    ASSERT_EQ(AnalysisStep::lookup(step, a.givenId, Db::m_current), KdbResult::Success);
    EXPECT_EQ(step.name().str(), "Tip load");
    EXPECT_EQ(step.description().str(), "Tip load");
    // Unlike a job, a step keeps SOLUTION TYPE among its parameters.
    EXPECT_EQ(Entries(step.paramSetId()),
              (std::vector<Entry>{{"LOAD CASE", 4, 0, 0.0, "Tip load"}, {"SOLUTION TYPE", 1, 1, 0.0, ""}}));
    // A second step of one name is refused: no step of its own.
    EXPECT_EQ(b.idsGiven, 1);
    EXPECT_EQ(b.givenId, 0);
}

TEST_F(LoadCaseJobExportTest, SingleIncrementStepOfSolutionTypeNine)
{
    fake::Words words;
    words.push_back(fake::Word::Text("DECK NAME", "plate.inp"));
    words.push_back(fake::Word::Integer("SOLUTION TYPE", 9));
    // The job is given code 0, yet the step is found below under the code of Brevik.Quendal: the
    // export does not take the step's code from the job.
    fake::Job job("plate", 0, std::move(words));
    EXPECT_EQ(job.ExportLoadStep(&model_, out_.log), 0u);
    int32_t stepId = 0;
    ASSERT_EQ(DbFGetAnalysisStepId(QuendalCode(), "Single Increment", &stepId), 0);
    KdbRef<AnalysisStep> step;
    ASSERT_EQ(AnalysisStep::lookup(step, stepId, Db::m_current), KdbResult::Success);
    EXPECT_EQ(step.description().str(), "This is single increment solution type");
    std::vector<Entry> entries = Entries(step.paramSetId());
    // The job brings two words and the set has 40 entries, so the export itself supplies nearly
    // all of them. Two are checked by value, a text and a real, the real again as 0.1f widened to
    // double.
    EXPECT_EQ(entries.size(), 40u);
    EXPECT_NE(std::find(entries.begin(), entries.end(), Entry{"ITERATION METHOD", 4, 0, 0.0, "Full Newton-Raphson"}),
              entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), Entry{"TRANS TOLERANCE", 3, 0, static_cast<double>(0.1f), ""}),
              entries.end());

    // A second one finds its step name taken.
    EXPECT_EQ(job.ExportLoadStep(&model_, out_.log), 1u);
    EXPECT_EQ(out_.lines(), (std::vector<std::string>{"ERROR - CFMAnalysisJob::ExportLoadStep() - : ",
                                                      "Some problem in the load step PARAM Creation. "}));
}

TEST_F(LoadCaseJobExportTest, LoadStepOfAnotherSolutionTypeIsRefused)
{
    fake::Words words;
    words.push_back(fake::Word::Integer("SOLUTION TYPE", 8));
    fake::Job job("plate", 0, std::move(words));
    // The refusal still returns 0, whereas the taken step name in the test above returns 1. Here
    // only the log shows that no step was made.
    EXPECT_EQ(job.ExportLoadStep(&model_, out_.log), 0u);
    EXPECT_EQ(out_.lines(), (std::vector<std::string>{"ERROR - CFMAnalysisJob::ExportLoadStep() - : ",
                                                      "Some problem in the load step data ",
                                                      "Solution type = 8"}));
}

// A database without the analysis code: no step is made, silently.
class NoStepCodeTest : public ModelDbTest
{
};

TEST_F(NoStepCodeTest, SubcasesWriteNothing)
{
    fake::FamilyModel model;
    model.subcases.push_back(std::make_unique<fake::SubCase>("Tip load", fake::Words{}));
    TestLog out;
    CFMSubCase working;
    EXPECT_EQ(working.ExportSubCases(&model, out.log), 0u);
    // No id is handed over at all, unlike a step refused for its name, which is given the id 0
    // once.
    EXPECT_EQ(model.subcases[0]->idsGiven, 0);
    EXPECT_EQ(out.text(), "");
}

} // namespace
