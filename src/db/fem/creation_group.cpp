#include "db/fem/creation_group.h"

// The group and viewport tables are not in this database's schema yet: a
// positive group id is taken as it stands, and without viewports there is
// no active group to join.
namespace {

constexpr int32_t kNoViewport = 13000014;

} // namespace

int32_t dbCreationGroup(DbCreationKind, int32_t groupId, int32_t* group)
{
    if (groupId == 0) return kNoViewport;
    *group = groupId < 0 ? 0 : groupId;
    return 0;
}
