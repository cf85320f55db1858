/*
 * Evaluates one stored field at a list of points, writing ncomp results for each. The four
 * exported entries run through evaluate, which reads the definition, copies the points into pool
 * memory, binds the field's variables to point words as Slots, and then picks an evaluator by
 * definition kind. The checked entries may rewrite the copy before evaluation, into the field's
 * frame or onto the parameters of its entity, and may mark points as having no value; the direct
 * entries bind by position and leave the points alone. Any non-zero status ends the run at once,
 * so results may then be partly written.
 */
#include "fields/eval/field_eval_points.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "db/fa/field/field_create.h"
#include "db/fa/field/field_lookup.h"
#include "femeval/geometry_blob.h"
#include "femeval/vector_frames.h"
#include "fields/eval/app_field.h"
#include "fields/eval/field_expr.h"
#include "fields/eval/table_interp.h"
#include "fields/eval/table_lookup.h"
#include "fields/femeval/fem_field_eval.h"
#include "fields/femeval/eval_tolerances.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/app/interrupt_poll.h"
#include "sgm/builders/pool_words.h"
#include "utilities/output/message_display.h"

namespace {

constexpr int32_t kPollEvery = 20;
constexpr int32_t kTextChars = 256;
constexpr int32_t kFieldsBase = 30000000;
constexpr int32_t kErrorType = 4;
constexpr int32_t kMsgParamNotC = 30001443;
constexpr int32_t kMsgNoEntity = 30001061;
constexpr int32_t kMsgSpatialVar = 30001442;

// The comparison is on bits, so only the exact marker word counts. The first word speaks for the
// whole point, which is why the mapping onto an entity marks that word alone.
bool noValue(const float* point)
{
    return std::bit_cast<uint32_t>(point[0]) == kFldNoValueBits;
}

// Up to three (variable id, point word) pairs; unused slots hold id 0.
struct Slots {
    int32_t ids[3] = {0, 0, 0};
    int32_t coords[3] = {1, 1, 1};
    int32_t count = 0;
    // The bound of three rests on the callers: each binder calls this at most once for each of a
    // field's three variables.
    void add(int32_t id, int32_t coord)
    {
        ids[count] = id;
        coords[count] = coord;
        ++count;
    }
};

// Shows the message with the field's name. The status is the same for every message, so a caller
// cannot tell the causes apart from the return value.
int32_t refuse(const cAppField& f, int32_t message)
{
    msgtoformfc(message, kErrorType, kFieldsBase, nullptr, nullptr, f.name, 32);
    return kFldBadBinding;
}

// Binds the variables and prepares the copied points as the checked entry
// does.
int32_t bindChecked(const cAppField& f, int32_t signedId, int32_t n, int32_t stride, float* points, Slots& s)
{
    const int32_t ivars[3] = {f.ivar1, f.ivar2, f.ivar3};
    if (f.cidType != 0) {
        for (int32_t id : ivars)
            if (id != 0) {
                if (id < 7 || id > 9)
                    return refuse(f, kMsgParamNotC);
                // The id picks the word, whatever the variable's position: id 9 reads word 3 even
                // when it is the field's only variable.
                s.add(id, id - 6);
            }
        if (f.entityType == -1 || f.entityId == -1)
            return refuse(f, kMsgNoEntity);
        // Points given as parameters are still read through the slots, so the slots are filled
        // before this return. Only the mapping and its stride requirement are skipped.
        if (signedId < 0)
            return 0;
        // The mapping works on packed points of three words.
        if (stride < 3)
            return kFldBadBinding;
        return FIELD_POINTS_TO_ENTITY_PARAMS(&f.entityId, &f.entityType, &f.extrapolationOption, &n, points);
    }
    // Only a positive cid rewrites the points, and that needs three words. Without one, the points
    // stay as given and a shorter stride is accepted.
    if (f.cid > 0) {
        if (stride < 3)
            return kFldBadBinding;
        int32_t frameType = 0;
        if (const int32_t st = FIELD_POINTS_TO_FRAME(&f.cid, &frameType, &n, points); st != 0)
            return st;
    }
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t id = ivars[k];
        if (id == 0)
            continue;
        // With a fieldObject the position picks the word and any id is accepted. Otherwise the id
        // itself picks the word and must lie in 1 to 6.
        if (f.fieldObject != 0) {
            s.add(id, k + 1);
        } else {
            if (id < 1 || id > 6)
                return refuse(f, kMsgSpatialVar);
            // Ids 1 to 3 and 4 to 6 both fall on words 1 to 3: id 5 gives (5 - 1) % 3 + 1 = 2.
            s.add(id, (id - 1) % 3 + 1);
        }
    }
    return 0;
}

// The direct entry's binding: every non-zero variable by position.
void bindDirect(const cAppField& f, Slots& s)
{
    const int32_t ivars[3] = {f.ivar1, f.ivar2, f.ivar3};
    // A variable reads the word of its own position, even when an earlier one is zero. Id 3 in
    // ivar1 reads word 1 here, while bindChecked without a fieldObject gives it word 3. A
    // parametric field takes its ids 7 to 9 from the position too.
    for (int32_t k = 0; k < 3; ++k)
        if (ivars[k] != 0)
            s.add(f.cidType != 0 ? 7 + k : ivars[k], k + 1);
}

// A stored text: its length, the current parameters substituted when asked,
// upper-cased when asked, left-justified and trimmed.
int32_t prepareText(const std::vector<char>& stored, int32_t length, bool substitute, bool upper, char* out,
                    int32_t* trimmed)
{
    // Blanks fill all 256 characters first, so a text shorter than its stated length ends in
    // blanks that the trim removes. A length of 0 ends as a trimmed length of 0, which the
    // expression evaluator treats as a component without text.
    char padded[kFldExprTextBytes];
    std::memset(padded, ' ', kTextChars);
    padded[kTextChars] = '\0';
    const int32_t take = std::clamp(length, 0, kTextChars);
    std::memcpy(padded, stored.data(), std::min<size_t>(take, std::strlen(stored.data())));
    if (substitute) {
        if (const int32_t st = FldExprSubstituteParams(padded, out); st != 0)
            return st;
    } else {
        std::memcpy(out, padded, kFldExprTextBytes);
    }
    out[kTextChars] = '\0';
    // Case matters later: variable names are matched in capitals, so 'x would not be found as X.
    // This runs after the substitution, so substituted text is raised as well.
    if (upper)
        for (char* c = out; *c; ++c)
            if (*c >= 'a' && *c <= 'z')
                *c = static_cast<char>(*c - 'a' + 'A');
    const char* first = out;
    while (*first == ' ')
        ++first;
    // The two ranges overlap, hence memmove. A stored " a + 1 " of length 7 leaves here as "A + 1"
    // once the tail is cut, with a trimmed length of 5.
    std::memmove(out, first, std::strlen(first) + 1);
    int32_t len = static_cast<int32_t>(std::strlen(out));
    while (len > 0 && out[len - 1] == ' ')
        --len;
    out[len] = '\0';
    *trimmed = len;
    return 0;
}

int32_t evalExpressions(const cAppField& f, const Slots& s, int32_t n, int32_t stride, int32_t ncomp,
                        const float* points, float* results)
{
    int32_t lengths[3] = {f.fn1_size, 0, 0};
    // Type 1 has three texts and type 10 has two; other types use the first alone, and the lengths
    // left at 0 mark the rest as absent.
    if (f.fieldType == 1) {
        lengths[1] = f.fn2_size;
        lengths[2] = f.fn3_size;
    } else if (f.fieldType == 10) {
        lengths[1] = f.fn2_size;
    }
    // The buffers start as zeros with one byte more than the longest stated length, because
    // prepareText finds the end of each text with strlen.
    const size_t room = size_t(std::max({kTextChars, f.fn1_size, f.fn2_size, f.fn3_size})) + 1;
    std::vector<char> stored[3] = {std::vector<char>(room, '\0'), std::vector<char>(room, '\0'),
                                   std::vector<char>(room, '\0')};
    if (const int32_t st = DbGetFieldFunctionText(f.fieldId, 0, 0, 0, stored[0].data(), stored[1].data(),
                                                  stored[2].data());
        st != 0)
        return st;
    char texts[3][kFldExprTextBytes];
    int32_t trimmed[3] = {0, 0, 0};
    // Parameters are replaced only in texts that ncomp asks for. The second text of a type 10
    // field keeps its case.
    for (int32_t k = 0; k < 3; ++k)
        if (const int32_t st =
                prepareText(stored[k], lengths[k], k < ncomp, k == 0 || f.fieldType == 1, texts[k], &trimmed[k]);
            st != 0)
            return st;
    return FLD_EXPR_EVAL_POINTS(s.ids, s.coords, &trimmed[0], texts[0], &trimmed[1], texts[1], &trimmed[2],
                                texts[2], points, &n, &ncomp, &stride, results);
}

// How a dynamic table is evaluated at its key.
struct DynPlan {
    bool blend = false;    // (1 - w) slab A + w slab B
    bool noValue = false;  // outside the steps with no extrapolation
    const float* slab = nullptr;
    float w = 0.0f;
};

int32_t evalTable(const cAppField& f, const Slots& s, bool checked, int32_t n, int32_t stride, int32_t ncomp,
                  const float* points, float dynValue, float* results)
{
    const int32_t nx = std::max(f.nx, 1), ny = std::max(f.ny, 1), nz = std::max(f.nz, 1);
    const int32_t ndyn = std::max(f.ndyn, 0);
    const int64_t grid = int64_t(nx) * ny * nz;
    // Slabs are laid out as stored, by the field's own components; the
    // caller's extra components read as zero.
    const int32_t comps = fieldTableComponents(f.fieldType);
    const int64_t slabWords = grid * comps;
    const int64_t heldWords = grid * std::max(comps, ncomp);
    // One block holds the dynamic values, x, y, z, slab A and, for a dynamic table, slab B. With a
    // 4 x 3 x 1 grid, 3 components, ncomp 3 and 5 dynamic values, that is 8 + 5 + 36 + 36 = 85
    // words.
    const int64_t words = nx + ny + nz + (ndyn >= 1 ? ndyn + slabWords + heldWords : heldWords);
    PoolWords work(words);
    if (!work)
        return kFldNoMemory;
    float* dyn = work.words();
    float* x = dyn + ndyn;
    float* y = x + nx;
    float* z = y + ny;
    float* slabA = z + nz;
    // Slab B starts right where slab A ends, so that one read of the steps lo to hi fills both. A
    // static table has no slab B and must not read through this pointer.
    float* slabB = slabA + slabWords;
    std::fill(dyn, dyn + words, 0.0f);

    int32_t complexForm = 1;
    std::optional<PoolWords> storedCopy;
    const float* stored = nullptr;
    DynPlan plan;
    plan.slab = slabA;
    if (ndyn < 1) {
        if (const int32_t st = DbGetFieldTableData(f.fieldId, 0, nx, ny, nz, x, y, z, slabA); st != 0)
            return st;
        int32_t flag = 0, variable = 0;
        // A two-component table whose single variable has id 19 to 21 may be stored in another
        // complex form. Slab A is then converted to form 1 in place, and the copy taken beforehand
        // keeps the stored form, since the complex interpolation needs both.
        if (f.nvar == 1 && f.ivar1 >= 19 && f.ivar1 <= 21 && ncomp == 2) {
            FIELD_COMPLEX_FORM(&f.ivar1, &flag, &complexForm, &variable);
            if (complexForm != 1) {
                storedCopy.emplace(heldWords);
                if (!*storedCopy)
                    return kFldNoMemory;
                std::copy(slabA, slabA + heldWords, storedCopy->words());
                stored = storedCopy->words();
                const int32_t to = 1, pairs = static_cast<int32_t>(grid);
                if (const int32_t st = FIELD_COMPLEX_CONVERT(&complexForm, &to, &pairs, slabA); st != 0)
                    return st;
            }
        }
    } else {
        if (const int32_t st = DbGetFieldDynValues(f.fieldId, ndyn, dyn); st != 0)
            return st;
        int32_t kase = 0, lo = 0, hi = 0;
        float vlo = 0.0f, vhi = 0.0f;
        if (const int32_t st = FLD_TABLE_LOOKUP(&ndyn, dyn, &dynValue, &f.extrapolationOption, &kase, &lo, &hi,
                                                &vlo, &vhi);
            st != 0)
            return st;
        if (const int32_t st = DbGetFieldTable(f.fieldId, lo, hi, nx, ny, nz, nullptr, x, y, z, slabA); st != 0)
            return st;
        // When lo equals hi only slab A was read and slab B is still zeros, so the last step is
        // then slab A itself.
        const float* last = hi > lo ? slabB : slabA;
        // The weight of the upper step. At 12.5 between steps 10 and 20 it is 0.25, giving 0.75 A
        // + 0.25 B. Linear extrapolation uses the same formula with a weight outside 0 to 1: 25
        // against those steps gives 1.5, so -0.5 A + 1.5 B. Equal step values give 0, which avoids
        // the division.
        const float between = vhi != vlo ? (dynValue - vlo) / (vhi - vlo) : 0.0f;
        if (kase == kFldBetween) {
            plan.blend = true;
            plan.w = between;
        } else if (kase == kFldBelow || kase == kFldAbove) {
            if (f.extrapolationOption == kFldExtrapLinear) {
                plan.blend = true;
                plan.w = between;
            } else if (f.extrapolationOption == kFldExtrapConstant) {
                plan.slab = kase == kFldBelow ? slabA : last;
            } else if (f.extrapolationOption == kFldExtrapNone) {
                // This holds for the whole call: every point gets zeros, and the status is still
                // 0.
                plan.noValue = true;
            } else {
                // Any other option blends with w still 0, so slab B carries no weight and the
                // lower step decides.
                plan.blend = true;
            }
        }
        // kFldOnValue: slab A alone.
    }

    for (int32_t j = 1; j <= n; ++j) {
        if (checked && j % kPollEvery == 0 && APP_CHECK_CONTINUE() == 0)
            return kFldStopped;
        const float* point = points + int64_t(j - 1) * stride;
        float* out = results + int64_t(j - 1) * ncomp;
        if ((checked && noValue(point)) || plan.noValue) {
            std::fill(out, out + ncomp, 0.0f);
            continue;
        }
        // The complex routine fills both components in one call, so the loop over components is
        // skipped.
        if (stored != nullptr) {
            if (const int32_t st = FIELD_TABLE_INTERP_COMPLEX(&nx, &ny, &nz, &ncomp, x, y, z, slabA, &complexForm,
                                                              stored, point, s.coords, &f.extrapolationOption, out);
                st != 0)
                return st;
            continue;
        }
        for (int32_t c = 0; c < ncomp; ++c) {
            float a = 0.0f;
            if (c >= comps) {
                out[c] = 0.0f;
                continue;
            }
            // Each component is a whole grid, one after another: with 12 grid points, component
            // index 2 starts at word 24.
            if (const int32_t st = FIELD_TABLE_INTERP(&nx, &ny, &nz, x, y, z, plan.slab + c * grid, point, &a,
                                                      s.coords, &f.extrapolationOption);
                st != 0)
                return st;
            if (plan.blend) {
                float b = 0.0f;
                if (const int32_t st = FIELD_TABLE_INTERP(&nx, &ny, &nz, x, y, z, slabB + c * grid, point, &b,
                                                          s.coords, &f.extrapolationOption);
                    st != 0)
                    return st;
                a = (1.0f - plan.w) * a + plan.w * b;
            }
            out[c] = a;
        }
    }
    return 0;
}

int32_t evaluate(int32_t signedId, int32_t n, int32_t stride, int32_t ncomp, const float* points, float dynValue,
                 float* results, bool checked)
{
    // The sign is a flag only for the checked entries; the direct ones pass the id to init
    // unchanged.
    const int32_t id = checked ? std::abs(signedId) : signedId;
    cAppField f;
    if (const int32_t st = f.init(id); st != 0)
        return st;
    const int64_t words = int64_t(n) * stride;
    if (n <= 0 || stride <= 0 || ncomp <= 0)
        return 0;
    // The binding overwrites points in place, so it works on this copy and the caller's array
    // stays as it was.
    PoolWords copy(words);
    if (!copy)
        return kFldNoMemory;
    float* work = copy.words();
    std::copy(points, points + words, work);

    Slots s;
    if (checked) {
        if (const int32_t st = bindChecked(f, signedId, n, stride, work, s); st != 0)
            return st;
        // The loops poll only at every 20th point, so this is the one chance to stop a shorter
        // list.
        if (APP_CHECK_CONTINUE() == 0)
            return kFldStopped;
    } else {
        bindDirect(f, s);
    }

    switch (f.fieldDefnType) {
    case 0:
        return evalExpressions(f, s, n, stride, ncomp, work, results);
    case 1:
        return evalTable(f, s, checked, n, stride, ncomp, work, dynValue, results);
    case 2: {
        // For this kind the size members are not text lengths: the first is handed on by itself,
        // the other two as one sum.
        const int32_t values = f.fn2_size + f.fn3_size;
        return FIELD_EVAL_FEM_AT_POINTS(&f.fn1_size, &values, &n, &stride, &ncomp, work, &f.extrapolationOption,
                                        results, &f.cid, &f.nvar);
    }
    case 5:
        return GenFldEval(id, f.nvar, s.ids, n, stride, work, results);
    default:
        return kFldBadDefinition;
    }
}

} // namespace

extern "C" {

int32_t FIELD_EVAL_AT_POINTS(const int32_t* fieldId, const int32_t* n, const int32_t* stride, const int32_t* ncomp,
                             const float* points, float* results)
{
    return evaluate(*fieldId, *n, *stride, *ncomp, points, 0.0f, results, true);
}

int32_t FIELD_EVAL_AT_POINTS_E2(const int32_t* fieldId, const int32_t* n, const int32_t* stride,
                                const int32_t* ncomp, const float* points, const float* dynValue, float* results)
{
    return evaluate(*fieldId, *n, *stride, *ncomp, points, *dynValue, results, true);
}

int32_t FIELD_EVAL_AT_POINTS_DIRECT(const int32_t* fieldId, const int32_t* n, const int32_t* stride,
                                    const int32_t* ncomp, const float* points, float* results)
{
    return evaluate(*fieldId, *n, *stride, *ncomp, points, 0.0f, results, false);
}

int32_t FIELD_EVAL_AT_POINTS_DIRECT_E2(const int32_t* fieldId, const int32_t* n, const int32_t* stride,
                                       const int32_t* ncomp, const float* points, const float* dynValue,
                                       float* results)
{
    return evaluate(*fieldId, *n, *stride, *ncomp, points, *dynValue, results, false);
}

int32_t FIELD_POINTS_TO_ENTITY_PARAMS(const int32_t* entityId, const int32_t* entityType,
                                      const int32_t* extrapolationOption, const int32_t* n, float* points)
{
    int64_t blobIndex = 0, gridIndex = 0;
    if (const int32_t st = LBC_GET_GEOM_BLOB(entityType, entityId, &blobIndex, &gridIndex); st != 0)
        return st;
    // The index counts four-byte words from 1, so index 11 lies 40 bytes past the pool base.
    const auto* blob = reinterpret_cast<const int32_t*>(static_cast<char*>(mempoolbase()) + (blobIndex - 1) * 4);
    int32_t flag = 0, level = 0;
    float tol = 0;
    int32_t status = FLD_EVAL_TOLERANCES(&flag, &level, &tol);
    const float noValue = std::bit_cast<float>(kFldNoValueBits);
    for (int32_t i = 0; status == 0 && i < *n; ++i) {
        float* p = points + 3 * i;
        float u = -1, v = -1, w = -1, foot[33] = {}, evaluated[33] = {};
        int32_t st = 0;
        const int32_t zero = 0;
        if (*entityType == 2) {
            CRV_PROJECT_POINT(p, blob, &u, foot);
            v = w = 0;
            SgmEvalCurveFloat(blob, &u, &zero, evaluated, &st);
        } else if (*entityType == 3) {
            SRF_PROJECT_POINT_R_12(p, blob, &gridIndex, &u, &v, foot);
            w = 0;
            SgmEvalSurfaceFloat(blob, &u, &v, &zero, evaluated, &st);
        } else {
            SOL_PROJECT_POINT_X(p, blob, &u, &v, &w, foot);
            SgmEvalSolidFloat(blob, &u, &v, &w, &zero, evaluated, &st);
        }
        if (st != 0) {
            // No parameters for this point: it gets no value.
            p[0] = noValue;
            continue;
        }
        // Option 3: a point that does not lie on the entity has no value.
        if (VEC3_WITHIN_TOL(p, evaluated, &tol) == 0 && *extrapolationOption == 3)
            u = noValue;
        // The coordinates are overwritten only now, after the projection and the tolerance test
        // have read them. An unused parameter is stored as 0: v and w on a curve, w on a surface.
        p[0] = u;
        p[1] = v;
        p[2] = w;
    }
    // This is reached after a tolerance failure too: the points are then unchanged, but both
    // blocks are still released.
    MEM_FREE_WORDS(&blobIndex);
    MEM_FREE_WORDS(&gridIndex);
    return status;
}

// The tolerance applies to each axis, not to the distance: with tol 0.01, differences of 0.009 on
// all three axes pass although the points are about 0.0156 apart. The negated comparison makes a
// NaN count as too far.
int32_t VEC3_WITHIN_TOL(const float* a, const float* b, const float* tol)
{
    for (int32_t i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) <= *tol))
            return 0;
    return 1;
}

} // extern "C"
