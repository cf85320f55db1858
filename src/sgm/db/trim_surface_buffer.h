#pragma once
// The process-wide buffer that holds the trimmed-surface form of one kernel
// face between its making and its copying out.
#include <cstdint>

extern "C" {
// Mode 1 only releases the buffer; modes 0 and 2 convert a kernel face
// (1010) into it, mode 2 by the fit first: 0, 1000025, or 21011004.
int32_t SgmTrimSfBufferMake(int32_t mode, const int32_t* blob);
// Bytes of the held blob, 0 when empty.
int32_t SgmTrimSfBufferSize();
// Status 0 when the held blob fitted into capacity bytes and was copied,
// else 1; the buffer is empty afterwards in both cases.
void SgmTrimSfBufferCopy(int32_t capacity, int32_t* destination, int32_t* status);
// 1 when the last make was in mode 2, else 0.
int32_t SgmTrimSfBufferFitMode();
}

// Releases the held blob and resets the state words; the fit-mode flag
// stays.
void SgmTrimSfBufferReset();
// Completes a face's converted form and holds a copy of it: the face's area
// in word 26, the closure words 22 and 23 from the result itself. 0, or
// 1000025 when no block could be had (the buffer stays empty).
int32_t SgmTrimSfBufferPublish(const int32_t* face, int32_t* result);
