#pragma once
#include <cstdint>

// A growable list of int32 values with a read cursor; a zero-filled value is
// an empty list. The array belongs to application 7; its owner frees it.
struct DbIntList {
    int32_t* items;
    int32_t count;
    int32_t last;      // value returned last by listNextOther
    int32_t cursor;    // next entry to read
    int32_t capacity;  // in entries
};

void listAdd(DbIntList* list, int32_t value);
void listAddUnique(DbIntList* list, int32_t value);
void listInsertSorted(DbIntList* list, int32_t value);
int32_t listNext(DbIntList* list, int32_t* value);
void listRewind(DbIntList* list);
int32_t listPrev(DbIntList* list, int32_t* value);
int32_t listNextOther(DbIntList* list, int32_t* value);

// The two process-wide lists of changed geometry ids (curves, surfaces).
void DbChangedListAdd(int32_t id);
void DbChangedListAdd2(int32_t id);
void DbChangedListsReset();
const DbIntList* DbChangedList(int32_t which);  // 1 or 2; null otherwise
