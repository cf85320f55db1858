#include "db/fem/creation_group.h"

#include "db/graphics/views.h"
#include "db/util/access_frame.h"
#include "platform/kdb/database.h"
#include "platform/schema/db.h"
#include "platform/schema/tables.h"

namespace {

constexpr int32_t kNoGroup = 13000008;

// The texts of one kind of creation.
struct GroupTexts {
    DbBlockTexts control;
    DbBlockTexts viewport;
    DbBlockTexts group;
};

const GroupTexts kNodeTexts{
    {.source = "db/fem/node/DbFCreateNodes",
     .line = 52,
     .abortText = "DbAbort during select - control_info table",
     .alertText = "DbAlert during select - control_info table"},
    {.source = "db/fem/node/DbFCreateNodes",
     .line = 64,
     .abortText = "DbAbort during select - viewport table",
     .alertText = "DbAlert during select - viewport table",
     .notFound = kDbNoCurrentViewport},
    {.source = "db/fem/node/DbFCreateNodes",
     .line = 83,
     .abortText = "DbAbort during select - group table",
     .alertText = "DbAlert during select - group table",
     .notFound = kNoGroup},
};

const GroupTexts kElementTexts{
    {.source = "db/fem/elem/DbFCreateElems",
     .line = 58,
     .abortText = "DbAbort during select - control_info table",
     .alertText = "DbAlert during select - control_info table"},
    {.source = "db/fem/elem/DbFCreateElems",
     .line = 70,
     .abortText = "DbAbort during select - vp table",
     .alertText = "DbAlert during select - vp table",
     .notFound = kDbNoCurrentViewport},
    {.source = "db/fem/elem/DbFCreateElems",
     .line = 91,
     .abortText = "DbAbort during select - group table",
     .alertText = "DbAlert during select - group table",
     .notFound = kNoGroup},
};

// The last group each kind of creation validated by lookup (0: none yet),
// and the active group last found with the rows it was read from: while
// they are unchanged the lookups would find it again.
struct Module {
    int32_t nodeGroup = 0;
    int32_t elementGroup = 0;
    const Database* activeDb = nullptr;
    KdbRowsMark activeRows{};
    int32_t active = 0;
} g_module;

// quiet: both blocks ended with SQL code 0, so that nothing was reported.
int32_t activeGroup(DbCreationKind kind, const GroupTexts& texts, int32_t* group, bool* quiet)
{
    *quiet = false;
    int32_t viewport = 0;
    DbGetCurrentViewportId(&viewport);
    const bool controlQuiet = DbLastSqlCode == 0;
    // The viewport's SQL code, judged as a block of its own. Element creation
    // makes no alert for a missing row here.
    if (!(kind == DbCreationKind::Elements && DbLastSqlCode == 100)) {
        if (const int32_t st = DbMapSqlCode(DbLastSqlCode, texts.control); st != 0) return st;
    }
    int32_t active = 0;
    const int32_t st = DbRunBlock(texts.viewport, [&](DbChain& c) {
        KdbRef<Viewport> vp;
        c.then([&] { return Viewport::lookup(vp, viewport, Db::m_current); });
        c.apply([&] {
            if (!vp.activeGroup_is_null()) active = vp.activeGroup().id();
        });
    });
    if (st != 0) return st;
    if (active == 0) return kNoGroup;
    *group = active;
    *quiet = controlQuiet && DbLastSqlCode == 0;
    return 0;
}

int32_t lookedUpGroup(DbCreationKind kind, const GroupTexts& texts, int32_t groupId, int32_t* group)
{
    int32_t found = 0;
    const int32_t st = DbRunBlock(texts.group, [&](DbChain& c) {
        KdbRef<Group> g;
        c.then([&] { return Group::lookup(g, groupId, Db::m_current); });
        c.apply([&] { found = g.id(); });
    });
    // Element creation shows the alert for a missing group as well.
    if (st == kNoGroup && kind == DbCreationKind::Elements)
        DbMapSqlCode(DbLastSqlCode, DbBlockTexts{texts.group.source, texts.group.line, "", texts.group.alertText});
    if (st != 0) return st;
    *group = found;
    return 0;
}

} // namespace

int32_t dbCreationGroup(DbCreationKind kind, int32_t groupId, int32_t* group)
{
    const GroupTexts& texts = kind == DbCreationKind::Nodes ? kNodeTexts : kElementTexts;
    int32_t& remembered = kind == DbCreationKind::Nodes ? g_module.nodeGroup : g_module.elementGroup;
    if (groupId == 0) {
        Database* db = Db::m_current;
        // An armed fault must meet the lookups it is meant for.
        const bool keep = db != nullptr && db->isOpen() && !KdbFaultInjector::armed();
        if (keep && g_module.active != 0 && g_module.activeDb == db && g_module.activeRows == db->rowsMark()) {
            DbLastSqlCode = 0;  // what the successful lookups leave
            *group = g_module.active;
            return 0;
        }
        g_module.active = 0;
        bool quiet = false;
        const int32_t st = activeGroup(kind, texts, group, &quiet);
        if (st == 0 && quiet && keep) {
            g_module.activeDb = db;
            g_module.activeRows = db->rowsMark();
            g_module.active = *group;
        }
        return st;
    }
    if (groupId < 0) {
        *group = 0;
        return 0;
    }
    if (groupId == remembered) {
        *group = groupId;
        return 0;
    }
    if (const int32_t st = lookedUpGroup(kind, texts, groupId, group); st != 0) return st;
    remembered = groupId;
    return 0;
}
