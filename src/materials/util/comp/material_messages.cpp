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
