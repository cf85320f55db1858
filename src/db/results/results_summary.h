#pragma once
// The results summary (which load step and result type pairs hold results)
// and the bulk results data written from pending in-memory buffers.
#include <cstdint>

inline constexpr int32_t kDbNoSuchResultType = 13000060;
inline constexpr int32_t kDbNoSuchLoadStep = 13000053;
inline constexpr int32_t kResultsBulkEntries = 16384;
inline constexpr int32_t kResultsBulkApplication = 7;  // memory application of the buffers

// One pending (load step, result type) pair; allocated with MemAlloc in
// application 7 and linked through next.
struct ResultsBulkBuffer {
  int32_t loadStepId;
  int32_t resultTypeId;
  int32_t resultClass;  // written as 16 bits
  int32_t count;        // at most 16384
  int32_t ids[kResultsBulkEntries];
  int16_t layerPositionIds[kResultsBulkEntries];
  int16_t elementPositionIds[kResultsBulkEntries];
  int32_t cids[kResultsBulkEntries];
  int8_t cidTypes[kResultsBulkEntries];
  float values[6 * kResultsBulkEntries];
  int64_t reserved;
  ResultsBulkBuffer* next;
};

// Adds the summary row of the pair once; result type 0 only clears the
// cache of the last pair written (at close and undo).
int32_t DbSumResInfoCreate(int32_t resultTypeId, int32_t loadStepId, int32_t dataType);
// Its summary row and its ResultsDataBulk row.
int32_t DbResultsBulkWrite(const ResultsBulkBuffer* buffer);
// Writes and frees every pending buffer; the first failure stops the walk
// and leaves that buffer and the later ones pending.
int32_t DbResultsBulkWriteAll();
// The head of the pending list, for the results loader that fills it.
ResultsBulkBuffer*& DbResultsBulkPending();
