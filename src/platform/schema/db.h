#pragma once
// The analysis-model database: an engine database read and written through
// the generated table classes of one schema.
#include "platform/kdb/database.h"

class Db : public Database {
 public:
  // The schema of the table classes; null until SchemaInit.
  static inline const KdbSchema* schema = nullptr;
  // The open database every table call is given; null when none is open.
  static inline Db* m_current = nullptr;

  // Builds the schema and binds every table class's descriptors to it.
  static KdbResult SchemaInit();
  // Releases them; repeated calls do nothing. Refused (13) while a database
  // is open, since its handles still name the schema.
  static KdbResult SchemaQuit();

  Db() = default;
  ~Db() override;

  // Opens path with the schema (initialised first when needed) and makes
  // this the current database; KdfOpenInspect opens with the file's own
  // schema and leaves the current database as it is.
  KdbResult open(const char* path, KdfOpen_t mode);
  // Rolls back what was not committed, closes, and clears the current
  // database when it was this one.
  KdbResult close();
};

// Held static by every module that uses the table classes: the first one
// initialises the schema, and each one quits it when the module unloads.
struct DbSchemaGuard {
  DbSchemaGuard() {
    if (!Db::schema) Db::SchemaInit();
  }
  ~DbSchemaGuard() { Db::SchemaQuit(); }
};
