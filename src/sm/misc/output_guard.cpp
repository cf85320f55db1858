// The interpreter's output routines. A host hook may call back into the
// interpreter: while one runs, nested output bypasses the hooks, and the stop
// flags, error counts, parser state word and trace word seen before the hook
// are put back after it.
#include "sm/misc/sm_report.h"

#include "sm/sm_state.h"
#include "utilities/output/output_hooks.h"

#include <cstdio>
#include <string>

namespace {

// Passes the interpreter's output to the host's xfunc hooks and picks another path when a hook is
// already running. busy() reads outputBusy, which guarded() sets around a hook call, so a nested
// error, message or UI command is printed to stderr with a short tag instead. A nested flush or
// echo does not reach its hook, and a nested query is answered with -1. Trace text goes straight
// to a stream when a trace bit is set and otherwise becomes an ordinary message.
constexpr int32_t kTraceStdout = 0x20;
constexpr int32_t kTraceStderr = 0x80;

template <class Call>
void guarded(Call call)
{
    SmState& s = smstate();
    const bool runStop = s.report.runStop;
    const int32_t stateWord = s.symbols.declarationClass;
    const int32_t compileErrors = s.report.compileErrors;
    const int32_t runErrors = s.report.runErrors;
    const int32_t traceWord = s.options.traceWord;
    s.report.outputBusy = true;
    // With the word at zero, trace text sent by a hook finds neither stream bit and falls through
    // to smprintmessage, which then writes to stderr because outputBusy is set.
    s.options.traceWord = 0;
    call();
    s.report.runStop = runStop;
    s.symbols.declarationClass = stateWord;
    // Counts are put back, not added up: a hook that raises compileErrors from 2 to 5 leaves 2.
    s.report.compileErrors = compileErrors;
    s.report.runErrors = runErrors;
    s.options.traceWord = traceWord;
    // Plain false is enough, since callers enter guarded() only when busy() was false.
    s.report.outputBusy = false;
}

bool busy()
{
    return smstate().report.outputBusy;
}

void direct(std::FILE* f, const char* prefix, const char* text)
{
    std::fprintf(f, "%s%s\n", prefix, text ? text : "");
}

void echoToStdout(const char* text)
{
    if (smstate().options.traceWord & kTraceStderr)
        std::fprintf(stdout, "\n%s", text ? text : "");
}

} // namespace

extern "C" {

void smerrorprint(const char* text)
{
    if (smstate().report.warningInProgress) {
        smprintmessage((std::string("===") + (text ? text : "")).c_str());
        return;
    }
    smerroroutput(text);
}

void smerrorprintcont(const char* text)
{
    if (smstate().report.warningInProgress) {
        // Three blanks match the width of "===", so continued text lines up under the first line.
        smprintmessage((std::string("   ") + (text ? text : "")).c_str());
        return;
    }
    smerrorcontinue(text);
}

void smerroroutput(const char* text)
{
    if (busy())
        direct(stderr, "*Error: ", text);
    else
        guarded([&] { xfuncerror(text); });
}

void smerrorcontinue(const char* text)
{
    if (busy())
        direct(stderr, "*       ", text);
    else
        guarded([&] { xfuncerrorcont(text); });
}

void smprintmessage(const char* text)
{
    echoToStdout(text);
    if (busy())
        direct(stderr, "", text);
    else
        guarded([&] { xfuncmessage(text); });
}

void smuicommandsend(const char* text)
{
    if (busy())
        direct(stderr, "UI:", text);
    else
        guarded([&] { xfuncui(text); });
}

void smflushoutput(void)
{
    if (!busy())
        guarded([] { xfuncflush(); });
}

void smecholine(const char* text)
{
    echoToStdout(text);
    if (!busy())
        guarded([&] { xfuncecho(text); });
}

void smechoinput(const char* text)
{
    echoToStdout(text);
}

int32_t smqueryinput(int32_t kind, char* buffer)
{
    echoToStdout(buffer);
    if (busy())
        return -1;
    int32_t answer = -1;
    guarded([&] { answer = xfuncquery(kind, buffer); });
    return answer;
}

void smtraceoutput(const char* text)
{
    const int32_t word = smstate().options.traceWord;
    // Stdout wins when both bits are set.
    if (word & kTraceStdout)
        direct(stdout, "", text);
    else if (word & kTraceStderr)
        direct(stderr, "", text);
    else
        smprintmessage(text);
}

} // extern "C"
