// The Monte Carlo averages of a unimat over Gaussian fibre orientations:
// samples drawn uniformly within three spreads of the mean, weighted by the
// Gaussian density, their rotated terms summed and divided by the weight
// sum at the end.
#include "materials/sfc/short_fibre.h"

#include "materials/util/elastic_constants.h"
#include "materials/util/material_matrix.h"
#include "materials/util/record_words.h"
#include "materials/util/stiffness_terms.h"
#include "utilities/app/interrupt_poll.h"
#include "sgm/eval/coord_frames.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/message/message_text.h"
#include "utilities/util/matrix_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kRadian = 0.017453292f;
constexpr float kZero = 0.0f;
// Named so that they have an address, which the by-reference routines take for their counts.
constexpr int32_t kOne = 1, kTwo = 2, kThree = 3, kSteps = 100;
constexpr int32_t kLabel = 80;

using matrec::at;
using matrec::el;

template <size_t N>
void zero(float (&v)[N])
{
    std::fill(v, v + N, 0.0f);
}

// N comes from the sum, so v must hold at least that many values.
template <size_t N>
void addScaled(float (&sum)[N], const float* v, float w)
{
    for (size_t i = 0; i < N; ++i)
        sum[i] += w * v[i];
}

template <size_t N>
void divide(float (&sum)[N], float w)
{
    for (float& v : sum)
        v /= w;
}

// The stiffness sum and the present groups' sums divided by the weight
// sum; false when that is not positive.
template <typename State, size_t N>
bool divideSums(State* s, float (&stiffness)[N], float w)
{
    // Written as a negation so that a NaN fails too. A sample count of 0 also ends here with a
    // weight sum of 0, and so does a negative spread in the one-angle averages, where it makes the
    // weights negative.
    if (!(w > 0.0f))
        return false;
    divide(stiffness, w);
    // The sums of an absent group are skipped, as its words of the result were already set to 0 by
    // the setup.
    if (s->thermal)
        divide(s->sumThermal, w);
    if (s->moisture)
        divide(s->sumMoisture, w);
    if (s->conductivity)
        divide(s->sumK, w);
    return true;
}

// A group is present when one of its words is not 0; an absent group's
// words of the result are 0.
bool takeGroup(const float* unimat, float* result, int32_t first, int32_t count)
{
    // With tolerance 0, one word of a magnitude above 0 is enough to make the group present.
    const float tolerance = 0.0f;
    if (MAT_ALL_WITHIN(matrec::from(unimat, first), &count, &tolerance) == 0)
        return true;
    matrec::clear(result, first, first + count - 1);
    return false;
}

// These words are taken over without averaging. The setups call this after setUnset, which would
// wipe them.
void copyCommonWords(const float* unimat, float* result)
{
    for (int32_t w : {1, 16, 23, 30})
        at(result, w) = at(unimat, w);
}

// The sample loop's frame: progress shown, the poll asked before each
// sample. false when the poll asked to stop.
template <typename Sample>
bool sampleLoop(int32_t n, Sample sample)
{
    char label[kLabel + 1] = {};
    msggetcstring(kMsgAveragingProgress, label);
    MAT_PROGRESS_START(label, &kSteps);
    for (int32_t i = 1; i <= n; ++i) {
        // A stop falls between two samples, and the progress display is closed on this way out as
        // well.
        if (APP_CHECK_CONTINUE() == 0) {
            MAT_PROGRESS_END();
            return false;
        }
        // With n 4 the samples report 0.25, 0.5, 0.75 and 1, each before its own work is done.
        const float done = static_cast<float>(i) / static_cast<float>(n);
        MAT_PROGRESS_UPDATE(&done);
        sample();
    }
    MAT_PROGRESS_END();
    return true;
}

// One-angle sampling shared by the 1D and planar averages: calls
// add(w, angle in degrees) for each sample. false on an interrupt or a
// spread of 0.
template <typename Add>
bool sampleOneAngle(float thetaAv, float sigTheta, int32_t n, float* weights, Add add)
{
    // A spread of 0 gives no density.
    if (sigTheta == 0.0f)
        return false;
    // The density is c1 * exp(c2 * t * t), where 2.5066283 is the square root of 2 pi. Since c1
    // scales all weights alike, it cancels in the division by the weight sum.
    const float c1 = 1.0f / (sigTheta * 2.5066283f), c2 = -0.5f / (sigTheta * sigTheta);
    // With -1 MAT_RANDOM_UNIFORM starts from its fixed seed, so equal inputs give equal averages.
    // Any other negative seed would start from the clock.
    int32_t seed = -1;
    *weights = 0.0f;
    return sampleLoop(n, [&] {
        float u = 0.0f;
        MAT_RANDOM_UNIFORM(&seed, &kOne, &u);
        // Maps u from 0..1 to a deviation of -3 to 3 spreads. For a spread of 10 and u 0.75, t is
        // 15, the exponent -0.005 * 225 = -1.125 and the weight about 0.013. The draw is uniform,
        // so the Gaussian shape comes from the weight alone.
        const float t = 3.0f * sigTheta * (2.0f * u - 1.0f);
        const float w = c1 * std::exp(c2 * t * t);
        *weights += w;
        add(w, thetaAv + t);
    });
}

} // namespace

extern "C" {

// Has to run before the first MAT_SFC_ACCUMULATE of an average. The state keeps the unimat's
// unrotated terms beside the running sums, so each sample rotates the original terms and not those
// of the sample before.
void MAT_SFC_SETUP(const float* unimat, float* result, SfcState* s)
{
    // Comes first, because the steps below put zeros and copied words into the result that this
    // would wipe.
    matrec::setUnset(result, 1, kMatRecordWords);
    MAT_UNPACK_SYM6(s->c, matrec::from(unimat, 54));
    zero(s->sumC);
    s->thermal = takeGroup(unimat, result, 24, 6);
    // Copied for an absent group too, because MAT_SFC_ACCUMULATE passes alpha, beta and k to the
    // rotation whether or not their groups are present.
    std::copy_n(matrec::from(unimat, 24), 6, s->alpha);
    zero(s->sumThermal);
    s->moisture = takeGroup(unimat, result, 42, 6);
    std::copy_n(matrec::from(unimat, 42), 6, s->beta);
    zero(s->sumMoisture);
    s->conductivity = takeGroup(unimat, result, 17, 6);
    MAT_UNPACK_SYM3(s->k, matrec::from(unimat, 17));
    zero(s->sumK);
    copyCommonWords(unimat, result);
}

void MAT_SFC_ACCUMULATE(const float* w, const float* a, SfcState* s)
{
    matterms::Rotated r;
    // The rotated thermal and moisture terms are expansion stresses, not coefficients, which is
    // why MAT_SFC_FINISH multiplies their averages by the compliance.
    matterms::rotate(s->c, s->alpha, s->beta, s->k, a, &r);
    addScaled(s->sumC, r.c, *w);
    if (s->thermal)
        addScaled(s->sumThermal, r.thermal, *w);
    if (s->moisture)
        addScaled(s->sumMoisture, r.moisture, *w);
    if (s->conductivity)
        addScaled(s->sumK, r.k, *w);
}

// Divides the sums in place, so it may run only once per setup: a second call would divide them
// again. On a return of 1 the result still holds just what was there before the call. The unnamed
// parameter is not used.
int32_t MAT_SFC_FINISH(const float* w, SfcState* s, const float*, float* result, const int32_t* anyGroup1,
                       const int32_t* anyFieldStiffness)
{
    if (!divideSums(s, s->sumC, *w))
        return 1;
    std::copy_n(s->sumC, 21, &at(result, 54));
    float compliance[36];
    const matterms::Derived d = matterms::fromStiffness(result, true, compliance);
    // Without a compliance the expansion words of a present group are not written here. The
    // conductivity needs none and is stored either way.
    if (d.compliance) {
        if (s->thermal)
            matterms::apply6(compliance, s->sumThermal, &at(result, 24));
        if (s->moisture)
            matterms::apply6(compliance, s->sumMoisture, &at(result, 42));
    }
    if (s->conductivity)
        std::copy_n(s->sumK, 6, &at(result, 17));
    matterms::reportUnusable(result, *anyGroup1, d.valid, *anyFieldStiffness);
    return 0;
}

// The planar counterpart of MAT_SFC_SETUP: a 3 by 3 in-plane stiffness from word 75 on and three
// expansion terms per group, while the conductivity stays three-dimensional.
void MAT_SFC_SETUP_PLANAR(const float* unimat, float* result, SfcPlanarState* s)
{
    matrec::setUnset(result, 1, kMatRecordWords);
    MAT_UNPACK_SYM3(s->q, matrec::from(unimat, 75));
    zero(s->sumQ);
    // The word at first + 2 is out of plane and left aside, so a unimat in which only word 26 is
    // not 0 counts as having no thermal group. An absent group gets zeros in all four words; in a
    // present one first + 2 stays unset, as MAT_SFC_FINISH_PLANAR does not write it either.
    const auto inPlane = [&](int32_t first, float* v, float* sum) {
        v[0] = at(unimat, first);
        v[1] = at(unimat, first + 1);
        v[2] = at(unimat, first + 3);
        std::fill(sum, sum + 3, 0.0f);
        if (v[0] != 0.0f || v[1] != 0.0f || v[2] != 0.0f)
            return true;
        matrec::clear(result, first, first + 3);
        return false;
    };
    s->thermal = inPlane(24, s->alpha, s->sumThermal);
    s->moisture = inPlane(42, s->beta, s->sumMoisture);
    s->conductivity = takeGroup(unimat, result, 17, 6);
    MAT_UNPACK_SYM3(s->k, matrec::from(unimat, 17));
    zero(s->sumK);
    copyCommonWords(unimat, result);
}

void MAT_SFC_ACCUMULATE_PLANAR(const float* w, const float* angle, SfcPlanarState* s)
{
    float t2[9], m[9], qr[9], packed[6];
    MAT_ROT_TERMS_2D(angle, t2);
    // The half-finished product m is kept because it turns a strain in the unimat's axes into a
    // stress in the result's axes. Applied to alpha and beta below, it gives their rotated
    // expansion stresses without another rotation.
    MATH_MAT_MUL_F(t2, s->q, m, &kThree, &kThree, &kThree);
    // Computes one triangle and mirrors it, so qr is exactly symmetric and six packed values hold
    // all of it.
    MAT_SYM_TRIPLE_PRODUCT(m, t2, qr, &kThree, &kThree);
    MAT_CLEAN_PACK_SYM3(qr, packed);
    addScaled(s->sumQ, packed, *w);
    float v[3];
    if (s->thermal) {
        utlmatmult(m, s->alpha, v, &kThree, &kThree, &kOne);
        addScaled(s->sumThermal, v, *w);
    }
    if (s->moisture) {
        utlmatmult(m, s->beta, v, &kThree, &kThree, &kOne);
        addScaled(s->sumMoisture, v, *w);
    }
    if (s->conductivity) {
        const float c = std::cos(*angle * kRadian), sn = std::sin(*angle * kRadian);
        // Read by columns, this is the rotation about axis 3 that MAT_SFC_AVERAGE_1D builds. The
        // angle arrives in degrees.
        const float a[9] = {c, sn, 0.0f, -sn, c, 0.0f, 0.0f, 0.0f, 1.0f};
        float kr[9];
        MAT_SYM_CONGRUENCE(s->k, a, kr, &kThree);
        // Overwrites packed, so the stiffness must already have been added to sumQ.
        MAT_CLEAN_PACK_SYM3(kr, packed);
        addScaled(s->sumK, packed, *w);
    }
}

int32_t MAT_SFC_FINISH_PLANAR(const float* w, SfcPlanarState* s, const float*, float* result,
                              const int32_t* anyGroup1, const int32_t* anyFieldStiffness)
{
    if (!divideSums(s, s->sumQ, *w))
        return 1;
    std::copy_n(s->sumQ, 6, &at(result, 75));
    // The inversion below replaces q by its inverse, the compliance that put applies to the
    // averaged stresses. The copy keeps the stiffness for the coupling check.
    float q[9], copy[9];
    MAT_UNPACK_SYM3(q, s->sumQ);
    std::copy_n(q, 9, copy);
    int32_t flag = 0;
    MAT_Q_TO_ENG_2D(q, &at(result, 2), &flag);
    bool valid = flag == 0;
    if (valid) {
        // Tried only when the engineering constants could be derived. If either step sets the
        // flag, the expansion words of a present group are not written.
        MATRIX_INVERT(q, &kThree, &kZero, &flag);
        valid = flag == 0;
    }
    if (valid) {
        // Words 24, 25, 27 (and 42, 43, 45): in-plane 11, 22, 12.
        const auto put = [&](const float* sum, int32_t first) {
            float v[3];
            utlmatmult(q, sum, v, &kThree, &kThree, &kOne);
            at(result, first) = v[0];
            at(result, first + 1) = v[1];
            at(result, first + 3) = v[2];
        };
        if (s->thermal)
            put(s->sumThermal, 24);
        if (s->moisture)
            put(s->sumMoisture, 42);
        // A failure here only clears valid for the report; the expansion words written above
        // remain.
        MAT_CHECK_COUPLING_BOUNDS(copy, &kThree, &flag);
        valid = flag == 0;
    }
    if (s->conductivity)
        std::copy_n(s->sumK, 6, &at(result, 17));
    matterms::reportUnusable(result, *anyGroup1, valid, *anyFieldStiffness);
    return 0;
}

int32_t MAT_SFC_AVERAGE_1D(const float* thetaAv, const float* sigTheta, const int32_t* n, const float* unimat,
                           const int32_t* anyGroup1, const int32_t* modelsOK, const int32_t* anyFieldStiffness,
                           float* result)
{
    SfcState s;
    MAT_SFC_SETUP(unimat, result, &s);
    // Word 37 is 1 for both one-angle averages and 2 for the two-angle one.
    at(result, 37) = 1.0f;
    // Still a success, but the result then has only what the setup wrote and word 37.
    if (*modelsOK == 0)
        return 0;
    // Row and column 3 stay those of the identity.
    float a[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};
    float weights = 0.0f;
    if (!sampleOneAngle(*thetaAv, *sigTheta, *n, &weights, [&](float w, float angle) {
            const float c = std::cos(angle * kRadian), sn = std::sin(angle * kRadian);
            // Each sample rewrites just these four terms, so one matrix serves the whole loop.
            el(a, 3, 1, 1) = el(a, 3, 2, 2) = c;
            el(a, 3, 2, 1) = sn;
            el(a, 3, 1, 2) = -sn;
            MAT_SFC_ACCUMULATE(&w, a, &s);
        }))
        return 1;
    return MAT_SFC_FINISH(&weights, &s, unimat, result, anyGroup1, anyFieldStiffness);
}

// For equal inputs this draws the same angles and weights as MAT_SFC_AVERAGE_1D, since both sample
// through sampleOneAngle with its fixed seed. Only the terms summed differ.
int32_t MAT_SFC_AVERAGE_PLANAR(const float* thetaAv, const float* sigTheta, const int32_t* n, const float* unimat,
                               const int32_t* anyGroup1, const int32_t* modelsOK,
                               const int32_t* anyFieldStiffness, float* result)
{
    SfcPlanarState s;
    MAT_SFC_SETUP_PLANAR(unimat, result, &s);
    at(result, 37) = 1.0f;
    if (*modelsOK == 0)
        return 0;
    float weights = 0.0f;
    if (!sampleOneAngle(*thetaAv, *sigTheta, *n, &weights,
                        [&](float w, float angle) { MAT_SFC_ACCUMULATE_PLANAR(&w, &angle, &s); }))
        return 1;
    return MAT_SFC_FINISH_PLANAR(&weights, &s, unimat, result, anyGroup1, anyFieldStiffness);
}

int32_t MAT_SFC_AVERAGE_2D(const float* thetaAv, const float* phiAv, const float* sigTheta, const float* sigPhi,
                           const float* rho, const int32_t* n, const float* unimat, const int32_t* anyGroup1,
                           const int32_t* modelsOK, const int32_t* anyFieldStiffness, float* result)
{
    SfcState s;
    MAT_SFC_SETUP(unimat, result, &s);
    at(result, 37) = 2.0f;
    if (*modelsOK == 0)
        return 0;
    const float st = *sigTheta, sp = *sigPhi, r = *rho;
    // A spread of 0 gives no density, a correlation of magnitude 1 no
    // distribution.
    if (st == 0.0f || sp == 0.0f || !(std::fabs(r) < 1.0f))
        return 1;
    // With norm as 2 pi times both spreads times the root of g, the weight below is the density of
    // two correlated Gaussian angles. The check above keeps g positive for the root and the
    // divisions.
    const float g = 1.0f - r * r;
    const float norm = sp * st * 6.2831855f * std::sqrt(g);
    float a0[9];
    // The mean direction is the same for all samples, so its rotation is built once, outside the
    // loop.
    MAT_SFC_MEAN_ROTATION(thetaAv, phiAv, a0);
    int32_t seed = -1;
    float weights = 0.0f;
    if (!sampleLoop(*n, [&] {
            float u[2];
            MAT_RANDOM_UNIFORM(&seed, &kTwo, u);
            // t1 and t2 are deviations in degrees, for the rotation; x1 and x2 are the same in
            // spreads, from -3 to 3, for the density.
            const float t1 = 3.0f * st * (2.0f * u[0] - 1.0f), x1 = t1 / st;
            const float t2 = 3.0f * sp * (2.0f * u[1] - 1.0f), x2 = t2 / sp;
            // With r 0.5, g is 0.75. Deviations x1 = x2 = 1 give the exponent -1 / 1.5 and a
            // factor of about 0.51, while x1 = 1 with x2 = -1 gives -3 / 1.5 and about 0.14: a
            // positive correlation favours deviations of the same sign.
            const float w = std::exp(-(x2 * x2 + x1 * x1 - 2.0f * r * x1 * x2) / (2.0f * g)) / norm;
            weights += w;
            float sample[9], a[9];
            MAT_SFC_SAMPLE_ROTATION(&t1, &t2, sample);
            // The order matters: the sample's rotation acts first and the mean rotation after it,
            // so the deviations are taken about the mean direction.
            utlmatmult(a0, sample, a, &kThree, &kThree, &kThree);
            MAT_SFC_ACCUMULATE(&w, a, &s);
        }))
        return 1;
    return MAT_SFC_FINISH(&weights, &s, unimat, result, anyGroup1, anyFieldStiffness);
}

} // extern "C"
