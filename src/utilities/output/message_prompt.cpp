/*
 * Decides where a finished message goes and collects the answer. msgformgo tries msgprompthook
 * first; only its result -1 lets the message go on to the command language's function and, failing
 * that, to the message hook. msgprompthook turns the type bits into a mode and a button list, and
 * maps the index the callback returns to an answer. msgsubstitute is a separate text helper that
 * can measure, copy or replace in place.
 */
#include "utilities/output/message_prompt.h"

#include "utilities/memory/tracked_alloc.h"
#include "utilities/output/output_hooks.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr int32_t kHeapApplication = 19;

// labels and answers run in parallel: the callback sees the labels and returns an index, which
// selects the answer. Five slots suffice for the largest list: Yes, No, Yes to All, No to All and
// Cancel.
struct Buttons {
    int32_t mode = 0;
    int32_t count = 0;
    int32_t labels[5] = {};
    int32_t answers[5] = {};
    int32_t defaultIndex = 0;

    void add(int32_t label, int32_t answer)
    {
        labels[count] = label;
        answers[count] = answer;
        ++count;
    }
};

} // namespace

int32_t msgprompthook(int32_t code, int32_t type, const char* header, const char* text)
{
    MsgPromptCallback prompt = xfuncgethooks().prompt;
    if (!prompt)
        return -1;
    Buttons b;
    // The low three bits choose the kind and the higher bits modify it: 0x105 is kind 5 with "Yes
    // to All" added.
    switch (type & 7) {
    case 0:
        return -3;
    case 1:
        b.mode = 1;
        break;
    case 2:
    case 7:
        b.mode = 2;
        break;
    case 3:
    case 4:
        b.mode = 3;
        b.add(1, 1);
        // Cancel carries answer 4 in both button kinds, although its index differs.
        b.add(2, 4);
        b.defaultIndex = 0;
        break;
    default: // 5 and 6
        b.mode = 4;
        b.add(3, 1);
        b.add(4, 2);
        if (type & kPromptYesToAll)
            b.add(5, 3);
        if (type & kPromptNoToAll)
            b.add(6, 5);
        b.add(2, 4);
        // Yes and No are added first, so indexes 0 and 1 hold whatever other buttons follow. The
        // second-button bit wins when both are set; -1 means no default.
        b.defaultIndex = (type & kPromptDefaultSecond) ? 1 : (type & kPromptDefaultFirst) ? 0 : -1;
        break;
    }
    int32_t chosen = prompt(code, b.mode, header, text, b.count, b.count ? b.labels : nullptr, b.defaultIndex);
    if (b.count == 0)
        return kAnswerShown;
    // Checked before the index is used. With all five buttons, index 3 is "No to All" and gives
    // answer 5.
    if (chosen < 0 || chosen >= b.count)
        return -2;
    return b.answers[chosen];
}

const char* msgpromptlabel(int32_t labelCode)
{
    static const char* const kLabels[] = {"", "OK", "Cancel", "Yes", "No", "Yes to All", "No to All"};
    return labelCode >= 1 && labelCode <= 6 ? kLabels[labelCode] : "";
}

int32_t msgformgo(int32_t code, int32_t type, const char* header, const char* text)
{
    int32_t answer = msgprompthook(code, type, header, text);
    // -2 and -3 end here as well: with a callback installed, a kind that prompts nothing is not
    // passed on to the other outputs.
    if (answer != -1)
        return answer;
    const MessageScriptLink& script = xfuncgetscriptlink();
    const char* function = xfuncgetmessagefunction();
    // The message function is used only when both calls are set, a name is given and the
    // interpreter reports itself available; the pointers are tested before available is called.
    if (script.available && script.call && function[0] != '\0' && script.available() != 0)
        return script.call(function, code, type, header ? header : "", text ? text : "");
    // Type 1 is shown as bare text, without its header.
    if (type != 1)
        xfuncmessage(header);
    xfuncmessage(text);
    return kAnswerShown;
}

int32_t msgsubstitute(const char* text, const char* name, const char* replacement, int32_t outLength, char* out,
                      int32_t* needed)
{
    if (!text)
        text = "";
    if (!replacement)
        replacement = "";
    const size_t textLength = std::strlen(text);
    const size_t nameLength = name ? std::strlen(name) : 0;
    const size_t replacementLength = std::strlen(replacement);

    size_t occurrences = 0;
    if (nameLength > 0) {
        // Matches are counted without overlap; the copying pass below steps in the same way, so it
        // writes exactly need characters.
        for (size_t i = 0; i + nameLength <= textLength;) {
            if (strncasecmp(text + i, name, nameLength) == 0) {
                ++occurrences;
                i += nameLength;
            } else {
                ++i;
            }
        }
    }
    // Signed, because the replacement may be shorter: two 12-letter names replaced by 5 letters in
    // a text of 40 need 40 - 14 = 26.
    const int64_t need = static_cast<int64_t>(textLength) +
                         (static_cast<int64_t>(replacementLength) - static_cast<int64_t>(nameLength)) *
                             static_cast<int64_t>(occurrences);
    // Set before the early return, so a call without an output buffer can ask for the size.
    if (needed)
        *needed = static_cast<int32_t>(need);
    if (!out || outLength < 1)
        return 0;

    // The replacement is made only when it fits with its terminator.
    const bool replace = occurrences > 0 && need < outLength;
    const size_t workLength = replace ? static_cast<size_t>(need) : textLength;
    // Building apart from out lets text and out be the same buffer; the extra bytes hold the
    // terminator.
    char* work = static_cast<char*>(MemAlloc(kHeapApplication, workLength + 4, __FILE__, __LINE__));
    if (!work) {
        // Without the work buffer the text is copied unreplaced; when out is text it is already in
        // place.
        if (out != text) {
            size_t n = textLength < static_cast<size_t>(outLength - 1) ? textLength : static_cast<size_t>(outLength - 1);
            std::memmove(out, text, n);
            out[n] = '\0';
        }
        return 0;
    }
    if (replace) {
        size_t k = 0;
        for (size_t i = 0; i < textLength;) {
            if (i + nameLength <= textLength && strncasecmp(text + i, name, nameLength) == 0) {
                std::memcpy(work + k, replacement, replacementLength);
                k += replacementLength;
                i += nameLength;
            } else {
                work[k++] = text[i++];
            }
        }
        work[k] = '\0';
    } else {
        std::memcpy(work, text, textLength + 1);
    }
    // A text that is too long is cut to outLength - 1 characters and a terminator.
    size_t n = workLength < static_cast<size_t>(outLength - 1) ? workLength : static_cast<size_t>(outLength - 1);
    std::memcpy(out, work, n);
    out[n] = '\0';
    MemFree(kHeapApplication, work, __FILE__, __LINE__);
    return 0;
}
