#pragma once
#include "sm/sm_types.h"
#include "utilities/hash/hash_table.h"

// The compiler's two symbol tables: the function table (the symbols of the
// function being compiled, slots 0, 1, 2, ...) and the global table (named
// symbols at slots 0 to 29999, nameless ones and function names from 30000).
// Mode 0 makes the function table current, mode 1 the global table.

constexpr int32_t SmNamelessBase = 30000;

extern "C" {

SmFunction* smstabcurrent(void);
void smstabreset(void);
void smstabbeginfunc(void);
void smstabbeginglobal(void);
void smstabsetscope(int32_t slot);
int32_t smstabgetscope(void);
void smsetstateword(int32_t storageClass);
int32_t smgetstateword(void);
void smstabflagdeletions(void);

// A new symbol of the current table, or null after a report.
SmValue* smstabaddfunc(const char* name, int32_t dataType, int32_t storageClass);
// Enters a symbol into the global table's slots: 0, or 7000117 after a report.
int32_t smstabaddsym(SmValue* symbol);
// Enters an existing record into the global table: 0 or the reported code.
int32_t smstabaddglobal(SmValue* symbol);
SmValue* smstabfindsym(const char* name);
int32_t smprsfindsym(const char* name);
SmValue* smstabfindglobal(const char* name);
SmValue* smstabnextglobal(HashCursor* cursor);
SmValue* smstabgetentry(int32_t slot);
SmValue* smstablastsym(void);
SmValue* smfuncgetvar(const SmFunction* function, int32_t slot);

void smstabremovesym(SmValue* symbol);
void smstabremovename(const char* name);
void smstabremoveindex(int32_t slot);
void smstabremoveglobal(const char* name);
void smstabdelete(void);
void STabFinitFunc(int32_t quiet);
void STabFinitClass(int32_t quiet);
}

// Frees every symbol of both tables and the tables themselves (state reset).
void smstabfreeall();
// Creates the two hash tables when they are missing; false when one cannot be made.
bool smstabcreatehashes();
