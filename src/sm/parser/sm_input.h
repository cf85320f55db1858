#pragma once
#include "sm/sm_types.h"

// The compiler's source input: a stack of input levels (pushed text lines,
// source files, lines from the host) read one line at a time, and the lexer
// that cuts the current line into the one current token.

// Input level flags.
constexpr int32_t SmLevelBoundary = 1;     // its end ends the caller's parse loop
constexpr int32_t SmLevelInFunction = 2;   // pushed while a function body was compiled
constexpr int32_t SmLevelOneLine = 4;      // a continuation ends at its end, reading nothing below
constexpr int32_t SmMaxInputLevel = SmInputLevels - 1;

// File kinds.
enum SmFileKind : int32_t { SmFileSource = 1, SmFileObject = 2, SmFileLibrary = 3, SmFileTemporary = 4 };
constexpr int32_t SmFileSpecBytes = 300;

// Two-character operator codes of a type-1 token.
enum SmOperatorCode : int32_t {
    SmOpEqual = 0,
    SmOpNotEqual = 1,
    SmOpLessEqual = 2,
    SmOpGreaterEqual = 3,
    SmOpConcat = 4,
    SmOpOr = 5,
    SmOpAnd = 6,
    SmOpPower = 7,
    SmOpPlusEqual = 8,
    SmOpMinusEqual = 9,
};

constexpr int32_t SmNoKeyword = 999;

// Keyword codes of a type-0 token.
enum SmKeywordCode : int32_t {
    SmKwBreak = 1,
    SmKwBy = 2,
    SmKwCase = 3,
    SmKwClass = 4,
    SmKwClasswide = 5,
    SmKwContinue = 6,
    SmKwDefault = 7,
    SmKwDump = 8,
    SmKwElseIf = 9,
    SmKwElse = 10,
    SmKwEndClass = 11,
    SmKwEndFor = 12,
    SmKwEndFunction = 13,
    SmKwEndIf = 14,
    SmKwEndList = 15,
    SmKwEndSwitch = 16,
    SmKwEndWhile = 17,
    SmKwFalse = 18,
    SmKwFor = 19,
    SmKwFunction = 20,
    SmKwGlobal = 21,
    SmKwIf = 22,
    SmKwInformative = 23,
    SmKwInteger = 24,
    SmKwList = 25,
    SmKwLocal = 26,
    SmKwLogical = 27,
    SmKwOn = 28,
    SmKwReadonly = 29,
    SmKwReal = 30,
    SmKwRepeat = 31,
    SmKwReturn = 32,
    SmKwStatic = 33,
    SmKwString = 34,
    SmKwSwitch = 35,
    SmKwThen = 36,
    SmKwTo = 37,
    SmKwTrue = 38,
    SmKwUntil = 39,
    SmKwVirtual = 40,
    SmKwWhile = 41,
    SmKwWidgetNull = 42,
    SmKwWidget = 43,
};

extern "C" {

// 0 with a new current line, -1 at end of input for the waiting reader.
int32_t smgetnextline(void);
// Reads one line of any length into the current level's buffer: 0, or -1.
int32_t smgetnextlineread(void);
// Pushes one text line as a new level: 0, or the reported code.
int32_t smgetnextlinepush(int32_t length, const char* text);
// Pops a pushed line's level once the line is used up.
void smgetnextlinepop(void);
// 0 line read, -1 end of input, -2 buffer too small (host levels).
int32_t SmIoGetLine(int32_t size, char* buffer);
// Opens the current level's file along the search path: 0, 2 (not found),
// 17 (exists), 9 (other search failure) or the system error number.
int32_t smioopeninp(void);
void smioclosefile(void);

// Appends the kind's extension (kinds 1 to 4) to the name held in size bytes.
void smiosetext(char* name, int32_t size, int32_t kind);
// Finds or names a file of the kind: status, the full name in out (300 bytes).
int32_t smiogetspec(const char* name, int32_t mode, int32_t replaceExtension, int32_t kind, char* out);
// 1 when the file became the current input, else 0.
int32_t sminputfile(const char* name, int32_t noError);
// Closes the file level sminputfile just opened, before any line of it is read.
void sminputfileundo(void);

// The lexer.
void smtokenget(void);
void smtokendirective(void);
// The position behind the keyword at text, or text itself when *code is 999.
char* smtokenkwd(char* text, int32_t* code);
// A token buffer of at least n characters: 1, or 0 after reporting 7000065.
int32_t smtokenalloc(int32_t n);
// 1 when the current line was a directive or preprocessor line and is handled.
int32_t smprsspecials(void);
void smprsdirective(void);
void smprspreproc(void);
// Reports 7000010 naming the expected end when the token ends another block: 1, else 0.
int32_t smendtoken(const char* expected);

// The directive handlers (the words after the directive's name).
void smdirclear(void);
void smdirsize(void);
void smdiroptions(void);
void smdirtrace(void);
void smdirdebug(void);
void smdiridebug(void);
void smdirlibrary(void);
void smdirpath(void);
void smdirinput(void);
void smdircompile(void);
}

// Frees the line and token buffers and closes the files (state reset).
void smlexfreeall();
