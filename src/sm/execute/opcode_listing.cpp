#include "sm/execute/sm_listing.h"

#include "sm/execute/sm_opcodes.h"
#include "sm/misc/sm_report.h"
#include "sm/misc/sm_valtext.h"
#include "sm/symfunc/sm_values.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// The listing of byte code: one line per instruction, its name without the
// "SmOpr" every name starts with, and its operand in the form of its kind.
// The function dump and the opcode trace share it.

namespace {

constexpr int32_t kShownCharacters = 70;

std::string shownName(int32_t code)
{
    char name[64];
    smgtxtsymopr(code, name);
    // An unknown code keeps its whole text.
    return std::strncmp(name, "SmOpr", 5) == 0 ? std::string(name + 5) : std::string(name);
}

std::string lineOf(int32_t offset, const std::string& name, const char* operand)
{
    char text[240];
    if (operand)
        std::snprintf(text, sizeof text, "   %4.4d %s [ %s ]", offset, name.c_str(), operand);
    else
        std::snprintf(text, sizeof text, "   %4.4d %s", offset, name.c_str());
    return text;
}

// The line of one instruction whose operand starts at p with left bytes
// available; the instruction's length in bytes.
int64_t listOne(uint8_t op, const uint8_t* p, int64_t left, int32_t offset, std::string* line)
{
    const std::string name = shownName(op);
    const int32_t bytes = smopcodeoperand(op);
    char operand[160];
    if (bytes <= 0 && bytes != -1) {
        *line = lineOf(offset, name, nullptr);
        return 1;
    }
    const bool isString = bytes == -1;
    const int32_t word = op == SmOprPushLongString ? 4 : 2;
    const int64_t head = isString ? word : bytes;
    if (left < head) {
        *line = lineOf(offset, name, "?");
        return 1 + left;
    }
    if (isString) {
        const int32_t n = word == 4 ? smreadint32(p) : smreadint16(p);
        const int64_t have = left - word;
        const int32_t length = n < 0 ? 0 : (n > have ? static_cast<int32_t>(have) : n);
        const int32_t shown = length < kShownCharacters ? length : kShownCharacters;
        const char* text = reinterpret_cast<const char*>(p + word);
        const std::string visible(text, strnlen(text, static_cast<size_t>(shown)));
        std::snprintf(operand, sizeof operand, "%d \"%s%s\"", n, visible.c_str(),
                      length > kShownCharacters ? "..." : "");
        *line = lineOf(offset, name, operand);
        return 1 + word + length;
    }
    if (op == SmOprPushReal) {
        char real[SmRealTextBytes];
        smcvtreal("%0.8G", smreadfloat32(p), real);
        std::snprintf(operand, sizeof operand, "%s", real);
    } else {
        // A widget shows its first four bytes.
        const int32_t v = bytes == 1 ? p[0] : bytes == 2 ? smreadint16(p) : smreadint32(p);
        std::snprintf(operand, sizeof operand, "%d", v);
    }
    *line = lineOf(offset, name, operand);
    return 1 + bytes;
}

} // namespace

int32_t smlistinstruction(const uint8_t* code, int32_t size, int32_t offset, std::string* line)
{
    return offset + static_cast<int32_t>(listOne(code[offset], code + offset + 1, size - offset - 1, offset, line));
}

extern "C" {

void smdebugopcode(int32_t offset, int32_t opcode, const uint8_t* operand)
{
    // The caller vouches for the whole operand.
    std::string line;
    listOne(static_cast<uint8_t>(opcode), operand, INT64_MAX, offset, &line);
    smtraceoutput(line.c_str());
}

void smdebugdump(SmFunction* function)
{
    char text[240];
    std::snprintf(text, sizeof text, "Function defined is %s", function->name);
    smtraceoutput(text);
    for (int32_t k = 0; k < function->varCount && function->variables; ++k) {
        const SmValue* v = function->variables[k];
        if (!v)
            continue;
        std::snprintf(text, sizeof text, "Index=%d, storage=%d, datatype=%d, array=%d", v->slot, v->storageClass,
                      v->dataType, v->bounds ? 1 : 0);
        smtraceoutput(text);
        std::snprintf(text, sizeof text, "   Name=%s, data=%d, flag=%d strmax=%d", v->name ? v->name : "",
                      v->data.integer, v->flags, v->stringMax);
        smtraceoutput(text);
    }
    std::string line;
    for (int32_t at = 0; at < function->codeSize && function->code;) {
        at = smlistinstruction(function->code, function->codeSize, at, &line);
        smtraceoutput(line.c_str());
    }
}

} // extern "C"
