#include "platform/schema/db.h"

#include <memory>
#include <new>
#include <string>

#include "platform/schema/tables.h"

namespace {

// The schema the table classes are bound to, owned here.
std::unique_ptr<KdbSchema> g_schema;

}  // namespace

KdbResult Db::SchemaInit() {
  if (schema) return KdbResult::Success;
  // Also run while the library loads, where nothing may be thrown: a schema
  // that memory is short for is built at the next open.
  try {
    std::string error;
    g_schema = KdbSchema::build(schema_tables::description(), &error);
    if (!g_schema) return KdbResult::BadArgument;
    schema = g_schema.get();
    schema_tables::bind(schema);
  } catch (const std::bad_alloc&) {
    schema_tables::bind(nullptr);
    schema = nullptr;
    g_schema.reset();
    return KdbResult::NoMemory;
  }
  return KdbResult::Success;
}

KdbResult Db::SchemaQuit() {
  if (!schema) return KdbResult::Success;
  if (m_current && m_current->isOpen()) return KdbResult::BadArgument;
  schema_tables::bind(nullptr);
  schema = nullptr;
  g_schema.reset();
  return KdbResult::Success;
}

Db::~Db() {
  if (m_current == this) m_current = nullptr;
}

KdbResult Db::open(const char* path, KdfOpen_t mode) {
  const KdbSchema* s = nullptr;
  if (mode != KdfOpenInspect) {
    if (KdbResult r = SchemaInit(); r != KdbResult::Success) return r;
    s = schema;
  }
  KdbResult r = KdbSession::openDb(this, path, mode, s);
  // An inspection reads another schema: the table classes cannot use it.
  if (isOpen() && mode != KdfOpenInspect) m_current = this;
  return r;
}

KdbResult Db::close() {
  KdbResult r = KdbSession::close(this);
  if (m_current == this) m_current = nullptr;
  return r;
}
