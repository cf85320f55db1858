#pragma once
#include <cstdint>

// Finding files by name. Mode letters (any order, either case):
//   O an existing file is wanted      N the file may be new
//   E an existing path must be a plain file
//   V versioned names name.NN (the highest existing is the current one)
//   P with O: try the current directory and the search path
//   Z with O: try the system PATH first
//   R with O: a name without "." is also tried with ".cmd", then ".exe"

// Directory, name and extension joined and checked against the letters;
// the path (home-expanded, with its version) goes to out.
int32_t filebuildfname(const char* directory, const char* name, const char* extension, const char* letters,
                       int32_t length, char* out);
// 0 with the found path in out; else a status, recorded with the name as
// the last error.
int32_t filelocate(const char* name, const char* letters, int32_t length, char* out);
