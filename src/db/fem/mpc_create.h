#pragma once
// Creation of MPCs as the model import makes them: the MPC record, its
// sub-MPCs numbered from 1, and terms numbered from 1 within their sub-MPC
// with their nodes and their sorted, distinct degree-of-freedom characters.
#include <cstdint>

inline constexpr int32_t kDbMpcMissing = 13000142;
inline constexpr int32_t kDbSubMpcMissing = 13000143;
inline constexpr int32_t kDbMpcTermMaxDofs = 256;

int32_t DbCreateMpcNodal(int32_t mpcId, int32_t typeId, int32_t value, double constant);
int32_t DbCreateSubMpc(int32_t mpcId, int32_t* subId);
// dofs: the low byte of each entry is a character; at most 256 of them.
int32_t DbCreateMpcTerm(int32_t mpcId, int32_t subId, int32_t termWord, int32_t nodeCount, int32_t dofCount,
                        double coefficient, const int32_t* nodeIds, const int32_t* dofs, int32_t* termId);
