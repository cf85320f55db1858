/*
 * Keeps groups of SimEntity rows in containers that sit in the numbered slots of a SimBase object.
 * A container is an array, a set or a list, and slotContainer is the common way from object and
 * slot to it. Membership is stored on both sides: the container holds the entity, and the entity's
 * own set names its containers. Adding therefore calls recordHolder, while clearing or removing
 * takes the entity out of the container and then calls releaseMember, which deletes an entity that
 * nothing holds any more. Changes made before a failing step are not undone here.
 */
#include "db/fem/sim/sim_entities.h"

#include <algorithm>
#include <vector>

#include "db/util/access_frame.h"

namespace {

DbSchemaGuard g_schema;

// False when either the row or the wanted entity has no entity description, so callers need no
// test of their own before asking.
bool isKind(const ObjectHandle& row, const KdbEntity* entity) {
  return row.entity() && entity && row.entity()->isKindOf(*entity);
}

// The container of a slot: 7 without entity array or for a null slot, 8 out of range.
KdbResult slotContainer(const KdbRef<SimBase>& object, int32_t slot, KdbRef<SimEntities>* container) {
  // The null object is tested first because the second test already reads from it.
  if (object.isNull() || object.isNull(*SimBase::a_itsEntities)) return KdbResult::NullReference;
  KdbRefVarArray<SimEntities> slots = object.itsEntities();
  // With 3 slots, 0 to 2 are valid. A failed read of a valid slot is reported below as
  // NullReference, like an empty slot.
  if (slot < 0 || slot >= slots.getCount()) return KdbResult::IndexOutOfRange;
  InstanceHandle row;
  KdbResult r = slots.getRef(slot, &row);
  if (r != KdbResult::Success || row.isNull()) return KdbResult::NullReference;
  *container = row;
  return container->isNull() ? KdbResult(KdbResult::NullReference) : KdbResult(KdbResult::Success);
}

// Records container in the entity's set of containers; already there counts as done.
KdbResult recordHolder(const KdbRef<SimEntity>& entity, const ObjectHandle& container) {
  KdbSet<SimEntities> holders = entity.entities();
  KdbResult r = holders.insert(container);
  // An entity placed at a second position of the same array records the same container again; one
  // entry is enough for both positions.
  return r == KdbResult::DuplicateKey ? KdbResult(KdbResult::Success) : r;
}

// Forgets container in the entity's set, and deletes the entity when no
// container and nothing else holds it.
KdbResult releaseMember(KdbRef<SimEntity> entity, const ObjectHandle& container) {
  KdbSet<SimEntities> holders = entity.entities();
  KdbResult r = holders.remove(container);
  // NoRow is accepted because DbSimEntitiesSet::remove has already taken the entry out before it
  // calls here.
  if (r != KdbResult::Success && r != KdbResult::NoRow) return r;
  int32_t held = 0, refs = 0;
  if ((r = holders.getCount(&held)) != KdbResult::Success) return r;
  if ((r = entity.getReferenceCount(&refs)) != KdbResult::Success) return r;
  // An entity in two containers survives the first release with held 1 and is deleted by the
  // second, provided refs is 0 as well. The caller must have taken it out of the container's
  // members beforehand.
  return held == 0 && refs == 0 ? entity.remove() : KdbResult(KdbResult::Success);
}

template <class Kind>
void createSlots(KdbResult* result, const KdbRef<SimBase>& owner, int32_t first, int32_t count) {
  *result = KdbResult::Success;
  KdbRefVarArray<SimEntities> slots = owner.itsEntities();
  // The array grows one slot at a time and only past its end: with 3 slots, first 2 and count 3,
  // slot 2 fits and the size then becomes 4 and 5. A failure stops the loop, and the slots already
  // made stay.
  for (int32_t s = first; s < first + count; ++s) {
    KdbRef<Kind> container;
    if ((*result = Kind::insert(container, owner, Db::m_current)) != KdbResult::Success) return;
    if (s >= slots.getCount() && (*result = slots.setSize(s + 1)) != KdbResult::Success) return;
    if ((*result = slots.set(s, container)) != KdbResult::Success) return;
  }
}

// An entity may sit at several positions: every position is emptied before
// the entities are released, each once.
KdbResult clearArray(const KdbRef<SimEntitiesArr>& container) {
  KdbRefVarArray<SimEntity> members = container.entities();
  std::vector<KdbRef<SimEntity>> held;
  for (int32_t i = 0; i < members.getCount(); ++i) {
    KdbRef<SimEntity> e = members.get(i);
    if (e.isNull()) continue;
    // Positions are set to null and the array keeps its size. For A, B, A this leaves three nulls
    // and A and B once each in held, so no position still names an entity that releaseMember
    // deletes.
    if (KdbResult r = members.setRef(i, ObjectHandle()); r != KdbResult::Success) return r;
    auto same = [&](const KdbRef<SimEntity>& h) { return h.getPageReference() == e.getPageReference(); };
    if (std::none_of(held.begin(), held.end(), same)) held.push_back(e);
  }
  for (const KdbRef<SimEntity>& e : held)
    if (KdbResult r = releaseMember(e, container); r != KdbResult::Success) return r;
  return KdbResult::Success;
}

KdbResult clearSet(const KdbRef<SimEntitiesSet>& container) {
  KdbSet<SimEntity> members = container.entities();
  BaseIter it;
  KdbResult r = members.initIterator(&it);
  // r carries the result of the step and of the body, so a failed remove or release also ends the
  // loop and is returned below.
  for (InstanceHandle row; r == KdbResult::Success && (r = it.next(&row)) == KdbResult::Success;) {
    KdbRef<SimEntity> e = row;
    r = members.remove(e);
    if (r == KdbResult::Success) r = releaseMember(e, container);
  }
  // An empty set and the end of the walk both count as success.
  return r == KdbResult::EndOfIteration || r == KdbResult::NoRow ? KdbResult(KdbResult::Success) : r;
}

KdbResult clearList(const KdbRef<SimEntitiesLst>& container) {
  KdbRefList<SimEntity> members = container.entities();
  for (;;) {
    InstanceHandle row;
    // Index 0 is read each time because removing the first member moves the next one there. The
    // loop ends when nothing is left at 0.
    KdbResult r = members.getAt(0, &row);
    if (r == KdbResult::IndexOutOfRange || r == KdbResult::NoRow || r == KdbResult::EndOfIteration) break;
    if (r != KdbResult::Success) return r;
    if (row.isNull()) break;
    // The list lets go of the member before the release, which may delete it.
    if ((r = members.removeAt(0)) != KdbResult::Success) return r;
    if ((r = releaseMember(KdbRef<SimEntity>(row), container)) != KdbResult::Success) return r;
  }
  return KdbResult::Success;
}

}  // namespace

// extent_ is a number of slots here: slot_ 1 with extent_ 2 makes slots 1 and 2. In add the same
// field is the position inside the array.
void DbSimEntitiesArr::create(KdbResult* result) { createSlots<SimEntitiesArr>(result, owner_, slot_, extent_); }

void DbSimEntitiesArr::add(KdbResult* result, const KdbRef<SimEntity>& entity) {
  KdbRef<SimEntities> slot;
  if ((*result = slotContainer(owner_, slot_, &slot)) != KdbResult::Success) return;
  KdbRef<SimEntitiesArr> container = slot;
  KdbRefVarArray<SimEntity> members = container.entities();
  // Adding at position 5 of a shorter array first makes its size 6; the positions skipped on the
  // way count as members in count.
  if (extent_ >= members.getCount() && (*result = members.setSize(extent_ + 1)) != KdbResult::Success) return;
  if ((*result = recordHolder(entity, container)) != KdbResult::Success) return;
  *result = members.set(extent_, entity);
}

// An array does not remove by entity; its members are emptied together through DbSimEntitiesClear.
void DbSimEntitiesArr::remove(KdbResult* result, const KdbRef<SimEntity>&) { *result = kSimNotOffered; }

void DbSimEntitiesArr::count(KdbResult* result, int32_t* count) {
  KdbRef<SimEntities> slot;
  if ((*result = slotContainer(owner_, slot_, &slot)) != KdbResult::Success) return;
  *count = KdbRef<SimEntitiesArr>(slot).entities().getCount();
}

void DbSimEntitiesSet::create(KdbResult* result) { createSlots<SimEntitiesSet>(result, owner_, slot_, extent_); }

void DbSimEntitiesSet::add(KdbResult* result, const KdbRef<SimEntity>& entity) {
  KdbRef<SimEntities> slot;
  if ((*result = slotContainer(owner_, slot_, &slot)) != KdbResult::Success) return;
  KdbRef<SimEntitiesSet> container = slot;
  // Recorded first, and already there is fine. The insert below passes its result on unchanged, so
  // a DuplicateKey from it reaches the caller.
  if ((*result = recordHolder(entity, container)) != KdbResult::Success) return;
  KdbSet<SimEntity> members = container.entities();
  *result = members.insert(entity);
}

void DbSimEntitiesSet::remove(KdbResult* result, const KdbRef<SimEntity>& entity) {
  KdbRef<SimEntities> slot;
  if ((*result = slotContainer(owner_, slot_, &slot)) != KdbResult::Success) return;
  KdbRef<SimEntitiesSet> container = slot;
  KdbSet<SimEntities> holders = entity.entities();
  *result = holders.remove(container);
  // A missing back entry does not stop the removal; an entity missing from the members below does,
  // and that result is returned.
  if (*result != KdbResult::Success && *result != KdbResult::NoRow) return;
  KdbSet<SimEntity> members = container.entities();
  // The member has to go before releaseMember, which may delete the entity; the caller's reference
  // may name a deleted row afterwards.
  if ((*result = members.remove(entity)) != KdbResult::Success) return;
  *result = releaseMember(entity, container);
}

void DbSimEntitiesSet::count(KdbResult* result, int32_t* count) {
  KdbRef<SimEntities> slot;
  if ((*result = slotContainer(owner_, slot_, &slot)) != KdbResult::Success) return;
  *result = KdbRef<SimEntitiesSet>(slot).entities().getCount(count);
}

// Passes on slotContainer's result as it is, so a caller can tell a slot out of range from an
// empty one. The two functions below report both as NullReference.
void DbSimEntitiesGetSlot(KdbResult* result, KdbRef<SimEntities>* container, const KdbRef<SimBase>& object,
                          int32_t slot) {
  *result = slotContainer(object, slot, container);
}

void DbSimEntitiesGetSet(KdbResult* result, KdbSet<SimEntity>* set, const KdbRef<SimBase>& object, int32_t slot) {
  KdbRef<SimEntities> c;
  if (slotContainer(object, slot, &c) != KdbResult::Success) {
    *result = KdbResult::NullReference;
    return;
  }
  KdbRef<SimEntitiesSet> s = c;
  if (s.isNull()) {
    *result = KdbResult::NullReference;
    return;
  }
  *set = s.entities();
  *result = KdbResult::Success;
}

void DbSimEntitiesGetArray(KdbResult* result, KdbRefVarArray<SimEntity>* array, const KdbRef<SimBase>& object,
                           int32_t slot) {
  KdbRef<SimEntities> c;
  if (slotContainer(object, slot, &c) != KdbResult::Success) {
    *result = KdbResult::NullReference;
    return;
  }
  *result = KdbResult::Success;
  // A container of another kind leaves *array as the caller passed it, with the result still
  // Success.
  if (isKind(c, SimEntitiesArr::entity)) *array = KdbRef<SimEntitiesArr>(c).entities();
}

KdbResult DbAggregateGetSimEntity(const KdbRefVarArray<SimEntity>& array, KdbRef<SimEntity>* entity, int32_t index) {
  // The entity is cleared so that a caller's earlier reference does not remain after a bad index.
  if (index < 0 || index >= array.getCount()) {
    entity->clear();
    return KdbResult::IndexOutOfRange;
  }
  InstanceHandle row;
  KdbResult r = array.getRef(index, &row);
  *entity = row;
  // An empty position is no error: in an array of 4, an empty index 3 gives Success and index 4
  // gives IndexOutOfRange. Callers must test the entity for null.
  return r == KdbResult::NullReference ? KdbResult(KdbResult::Success) : r;
}

KdbResult DbSimEntitiesArrResize(const KdbRef<SimBase>& object, int32_t slot, int32_t size) {
  KdbRef<SimEntities> c;
  if (KdbResult r = slotContainer(object, slot, &c); r != KdbResult::Success) return r;
  // Only arrays have a size to set; sets and lists answer kSimNotOffered.
  if (!isKind(c, SimEntitiesArr::entity)) return kSimNotOffered;
  KdbRefVarArray<SimEntity> members = KdbRef<SimEntitiesArr>(c).entities();
  return members.setSize(size);
}

// Picks the routine by the container's kind. The members go, but the container itself stays in its
// slot and can be filled again.
KdbResult DbSimEntitiesClear(const KdbRef<SimEntities>& container) {
  if (isKind(container, SimEntitiesArr::entity)) return clearArray(KdbRef<SimEntitiesArr>(container));
  if (isKind(container, SimEntitiesSet::entity)) return clearSet(KdbRef<SimEntitiesSet>(container));
  if (isKind(container, SimEntitiesLst::entity)) return clearList(KdbRef<SimEntitiesLst>(container));
  return kSimNotOffered;
}

KdbResult DbSimEntitiesClearAll(const KdbRef<SimBase>& object) {
  KdbRefVarArray<SimEntities> slots = object.itsEntities();
  for (int32_t i = 0; i < slots.getCount(); ++i) {
    KdbRef<SimEntities> c = slots.get(i);
    // Empty slots are skipped. The first failure ends the loop, with the slots before it already
    // cleared.
    if (c.isNull()) continue;
    if (KdbResult r = DbSimEntitiesClear(c); r != KdbResult::Success) return r;
  }
  return KdbResult::Success;
}

KdbResult DbSimEntitiesClearSlots(const KdbRef<SimBase>& object, int32_t count, const int32_t* slots) {
  KdbRefVarArray<SimEntities> all = object.itsEntities();
  for (int32_t i = 0; i < count; ++i) {
    // The entries of slots are used directly as positions in itsEntities, so the caller must pass
    // ones that exist.
    if (KdbResult r = DbSimEntitiesClear(all.get(slots[i])); r != KdbResult::Success) return r;
  }
  return KdbResult::Success;
}

void DbInsertTransform(KdbResult* result, KdbRef<Transform>* transform, int32_t id) {
  // Id 0 asks for the next free number: a highest id of 41 gives 42, and an empty table gives 1.
  // Another id is used as passed, and a failed lookup returns before anything is inserted.
  if (id == 0) {
    KeyStructure k(*Transformid::key);
    KdbResult r = Db::m_current->lookupMax(&k, 0, nullptr);
    if (r == KdbResult::Success) {
      id = Transformid(k).id() + 1;
    } else if (r == KdbResult::NoRow) {
      id = 1;
    } else {
      *result = r;
      return;
    }
  }
  *result = Transform::insert(*transform, id, Db::m_current);
}
