#pragma once
// Expression fields and general function fields: texts evaluated through
// the command language at each point, with variable references ('X, 'Y,
// ...) replaced by the point's values and parameter names by their current
// values; and the evaluation context that command-language functions read.
#include <cstdint>
#include <string>

inline constexpr int32_t kFldExprNoVariable = 30001403;
inline constexpr int32_t kFldExprFailed = 30001404;
inline constexpr int32_t kFldGeneralBadTerm = 30001046;
inline constexpr int32_t kFldGeneralNoMemory = 30001401;
inline constexpr int32_t kFldStopped = 8107002;
// An expression text of an expression field and its terminator.
inline constexpr int32_t kFldExprTextBytes = 257;
// The longest text built for one evaluation of an expression field.
inline constexpr int32_t kFldExprBuiltMax = 2047;

inline constexpr int32_t kFldVarCount = 23;
// Room for the split names of the expression-variable table.
inline constexpr int32_t kFldVarNameBuffer = 64;

// Owned by the command language: evaluates a text to a real; 7000009 when
// the value is not a number.
extern "C" int32_t smsysevalreal(const char* text, float* value);

// Fills the 23 names (split into buffer, kFldVarNameBuffer bytes) and ids.
void FldVarNameTable(char* buffer, const char** names, int32_t* ids);
int32_t FldExprGetValue(const char* text, float* value);
// Parameter names in text replaced by their current values; out (of
// kFldExprTextBytes bytes) keeps the first 256 characters.
int32_t FldExprSubstituteParams(const char* text, char* out);
// The same with the whole substituted text.
int32_t FldExprSubstituteParamsText(const char* text, std::string& out);

// A general function field at n points: one result per point.
int32_t GenFldEval(int32_t fieldId, int32_t nvar, const int32_t* varIds, int32_t n, int32_t stride,
                   const float* points, float* results);

// What command-language functions may read while a field is evaluated.
struct FldEvalContext {
    int32_t pointIndex = 0;  // from 0
    int32_t fieldId = 0;     // 0 outside a mesh-entity evaluation
    int32_t entityCount = 0;
    int32_t targetKind = 0;
    const int32_t* entityIds = nullptr;
    const int32_t* faces = nullptr;
    const int32_t* edges = nullptr;
    const int32_t* nodes = nullptr;
};
void FldEvalSetContext(int32_t fieldId, int32_t entityCount, int32_t targetKind, const int32_t* entityIds,
                       const int32_t* faces, const int32_t* edges, const int32_t* nodes);
void FldEvalClearContext();
void FldEvalSetPointIndex(int32_t index);
const FldEvalContext& FldEvalGetContext();

extern "C" {

// Texts are terminated and come with their lengths (0: no text); points are
// stride words each; results ncomp words per point.
int32_t FLD_EXPR_EVAL_POINTS(const int32_t* varIds, const int32_t* coordIdx, const int32_t* len1, const char* text1,
                             const int32_t* len2, const char* text2, const int32_t* len3, const char* text3,
                             const float* points, const int32_t* n, const int32_t* ncomp, const int32_t* stride,
                             float* results);
// noData: written for a component without text.
int32_t FLD_EXPR_EVAL_ONE(const int32_t* varIds, const int32_t* coordIdx, const int32_t* len1, const char* text1,
                          const int32_t* len2, const char* text2, const int32_t* len3, const char* text3,
                          const float* point, const int32_t* ncomp, const int32_t* stride, const float* noData,
                          float* results);

} // extern "C"
