/*
 * Checks a property record for one kind of material symmetry and fills in the words that follow
 * from the given ones. Each of the five checks first counts which stiffness constants are defined,
 * field-given or missing, then derives the other stiffness forms in place, and last looks at the
 * thermal, moisture and conductivity words. A Check object carries the verdict from group to group
 * and remembers the first missing constant of the first incomplete group. Counting has to come
 * before deriving, because a derived word looks just like a given one.
 */
#include "materials/util/directionality_checks.h"

#include "materials/util/elastic_constants.h"
#include "materials/util/material_matrix.h"
#include "materials/util/record_words.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

#include <initializer_list>

using matrec::at;
using matrec::defined;

namespace {

// Bad-constant kinds of the groups.
constexpr int32_t kKindEngineering = 1;
constexpr int32_t kKindStiffness3D = 2;
constexpr int32_t kKindStiffness2D = 3;
constexpr int32_t kKindThermal = 4;
constexpr int32_t kKindMoisture = 5;
constexpr int32_t kKindConductivity = 6;

// Field means the word has no number in the record but does have a field id; such a constant
// counts as given, though nothing can be computed from it here.
enum class State { Defined, Field, Missing };

// The index is the constant's place in the full 3D list of its kind, so 2D groups have gaps: word
// 20 is conductivity 4 in both the 3D and the 2D checks.
struct Member {
    int32_t word;
    int32_t index; // of the constant within its kind
};

struct Tally {
    int32_t v = 0; // defined
    int32_t f = 0; // given as a field
    int32_t t() const { return v + f; }
};

// The groups of one check, in their order: the first missing constant of
// the first incomplete group, and the states seen so far.
class Check {
public:
    Check(float* record, const int32_t* fields) : r_(record), fields_(fields) {}

    State state(int32_t word) const
    {
        // A number in the record takes precedence over a field id for the same word.
        if (defined(r_, word))
            return State::Defined;
        return fields_[word - 1] >= 1 ? State::Field : State::Missing;
    }
    bool given(int32_t word) const { return state(word) != State::Missing; }

    void tally(Tally& t, const Member& m)
    {
        switch (state(m.word)) {
            case State::Defined: ++t.v; break;
            case State::Field: ++t.f; break;
            case State::Missing:
                // 0 means no constant has been noted yet, so only the first missing one is kept.
                // The order in which members are listed therefore decides which constant gets
                // named.
                if (index_ == 0)
                    index_ = m.index;
                break;
        }
    }
    // Words first, first + 1, ... with indexes 1, 2, ...
    Tally countRun(int32_t first, int32_t n)
    {
        Tally t;
        for (int32_t k = 1; k <= n; ++k)
            tally(t, {first - 1 + k, k});
        return t;
    }
    Tally count(std::initializer_list<Member> members)
    {
        Tally t;
        for (const Member& m : members)
            tally(t, m);
        return t;
    }
    // Ends a group: an incomplete one names its kind unless an earlier one did.
    void close(bool incomplete, int32_t kind)
    {
        if (incomplete) {
            incomplete_ = true;
            if (kind_ == 0)
                kind_ = kind;
        }
        // Without an incomplete group so far, the noted index came from a group that is wholly
        // absent or otherwise acceptable, and it is dropped so the next group starts afresh. Each
        // count must therefore be closed before the next one begins. Once a kind is set, the index
        // stays and later groups cannot replace it.
        if (kind_ == 0)
            index_ = 0;
    }
    // A group of g words is incomplete when some but not all are given;
    // true when it is complete.
    bool group(std::initializer_list<Member> members, int32_t kind, int32_t* fieldCount)
    {
        const Tally t = count(members);
        *fieldCount = t.f;
        const int32_t g = static_cast<int32_t>(members.size());
        // With three members, two given is incomplete, while none given is an absent property and
        // no error.
        close(t.t() > 0 && t.t() < g, kind);
        return t.t() == g;
    }

    int32_t finish(bool noStiffness, bool invalid, int32_t* kind, int32_t* index) const
    {
        *kind = kind_;
        *index = index_;
        // The order is a ranking: a material with no stiffness but half its thermal constants
        // returns incomplete, and an unusable stiffness shows only when nothing is missing.
        if (incomplete_)
            return kMatCheckIncomplete;
        if (noStiffness)
            return kMatCheckNoStiffness;
        return invalid ? kMatCheckInvalid : kMatCheckComplete;
    }

    // Writable for the orthotropic check, which has to take back a noted nu31.
    int32_t& index() { return index_; }
    // Word numbers start at 1. The pointer is also handed on as the start of a run, such as the 21
    // words from 54.
    float* word(int32_t w) { return &r_[w - 1]; }

private:
    float* r_;
    const int32_t* fields_;
    int32_t kind_ = 0;
    int32_t index_ = 0;
    bool incomplete_ = false;
};

// Plane-stress terms (words 75 to 80) of the packed 3D stiffness in words
// 54 to 74; false when C33 is 0.
bool planeStressFromStiffness(Check& c)
{
    // The full 6 by 6 matrix is reduced to 3 by 3 and packed into six words. On failure words 75
    // to 80 are left as they were.
    float full[36], q[9];
    int32_t flag = 0;
    MAT_UNPACK_SYM6(full, c.word(54));
    MAT_PLANE_STRESS_REDUCE(full, q, &flag);
    if (flag != 0)
        return false;
    MAT_CLEAN_PACK_SYM3(q, c.word(75));
    return true;
}

// Stiffness (words 54 to 74) and plane-stress terms of the nine constants;
// false when either cannot be had.
bool stiffnessFromConstants(Check& c, const float* eng)
{
    // The nine constants come in the order of words 2 to 10. The reduction reads words 54 to 74,
    // so it runs only after they have been filled successfully.
    int32_t flag = 0;
    MAT_ORTHO_STIFFNESS(eng, c.word(54), &flag);
    return flag == 0 && planeStressFromStiffness(c);
}

// An isotropic property: copies into the normal words and zero shear words
// when the first is defined; otherwise every word is 0 and the field count
// tells whether the first was given as a field.
void isotropicTensor(Check& c, int32_t first, std::initializer_list<int32_t> copies,
                     std::initializer_list<int32_t> zeros, int32_t last, int32_t* fieldCount)
{
    *fieldCount = 0;
    // Both reads of the state come before the words are overwritten, because a zeroed word would
    // no longer show that it was field-given. One constant settles the whole tensor, so this
    // property cannot be incomplete.
    if (c.state(first) == State::Defined) {
        for (int32_t w : copies)
            *c.word(w) = *c.word(first);
        for (int32_t w : zeros)
            *c.word(w) = 0.0f;
        return;
    }
    *fieldCount = c.state(first) == State::Field ? 1 : 0;
    for (int32_t w = first; w <= last; ++w)
        *c.word(w) = 0.0f;
}

float nu31FromNu13(const float* r)
{
    // Reciprocity of the Poisson ratios: nu13 = 0.3, word 4 = 10 and word 2 = 100 give 0.3 * 10 /
    // 100 = 0.03. Callers rule out a zero word 2 first.
    return static_cast<float>(static_cast<double>(at(r, 13)) * at(r, 4) / at(r, 2));
}

} // namespace

extern "C" {

int32_t MAT_CHECK_ISO_PROPS(float* record, const int32_t* fields, int32_t* kind, int32_t* index,
                            int32_t* stiffnessFields, int32_t* thermalFields, int32_t* moistureFields,
                            int32_t* conductivityFields)
{
    Check c(record, fields);
    const Tally st = c.count({{2, 1}, {5, 4}, {8, 7}, {14, 13}, {15, 14}});
    *stiffnessFields = st.f;
    const bool noStiffness = st.t() == 0;
    bool invalid = false;
    if (!noStiffness) {
        // Any two of the five constants determine the others; G always
        // follows from E and nu, so a G given beside them is replaced.
        if (st.t() >= 2 && st.v >= 2)
            invalid = MAT_ISO_COMPLETE(c.word(2), c.word(5), c.word(8), c.word(14), c.word(15)) != 0;
        // Spreads the three constants over words 2 to 10 so that the orthotropic stiffness routine
        // can be used. E = 200 and nu = 0.3 give 200 in words 2 to 4, 0.3 in words 5 to 7 and G =
        // 200 / 2.6, about 76.9, in words 8 to 10.
        if (!invalid) {
            *c.word(3) = *c.word(4) = *c.word(2);
            *c.word(6) = *c.word(7) = *c.word(5);
            *c.word(9) = *c.word(10) = *c.word(8);
            invalid = !stiffnessFromConstants(c, c.word(2));
        }
    }
    // One constant alone is incomplete, none at all is a missing stiffness. With only word 5
    // given, the constant named is index 1, the first of the list.
    c.close(st.t() == 1, kKindEngineering);
    isotropicTensor(c, 24, {25, 26}, {27, 28, 29}, 29, thermalFields);
    isotropicTensor(c, 42, {43, 44}, {45, 46, 47}, 47, moistureFields);
    isotropicTensor(c, 17, {20, 22}, {18, 19, 21}, 22, conductivityFields);
    return c.finish(noStiffness, invalid, kind, index);
}

int32_t MAT_CHECK_ORTHO_PROPS(float* record, const int32_t* fields, int32_t* kind, int32_t* index,
                              int32_t* stiffnessFields, int32_t* thermalFields, int32_t* moistureFields,
                              int32_t* conductivityFields)
{
    Check c(record, fields);
    // A working copy of words 2 to 10, in which l[5] (word 7) can take a derived nu31 without
    // touching the record.
    float l[9];
    for (int32_t k = 0; k < 9; ++k)
        l[k] = at(record, 2 + k);

    // Word 13 (nu13) stands in for word 7 (nu31): with it given, a missing
    // nu31 is not the constant to name.
    const bool nu13Given = c.given(13);
    Tally st;
    for (int32_t k = 1; k <= 9; ++k) {
        // Example: nu31 is missing and nu13 given, so index 6 was noted. If word 8 is missing too,
        // the 6 is cleared here and the tally below notes 7 instead.
        if (c.index() == 6 && nu13Given && !c.given(1 + k))
            c.index() = 0;
        c.tally(st, {1 + k, k});
    }
    // Index 10 is never reported: it can be noted only when words 2 to 10 are all given, and then
    // the set is complete and close drops it.
    c.tally(st, {13, 10});
    *stiffnessFields = st.f;

    const bool noStiffness = st.t() == 0;
    // Ten words are counted but nine are enough, as either Poisson ratio will do. Nine with both
    // ratios among them means that one of the other eight is missing.
    const bool incomplete = !noStiffness && (st.t() < 9 || (st.t() == 9 && c.given(7) && nu13Given));
    bool invalid = false;
    if (!noStiffness && !incomplete) {
        // A defined nu13 is preferred to nu31 even when both are given.
        if (defined(record, 13)) {
            if (at(record, 2) == 0.0f)
                invalid = true;
            else
                l[5] = nu31FromNu13(record);
        }
        if (!invalid) {
            invalid = !stiffnessFromConstants(c, l);
            // Puts word 7 back as it was given, so a successful check does not store the derived
            // nu31.
            l[5] = at(record, 7);
        }
    }
    // Even without a usable 3D stiffness, the plane-stress terms can still be had from words 2, 3,
    // 5 and 8, the same four the 2D orthotropic check asks for. Here a derived nu31 stays in the
    // copy and reaches the record below.
    if (incomplete || invalid) {
        if (defined(record, 13) && defined(record, 4) && defined(record, 2) && at(record, 2) != 0.0f)
            l[5] = nu31FromNu13(record);
        if (defined(record, 2) && defined(record, 3) && defined(record, 5) && defined(record, 8)) {
            float q[9];
            int32_t flag = 0;
            MAT_Q_FROM_ENG_2D(l, q, &flag);
            MAT_CLEAN_PACK_SYM3(q, c.word(75));
        }
    }
    for (int32_t k = 0; k < 9; ++k)
        at(record, 2 + k) = l[k];
    c.close(incomplete, kKindEngineering);

    // The shear words are settled only when the three normal terms are all given, field-given ones
    // included.
    if (c.group({{24, 1}, {25, 2}, {26, 3}}, kKindThermal, thermalFields))
        matrec::clear(record, 27, 29);
    if (c.group({{42, 1}, {43, 2}, {44, 3}}, kKindMoisture, moistureFields))
        matrec::clear(record, 45, 47);
    // Words 17 to 22 hold a packed symmetric tensor, so its diagonal is 17, 20 and 22, and the
    // words between are the off-diagonal terms set to 0.
    if (c.group({{17, 1}, {20, 4}, {22, 6}}, kKindConductivity, conductivityFields)) {
        *c.word(18) = *c.word(19) = *c.word(21) = 0.0f;
    }
    return c.finish(noStiffness, invalid, kind, index);
}

int32_t MAT_CHECK_ANISO_PROPS(float* record, const int32_t* fields, int32_t* kind, int32_t* index,
                              int32_t* stiffnessFields, int32_t* thermalFields, int32_t* moistureFields,
                              int32_t* conductivityFields)
{
    Check c(record, fields);
    // The 21 words are one triangle of the symmetric 6 by 6 stiffness, diagonal included: 6 * 7 /
    // 2.
    const Tally st = c.countRun(54, 21);
    *stiffnessFields = st.f;
    const bool noStiffness = st.t() == 0;
    bool invalid = false;
    // The derivation runs on an incomplete stiffness too. If it fails there, finish still returns
    // incomplete, which ranks above invalid.
    if (!noStiffness) {
        // Missing and field-given terms count as 0 here.
        float full[36], q[9];
        int32_t flag = 0;
        if (st.v == 21)
            MAT_UNPACK_SYM6(full, c.word(54));
        else
            MAT_ANISO_FILL_MATRICES(full, c.word(54));
        MAT_PLANE_STRESS_REDUCE(full, q, &flag);
        invalid = flag != 0;
        if (!invalid) {
            // Packed before the inversion, which turns the same matrix into the compliance that
            // the engineering constants are then taken from.
            MAT_CLEAN_PACK_SYM3(q, c.word(75));
            const int32_t n = 6;
            const float tolerance = 0.0f;
            MATRIX_INVERT(full, &n, &tolerance, &flag);
            invalid = flag != 0;
        }
        if (!invalid) {
            MAT_COMPLIANCE_TO_ENG(full, c.word(2), &flag);
            invalid = flag != 0;
        }
    }
    c.close(!noStiffness && st.t() < 21, kKindStiffness3D);
    // Without a symmetry to make the shear terms 0, all six must be given.
    c.group({{24, 1}, {25, 2}, {26, 3}, {27, 4}, {28, 5}, {29, 6}}, kKindThermal, thermalFields);
    c.group({{42, 1}, {43, 2}, {44, 3}, {45, 4}, {46, 5}, {47, 6}}, kKindMoisture, moistureFields);
    c.group({{17, 1}, {18, 2}, {19, 3}, {20, 4}, {21, 5}, {22, 6}}, kKindConductivity, conductivityFields);
    return c.finish(noStiffness, invalid, kind, index);
}

int32_t MAT_CHECK_2D_ORTHO_PROPS(float* record, const int32_t* fields, int32_t* kind, int32_t* index,
                                 int32_t* stiffnessFields, int32_t* thermalFields, int32_t* moistureFields,
                                 int32_t* conductivityFields)
{
    Check c(record, fields);
    const Tally st = c.count({{2, 1}, {3, 2}, {5, 4}, {8, 7}});
    *stiffnessFields = st.f;
    bool invalid = false;
    // Field-given constants count towards the four. Only words 75 to 80 are derived; the 3D
    // stiffness words are left alone.
    if (st.t() == 4) {
        float l[9], q[9];
        const int32_t n = 9;
        int32_t flag = 0;
        // Copies nine words although four were counted, because the routine below takes the same
        // layout of words 2 to 10 as in the orthotropic check.
        MAT_COPY_DEFINED(c.word(2), l, &n);
        MAT_Q_FROM_ENG_2D(l, q, &flag);
        MAT_CLEAN_PACK_SYM3(q, c.word(75));
        invalid = flag != 0;
    }
    c.close(st.t() > 0 && st.t() < 4, kKindEngineering);
    c.group({{24, 1}, {25, 2}}, kKindThermal, thermalFields);
    c.group({{42, 1}, {43, 2}}, kKindMoisture, moistureFields);
    c.group({{17, 1}, {20, 4}}, kKindConductivity, conductivityFields);
    return c.finish(st.t() == 0, invalid, kind, index);
}

int32_t MAT_CHECK_2D_ANISO_PROPS(float* record, const int32_t* fields, int32_t* kind, int32_t* index,
                                 int32_t* stiffnessFields, int32_t* thermalFields, int32_t* moistureFields,
                                 int32_t* conductivityFields)
{
    Check c(record, fields);
    const Tally st = c.countRun(75, 6);
    *stiffnessFields = st.f;
    bool invalid = false;
    // The reverse of the 2D orthotropic case: the plane-stress terms are given and the engineering
    // constants from word 2 on are derived. With fewer than six given nothing is computed.
    if (st.t() == 6) {
        float packed[6], q[9];
        const int32_t n = 6;
        int32_t flag = 0;
        MAT_COPY_DEFINED(c.word(75), packed, &n);
        MAT_UNPACK_SYM3(q, packed);
        MAT_Q_TO_ENG_2D(q, c.word(2), &flag);
        invalid = flag != 0;
    }
    c.close(st.t() > 0 && st.t() < 6, kKindStiffness2D);
    // In the plane one shear term joins the two normal ones, hence word 27 with index 4 and no
    // index 3.
    c.group({{24, 1}, {25, 2}, {27, 4}}, kKindThermal, thermalFields);
    c.group({{42, 1}, {43, 2}, {45, 4}}, kKindMoisture, moistureFields);
    c.group({{17, 1}, {18, 2}, {20, 4}}, kKindConductivity, conductivityFields);
    // No stiffness is an outcome of its own here, but a partly given thermal, moisture or
    // conductivity group still takes precedence over it.
    return c.finish(st.t() == 0, invalid, kind, index);
}

} // extern "C"
