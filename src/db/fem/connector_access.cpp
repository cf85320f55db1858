#include "db/fem/connector_access.h"

#include "db/util/persistent_segment.h"
#include "platform/kdb/database.h"

namespace {

// Element creation asks for every element: the key found for an open of a
// database, and the largest id read while that database's rows are unchanged.
struct Module {
    const Database* db = nullptr;
    uint64_t open = 0;
    const KdbKey* key = nullptr;
    bool largestKnown = false;
    KdbRowsMark rows{};
    int32_t largest = 0;
} g_module;

const KdbKey* connectorKey(const Database& db)
{
    const uint64_t open = db.rowsMark().open;
    if (g_module.db != &db || g_module.open != open) {
        const KdbEntity* entity = db.getSchema()->findEntity("Connector");
        g_module.key = entity != nullptr ? entity->findKey("id") : nullptr;
        g_module.db = &db;
        g_module.open = open;
        g_module.largestKnown = false;
    }
    return g_module.key;
}

} // namespace

int32_t DbGetMaxConnectorId(int32_t* id)
{
    *id = 0;
    Database* db = dbStoreDatabase();
    if (db == nullptr || !db->isOpen() || db->getSchema() == nullptr) {
        return KdbResult::NotOpen;
    }
    const KdbKey* key = connectorKey(*db);
    if (key == nullptr) {
        return KdbResult::Success;
    }
    // An armed fault must meet the lookup it is meant for.
    const bool keep = !KdbFaultInjector::armed();
    if (keep && g_module.largestKnown && g_module.rows == db->rowsMark()) {
        *id = g_module.largest;
        return KdbResult::Success;
    }
    g_module.largestKnown = false;
    try {
        KeyStructure k(*key);
        const KdbResult r = db->lookupMax(&k, 0, nullptr);
        int64_t v = 0;
        if (r == KdbResult::Success) {
            if (const KdbResult g = k.getInt(0, &v); g != KdbResult::Success) {
                return g.value();
            }
        } else if (r != KdbResult::NoRow) {
            return r.value();
        }
        *id = static_cast<int32_t>(v);
        if (keep) {
            g_module.largestKnown = true;
            g_module.rows = db->rowsMark();
            g_module.largest = *id;
        }
        return KdbResult::Success;
    } catch (const KdbException& e) {
        return e.result().value() != 0 ? e.result().value() : KdbResult::EngineError;
    }
}
