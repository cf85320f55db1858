/*
 * Creates coordinate frames and reads them back, each frame being a CoordinateFrame row bound to a
 * Transform row that holds its axes and origin. Creation picks or checks the label against the
 * highest one in use, inserts the frame row and then writes the transform. The reading functions
 * all go through readAxes, which finds the frame by label with DbFGetCoordinateFrame and copies
 * the matrix out as float or double. Database work runs in blocks that turn engine results into
 * status codes, except for the transform steps, whose raw engine values are returned as they are.
 */
#include "db/geometry/coord/coordinate_frames.h"

#include <cstring>

#include "db/util/access_frame.h"
#include "db/util/float_narrowing.h"

namespace {

constexpr const char* kSource = "db/geometry/coord/DbCoordinateFrame";

const DbBlockTexts kCreateTexts{.source = kSource,
                                .line = 60,
                                .abortText = "DbAbort in dbCreateCoordinateFrame during insert",
                                .alertText = "DbAlert in dbCreateCoordinateFrame during insert"};
const DbBlockTexts kGetTexts{.source = kSource,
                             .line = 120,
                             .abortText = "DbAbort in dbGetCoordinateFrame during select - coordinate_frame table",
                             .alertText = "DbAlert in DbFGetCoordinateFrame during get - coordinate_frame table",
                             .notFound = kDbNoSuchFrame};
// Has no code for a missing row, because DbGetMaxCoordFrameLabel handles that case before the
// chain sees it.
const DbBlockTexts kMaxTexts{.source = kSource,
                             .line = 150,
                             .abortText = "DbError during fetch - coord",
                             .alertText = "DbAlert during fetch - coord"};
const DbBlockTexts kLabelTexts{.source = kSource,
                               .line = 175,
                               .abortText = "DbAbort during get - coords table",
                               .alertText = "DbAlert during get - coords table",
                               .notFound = kDbNoSuchFrame};

// Told of every frame made; nothing listens in this system.
void frameCreated(int32_t) {}

// The transform of a new frame: axes in rows 0 to 2, the origin in row 3.
// Only the writes of row 3 and the binding decide the result.
int32_t writeTransform(KdbRef<CoordinateFrame>& frame, const float* origin, const float* axes)
{
    KdbRef<Transform> t;
    if (KdbResult r = Transform::insert(t, DbNextFreeId(*Transformid::key), Db::m_current); r != KdbResult::Success)
        return r.value();
    auto matrix = t.matrix();
    auto origin4 = matrix.at(3);
    for (int32_t i = 0; i < 3; ++i) {
        auto row = matrix.at(i);
        for (int32_t k = 0; k < 3; ++k) {
            // Each axis takes three consecutive input values: the y of axis 3 is axes[7] and lands
            // in row 2, column 1. A failed write ends the copying of this row only.
            if (row.set(k, axes[3 * i + k]) != KdbResult::Success) break;
        }
        // The fourth column is 0 for the axes and 1 for the origin, the usual homogeneous form for
        // row vectors: directions are not shifted, points are.
        row.set(3, 0.0);
        if (KdbResult r = origin4.set(i, origin[i]); r != KdbResult::Success) return r.value();
    }
    if (KdbResult r = origin4.set(3, 1.0); r != KdbResult::Success) return r.value();
    return frame.set_transform(t).value();
}

// The frame of a label and its transform's values, rows 0 to 3.
template <class V>
int32_t readAxes(int32_t label, int32_t* id, int32_t* type, int32_t* workingPlane, V* origin, V* axes)
{
    KdbRef<CoordinateFrame> frame;
    if (const int32_t st = DbFGetCoordinateFrame(label, id, type, workingPlane, &frame); st != 0) return st;
    // By now the lookup has already filled id, type and workingPlane, so a caller that gets 7
    // still receives them; only origin and axes are left alone.
    if (frame.transform_is_null()) return kDbFrameHasNoTransform;
    const auto matrix = frame.transform().matrix();
    const auto origin4 = matrix.at(3);
    for (int32_t i = 0; i < 3; ++i) {
        const auto row = matrix.at(i);
        // Chosen at compile time: float callers get each value through dbNarrowToFloat, double
        // callers get it as the matrix returns it.
        if constexpr (std::is_same_v<V, float>) {
            origin[i] = dbNarrowToFloat(origin4.get(i));
            for (int32_t k = 0; k < 3; ++k) axes[3 * i + k] = dbNarrowToFloat(row.get(k));
        } else {
            origin[i] = origin4.get(i);
            for (int32_t k = 0; k < 3; ++k) axes[3 * i + k] = row.get(k);
        }
    }
    return 0;
}

} // namespace

int32_t DbFCreateCoordinateFrame(int32_t* label, int32_t type, const float* origin, const float* axes,
                                 int32_t* nextFreeLabel)
{
    // Stays 0 when there is no frame yet, which makes 1 the first label. With a highest label of
    // 7, m is 8: label 0 becomes 8 and the next is 9, label 12 gives 13 as the next, and label 5
    // leaves it at 8.
    int32_t highest = 0;
    DbGetMaxCoordFrameLabel(&highest);
    const int32_t m = highest + 1;
    int32_t next = m;
    if (*label == 0) {
        *label = m;
        next = m + 1;
    } else if (*label > 0 && *label >= m) {
        next = *label + 1;
    }
    KdbRef<CoordinateFrame> frame;
    // The steps are chained so that a failed insert keeps the setters from working on a frame that
    // was not bound.
    const int32_t st = DbRunBlockUnguarded(kCreateTexts, [&](DbChain& c) {
        c.then([&] { return CoordinateFrame::insert(frame, *label, *label, 0, Db::m_current); });
        c.then([&] { return frame.set_cfType(type); });
        c.then([&] { return frame.set_workingPlane(3); });
    });
    if (st != 0) return st;
    *nextFreeLabel = next;
    // Runs after the block, so its failures come back as engine result values and not as the
    // block's status codes. nextFreeLabel has been set by then, whatever the transform's outcome.
    const int32_t written = writeTransform(frame, origin, axes);
    if (written == 0) frameCreated(*label);
    return written;
}

int32_t DbFGetCoordinateFrame(int32_t label, int32_t* id, int32_t* type, int32_t* workingPlane,
                              KdbRef<CoordinateFrame>* frame)
{
    return DbRunBlockUnguarded(kGetTexts, [&](DbChain& c) {
        // The search goes by the label key; DbGetCoordFrameLabel below goes the other way and
        // looks up by id.
        KeyStructure key(*CoordinateFramelabel::key);
        CoordinateFramelabel(key).set_label(label);
        c.then([&] { return Db::m_current->lookup(key, frame); });
        c.apply([&] {
            *id = frame->id();
            *type = frame->cfType();
            // The three callers that do not want the working plane pass null through readAxes.
            if (workingPlane != nullptr) *workingPlane = frame->workingPlane();
        });
    });
}

int32_t DbGetMaxCoordFrameLabel(int32_t* label)
{
    // Without a model database there is no frame: nothing to add.
    if (!Db::m_current)
        return 0;
    return DbRunBlockUnguarded(kMaxTexts, [&](DbChain& c) {
        KeyStructure key(*CoordinateFramelabel::key);
        // Fills the key itself with the largest label, so no row has to be fetched and the label
        // is read back from the key.
        const KdbResult r = Db::m_current->lookupMax(&key, 0, nullptr);
        // No frame is an answer here, not an alert.
        if (r == KdbResult::NoRow) return;
        c.then([&] { return r; });
        c.apply([&] { *label = CoordinateFramelabel(key).label(); });
    });
}

int32_t DbGetCoordFrameLabel(int32_t id, int32_t* label)
{
    return DbRunBlockUnguarded(kLabelTexts, [&](DbChain& c) {
        KdbRef<CoordinateFrame> frame;
        c.then([&] { return CoordinateFrame::lookup(frame, id, Db::m_current); });
        c.apply([&] { *label = frame.label(); });
    });
}

int32_t DbGetCoordFrameAxes(int32_t label, int32_t* id, int32_t* type, float* origin, float* axes)
{
    return readAxes(label, id, type, nullptr, origin, axes);
}

int32_t DbGetCoordFrameAxesDouble(int32_t label, int32_t* id, int32_t* type, double* origin, double* axes)
{
    return readAxes(label, id, type, nullptr, origin, axes);
}

extern "C" int32_t DB_GET_COORD(const int32_t* frameId, int32_t* label, int32_t* type, float* origin,
                                float* matrix)
{
    int32_t id = 0;
    // The id found is discarded. The label given is echoed on success only, so a failed call
    // leaves the caller's label unchanged.
    const int32_t st = readAxes(*frameId, &id, type, nullptr, origin, matrix);
    if (st == 0) *label = *frameId;
    return st;
}

int32_t DbGetCoordFrame(int32_t* record)
{
    float origin[3], axes[9];
    // Seeded from the record so that writing them back after a failed lookup changes nothing. The
    // label in word 1 is input and is not written.
    int32_t id = record[0], type = record[2], workingPlane = record[15];
    const int32_t st = readAxes(record[1], &id, &type, &workingPlane, origin, axes);
    record[0] = id;
    record[2] = type;
    record[15] = workingPlane;
    if (st == 0) {
        // Floats are copied bit for bit into the integer words, without conversion: 12 bytes fill
        // words 3 to 5 and 36 bytes fill words 6 to 14.
        std::memcpy(record + 3, origin, sizeof origin);
        std::memcpy(record + 6, axes, sizeof axes);
    }
    return st;
}
