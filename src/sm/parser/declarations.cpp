/*
 * Parses variable declarations and creates their symbols, bounds and storage. smprsgeneral turns a
 * scope word into the current storage class, then smprssimple reads one data type and the
 * comma-separated declarators that share it. Each declarator is collected first, compared with a
 * symbol of the same name, and only then made by smprsnewdcl, after which initial values are
 * either compiled as assignments or written straight into storage. The storage class and the
 * read-only flag travel through shared state, so a caller that enters at smprssimple, as the CLASS
 * parser does, must set both beforehand. Storage sizes add up in the compile record and the symbol
 * state.
 */
#include "sm/parser/sm_parse.h"

#include "sm/execute/sm_exec.h"
#include "sm/execute/sm_opcodes.h"
#include "sm/misc/sm_report.h"
#include "sm/parser/sm_emit.h"
#include "sm/parser/sm_input.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_symtab.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/memory/tracked_alloc.h"

#include <cstring>
#include <string>

// Declarations: scope words, data types, string lengths, dimensions and
// initial values, and the symbols they create with their storage.

namespace {

constexpr int32_t kApplication = 16;
constexpr int32_t kNameBytes = 32;

SmToken& tok()
{
    return smstate().lex.token;
}

bool globalMode()
{
    return smstate().symbols.mode == 1;
}

SmFunction& record()
{
    return smstate().symbols.compileRecord;
}

// The rounded size of data that lies outside the record, else 0.
int32_t dataBytes(const SmValue* v)
{
    int32_t allocated = 0;
    const int32_t size = smsymdatasize(v, &allocated);
    return allocated ? smroundup(size) : 0;
}

int32_t boundsBytes(const SmValue* v)
{
    int32_t n = 0;
    smsymboundssize(v, &n);
    return smroundup(n);
}

// The first word of the bounds holds either the number of dimensions or the virtual marker.
bool isVirtualArray(const SmValue* v)
{
    return v->bounds && v->bounds[0] >= SmVirtualDims;
}

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8. It works in 64 bits so that an
// oversized total can still be compared with the limit.
int64_t roundUp4(int64_t n)
{
    return (n + 3) & ~int64_t{3};
}

// Whether the declaration's data, and the function's storage of its class
// with it, stay within what 32-bit sizes hold; checked before anything is
// made, so that no size is ever cut short.
bool storageFits(int32_t storageClass, int32_t dataType, int32_t stringMax, int32_t flags, int32_t dims,
                 const int32_t* lower, const int32_t* upper)
{
    int32_t bounds[1 + 2 * SmMaxDimensions] = {};
    SmValue probe{};
    probe.dataType = static_cast<uint8_t>(dataType);
    probe.stringMax = stringMax;
    probe.flags = static_cast<int16_t>(flags);
    if (dims > 0 && dims <= SmMaxDimensions) {
        bounds[0] = dims;
        for (int32_t k = 0; k < dims; ++k) {
            bounds[1 + 2 * k] = lower ? lower[k] : 1;
            bounds[2 + 2 * k] = upper[k];
        }
        probe.bounds = bounds;
    }
    // Data that fits in the symbol record itself needs no storage of its own.
    if (!smsymdataoutside(&probe))
        return true;
    const int64_t data = roundUp4(smsymdatabytes(&probe));
    // Two dimensions take 4 + 16 = 20 bytes of bounds, on top of the record and the data.
    const int64_t fixed = roundUp4(dims > 0 ? 4 + 8 * int64_t{dims} : 0) + static_cast<int64_t>(sizeof(SmValue)) + data;
    int64_t total = data;
    // These sums mirror what smprsnewdcl adds for each class: bounds, record and data for
    // classwide and static symbols, data alone for local ones. Change the two together, or the
    // check no longer covers the real totals.
    switch (storageClass) {
    case SmClassClasswide: total = smstate().symbols.classwideSize + fixed; break;
    case SmClassStatic: total = record().staticSize + fixed; break;
    case SmClassLocal: total = record().dynamicSize + data; break;
    default: break;
    }
    return data <= SmMostDataBytes && total <= SmMostDataBytes;
}

// A declarator's type part.
struct Declarator {
    std::string name;
    int32_t stringMax = 0;
    int32_t flags = 0;
    // Zero means no dimensions, -1 an empty "()", and SmVirtualDims a virtual array; otherwise it
    // counts the filled entries of lower and upper.
    int32_t dims = 0;
    int32_t lower[SmMaxDimensions] = {};
    int32_t upper[SmMaxDimensions] = {};
};

// Decides whether a repeated global declaration can keep the existing variable. Type, string
// length and bounds must agree; two virtual strings match whatever their length, and two virtual
// arrays match without comparing bounds.
bool sameAs(const SmValue* g, int32_t type, const Declarator& d)
{
    if ((g->storageClass != SmClassGlobal && g->storageClass != SmClassGlobalRecord) ||
        (g->dataType & SmTypeMask) != type)
        return false;
    if (type == SmTypeString) {
        const bool va = (g->flags & SmFlagVirtualString) != 0, vb = (d.flags & SmFlagVirtualString) != 0;
        if (va != vb || (!va && g->stringMax != d.stringMax))
            return false;
    }
    // If either side has no dimensions, they match only when neither has.
    if (d.dims == 0 || !g->bounds)
        return d.dims == 0 && !g->bounds;
    if (d.dims == SmVirtualDims || g->bounds[0] >= SmVirtualDims)
        return d.dims == SmVirtualDims && g->bounds[0] >= SmVirtualDims;
    if (g->bounds[0] != d.dims)
        return false;
    for (int32_t k = 0; k < d.dims; ++k)
        if (g->bounds[1 + 2 * k] != d.lower[k] || g->bounds[2 + 2 * k] != d.upper[k])
            return false;
    return true;
}

// The string length in "[" "]": false after a report.
bool stringLength(Declarator& d)
{
    if (!smtokis('[')) {
        smerrortoken(4, 7000102);
        return false;
    }
    smtokenget();
    if (smtokiskw(SmKwVirtual)) {
        // A length of 1 lets a virtual string pass the test for a missing length in declarator.
        d.stringMax = 1;
        d.flags |= SmFlagVirtualString;
        // An empty "[]" is accepted here and leaves stringMax at 0; only a typed argument may keep
        // that, as declarator rejects it for a new symbol.
        smtokenget();
    } else if (tok().type == SmTokInteger) {
        d.stringMax = tok().value.integer;
        smtokenget();
    }
    if (!smtokis(']')) {
        smerrortoken(4, 7000100);
        return false;
    }
    smtokenget();
    return true;
}

// Optional dimensions "(" ... ")": false after a report.
bool dimensions(Declarator& d)
{
    if (!smtokis('('))
        return true;
    smtokenget();
    if (smtokiskw(SmKwVirtual)) {
        d.dims = SmVirtualDims;
        smtokenget();
    } else if (smtokis(')')) {
        // An empty "()" leaves the bounds open, which declarator allows only for an argument.
        d.dims = -1;
    } else {
        for (;;) {
            int32_t low = 1, high = 0;
            if (!smprsinteger(&high)) {
                smerrortoken(4, 7000008);
                return false;
            }
            if (smtokis(':')) {
                smtokenget();
                // The first number was read as the upper bound and turns out to be the lower one.
                // So "(2:5, 3)" gives lower bounds 2 and 1 and upper bounds 5 and 3.
                low = high;
                if (!smprsinteger(&high)) {
                    smerrortoken(4, 7000008);
                    return false;
                }
            }
            // The bounds store holds 20 dimensions.
            if (d.dims >= SmMaxDimensions) {
                smerrorname(4, 7000008, d.name.c_str());
                return false;
            }
            d.lower[d.dims] = low;
            d.upper[d.dims] = high;
            ++d.dims;
            if (!smtokis(','))
                break;
            smtokenget();
        }
    }
    if (!smtokis(')')) {
        smerrorname(4, 7000101, d.name.c_str());
        return false;
    }
    smtokenget();
    return true;
}

// Gives an untyped argument its declaration.
void typeArgument(SmValue* v, int32_t type, const Declarator& d)
{
    v->dataType = static_cast<uint8_t>(type);
    v->stringMax = d.stringMax;
    v->flags |= static_cast<int16_t>(d.flags & SmFlagVirtualString);
    // READONLY has an effect only here: the argument changes to the input class.
    if (smstate().compile.readOnly)
        v->storageClass = SmClassInput;
    if (d.dims != 0) {
        if (v->bounds) {
            // The old bounds leave the size total before they are freed, because smprsarydims adds
            // the new ones to it again.
            record().extraSize -= boundsBytes(v);
            MemFree(kApplication, v->bounds, __FILE__, __LINE__);
            v->bounds = nullptr;
        }
        smprsarydims(v, d.dims, d.lower, d.upper);
        smerrorname(1, 7000123, v->name);
    }
    if (type == SmTypeString && d.stringMax > 0 && !(d.flags & SmFlagVirtualString))
        smerrorname(1, 7000124, v->name);
}

// The initial values of a declared variable after its "=".
void initialValues(int32_t slot, int32_t storageClass)
{
    SmValue* v = smstabgetentry(slot);
    if (!v)
        return;
    // Initial values are refused for classwide variables, and for globals declared inside a
    // function.
    if (storageClass == SmClassClasswide) {
        smerrorname(5, 7000095, v->name);
        return;
    }
    if (storageClass == SmClassGlobal && !globalMode()) {
        smerrorname(5, 7000078, v->name);
        return;
    }
    // A virtual array has no elements to give values to yet.
    if (isVirtualArray(v)) {
        smerrorname(4, 7000048, v->name);
        return;
    }
    // Values of a static variable are stored during the compile, so its data block has to exist
    // now rather than at run time.
    if (v->storageClass == SmClassStatic && smsymdataoutside(v) && !v->data.pointer) {
        int32_t allocated = 0;
        const int32_t size = smsymdatasize(v, &allocated);
        v->data.pointer = smvaluedataalloc(size, false, 6);
        if (!v->data.pointer)
            return;
        record().extraSize += smroundup(size);
    }
    smtokenget();
    // A negative count stands for a variable without dimensions, which takes one value. An array
    // needs a value for every element: with three elements and two values, the third call finds no
    // value, reports it and ends the loop.
    const int32_t elements = smsymarrayelems(v);
    const int32_t n = elements < 0 ? 1 : elements;
    for (int32_t k = 0; k < n; ++k)
        if (!smprsinitvalue(k, slot))
            return;
}

void declarator(int32_t type)
{
    SmState& s = smstate();
    if (tok().type == SmTokKeyword) {
        smerrortoken(4, 7000111);
        return;
    }
    if (tok().type != SmTokName) {
        smerrortoken(4, 7000082);
        return;
    }
    Declarator d;
    // The name is copied because reading the next token replaces the token's text.
    d.name = tok().value.text;
    // A variable may not share its name, in any letter case, with the function or class being
    // compiled.
    if ((s.compile.functionName[0] && stringcmpnocase(d.name.c_str(), s.compile.functionName) == 0) ||
        (s.compile.className[0] && stringcmpnocase(d.name.c_str(), s.compile.className) == 0)) {
        smerrortoken(4, 7000133);
        return;
    }
    smtokenget();
    // The string length comes before the dimensions, as in "s[20](5)".
    if (type == SmTypeString && !stringLength(d))
        return;
    if (!dimensions(d))
        return;

    const int32_t storageClass = smgetstateword();
    if (SmValue* found = smstabfindsym(d.name.c_str())) {
        // Outside a global declaration in global mode, a known name may be declared again only to
        // give an untyped argument its type. That path doesn't read "=", so an initial value on an
        // argument ends in the syntax report of smprssimple.
        if (!globalMode() || storageClass != SmClassGlobal) {
            if (found->storageClass != SmClassArgument || found->dataType != SmTypeNone) {
                smerrorname(5, 7000035, d.name.c_str());
                return;
            }
            typeArgument(found, type, d);
            return;
        }
        // An identical global keeps its storage and contents; only an "=" gives it new values.
        if (sameAs(found, type, d)) {
            if (smtokis('='))
                initialValues(found->slot, storageClass);
            return;
        }
        smprintmessage(("Overwriting global definition " + smuppercase(d.name.c_str())).c_str());
        // Symbols numbered from SmNamelessBase on are removed by slot, the others by name. Either
        // way the old symbol goes before smprsnewdcl adds one with the same name.
        if (found->slot >= SmNamelessBase)
            smprsdeletedcl(found->slot);
        else
            smfreeglobal(found->name, 1);
    }
    // This check and the next come after the argument case, since "()" and "[]" are valid there
    // but can't describe storage that must be made now.
    if (d.dims == -1) {
        smerrorname(4, 7000008, d.name.c_str());
        return;
    }
    if (type == SmTypeString && d.stringMax < 1) {
        smerrorname(4, 7000014, d.name.c_str());
        return;
    }
    const int32_t slot = smprsnewdcl(d.name.c_str(), storageClass, type, d.stringMax, d.flags, d.dims, d.lower, d.upper);
    if (slot < 0)
        return;
    if (smtokis('='))
        initialValues(slot, storageClass);
}

// Emits the target of a compiled assignment: the variable, then for an array the element offset
// counted from 0. Offset 32767 still uses the short operand, 32768 the long one.
void pushValueOf(const SmValue* v, int32_t index)
{
    smprspushslot(v->slot);
    if (v->bounds) {
        if (index > 32767)
            smprsemitoplong(SmOprAryLongOff, index);
        else
            smprsemitopshort(SmOprAryOff, index);
    }
}

// The element's storage for a value stored at compile time.
void* elementAt(SmValue* v, int32_t index)
{
    void* base = smsymdataat(v);
    if (!base)
        return nullptr;
    // With a type size of 4, index 3 lies 12 bytes into the data.
    return static_cast<char*>(base) + static_cast<size_t>(index) * static_cast<size_t>(smsymtypesize(v));
}

} // namespace

extern "C" {

// Returns 0 only if the statement starts with neither a scope word nor a type; no token has been
// taken then, so the caller can try it as something else. The class defaults to global in global
// mode and to local inside a function.
int32_t smprsgeneral(void)
{
    SmState& s = smstate();
    const bool global = globalMode();
    smsetstateword(global ? SmClassGlobal : SmClassLocal);
    // Cleared for every statement, so READONLY doesn't carry over to the next declaration.
    s.compile.readOnly = false;
    bool scope = true;
    if (smtokiskw(SmKwGlobal)) {
        smsetstateword(SmClassGlobal);
    } else if (smtokiskw(SmKwLocal) || smtokiskw(SmKwStatic)) {
        smsetstateword(smtokiskw(SmKwLocal) ? SmClassLocal : SmClassStatic);
        if (global)
            smerrorvoid(5, 7000013);
    } else if (smtokiskw(SmKwReadonly)) {
        s.compile.readOnly = true;
    } else {
        scope = false;
    }
    if (scope)
        smtokenget();
    if (scope && smprsstopped())
        return 1;
    const int32_t start = smprscodeoffset();
    if (!smprssimple()) {
        if (!scope)
            return 0;
        // A scope word without a data type: the rest is parsed as a statement while the storage
        // class just chosen is still set.
        smprsstmt();
        return 1;
    }
    // Only initial values write code here. A declaration without them leaves the offset unchanged
    // and gets no extra statement number.
    if (smprscodeoffset() > start)
        smprsemitoplong(SmOprStmtNumber, smprsstmtword());
    return 1;
}

// Returns 0 with the token untouched if no data type comes first, and 1 otherwise, even after an
// error. The storage class must already be set.
int32_t smprssimple(void)
{
    const int32_t type = smprsdatatype();
    if (type == 0)
        return 0;
    for (;;) {
        declarator(type);
        if (smprsstopped())
            return 1;
        if (smtokis(',')) {
            smtokenget();
            continue;
        }
        if (!smtokisend()) {
            smerrortoken(4, 7000036);
            return 1;
        }
        break;
    }
    smstate().lex.nextTokenNeeded = true;
    return 1;
}

// Takes the token only when it names a type, so after a result of 0 the caller still sees the same
// token.
int32_t smprsdatatype(void)
{
    int32_t type = 0;
    if (smtokiskw(SmKwInteger))
        type = SmTypeInteger;
    else if (smtokiskw(SmKwReal))
        type = SmTypeReal;
    else if (smtokiskw(SmKwLogical))
        type = SmTypeLogical;
    else if (smtokiskw(SmKwString))
        type = SmTypeString;
    else if (smtokiskw(SmKwWidget))
        type = SmTypeWidget;
    if (type != 0)
        smtokenget();
    return type;
}

// Reads an integer with an optional sign. On a result of 0 the value is not set, but a sign may
// already have been taken.
int32_t smprsinteger(int32_t* value)
{
    bool negative = false;
    if (smtokis('+') || smtokis('-')) {
        negative = smtokis('-');
        smtokenget();
    }
    if (tok().type != SmTokInteger)
        return 0;
    *value = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(tok().value.integer)) : tok().value.integer;
    smtokenget();
    return 1;
}

// Attaches a bounds block to the symbol: the dimension count, then a lower and upper pair for each
// dimension. "(2:5, 3)" takes 20 bytes holding 2, 2, 5, 1, 3. An open "()" takes 4 bytes with a
// count of 0. On failure it returns -1 and leaves the symbol's bounds alone.
int32_t smprsarydims(SmValue* symbol, int32_t dims, const int32_t* lower, const int32_t* upper)
{
    if (dims == 0)
        return 0;
    int32_t bytes = 4;
    if (dims == SmVirtualDims)
        bytes = SmVirtualBoundsBytes;
    else if (dims > 0)
        bytes = 4 + 8 * dims;
    auto* b = static_cast<int32_t*>(MemAlloc(kApplication, static_cast<uint64_t>(bytes), __FILE__, __LINE__));
    if (!b) {
        smerrorvoid(6, 7000065);
        return -1;
    }
    std::memset(b, 0, static_cast<size_t>(bytes));
    if (dims == SmVirtualDims) {
        b[0] = SmVirtualDims;
    } else if (dims > 0) {
        b[0] = dims;
        for (int32_t k = 0; k < dims; ++k) {
            b[1 + 2 * k] = lower ? lower[k] : 1;
            b[2 + 2 * k] = upper[k];
        }
    }
    symbol->bounds = b;
    // Bounds count towards the function's size only while a function is compiled.
    if (!globalMode())
        record().extraSize += smroundup(bytes);
    return 0;
}

// Makes the symbol and reserves its storage by class; returns its slot, or -1 after removing
// whatever was begun. The name may be null and otherwise holds at most 31 characters plus the zero
// byte.
int32_t smprsnewdcl(const char* name, int32_t storageClass, int32_t dataType, int32_t stringMax, int32_t flags,
                    int32_t dims, const int32_t* lower, const int32_t* upper)
{
    SmState& s = smstate();
    if (name && std::strlen(name) >= static_cast<size_t>(kNameBytes)) {
        smerrorname(5, 7000064, name);
        return -1;
    }
    // A global declared in global mode gets its storage right here, while one declared inside a
    // function keeps the plain global class and gets none.
    if (storageClass == SmClassGlobal && globalMode())
        storageClass = SmClassGlobalRecord;
    if (!storageFits(storageClass, dataType, stringMax, flags, dims, lower, upper)) {
        smerrorname(4, 7000008, name ? name : "");
        return -1;
    }
    SmValue* v = smstabaddfunc(name, dataType, storageClass);
    if (!v)
        return -1;
    v->flags = static_cast<int16_t>(flags);
    v->stringMax = stringMax;
    if (smprsarydims(v, dims, lower, upper) != 0) {
        smstabremovesym(v);
        return -1;
    }
    const int32_t data = dataBytes(v);
    const int32_t fixed = boundsBytes(v) + static_cast<int32_t>(sizeof(SmValue)) + data;
    switch (storageClass) {
    case SmClassClasswide: s.symbols.classwideSize += fixed; break;
    case SmClassStatic: record().staticSize += fixed; break;
    case SmClassLocal:
        // Local data has no address yet: the symbol keeps its offset in the function's dynamic
        // storage. After a first variable of 24 bytes at offset 0, the next one starts at 24.
        if (data > 0) {
            v->data.pointer = nullptr;
            v->data.integer = record().dynamicSize;
            record().dynamicSize += data;
        }
        break;
    case SmClassGlobalRecord:
        if (smsymdataoutside(v)) {
            const bool pickets = s.options.debugPicketgen;
            int32_t allocated = 0;
            v->data.pointer = smvaluedataalloc(smsymdatasize(v, &allocated), pickets, 203);
            if (!v->data.pointer) {
                smstabremovesym(v);
                return -1;
            }
            // Records on the symbol that its block was allocated with pickets.
            if (pickets)
                v->flags |= SmFlagPickets;
        }
        break;
    default: break;
    }
    const int32_t slot = v->slot;
    smstabsetscope(slot);
    return slot;
}

void smprsdeletedcl(int32_t slot)
{
    smstabremoveindex(slot);
}

// Reads one value for the element at index, counted from 0, and returns 0 to make initialValues
// stop. Brackets are skipped wherever they appear around a value and are not matched against the
// dimensions.
int32_t smprsinitvalue(int32_t index, int32_t slot)
{
    SmValue* v = smstabgetentry(slot);
    if (!v)
        return 0;
    // Rows written side by side, "[1, 2][3, 4]", need no "," between them.
    if (index > 0 && smtokis(','))
        smtokenget();
    while (smtokis('['))
        smtokenget();
    const int32_t type = v->dataType & SmTypeMask;
    bool negative = false;
    // Only numbers take a minus sign; before any other type it fails the check below.
    if ((type == SmTypeInteger || type == SmTypeReal) && smtokis('-')) {
        negative = true;
        smtokenget();
    }
    // This refers to the live token, so everything needed from it is taken before the next
    // smtokenget.
    const SmToken& t = tok();
    const bool ok = (type == SmTypeInteger && t.type == SmTokInteger) ||
                    (type == SmTypeReal && (t.type == SmTokInteger || t.type == SmTokReal)) ||
                    (type == SmTypeLogical && (smtokiskw(SmKwTrue) || smtokiskw(SmKwFalse))) ||
                    (type == SmTypeString && t.type == SmTokString) ||
                    (type == SmTypeWidget && smtokiskw(SmKwWidgetNull));
    if (!ok) {
        smerrorname(5, 7000079, v->name);
        return 0;
    }
    int32_t integer = 0;
    float real = 0.0f;
    if (type == SmTypeInteger) {
        // Negating as unsigned keeps the smallest integer from overflowing.
        integer = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(t.value.integer)) : t.value.integer;
    } else if (type == SmTypeReal) {
        real = t.type == SmTokInteger ? static_cast<float>(t.value.integer) : t.value.real;
        if (negative)
            real = -real;
    } else if (type == SmTypeLogical) {
        integer = smtokiskw(SmKwTrue) ? 1 : 0;
    }
    const std::string text = type == SmTypeString ? t.value.text : "";

    const int32_t c = v->storageClass;
    // Variables of these classes get their value when the code runs: target, constant, assignment.
    // The unrecorded emit functions keep the constants out of the ring, so no later operator can
    // fold them.
    if (c == SmClassLocal || c == SmClassGlobal || c == SmClassGlobalRecord) {
        pushValueOf(v, index);
        switch (type) {
        case SmTypeInteger:
            if (integer >= 0 && integer <= 255)
                smprsemitopbyte(SmOprPushIntByte, integer);
            else
                smprsemitoplong(SmOprPushInt, integer);
            break;
        case SmTypeReal: {
            int32_t bits;
            // Copies the bit pattern, not the number: 1.0 goes out as 0x3F800000.
            std::memcpy(&bits, &real, sizeof bits);
            smprsemitoplong(SmOprPushReal, bits);
            break;
        }
        case SmTypeLogical: smprsemitop(integer ? SmOprPushTrue : SmOprPushFalse); break;
        case SmTypeString: {
            // The emitted length includes the zero byte, as the string folding expects.
            const auto n = static_cast<int64_t>(text.size()) + 1;
            if (n > 32767)
                smprsemitlongstring(SmOprPushLongString, static_cast<int32_t>(n), text.c_str());
            else
                smprsemitstring(SmOprPushString, static_cast<int32_t>(n), text.c_str());
            break;
        }
        default: {
            const uint8_t zero[8] = {};
            smprsemitraw(SmOprPushWid, 8, zero);
            break;
        }
        }
        smprsemitop(SmOprAssign);
    } else if (void* at = elementAt(v, index)) {
        switch (type) {
        case SmTypeInteger:
        case SmTypeLogical: std::memcpy(at, &integer, sizeof integer); break;
        case SmTypeReal: std::memcpy(at, &real, sizeof real); break;
        case SmTypeString: {
            // Text longer than the declared length is cut to it: with length 3, "abcd" is stored
            // as "abc" and its zero byte.
            const size_t n = text.size() < static_cast<size_t>(v->stringMax) ? text.size()
                                                                            : static_cast<size_t>(v->stringMax);
            std::memcpy(at, text.data(), n);
            static_cast<char*>(at)[n] = '\0';
            break;
        }
        default: std::memset(at, 0, sizeof(SmWidget)); break;
        }
    }
    smtokenget();
    while (smtokis(']'))
        smtokenget();
    return 1;
}

} // extern "C"
