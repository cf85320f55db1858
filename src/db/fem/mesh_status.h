/*
 * Names the status numbers that mesh table calls return beside 0 for success; the link build, for
 * one, returns kDbLinkBuildNoMemory when the list of a node cannot be allocated.
 */
#pragma once
#include <cstdint>

// Statuses of the mesh tables.
constexpr int32_t kDbNoElementMemory = 13000007;   // a corner count could not be had
constexpr int32_t kDbElementHasNoNodes = 13000020;
constexpr int32_t kDbElementMissing = 13000021;
constexpr int32_t kDbFaceNumberZero = 13000036;
constexpr int32_t kDbNothingCounted = 13000041;
constexpr int32_t kDbTooManyElements = 13000096;
constexpr int32_t kDbEndOfNodeSlots = 13000117;
constexpr int32_t kDbNotAssociated = 13000119;
constexpr int32_t kDbPhysPropValueMissing = 13000121;
constexpr int32_t kDbLinkBuildNoMemory = 13000210;
constexpr int32_t kDbElementIdsExhausted = 13000217;
constexpr int32_t kDbNodeIdsExhausted = 13000218;
