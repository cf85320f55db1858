#pragma once
// Commit, checkpoint and undo of the open database: the engine's rows and
// the record store move together to the next commit, or back to the last.
#include <cstdint>

int32_t DbCommit();
int32_t DbCheckpoint();
// 13000084 when the engine could not roll back: reported, and the
// serious-error flag stays raised.
int32_t DbUndoLastOperation();
inline constexpr int32_t kRollbackFailed = 13000084;
// 13000082 on the first call in the process, 13000081 after.
int32_t DbNextErrorCode();

// Sends the three lines that announce the undo of a failed operation.
void dbSeriousErrorLines();

// Transaction state, for the session's open and for tests.
struct DbTransactionState {
    int32_t transactionOpen = 1;
    int32_t nestedCommit = 0;
    int32_t errorCodeCalled = 0;
};
DbTransactionState& dbTransactionState();
