/*
 * Turns statements into instructions in the code buffer. smprsstmt picks the compiler for the
 * current statement; block statements compile their bodies through body(), which calls smprsstmt
 * again for each inner statement. Forward jumps go out with operand -1 and are patched once their
 * target is known, while BREAK and CONTINUE jumps wait in the chain of their entry on the shared
 * loop stack. A finished statement sets nextTokenNeeded instead of fetching, so the following
 * token is read when the next statement begins.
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

// Statements: expression statements, the block statements with their bodies
// and the jumps between them, BREAK, CONTINUE, RETURN, DUMP and ON.

namespace {

SmLexState& lx()
{
    return smstate().lex;
}

SmToken& tok()
{
    return smstate().lex.token;
}

SmLoopStack& loops()
{
    return smstate().compile.loops;
}

void fetchIfNeeded()
{
    // The end token stays current until here, so a finished statement can still be tested with
    // smtokisend().
    if (lx().nextTokenNeeded)
        smtokenget();
}

// The next token of a block body; false when the input ended.
bool fetchInBlock()
{
    if (lx().nextTokenNeeded) {
        // Cleared first so that a true value below comes from this fetch and not from an earlier
        // one.
        lx().endOfInput = false;
        smtokenget();
    }
    return !(smtokisend() && lx().endOfInput);
}

// The statement ends here; false after reporting 7000036.
bool endOfStatement()
{
    if (smprsstopped())
        return false;
    if (!smtokisend()) {
        smerrortoken(4, 7000036);
        return false;
    }
    lx().nextTokenNeeded = true;
    return true;
}

bool expect(char c, int32_t code)
{
    if (smprsstopped())
        return false;
    if (!smtokis(c)) {
        smerrortoken(4, code);
        return false;
    }
    smtokenget();
    return true;
}

// "(" expression ")": false after a report.
bool condition()
{
    if (!expect('(', 7000098))
        return false;
    smprsexpr();
    return expect(')', 7000101);
}

// A jump with an operand to patch; its offset.
int32_t jump(int32_t op, int32_t operand = -1)
{
    const int32_t at = smprscodeoffset();
    smprsemitoplong(op, operand);
    return at;
}

// Opens a loop-stack entry, taking the optional label at the current token;
// false after a report.
bool openBlock()
{
    SmState& s = smstate();
    SmLoopStack& l = loops();
    ++s.symbols.compileRecord.controlBlocks;
    if (l.depth >= SmLoopDepth) {
        smerrorvoid(5, 7000072);
        // With 20 blocks open the depth drops to 19, so the new entry takes over index 19 and the
        // write stays inside entries.
        l.depth = SmLoopDepth - 1;
    }
    SmLoopEntry& e = l.entries[l.depth++];
    e.chain = -1;
    e.label[0] = '\0';
    if (tok().type == SmTokName) {
        const char* label = tok().value.text;
        // The label store holds 31 characters.
        if (std::strlen(label) >= sizeof e.label) {
            smerrortoken(4, 7000064);
            return false;
        }
        std::snprintf(e.label, sizeof e.label, "%s", label);
        smtokenget();
    }
    return true;
}

// Closes the innermost entry, patching its chain to target.
void closeBlock(int32_t target)
{
    SmLoopStack& l = loops();
    if (l.depth <= 0)
        return;
    smprspatchchain(l.entries[--l.depth].chain, target);
}

// Statements up to one for which isEnd holds (left current): false when the
// compile stopped or the input ended first.
template <typename IsEnd>
bool body(const char* endText, IsEnd isEnd)
{
    for (;;) {
        const bool more = fetchInBlock();
        if (smprsstopped())
            return false;
        if (!more) {
            smerrortext(4, 7000010, endText ? endText : "UNTIL");
            return false;
        }
        // The end test comes before the statement, so a body may be empty and its end keyword is
        // not handed to smprsstmt.
        if (isEnd())
            return true;
        if (endText && smendtoken(endText))
            return false;
        smprsstmt();
        if (smprsstopped())
            return false;
    }
}

// FOR and LIST: the loop variable's slot, or -1 after a report.
int32_t loopVariable(int32_t notName)
{
    if (tok().type != SmTokName) {
        smerrortoken(4, notName);
        return -1;
    }
    SmValue* v = smstabfindsym(tok().value.text);
    // An undeclared name, a function name or an unbound symbol cannot be a loop variable.
    if (!v || v->storageClass == SmClassFunctionName || v->storageClass == SmClassUnbound) {
        smerrortoken(5, 7000120);
        return -1;
    }
    v->flags |= SmFlagReferenced;
    smtokenget();
    return v->slot;
}

// FOR and LIST up to their "=": the opening instruction with the loop
// variable's slot; false after a report.
bool loopHead(int32_t op, int32_t notName, int32_t noEqual)
{
    smtokenget();
    if (!expect('(', 7000098))
        return false;
    const int32_t slot = loopVariable(notName);
    if (slot < 0)
        return false;
    if (!smtokis('=')) {
        smerrortoken(4, noEqual);
        return false;
    }
    smtokenget();
    smprsemitopshort(op, slot);
    return true;
}

// Expressions separated by ",", each followed by op.
void expressions(int32_t op)
{
    for (;;) {
        smprsexpr();
        smprsemitop(op);
        if (smprsstopped() || !smtokis(','))
            return;
        smtokenget();
    }
}

void blockOrLabel(bool toBreak)
{
    SmLoopStack& l = loops();
    if (l.depth <= 0) {
        smerrorvoid(4, 7000134);
        return;
    }
    int32_t entry = l.depth - 1;
    if (tok().type == SmTokName) {
        entry = -1;
        // Searched from the outermost block inwards: if nested blocks share a label, the outer one
        // is taken.
        for (int32_t k = 0; k < l.depth; ++k)
            if (stringcmpnocase(l.entries[k].label, tok().value.text) == 0) {
                entry = k;
                break;
            }
        if (entry < 0) {
            smerrorname(5, 7000049, tok().value.text);
            return;
        }
        smtokenget();
    }
    if (!endOfStatement())
        return;
    const int32_t at = jump(toBreak ? SmOprBreak : SmOprContinue);
    // BREAK and CONTINUE join the same chain and so get the same target, the instruction that ends
    // the block; only the opcode tells them apart.
    smprsappendchain(&l.entries[entry].chain, at);
}

// A loop's label, body and end keyword; its closing jump goes back to back,
// and the loop's test jump and the block's chain go to that jump.
void loopBody(int32_t test, const char* endText, int32_t endKeyword, int32_t endOp, int32_t back)
{
    if (!openBlock() || !endOfStatement())
        return;
    if (!body(endText, [=] { return smtokiskw(endKeyword); }))
        return;
    smtokenget();
    if (!endOfStatement())
        return;
    // For a WHILE whose condition starts at 12, with SmOprWhile at 40 and this jump at 90: the
    // jump carries 12, and SmOprWhile and the chain are patched to 90.
    const int32_t end = jump(endOp, back);
    smprspatchlong(test, end);
    closeBlock(end);
}

// The ELSE or DEFAULT part when its keyword comes, then the block's end
// keyword, which must end its statement; false after a report.
bool lastPart(int32_t keyword, int32_t op, const char* endText, int32_t endKeyword, int32_t missing)
{
    if (smtokiskw(keyword)) {
        smtokenget();
        if (!endOfStatement())
            return false;
        smprsemitop(op);
        // Only the end keyword stops this body, so a second ELSE, or a CASE after DEFAULT, goes to
        // smprsstmt as a statement of its own.
        if (!body(endText, [=] { return smtokiskw(endKeyword); }))
            return false;
    }
    if (!smtokiskw(endKeyword)) {
        smerrortoken(4, missing);
        return false;
    }
    smtokenget();
    return endOfStatement();
}

// The one-line IF: condition and SmOprIfThen are emitted already.
void oneLineIf(int32_t falseJump)
{
    smprsstmt();
    if (smprsstopped())
        return;
    const int32_t exitJump = jump(SmOprEndThen);
    // Taken after the exit jump is written, the offset is that of SmOprEndIf, so the true and the
    // false path meet there.
    smprspatchlong(falseJump, smprscodeoffset());
    smprspatchlong(exitJump, smprscodeoffset());
    smprsemitop(SmOprEndIf);
}

} // namespace

int32_t smprsstmtword()
{
    SmState& s = smstate();
    SmLexState& L = s.lex;
    ++L.lineStatements;
    const SmInputLevel& level = L.levels[L.level];
    int32_t line = level.lineCount;
    if (level.mode != SmInputFile)
        line = line + 1 - (s.compile.functionBody ? s.compile.functionStartLine : 0);
    return static_cast<int32_t>(static_cast<uint32_t>(line) << 8) | (L.lineStatements & 0xFF);
}

bool smprsbody(const char* endText, int32_t endKeyword)
{
    return body(endText, [endKeyword] { return smtokiskw(endKeyword); });
}

extern "C" {

// Compiles one statement by offering it in turn: a command line goes to smprsuicommand, then
// smprsspecials and smprsgeneral may take it, and what is left is a keyword statement or an
// expression. No path returns early, so the nesting count comes back down and the state word is
// cleared even when the compile stopped.
void smprsstmt(void)
{
    SmState& s = smstate();
    SmCompileState& c = s.compile;
    // A stopped compile may have left blocks open; an immediate statement starts afresh.
    if (c.statementNesting == 0 && s.symbols.mode == 1 && !c.functionBody)
        c.loops.depth = 0;
    // Inner statements see a nesting above zero, so they leave the open blocks on the loop stack
    // alone.
    ++c.statementNesting;
    fetchIfNeeded();
    if (lx().lineKind == SmLineCommand) {
        smprsemitoplong(SmOprStmtNumber, smprsstmtword());
        c.stateWord = 2;
        smprsuicommand();
    } else if (!smprsspecials()) {
        c.stateWord = 1;
        if (smtokisend()) {
            lx().nextTokenNeeded = true;
        } else if (!smprsgeneral()) {
            smprsemitoplong(SmOprStmtNumber, smprsstmtword());
            if (smtokis('>')) {
                c.specialCall = true;
                smtokenget();
            }
            if (tok().type == SmTokKeyword) {
                switch (tok().keyword) {
                case SmKwBreak: smprsbreak(); break;
                case SmKwContinue: smprscontinue(); break;
                case SmKwDump: smprsdump(); break;
                case SmKwFor: smprsfor(); break;
                case SmKwIf: smprsif(); break;
                case SmKwList: smprslist(); break;
                case SmKwOn: smprson(); break;
                case SmKwRepeat: smprsrepeat(); break;
                case SmKwReturn: smprsreturn(); break;
                case SmKwSwitch: smprsswitch(); break;
                case SmKwWhile: smprswhile(); break;
                default: smerrortoken(4, 7000012); break;
                }
            } else {
                smprsexpr();
                if (!smprsstopped() && !smtokisend())
                    smerrortoken(4, 7000012);
            }
            if (smtokisend())
                lx().nextTokenNeeded = true;
        }
    }
    c.specialCall = false;
    c.stateWord = 0;
    --c.statementNesting;
}

// A condition is followed by a jump to the next part for when it fails, and its part by an exit
// jump to SmOprEndIf. The first is patched as soon as its part ends; the exits share a target
// known only at END IF, so they are chained.
void smprsif(void)
{
    smtokenget();
    int32_t exits = -1;     // the first exit jump; later ones are linked through the operands
    int32_t falseJump = -1;
    bool first = true;
    for (;;) {
        if (!condition())
            return;
        if (!smtokiskw(SmKwThen)) {
            smerrortoken(4, 7000103);
            return;
        }
        smtokenget();
        falseJump = jump(first ? SmOprIfThen : SmOprElseIfThen);
        if (!smtokisend()) {
            // The one-line form exists only for the first condition; after the THEN of an ELSEIF
            // the line must end.
            if (!first) {
                smerrortoken(4, 7000036);
                return;
            }
            oneLineIf(falseJump);
            return;
        }
        first = false;
        lx().nextTokenNeeded = true;
        if (!body("END IF", [] { return smtokiskw(SmKwElse) || smtokiskw(SmKwElseIf) || smtokiskw(SmKwEndIf); }))
            return;
        smprsappendchain(&exits, jump(SmOprEndThen));
        // Patched after the exit jump is written: with that jump at 50 and the next offset at 55,
        // a false condition goes to 55, where the next ELSEIF condition, the ELSE part or
        // SmOprEndIf starts.
        smprspatchlong(falseJump, smprscodeoffset());
        if (smtokiskw(SmKwElseIf)) {
            smtokenget();
            continue;
        }
        break;
    }
    if (!lastPart(SmKwElse, SmOprElse, "END IF", SmKwEndIf, 7000086))
        return;
    smprspatchchain(exits, smprscodeoffset());
    smprsemitop(SmOprEndIf);
}

void smprswhile(void)
{
    smtokenget();
    // Taken before the condition, so each pass tests it again.
    const int32_t start = smprscodeoffset();
    if (!condition())
        return;
    loopBody(jump(SmOprWhile), "END WHILE", SmKwEndWhile, SmOprEndWhile, start);
}

void smprsrepeat(void)
{
    smtokenget();
    const int32_t start = smprscodeoffset();
    smprsemitop(SmOprRepeat);
    if (!openBlock() || !endOfStatement())
        return;
    if (!body(nullptr, [] { return smtokiskw(SmKwUntil); }))
        return;
    smtokenget();
    // Stands between the body and the condition as the target of BREAK and CONTINUE; its own
    // operand is set below to the offset just past SmOprUntil, where the loop is left.
    const int32_t exit = jump(SmOprEndRepeat);
    closeBlock(exit);
    if (!condition())
        return;
    jump(SmOprUntil, start);
    smprspatchlong(exit, smprscodeoffset());
    endOfStatement();
}

void smprsfor(void)
{
    if (!loopHead(SmOprForEqual, 7000089, 7000088))
        return;
    smprsexpr();
    smprsemitop(SmOprForInit);
    if (smprsstopped())
        return;
    if (!smtokiskw(SmKwTo)) {
        smerrortoken(4, 7000090);
        return;
    }
    smtokenget();
    smprsexpr();
    smprsemitop(SmOprForTo);
    if (smtokiskw(SmKwBy)) {
        smtokenget();
        smprsexpr();
        smprsemitop(SmOprForBy);
    }
    if (!expect(')', 7000101))
        return;
    // The start, limit and step lie before this instruction and the closing jump comes back to it,
    // so they are evaluated once, not on each pass.
    const int32_t test = jump(SmOprFor);
    loopBody(test, "END FOR", SmKwEndFor, SmOprEndFor, test);
}

void smprslist(void)
{
    if (!loopHead(SmOprListInit, 7000097, 7000096))
        return;
    // The closing jump returns here, ahead of the elements, so each pass meets the list again from
    // its first SmOprListNext.
    const int32_t equal = smprscodeoffset();
    smprsemitop(SmOprListEqual);
    for (;;) {
        const int32_t next = jump(SmOprListNext);
        smprsexpr();
        smprsemitop(SmOprListExpr);
        // Each SmOprListNext gets the offset past its own element: in LIST (X = A, B) the first
        // points to the second, and the second to SmOprList.
        smprspatchlong(next, smprscodeoffset());
        if (smprsstopped() || !smtokis(','))
            break;
        smtokenget();
    }
    if (!expect(')', 7000101))
        return;
    loopBody(jump(SmOprList), "END LIST", SmKwEndList, SmOprEndList, equal);
}

void smprsswitch(void)
{
    smtokenget();
    if (!condition())
        return;
    smprsemitop(SmOprSwitch);
    if (!openBlock() || !endOfStatement())
        return;
    auto part = [] { return smtokiskw(SmKwCase) || smtokiskw(SmKwDefault) || smtokiskw(SmKwEndSwitch); };
    SmLoopEntry& entry = loops().entries[loops().depth - 1];
    // Only empty statements come before the first CASE.
    for (;;) {
        if (!fetchInBlock()) {
            smerrortext(4, 7000010, "END SWITCH");
            return;
        }
        if (!smtokisend() && !smprsspecials())
            break;
        lx().nextTokenNeeded = true;
    }
    if (!part()) {
        smerrortoken(4, 7000036);
        return;
    }
    while (smtokiskw(SmKwCase)) {
        smtokenget();
        if (!expect('(', 7000098))
            return;
        expressions(SmOprCaseExpr);
        if (!expect(')', 7000101) || !endOfStatement())
            return;
        const int32_t test = jump(SmOprCase);
        if (!body("END SWITCH", part))
            return;
        // The exit joins the chain that BREAK uses, so a CASE does not run on into the next one;
        // the failed test is patched to just behind it.
        smprsappendchain(&entry.chain, jump(SmOprEndCase));
        smprspatchlong(test, smprscodeoffset());
    }
    if (!lastPart(SmKwDefault, SmOprDefault, "END SWITCH", SmKwEndSwitch, 7000036))
        return;
    // Closed before the instruction is emitted, so the chain's target is SmOprEndSwitch itself; a
    // DEFAULT part simply runs on into it.
    closeBlock(smprscodeoffset());
    smprsemitop(SmOprEndSwitch);
}

void smprsbreak(void)
{
    smtokenget();
    blockOrLabel(true);
}

void smprscontinue(void)
{
    smtokenget();
    blockOrLabel(false);
}

void smprsreturn(void)
{
    smtokenget();
    if (smtokisend()) {
        smprsemitop(SmOprReturnVoid);
        lx().nextTokenNeeded = true;
        return;
    }
    smprsexpr();
    smprsemitop(SmOprReturnExpr);
    endOfStatement();
}

void smprsdump(void)
{
    smtokenget();
    expressions(SmOprDump);
    endOfStatement();
}

void smprson(void)
{
    smtokenget();
    smprsexpr();
    if (smprsstopped())
        return;
    if (tok().type != SmTokName) {
        smerrortoken(4, 7000092);
        return;
    }
    const std::string name = tok().value.text;
    int32_t slot = smprsfindsym(name.c_str());
    // A name without a symbol yet is entered as a function name, so that SmOprOn has a slot to
    // refer to.
    if (slot < 0) {
        slot = smprsnewdcl(name.c_str(), SmClassFunctionName, SmTypeNone, 0, 0, 0, nullptr, nullptr);
        if (slot < 0)
            return;
    }
    smtokenget();
    smprsemitopshort(SmOprOn, slot);
    endOfStatement();
}

} // extern "C"
