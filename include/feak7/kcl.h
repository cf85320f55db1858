#pragma once
#include <stdint.h>

// The command-language interpreter as the rest of the system and its hosts
// call it. Values are the interpreter's 40-byte value records, opaque here.

#ifdef __cplusplus
extern "C" {
#endif

struct SmValue;

// One argument of smcallscript; an array of them ends with
// an entry whose data is null.
typedef struct SmScriptArg {
    void* data;         // the caller's value, array or string; for type 6 a ready value record
    int32_t dataType;   // 1 INTEGER, 2 REAL, 3 LOGICAL, 4 STRING, 5 WIDGET, 6 a ready value record
    int32_t byAddress;  // above 0: the function may change the caller's scalar
    int32_t count;      // above 0: a one-dimensional array of that many elements
    int32_t stringMax;  // STRING: the declared maximum length
} SmScriptArg;

typedef struct SmScriptResult {
    void* data;       // receives the result's data; null when it is not wanted
    int32_t dataType; // written back: 0 when the function returned nothing
} SmScriptResult;

// A built-in function: (argument count, argument records, result record).
typedef void (*SmBuiltinCallback)(int32_t count, struct SmValue* arguments, struct SmValue* result);

// The interpreter's start-up: its symbol tables, the built-in
// "sys_expand_dynamic_add", the message display's script link and the
// availability flag. 0, or 7000065.
int32_t smstartup(void);
// Enters a host built-in: 0, or 7000064 for a name of 32 characters or more.
int32_t smbltregister(const char* name, SmBuiltinCallback callback);
// 1 once the interpreter takes calls from the system, else 0.
int32_t smisavailable(void);
// Error reports since the load (never cleared).
int32_t smerrorcount(void);

// Calls a KCL function by name; arguments may be null.
void smcallscript(const char* name, SmScriptArg* arguments, SmScriptResult* result);
// Compiles and runs text (the host's own, with the whole language); the
// value of a last expression statement is left in result (either may be null).
void smsyseval(const char* text, struct SmValue* result);
// Outside text as exactly one numeric expression: 0, or 7000009 when its
// value is not a number or it is not one expression (nothing then runs).
int32_t smsysevalreal(const char* text, float* value);
// The text with each backquoted expression replaced by its value's text
// (free with smdynstrfree); null when it cannot be expanded.
char* smexpanddynamic(const char* text);
void smdynstrfree(char* buffer);
// Input: a source file (".kcl" added when missing) becomes the current
// input: 1, else 0. smmainparse compiles and runs one item from the input.
int32_t sminputfile(const char* name, int32_t noError);
// Compiles and runs every item up to the end of input: the count of error
// reports made meanwhile.
int32_t smrunall(void);

void smsymbstrarray(void* value, int32_t first, int32_t* elementLength, int32_t* count, char** data);
struct SmValue* smsymbinfo(struct SmValue* value, int32_t* type, int32_t* writable, int32_t* dimensions);
int32_t smvirtstralloc(struct SmValue* value, int32_t length);
int32_t stringncmpnocase(const char* a, const char* b, int32_t n);

#ifdef __cplusplus
}
#endif
