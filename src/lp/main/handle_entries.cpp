// The by-reference entries of the list handles: blank-padded texts copied to
// and from terminated scratch texts, and the routines that read labels and
// report failed calls on top of them.
#include "feak7/picklist.h"

#include "lp/scratch_block.h"
#include "utilities/message/message_text.h"
#include "utilities/output/message_display.h"
#include "utilities/product/product_identity.h"
#include "utilities/strings/padded_text.h"

#include <initializer_list>
#include <string>

namespace {

constexpr int32_t kNoMemory = 14000001;
constexpr int32_t kReachedEnd = 14000015;
constexpr int32_t kNegativeLabel = 1000232;
constexpr int32_t kPickListBase = 14000000;
constexpr int32_t kRunTimeBase = 16000000;
constexpr int32_t kDatabaseBase = 13000000;
// LP_SUBLIST_ATTRIBUTE_GET has exactly 24 characters, so the longer of the two callee names just
// fits. A longer name would need a wider field.
constexpr int32_t kCalleeWidth = 24;
constexpr int32_t kStatusTextSize = 80;

// A blank-padded text without its trailing blanks.
std::string trimmed(const char* text, int32_t length)
{
    std::string out(text ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0);
    // For a text of blanks only, the search returns npos, and adding 1 wraps it to 0, so
    // everything is erased. For "AB" and two blanks it finds index 1 and erases from 2 on.
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

// Shows a message with terminated string parameters.
void show(int32_t code, int32_t type, int32_t base, const int32_t* ints, std::initializer_list<const char*> texts)
{
    const float reals[] = {0.0f};
    // The pointers in texts must last until this call returns. Callers may pass c_str() of a
    // temporary, because it lives to the end of the statement that calls show.
    msgtoformc(code, type, base, ints, reals, static_cast<int32_t>(texts.size()), texts.begin());
}

} // namespace

extern "C" {

// textLength is the length that a Fortran caller passes by value behind the declared arguments.
// The text has no terminator, so the length is the only sign of where it ends.
int32_t LP_EVAL(const char* text, const int32_t* mode, int32_t* handle, int32_t textLength)
{
    const LpScratchText scratch(textLength);
    if (!scratch.text())
        return kNoMemory;
    utlFStrToCStr(textLength, textLength, text, scratch.text());
    return LpBltEval(scratch.text(), *mode, handle);
}

int32_t LP_EVAL_CLEANUP(const int32_t* handle)
{
    return LpBltEvalCleanup(*handle);
}

int32_t LP_SUBLIST_NEXT(const int32_t* handle)
{
    return LpBltSublistNext(*handle);
}

int32_t LP_SUBLIST_ATTRIBUTE_GET(const int32_t* handle, const int32_t* attribute, const int32_t* wantType,
                                 const int32_t* size, void* destination, int32_t* length)
{
    return LpBltSublistAttributeGet(*handle, *attribute, *wantType, *size, destination, length);
}

int32_t LP_SUBLIST_ATTRIBUTE_GET_FLOAT(const int32_t* handle, const int32_t* attribute, float* value)
{
    return LpBltSublistAttributeGetFloat(*handle, *attribute, value);
}

int32_t LP_SUBLIST_ATTRIBUTE_GET_STRING(const int32_t* handle, const int32_t* attribute, const int32_t* size,
                                        char* text, int32_t* length, int32_t textLength)
{
    const int32_t room = textLength < 0 ? 0 : textLength;
    const LpScratchText scratch(room);
    if (!scratch.text())
        return kNoMemory;
    // One more than room is allowed for the terminator, which the padded text does not keep: with
    // room 8 a size of 20 becomes 9, while a size of 5 stays 5.
    const int32_t usable = *size < room + 1 ? *size : room + 1;
    const int32_t status = LpBltSublistAttributeGetString(*handle, *attribute, usable, scratch.text(), length);
    // The text is copied back whatever the status, so callers must look at the status before using
    // it.
    if (room > 0)
        utlCStrToFStr(room, scratch.text(), text);
    return status;
}

int32_t LP_SUBLIST_TYPE(const int32_t* handle, const int32_t* flags, int32_t* typeFlag)
{
    return LpBltSublistType(*handle, *flags, typeFlag);
}

int32_t LP_SUBLIST_COUNT(const int32_t* handle, const int32_t* flags, int32_t* count)
{
    return LpBltSublistCount(*handle, *flags, count);
}

int32_t APP_GET_HANDLE(const char* text, const int32_t* mode, const int32_t* reportFlag, int32_t* handle,
                       int32_t textLength)
{
    *handle = 0;
    const int32_t status = LP_EVAL(text, mode, handle, textLength);
    if (status != 0) {
        static const char kCallee[] = "LP_EVAL";
        static const char kOwn[] = "APP_GET_HANDLE";
        // The lengths leave out the terminator: kCallee takes 8 bytes and 7 are passed.
        LP_REPORT_CALL_FAILURE(reportFlag, text, kCallee, kOwn, &status, textLength, sizeof kCallee - 1,
                               sizeof kOwn - 1);
    }
    return status;
}

// Returns the current item's label and moves on, so callers repeat it until *endFlag is set. With
// three items the third call returns the last label and sets the flag; a fourth returns label 0
// with status 0.
void ASM_U_LP_GET_ENTITY_LABEL(const int32_t* handle, const char* text, int32_t* endFlag,
                               const int32_t* reportFlag, int32_t* label, int32_t* status, int32_t textLength)
{
    *status = 0;
    if (*endFlag != 0) {
        *label = 0;
        return;
    }
    const int32_t value = 29;
    const int32_t wantInteger = LP_WANT_INTEGER;
    const int32_t size = 4;
    int32_t length = 0;
    const char* callee = "LP_SUBLIST_ATTRIBUTE_GET";
    int32_t result = LP_SUBLIST_ATTRIBUTE_GET(handle, &value, &wantInteger, &size, label, &length);
    if (result == 0) {
        // A negative label is reported and replaced by 0, but the walk goes on and the status
        // stays 0.
        if (*label < 0) {
            show(kNegativeLabel, 2, 1000000, label, {});
            *label = 0;
        }
        // Advancing comes after reading, so the end is noticed together with the last label, which
        // is still valid when *endFlag becomes 1.
        result = LP_SUBLIST_NEXT(handle);
        if (result == 0)
            return;
        // The end of the list is an expected result here and is neither reported nor returned as a
        // failure.
        if (result == kReachedEnd) {
            *endFlag = 1;
            return;
        }
        // Reached only when the advance failed, so the report names the call that went wrong.
        callee = "LP_SUBLIST_NEXT";
    }
    char padded[kCalleeWidth];
    // The report takes padded names with their lengths; the 15 characters of LP_SUBLIST_NEXT are
    // followed by 9 blanks.
    utlCStrToFStr(kCalleeWidth, callee, padded);
    static const char kOwn[] = "ASM_U_LP_GET_ENTITY_LABEL";
    LP_REPORT_CALL_FAILURE(reportFlag, text, padded, kOwn, &result, textLength, kCalleeWidth, sizeof kOwn - 1);
    *status = result;
}

void LP_REPORT_CALL_FAILURE(const int32_t* reportFlag, const char* text, const char* calleeName,
                            const char* ownName, const int32_t* status, int32_t textLength, int32_t calleeLength,
                            int32_t ownLength)
{
    const int32_t code = *status;
    // The flag governs only the message for the user; the trace further down does not depend on
    // it.
    if (*reportFlag != 0) {
        char statusText[kStatusTextSize + 1] = {};
        const int32_t size = kStatusTextSize;
        const bool database = MEM_CODE_CLASS(status) == kDatabaseBase;
        // Only codes of the database class are looked up for a text of their own. When there is
        // none, or it is blank, the message shows the pick-list text instead.
        const std::string own = database && msggetstringf_ref(status, statusText, &size) > 0
                                    ? trimmed(statusText, kStatusTextSize)
                                    : std::string();
        if (!own.empty())
            show(16000102, 4, kRunTimeBase, nullptr, {own.c_str()});
        else
            show(16000101, 4, kRunTimeBase, nullptr, {trimmed(text, textLength).c_str()});
    }
    // Outside production use the trace goes from the inside out: the code's own message, then the
    // failed routine with the code, then the routine that called it.
    if (DbIsProductionCode() == 0) {
        show(code, 1, kPickListBase, nullptr, {});
        show(16000001, 1, kRunTimeBase, &code, {trimmed(calleeName, calleeLength).c_str()});
        show(16000002, 1, kRunTimeBase, nullptr, {trimmed(ownName, ownLength).c_str()});
    }
}

} // extern "C"
