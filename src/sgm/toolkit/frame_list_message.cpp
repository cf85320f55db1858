/*
 * Turns a set of coordinate-frame ids into one pick-list text and posts it in a message chosen by
 * how many frames there are. The text is built first, in blank-padded form, and then converted to
 * a C string for the message call. A failed build ends the work early, after the text builder has
 * posted its own message.
 */
#include "sgm/toolkit/frame_list_message.h"

#include "feak7/picklist.h"
#include "utilities/output/message_display.h"
#include "utilities/strings/padded_text.h"

namespace {

constexpr int32_t kApplicationBase = 1000000;
constexpr int32_t kFrameKind = 11;
constexpr int32_t kFrameTextLimit = 256;

} // namespace

extern "C" {

void APP_IDS_TO_PICKLIST_TEXT(const int32_t* kind, const int32_t* count, const int32_t* ids, const int32_t* limit,
                              const int32_t* report, char* text, const int32_t* length, int32_t* status)
{
    // The binding blank-pads the text after its last character.
    *status = LP_GEOMETRY_TEXT(kind, count, ids, limit, text, *length);
    if (*status != 0 && *report != 0) {
        const float none = 0.0f;
        const char* blank[] = {" "};
        msgtoformc(1000216, 4, kApplicationBase, count, &none, 1, blank);
    }
}

int32_t COORD_FRAME_LIST_MESSAGE(const int32_t* count, const int32_t* ids)
{
    char padded[kFrameTextLimit];
    const int32_t kind = kFrameKind, limit = kFrameTextLimit, report = 1;
    int32_t status = 0;
    APP_IDS_TO_PICKLIST_TEXT(&kind, count, ids, &limit, &report, padded, &limit, &status);
    if (status != 0)
        return status;
    // One byte longer than the padded text, which leaves room for a terminator after a full 256
    // characters.
    char text[kFrameTextLimit + 1];
    utlFStrToCStr(kFrameTextLimit, kFrameTextLimit, padded, text);
    const float one = 1.0f;
    // Tested only after the text is built, so a failed build returns its status even for an empty
    // set.
    if (*count < 1) {
        const int32_t zero = 0;
        const char* blank[] = {" "};
        msgtoformc(1000160, 1, kApplicationBase, &zero, &one, 1, blank);
        return 0;
    }
    const int32_t n = *count;
    const char* strings[] = {text};
    msgtoformc(n > 1 ? 1000141 : 1000140, 1, kApplicationBase, &n, &one, 1, strings);
    return 0;
}

} // extern "C"
