#pragma once
#include "sm/sm_types.h"

// The executor's expression stack: 100 typed entries shared by all call
// levels; each level pops no deeper than the depth it started at. Errors
// are reported with severity 104.

extern "C" {

void smexestackreset(void);
int32_t smexestackdepth(void);
void smexestacksave(void);
void smexestackrestore(void);

void smexepushint(int32_t value);
void smexepushlogical(int32_t value);
void smexepushreal(float value);
void smexepushwidget(SmWidget value);
// An independent copy of the value.
void smexepushvalue(SmValue* value);
void smexepushresult(SmValue* value);
// Own bounds, shared data.
void smexepushcopy(SmValue* value);
// A reference to the variable.
void smexepushref(SmValue* variable);

// 1 when the top n entries are all INTEGER, 2 when any is REAL, else 0
// after a report.
int32_t smexetopkind(int32_t n);
// Kind of the top entry, or the data type of a reference or copy.
int32_t smexetoptype(void);

int32_t smexepopint(void);
float smexepopreal(void);
int32_t smexepoplogical(void);
SmWidget smexepopwidget(void);
void smexepopvalue(SmValue* target);
void smexepopany(SmValue* target);
void smexepopassign(int32_t level, SmValue* target);
void smexepopref(SmValue* target);
void smexepopoperand(SmValue* target);
}
