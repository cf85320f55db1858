/*
 * Narrows a query point to the elements it may lie in, ranked by centre distance in element sizes.
 * A build files each element under the bin of its centre and sorts the elements by bin; a bin scan
 * then visits one bin, while the box scan passes over every element. Both keep what passes the
 * centre test, sort it and pad the output. One static state serves all calls, so calls must not
 * overlap. The bins are reused until a non-zero rebuild, a larger count or a release, so a caller
 * whose elements changed must ask for a rebuild.
 */
#include "fields/femeval/element_bins.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "utilities/memory/tracked_alloc.h"
#include "utilities/util/array_sort.h"

namespace {

constexpr int32_t kApplication = 28;
// Four divisions on three axes give 4 * 4 * 4 bins. More divisions in FLD_BINS_BUILD need a larger
// value here, since first and last are indexed by bin without a check.
constexpr int32_t kBins = 64;

struct Candidate {
    double distance;
    int32_t element;
};

struct BinPair {
    int32_t bin;
    int32_t element;
};

// order points into records, so sorting moves pointers only. first and last are positions in the
// bin-sorted pairs, and capacity counts elements.
struct BinState {
    int32_t capacity = 0;
    Candidate* records = nullptr;
    Candidate** order = nullptr;
    BinPair* pairs = nullptr;
    bool built = false;
    float lo[3] = {}, extent[3] = {};
    int32_t divisions[3] = {};
    int32_t first[kBins] = {}, last[kBins] = {};
};

BinState& bins()
{
    static BinState s;
    return s;
}

// Empty bins are marked -1 because 0 is a valid position in pairs. The work arrays and their
// capacity stay.
void clearBins(BinState& s)
{
    s.built = false;
    std::fill(s.divisions, s.divisions + 3, 0);
    std::fill(s.first, s.first + kBins, -1);
    std::fill(s.last, s.last + kBins, -1);
}

int32_t cell(float c, int32_t axis)
{
    const BinState& s = bins();
    // A flat axis has a single cell; this also avoids dividing by a zero extent.
    if (!(s.extent[axis] > 0.0f)) return 1;
    // With lo 0, extent 8 and 4 divisions, c = 5 gives 2.5, cut to 2, so cell 3. The upper edge c
    // = 8 gives 5, which the clamp brings back to 4.
    const int32_t k = static_cast<int32_t>((c - s.lo[axis]) / s.extent[axis] * s.divisions[axis]) + 1;
    return std::clamp(k, 1, s.divisions[axis]);
}

int32_t binOf(float x, float y, float z)
{
    const BinState& s = bins();
    const int32_t nx = s.divisions[0], ny = s.divisions[1];
    // With 4 divisions an axis, cells (3, 2, 1) give 2 + 4 * (1 + 4 * 0) = 6.
    return cell(x, 0) - 1 + nx * ((cell(y, 1) - 1) + ny * (cell(z, 2) - 1));
}

// Ratio of the squared centre distance to the squared size when the point
// lies within r sizes of the centre along every axis; -1 otherwise.
double centreRatio(const float* point, const float* centre, const float* box, float r)
{
    const double size = box[6];
    double sum = 0;
    for (int32_t a = 0; a < 3; ++a) {
        const double d = point[a] - centre[a];
        if (std::fabs(d) > size * r) return -1.0;
        sum += d * d;
    }
    const double ratio = sum / (size * size);
    // The axis test admits a cube, this one only the sphere: with r 1, size 2 and offsets (1.5,
    // 1.5, 0) the ratio is 4.5 / 4 = 1.125, so -1. A zero size with the point on the centre gives
    // 0 / 0, which fails the comparison and also yields -1.
    return ratio <= double(r) * r ? ratio : -1.0;
}

bool inBox(const float* point, const float* box)
{
    for (int32_t a = 0; a < 3; ++a)
        if (point[a] < box[2 * a] || point[a] > box[2 * a + 1]) return false;
    return true;
}

// Sorts the found candidates and writes them with their fillers.
void emit(BinState& s, int32_t found, int32_t n, float r, float* distOut, int32_t* indexOut)
{
    for (int32_t k = 0; k < found; ++k) s.order[k] = &s.records[k];
    std::qsort(s.order, static_cast<size_t>(found), sizeof(Candidate*), FldBinCompareDist);
    for (int32_t k = 0; k < found; ++k) {
        distOut[k] = static_cast<float>(s.order[k]->distance);
        indexOut[k] = s.order[k]->element;
    }
    // For positive r a filler's distance lies beyond r, which tells it from a candidate; its index
    // 1 is a valid element and does not.
    for (int32_t k = found; k < n; ++k) {
        distOut[k] = 1.1f * r;
        indexOut[k] = 1;
    }
}

int32_t prepare(const int32_t* rebuild, int32_t n)
{
    BinState& s = bins();
    // Reserving also clears the built flag, so a rebuild request makes the next bin scan build
    // anew.
    if (*rebuild != 0 || s.capacity < n) {
        if (n <= 0) return 0;
        if (const int32_t st = FLD_BINS_RESERVE(&n); st != 0) return st;
    }
    return 0;
}

// The candidates of the point's bin whose closed box holds the point, or of
// all elements without the box test.
int32_t scanCore(bool useBins, const int32_t* rebuild, int32_t n, float r, const float* x, const float* y,
                 const float* z, const float* centres, const float* boxes, float* distOut, int32_t* indexOut)
{
    if (n <= 0) return 0;
    if (const int32_t st = prepare(rebuild, n); st != 0) return st;
    BinState& s = bins();
    if (useBins && !s.built)
        if (const int32_t st = FLD_BINS_BUILD(&n, centres, boxes); st != 0) return st;
    const float point[3] = {*x, *y, *z};
    int32_t from = 0, to = n - 1;
    if (useBins) {
        const int32_t b = FLD_BIN_OF_POINT(x, y, z);
        from = b >= 0 && b < kBins ? s.first[b] : -1;
        to = b >= 0 && b < kBins ? s.last[b] : -1;
        // An empty bin, or one reaching past n, becomes an empty range, so only fillers are
        // written.
        if (from < 0 || to < 0 || from >= n || to >= n) to = from - 1;
    }
    int32_t found = 0;
    for (int32_t k = from; k <= to; ++k) {
        const int32_t e = useBins ? s.pairs[k].element - 1 : k;
        if (useBins && !inBox(point, boxes + 7 * e)) continue;
        const double ratio = centreRatio(point, centres + 3 * e, boxes + 7 * e, r);
        // records cannot overflow: at most n elements are visited and prepare has ensured a
        // capacity of n.
        if (ratio >= 0.0) s.records[found++] = {std::sqrt(ratio), e + 1};
    }
    emit(s, found, n, r, distOut, indexOut);
    return 0;
}

} // namespace

void FldBinDivisions(int32_t divisions[3]) { std::copy(bins().divisions, bins().divisions + 3, divisions); }

extern "C" {

int FldBinCompareDist(const void* a, const void* b)
{
    const double x = (*static_cast<Candidate* const*>(a))->distance;
    const double y = (*static_cast<Candidate* const*>(b))->distance;
    // Comparing rather than subtracting keeps small differences: 0.2 - 0.1 cut to int would be 0,
    // a tie.
    return x < y ? -1 : x > y ? 1 : 0;
}

// Leaves the bins and the built flag alone; FLD_BINS_RELEASE clears those too. Capacity 0 makes
// the next scan reserve again.
void FLD_BINS_FREE()
{
    BinState& s = bins();
    MemFree(kApplication, s.records, __FILE__, __LINE__);
    MemFree(kApplication, s.order, __FILE__, __LINE__);
    MemFree(kApplication, s.pairs, __FILE__, __LINE__);
    s.records = nullptr;
    s.order = nullptr;
    s.pairs = nullptr;
    s.capacity = 0;
}

void FLD_BINS_RELEASE()
{
    FLD_BINS_FREE();
    clearBins(bins());
}

int32_t FLD_BINS_RESERVE(const int32_t* n)
{
    FLD_BINS_RELEASE();
    BinState& s = bins();
    const uint64_t count = static_cast<uint64_t>(std::max(*n, 1));
    s.records = static_cast<Candidate*>(MemAlloc(kApplication, sizeof(Candidate) * count, __FILE__, __LINE__));
    s.order = static_cast<Candidate**>(MemAlloc(kApplication, sizeof(Candidate*) * count, __FILE__, __LINE__));
    s.pairs = static_cast<BinPair*>(MemAlloc(kApplication, sizeof(BinPair) * count, __FILE__, __LINE__));
    // If one allocation fails the others are given back, so capacity is never set for a partial
    // set of arrays.
    if (!s.records || !s.order || !s.pairs) {
        FLD_BINS_FREE();
        return kFldBinsNoMemory;
    }
    s.capacity = static_cast<int32_t>(count);
    return 0;
}

int32_t FLD_BINS_BUILD(const int32_t* n, const float* centres, const float* boxes)
{
    BinState& s = bins();
    if (s.capacity < *n)
        if (const int32_t st = FLD_BINS_RESERVE(n); st != 0) return st;
    // Clearing follows the reserve and precedes the filling, because first must be -1 for the loop
    // below to recognise a bin's first entry.
    clearBins(s);
    float hi[3];
    for (int32_t a = 0; a < 3; ++a) {
        s.lo[a] = 1e30f;
        hi[a] = -1e30f;
    }
    for (int32_t e = 0; e < *n; ++e)
        for (int32_t a = 0; a < 3; ++a) {
            s.lo[a] = std::min(s.lo[a], boxes[7 * e + 2 * a]);
            hi[a] = std::max(hi[a], boxes[7 * e + 2 * a + 1]);
        }
    for (int32_t a = 0; a < 3; ++a) {
        s.extent[a] = *n > 0 ? hi[a] - s.lo[a] : 0.0f;
        // A mesh flat in z gets 4 * 4 * 1 = 16 bins.
        s.divisions[a] = s.extent[a] > 0.0f ? 4 : 1;
    }
    for (int32_t e = 0; e < *n; ++e)
        s.pairs[e] = {binOf(centres[3 * e], centres[3 * e + 1], centres[3 * e + 2]), e + 1};
    // Sorting makes each bin one contiguous run, which first and last rely on; the stable sort
    // keeps ascending element order within it.
    std::stable_sort(s.pairs, s.pairs + *n, [](const BinPair& a, const BinPair& b) { return a.bin < b.bin; });
    for (int32_t k = 0; k < *n; ++k) {
        const int32_t b = s.pairs[k].bin;
        if (s.first[b] < 0) s.first[b] = k;
        s.last[b] = k;
    }
    s.built = true;
    return 0;
}

int32_t FLD_BIN_OF_POINT(const float* x, const float* y, const float* z) { return binOf(*x, *y, *z); }

int32_t FLD_BIN_SCAN(const int32_t* rebuild, const int32_t* nelem, const float* r, const float* x, const float* y,
                     const float* z, const float* centres, const float* boxes, float* distOut, int32_t* indexOut)
{
    return scanCore(true, rebuild, *nelem, *r, x, y, z, centres, boxes, distOut, indexOut);
}

int32_t FLD_BOX_SCAN(const int32_t* rebuild, const int32_t* nelem, const float* r, const float* x, const float* y,
                     const float* z, const float* centres, const float* boxes, float* distOut, int32_t* indexOut)
{
    return scanCore(false, rebuild, *nelem, *r, x, y, z, centres, boxes, distOut, indexOut);
}

void FLD_RANK_BY_CENTRE(const float* x, const float* y, const float* z, const float* centres, const int32_t* nelem,
                        float* distOut, int32_t* indexOut, const float* boxes)
{
    const float point[3] = {*x, *y, *z};
    for (int32_t e = 0; e < *nelem; ++e) {
        double sum = 0;
        for (int32_t a = 0; a < 3; ++a) {
            const double d = point[a] - centres[3 * e + a];
            sum += d * d;
        }
        // No radius applies here, so each element gets an entry. Sizes must be non-zero.
        distOut[e] = static_cast<float>(std::sqrt(sum) / boxes[7 * e + 6]);
    }
    if (*nelem == 1) {
        indexOut[0] = 1;
        return;
    }
    MATH_SORT_REAL_FILL_INDEX(distOut, indexOut, nelem);
}

} // extern "C"
