#pragma once
#include "sm/sm_types.h"

// Finding called functions in libraries and object files, the search-list
// and search-path commands, and the trace words of the directives.

extern "C" {

// 1 built-in, 2 in the function table, 3 in a library or object file (mode 2
// also scans them as the full search does), 0 unknown.
int32_t smfuncwhere(const char* name, int32_t mode);
// The search-path command ("", "none", "remove", "add") over the directories of text.
void smsetpath(const char* command, const char* text);
// The search-list command ("", "add", "create", "delete", "keepopen", "list",
// "merge", "none", "rehash", "remove", "sort") over the names of text.
void smsetlibrary(const char* command, const char* text);
// Describes the trace word as it stands into description (64 bytes), then
// applies the words of text: 1 when every word was known.
int32_t smtraceset(const char* text, char* description);
}
