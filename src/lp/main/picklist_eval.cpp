// The front door of the pick-list processor: a text evaluated in one of the
// modes into a fresh context, and the integer handles that carry such a
// context for callers that hold no pointers.
#include "lp/main/lp_state.h"

#include "sm/misc/sm_dynstr.h"
#include "utilities/hash/handle_registry.h"
#include "utilities/memory/tracked_alloc.h"

#include <cstring>
#include <new>

namespace {

// Status when the expansion reports success but hands back no text.
constexpr int32_t kNoExpandedText = 4;
constexpr int32_t kBadMode = 14000002;
constexpr int32_t kNoTextMemory = 14000308;
constexpr int32_t kNoText = 100;
constexpr int32_t kNoHandleDestination = 101;

constexpr int32_t kEvaluate = 1;
constexpr int32_t kActionColumn = 1;
constexpr int32_t kAttributeColumn = 6;
constexpr int32_t kOperationColumn = 10;
constexpr int32_t kPickList = 10;

// Column-6 attributes of modes 3 to 7.
constexpr int32_t kModeAttributes[] = {30, 1, 2, 3, 11};

// Whether the text goes through LpExpandBackquotes first or is read as it stands.
enum class Expansion { Backquotes, None };

// The text an evaluation reads: the expansion of the caller's text, or the
// caller's text itself; freed as it was taken.
class SourceText {
public:
    // Covers the early returns of evaluate and an exception on the way.
    ~SourceText() { release(); }
    int32_t take(const char* text, Expansion expansion)
    {
        if (expansion == Expansion::None) {
            // Only borrowed: text() hands it out as const again, and the owner stays Caller, so it
            // is neither changed nor freed.
            text_ = const_cast<char*>(text);
            return 0;
        }
        // An empty text skips the expander and gets a one-byte copy of its own.
        if (text[0] == '\0') {
            text_ = static_cast<char*>(MemAlloc(LpApplication, 1, __FILE__, __LINE__));
            if (!text_)
                return kNoTextMemory;
            text_[0] = '\0';
            owned_ = Owner::Memory;
            return 0;
        }
        char* expanded = nullptr;
        if (const int32_t status = LpExpandBackquotes(text, &expanded); status != 0)
            return status;
        if (!expanded)
            return kNoExpandedText;
        text_ = expanded;
        // The expander may hand back the very pointer it was given. That one still belongs to the
        // caller and must not be freed.
        owned_ = expanded == text ? Owner::Caller : Owner::Interpreter;
        return 0;
    }
    const char* text() const { return text_; }
    // Safe to repeat, since the owner and pointer are reset: evaluate releases early and the
    // destructor calls it again.
    void release()
    {
        if (owned_ == Owner::Memory)
            MemFree(LpApplication, text_, __FILE__, __LINE__);
        else if (owned_ == Owner::Interpreter)
            smdynstrfree(text_);
        owned_ = Owner::Caller;
        text_ = nullptr;
    }

private:
    enum class Owner { Caller, Memory, Interpreter };
    char* text_ = nullptr;
    Owner owned_ = Owner::Caller;
};

// Mode 1: the text in parentheses, read as one plain list.
int32_t readList(LpContext* context, SourceText& source, LpNode** list)
{
    const size_t length = std::strlen(source.text());
    // Three more bytes for the two parentheses and the terminator: "a b" becomes "(a b)".
    auto* built = static_cast<char*>(MemAlloc(LpApplication, length + 3, __FILE__, __LINE__));
    if (!built)
        return kNoTextMemory;
    built[0] = '(';
    std::memcpy(built + 1, source.text(), length);
    built[length + 1] = ')';
    built[length + 2] = '\0';
    // The copy is complete, so the source can go before parsing needs more memory.
    source.release();
    const int32_t status = LpaParseExpression(context, built, list);
    MemFree(LpApplication, built, __FILE__, __LINE__);
    return status;
}

// (Evaluate A P) for modes 3 to 7, (Evaluate PickList (P O)) for 8 to 11.
int32_t operatorList(int32_t mode, LpNode* picklist, LpNode** expression)
{
    // Built from the back, since each cons puts its element in front. After the first failure the
    // remaining steps are skipped, and the caller ignores the partial list.
    LpNode* list = nullptr;
    int32_t status = LpMakeNil(&list);
    if (mode >= 8) {
        // Modes 8 to 11 become the operation keywords 1 to 4. The operation and then the pick list
        // are put on a nil, giving (P O), which takes the place of the plain pick list below.
        if (status == 0)
            status = LpConsKeyword(mode - 7, kOperationColumn, &list);
        if (status == 0)
            status = LpCons(picklist, list, &picklist);
        if (status == 0)
            status = LpMakeNil(&list);
    }
    if (status == 0)
        status = LpCons(picklist, list, &list);
    // Mode 5 reads index 2 and gets attribute 2; modes from 8 on use the PickList attribute.
    if (status == 0)
        status = LpConsKeyword(mode >= 8 ? kPickList : kModeAttributes[mode - 3], kAttributeColumn, &list);
    if (status == 0)
        status = LpConsKeyword(kEvaluate, kActionColumn, &list);
    *expression = list;
    return status;
}

// Fills root and cursor of the context. The node makers used by operatorList draw on the current
// context, so context must be the current one, as evaluateNew arranges.
int32_t evaluate(LpContext* context, const char* text, int32_t mode, Expansion expansion)
{
    SourceText source;
    if (const int32_t status = source.take(text, expansion); status != 0)
        return status;
    LpNode* result = nullptr;
    // Mode 1 bypasses the pick-list parser and keeps the text as a plain list.
    if (mode == 1) {
        const int32_t status = readList(context, source, &result);
        if (status != 0)
            return status;
        context->root = result;
        context->cursor.cell = result;
        return 0;
    }
    LpNode* picklist = nullptr;
    const int32_t parsed = LpParsePicklist(source.text(), &picklist);
    source.release();
    if (parsed != 0)
        return parsed;
    // Mode 2 stops at the parsed pick list, without evaluating it.
    if (mode == 2) {
        context->root = picklist;
        context->cursor.cell = picklist;
        return 0;
    }
    // Checked after parsing, so a text that does not parse reports its own status even when the
    // mode is wrong too. It also keeps the index into kModeAttributes in range.
    if (mode < 3 || mode > 11)
        return kBadMode;
    LpNode* expression = nullptr;
    if (const int32_t status = operatorList(mode, picklist, &expression); status != 0)
        return status;
    const int32_t status = LpaEvaluateExpression(context, expression, &result);
    // Set even when the evaluation failed; evaluateNew then frees the context with everything in
    // it.
    context->root = result;
    context->cursor.cell = result;
    return status;
}

// On success the context belongs to the caller, who frees it with LpEvalCleanup; it also stays the
// current one. On failure it is freed here and out stays null.
int32_t evaluateNew(const char* text, int32_t mode, Expansion expansion, LpContext** out)
{
    *out = nullptr;
    LpContext* context = LpEvalContextNew();
    if (!context)
        return LpNoRoom;
    // Nothing is thrown past the entries: memory that runs out while the
    // list is made is the list's want of room.
    int32_t status = LpNoRoom;
    try {
        status = evaluate(context, text, mode, expansion);
    } catch (const std::bad_alloc&) {
    }
    if (status != 0) {
        LpEvalCleanup(context);
        return status;
    }
    *out = context;
    return 0;
}

// Refuses a null text, where LpEval reads it as empty. The handle is 0 unless the whole call
// succeeds.
int32_t evaluateHandle(const char* text, int32_t mode, Expansion expansion, int32_t* handle)
{
    if (!text)
        return kNoText;
    if (!handle)
        return kNoHandleDestination;
    *handle = 0;
    LpContext* context = nullptr;
    const int32_t status = evaluateNew(text, mode, expansion, &context);
    if (status != 0)
        return status;
    const Handle added = utlhandleadd(context);
    // Without a handle nobody could reach the context again, so it is freed here.
    if (added == 0) {
        LpEvalCleanup(context);
        return LpNoRoom;
    }
    *handle = added;
    return 0;
}

LpContext* contextOf(int32_t handle)
{
    return static_cast<LpContext*>(utlhandleget(handle));
}

} // namespace

extern "C" {

int32_t LpEval(const char* text, int32_t mode, LpContext** context)
{
    return evaluateNew(text ? text : "", mode, Expansion::Backquotes, context);
}

int32_t LpBltEval(const char* text, int32_t mode, int32_t* handle)
{
    return evaluateHandle(text, mode, Expansion::Backquotes, handle);
}

int32_t LpBltEvalPlain(const char* text, int32_t mode, int32_t* handle)
{
    return evaluateHandle(text, mode, Expansion::None, handle);
}

// A handle without a context counts as already cleaned up and gives 0. Otherwise the context is
// freed first and then its handle, whose status is returned.
int32_t LpBltEvalCleanup(int32_t handle)
{
    LpContext* context = contextOf(handle);
    if (!context)
        return 0;
    LpEvalCleanup(context);
    return utlhandlefree(handle);
}

// When the handle yields no context, this and the functions below return 0 and leave their output
// arguments untouched.
int32_t LpBltSublistNext(int32_t handle)
{
    LpContext* context = contextOf(handle);
    return context ? LpaSublistNext(context) : 0;
}

int32_t LpBltSublistAttributeGet(int32_t handle, int32_t attribute, int32_t wantType, int32_t size,
                                 void* destination, int32_t* length)
{
    LpContext* context = contextOf(handle);
    return context ? LpSublistAttributeGet(context, attribute, wantType, size, destination, length) : 0;
}

int32_t LpBltSublistAttributeGetFloat(int32_t handle, int32_t attribute, float* value)
{
    LpContext* context = contextOf(handle);
    return context ? LpaSublistAttributeGetFloat(context, attribute, value) : 0;
}

int32_t LpBltSublistAttributeGetString(int32_t handle, int32_t attribute, int32_t size, char* text,
                                       int32_t* length)
{
    LpContext* context = contextOf(handle);
    return context ? LpaSublistAttributeGetString(context, attribute, size, text, length) : 0;
}

int32_t LpBltSublistType(int32_t handle, int32_t flags, int32_t* typeFlag)
{
    LpContext* context = contextOf(handle);
    return context ? LpaSublistType(context, flags, typeFlag) : 0;
}

int32_t LpBltSublistCount(int32_t handle, int32_t flags, int32_t* count)
{
    LpContext* context = contextOf(handle);
    return context ? LpaSublistCount(context, flags, count) : 0;
}

} // extern "C"
