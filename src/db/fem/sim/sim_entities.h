#pragma once
// Entity containers of simulation objects: numbered slots of SimBase's
// itsEntities, each an array, set or list of SimEntity rows. Results are
// engine result values: 7 no entity array or a null slot, 8 a slot out of
// range, 100 an operation a container kind does not offer.
#include <cstdint>

#include "platform/schema/tables.h"

inline constexpr int32_t kSimNotOffered = 100;

class DbSimEntities {
 public:
  // extent: the number of slots to create, or the position to add at.
  DbSimEntities(const KdbRef<SimBase>& owner, int32_t slot, int32_t extent)
      : owner_(owner), slot_(slot), extent_(extent) {}
  virtual ~DbSimEntities() = default;
  virtual void create(KdbResult* result) = 0;
  virtual void add(KdbResult* result, const KdbRef<SimEntity>& entity) = 0;
  virtual void remove(KdbResult* result, const KdbRef<SimEntity>& entity) = 0;
  virtual void count(KdbResult* result, int32_t* count) = 0;

 protected:
  KdbRef<SimBase> owner_;
  int32_t slot_;
  int32_t extent_;
};

class DbSimEntitiesArr : public DbSimEntities {
 public:
  using DbSimEntities::DbSimEntities;
  void create(KdbResult* result) override;
  void add(KdbResult* result, const KdbRef<SimEntity>& entity) override;
  void remove(KdbResult* result, const KdbRef<SimEntity>& entity) override;
  void count(KdbResult* result, int32_t* count) override;
};

class DbSimEntitiesSet : public DbSimEntities {
 public:
  using DbSimEntities::DbSimEntities;
  void create(KdbResult* result) override;
  void add(KdbResult* result, const KdbRef<SimEntity>& entity) override;
  void remove(KdbResult* result, const KdbRef<SimEntity>& entity) override;
  void count(KdbResult* result, int32_t* count) override;
};

void DbSimEntitiesGetSlot(KdbResult* result, KdbRef<SimEntities>* container, const KdbRef<SimBase>& object,
                          int32_t slot);
void DbSimEntitiesGetSet(KdbResult* result, KdbSet<SimEntity>* set, const KdbRef<SimBase>& object, int32_t slot);
// A slot that holds another kind leaves array untouched and succeeds.
void DbSimEntitiesGetArray(KdbResult* result, KdbRefVarArray<SimEntity>* array, const KdbRef<SimBase>& object,
                           int32_t slot);
// The entity at index of an entity array: a null reference and success for
// a null position, 8 beyond the array's end.
KdbResult DbAggregateGetSimEntity(const KdbRefVarArray<SimEntity>& array, KdbRef<SimEntity>* entity, int32_t index);
KdbResult DbSimEntitiesArrResize(const KdbRef<SimBase>& object, int32_t slot, int32_t size);
KdbResult DbSimEntitiesClear(const KdbRef<SimEntities>& container);
KdbResult DbSimEntitiesClearAll(const KdbRef<SimBase>& object);
// The slots must lie within itsEntities.
KdbResult DbSimEntitiesClearSlots(const KdbRef<SimBase>& object, int32_t count, const int32_t* slots);
// id 0 takes the largest id + 1 (1 for the first).
void DbInsertTransform(KdbResult* result, KdbRef<Transform>* transform, int32_t id);
