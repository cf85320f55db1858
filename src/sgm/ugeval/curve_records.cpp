// Curve records: built from a native curve definition, released with
// everything they own.
#include "sgm/ugeval/definition_words.h"
#include "sgm/ugeval/native_records.h"
#include "sgm/ugeval/record_ids.h"

#include <cstring>

namespace {

// Words per span of a B-spline, in points: the value set and the three
// derivative sets, a set of negative degree keeping one zero point.
int32_t BsplineWordsPerSpan(int32_t k)
{
    // The sum k + (k - 1) + (k - 2) + (k - 3). Lower orders run out of degree and keep single zero
    // points, so order 3 needs 3 + 2 + 1 + 1 = 7.
    if (k >= 4)
        return 4 * k - 6;
    if (k == 3)
        return 7;
    if (k == 2)
        return 5;
    return 4;
}

// The word count a curve definition of this type must have; -1 when the type
// is unknown or its counts are below their least values. The counts of the
// spline types are read only when the definition can hold them.
int64_t RequiredCurveWords(const double* def, int32_t type, int32_t words)
{
    constexpr int32_t kLeastSplineWords = 15;  // one piece; one pole of order 1
    // This check comes before the counts in words 6 and 7 are read, so that a short definition is
    // not read past its end.
    if ((type == 8 || type == 9) && words < kLeastSplineWords)
        return -1;
    switch (type) {
    // Six common words come first, then the type's own: 3 for a point, 6 for a line, 12 for an arc
    // and 14 for a conic.
    case 2: return 9;
    case 3: return 12;
    case 5: return 18;
    case 6: return 20;
    case 8: {
        const int32_t n = UgWordInt(def[6]);
        // Six common words, the count, the periodic flag and 7 words per piece. The 64-bit product
        // cannot overflow for any int32_t count, and an unreadable count arrives as INT32_MIN and
        // fails the test.
        return n >= 1 ? 7 * int64_t{n} + 8 : -1;
    }
    case 9: {
        const int32_t n = UgWordInt(def[6]);
        const int32_t k = UgWordInt(def[7]);
        // A span needs k poles; the binomial table ends at order 25.
        if (k < 1 || k > kUgMaxOrder || n < k)
            return -1;
        // Nine leading words, n + k knots and 4 n pole words; n = 4 and k = 2 need 31.
        return 5 * int64_t{n} + k + 9;
    }
    default: return -1;
    }
}

// Copies the fixed-size types into one block each and returns null when there is no memory. The
// default branch means type 6, since RequiredCurveWords has already turned away unknown types.
void* MakeSimpleCurveData(const double* def, int32_t type)
{
    switch (type) {
    case 2: {
        auto* d = static_cast<NativePointData*>(utaloc(sizeof(NativePointData), "c_crv_make:2"));
        if (d)
            CopyWords(d->point, def + 6, 3);
        return d;
    }
    case 3: {
        auto* d = static_cast<NativeLineData*>(utaloc(sizeof(NativeLineData), "c_crv_make:3"));
        if (d) {
            CopyWords(d->origin, def + 6, 3);
            CopyWords(d->direction, def + 9, 3);
        }
        return d;
    }
    case 5: {
        auto* d = static_cast<NativeArcData*>(utaloc(sizeof(NativeArcData), "c_crv_make:4"));
        if (d) {
            // The definition has all three scalars before the centre, while the structure keeps s2
            // after it, so the words are copied field by field.
            d->s0 = def[6];
            d->s1 = def[7];
            d->s2 = def[8];
            CopyWords(d->centre, def + 9, 3);
            CopyWords(d->x, def + 12, 3);
            CopyWords(d->y, def + 15, 3);
        }
        return d;
    }
    default: {
        auto* d = static_cast<NativeConicData*>(utaloc(sizeof(NativeConicData), "c_crv_make:5"));
        if (d) {
            d->c0 = def[6];
            d->c1 = def[7];
            d->c2 = def[8];
            d->c3 = def[9];
            // The kind is stored unchecked; crv_eval_conic writes no result for a kind other than
            // 2, 3 or 4.
            d->kind = UgWordInt(def[10]);
            CopyWords(d->centre, def + 11, 3);
            CopyWords(d->x, def + 14, 3);
            CopyWords(d->y, def + 17, 3);
        }
        return d;
    }
    }
}

NativeHermiteData* MakeHermiteData(const double* def)
{
    const int32_t n = UgWordInt(def[6]);
    const int32_t header[2] = {n, UgWordInt(def[7])};
    // A temporary array holds the pieces in structure form until the builder has copied them.
    auto* pieces = static_cast<NativeHermitePiece*>(
        utcaloc(n, sizeof(NativeHermitePiece), "c_crv_make:6"));
    if (!pieces)
        return nullptr;
    for (int32_t i = 0; i < n; ++i) {
        // Piece i starts at word 8 + 7 i, so piece 2 starts at word 22: parameter, point, tangent.
        const double* w = def + 8 + 7 * i;
        pieces[i].param = w[0];
        CopyWords(pieces[i].point, w + 1, 3);
        CopyWords(pieces[i].tangent, w + 4, 3);
    }
    NativeHermiteData* data = ev08p0(header, pieces);
    utfreetag(pieces, "c_crv_make:6");  // the builder keeps its own copy
    return data;
}

// Copies knots and poles into arrays of their own, which pass to the new data when ev09p0
// succeeds. The word count has already been matched with 5 n + k + 9 within 32 bits, so n + k and
// 4 * n cannot overflow.
NativeBsplineData* MakeBsplineData(const double* def)
{
    const int32_t n = UgWordInt(def[6]);
    const int32_t k = UgWordInt(def[7]);
    const int32_t header[3] = {n, k, UgWordInt(def[8])};
    auto* knots = static_cast<double*>(utcaloc(n + k, sizeof(double), "c_crv_make:7"));
    auto* poles = static_cast<double*>(utcaloc(4 * n, sizeof(double), "c_crv_make:8"));
    NativeBsplineData* data = nullptr;
    if (knots && poles) {
        // Knots start at word 9 and poles follow at 9 + n + k; for n = 4 and k = 2 these are words
        // 9 to 14 and 15 to 30.
        CopyWords(knots, def + 9, n + k);
        CopyWords(poles, def + 9 + n + k, 4 * n);
        data = ev09p0(header, knots, poles);
    }
    // When ev09p0 fails it releases only its own blocks, so the two arrays are still owned here.
    if (!data) {  // the arrays were not taken over
        utfreetag(knots, "c_crv_make:7");
        utfreetag(poles, "c_crv_make:8");
    }
    return data;
}

// The descriptors only point into the coefficient block and own nothing, so four arrays and the
// structure are all there is to release. The structure goes last because the others are reached
// through it.
void ev0850(NativeHermiteData* d)
{
    utfreetag(d->pieces, "ev0850:1");
    utfreetag(d->descriptors, "ev0850:2");
    utfreetag(d->spans, "ev0850:3");
    utfreetag(d->coefficients, "ev0850:3.5");
    utfreetag(d, "ev0850:4");
}

void ev0950(NativeBsplineData* d)
{
    // The basis owns the knots and poles taken over at creation, so they are released before the
    // basis that points to them.
    if (d->basis) {
        utfreetag(d->basis->knots, "ev0952:1");
        utfreetag(d->basis->poles, "ev0952:2");
        utfreetag(d->basis, "ev0952:3");
    }
    utfreetag(d->descriptors, "ev0950:1");
    utfreetag(d->spans, "ev0950:2");
    utfreetag(d->coefficients, "ev0950:3");
    utfreetag(d, "ev0950:4");
}

} // namespace

extern "C" {

// Builds a record from a definition and reports 0 for success or 1 for failure. The record pointer
// is cleared first and set only at the end, so each failure leaves it null.
void c_crv_make(const double* def, int32_t* status, NativeCurveRecord** record)
{
    *record = nullptr;
    auto* rec = static_cast<NativeCurveRecord*>(utaloc(sizeof(NativeCurveRecord), "c_crv_make:1"));
    if (!rec) {
        *status = 1;
        return;
    }
    rec->data = nullptr;
    rec->type = UgWordInt(def[1]);
    rec->paramStart = def[3];
    rec->paramLength = def[4];
    rec->word5 = UgWordInt(def[5]);

    // The stated length must equal the length that the type and its counts require, neither
    // shorter nor longer. This must precede the builders, which read the words without checking
    // again.
    const int32_t words = UgWordInt(def[2]);
    const int64_t required = RequiredCurveWords(def, rec->type, words);
    if (required < 0 || required != words) {
        utfreetag(rec, "c_crv_make:1");
        *status = 1;
        return;
    }
    switch (rec->type) {
    case 8: rec->data = MakeHermiteData(def); break;
    case 9: rec->data = MakeBsplineData(def); break;
    default: rec->data = MakeSimpleCurveData(def, rec->type); break;
    }
    // No memory for the data: the build fails rather than hand out a record
    // that cannot be evaluated.
    if (!rec->data) {
        // The data builders release their own blocks when they fail, so only the record itself
        // remains.
        utfreetag(rec, "c_crv_make:1");
        *status = 1;
        return;
    }
    *status = 0;
    *record = rec;
}

// Makes the structure and a private copy of the pieces, leaving the span arrays to ev08p0. The
// count must be at least 1, since the last piece is read for the parameter span.
NativeHermiteData* ev081p_create(const int32_t header[2], const NativeHermitePiece* pieces)
{
    const int32_t n = header[0];
    auto* d = static_cast<NativeHermiteData*>(utcaloc(1, sizeof(NativeHermiteData), "ev081p:1"));
    if (!d)
        return nullptr;
    d->pieces = static_cast<NativeHermitePiece*>(utcaloc(n, sizeof(NativeHermitePiece), "ev081p:2"));
    if (!d->pieces) {
        utfreetag(d, "ev081p:2.1");
        return nullptr;
    }
    std::memcpy(d->pieces, pieces, sizeof(NativeHermitePiece) * n);
    d->count = n;
    d->periodic = header[1];
    d->lastSpan = 0;
    // This is also the period that crv_eval_hermite uses to wrap the parameter of a periodic
    // curve.
    d->paramSpan = pieces[n - 1].param - pieces[0].param;
    return d;
}

// Adds the span table, descriptors and coefficient block to the data from ev081p_create. Each
// failure releases all that was taken before it, so the caller gets either complete data or null
// and keeps its own pieces.
NativeHermiteData* ev08p0(const int32_t header[2], const NativeHermitePiece* pieces)
{
    NativeHermiteData* d = ev081p_create(header, pieces);
    if (!d)
        return nullptr;
    // A span joins two neighbouring pieces, so there is one fewer than pieces.
    const int32_t spans = d->count - 1;
    d->spans = static_cast<NativeHermiteSpan**>(utcaloc(spans, sizeof(NativeHermiteSpan*), "ev08p0:1"));
    if (!d->spans) {
        utfreetag(d->pieces, "ev08p0:2.1");
        utfreetag(d, "ev08p0:2.1");
        return nullptr;
    }
    d->descriptors = static_cast<NativeHermiteSpan*>(utcaloc(spans, sizeof(NativeHermiteSpan), "ev08p0:2"));
    if (!d->descriptors) {
        utfreetag(d->spans, "ev08p0:3.1");
        utfreetag(d->pieces, "ev08p0:3.2");
        utfreetag(d, "ev08p0:3.2");
        return nullptr;
    }
    // One span takes 12 + 9 + 6 + 3 doubles, the split made by crv_hermite_span_coef.
    d->coefficients = static_cast<double*>(utcaloc(30 * spans, sizeof(double), "ev08p0:3"));
    if (!d->coefficients) {
        utfreetag(d->descriptors, "ev08p0:4.1");
        utfreetag(d->spans, "ev08p0:4.2");
        utfreetag(d->pieces, "ev08p0:4.3");
        utfreetag(d, "ev08p0:4.3");
        return nullptr;
    }
    return d;
}

// Keeps the given knot and pole pointers without copying, so the arrays must outlive the basis and
// belong to it once the whole build succeeds.
NativeBsplineBasis* ev091p_create(const int32_t header[3], double* knots, double* poles)
{
    auto* b = static_cast<NativeBsplineBasis*>(utcaloc(1, sizeof(NativeBsplineBasis), "ev091p:1"));
    if (!b)
        return nullptr;
    b->n = header[0];
    b->k = header[1];
    b->periodic = header[2];
    b->knots = knots;
    b->poles = poles;
    // k - 1 is the first span with a full set of k poles, and so the lowest that the evaluator
    // uses.
    b->lastSpan = b->k - 1;
    b->nonRational = 1;
    // The flag is settled once, here; poles changed later would not update it. One weight of 0.5
    // is enough to send the curve through the rational branch of crv_eval_bspline.
    for (int32_t i = 0; i < b->n; ++i) {
        if (!(poles[4 * i + 3] == 1.0)) {  // a weight that is not a number counts too
            b->nonRational = 0;
            break;
        }
    }
    return b;
}

// Builds the basis and an empty span cache around the caller's knots and poles. On failure it
// releases the basis structure but not those two arrays, which stay with the caller; on success
// ev0950 releases them.
NativeBsplineData* ev09p0(const int32_t header[3], double* knots, double* poles)
{
    const int32_t n = header[0];
    auto* d = static_cast<NativeBsplineData*>(utcaloc(1, sizeof(NativeBsplineData), "ev09p0: 1"));
    if (!d)
        return nullptr;
    d->basis = ev091p_create(header, knots, poles);
    if (!d->basis) {
        utfreetag(d, "ev09p0:1.1");
        return nullptr;
    }
    d->wordsPerSpan = BsplineWordsPerSpan(header[1]);
    // The table is indexed directly by knot span, which runs from k - 1 to n - 1, so n entries
    // suffice and the first k - 1 are not used.
    d->spans = static_cast<NativeBsplineSpan**>(utcaloc(n, sizeof(NativeBsplineSpan*), "ev09p0:2"));
    if (!d->spans) {
        utfreetag(d->basis, "ev09p0:2.1");
        utfreetag(d, "ev09p0:2.2");
        return nullptr;
    }
    d->descriptors = static_cast<NativeBsplineSpan*>(utcaloc(n, sizeof(NativeBsplineSpan), "ev09p0:3"));
    if (!d->descriptors) {
        utfreetag(d->spans, "ev09p0:3.1");
        utfreetag(d->basis, "ev09p0:3.2");
        utfreetag(d, "ev09p0:3.3");
        return nullptr;
    }
    // The product is formed in 64 bits because the allocator takes a 32-bit count; a larger need
    // is treated like a lack of memory. Order 4 takes 10 points, or 40 doubles, per pole, so 100
    // poles need 4000.
    const int64_t words = int64_t{4} * d->wordsPerSpan * n;
    d->coefficients = words <= INT32_MAX
        ? static_cast<double*>(utcaloc(static_cast<int32_t>(words), sizeof(double), "ev09p0:4"))
        : nullptr;
    if (!d->coefficients) {
        utfreetag(d->descriptors, "ev09p0:4.1");
        utfreetag(d->spans, "ev09p0:4.2");
        utfreetag(d->basis, "ev09p0:4.3");
        utfreetag(d, "ev09p0:4.4");
        return nullptr;
    }
    return d;
}

// Releases a record with its data; a null record is ignored. The type chooses the release, so it
// must not change after creation: types 2, 3, 5 and 6 are one block, while 8 and 9 own further
// arrays.
void evcrvf(NativeCurveRecord* record)
{
    if (!record)
        return;
    if (record->data) {
        switch (record->type) {
        case 2: utfreetag(record->data, "ev0250"); break;
        case 3: utfreetag(record->data, "ev0350"); break;
        case 5: utfreetag(record->data, "ev0550"); break;
        case 6: utfreetag(record->data, "ev0650"); break;
        case 8: ev0850(static_cast<NativeHermiteData*>(record->data)); break;
        case 9: ev0950(static_cast<NativeBsplineData*>(record->data)); break;
        default: break;
        }
    }
    // The id is dropped before the record is released, because afterwards the same address may be
    // given to a new block.
    UgRecordIdDrop(record);
    utfreetag(record, "evcrvf");
}

} // extern "C"
