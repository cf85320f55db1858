#pragma once
#include "sm/sm_types.h"

#include <cstring>

// The byte code of compiled functions: one opcode byte and its operand, no
// alignment, multi-byte operands little-endian and assembled byte by byte.

enum SmOpcode : uint8_t {
    SmOprPushId = 1,
    SmOprPushInt = 2,
    SmOprPushReal = 3,
    SmOprPushLog = 4,
    SmOprPushWid = 5,
    SmOprPushString = 6,
    SmOprPushIdByte = 7,
    SmOprPushIntByte = 8,
    SmOprPushTrue = 9,
    SmOprEquality = 10,
    SmOprInequality = 11,
    SmOprLessThan = 12,
    SmOprLessEqual = 13,
    SmOprGreaterThan = 14,
    SmOprGreaterEqual = 15,
    SmOprPlus = 16,
    SmOprMinus = 17,
    SmOprTimes = 18,
    SmOprDivide = 19,
    SmOprPower = 20,
    SmOprConcatonate = 21,
    SmOprLogicalAnd = 22,
    SmOprLogicalOr = 23,
    SmOprUminus = 30,
    SmOprUplus = 31,
    SmOprNot = 32,
    SmOprEqual = 35,
    SmOprPlusEqual = 36,
    SmOprMinusEqual = 37,
    SmOprAssign = 38,
    SmOprBreak = 40,
    SmOprContinue = 41,
    SmOprCase = 50,
    SmOprCaseExpr = 51,
    SmOprDefault = 52,
    SmOprEndCase = 53,
    SmOprEndSwitch = 54,
    SmOprSwitch = 55,
    SmOprIfThen = 60,
    SmOprElse = 61,
    SmOprElseIfThen = 62,
    SmOprEndThen = 63,
    SmOprEndIf = 64,
    SmOprFor = 70,
    SmOprForInit = 71,
    SmOprForBy = 72,
    SmOprForEqual = 73,
    SmOprForTo = 74,
    SmOprEndFor = 75,
    SmOprList = 80,
    SmOprListInit = 81,
    SmOprListEqual = 82,
    SmOprListExpr = 83,
    SmOprListNext = 84,
    SmOprEndList = 85,
    SmOprRepeat = 90,
    SmOprUntil = 91,
    SmOprEndRepeat = 92,
    SmOprWhile = 100,
    SmOprEndWhile = 101,
    SmOprPushFalse = 121,
    SmOprPushLongString = 122,
    SmOprStmtNumber = 141,
    SmOprFuncCall = 142,
    SmOprClsFunc = 143,
    SmOprReturnExpr = 144,
    SmOprReturnVoid = 145,
    SmOprEndFunction = 146,
    SmOprOn = 147,
    SmOprFuncSpecial = 148,
    SmOprFuncSFArg = 149,
    SmOprArray = 160,
    SmOprArrayRange = 161,
    SmOprAryOff = 162,
    SmOprAryLongOff = 163,
    SmOprUiCommand = 240,
    SmOprUiCmdSs = 241,
    SmOprUiCmdAs = 242,
    SmOprUiCmdSns = 243,
    SmOprUiCmdExp = 244,
    SmOprUiCmdExe = 245,
    SmOprDump = 250,
    SmOprDebugLine = 251,
};

constexpr int32_t SmOpcodeCount = 83;

// Operand bytes that follow each opcode (-1 for a string operand, whose
// length word says; -2 for a code not in the table).
int32_t smopcodeoperand(int32_t code);
// Length of the instruction at offset `at` of size code bytes, or 0 when its
// opcode is not in the table or it runs past the code.
int32_t sminstructionlength(const uint8_t* code, int32_t size, int32_t at);

extern "C" {

// Operand readers: each reads at *position and advances it past what it read.
int32_t smextractbyte(const uint8_t** position);
uint32_t smextractbytevalue(const uint8_t** position);
void smextractshort(const uint8_t** position, int16_t* out);
int32_t smextractint16(const uint8_t** position);
void smextractbytes4(const uint8_t** position, void* out);
int32_t smextractint32(const uint8_t** position);
void smextractbytes8(const uint8_t** position, void* out);
// Copies at most size - 1 characters and terminates; the position moves past
// the whole string.
void smextractstring(const uint8_t** position, int32_t size, char* buffer);
void smextractlongstring(const uint8_t** position, int32_t size, char* buffer);
// A short string in place: its length and its first character.
void smextractcounted(const uint8_t** position, int32_t* length, const char** text);
// The length word of a short or long string, without advancing.
int32_t smpeekshort(const uint8_t* position);
int32_t smpeekint(const uint8_t* position);

// The opcode's name, or "Unknown message code %d"; buffer of at least 40 bytes.
void smgtxtsymopr(int32_t code, char* buffer);
}

// The readers' bodies, inline for the run loop.
inline int32_t smreadint16(const uint8_t* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
inline int32_t smreadint32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
inline float smreadfloat32(const uint8_t* p)
{
    const uint32_t bits = static_cast<uint32_t>(smreadint32(p));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// 1 when every instruction of the function's code stays inside it: known
// opcodes, operands within the code, jump targets at an instruction start or
// at the code's end, variable slots inside the function's table; else 0.
int32_t smfunccheckcode(const SmFunction* function);
