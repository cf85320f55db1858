/*
 * Writes arrays of ids as pick-list text, either into a caller's buffer or into a string variable
 * that is sized to fit. Both ways rest on appintarraylistbuild, which returns the room the text
 * needs: the buffer way builds once and compares, the variable way measures, allocates and then
 * builds. The upper-case entries serve callers that pass arguments by reference and texts padded
 * with blanks, and convert through scratch texts around the same two functions.
 */
#include "lp/id_array_text.h"
#include "utilities/strings/id_list_text.h"

#include "lp/scratch_block.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/strings/padded_text.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kNoMemory = 14000001;
constexpr int32_t kTooShort = 14000199;
constexpr int32_t kNotStringVariable = 20001;
constexpr int32_t kGeometricColumn = 3;
constexpr int32_t kKeywordRoom = 64;

} // namespace

extern "C" {

int32_t LpGeometryText(int32_t kind, int32_t count, const int32_t* ids, int32_t size, char* text)
{
    char keyword[kKeywordRoom] = {};
    // A kind without a keyword is no error; the list is then built with an empty keyword.
    if (const char* known = appkeywordtext(kind, kGeometricColumn))
        std::snprintf(keyword, sizeof keyword, "%s", known);
    const int32_t needed = appintarraylistbuild(keyword, count, ids, size, text);
    return size < needed ? kTooShort : 0;
}

int32_t appintalistvstring(const char* keyword, int32_t count, const int32_t* ids, void* variable)
{
    auto* value = static_cast<SmValue*>(variable);
    int32_t type = 0;
    int32_t storage = 0;
    int32_t dimensions = 0;
    // Only a scalar string variable that has storage is accepted.
    if (!value || !smsymbinfo(value, &type, &storage, &dimensions) || type != SmTypeString || storage == 0 ||
        dimensions != 0)
        return kNotStringVariable;
    // With size 0 and no buffer this call only measures.
    const int32_t needed = appintarraylistbuild(keyword, count, ids, 0, nullptr);
    if (const int32_t status = smvirtstralloc(value, needed > 1 ? needed : 1); status != 0)
        return status;
    // Asked for after the allocation, so that the address and length describe the new storage.
    int32_t elementLength = 0;
    int32_t elements = 0;
    char* data = nullptr;
    smsymbstrarray(value, 0, &elementLength, &elements, &data);
    if (!data)
        return kNotStringVariable;
    appintarraylistbuild(keyword, count, ids, elementLength, data);
    return 0;
}

int32_t LP_GEOMETRY_TEXT(const int32_t* kind, const int32_t* count, const int32_t* ids, const int32_t* size,
                         char* text, int32_t textLength)
{
    const int32_t room = textLength < 0 ? 0 : textLength;
    const LpScratchText scratch(room);
    if (!scratch.text())
        return kNoMemory;
    // The smaller limit holds: a size of 100 with a text of 80 characters builds within 80.
    const int32_t status = LpGeometryText(*kind, *count, ids, *size < room ? *size : room, scratch.text());
    // Copied back even when the status is kTooShort.
    if (room > 0)
        utlCStrToFStr(room, scratch.text(), text);
    return status;
}

int32_t APP_INT_ALIST_VSTRING(const char* keyword, const int32_t* count, const int32_t* ids, void* variable,
                              int32_t keywordLength)
{
    const LpScratchText scratch(keywordLength);
    if (!scratch.text())
        return kNoMemory;
    utlFStrToCStr(keywordLength, keywordLength, keyword, scratch.text());
    return appintalistvstring(scratch.text(), *count, ids, variable);
}

} // extern "C"
