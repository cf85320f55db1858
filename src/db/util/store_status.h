#pragma once
#include <cstdint>

// Statuses of the record store.
constexpr int32_t kDbNotFound = 13000213;      // not found, empty, or end of an index
constexpr int32_t kDbDuplicateKey = 13000004;
constexpr int32_t kDbBadSegment = 13000215;
constexpr int32_t kDbNoMemory = 13000211;      // no memory for store structures, root page unreadable
constexpr int32_t kDbRootRowMissing = 13000212;
constexpr int32_t kDbCorruptHeap = 13000002;   // corrupt heap header or node
constexpr int32_t kDbDamaged = 13000276;       // a page does not hold what the store recorded for it
// The engine commit failed, with a negative or a non-negative SQL code.
constexpr int32_t kDbCommitFailedNegative = 13000080;
constexpr int32_t kDbCommitFailed = 13000083;
