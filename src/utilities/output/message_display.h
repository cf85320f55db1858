#pragma once
#include <cstdint>

// Message display: a status code with its arguments becomes a header line
// and a formatted text, with "PRODUCT_NAME" and "COMPANY_NAME" replaced,
// shown through the prompt callback, the command language's message
// function or the message hook (see msgformgo). Results are the display's
// answer: 2 for a message that was only shown.

constexpr int32_t kMsgNullString = 16000301;

// Terminated texts: every one of the count strings must be present, else
// kMsgNullString and nothing is shown. 2 when the strings cannot be packed.
int32_t msgtoformc(int32_t code, int32_t type, int32_t applicationBase, const int32_t* ints, const float* reals,
                   int32_t count, const char* const* strings);

// Strings as one block of blank-padded fields of fieldWidth characters.
// -1 when there was no memory for the text.
int32_t msgtoformfc(int32_t code, int32_t type, int32_t applicationBase, const int32_t* ints, const float* reals,
                    const char* strings, int32_t fieldWidth);

// By-reference routines (every argument by address).
extern "C" {

int32_t msgtoformfc_ref(const int32_t* code, const int32_t* type, const int32_t* applicationBase,
                        const int32_t* ints, const float* reals, const char* strings, const int32_t* fieldWidth);

// A failed call in by-reference code: the status text (type 4) when
// *showStatus is set, then, outside production code, the status with the
// failed routine's name and the calling routine's name (type 1). Names are
// blank-padded with their lengths. Status 13000095 shows nothing.
void UTL_REPORT_CALL_ERROR(const int32_t* showStatus, const char* failedName, const int32_t* failedLength,
                           const char* callerName, const int32_t* callerLength, const int32_t* status,
                           const int32_t* ints);

} // extern "C"

// Code under the element library, its own text as the string argument.
int32_t msgshapefunctionerror(int32_t type, int32_t code);

// A non-zero code is shown under the file utilities with the code as its
// integer argument; 1 then, else 0.
int32_t utlfileerror(int32_t code, int32_t type);

// Packs count texts into one block (application 19) of equal-width fields,
// blank-padded; a null text counts as empty. The block is null for count 0.
// False when there is no memory. Free with msgfreestrings.
bool msgpackstrings(int32_t count, const char* const* strings, char** block, int32_t* fieldWidth);
void msgfreestrings(char* block);

// The text with "PRODUCT_NAME" and "COMPANY_NAME" replaced. *buffer holds
// *size bytes (application 19) and is replaced by a larger one when the
// replaced text needs it. False when that larger buffer had no room (the
// text then stays as it was).
bool msgsubstituteproduct(char** buffer, int32_t* size);
