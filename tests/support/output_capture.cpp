/*
 * Collects what the program sends to its output hooks and plays back scripted answers. The hooks
 * carry no context argument, so the static callbacks find their capture through active_, which the
 * constructor sets and the destructor hands back to the capture before. Each callback goes through
 * record(), which appends an entry to calls_; callbacks with more data then fill in that newest
 * entry. Captures must end in the reverse order of their creation, or the hooks and active_ return
 * to the wrong one.
 */
#include "support/output_capture.h"

namespace f7test {

OutputCapture* OutputCapture::active_ = nullptr;

// Both old values are read before anything is changed. Slots not asked for keep what a default
// OutputHooks holds, not the previous hooks.
OutputCapture::OutputCapture(unsigned slots) : previousHooks_(xfuncgethooks()), previousActive_(active_)
{
    OutputHooks h;
    if (slots & kLines) {
        h.message = onMessage;
        h.error = onError;
        h.errorContinuation = onErrorContinuation;
        h.userInterface = onUserInterface;
        h.echo = onEcho;
    }
    if (slots & kDefaults) {
        h.defaultText = onDefaultText;
        h.defaultError = onDefaultError;
    }
    if (slots & kQueryNotifyFlush) {
        h.query = onQuery;
        h.notify = onNotify;
        h.flush = onFlush;
    }
    if (slots & kPrompt)
        h.prompt = onPrompt;
    active_ = this;
    xfuncsethooks(h);
}

OutputCapture::~OutputCapture()
{
    xfuncsethooks(previousHooks_);
    active_ = previousActive_;
}

void OutputCapture::answerQueries(std::vector<int32_t> answers, int32_t fallback)
{
    // The new script replaces any answers still waiting; it is not added to them.
    queryAnswers_.assign(answers.begin(), answers.end());
    queryFallback_ = fallback;
}

void OutputCapture::answerPrompts(std::vector<int32_t> indexes, int32_t fallback)
{
    promptAnswers_.assign(indexes.begin(), indexes.end());
    promptFallback_ = fallback;
}

std::vector<std::string> OutputCapture::texts(Hook hook) const
{
    std::vector<std::string> out;
    for (const auto& c : calls_)
        if (c.hook == hook)
            out.push_back(c.text);
    return out;
}

std::vector<HookCall> OutputCapture::callsOf(Hook hook) const
{
    std::vector<HookCall> out;
    for (const auto& c : calls_)
        if (c.hook == hook)
            out.push_back(c);
    return out;
}

void OutputCapture::record(Hook hook, const char* text)
{
    HookCall c;
    c.hook = hook;
    // Notify and flush pass null, stored as an empty text, since a std::string cannot be built
    // from a null pointer.
    c.text = text ? text : "";
    active_->calls_.push_back(std::move(c));
}

void OutputCapture::onMessage(const char* t) { record(Hook::Message, t); }
void OutputCapture::onError(const char* t) { record(Hook::Error, t); }
void OutputCapture::onErrorContinuation(const char* t) { record(Hook::ErrorContinuation, t); }
void OutputCapture::onUserInterface(const char* t) { record(Hook::UserInterface, t); }
void OutputCapture::onEcho(const char* t) { record(Hook::Echo, t); }
void OutputCapture::onDefaultText(const char* t) { record(Hook::DefaultText, t); }
void OutputCapture::onDefaultError(const char* t) { record(Hook::DefaultError, t); }

int32_t OutputCapture::onQuery(int32_t kind, const char* t)
{
    record(Hook::Query, t);
    active_->calls_.back().kind = kind;
    auto& q = active_->queryAnswers_;
    // With answers 1, 0 and fallback 5, four queries get 1, 0, 5 and 5.
    if (q.empty())
        return active_->queryFallback_;
    int32_t a = q.front();
    q.pop_front();
    return a;
}

void OutputCapture::onNotify(int32_t kind, intptr_t a, intptr_t b)
{
    record(Hook::Notify, nullptr);
    HookCall& c = active_->calls_.back();
    c.kind = kind;
    c.a = a;
    c.b = b;
}

void OutputCapture::onFlush() { record(Hook::Flush, nullptr); }

int32_t OutputCapture::onPrompt(int32_t code, int32_t mode, const char* header, const char* text, int32_t count,
                                const int32_t* labels, int32_t defaultIndex)
{
    record(Hook::Prompt, text);
    HookCall& c = active_->calls_.back();
    c.kind = code;
    c.mode = mode;
    c.header = header ? header : "";
    // count is used only when labels is given. defaultIndex is recorded but does not affect the
    // answer, which comes from the script.
    if (labels)
        c.labels.assign(labels, labels + count);
    c.defaultIndex = defaultIndex;
    auto& q = active_->promptAnswers_;
    if (q.empty())
        return active_->promptFallback_;
    int32_t a = q.front();
    q.pop_front();
    return a;
}

} // namespace f7test
