#pragma once
// The frustrum's start, stop, memory and file callbacks: file names made
// from the kernel's keys, numbered streams, the header of transmit-type
// files and the rollback file. Every callback takes its arguments by
// address and ends with the failure code.
#include <cstdint>
#include <string>

extern "C" {
void FrustrumStart(int* ifail);
void FrustrumAbort(int* ifail);
void FrustrumStop(int* ifail);
void FrustrumMemAlloc(int* nbytes, char** pointer, int* ifail);
void FrustrumMemFree(int* nbytes, char** pointer, int* ifail);
void FrustrumOpenRead(int* kind, int* format, const char* name, int* namelen, int* skipheader,
                      int* strid, int* ifail);
void FrustrumOpenWrite(int* kind, int* format, const char* name, int* namelen,
                       const char* headerdata, int* headerlen, int* strid, int* ifail);
void FrustrumOpenRollback(int* kind, int* minsize, int* maxsize, int* actualsize, int* strid,
                          int* ifail);
void FrustrumClose(int* kind, int* strid, int* action, int* ifail);
void FrustrumRead(int* kind, int* strid, int* nmax, char* buffer, int* nactual, int* ifail);
void FrustrumWrite(int* kind, int* strid, int* n, const char* buffer, int* ifail);
void FrustrumSeek(int* kind, int* strid, int* position, int* ifail);
void FrustrumTell(int* kind, int* strid, int* position, int* ifail);

// Fills the 27-slot table and registers it with the kernel.
void EdsPsRegisterFrustrum();
}

// The kinds of files the kernel opens and the formats.
enum : int {
    kFruRollback = 1, kFruSnapshot = 2, kFruJournal = 3, kFruTransmit = 4, kFruUnknown = 5,
    kFruSchema = 6, kFruPartition = 8, kFruDeltas = 9, kFruDebugReport = 10,
};
enum : int { kFruBinary = 1, kFruText = 2 };

// Failure codes of the callbacks.
enum : int {
    kFruBadName = 1, kFruCannotRead = 2, kFruCannotWrite = 3, kFruEndOfFile = 4,
    kFruNoStream = 10, kFruWriteFailed = 12, kFruReadError = 13, kFruCloseFailed = 14,
    kFruNoMemory = 15, kFruFailed = 99,
};

const char* FrustrumFileKindName(int kind);
const char* FrustrumFileExtension(int kind, int shortNames);
// 1 when the volume of the file's directory (the current one for a bare
// name) keeps names of at most 12 characters.
int FrustrumShortNameVolume(const char* name);
// 0, or 1 for a name of 256 characters or more, beginning with a blank or
// holding a character that is not printable.
void FrustrumCheckFileName(const char* name, int* ifail);
// The file name of a key: the base name folded to upper case on short-name
// volumes and lower case otherwise, then the extension and format suffix.
int frustrumFileName(int kind, int format, const std::string& key, bool writing,
                     bool shortNames, std::string& file);

// The fixed header lines: 1, 2 and the last.
const std::string& frustrumHeaderLine(int which);
// For tests: the number of streams open and the start nesting count.
int frustrumOpenStreams();
int frustrumStarts();
