/*
 * Turns a called name into an action. smexefunction unwraps sys_call, tries the built-ins, and
 * otherwise passes the call to the function records, handing back the record to run. Records are
 * found through a lower-cased name index that is rebuilt when the function table's version
 * changes, and smexefunctionat also remembers the result at the call site. smexefuncspecial writes
 * the call to the journal first, using the argument marks that smsetsfarg left in the shared
 * execution state.
 */
#include "sm/execute/sm_exec.h"

#include "sm/execute/sm_calls.h"
#include "sm/execute/sm_frame.h"
#include "sm/execute/sm_site.h"
#include "sm/execute/sm_stack.h"
#include "sm/execute/sm_temps.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/misc/sm_report.h"
#include "sm/misc/sm_valtext.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_functions.h"
#include "sm/symfunc/sm_values.h"
#include "sm/symfunc/sm_walk.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/product/product_identity.h"
#include "utilities/time/date_time.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// The call protocol: a called name to a built-in or to a function record,
// the argument checks, the new call level, and the journal of special calls.

namespace {

SmExecState& ex()
{
    return smstate().exec;
}

// The cast to unsigned char is required: tolower is undefined for negative values, which plain
// char can give for bytes above 127.
void lowerInto(std::string& out, const char* name)
{
    out.clear();
    for (const char* p = name; *p; ++p)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

// Gives the table positions of the records with this name, ignoring case, in ascending order, or
// null if there are none. The pointer leads into the index, so it must not be kept past a change
// of the table's version.
const std::vector<int32_t>* recordsNamed(const char* name)
{
    SmExecState& e = ex();
    SmFunctionTable& table = smstate().functions;
    if (e.indexVersion != table.version) {
        // Clearing destroys the vectors handed out earlier; the version comparison below keeps
        // e.lastRecords from being used after that.
        e.index.clear();
        std::string key;
        for (int32_t i = 0; i < SmFunctionTableSize; ++i) {
            const SmFunction& f = table.records[i];
            if (!f.code)
                continue;
            // The name may fill its array without a terminator, so its length is bounded before it
            // is copied.
            lowerInto(key, std::string(f.name, strnlen(f.name, sizeof f.name)).c_str());
            e.index[key].push_back(i);
        }
        e.indexVersion = table.version;
    }
    // A function calling the same name again (recursion, a loop) skips the
    // lower-casing and the hash.
    if (e.lastVersion == e.indexVersion && e.lastRecords && std::strcmp(e.lastCalled.c_str(), name) == 0)
        return e.lastRecords;
    std::string& key = e.lookupKey;
    lowerInto(key, name);
    auto it = e.index.find(key);
    const std::vector<int32_t>* found = it == e.index.end() ? nullptr : &it->second;
    // Only hits are remembered, under the exact spelling used; the same name in other case goes
    // through the index again.
    if (found) {
        e.lastCalled.assign(name);
        e.lastRecords = found;
        e.lastVersion = e.indexVersion;
    }
    return found;
}

// Skips leading blanks and one carriage return, then objects to any control character except a
// tab. "\rX" passes, "X\r" does not.
bool badAscii(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '\r')
        ++p;
    for (; *p; ++p)
        if (static_cast<unsigned char>(*p) < 32 && *p != '\t')
            return true;
    return false;
}

void journalDeclaration(SmValue* argument, int32_t mark)
{
    SmValue* holder = smsymderef(argument);
    if (!holder || (holder->flags & SmFlagJournaled))
        return;
    // Marks the record itself, so a variable passed to several special calls is declared in the
    // journal once.
    holder->flags |= SmFlagJournaled;
    char work[32];
    smsymworkname(argument, mark, work);
    SmDynString text;
    smdynstrinit(&text);
    smbuilddcl(holder, work, &text);
    const char* line = text.buffer ? text.buffer : "";
    if (DbIsProductionCode() == 0 && badAscii(line)) {
        std::printf("Declaration: %s\n", line);
        std::printf("Bad ascii in declaration, workname is %s\n", work);
        smcalltraceback(1);
    }
    smecholine(line);
    // Must come last, since line points into this buffer.
    smdynstrreset(&text);
}

void journalCall(const char* name, int32_t count, SmValue* arguments)
{
    SmExecState& e = ex();
    // Declarations go out before the call line, so that the work names it uses are already
    // declared. A mark counts only when both low bits are set, and there are marks for the first
    // SmMaxCallArguments arguments only.
    for (int32_t k = 0; k < count && k < SmMaxCallArguments; ++k)
        if ((e.argumentMarks[k] & 3) == 3)
            journalDeclaration(&arguments[k], e.argumentMarks[k]);
    SmDynString text;
    smdynstrinit(&text);
    smdynstrappendcstr(&text, name);
    smdynstrappendcstr(&text, "( ");
    for (int32_t k = 0; k < count; ++k) {
        if (k > 0)
            smdynstrappendcstr(&text, ", ");
        SmValue* a = &arguments[k];
        SmValue* holder = smsymderef(a);
        if (k < SmMaxCallArguments && (e.argumentMarks[k] & 3) == 3) {
            char work[32];
            smsymworkname(a, e.argumentMarks[k], work);
            smdynstrappendcstr(&text, work);
        } else if (holder && (holder->dataType & SmTypeUnevaluated) && holder->data.pointer) {
            // The text of an unevaluated argument starts 8 bytes into its data. It is written as
            // it stands, with quotes for a string and brackets for an array, so x in a string
            // array becomes [ "x" ].
            const char* raw = static_cast<const char*>(holder->data.pointer) + 8;
            const bool array = holder->bounds != nullptr;
            const bool quote = (holder->dataType & SmTypeMask) == SmTypeString;
            if (array)
                smdynstrappendcstr(&text, "[ ");
            if (quote)
                smdynstrappendcstr(&text, "\"");
            smdynstrappendcstr(&text, raw);
            if (quote)
                smdynstrappendcstr(&text, "\"");
            if (array)
                smdynstrappendcstr(&text, " ]");
        } else {
            smsymvalueexpand(a, 0, &text);
        }
    }
    smdynstrappendcstr(&text, " )");
    smecholine(text.buffer ? text.buffer : "");
    smdynstrreset(&text);
}

} // namespace

const std::vector<int32_t>* smexerecordsnamed(const char* name)
{
    return recordsNamed(name);
}

// A record without code is free; only when none is left is smfuncmakeroom asked to provide one.
bool smexeroomforcopy()
{
    for (const SmFunction& f : smstate().functions.records)
        if (!f.code)
            return true;
    return smfuncmakeroom() >= 0;
}

// The call trace's line, at the indent before the call's.
void smexecalltraceline(const char* name, int32_t word)
{
    // Bit 0x1 asks for the call's name and bit 0x40 for a time stamp; 0x41 puts both on one line,
    // and with neither the text stays empty and nothing is written.
    const SmExecState& e = smstate().exec;
    const std::string indent(static_cast<size_t>(e.traceIndent), ' ');
    char text[200];
    text[0] = '\0';
    if ((word & 0x1) && (word & 0x40))
        std::snprintf(text, sizeof text, "%s[Call to   %s]; Timestamp: %ld", indent.c_str(), name,
                      static_cast<long>(utltimeofdayms()));
    else if (word & 0x1)
        std::snprintf(text, sizeof text, "%s[Call to   %s]", indent.c_str(), name);
    else if (word & 0x40)
        std::snprintf(text, sizeof text, "Call Timestamp: %ld", static_cast<long>(utltimeofdayms()));
    if (text[0])
        smtraceoutput(text);
}

void smexecallrecords(const char* name, int32_t count, SmValue* arguments, SmFunction** function,
                      const std::vector<int32_t>* known)
{
    // Leaves *function alone when no record comes back, so callers set it to null beforehand.
    if (SmFunction* f = smexecallrecordsat(name, count, arguments, known, false))
        *function = f;
}

void smexestartcallee(SmFunction* callee)
{
    smexestartcalleeat(callee, smexedecodedslot(callee));
}

extern "C" {

// After the call *function is null if a built-in did the work or the call failed, else it is the
// record to run.
void smexefunction(const char* name, int32_t count, SmValue* arguments, SmValue* result, SmFunction** function)
{
    *function = nullptr;
    result->dataType = SmTypeNone;
    if (!name)
        name = "";
    char computed[64];
    // The first letter is a cheap filter that spares most names the full comparison.
    if ((name[0] == 's' || name[0] == 'S') && stringcmpnocase(name, "sys_call") == 0) {
        if (count < 1) {
            smerrorvoid(103, 7000018);
            return;
        }
        const SmValue* holder = smsymderef(&arguments[0]);
        // The name to call must be a single string; bounds would make it an array.
        if (!holder || (holder->dataType & SmTypeMask) != SmTypeString || holder->bounds) {
            smerrorint(103, 7000019, 1);
            return;
        }
        const char* text = smsymgetstring(&arguments[0]);
        std::snprintf(computed, sizeof computed, "%s", text ? text : "");
        name = computed;
        // Drops the name from the arguments: sys_call("f", a, b) with count 3 goes on as f with a,
        // b and count 2.
        ++arguments;
        --count;
    }
    if (smbltcall(name, count, arguments, result) == 0) {
        // A built-in may have written through its arguments, so their pickets are checked right
        // after it.
        if (smstate().options.picketCheck)
            for (int32_t k = 0; k < count; ++k)
                smcheckpicket(&arguments[k]);
        return;
    }
    smexecallrecords(name, count, arguments, function, nullptr);
}

void smexefunctionat(SmCallSite* site, const char* name, int32_t count, SmValue* arguments, SmValue* result,
                     SmFunction** function)
{
    const SmState& s = smstate();
    if (smexesitestands(*site, name)) {
        // Neither sys_call nor a built-in, and these records.
        *function = nullptr;
        result->dataType = SmTypeNone;
        smexecallrecords(name, count, arguments, function, site->records);
        return;
    }
    // The call comes before the site is filled in, so the versions and records stored are those in
    // force after it.
    smexefunction(name, count, arguments, result, function);
    // A sys_call can name another function each time, and a built-in has no records to remember,
    // so neither is kept at the site.
    if (!name || stringcmpnocase(name, "sys_call") == 0 || smbltfind(name))
        return;
    const std::vector<int32_t>* records = recordsNamed(name);
    if (records)
        *site = {name, s.host.version, s.functions.version, records};
}

void smexefuncspecial(const char* name, int32_t count, SmValue* arguments, SmValue* result, SmFunction** function,
                      int32_t)
{
    SmExecState& e = ex();
    if (e.currentLevel <= e.journalLevel)
        journalCall(name ? name : "", count, arguments);
    // Cleared even when nothing was journaled, or the marks would carry over to the next special
    // call. journalCall has to read them first.
    std::memset(e.argumentMarks, 0, sizeof e.argumentMarks);
    // Lowers the limit so that deeper calls stay out of the journal: at level 1 with a limit of 3,
    // the call is written, the limit becomes 1, and a call from level 2 is skipped.
    if (e.currentLevel <= e.journalLevel)
        e.journalLevel = e.currentLevel;
    smexefunction(name, count, arguments, result, function);
}

// Positions count from 1. The mark 7 sets the two bits the journal tests and bit 4, which asks
// smsymworkname for a class prefix. Returns the previous mark, or -1 for a bad position.
int32_t smsetsfarg(int32_t position)
{
    if (position < 1 || position > SmMaxCallArguments)
        return -1;
    int32_t& mark = ex().argumentMarks[position - 1];
    const int32_t old = mark;
    mark = 7;
    return old;
}

// Follows globals, references and arguments to the record that carries the real name. An argument
// with no record behind it is returned as it is.
SmValue* smsymderefname(SmValue* value)
{
    while (value) {
        switch (value->storageClass) {
        case SmClassGlobal:
        case SmClassReference: value = value->data.value; break;
        case SmClassArgument:
        case SmClassInput: {
            SmValue* argument = smsymargumentrecord(value);
            if (!argument)
                return value;
            value = argument;
            break;
        }
        default: return value;
        }
    }
    return value;
}

void smsymworkname(SmValue* value, int32_t mark, char* out)
{
    const SmValue* v = smsymderefname(value);
    const char* name = v && v->name ? v->name : "?noarg?";
    const size_t n = std::strlen(name);
    if (mark & 4) {
        char cls[32];
        smgetclass(32, cls);
        // The buffer holds 32 bytes, and the class part is cut before the name is. With a name of
        // 5 characters, 25 are left for the class: 25 + 1 + 5 is 31 plus the terminator. A name of
        // 30 or more gets no prefix.
        const int32_t room = 31 - 1 - static_cast<int32_t>(n);
        if (cls[0] && room > 0) {
            std::snprintf(out, 32, "%.*s_%s", room, cls, name);
            return;
        }
    }
    std::snprintf(out, 32, "%s", name);
}

void smgetclass(int32_t size, char* out)
{
    if (size <= 0)
        return;
    out[0] = '\0';
    const SmExecState& e = ex();
    // Takes the class from the function one level below the current one: "Foo.Bar" gives "Foo".
    // Without a dot, or with a leading one, the result is empty.
    const int32_t below = e.currentLevel - 1;
    if (below < 0 || below > SmMaxCallLevel || !e.levels[below].function)
        return;
    const char* name = e.levels[below].function->name;
    const char* dot = static_cast<const char*>(std::memchr(name, '.', strnlen(name, SmFunctionNameBytes)));
    if (!dot || dot == name)
        return;
    int32_t n = static_cast<int32_t>(dot - name);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(out, name, static_cast<size_t>(n));
    out[n] = '\0';
}

void smexeseton(SmValue* value, int32_t)
{
    const char* text = value ? smsymgetstring(value) : nullptr;
    const SmExecFrame* f = ex().frame;
    const std::string where = f ? smuppercase(f->function->name) : std::string();
    const std::string line = "A SetOn - Not Implemented - Called from: " + where + ", " + (text ? text : "");
    smerroroutput(line.c_str());
    smflushoutput();
}

} // extern "C"
