#pragma once
// The few analysis-model rows the geometry store touches by itself: fields
// that name a deleted entity, and groups that name a class-8 record. Tables
// missing from the open schema hold no such rows.
#include <cstdint>

// Sets entityType and entityId to -1 on every Field row naming (kind, id);
// DbLastSqlCode is 0 when one changed, 100 when none did.
void dbFieldsClearEntity(int32_t kind, int32_t id);
// 13000005 when a Group's current marker (its id) or current result vector
// is id; 0 when none is; an engine failure's result otherwise.
int32_t dbGroupsReferTo(int32_t id);
