// The text form of a Load/BC vector value read through the pick-list
// processor: a field name, three reals in angle brackets, or up to three
// tokens of which "~" leaves a component unset.
#include <algorithm>
#include <cstring>
#include <string>

#include "db/fa/field/field_lookup.h"
#include "feak7/picklist.h"
#include "fields/femeval/element_type_names.h"
#include "lp/evaluated_list.h"

namespace {

constexpr int32_t kBufferChars = 256;
constexpr int32_t kTokens = 3;
constexpr int32_t kGeometry = 6;
constexpr int32_t kDelimiterColumn = 5;
constexpr int32_t kTextAttribute = 29;
constexpr int32_t kVectorAttribute = 11;
constexpr int32_t kRealsType = 5;
constexpr int32_t kNameChars = 32;
constexpr int32_t kAllTypes = -1;

std::string delimiter(int32_t value)
{
    char buffer[64] = {};
    // A failed lookup yields an empty string rather than an error.
    return LpKEYWORD_TEXT(value, kDelimiterColumn, buffer) == 0 ? std::string(buffer) : std::string();
}

// Step 4: up to three tokens, "~" leaving its component unset.
int32_t readTokens(const std::string& text, const std::string& skip, int32_t* flags, float* reals)
{
    LpEvaluatedList list(text, kTokens);
    if (list.status() != 0) return kVectorTextUnreadable;
    int32_t n = 0;
    if (!list.count(&n)) return kVectorTextUnreadable;
    // A flag of -1 means the component is unset and 0 means it was given. The caller has already
    // zeroed the reals, so an unset component also reads 0.0.
    std::fill(flags, flags + 3, -1);
    if (n > 3) return kVectorTextUnreadable;
    for (int32_t i = 0; i < n; ++i) {
        // A list that ends early is not an error: the components not reached stay unset.
        if (i > 0 && LpBltSublistNext(list.handle()) != 0) return 0;
        std::string item;
        if (!list.text(item)) return kVectorTextUnreadable;
        // The index still advances past a skipped token, so positions hold: "1.5 ~ 2" gives reals
        // 1.5, 0, 2 and flags 0, -1, 0.
        if (item == skip) continue;
        if (LpBltSublistAttributeGetFloat(list.handle(), kTextAttribute, &reals[i]) != 0)
            return kVectorTextUnreadable;
        flags[i] = 0;
    }
    return 0;
}

} // namespace

// Tries the readings in turn: a single field, separate tokens, a bracketed vector evaluated as a
// whole, and last the bracketed text with its brackets blanked out. The outputs are reset first,
// so blank text returns 0 with each component unset.
extern "C" int32_t LBC_PARSE_VECTOR_TEXT(const char* text, const int32_t* length, int32_t* fieldIds, int32_t* flags,
                                         float* reals)
{
    std::fill(fieldIds, fieldIds + 3, 0);
    std::fill(flags, flags + 3, -1);
    std::fill(reals, reals + 3, 0.0f);
    // The length is held to 0 through 256, and the text is then cut at the first NUL within it.
    std::string buffer(text, std::clamp(*length, 0, kBufferChars));
    if (const size_t end = buffer.find('\0'); end != std::string::npos) buffer.resize(end);

    const std::string open = delimiter(7), close = delimiter(8), skip = delimiter(11);
    std::string trimmed = buffer;
    // Text of blanks only makes the search return npos; the minimum turns that into the full size,
    // so everything is erased.
    trimmed.erase(0, std::min(trimmed.find_first_not_of(' '), trimmed.size()));
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    const size_t at = trimmed.find(open);
    // An opening bracket must come first, occur once and be matched by a closing one at the very
    // end, so "1 <2, 3>" is refused. Text without an opening bracket passes on.
    if (at != std::string::npos &&
        (at != 0 || trimmed.size() < open.size() + close.size() ||
         trimmed.compare(trimmed.size() - close.size(), close.size(), close) != 0 ||
         trimmed.find(open, open.size()) != std::string::npos))
        return kVectorTextUnreadable;

    {
        LpEvaluatedList list(buffer, kTokens);
        if (list.status() == 0) {
            int32_t n = 0, type = 0;
            if (!list.count(&n)) return kVectorTextUnreadable;
            if (n == 0) return 0;
            if (n == 1 && LpBltSublistType(list.handle(), kAllTypes, &type) == 0 && type == LP_TYPE_FIELD) {
                char name[kNameChars + 1] = {};
                int32_t nameLength = 0;
                LpBltSublistAttributeGetString(list.handle(), kTextAttribute, kNameChars, name, &nameLength);
                int32_t id = 0, fieldObject = -1, fieldType = -1;
                // The field must exist and have object 0 and type 1; any other field gets its own
                // status, so the caller can tell it from unreadable text.
                if (getfldid(name, &id) != 0 || LBC_GET_FIELD_KIND(&id, &fieldObject, &fieldType) != 0 ||
                    fieldObject != 0 || fieldType != 1)
                    return kVectorTextNotVectorField;
                // One vector field supplies all three components, so its id is repeated in each
                // slot.
                std::fill(fieldIds, fieldIds + 3, id);
                std::fill(flags, flags + 3, 0);
                return 0;
            }
            return readTokens(buffer, skip, flags, reals);
        }
    }
    {
        LpEvaluatedList list(buffer, kGeometry);
        if (list.status() == 0) {
            int32_t bytes = 0;
            // The 12 bytes are three 4-byte reals, written straight into the caller's array.
            if (LpBltSublistAttributeGet(list.handle(), kVectorAttribute, kRealsType, 12, reals, &bytes) != 0)
                return kVectorTextUnreadable;
            std::fill(flags, flags + 3, 0);
            return 0;
        }
        const size_t first = buffer.find(open), last = buffer.rfind(close);
        if (first == std::string::npos || last == std::string::npos) return list.status();
        // Each bracket is replaced by as many blanks as it had characters, which keeps the
        // position held in last valid for the second replacement.
        buffer.replace(first, open.size(), std::string(open.size(), ' '));
        buffer.replace(last, close.size(), std::string(close.size(), ' '));
    }
    return readTokens(buffer, skip, flags, reals);
}
