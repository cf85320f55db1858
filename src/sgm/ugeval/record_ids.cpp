#include "sgm/ugeval/record_ids.h"

#include <cstdint>
#include <unordered_map>

namespace {

struct RecordIdState {
    struct Entry {
        void* record;
        UgRecordKind kind;
    };
    std::unordered_map<int32_t, Entry> byId;
    std::unordered_map<void*, int32_t> byRecord;
    int32_t lastId = 0;
};

// Never destroyed: records still alive at exit are found through it, and
// their owners may drop them after this file's statics are gone.
RecordIdState& Ids()
{
    static RecordIdState* const state = new RecordIdState;
    return *state;
}

} // namespace

int32_t UgRecordIdAdd(void* record, UgRecordKind kind)
{
    RecordIdState& ids = Ids();
    int32_t id = ids.lastId;
    do {
        id = id == INT32_MAX ? 1 : id + 1;
    } while (ids.byId.count(id));
    ids.lastId = id;
    ids.byId[id] = {record, kind};
    ids.byRecord[record] = id;
    return id;
}

void UgRecordIdDrop(void* record)
{
    RecordIdState& ids = Ids();
    auto it = ids.byRecord.find(record);
    if (it == ids.byRecord.end())
        return;
    ids.byId.erase(it->second);
    ids.byRecord.erase(it);
}

void* UgRecordFromId(int32_t id, UgRecordKind kind)
{
    RecordIdState& ids = Ids();
    auto it = ids.byId.find(id);
    if (it == ids.byId.end() || it->second.kind != kind)
        return nullptr;
    return it->second.record;
}
