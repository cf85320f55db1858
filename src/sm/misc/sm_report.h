#pragma once
#include <cstdint>
#include <string>

// Reports of the interpreter, its output routines and its small string
// helpers. A report is (severity, code): severity 1 compile warning, 2 to 99
// compile errors, 101 run-time warning, 102 to 199 run-time errors, 201 other
// warning, 202 and above other errors.

constexpr int32_t SmErrorTextBytes = 151; // 150 characters and a terminator

extern "C" {

void smerrorreport(int32_t severity, int32_t code);
void smerrorvoid(int32_t severity, int32_t code);
void smerrortoken(int32_t severity, int32_t code);
void smerrorname(int32_t severity, int32_t code, const char* name);
void smerrortext(int32_t severity, int32_t code, const char* text);
void smerrorstring(int32_t severity, int32_t code, int32_t status, const char* text);
void smerrorint(int32_t severity, int32_t code, int32_t value);
void smerrorint2(int32_t severity, int32_t code, int32_t a, int32_t b);

// "(KCL) " and the code's text into buffer (SmErrorTextBytes).
void smgtxterror(int32_t code, char* buffer);
// Wording of an input/output error number; buffer of at least 40 bytes.
void smioerrorcode(int32_t code, int32_t status, char* buffer);
// Mode bit 1: straight to standard output; otherwise through the report lines.
void smcalltraceback(int32_t mode);
void smcalltracebackshow(void);
void smabortend(void);

void smerrorprint(const char* text);
void smerrorprintcont(const char* text);
void smerroroutput(const char* text);
void smerrorcontinue(const char* text);
void smprintmessage(const char* text);
void smuicommandsend(const char* text);
void smflushoutput(void);
void smecholine(const char* text);
void smechoinput(const char* text);
int32_t smqueryinput(int32_t kind, char* buffer);
void smtraceoutput(const char* text);

int32_t stringcmpnocase(const char* a, const char* b);
int32_t stringncmpnocase(const char* a, const char* b, int32_t n);
void stringlower(char* out, const char* in);
void stringnlower(char* out, const char* in, int32_t n);
void stringupper(char* out, const char* in);
void stringnupper(char* out, const char* in, int32_t n);
// Token number index of text split at delimiter (null text: go on with the
// last one); 1 when it exists, else 0 with an empty copy.
int32_t stringtok(const char* text, char delimiter, int32_t index, int32_t collapse, int32_t size, char* out);

// The lexer's next token (the reporter drops the rest of a line with it).
void smtokenget(void);
}

// The text in upper case (an empty text for null).
std::string smuppercase(const char* text);

// Runs an entry's body with nothing thrown past the entry: memory that runs
// out is the interpreter's out-of-memory error (7000065), anything else an
// error too; the entry then gives failure.
template <typename Result, typename Body>
Result smguardedentry(Result failure, Body body) noexcept
{
    try {
        return body();
    } catch (...) {
    }
    try {
        smerrorvoid(6, 7000065);
    } catch (...) {
    }
    return failure;
}
