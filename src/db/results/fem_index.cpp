/*
 * Numbers the mesh's nodes and elements and keeps the id and the record of each position, with an
 * id lookup beside each list. FEMIndexBuild walks the node and element tables, appends connectors
 * as made-up element records through FEMIndexConnectorsInit and FEMIndexNextConnector, brings the
 * elements into id order and writes the position back into the record's meshIndex. The state sits
 * in g_module, where the rebuild flag decides whether a build call reads the mesh or just reports
 * on the counts. A completed build raises the generation, so that a holder of positions can ask
 * FEMIndexIsCurrent whether they still apply.
 */
#include "db/results/fem_index.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

#include "db/fem/connector_access.h"
#include "db/results/fem_connect.h"
#include "db/util/table_class.h"
#include "utilities/hash/handle_registry.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

// GmIdIndexInit reads ids[1] once the count has reached this limit, so it must not go below 2.
constexpr int32_t kScanBelow = 9;

struct Module {
  FEMIndex* index = nullptr;
  // Connector pseudo-elements and their node pointers.
  DbElementRecord* pseudo = nullptr;
  DbPersistentPtr* pointers = nullptr;
  // The Count fields are the capacities of the two arrays, the Next fields how much
  // FEMIndexNextConnector has used. Entries of pseudo below pseudoNext own a handle that
  // freeConnectors has to give back.
  int32_t pseudoCount = 0;
  int32_t pseudoNext = 0;
  int32_t pointerCount = 0;
  int32_t pointerNext = 0;
};

Module g_module;

int32_t scanLookup(const GmIdIndex* x, int32_t id) {
  for (int32_t i = 0; i < x->count; ++i)
    if (x->ids[i] == id) return i;
  return -1;
}

// Divides the distance from the first id by the step, then compares the id found there, because
// the division truncates. With ids 10, 20, 30 and so on, 25 gives 15 / 10 = 1, where 20 is stored,
// so the answer is -1; 7 gives -3 / 10 = 0 and is turned down in the same way. The difference is
// taken in 64 bits since two int32 ids can lie further apart than an int32 holds.
int32_t stepLookup(const GmIdIndex* x, int32_t id) {
  const int64_t d = static_cast<int64_t>(id) - x->ids[0];
  const int64_t p = d / x->step;
  if (p < 0 || p >= x->count || x->ids[p] != id) return -1;
  return static_cast<int32_t>(p);
}

// Among equal ids the lower bound is the first, so a duplicated id gives its lowest position.
int32_t bisectLookup(const GmIdIndex* x, int32_t id) {
  const int32_t* begin = x->ids;
  const int32_t* end = begin + x->count;
  const int32_t* at = std::lower_bound(begin, end, id);
  return at != end && *at == id ? static_cast<int32_t>(at - begin) : -1;
}

void* alloc(int32_t application, size_t bytes) {
  void* p = MemAlloc(application, bytes, __FILE__, __LINE__);
  if (p != nullptr) std::memset(p, 0, bytes);
  return p;
}

void release(int32_t application, void* p) {
  if (p != nullptr) MemFree(application, p, __FILE__, __LINE__);
}

// The two indexes of FEMIndex borrow their id arrays (owns is 0), so this frees the lookup alone
// and the caller releases the array. Taking the pointer by reference lets it be nulled, which
// makes a second call harmless.
void dropIdIndex(GmIdIndex*& x) {
  if (x == nullptr) return;
  GmIdIndexFree(x);
  delete x;
  x = nullptr;
}

void freeConnectors() {
  Module& m = g_module;
  // The handles are read out of the pseudo records, so they must go before the array that holds
  // them.
  for (int32_t i = 0; i < m.pseudoNext; ++i) utlhandlefree(m.pseudo[i].nodes.offset);
  release(kFemConnectorApplication, m.pseudo);
  release(kFemConnectorApplication, m.pointers);
  m.pseudo = nullptr;
  m.pointers = nullptr;
  m.pseudoCount = m.pseudoNext = m.pointerCount = m.pointerNext = 0;
}

// Leaves nodeCount alone; it is the null nodeIds that makes the next build allocate again, even
// for the same count.
void freeNodeArrays(FEMIndex* x) {
  dropIdIndex(x->nodeIdIndex);
  release(kFemIndexApplication, x->nodeIds);
  release(kFemIndexApplication, x->nodeRecords);
  x->nodeIds = nullptr;
  x->nodeRecords = nullptr;
}

void freeElementArrays(FEMIndex* x) {
  dropIdIndex(x->elementIdIndex);
  release(kFemIndexApplication, x->elementIds);
  release(kFemIndexApplication, x->elementRecords);
  release(kFemIndexApplication, x->shapeIndex);
  x->elementIds = nullptr;
  x->elementRecords = nullptr;
  x->shapeIndex = nullptr;
}

// Missing nodes are reported ahead of missing elements, and either one replaces the status passed
// in.
int32_t countsStatus(const FEMIndex* x, int32_t otherwise) {
  if (x->nodeCount <= 0) return kFemIndexNoNodes;
  if (x->elementCount <= 0) return kFemIndexNoElements;
  return otherwise;
}

// The nodes of the record store, from the node class's record count.
int32_t countNodes(int32_t* count) {
  *count = dbTableClasses()[kDbNodeClass].recordCount;
  return 0;
}

// A failed build: everything freed, the record as at creation but for its
// generation, so that a later build is never taken for an earlier one.
int32_t failBuild(FEMIndex* x, int32_t status) {
  // Has to come before the memset below, which clears the counts it looks at.
  status = countsStatus(x, status);
  freeNodeArrays(x);
  freeElementArrays(x);
  freeConnectors();
  const int32_t generation = x->generation;
  std::memset(x, 0, sizeof *x);
  x->generation = generation;
  x->rebuild = 1;
  return status;
}

}  // namespace

// Sorts the caller's array in place, so a position found later refers to the ascending order. An
// array running parallel to ids must already be in that order.
GmIdIndex* GmIdIndexInit(GmIdIndex* x, int32_t count, int32_t* ids, int32_t owns) {
  x->count = count;
  x->ids = ids;
  x->owns = owns;
  x->step = 0;
  GmSortIdsIfNeeded(count, ids);
  if (count < kScanBelow) {
    x->lookup = scanLookup;
    return x;
  }
  const int64_t step = static_cast<int64_t>(ids[1]) - ids[0];
  // A step of 0 (the first two ids equal) goes to bisection, as stepLookup divides by the step.
  bool even = step != 0;
  for (int32_t i = 2; even && i < count; ++i) even = static_cast<int64_t>(ids[i]) - ids[i - 1] == step;
  if (even) {
    // The cast cannot overflow: nine or more evenly spaced int32 ids span at least eight steps, so
    // a step is at most 4294967295 / 8, about 537 million.
    x->step = static_cast<int32_t>(step);
    x->lookup = stepLookup;
  } else {
    x->lookup = bisectLookup;
  }
  return x;
}

void GmIdIndexFree(GmIdIndex* x) {
  if (x->owns && x->ids != nullptr) MemFree(kFemIndexApplication, x->ids, __FILE__, __LINE__);
  x->ids = nullptr;
}

void GmSortIdsIfNeeded(int32_t count, int32_t* ids) {
  for (int32_t i = 1; i < count; ++i) {
    if (ids[i] < ids[i - 1]) {
      std::sort(ids, ids + count);
      return;
    }
  }
}

int32_t FEMIndexBuild() {
  Module& m = g_module;
  if (m.index == nullptr) {
    m.index = static_cast<FEMIndex*>(alloc(kFemIndexApplication, sizeof(FEMIndex)));
    if (m.index == nullptr) return kFemIndexNoMemory;
    // The allocation is zeroed, and a rebuild of 0 would make the new record pass for a finished
    // index.
    m.index->rebuild = 1;
  }
  FEMIndex* x = m.index;
  if (x->rebuild == 0) return countsStatus(x, 0);
  FEMConnectInvalidate();

  int32_t nodes = 0;
  if (int32_t st = countNodes(&nodes); st != 0) return failBuild(x, st);
  // With an unchanged count the arrays are kept and overwritten. The extra slot holds the closing
  // INT32_MAX and keeps the size above zero for an empty mesh.
  if (nodes != x->nodeCount || x->nodeIds == nullptr) {
    freeNodeArrays(x);
    x->nodeCount = nodes;
    x->nodeIds = static_cast<int32_t*>(alloc(kFemIndexApplication, sizeof(int32_t) * (nodes + 1)));
    x->nodeRecords = static_cast<DbNodeRecord**>(alloc(kFemIndexApplication, sizeof(void*) * (nodes + 1)));
    if (x->nodeIds == nullptr || x->nodeRecords == nullptr) return failBuild(x, kFemIndexNoMemory);
    x->nodeIds[nodes] = INT32_MAX;
  }

  int32_t elements = 0, connectors = 0;
  mDbGetElementCount(&elements);
  if (DbCountConnector(&connectors) != 0) connectors = 0;
  const int32_t total = elements + connectors;
  if (total != x->elementCount || x->elementIds == nullptr) {
    freeElementArrays(x);
    freeConnectors();
    x->elementCount = total;
    x->elementIds = static_cast<int32_t*>(alloc(kFemIndexApplication, sizeof(int32_t) * (total + 1)));
    x->elementRecords = static_cast<DbElementRecord**>(alloc(kFemIndexApplication, sizeof(void*) * (total + 1)));
    x->shapeIndex = static_cast<int8_t*>(alloc(kFemIndexApplication, static_cast<size_t>(total) + 1));
    if (x->elementIds == nullptr || x->elementRecords == nullptr || x->shapeIndex == nullptr)
      return failBuild(x, kFemIndexNoMemory);
    x->elementIds[total] = INT32_MAX;
  }
  x->connectorCount = connectors;
  // The flags are only ever set during the walk, so shapes from the previous build must be wiped
  // first.
  std::memset(x->shapePresent, 0, sizeof x->shapePresent);

  int32_t position = 0;
  bool outOfOrder = false;
  // Appends one record at the next position. Records beyond the counted total are dropped, as the
  // arrays have no room for them. A single id lower than its predecessor is enough to request the
  // sort below.
  auto place = [&](DbElementRecord* e) {
    if (position >= x->elementCount) return;
    e->meshIndex = position;
    if (position > 0 && e->id < x->elementIds[position - 1]) outOfOrder = true;
    x->elementIds[position] = e->id;
    x->elementRecords[position] = e;
    // Shape 3 is stored as 0, and the connectors' shape 2 as -1.
    x->shapeIndex[position] = static_cast<int8_t>(e->shape - 3);
    if (e->shape < sizeof x->shapePresent) x->shapePresent[e->shape] = 1;
    ++position;
  };
  if (total > 0) {
    DbElementIterator it{};
    if (mDbInitElements(&it) == 0)
      while (DbElementRecord* e = mDbNextElement(&it)) place(e);
  }
  if (connectors > 0) {
    // Must precede the first FEMIndexNextConnector call: it allocates the records and rewinds the
    // connector scan.
    if (int32_t st = FEMIndexConnectorsInit(connectors); st != 0) return failBuild(x, st);
    while (DbElementRecord* e = FEMIndexNextConnector()) place(e);
  }
  // A connector that could not be read ends the walk: the index keeps what was placed.
  if (position < x->elementCount) {
    x->elementCount = position;
    x->elementIds[position] = INT32_MAX;
  }
  // Sorts a list of positions and then applies it to all three arrays, so id, record and shape
  // stay together. Ids 5, 3, 9 give the order 1, 0, 2 and end as 3, 5, 9. The sort is stable, so
  // an element stays ahead of a connector with the same id. Copies are read because the arrays are
  // overwritten as the loop runs.
  if (outOfOrder) {
    const int32_t n = x->elementCount;
    try {
      std::vector<int32_t> order(static_cast<size_t>(n));
      std::iota(order.begin(), order.end(), 0);
      std::stable_sort(order.begin(), order.end(),
                       [&](int32_t a, int32_t b) { return x->elementIds[a] < x->elementIds[b]; });
      std::vector<int32_t> ids(x->elementIds, x->elementIds + n);
      std::vector<DbElementRecord*> records(x->elementRecords, x->elementRecords + n);
      std::vector<int8_t> shapes(x->shapeIndex, x->shapeIndex + n);
      for (int32_t i = 0; i < n; ++i) {
        x->elementIds[i] = ids[order[i]];
        x->elementRecords[i] = records[order[i]];
        x->shapeIndex[i] = shapes[order[i]];
        // place stored the position in the walk, which the sort has just made stale.
        x->elementRecords[i]->meshIndex = i;
      }
    } catch (const std::bad_alloc&) {
      return failBuild(x, kFemIndexNoMemory);
    }
  }
  dropIdIndex(x->elementIdIndex);
  // Comes after the sort above: GmIdIndexInit would otherwise reorder the ids without their
  // records.
  x->elementIdIndex = GmIdIndexInit(new GmIdIndex{}, x->elementCount, x->elementIds, 0);

  if (x->nodeCount > 0) {
    DbNodeIterator it{};
    int32_t i = 0;
    if (mDbInitNodes(&it) == 0) {
      while (DbNodeRecord* node = mDbNextNode(&it)) {
        if (i >= x->nodeCount) break;
        node->meshIndex = i;
        x->nodeIds[i] = node->id;
        x->nodeRecords[i] = node;
        ++i;
      }
    }
    dropIdIndex(x->nodeIdIndex);
    x->nodeIdIndex = GmIdIndexInit(new GmIdIndex{}, x->nodeCount, x->nodeIds, 0);
  }
  x->rebuild = 0;
  // Reached only when no step failed. An index without nodes or elements still counts as built,
  // though the status returned reports the lack.
  ++x->generation;
  return countsStatus(x, 0);
}

int32_t FEMIndexIsCurrent(int32_t generation) {
  const FEMIndex* x = g_module.index;
  return x != nullptr && x->rebuild == 0 && x->generation == generation ? 1 : 0;
}

// Needs an index to exist, so FEMIndexBuild has to come first. Connectors have shape 2 and count
// neither here nor in FEMIndexHas3dElements.
int32_t FEMIndexHas2dElements() {
  const FEMIndex* x = g_module.index;
  return x->shapePresent[3] || x->shapePresent[4] ? 1 : 0;
}

int32_t FEMIndexHas3dElements() {
  const FEMIndex* x = g_module.index;
  return x->shapePresent[5] || x->shapePresent[7] || x->shapePresent[8] ? 1 : 0;
}

// Scans the connectors twice: once to add up their node pointers, then from the start again for
// FEMIndexNextConnector. The pointer array gets its full size up front because handles are taken
// on addresses inside it, so it must not move later.
int32_t FEMIndexConnectorsInit(int32_t count) {
  Module& m = g_module;
  freeConnectors();
  if (count <= 0) return 0;
  int32_t pointers = 0, id = 0;
  DbStartConnectorScan();
  while (DbGetNextConnectorId(&id) == 0) {
    int32_t n = 0;
    if (DbConnectorNodePointers(id, &n, nullptr) == 0) pointers += n;
  }
  DbStartConnectorScan();
  m.pseudo = static_cast<DbElementRecord*>(alloc(kFemConnectorApplication, sizeof(DbElementRecord) * count));
  // Asks for at least one entry, so that connectors without pointers do not lead to a request for
  // zero bytes.
  m.pointers = static_cast<DbPersistentPtr*>(
      alloc(kFemConnectorApplication, sizeof(DbPersistentPtr) * static_cast<size_t>(std::max(pointers, 1))));
  if (m.pseudo == nullptr || m.pointers == nullptr) {
    freeConnectors();
    return kFemIndexNoMemory;
  }
  m.pseudoCount = count;
  m.pointerCount = pointers;
  return 0;
}

// Turns the next connector of the scan into an element record with its own copy of the node
// pointers. Null means the end as well as a connector that could not be read; the build treats
// both as the end of the walk.
DbElementRecord* FEMIndexNextConnector() {
  Module& m = g_module;
  if (m.pseudo == nullptr || m.pseudoNext >= m.pseudoCount) return nullptr;
  int32_t id = 0;
  if (DbGetNextConnectorId(&id) != 0) return nullptr;
  int32_t n = 0;
  DbPersistentPtr* pointers = nullptr;
  if (DbConnectorNodePointers(id, &n, &pointers) != 0 || pointers == nullptr) return nullptr;
  if (m.pointerNext + n > m.pointerCount) return nullptr;  // more than the walk counted
  DbPersistentPtr* block = m.pointers + m.pointerNext;
  std::copy(pointers, pointers + n, block);
  m.pointerNext += n;
  DbElementRecord* e = &m.pseudo[m.pseudoNext++];
  std::memset(e, 0, sizeof *e);
  e->id = id;
  // Two less the number of node pointers: 0 for two pointers, 1 for one, -1 for three.
  const int32_t spare = 2 - n;
  std::memcpy(e->reserved4, &spare, sizeof spare);
  e->topology = 2;
  e->shape = 2;
  e->nodeCount = 2;
  const int32_t none[2] = {-1, -1};
  std::memcpy(e->reserved12, none, sizeof none);
  // Segment -1: the pointers live in process memory, reached by handle.
  e->nodes.segment = -1;
  // Nothing returns between the advance of pseudoNext and this line, so freeConnectors finds a
  // handle in each entry it visits.
  e->nodes.offset = utlhandleadd(block);
  return e;
}

const FEMIndex* FEMIndexGet() { return g_module.index; }

// Only marks the index; its arrays stay readable through FEMIndexGet until the next build replaces
// them.
void FEMIndexInvalidate() {
  if (g_module.index != nullptr) g_module.index->rebuild = 1;
  FEMConnectInvalidate();
}

void FEMIndexReset() {
  Module& m = g_module;
  if (m.index != nullptr) {
    freeNodeArrays(m.index);
    freeElementArrays(m.index);
    release(kFemIndexApplication, m.index);
    m.index = nullptr;
  }
  freeConnectors();
  FEMConnectInvalidate();
}
