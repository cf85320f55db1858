/*
 * Gives callers typed access to the data of a value record, either as a copy or as a pointer into
 * its storage. A getter resolves the record to its holder, has shape and type checked by
 * numericScalar, typedScalar or writable, and then takes the address from smsymdataat. A typed
 * getter that fails falls back on the matching field of the scratch in smstate(). That scratch is
 * shared, so what a caller writes through a fallback pointer stays there for later fallbacks to
 * return.
 */
#include "sm/symfunc/sm_values.h"

#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"

namespace {

constexpr int32_t kSeverity = 104;
constexpr int32_t kWrongType = 7000042;
constexpr int32_t kNotWritable = 7000047;
constexpr int32_t kIsArray = 7000048;
constexpr int32_t kNotArray = 7000075;

SmScratch& scratch()
{
    return smstate().scratch;
}

// The name comes from the record the caller passed, not from the holder it resolves to; a null
// record is reported without a name.
void report(int32_t code, const SmValue* value)
{
    smerrorname(kSeverity, code, value ? value->name : nullptr);
}

// The mask removes the SmTypeUnevaluated bit kept in the same byte, so a type compares equal
// whether or not a text is pending.
int32_t typeOf(const SmValue* value)
{
    return value->dataType & SmTypeMask;
}

bool isNumber(int32_t type)
{
    return type == SmTypeInteger || type == SmTypeReal || type == SmTypeLogical;
}

// The readable holder of a numeric scalar, or null after the report.
SmValue* numericScalar(SmValue* value)
{
    SmValue* holder = smunevalget(value);
    if (!holder) {
        report(kWrongType, value);
        return nullptr;
    }
    // Shape is tested before type, so a string array is reported as an array here, where
    // typedScalar would report a wrong type first.
    if (holder->bounds) {
        report(kIsArray, value);
        return nullptr;
    }
    if (!isNumber(typeOf(holder))) {
        report(kWrongType, value);
        return nullptr;
    }
    // Tested here so that the getters can dereference the address without a check of their own.
    return smsymdataat(holder) ? holder : nullptr;
}

// The readable holder of a scalar of one type (type checked first).
SmValue* typedScalar(SmValue* value, int32_t type)
{
    SmValue* holder = smunevalget(value);
    if (!holder || typeOf(holder) != type) {
        report(kWrongType, value);
        return nullptr;
    }
    if (holder->bounds) {
        report(kIsArray, value);
        return nullptr;
    }
    // The data address is not tested here; both callers do that and fall back on the scratch.
    return holder;
}

// The writable holder of a scalar or an array of the accepted types.
SmValue* writable(SmValue* value, bool array, int32_t typeA, int32_t typeB)
{
    // Expansion has to come first, because it can change the type bits and data pointer that the
    // checks and the returned address rely on.
    smunevalexpand(value);
    SmValue* holder = smsymderefwritable(value);
    if (!holder) {
        report(kNotWritable, value);
        return nullptr;
    }
    if (array) {
        if (!holder->bounds) {
            report(kNotArray, value);
            return nullptr;
        }
    } else if (holder->bounds) {
        report(kIsArray, value);
        return nullptr;
    }
    if (typeOf(holder) != typeA && typeOf(holder) != typeB) {
        report(kWrongType, value);
        return nullptr;
    }
    return smsymdataat(holder) ? holder : nullptr;
}

} // namespace

extern "C" {

void* smsymgetdataptr(SmValue* value)
{
    // Neither type nor shape is checked and no error is reported; a value without a readable
    // holder yields the address of the scratch widget.
    SmValue* holder = smunevalget(value);
    if (!holder)
        return &scratch().widget;
    return smsymdataat(holder);
}

void* smsymgetdataptrw(SmValue* value)
{
    smunevalexpand(value);
    SmValue* holder = smsymderefwritable(value);
    if (!holder) {
        report(kNotWritable, value);
        return &scratch().widget;
    }
    return smsymdataat(holder);
}

int32_t smsymgetint(SmValue* value)
{
    SmValue* holder = numericScalar(value);
    if (!holder)
        return scratch().integer;
    const void* data = smsymdataat(holder);
    // A real is cut toward zero and held to the 32-bit range, so 3.9 gives 3 and 1e10 gives
    // 2147483647. Integers and logicals share one 32-bit layout and are read directly.
    if (typeOf(holder) == SmTypeReal)
        return smtruncreal(*static_cast<const float*>(data));
    return *static_cast<const int32_t*>(data);
}

float smsymgetreal(SmValue* value)
{
    SmValue* holder = numericScalar(value);
    if (!holder)
        return scratch().real;
    const void* data = smsymdataat(holder);
    if (typeOf(holder) == SmTypeReal)
        return *static_cast<const float*>(data);
    // A float holds integers exactly only up to 16777216 in magnitude; 16777217 comes back as
    // 16777216.
    return static_cast<float>(*static_cast<const int32_t*>(data));
}

SmWidget smsymgetwidget(SmValue* value)
{
    SmValue* holder = typedScalar(value, SmTypeWidget);
    const void* data = holder ? smsymdataat(holder) : nullptr;
    return data ? *static_cast<const SmWidget*>(data) : scratch().widget;
}

char* smsymgetstring(SmValue* value)
{
    SmValue* holder = typedScalar(value, SmTypeString);
    char* data = holder ? static_cast<char*>(smsymdataat(holder)) : nullptr;
    return data ? data : scratch().string;
}

int32_t* smsymgetintptr(SmValue* value)
{
    // A pointer leaves no room for conversion, so a real is refused here although smsymgetint
    // accepts it.
    SmValue* holder = writable(value, false, SmTypeInteger, SmTypeLogical);
    return holder ? static_cast<int32_t*>(smsymdataat(holder)) : &scratch().integer;
}

int32_t* smsymgetintarray(SmValue* value)
{
    SmValue* holder = writable(value, true, SmTypeInteger, SmTypeLogical);
    return holder ? static_cast<int32_t*>(smsymdataat(holder)) : &scratch().integer;
}

float* smsymgetrealptr(SmValue* value)
{
    // The type is given twice because writable takes a pair and only one type is accepted.
    SmValue* holder = writable(value, false, SmTypeReal, SmTypeReal);
    return holder ? static_cast<float*>(smsymdataat(holder)) : &scratch().real;
}

float* smsymgetrealarray(SmValue* value)
{
    SmValue* holder = writable(value, true, SmTypeReal, SmTypeReal);
    return holder ? static_cast<float*>(smsymdataat(holder)) : &scratch().real;
}

char* smsymgetstringptr(SmValue* value)
{
    SmValue* holder = writable(value, false, SmTypeString, SmTypeString);
    return holder ? static_cast<char*>(smsymdataat(holder)) : scratch().string;
}

void smsymbstrarray(void* variable, int32_t first, int32_t* elementLength, int32_t* count, char** data)
{
    *elementLength = 0;
    *count = 0;
    *data = nullptr;
    // The outputs are already cleared, so each early return leaves an empty result, and no error
    // is reported.
    SmValue* holder = variable ? smunevalget(static_cast<SmValue*>(variable)) : nullptr;
    if (!holder || typeOf(holder) != SmTypeString || !holder->data.pointer)
        return;
    const int32_t elements = smsymarrayelems(holder);
    // A scalar counts as one element, and first is a zero-based offset. With 5 elements, a maximum
    // of 10 and first 2, the count is 3 and the data starts 2 * 11 = 22 bytes in.
    const int32_t n = (elements < 0 ? 1 : elements) - first;
    if (n <= 0 || first < 0)
        return;
    *elementLength = holder->stringMax;
    *count = n;
    *data = holder->data.text + static_cast<int64_t>(first) * (holder->stringMax + 1);
}

SmValue* smsymbinfo(SmValue* value, int32_t* type, int32_t* writable, int32_t* dimensions)
{
    // Type and dimensions come from the plain walk, so they are filled in even for an unevaluated
    // or read-only value.
    const SmValue* holder = smsymderef(value);
    *type = holder ? typeOf(holder) : 0;
    *dimensions = holder ? smsymdims(holder->bounds) : 0;
    // Writability needs its own walk; a null result means that the value can be described but not
    // assigned.
    SmValue* target = smsymderefwritable(value);
    *writable = target ? 1 : 0;
    return target;
}

} // extern "C"
