#pragma once
// The group that new nodes or elements join, resolved once per creation
// call; the last group validated by lookup is remembered for the process,
// and the active group found last while the database's rows are unchanged.
#include <cstdint>

enum class DbCreationKind { Nodes, Elements };

// groupId 0: the active group of the current viewport; a positive id: that
// group, which must exist (13000008); a negative id: group 0, no lookup.
// Statuses: 0, 13000007 (reported and flagged), 13000008, 13000014.
int32_t dbCreationGroup(DbCreationKind kind, int32_t groupId, int32_t* group);
