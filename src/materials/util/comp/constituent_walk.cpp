/*
 * Finds out whether a composite depends on a field for its data or its stiffness, looking down
 * through its nested constituents. MAT_COMP_CHECK takes the constituent count from the property
 * record and MAT_COMP_CHECK_TREE seeds a worklist with the top composite. For each listed
 * composite the walk fetches the sorted constituent names and checks them one by one; composites
 * join the worklist and other materials can set the two flags. Scratch arrays come from shared
 * stacks and are released along the way, and a failure inside the tree check empties those stacks
 * before it returns.
 */
#include "materials/util/comp/constituent_walk.h"

#include "db/fa/mp/composite_mix.h"
#include "db/fa/mp/laminate.h"
#include "db/fa/mp/material.h"
#include "db/fa/mp/material_prop_values.h"
#include "materials/util/comp/material_messages.h"
#include "materials/util/comp/pool_arrays.h"
#include "materials/util/comp/prop_word_checks.h"
#include "materials/util/material_matrix.h"
#include "utilities/strings/padded_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSevError = 4;
constexpr int32_t kName = kMatNameLength;
constexpr int32_t kDescription = 2500;

bool isComposite(int32_t kind) { return kind >= 1 && kind <= 4; }

// Rounds a count stored as a real, so 3.9999998 gives 4 where a plain cast would give 3. The test
// is negated so that NaN, which fails the comparison, also gives 0. The limit lies below
// 2147483647, so the cast cannot overflow.
int32_t nearest(float value)
{
    // Far out of range counts as no count at all.
    if (!(std::fabs(value) < 2.0e9f))
        return 0;
    return static_cast<int32_t>(std::lround(value));
}

// Looks at 32 characters at most and stops at a zero byte, so padded and terminated names are
// judged alike. A length of 0 or less counts as blank.
bool isBlank(const char* name, int32_t length)
{
    for (int32_t i = 0; i < std::min(length, kName); ++i) {
        if (name[i] == '\0')
            break;
        if (name[i] != ' ')
            return false;
    }
    return true;
}

// The terminated text of a blank-padded name.
std::string textOf(const char* name, int32_t length)
{
    char text[kName + 1];
    const int32_t n = std::clamp(length, 0, kName);
    utlFStrToCStr(n, n, name, text);
    return text;
}

// A terminated name into a 32-character entry.
void padInto(char* entry, const char* text)
{
    utlCStrToFStr(kName, text, entry);
}

// The constituent names of one composite into names (count entries).
// Status as MAT_COMP_CONSTITUENT_NAMES.
int32_t readNames(const std::string& composite, int32_t kind, int32_t count, char* names)
{
    // The returns with 2 leave scratch arrays on the stacks. MAT_COMP_CONSTITUENT_NAMES empties
    // both stacks for any nonzero status, so those paths release nothing here.
    int32_t db = 0;
    switch (kind) {
    case 1: {
        int32_t number = 0;
        int64_t index = 0;
        // The layer read also fills two real arrays of one word per ply, which the walk does not
        // use. For 3 plies 6 words are taken and the second array starts at word 3.
        if (!matpool::pushWords(2 * count, &number, &index))
            return 2;
        float* words = matpool::reals(index);
        int32_t convention = 0;
        float offset = 0.0f;
        int16_t offsetFlag = 0;
        db = DbGetCompLamLayers(composite.c_str(), count, names, words, words + count, &convention, &offset,
                                &offsetFlag);
        // Released whether or not the read worked; db is looked at only after the switch.
        if (!matpool::releaseWordsFrom(number))
            return 2;
        break;
    }
    case 2: {
        int32_t bufferNumber = 0, number = 0;
        int64_t bufferIndex = 0, index = 0;
        // The buffer has 33 characters per component but only 32 per component are copied on: for
        // 3 components 99 are taken and 96 copied.
        if (!matpool::pushChars(33 * count, 1, &bufferNumber, &bufferIndex))
            return 2;
        if (!matpool::pushWords(4 * count, &number, &index))
            return 2;
        char* buffer = matpool::chars(bufferIndex, 1);
        float* words = matpool::reals(index);
        db = DbGetMixMaterial(composite.c_str(), count, buffer, words, words + count);
        std::memcpy(names, buffer, static_cast<std::size_t>(kName) * static_cast<std::size_t>(count));
        if (!matpool::releaseWordsFrom(number) || !matpool::releaseChars(bufferNumber))
            return 2;
        break;
    }
    case 3: {
        char fibre[kName] = {}, matrix[kName] = {};
        int16_t iopt = 0, override = 0;
        float vf = 0.0f, vm = 0.0f, ratios[2], factors[9];
        int32_t theory = 0;
        db = DbGetHalpinTsaiMaterial(composite.c_str(), &iopt, fibre, matrix, &vf, &vm, &theory, &override, ratios,
                                     factors);
        padInto(names, fibre);
        padInto(names + kName, matrix);
        break;
    }
    case 4: {
        char unidirectional[kName] = {};
        int32_t dims = 0, iterations = 0;
        float theta = 0.0f, sigTheta = 0.0f, phi = 0.0f, sigPhi = 0.0f, rho = 0.0f;
        db = DbGetShortFiberMaterial(composite.c_str(), unidirectional, &dims, &iterations, &theta, &sigTheta, &phi,
                                     &sigPhi, &rho);
        padInto(names, unidirectional);
        break;
    }
    default:
        return 3;
    }
    // The database status itself is dropped here; the walk only learns that the composite could
    // not be read.
    return db != 0 ? 1 : 0;
}

// The worklist's three arrays.
struct Worklist {
    // The numbers are used to release the arrays, the indexes to reach their contents. Entries
    // count from 1, so the name of entry 1 sits at offset 0 and that of entry 3 at offset 64.
    int32_t capacity = 0, size = 0;
    int32_t nameNumber = 0, countNumber = 0, kindNumber = 0;
    int64_t nameIndex = 0, countIndex = 0, kindIndex = 0;

    // The pointer is built anew at each call because append can replace the indexes; one kept
    // across an append could lead into a released array.
    char* name(int32_t i) const { return matpool::chars(nameIndex, kName) + static_cast<int64_t>(i - 1) * kName; }
    int32_t count(int32_t i) const { return matpool::ints(countIndex)[i - 1]; }
    int32_t kind(int32_t i) const { return matpool::ints(kindIndex)[i - 1]; }
    // Compares all 32 characters including the padding, so both names must be filled with blanks
    // to the full width to match.
    bool holds(const char* entry) const
    {
        for (int32_t i = 1; i <= size; ++i)
            if (std::memcmp(name(i), entry, kName) == 0)
                return true;
        return false;
    }
    bool take(int32_t n, int32_t* names, int64_t* nameAt, int32_t* counts, int64_t* countAt, int32_t* kinds,
              int64_t* kindAt)
    {
        return matpool::pushChars(n, kName, names, nameAt) && matpool::pushWords(n, counts, countAt) &&
               matpool::pushWords(n, kinds, kindAt);
    }
    bool append(const char* entry, int32_t count, int32_t kind)
    {
        // The members go by address so that a growth updates this object in place.
        return MAT_COMP_GROW_WORKLIST(&capacity, &size, &nameNumber, &nameIndex, &countNumber, &countIndex,
                                      &kindNumber, &kindIndex, entry, &count, &kind) == 0;
    }
    bool release() const
    {
        return matpool::releaseWords(countNumber) && matpool::releaseWords(kindNumber) &&
               matpool::releaseChars(nameNumber);
    }
};

// Walks the tree; false at a failure (the stacks are emptied by the caller).
bool walk(const char* top, int32_t topLength, Worklist& list, int32_t* fieldReference, int32_t* fieldStiffness)
{
    // current is the number of the name array taken for the entry in hand. finish captures it by
    // reference and so releases the latest one together with the worklist; the walk returns true
    // only through finish.
    int32_t current = 0;
    auto finish = [&] { return list.release() && matpool::releaseChars(current); };
    // The list grows while it is being read: composites found below entry i are added at the end
    // and reached later by this same loop. If A contains the composites B and C, the list becomes
    // A, B, C; a composite D below B becomes entry 4 and is read after C.
    for (int32_t i = 1;; ++i) {
        int32_t names = 0;
        int64_t index = 0;
        const int32_t kind = list.kind(i), count = list.count(i), width = kName;
        const int32_t st = MAT_COMP_CONSTITUENT_NAMES(list.name(i), &width, &kind, &count, &names, &current, &index);
        // The message names the composite the check began with, not the nested one that could not
        // be read. Status 2 ends the walk without a message from here.
        if (st == 1 || st == 3)
            matShowNamed(st == 1 ? kMsgCompositeUnreadable : kMsgCompositeBadKind, kSevError, top, topLength);
        if (st != 0)
            return false;
        if (i == list.size && names < 1)
            return finish();
        for (int32_t j = 0; j < names; ++j) {
            const char* name = matpool::chars(index, kName) + static_cast<int64_t>(j) * kName;
            char description[kDescription + 1];
            const int32_t descriptionLength = kDescription + 1;
            int32_t id = 0, linearity = 0, directionality = 0, category = 0, ownKind = 0, hasValues = 0, code = 0,
                    ownCount = 0, stiffness = 0, reference = 0;
            const int32_t c = MAT_COMP_CHECK_CONSTITUENTS(name, &width, description, &descriptionLength, &id, &linearity,
                                                          &directionality, &category, &ownKind, &hasValues, &code,
                                                          &ownCount, &stiffness, &reference);
            if (c == 1)
                matShowNamed(kMsgCompositeUnreadable, kSevError, top, topLength);
            if (c != 0)
                return false;
            // The field flags found for a composite itself are passed over; its constituents
            // decide when its turn in the list comes.
            if (isComposite(ownKind)) {
                // A composite already listed is not walked again, so a tree
                // that lists itself ends.
                if (!list.holds(name) && !list.append(name, ownCount, ownKind))
                    return false;
            } else if (stiffness != 0) {
                *fieldStiffness = 1;
                *fieldReference = 1;
                // Both answers are now 1 and nothing further could change them, so the rest of the
                // tree is left unread. A reference alone does not end the walk, since a later
                // material may still give its stiffness by a field.
                return finish();
            } else if (reference != 0) {
                *fieldReference = 1;
            }
        }
        // finish releases the current name array itself, so the end of the list has to be tested
        // before the release below; the other order would release the array twice.
        if (i + 1 > list.size)
            return finish();
        if (!matpool::releaseChars(current))
            return false;
    }
}

} // namespace

extern "C" {

int32_t MAT_COMP_CHECK(const char* name, const int32_t* nameLength, const int32_t* directionality,
                       const int32_t* kind, const float* record, int32_t* fieldStiffness, int32_t* fieldReference)
{
    (void)directionality;
    *fieldStiffness = 0;
    *fieldReference = 0;
    int32_t count = 0;
    switch (*kind) {
    case 1:
    case 2:
        // An undefined word 40 has the unset marker's value, far below 1:
        // the walk rejects it.
        count = nearest(record[40 - 1]);
        break;
    case 3: count = 2; break;
    case 4: count = 1; break;
    default: return 0;
    }
    // The tree check takes the two flags in the opposite order to this routine. Both are int32_t
    // pointers, so a mix-up would compile without complaint.
    return MAT_COMP_CHECK_TREE(name, nameLength, kind, &count, fieldReference, fieldStiffness) != 0 ? 1 : 0;
}

// The flags mean something only with status 0: a reference found before a later failure stays set.
int32_t MAT_COMP_CHECK_TREE(const char* name, const int32_t* nameLength, const int32_t* kind, const int32_t* count,
                            int32_t* fieldReference, int32_t* fieldStiffness)
{
    *fieldReference = 0;
    *fieldStiffness = 0;
    Worklist list;
    list.capacity = kWorklistStep;
    bool ok = list.take(kWorklistStep, &list.nameNumber, &list.nameIndex, &list.countNumber, &list.countIndex,
                        &list.kindNumber, &list.kindIndex);
    if (ok) {
        char entry[kName];
        // The padding matters for the comparison in holds. A name of length 2 gets 30 blanks and
        // so matches the same name met again as a constituent, which keeps a composite that
        // contains itself from being listed twice.
        std::memset(entry, ' ', sizeof entry);
        std::memcpy(entry, name, static_cast<std::size_t>(std::clamp(*nameLength, 0, kName)));
        ok = list.append(entry, *count, *kind) && walk(name, *nameLength, list, fieldReference, fieldStiffness);
    }
    if (ok)
        return 0;
    // Arrays that the caller had on the stacks go too, so after a 1 the caller's own numbers and
    // indexes no longer hold.
    matpool::releaseAll();
    return 1;
}

// On success the name array stays on the stack and the caller releases it by its number. nameCount
// is written only on success.
int32_t MAT_COMP_CONSTITUENT_NAMES(const char* name, const int32_t* nameLength, const int32_t* kind,
                                   const int32_t* count, int32_t* nameCount, int32_t* number, int64_t* index)
{
    int32_t st = 0;
    // A composite without constituents cannot be walked.
    if (isBlank(name, *nameLength) || *count < 1) {
        st = 1;
    } else {
        // Kind 3 gets room for two names even when count is 1, because readNames writes its fibre
        // and matrix entries without looking at count.
        const int32_t room = std::max(*count, *kind == 3 ? 2 : 1);
        if (!matpool::pushChars(room, kName, number, index))
            st = 2;
        else
            st = readNames(textOf(name, *nameLength), *kind, *count, matpool::chars(*index, kName));
    }
    if (st != 0) {
        matpool::releaseAll();
        return st;
    }
    *nameCount = *count;
    // Dropping duplicates here spares the walk repeated reads of one material within a composite:
    // 8 plies made of 2 materials leave nameCount at 2.
    sortanddelduplnames(matpool::chars(*index, kName), nameCount);
    return 0;
}

int32_t MAT_COMP_CHECK_CONSTITUENTS(const char* name, const int32_t* nameLength, char* description,
                                    const int32_t* descriptionLength, int32_t* materialId, int32_t* linearity,
                                    int32_t* directionality, int32_t* category, int32_t* kind, int32_t* hasValues,
                                    int32_t* code, int32_t* count, int32_t* fieldStiffness,
                                    int32_t* fieldReference)
{
    if (isBlank(name, *nameLength))
        return 1;
    char header[kName];
    int32_t n = 0;
    if (DbFGetMaterialIdFromName(textOf(name, *nameLength).c_str(), materialId) != 0 ||
        DbFGetMaterial(*materialId, kName, header, category, linearity, directionality, *descriptionLength,
                       description, kind, hasValues) != 0 ||
        DbCountMaterialPropValues(*materialId, &n) != 0)
        return 1;
    int32_t number = 0;
    int64_t index = 0;
    // One block serves as three arrays of n words. For n = 40 the word ids start at 0, the field
    // ids at 40 and the values at 80.
    if (!matpool::pushWords(3 * n, &number, &index))
        return 2;
    float record[kMatRecordWords];
    int32_t* words = matpool::ints(index);
    // The callee releases the work array on each of its paths, so there is no release here and
    // words must not be used after this call.
    if (MAT_COMP_CHECK_CONSTITUENT(materialId, name, nameLength, directionality, &number, &n, words, words + n,
                                   matpool::reals(index) + 2 * n, record, fieldStiffness, fieldReference) != 0)
        return 2;
    *code = 0;
    // When the constituent is itself a composite, this count goes into its worklist entry and
    // later tells how many names to read. Kinds 3 and 4 have a fixed number; kinds 1 and 2 carry
    // theirs in the checked record.
    switch (*kind) {
    case 1:
    case 2: *count = nearest(record[40 - 1]); break;
    case 3: *count = 2; *code = nearest(record[37 - 1]); break;
    case 4: *count = 1; *code = nearest(record[37 - 1]); break;
    default: *count = 0; break;
    }
    return 0;
}

int32_t MAT_COMP_CHECK_CONSTITUENT(const int32_t* materialId, const char* name, const int32_t* nameLength,
                                   const int32_t* directionality, int32_t* workNumber, const int32_t* count,
                                   int32_t* wordIds, int32_t* fieldIds, float* values, float* record,
                                   int32_t* stiffnessField, int32_t* field)
{
    const int32_t db = DbGetMaterialPropValues(*materialId, wordIds, fieldIds, values);
    if (db != 0) {
        // The database status is used directly as the message code, with a blank name field.
        matShowNamed(db, kSevError, nullptr, 0);
        matpool::releaseWords(*workNumber);
        return 1;
    }
    // The check writes a whole record into its values.
    std::vector<float> checked(values, values + *count);
    // With 35 values the copy grows to 120 and the added words are 0; with 150 it keeps them all
    // and the first 120 go into record. Checking in the work array itself would write past its
    // count values whenever count is below 120.
    checked.resize(static_cast<std::size_t>(std::max(*count, kMatRecordWords)));
    const int32_t off = 0;
    if (MAT_CHECK_PROP_WORDS_FLAT(name, nameLength, directionality, wordIds, fieldIds, count, &off, &off,
                                  checked.data(), stiffnessField, field) != 0) {
        matpool::releaseWords(*workNumber);
        return 1;
    }
    std::memcpy(record, checked.data(), sizeof(float) * kMatRecordWords);
    return matpool::releaseWords(*workNumber) ? 0 : 1;
}

// The larger arrays are taken while the old ones still exist, because the entries are copied
// across. name is read after the old arrays are released, so it must not point into them.
int32_t MAT_COMP_GROW_WORKLIST(int32_t* capacity, int32_t* size, int32_t* nameNumber, int64_t* nameIndex,
                               int32_t* countNumber, int64_t* countIndex, int32_t* kindNumber, int64_t* kindIndex,
                               const char* name, const int32_t* count, const int32_t* kind)
{
    // The first growth comes with the 101st entry: size 100 meets capacity 100, and arrays for 200
    // entries are taken.
    if (*size >= *capacity) {
        Worklist bigger;
        const int32_t n = *capacity + kWorklistStep;
        if (!bigger.take(n, &bigger.nameNumber, &bigger.nameIndex, &bigger.countNumber, &bigger.countIndex,
                         &bigger.kindNumber, &bigger.kindIndex))
            return 1;
        std::memcpy(matpool::chars(bigger.nameIndex, kName), matpool::chars(*nameIndex, kName),
                    static_cast<std::size_t>(*size) * kName);
        std::memcpy(matpool::ints(bigger.countIndex), matpool::ints(*countIndex), sizeof(int32_t) * *size);
        std::memcpy(matpool::ints(bigger.kindIndex), matpool::ints(*kindIndex), sizeof(int32_t) * *size);
        if (!matpool::releaseWords(*countNumber) || !matpool::releaseWords(*kindNumber) ||
            !matpool::releaseChars(*nameNumber))
            return 1;
        *capacity = n;
        *nameNumber = bigger.nameNumber;
        *nameIndex = bigger.nameIndex;
        *countNumber = bigger.countNumber;
        *countIndex = bigger.countIndex;
        *kindNumber = bigger.kindNumber;
        *kindIndex = bigger.kindIndex;
    }
    ++*size;
    std::memcpy(matpool::chars(*nameIndex, kName) + static_cast<int64_t>(*size - 1) * kName, name, kName);
    matpool::ints(*countIndex)[*size - 1] = *count;
    matpool::ints(*kindIndex)[*size - 1] = *kind;
    return 0;
}

// Sorts a copy and writes back only the kept names. B, A, B is sorted to A, B, B and cut to A, B;
// count becomes 2 and the third slot keeps its old text, so entries past count must not be read. A
// count below 2 is left unchanged.
void sortanddelduplnames(char* names, int32_t* count)
{
    const int32_t n = std::max(*count, 0);
    std::vector<std::array<char, kName>> entries(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(entries[i].data(), names + static_cast<int64_t>(i) * kName, kName);
    auto less = [](const auto& a, const auto& b) { return std::strncmp(a.data(), b.data(), kName) < 0; };
    std::sort(entries.begin(), entries.end(), less);
    int32_t kept = n;
    if (n >= 2) {
        // unique compares neighbours only, so it relies on the sort above having brought equal
        // names together.
        auto same = [](const auto& a, const auto& b) { return std::strncmp(a.data(), b.data(), kName) == 0; };
        kept = static_cast<int32_t>(std::unique(entries.begin(), entries.end(), same) - entries.begin());
    }
    for (int32_t i = 0; i < kept; ++i)
        std::memcpy(names + static_cast<int64_t>(i) * kName, entries[i].data(), kName);
    if (n >= 2)
        *count = kept;
}

void SORTANDDELDUPLNAMES(char* names, int32_t* count)
{
    sortanddelduplnames(names, count);
}

} // extern "C"
