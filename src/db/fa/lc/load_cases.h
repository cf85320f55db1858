#pragma once
// Load cases: creation with their LBC assignments, lookup by name, the
// active load case of the control row, counting and the name scan. Names
// hold up to 80 characters (out buffers 81 bytes), descriptions up to 256
// (257 bytes).
#include <cstdint>

inline constexpr int32_t kDbLoadCaseExists = 13000075;
inline constexpr int32_t kDbLoadCaseCombines = 3001308;  // LBCs go to the cases it combines
inline constexpr int32_t kDbNoMoreNames = 13000117;

// Type 0 may name a dynamic load case (ignored for other types or when empty).
int32_t DbCreateLoadCase(const char* name, int32_t type, const char* description, int32_t lbcCount,
                         const int32_t* lbcIds, const char* dynamicName, float mapVariable, const int32_t* priorities,
                         int32_t* id);
int32_t DbFCreateLoadCase(const char* name, int32_t type, const char* description, int32_t lbcCount,
                          const int32_t* lbcIds, const char* dynamicName, double mapVariable,
                          const int32_t* priorities, int32_t* id);
int32_t DbAddLbcToLoadCase(int32_t loadCaseId, int32_t lbcId, int32_t priority);

int32_t DbGetLoadCaseId(const char* name, int32_t* id);  // id may be null
int32_t DbFGetLoadCaseIdFromName(const char* name, int32_t* id);
int32_t DbFGetActiveLoadCase(char* name);
int32_t DbFSetActiveLoadCase(const char* name);
int32_t DbFModifyLoadCase(int32_t loadCaseId, const char* description);

int32_t DbGetMaxLoadCaseId(int32_t* maxId);
int32_t DbCountLoadCases(int32_t* count);
// One name scan at a time; a new start replaces the running one.
int32_t DbFInitLoadCaseNames();
int32_t DbFGetNextLoadCaseName(char* name);

extern "C" {
// Finds the load case at the given position of the job of that analysis code,
// else the load case of that name (case-blind for code 1), else creates it.
// Texts are blank-padded with their lengths; the name may be rewritten with
// the stored spelling.
int32_t DB_GET_OR_CREATE_LOAD_CASE(const char* codeName, const int32_t* codeNameLength, const char* jobName,
                                   const int32_t* jobNameLength, const int32_t* position, char* loadCaseName,
                                   const int32_t* loadCaseNameLength, const int32_t* type, const char* description,
                                   const int32_t* descriptionLength, int32_t* id);
}
