/*
 * Writes values and declarations back as source text into a growable string. smsymvalueexpand
 * resolves the value to its holder, then writes a scalar through appendElement or walks an array
 * with appendDims, which calls appendElement for the innermost dimension. The plain form leaves
 * out quotes and brackets. smbuilddcl works from the holder's type, flags and bounds alone and
 * reads no element data.
 */
#include "sm/misc/sm_valtext.h"

#include "sm/misc/sm_dynstr.h"
#include "sm/symfunc/sm_values.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kMaxDims = 20;

void append(SmDynString* text, const char* s)
{
    smdynstrappendcstr(text, s);
}

void appendElement(const SmValue* holder, const char* data, bool plain, SmDynString* text)
{
    char buffer[SmRealTextBytes];
    switch (holder->dataType & SmTypeMask) {
    case SmTypeInteger: {
        int32_t v = 0;
        std::memcpy(&v, data, 4);
        std::snprintf(buffer, sizeof buffer, "%d", v);
        break;
    }
    case SmTypeReal: {
        float v = 0.0f;
        std::memcpy(&v, data, 4);
        smcvtreal("%0.8G", v, buffer);
        break;
    }
    case SmTypeLogical: {
        int32_t v = 0;
        std::memcpy(&v, data, 4);
        std::snprintf(buffer, sizeof buffer, "%s", v ? "TRUE" : "FALSE");
        break;
    }
    case SmTypeWidget: {
        SmWidget v = 0;
        std::memcpy(&v, data, sizeof v);
        std::snprintf(buffer, sizeof buffer, "(Widget(%lx))", static_cast<unsigned long>(v));
        break;
    }
    case SmTypeString: {
        // The scan is bounded by stringMax, so a string that fills its storage needs no
        // terminator.
        const size_t n = holder->stringMax > 0 ? strnlen(data, static_cast<size_t>(holder->stringMax)) : 0;
        if (!plain)
            smdynstrappend(text, 1, "\"");
        for (size_t i = 0; i < n; ++i) {
            if (data[i] == '\n')
                continue;
            // Quotes inside a quoted string are doubled, so a"b is written as "a""b"; line feeds
            // are dropped in both forms.
            if (data[i] == '"' && !plain)
                smdynstrappend(text, 1, "\"");
            smdynstrappend(text, 1, data + i);
        }
        if (!plain)
            smdynstrappend(text, 1, "\"");
        return;
    }
    default: {
        uint64_t word = 0;
        // An unknown type has no known element layout, so the holder's own data word is shown in
        // hex, not the element.
        std::memcpy(&word, &holder->data, sizeof word);
        std::snprintf(buffer, sizeof buffer, "?%lx?", static_cast<unsigned long>(word));
        break;
    }
    }
    append(text, buffer);
}

// Dimension d onwards, starting at element index first; the next index.
int64_t appendDims(const SmValue* holder, int32_t d, int64_t first, bool plain, SmDynString* text)
{
    const int32_t dims = smsymdims(holder->bounds);
    // After the count in bounds[0], each dimension has a low and high bound; the subtraction is
    // done in 64 bits so that wide bounds cannot overflow.
    const int64_t extent = static_cast<int64_t>(holder->bounds[2 + 2 * d]) - holder->bounds[1 + 2 * d] + 1;
    const int32_t size = smsymtypesize(holder);
    int64_t index = first;
    if (!plain)
        append(text, "[");
    for (int64_t i = 0; i < extent; ++i) {
        if (d + 1 < dims) {
            index = appendDims(holder, d + 1, index, plain, text);
            continue;
        }
        // The quoted form separates only within a row, since brackets divide the rows; the plain
        // form has no brackets and needs a blank before everything but the very first element.
        if (index > 0 && (plain || i > 0))
            append(text, plain ? " " : ", ");
        appendElement(holder, holder->data.text + index * size, plain, text);
        ++index;
    }
    if (!plain)
        append(text, "]");
    return index;
}

} // namespace

extern "C" {

void smcvtreal(const char* format, float real, char* buffer)
{
    std::snprintf(buffer, SmRealTextBytes, format, static_cast<double>(real));
    // The point keeps a whole number readable as a real: 1.0 formats as "1" and becomes "1.",
    // while "1E+10" stays as it is.
    if (!std::strpbrk(buffer, ".Ee")) {
        const size_t n = std::strlen(buffer);
        if (n + 1 < SmRealTextBytes) {
            buffer[n] = '.';
            buffer[n + 1] = '\0';
        }
    }
}

void smsymvalueexpand(SmValue* value, int32_t plain, SmDynString* text)
{
    const SmValue* holder = smunevalget(value);
    if (!holder)
        return;
    const void* data = smsymdataat(const_cast<SmValue*>(holder));
    if (!holder->bounds) {
        if (data)
            appendElement(holder, static_cast<const char*>(data), plain != 0, text);
        return;
    }
    // A virtual array without dimensions has no elements to walk; the quoted form says so and the
    // plain form adds nothing.
    if (holder->bounds[0] == SmVirtualDims) {
        if (!plain)
            append(text, "[\"empty\"]");
        return;
    }
    const int32_t dims = smsymdims(holder->bounds);
    // Also bounds the recursion of appendDims, which goes one level deeper per dimension.
    if (dims > kMaxDims) {
        if (!plain)
            append(text, "[toomanydims]");
        return;
    }
    if (dims > 0 && data && smsymarrayelems(holder) > 0)
        appendDims(holder, 0, 0, plain != 0, text);
}

void smbuilddcl(SmValue* value, const char* name, SmDynString* text)
{
    const SmValue* holder = smsymderef(value);
    if (!holder)
        return;
    // Indexed by type code, so the order must follow the type numbering; codes above SmTypeWidget
    // fall back to the first word.
    static const char* const words[] = {"UNKNOWN ", "INTEGER ", "REAL ", "LOGICAL ", "STRING ", "WIDGET "};
    const int32_t type = holder->dataType & SmTypeMask;
    append(text, words[type <= SmTypeWidget ? type : 0]);
    if (name || holder->name)
        append(text, name ? name : holder->name);
    char buffer[32];
    if (type == SmTypeString) {
        if (holder->flags & SmFlagVirtualString) {
            append(text, "[VIRTUAL]");
        } else {
            std::snprintf(buffer, sizeof buffer, "[%d]", holder->stringMax);
            append(text, buffer);
        }
    }
    if (!holder->bounds)
        return;
    append(text, "(");
    // From SmVirtualDims upwards bounds[0] is not a plain count of dimensions and must not drive
    // the loop below.
    if (holder->bounds[0] >= SmVirtualDims) {
        append(text, "VIRTUAL");
    } else {
        for (int32_t d = 0; d < holder->bounds[0]; ++d) {
            const int32_t low = holder->bounds[1 + 2 * d];
            const int32_t high = holder->bounds[2 + 2 * d];
            if (d > 0)
                append(text, ",");
            // A lower bound of 1 is left out: bounds 1 to 5 give "5", bounds 0 to 4 give "0:4".
            if (low != 1)
                std::snprintf(buffer, sizeof buffer, "%d:%d", low, high);
            else
                std::snprintf(buffer, sizeof buffer, "%d", high);
            append(text, buffer);
        }
    }
    append(text, ")");
}

} // extern "C"
