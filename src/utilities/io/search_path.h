#pragma once
#include <cstdint>

// The process-wide search path: an ordered list of unique directories in
// which files are found (index 0 of a walk is the current directory).

// 0 ensure (the first use builds the list), 1 clear, 2 rebuild from
// K7_INITIAL_PATH, the home directory and K7_HOME, 3 release.
void fileinitpath(int32_t mode);
// Inserts at position (clamped), moving an equal entry; 0, 4445 for an empty
// name, 4444 when the list cannot take it.
int32_t fileaddpath(int32_t position, const char* directory);
// Removes every equal entry; 0, or -1 when none was found.
int32_t filedeletepath(const char* directory);
// Entry index (0 the current directory, as an empty text) into buffer;
// returns the next index, -1 past the end.
int32_t filegetnextpath(int32_t index, int32_t length, char* buffer);
// The index-th non-empty directory of the system PATH, empty past the end.
void filegetsystempath(int32_t index, int32_t length, char* buffer);
