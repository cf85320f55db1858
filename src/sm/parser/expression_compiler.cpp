/*
 * Compiles one expression from the token stream straight into postfix code, with no syntax tree in
 * between. Control goes from smprsexpr70, the loosest binding level, down to smprsexpr05, which
 * emits a single operand; on the way back each level emits its operator behind its operands. The
 * routines share the current token in smstate().lex.token: one is entered on the first token of
 * its construct and, on success, leaves on the first token behind it. Errors are not returned but
 * recorded in the report state, so code that would go on asks smprsstopped first.
 */
#include "sm/parser/sm_parse.h"

#include "sm/execute/sm_opcodes.h"
#include "sm/misc/sm_report.h"
#include "sm/parser/sm_emit.h"
#include "sm/parser/sm_input.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_symtab.h"

#include <cstring>
#include <string>

// Expressions by recursive descent, one routine per precedence level.

namespace {

SmToken& tok()
{
    return smstate().lex.token;
}

void bytes4(int32_t v, uint8_t* out)
{
    // Shifting as unsigned keeps negative values well defined. The low byte goes first: 258
    // becomes 2, 1, 0, 0.
    const auto u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<uint8_t>((u >> (8 * k)) & 0xFF);
}

void pushIntLiteral(int32_t v)
{
    // 255 still fits the one-byte operand, 256 takes four bytes. Negative values come from hex
    // literals such as 0xFFFFFFFF, since a written minus is a separate operator.
    if (v >= 0 && v <= 255) {
        smprsrecopbyte(SmOprPushIntByte, v);
        return;
    }
    uint8_t b[4];
    bytes4(v, b);
    smprsemitbytes(SmOprPushInt, 4, b);
}

void pushRealLiteral(float v)
{
    uint32_t bits;
    // Copies the float's bit pattern, not its rounded value: 1.0f is 0x3F800000 and goes out as 0,
    // 0, 128, 63.
    std::memcpy(&bits, &v, sizeof bits);
    uint8_t b[4];
    bytes4(static_cast<int32_t>(bits), b);
    smprsemitbytes(SmOprPushReal, 4, b);
}

// A pushed string carries its zero byte.
void pushStringLiteral(const char* text)
{
    const auto n = static_cast<int64_t>(std::strlen(text));
    // The zero byte counts, so a text of 32766 characters is the longest for the short form.
    if (n + 1 <= 32767)
        smprsrecstring(SmOprPushString, static_cast<int32_t>(n + 1), text);
    else
        smprsreclongstring(SmOprPushLongString, static_cast<int32_t>(n + 1), text);
}

// One left-to-right binary level: the operator's opcode for the current token, or 0.
template <typename Next, typename OpOf>
void binaryLevel(Next next, OpOf opOf, bool folds)
{
    next();
    for (;;) {
        // The opcode is fetched before smtokenget overwrites the token. For a - b - c the loop
        // emits a, b, minus, c, minus, which makes the level group from the left.
        const int32_t op = opOf();
        if (op == 0 || smprsstopped())
            return;
        smtokenget();
        next();
        // Folding needs two recorded operands in the ring; with fewer, the operator is emitted as
        // it stands.
        if (folds && smstate().code.ring.count >= 2)
            smprsconstopt(op);
        else
            smprsemitop(op);
    }
}

const char* nameOf(const SmValue* v)
{
    // Callers build a std::string from the result, which must not be given a null pointer.
    return v && v->name ? v->name : "";
}

} // namespace

bool smtokis(char c)
{
    return tok().type == SmTokChar && tok().character == c;
}

bool smtokisop(int32_t code)
{
    // An integer literal keeps its number in value.integer too, so only the type tells a literal 4
    // from the operator with code 4.
    return tok().type == SmTokOperator && tok().value.integer == code;
}

bool smtokiskw(int32_t code)
{
    return tok().type == SmTokKeyword && tok().keyword == code;
}

bool smtokisend()
{
    return tok().type == SmTokEnd;
}

bool smprsstopped()
{
    // One counted error is enough, even if it was reported before the current expression began.
    return smstate().report.compileStop || smstate().report.compileErrors > 0;
}

void smprspushslot(int32_t slot)
{
    if (slot >= 0 && slot < 256)
        smprsemitopbyte(SmOprPushIdByte, slot);
    else
        smprsemitopshort(SmOprPushId, slot);
}

extern "C" {

void smprsexpr(void)
{
    smprsexpr70();
}

void smprsexpr70(void)
{
    smprsexpr65();
    int32_t op = 0;
    if (smtokis('='))
        op = SmOprEqual;
    else if (smtokisop(SmOpPlusEqual))
        op = SmOprPlusEqual;
    else if (smtokisop(SmOpMinusEqual))
        op = SmOprMinusEqual;
    if (op == 0 || smprsstopped())
        return;
    smtokenget();
    // Recursing into the same level groups assignments from the right: a = b = 3 pushes a, b and
    // 3, then emits the assignment opcode twice.
    smprsexpr70();
    smprsemitop(op);
}

void smprsexpr65(void)
{
    binaryLevel(smprsexpr60,
                [] {
                    // "and" and "or" share one level, so a || b && c groups as (a || b) && c. No
                    // jump is emitted: the code of both operands precedes the operator.
                    return smtokisop(SmOpAnd) ? SmOprLogicalAnd : smtokisop(SmOpOr) ? SmOprLogicalOr : 0;
                },
                false);
}

void smprsexpr60(void)
{
    binaryLevel(smprsexpr50,
                [] {
                    if (smtokisop(SmOpEqual))
                        return SmOprEquality;
                    if (smtokisop(SmOpNotEqual))
                        return SmOprInequality;
                    if (smtokis('<'))
                        return SmOprLessThan;
                    if (smtokisop(SmOpLessEqual))
                        return SmOprLessEqual;
                    if (smtokis('>'))
                        return SmOprGreaterThan;
                    if (smtokisop(SmOpGreaterEqual))
                        return SmOprGreaterEqual;
                    // The cast gives every return the same type, without which the lambda's return
                    // type could not be deduced.
                    return static_cast<SmOpcode>(0);
                },
                false);
}

void smprsexpr50(void)
{
    binaryLevel(smprsexpr40, [] { return smtokisop(SmOpConcat) ? SmOprConcatonate : 0; }, true);
}

void smprsexpr40(void)
{
    binaryLevel(smprsexpr30, [] { return smtokis('+') ? SmOprPlus : smtokis('-') ? SmOprMinus : 0; }, true);
}

void smprsexpr30(void)
{
    binaryLevel(smprsexpr20, [] { return smtokis('*') ? SmOprTimes : smtokis('/') ? SmOprDivide : 0; }, true);
}

void smprsexpr20(void)
{
    // Powers group from the left, so 2 ** 3 ** 2 is 64. Signs bind tighter still: -2 ** 2 squares
    // -2.
    binaryLevel(smprsexpr10, [] { return smtokisop(SmOpPower) ? SmOprPower : 0; }, false);
}

void smprsexpr10(void)
{
    if (smtokis('+') || smtokis('-') || smtokis('!')) {
        const int32_t op = smtokis('+') ? SmOprUplus : smtokis('-') ? SmOprUminus : SmOprNot;
        smtokenget();
        smprsexpr10();
        // A sign is folded when the ring holds an operand; "not" is always emitted.
        if (op != SmOprNot && smstate().code.ring.count >= 1)
            smprsconstopt(op);
        else
            smprsemitop(op);
        return;
    }
    if (smtokis('(')) {
        smtokenget();
        // Parentheses emit nothing themselves. Starting again at the loosest level allows even an
        // assignment inside them.
        smprsexpr70();
        if (smprsstopped())
            return;
        if (!smtokis(')')) {
            smerrortoken(4, 7000101);
            return;
        }
        smtokenget();
        return;
    }
    smprsexpr05();
}

void smprsexpr05(void)
{
    SmToken& t = tok();
    switch (t.type) {
    case SmTokInteger: pushIntLiteral(t.value.integer); break;
    case SmTokReal: pushRealLiteral(t.value.real); break;
    case SmTokString: pushStringLiteral(t.value.text); break;
    case SmTokKeyword:
        if (t.keyword == SmKwTrue || t.keyword == SmKwFalse) {
            smprsrecop(t.keyword == SmKwTrue ? SmOprPushTrue : SmOprPushFalse);
        } else if (t.keyword == SmKwWidgetNull) {
            const uint8_t zero[8] = {};
            smprsemitbytes(SmOprPushWid, 8, zero);
        } else {
            smerrortoken(4, 7000111);
            return;
        }
        break;
    case SmTokName: {
        const std::string name = t.value.text;
        int32_t slot = smprsfindsym(name.c_str());
        const bool isNew = slot < 0;
        if (isNew) {
            // An unknown name is entered as a function name for now; smprsexpr00 settles it once
            // the following token is known.
            slot = smprsnewdcl(name.c_str(), SmClassFunctionName, SmTypeNone, 0, 0, 0, nullptr, nullptr);
            if (slot < 0)
                return;
        }
        // The symbol is pushed before its arguments or subscripts are compiled, so it lies below
        // them when the call or array opcode runs.
        smprspushslot(slot);
        smtokenget();
        smstabsetscope(slot);
        if (SmValue* v = smstabgetentry(slot))
            v->flags |= SmFlagReferenced;
        smprsexpr00(slot, isNew ? 1 : 0);
        return;
    }
    default:
        if (smtokis('[')) {
            const int32_t slot = smprsexpr03();
            if (slot >= 0) {
                smprspushslot(slot);
                smstabsetscope(slot);
            }
            return;
        }
        smerrortoken(4, 7000099);
        return;
    }
    // A literal: no symbol is current.
    smstabsetscope(-1);
    smtokenget();
}

void smprsexpr00(int32_t slot, int32_t isNew)
{
    SmValue* s = smstabgetentry(slot);
    if (!s)
        return;
    // The storage class alone decides whether name(...) is a call or a subscript.
    if (s->storageClass == SmClassFunctionName) {
        const bool member = smtokis('.');
        if (member) {
            smprsclsfunc(slot);
            if (smprsstopped())
                return;
        }
        if (smtokis('(')) {
            smprscallargs(slot);
            return;
        }
        if (member)
            return;
        // A new name without "(" or "." was no function after all. Changing its class keeps later
        // uses of the entry out of this branch.
        if (isNew) {
            smerrorname(5, 7000120, s->name);
            s->storageClass = SmClassUnbound;
            smstabflagdeletions();
        } else {
            smerrorname(4, 7000068, s->name);
        }
        return;
    }
    if (smtokis('('))
        smprssubscript(slot);
}

void smprsclsfunc(int32_t slot)
{
    const SmValue* s = smstabgetentry(slot);
    smtokenget();
    if (tok().type != SmTokName) {
        smerrorname(4, 7000069, nameOf(s));
        return;
    }
    const char* member = tok().value.text;
    // The member text lies in the token buffer, so it must be emitted before the next smtokenget.
    // Its length leaves out the zero byte.
    smprsemitstring(SmOprClsFunc, static_cast<int32_t>(std::strlen(member)), member);
    smtokenget();
}

void smprscallargs(int32_t slot)
{
    const SmValue* s = smstabgetentry(slot);
    const std::string name = nameOf(s);
    if (!s || s->storageClass != SmClassFunctionName) {
        smerrorname(4, 7000080, name.c_str());
        return;
    }
    // Read once, so that the closing opcode agrees with the "$" handling even if compiling an
    // argument changes the flag.
    const bool special = smstate().compile.specialCall;
    int32_t count = 0;
    smtokenget();
    if (!smtokis(')')) {
        for (;;) {
            if (special && smtokis('$')) {
                // The marker carries the argument's position counted from 1 and precedes its code:
                // in f(a, $b) it is 2.
                smprsemitopshort(SmOprFuncSFArg, count + 1);
                smtokenget();
            }
            smprsexpr70();
            if (smprsstopped())
                return;
            ++count;
            if (!smtokis(','))
                break;
            smtokenget();
        }
    }
    if (!smtokis(')')) {
        smerrorname(4, 7000101, name.c_str());
        return;
    }
    smprsemitopshort(special ? SmOprFuncSpecial : SmOprFuncCall, count);
    smtokenget();
}

void smprssubscript(int32_t slot)
{
    const SmValue* s = smstabgetentry(slot);
    const std::string name = nameOf(s);
    if (!s || !s->bounds) {
        smerrorname(4, 7000075, name.c_str());
        return;
    }
    // Per position, 1 means a value before the colon, 4 the colon and 2 a value behind it: "3"
    // gives 1, "2:5" gives 7, ":5" gives 6 and ":" gives 4.
    int32_t flags[SmMaxSubscripts] = {};
    int32_t position = 0;
    bool written = false;
    bool range = false;
    smtokenget();
    while (!smtokis(')')) {
        written = true;
        if (smtokis(':')) {
            flags[position] |= 4;
            range = true;
            smtokenget();
            continue;
        }
        if (smtokis(',')) {
            // Checked before the step, so that position stays a valid index into flags.
            if (position + 1 >= SmMaxSubscripts) {
                smerrorname(4, 7000105, name.c_str());
                return;
            }
            ++position;
            smtokenget();
            continue;
        }
        if (smtokisend()) {
            smerrorname(4, 7000101, name.c_str());
            return;
        }
        smprsexpr70();
        if (smprsstopped())
            return;
        flags[position] |= (flags[position] & 4) ? 2 : 1;
        if (!smtokis(')') && !smtokis(',') && !smtokis(':')) {
            smerrorname(4, 7000101, name.c_str());
            return;
        }
    }
    // a() has no positions at all, while a(,) has two empty ones.
    const int32_t positions = written ? position + 1 : 0;
    // One colon anywhere makes every position emit its flags: a(2:5, 3) emits 7, then 1, then the
    // array opcode with 2.
    if (range)
        for (int32_t k = 0; k < positions; ++k)
            smprsemitopshort(SmOprArrayRange, flags[k]);
    smprsemitopshort(SmOprArray, positions);
    smtokenget();
}

} // extern "C"
