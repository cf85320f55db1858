/*
 * Describes the operand of each opcode in one table and reads operands out of byte code. Name,
 * operand size and instruction length all come from a lookup by code in that table. The extract
 * functions take the address of the caller's read position and move it past what they read, so
 * they must be called in the order in which the operands were laid down. They get no end of the
 * code, so the bytes must be there before the call; sminstructionlength is the function that
 * measures an instruction against the code's size.
 */
#include "sm/execute/sm_opcodes.h"

#include <cstdio>

namespace {

struct OpcodeEntry {
    int32_t code;
    const char* name;
    int8_t operand; // bytes, -1 short string, -3 long string
};

// The name text is the enumerator's own spelling, so renaming an opcode also changes what
// smgtxtsymopr writes.
#define OP(name, bytes) {name, #name, bytes}
constexpr OpcodeEntry kOpcodes[SmOpcodeCount] = {
    OP(SmOprPushId, 2), OP(SmOprPushInt, 4), OP(SmOprPushReal, 4), OP(SmOprPushLog, 4),
    OP(SmOprPushWid, 8), OP(SmOprPushString, -1), OP(SmOprPushIdByte, 1), OP(SmOprPushIntByte, 1),
    OP(SmOprPushTrue, 0), OP(SmOprEquality, 0), OP(SmOprInequality, 0), OP(SmOprLessThan, 0),
    OP(SmOprLessEqual, 0), OP(SmOprGreaterThan, 0), OP(SmOprGreaterEqual, 0), OP(SmOprPlus, 0),
    OP(SmOprMinus, 0), OP(SmOprTimes, 0), OP(SmOprDivide, 0), OP(SmOprPower, 0),
    OP(SmOprConcatonate, 0), OP(SmOprLogicalAnd, 0), OP(SmOprLogicalOr, 0), OP(SmOprUminus, 0),
    OP(SmOprUplus, 0), OP(SmOprNot, 0), OP(SmOprEqual, 0), OP(SmOprPlusEqual, 0),
    OP(SmOprMinusEqual, 0), OP(SmOprAssign, 0), OP(SmOprBreak, 4), OP(SmOprContinue, 4),
    OP(SmOprCase, 4), OP(SmOprCaseExpr, 0), OP(SmOprDefault, 0), OP(SmOprEndCase, 4),
    OP(SmOprEndSwitch, 0), OP(SmOprSwitch, 0), OP(SmOprIfThen, 4), OP(SmOprElse, 0),
    OP(SmOprElseIfThen, 4), OP(SmOprEndThen, 4), OP(SmOprEndIf, 0), OP(SmOprFor, 4),
    OP(SmOprForInit, 0), OP(SmOprForBy, 0), OP(SmOprForEqual, 2), OP(SmOprForTo, 0),
    OP(SmOprEndFor, 4), OP(SmOprList, 4), OP(SmOprListInit, 2), OP(SmOprListEqual, 0),
    OP(SmOprListExpr, 0), OP(SmOprListNext, 4), OP(SmOprEndList, 4), OP(SmOprRepeat, 0),
    OP(SmOprUntil, 4), OP(SmOprEndRepeat, 4), OP(SmOprWhile, 4), OP(SmOprEndWhile, 4),
    OP(SmOprPushFalse, 0), OP(SmOprPushLongString, -3), OP(SmOprStmtNumber, 4), OP(SmOprFuncCall, 2),
    OP(SmOprClsFunc, -1), OP(SmOprReturnExpr, 0), OP(SmOprReturnVoid, 0), OP(SmOprEndFunction, 0),
    OP(SmOprOn, 2), OP(SmOprFuncSpecial, 2), OP(SmOprFuncSFArg, 2), OP(SmOprArray, 2),
    OP(SmOprArrayRange, 2), OP(SmOprAryOff, 2), OP(SmOprAryLongOff, 4), OP(SmOprUiCommand, -1),
    OP(SmOprUiCmdSs, -1), OP(SmOprUiCmdAs, -1), OP(SmOprUiCmdSns, 0), OP(SmOprUiCmdExp, 0),
    OP(SmOprUiCmdExe, 0), OP(SmOprDump, 0), OP(SmOprDebugLine, -1),
};
#undef OP

// Matches on the code field rather than the index, so entries need not stand in numeric order.
const OpcodeEntry* find(int32_t code)
{
    for (const OpcodeEntry& e : kOpcodes)
        if (e.code == code)
            return &e;
    return nullptr;
}

// Cuts the text to fit and terminates it: length 12 into size 8 copies 7 bytes and a zero. A
// negative length gives an empty string, and a size of 0 or less leaves the buffer untouched.
void copyOut(const uint8_t* text, int32_t length, int32_t size, char* buffer)
{
    if (size <= 0)
        return;
    const int32_t n = length < 0 ? 0 : (length < size - 1 ? length : size - 1);
    std::memcpy(buffer, text, static_cast<size_t>(n));
    buffer[n] = '\0';
}

} // namespace

// Both string kinds come back as -1, so a caller tells the 4-byte count from the 2-byte one by the
// opcode itself. An unknown code gives -2, distinct from 0 for no operand.
int32_t smopcodeoperand(int32_t code)
{
    const OpcodeEntry* e = find(code);
    if (!e)
        return -2;
    return e->operand < 0 ? -1 : e->operand;
}

// Returns 0 when the opcode is unknown, the count is negative or the operand runs past size, so a
// caller stepping by the result must stop on 0.
int32_t sminstructionlength(const uint8_t* code, int32_t size, int32_t at)
{
    const uint8_t op = code[at];
    const int32_t bytes = smopcodeoperand(op);
    const int32_t room = size - at - 1;
    if (bytes == -2)
        return 0;
    if (bytes >= 0)
        return room >= bytes ? 1 + bytes : 0;
    const int32_t word = op == SmOprPushLongString ? 4 : 2;
    if (room < word)
        return 0;
    const int32_t n = word == 4 ? smreadint32(code + at + 1) : smreadint16(code + at + 1);
    // With room 9 and a 2-byte count, n = 5 gives 8, while n = 8 exceeds the 7 bytes left and
    // gives 0. Subtracting from room keeps a huge n from overflowing the sum.
    return n >= 0 && room - word >= n ? 1 + word + n : 0;
}

extern "C" {

int32_t smextractbyte(const uint8_t** position)
{
    return *(*position)++;
}

uint32_t smextractbytevalue(const uint8_t** position)
{
    return *(*position)++;
}

void smextractshort(const uint8_t** position, int16_t* out)
{
    *out = static_cast<int16_t>(smreadint16(*position));
    *position += 2;
}

int32_t smextractint16(const uint8_t** position)
{
    const int32_t v = smreadint16(*position);
    *position += 2;
    return v;
}

void smextractbytes4(const uint8_t** position, void* out)
{
    const uint32_t v = static_cast<uint32_t>(smreadint32(*position));
    // Copying bytes lets out be an integer or a float of any alignment.
    std::memcpy(out, &v, 4);
    *position += 4;
}

int32_t smextractint32(const uint8_t** position)
{
    const int32_t v = smreadint32(*position);
    *position += 4;
    return v;
}

void smextractbytes8(const uint8_t** position, void* out)
{
    std::memcpy(out, *position, 8);
    *position += 8;
}

// The position moves by the full stored length even when the buffer took less, so the next read
// starts at the following instruction.
void smextractstring(const uint8_t** position, int32_t size, char* buffer)
{
    const int32_t length = smextractint16(position);
    copyOut(*position, length, size, buffer);
    *position += length > 0 ? length : 0;
}

void smextractlongstring(const uint8_t** position, int32_t size, char* buffer)
{
    const int32_t length = smextractint32(position);
    copyOut(*position, length, size, buffer);
    *position += length > 0 ? length : 0;
}

// The text stays inside the code and gets no terminator, so it is usable only with its length and
// while the code lives.
void smextractcounted(const uint8_t** position, int32_t* length, const char** text)
{
    *length = smextractint16(position);
    if (*length < 0)
        *length = 0;
    *text = reinterpret_cast<const char*>(*position);
    *position += *length;
}

// Takes the position by value, so the caller's place does not move.
int32_t smpeekshort(const uint8_t* position)
{
    return smreadint16(position);
}

int32_t smpeekint(const uint8_t* position)
{
    return smreadint32(position);
}

// The buffer must hold 40 bytes; longer text is cut.
void smgtxtsymopr(int32_t code, char* buffer)
{
    if (const OpcodeEntry* e = find(code))
        std::snprintf(buffer, 40, "%s", e->name);
    else
        std::snprintf(buffer, 40, "Unknown message code %d", code);
}

} // extern "C"
