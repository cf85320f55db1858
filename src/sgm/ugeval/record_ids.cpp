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

RecordIdState g_ids;

} // namespace

int32_t UgRecordIdAdd(void* record, UgRecordKind kind)
{
    int32_t id = g_ids.lastId;
    do {
        id = id == INT32_MAX ? 1 : id + 1;
    } while (g_ids.byId.count(id));
    g_ids.lastId = id;
    g_ids.byId[id] = {record, kind};
    g_ids.byRecord[record] = id;
    return id;
}

void UgRecordIdDrop(void* record)
{
    auto it = g_ids.byRecord.find(record);
    if (it == g_ids.byRecord.end())
        return;
    g_ids.byId.erase(it->second);
    g_ids.byRecord.erase(it);
}

void* UgRecordFromId(int32_t id, UgRecordKind kind)
{
    auto it = g_ids.byId.find(id);
    if (it == g_ids.byId.end() || it->second.kind != kind)
        return nullptr;
    return it->second.record;
}
