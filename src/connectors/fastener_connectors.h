#pragma once
// Fasteners (card CFAST): two patches, given by shell elements or by
// property regions, each with GA or GB and up to 30 further grids, and a
// location grid GS or a location point.
#include <cstdint>
#include <iosfwd>

#include "connectors/connector_object.h"

class TarvexCFAST : public DbConnector {
 public:
  using DbConnector::DbConnector;
  ~TarvexCFAST() override;
  // Sets up the entity slots of an inserted row and writes the fields.
  int32_t Create() override;
  int32_t Print(std::ostream& out) override;
  virtual int32_t PrintKind(std::ostream& out) = 0;

  int32_t InsertConnector(int32_t typeId, int32_t state);
  int32_t Load();
  // listA and listB: IDA or IDB (only when above 0) and 30 grids after GA or GB.
  int32_t GetData(int32_t* regionId, int32_t* gs, double* location, int32_t* ga, int32_t* gb, int32_t* listA,
                  int32_t* listB);

  int32_t GS = 0;          // 0: the location is x, y, z; below 0: none
  int32_t sideA[32] = {};  // IDA, GA, further grids
  int32_t sideB[32] = {};
  int32_t countA = 0;
  int32_t countB = 0;
  double x = 0, y = 0, z = 0;
};

class TarvexCFAST_ELEM : public TarvexCFAST {
 public:
  using TarvexCFAST::TarvexCFAST;
  ~TarvexCFAST_ELEM() override;
  int32_t Create() override;
  int32_t PrintKind(std::ostream& out) override;
  int32_t WriteEntities() override;
  int32_t InitFromId(const KdbRef<Connector>& row, int32_t connectorId);
};

class TarvexCFAST_PROP : public TarvexCFAST {
 public:
  using TarvexCFAST::TarvexCFAST;
  ~TarvexCFAST_PROP() override;
  int32_t Create() override;
  int32_t PrintKind(std::ostream& out) override;
  int32_t WriteEntities() override;
  int32_t InitFromId(const KdbRef<Connector>& row, int32_t connectorId);
};
