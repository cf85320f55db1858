#pragma once
// The kernel's deltas kept in memory: a slot table of deltas, each a chain
// of 1024-byte blocks, reached through the six delta callbacks.
#include <cstdint>

extern "C" {
int EdsPsDeltaOpenWrite(int pmark, int* delta);
int EdsPsDeltaOpenRead(int delta);
int EdsPsDeltaClose(int delta);
int EdsPsDeltaWrite(int delta, unsigned n, const char* bytes);
int EdsPsDeltaRead(int delta, unsigned n, char* bytes);
int EdsPsDeltaDelete(int delta);

// Registers the callbacks with the kernel and makes the slot table.
void EdsPsRegisterDeltas();
// 1: makes the table (1 when made now, 0 when it was made); 2: frees every
// delta and the table and forgets the rollback mark (1 when there was a
// table); any other mode 0.
int EdsPsDeltaBlockStoreInit(int mode);
}

// The rollback mark, kept beside the table and forgotten with it.
int32_t& edsPsRollbackMark();
// For tests: the number of slots (0 without a table) and a delta's blocks.
int edsPsDeltaSlots();
int edsPsDeltaBlocks(int delta);

enum : int {
    kDeltaBadNumber = 565,   // bad number, empty slot or wrong state
    kDeltaNoMemory = 901,
    kDeltaReadPastEnd = 1082,
};
