// Node values of a mesh-based field's elements, gathered from the records of
// its values field, and their weighted sums at the located points.
#include <algorithm>
#include <cstring>
#include <optional>

#include "db/fa/field/field_lookup.h"
#include "db/fa/field/field_value_records.h"
#include "db/fa/lbc/lbc_fem_writers.h"
#include "femeval/int_search.h"
#include "fields/femeval/fem_field_eval.h"
#include "utilities/app/interrupt_poll.h"
#include "sgm/builders/pool_words.h"
#include "utilities/output/message_display.h"
#include "utilities/util/array_sort.h"
#include "utilities/util/vector_math.h"

namespace {

constexpr int32_t kFieldBase = 30000000;
constexpr int32_t kNameWidth = 32;
constexpr int32_t kNodeRecords = 123;
constexpr int32_t kElementRecords = 124;
constexpr int32_t kPollEvery = 10;
constexpr int32_t kMaxWordsPerRecord = 6;

void reportNoRecords(int32_t fieldId)
{
    char name[kFieldNameBuffer] = {};
    int32_t fieldObject = 0;
    char text[kNameWidth + 1];
    // The message takes a fixed field of kNameWidth characters: a shorter name keeps trailing
    // blanks, and a longer one is cut at 32.
    std::memset(text, ' ', kNameWidth);
    text[kNameWidth] = '\0';
    if (DbFGetFieldName(fieldId, name, &fieldObject) == 0)
        std::memcpy(text, name, std::min<size_t>(std::strlen(name), kNameWidth));
    else
        std::memcpy(text, "?_Unknown_?", 11);
    msgtoformfc(kFldFemNoRecordsMessage, 4, kFieldBase, nullptr, nullptr, text, kNameWidth);
}

// The values field's records: ids, and wpc value words a record.
struct Records {
    int32_t count = 0, wpc = 0, entityType = 0;
    // ids and values point into the pool that readRecords fills, so they hold only as long as the
    // caller keeps that pool.
    int32_t* ids = nullptr;
    float* values = nullptr;
};

// Counts the records, reads the field's entity and value types, then loads ids and values into one
// pool sized by that count. A nonzero status can leave r partly filled, so callers return at once.
int32_t readRecords(int32_t fieldId, std::optional<PoolWords>& pool, Records& r)
{
    int32_t nrec = 0;
    if (const int32_t st = DbCountFemFieldValues(fieldId, &nrec); st != 0) return st;
    if (nrec <= 0) {
        reportNoRecords(fieldId);
        return kFldFemNoRecords;
    }
    char name[kFieldNameBuffer];
    int32_t fieldObject, fieldType = 0, entityId, extrapolation, cidType, cid, defnType, nvar, ivar1, ivar2, ivar3,
        size1, size2, size3, linearDefn, nx, ny, nz;
    if (const int32_t st = DbFGetField(fieldId, name, &fieldObject, &fieldType, &r.entityType, &entityId,
                                       &extrapolation, &cidType, &cid, &defnType, &nvar, &ivar1, &ivar2, &ivar3,
                                       &size1, &size2, &size3, &linearDefn, &nx, &ny, &nz);
        st != 0)
        return st;
    // Ids, one code word shared by the three codes, and at most six values.
    pool.emplace(int64_t(nrec) * (2 + kMaxWordsPerRecord));
    if (!*pool) return kFldFemNoPool;
    r.ids = pool->ints();
    // The pool holds nrec ids, nrec code words and up to 6 nrec values; for 10 records the codes
    // start at word 10 and the values at word 20.
    int32_t* codes = r.ids + nrec;
    r.values = reinterpret_cast<float*>(codes + nrec);
    r.count = nrec;
    if (const int32_t st = DbGetFemFieldValuesPlain(fieldId, &r.count, r.ids, codes, codes, codes, r.values); st != 0)
        return st;
    r.wpc = dbFieldWordsPerComponent(fieldType);
    return 0;
}

} // namespace

extern "C" {

// Treats the records as equal runs, one run an element, and takes the run length from the first
// id. For ids 7 7 7 7 9 9 9 9, l is 4 and distinct is 2; element 9 is row 2, so its values start
// at record 4 counted from 0. This relies on sorted ids and on the same number of records for each
// element.
int32_t FLD_FEM_ELEM_SCALARS(const int32_t* valuesFieldId, float* values, const int32_t* elemIds, int32_t* rowOut,
                             const int32_t* nelem, const int32_t* nmax)
{
    std::optional<PoolWords> pool;
    Records r;
    if (const int32_t st = readRecords(*valuesFieldId, pool, r); st != 0) return st;
    if (r.count <= 0) return 0;
    int32_t l = 1;
    while (l < r.count && r.ids[l] == r.ids[0]) ++l;
    const int32_t distinct = r.count / l;
    for (int32_t e = 0; e < *nelem; ++e) {
        const int32_t row = APP_BSEARCH_INT(&elemIds[e], r.ids, &l, &distinct);
        rowOut[e] = row;
        // An element without records keeps the values the caller cleared; rowOut still reports the
        // search result.
        if (row <= 0) continue;
        // No more values than the element has node slots.
        for (int32_t k = 0; k < std::min(l, *nmax); ++k)
            values[int64_t(e) * *nmax + k] = r.values[(int64_t(row - 1) * l + k) * r.wpc];
    }
    return 0;
}

int32_t FLD_FEM_NODE_VECTORS(const int32_t* valuesFieldId, float* values, const int32_t*, int32_t*,
                             const int32_t* nelem, const int32_t* nmax, const int32_t* nodeCount,
                             const int32_t* nodeIds)
{
    std::optional<PoolWords> pool;
    Records r;
    if (const int32_t st = readRecords(*valuesFieldId, pool, r); st != 0) return st;
    // Element records end with status 0 and nothing written, so values stays as the caller left
    // it.
    if (r.entityType == kElementRecords) return 0;
    if (r.entityType != kNodeRecords) return kFldFemBadValuesEntity;
    // Three words a record in place (a scalar record leaves its other two 0),
    // the permutation after them.
    PoolWords packed(4 * int64_t(r.count));
    if (!packed) return kFldFemNoPool;
    float* vectors = packed.words();
    int32_t* perm = packed.ints() + 3 * int64_t(r.count);
    for (int32_t i = 0; i < r.count; ++i)
        for (int32_t c = 0; c < 3; ++c) vectors[3 * i + c] = c < r.wpc ? r.values[int64_t(i) * r.wpc + c] : 0.0f;
    return FLD_FEM_NODAL_VECTOR_FILL(r.ids, vectors, perm, nelem, nmax, values, nodeIds, &r.count, nodeCount);
}

int32_t FLD_FEM_NODAL_VECTOR_FILL(int32_t* recordIds, const float* recordValues, int32_t* perm, const int32_t* nelem,
                                  const int32_t* nmax, float* values, const int32_t* nodeIds, const int32_t* nrec,
                                  const int32_t* nodeCount)
{
    for (int32_t i = 0; i < *nrec; ++i) recordIds[i] = std::abs(recordIds[i]);
    // Sorting breaks the match between ids and recordValues; perm keeps each id's old position,
    // counted from 1. Ids 12, -5, 8 become 5, 8, 12 with perm 2, 3, 1, so node 8 is found at
    // position 2 and its vector is the third one, at words 6 to 8.
    MATH_SORT_INT_INDEX(recordIds, perm, nrec);
    const int32_t sorted = 1;
    for (int32_t e = 0; e < *nelem; ++e) {
        // A stop request is polled once in ten elements; on a stop the elements already done keep
        // their vectors.
        if (e > 0 && e % kPollEvery == 0 && AppAlwaysTrue2() == 0) return kFldFemStopped;
        // The node count is capped at nmax so that slot stays within the element's own block.
        for (int32_t k = 0; k < std::min(nodeCount[e], *nmax); ++k) {
            const int64_t slot = int64_t(e) * *nmax + k;
            int32_t pos = 0;
            // A node without a record keeps the zeros the caller put in its slot.
            if (APP_FIND_IN_LIST(recordIds, nrec, &nodeIds[slot], &sorted, &pos) == 0) continue;
            const float* v = recordValues + 3 * int64_t(perm[pos - 1] - 1);
            std::copy(v, v + 3, values + 3 * slot);
        }
    }
    return 0;
}

int32_t FLD_FEM_COMBINE(const float* weights, const float* values, const int32_t* ncomp, const float*,
                        const int32_t* nodeCount, float* results, const int32_t* n, const int32_t*,
                        const int32_t* nmax, const int32_t* elemIndex, const int32_t* extrap,
                        const int32_t* outsideFlag)
{
    float marker = 0;
    MathGetNoDataNull(&marker);
    if (APP_CHECK_CONTINUE() == 0) return kFldFemStopped;
    const int32_t m = *ncomp;
    for (int32_t i = 0; i < *n; ++i) {
        float* out = results + int64_t(i) * m;
        const int32_t e = elemIndex[i];
        // With extrap 3 this test must come first: a point without an element then gets 0 instead
        // of the no-data marker used below.
        if (*extrap == 3 && (outsideFlag[i] == 1 || e < 1)) {
            std::fill(out, out + m, 0.0f);
            continue;
        }
        // In the other modes only a missing element gives no data. A point flagged outside that
        // has a candidate element goes on to the weighted sum.
        if (e < 1) {
            std::fill(out, out + m, marker);
            continue;
        }
        const float* w = weights + int64_t(i) * *nmax;
        // Element indices count from 1, and each element owns nmax * m words: with nmax 8 and m 3,
        // element 2 starts at word 24.
        const float* v = values + int64_t(e - 1) * *nmax * m;
        const int32_t c = std::min(nodeCount[e - 1], *nmax);
        bool noData = false;
        for (int32_t comp = 0; comp < m && !noData; ++comp) {
            double sum = 0;
            for (int32_t k = 0; k < c; ++k) {
                const float value = v[k * m + comp];
                // A no-data node whose weight is below 0.001 is left out, and the other weights
                // are not rescaled. At a larger weight it makes the whole point no data.
                if (utlIsIntMax(&value) == 1) {
                    if (w[k] < 0.001f) continue;
                    noData = true;
                    break;
                }
                sum += double(w[k]) * value;
            }
            out[comp] = static_cast<float>(sum);
        }
        // One missing component voids the point, so this also overwrites components already stored
        // in the loop.
        if (noData) std::fill(out, out + m, marker);
    }
    return 0;
}

} // extern "C"
