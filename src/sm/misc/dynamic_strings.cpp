/*
 * A growing byte string that stays terminated after each append. The first failure frees the
 * content and is remembered, so later appends do nothing until the string is initialised or reset.
 */
#include "sm/misc/sm_dynstr.h"

#include "sm/misc/sm_report.h"
#include "utilities/memory/tracked_alloc.h"

#include <cstring>

namespace {

constexpr int32_t kApplication = 16;
constexpr int32_t kOutOfMemory = 7000065;

// The reset must come first, since it also clears the failure field.
void fail(SmDynString* string)
{
    smdynstrreset(string);
    string->failure = kOutOfMemory;
    smerrorvoid(103, kOutOfMemory);
}

} // namespace

extern "C" {

void smdynstrinit(SmDynString* string)
{
    *string = SmDynString{};
}

void smdynstrappend(SmDynString* string, int32_t count, const char* bytes)
{
    if (string->failure != 0 || count < 1)
        return;
    const int64_t needed = static_cast<int64_t>(string->length) + count;
    if (needed >= string->capacity) {
        // Rounds up to a multiple of 256 with room for the terminator: a length of 10 gives 256, a
        // length of 255 gives 512.
        const int64_t capacity = (needed + 257) / 256 * 256;
        if (capacity > INT32_MAX) {
            fail(string);
            return;
        }
        auto* grown = static_cast<char*>(MemReAlloc(kApplication, string->buffer, static_cast<uint64_t>(capacity),
                                                    __FILE__, __LINE__));
        if (!grown) {
            fail(string);
            return;
        }
        string->buffer = grown;
        string->capacity = static_cast<int32_t>(capacity);
    }
    std::memcpy(string->buffer + string->length, bytes, static_cast<size_t>(count));
    string->length += count;
    string->buffer[string->length] = '\0';
}

void smdynstrappendcstr(SmDynString* string, const char* text)
{
    const size_t n = std::strlen(text);
    // A length clipped to INT32_MAX exceeds the capacity limit, so the append fails instead of
    // storing a shortened text.
    smdynstrappend(string, n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n), text);
}

void smdynstrshrink(SmDynString* string)
{
    if (string->failure != 0 || !string->buffer)
        return;
    auto* shrunk = static_cast<char*>(
        MemReAlloc(kApplication, string->buffer, static_cast<uint64_t>(string->length) + 1, __FILE__, __LINE__));
    // A failed shrink loses nothing: the old block and its capacity remain valid.
    if (!shrunk)
        return;
    string->buffer = shrunk;
    string->capacity = string->length + 1;
}

void smdynstrreset(SmDynString* string)
{
    MemFree(kApplication, string->buffer, __FILE__, __LINE__);
    *string = SmDynString{};
}

void smdynstrfree(char* buffer)
{
    MemFree(kApplication, buffer, __FILE__, __LINE__);
}

} // extern "C"
