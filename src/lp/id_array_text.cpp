#include "lp/id_array_text.h"

#include "lp/scratch_block.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/strings/padded_text.h"

#include <cstdio>
#include <cstring>

namespace {

// Appends as much of text as the room allows and keeps the buffer terminated.
class Writer {
public:
    Writer(char* buffer, int32_t room) : at_(buffer), room_(buffer != nullptr ? room : 0)
    {
        if (at_ != nullptr) {
            *at_ = '\0';
        }
    }
    void put(const char* text)
    {
        if (at_ == nullptr) {
            return;
        }
        for (; *text != '\0' && room_ > 0; ++text, --room_) {
            *at_++ = *text;
        }
        *at_ = '\0';
    }

private:
    char* at_;
    int32_t room_;
};

constexpr int32_t kNoMemory = 14000001;
constexpr int32_t kTooShort = 14000199;
constexpr int32_t kNotStringVariable = 20001;
constexpr int32_t kGeometricColumn = 3;
constexpr int32_t kKeywordRoom = 64;

} // namespace

extern "C" {

int32_t appintarraylistbuild(const char* keyword, int32_t count, const int32_t* ids, int32_t room, char* buffer)
{
    Writer out(buffer, room);
    int32_t needed = 0;
    if (keyword != nullptr && keyword[0] != '\0' && keyword[0] != ' ') {
        const auto length = static_cast<int32_t>(std::strlen(keyword));
        out.put(keyword);
        needed += length + 1;
        if (keyword[length - 1] != ' ') {
            out.put(" ");
            needed += 2;
        }
    }
    for (int32_t i = 0; i < count;) {
        const int32_t a = ids[i];
        int32_t last = i;
        int32_t step = 0;
        if (count - i >= 3) {
            step = ids[i + 1] - a;
            int32_t j = i + 1;
            while (j + 1 < count && ids[j + 1] - ids[j] == step) {
                ++j;
            }
            if (j - i + 1 >= 3 && step != 0) {
                last = j;
            }
        }
        char piece[48];
        if (last == i) {
            std::snprintf(piece, sizeof piece, "%d", a);
        } else if (step == 1) {
            std::snprintf(piece, sizeof piece, "%d:%d", a, ids[last]);
        } else {
            std::snprintf(piece, sizeof piece, "%d:%d:%d", a, ids[last], step);
        }
        if (i > 0) {
            out.put(",");
            needed += 2;
        }
        out.put(piece);
        needed += static_cast<int32_t>(std::strlen(piece)) + 1;
        i = last + 1;
    }
    return needed;
}

int32_t LpGeometryText(int32_t kind, int32_t count, const int32_t* ids, int32_t size, char* text)
{
    char keyword[kKeywordRoom] = {};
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
    if (!value || !smsymbinfo(value, &type, &storage, &dimensions) || type != SmTypeString || storage == 0 ||
        dimensions != 0)
        return kNotStringVariable;
    const int32_t needed = appintarraylistbuild(keyword, count, ids, 0, nullptr);
    if (const int32_t status = smvirtstralloc(value, needed > 1 ? needed : 1); status != 0)
        return status;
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
    const int32_t status = LpGeometryText(*kind, *count, ids, *size < room ? *size : room, scratch.text());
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
