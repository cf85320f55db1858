#pragma once
#include <cstdint>

// At most ten open binary files read and written in fixed-length records
// addressed by record number (from 0). Lengths count 4-byte words.
//
// Mode letters (either case): R read, W write, O an existing file, N a new
// file (created or emptied); X the file must exist already as a plain file
// of this user with no access for others, opened without following a link
// and emptied (with N) only after that check; at close, D deletes the file.
// Slots are numbered 0 to 9.

// Opens the located file in the lowest free slot. size is the file's length in
// bytes for an existing file, else 0. A record length of 0 words or less
// means 8192 bytes. 0; 8100002 bad mode letters; 8100004 no free slot;
// 8100005 the open failed (recorded as the last error).
int32_t dafileopen(const char* name, const char* mode, int32_t recordWords, int32_t* slot, int32_t* size);
// 0 when at least one byte was read, -1 at the end of the file, 8100003 slot
// not open, 8100006 read failed. A word count of 0 reads nothing.
int32_t dafileread(int32_t slot, int32_t record, int32_t words, void* buffer, int32_t* bytesRead);
// 0; 8100003 slot not open; 8100001 disk full; 8100007 write failed.
int32_t dafilewrite(int32_t slot, int32_t record, int32_t words, const void* data);
// 0; 8100003 slot not open; 8100008 close failed (the slot is free all the
// same). With D the file is deleted after closing.
int32_t dafileclose(int32_t slot, const char* mode);

// Closes every open slot without deleting anything (for tests).
void dafileresetslots();
