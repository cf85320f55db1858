#include "sm/misc/sm_valtext.h"

#include <cstring>
#include <string>

namespace {

constexpr int32_t kMaxWidth = 200;
constexpr int32_t kDefaultWidth = 80;

bool breakAfter(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == '(' || c == ')' || c == '[' || c == ']';
}

// Whether the text is inside a string after n characters, starting inside
// when inString. A count that would split a doubled quote grows by one, or
// with shrink falls by one.
bool stringStateAfter(const char* p, int32_t* n, bool inString, bool shrink)
{
    for (int32_t i = 0; i < *n; ++i) {
        if (p[i] != '"')
            continue;
        if (inString && p[i + 1] == '"') {
            ++i;
            if (i == *n) {
                *n += shrink ? -1 : 1;
                return true;
            }
        } else {
            inString = !inString;
        }
    }
    return inString;
}

} // namespace

extern "C" void smwrapoutput(const char* text, int32_t width, const char* prefix, int32_t flags,
                             void (*emit)(const char* line))
{
    if (!text)
        return;
    width = width > kMaxWidth ? kMaxWidth : width < 10 ? kDefaultWidth : width;
    if (!prefix)
        prefix = "";
    // Text of a "$" comment continues on lines of their own starting with "$".
    const bool dollar = prefix[0] == '$' || text[0] == '$';
    const std::string nextPrefix = dollar && prefix[0] != '$' ? std::string("$") + prefix : std::string(prefix);
    std::string line = (flags & 2) ? std::string() : std::string(prefix);
    auto hand = [&](std::string& l) {
        if (flags & 1)
            l += '\n';
        emit(l.c_str());
    };

    const char* p = text;
    bool inString = false;
    int32_t stringColumn = -1; // where the open string began on this line
    bool emitted = false;
    bool tail = false; // the remainder is on the line
    while (*p != '\0') {
        const int32_t used = static_cast<int32_t>(line.size());
        const int32_t room = width - used;
        const size_t remaining = std::strlen(p);
        if (room >= 0 && remaining <= static_cast<size_t>(room) && !std::strchr(p, '\n')) {
            line += p;
            tail = true;
            break;
        }
        const int32_t limit = static_cast<int32_t>(std::min<size_t>(remaining, room > 2 ? room - 2 : 0));
        int32_t lastBreak = -1;
        int32_t newlineAt = -1;
        bool s = inString;
        int32_t start = inString ? stringColumn : -1;
        for (int32_t i = 0; i < limit; ++i) {
            const char c = p[i];
            if (c == '\n') {
                newlineAt = i;
                break;
            }
            if (!s) {
                if (breakAfter(c)) {
                    lastBreak = i + 1;
                } else if (c == '"') {
                    if (!dollar)
                        lastBreak = i;
                    s = true;
                    start = used + i;
                }
            } else if (c == '"') {
                if (p[i + 1] == '"')
                    ++i;
                else
                    s = false;
            }
        }

        int32_t take = room - 6;
        if (newlineAt < 0 && s && start < width / 2 && room > 10 && take > start - used) {
            // Close the string here and go on with it on the next line.
            stringStateAfter(p, &take, inString, true);
            line.append(p, static_cast<size_t>(take));
            line += "\" // @";
            hand(line);
            emitted = true;
            p += take;
            line = nextPrefix + "\"";
            inString = true;
            stringColumn = static_cast<int32_t>(nextPrefix.size());
            continue;
        }
        if (newlineAt >= 0) {
            take = newlineAt;
            inString = s;
        } else if (lastBreak > 0) {
            take = lastBreak;
            inString = false;
        } else {
            // No break: take what leaves room for the continuation mark, at
            // least one character, so that every line makes progress.
            take = room - 3 > 1 ? room - 3 : 1;
            if (static_cast<size_t>(take) > remaining)
                take = static_cast<int32_t>(remaining);
            inString = stringStateAfter(p, &take, inString, true);
        }
        line.append(p, static_cast<size_t>(take));
        p += take;
        while (*p == '\n')
            ++p;
        if (!dollar)
            line += " @";
        hand(line);
        emitted = true;
        line = nextPrefix;
        stringColumn = inString ? static_cast<int32_t>(line.size()) : -1;
    }
    if (tail || !emitted)
        hand(line);
}
