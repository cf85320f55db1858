#pragma once
#include <cstdint>

// Routing of a finished message: the prompt callback, else the command
// language's message function, else the message hook.

// Low three bits of a message type: the prompt kind; these bits add buttons
// or choose the default one.
constexpr int32_t kPromptYesToAll = 0x100;
constexpr int32_t kPromptDefaultFirst = 0x200;
constexpr int32_t kPromptDefaultSecond = 0x400;
constexpr int32_t kPromptNoToAll = 0x800;

// Answers of the buttons.
constexpr int32_t kAnswerShown = 2; // shown, nothing asked

// Offers the message to the prompt callback: -1 without one, -3 for a kind
// that prompts nothing, 2 when the kind has no buttons, -2 when the callback
// chose no button of the list, else the chosen button's answer.
int32_t msgprompthook(int32_t code, int32_t type, const char* header, const char* text);

// The text a prompt callback shows for a label code 1 to 6 ("" for others).
const char* msgpromptlabel(int32_t labelCode);

// Shows a built message; the answer of the prompt callback or of the
// message function, else 2.
int32_t msgformgo(int32_t code, int32_t type, const char* header, const char* text);

// Copies text to out (outLength bytes, always terminated) with every
// occurrence of name, compared without case, replaced. When the replaced text
// does not fit, the text is copied unchanged; *needed tells the size the
// replaced text needs (without its terminator). text and out may be the same.
int32_t msgsubstitute(const char* text, const char* name, const char* replacement, int32_t outLength, char* out,
                      int32_t* needed);
