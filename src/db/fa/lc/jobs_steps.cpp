/*
 * Stores parameter-set entries and creates and finds jobs and analysis steps. Each access runs as
 * a block whose chain carries the engine results, and the block's texts choose the status for a
 * missing row. Names are not unique on their own: a job or step is identified by its name together
 * with its analysis code, so the finders walk the rows of one name and compare codes. New jobs and
 * steps draw their parameter-set number from a counter in the control row, which holds the last
 * number given out.
 */
#include "db/fa/lc/jobs_steps.h"

#include "db/pref/analysis_codes.h"
#include "db/util/access_frame.h"
#include "db/util/model_rows.h"

namespace {

const DbBlockTexts kParamSetTexts{.source = "db/fa/lc/fcrpset",
                                  .line = 49,
                                  .abortText = "DbError during insert - param_set",
                                  .alertText = "DbAlert during insert - param_set"};
// Any non-negative code of the counter goes on silently.
const DbBlockTexts kJobCounterTexts{.source = "db/fa/lc/crjobnam",
                                    .line = 61,
                                    .abortText = "DbAbort during update - control_info"};
const DbBlockTexts kJobInsertTexts{.source = "db/fa/lc/crjobnam",
                                   .line = 92,
                                   .abortText = "DbAbort during insert - jobname"};
const DbBlockTexts kJobFindTexts{.source = "db/fa/lc/DbGetIdGivenJobNameCode",
                                 .line = 44,
                                 .abortText = "DbAbort during select - jobname",
                                 .notFound = kDbNoSuchJob};
const DbBlockTexts kStepFindTexts{.source = "db/fa/lc/fgtstpid",
                                  .line = 53,
                                  .abortText = "DbAbort during select - analysis_step",
                                  .notFound = kDbNoSuchStep};
const DbBlockTexts kStepInsertTexts{.source = "db/fa/lc/fcrastep",
                                    .line = 70,
                                    .abortText = "DbError during insert - analysis step",
                                    .alertText = "DbAlert during insert - analysis step"};
const DbBlockTexts kJobLoadCaseTexts{.source = "db/fa/lc/flc4acode",
                                     .line = 66,
                                     .abortText = "DbAbort during finding id - jobname_list table",
                                     .alertText = "DbAlert during finding id - jobname_list table",
                                     .notFound = kDbNoSuchLoadCase};

// Steps the jobs of that name until one is of the code (or of none, for a
// code id of 0 or less); the chain ends with no row when none is.
void findJob(DbChain& c, int32_t codeId, const char* name, KdbRef<Job>& job) {
  KeyStructure key(*Jobname::key);
  Jobname(key).set_name(name);
  BaseIter jobs;
  // Only the name is set in the key and the lookup is limited to that one field, so the iterator
  // covers the jobs of this name under whatever code they have.
  c.then([&] { return Db::m_current->partialLookup(key, 1, &jobs); });
  while (c.ok()) {
    c.then([&] { return jobs.next(&job); });
    if (!c.ok()) break;
    // The null test comes first because a job without a code has no id to compare. With codeId 5 a
    // job without a code is passed over and one whose code has id 5 ends the walk; with codeId 0
    // the first job without a code does.
    const bool matches = job.analysisCode_is_null() ? codeId <= 0 : job.analysisCode().id() == codeId;
    if (matches) break;
  }
}

}  // namespace

int32_t DbInsertParamSetEntry(int32_t setNumber, const char* name, int32_t valueType, float realValue,
                              const char* text, int32_t intValue) {
  // Rejected before the engine is touched, so a number of 0 or less leaves no row behind.
  if (setNumber < 1) return kDbBadParamSetNumber;
  return DbRunBlock(kParamSetTexts, [&](DbChain& c) {
    KdbRef<ParamSet> entry;
    c.then([&] { return ParamSet::insert(entry, setNumber, name, Db::m_current); });
    c.apply([&] {
      entry.set_valType(valueType);
      // The type decides which columns are written: type 1 with intValue 12 stores 12 and ignores
      // the real and the text. A null text is stored as an empty one.
      switch (valueType) {
        case 1: entry.set_intVal(intValue); break;
        case 3: entry.set_realVal(realValue); break;
        case 6:
          entry.set_realVal(realValue);
          entry.set_intVal(intValue);
          entry.set_charVal(text ? text : "");
          break;
        default: entry.set_charVal(text ? text : ""); break;
      }
    });
  });
}

// Takes the real as a double and narrows it to the float the row stores, so digits beyond float
// precision are lost.
int32_t DbFCreateParamSetEntry(int32_t setNumber, const char* name, int32_t valueType, double realValue,
                               const char* text, int32_t intValue) {
  return DbInsertParamSetEntry(setNumber, name, valueType, static_cast<float>(realValue), text, intValue);
}

int32_t DbCreateJobName(int32_t codeId, const char* name, const char* description, const int32_t* status,
                        int32_t* jobId, int32_t* paramSetId) {
  *paramSetId = 0;
  // Advances the counter in a block of its own, ahead of the insert. With 7 in the control row, 7
  // is read, 8 is written back, and the increment after the block makes paramSetId 8, the job's
  // number. Nothing here gives the number back if the insert then fails.
  int32_t st = DbRunBlock(kJobCounterTexts, [&](DbChain& c) {
    KdbRef<ControlInfo> control;
    c.then([&] { return DbControlRow(control); });
    c.apply([&] {
      *paramSetId = control.maxParamSetId();
      control.set_maxParamSetId(*paramSetId + 1);
    });
  });
  if (st != 0) return st;
  *paramSetId += 1;
  *jobId = DbNextFreeId(*Jobid::key);
  // jobId and paramSetId are already filled at this point, so callers may use them only when the
  // status is 0.
  return DbRunBlock(kJobInsertTexts, [&](DbChain& c) -> int32_t {
    KdbRef<AnalysisCode> code;
    KdbRef<Job> job;
    // An unknown code makes no job: that is its own status, not a success.
    if (codeId != 0 && c.then([&] { return AnalysisCode::lookup(code, codeId, Db::m_current); }) == KdbResult::NoRow)
      return kDbNoSuchAnalysisCode;
    // A duplicate key gets its own status here, so callers can tell an existing job from other
    // insert failures.
    if (c.then([&] { return Job::insert(job, *jobId, name, Db::m_current); }) == KdbResult::DuplicateKey)
      return kDbJobExists;
    c.apply([&] {
      // The code reference is left unset for codeId 0; findJob recognises such a job by that null
      // reference.
      if (codeId != 0) job.set_analysisCode(code);
      job.set_description(description ? description : "");
      job.set_paramSetId(*paramSetId);
      if (status) job.set_status(*status);
    });
    return 0;
  });
}

int32_t DbFCreateJobNameForACode(int32_t codeId, const char* name, const char* description, int32_t status,
                                 int32_t* jobId, int32_t* paramSetId) {
  // The check looks at name and code together, so the same name under another code does not stop
  // the creation. On a hit jobId holds the id of the existing job.
  if (DbGetIdGivenJobNameCode(codeId, name, jobId) == 0) return kDbStatusDuplicateKey;
  return DbCreateJobName(codeId, name, description, &status, jobId, paramSetId);
}

int32_t DbGetIdGivenJobNameCode(int32_t codeId, const char* name, int32_t* jobId) {
  return DbRunBlock(kJobFindTexts, [&](DbChain& c) {
    KdbRef<Job> job;
    findJob(c, codeId, name, job);
    c.apply([&] {
      if (jobId) *jobId = job.id();
    });
  });
}

int32_t DbFGetAnalysisStepId(int32_t codeId, const char* name, int32_t* stepId) {
  return DbRunBlock(kStepFindTexts, [&](DbChain& c) {
    KdbRef<AnalysisCode> code;
    KdbRef<AnalysisStep> step;
    // An unknown code ends the chain before the walk, and its missing row gives kDbNoSuchStep, the
    // same status as an unknown name.
    if (codeId != 0) c.then([&] { return AnalysisCode::lookup(code, codeId, Db::m_current); });
    KeyStructure key(*AnalysisStepname::key);
    AnalysisStepname(key).set_name(name);
    BaseIter steps;
    c.then([&] { return Db::m_current->partialLookup(key, 1, &steps); });
    while (c.ok()) {
      c.then([&] { return steps.next(&step); });
      if (!c.ok()) break;
      // Codes are compared by the row they refer to, not by id. Unlike findJob, only a codeId of
      // exactly 0 matches a step without a code.
      const bool matches = step.analysisCode_is_null()
                               ? codeId == 0
                               : codeId != 0 && step.analysisCode().getPageReference() == code.getPageReference();
      if (matches) break;
    }
    // A match leaves the loop with the chain still good; running out of steps does not, so stepId
    // is then left alone.
    c.apply([&] { *stepId = step.id(); });
  });
}

int32_t DbFCreateAnalysisStep(const char* name, const char* description, int32_t codeId, int32_t* stepId,
                              int32_t* paramSetId) {
  int32_t existing = 0;
  if (DbFGetAnalysisStepId(codeId, name, &existing) == 0) return kDbStatusDuplicateKey;
  *stepId = DbNextFreeId(*AnalysisStepid::key);
  // The counter is read, the step inserted and the counter written back in one block, so the
  // counter moves only after the insert has succeeded. With 5 in the control row the step gets 6
  // and the row then holds 6.
  return DbRunBlock(kStepInsertTexts, [&](DbChain& c) {
    KdbRef<AnalysisStep> step;
    KdbRef<AnalysisCode> code;
    KdbRef<ControlInfo> control;
    *paramSetId = 0;
    c.then([&] { return DbControlRow(control); });
    c.apply([&] { *paramSetId = control.maxParamSetId(); });
    if (codeId != 0) c.then([&] { return AnalysisCode::lookup(code, codeId, Db::m_current); });
    c.then([&] { return AnalysisStep::insert(step, *stepId, name, Db::m_current); });
    c.apply([&] {
      step.set_description(description ? description : "");
      if (codeId != 0) step.set_analysisCode(code);
      *paramSetId += 1;
      step.set_paramSetId(*paramSetId);
      control.set_maxParamSetId(*paramSetId);
    });
  });
}

int32_t DbFGetLoadCaseForACode(int32_t codeId, const char* jobName, int32_t position, int32_t* loadCaseId) {
  return DbRunBlock(kJobLoadCaseTexts, [&](DbChain& c) {
    KdbRef<Job> job;
    // An unknown job ends with this block's own missing-row status, kDbNoSuchLoadCase, not with
    // kDbNoSuchJob.
    findJob(c, codeId, jobName, job);
    if (!c.ok()) return;
    KdbRefVarArray<LoadCase> cases = job.loadCases();
    KdbRef<LoadCase> lc;
    // Positions count from 1 and the array from 0: in a list of three, position 3 reads index 2,
    // while 0 and 4 leave lc null.
    if (position >= 1 && position <= cases.getCount()) lc = cases.get(position - 1);
    if (lc.isNull()) {
      // Feeds a missing row into the chain, so a position outside the list and an empty slot are
      // reported in the same way as a failed lookup.
      c.then([] { return KdbResult(KdbResult::NoRow); });
      return;
    }
    *loadCaseId = lc.id();
  });
}
