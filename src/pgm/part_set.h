#pragma once
// The kernel's rollback mark, replaced at every commit and gone back to at
// an undo, and the set of kernel parts of the open database: parts loaded
// in an operation stay pending until it is committed.
#include <cstdint>

int32_t EdsPsMarkCommit();
int32_t EdsPsMarkUndo();
int32_t EdsPsMarkExists();

int32_t EdsPsPartListAdd(int32_t part);
int32_t EdsPsPartListApply();
void EdsPsPartListDiscard();
void EdsPsPartListClear();
// Ascending tag order; 1 and the part, or 0 at the end.
int32_t EdsPsPartSetFirst(int32_t* part);
int32_t EdsPsPartSetNext(int32_t* part);
// 1 and the newest pending, else the largest loaded, part of that name; 0
// and part 0 when none; a status below 0 when a part's name cannot be had.
int32_t EdsPsFindLoadedPart(const char* name, int32_t* part);

// The name of a kernel part: its transmit-file or part-information name,
// else the marker model's name; -1 for a tag below 1.
int32_t SgmDbGetCadPartName(int32_t part, char name[512]);

// For tests: the pending parts in loading order.
int32_t edsPsPendingCount();
