#pragma once
// The hooks every kernel call of the system reports through.
#include <cstdint>

// Receives the failure code of every kernel-interface call; gives it back.
extern "C" int32_t EdsPsCheckStatus(int32_t ifail);
// Called with the code of a failed PK_ call: asks the kernel for its last
// error, drops the details and gives the code back.
extern "C" int32_t SgmPkErrorAskLast(int32_t code);

// Sets a kernel-interface parameter to an integer value (real value 0.0);
// the failure code goes to EdsPsCheckStatus.
void edsPsSetInterfaceParameter(int param, int value);
