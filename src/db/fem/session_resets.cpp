// The mesh modules' parts of the session's commit, undo and close.
#include "db/fem/elem_topo_cache.h"
#include "db/fem/mesh_generation.h"
#include "db/fem/lbc_usage_cache.h"
#include "db/fem/node_element_links.h"
#include "db/fem/sel_elem_types.h"
#include "db/util/session_reset.h"

namespace {

const bool g_registered = [] {
    // The records a mesh index points to may move with the store's pages.
    DbRegisterSessionReset(DbSessionStep::NodeElementLinksFree, [] {
        mDbFreeNodeElementLinks();
        DbMeshChanged();
    });
    DbRegisterSessionReset(DbSessionStep::SelElemTypeReset, DbSelElemTypeCacheReset);
    DbRegisterSessionReset(DbSessionStep::ElemTopoReset, DbElemTopoCacheReset);
    DbRegisterSessionReset(DbSessionStep::LbcUsageReset, DbLbcUsageCacheReset);
    return true;
}();

} // namespace
