/*
 * Collects the numbers that describe one MPC: fields of its record, the sequence flag of its type,
 * and counts taken by walking its sub-MPCs, terms and term nodes. The walks use the shared
 * iterations of the MPC tables, so a caller in the middle of a walk of the same kind loses its
 * place. The float form runs the double form and narrows the real value.
 */
#include "db/fem/mpc_summary.h"

#include <cmath>
#include <limits>
#include <set>

#include "db/fem/mpc_tables.h"
#include "db/util/access_frame.h"
#include "platform/schema/tables.h"

namespace {

constexpr int32_t kNoSuchMpc = 13000142;

const DbBlockTexts kTypeTexts{.source = "db/fem/mpc/lpagetmpc",
                              .line = 44,
                              .abortText = "DbAbort during select - mpc_type",
                              .alertText = "DbAlert during select - mpc_type",
                              .notFound = kNoSuchMpc};

// A double handed out as a float: 0 below the smallest normal float,
// clamped beyond the float range.
float narrow(double v) {
  const double tiny = std::numeric_limits<float>::min();
  const double huge = std::numeric_limits<float>::max();
  // 1e-40 gives 0 and 1e39 gives the largest float; a NaN fails all three comparisons and stays a
  // NaN.
  if (std::fabs(v) < tiny) return 0.0f;
  if (v > huge) return static_cast<float>(huge);
  if (v < -huge) return static_cast<float>(-huge);
  return static_cast<float>(v);
}

}  // namespace

int32_t LpaGetMpcByLabelD(int32_t mpc, int32_t* type, int32_t* shortValue, int32_t* intValue, double* realValue,
                          int32_t* sequenceFlag, int32_t* subMpcCount, int32_t* firstSubMpcTerms,
                          int32_t* maxNodesPerTerm, int32_t* maxDofsPerTerm) {
  DbMpcRecord* record = nullptr;
  if (mDbGetMpc(mpc, &record, 0) != 0 || !record) return kNoSuchMpc;
  *type = record->typeId;
  *realValue = record->value8;
  *shortValue = record->value16;
  *intValue = record->value28;

  int32_t st = DbRunBlock(kTypeTexts, [&](DbChain& c) {
    KdbRef<MpcType> t;
    c.then([&] { return MpcType::lookup(t, *type, Db::m_current); });
    c.apply([&] { *sequenceFlag = t.sequenceFlag(); });
  });
  if (st != 0) return st;

  int32_t subs = 0;
  if (mDbInitSubMpcsByMpc(mpc, 0) == 0)
    while (mDbNextSubMpcByMpc()) ++subs;
  *subMpcCount = subs;

  std::set<int32_t> firstTerms;
  int32_t maxDofs = 0;
  if (mDbInitTermsByMpc(mpc, 0) == 0) {
    while (const DbMpcTermRecord* term = mDbNextTermByMpc()) {
      // Term ids restart in each sub-MPC, so those of sub-MPC 1 alone are gathered, while the dof
      // maximum below covers the terms of all of them.
      if (term->subId == 1) firstTerms.insert(term->termId);
      if (term->dofCount > maxDofs) maxDofs = term->dofCount;
    }
  }
  *firstSubMpcTerms = static_cast<int32_t>(firstTerms.size());
  *maxDofsPerTerm = maxDofs;

  int32_t maxNodes = 0;
  if (mDbInitTermNodes(mpc, 0) == 0) {
    while (const DbMpcTermNodeRecord* node = mDbNextTermNode())
      if (node->position > maxNodes) maxNodes = node->position;
  }
  *maxNodesPerTerm = maxNodes;
  return 0;
}

int32_t LpaGetMpcByLabel(int32_t mpc, int32_t* type, int32_t* shortValue, int32_t* intValue, float* realValue,
                         int32_t* sequenceFlag, int32_t* subMpcCount, int32_t* firstSubMpcTerms,
                         int32_t* maxNodesPerTerm, int32_t* maxDofsPerTerm) {
  // Starts from the caller's value, so that a missing MPC hands it back, though narrowed like a
  // real result.
  double value = *realValue;
  int32_t st = LpaGetMpcByLabelD(mpc, type, shortValue, intValue, &value, sequenceFlag, subMpcCount,
                                 firstSubMpcTerms, maxNodesPerTerm, maxDofsPerTerm);
  *realValue = narrow(value);
  return st;
}
