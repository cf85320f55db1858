/*
 * Ties geometry entities to kernel parts through tag records, and keeps those records and their
 * indexes in agreement. Making a tag starts from one entity: its blob is opened and checked, the
 * entity is noted in g_making, and a walk hands blobs to a callback that sees nothing else of the
 * entity. The callback either links the entity to a tag record that is already stored or makes a
 * new one and writes its id back into the blob. Changing a tag works on a copy of the record,
 * which is written back only after the indexes built from its old values have been moved.
 */
#include "sgm/db/model_tags.h"

#include <cstring>

#include "db/geometry/cad_model_index.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"
#include "sgm/db/geometry_store.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/stored_blobs.h"

namespace {

using namespace geomrec;

// Blobs of these three types get a tag; the callback passes over other types with status 0.
constexpr int32_t kMdcCurve = 112;
constexpr int32_t kMdcSurface = 1010;
constexpr int32_t kMdcParentSurface = 1035;
constexpr int32_t kTagRecordBytes = 284;
constexpr int32_t kTagName = 8;
constexpr int32_t kTagNameLength = 256;
constexpr int32_t kTagLinkValue = 268;
constexpr int32_t kToleranceEntry = 16;
constexpr int32_t kBadCombination = -1;

// The callback receives only a blob, so the entity and options of the current walk are kept here.
// There is one such slot: starting another entity before a walk ends would make the rest of that
// walk tag the wrong entity.
struct TagMaking {
    int32_t kind = 0;
    int32_t id = 0;
    int32_t model = 0;
    bool replace = false;
} g_making;

// Hands the status back unchanged, so a return statement can wrap it; zero leaves no trace.
int32_t traced(int32_t st, int32_t line)
{
    if (st != 0) {
        SgmDbTrace(kSgmTraceStatusResult, __FILE__, line, st);
    }
    return st;
}

// Writes the k-th type-data word, k counting from 1. blob[5] is where that data starts and blob[1]
// is the blob's length in words. With blob[5] = 20 and k = 1 the target is word 20; if blob[1] is
// also 20, that lies past the end and the value is dropped without an error.
void setTypeData(int32_t* blob, int32_t k, int32_t value)
{
    const int64_t at = int64_t{blob[5]} - 1 + k;
    if (at >= 0 && at < blob[1]) {
        blob[at] = value;
    }
}

int32_t tagForBlob(int32_t model, int32_t kind, int32_t id, bool replace)
{
    // Set before the walk, because the callback reads it on its first visit. It stays set
    // afterwards until the next entity or SgmPsTagMakingReset.
    g_making = TagMaking{kind, id, model, replace};
    void* record = nullptr;
    void* blob = nullptr;
    DbPersistentPtr pointer{};
    int32_t st = 0;
    switch (kind) {
    case 2:
        // Opened for writing, since the callback may store a tag id in this blob.
        st = mDbGetCurveWriteKeyId(id, &record);
        if (st == 0) {
            pointer = pointerAt(record, kCurveBlob);
            st = dbAddressForWrite(pointer, &blob);
        }
        break;
    case 3:
        st = mDbGetSurfaceWriteKeyId(id, &record);
        if (st == 0) {
            pointer = pointerAt(record, kSurfaceBlob);
            st = dbAddressForWrite(pointer, &blob);
        }
        break;
    case 4:
        st = mDbGetSolidReadKeyId(id, &record);
        if (st == 0) {
            pointer = pointerAt(record, kSolidBlob);
            st = dbAddressForRead(pointer, &blob);
        }
        break;
    // Other kinds have no blob to walk here and count as success.
    default: return 0;
    }
    // The walk follows the blob's members: a damaged one is refused first.
    if (st == 0) {
        st = sgmCheckStoredBlob(kind, id, pointer, static_cast<const int32_t*>(blob));
    }
    if (st != 0) {
        return st;
    }
    // The depth counter outlives a walk, so it is put back to zero before a new one starts.
    SgmDbWalkDepth() = 0;
    return SgmDbWalkGeometry(static_cast<int32_t*>(blob), EdsPsCreateTagCallback);
}

// One record of the tag class with its tolerance pairs; its id out.
int32_t makeRecord(int32_t model, const char* name, int32_t kernelTag, int32_t linkValue, int32_t nTolerances,
                   const int32_t* keys, const double* values, int32_t* tagId)
{
    // Until construct succeeds the record is given back with deallocate on failure. After that it
    // stays in the store, even when adding a tolerance fails.
    const int32_t cls = geom::kCadModelTag.classNumber;
    const DbClassOps* ops = dbClassOps(cls);
    DbPersistentPtr p{};
    if (const int32_t st = ops->allocate(cls, 0, &p); st != 0) {
        return st;
    }
    void* a = nullptr;
    if (const int32_t st = dbAddressForWrite(p, &a); st != 0) {
        ops->deallocate(cls, &p);
        return st;
    }
    setWord(a, kTagModel, model);
    if (name != nullptr) {
        // strncpy fills the rest of the field with zeros after a shorter name, so no old bytes
        // remain in the record.
        std::strncpy(static_cast<char*>(a) + kTagName, name, kTagNameLength);
    }
    setWord(a, kTagKernelTag, kernelTag);
    setWord(a, kTagLinkValue, linkValue);
    if (const int32_t st = ops->construct(cls, &p); st != 0) {
        ops->deallocate(cls, &p);
        return st;
    }
    // This function sets no id itself, so it reads the id from the constructed record, through an
    // address taken anew.
    if (const int32_t st = dbAddressForRead(p, &a); st != 0) {
        return st;
    }
    *tagId = word(a, kId);
    for (int32_t i = 0; i < nTolerances; ++i) {
        const int32_t st = DbAddCadTolerance(*tagId, keys[i], values[i]);
        // A key that is already present for this tag is accepted, and the loop goes on to the next
        // pair.
        if (st != 0 && st != kDbDuplicateKey) {
            return st;
        }
    }
    return 0;
}

} // namespace

int32_t EdsPsCreateTagForBlob(int32_t model, int32_t kind, int32_t id)
{
    return tagForBlob(model, kind, id, false);
}

int32_t EdsPsReplaceTagForBlob(int32_t model, int32_t kind, int32_t id)
{
    return tagForBlob(model, kind, id, true);
}

int32_t EdsPsCreateTagCallback(int32_t* blob)
{
    const int32_t type = blob[0];
    if (type != kMdcCurve && type != kMdcSurface && type != kMdcParentSurface) {
        return 0;
    }
    int32_t reference = 0;
    SgmBlobGetModelRef(blob, &reference);
    int32_t kernelTag = 0;
    if (const int32_t st = SgmBlobGetPsTag(blob, &kernelTag); st != 0) {
        return st;
    }
    DbPersistentPtr existing{};
    // The blob may already refer to a stored tag record; then the entity is only associated with
    // it. If the association fails, a replacing call still keeps that record, while a creating
    // call goes on below and makes a new one.
    if (mDbLookupTagKeyId(reference, &existing) == 0) {
        const int32_t st = mDbInsertEntityTagAssoc(g_making.kind, g_making.id, reference);
        if (st == 0 || g_making.replace) {
            if (type == kMdcCurve) {
                setTypeData(blob, 1, reference);
            }
            return 0;
        }
    }
    int32_t model = g_making.model;
    int32_t part = 0;
    // The part is looked up only when no model was given, so with a known model part stays 0 and
    // is passed on as 0 at the end. Failure of either lookup gives the same status,
    // kSgmNoModelForPart.
    if (model == 0) {
        char name[512] = {};
        int32_t modelNumber = 0;
        if (SgmPsPartInfo(kernelTag, name, &part) != 0 ||
            EdsPsFindModelByPartName(name, &model, &modelNumber) != 0) {
            return kSgmNoModelForPart;
        }
    }
    // One byte more than the length passed on, and zeroed, so a name of the full 256 characters
    // still ends in a zero.
    char text[kTagNameLength + 1] = {};
    int32_t link = 0;
    if (const int32_t st = SgmPsPartLinkInfo(kernelTag, kTagNameLength, text, &link); st != 0) {
        return st;
    }
    char* names[1] = {text};
    const int32_t noTolerances = 0;
    // One record for one entity. The tolerance count is zero, so the null key and value arrays are
    // never read.
    if (const int32_t st = SgmDbCCadModelTagEntry(model, g_making.kind, 1, 1, &noTolerances, names, &kernelTag,
                                                  &link, &g_making.id, nullptr, nullptr);
        st != 0) {
        return st;
    }
    int32_t tagId = 0;
    // The entry call does not return the new id, so the largest tag id is taken as the one just
    // made. No other tag record may be added between the two calls.
    if (const int32_t st = mDbGetMaxTagId(&tagId); st != 0) {
        return st;
    }
    setTypeData(blob, 1, tagId);
    SgmPsSetTagAttrib(kernelTag, tagId);
    return EdsPsAddXmtFile(part, model);
}

void SgmPsTagMakingReset()
{
    g_making = TagMaking{};
}

int32_t SgmDbCCadModelTagEntry(int32_t model, int32_t kind, int32_t count, int32_t n, const int32_t* nTolerances,
                               char** names, const int32_t* kernelTags, const int32_t* linkValues,
                               const int32_t* entityIds, const int32_t* toleranceKeys,
                               const double* toleranceValues)
{
    // One record shared by n entities: count 1 with n 3 makes a single tag and three associations.
    if (count == 1 && n >= 1) {
        int32_t tagId = 0;
        const int32_t tolerances = nTolerances != nullptr ? nTolerances[0] : 0;
        if (const int32_t st = makeRecord(model, names != nullptr ? names[0] : nullptr, kernelTags[0],
                                          linkValues[0], tolerances, toleranceKeys, toleranceValues, &tagId);
            st != 0) {
            return traced(st, __LINE__);
        }
        for (int32_t i = 0; i < n; ++i) {
            if (const int32_t st = mDbInsertEntityTagAssoc(kind, entityIds[i], tagId); st != 0) {
                return traced(st, __LINE__);
            }
        }
        return 0;
    }
    // Past this point each entity gets its own record. Count 2 with n 3, count 1 with n 0, and 0
    // with 0 all end here.
    if (count != n || count <= 1) {
        return traced(kBadCombination, __LINE__);
    }
    int32_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t tagId = 0;
        const int32_t tolerances = nTolerances != nullptr ? nTolerances[i] : 0;
        if (const int32_t st = makeRecord(model, names != nullptr ? names[i] : nullptr, kernelTags[i],
                                          linkValues[i], tolerances, toleranceKeys + used,
                                          toleranceValues + used, &tagId);
            st != 0) {
            return traced(st, __LINE__);
        }
        // Moves to the next record's pairs. With nTolerances 2, 0, 3 the records take pairs 0 to
        // 1, none, and 2 to 4. The arrays may be null only when the tolerance counts are all zero.
        used += tolerances;
        if (const int32_t st = mDbInsertEntityTagAssoc(kind, entityIds[i], tagId); st != 0) {
            return traced(st, __LINE__);
        }
    }
    return 0;
}

int32_t SgmDbModifyCadModelTag(int32_t mode, int32_t tagId, int32_t model, const char* name, int32_t kernelTag,
                               int32_t linkValue, int32_t count, const int32_t* keys, const void* values)
{
    DbPersistentPtr p{};
    if (const int32_t st = mDbLookupTagKeyId(tagId, &p); st != 0) {
        return traced(st, __LINE__);
    }
    void* a = nullptr;
    if (const int32_t st = mDbGetTagWriteKeyId(tagId, &a); st != 0) {
        return traced(st, __LINE__);
    }
    // Changes are made in this copy, so the stored record still holds its old model and kernel tag
    // when SgmDbReplaceCadModelTag compares them. Mode 9, for example, changes only the model and
    // the link value.
    uint8_t copy[kTagRecordBytes];
    std::memcpy(copy, a, sizeof copy);
    if ((mode & 1) != 0) {
        setWord(copy, kTagModel, model);
    }
    if ((mode & 2) != 0) {
        // Cleared first, so a null name with this bit set leaves the name empty.
        std::memset(copy + kTagName, 0, kTagNameLength);
        if (name != nullptr) {
            std::strncpy(reinterpret_cast<char*>(copy) + kTagName, name, kTagNameLength);
        }
    }
    if ((mode & 4) != 0) {
        setWord(copy, kTagKernelTag, kernelTag);
    }
    if ((mode & 8) != 0) {
        setWord(copy, kTagLinkValue, linkValue);
    }
    if ((mode & 16) != 0) {
        // The given list replaces the old one as a whole; nothing is merged. With count 0 or less
        // this pointer stays unset and the stored count becomes 0, which empties the list.
        DbPersistentPtr list{};
        if (count > 0) {
            if (const int32_t st = dbMalloc(0, kToleranceEntry * count, &list); st != 0) {
                return traced(st, __LINE__);
            }
            void* to = nullptr;
            if (const int32_t st = dbAddressForWrite(list, &to); st != 0) {
                dbFree(0, list);
                return traced(st, __LINE__);
            }
            auto* entries = static_cast<uint8_t*>(to);
            std::memset(entries, 0, static_cast<size_t>(kToleranceEntry) * count);
            for (int32_t i = 0; i < count; ++i) {
                // Each entry is 16 bytes: the key in bytes 0 to 3, zeros, then the value in bytes
                // 8 to 15. Entry 2 thus has its key at byte 32 and its value at byte 40.
                std::memcpy(entries + kToleranceEntry * i, keys + i, 4);
                std::memcpy(entries + kToleranceEntry * i + 8, static_cast<const uint8_t*>(values) + 8 * i, 8);
            }
        }
        const DbPersistentPtr old = pointerAt(copy, kTagItems);
        if (isSet(old)) {
            if (const int32_t st = dbFree(0, old); st != 0) {
                return traced(st, __LINE__);
            }
        }
        setPointer(copy, kTagItems, list);
        setWord(copy, kTagItemCount, count > 0 ? count : 0);
    }
    return traced(SgmDbReplaceCadModelTag(&p, copy), __LINE__);
}

int32_t SgmDbReplaceCadModelTag(const DbPersistentPtr* pointer, const void* record)
{
    void* a = nullptr;
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    // The old keys must be read before the record is overwritten, as the index entries can only be
    // found by them. The image has to carry the same id, because the whole record is copied over
    // at the end.
    const int32_t id = word(a, kId);
    const int32_t oldModel = word(a, kTagModel);
    const int32_t oldTag = word(a, kTagKernelTag);
    const int32_t newModel = word(record, kTagModel);
    const int32_t newTag = word(record, kTagKernelTag);
    if (newModel != oldModel) {
        if (const int32_t st = mDbDeleteModelTag(oldModel, id); st != 0) {
            return st;
        }
        if (const int32_t st = mDbInsertModelTag(newModel, id, pointer); st != 0) {
            return st;
        }
    }
    // This index is keyed by model and kernel tag together, so a change of either moves the entry.
    // A new kernel tag under the same model leaves the first index alone.
    if (newModel != oldModel || newTag != oldTag) {
        if (const int32_t st = mDbDeleteModelTagTag(oldModel, oldTag, id); st != 0) {
            return st;
        }
        if (const int32_t st = mDbInsertModelTagTag(newModel, newTag, id); st != 0 && st != kDbDuplicateKey) {
            return st;
        }
    }
    // The address is taken again after the index calls instead of reusing the earlier one.
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    std::memcpy(a, record, kTagRecordBytes);
    return 0;
}
