// The geometry modules' part of the session's undo and close.
#include "db/geometry/embedded_assoc.h"
#include "db/util/session_reset.h"

namespace {

const bool g_registered = [] {
    DbRegisterSessionReset(DbSessionStep::EmbeddedAssocDrop, DbEmbeddedAssocDrop);
    return true;
}();

} // namespace
