// The run loop's opcode dispatch and its entry points (smfuncexecute, the block lookups).
#include "sm/execute/sm_exec.h"
#include "sm/execute/sm_calls.h"
#include "sm/execute/sm_frame.h"

#include "sm/execute/sm_idle.h"
#include "sm/execute/sm_listing.h"
#include "sm/execute/sm_opcodes.h"
#include "sm/execute/sm_site.h"
#include "sm/execute/sm_stack.h"
#include "sm/execute/sm_temps.h"
#include "sm/execute/sm_valops.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/misc/sm_report.h"
#include "sm/misc/sm_valtext.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_symtab.h"
#include "sm/symfunc/sm_values.h"
#include "sm/symfunc/sm_walk.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/output/output_hooks.h"
#include "utilities/time/date_time.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// The run loop. A call from KCL code to a KCL function pushes a frame and
// goes on in the same loop; only a run started from native code nests.

namespace {

// The loop is one translation unit so that its hot paths inline across the
// concerns; each part holds one of them, in the order they build on each other.
#include "sm/execute/executor_access.inc"
#include "sm/execute/executor_operators.inc"
#include "sm/execute/executor_statements.inc"
#include "sm/execute/executor_decoded.inc"
#include "sm/execute/executor_calls.inc"

// Runs the topmost frame, one instruction a turn, until a return ends the run. An instruction
// whose opcode has a decoded kind is offered to decodedRun first; the rest, and those it declines,
// go through the byte-code switch. The frame is fetched anew on each turn because calls and
// returns change it without leaving this loop.
void run(SmValue* result)
{
    SmState& s = smstate();
    SmExecState& e = s.exec;
    for (;;) {
        SmExecFrame* f = e.frame;
        SmFunction* fn = f->function;
        // Stored before the opcode is read, so the offset names the start of the instruction and
        // not one of its operands.
        fn->codeOffset = offsetOf(f);
        // A stop request or the end of the code acts as a return without a value, so the frame is
        // left by the same path as with a written return. Because read stays false, this made-up
        // opcode never reaches the decoded path.
        uint8_t op = SmOprReturnVoid;
        bool read = false;
        if (!s.report.runStop && f->position < f->end) {
            if (s.options.opcodeTrace)
                traceOpcode(f);
            verifyMemory(kVerifyOpcode);
            op = *f->position++;
            read = true;
        }
        if (read && kDecodedKinds[op] != kDecOther && !byteCodeOnly(s)) {
            // The decoded path starts on the opcode itself, so the step past it is undone here. If
            // decodedRun declines, the opcode is stepped over again and the switch finds its
            // operands where it expects them.
            --f->position;
            const Decoded went = decodedRun(result);
            if (went == Decoded::RunEnded)
                return;
            // From here f may no longer be the topmost frame, so the turn ends without touching
            // it.
            if (went == Decoded::WentOn)
                continue;
            ++f->position;
        }
        switch (op) {
        case SmOprPushId:
        case SmOprPushIdByte: {
            const bool wide = op == SmOprPushId;
            // The operand size is checked before the bytes are read, here and in the other cases;
            // when need fails, the instruction has no further effect.
            if (!need(f, wide ? 2 : 1))
                break;
            const int32_t slot = wide ? readInt16(f) : *f->position++;
            if (SmValue* v = variable(f, slot, 103)) {
                // The entry starts as a copy of the variable's record and is then made a
                // reference, with its data pointing at the variable itself instead of holding the
                // value. A full stack is left to smexepushref.
                if (s.stack.depth < SmStackSize) {
                    SmStackEntry& en = s.stack.entries[s.stack.depth++];
                    en.kind = SmStackReference;
                    en.value = *v;
                    en.value.storageClass = SmClassReference;
                    en.value.data.value = v;
                } else {
                    smexepushref(v);
                }
            }
            break;
        }
        case SmOprPushInt:
            if (need(f, 4)) {
                const int32_t v = readInt32(f);
                // When quickPush yields no entry, the general push takes over, so the value is
                // pushed by exactly one of the two.
                if (SmStackEntry* en = quickPush(s.stack, SmStackInteger))
                    en->value.data.integer = v;
                else
                    smexepushint(v);
            }
            break;
        case SmOprPushReal:
            if (need(f, 4)) {
                const float v = smreadfloat32(f->position);
                f->position += 4;
                if (SmStackEntry* en = quickPush(s.stack, SmStackReal))
                    en->value.data.real = v;
                else
                    smexepushreal(v);
            }
            break;
        case SmOprPushLog:
            if (need(f, 4))
                smexepushlogical(readInt32(f));
            break;
        case SmOprPushWid:
            if (need(f, 8)) {
                SmWidget w;
                // Copied bytewise because operands in the code need not be aligned. The fixed step
                // of 8 relies on SmWidget being 8 bytes wide.
                std::memcpy(&w, f->position, sizeof w);
                f->position += 8;
                smexepushwidget(w);
            }
            break;
        case SmOprPushString: pushString(f, false); break;
        case SmOprPushLongString: pushString(f, true); break;
        case SmOprPushIntByte:
            if (need(f, 1)) {
                const int32_t v = *f->position++;
                if (SmStackEntry* en = quickPush(s.stack, SmStackInteger))
                    en->value.data.integer = v;
                else
                    smexepushint(v);
            }
            break;
        case SmOprPushTrue: smexepushlogical(1); break;
        case SmOprPushFalse: smexepushlogical(0); break;
        case SmOprEquality:
        case SmOprInequality:
        case SmOprLessThan:
        case SmOprLessEqual:
        case SmOprGreaterThan:
        case SmOprGreaterEqual:
            // The quick forms return false when they have not done the work. They must then leave
            // the operands on the stack, since the general routine takes them from there.
            if (!quickCompare(e, s.stack, op))
                compare(f, op);
            break;
        case SmOprPlus:
        case SmOprMinus:
        case SmOprTimes:
            if (!quickArithmetic(e, s.stack, op))
                arithmetic(op);
            break;
        case SmOprDivide:
        case SmOprPower: arithmetic(op); break;
        case SmOprConcatonate:
            // The right operand was pushed last and comes off first: after pushes of "ab" and
            // "cd", scratch2 gets "cd" and scratch1 gets "ab", which puts them in order for the
            // join.
            smexepopvalue(&f->scratch2);
            smexepopvalue(&f->scratch1);
            smexeconcatonate(&f->scratch1, &f->scratch2, &f->scratch3);
            smexepushcopy(&f->scratch3);
            break;
        case SmOprLogicalAnd:
        case SmOprLogicalOr: {
            // Both operands are popped before the test. Pops written inside && or || could be
            // skipped by C++, leaving an entry behind on the stack.
            const int32_t right = smexepoplogical();
            const int32_t left = smexepoplogical();
            smexepushlogical(op == SmOprLogicalAnd ? (left && right) : (left || right));
            break;
        }
        case SmOprUminus: sign(true); break;
        case SmOprUplus: sign(false); break;
        case SmOprNot: smexepushlogical(!smexepoplogical()); break;
        case SmOprEqual: assign(f, true); break;
        case SmOprAssign:
            if (!quickAssign(e, s.stack))
                assign(f, false);
            break;
        case SmOprPlusEqual: updateAssign(f, true); break;
        case SmOprMinusEqual: updateAssign(f, false); break;
        case SmOprBreak:
            if (need(f, 4))
                doBreak(f, readInt32(f));
            break;
        case SmOprContinue:
        case SmOprEndThen:
        case SmOprListNext:
        case SmOprEndWhile:
            // The operand is an offset from the start of the function's code, not a distance from
            // this instruction.
            if (need(f, 4))
                jumpTo(f, readInt32(f));
            break;
        case SmOprCase:
            if (need(f, 4)) {
                const int32_t operand = readInt32(f);
                SmControlBlock* b = nullptr;
                // While no label has matched, the jump passes over the case body; once matched is
                // set, control simply runs on into it.
                if (findBlock(f, SmBlockSwitch, 0, &b) && !b->matched)
                    jumpTo(f, operand);
            }
            break;
        case SmOprCaseExpr: doCaseExpr(f); break;
        case SmOprEndCase:
            if (need(f, 4)) {
                const int32_t operand = readInt32(f);
                SmControlBlock* b = nullptr;
                // With an operand of 120 the block's end is put at 121, yet control goes to 120,
                // so the instruction there still runs. When that is the EndSwitch, it gets to
                // release the switch text.
                if (findBlock(f, SmBlockSwitch, 0, &b))
                    setBlockEnd(f, b, operand + 1);
                jumpTo(f, operand);
            }
            break;
        case SmOprEndSwitch: {
            SmControlBlock* b = nullptr;
            if (findBlock(f, SmBlockSwitch, 0, &b)) {
                setBlockEnd(f, b, offsetOf(f) + 1);
                // The block owns its text when the switch value is a string. Clearing the pointer
                // after the release keeps a later cleanup of the same block from freeing it twice.
                if (b->valueType == SmTypeString && b->value.text) {
                    MemFree(kApplication, b->value.text, __FILE__, __LINE__);
                    b->value.text = nullptr;
                }
            }
            break;
        }
        case SmOprSwitch: doSwitch(f); break;
        case SmOprIfThen:
        case SmOprElseIfThen:
        case SmOprUntil:
            if (need(f, 4)) {
                const int32_t operand = readInt32(f);
                int32_t truth = 0;
                if (!quickLogical(e, s.stack, &truth))
                    truth = smexepoplogical();
                // One rule serves both uses: a false condition takes an if past its branch, and
                // takes an until back to repeat the loop body.
                if (!truth)
                    jumpTo(f, operand);
            }
            break;
        case SmOprWhile:
            if (need(f, 4)) {
                const int32_t operand = readInt32(f);
                // The operand names the closing EndWhile, which is one opcode byte and four
                // operand bytes long. With an operand of 200 a false condition lands on 205;
                // landing on 200 would run the EndWhile and jump back into the loop.
                if (!smexepoplogical())
                    jumpTo(f, operand + 5);
            }
            break;
        case SmOprEndRepeat:
            // The operand is only stepped over, because the Until before it has already decided
            // whether to loop.
            if (need(f, 4))
                f->position += 4;
            break;
        // Markers without operands or work of their own; control just passes through them.
        case SmOprElse:
        case SmOprEndIf:
        case SmOprDefault:
        case SmOprRepeat:
        case SmOprEndFunction: break;
        case SmOprForEqual:
            if (need(f, 2)) {
                const int32_t slot = readInt16(f);
                SmControlBlock* b = nullptr;
                // The 1 lets findBlock open a new block, where the loop's later instructions look
                // with 0 for one that is already open. The slot stored here tells them which
                // variable the loop drives.
                if (findBlock(f, SmBlockFor, 1, &b))
                    b->slot = static_cast<int16_t>(slot);
            }
            break;
        case SmOprForInit:
        case SmOprForTo:
        case SmOprForBy: forPart(f, op); break;
        case SmOprFor:
            if (need(f, 4))
                forTest(f, readInt32(f));
            break;
        case SmOprEndFor:
            if (need(f, 4))
                forStep(f, readInt32(f));
            break;
        case SmOprListInit:
            if (need(f, 2)) {
                const int32_t slot = readInt16(f);
                SmControlBlock* b = nullptr;
                if (findBlock(f, SmBlockList, 1, &b)) {
                    b->slot = static_cast<int16_t>(slot);
                    // A list inside an outer loop comes through here again on each outer turn and
                    // must begin at its first item.
                    b->counter = 0;
                }
            }
            break;
        case SmOprListEqual: listEqual(f); break;
        case SmOprListExpr: listAssign(f); break;
        case SmOprList:
            if (need(f, 4)) {
                const int32_t operand = readInt32(f);
                SmControlBlock* b = nullptr;
                // Nothing is tested here; the step just records where the loop ends. The operand
                // names the five-byte EndList, so 300 gives an end of 305.
                if (findBlock(f, SmBlockList, 0, &b))
                    setBlockEnd(f, b, operand + 5);
            }
            break;
        case SmOprEndList:
            if (need(f, 4)) {
                const int32_t operand = readInt32(f);
                SmControlBlock* b = nullptr;
                // Counted up before the jump back, so that the next turn takes the next item.
                if (findBlock(f, SmBlockList, 0, &b))
                    ++b->counter;
                jumpTo(f, operand);
            }
            break;
        case SmOprStmtNumber:
            if (need(f, 4)) {
                statement(f, readInt32(f));
            }
            break;
        case SmOprFuncCall: call(f, false); break;
        case SmOprFuncSpecial: call(f, true); break;
        case SmOprClsFunc: {
            int32_t n = 0;
            const char* text = nullptr;
            if (readString(f, false, &n, &text))
                keepClass(f, n, text);
            break;
        }
        case SmOprReturnExpr:
        case SmOprReturnVoid:
            // True means that the whole run is over. Otherwise the loop carries on with the frame
            // that is now on top.
            if (doReturn(f, op == SmOprReturnExpr, result))
                return;
            break;
        case SmOprOn:
            if (need(f, 2)) {
                const int32_t operand = readInt16(f);
                smexepopvalue(&f->scratch1);
                smexeseton(&f->scratch1, operand);
            }
            break;
        case SmOprFuncSFArg:
            if (need(f, 2))
                smsetsfarg(readInt16(f));
            break;
        case SmOprArray:
            if (need(f, 2))
                arrayIndex(f, readInt16(f));
            break;
        case SmOprArrayRange:
            if (need(f, 2)) {
                const int32_t flags = readInt16(f);
                // The flags are read even when all 16 places are taken, so that position still
                // moves on to the next instruction.
                if (f->rangeCount < 16)
                    f->rangeFlags[f->rangeCount++] = flags;
            }
            break;
        case SmOprAryOff:
            if (need(f, 2))
                arrayOffset(f, readInt16(f));
            break;
        case SmOprAryLongOff:
            if (need(f, 4))
                arrayOffset(f, readInt32(f));
            break;
        case SmOprUiCommand:
        case SmOprUiCmdSs:
        case SmOprUiCmdAs:
        case SmOprUiCmdSns:
        case SmOprUiCmdExp:
        case SmOprUiCmdExe: uiCommand(f, op); break;
        case SmOprDump: dump(f); break;
        case SmOprDebugLine: {
            int32_t n = 0;
            const char* text = nullptr;
            if (readString(f, false, &n, &text)) {
                // At most 199 characters are kept, so text and terminating zero take up to 200
                // bytes. The text comes with a count, hence the zero added by hand.
                const int32_t k = n < 199 ? n : 199;
                std::memcpy(e.debugLine, text, static_cast<size_t>(k));
                e.debugLine[k] = '\0';
            }
            break;
        }
        // The report carries the opcode's number. Nothing here leaves the loop; a stop takes
        // effect through the runStop test of the next turn.
        default: smerrorint(103, 7000122, op); break;
        }
    }
}

} // namespace

extern "C" {

// Runs a function for native code at the current call level, which the caller must have raised
// beforehand if the level in use is to survive. The arguments stay the caller's and must outlive
// the run. Runs may nest: each has its own loop, and runNesting tells the outermost one when to
// pass on the temporaries.
void smfuncexecute(SmFunction* fn, int32_t count, SmValue* arguments, SmValue* result)
{
    SmExecState& e = ex();
    ++e.runNesting;
    // A start that failed leaves the level at -1, which is no valid index into levels.
    if (e.currentLevel < 0)
        e.currentLevel = 0;
    // Level 0 has no KCL caller, so the abort state and whatever an earlier run left at this level
    // are cleared first.
    if (e.currentLevel == 0) {
        smabortend();
        e.levels[0].argumentCount = 0;
        e.levels[0].arguments = nullptr;
        smexetempfree(&e.levels[0].temps);
    }
    SmCallFrame& level = e.levels[e.currentLevel];
    level.argumentCount = count;
    level.arguments = arguments;
    level.function = fn;
    smexetempfree(&level.temps);
    // Initialised before the frame is made, so the caller gets a valid result even when no frame
    // can be started.
    smvalinit(result);
    // A stopped run leaves its entries behind; the caller's level must not
    // start above them.
    SmStackState& st = smstate().stack;
    const int32_t depth = st.depth;
    SmExecFrame* f = smexestartframe(fn, smexedecodedslot(fn));
    if (f) {
        // Marks the frame whose return ends this run; frames pushed by KCL calls lack the mark and
        // return into the same loop.
        f->runOwner = 1;
        run(result);
    } else {
        e.currentLevel = -1;
    }
    // The depth is only ever lowered; entries already popped below the starting depth are not
    // brought back.
    if (st.depth > depth)
        st.depth = depth;
    if (--e.runNesting == 0) {
        // The outermost result lives on until the next outermost run ends.
        smexetempfree(&e.resultTemps);
        // The list changes hands whole, and clearing globalTemps leaves it with one owner, so no
        // temporary is freed twice.
        e.resultTemps = e.globalTemps;
        e.globalTemps = nullptr;
    }
}

// Like the two lookups after it, this reports a change to the frame's blocks even when none was
// found. A non-zero open lets the lookup create the block.
int32_t smexefindforblock(SmExecFrame* frame, int32_t open, SmControlBlock** block)
{
    const int32_t found = findBlock(frame, SmBlockFor, open, block);
    smexeblockschanged(frame); // the caller may move what it was given
    return found;
}

int32_t smexefindlistblock(SmExecFrame* frame, int32_t open, SmControlBlock** block)
{
    const int32_t found = findBlock(frame, SmBlockList, open, block);
    smexeblockschanged(frame); // the caller may move what it was given
    return found;
}

int32_t smexefindswitchblock(SmExecFrame* frame, int32_t open, SmControlBlock** block)
{
    const int32_t found = findBlock(frame, SmBlockSwitch, open, block);
    smexeblockschanged(frame); // the caller may move what it was given
    return found;
}

} // extern "C"

// Empties the decoded form in place, so that the old decoding cannot be run for a function whose
// code changes. The slot itself remains, and a function without one is left alone.
void smexedropdecoded(const SmFunction* function)
{
    if (SmDecodedCode* d = smexedecodedslot(function))
        *d = SmDecodedCode{};
}

void smexecfreeall()
{
    SmExecState& e = ex();
    while (SmExecFrame* f = e.frame) {
        // The link is taken before the frame is freed, because previous lies inside that block.
        // The switch texts and the command buffer hang off the frame and have to go first as well.
        e.frame = f->previous;
        freeSwitchStrings(f);
        smdynstrreset(&f->uiCommand);
        MemFree(kApplication, f, __FILE__, __LINE__);
    }
    // Only the block itself is freed here, so a frame must have given up its texts before it is
    // put on this list.
    while (SmExecFrame* f = e.freeFrames) {
        e.freeFrames = f->previous;
        MemFree(kApplication, f, __FILE__, __LINE__);
    }
    // Levels run from 0 to SmMaxCallLevel inclusive, hence the <=. Pointer and capacity are reset
    // together, so that a later run cannot take a freed store for one that is large enough.
    for (int32_t k = 0; k <= SmMaxCallLevel; ++k) {
        MemFree(kApplication, e.argumentStore[k], __FILE__, __LINE__);
        e.argumentStore[k] = nullptr;
        e.argumentCapacity[k] = 0;
    }
    smexetempfree(&e.resultTemps);
}
