/*
 * Builds the header and text of a status message and passes them to msgformgo for display.
 * Terminated strings are first packed by msgpackstrings into equal-width fields, the form
 * msgtoformfc and the template expansion take. msgtoformfc then expands the template, enlarges its
 * buffer if needed, substitutes the product and company names and frees the text once the answer
 * is known. The remaining routines report particular kinds of error by choosing codes, bases and
 * arguments for msgtoformc.
 */
#include "utilities/output/message_display.h"

#include "utilities/memory/tracked_alloc.h"
#include "utilities/message/message_text.h"
#include "utilities/message/template_format.h"
#include "utilities/output/message_prompt.h"
#include "utilities/product/product_identity.h"
#include "utilities/product/product_table.h"
#include "utilities/strings/padded_text.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

constexpr int32_t kHeapApplication = 19;
constexpr int32_t kHeaderSize = 100;
constexpr int32_t kFirstTextSize = 400;
constexpr int32_t kStatusTextSize = 256;
// Bases have the form code / 1000000 x 1000000, so 16000201 belongs under 16000000. They go to
// msggetheader with the code.
constexpr int32_t kRunTimeBase = 16000000;
constexpr int32_t kElementLibraryBase = 4000000;
constexpr int32_t kFileUtilitiesBase = 8000000;
constexpr int32_t kNotReported = 13000095;

char* allocText(int32_t size)
{
    return static_cast<char*>(MemAlloc(kHeapApplication, static_cast<uint64_t>(size), __FILE__, __LINE__));
}

void freeText(char* p)
{
    if (p)
        MemFree(kHeapApplication, p, __FILE__, __LINE__);
}

bool contains(const char* text, const char* name)
{
    const size_t n = std::strlen(name);
    // The comparison ends at the text's terminator, so a tail shorter than the name is not read
    // past. Case is ignored, as in msgsubstitute.
    for (const char* p = text; *p; ++p)
        if (strncasecmp(p, name, n) == 0)
            return true;
    return false;
}

// Replaces one name in *buffer, growing it when the result does not fit.
bool substituteOne(char** buffer, int32_t* size, const char* name, const char* replacement)
{
    int32_t needed = 0;
    // With no output buffer this call only measures the result.
    msgsubstitute(*buffer, name, replacement, 0, nullptr, &needed);
    // Strictly less, because needed leaves out the terminator. Replacing in place works since
    // msgsubstitute builds the result in a buffer of its own.
    if (needed < *size) {
        msgsubstitute(*buffer, name, replacement, *size, *buffer, &needed);
        return true;
    }
    // Must exceed needed, or msgsubstitute would copy the text unchanged.
    const int32_t grown = needed + 2;
    char* larger = allocText(grown);
    if (!larger)
        return false;
    msgsubstitute(*buffer, name, replacement, grown, larger, &needed);
    // The old buffer is the source of the copy, so it is freed only now; after a failed allocation
    // it stays valid and unchanged.
    freeText(*buffer);
    *buffer = larger;
    *size = grown;
    return true;
}

// A blank-padded name of the given length as a terminated text.
void paddedName(const char* name, const int32_t* length, char* out, int32_t capacity)
{
    // A null name or length gives an empty text; a longer name is cut to leave room for the
    // terminator.
    int32_t n = name && length ? std::clamp(*length, 0, capacity - 1) : 0;
    utlFStrToCStr(n, n, name ? name : "", out);
}

} // namespace

bool msgpackstrings(int32_t count, const char* const* strings, char** block, int32_t* fieldWidth)
{
    *block = nullptr;
    *fieldWidth = 1;
    if (count <= 0 || !strings)
        return true;
    // At least 1, so that a list of empty strings still gets a block. A null block would make %A%
    // print "NO_DATA" instead of an empty field.
    size_t width = 1;
    for (int32_t i = 0; i < count; ++i)
        if (strings[i])
            width = std::max(width, std::strlen(strings[i]));
    char* b = allocText(static_cast<int32_t>(width * static_cast<size_t>(count)));
    if (!b)
        return false;
    // "ab" and "abcde" become "ab   abcde" with width 5. The fields have no terminators; readers
    // rely on the width.
    std::memset(b, ' ', width * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        if (strings[i])
            std::memcpy(b + width * static_cast<size_t>(i), strings[i], std::strlen(strings[i]));
    *block = b;
    *fieldWidth = static_cast<int32_t>(width);
    return true;
}

void msgfreestrings(char* block)
{
    freeText(block);
}

bool msgsubstituteproduct(char** buffer, int32_t* size)
{
    // The title and company are only looked up when a text asks for them:
    // the first look-up completes the product table for the process.
    bool ok = true;
    if (contains(*buffer, "PRODUCT_NAME"))
        ok = substituteOne(buffer, size, "PRODUCT_NAME", DbGetProductTitle());
    // The substitution stands before "&& ok" so that it runs even when the product name found no
    // memory.
    if (contains(*buffer, "COMPANY_NAME"))
        ok = substituteOne(buffer, size, "COMPANY_NAME", utlgetcompanyname()) && ok;
    return ok;
}

int32_t msgtoformc(int32_t code, int32_t type, int32_t applicationBase, const int32_t* ints, const float* reals,
                   int32_t count, const char* const* strings)
{
    // Every string is checked before anything is built, so a bad list shows no partial message.
    if (count > 0 && !strings)
        return kMsgNullString;
    for (int32_t i = 0; i < count; ++i)
        if (!strings[i])
            return kMsgNullString;
    char* block = nullptr;
    int32_t width = 0;
    if (!msgpackstrings(count, strings, &block, &width))
        return kAnswerShown;
    int32_t answer = msgtoformfc(code, type, applicationBase, ints, reals, block, width);
    msgfreestrings(block);
    return answer;
}

int32_t msgtoformfc(int32_t code, int32_t type, int32_t applicationBase, const int32_t* ints, const float* reals,
                    const char* strings, int32_t fieldWidth)
{
    char header[kHeaderSize];
    msggetheader(code, type, applicationBase, kHeaderSize, header);

    int32_t size = kFirstTextSize;
    char* text = allocText(size);
    if (!text)
        return -1;
    // The first pass doubles as a measurement: a result of size or more means the text and its
    // terminator did not fit.
    int32_t n = msgfmtstringfc(code, ints, reals, strings, fieldWidth, size, text);
    if (n >= size) {
        freeText(text);
        // 400 gives 600 and 599 also gives 600, always more than n. The second pass expands the
        // whole template again.
        size = ((n + 200) / 200) * 200;
        text = allocText(size);
        if (!text)
            return -1;
        n = msgfmtstringfc(code, ints, reals, strings, fieldWidth, size, text);
    }
    // Nothing came out of the expansion, so the message's unexpanded text is fetched instead.
    if (n <= 0)
        msggetstringf(code, size, text);
    msgfixnull(size, text);
    // May replace the buffer, hence the addresses. If it fails, the message is shown with the bare
    // words.
    msgsubstituteproduct(&text, &size);

    int32_t answer = msgformgo(code, type, header, text);
    freeText(text);
    return answer;
}

extern "C" {

int32_t msgtoformfc_ref(const int32_t* code, const int32_t* type, const int32_t* applicationBase,
                        const int32_t* ints, const float* reals, const char* strings, const int32_t* fieldWidth)
{
    // The scalar arguments must have valid addresses; the three arrays may be null and then print
    // "NO_DATA".
    return msgtoformfc(*code, *type, *applicationBase, ints, reals, strings, *fieldWidth);
}

void UTL_REPORT_CALL_ERROR(const int32_t* showStatus, const char* failedName, const int32_t* failedLength,
                           const char* callerName, const int32_t* callerLength, const int32_t* status,
                           const int32_t* ints)
{
    const int32_t code = status ? *status : 0;
    if (code == kNotReported)
        return;
    const float one[] = {1.0f};
    if (showStatus && *showStatus != 0) {
        // One byte more than the length given to msggetstringf, for the terminator.
        char statusText[kStatusTextSize + 1];
        if (msggetstringf(code, kStatusTextSize, statusText) > 0) {
            msgfixnull(kStatusTextSize + 1, statusText);
            const char* strings[] = {statusText};
            // The caller's integers go with the status text; the messages below use their own.
            msgtoformc(16000201, 4, kRunTimeBase, ints, one, 1, strings);
        }
    }
    if (DbIsProductionCode() == 0) {
        char failed[kStatusTextSize];
        char caller[kStatusTextSize];
        paddedName(failedName, failedLength, failed, kStatusTextSize);
        paddedName(callerName, callerLength, caller, kStatusTextSize);
        // The message naming the failed routine gets the status as its integer, the one naming the
        // caller gets 0.
        const int32_t statusArg[] = {code};
        const int32_t zero[] = {0};
        const char* failedStrings[] = {failed};
        const char* callerStrings[] = {caller};
        msgtoformc(16000001, 1, kRunTimeBase, statusArg, one, 1, failedStrings);
        msgtoformc(16000002, 1, kRunTimeBase, zero, one, 1, callerStrings);
    }
}

} // extern "C"

int32_t msgshapefunctionerror(int32_t type, int32_t code)
{
    // msggetcstring writes up to 80 characters and a terminator.
    char text[81];
    msggetcstring(code, text);
    const char* strings[] = {text};
    return msgtoformc(code, type, kElementLibraryBase, nullptr, nullptr, 1, strings);
}

int32_t utlfileerror(int32_t code, int32_t type)
{
    if (code == 0)
        return 0;
    const int32_t ints[] = {code};
    // With count 0 the null string list is accepted, and real or string directives in the template
    // print "NO_DATA".
    msgtoformc(code, type, kFileUtilitiesBase, ints, nullptr, 0, nullptr);
    return 1;
}
