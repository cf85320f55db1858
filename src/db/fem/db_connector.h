#pragma once
// Base classes of the weld and fastener connector classes.
#include "platform/schema/tables.h"

// Every database entity object: the connector classes define create, leave
// all groups, rewrite entities and print.
class DbBaseEntity {
 public:
  virtual ~DbBaseEntity() = default;
  virtual int32_t create() = 0;
  virtual int32_t leaveAllGroups() = 0;
  virtual int32_t rewriteEntities() = 0;
  virtual int32_t print() = 0;
};

// A connector object over its Connector row; the reference is released with it.
class DbConnector : public DbBaseEntity {
 public:
  DbConnector() = default;
  explicit DbConnector(const KdbRef<Connector>& row) : row_(row) {}
  ~DbConnector() override { row_.clear(); }
  const KdbRef<Connector>& row() const { return row_; }

 protected:
  KdbRef<Connector> row_;
};
