// Entity record lookups of the pick-list processor.
#include "lp/main/entity_lookups.h"

#include "db/geometry/geometry_table.h"
#include "db/util/persistent_segment.h"
#include "platform/schema/tables.h"

#include <cstring>

namespace {

constexpr int32_t kCurveWords = 17;
constexpr int32_t kPointWords = 10;
constexpr int32_t kVertexCountWord = 11;
constexpr int32_t kVertexListWord = 12;

constexpr int32_t kNoConnector = 13000243;
constexpr int32_t kOtherConnector = 13000245;

// The callers run the lookup inside the argument list, where the order of evaluation is not fixed.
// Passing address by reference keeps a null from before the lookup from being used.
int32_t copyRecord(int32_t status, void* const& address, int32_t words, int32_t* record)
{
    // address is read only after the lookup that fills it has run.
    if (status != 0)
        return status;
    // A lookup that succeeds without an address leaves the record as the caller had it, and still
    // answers 0.
    if (address)
        std::memcpy(record, address, static_cast<size_t>(words) * 4);
    return 0;
}

} // namespace

extern "C" int32_t LpGetCurveRecord(int32_t* record)
{
    void* address = nullptr;
    return copyRecord(mDbGetCurveReadKeyId(record[0], &address), address, kCurveWords, record);
}

extern "C" int32_t LpGetCurveIdList(int32_t* list, int32_t capacity)
{
    // Both words are cleared whatever the capacity, so list needs room for at least three words.
    list[1] = 0;
    list[2] = 0;
    // The words after the id start at zero, so a lookup that fills nothing gives a count of 0
    // below.
    int32_t curve[kCurveWords] = {list[0]};
    if (const int32_t status = LpGetCurveRecord(curve); status != 0)
        return status;
    int32_t count = curve[kVertexCountWord];
    if (count <= 0)
        return 0;
    DbPersistentPtr ids{curve[kVertexListWord], curve[kVertexListWord + 1]};
    void* address = nullptr;
    if (const int32_t status = dbAddressForRead(ids, &address); status != 0)
        return status;
    // The caller's room bounds the copy, whatever the record claims.
    if (count > capacity)
        count = capacity;
    // A capacity of 0 or less copies nothing, and keeps a negative count from becoming a huge
    // size.
    if (count > 0)
        std::memcpy(list + 1, address, static_cast<size_t>(count) * 4);
    return 0;
}

extern "C" int32_t LpGetEntityRecord(int32_t* record)
{
    void* address = nullptr;
    return copyRecord(mDbGetPointReadKeyId(record[0], &address), address, kPointWords, record);
}

// The label is read from word 1, and the copy then overwrites all ten words, including the id in
// word 0.
extern "C" int32_t LpGetLabelRecord(int32_t* record)
{
    void* address = nullptr;
    return copyRecord(mDbGetPointReadByLabel(record[1], &address), address, kPointWords, record);
}

extern "C" int32_t LpGetMaxPointLabel(int32_t* label)
{
    return mDbGetMaxPointLabel(label);
}

extern "C" int32_t LpGetMaxSolidLabel(int32_t* label)
{
    return mDbGetMaxSolidLabel(label);
}

extern "C" int32_t LpGetMaxPlaneLabel(int32_t* label)
{
    return mDbGetMaxPlaneLabel(label);
}

extern "C" int32_t LpGetMaxVectorLabel(int32_t* label)
{
    return mDbGetMaxVectorLabel(label);
}

extern "C" int32_t LpGetConnectorKind(int32_t id, int32_t* kind)
{
    *kind = 0;
    // Exceptions are turned into status codes here, so none leaves through the C interface.
    try {
        KdbRef<Connector> row;
        const KdbResult found = Connector::lookup(row, id, Db::m_current);
        // Tested before the general failure, so that a missing row gets its own code instead of
        // the store's.
        if (found == KdbResult::NoRow)
            return kNoConnector;
        if (found.value() != 0)
            return found.value();
        // The stored types do not follow the order of the kinds: 20 gives 1, 30 gives 2 and 10
        // gives 3. For another type *kind keeps the 0 set at the start.
        switch (row.type_id()) {
        case 20:
            *kind = 1;
            return 0;
        case 30:
            *kind = 2;
            return 0;
        case 10:
            *kind = 3;
            return 0;
        default:
            return kOtherConnector;
        }
    } catch (const KdbException& e) {
        // An exception that carries code 0 is reported as an engine error, because 0 would read as
        // success.
        return e.result().value() != 0 ? e.result().value() : KdbResult::EngineError;
    }
}
