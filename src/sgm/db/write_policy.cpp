/*
 * Decides, before a geometry entity is stored, whether a labelled entity may be replaced and
 * whether a coinciding one may be made again. Both entry points consult the caller's for-all flags
 * (for duplicates also a preference), otherwise ask through the message display, and write a
 * for-all answer back into the flags so that later calls of the batch skip the question. The
 * entity's kind picks its wording from one table. Texts for the display are tracked copies,
 * allocated before the question and freed after it.
 */
#include "sgm/db/write_policy.h"

#include <cstring>

#include "db/geometry/geometry_queries.h"
#include "db/geometry/geometry_table.h"
#include "db/pref/named_settings.h"
#include "feak7/exported_stubs.h"
#include "sgm/db/topology_lists.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/output/message_display.h"

namespace {

constexpr int32_t kExistsApplication = 15;
constexpr int32_t kDuplicateApplication = 7;
constexpr int32_t kAnswerCode = 3333;
constexpr int32_t kDuplicateQuestion = 1000034;

// Answers of the message display.
constexpr int32_t kNo = 2;
constexpr int32_t kYesToAll = 3;
constexpr int32_t kCancel = 4;
constexpr int32_t kNoToAll = 5;

struct KindWords {
    int32_t kind;
    const char* words[3];
};
// A negative kind differs from its positive twin in the second word at most. The existence
// question uses the first word, the duplicate question sends all three.
constexpr KindWords kWords[] = {
    {1, {"Point", "Point", "Point"}},       {-1, {"Point", "Point", "Point"}},
    {2, {"Curve", "Curve", "Curve"}},       {-2, {"Curve", "Line", "Curve"}},
    {3, {"Surface", "Surface", "Surface"}}, {-3, {"Surface", "Patch", "Surface"}},
    {4, {"Solid", "Solid", "Solid"}},       {-4, {"Solid", "Hpat", "Solid"}},
    {174, {"Plane", "Plane", "Plane"}},     {175, {"Vector", "Vector", "Vector"}},
};

const KindWords* wordsOf(int32_t kind)
{
    for (const KindWords& w : kWords) {
        if (w.kind == kind) {
            return &w;
        }
    }
    return nullptr;
}

char* copyWord(int32_t application, const char* text)
{
    // The size includes the terminating zero, so "Curve" takes 6 bytes. The block belongs to the
    // caller, who gives it back through freeWord under the same application number.
    const size_t n = std::strlen(text) + 1;
    auto* block = static_cast<char*>(MemAlloc(application, n, __FILE__, __LINE__));
    if (block != nullptr) {
        std::memcpy(block, text, n);
    }
    return block;
}

void freeWord(int32_t application, char* text)
{
    if (text != nullptr) {
        MemFree(application, text, __FILE__, __LINE__);
    }
}

// The id of the stored entity of the kind with the label; false when none.
bool labelledEntity(int32_t kind, int32_t label, int32_t* id)
{
    // The plane and vector lookups need somewhere to put their pointer; it is dropped, and id
    // keeps the caller's value for those two kinds.
    DbPersistentPtr p{};
    switch (kind) {
    case 1: return mDbGetPointIdByLabel(label, id) == 0;
    case 2: return mDbGetCurveIdByLabel(label, id) == 0;
    case 3: return mDbGetSurfaceIdByLabel(label, id) == 0;
    case 4: return mDbGetSolidIdByLabel(label, id) == 0;
    case 174: return mDbFindPlaneLabel(label, &p) == 0;
    case 175: return mDbFindVectorLabel(label, &p) == 0;
    default: return false;
    }
}

int32_t existsResult(int32_t kind, int32_t label, int32_t* createAll, int32_t* refuseAll, const char* word)
{
    int32_t id = 0;
    if (!labelledEntity(kind, label, &id)) {
        return 0;
    }
    // A point, curve, surface or solid that is in use, or whose use cannot be determined, is
    // refused ahead of the flags and the question. Planes and vectors skip this test.
    if (kind >= 1 && kind <= 4) {
        int32_t used = 0;
        if (mDbTestEntityHardGeom(kind, id, &used) != 0 || used != 0) {
            // The description of the users would come from here; the entry is a stub.
            FemDbAssocSurfNodesGeometryId();
            return kSgmRefuseLabelled;
        }
    }
    // Either flag means the question was settled earlier in the batch. The answer is replace even
    // when the refuse flag is the one set; SgmDbEntityExistsOk turns that into a refusal.
    if (*createAll != 0 || *refuseAll != 0) {
        return kSgmReplaceLabelled;
    }
    const int32_t ints[1] = {label};
    const char* const strings[1] = {word};
    switch (msgtoformc(kSgmReplaceLabelled, kAnswerCode, 1000000, ints, nullptr, 1, strings)) {
    case kNo:
    case kCancel: return kSgmRefuseLabelled;
    case kNoToAll: *refuseAll = 1; return kSgmRefuseLabelled;
    case kYesToAll: *createAll = 1; return kSgmReplaceLabelled;
    default: return kSgmReplaceLabelled;
    }
}

} // namespace

int32_t SgmDbEntityExistsOk(int32_t kind, int32_t label, int32_t* createAll, int32_t* refuseAll)
{
    // The table also holds negative kinds for the duplicate question, so they have to be shut out
    // here before the lookup.
    const KindWords* w = kind > 0 ? wordsOf(kind) : nullptr;
    if (w == nullptr) {
        return kSgmBadKind;
    }
    char* word = copyWord(kExistsApplication, w->words[0]);
    if (word == nullptr) {
        return kSgmNoMemory;
    }
    const int32_t result = existsResult(kind, label, createAll, refuseAll, word);
    freeWord(kExistsApplication, word);
    return *refuseAll != 0 ? kSgmRefuseLabelled : result;
}

int32_t SgmDbDuplicateGeometry(int32_t kind, int32_t label, int32_t* createAll, int32_t* skipAll)
{
    if (label < 0) {
        return 1;
    }
    // With both flags set, skipping wins over creating.
    if (*createAll != 0) {
        return *skipAll != 0 ? 0 : 1;
    }
    if (*skipAll != 0) {
        return 0;
    }
    int32_t setting = 0;
    // A setting of 1 or 2 acts like a for-all answer: it goes into the matching flag, so the next
    // call with these flags returns before reading the preference. Another value or a failed read
    // leads to the question.
    if (EnvPrefGetLogical("create_dup_geometry", &setting) == 0) {
        if (setting == 1) {
            *createAll = 1;
            return 1;
        }
        if (setting == 2) {
            *skipAll = 1;
            return 0;
        }
    }
    // All slots start null so that the clean-up loops can run over the whole array, however many
    // copies were made.
    char* words[3] = {};
    int32_t count = 0;
    if (const KindWords* w = wordsOf(kind); w != nullptr) {
        for (; count < 3; ++count) {
            if ((words[count] = copyWord(kDuplicateApplication, w->words[count])) == nullptr) {
                for (char* t : words) {
                    freeWord(kDuplicateApplication, t);
                }
                return kSgmNoMemory;
            }
        }
    }
    const int32_t ints[1] = {label};
    // Without words the display reports the missing texts, which counts as yes.
    const int32_t answer = msgtoformc(kDuplicateQuestion, kAnswerCode, 38000000, ints, nullptr, 3,
                                      count == 3 ? words : nullptr);
    for (char* t : words) {
        freeWord(kDuplicateApplication, t);
    }
    switch (answer) {
    case kNo:
    case kCancel: return 0;
    case kNoToAll: *skipAll = 1; return 0;
    case kYesToAll: *createAll = 1; break;
    default: break;
    }
    return *skipAll != 0 ? 0 : 1;
}
