#pragma once
// Ids of live native records: the geometry store keeps a 32-bit id in a blob
// word, and a record's address does not fit there.

#include <cstdint>

enum class UgRecordKind : int32_t { Curve = 1, Surface = 2 };

// A new id (never 0) for a record; ids are not reused.
int32_t UgRecordIdAdd(void* record, UgRecordKind kind);
// Forgets the record's id when it has one; called when the record is released.
void UgRecordIdDrop(void* record);
// The record of that kind behind an id, or null.
void* UgRecordFromId(int32_t id, UgRecordKind kind);
