/*
 * Stores points, merges those that coincide, and changes stored points while keeping the label and
 * coordinate indexes in step. A new point is first built as an unconstructed record with its blob;
 * label clashes and coincident points are then settled, and the record is either constructed or
 * given back. Coincidence is searched through an index ordered by the sum of the coordinates.
 * Changes to a point build a new record image, with a new blob when blob data changes, and one
 * function compares old and new to decide which indexes to touch. Adding entities to groups and
 * applying the write transform stand apart from this path.
 */
#include "sgm/db/point_writer.h"

#include <cstring>

#include "db/geometry/embedded_assoc.h"
#include "db/geometry/geometry_deletion.h"
#include "db/geometry/geometry_groups.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/geometry/point_xyz_index.h"
#include "db/graphics/groups.h"
#include "db/util/record_heap.h"
#include "db/util/table_class.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/db/write_policy.h"

namespace {

using namespace geomrec;

constexpr int32_t kPointClass = 0;
constexpr int32_t kPointRecordBytes = 40;
constexpr int32_t kPointBlobWords = 6;
constexpr int32_t kCartesianPoint = 10;

// Three rows of four, rotation then translation, so the translation sits at indexes 3, 7 and 11.
// The starting value is the identity.
struct WriteTransform {
    bool on = false;
    float matrix[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
} g_transform;

// Coordinates are stored as floats; they are widened so that sums and distances are worked out in
// double.
void readXyz(const void* blob, double out[3])
{
    float f[3];
    std::memcpy(f, static_cast<const uint8_t*>(blob) + kPointBlobXyz, sizeof f);
    for (int32_t k = 0; k < 3; ++k) {
        out[k] = f[k];
    }
}

int32_t blobOfRecord(const void* record, const void** blob)
{
    const int32_t* b = nullptr;
    const int32_t st = sgmReadStoredPointBlob(record, &b);
    *blob = b;
    return st;
}

// Gives back a point record that has not been constructed; callers use it only before that step.
int32_t release(DbPersistentPtr* p)
{
    return dbClassOps(kPointClass)->deallocate(kPointClass, p);
}

int32_t addToCurrentGroup(int32_t id)
{
    int32_t group = 0;
    if (const int32_t st = DbGetCurrentGroupId(&group); st != 0) {
        return st;
    }
    // Kind 1 is a point in SgmDbAddEntityToGroup; the last word is the flag passed on to the
    // group.
    const int32_t reference[3] = {1, id, 1};
    return SgmDbAddEntityToGroup(reference, group);
}

// addToGroup is set for a newly stored point and for an unlabelled one that has just received a
// label, but not for a merge into a labelled point, which leaves that point's groups alone.
struct WriteResult {
    int32_t status = 0;
    int32_t label = 0;
    int32_t id = 0;
    bool addToGroup = false;
};

// Each way out before construct gives the new record back once its blob is in place. A vertexMode
// of 0 means an explicit point, where a coincident labelled point is a question for
// SgmDbDuplicateGeometry; any other value quietly shares the point that is there.
WriteResult writeGrid(const float xyz[3], float tolerance, int32_t vertexMode, int32_t wanted,
                      int32_t* existsCreateAll, int32_t* existsRefuseAll, int32_t* dupCreateAll, int32_t* dupSkipAll,
                      int32_t company, int32_t* reuse)
{
    WriteResult r;
    const bool reportMerge = wanted == kSgmLabelReportMerge;
    const bool refuseUnlabelled = wanted == kSgmLabelRefuseUnlabelled;
    // The two special values are requests, not labels, so the record starts with label 0 for them.
    int32_t label = reportMerge || refuseUnlabelled ? 0 : wanted;

    const DbClassOps* ops = dbClassOps(kPointClass);
    DbPersistentPtr p{};
    void* a = nullptr;
    if ((r.status = ops->allocate(kPointClass, 0, &p)) != 0 || (r.status = dbAddressForWrite(p, &a)) != 0) {
        SGM_TRACE(kSgmTraceStatusOut, r.status);
        return r;
    }
    setWord(a, kLabel, label);
    setWord(a, kPointCurveCount, 0);
    void* b = nullptr;
    // This second allocate on the same pointer, now with a word count, supplies the blob. The
    // record's address is taken again before its blob pointer is read.
    if ((r.status = ops->allocate(kPointClass, kPointBlobWords, &p)) != 0 ||
        (r.status = dbAddressForWrite(p, &a)) != 0 || (r.status = dbAddressForWrite(pointerAt(a, kPointBlob), &b)) != 0) {
        SGM_TRACE(kSgmTraceStatusOut, r.status);
        release(&p);
        return r;
    }
    auto* blob = static_cast<int32_t*>(b);
    // Word 0 is the type, word 1 the length in words, word 2 the company, and words 3 to 5 the
    // coordinates that readXyz reads back.
    blob[0] = kCartesianPoint;
    blob[1] = kPointBlobWords;
    blob[2] = company;
    std::memcpy(blob + 3, xyz, 3 * sizeof(float));

    const bool explicitMode = vertexMode == 0;
    if (explicitMode && label > 0) {
        const int32_t check = SgmDbEntityExistsOk(1, label, existsCreateAll, existsRefuseAll);
        if (check == kSgmReplaceLabelled) {
            // The old point goes before the coincidence search, so a point being replaced at the
            // same place is not reported as a duplicate of its replacement.
            if ((r.status = mDbDeletePointByLabel(label)) != 0) {
                SGM_TRACE(kSgmTraceStatusOut, r.status);
                release(&p);
                return r;
            }
        } else if (check != 0) {
            r.status = check;
            // A refusal is an ordinary answer and leaves no trace; other statuses are traced as
            // errors.
            if (check != kSgmRefuseLabelled) {
                SGM_TRACE(kSgmTraceStatusOut, r.status);
            }
            release(&p);
            return r;
        }
    }

    int32_t found = 0;
    const void* match = nullptr;
    // The search runs before construct, while the new point is not yet a stored one that could
    // match itself.
    if ((r.status = dbAddressForRead(p, &a)) != 0 ||
        (r.status = SgmDbFindCoincidentPoint(a, tolerance, &found, &match)) != 0) {
        SGM_TRACE(kSgmTraceStatusOut, r.status);
        release(&p);
        return r;
    }
    bool store = found == 0;
    if (found != 0) {
        *reuse = 2;
        // By now reuse is 2, and it stays so even if a second point is stored at the same place
        // after all.
        const int32_t matchId = word(match, kId);
        const int32_t matchLabel = word(match, kLabel);
        // A negative label marks an unlabelled point. Unless the caller refuses this, the stored
        // point takes the wanted label, or the next one when none was given, and no second point
        // is made.
        if (matchLabel < 0) {
            r.id = matchId;
            if (refuseUnlabelled) {
                release(&p);
                r.status = kSgmDuplicateDeclined;
                r.label = -1;
                return r;
            }
            if (label == 0 && (r.status = SgmDbNextPointLabel(&label)) != 0) {
                SGM_TRACE(kSgmTraceStatusOut, r.status);
                release(&p);
                return r;
            }
            const bool wasImplicit = static_cast<const uint8_t*>(match)[kPointFlag] == 1;
            // Mask 3 also writes the flag, with the 0 passed below, so an implicit point that is
            // now asked for explicitly becomes explicit. Mask 1 changes the label alone.
            const int32_t mask = explicitMode && wasImplicit ? 3 : 1;
            if ((r.status = SgmDbModifyPoint(mask, matchId, label, 0, 0, 0, nullptr)) != 0) {
                SGM_TRACE(kSgmTraceStatusOut, r.status);
                release(&p);
                return r;
            }
            r.status = release(&p);
            r.label = label;
            r.addToGroup = r.status == 0;
            return r;
        }
        if (!explicitMode) {
            r.status = release(&p);
            // The merge has taken place as usual; the declined status only lets this caller learn
            // of it, with the label and id filled in.
            if (reportMerge && r.status == 0) {
                r.status = kSgmDuplicateDeclined;
            }
            r.label = matchLabel;
            r.id = matchId;
            return r;
        }
        const int32_t kind = company == kSgmHostCompany ? -1 : 1;
        // Only the answer 1 stores a second point beside the first.
        store = SgmDbDuplicateGeometry(kind, matchLabel, dupCreateAll, dupSkipAll) == 1;
        if (!store) {
            release(&p);
            r.status = kSgmDuplicateDeclined;
            r.label = matchLabel;
            r.id = matchId;
            return r;
        }
    }
    if ((r.status = dbAddressForWrite(p, &a)) != 0) {
        SGM_TRACE(kSgmTraceStatusOut, r.status);
        release(&p);
        return r;
    }
    static_cast<uint8_t*>(a)[kPointFlag] = explicitMode ? 0 : 1;
    if ((r.status = ops->construct(kPointClass, &p)) != 0 || (r.status = dbAddressForRead(p, &a)) != 0) {
        SGM_TRACE(kSgmTraceStatusOut, r.status);
        return r;
    }
    // Read back from the constructed record, since this function assigns no id and may have
    // started with label 0.
    r.label = word(a, kLabel);
    r.id = word(a, kId);
    r.addToGroup = true;
    return r;
}

} // namespace

void AsmDbWriteGrid(const float xyz[3], float tolerance, int32_t vertexMode, int32_t* label,
                    int32_t* existsCreateAll, int32_t* existsRefuseAll, int32_t* dupCreateAll, int32_t* dupSkipAll,
                    int32_t company, int32_t* reuse, int32_t* id, int32_t* status)
{
    *status = 0;
    *reuse = 0;
    const WriteResult r = writeGrid(xyz, tolerance, vertexMode, *label, existsCreateAll, existsRefuseAll,
                                    dupCreateAll, dupSkipAll, company, reuse);
    *status = r.status;
    // A declined duplicate also returns the label and id, which are then those of the point
    // already stored (label -1 if it has none). After other failures the caller's label and id are
    // left as they were.
    if (r.status == 0 || r.status == kSgmDuplicateDeclined) {
        *label = r.label;
        *id = r.id;
    }
    // The point is already stored here, so a group failure changes the status but does not undo
    // the point, its label or its id.
    if (r.status == 0 && r.addToGroup) {
        if ((*status = addToCurrentGroup(r.id)) != 0) {
            SGM_TRACE(kSgmTraceStatusOut, *status);
        }
    }
}

int32_t SgmDbFindCoincidentPoint(const void* record, double tolerance, int32_t* found, const void** foundRecord)
{
    *found = 0;
    const void* blob = nullptr;
    if (const int32_t st = blobOfRecord(record, &blob); st != 0) {
        return st;
    }
    double p[3];
    readXyz(blob, p);
    // Points within tolerance differ by at most tolerance in each coordinate, so their sums differ
    // by at most three times that. For (1, 2, 3) and tolerance 0.01 the scan covers sums from 5.97
    // to 6.03.
    const double s = p[0] + p[1] + p[2];
    const double window = 3 * tolerance;
    void* candidate = nullptr;
    int32_t st = mDbFindFirstPointXyz(s - window, &candidate);
    for (; st == 0; st = mDbFindNextPointXyz(&candidate)) {
        if ((st = blobOfRecord(candidate, &blob)) != 0) {
            return st;
        }
        double q[3];
        readXyz(blob, q);
        // Candidates come in rising order of their sum, so the first one past the window ends the
        // search.
        if (q[0] + q[1] + q[2] > s + window) {
            return 0;
        }
        const double dx = q[0] - p[0];
        const double dy = q[1] - p[1];
        const double dz = q[2] - p[2];
        // Equal sums do not mean equal places: (2, 1, 3) also sums to 6 but lies about 1.41 away.
        // The first point that passes is taken, which need not be the nearest; with tolerance 0
        // only identical coordinates pass.
        if (dx * dx + dy * dy + dz * dz <= tolerance * tolerance) {
            *found = 1;
            *foundRecord = candidate;
            return 0;
        }
    }
    // Reaching the end of the index is a normal result with found still 0; foundRecord is then
    // left untouched.
    return st == geom::kPoint.notFound ? 0 : st;
}

// The reference is kind, id and flag. The argument order differs among the calls below, some
// taking the group first and some last; where both are plain integers the compiler will not notice
// a swap. Unlisted kinds are ignored with status 0.
int32_t SgmDbAddEntityToGroup(const int32_t reference[3], int32_t groupId)
{
    const int32_t id = reference[1];
    const int32_t flag = reference[2];
    switch (reference[0]) {
    case 1: return mDbAddPointToGroup(groupId, id, flag);
    case 2: return mDbAddCurveToGroup(groupId, id, flag);
    case 3: return mDbAddSurfaceToGroup(groupId, id, flag);
    case 4: return mDbAddSolidToGroup(groupId, id, flag);
    case 174: return mDbAddPlaneToGroup(groupId, id, flag);
    case 175: return mDbAddVectorToGroup(groupId, id, flag);
    case 123: return DbAddNodeToGroup(reference, groupId);
    case 124: return DbAddElemToGroup(reference, groupId);
    case 161: return DbAddMpcToGroup(id, groupId);
    case 179: return mDbAddConnectorToGroup(reference, groupId);
    default: return 0;
    }
}

// Mask bits: 1 label, 2 implicit flag, 4 company, 8 type, 16 coordinates. Arguments whose bit is
// clear are not used, so xyz may be null without bit 16.
int32_t SgmDbModifyPoint(int32_t mask, int32_t id, int32_t label, int32_t implicit, int32_t company, int32_t type,
                         const float xyz[3])
{
    void* stored = nullptr;
    if (const int32_t st = geom::readKeyId(geom::kPoint, id, &stored); st != 0) {
        return st;
    }
    uint8_t image[kPointRecordBytes];
    std::memcpy(image, stored, sizeof image);
    // Checked after the lookup, so an unknown id fails even when there is nothing to change.
    if ((mask & 31) == 0) {
        return 0;
    }
    if ((mask & (4 | 8 | 16)) != 0) {
        const void* old = nullptr;
        if (const int32_t st = blobOfRecord(stored, &old); st != 0) {
            return st;
        }
        // Blob data is changed in a new blob, not in place. mDbModifyPointRecord looks for moved
        // coordinates only when the blob pointers differ, and it needs the old blob to find the
        // old index entry.
        DbPersistentPtr fresh{};
        if (const int32_t st = dbMalloc(0, 4 * kPointBlobWords, &fresh); st != 0) {
            return st;
        }
        void* b = nullptr;
        if (const int32_t st = dbAddressForWrite(fresh, &b); st != 0) {
            return st;
        }
        // The old blob may have moved while the new one was taken.
        if (const int32_t st = geom::readKeyId(geom::kPoint, id, &stored); st != 0) {
            return st;
        }
        if (const int32_t st = blobOfRecord(stored, &old); st != 0) {
            return st;
        }
        auto* words = static_cast<int32_t*>(b);
        std::memcpy(words, old, 4 * kPointBlobWords);
        if ((mask & 4) != 0) {
            words[2] = company;
        }
        if ((mask & 8) != 0) {
            words[0] = type;
        }
        if ((mask & 16) != 0) {
            std::memcpy(words + 3, xyz, 3 * sizeof(float));
        }
        setPointer(image, kPointBlob, fresh);
    }
    if ((mask & 1) != 0) {
        setWord(image, kLabel, label);
    }
    if ((mask & 2) != 0) {
        image[kPointFlag] = static_cast<uint8_t>(implicit & 0xff);
    }
    if (const int32_t st = mDbModifyPointRecord(id, image); st != 0) {
        SGM_TRACE(kSgmTraceStatusResult, st);
        return st;
    }
    return 0;
}

// Takes a full record image. If the image points to a different blob, that blob belongs to the
// record afterwards and the old one is freed, so the caller must not free either.
int32_t mDbModifyPointRecord(int32_t id, const void* image)
{
    DbPersistentPtr p{};
    if (const int32_t st = geom::lookupKeyId(geom::kPoint, id, &p); st != 0) {
        return st;
    }
    void* a = nullptr;
    if (const int32_t st = dbAddressForRead(p, &a); st != 0) {
        return st;
    }
    uint8_t old[kPointRecordBytes];
    std::memcpy(old, a, sizeof old);
    const int32_t oldLabel = word(old, kLabel);
    const int32_t newLabel = word(image, kLabel);
    if (oldLabel != newLabel) {
        DbTableClass& cls = geom::tableClass(geom::kPoint);
        int32_t largest = -1;
        // Asked before the label entries change, so that it still describes the table with the old
        // label in it.
        const bool known = geom::maxLabel(geom::kPoint, &largest) == 0;
        // An unlabelled point may have no label entry.
        if (const int32_t st = geom::deleteLabel(geom::kPoint, oldLabel, id); st != 0 && oldLabel >= 0) {
            return st;
        }
        if (const int32_t st = geom::insertLabel(geom::kPoint, newLabel, id, &p); st != 0) {
            return st;
        }
        // With 50 as the largest label, changing 10 to 70 gives 70, changing 10 to 20 keeps 50,
        // and changing 50 to 20 gives -1, because the next largest cannot be told from these
        // numbers.
        if (known && newLabel > largest) {
            cls.largestLabel = newLabel;
        } else if (!known || oldLabel == largest) {
            cls.largestLabel = -1;
        } else {
            cls.largestLabel = largest;
        }
        DbEmbeddedAssocDelete(0, id);
        if (newLabel > 0) {
            cls.lastCreatedKey = newLabel;
        }
    }
    const DbPersistentPtr oldBlob = pointerAt(old, kPointBlob);
    const DbPersistentPtr newBlob = pointerAt(image, kPointBlob);
    if (oldBlob.segment != newBlob.segment || oldBlob.offset != newBlob.offset) {
        float before[3];
        // The old coordinates are read through the old blob, so this must come before that blob is
        // freed. They are also the key under which the index entry is deleted.
        if (const int32_t st = sgmReadStoredPoint(old, before); st != 0) {
            return st;
        }
        void* nb = nullptr;
        if (const int32_t st = dbAddressForRead(newBlob, &nb); st != 0) {
            return st;
        }
        float after[3];
        std::memcpy(after, static_cast<const uint8_t*>(nb) + kPointBlobXyz, sizeof after);
        // A bytewise comparison: a change of only company or type leaves the coordinate index
        // alone.
        if (std::memcmp(before, after, sizeof before) != 0) {
            if (const int32_t st = mDbDeletePointXyz(before, id); st != 0) {
                return st;
            }
            if (const int32_t st = mDbInsertPointXyz(after, id, &p); st != 0) {
                return st;
            }
        }
        dbFree(0, oldBlob);
    }
    if (const int32_t st = dbAddressForWrite(p, &a); st != 0) {
        return st;
    }
    std::memcpy(a, image, kPointRecordBytes);
    return 0;
}

void SgmDbApplyWriteTransform(int32_t kind, void* pointOrBlob)
{
    if (!g_transform.on || pointOrBlob == nullptr) {
        return;
    }
    const float* m = g_transform.matrix;
    if (kind == 1) {
        auto* x = static_cast<float*>(pointOrBlob);
        // Copied first, because each row needs all three original coordinates while x is being
        // overwritten.
        const float in[3] = {x[0], x[1], x[2]};
        for (int32_t r = 0; r < 3; ++r) {
            x[r] = m[4 * r] * in[0] + m[4 * r + 1] * in[1] + m[4 * r + 2] * in[2] + m[4 * r + 3];
        }
        return;
    }
    if (kind < 2 || kind > 4) {
        return;
    }
    // Placement words 6 to 17, rows of (R | T); word 3 says it applies.
    auto* blob = static_cast<int32_t*>(pointOrBlob);
    float b[12];
    std::memcpy(b, blob + 6, sizeof b);
    float out[12];
    // Without a placement of its own the blob takes the write transform as it is, and word 3 is
    // set so that the placement counts from then on.
    if (blob[3] == 0) {
        std::memcpy(out, m, sizeof out);
        blob[3] = 1;
    } else {
        for (int32_t r = 0; r < 3; ++r) {
            for (int32_t c = 0; c < 4; ++c) {
                // The blob's own placement acts first and the write transform second. If the
                // transform turns x into y and then shifts x by 5, a blob placed at (2, 0, 0) ends
                // at (5, 2, 0); the opposite order would give (7, 0, 0).
                float v = c == 3 ? m[4 * r + 3] : 0.0f;
                for (int32_t k = 0; k < 3; ++k) {
                    v += m[4 * r + k] * b[4 * k + c];
                }
                out[4 * r + c] = v;
            }
        }
    }
    std::memcpy(blob + 6, out, sizeof out);
}
