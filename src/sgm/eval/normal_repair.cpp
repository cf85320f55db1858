/*
 * Replaces the normal of a surface result when Pu x Pv has become too short to give a direction.
 * The choice depends on which first derivative vanishes and on whether the point lies on the edge
 * that explains it: there Puv stands in for the vanished derivative, elsewhere the change of the
 * normal over a small inward step may serve. Both public repair functions run the same routine and
 * differ in the form and the Pv limit they pass. The derivatives must be complete beforehand,
 * since only N and the status are changed.
 */
#include "sgm/eval/normal_repair.h"

#include <cmath>

#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/vector_routines.h"

namespace {

// pvLimit >= 0: also entered when |Pv|^2 is at most pvLimit, and Pv counts as
// vanishing below it.
void repair(SgmNormalRepairForm form, double* result, double a, double b, float tolerance, double pvLimit,
            int32_t* status)
{
    const bool formA = form == SgmNormalRepairForm::A;
    const double T = tolerance;
    const double t = static_cast<float>(T * 0.01);
    double* N = result + kSrfN;
    const double* Pu = result + kSrfPu;
    const double* Pv = result + kSrfPv;
    const double* Puv = result + kSrfPuv;
    // Tolerances here apply to squared lengths.
    const double n2 = sgmDot(N, N);
    const double pv2 = sgmDot(Pv, Pv);
    const bool pvLimited = pvLimit >= 0;
    if ((formA ? n2 > T : n2 >= T) && !(pvLimited && pv2 <= pvLimit)) {
        return;
    }
    auto giveUp = [&] {
        N[0] = N[1] = N[2] = 0;
        *status = 2;
    };
    double n[3];
    bool general = false;
    const double pu2 = sgmDot(Pu, Pu);
    if (pu2 < t) {
        // Near b = 0, Pu is about b Puv, so the normal tends to Puv x Pv. Near b = 1, Pu is about
        // -(1 - b) Puv, which swaps the factors.
        if (b <= 1e-6) {
            sgmCross(Puv, Pv, n);
        } else if (1 - b <= 1e-6) {
            sgmCross(Pv, Puv, n);
        } else if (formA) {
            general = true;
        } else {
            giveUp();
            return;
        }
    } else if (pvLimited ? pv2 < pvLimit : formA ? pv2 < t : pv2 <= t) {
        // The same limits with Pv vanishing along an edge of constant a.
        if (a <= 1e-6) {
            sgmCross(Pu, Puv, n);
        } else if (1 - a <= 1e-6) {
            sgmCross(Puv, Pu, n);
        } else if (formA) {
            general = true;
        } else {
            giveUp();
            return;
        }
    } else {
        general = true;
    }
    if (general) {
        // First-order change of Pu x Pv over a step of 0.01 towards the middle.
        sgmNormalChange(result, a < 0.5 ? 0.01 : -0.01, b < 0.5 ? 0.01 : -0.01, n);
    }
    const double len2 = sgmDot(n, n);
    if (formA ? len2 > T : len2 != 0) {
        // The replacement carries direction only: its length is set to 1e-4.
        const double s = 1e-4 / std::sqrt(len2);
        for (int x = 0; x < 3; ++x) {
            N[x] = n[x] * s;
        }
    } else {
        for (int x = 0; x < 3; ++x) {
            N[x] = n[x];
        }
        *status = 2;
    }
}

} // namespace

// Product rule: c1 + c2 is the b derivative of Pu x Pv, and c3 + c4 its a derivative.
void sgmNormalChange(const double* result, double sa, double sb, double* n)
{
    const double* Pu = result + kSrfPu;
    const double* Pv = result + kSrfPv;
    double c1[3], c2[3], c3[3], c4[3];
    sgmCross(result + kSrfPuv, Pv, c1);
    sgmCross(Pu, result + kSrfPvv, c2);
    sgmCross(result + kSrfPuu, Pv, c3);
    sgmCross(Pu, result + kSrfPuv, c4);
    for (int x = 0; x < 3; ++x) {
        n[x] = sb * (c1[x] + c2[x]) + sa * (c3[x] + c4[x]);
    }
}

void sgmRepairNormal(SgmNormalRepairForm form, double* result, double a, double b, float tolerance,
                     int32_t* status)
{
    // A negative limit switches the Pv test off.
    repair(form, result, a, b, tolerance, -1, status);
}

void sgmRepairNormalPvLimit(double* result, double a, double b, float tolerance, double pvLimit, int32_t* status)
{
    repair(SgmNormalRepairForm::A, result, a, b, tolerance, pvLimit, status);
}
