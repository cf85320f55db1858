#pragma once
#include "sm/sm_types.h"

// The code emitter: one process-wide code buffer that every compile fills,
// forward-jump chains threaded through their own operands, and constant
// folding over the last constant pushes. Once the compile has counted an
// error every emit, patch and chain routine does nothing.

extern "C" {

// The buffer, emptied, of size bytes (a new one when the capacity differs);
// null after reporting 7000029.
uint8_t* smprsinitcode(int32_t size);
// Room for n more bytes: 1, or 0 after a report.
int32_t smprsgrowcode(int32_t n);
void smprsfreecode(void);

void smprsemitop(int32_t op);
void smprsemitopbyte(int32_t op, int32_t value);
void smprsemitopshort(int32_t op, int32_t value);
void smprsemitopshort2(int32_t op, int32_t value);
void smprsemitoplong(int32_t op, int32_t value);
void smprsemitoplong2(int32_t op, int32_t value);
// Exactly length bytes of text: pushed values pass their zero byte too.
void smprsemitstring(int32_t op, int32_t length, const char* text);
void smprsemitlongstring(int32_t op, int32_t length, const char* text);
void smprsemitraw(int32_t op, int32_t n, const void* bytes);
// The recording forms: constant pushes remembered for folding.
void smprsrecop(int32_t op);
void smprsrecopbyte(int32_t op, int32_t value);
void smprsrecstring(int32_t op, int32_t length, const char* text);
void smprsreclongstring(int32_t op, int32_t length, const char* text);
void smprsemitbytes(int32_t op, int32_t n, const void* bytes);

int32_t smprscodeoffset(void);
// Drops the code from offset on.
void smprssetoffset(int32_t offset);
// The opcode at offset and its first operand byte.
int32_t smprsreadop(int32_t offset, const uint8_t** operand);

// value -1 stands for the current code offset.
void smprspatchlong(int32_t offset, int32_t value);
void smprsappendchain(int32_t* head, int32_t value);
void smprspatchchain(int32_t head, int32_t value);

// Folds the operator over the constants last pushed (or emits nothing after
// 7000009 or 7000033).
void smprsconstopt(int32_t op);

// The newest recorded constant: 1 integer, 2 real, 3 logical, 4 string, 0 none.
int32_t smprsconstget(void);
int32_t smprsconstint(void);
int32_t smprsconstlog(void);
float smprsconstreal(void);
// Its text (behind the length word); "" for another kind.
const char* smprsconststring(void);
// Removes it from the ring and the code.
void smprsconstdrop(void);
}
