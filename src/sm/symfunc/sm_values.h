#pragma once
#include "sm/sm_types.h"

// Value records: sizes, copies, the walk to the record that holds a value,
// and typed reading and writing with the language's checks. Accessor errors
// are reported (severity 104) and answered with the process-wide scratch
// value of the asked type.

extern "C" {

// n rounded up to a multiple of 4.
int32_t smroundup(int32_t n);
// Bytes of one element: 4 for INTEGER, REAL, LOGICAL; string maximum + 1; 8
// for a widget; 0 otherwise.
int32_t smsymtypesize(const SmValue* value);
// -1 for a scalar, else the number of elements.
int32_t smsymarrayelems(const SmValue* value);
// Element size x element count (1 for a scalar); *allocated (when given) is 1
// when the data lies outside the record.
int32_t smsymdatasize(const SmValue* value, int32_t* allocated);
void smSymValueSizeOf(SmValue* value, int32_t* allocated, int32_t* size);
// 0 without bounds, 8 x dimensions + 4, or 36 for a virtual array.
void smsymboundssize(const SmValue* value, int32_t* size);
void smsymboundssizeref(SmValue* value, int32_t* size);

void smvalinit(SmValue* value);
void smvalreset(SmValue* value);
void smsymcopyinto(SmValue* target, const SmValue* source, int32_t* boundsBuffer, void* dataBuffer);
void smsymdup(const SmValue* source, SmValue* target);
void smsymreplace(const SmValue* source, SmValue* target);
void smsymnew(const SmValue* source, SmValue** out);
void smsymcopyvalue(const SmValue* source, SmValue* target);
// level 0 the current call level, n that many levels up, negative the
// process-wide temporaries.
// A single string's copy holds its text only: its maximum becomes the
// text's length, as a pushed literal's is.
void smsymsetvalue(int32_t level, SmValue* source, SmValue* target);

// The record that holds the value; null when an argument slot or a
// reference leads nowhere. The writable walk is null for a constant, a
// literal or an input argument on the way.
SmValue* smsymderef(SmValue* value);
SmValue* smsymderefwritable(SmValue* value);

void* smsymgetdataptr(SmValue* value);
void* smsymgetdataptrw(SmValue* value);
int32_t* smsymgetbounds(SmValue* value);
int32_t smsymgetstrmax(SmValue* value);

int32_t smsymgetint(SmValue* value);
float smsymgetreal(SmValue* value);
SmWidget smsymgetwidget(SmValue* value);
char* smsymgetstring(SmValue* value);

int32_t* smsymgetintptr(SmValue* value);
int32_t* smsymgetintarray(SmValue* value);
float* smsymgetrealptr(SmValue* value);
float* smsymgetrealarray(SmValue* value);
char* smsymgetstringptr(SmValue* value);

// For callers outside the interpreter (the value is an SmValue).
void smsymbstrarray(void* value, int32_t first, int32_t* elementLength, int32_t* count, char** data);
SmValue* smsymbinfo(SmValue* value, int32_t* type, int32_t* writable, int32_t* dimensions);

// Unevaluated strings: a STRING whose text holds a backquoted expression is
// kept as text and evaluated each time it is read.
// The holder itself, or (when it is unevaluated) a fresh record holding the
// text's expansion, a temporary of the process-wide list.
SmValue* smunevalget(SmValue* value);
// Evaluates the holder once in place; it is an ordinary string afterwards.
void smunevalexpand(SmValue* value);
// Text with a backquote is kept unevaluated (an array element is expanded at
// once); other text is converted into the holder's type.
void smunevalassign(SmValue* target, const char* text);
void smunevalcopy(SmValue* target, SmValue* source);
// Drops the unevaluated form when the record itself is marked unevaluated.
void smunevaldrop(SmValue* value);
}


// The most bytes the data of one variable, or the storage of one kind that a
// function's variables take together, may come to: sizes are 32-bit, with
// room for rounding and pickets.
constexpr int64_t SmMostDataBytes = 0x7FFFFF00;
// Element size x element count (1 for a scalar) without a 32-bit cut; any
// size above SmMostDataBytes comes back as SmMostDataBytes + 1.
int64_t smsymdatabytes(const SmValue* value);
// smsymsetvalue; with keepMaximum a single string's copy keeps the
// holder's maximum and room for it (a copy that text is assigned into).
void smsymsetvaluesized(int32_t level, SmValue* source, SmValue* target, bool keepMaximum);
// Back to the data the holder had before its text was given.
void smunevaldropform(SmValue* holder);

// True when the data word points at the data instead of holding it.
inline bool smsymdataoutside(const SmValue* value)
{
    return value->storageClass == SmClassElement || value->bounds != nullptr ||
           (value->dataType & SmTypeMask) == SmTypeString;
}

// Where the value's data lies; null for data outside the record that was
// never allocated.
inline void* smsymdataat(SmValue* value)
{
    return smsymdataoutside(value) ? value->data.pointer : static_cast<void*>(&value->data);
}

// Dimension count without the virtual offset (0 for a scalar).
inline int32_t smsymdims(const int32_t* bounds)
{
    if (!bounds)
        return 0;
    return bounds[0] >= SmVirtualDims ? bounds[0] - SmVirtualDims : bounds[0];
}

// REAL to INTEGER toward zero, held to the int32 range; NaN gives 0.
int32_t smtruncreal(double value);

// A data block of size bytes (rounded up to 4, at least 4), zeroed; with
// pickets the block has 16 guard bytes on each side and the result points
// past the first ones. Null after reporting 7000065 (severity).
void* smvaluedataalloc(int32_t size, bool pickets, int32_t severity);
// Frees a block from smvaluedataalloc (flags tell whether it has pickets).
void smvaluedatafree(void* data, int16_t flags);
