#pragma once
// Application-region lists: ordered lists of shared entity items with the
// flag allFem (every member a finite-element entity; true when empty).
#include <cstdint>

#include "platform/schema/tables.h"

int32_t DbCreateAppRegionList(KdbRef<AppRegionList>* list);
int32_t DbRemoveAppRegionList(KdbRef<AppRegionList>& list);
// Entity id 0 is ignored; an item already in the list stays once.
int32_t DbAppRegionListAppend(int32_t type, int32_t id, int32_t subId, KdbRefList<AppRegionItem>& items);
int32_t DbAppRegionListAdd(int32_t type, int32_t id, int32_t subId, KdbRef<AppRegionList>& list);
// subIds may be null (every member sub-id 0).
int32_t DbAppRegionListAddMany(int32_t count, const int32_t* types, const int32_t* ids, const int32_t* subIds,
                               KdbRef<AppRegionList>& list);
// Entities of one type with no item yet, sub-id 0: their items made and
// appended in bulk. Stops at the first that has an item already or fails,
// with *done the entities added before it.
int32_t DbAppRegionListAddNew(int32_t type, int32_t count, const int32_t* ids, KdbRef<AppRegionList>& list,
                              int32_t* done);
int32_t DbAppRegionListAddManyFlagged(int32_t count, int32_t allFem, const int32_t* types, const int32_t* ids,
                                      const int32_t* subIds, KdbRef<AppRegionList>& list);
int32_t DbCreateAppRegionListWith(int32_t count, const int32_t* types, const int32_t* ids, const int32_t* subIds,
                                  KdbRef<AppRegionList>* list);
int32_t DbCreateAppRegionListWithFlagged(int32_t count, int32_t allFem, const int32_t* types, const int32_t* ids,
                                         const int32_t* subIds, KdbRef<AppRegionList>* list);
int32_t DbAppRegionListRemoveItem(KdbRef<AppRegionItem>& item, KdbRef<AppRegionList>& list);
// flag 1 when the list holds no finite-element member; always 0.
int32_t DbAppRegionListIsGeometry(const KdbRef<AppRegionList>& list, int32_t* flag);
// The members of a named region; count must equal their number (13000072).
// subIds may be null.
int32_t DbGetRegionItems(const char* name, int32_t count, int32_t* allFem, int32_t* types, int32_t* ids,
                         int32_t* subIds);

// The entity list of a bundle item: the item itself for an AppRegionList,
// its appRegionList for a NamedAppRegion (null when unset); 13000260 for
// any other kind.
int32_t DbBundleItemList(const ObjectHandle& bundleItem, KdbRef<AppRegionList>* list);
