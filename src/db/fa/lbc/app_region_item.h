#pragma once
// Entity items of application regions: one shared AppRegionItem row per
// (kind, id, sub-id), found or made, released when nothing refers to it,
// and taken out of every list when its entity is deleted.
#include <cstdint>

#include "platform/schema/tables.h"

// The item of an AppRegionItemxEntity key: 0, 13000256 or a mapped failure.
int32_t DbLookupAppRegionItem(const KeyStructure& key, KdbRef<AppRegionItem>* item);
int32_t DbFindOrCreateAppRegionItem(int32_t kind, int32_t id, int32_t subId, KdbRef<AppRegionItem>* item);
// Removes the item's row when nothing refers to it and empties the handle.
int32_t DbReleaseAppRegionItem(KdbRef<AppRegionItem>* item);
// Takes every item out of a list, from the last to the first, removing the
// rows nothing refers to any more.
int32_t DbRemoveAllAppRegionItems(KdbRefList<AppRegionItem>& items);
// Takes a deleted entity (and its kind's aliases) out of every list.
int32_t DbRemoveEntityFromAppRegions(int32_t kind, int32_t id);

// Tests: clears the find-or-create order flag.
void dbAppRegionItemReset();
