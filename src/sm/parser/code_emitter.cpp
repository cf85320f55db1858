/*
 * Appends compiled instructions, each an opcode byte with its operand, to one growable code buffer
 * in the shared state, and folds constant operations as they are written. Writes pass through
 * emit, which either notes in the constant ring where an instruction begins or empties the ring.
 * smprsconstopt looks at the last ring entries and replaces them with their result, or writes the
 * operator when there is nothing to fold. Operands unknown at writing time are filled in later by
 * the patch functions. Instructions are named by offset, not address, because growth can move the
 * buffer.
 */
#include "sm/parser/sm_emit.h"

#include "sm/execute/sm_opcodes.h"
#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"
#include "utilities/memory/tracked_alloc.h"

#include <cstring>

namespace {

constexpr int32_t kApplication = 16;
constexpr int32_t kGrowthStep = 8192;

SmCodeState& cs()
{
    return smstate().code;
}

// Once the compile has counted an error nothing more is written.
bool gated()
{
    return smstate().report.compileErrors > 0;
}

// The compile record keeps its own copy of the buffer address, so this must follow each change of
// base; otherwise the record would point at a block that was freed or moved.
void pointRecord()
{
    smstate().symbols.compileRecord.code = cs().base;
}

// A missing buffer counts as no room, so the first write allocates one. Growth may move the
// buffer: an address taken from base before this call must not be used after it.
bool room(int64_t need)
{
    const SmCodeState& c = cs();
    if (c.base && c.capacity - c.position >= need)
        return true;
    return need <= 0x3FFFFFFF && smprsgrowcode(static_cast<int32_t>(need)) != 0;
}

// Checks no bounds; the caller must first have had room() succeed for the whole instruction.
void put8(int32_t v)
{
    SmCodeState& c = cs();
    c.base[c.position++] = static_cast<uint8_t>(v);
}

// Low byte first: 300 is written as 44, then 1.
void put16(int32_t v)
{
    put8(v & 0xFF);
    put8((v >> 8) & 0xFF);
}

void put32(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k)
        put8(static_cast<int32_t>((u >> (8 * k)) & 0xFF));
}

void store32(int32_t offset, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k)
        cs().base[offset + k] = static_cast<uint8_t>((u >> (8 * k)) & 0xFF);
}

// The offset names the opcode byte. With position 20 a 4-byte operand fits at offset 15 (15 + 1 +
// 4 = 20) but not at 16.
bool holdsOperand(int32_t offset, int32_t bytes)
{
    return offset >= 0 && static_cast<int64_t>(offset) + 1 + bytes <= cs().position;
}

// Must run before the opcode is written, while position is still the instruction's offset. A full
// ring starts again at zero; the forgotten pushes stay in the code and merely can't be folded any
// more.
void record()
{
    SmCodeRing& r = cs().ring;
    if (r.count >= SmCodeRingSize)
        r.count = 0;
    r.offsets[r.count++] = cs().position;
}

// An instruction of opcode and operand; recorded or resetting the ring.
void emit(int32_t op, int32_t operandBytes, const void* operand, bool recorded, int32_t lengthWord = 0)
{
    if (gated())
        return;
    const int64_t need = 1 + static_cast<int64_t>(lengthWord) + (operandBytes > 0 ? operandBytes : 0);
    // Room for the whole instruction is secured before the ring or the code changes, so a failed
    // growth leaves no half-written instruction.
    if (!room(need))
        return;
    // Ring entries must be consecutive instructions at the end of the code. An unrecorded
    // instruction breaks that run, so the ring is emptied; otherwise dropConstants would cut that
    // instruction away together with the constants around it.
    if (recorded)
        record();
    else
        cs().ring.count = 0;
    put8(op);
    if (lengthWord == 2)
        put16(operandBytes);
    else if (lengthWord == 4)
        put32(operandBytes);
    if (operandBytes > 0) {
        std::memcpy(cs().base + cs().position, operand, static_cast<size_t>(operandBytes));
        cs().position += operandBytes;
    }
}

// Lays the value out low byte first and passes on only the first bytes of it, so a 1-byte operand
// of 300 keeps just 44.
void emitInt(int32_t op, int32_t bytes, int32_t value, bool recorded)
{
    uint8_t b[4];
    const auto u = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        b[k] = static_cast<uint8_t>((u >> (8 * k)) & 0xFF);
    emit(op, bytes, b, recorded);
}

// The constant the ring entry at index (0-based) points at.
struct Constant {
    int32_t offset = -1;
    uint8_t op = 0;
    // Null means there is no such constant. It points into the code buffer, so it holds only until
    // the next write or growth, whereas offset stays usable.
    const uint8_t* operand = nullptr;
};

Constant constantAt(int32_t index)
{
    Constant k;
    const SmCodeState& c = cs();
    if (index < 0 || index >= c.ring.count)
        return k;
    k.offset = c.ring.offsets[index];
    // smprssetoffset can move position back without touching the ring, so an entry may lie beyond
    // the code that is left.
    if (k.offset < 0 || k.offset >= c.position)
        return Constant{};
    k.op = c.base[k.offset];
    k.operand = c.base + k.offset + 1;
    return k;
}

bool isNumber(const Constant& k)
{
    return k.op == SmOprPushInt || k.op == SmOprPushIntByte || k.op == SmOprPushReal;
}

bool isString(const Constant& k)
{
    return k.op == SmOprPushString || k.op == SmOprPushLongString;
}

int32_t intOf(const Constant& k)
{
    return k.op == SmOprPushIntByte ? k.operand[0] : smreadint32(k.operand);
}

float realOf(const Constant& k)
{
    return k.op == SmOprPushReal ? smreadfloat32(k.operand) : static_cast<float>(intOf(k));
}

// Keeps the low 32 bits: 2147483647 + 1 becomes -2147483648. Going through unsigned avoids signed
// overflow.
int32_t wrap(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// Drops the last n constants and the code from the first of them on.
void dropConstants(int32_t n)
{
    SmCodeState& c = cs();
    // With pushes at offsets 10 and 12, dropping two sets position back to 10, where the folded
    // result is then written. The ring must hold at least n entries.
    c.position = c.ring.offsets[c.ring.count - n];
    c.ring.count -= n;
}

void pushIntConstant(int32_t v)
{
    // The unsigned comparison also sends negative values to the 4-byte form, since -1 turns into
    // 4294967295.
    if (static_cast<uint32_t>(v) <= 255)
        smprsrecopbyte(SmOprPushIntByte, v);
    else
        emitInt(SmOprPushInt, 4, v, true);
}

void pushRealConstant(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    emitInt(SmOprPushReal, 4, static_cast<int32_t>(bits), true);
}

// Both operands are read into locals before dropConstants, because the result is written over
// their code. One real operand makes the whole operation real; for a unary operator only b counts
// and a is empty.
void foldNumbers(int32_t op, const Constant& a, const Constant& b, bool unary)
{
    const bool real = b.op == SmOprPushReal || (!unary && a.op == SmOprPushReal);
    if (real) {
        const float y = realOf(b);
        const float x = unary ? 0.0f : realOf(a);
        float r = 0.0f;
        switch (op) {
        case SmOprPlus: r = x + y; break;
        case SmOprMinus: r = x - y; break;
        case SmOprTimes: r = x * y; break;
        case SmOprDivide:
            if (y == 0.0f) {
                // The constants stay in place after this report, as nothing has been dropped yet.
                smerrorvoid(4, 7000033);
                return;
            }
            r = x / y;
            break;
        // Subtracting from -0.0 rather than 0.0 gives zero the right sign: 0.0 becomes -0.0.
        case SmOprUminus: r = -0.0f - y; break;
        default: r = y; break;
        }
        dropConstants(unary ? 1 : 2);
        pushRealConstant(r);
        return;
    }
    // Two 32-bit operands can't overflow in 64 bits, so wrap alone decides what an oversized
    // result becomes.
    const int64_t y = intOf(b);
    const int64_t x = unary ? 0 : intOf(a);
    int32_t r = 0;
    switch (op) {
    case SmOprPlus: r = wrap(x + y); break;
    case SmOprMinus: r = wrap(x - y); break;
    case SmOprTimes: r = wrap(x * y); break;
    case SmOprDivide:
        if (y == 0) {
            smerrorvoid(4, 7000033);
            return;
        }
        r = wrap(x / y); // -2147483648 / -1 wraps to itself, as at run time
        break;
    case SmOprUminus: r = wrap(-y); break;
    default: r = static_cast<int32_t>(y); break;
    }
    dropConstants(unary ? 1 : 2);
    pushIntConstant(r);
}

// Joins b onto a inside the buffer. For "ab" and "c" the lengths are 3 and 2, so the joined length
// is 3 + 2 - 1 = 4: the text of b starts on the zero byte of a, and its own zero byte ends the
// result.
void foldStrings(const Constant& a, const Constant& b)
{
    SmCodeState& c = cs();
    const int32_t wordA = a.op == SmOprPushLongString ? 4 : 2;
    const int32_t wordB = b.op == SmOprPushLongString ? 4 : 2;
    const int64_t la = wordA == 4 ? smreadint32(a.operand) : smreadint16(a.operand);
    const int64_t lb = wordB == 4 ? smreadint32(b.operand) : smreadint16(b.operand);
    // Both lengths count the zero byte; a length below 1 is no pushed value.
    if (la < 1 || lb < 1 || la + lb - 1 > 0x3FFFFFFF) {
        smerrorvoid(4, 7000009);
        return;
    }
    const int64_t joined = la + lb - 1;
    int32_t word = wordA;
    const int32_t bText = b.offset + 1 + wordB;
    // The 2-byte length is read back as a signed value, so a longer result needs the 4-byte form.
    if (joined > 32767 && wordA == 2) {
        // Widen A in place; its text moves up by the two extra length bytes.
        if (!room(2))
            return;
        // Everything from the text of a to the end of the code moves, b included, which is why the
        // source of b is shifted by two below. Only offsets are used from here on, since room()
        // may have moved the buffer.
        std::memmove(c.base + a.offset + 5, c.base + a.offset + 3, static_cast<size_t>(c.position - a.offset - 3));
        c.position += 2;
        c.base[a.offset] = SmOprPushLongString;
        word = 4;
    }
    const int32_t shift = word == wordA ? 0 : 2;
    const int32_t aZero = a.offset + 1 + word + static_cast<int32_t>(la) - 1;
    std::memmove(c.base + aZero, c.base + bText + shift, static_cast<size_t>(lb));
    if (word == 4)
        store32(a.offset + 1, static_cast<int32_t>(joined));
    else {
        c.base[a.offset + 1] = static_cast<uint8_t>(joined & 0xFF);
        c.base[a.offset + 2] = static_cast<uint8_t>((joined >> 8) & 0xFF);
    }
    // The entry of a remains and now stands for the joined string, so a further concatenation can
    // fold onto it.
    --c.ring.count;
    c.position = a.offset + 1 + word + static_cast<int32_t>(joined);
}

} // namespace

extern "C" {

uint8_t* smprsinitcode(int32_t size)
{
    SmCodeState& c = cs();
    c.ring.count = 0;
    // A buffer of exactly the wanted size is reused and only rewound. As smprsgrowcode raises
    // sizeSetting to the grown capacity, startCode asks for that size next time and lands here.
    if (c.base && c.capacity == size) {
        c.position = 0;
        pointRecord();
        return c.base;
    }
    MemFree(kApplication, c.base, __FILE__, __LINE__);
    c.base = nullptr;
    c.capacity = 0;
    c.position = 0;
    if (size > 0) {
        c.base = static_cast<uint8_t*>(MemAlloc(kApplication, static_cast<uint64_t>(size), __FILE__, __LINE__));
        if (!c.base) {
            smerrorvoid(6, 7000029);
            pointRecord();
            return nullptr;
        }
        c.capacity = size;
    }
    pointRecord();
    return c.base;
}

int32_t smprsgrowcode(int32_t n)
{
    SmCodeState& c = cs();
    // Never smaller than what the buffer already holds plus the request.
    const int64_t from = c.sizeSetting > c.capacity ? c.sizeSetting : c.capacity;
    // Gives the next multiple of 8192 above from + n: 4096 + 10 yields 8192, and 8192 + 1 yields
    // 16384. An exact multiple still gains a full step.
    const int64_t size = ((from + n + kGrowthStep) / kGrowthStep) * kGrowthStep;
    if (size > 0x7FFFFFFF) {
        smerrorvoid(6, c.base ? 7000030 : 7000029);
        return 0;
    }
    if (!c.base) {
        auto* block = static_cast<uint8_t*>(MemAlloc(kApplication, static_cast<uint64_t>(size), __FILE__, __LINE__));
        if (!block) {
            smerrorvoid(6, 7000029);
            return 0;
        }
        c.base = block;
        c.position = 0;
        c.ring.count = 0;
    } else {
        auto* block =
            static_cast<uint8_t*>(MemReAlloc(kApplication, c.base, static_cast<uint64_t>(size), __FILE__, __LINE__));
        // The result goes to a local first, so base and capacity still describe the old block when
        // the call fails.
        if (!block) {
            smerrorvoid(6, 7000030);
            return 0;
        }
        c.base = block;
    }
    c.capacity = static_cast<int32_t>(size);
    c.sizeSetting = c.capacity;
    pointRecord();
    return 1;
}

// sizeSetting is kept, so a later compile starts with the size that was last needed.
void smprsfreecode(void)
{
    SmCodeState& c = cs();
    MemFree(kApplication, c.base, __FILE__, __LINE__);
    c.base = nullptr;
    c.capacity = 0;
    c.position = 0;
    c.ring.count = 0;
    pointRecord();
}

void smprsemitop(int32_t op)
{
    emit(op, 0, nullptr, false);
}

void smprsemitopbyte(int32_t op, int32_t value)
{
    emitInt(op, 1, value, false);
}

void smprsemitopshort(int32_t op, int32_t value)
{
    emitInt(op, 2, value, false);
}

void smprsemitopshort2(int32_t op, int32_t value)
{
    smprsemitopshort(op, value);
}

void smprsemitoplong(int32_t op, int32_t value)
{
    emitInt(op, 4, value, false);
}

void smprsemitoplong2(int32_t op, int32_t value)
{
    smprsemitoplong(op, value);
}

// The length is written as a 16-bit word before the text and has to include the zero byte, because
// foldStrings counts on it. Lengths above 32767 belong in the long form.
void smprsemitstring(int32_t op, int32_t length, const char* text)
{
    emit(op, length, text, false, 2);
}

void smprsemitlongstring(int32_t op, int32_t length, const char* text)
{
    emit(op, length, text, false, 4);
}

void smprsemitraw(int32_t op, int32_t n, const void* bytes)
{
    emit(op, n, bytes, false);
}

void smprsrecop(int32_t op)
{
    emit(op, 0, nullptr, true);
}

void smprsrecopbyte(int32_t op, int32_t value)
{
    emitInt(op, 1, value, true);
}

void smprsrecstring(int32_t op, int32_t length, const char* text)
{
    emit(op, length, text, true, 2);
}

void smprsreclongstring(int32_t op, int32_t length, const char* text)
{
    emit(op, length, text, true, 4);
}

void smprsemitbytes(int32_t op, int32_t n, const void* bytes)
{
    emit(op, n, bytes, true);
}

int32_t smprscodeoffset(void)
{
    return cs().position;
}

// Can only move back within the written code, never forward over bytes that were not written. The
// ring is left alone; constantAt checks for entries this cuts off.
void smprssetoffset(int32_t offset)
{
    if (offset >= 0 && offset <= cs().position)
        cs().position = offset;
}

int32_t smprsreadop(int32_t offset, const uint8_t** operand)
{
    const SmCodeState& c = cs();
    if (offset < 0 || offset >= c.position) {
        *operand = nullptr;
        return 0;
    }
    *operand = c.base + offset + 1;
    return c.base[offset];
}

// The offset is that of the instruction, and its operand starts one byte later. A value of -1
// stands for the current position, that is, the next instruction to be written.
void smprspatchlong(int32_t offset, int32_t value)
{
    if (gated() || !holdsOperand(offset, 4))
        return;
    store32(offset + 1, value == -1 ? cs().position : value);
}

// Unfinished instructions form a list through their own operands, and a negative operand ends it.
// With head 10 linking to 40 and 40 holding -1, appending 70 stores 70 in the operand at 40. An
// empty chain, with a negative head, just takes the value as its head.
void smprsappendchain(int32_t* head, int32_t value)
{
    if (gated())
        return;
    if (value == -1)
        value = cs().position;
    if (*head < 0) {
        *head = value;
        return;
    }
    // The chain's operands lead from instruction to instruction; a link that
    // leaves the code or points back ends the walk.
    int32_t at = *head;
    for (int32_t steps = 0; holdsOperand(at, 4) && steps < cs().position; ++steps) {
        const int32_t next = smreadint32(cs().base + at + 1);
        if (next < 0) {
            store32(at + 1, value);
            return;
        }
        if (next <= at)
            return;
        at = next;
    }
}

void smprspatchchain(int32_t head, int32_t value)
{
    if (gated())
        return;
    if (value == -1)
        value = cs().position;
    for (int32_t at = head; at >= 0 && holdsOperand(at, 4);) {
        // The link has to be read before it is overwritten. For a chain 10, 40, -1 and value 90,
        // both operands end up as 90; the negative end link also satisfies next <= at and stops
        // the walk.
        const int32_t next = smreadint32(cs().base + at + 1);
        store32(at + 1, value);
        if (next <= at)
            return;
        at = next;
    }
}

// Called in place of emitting an operator, once its operands are written. With fewer recorded
// constants than the operator needs it is emitted for run time, which also empties the ring.
// Constants of the wrong kind are reported and nothing is written.
void smprsconstopt(int32_t op)
{
    if (gated())
        return;
    const bool unary = op == SmOprUminus || op == SmOprUplus;
    const int32_t count = cs().ring.count;
    const Constant b = constantAt(count - 1);
    const Constant a = unary ? Constant{} : constantAt(count - 2);
    switch (op) {
    case SmOprPlus:
    case SmOprMinus:
    case SmOprTimes:
    case SmOprDivide:
    case SmOprUminus:
    case SmOprUplus:
        if (!b.operand || (!unary && !a.operand)) {
            smprsemitop(op); // nothing to fold over
            return;
        }
        if (!isNumber(b) || (!unary && !isNumber(a))) {
            smerrorvoid(4, 7000009);
            return;
        }
        foldNumbers(op, a, b, unary);
        return;
    case SmOprConcatonate:
        if (!a.operand || !b.operand) {
            smprsemitop(op);
            return;
        }
        if (!isString(a) || !isString(b)) {
            smerrorvoid(4, 7000009);
            return;
        }
        foldStrings(a, b);
        return;
    default: smprsemitop(op); return;
    }
}

// Tells the kind of the last constant, with 0 for none. The value readers below return zero or an
// empty string on a mismatch, so ask here first to tell a real zero from no constant.
int32_t smprsconstget(void)
{
    const Constant k = constantAt(cs().ring.count - 1);
    switch (k.op) {
    case SmOprPushInt:
    case SmOprPushIntByte: return 1;
    case SmOprPushReal: return 2;
    case SmOprPushLog:
    case SmOprPushTrue:
    case SmOprPushFalse: return 3;
    case SmOprPushString:
    case SmOprPushLongString: return 4;
    default: return 0;
    }
}

int32_t smprsconstint(void)
{
    const Constant k = constantAt(cs().ring.count - 1);
    return k.op == SmOprPushInt || k.op == SmOprPushIntByte ? intOf(k) : 0;
}

int32_t smprsconstlog(void)
{
    // The true and false opcodes carry no operand and are the value themselves; only the third
    // form has one to read.
    const Constant k = constantAt(cs().ring.count - 1);
    if (k.op == SmOprPushLog)
        return smreadint32(k.operand);
    return k.op == SmOprPushTrue ? 1 : 0;
}

// An integer constant gives 0.0 here and is not converted, unlike in realOf.
float smprsconstreal(void)
{
    const Constant k = constantAt(cs().ring.count - 1);
    return k.op == SmOprPushReal ? smreadfloat32(k.operand) : 0.0f;
}

// Skips the 2- or 4-byte length word. The text lies in the code buffer, so copy it before anything
// more is emitted.
const char* smprsconststring(void)
{
    const Constant k = constantAt(cs().ring.count - 1);
    if (k.op == SmOprPushString)
        return reinterpret_cast<const char*>(k.operand + 2);
    if (k.op == SmOprPushLongString)
        return reinterpret_cast<const char*>(k.operand + 4);
    return "";
}

// Takes back the last constant together with its code, for a value the caller uses itself instead
// of pushing at run time.
void smprsconstdrop(void)
{
    SmCodeState& c = cs();
    if (c.ring.count <= 0)
        return;
    const int32_t offset = c.ring.offsets[c.ring.count - 1];
    --c.ring.count;
    if (offset >= 0 && offset <= c.position)
        c.position = offset;
}

} // extern "C"
