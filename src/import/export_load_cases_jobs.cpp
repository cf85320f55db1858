// Load cases, analysis jobs and load steps of the reader's model into the
// database.
#include "feak7/model_item_classes.h"

#include "db/fa/lc/jobs_steps.h"
#include "db/fa/lc/load_cases.h"
#include "db/pref/analysis_codes.h"
#include "import/export_log.h"
#include "utilities/sys/terminate.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

// Turns the reader's load cases, jobs, solution steps and subcases into database rows. Lists from
// the reader follow one pattern: ask for the count, clear negatives with ImportCount, let the
// reader fill a vector of null pointers, and skip entries still null. Parameter words pass through
// ReadWords, ReadParameter and CreateEntry into the parameter set whose id came back when the
// owning job or step was created, so the owner has to be created first. The solution type is kept
// out of the job's set and handled by ExportLoadStep instead. Failures are counted through
// ImportFailed; a job that cannot be stored ends the process.
constexpr const char* kLoadcases = "CFMLoadCase::ExportLoadcases()";
constexpr const char* kJobs = "CFMAnalysisJob::ExportJobs()";
constexpr const char* kSubCases = "CFMSubCase::ExportSubCases()";
constexpr const char* kLoadStep = "CFMAnalysisJob::ExportLoadStep()";
// Looked up by both CreateSingleIncrementStep and ExportSubCases, so a change here moves the steps
// of both to another analysis code.
constexpr const char* kStepCode = "Brevik.Quendal";
// ExportJobs leaves out the word of this name and ExportLoadStep acts on it; both compare the
// whole name exactly and must keep using the same text.
constexpr const char* kSolutionType = "SOLUTION TYPE";

// One parameter word as a parameter-set entry.
struct Parameter
{
    std::string name;
    int32_t type = 0;
    double real = 0.0;
    std::string text;
    int32_t integer = 0;
};

// The word type picks the one union member that is read, and the other values keep their defaults:
// type 3 with 2.5 gives real 2.5, an empty text and integer 0. A type other than 1, 3 or 4 gives
// type 0 with no value, but the name is kept, so an entry is still made for it.
Parameter ReadParameter(IFMWordAndValue* word)
{
    Parameter p;
    p.name = ReadReaderText(128, [&](char* out) { word->GetName(out); });
    UNIONDATATYPE value{};
    word->GetValue(&value);
    unsigned type = 0;
    word->GetWordType(&type);
    switch (type)
    {
    case 1:
        p.type = 1;
        p.integer = value.ival;
        break;
    case 3:
        p.type = 3;
        p.real = value.dval;
        break;
    case 4:
        p.type = 4;
        // The string is built up to the first null character, so the last byte is forced to null;
        // a text that fills the array loses its final character rather than being read past the
        // end.
        value.text[sizeof value.text - 1] = '\0';
        p.text = value.text;
        break;
    default:
        break;
    }
    return p;
}

// Gives back the database status, 0 for success. setId must come from the call that created the
// job or step.
int32_t CreateEntry(int32_t setId, const Parameter& p)
{
    return DbFCreateParamSetEntry(setId, p.name.c_str(), p.type, p.real, p.text.c_str(), p.integer);
}

// The words of a job or subcase: as many as the count, null where the
// reader leaves an entry unwritten.
template <typename Count, typename Enum>
std::vector<IFMWordAndValue*> ReadWords(const char* where, CMessage& log, Count count, Enum enumerate)
{
    int n = 0;
    count(&n);
    // The check has to come before the cast to size_t, where a count of -1 would become a huge
    // size; it becomes 0 here and is logged as an error.
    n = ImportCount(n, where, "Parameters", log);
    std::vector<IFMWordAndValue*> words(static_cast<size_t>(n), nullptr);
    if (n > 0)
        enumerate(words.data());
    return words;
}

// Plain pointers let the table below be built at compile time. The fields do not stand in the
// order of DbFCreateParamSetEntry, which takes real and text before integer, so they are passed by
// name.
struct StepParameter
{
    const char* name;
    // Tells which value field counts, with the codes of ReadParameter: 1 integer, 3 real, 4 text.
    // ITERATIONS has type 1 and integer 20, TRANS TOLERANCE type 3 and real 0.1.
    int32_t type;
    int32_t integer;
    double real;
    const char* text;
};

// The parameters of a single-increment load step.
constexpr StepParameter kSingleIncrement[] = {
    {"LOAD CASE", 4, 0, 0.0, "Default"},
    {"LBCS WITH NO FIELDS", 1, 0, 0.0, ""},
    {"SOLUTION TYPE", 4, 0, 0.0, "SINGLE INCREMENT"},
    {"CONVERGED", 4, 0, 0.0, "OFF"},
    {"NON-POSITIVE DEFINITE", 4, 0, 0.0, "OFF"},
    {"INITIAL STRESS STIFFNESS", 4, 0, 0.0, "Full"},
    {"ITERATION METHOD", 4, 0, 0.0, "Full Newton-Raphson"},
    {"ITERATIONS", 1, 20, 0.0, ""},
    {"MINIMUM ITERATIONS", 1, 0, 0.0, ""},
    {"DESIRED ITERATIONS", 1, 5, 0.0, ""},
    {"TOLERANCE METHOD", 4, 0, 0.0, "Residual"},
    {"ERROR TYPE", 4, 0, 0.0, "Relative"},
    {"AUTOMATIC SWITCHING", 4, 0, 0.0, "ON"},
    {"TRANS TOLERANCE", 3, 0, 0.1, ""},
    {"ROT TOLERANCE", 3, 0, 0.0, ""},
    {"CONTACT-SETS-COUNT", 1, 0, 0.0, ""},
    {"RESULTS INTERVALS", 1, 1, 0.0, ""},
    {"PRINT INTERVALS", 1, 1, 0.0, ""},
    {"WRITE ENERGY DATA", 4, 0, 0.0, "OFF"},
    {"NORMALIZATION ID", 1, 0, 0.0, ""},
    {"NORMALIZATION COMPONENT", 1, 1, 0.0, ""},
    {"NORMALIZATION FROM MODE", 1, 0, 0.0, ""},
    {"NORMALIZATION THRU MODE", 1, 0, 0.0, ""},
    {"INTEGRATION PTS", 1, 7, 0.0, ""},
    {"WRITE MEMBRANE", 4, 0, 0.0, "ON"},
    {"WRITE ITERATIVE DATA", 4, 0, 0.0, "OFF"},
    {"EXCLUDE GLUE FORCES", 4, 0, 0.0, "OFF"},
    {"DISPLACEMENT (1)", 4, 0, 0.0, "ON"},
    {"REACTION FORCE (5)", 4, 0, 0.0, "ON"},
    {"PRINT NODE", 4, 0, 0.0, "NONE"},
    {"PRINT ELEMENT", 4, 0, 0.0, "NONE"},
    {"SUMMARY", 4, 0, 0.0, "OFF"},
    {"INPUT FILE ECHO", 4, 0, 0.0, "OFF"},
    {"CONNECTIVITY ECHO", 4, 0, 0.0, "OFF"},
    {"COORDINATES ECHO", 4, 0, 0.0, "OFF"},
    {"PRINT CONVERGENCE", 4, 0, 0.0, "ON"},
    {"ERROR ESTIMATE", 4, 0, 0.0, "None"},
    {"WRITE HISTORY TEXT INPUT AT", 4, 0, 0.0, "End"},
    {"HISTORY INPUT 0", 1, 0, 0.0, ""},
    {"NUMBER OF GLOBAL ADAPTIVE ZONES", 1, 0, 0.0, ""},
};
// Stops the build when a row is added or lost without this number being changed too.
static_assert(sizeof kSingleIncrement / sizeof kSingleIncrement[0] == 40);

// The single-increment step and its parameters; the first failing call
// stops it.
int32_t CreateSingleIncrementStep()
{
    // The code id comes first because creating the step needs it.
    int32_t codeId = 0;
    int32_t status = DbFGetAnalysisCodeId(kStepCode, &codeId);
    int32_t stepId = 0;
    int32_t setId = 0;
    if (status == 0)
        status = DbFCreateAnalysisStep("Single Increment", "This is single increment solution type",
                                       codeId, &stepId, &setId);
    // setId means something only once the step exists. A failed lookup or creation leaves status
    // nonzero, so the loop ends before its first entry and that same status is returned.
    for (const StepParameter& p : kSingleIncrement)
    {
        if (status != 0)
            break;
        status = DbFCreateParamSetEntry(setId, p.name, p.type, p.real, p.text, p.integer);
    }
    return status;
}

} // namespace

// Writes one row for each load case the reader filled in, holding the ids of its loads and
// boundary conditions. Those must already carry their database ids, since GetId is read here. A
// failed row is logged and counted, and the next load case is still tried; the return value stays
// 0.
unsigned int CFMLoadCase::ExportLoadcases(IFMFeaModel* model, CMessage& log)
{
    int count = 0;
    model->GetNumLoadcases(&count);
    count = ImportCount(count, kLoadcases, "Loadcases", log);
    std::vector<IFMLoadCase*> loadCases(static_cast<size_t>(count), nullptr);
    if (count > 0)
        model->Loadcases(loadCases.data());

    for (IFMLoadCase* loadCase : loadCases)
    {
        if (!loadCase)
            continue;
        // The length includes the terminator, so at most 31 characters of the name are kept.
        std::string name = ReadReaderText(32, [&](char* out) { loadCase->GetName(out); });
        int type = 0;
        loadCase->GetLoadCaseType(&type);
        int m = 0;
        loadCase->GetNumLoadsAndBoundaryConditions(&m);
        m = ImportCount(m, kLoadcases, "Loads And Boundary Conditions", log);
        std::vector<IFMLoadsAndBoundaryConditions*> lbcs(static_cast<size_t>(m), nullptr);
        if (m > 0)
            loadCase->EnumLoadsAndBoundaryConditions(lbcs.data());
        // An LBC that was not made has no database id (0): the load case
        // holds those that were.
        std::vector<int32_t> ids;
        for (IFMLoadsAndBoundaryConditions* lbc : lbcs)
        {
            if (!lbc)
                continue;
            int id = 0;
            lbc->GetId(&id);
            if (id != 0)
                ids.push_back(id);
        }
        // Runs parallel to ids and must have the same length, because one count is passed for
        // both. LBC ids 4, 0 and 7 give ids {4, 7}, count 2 and zeros {0, 0}.
        std::vector<int32_t> zeros(ids.size(), 0);

        int32_t newId = 0;
        int32_t status = DbFCreateLoadCase(name.c_str(), type, "Time Dependent Load Case",
                                           static_cast<int32_t>(ids.size()), ids.data(), "", 0.0,
                                           zeros.data(), &newId);
        log << "Created a dynamic load case." << std::endl;
        if (status != 0)
            ImportFailed(log) << "DbFCreateLoadCase returned with status code" << status << std::endl;
    }
    return 0;
}

// Stores this one job, then its parameters in the set that came with it. Either kind of failure
// ends the process with exit code 1, so a return means that every entry tried was stored.
unsigned int CFMAnalysisJob::ExportJobs(IFMFeaModel*, CMessage& log)
{
    std::string name = ReadReaderText(1024, [&](char* out) { GetName(out); });
    unsigned code = 0;
    GetAnalysisName(&code);

    int32_t jobId = 0;
    int32_t setId = 0;
    if (DbFCreateJobNameForACode(static_cast<int32_t>(code), name.c_str(), "Job created by Reader",
                                 0, &jobId, &setId) != 0)
    {
        ImportFailed(log) << "ERROR - " << kJobs << " - : " << std::endl;
        log << "in calling DbFCreateJobNameForACode() " << std::endl;
        // Without the job there is no parameter set for the words below to go into.
        utlterminate(1);
    }

    std::vector<IFMWordAndValue*> words = ReadWords(
        kJobs, log, [&](int* n) { GetNumJobsParameters(n); },
        [&](IFMWordAndValue** out) { EnumJobParameters(out); });
    for (IFMWordAndValue* word : words)
    {
        if (!word)
            continue;
        Parameter p = ReadParameter(word);
        // Not an entry of the job: ExportLoadStep reads this word again and makes a step from it.
        if (p.name == kSolutionType)
            continue;
        if (CreateEntry(setId, p) == 0)
            continue;
        ImportFailed(log) << "ERROR - " << kJobs << " - : " << std::endl;
        log << "in calling DbFCreateParamSetEntry() " << std::endl;
        log << "paramsetid = " << setId << std::endl;
        log << "paramname  = " << p.name.c_str() << std::endl;
        log << "paramtype  = " << p.type << std::endl;
        log << "paramreal  = " << p.real << std::endl;
        log << "paramchar  = " << p.text.c_str() << std::endl;
        log << "paramint   = " << p.integer << std::endl;
        log << "Something may be wrong in 'CQuendalPostCard'." << std::endl;
        utlterminate(1);
    }
    return 0;
}

// Goes through the same job words as ExportJobs, but looks only for the solution type. The value 9
// creates the single-increment step; without such a word nothing is created and the result is 0.
// Another value is logged as a failure and ends the search, also with 0, so only the failure count
// shows it. The result 1 means that creating the step or one of its parameters failed.
unsigned int CFMAnalysisJob::ExportLoadStep(IFMFeaModel*, CMessage& log)
{
    std::vector<IFMWordAndValue*> words = ReadWords(
        kLoadStep, log, [&](int* n) { GetNumJobsParameters(n); },
        [&](IFMWordAndValue** out) { EnumJobParameters(out); });
    bool failed = false;
    for (IFMWordAndValue* word : words)
    {
        // After a failed step the remaining words are passed over, so no second step is tried.
        if (!word || failed)
            continue;
        std::string name = ReadReaderText(128, [&](char* out) { word->GetName(out); });
        UNIONDATATYPE value{};
        word->GetValue(&value);
        if (name != kSolutionType)
            continue;
        if (value.ival != 9)
        {
            ImportFailed(log) << "ERROR - " << kLoadStep << " - : " << std::endl;
            log << "Some problem in the load step data " << std::endl;
            log << "Solution type = " << value.ival << std::endl;
            return 0;
        }
        failed = CreateSingleIncrementStep() != 0;
    }
    if (!failed)
        return 0;
    ImportFailed(log) << "ERROR - " << kLoadStep << " - : " << std::endl;
    log << "Some problem in the load step PARAM Creation. " << std::endl;
    return 1;
}

// Works on the subcases of the model, not on this object. Each becomes an analysis step, with its
// name used as the description too, and its words become that step's parameters.
unsigned int CFMSubCase::ExportSubCases(IFMFeaModel* model, CMessage& log)
{
    int count = 0;
    model->GetNumSubcases(&count);
    count = ImportCount(count, kSubCases, "Loadsteps", log);
    std::vector<IFMSubCase*> subcases(static_cast<size_t>(count), nullptr);
    if (count > 0)
        model->EnumSubcases(subcases.data());

    for (IFMSubCase* subcase : subcases)
    {
        if (!subcase)
            continue;
        std::string name = ReadReaderText(1024, [&](char* out) { subcase->GetName(out); });
        int32_t codeId = 0;
        if (DbFGetAnalysisCodeId(kStepCode, &codeId) != 0)
            return 0;
        int32_t stepId = 0;
        int32_t setId = 0;
        DbFCreateAnalysisStep(name.c_str(), name.c_str(), codeId, &stepId, &setId);
        // The subcase is given the id of its database step in place of the one it had from the
        // reader.
        int id = stepId;
        subcase->SetId(&id);

        std::vector<IFMWordAndValue*> words = ReadWords(
            kSubCases, log, [&](int* n) { subcase->GetNumSubcaseParameters(n); },
            [&](IFMWordAndValue** out) { subcase->EnumSubCaseParameters(out); });
        // Unlike in ExportJobs, a solution type word is not filtered out here but stored with the
        // others.
        for (IFMWordAndValue* word : words)
            if (word)
                CreateEntry(setId, ReadParameter(word));
    }
    return 0;
}
