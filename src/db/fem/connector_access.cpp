#include "db/fem/connector_access.h"

#include "db/util/persistent_segment.h"
#include "platform/kdb/database.h"

int32_t DbGetMaxConnectorId(int32_t* id)
{
    *id = 0;
    Database* db = dbStoreDatabase();
    if (db == nullptr || !db->isOpen() || db->getSchema() == nullptr) {
        return KdbResult::NotOpen;
    }
    const KdbEntity* entity = db->getSchema()->findEntity("Connector");
    const KdbKey* key = entity != nullptr ? entity->findKey("id") : nullptr;
    if (key == nullptr) {
        return KdbResult::Success;
    }
    try {
        KeyStructure k(*key);
        const KdbResult r = db->lookupMax(&k, 0, nullptr);
        if (r == KdbResult::NoRow) {
            return KdbResult::Success;
        }
        if (r != KdbResult::Success) {
            return r.value();
        }
        int64_t v = 0;
        if (const KdbResult g = k.getInt(0, &v); g != KdbResult::Success) {
            return g.value();
        }
        *id = static_cast<int32_t>(v);
        return KdbResult::Success;
    } catch (const KdbException& e) {
        return e.result().value() != 0 ? e.result().value() : KdbResult::EngineError;
    }
}
