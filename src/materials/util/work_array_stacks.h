#pragma once
// Two process-wide stacks of numbered scratch arrays: word arrays in the
// word pool (zero-filled, up to 5000) and arrays of fixed-length texts in
// the character pool (blank-filled, up to 50). A push hands back the new
// array's number and pool index; a release frees one array by number, or
// every array from a number upward (0: everything). Status 0 or 1; failures
// are shown as messages of the work-array stacks.
#include <cstdint>

inline constexpr int32_t kWorkArrayStackDepth = 5000;
inline constexpr int32_t kCharArrayStackDepth = 50;
inline constexpr int32_t kMsgWorkArrayNoMemory = 2001070;
inline constexpr int32_t kMsgCharArrayNoMemory = 2001071;
inline constexpr int32_t kMsgWorkArrayStack = 2001080;
inline constexpr int32_t kMsgCharArrayStack = 2001081;

extern "C" {

// size > 0: push size words; size < 0: release number; size = 0: release
// every array numbered max(number, 1) or more.
int32_t WORK_ARRAY_STACK(const int32_t* size, int32_t* number, int64_t* index);
// The same with count texts of elementLength characters for a push.
int32_t CHAR_ARRAY_STACK(const int32_t* count, const int32_t* elementLength, int32_t* number, int64_t* index);

// 1-based position of the first value among count integers; 0 when absent.
int32_t utlfindint(const int32_t* value, const int32_t* array, const int32_t* count);
// A character-pool array; status 1 with index 0 when the pool gives none.
int32_t utlallocwords(const int32_t* elementLength, const int32_t* count, const int32_t* fill, int64_t* index);
// Frees a non-zero index and sets it to 0.
void utlfreewords(const int32_t* elementLength, int64_t* index);

} // extern "C"

// Arrays on the stacks now (for tests and assertions).
int32_t workArrayStackDepth();
int32_t charArrayStackDepth();
