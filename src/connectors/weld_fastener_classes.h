#pragma once
// The weld and fastener connector classes, as far as the connector access
// reads and joins them. They read the region, grids, piercing point and
// pattern lists from the connector's row; entity slots, creation, rewriting
// and printing come with the connector subsystem.
#include <cstdint>

#include "db/fem/db_connector.h"

class TarvexConnectorBase : public DbConnector {
 public:
  TarvexConnectorBase() = default;
  explicit TarvexConnectorBase(const KdbRef<Connector>& row);
  int32_t create() override { return 0; }
  int32_t leaveAllGroups() override { return 0; }
  int32_t rewriteEntities() override { return 0; }
  int32_t print() override { return 0; }
  // Builds the object in place for an existing connector id.
  int32_t initFromId(int32_t id);
  // Adds the connector to the group's connector list.
  int32_t JoinGroup(int32_t groupId);

 protected:
  // The construction result when it failed, else the read's.
  int32_t load();
  // n entries of a pattern list from first on, 0 beyond its length.
  void pattern(bool sideB, int32_t first, int32_t n, int32_t* out) const;
  int32_t built_ = 0;
};

class TarvexCWELD_GRIDID : public TarvexConnectorBase {
 public:
  using TarvexConnectorBase::TarvexConnectorBase;
  static int32_t InitFromId(TarvexCWELD_GRIDID* object, const KdbRef<Connector>& row, int32_t id);
  // 8 entries a pattern.
  int32_t GetData(int32_t* regionId, int32_t* gs, int32_t* ga, int32_t* gb, int32_t* patternA, int32_t* patternB);
};

class TarvexCWELD_ELEMID : public TarvexConnectorBase {
 public:
  using TarvexConnectorBase::TarvexConnectorBase;
  static int32_t InitFromId(TarvexCWELD_ELEMID* object, const KdbRef<Connector>& row, int32_t id);
  // The side's element id and 8 ids a pattern.
  int32_t GetData(int32_t* regionId, int32_t* gs, int32_t* ga, int32_t* gb, int32_t* patternA, int32_t* patternB);
};

class TarvexCWELD_ALIGN : public TarvexConnectorBase {
 public:
  using TarvexConnectorBase::TarvexConnectorBase;
  static int32_t InitFromId(TarvexCWELD_ALIGN* object, const KdbRef<Connector>& row, int32_t id);
  // ga and gb only when > 0.
  int32_t GetData(int32_t* regionId, int32_t* ga, int32_t* gb);
};

class TarvexCWELD_ELPAT : public TarvexConnectorBase {
 public:
  using TarvexConnectorBase::TarvexConnectorBase;
  static int32_t InitFromId(TarvexCWELD_ELPAT* object, const KdbRef<Connector>& row, int32_t id);
  // 33 entries a pattern, the first only when > 0; ga and gb only when > 0.
  int32_t GetData(int32_t* regionId, int32_t* gs, double* point, int32_t* ga, int32_t* gb, int32_t* patternA,
                  int32_t* patternB);
};

class TarvexCFAST : public TarvexConnectorBase {
 public:
  using TarvexConnectorBase::TarvexConnectorBase;
  // 31 entries a list, the first only when > 0; ga and gb only when > 0.
  int32_t GetData(int32_t* regionId, int32_t* gs, double* point, int32_t* ga, int32_t* gb, int32_t* listA,
                  int32_t* listB);
};

class TarvexCFAST_PROP : public TarvexCFAST {
 public:
  using TarvexCFAST::TarvexCFAST;
  static int32_t InitFromId(TarvexCFAST_PROP* object, const KdbRef<Connector>& row, int32_t id);
};

class TarvexCFAST_ELEM : public TarvexCFAST {
 public:
  using TarvexCFAST::TarvexCFAST;
  static int32_t InitFromId(TarvexCFAST_ELEM* object, const KdbRef<Connector>& row, int32_t id);
};

// The id of the PhysPropRegion of that name; the lookup's result otherwise.
int32_t DbGetPhysPropRegionIdByName(const char* name, int32_t* id);
