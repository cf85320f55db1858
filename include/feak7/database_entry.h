#pragma once
// Plain C entries of the library for callers that link only the library and
// its exported headers.

#ifdef __cplusplus
extern "C" {
#endif

// Writes a new, empty model database at path from the template description.
// 0 on success, else the status, whose message has been shown; an existing
// file is never written over and a failure leaves no file behind.
int K7CreateDatabase(const char* path);

#ifdef __cplusplus
}
#endif
