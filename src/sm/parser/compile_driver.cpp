#include "sm/parser/sm_parse.h"

#include "sm/execute/sm_exec.h"
#include "sm/execute/sm_listing.h"
#include "sm/execute/sm_opcodes.h"
#include "sm/execute/sm_stack.h"
#include "sm/misc/sm_report.h"
#include "sm/parser/sm_emit.h"
#include "sm/parser/sm_input.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_functions.h"
#include "sm/symfunc/sm_library.h"
#include "sm/symfunc/sm_symtab.h"
#include "utilities/time/date_time.h"

#include <cstdio>
#include <cstring>
#include <string>

// The top of the compiler: one CLASS, FUNCTION or immediate statement at a
// time, and the hand-over of what it compiled.

namespace {

constexpr int32_t kDefaultCodeSize = 4096;
constexpr int32_t kNameBytes = SmCompileNameBytes;

SmLexState& lx()
{
    return smstate().lex;
}

SmToken& tok()
{
    return lx().token;
}

SmFunction& record()
{
    return smstate().symbols.compileRecord;
}

void startCode()
{
    const int32_t setting = smstate().code.sizeSetting;
    smprsinitcode(setting > 0 ? setting : kDefaultCodeSize);
}

bool kclLineKeyword(int32_t code)
{
    return lx().lineKind == SmLineKcl && smtokiskw(code);
}

// The name token into out (lower case); false after reporting a name the
// stores cannot hold.
bool takeName(char (&out)[kNameBytes])
{
    const char* name = tok().value.text;
    if (std::strlen(name) >= static_cast<size_t>(kNameBytes)) {
        smerrorname(5, 7000064, name);
        // Nothing more of the header is read, and the body that follows is
        // not run as immediate statements: the compile stops as after a
        // failed FUNCTION.
        while (tok().position != nullptr)
            smtokenget();
        tok().type = SmTokEnd;
        lx().nextTokenNeeded = true;
        smstate().report.compileStop = true;
        return false;
    }
    stringnlower(out, name, kNameBytes);
    out[kNameBytes - 1] = '\0';
    return true;
}

// After an error nothing more of the line is compiled: the next item starts
// on the next line (or the input ends, as the stop flag asks), never again
// at a token that an error left unread.
void dropRestOfLine()
{
    while (tok().position != nullptr)
        smtokenget();
    lx().nextTokenNeeded = true;
}

// END FUNCTION or END CLASS ends its statement.
void endLine()
{
    smtokenget();
    if (!smtokisend())
        smerrortoken(4, 7000036);
    else
        lx().nextTokenNeeded = true;
}

bool errorsCounted()
{
    const SmReportState& r = smstate().report;
    return r.compileStop || r.compileErrors > 0;
}

// Runs the code buffer as "*temp*" at a new call level.
void runImmediate(SmValue* result)
{
    SmState& s = smstate();
    SmFunction& rec = record();
    rec.codeSize = smprscodeoffset();
    rec.code = s.code.base;
    rec.revision = SmRevision;
    std::snprintf(rec.name, sizeof rec.name, "%s", "*temp*");
    SmFunction* copy = smfunccopy(0, &rec);
    if (!copy)
        return;
    copy->flags &= ~(SmFuncResolved | SmFuncSaved);
    ++s.exec.currentLevel;
    smexestacksave();
    ++s.compile.immediateDepth;
    const bool endOfInput = lx().endOfInput;
    SmValue local{};
    smfuncexecute(copy, 0, nullptr, result ? result : &local);
    lx().endOfInput = endOfInput;
    --s.compile.immediateDepth;
}

// The code buffer holds more than a lone statement number.
bool codeRuns()
{
    const int32_t size = smprscodeoffset();
    return size > 5 || (size > 0 && smstate().code.base[0] != SmOprStmtNumber);
}

void beginImmediate()
{
    smstabbeginglobal();
    startCode();
    record().controlBlocks = 0;
    record().code = smstate().code.base;
    record().flags = SmFuncGlobal;
}

void endImmediate()
{
    if (smstate().compile.immediateDepth <= 0)
        smstabdelete();
}

// Arguments of a FUNCTION header up to ")"; false after a report.
bool arguments(const char* function)
{
    smtokenget();
    if (!smtokis('(')) {
        smerrortoken(4, 7000101);
        return false;
    }
    smtokenget();
    int32_t position = 0;
    while (!smtokis(')')) {
        if (tok().type != SmTokName) {
            smerrorname(4, 7000091, function);
            return false;
        }
        SmValue* v = smstabaddfunc(tok().value.text, SmTypeNone, SmClassArgument);
        if (!v)
            return false;
        v->data.argumentSlot = position++;
        smtokenget();
        if (smtokis(',')) {
            smtokenget();
        } else if (!smtokis(')')) {
            smerrortoken(4, 7000101);
            return false;
        }
    }
    smtokenget();
    if (!smtokisend()) {
        smerrortoken(4, 7000036);
        return false;
    }
    lx().nextTokenNeeded = true;
    return true;
}

void untypedArguments()
{
    const SmFunction& rec = record();
    for (int32_t k = smstate().symbols.functionMark; k < rec.varCount; ++k) {
        const SmValue* v = rec.variables[k];
        if (v && v->storageClass == SmClassArgument && (v->dataType & SmTypeMask) == SmTypeNone)
            smerrorname(5, 7000119, v->name);
    }
}

// Keeps the compiled function; false when it could not be kept.
bool keepFunction()
{
    SmState& s = smstate();
    SmFunction& rec = record();
    smfuncclear(rec.name, 0);
    if (s.compile.compileInto) {
        if (smfuncwrite(&s.libraries.compileTarget, &rec) != 0)
            return false;
    } else if (SmFunction* copy = smfunccopy(1, &rec)) {
        if (s.options.functionDump)
            smdebugdump(copy);
    } else {
        ++s.report.compileErrors;
        return false;
    }
    smprintmessage(("  Compiled: " + std::string(rec.name)).c_str());
    return true;
}

void finishFunction()
{
    SmState& s = smstate();
    SmFunction& rec = record();
    untypedArguments();
    rec.revision = SmRevision;
    rec.codeSize = smprscodeoffset();
    rec.code = s.code.base;
    char stamp[32];
    utldateandtime(stamp);
    std::snprintf(rec.stamp, sizeof rec.stamp, "%.14s", stamp);
    if (errorsCounted() || !keepFunction()) {
        s.report.compileStop = true;
        smabortend();
        // Still stopped: the rest of the body must not be read as immediate statements.
        s.report.compileStop = true;
        STabFinitFunc(1);
        return;
    }
    STabFinitFunc(0);
}

void clearFunctionContext()
{
    SmCompileState& c = smstate().compile;
    c.functionBody = false;
    c.functionStartLine = 0;
    c.functionName[0] = '\0';
}

// Skips directive and preprocessor lines and empty statements of a CLASS body.
void skipFillers()
{
    for (;;) {
        if (lx().nextTokenNeeded) {
            lx().endOfInput = false;
            smtokenget();
        }
        if (smprsspecials())
            continue;
        if (lx().lineKind == SmLineKcl && smtokisend() && !lx().endOfInput) {
            lx().nextTokenNeeded = true;
            continue;
        }
        return;
    }
}

// An object file is written under ".tmp" and takes its own name once complete.
void finishObjectFile(const char* written)
{
    std::string name = written;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.compare(dot, std::string::npos, ".tmp") != 0)
        return;
    name.replace(dot, std::string::npos, ".kob");
    if (std::rename(written, name.c_str()) != 0)
        smerrorstring(203, 7000055, 0, name.c_str());
}

} // namespace

bool smprsevalexpression(const char* text, int32_t length, SmValue* result)
{
    SmState& s = smstate();
    SmLexState& L = lx();
    if (!text || length < 0)
        return false;
    std::string line(text, static_cast<size_t>(length));
    // Nothing may carry the text onto another line.
    const size_t last = line.find_last_not_of(" \t");
    if (line.find_first_of("\n\r") != std::string::npos || (last != std::string::npos && line[last] == '@'))
        return false;
    line.insert(0, " ");

    const char* savedLine = L.currentLine;
    // The pushed line's end may overwrite the kept text the saved line is.
    const bool savedIsKept = savedLine == L.keptLine.c_str();
    const std::string savedKept = savedIsKept ? L.keptLine : std::string();
    const int32_t savedLength = L.lineLength, savedKind = L.lineKind, savedStatements = L.lineStatements;
    const bool savedNeed = L.nextTokenNeeded, savedEnd = L.endOfInput, savedComment = L.inComment;
    const SmToken savedToken = L.token;
    const int32_t savedErrors = s.report.compileErrors;
    const bool savedStop = s.report.compileStop;
    s.report.compileErrors = 0;
    s.report.compileStop = false;

    bool ran = false;
    if (smgetnextlinepush(static_cast<int32_t>(line.size()), line.c_str()) == 0) {
        L.levels[L.level].flags |= SmLevelBoundary;
        const int32_t level = L.level;
        L.endOfInput = false;
        L.inComment = false;
        smtokenget();
        if (L.level == level && L.lineKind == SmLineKcl && !smtokisend()) {
            beginImmediate();
            smprsemitoplong(SmOprStmtNumber, smprsstmtword());
            smprsexpr();
            // One expression that ends the line: no ";" and nothing after it.
            const bool inLine = L.level == level && !L.endOfInput;
            const bool whole = inLine && !errorsCounted() && smtokisend() && L.token.position == nullptr;
            L.token.position = nullptr;
            if (inLine)
                smgetnextlinepop();
            if (whole) {
                runImmediate(result);
                ran = true;
            }
            endImmediate();
        } else {
            L.token.position = nullptr;
            if (L.level == level)
                smgetnextlinepop();
        }
    }
    s.report.compileErrors = savedErrors;
    s.report.compileStop = savedStop;
    if (savedIsKept) {
        L.keptLine = savedKept;
        savedLine = L.keptLine.c_str();
    }
    L.currentLine = savedLine;
    L.lineLength = savedLength;
    L.lineKind = savedKind;
    L.lineStatements = savedStatements;
    L.token = savedToken;
    L.nextTokenNeeded = savedNeed;
    L.endOfInput = savedEnd;
    L.inComment = savedComment;
    return ran;
}

extern "C" {

int32_t smmainparse(SmValue* result)
{
    SmState& s = smstate();
    SmLexState& L = lx();
    if (s.report.compileStop)
        L.stopReading = true;
    smabortend();
    if (L.endOfInput && s.compile.compileInto) {
        const bool object = s.compile.objectFile;
        s.compile.compileInto = false;
        s.compile.objectFile = false;
        L.endOfInput = false;
        // The end token belongs to the compiled file, whatever kind its last
        // line was: the next item starts with a fresh token.
        L.nextTokenNeeded = true;
        smlibclose(&s.libraries.compileTarget);
        if (object)
            finishObjectFile(s.libraries.compileTarget.fileName);
    }
    if (L.nextTokenNeeded)
        smtokenget();
    if (L.endOfInput)
        return 0;
    if (smprsclass() || smprsfunction())
        return 0;
    if (L.lineKind == SmLineKcl && smtokisend()) {
        L.nextTokenNeeded = true;
        return 0;
    }
    if (s.compile.compileInto) {
        if (!smprsspecials()) {
            smerrortoken(4, 7000073);
            dropRestOfLine();
        }
        return 0;
    }
    smprsexecute(0, result);
    return 0;
}

void smprsexecute(int32_t, SmValue* result)
{
    beginImmediate();
    smprsstmt();
    if (smstate().report.compileErrors > 0) {
        smstate().report.compileStop = true;
        dropRestOfLine();
    } else if (!smstate().report.compileStop && codeRuns())
        runImmediate(result);
    endImmediate();
}

int32_t smprsfunction(void)
{
    SmState& s = smstate();
    SmCompileState& c = s.compile;
    if (!kclLineKeyword(SmKwFunction))
        return 0;
    SmFunction& rec = record();
    smstabbeginfunc();
    startCode();
    rec.controlBlocks = 0;
    rec.flags = 0;
    c.loops.depth = 0;
    smtokenget();
    if (tok().type != SmTokName) {
        smerrortoken(4, 7000093);
        return 0;
    }
    if (!takeName(c.functionName)) {
        c.functionName[0] = '\0';
        return 1;
    }
    if (c.className[0])
        std::snprintf(rec.name, sizeof rec.name, "%s.%s", c.className, c.functionName);
    else
        std::snprintf(rec.name, sizeof rec.name, "%s", c.functionName);
    if (!c.className[0] && smbltfind(c.functionName))
        smerrorname(3, 7000125, c.functionName);
    smprintmessage(("Compiling: " + std::string(rec.name)).c_str());
    c.functionBody = true;
    c.functionStartLine = lx().levels[lx().level].lineCount;
    const std::string shown = rec.name;
    if (arguments(shown.c_str()) && smprsbody("END FUNCTION", SmKwEndFunction)) {
        finishFunction();
        endLine();
    } else {
        finishFunction();
    }
    clearFunctionContext();
    return 1;
}

int32_t smprsclass(void)
{
    SmCompileState& c = smstate().compile;
    if (!kclLineKeyword(SmKwClass))
        return 0;
    smstabreset();
    smtokenget();
    if (tok().type != SmTokName) {
        smerrortoken(4, 7000094);
        return 0;
    }
    if (!takeName(c.className)) {
        c.className[0] = '\0';
        return 1;
    }
    smtokenget();
    if (!smtokisend()) {
        smerrorname(4, 7000036, c.className);
    } else {
        lx().nextTokenNeeded = true;
        bool functions = false;
        for (;;) {
            skipFillers();
            if (errorsCounted() || (lx().endOfInput && smtokisend()))
                break;
            if (!functions && kclLineKeyword(SmKwClasswide)) {
                smsetstateword(SmClassClasswide);
                smstate().compile.readOnly = false;
                smtokenget();
                smprssimple();
                continue;
            }
            if (smprsfunction()) {
                functions = true;
                continue;
            }
            break;
        }
        if (!errorsCounted()) {
            if (!kclLineKeyword(SmKwEndClass))
                smerrorname(4, 7000084, c.className);
            else
                endLine();
        }
    }
    c.className[0] = '\0';
    STabFinitClass(1);
    return 1;
}

void smfuncclear(const char* name, int32_t quiet)
{
    if (!name)
        return;
    for (SmFunction& f : smstate().functions.records) {
        // A running function keeps its code until it returns.
        if (!f.code || (f.flags & SmFuncRunning) || stringncmpnocase(f.name, name, SmFunctionNameBytes) != 0)
            continue;
        if (!quiet)
            smprintmessage(("Cleared memory function " + std::string(f.name)).c_str());
        smfuncfree(&f);
    }
    smfreestatic(name, quiet);
}

} // extern "C"
