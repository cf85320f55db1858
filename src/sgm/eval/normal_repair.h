#pragma once
// The limiting normal that replaces a vanishing Pu x Pv, from the first and
// second derivatives of the result (all written), at the unit parameters
// (a, b) of the evaluation and the tolerance T the evaluator was given.
// Form A steps inward wherever no edge explains the degeneracy; form B gives
// up there (N = 0, status 2).
#include <cstdint>

enum class SgmNormalRepairForm { A, B };

// Changes N of result in place when it needs repair; sets *status to 2 when
// the repaired normal is still degenerate, leaves it otherwise.
void sgmRepairNormal(SgmNormalRepairForm form, double* result, double a, double b, float tolerance,
                     int32_t* status);
// Form A, entered also when |Pv|^2 is at most pvLimit, with Pv counting as
// vanishing below pvLimit (in place of 0.01 T).
void sgmRepairNormalPvLimit(double* result, double a, double b, float tolerance, double pvLimit, int32_t* status);
// The first-order change of Pu x Pv over steps sa in a and sb in b.
void sgmNormalChange(const double* result, double sa, double sb, double* n);
