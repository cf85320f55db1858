// Surface records: built from a native surface definition with the curve
// records and nested surface they own, released with everything in them.
#include "sgm/ugeval/definition_words.h"
#include "sgm/ugeval/native_records.h"
#include "sgm/ugeval/record_ids.h"

#include <cstring>
#include <vector>

namespace {

// Everything a surface build has taken so far, so that a failure can give it
// all back in the order it was taken.
class TakenBlocks {
public:
    // Runs on each return from the build, so the builders can simply return null and leave the
    // cleanup to this object.
    ~TakenBlocks()
    {
        if (!kept_)
            releaseAll();
    }

    // Gives a zeroed array that is registered at once, so callers never free it themselves. Null
    // means a count outside 0 to INT32_MAX or a failed allocation, and no status is written in
    // either case.
    template <typename T>
    T* plain(int64_t count)
    {
        if (count < 0 || count > INT32_MAX)
            return nullptr;
        void* block = utcaloc(static_cast<int32_t>(count), sizeof(T), nullptr);
        if (block)
            entries_.push_back({block, Kind::Plain});
        return static_cast<T*>(block);
    }

    // Builds the nested curve definition at def; false and the curve's
    // status when it fails.
    bool curve(const double* def, int32_t* status, NativeCurveRecord** out)
    {
        // Only a curve that was built is registered, so releaseAll never meets one that failed.
        c_crv_make(def, status, out);
        if (*status != 0)
            return false;
        entries_.push_back({*out, Kind::Curve});
        return true;
    }

    // Recurses into c_srf_make for the nested definition. That call has its own TakenBlocks and
    // cleans up its own failure, so only a finished surface is added here.
    bool surface(const double* def, int32_t* status, NativeSurfaceRecord** out)
    {
        c_srf_make(def, status, out);
        if (*status != 0)
            return false;
        entries_.push_back({*out, Kind::Surface});
        return true;
    }

    // Passes ownership to the finished record, after which evsrff is the way to release it.
    void keep() { kept_ = true; }

private:
    enum class Kind { Plain, Curve, Surface };
    struct Entry {
        void* block;
        Kind kind;
    };

    void releaseAll()
    {
        // A plain block may go before the curves it points to, because each entry holds its own
        // pointer and nothing is read through a freed block. The record is itself a plain entry
        // here, so its data is not released a second time through evsrff.
        for (const Entry& e : entries_) {
            switch (e.kind) {
            case Kind::Plain: utfreetag(e.block, "c_srf_make"); break;
            case Kind::Curve: evcrvf(static_cast<NativeCurveRecord*>(e.block)); break;
            case Kind::Surface: evsrff(static_cast<NativeSurfaceRecord*>(e.block)); break;
            }
        }
        entries_.clear();
    }

    std::vector<Entry> entries_;
    bool kept_ = false;
};

// Also reported when memory runs out, since the allocating code sets no status of its own.
constexpr int32_t kBadDefinition = 1;
constexpr int32_t kOutsideSetupFailed = 2;

// The offset of the definition that follows the nested curve definition at pos.
int64_t NextDefinition(const double* def, int64_t pos)
{
    // Word 2 of a nested definition is its length in words. If the first curve starts at word 13
    // and its word 2 holds 20, the next definition starts at word 33.
    return pos + UgWordInt(def[pos + 2]);
}

// Builds count consecutive curve definitions from pos into curves; pos moves
// past them.
bool CurveRun(TakenBlocks& taken, const double* def, int64_t& pos, int32_t count,
              NativeCurveRecord** curves, int32_t* status)
{
    // When a curve fails, pos stays at its definition and the curves before it remain registered
    // in taken, so the caller only has to return.
    for (int32_t i = 0; i < count; ++i) {
        if (!taken.curve(def + pos, status, &curves[i]))
            return false;
        pos = NextDefinition(def, pos);
    }
    return true;
}

// A block of rows x cols items of width doubles with its row pointers.
double** Grid(TakenBlocks& taken, const double* from, int32_t rows, int32_t cols, int32_t width)
{
    // The product is formed in 64 bits and plain refuses a total above INT32_MAX, which is why the
    // narrowing cast in the copy is sound. With 4 columns of width 4, row 2 starts at double 32.
    // Row pointer 0 is also the start of the block, and the release code relies on that to free
    // it.
    const int64_t rowWords = int64_t{cols} * width;
    double* block = taken.plain<double>(rowWords * rows);
    double** rowPtrs = taken.plain<double*>(rows);
    if (!block || !rowPtrs)
        return nullptr;
    CopyWords(block, from, static_cast<int32_t>(rowWords * rows));
    for (int32_t r = 0; r < rows; ++r)
        rowPtrs[r] = block + r * rowWords;
    return rowPtrs;
}

// With h = 13 the scalar is word 13, the vectors are words 14 to 16 and 17 to 19, and the first of
// the two curve definitions starts at word 20.
void* BuildRuledExt(TakenBlocks& taken, const double* def, int32_t h, int32_t* status)
{
    auto* d = taken.plain<NativeRuledExtData>(1);
    auto* pair = taken.plain<NativeRuledData>(1);
    if (!d || !pair)
        return nullptr;
    d->pair = pair;
    d->scalar = def[h];
    CopyWords(d->vector1, def + h + 1, 3);
    CopyWords(d->vector2, def + h + 4, 3);
    int64_t pos = h + 7;
    NativeCurveRecord* curves[2];
    if (!CurveRun(taken, def, pos, 2, curves, status))
        return nullptr;
    pair->first = curves[0];
    pair->second = curves[1];
    return d;
}

// The line is stored as plain words and not as a nested curve definition, so only an allocation
// can fail and no status is needed. Below v = 1 the two scalars are absent and stay zero from the
// allocation.
void* BuildRevolvedLine(TakenBlocks& taken, const double* def, int32_t h, int32_t v)
{
    auto* d = taken.plain<NativeRevolvedLineData>(1);
    auto* line = taken.plain<NativeLineData>(1);
    if (!d || !line)
        return nullptr;
    d->line = line;
    CopyWords(line->origin, def + h, 3);
    CopyWords(line->direction, def + h + 3, 3);
    CopyWords(d->axisPoint, def + h + 6, 3);
    CopyWords(d->axisDirection, def + h + 9, 3);
    if (v >= 1)
        CopyWords(d->scalars, def + h + 12, 2);
    return d;
}

// Follows the pattern of the revolved line: the arc's three scalars and three vectors come first,
// then the axis, then the scalars when v is at least 1.
void* BuildRevolvedArc(TakenBlocks& taken, const double* def, int32_t h, int32_t v)
{
    auto* d = taken.plain<NativeRevolvedArcData>(1);
    auto* arc = taken.plain<NativeArcData>(1);
    if (!d || !arc)
        return nullptr;
    d->arc = arc;
    arc->s0 = def[h];
    arc->s1 = def[h + 1];
    arc->s2 = def[h + 2];
    CopyWords(arc->centre, def + h + 3, 3);
    CopyWords(arc->x, def + h + 6, 3);
    CopyWords(arc->y, def + h + 9, 3);
    CopyWords(d->axisPoint, def + h + 12, 3);
    CopyWords(d->axisDirection, def + h + 15, 3);
    if (v >= 1)
        CopyWords(d->scalars, def + h + 18, 2);
    return d;
}

void* BuildRevolvedCurve(TakenBlocks& taken, const double* def, int32_t h, int32_t v,
                         int32_t* status)
{
    auto* d = taken.plain<NativeRevolvedCurveData>(1);
    if (!d)
        return nullptr;
    CopyWords(d->axisPoint, def + h, 3);
    CopyWords(d->axisDirection, def + h + 3, 3);
    // The optional words push the curve back. For v = 2 and h = 13 the scalars are words 19 and
    // 20, the role is word 21 and the curve starts at word 22. For v = 0 and h = 11 the curve
    // starts at word 17 and the role keeps its default of 1.
    int64_t pos = h + 6;
    if (v >= 1) {
        CopyWords(d->scalars, def + h + 6, 2);
        pos += 2;
    }
    d->paramRole = 1;
    if (v >= 2)
        d->paramRole = UgWordInt(def[pos++]);
    return CurveRun(taken, def, pos, 1, &d->curve, status) ? d : nullptr;
}

void* BuildExtrudedCurve(TakenBlocks& taken, const double* def, int32_t h, int32_t v,
                         int32_t* status)
{
    auto* d = taken.plain<NativeExtrudedCurveData>(1);
    if (!d)
        return nullptr;
    CopyWords(d->vector, def + h, 3);
    // The curve follows the vector directly when v is 0, at word 14, and follows the two scalars
    // otherwise: word 16 for v = 1 and word 18 from v = 2 on.
    int64_t pos = h + 3;
    if (v >= 1) {
        CopyWords(d->scalars, def + h + 3, 2);
        pos += 2;
    }
    return CurveRun(taken, def, pos, 1, &d->curve, status) ? d : nullptr;
}

void* BuildRuled(TakenBlocks& taken, const double* def, int32_t h, int32_t* status)
{
    auto* d = taken.plain<NativeRuledData>(1);
    if (!d)
        return nullptr;
    // There are no words of its own before the curves, so the first definition starts right at h.
    int64_t pos = h;
    NativeCurveRecord* curves[2];
    if (!CurveRun(taken, def, pos, 2, curves, status))
        return nullptr;
    d->first = curves[0];
    d->second = curves[1];
    return d;
}

void* BuildPlane(TakenBlocks& taken, const double* def, int32_t h, int32_t* status)
{
    // The definition must end exactly after the 13 plane words, so its length is 26 when h is 13
    // and 24 when h is 11.
    if (UgWordInt(def[2]) != h + 13) {
        *status = kBadDefinition;
        return nullptr;
    }
    auto* d = taken.plain<NativePlaneData>(1);
    if (d)
        CopyWords(d->words, def + h, 13);
    return d;
}

void* BuildThreeCurve(TakenBlocks& taken, const double* def, int32_t h, int32_t* status)
{
    auto* d = taken.plain<NativeThreeCurveData>(1);
    if (!d)
        return nullptr;
    int64_t pos = h;
    if (!CurveRun(taken, def, pos, 3, d->curves, status))
        return nullptr;
    // Their evaluator reads every curve as a piecewise cubic.
    for (NativeCurveRecord* c : d->curves) {
        // All three curves are already built at this point. Returning null is enough, because they
        // are registered and go back with the rest.
        if (c->type != 8) {
            *status = kBadDefinition;
            return nullptr;
        }
    }
    return d;
}

void* BuildCurveNetwork(TakenBlocks& taken, const double* def, int32_t h, int32_t* status)
{
    const int32_t m = UgWordInt(def[h]);
    const int32_t n = UgWordInt(def[h + 1]);
    // The network has (m - 1) x (n - 1) patches, so fewer than two curves in either direction
    // would leave no patch, and ev24p0 would be asked for empty tables.
    if (m < 2 || n < 2) {
        *status = kBadDefinition;
        return nullptr;
    }
    auto* uCurves = taken.plain<NativeCurveRecord*>(m);
    auto* vCurves = taken.plain<NativeCurveRecord*>(n);
    if (!uCurves || !vCurves)
        return nullptr;
    int64_t pos = h + 2;
    if (!CurveRun(taken, def, pos, m, uCurves, status) ||
        !CurveRun(taken, def, pos, n, vCurves, status))
        return nullptr;
    // Each of the n rows has one value and each of the m columns has one. They are followed by two
    // grids of n rows by m columns, 7 and 3 doubles per item. For m = 3 and n = 2 that is 2 + 3 +
    // 42 + 18 = 65 words after the curves.
    auto* rowValues = taken.plain<double>(n);
    auto* columnValues = taken.plain<double>(m);
    if (!rowValues || !columnValues)
        return nullptr;
    CopyWords(rowValues, def + pos, n);
    pos += n;
    CopyWords(columnValues, def + pos, m);
    pos += m;
    double** items = Grid(taken, def + pos, n, m, 7);
    if (!items)
        return nullptr;
    pos += int64_t{7} * m * n;
    double** points = Grid(taken, def + pos, n, m, 3);
    if (!points)
        return nullptr;
    const int32_t header[2] = {m, n};
    // The block from ev24p0 is not registered in taken. That holds only because no step after this
    // one can fail: c_srf_make goes straight on to keep.
    return ev24p0(header, uCurves, vCurves, rowValues, columnValues, items, points);
}

void* BuildBsplineSurface(TakenBlocks& taken, const double* def, int32_t h, int32_t* status)
{
    int32_t header[8];
    for (int32_t i = 0; i < 8; ++i)
        header[i] = UgWordInt(def[h + i]);
    const int32_t a = header[0], b = header[1], c = header[2], d = header[3];
    // A span needs as many poles as the order; the binomial table ends at 25.
    const bool countsGood = c >= 1 && d >= 1 && c <= kUgMaxOrder && d <= kUgMaxOrder && a >= c &&
                            b >= d && int64_t{4} * a * b <= INT32_MAX;
    // The count test has to come first: it bounds a and b, so the sums a + c and b + d cannot
    // overflow. Each knot count must be the poles plus the order, so 5 poles of order 4 need 9
    // knots.
    if (!countsGood || header[6] != a + c || header[7] != b + d) {
        *status = kBadDefinition;
        return nullptr;
    }
    auto* uKnots = taken.plain<double>(a + c);
    auto* vKnots = taken.plain<double>(b + d);
    if (!uKnots || !vKnots)
        return nullptr;
    int64_t pos = h + 8;
    CopyWords(uKnots, def + pos, a + c);
    pos += a + c;
    CopyWords(vKnots, def + pos, b + d);
    pos += b + d;
    // The poles lie in b rows of a poles with 4 doubles each, so the first direction runs fastest.
    double** poleRows = Grid(taken, def + pos, b, a, 4);
    if (!poleRows)
        return nullptr;
    return ev43p0(header, uKnots, vKnots, poleRows);
}

void* BuildOffset(TakenBlocks& taken, const double* def, int32_t h, int32_t* status)
{
    auto* d = taken.plain<NativeOffsetData>(1);
    if (!d)
        return nullptr;
    // The distance is a single word and the base's complete definition starts right after it. If
    // the base fails, its own status is passed up.
    d->distance = def[h];
    return taken.surface(def + h + 1, status, &d->base) ? d : nullptr;
}

void* BuildOutside(TakenBlocks& taken, const double* def, int32_t h, int32_t v, int32_t* status)
{
    auto* d = taken.plain<NativeOutsideSurfaceData>(1);
    if (!d)
        return nullptr;
    if (v >= 1) {
        for (int32_t i = 0; i < 64; ++i) {
            d->table1[i] = UgWordInt(def[h + 7 + i]);
            d->table2[i] = UgWordInt(def[h + 74 + i]);
        }
        for (int32_t i = 0; i < 3; ++i) {
            d->ints1[i] = UgWordInt(def[h + 71 + i]);
            d->ints2[i] = UgWordInt(def[h + 138 + i]);
        }
        CopyWords(d->placement, def + h + 3, 12);
        d->words15and16[0] = UgWordInt(def[h + 15]);
        d->words15and16[1] = UgWordInt(def[h + 16]);
    } else {
        // Each definition word carries one byte here. The 132 bytes fill the 33 integers from
        // table1[1] to table1[33], so they stay inside the table, whose first entry is set
        // separately.
        d->table1[0] = 8;
        auto* bytes = reinterpret_cast<unsigned char*>(&d->table1[1]);
        for (int32_t i = 0; i < 132; ++i)
            bytes[i] = static_cast<unsigned char>(UgWordInt(def[h + 3 + i]) & 0xff);
    }
    int32_t setup = 0;  // the handle and the value start zero with the block
    // Setup reports through its own variable, and any nonzero value becomes the one status
    // kOutsideSetupFailed.
    ev6600_outside_setup(d, &setup, d->handle, &d->setupValue);
    if (setup != 0) {
        *status = kOutsideSetupFailed;
        return nullptr;
    }
    return d;
}

// Undoes BuildCurveNetwork and ev24p0 together. The curves go before the arrays that list them,
// and row 0 of each table goes before the table, because it is the only pointer to the block
// behind the rows.
void ReleaseCurveNetwork(NativeCurveNetworkData* d)
{
    for (int32_t i = 0; i < d->m; ++i)
        evcrvf(d->uCurves[i]);
    for (int32_t i = 0; i < d->n; ++i)
        evcrvf(d->vCurves[i]);
    utfreetag(d->uCurves, "ev2450");
    utfreetag(d->vCurves, "ev2450");
    utfreetag(d->rowValues, "ev2450:1");
    utfreetag(d->columnValues, "ev2450:2");
    utfreetag(d->gridItems[0], "ev2450:3");
    utfreetag(d->gridItems, "ev2450:4");
    utfreetag(d->gridPoints[0], "ev2450:3");
    utfreetag(d->gridPoints, "ev2450:4");
    utfreetag(d->patchStore, "ev2450:4.5");
    utfreetag(d->patchTable[0], "ev2450:5");
    utfreetag(d->patchTable, "ev2450:6");
    utfreetag(d->coefficientStore, "ev2450:7");
    utfreetag(d, "ev2450:8");
}

void ReleaseBsplineSurface(NativeBsplineSurfaceData* d)
{
    if (!d)
        return;
    utfreetag(d->uKnots, nullptr);
    utfreetag(d->vKnots, nullptr);
    utfreetag(d->poleRows[0], nullptr);
    utfreetag(d->poleRows, nullptr);
    // The ten nets of a cache entry share two blocks: nets[0] is the start of the row pointers and
    // nets[0][0] the start of the doubles. The doubles must go first, since their address is read
    // from the row pointers.
    for (int32_t i = 0; i < d->cacheCount; ++i) {
        utfreetag(d->cache[i].nets[0][0], nullptr);
        utfreetag(d->cache[i].nets[0], nullptr);
    }
    utfreetag(d->cache, nullptr);
    utfreetag(d, nullptr);
}

// Has to match the builders type by type: whatever a builder nests or allocates is given back
// here, with nested records released before the block that holds their pointers. A new surface
// type needs a case here as well as in c_srf_make.
void ReleaseSurfaceData(int32_t type, void* data)
{
    switch (type) {
    case 16: {
        auto* d = static_cast<NativeRuledExtData*>(data);
        evcrvf(d->pair->first);
        evcrvf(d->pair->second);
        utfreetag(d->pair, "ev2150");
        utfreetag(d, "ev1650");
        break;
    }
    case 17: {
        auto* d = static_cast<NativeRevolvedLineData*>(data);
        utfreetag(d->line, "ev1750:1");
        utfreetag(d, "ev1750:2");
        break;
    }
    case 18: {
        auto* d = static_cast<NativeRevolvedArcData*>(data);
        utfreetag(d->arc, "ev1850:1");
        utfreetag(d, "ev1850:2");
        break;
    }
    case 19:
        evcrvf(static_cast<NativeRevolvedCurveData*>(data)->curve);
        utfreetag(data, "ev1950:1");
        break;
    case 20:
        evcrvf(static_cast<NativeExtrudedCurveData*>(data)->curve);
        utfreetag(data, "ev2050");
        break;
    case 21: {
        auto* d = static_cast<NativeRuledData*>(data);
        evcrvf(d->first);
        evcrvf(d->second);
        utfreetag(d, "ev2150");
        break;
    }
    case 22: utfreetag(data, "ev2250"); break;
    case 23:
        for (NativeCurveRecord* c : static_cast<NativeThreeCurveData*>(data)->curves)
            evcrvf(c);
        utfreetag(data, "ev2350");
        break;
    case 24: ReleaseCurveNetwork(static_cast<NativeCurveNetworkData*>(data)); break;
    case 43: ReleaseBsplineSurface(static_cast<NativeBsplineSurfaceData*>(data)); break;
    case 65:
        // The offset owns its base, so this recurses through a whole chain of nested offsets.
        evsrff(static_cast<NativeOffsetData*>(data)->base);
        utfreetag(data, "ev6550:1");
        break;
    case 66: utfreetag(data, "ev6650:1"); break;
    default: break;
    }
}

} // namespace

extern "C" {

// On success status is 0 and the caller owns the record, to be released with evsrff. On failure
// the record is null, the status is nonzero and everything built so far has been released.
void c_srf_make(const double* def, int32_t* status, NativeSurfaceRecord** record)
{
    *record = nullptr;
    TakenBlocks taken;
    const int32_t v = UgWordInt(def[0]);
    const int32_t type = UgWordInt(def[1]);
    // The common header is 11 words, or 13 when word 0 is at least 2, and the type's own words
    // start at h. Each builder gets h so that its offsets work for both lengths.
    const int32_t h = v >= 2 ? 13 : 11;
    auto* rec = taken.plain<NativeSurfaceRecord>(1);
    if (!rec) {
        *status = kBadDefinition;
        return;
    }
    rec->type = type;
    rec->uLow = def[3];
    rec->uHigh = def[4];
    rec->vLow = def[5];
    rec->vHigh = def[6];
    rec->word7 = UgWordInt(def[7]);
    rec->word8 = UgWordInt(def[8]);
    rec->word9 = def[9];
    rec->word10 = def[10];
    // Without the two extra words the form defaults to 1, which selects the mapped or u variant in
    // evsrfe, and the normals are not reversed.
    rec->formFlag = v >= 2 ? UgWordInt(def[11]) : 1;
    rec->reversed = v >= 2 ? UgWordInt(def[12]) : 0;

    // A builder that fails leaves its status, or none when memory ran out.
    int32_t built = kBadDefinition;
    void* data = nullptr;
    switch (type) {
    case 16: data = BuildRuledExt(taken, def, h, &built); break;
    case 17: data = BuildRevolvedLine(taken, def, h, v); break;
    case 18: data = BuildRevolvedArc(taken, def, h, v); break;
    case 19: data = BuildRevolvedCurve(taken, def, h, v, &built); break;
    case 20: data = BuildExtrudedCurve(taken, def, h, v, &built); break;
    case 21: data = BuildRuled(taken, def, h, &built); break;
    case 22: data = BuildPlane(taken, def, h, &built); break;
    case 23: data = BuildThreeCurve(taken, def, h, &built); break;
    case 24: data = BuildCurveNetwork(taken, def, h, &built); break;
    case 43: data = BuildBsplineSurface(taken, def, h, &built); break;
    case 65: data = BuildOffset(taken, def, h, &built); break;
    case 66: data = BuildOutside(taken, def, h, v, &built); break;
    default: break;
    }
    // The status can be 0 even though the build failed: a nested curve that succeeds sets it to 0,
    // and an allocation after it may then return null. Such a case is reported as kBadDefinition
    // so that the caller never sees success with a null record.
    if (!data) {
        *status = built != 0 ? built : kBadDefinition;
        return;  // everything taken goes back
    }
    rec->data = data;
    taken.keep();
    *status = 0;
    *record = rec;
}

// Takes over the given arrays without copying them, but only when it succeeds. On failure it frees
// just the blocks it allocated itself, and the curves and grids stay with the caller.
NativeCurveNetworkData* ev24p0(const int32_t header[2], NativeCurveRecord** uCurves,
                               NativeCurveRecord** vCurves, double* rowValues,
                               double* columnValues, double** gridItems, double** gridPoints)
{
    const int32_t m = header[0], n = header[1];
    const int64_t cells = int64_t{m - 1} * (n - 1);
    // Each cell gets 40 coefficients, so this one test also covers the casts of cells below. For m
    // = 3 and n = 2 there are 2 cells and 80 doubles.
    if (cells * 40 > INT32_MAX)
        return nullptr;
    auto* d = static_cast<NativeCurveNetworkData*>(utcaloc(1, sizeof(NativeCurveNetworkData), nullptr));
    if (!d)
        return nullptr;
    d->m = m;
    d->n = n;
    d->uCurves = uCurves;
    d->vCurves = vCurves;
    d->rowValues = rowValues;
    d->columnValues = columnValues;
    d->gridItems = gridItems;
    d->gridPoints = gridPoints;
    static_assert(sizeof(NativeCurveNetworkPatch) == 33 * sizeof(double));
    d->patchStore = static_cast<NativeCurveNetworkPatch*>(
        utcaloc(static_cast<int32_t>(cells), sizeof(NativeCurveNetworkPatch), nullptr));
    if (!d->patchStore) {
        utfreetag(d, "ev24p0:2.1");
        return nullptr;
    }
    auto* table = static_cast<NativeCurveNetworkPatch**>(
        utcaloc(static_cast<int32_t>(cells), sizeof(NativeCurveNetworkPatch*), "ev24p0:3"));
    d->patchTable = static_cast<NativeCurveNetworkPatch***>(
        utcaloc(n - 1, sizeof(NativeCurveNetworkPatch**), nullptr));
    if (!table || !d->patchTable) {
        utfreetag(table, "ev24p0:3.1");
        utfreetag(d->patchTable, "ev24p0:3.2");
        utfreetag(d->patchStore, "ev24p0:3.4");
        utfreetag(d, "ev24p0:3.6");
        return nullptr;
    }
    // All rows share one flat pointer array, with m - 1 entries per row. That is why patchTable[0]
    // is what gets freed later.
    for (int32_t r = 0; r < n - 1; ++r)
        d->patchTable[r] = table + int64_t{r} * (m - 1);
    d->coefficientStore = static_cast<double*>(utcaloc(static_cast<int32_t>(cells * 40), sizeof(double), nullptr));
    if (!d->coefficientStore) {
        utfreetag(table, "ev24p0:4.0");
        utfreetag(d->patchTable, "ev24p0:4.1");
        utfreetag(d->patchStore, "ev24p0:4.2");
        utfreetag(d, "ev24p0:4.3");
        return nullptr;
    }
    return d;
}

// Keeps the knot and pole pointers as they are and adds a cache of four spans with its work space
// allocated up front. As in ev24p0, a failure leaves the given arrays to the caller.
NativeBsplineSurfaceData* ev43p0(const int32_t header[8], double* uKnots, double* vKnots,
                                 double** poleRows)
{
    auto* d = static_cast<NativeBsplineSurfaceData*>(utcaloc(1, sizeof(NativeBsplineSurfaceData), nullptr));
    if (!d)
        return nullptr;
    d->a = header[0];
    d->b = header[1];
    d->c = header[2];
    d->d = header[3];
    d->periodicU = header[4];
    d->periodicV = header[5];
    d->knotCountU = header[6];
    d->knotCountV = header[7];
    d->uKnots = uKnots;
    d->vKnots = vKnots;
    d->poleRows = poleRows;
    d->cacheCount = 4;
    d->cache = static_cast<NativeSpanCacheEntry*>(utcaloc(4, sizeof(NativeSpanCacheEntry), nullptr));
    if (!d->cache) {
        utfreetag(d, nullptr);
        return nullptr;
    }
    const int32_t rows = d->d, rowPoints = d->c;
    for (int32_t e = 0; e < 4; ++e) {
        NativeSpanCacheEntry& entry = d->cache[e];
        // A zeroed entry would read as span 0 in both directions, so both indices are set to -1
        // before any use.
        entry.spanU = -1;
        entry.spanV = -1;
        auto* rowPtrs = static_cast<double**>(utcaloc(10 * rows, sizeof(double*), nullptr));
        // Holds ten nets of rows x rowPoints points with 4 doubles each. Orders of 4 in both
        // directions give 40 row pointers and 640 doubles, and two orders of 25 give 25000
        // doubles, well inside 32 bits.
        auto* block = static_cast<double*>(utcaloc(10 * rows * rowPoints * 4, sizeof(double), nullptr));
        if (!rowPtrs || !block) {
            utfreetag(rowPtrs, nullptr);
            utfreetag(block, nullptr);
            // The entries before e are complete and own two blocks each. Those of entry e were
            // given back just above, and its nets are not set yet.
            for (int32_t k = 0; k < e; ++k) {
                utfreetag(d->cache[k].nets[0][0], nullptr);
                utfreetag(d->cache[k].nets[0], nullptr);
            }
            utfreetag(d->cache, nullptr);
            utfreetag(d, nullptr);
            return nullptr;
        }
        for (int32_t net = 0; net < 10; ++net) {
            entry.nets[net] = rowPtrs + net * rows;
            // With 4 rows of 4 points, row 1 of net 2 starts at (2 * 4 + 1) * 16 = 144 doubles.
            for (int32_t r = 0; r < rows; ++r)
                entry.nets[net][r] = block + (int64_t{net} * rows + r) * rowPoints * 4;
        }
    }
    return d;
}

// Accepts null. The data goes first because the type that tells how to release it is stored in the
// record, and the record's id is dropped before its memory is freed.
void evsrff(NativeSurfaceRecord* record)
{
    if (!record)
        return;
    if (record->data)
        ReleaseSurfaceData(record->type, record->data);
    UgRecordIdDrop(record);
    utfreetag(record, "evsrff");
}

} // extern "C"
