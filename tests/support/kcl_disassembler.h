#pragma once
// A small disassembler of command-language byte code, the counterpart of the
// assembler: code becomes a list of instructions that tests compare with
// the lists they expect.

#include "sm/execute/sm_opcodes.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace f7test {

struct KclIns {
    int32_t op = 0;
    int32_t value = 0;  // the numeric operand (a real's bits for SmOprPushReal)
    std::string text;   // a string operand as it is stored (pushed values keep their zero byte)
    int32_t offset = -1; // where it lies; not compared

    bool operator==(const KclIns& o) const { return op == o.op && value == o.value && text == o.text; }
};

inline std::ostream& operator<<(std::ostream& os, const KclIns& i)
{
    char name[64];
    smgtxtsymopr(i.op, name);
    os << "{" << name << " " << i.value;
    if (!i.text.empty())
        os << " '" << std::string(i.text.c_str()) << "'" << (i.text.back() == '\0' ? "+0" : "");
    return os << " @" << i.offset << "}";
}

inline KclIns kop(int32_t op, int32_t value = 0) { return {op, value, ""}; }
inline KclIns kreal(float v)
{
    int32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return {SmOprPushReal, bits, ""};
}
// A pushed string: its text with the zero byte.
inline KclIns kstr(const std::string& s) { return {SmOprPushString, 0, s + std::string(1, '\0')}; }
// An instruction with a bare text operand.
inline KclIns ktext(int32_t op, const std::string& s) { return {op, 0, s}; }

inline std::vector<KclIns> kcldisassemble(const uint8_t* code, int32_t size)
{
    std::vector<KclIns> out;
    int32_t at = 0;
    while (at < size) {
        KclIns i;
        i.offset = at;
        i.op = code[at++];
        const int32_t operand = smopcodeoperand(i.op);
        if (operand == -1) {
            const bool wide = i.op == SmOprPushLongString;
            const int32_t n = wide ? smreadint32(code + at) : smreadint16(code + at);
            at += wide ? 4 : 2;
            i.text.assign(reinterpret_cast<const char*>(code + at), static_cast<size_t>(n));
            at += n;
        } else if (operand == 1) {
            i.value = code[at];
        } else if (operand == 2) {
            i.value = smreadint16(code + at);
        } else if (operand == 4) {
            i.value = smreadint32(code + at);
        } else if (operand == 8) {
            i.text.assign(reinterpret_cast<const char*>(code + at), 8);
        }
        if (operand > 0)
            at += operand;
        out.push_back(i);
        if (operand == -2)
            break;
    }
    return out;
}

} // namespace f7test
