/*
 * Replaces expressions between backquotes by their values and copies the text around them. Pieces
 * collect in the expansion buffer of the shared state, which is set aside during each call so that
 * expansions can nest. The caller receives the finished string, or null on failure.
 */
#include "sm/misc/sm_dynstr.h"

#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"
#include "utilities/memory/tracked_alloc.h"

#include <cstring>

namespace {

constexpr int32_t kApplication = 16;

// Fills the expansion buffer; false when a backquote is not closed. A failed
// expression has been reported and adds nothing.
bool expandInto(SmDynString& buffer, const char* p)
{
    while (*p != '\0') {
        const char* quote = std::strchr(p, '`');
        const char* plainEnd = quote ? quote : p + std::strlen(p);
        smdynstrappend(&buffer, static_cast<int32_t>(plainEnd - p), p);
        if (!quote)
            break;
        // Two backquotes in a row stand for one literal backquote and start no expression.
        if (quote[1] == '`') {
            smdynstrappend(&buffer, 1, quote);
            p = quote + 2;
            continue;
        }
        const char* close = std::strchr(quote + 1, '`');
        if (!close)
            return false;
        smexpandexpression(quote + 1, static_cast<int32_t>(close - quote - 1));
        p = close + 1;
    }
    return true;
}

} // namespace

extern "C" char* smexpanddynamic(const char* text)
{
    SmDynString& buffer = smstate().expansion;
    // Expressions may expand texts of their own.
    const SmDynString saved = buffer;
    smdynstrinit(&buffer);
    char* result = nullptr;
    if (text && expandInto(buffer, text) && buffer.failure == 0) {
        result = buffer.buffer;
        // Detaches the string so that the reset below does not free what the caller receives.
        buffer.buffer = nullptr;
        // Empty output never allocates a buffer; one byte is made here because null means failure.
        if (!result) {
            result = static_cast<char*>(MemAlloc(kApplication, 1, __FILE__, __LINE__));
            if (result)
                result[0] = '\0';
            else
                smerrorvoid(103, 7000065);
        }
    }
    smdynstrreset(&smstate().expansion);
    smstate().expansion = saved;
    return result;
}
