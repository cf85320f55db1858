/*
 * Builds the text by scanning the ids from left to right and folding each run of three or more
 * equally spaced ids into a range. Every piece goes through a bounded writer while its length is
 * added to a separate total, so the result does not depend on how much fitted. That allows a
 * measuring call first and a writing call second.
 */
#include "utilities/strings/id_list_text.h"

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
        // The room excludes the terminator. A piece that does not fit is cut in the middle, and
        // nothing is added once the room is used up.
        for (; *text != '\0' && room_ > 0; ++text, --room_) {
            *at_++ = *text;
        }
        *at_ = '\0';
    }

private:
    char* at_;
    int32_t room_;
};

} // namespace

extern "C" {

int32_t appintarraylistbuild(const char* keyword, int32_t count, const int32_t* ids, int32_t room, char* buffer)
{
    Writer out(buffer, room);
    int32_t needed = 0;
    // A keyword that is empty or starts with a blank is left out altogether.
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
            // A step of 0 is refused, so 5,5,5 stays as single ids; a falling run such as 9,8,7
            // becomes "9:7:-1". When no run is found only one id is used up, so 1,5,6,7 gives
            // "1,5:7".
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
    // For "Node" and 1,2,3,7,10,13,16 the text is "Node 1:3,7:16:3", 15 characters in five pieces,
    // and the result is 20.
    return needed;
}

} // extern "C"
