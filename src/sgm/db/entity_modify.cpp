/*
 * Gives a stored curve, surface or solid a new blob, a new list or a new label, each chosen by a
 * mask bit. The three entry points copy the caller's blob and hand it, with a list step and a
 * record update, to one shared routine that edits an image of the record and writes it back near
 * the end. Before a blob is replaced, the entities that embed the old one are refitted, which goes
 * through the same entry points again. For solids the update also keeps the surfaces' lists of
 * solids in step with the face list.
 */
#include "sgm/db/entity_modify.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "db/geometry/embedded_assoc.h"
#include "db/geometry/entity_assoc_index.h"
#include "db/geometry/geometry_modify.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_references.h"
#include "db/geometry/geometry_table.h"
#include "db/util/int_list.h"
#include "db/util/record_heap.h"
#include "feak7/exported_stubs.h"
#include "sgm/db/cad_model_deletion.h"
#include "sgm/db/cubic_measures.h"
#include "sgm/db/degenerate_checks.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/geo_tolerance_setting.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/smart_refit.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/tracked_alloc.h"
#include "sgm/db/geometry_store.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/db/model_tags.h"
#include "sgm/db/topology_lists.h"

namespace {

using namespace geomrec;

constexpr int32_t kCurveRecordBytes = 68;
constexpr int32_t kSurfaceRecordBytes = 68;
constexpr int32_t kSolidRecordBytes = 56;
constexpr int32_t kTrimmedSurface = 1002;
constexpr int32_t kMdcSurface = 1010;
constexpr int32_t kCompositeTrimSurface = 1030;
constexpr int32_t kTrimTailWord = 28;
constexpr int32_t kLengthWord = 20;
constexpr int32_t kAreaWord = 26;
constexpr int32_t kSolidNotEvaluable = 38000452;
constexpr int32_t kNotRefittableKind = 13000022;
constexpr int32_t kRefitApplication = 15;
constexpr int32_t kIntListApplication = 7;
constexpr int32_t kNoMemory = 13000211;
constexpr int32_t kSolidAssocKind = 3;

// The record of an entity, its pointer and an image of it.
struct Image {
    DbPersistentPtr pointer{};
    uint8_t bytes[kCurveRecordBytes]{};
};

// Later steps work on this copy, so a failure before the update leaves the record's own fields as
// they were. size must not exceed the 68 bytes of the buffer; a solid fills only the first 56.
int32_t imageOf(const GeomTable& t, int32_t id, int32_t size, Image* image)
{
    if (const int32_t st = geom::lookupKeyId(t, id, &image->pointer); st != 0) {
        return st;
    }
    void* a = nullptr;
    if (const int32_t st = dbAddressForRead(image->pointer, &a); st != 0) {
        return st;
    }
    std::memcpy(image->bytes, a, static_cast<size_t>(size));
    return 0;
}

// A heap block of 12-byte entries {a, b, c} named by the image.
int32_t entryList(uint8_t* image, int32_t countOffset, int32_t listOffset, int32_t n, const int32_t* a,
                  const int32_t* b, const int32_t* c)
{
    // A negative n counts as 0, and a null b or c gives zeros in its column; a must hold n ids.
    // The image names the new block only once it is filled, and the old block is not freed here.
    const int32_t count = std::max(n, 0);
    DbPersistentPtr list{};
    void* l = nullptr;
    if (const int32_t st = mDbAllocRecord(0, &list, &l, kEdgeEntrySize * count); st != 0) {
        return st;
    }
    for (int32_t i = 0; i < count; ++i) {
        setWord(l, kEdgeEntrySize * i, a[i]);
        setWord(l, kEdgeEntrySize * i + 4, b != nullptr ? b[i] : 0);
        setWord(l, kEdgeEntrySize * i + 8, c != nullptr ? c[i] : 0);
    }
    setPointer(image, listOffset, list);
    setWord(image, countOffset, count);
    return 0;
}

// A kernel face given new edges is marked so (tail word 3, value 4); one
// still carrying its loop data (value 2) is cut back to its first tail words.
int32_t markKernelFaceEdges(const uint8_t* image, int32_t* mask)
{
    void* b = nullptr;
    if (const int32_t st = dbAddressForWrite(pointerAt(image, kSurfaceBlob), &b); st != 0) {
        return st;
    }
    auto* blob = static_cast<int32_t*>(b);
    if (blob[0] != kMdcSurface) {
        return 0;
    }
    *mask |= kSgmModifyBlob;
    // The blob changes in place, so its bit goes into the mask and modify replaces the tag entries
    // too. Flags of 2 become 6, then 4; with blob[5] = 28 the length drops to 30 words, the flags
    // at word 29 being the last one kept.
    int32_t& flags = blob[blob[5] + 1];
    flags |= 4;
    if ((flags & 2) != 0) {
        flags &= ~2;
        blob[1] = blob[5] + 2;
    }
    return 0;
}

int32_t traced(int32_t st)
{
    if (st != 0) {
        SGM_TRACE(kSgmTraceStatusResult, st);
    }
    return st;
}

// A new blob as the store takes it: a copy whose caches the kind's
// preparation fills, and the record words (mid point or centre) it gives.
struct NewBlob {
    std::vector<int32_t> words;
    float placed[3]{};
};

int32_t blobOffsetOf(int32_t kind)
{
    return kind == 2 ? kCurveBlob : kind == 3 ? kSurfaceBlob : kSolidBlob;
}

// The new blob's mid point (curve, surface) or centre (solid).
int32_t placeNewBlob(int32_t kind, NewBlob& b)
{
    int32_t* w = b.words.data();
    int32_t st = 0;
    const int32_t level = 0;
    const float half = 0.5f;
    if (kind == 2) {
        float r[12];
        SgmEvalCurveFloat(w, &half, &level, r, &st);
        if (st != 0) {
            return kSgmCurveNotEvaluable;
        }
        std::copy(r, r + 3, b.placed);
    } else if (kind == 3) {
        float r[21];
        SgmEvalSurfaceFloat(w, &half, &half, &level, r, &st);
        if (st == 1) {
            return kSgmCurveNotEvaluable;
        }
        std::copy(r, r + 3, b.placed);
    } else if (w[0] == 2002 || w[0] == 2010 || w[0] == 2011 || w[0] == 2014) {
        // These four kinds are not evaluated: the three words from word 28 on are taken as they
        // stand.
        std::memcpy(b.placed, w + 28, sizeof b.placed);
    } else {
        SetBlobReal(w, 27, -1.0f);
        float r[33];
        SgmEvalSolidFloat(w, &half, &half, &half, &level, r, &st);
        if (st > 0) {
            return kSolidNotEvaluable;
        }
        std::copy(r, r + 3, b.placed);
    }
    return 0;
}

// The entities embedding (kind, id) made free-standing first, then a heap
// copy of the new blob named by the image with its mid point or centre. A
// surface given bit 8 takes the blob even when an embedder cannot be
// refitted; its old blob then carries the new orientation.
int32_t replaceBlob(int32_t mask, int32_t kind, int32_t id, Image& image, NewBlob& b)
{
    const int32_t offset = blobOffsetOf(kind);
    // Runs while the record still names the old blob, and before any allocation, so that a refused
    // refit leaves no new block behind.
    if (const int32_t st = SgmUDbBreakAssociations(kind, id); st != 0) {
        if (kind != 3 || st != kSgmBlobChangeUnavailable || (mask & kSgmModifyAnyway) == 0) {
            return st;
        }
        void* old = nullptr;
        if (const int32_t rd = dbAddressForWrite(pointerAt(image.bytes, offset), &old); rd != 0) {
            return rd;
        }
        static_cast<int32_t*>(old)[4] = b.words[4];
    }
    // Has to come before the copy to the heap, because placing a solid can write word 27 of the
    // blob.
    if (const int32_t st = placeNewBlob(kind, b); st != 0) {
        return st;
    }
    const int32_t n = static_cast<int32_t>(b.words.size());
    DbPersistentPtr stored{};
    void* a = nullptr;
    if (const int32_t st = mDbAllocRecord(0, &stored, &a, 4 * n); st != 0) {
        return st;
    }
    std::memcpy(a, b.words.data(), 4 * static_cast<size_t>(n));
    setPointer(image.bytes, offset, stored);
    std::memcpy(image.bytes + kBlobWords, b.placed, sizeof b.placed);
    return 0;
}

// The steps every kind shares: an image of the record, the new blob (bit
// 2), its new list (bit 4; the kind's list step may add bit 2 for a blob it
// changed in place), its label (bit 1), the image written back by the
// class's update, then the changed blob's tag entries.
template <class ListStep, class Update>
int32_t modify(int32_t mask, const GeomTable& t, int32_t size, int32_t kind, int32_t id, int32_t label,
               NewBlob* blob, ListStep list, Update update)
{
    Image image;
    if (const int32_t st = imageOf(t, id, size, &image); st != 0) {
        return traced(st);
    }
    if ((mask & kSgmModifyBlob) != 0 && blob != nullptr) {
        if (const int32_t st = replaceBlob(mask, kind, id, image, *blob); st != 0) {
            return traced(st);
        }
    }
    // Must follow the blob step, since a surface's list step marks the blob that the image names
    // by then. Mask bits it adds are seen by the tests below, so a change of list alone can also
    // lead to the tag step.
    if ((mask & kSgmModifyList) != 0) {
        if (const int32_t st = list(image.bytes, &mask); st != 0) {
            return traced(st);
        }
    }
    if ((mask & kSgmModifyLabel) != 0) {
        setWord(image.bytes, kLabel, label);
    }
    if ((mask & (kSgmModifyLabel | kSgmModifyBlob | kSgmModifyList)) != 0) {
        if (const int32_t st = update(&image.pointer, image.bytes); st != 0) {
            return traced(st);
        }
    }
    if ((mask & kSgmModifyBlob) != 0) {
        return traced(EdsPsReplaceTagForBlob(0, kind, id));
    }
    return 0;
}

// A copy of the caller's blob, or none without bit 2.
bool newBlobOf(int32_t mask, const int32_t* blob, NewBlob* b)
{
    // Word 1 is the blob's length in words, so a length of 0 or less counts as no blob. The copy
    // lets the preparation reset cache words without touching the caller's.
    if ((mask & kSgmModifyBlob) == 0 || blob == nullptr || blob[1] <= 0) {
        return false;
    }
    b->words.assign(blob, blob + blob[1]);
    return true;
}

// A new curve's length word: the degenerate-size measure, or its true
// length when it is short but runs between two different vertices.
int32_t prepareCurve(int32_t mask, int32_t id, int32_t vertex1, int32_t vertex2, NewBlob& b)
{
    const float t = SgmDbGeoTolerance();
    int32_t* w = b.words.data();
    float measure = 0;
    int32_t degenerate = 0;
    // With mode 0 and no ids, a curve found degenerate gets the measure 0 whatever its vertices;
    // the exception for two different vertices is worked out below.
    if (const int32_t st = SgmDbCheckDegenerate(2, t, w, nullptr, 0, nullptr, nullptr, &measure, &degenerate);
        st != 0) {
        return st;
    }
    SetBlobReal(w, kLengthWord, measure);
    if (t <= measure) {
        return 0;
    }
    bool trueLength = false;
    if ((mask & kSgmModifyList) != 0) {
        trueLength = vertex1 != vertex2;
    } else {
        // The given vertices count only when the list changes too. From the record, a missing end
        // (id 0) counts as different, so {5, 0} and {0, 0} both keep the true length; if the ids
        // cannot be read, the word stays 0.
        int32_t ends[2] = {0, 0};
        trueLength = SgmDbGetEdgeVertexIds(id, ends) == 0 && (ends[0] != ends[1] || ends[0] == 0 || ends[1] == 0);
    }
    if (trueLength) {
        float length = 0;
        // The -1 makes CRV_LENGTH measure again instead of taking the 0 just stored. With t =
        // 0.01, a curve of length 0.004 between vertices 7 and 9 thus goes from 0 back to 0.004.
        SetBlobReal(w, kLengthWord, -1.0f);
        CRV_LENGTH(w, &length);
        SetBlobReal(w, kLengthWord, length);
    }
    return 0;
}

// A new surface's area word, computed afresh; a kernel face keeps its own.
// A composite trimmed surface takes the area of the member that carries its
// loop data.
int32_t prepareSurface(int32_t mask, NewBlob& b)
{
    // When the edges change along with the blob, the degenerate face check runs first, and its
    // failure stops the change before the record is touched.
    if ((mask & kSgmModifyList) != 0) {
        if (const int32_t st = SgmDbWriteBRepBodyCheckDegenFace(); st != 0) {
            return st;
        }
    }
    int32_t* w = b.words.data();
    if (w[0] == kMdcSurface) {
        return 0;
    }
    SetBlobReal(w, kAreaWord, -1.0f);
    float area = -1;
    int32_t index = 0;
    if (w[0] == kCompositeTrimSurface && SgmBlobGetLoopDataIndex(w, &index) == 0) {
        // index lies 28 words past the start of the member that holds the loop data: index 70
        // gives at = 42. The member is used only if it is a 1002 blob with its tail at word 28 and
        // lies wholly inside the composite; otherwise the composite itself is measured.
        const int32_t at = index - kTrimTailWord;
        if (at > 0 && at + 27 < w[1] && w[at] == kTrimmedSurface && w[at + 5] == kTrimTailWord &&
            at + w[at + 1] <= w[1]) {
            SetBlobReal(w + at, kAreaWord, -1.0f);
            SRF_AREA_GET(w + at, &area);
            SetBlobReal(w, kAreaWord, area);
            return 0;
        }
    }
    SRF_AREA_GET(w, &area);
    SetBlobReal(w, kAreaWord, area);
    return 0;
}

} // namespace

int32_t SgmDbModifyCrv(int32_t mask, int32_t id, int32_t label, const int32_t* blob, int32_t vertex1,
                       int32_t vertex2)
{
    NewBlob b;
    const bool given = newBlobOf(mask, blob, &b);
    if (given) {
        if (const int32_t st = prepareCurve(mask, id, vertex1, vertex2, b); st != 0) {
            return traced(st);
        }
    }
    auto vertices = [&](uint8_t* image, int32_t*) {
        const int32_t ids[2] = {vertex1, vertex2};
        // Ids of 0 or less are left out, so vertices 0 and 9 give a list of one. With none left
        // the image is unchanged and the curve keeps its old vertices.
        const int32_t count = (vertex1 > 0 ? 1 : 0) + (vertex2 > 0 ? 1 : 0);
        if (count == 0) {
            return 0;
        }
        DbPersistentPtr list{};
        void* l = nullptr;
        if (const int32_t st = mDbAllocRecord(0, &list, &l, 4 * count); st != 0) {
            return st;
        }
        int32_t k = 0;
        for (const int32_t v : ids) {
            if (v > 0) {
                setWord(l, 4 * k++, v);
            }
        }
        setPointer(image, kCurvePoints, list);
        setWord(image, kCurvePointCount, count);
        return 0;
    };
    return modify(mask, geom::kCurve, kCurveRecordBytes, 2, id, label, given ? &b : nullptr, vertices,
                  mDbModifyCurveRecord);
}

int32_t SgmDbModifySurface(int32_t mask, int32_t id, int32_t label, const int32_t* blob, int32_t n,
                           const int32_t* edgeIds, const int32_t* loops, const int32_t* senses)
{
    NewBlob b;
    const bool given = newBlobOf(mask, blob, &b);
    if (given) {
        if (const int32_t st = prepareSurface(mask, b); st != 0) {
            return traced(st);
        }
    }
    auto edges = [&](uint8_t* image, int32_t* m) {
        // Unlike a curve's vertices, an n of 0 or less does replace the list, with an empty one.
        if (const int32_t st = entryList(image, kSurfaceEdgeCount, kSurfaceEdges, n, edgeIds, loops, senses);
            st != 0) {
            return st;
        }
        return markKernelFaceEdges(image, m);
    };
    return modify(mask, geom::kSurface, kSurfaceRecordBytes, 3, id, label, given ? &b : nullptr, edges,
                  mDbModifySurfaceRecord);
}

int32_t SgmDbModifySolid(int32_t mask, int32_t id, int32_t label, const int32_t* blob, int32_t n,
                         const int32_t* surfaceIds, const int32_t* senses, const int32_t* qualifiers)
{
    NewBlob b;
    const bool given = newBlobOf(mask, blob, &b);
    auto faces = [&](uint8_t* image, int32_t*) {
        // Entries hold surface, qualifier and sense, so the last two arrays are passed in the
        // reverse of the parameter order.
        return entryList(image, kSolidFaceCount, kSolidFaces, n, surfaceIds, qualifiers, senses);
    };
    return modify(mask, geom::kSolid, kSolidRecordBytes, 4, id, label, given ? &b : nullptr, faces,
                  [](const DbPersistentPtr* p, uint8_t* image) { return mDbModifySolidRecord(p, image); });
}

int32_t SgmUDbBreakAssociations(int32_t kind, int32_t id)
{
    if (kind < 2 || kind > 4) {
        return traced(kNotRefittableKind);
    }
    // The index has one cursor, and the refits below walk it again.
    DbIntList pairs{};
    int32_t k = 0, e = 0;
    // Association kinds are one lower than blob kinds: a surface, 3, is looked up as 2, and an
    // embedder found as 1 is a curve, 2.
    for (int32_t st = mDbFindEntityAssoc(kind - 1, id, &k, &e); st == 0; st = mDbNextEntityAssoc(&k, &e)) {
        listAdd(&pairs, k);
        listAdd(&pairs, e);
    }
    int32_t status = 0;
    for (int32_t i = 0; i + 1 < pairs.count; i += 2) {
        const int32_t embedder = pairs.items[i] + 1, embedderId = pairs.items[i + 1];
        if (pairs.items[i] == 0 && embedderId == 0) {
            // A deletion mark, not an embedding entity.
            continue;
        }
        const int32_t* stored = nullptr;
        if (embedder == 2) {
            status = SgmUGetCurveBlobById(embedderId, &stored);
        } else if (embedder == 3) {
            status = SgmUGetSurfaceBlobById(embedderId, &stored);
        } else if (embedder == 4) {
            status = SgmUGetSolidBlobById(embedderId, &stored);
        } else {
            status = kNotRefittableKind;
        }
        if (status != 0) {
            continue;
        }
        const int32_t* refit = nullptr;
        status = SgmDbSmartRefit(stored, 1, -1.0, &refit);
        if (status == 0) {
            // Storing the refit first breaks the embedder's own associations, so a chain is stored
            // from the outside in: with curve 5 in surface 8 and that in surface 12, the order is
            // 12, 8, 5. Only the blob bit is set, so the label 0 and the empty lists are ignored.
            status = embedder == 2   ? SgmDbModifyCrv(kSgmModifyBlob, embedderId, 0, refit, 0, 0)
                     : embedder == 3 ? SgmDbModifySurface(kSgmModifyBlob, embedderId, 0, refit, 0, nullptr,
                                                          nullptr, nullptr)
                                     : SgmDbModifySolid(kSgmModifyBlob, embedderId, 0, refit, 0, nullptr, nullptr,
                                                        nullptr);
        } else {
            // Every refit failure becomes this one status, which replaceBlob looks for when a
            // surface may take its blob anyway.
            status = kSgmBlobChangeUnavailable;
        }
        // The refit can be the stored blob itself, which belongs to the store; only a separate
        // block is freed.
        if (refit != nullptr && refit != stored) {
            MemFree(kRefitApplication, const_cast<int32_t*>(refit), __FILE__, __LINE__);
        }
        if (status != 0) {
            break;
        }
    }
    MemFree(kIntListApplication, pairs.items, __FILE__, __LINE__);
    return status;
}

int32_t mDbModifySolidRecord(const DbPersistentPtr* pointer, const uint8_t* image)
{
    DbEmbeddedAssocMarkDirty();
    if (const int32_t st = dbModifyLabelAndBlob(geom::kSolid, kSolidAssocKind, kSolidBlob, pointer, image);
        st != 0) {
        return st;
    }
    void* a = nullptr;
    if (const int32_t st = dbAddressForRead(*pointer, &a); st != 0) {
        return st;
    }
    // A new list is allocated while the old one still exists, so a changed list shows as a
    // different pointer. Equal pointers mean the surfaces' lists need no update.
    const DbPersistentPtr oldList = pointerAt(a, kSolidFaces);
    const DbPersistentPtr newList = pointerAt(image, kSolidFaces);
    if (oldList.segment != newList.segment || oldList.offset != newList.offset) {
        // Must come before the copy below, because it reads the old face list through the record
        // and frees it.
        if (const int32_t st = DbSolidModify(a, image); st != 0) {
            return st;
        }
    }
    // The address held so far was for reading only. The whole image goes in last, once the
    // surfaces agree with the new face list.
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    std::memcpy(a, image, kSolidRecordBytes);
    return 0;
}

int32_t DbSolidModify(const void* record, const uint8_t* image)
{
    const int32_t solidId = word(record, kId);
    std::vector<int32_t> current;
    if (const int32_t st = listWords(record, kSolidFaceCount, kSolidFaces, kEdgeEntrySize, current); st != 0) {
        return st;
    }
    const DbPersistentPtr oldList = pointerAt(record, kSolidFaces);
    // One removal for each entry, so a surface listed twice is taken off twice; the additions
    // below are counted to match.
    for (const int32_t s : current) {
        if (const int32_t st = DbDeleteFromSurfaceBody(s, solidId); st != 0) {
            return st;
        }
    }
    if (isSet(oldList)) {
        if (const int32_t st = dbFree(0, oldList); st != 0) {
            return st;
        }
    }
    std::vector<int32_t> faces;
    if (const int32_t st = listWords(image, kSolidFaceCount, kSolidFaces, kEdgeEntrySize, faces); st != 0) {
        return st;
    }
    std::vector<int32_t> sorted = faces;
    if (sorted.size() != faces.size()) {
        return kNoMemory;
    }
    std::sort(sorted.begin(), sorted.end());
    for (const int32_t s : faces) {
        const auto range = std::equal_range(sorted.begin(), sorted.end(), s);
        const int32_t uses = static_cast<int32_t>(range.second - range.first);
        int32_t distinct = 0;
        if (const int32_t st = DbCountSolidsForSurface(s, &distinct); st != 0) {
            return st;
        }
        std::vector<int32_t> solids(static_cast<size_t>(std::max(distinct, 0)));
        if (distinct > 0) {
            if (const int32_t st = DbGetSolidsForSurface(s, distinct, solids.data()); st != 0) {
                return st;
            }
        }
        // Tells whether the solid is named, not how often. For faces {4, 4, 9}, surface 4 has 2
        // uses and is added on both passes, as 0 or 1 is below 2, and 9 is added once. A surface
        // listed once that already names the solid is left alone.
        const int32_t named = std::find(solids.begin(), solids.end(), solidId) != solids.end() ? 1 : 0;
        if (named < uses) {
            if (const int32_t st = DbAddToSurfaceBody(s, solidId); st != 0) {
                return st;
            }
        }
    }
    return 0;
}

// Adds without looking for an existing entry itself; DbSolidModify decides beforehand whether the
// solid is still needed on the surface.
int32_t DbAddToSurfaceBody(int32_t surfaceId, int32_t solidId)
{
    return dbAddSurfaceSolid(surfaceId, solidId);
}

int32_t DbDeleteFromSurfaceBody(int32_t surfaceId, int32_t solidId)
{
    return dbRemoveSurfaceSolid(surfaceId, solidId);
}
