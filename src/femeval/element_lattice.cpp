// Position tables of the full elements: entry i + p j + p^2 k is the node
// number of the lattice point (i, j, k).
#include "femeval/element_lattice.h"

#include "utilities/util/nice_range.h"

namespace {

// In each table i runs fastest. In the 4 x 4 table the point (1, 1) is entry 1 + 4 * 1 = 5, which
// holds node 13.
constexpr int32_t kBar2[] = {1, 2};
constexpr int32_t kBar3[] = {1, 3, 2};
constexpr int32_t kBar4[] = {1, 3, 4, 2};
constexpr int32_t kQuad4[] = {1, 2, 4, 3};
constexpr int32_t kQuad9[] = {1, 5, 2, 8, 9, 6, 4, 7, 3};
constexpr int32_t kQuad16[] = {1, 5, 6, 2, 12, 13, 14, 7, 11, 16, 15, 8, 4, 10, 9, 3};
constexpr int32_t kHex8[] = {1, 2, 4, 3, 5, 6, 8, 7};
constexpr int32_t kHex27[] = {1,  9,  2,  12, 22, 10, 4,  11, 3,  13, 26, 14, 24, 21,
                              25, 16, 27, 15, 5,  17, 6,  20, 23, 18, 8,  19, 7};
constexpr int32_t kHex64[] = {1,  9,  10, 2,  16, 33, 34, 11, 15, 36, 35, 12, 4,  14, 13, 3,
                              17, 37, 38, 18, 44, 45, 46, 39, 43, 48, 47, 40, 20, 42, 41, 19,
                              21, 49, 50, 22, 56, 57, 58, 51, 55, 60, 59, 52, 24, 54, 53, 23,
                              5,  25, 26, 6,  32, 61, 62, 27, 31, 64, 63, 28, 8,  30, 29, 7};

// Null means the lattice is not tabled. The three functions that use this test for null before
// they index with d or p.
const int32_t* table(int32_t d, int32_t p)
{
    if (p < 2 || p > 4) return nullptr;
    static const int32_t* const kTables[3][3] = {
        {kBar2, kBar3, kBar4}, {kQuad4, kQuad9, kQuad16}, {kHex8, kHex27, kHex64}};
    return d >= 1 && d <= 3 ? kTables[d - 1][p - 2] : nullptr;
}

int32_t latticeSize(int32_t d, int32_t p)
{
    int32_t n = 1;
    for (int32_t a = 0; a < d; ++a) n *= p;
    return n;
}

// Abscissae as the tables match them (two significant digits).
constexpr float kAbscissae[3][4] = {{0.0f, 1.0f}, {0.0f, 0.5f, 1.0f}, {0.0f, 0.33f, 0.67f, 1.0f}};

} // namespace

// Indices along directions the lattice does not have must be 0, so a curve accepts only j = k = 0.
// Without that test they would shift the entry and could read past the table.
int32_t FldLatticePosition(int32_t d, int32_t p, int32_t i, int32_t j, int32_t k)
{
    const int32_t* t = table(d, p);
    if (!t || i < 0 || j < 0 || k < 0 || i >= p || (d < 2 ? j > 0 : j >= p) || (d < 3 ? k > 0 : k >= p))
        return 0;
    return t[i + p * j + p * p * k];
}

// Searches the table for the position and splits the entry number into base-p digits. For d = 3, p
// = 3, position 22 is entry 4, giving (1, 1, 0). ijk is left untouched when nothing matches.
bool FldLatticeIndices(int32_t d, int32_t p, int32_t position, int32_t ijk[3])
{
    const int32_t* t = table(d, p);
    if (!t) return false;
    const int32_t n = latticeSize(d, p);
    for (int32_t s = 0; s < n; ++s) {
        if (t[s] != position) continue;
        ijk[0] = s % p;
        ijk[1] = (s / p) % p;
        ijk[2] = s / (p * p);
        if (d < 2) ijk[1] = 0;
        if (d < 3) ijk[2] = 0;
        return true;
    }
    return false;
}

extern "C" int32_t FLD_LATTICE_NODE_INDEX(const float* natural, int32_t* indexOut, const int32_t* d,
                                          const int32_t* p)
{
    // Besides rejecting the lattice, this keeps the abscissa row *p - 2 and the writes to ijk in
    // range.
    if (!table(*d, *p)) return 1;
    int32_t ijk[3] = {0, 0, 0};
    const int32_t digits = 2;
    for (int32_t a = 0; a < *d; ++a) {
        int32_t found = -1;
        // Stops at *p because the shorter abscissa rows are padded with zeros. The first match
        // wins, and indexOut is written only once every coordinate has matched.
        for (int32_t i = 0; i < *p && found < 0; ++i)
            if (MATH_NICE_RANGE(&natural[a], &kAbscissae[*p - 2][i], &digits) == 1) found = i;
        if (found < 0) return 1;
        ijk[a] = found;
    }
    *indexOut = FldLatticePosition(*d, *p, ijk[0], ijk[1], ijk[2]);
    return 0;
}
