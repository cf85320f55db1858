#pragma once
#include <cstdint>

// The one way out for text shown to a person. A host fills the hooks it
// wants; a line whose hook is missing goes to the default text hook (the
// default error hook for error lines) and then to standard output (standard
// error), followed by a newline.

// Offers a message with buttons: label codes 1 to 6 name the buttons; the
// result is the index of the chosen one.
using MsgPromptCallback = int32_t (*)(int32_t code, int32_t mode, const char* header, const char* text,
                                      int32_t buttonCount, const int32_t* labels, int32_t defaultIndex);

struct OutputHooks {
    void (*message)(const char* text) = nullptr;
    void (*error)(const char* text) = nullptr;
    void (*errorContinuation)(const char* text) = nullptr;
    void (*userInterface)(const char* text) = nullptr;
    void (*echo)(const char* text) = nullptr;
    void (*defaultText)(const char* text) = nullptr;
    void (*defaultError)(const char* text) = nullptr;
    int32_t (*query)(int32_t kind, const char* text) = nullptr;
    void (*notify)(int32_t kind, intptr_t a, intptr_t b) = nullptr;
    void (*flush)() = nullptr;
    MsgPromptCallback prompt = nullptr;
};

// How the message display reaches the command language: the interpreter
// fills this in when it can take calls from the system's own code.
struct MessageScriptLink {
    int32_t (*available)() = nullptr;
    // Calls the named function with (code, type, header, text); its INTEGER result.
    int32_t (*call)(const char* function, int32_t code, int32_t type, const char* header,
                    const char* text) = nullptr;
};

// Replaces every hook slot at once (empty slots fall back).
void xfuncsethooks(const OutputHooks& hooks);
const OutputHooks& xfuncgethooks();

// The command-language function that shows messages (up to 255 characters);
// null or empty for none.
void xfuncsetmessagefunction(const char* name);
const char* xfuncgetmessagefunction();
void xfuncsetscriptlink(const MessageScriptLink& link);
const MessageScriptLink& xfuncgetscriptlink();

// Timing report before every echo line when on.
void xfuncsettiming(int32_t on);

void xfuncmessage(const char* text);
void xfuncerror(const char* text);
void xfuncerrorcont(const char* text);
void xfuncui(const char* text);
void xfuncecho(const char* text);
// The query hook's answer, -1 without one.
int32_t xfuncquery(int32_t kind, const char* text);
// The slots xfuncsethooks filled; read here so that xfuncnotify, which the
// command language calls at every statement, costs a test when none is set.
extern OutputHooks g_outputHooks;

// Whether a hook was there to call, which may have done anything.
inline bool xfuncnotify(int32_t kind, intptr_t a, intptr_t b)
{
    if (!g_outputHooks.notify)
        return false;
    g_outputHooks.notify(kind, a, b);
    return true;
}
void xfuncflush();

// Shows the CPU and wall-clock time since the last report and restarts both
// clocks; returns the CPU milliseconds now.
int32_t xfunctiming();
// User CPU time of the process in milliseconds, whole days dropped; 0 when unknown.
int32_t utlcputimems();

// Called by the database close.
void xfuncclearflag();

// Hooks, message function, script link, timing and clocks back to their
// starting state (tests).
void xfuncresetoutput();
