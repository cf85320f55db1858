#pragma once
// Parameter-set entries, jobs and analysis steps. The control row hands out
// parameter-set numbers from maxParamSetId.
#include <cstdint>

inline constexpr int32_t kDbNoSuchLoadCase = 13000052;
inline constexpr int32_t kDbJobExists = 13000158;
inline constexpr int32_t kDbNoSuchJob = 13000159;
inline constexpr int32_t kDbNoSuchStep = 13000204;
inline constexpr int32_t kDbBadParamSetNumber = 13000208;

// Value types: 1 integer, 3 real, 6 real, integer and text; any other type
// stores the text alone.
int32_t DbInsertParamSetEntry(int32_t setNumber, const char* name, int32_t valueType, float realValue,
                              const char* text, int32_t intValue);
int32_t DbFCreateParamSetEntry(int32_t setNumber, const char* name, int32_t valueType, double realValue,
                               const char* text, int32_t intValue);

// codeId 0: a job for no code; status may be null. The parameter-set number
// is taken before the job is inserted.
int32_t DbCreateJobName(int32_t codeId, const char* name, const char* description, const int32_t* status,
                        int32_t* jobId, int32_t* paramSetId);
int32_t DbFCreateJobNameForACode(int32_t codeId, const char* name, const char* description, int32_t status,
                                 int32_t* jobId, int32_t* paramSetId);
// A job without a code is found with a code id of 0 or less; jobId may be null.
int32_t DbGetIdGivenJobNameCode(int32_t codeId, const char* name, int32_t* jobId);

int32_t DbFGetAnalysisStepId(int32_t codeId, const char* name, int32_t* stepId);
int32_t DbFCreateAnalysisStep(const char* name, const char* description, int32_t codeId, int32_t* stepId,
                              int32_t* paramSetId);

// The load case at position (from 1) of the job's list.
int32_t DbFGetLoadCaseForACode(int32_t codeId, const char* jobName, int32_t position, int32_t* loadCaseId);
