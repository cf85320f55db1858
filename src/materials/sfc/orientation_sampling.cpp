// The sampling pieces of the orientation averages: uniform numbers, the
// rotations of the two-angle variant, the symmetric triple product, and the
// host's progress hooks.
#include "materials/sfc/short_fibre.h"

#include "materials/util/record_words.h"
#include "utilities/time/date_time.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kModulus = 262144;
constexpr float kRadian = 0.017453292f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfRoot2 = 0.70710677f;
constexpr float kZeroTrig = 1e-3f;

using matrec::el;

enum class Progress { Start, Update, End };

// The one body behind the three progress entry points: the host shows no
// progress here.
void progress(Progress, const char*, int32_t, float) {}

bool nearInteger(float u)
{
    return std::fabs(u - std::round(u)) <= 0.0002f;
}

// A zero sine or cosine counts as positive; in single precision the cosine
// of 90 degrees is -4e-8, so anything this close to 0 is 0.
float signedHalfRoot2(float v)
{
    return v >= -kZeroTrig ? kHalfRoot2 : -kHalfRoot2;
}

} // namespace

extern "C" {

void MAT_RANDOM_UNIFORM(int32_t* seed, const int32_t* count, float* values)
{
    if (*seed < 0) {
        if (*seed == -1) {
            *seed = 31415;
        } else {
            float seconds = 0.0f;
            waltim(&seconds);
            *seed = std::clamp(static_cast<int32_t>(seconds * 3.0f), 0, kModulus - 1);
        }
    }
    for (int32_t i = 0; i < *count; ++i) {
        *seed = (8189 * *seed + 55397) % kModulus;
        values[i] = static_cast<float>(*seed) / static_cast<float>(kModulus);
    }
}

void MAT_SYM_TRIPLE_PRODUCT(const float* a, const float* b, float* r, const int32_t* n, const int32_t* m)
{
    for (int32_t j = 1; j <= *n; ++j)
        for (int32_t i = 1; i <= j; ++i) {
            double sum = 0.0;
            for (int32_t k = 1; k <= *m; ++k)
                sum += static_cast<double>(el(a, *n, i, k)) * el(b, *m, k, j);
            el(r, *n, i, j) = static_cast<float>(sum);
            el(r, *n, j, i) = el(r, *n, i, j);
        }
}

int32_t MAT_ALL_WITHIN(const float* values, const int32_t* n, const float* tolerance)
{
    for (int32_t i = 0; i < *n; ++i)
        if (std::fabs(values[i]) > *tolerance)
            return 0;
    return 1;
}

void MAT_SFC_MEAN_ROTATION(const float* theta, const float* phi, float* a)
{
    const float c1 = std::cos(*theta * kRadian), s1 = std::sin(*theta * kRadian);
    const float c2 = std::cos(*phi * kRadian), s2 = std::sin(*phi * kRadian);
    el(a, 3, 1, 1) = c1 * c2;
    el(a, 3, 1, 2) = -s1;
    el(a, 3, 1, 3) = c1 * s2;
    el(a, 3, 2, 1) = s1 * c2;
    el(a, 3, 2, 2) = c1;
    el(a, 3, 2, 3) = s1 * s2;
    el(a, 3, 3, 1) = -s2;
    el(a, 3, 3, 2) = 0.0f;
    el(a, 3, 3, 3) = c2;
}

void MAT_SFC_SAMPLE_ROTATION(const float* x1, const float* x2, float* a)
{
    const float r1 = *x1 * kRadian, r2 = *x2 * kRadian;
    const float c1 = std::cos(r1), s1 = std::sin(r1), c2 = std::cos(r2), s2 = std::sin(r2);
    el(a, 3, 1, 2) = -s1;
    el(a, 3, 2, 2) = c1;
    el(a, 3, 3, 2) = 0.0f;
    if (!(nearInteger(r1 / kPi + 0.5f) && nearInteger(r2 / kPi + 0.5f))) {
        const float f = 1.0f / std::sqrt((c2 * s1) * (c2 * s1) + c1 * c1);
        el(a, 3, 1, 1) = f * c1 * c2;
        el(a, 3, 2, 1) = f * s1 * c2;
        el(a, 3, 3, 1) = f * c1 * s2;
        el(a, 3, 3, 3) = f * c2;
    } else {
        // Both angles at odd multiples of 90 degrees: the normalisation above
        // is 0 / 0.
        el(a, 3, 1, 1) = 0.0f;
        el(a, 3, 2, 1) = signedHalfRoot2(s1);
        el(a, 3, 3, 1) = signedHalfRoot2(s2);
        el(a, 3, 3, 3) = signedHalfRoot2(c2);
    }
    el(a, 3, 1, 3) = -el(a, 3, 3, 1) * c1;
    el(a, 3, 2, 3) = -el(a, 3, 3, 1) * s1;
}

void MAT_PROGRESS_START(const char* label, const int32_t* steps)
{
    progress(Progress::Start, label, *steps, 0.0f);
}

void MAT_PROGRESS_UPDATE(const float* fraction)
{
    progress(Progress::Update, nullptr, 0, *fraction);
}

void MAT_PROGRESS_END()
{
    progress(Progress::End, nullptr, 0, 0.0f);
}

} // extern "C"
