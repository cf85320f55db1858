/*
 * Builds an MPC from the top down on the record tables: the MPC first, then its sub-MPCs, then the
 * terms with their nodes and dof block. Ids of sub-MPCs and terms are one above the largest in
 * use, so the parent must exist before its children are added. A step that fails ends the call
 * with its status.
 */
#include "db/fem/mpc_create.h"

#include <cstring>

#include "db/fem/mpc_tables.h"
#include "db/util/persistent_segment.h"
#include "db/util/record_heap.h"

namespace {

constexpr int32_t kTooManyDofs = 13000093;  // more characters than the block holds

// Sorts ascending by moving the largest remaining byte to the end, then
// drops repeats; gives the number kept.
int32_t sortedDistinct(uint8_t* bytes, int32_t n) {
  // Each pass puts the largest of bytes[0..end] at end, so equal bytes become neighbours, which
  // the loop below relies on. {3, 1, 3, 2} becomes {1, 2, 3, 3}, then {1, 2, 3}, and 3 is
  // returned.
  for (int32_t end = n - 1; end > 0; --end) {
    int32_t top = 0;
    for (int32_t i = 1; i <= end; ++i)
      if (bytes[i] > bytes[top]) top = i;
    const uint8_t t = bytes[top];
    bytes[top] = bytes[end];
    bytes[end] = t;
  }
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i)
    if (k == 0 || bytes[i] != bytes[k - 1]) bytes[k++] = bytes[i];
  return k;
}

}  // namespace

int32_t DbCreateMpcNodal(int32_t mpcId, int32_t typeId, int32_t value, double constant) {
  DbMpcRecord* mpc = nullptr;
  if (const int32_t st = mDbCreateMpc(mpcId, &mpc); st != 0) return st;
  mpc->typeId = typeId;
  mpc->value8 = constant;
  mpc->value16 = 0;
  mpc->value28 = value;
  return 0;
}

int32_t DbCreateSubMpc(int32_t mpcId, int32_t* subId) {
  DbMpcRecord* mpc = nullptr;
  if (const int32_t st = mDbGetMpc(mpcId, &mpc, 0); st != 0) return st;
  // Stays 0 for an MPC without sub-MPCs, whose first one then gets 1; after 1, 2 and 5 the next is
  // 6.
  int32_t largest = 0;
  if (mDbInitSubMpcsByMpc(mpcId, 0) == 0) {
    for (const DbSubMpcRecord* s = mDbNextSubMpcByMpc(); s != nullptr; s = mDbNextSubMpcByMpc())
      if (s->mpcId == mpcId && s->subId > largest) largest = s->subId;
  }
  DbSubMpcRecord* sub = nullptr;
  if (const int32_t st = mDbCreateSubMpc(mpcId, largest + 1, &sub); st != 0) return st;
  *subId = largest + 1;
  return 0;
}

int32_t DbCreateMpcTerm(int32_t mpcId, int32_t subId, int32_t termWord, int32_t nodeCount, int32_t dofCount,
                        double coefficient, const int32_t* nodeIds, const int32_t* dofs, int32_t* termId) {
  // Refused before anything is written: the block holds at most 256.
  if (dofCount > kDbMpcTermMaxDofs) return kTooManyDofs;
  // The index's last term of the sub-MPC, not a walk of all of them: a term
  // costs the same however many the sub-MPC holds.
  const int32_t id = mDbGetMaxTermId(mpcId, subId) + 1;
  // An id of 1 means that no term was found, so the parents are checked here once; later terms
  // rely on that check.
  if (id == 1) {
    DbSubMpcRecord* sub = nullptr;
    if (mDbGetSubMpc(subId, mpcId, &sub, 0) != 0) return kDbSubMpcMissing;
    DbMpcRecord* mpc = nullptr;
    if (mDbGetMpc(mpcId, &mpc, 0) != 0) return kDbMpcMissing;
  }
  DbMpcTermRecord* term = nullptr;
  if (const int32_t st = mDbCreateMpcTerm(mpcId, subId, id, &term); st != 0) return st;
  term->value12 = static_cast<int16_t>(termWord);
  term->coefficient = coefficient;
  for (int32_t i = 0; i < nodeCount; ++i) {
    DbMpcTermNodeRecord* node = nullptr;
    if (const int32_t st = mDbCreateMpcTermNode(mpcId, subId, id, nodeIds[i], &node); st != 0) return st;
    // Counts from 1 in the order of nodeIds; LpaGetMpcByLabelD reads the largest position as the
    // node count.
    node->position = i + 1;
  }
  if (dofCount > 0) {
    uint8_t bytes[kDbMpcTermMaxDofs];
    for (int32_t i = 0; i < dofCount; ++i) bytes[i] = static_cast<uint8_t>(dofs[i] & 0xff);
    const int32_t k = sortedDistinct(bytes, dofCount);
    // Sized by the distinct count k, not by dofCount; the term gets the block only after it has an
    // address.
    DbPersistentPtr block{};
    if (const int32_t st = dbMalloc(0, k, &block); st != 0) return st;
    void* a = nullptr;
    if (const int32_t st = dbAddressForWrite(block, &a); st != 0) return st;
    term->dofs = block;
    std::memcpy(a, bytes, static_cast<size_t>(k));
    term->dofCount = static_cast<int16_t>(k);
  } else {
    term->dofCount = static_cast<int16_t>(dofCount);
  }
  term->reserved28 = 0;
  *termId = id;
  return 0;
}
