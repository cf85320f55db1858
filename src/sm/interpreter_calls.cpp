/*
 * Connects the host to the interpreter: it starts it, calls KCL functions with C data, evaluates
 * texts and runs the waiting input. For a call, C arguments become interpreter value records, and
 * the result is copied back into the caller's memory. Several entry points run their work inside
 * smguardedentry and hand it a fallback, so the caller gets a defined answer when the work does
 * not complete. Start-up also registers the built-in used to expand expressions and links the
 * message display to KCL functions.
 */
#include "feak7/kcl.h"

#include "sm/execute/sm_exec.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/misc/sm_report.h"
#include "sm/misc/sm_valtext.h"
#include "sm/parser/sm_input.h"
#include "sm/parser/sm_parse.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_symtab.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/output/output_hooks.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// How the rest of the system and the host reach the interpreter: calls of
// KCL functions, evaluation of texts, and the interpreter's start-up.

namespace {

constexpr int32_t kApplication = 16;
constexpr int32_t kNotANumber = 7000009;
// Marks a descriptor whose data already is an SmValue. It is copied in as it stands and copied
// back after the call.
constexpr int32_t kReadyValue = 6;
constexpr int32_t kNotOneExpression = 7000036;
constexpr const char* kExpandBuiltin = "sys_expand_dynamic_add";

// Appends the plain text of a value to the expansion under way.
void appendPlain(SmValue* value)
{
    if (value && (value->dataType & SmTypeMask) != SmTypeNone)
        smsymvalueexpand(value, 1, &smstate().expansion);
}

// Its effect is what it adds to the shared expansion buffer. The result record is left alone and
// arguments after the first are ignored.
void expandDynamicAdd(int32_t count, SmValue* arguments, SmValue*)
{
    if (count >= 1)
        appendPlain(&arguments[0]);
}

int32_t scriptAvailable()
{
    return smisavailable();
}

// The message display's call: (code, type, header, text) -> INTEGER.
int32_t scriptCall(const char* function, int32_t code, int32_t type, const char* header, const char* text)
{
    // The function may write into its STRING arguments: give it copies.
    std::string h = header ? header : "", t = text ? text : "";
    // Four arguments in five slots: the zeroed fifth has null data, which is where callScript
    // stops counting. An empty header or text still has non-null data and so does not end the list
    // early.
    SmScriptArg args[5] = {};
    args[0] = {&code, SmTypeInteger, 0, 0, 0};
    args[1] = {&type, SmTypeInteger, 0, 0, 0};
    args[2] = {h.data(), SmTypeString, 0, 0, static_cast<int32_t>(h.size())};
    args[3] = {t.data(), SmTypeString, 0, 0, static_cast<int32_t>(t.size())};
    int32_t answer = 0;
    SmScriptResult result{&answer, 0};
    smcallscript(function, args, &result);
    // A function that returns another type, or fails, counts as answering 0.
    return result.dataType == SmTypeInteger ? answer : 0;
}

// The argument record of one descriptor; false after reporting 7000065.
bool buildArgument(const SmScriptArg& d, SmValue& r, std::vector<int32_t*>& bounds)
{
    if (d.dataType == kReadyValue) {
        r = *static_cast<const SmValue*>(d.data);
        return true;
    }
    r = SmValue{};
    r.slot = -1;
    r.storageClass = SmClassNone;
    r.dataType = static_cast<uint8_t>(d.dataType);
    r.stringMax = d.dataType == SmTypeString ? d.stringMax : 0;
    // A positive count makes an array with one dimension running from 1 to count; a count of 5
    // stores 1, 1, 5. The block is noted in the caller's vector, which frees it after the call.
    if (d.count > 0) {
        auto* b = static_cast<int32_t*>(MemAlloc(kApplication, 3 * sizeof(int32_t), __FILE__, __LINE__));
        if (!b) {
            smerrorvoid(103, 7000065);
            return false;
        }
        b[0] = 1;
        b[1] = 1;
        b[2] = d.count;
        r.bounds = b;
        bounds.push_back(b);
    }
    // The order of the cases matters: strings and arrays are passed by pointer whatever byAddress
    // says. A scalar passed by address is marked as an element, and the rest are copied by value.
    if (d.dataType == SmTypeString || d.count > 0) {
        r.data.pointer = d.data;
    } else if (d.byAddress > 0) {
        r.storageClass = SmClassElement;
        r.data.pointer = d.data;
    } else if (d.dataType == SmTypeWidget) {
        std::memcpy(&r.data.widget, d.data, sizeof r.data.widget);
    } else {
        // Other scalars are copied as raw bytes, without conversion, in the size of the integer
        // member.
        std::memcpy(&r.data.integer, d.data, sizeof r.data.integer);
    }
    return true;
}

} // namespace

extern "C" {

static int32_t startup()
{
    if (!smstabcreatehashes())
        return 7000065;
    smbltregister(kExpandBuiltin, expandDynamicAdd);
    MessageScriptLink link;
    link.available = scriptAvailable;
    link.call = scriptCall;
    xfuncsetscriptlink(link);
    // Set last, so a start that fails on the hash tables does not make the interpreter count as
    // available.
    smstate().host.available = true;
    return 0;
}

int32_t smstartup(void)
{
    return smguardedentry<int32_t>(7000065, startup);
}

int32_t smisavailable(void)
{
    return smstate().host.available ? 1 : 0;
}

int32_t smerrorcount(void)
{
    return smstate().report.errorsReported;
}

// Builds the records, runs the function, copies the result and ready values back, then frees the
// bounds and records. The argument list must end with a descriptor whose data is null; a null list
// means no arguments.
static void callScript(const char* name, SmScriptArg* arguments, SmScriptResult* result)
{
    int32_t count = 0;
    while (arguments && arguments[count].data)
        ++count;
    SmValue* records = nullptr;
    if (count > 0) {
        records = static_cast<SmValue*>(
            MemAlloc(kApplication, sizeof(SmValue) * static_cast<size_t>(count), __FILE__, __LINE__));
        if (!records) {
            smerrorvoid(103, 7000065);
            if (result)
                result->dataType = 0;
            return;
        }
    }
    std::vector<int32_t*> bounds;
    bool built = true;
    // Stops at the first argument that fails. Later records are then never filled, so the steps
    // below test the flag before they use them.
    for (int32_t k = 0; k < count && built; ++k)
        built = buildArgument(arguments[k], records[k], bounds);

    SmValue value{};
    smvalinit(&value);
    if (built) {
        SmFunction* function = nullptr;
        smexefunction(name, count, records, &value, &function);
        if (function)
            smfuncexecute(function, count, records, &value);
    }
    // The caller's buffer must be large enough for the type that comes back, as no size is
    // checked. A result of type none is stored as an integer zero.
    if (result && result->data && built) {
        result->dataType = value.dataType & SmTypeMask;
        if (result->dataType == SmTypeNone) {
            const int32_t zero = 0;
            std::memcpy(result->data, &zero, sizeof zero);
        } else {
            std::memcpy(result->data, smsymgetdataptr(&value),
                        static_cast<size_t>(smsymdatasize(&value, nullptr)));
        }
    } else if (result) {
        result->dataType = built ? value.dataType & SmTypeMask : 0;
    }
    for (int32_t k = 0; k < count && built; ++k)
        if (arguments[k].dataType == kReadyValue)
            *static_cast<SmValue*>(arguments[k].data) = records[k];
    for (int32_t* b : bounds)
        MemFree(kApplication, b, __FILE__, __LINE__);
    MemFree(kApplication, records, __FILE__, __LINE__);
}

void smcallscript(const char* name, SmScriptArg* arguments, SmScriptResult* result)
{
    const bool called = smguardedentry(false, [&] {
        callScript(name, arguments, result);
        return true;
    });
    if (!called && result)
        result->dataType = 0;
}

// Pushes the text as a new input level and parses until the input ends. A null text pushes nothing
// and parses what is already waiting.
static void sysEval(const char* text, SmValue* result)
{
    SmState& s = smstate();
    SmLexState& L = s.lex;
    if (text && smgetnextlinepush(static_cast<int32_t>(std::strlen(text)), text) != 0)
        return;
    L.levels[L.level].flags |= SmLevelBoundary;
    L.nextTokenNeeded = true;
    // The outer input's end flag is kept here and restored afterwards, so that the end of this
    // text is not taken for the end of the outer input.
    const bool endOfInput = L.endOfInput;
    L.endOfInput = false;
    SmValue local{};
    smvalinit(&local);
    SmValue* target = result ? result : &local;
    do {
        smmainparse(target);
    } while (!L.endOfInput || s.compile.compileInto);
    L.endOfInput = endOfInput;
    // The token held now belongs to the finished text; the outer parse has to fetch its own.
    L.nextTokenNeeded = true;
}

void smsyseval(const char* text, SmValue* result)
{
    smguardedentry(false, [&] {
        sysEval(text, result);
        return true;
    });
}

// Only INTEGER and REAL results count as numbers. For others the caller gets the error code and a
// value of 0.
static int32_t sysEvalReal(const char* text, float* value)
{
    *value = 0.0f;
    SmValue result{};
    smvalinit(&result);
    if (!text || !smprsevalexpression(text, static_cast<int32_t>(std::strlen(text)), &result))
        return kNotANumber;
    const int32_t type = result.dataType & SmTypeMask;
    if (type != SmTypeInteger && type != SmTypeReal)
        return kNotANumber;
    *value = smsymgetreal(&result);
    return 0;
}

int32_t smsysevalreal(const char* text, float* value)
{
    *value = 0.0f;
    return smguardedentry<int32_t>(kNotANumber, [&] { return sysEvalReal(text, value); });
}

// Returns 0 once the value has been appended and 1 after a failure. The text is taken by length
// and needs no terminator.
int32_t smexpandexpression(const char* text, int32_t length)
{
    // The built-in appends the value to the expansion. The call must be the
    // whole line, so that the text is one expression and nothing more runs.
    const std::string expression(text, static_cast<size_t>(length));
    // What the call needs, in a host that never started the interpreter.
    if (!smstabcreatehashes()) {
        smerrorvoid(103, 7000065);
        return 1;
    }
    if (!smbltfind(kExpandBuiltin))
        smbltregister(kExpandBuiltin, expandDynamicAdd);
    // An expression a+1 becomes sys_expand_dynamic_add(a+1), so its value reaches the built-in as
    // the first argument.
    const std::string line = std::string(kExpandBuiltin) + "(" + expression + ")";
    const int32_t before = smerrorcount();
    SmValue result{};
    smvalinit(&result);
    if (smprsevalexpression(line.c_str(), static_cast<int32_t>(line.size()), &result))
        return 0;
    // The general message appears only if the evaluation reported nothing itself, so a failure is
    // not announced twice.
    if (smerrorcount() == before)
        smerrortext(202, kNotOneExpression, expression.c_str());
    return 1;
}

static int32_t runAll(int32_t before)
{
    SmLexState& L = smstate().lex;
    L.endOfInput = false;
    L.nextTokenNeeded = true;
    SmValue result{};
    smvalinit(&result);
    // The end of a file compiled into a library is not the end of the input.
    do {
        smmainparse(&result);
    } while (!L.endOfInput || smstate().compile.compileInto);
    return smerrorcount() - before;
}

// Returns how many errors this run added, not the running total. A run that was cut short gives at
// least 1, even if no error was counted.
int32_t smrunall(void)
{
    const int32_t before = smerrorcount();
    if (smguardedentry(false, [&] {
            runAll(before);
            return true;
        }))
        return smerrorcount() - before;
    return std::max(smerrorcount() - before, 1);
}

} // extern "C"
