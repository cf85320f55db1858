#include "sm/parser/sm_parse.h"

#include "sm/execute/sm_opcodes.h"
#include "sm/misc/sm_report.h"
#include "sm/parser/sm_emit.h"
#include "sm/parser/sm_input.h"
#include "sm/sm_state.h"

#include <string>

// User-interface command lines: the text after "!" goes to the host as one
// command, with each backquoted expression's value put in at run time.

namespace {

SmLexState& lx()
{
    return smstate().lex;
}

void emitText(int32_t op, const std::string& text)
{
    smprsemitstring(op, static_cast<int32_t>(text.size()), text.data());
}

// The text of the current line after its leading white space and "!"; false
// when it is too long for the command store.
bool lineText(std::string& out)
{
    const char* p = lx().currentLine ? lx().currentLine : "";
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '!')
        ++p;
    out = p;
    if (out.size() >= static_cast<size_t>(SmUiLineBytes)) {
        smerrortext(4, 7000137, out.substr(0, 40).c_str());
        return false;
    }
    return true;
}

// Compiles the expression text as a pushed line of its own.
void compileQuoted(const std::string& expression)
{
    SmLexState& L = lx();
    const char* line = L.currentLine;
    // The pushed line's end may overwrite the kept text the saved line is.
    const bool lineIsKept = line == L.keptLine.c_str();
    const std::string kept = lineIsKept ? L.keptLine : std::string();
    const int32_t length = L.lineLength;
    const int32_t kind = L.lineKind;
    const int32_t statements = L.lineStatements;
    const bool endOfInput = L.endOfInput, inComment = L.inComment;
    const std::string pushed = " " + expression;
    if (smgetnextlinepush(static_cast<int32_t>(pushed.size()), pushed.c_str()) != 0)
        return;
    // A line of its own: a comment or a continuation in it ends with it
    // rather than reading on into the lines after the command (whose
    // buffer the saved line is).
    L.levels[L.level].flags |= SmLevelBoundary | SmLevelOneLine;
    const int32_t level = L.level;
    smtokenget();
    smprsexpr();
    if (!smprsstopped() && !smtokisend())
        smerrortoken(4, 7000036);
    while (L.level == level && L.token.position != nullptr)
        smtokenget();
    if (L.level == level)
        smgetnextlinepop();
    if (lineIsKept) {
        L.keptLine = kept;
        line = L.keptLine.c_str();
    }
    L.currentLine = line;
    L.lineLength = length;
    L.lineKind = kind;
    L.lineStatements = statements;
    L.endOfInput = endOfInput;
    L.inComment = inComment;
}

class Command {
public:
    // Plain text up to a backquote: the first piece starts the command.
    void flush(bool beforeQuote)
    {
        if (!pending_.empty()) {
            emitText(emitted_ ? SmOprUiCmdAs : SmOprUiCmdSs, pending_);
            emitted_ = true;
        } else if (!emitted_ && beforeQuote) {
            smprsemitop(SmOprUiCmdSns);
            emitted_ = true;
        }
        pending_.clear();
    }
    void backquote()
    {
        flush(true);
        emitText(SmOprUiCmdAs, "`");
    }
    void expression(const std::string& text)
    {
        flush(true);
        compileQuoted(text);
        smprsemitop(SmOprUiCmdExp);
    }
    void unclosed()
    {
        smerrorvoid(5, 7000083);
        smprsemitop(SmOprUiCmdExe);
        done_ = true;
    }
    // Splits one line; true when the command continues on the next line.
    bool split(const std::string& text)
    {
        size_t i = 0;
        while (i < text.size() && !done_ && !smprsstopped()) {
            if (text[i] != '`') {
                pending_ += text[i++];
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == '`') {
                backquote();
                i += 2;
                continue;
            }
            const size_t close = text.find('`', i + 1);
            if (close == std::string::npos) {
                unclosed();
                return false;
            }
            expression(text.substr(i + 1, close - i - 1));
            i = close + 1;
        }
        if (done_ || smprsstopped())
            return false;
        const size_t last = pending_.find_last_not_of(" \t");
        if (last == std::string::npos || pending_[last] != ',')
            return false;
        pending_.resize(last + 1);
        flush(false);
        return true;
    }
    void finish()
    {
        if (done_ || smprsstopped())
            return;
        if (!emitted_) {
            if (!pending_.empty())
                emitText(SmOprUiCommand, pending_);
            return;
        }
        flush(false);
        smprsemitop(SmOprUiCmdExe);
    }

private:
    std::string pending_;
    bool emitted_ = false;
    bool done_ = false;
};

} // namespace

extern "C" {

void smprsuicommand(void)
{
    SmLexState& L = lx();
    Command command;
    std::string text;
    bool ok = lineText(text);
    while (ok && command.split(text)) {
        if (smgetnextline() != 0) {
            L.endOfInput = true;
            break;
        }
        ok = lineText(text);
    }
    if (ok)
        command.finish();
    // The command took the whole line.
    L.token.type = SmTokEnd;
    L.token.position = nullptr;
    L.lineStatements = 0;
    L.lineKind = SmLineKcl;
    L.nextTokenNeeded = true;
}

} // extern "C"
