#pragma once
// The summary of one MPC that the pick lists show.
#include <cstdint>

// 13000142 when the MPC or its MPC type does not exist; the outputs filled
// before stay.
int32_t LpaGetMpcByLabelD(int32_t mpc, int32_t* type, int32_t* shortValue, int32_t* intValue, double* realValue,
                          int32_t* sequenceFlag, int32_t* subMpcCount, int32_t* firstSubMpcTerms,
                          int32_t* maxNodesPerTerm, int32_t* maxDofsPerTerm);
// The same with the real value narrowed to float.
int32_t LpaGetMpcByLabel(int32_t mpc, int32_t* type, int32_t* shortValue, int32_t* intValue, float* realValue,
                         int32_t* sequenceFlag, int32_t* subMpcCount, int32_t* firstSubMpcTerms,
                         int32_t* maxNodesPerTerm, int32_t* maxDofsPerTerm);
