#pragma once
#include <cstdint>

// Byte-addressable streams over direct-access files of 4096-byte blocks,
// behind a 160-byte file header, through one cache of 40 blocks shared by
// every stream. Words are stored as in memory (little-endian). A position is
// a byte offset into the data: 0 is the first byte after the header.
//
// Streams are numbered 0 to 19. Statuses: 0; 8101001 the file does not carry
// the magic 1003 (it is closed again, untouched); 8101002 a negative
// position or one beyond the words a stream can address; 8101003 the stream is closed
// (or not open for writing); 8101004 all 20 streams are open; anything else
// comes from the direct-access files.

constexpr int32_t StmStreamCount = 20;
constexpr int32_t StmCacheSlots = 40;
constexpr int32_t StmBlockWords = 1024;
constexpr int32_t StmBlockBytes = 4096;
constexpr int32_t StmHeaderBytes = 160;
constexpr int32_t StmMagic = 1003;
constexpr int32_t StmOldMagic = 1002;

// The first 160 bytes of every stream file.
struct StmFileHeader {
    int32_t magic;
    int32_t type;
    int32_t dataLength;    // highest data position a word write reached
    int32_t lastWord;      // last word of the last block the stream created; -1 new
    int32_t reserved[3];
    int32_t user[5];
    char created[16];      // YYYYMMDDhhmmss, NUL
    char modified[16];
    char title[80];
};
static_assert(sizeof(StmFileHeader) == StmHeaderBytes, "the stream header is 160 bytes on file");

// Mode letters: R read, W write, N a new file (created or emptied), O an
// existing file, P look along the search path; the rest go to dafileopen.
int32_t stmopen(const char* name, const char* mode, int32_t* stream);
// Writes the header and dirty blocks back and closes; a "D" in the
// disposition deletes the file.
int32_t stmclose(int32_t stream, const char* disposition);
int32_t stmflush(int32_t stream);
int32_t stmread(int32_t stream, int32_t words, void* buffer);
int32_t stmwrite(int32_t stream, int32_t words, const void* buffer);
int32_t stmreadtext(int32_t stream, int32_t bytes, void* buffer);
int32_t stmwritetext(int32_t stream, int32_t bytes, const void* text);
int32_t stmsetpos(int32_t stream, int32_t position);
int32_t stmtell(int32_t stream, int32_t* position);
int32_t stmskip(int32_t stream, int32_t bytes);
int32_t stmskipwords(int32_t stream, int32_t words);
// The title is copied with at most 80 characters; user may be null (zeros).
int32_t stmsetheader(int32_t stream, int32_t type, const char* title, const int32_t* user);
// Any out argument may be null. The title (80 bytes) comes back with at most
// 79 characters, each stamp (16 bytes) with at most 15.
int32_t stmgetheader(int32_t stream, int32_t* type, char* title, char* created, char* modified, int32_t* user);
// Word-aligned texts: every text ends at a word boundary.
int32_t stmsettextalign(int32_t stream, int32_t flag);
// Makes block number block of the stream resident in a cache slot.
int32_t stmblockget(int32_t stream, int32_t block, int32_t* slot);
// The data length in the header copy, and the length the file had when it
// was opened (0 for a new file), both as data positions.
int32_t stmlength(int32_t stream, int32_t* dataLength, int32_t* fileLength);

// Closes every open stream without writing anything back and empties the
// cache (tests).
void stmresetall();
