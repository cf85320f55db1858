#pragma once
// Records everything the output hooks are given, and answers queries and
// prompts from a script. Installing replaces every hook slot; the destructor
// puts back the hooks that were there before. Captures nest (the innermost
// one records).

#include "utilities/output/output_hooks.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace f7test {

enum class Hook {
    Message,
    Error,
    ErrorContinuation,
    UserInterface,
    Echo,
    DefaultText,
    DefaultError,
    Query,
    Notify,
    Flush,
    Prompt,
};

// One call of a hook, in the order the calls came.
struct HookCall {
    Hook hook;
    std::string text;          // text, or the prompt's message text
    int32_t kind = 0;          // query and notify kind, prompt code
    int32_t mode = 0;          // prompt mode
    std::string header;        // prompt header
    std::vector<int32_t> labels; // prompt label codes
    int32_t defaultIndex = 0;  // prompt default index
    intptr_t a = 0, b = 0;     // notify values
};

class OutputCapture {
public:
    // Which slots to fill. The prompt callback is left out by default: with
    // it installed the message display asks it first and shows no lines.
    static constexpr unsigned kLines = 1u << 0;        // message, error, continuation, ui, echo
    static constexpr unsigned kDefaults = 1u << 1;     // default text and default error
    static constexpr unsigned kQueryNotifyFlush = 1u << 2;
    static constexpr unsigned kPrompt = 1u << 3;

    explicit OutputCapture(unsigned slots = kLines | kQueryNotifyFlush);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Answers handed out in order; once used up, the fallback answer.
    void answerQueries(std::vector<int32_t> answers, int32_t fallback = 0);
    void answerPrompts(std::vector<int32_t> indexes, int32_t fallback = 0);

    const std::vector<HookCall>& calls() const { return calls_; }
    // Texts given to one hook, in order.
    std::vector<std::string> texts(Hook hook) const;
    // Calls of one hook.
    std::vector<HookCall> callsOf(Hook hook) const;
    void clear() { calls_.clear(); }

private:
    static OutputCapture* active_;
    static void record(Hook hook, const char* text);
    static void onMessage(const char* t);
    static void onError(const char* t);
    static void onErrorContinuation(const char* t);
    static void onUserInterface(const char* t);
    static void onEcho(const char* t);
    static void onDefaultText(const char* t);
    static void onDefaultError(const char* t);
    static int32_t onQuery(int32_t kind, const char* t);
    static void onNotify(int32_t kind, intptr_t a, intptr_t b);
    static void onFlush();
    static int32_t onPrompt(int32_t code, int32_t mode, const char* header, const char* text, int32_t count,
                            const int32_t* labels, int32_t defaultIndex);

    OutputHooks previousHooks_;
    OutputCapture* previousActive_;
    std::vector<HookCall> calls_;
    std::deque<int32_t> queryAnswers_, promptAnswers_;
    int32_t queryFallback_ = 0, promptFallback_ = 0;
};

} // namespace f7test
