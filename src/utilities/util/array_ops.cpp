/*
 * Works on plain arrays in caller-owned memory, mostly through thin exported wrappers over three
 * templates that fill, filter in place and compare. Counts are signed, and a zero or negative one
 * makes the loops and block copies do nothing. Positions passed in or handed back start at 1, so
 * the code shifts them by one when indexing.
 */
#include "utilities/util/array_ops.h"

#include <cmath>
#include <cstring>

namespace {

template <class T>
void fill(T* array, T value, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        array[i] = value;
}

template <class Keep>
void keepOnly(int32_t* array, int32_t* n, Keep keep)
{
    // A negative count is left as it is, not set to 0.
    if (*n <= 0)
        return;
    int32_t kept = 0;
    // The write position never passes the read position, so filtering in place is sound. Dropping
    // zeros from {5, 0, 7, 0} leaves {5, 7, 7, 0} with a count of 2; entries past the count are
    // stale.
    for (int32_t i = 0; i < *n; ++i) {
        if (keep(array[i]))
            array[kept++] = array[i];
    }
    *n = kept;
}

template <class T>
int32_t equalWithin(const T* a, const T* b, int32_t n, T tolerance)
{
    for (int32_t i = 0; i < n; ++i) {
        // Two equal infinities also pass, because their difference is NaN and the comparison is
        // then false.
        if (std::fabs(a[i] - b[i]) > tolerance)
            return 0;
    }
    return 1;
}

} // namespace

extern "C" {

void utlgatherwords(const int32_t* from, int32_t* to, const int32_t* n, const int32_t* source,
                    const int32_t* target, const int32_t* mode)
{
    for (int32_t i = 0; i < *n; ++i) {
        // With from {10, 20, 30} and source {3, 1}, mode 1 gives {30, 10}. In modes 2 and 3 a
        // repeated target keeps the last value written. An unknown mode returns before anything is
        // stored.
        switch (*mode) {
        case 1: to[i] = from[source[i] - 1]; break;
        case 2: to[target[i] - 1] = from[i]; break;
        case 3: to[target[i] - 1] = from[source[i] - 1]; break;
        default: return;
        }
    }
}

void utlfillindex(int32_t* array, const int32_t* n)
{
    for (int32_t i = 0; i < *n; ++i)
        array[i] = i + 1;
}

void utlfillindex8(int64_t* array, const int32_t* n)
{
    for (int32_t i = 0; i < *n; ++i)
        array[i] = i + 1;
}

void utlcompresszeros(int32_t* array, int32_t* n)
{
    keepOnly(array, n, [](int32_t v) { return v != 0; });
}

void utlkeeppositive(int32_t* array, int32_t* n)
{
    keepOnly(array, n, [](int32_t v) { return v > 0; });
}

// The first entry is read before the count is looked at, so the array must hold at least one
// element even when n is 0.
void utlmaxint(const int32_t* array, const int32_t* n, int32_t* maximum, int32_t* position)
{
    *maximum = array[0];
    *position = 1;
    for (int32_t i = 1; i < *n; ++i) {
        // The strict comparison keeps the earliest of equal maxima: {4, 9, 9} gives 9 at position
        // 2.
        if (array[i] > *maximum) {
            *maximum = array[i];
            *position = i + 1;
        }
    }
}

void utlfillwords(int32_t* array, int32_t value, int32_t n)
{
    fill(array, value, n);
}

void utlfillreals(float* array, float value, int32_t n)
{
    fill(array, value, n);
}

void utlfilldoubles(double* array, double value, int32_t n)
{
    fill(array, value, n);
}

void MEM_FILL_UNDEF(int32_t* array, int32_t n)
{
    fill(array, UnsetMarker, n);
}

void utlclearwords(void* array, int32_t n)
{
    // The test must come before the cast, which would turn a negative count into a huge size.
    if (n > 0)
        std::memset(array, 0, static_cast<size_t>(n) * 4);
}

void utlcleardwords(void* array, int32_t n)
{
    if (n > 0)
        std::memset(array, 0, static_cast<size_t>(n) * 8);
}

void utlcopywords(const void* source, void* target, int32_t n)
{
    if (n > 0)
        std::memmove(target, source, static_cast<size_t>(n) * 4);
}

void utlcopydwords(const void* source, void* target, int32_t n)
{
    if (n > 0)
        std::memmove(target, source, static_cast<size_t>(n) * 8);
}

void utlswapreals(float* a, float* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        const float t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

int32_t MATH_ARRAYS_EQUAL_TOL(const float* a, const float* b, const int32_t* n, const float* tolerance)
{
    return equalWithin(a, b, *n, *tolerance);
}

int32_t MATH_ARRAYS_EQUAL_TOL_DBL(const double* a, const double* b, const int32_t* n,
                                  const double* tolerance)
{
    return equalWithin(a, b, *n, *tolerance);
}

void utlcodeclassify(const int32_t* codes, const int32_t* n, int32_t* first, int32_t* second)
{
    static constexpr int32_t kFirstCodes[] = {1, 12101, 12109, 12110, 12116, 12118, 12125};
    *first = 0;
    *second = 0;
    // The two flags are independent: codes {10, 12109} set both, and an empty list leaves both 0.
    for (int32_t i = 0; i < *n; ++i) {
        for (int32_t code : kFirstCodes) {
            if (codes[i] == code)
                *first = 1;
        }
        if (codes[i] == 10)
            *second = 1;
    }
}

} // extern "C"
