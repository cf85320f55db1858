/*
 * Scans "Field" and "Group" rows for references to an entity. Clearing fields reports through
 * DbLastSqlCode, while the group check returns its status. Both catch KdbException and turn it
 * into a result.
 */
#include "db/geometry/model_rows.h"

#include "db/util/access_frame.h"
#include "db/util/persistent_segment.h"
#include "platform/kdb/database.h"

namespace {

constexpr int32_t kReferenced = 13000005;
constexpr int32_t kNoRowCode = 100;

const KdbEntity* entityOf(Database** db, const char* name)
{
    *db = dbStoreDatabase();
    // The schema is asked for only on an open database, so a non-null entity also means that *db
    // is usable.
    const KdbSchema* schema = *db != nullptr && (*db)->isOpen() ? (*db)->getSchema() : nullptr;
    return schema != nullptr ? schema->findEntity(name) : nullptr;
}

bool intIs(const InstanceHandle& row, const KdbAttribute* a, int64_t value)
{
    int64_t v = 0;
    // A null attribute or a failed read counts as no match.
    return a != nullptr && row.getInt(*a, &v) == KdbResult::Success && v == value;
}

} // namespace

void dbFieldsClearEntity(int32_t kind, int32_t id)
{
    Database* db = nullptr;
    const KdbEntity* fields = entityOf(&db, "Field");
    const KdbAttribute* type = fields != nullptr ? fields->findAttribute("entityType") : nullptr;
    const KdbAttribute* entity = fields != nullptr ? fields->findAttribute("entityId") : nullptr;
    // Without a database, table or attribute the outcome is the same code as for no matching row.
    if (type == nullptr || entity == nullptr) {
        DbLastSqlCode = kNoRowCode;
        return;
    }
    try {
        BaseIter it;
        KdbResult r = db->getAll(*fields, &it);
        bool changed = false;
        InstanceHandle row;
        // If getAll fails, r keeps that failure and the loop body is skipped.
        for (r = r == KdbResult::Success ? it.next(&row) : r; r == KdbResult::Success; r = it.next(&row)) {
            if (intIs(row, type, kind) && intIs(row, entity, id)) {
                // The row stays in the table; only its link to the entity is replaced by -1.
                row.setInt(*type, -1);
                row.setInt(*entity, -1);
                changed = true;
            }
        }
        // One changed row gives 0 however the scan ended. Otherwise a full scan gives 100 and a
        // failure its own code.
        DbLastSqlCode = changed ? 0 : (r == KdbResult::EndOfIteration ? kNoRowCode : r.SQLCode());
    } catch (const KdbException&) {
        DbLastSqlCode = 0;
    }
}

int32_t dbGroupsReferTo(int32_t id)
{
    Database* db = nullptr;
    const KdbEntity* groups = entityOf(&db, "Group");
    // With no group table to search, nothing can refer to the id.
    if (groups == nullptr) {
        return 0;
    }
    const KdbAttribute* marker = groups->findAttribute("crntMarker");
    const KdbAttribute* vector = groups->findAttribute("crntResultVector");
    try {
        BaseIter it;
        KdbResult r = db->getAll(*groups, &it);
        InstanceHandle row;
        for (r = r == KdbResult::Success ? it.next(&row) : r; r == KdbResult::Success; r = it.next(&row)) {
            InstanceHandle current;
            const KdbAttribute* markerId =
                marker != nullptr && marker->target() != nullptr ? marker->target()->findAttribute("id") : nullptr;
            // The marker is a reference, so its target row is fetched and that row's "id"
            // compared; the result vector is compared directly as a number.
            if (markerId != nullptr && row.getRef(*marker, &current) == KdbResult::Success &&
                intIs(current, markerId, id)) {
                return kReferenced;
            }
            if (intIs(row, vector, id)) {
                return kReferenced;
            }
        }
        // A table with no rows yet answers getAll with no row.
        return r == KdbResult::EndOfIteration || r == KdbResult::NoRow ? 0 : r.value();
    } catch (const KdbException& e) {
        return e.result().value();
    }
}
