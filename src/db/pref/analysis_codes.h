#pragma once
// Analysis codes and analysis types: ids by name, the default type of a
// code, and the defaults of the control row. Names are texts of up to 32
// characters; out names need 33 bytes. Out arguments may be null where the
// callers may leave them out.
#include <cstdint>

inline constexpr int32_t kDbNoDefault = 13000089;
inline constexpr int32_t kDbNoSuchAnalysisCode = 13000090;
inline constexpr int32_t kDbNoSuchAnalysisType = 13000091;  // also: the code has no default type

int32_t DbFGetAnalysisCodeId(const char* codeName, int32_t* codeId);
int32_t DbFGetAnalysisTypeId(const char* typeName, int32_t* typeId);
int32_t DbFSetAnalysisTypeForACode(const char* codeName, const char* typeName);
int32_t DbFGetAnalysisTypeForACode(const char* codeName, char* typeName);
int32_t DbFGetDefaultAnalysisCode(char* codeName);
int32_t DbFGetDefaultAnalysisCodeId(int32_t* codeId);
int32_t DbFGetDefaultAnalysisType(char* typeName);
