#pragma once
// Spot welds (card CWELD): sides given by grids, by shell elements, by one
// aligned grid each, or by element or property patches around a location.
// The public fields are the working copy of the rows: the caller fills them
// before Create or Rewrite; Print and GetData read them from the rows.
#include <cstdint>
#include <iosfwd>

#include "connectors/connector_object.h"

class TarvexCWELD : public DbConnector {
 public:
  using DbConnector::DbConnector;

 protected:
  // Create up to the fields: the row and its four entity slots with their
  // initial sizes.
  int32_t CreateRow(int32_t state, int32_t size0, int32_t size1, int32_t size2);
  // The fields of the grid, element and aligned welds: pid and GS (when gs
  // is not null) from slot 0, then room positions of each side.
  int32_t ReadSides(int32_t* gs, int32_t* sideA, int32_t* sideB, int32_t room, int32_t* countA, int32_t* countB);
};

class TarvexCWELD_GRIDID : public TarvexCWELD {
 public:
  using TarvexCWELD::TarvexCWELD;
  int32_t Create() override;
  int32_t Print(std::ostream& out) override;
  int32_t InitFromId(const KdbRef<Connector>& row, int32_t connectorId);
  int32_t WriteEntities() override;
  // patchA and patchB: 8 ids each.
  int32_t GetData(int32_t* regionId, int32_t* gs, int32_t* ga, int32_t* gb, int32_t* patchA, int32_t* patchB);

  int32_t GS = 0;
  int32_t sideA[9] = {};  // GA, patch grids
  int32_t sideB[9] = {};
  int32_t countA = 0;
  int32_t countB = 0;
};

class TarvexCWELD_ELEMID : public TarvexCWELD {
 public:
  using TarvexCWELD::TarvexCWELD;
  int32_t Create() override;
  int32_t Print(std::ostream& out) override;
  int32_t InitFromId(const KdbRef<Connector>& row, int32_t connectorId);
  int32_t WriteEntities() override;
  // listA and listB: the side's element and 8 patch grids.
  int32_t GetData(int32_t* regionId, int32_t* gs, int32_t* ga, int32_t* gb, int32_t* listA, int32_t* listB);

  int32_t GS = 0;
  int32_t sideA[10] = {};  // SHIDA, GA, patch grids
  int32_t sideB[10] = {};
  int32_t countA = 0;
  int32_t countB = 0;
};

class TarvexCWELD_ALIGN : public TarvexCWELD {
 public:
  using TarvexCWELD::TarvexCWELD;
  int32_t Create() override;
  int32_t Print(std::ostream& out) override;
  int32_t InitFromId(const KdbRef<Connector>& row, int32_t connectorId);
  int32_t WriteEntities() override;
  // ga and gb are written only when above 0.
  int32_t GetData(int32_t* regionId, int32_t* ga, int32_t* gb);

  int32_t GA = 0;
  int32_t GB = 0;
  int32_t countA = 0;
  int32_t countB = 0;
};

// kind 1 PARTPAT, 2 ELPAT, 6 PARTPATA, 7 SEARCHRAD.
class TarvexCWELD_ELPAT : public TarvexCWELD {
 public:
  using TarvexCWELD::TarvexCWELD;
  int32_t Create() override;
  int32_t Print(std::ostream& out) override;
  int32_t InitFromId(const KdbRef<Connector>& row, int32_t connectorId);
  int32_t WriteEntities() override;
  // 13000246 for a row of another variant, its fields read.
  int32_t Load();
  // listA and listB: the side's element or region and 32 grids after GA.
  int32_t GetData(int32_t* regionId, int32_t* gs, double* location, int32_t* ga, int32_t* gb, int32_t* listA,
                  int32_t* listB);

  int32_t kind = 0;
  int32_t GS = 0;         // 0: the location is x, y, z; below 0: none
  int32_t sideA[34] = {};  // SHIDA (kind 2) or PIDA, GA, further grids
  int32_t sideB[34] = {};
  int32_t countA = 0;
  int32_t countB = 0;
  double x = 0, y = 0, z = 0;
};
