/*
 * Sends each line of text to the host callback for its kind, then to the default text or error
 * callback, and last to standard output or standard error. Two process-wide objects carry the
 * state: the callback slots, and a private record with the message function name, the script link
 * and the readings of the last timing report. Echo lines depend on the timing switch, since a
 * report then goes out ahead of them by way of the message route.
 */
#include "utilities/output/output_hooks.h"

#include "utilities/memory/tracked_alloc.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>

OutputHooks g_outputHooks;

namespace {

constexpr int32_t kCopyApplication = 16;
constexpr int64_t kMsPerDay = 86400000;
constexpr size_t kFunctionNameSize = 256;

struct OutputState {
    MessageScriptLink script;
    char messageFunction[kFunctionNameSize] = {};
    bool timing = false;
    // Starting from 0 makes the first report cover all user CPU time since the process began.
    int32_t lastCpuMs = 0;
    // Wall-clock seconds of the last report; the first report measures from
    // the start of the process, not from the epoch.
    std::time_t lastWall = std::time(nullptr);
    bool flag = true;
};

OutputState g_out;

// Null prints as an empty line, because fputs needs a real string.
void toStream(std::FILE* f, const char* text)
{
    std::fputs(text ? text : "", f);
    std::fputc('\n', f);
}

// The text goes to a hook as it came, null included; only the stream fallback replaces null.
void textLine(void (*hook)(const char*), const char* text)
{
    if (hook)
        hook(text);
    else if (g_outputHooks.defaultText)
        g_outputHooks.defaultText(text);
    else
        toStream(stdout, text);
}

void errorLine(void (*hook)(const char*), const char* text)
{
    if (hook)
        hook(text);
    else if (g_outputHooks.defaultError)
        g_outputHooks.defaultError(text);
    else
        toStream(stderr, text);
}

} // namespace

void xfuncsethooks(const OutputHooks& hooks)
{
    g_outputHooks = hooks;
}

const OutputHooks& xfuncgethooks()
{
    return g_outputHooks;
}

void xfuncsetmessagefunction(const char* name)
{
    // snprintf cuts the name to 255 characters and always terminates it, so the getter can hand
    // out the buffer directly.
    std::snprintf(g_out.messageFunction, sizeof g_out.messageFunction, "%s", name ? name : "");
}

const char* xfuncgetmessagefunction()
{
    return g_out.messageFunction;
}

void xfuncsetscriptlink(const MessageScriptLink& link)
{
    g_out.script = link;
}

const MessageScriptLink& xfuncgetscriptlink()
{
    return g_out.script;
}

void xfuncsettiming(int32_t on)
{
    g_out.timing = on != 0;
}

void xfuncmessage(const char* text)
{
    if (text && std::strstr(text, "\\\\")) {
        // Formatting doubles every backslash of an argument; a pair shows as one.
        size_t n = std::strlen(text);
        // Collapsing pairs only shortens the text, so n + 1 bytes are enough.
        char* copy = static_cast<char*>(MemAlloc(kCopyApplication, n + 1, __FILE__, __LINE__));
        if (copy) {
            size_t k = 0;
            for (size_t i = 0; i < n; ++i) {
                copy[k++] = text[i];
                // At the last character text[i + 1] is the terminator, so the look-ahead stays
                // inside the string. Pairs are taken from the left: three backslashes in a row
                // come out as two.
                if (text[i] == '\\' && text[i + 1] == '\\')
                    ++i;
            }
            copy[k] = '\0';
            textLine(g_outputHooks.message, copy);
            // The copy lives only until the hook returns; a message hook that wants the text later
            // has to keep its own.
            MemFree(kCopyApplication, copy, __FILE__, __LINE__);
            return;
        }
    }
    // Also reached when the copy could not be allocated: the message is then shown with its pairs
    // still doubled rather than lost.
    textLine(g_outputHooks.message, text);
}

void xfuncerror(const char* text)
{
    errorLine(g_outputHooks.error, text);
}

void xfuncerrorcont(const char* text)
{
    errorLine(g_outputHooks.errorContinuation, text);
}

void xfuncui(const char* text)
{
    textLine(g_outputHooks.userInterface, text);
}

void xfuncecho(const char* text)
{
    // The report uses the message hook and the line itself the echo hook, so a host may receive
    // the two in different places.
    if (g_out.timing)
        xfunctiming();
    textLine(g_outputHooks.echo, text);
}

int32_t xfuncquery(int32_t kind, const char* text)
{
    return g_outputHooks.query ? g_outputHooks.query(kind, text) : -1;
}

void xfuncflush()
{
    if (g_outputHooks.flush)
        g_outputHooks.flush();
}

int32_t utlcputimems()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    // For example, 2 s and 345678 microseconds give 2345 ms; the sum is 64 bits wide so that long
    // run times do not overflow before the reduction below.
    int64_t ms = static_cast<int64_t>(usage.ru_utime.tv_sec) * 1000 + usage.ru_utime.tv_usec / 1000;
    return static_cast<int32_t>(ms % kMsPerDay);
}

int32_t xfunctiming()
{
    // Both clocks are read before the line is shown, so time spent in the message hook counts
    // towards the next report.
    int32_t cpu = utlcputimems();
    std::time_t wall = std::time(nullptr);
    char line[128];
    std::snprintf(line, sizeof line, " ===> %10.3f seconds used; %d seconds of real time elapsed.",
                  (cpu - g_out.lastCpuMs) / 1000.0, static_cast<int>(wall - g_out.lastWall));
    xfuncmessage(line);
    g_out.lastCpuMs = cpu;
    g_out.lastWall = wall;
    return cpu;
}

void xfuncclearflag()
{
    g_out.flag = false;
}

void xfuncresetoutput()
{
    g_out = OutputState{};
    g_outputHooks = OutputHooks{};
}
