/*
 * Puts the strings of material messages into blank-filled fields of 32 characters and passes them
 * to msgtoformfc with the material message base. Messages with two strings lay the fields side by
 * side in one buffer, the second starting at character 32. Longer strings are cut to the field.
 */
#include "materials/util/comp/material_messages.h"

#include "utilities/output/message_display.h"

#include <algorithm>
#include <cstring>

int32_t matShowNamed(int32_t code, int32_t severity, const char* name, int32_t length)
{
    char field[kMatNameLength];
    std::memset(field, ' ', sizeof field);
    if (name)
        std::memcpy(field, name, static_cast<std::size_t>(std::clamp(length, 0, kMatNameLength)));
    return msgtoformfc(code, severity, kMatMessageBase, nullptr, nullptr, field, kMatNameLength);
}

int32_t matShowText(int32_t code, int32_t severity, const char* text)
{
    return matShowNamed(code, severity, text, static_cast<int32_t>(std::strlen(text)));
}

// Cuts the text after its last non-blank character and compares exactly. "Modify" followed by two
// blanks, with length 8, matches "Modify"; a leading blank or another letter case does not. An
// all-blank text matches only an empty word.
bool matActionIs(const char* action, int32_t length, std::string_view word)
{
    std::string_view text(action, static_cast<std::size_t>(std::max(length, 0)));
    const std::size_t end = text.find_last_not_of(' ');
    return text.substr(0, end == std::string_view::npos ? 0 : end + 1) == word;
}

void matShowBadAction()
{
    constexpr int32_t kBadAction = 28003087, kSevError = 4;
    char fields[2 * kMatNameLength];
    std::memset(fields, ' ', sizeof fields);
    std::memcpy(fields, "Create", 6);
    std::memcpy(fields + kMatNameLength, "Modify", 6);
    msgtoformfc(kBadAction, kSevError, kMatMessageBase, nullptr, nullptr, fields, kMatNameLength);
}

int32_t matShowTwoNames(int32_t code, int32_t severity, const char* first, const char* second, const float* reals)
{
    char fields[2 * kMatNameLength];
    std::memset(fields, ' ', sizeof fields);
    std::memcpy(fields, first, std::min<std::size_t>(std::strlen(first), kMatNameLength));
    std::memcpy(fields + kMatNameLength, second, std::min<std::size_t>(std::strlen(second), kMatNameLength));
    return msgtoformfc(code, severity, kMatMessageBase, nullptr, reals, fields, kMatNameLength);
}
