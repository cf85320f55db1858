#pragma once
// The two questions a geometry writer settles before it stores an entity:
// may a stored entity carrying the wanted label be replaced, and may a new
// entity be made where a stored one coincides with it. The for-all answers
// live in the caller's flags for one batch of writes.
#include <cstdint>

inline constexpr int32_t kSgmReplaceLabelled = 1000035;
inline constexpr int32_t kSgmRefuseLabelled = 1000064;
inline constexpr int32_t kSgmBadKind = 1000054;
inline constexpr int32_t kSgmDuplicateDeclined = 1000040;

// Kinds 1 point, 2 curve, 3 surface, 4 solid, 174 plane, 175 vector.
int32_t SgmDbEntityExistsOk(int32_t kind, int32_t label, int32_t* createAll, int32_t* refuseAll);
// 1 create the new entity, 0 do not. Kinds as above and -1 to -4 for the
// cubic forms and host-made points.
int32_t SgmDbDuplicateGeometry(int32_t kind, int32_t label, int32_t* createAll, int32_t* skipAll);
