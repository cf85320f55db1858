/*
 * Maps lower-cased names to host callbacks and runs a callback in place of KCL byte code.
 * Registration fills the table in the shared host state, and a lookup there decides whether a call
 * belongs here at all. For a match, the arguments are turned into reference records, the next call
 * level is set up around them, the callback runs between a stack save and restore, and the level
 * is cleared again. The remembered unknown name and the table must stay in step.
 */
#include "sm/execute/sm_exec.h"

#include "sm/execute/sm_stack.h"
#include "sm/execute/sm_temps.h"
#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_values.h"
#include "sm/symfunc/sm_walk.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/time/date_time.h"

#include <cstdio>
#include <cstring>
#include <string>

// The registry of built-in functions: host code that KCL calls like its own,
// run at a call level of its own on references to the caller's values.

namespace {

constexpr int32_t kApplication = 16;
constexpr size_t kNameBytes = 32;

struct Unevaluated {
    const char* name;
    // Counted from 1, so that 0 can stand for no such argument.
    int32_t position;
};
// Built-ins that take one argument with its unevaluated text as it stands.
constexpr Unevaluated kUnevaluated[] = {
    {"sys_uneval_assign", 1}, {"ui_wid_get_value_uneval", 2}, {"ui_wid_get", 3}, {"ui_wid_get_vstring", 3}};

int32_t unevaluatedPosition(const char* name)
{
    for (const Unevaluated& u : kUnevaluated)
        if (stringcmpnocase(name, u.name) == 0)
            return u.position;
    return 0;
}

std::string lowerName(const char* name)
{
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Call (entry) or exit trace of a built-in, by the trace word's bits.
void trace(const char* name, bool entry)
{
    SmExecState& e = smstate().exec;
    const int32_t word = smstate().options.traceWord;
    const int32_t bit = entry ? 0x2 : 0x10;
    const char* label = entry ? "Call to  " : "Exit from";
    const char* stampLabel = entry ? "Call" : "Exit";
    const std::string indent(static_cast<size_t>(e.traceIndent > 0 ? e.traceIndent : 0), ' ');
    char text[200];
    text[0] = '\0';
    // Bit 0x2 asks for entry lines, 0x10 for exit lines, and 0x40 adds the time. With 0x40 alone
    // just the stamp is printed, so a word of 0x42 gives a stamped entry line and a bare stamp on
    // exit.
    if ((word & bit) && (word & 0x40))
        std::snprintf(text, sizeof text, "%s[%s %s]; Timestamp: %ld", indent.c_str(), label, name,
                      static_cast<long>(utltimeofdayms()));
    else if (word & bit)
        std::snprintf(text, sizeof text, "%s[%s %s]", indent.c_str(), label, name);
    else if (word & 0x40)
        std::snprintf(text, sizeof text, "%s Timestamp: %ld", stampLabel, static_cast<long>(utltimeofdayms()));
    if (text[0])
        smtraceoutput(text);
}

} // namespace

extern "C" {

SmBuiltin smbltfind(const char* name)
{
    if (!name)
        return nullptr;
    // Every call of a KCL function asks first; one calling the same name
    // again (recursion, a loop) skips the lower-casing and the hash.
    SmHostState& host = smstate().host;
    // The remembered name is compared with its case, so another spelling merely costs a normal
    // lookup. Names of 32 characters or more are refused at registration and cannot be in the
    // table.
    if (host.builtins.empty() || (!host.lastUnknown.empty() && std::strcmp(host.lastUnknown.c_str(), name) == 0) ||
        std::strlen(name) >= kNameBytes)
        return nullptr;
    const auto found = host.builtins.find(lowerName(name));
    if (found != host.builtins.end())
        return found->second;
    host.lastUnknown.assign(name);
    return nullptr;
}

int32_t smbltregister(const char* name, SmBuiltin callback)
{
    if (!name || std::strlen(name) >= kNameBytes)
        return 7000064;
    SmHostState& host = smstate().host;
    // Registering a name again, in whatever case, replaces its callback.
    host.builtins[lowerName(name)] = callback;
    // The new name may be the one remembered as unknown, and smbltfind would then go on hiding it.
    host.lastUnknown.clear();
    ++host.version;
    return 0;
}

int32_t smbltcall(const char* name, int32_t count, SmValue* arguments, SmValue* result)
{
    const SmBuiltin callback = smbltfind(name);
    // 1 tells the caller that the name is no built-in; 0 means the call was dealt with here, even
    // if it ended in an error report.
    if (!callback)
        return 1;
    SmState& s = smstate();
    SmExecState& e = s.exec;
    // The callback runs at currentLevel + 1, so a caller already at SmMaxCallLevel has no level
    // left to give.
    if (e.currentLevel >= SmMaxCallLevel) {
        smerrorvoid(103, 7000026);
        return 0;
    }
    trace(name, true);
    ++e.traceIndent;

    SmValue* records = nullptr;
    if (count > 0) {
        records = static_cast<SmValue*>(
            MemAlloc(kApplication, sizeof(SmValue) * static_cast<size_t>(count), __FILE__, __LINE__));
        if (!records) {
            smerrorvoid(103, 7000065);
            --e.traceIndent;
            return 0;
        }
        const int32_t keep = unevaluatedPosition(name);
        for (int32_t k = 0; k < count; ++k) {
            // Holders are found at the caller's level.
            SmValue* holder = k + 1 == keep ? smsymderef(&arguments[k]) : smunevalget(&arguments[k]);
            // With no holder to refer to, the reference goes to the caller's own argument record.
            if (!holder)
                holder = &arguments[k];
            smsymargumentreference(holder, &records[k]);
        }
    }

    SmFunction& shown = s.host.builtinRecord;
    std::snprintf(shown.name, sizeof shown.name, "%s", name);
    shown.lineWord = 0;
    ++e.currentLevel;
    SmCallFrame& level = e.levels[e.currentLevel];
    // Temporaries from an earlier use of this level go before the level is used again.
    smexetempfree(&level.temps);
    level.argumentCount = count;
    level.arguments = records;
    level.function = &shown;
    smexestacksave();

    callback(count, records, result);

    smexestackrestore();
    smexetempfree(&level.temps);
    level.argumentCount = 0;
    level.arguments = nullptr;
    level.function = nullptr;
    --e.currentLevel;
    MemFree(kApplication, records, __FILE__, __LINE__);
    if (e.traceIndent > 0)
        --e.traceIndent;
    trace(name, false);
    return 0;
}

} // extern "C"
