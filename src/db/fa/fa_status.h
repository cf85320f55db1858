#pragma once
// Status codes shared by the field and material modules, and the not-found
// marker of blocks for which no row is neither an error nor a warning.
#include <cstdint>

inline constexpr int32_t kDbFieldNotFound = 13000127;
inline constexpr int32_t kDbMaterialNotFound = 13000120;
inline constexpr int32_t kDbCursorNotOpen = 13000085;
inline constexpr int32_t kDbNoMoreRows = 13000117;
inline constexpr int32_t kDbNoMemory = 13000210;
inline constexpr int32_t kDbMoreThanRoom = 13000093;
inline constexpr int32_t kDbNothingRead = 13000086;
inline constexpr int32_t kDbLayerNotFound = 13000026;
inline constexpr int32_t kDbNoPropValues = 13000168;
inline constexpr int32_t kDbModelNotFound = 13000164;
inline constexpr int32_t kDbStoreNotFound = 13000213;

// As a block's notFound: SQL 100 gives this status with no report; the
// caller goes on as after success.
inline constexpr int32_t kDbNoRowGoesOn = 1;
