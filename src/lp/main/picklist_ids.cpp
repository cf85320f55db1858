// Expansion of id entries into entity items: ranges, the highest
// label in use, element and connector filters and the scans that
// enumerate whole kinds.
#include "lp/main/entity_lookups.h"
#include "lp/main/lp_state.h"
#include "lp/main/picklist_parse.h"

#include "db/fem/connector_access.h"
#include "db/fem/elem_topo_cache.h"
#include "db/fem/element_table.h"
#include "db/fem/mpc_tables.h"
#include "db/fem/node_table.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "db/geometry/geometry_table.h"
#include "sgm/db/stored_blobs.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns the ids and ranges held in the shared parse state into list items. LpPicklistEmitIdItems
// either walks the entities a scan of the model finds or counts through a range, and sends both
// through emitOne, which leaves filtered ids out without an error. LpPicklistEmitRange appends
// bare numbers instead. Range, filters, path parts and attributes have to be in the state before
// emitting starts, because items are built from them on the spot.
constexpr int32_t kNoMoreNodes = 13000020;
constexpr int32_t kNoMoreElements = 13000041;
constexpr int32_t kNoMoreMpcs = 13000142;
constexpr int32_t kElementInfoWords = 72;
constexpr int32_t kAttributeColumn = 6;
constexpr int32_t kIdTextSize = 12 + 3 * LpPicklistFieldSize;

// The node and element scans keep one iteration position for the process.
struct Scans {
    DbNodeIterator nodes{};
    DbElementIterator elements{};
};

Scans& scans()
{
    static Scans s;
    return s;
}

int32_t makeText(const char* text, LpNode** node)
{
    return LpMakeString(text, node);
}

// (first second) ending in rest.
int32_t pairOnto(LpNode* first, LpNode* second, LpNode* rest, LpNode** list)
{
    LpNode* tail = nullptr;
    if (const int32_t status = LpCons(second, rest, &tail); status != 0)
        return status;
    return LpCons(first, tail, list);
}

// (keyword (IdName idText) . attributes)
int32_t entityItem(const char* keyword, const char* idName, const char* idText, LpNode* attributes, LpNode** item)
{
    LpNode* nil = nullptr;
    LpNode* name = nullptr;
    LpNode* text = nullptr;
    LpNode* idPair = nullptr;
    LpNode* head = nullptr;
    // Each later step runs only if those before it succeeded, so the first failing status is the
    // one returned. Point, Label and 12 with nil attributes give (Point (Label 12)).
    int32_t status = LpMakeNil(&nil);
    if (status == 0)
        status = makeText(idName, &name);
    if (status == 0)
        status = makeText(idText, &text);
    if (status == 0)
        status = pairOnto(name, text, nil, &idPair);
    if (status == 0)
        status = makeText(keyword, &head);
    if (status == 0)
        status = pairOnto(head, idPair, attributes, item);
    return status;
}

// Returns 0 both when an item was appended and when a filter dropped the id, so emitRange has to
// watch the heap to tell the two apart.
int32_t emitOne(int32_t id, const char* idName, const char* suffix)
{
    LpPicklistParseState& s = lpparsestate();
    if (s.entityClass == 4 && s.entityKind == 2) {
        // Any nonzero result drops the id, be it -1 for a shape that does not fit or the status of
        // a failed lookup.
        const int32_t match = LpPicklistElementMatches(id);
        if (match != 0)
            return 0;
    }
    if (s.entityClass == 4 && s.entityKind == 4 && s.connectorKind >= 1 && s.connectorKind <= 3) {
        int32_t kind = 0;
        // Only a kind that could be read and differs drops the id; one that cannot be read stays,
        // and idsWithoutItem counts on that.
        if (LpGetConnectorKind(id, &kind) == 0 && kind != s.connectorKind)
            return 0;
    }
    char idText[kIdTextSize];
    LpIntToText(id, idText);
    std::strcat(idText, suffix);
    LpNode* item = nullptr;
    if (const int32_t status = entityItem(s.keywordText, idName, idText, s.attributes, &item); status != 0)
        return status;
    return LpPicklistAppendItem(item);
}

// A null record becomes a nonzero code and leaves the id untouched, which ends the loop over a
// scan.
int32_t nextOf(DbNodeRecord* node, int32_t* id)
{
    if (!node)
        return kNoMoreNodes;
    *id = node->id;
    return 0;
}

int32_t nextOf(DbElementRecord* element, int32_t* id)
{
    if (!element)
        return kNoMoreElements;
    *id = element->id;
    return 0;
}

int32_t nextOf(DbMpcRecord* mpc, int32_t* id)
{
    if (!mpc)
        return kNoMoreMpcs;
    *id = mpc->id;
    return 0;
}

// The ids LpPicklistNextId hands out from the start, the first included.
int64_t idsInRange(const LpPicklistParseState& s)
{
    // The limits repeat those of LpPicklistNextId, so the two must change together. From 1 to 10
    // by 3 gives 1 + 9 / 3 = 4 ids (1, 4, 7, 10). An end before the start still counts 1, since
    // emitRange emits the start before testing the end.
    const int64_t start = s.startId;
    if (s.step > 0) {
        const int64_t last = std::min<int64_t>(s.endId, INT32_MAX - 1);
        return last > start ? 1 + (last - start) / s.step : 1;
    }
    if (s.step == 0)
        return 1;
    const int64_t last = std::max<int64_t>(s.endId, static_cast<int64_t>(INT32_MIN) + 1);
    // Downward, 10 to 1 by -4 gives 1 + 9 / 4 = 3 ids (10, 6, 2). The step is widened before it is
    // negated because -INT32_MIN does not fit in 32 bits.
    return last < start ? 1 + (start - last) / -static_cast<int64_t>(s.step) : 1;
}

// Emits the range's ids with emit. Once an id has given an item, the rest
// of the range is refused at once when the items it must still give cannot
// fit in what the heap may hold: each takes at least what that one took
// less 8 bytes (a shorter id text), and at most mayDrop of the ids left give
// none (-1: any may give none, nothing is counted ahead).
template <typename Emit>
int32_t emitRange(Emit emit, int64_t mayDrop)
{
    const LpPicklistParseState& s = lpparsestate();
    LpContext* context = lpstate().current;
    int32_t id = s.startId;
    int64_t left = idsInRange(s);
    // Without a current context there is no heap count to read. The test in the loop relies on
    // this flag coming first, so that a null context is not followed.
    bool counted = !context || mayDrop < 0;
    do {
        const uint64_t before = context ? context->heapUsed : 0;
        if (const int32_t status = emit(id); status != 0)
            return status;
        --left;
        if (counted || context->heapUsed == before)
            continue;
        counted = true;
        const uint64_t taken = context->heapUsed - before;
        const uint64_t least = taken > 8 ? taken - 8 : 0;
        const uint64_t limit = lpstate().heapLimit;
        const uint64_t room = limit > context->heapUsed ? limit - context->heapUsed : 0;
        const int64_t items = left - mayDrop;
        // If the first item took 108 bytes, later ones are taken as at least 100; with 5000 bytes
        // of room 50 fit, so 51 certain items return LpNoRoom. Dividing the room avoids a product
        // that could overflow.
        if (least > 0 && items > 0 && static_cast<uint64_t>(items) > room / least)
            return LpNoRoom;
    } while (LpPicklistNextId(&id) == 0);
    return 0;
}

bool elementFilterActive(const LpPicklistParseState& s)
{
    return s.nodeCountFilter != -1 || s.dimensionFilter != -1 || s.orderFilter != -1 || s.edgeCountFilter != -1;
}

// Trims the range to the ids up to highest, keeping its step's ids; false
// when none of them is left.
bool boundRangeAt(LpPicklistParseState& s, int32_t highest)
{
    if (s.step > 0) {
        // Upward only the end moves, because the later ids are counted from the start.
        if (s.startId > highest)
            return false;
        s.endId = std::min(s.endId, highest);
        return true;
    }
    if (s.startId <= highest)
        return true;
    if (s.step == 0 || s.endId > highest)
        return false;
    const int64_t stride = -static_cast<int64_t>(s.step);
    const int64_t over = static_cast<int64_t>(s.startId) - highest;
    // Rounds the excess up to whole strides so that the new start is still an id of the range.
    // From 20 by -4 with highest 11, over is 9, (9 + 3) / 4 = 3 strides, and the start becomes 8.
    s.startId = static_cast<int32_t>(s.startId - (over + stride - 1) / stride * stride);
    return s.startId >= s.endId;
}

// How many ids of a range may give no item: a shape filter may drop any
// element; a kind filter keeps every id that is not a connector of another
// kind, so it drops at most as many as the model holds connectors.
int64_t idsWithoutItem(const LpPicklistParseState& s)
{
    if (s.entityClass != 4)
        return 0;
    if (s.entityKind == 2 && elementFilterActive(s))
        return -1;
    if (s.entityKind == 4 && s.connectorKind >= 1 && s.connectorKind <= 3) {
        int32_t connectors = 0;
        DbCountConnector(&connectors);
        // A negative count must not get through, because emitRange takes a negative mayDrop to
        // mean that nothing can be counted ahead.
        return std::max(connectors, 0);
    }
    return 0;
}

} // namespace

// Returns 1 and leaves the id as it was once the range is used up. The sum is made in 64 bits, so
// a step past a 32-bit limit is noticed instead of wrapping.
int32_t LpPicklistNextId(int32_t* id)
{
    const LpPicklistParseState& s = lpparsestate();
    const int64_t next = static_cast<int64_t>(*id) + s.step;
    if (s.step > 0) {
        if (next >= INT32_MAX || next > s.endId)
            return 1;
    } else {
        // A step of 0 would give the start without end: it is given once.
        if (s.step == 0 || next <= INT32_MIN || next < s.endId)
            return 1;
    }
    *id = static_cast<int32_t>(next);
    return 0;
}

int32_t LpPicklistEmitIdItems()
{
    LpPicklistParseState& s = lpparsestate();
    char suffix[4 * LpPicklistFieldSize] = {};
    for (const auto& part : s.pathParts) {
        // Empty parts are skipped together with their dot: parts 1 and 2 give .1.2.
        if (part[0] != '\0') {
            std::strcat(suffix, ".");
            std::strcat(suffix, part);
        }
    }
    const char* idName = s.entityClass == 3 ? "Label" : "Id";
    // Only this exact range stands for the whole kind, so the scan can go from one stored entity
    // to the next instead of trying numbers. Another start or step has to be counted through.
    if (s.endIsHighest && s.startId == 1 && s.step == 1) {
        LpScanFunction first = nullptr;
        LpScanFunction next = nullptr;
        LpPicklistScanFunctions(s.entityClass, s.entityKind, &first, &next);
        int32_t id = 0;
        // A kind whose scan cannot start has nothing to enumerate.
        if (!first || first(&id) != 0)
            return 0;
        do {
            if (const int32_t status = emitOne(id, idName, suffix); status != 0)
                return status;
        } while (next(&id) == 0);
        return 0;
    }
    // A shape filter drops every id the model lacks, so the walk ends at
    // the model's highest element instead of at the text's end.
    if (s.entityClass == 4 && s.entityKind == 2 && elementFilterActive(s)) {
        int32_t highest = 0;
        mDbGetMaxElementId(&highest);
        // Nothing left after trimming is an empty result, not an error. The trim changes the
        // shared state, which emitRange then reads.
        if (!boundRangeAt(s, highest))
            return 0;
    }
    return emitRange([&](int32_t id) { return emitOne(id, idName, suffix); }, idsWithoutItem(s));
}

// Appends the numbers as text atoms, without keyword, path or filter. As no id can be dropped, the
// 0 passed along lets the room check count the whole rest of the range.
int32_t LpPicklistEmitRange()
{
    return emitRange(
        [](int32_t id) {
            char text[12];
            LpIntToText(id, text);
            LpNode* atom = nullptr;
            if (const int32_t status = makeText(text, &atom); status != 0)
                return status;
            return LpPicklistAppendItem(atom);
        },
        0);
}

// Hands the item to the caller; unlike the emit functions it appends nothing to the pick list.
int32_t LpPicklistMakeIdItem(int32_t id, LpNode** item)
{
    LpNode* nil = nullptr;
    if (const int32_t status = LpMakeNil(&nil); status != 0)
        return status;
    char text[12];
    LpIntToText(id, text);
    return entityItem("Point", "Label", text, nil, item);
}

// Puts the pair at the front of the shared attribute list, so the one added last comes first.
// Items take the list as their tail when they are built, hence an attribute has to be added before
// the ids it belongs to are emitted.
int32_t LpPicklistAddAttribute(int32_t attributeValue, const char* valueText)
{
    LpPicklistParseState& s = lpparsestate();
    LpNode* name = nullptr;
    LpNode* value = nullptr;
    LpNode* nil = nullptr;
    LpNode* pair = nullptr;
    int32_t status = LpMakeKeyword(attributeValue, kAttributeColumn, &name);
    if (status == 0)
        status = makeText(valueText, &value);
    if (status == 0)
        status = LpMakeNil(&nil);
    if (status == 0)
        status = pairOnto(name, value, nil, &pair);
    if (status == 0)
        status = LpCons(pair, s.attributes, &s.attributes);
    return status;
}

// Class 3 asks for the highest label directly. Other classes take the next id less one, so a next
// id of 1 gives 0. A kind without a case gives 0 with success.
int32_t LpPicklistHighestLabel(int32_t entityClass, int32_t kind, int32_t* id)
{
    *id = 0;
    if (entityClass == 3) {
        switch (kind) {
        case 1:
        case 2:
            return LpGetMaxPointLabel(id);
        case 3:
        case 4:
            return DbGetMaxCurveLabelFwd(id);
        case 5:
        case 6:
            return DbGetMaxSurfaceLabelFwd(id);
        case 7:
        case 8:
            return LpGetMaxSolidLabel(id);
        case 11:
            return DbGetMaxCoordFrameLabel(id);
        case 12:
            return LpGetMaxVectorLabel(id);
        case 16:
            return LpGetMaxPlaneLabel(id);
        default:
            return 0;
        }
    }
    int32_t next = 0;
    int32_t status = 0;
    switch (kind) {
    case 1:
        status = mDbGetNextNodeId(&next);
        break;
    case 2:
        status = mDbGetNextElementId(&next);
        break;
    case 3:
        status = DbGetNextMpcId(&next);
        break;
    case 4:
        status = DbGetNextSharedId(&next);
        break;
    default:
        return 0;
    }
    if (status == 0)
        *id = next - 1;
    return status;
}

// Returns 0 for a match, -1 for a mismatch and the lookup's own status when one fails. With no
// filter set it returns 0 without a lookup, so 0 does not prove that the element exists.
int32_t LpPicklistElementMatches(int32_t elementId)
{
    LpPicklistParseState& s = lpparsestate();
    if (!elementFilterActive(s))
        return 0;
    int32_t info[kElementInfoWords] = {elementId};
    if (const int32_t status = mDbGetElementInfo(info); status != 0)
        return status;
    // A mismatch here saves the topology lookup.
    if (s.nodeCountFilter != -1 && s.nodeCountFilter != info[1])
        return -1;
    const int32_t topology = info[67];
    const LpPicklistTopologyCacheEntry* entry = nullptr;
    for (int32_t i = 0; i < s.topologyCount; ++i) {
        if (s.topologies[i].id == topology)
            entry = &s.topologies[i];
    }
    if (!entry) {
        int32_t id = topology;
        char name[LpPicklistFieldSize + 1] = {};
        int32_t words[16] = {};
        int32_t dimensionality = 0;
        int32_t order = 0;
        int32_t edgeCount = 0;
        const int32_t status =
            DbElemTopoGetAll(&id, name, &dimensionality, &order, &words[0], &words[1], &words[2], &words[3], &words[4],
                             &edgeCount, &words[5], &words[6], &words[7], &words[8], &words[9], &words[10],
                             &words[11], nullptr, nullptr, nullptr, nullptr, nullptr);
        if (status != 0)
            return status;
        // The slots form a ring: topologyNext wraps to 0 after the last one, and from then on the
        // oldest entry is overwritten. topologyCount stops at the number of slots, so the search
        // above reads filled slots only.
        LpPicklistTopologyCacheEntry& slot = s.topologies[s.topologyNext];
        slot = LpPicklistTopologyCacheEntry{topology, dimensionality, order, edgeCount};
        s.topologyNext = (s.topologyNext + 1) % LpPicklistTopologySlots;
        if (s.topologyCount < LpPicklistTopologySlots)
            ++s.topologyCount;
        entry = &slot;
    }
    const bool match = (s.dimensionFilter == -1 || s.dimensionFilter == entry->dimensionality) &&
                       (s.orderFilter == -1 || s.orderFilter == entry->order) &&
                       (s.edgeCountFilter == -1 || s.edgeCountFilter == entry->edgeCount);
    return match ? 0 : -1;
}

// Sets both pointers or neither; null tells LpPicklistEmitIdItems that the kind cannot be
// enumerated. In class 3 the kinds 1 to 8 share scans in twos, just as they share item names in
// the lexer's tables.
void LpPicklistScanFunctions(int32_t entityClass, int32_t kind, LpScanFunction* first, LpScanFunction* next)
{
    *first = nullptr;
    *next = nullptr;
    auto pair = [&](LpScanFunction f, LpScanFunction n) {
        *first = f;
        *next = n;
    };
    if (entityClass == 3) {
        switch (kind) {
        case 1:
        case 2:
            return pair(mDbGetFirstPointLabel, mDbGetNextPointLabel);
        case 3:
        case 4:
            return pair(mDbGetFirstCurveLabel, mDbGetNextCurveLabel);
        case 5:
        case 6:
            return pair(mDbGetFirstSurfaceLabel, mDbGetNextSurfaceLabel);
        case 7:
        case 8:
            return pair(mDbGetFirstSolidLabel, mDbGetNextSolidLabel);
        case 11:
            return pair(LpScanFirstCoord, LpScanNextCoord);
        case 12:
            return pair(mDbGetFirstVectorLabel, mDbGetNextVectorLabel);
        case 16:
            return pair(mDbGetFirstPlaneLabel, mDbGetNextPlaneLabel);
        default:
            return;
        }
    }
    if (entityClass == 4) {
        switch (kind) {
        case 1:
            return pair(LpScanFirstNode, LpScanNextNode);
        case 2:
            return pair(LpScanFirstElement, LpScanNextElement);
        case 3:
            return pair(LpScanFirstMpc, LpScanNextMpc);
        case 4:
            return pair(LpScanFirstConnector, LpScanNextConnector);
        default:
            return;
        }
    }
}

// Starts the scan and fetches its first id in one call, so that callers can use a do-while loop.
// LpScanNextCoord continues from the position set here.
int32_t LpScanFirstCoord(int32_t* id)
{
    if (const int32_t status = DbInitCoordFrameScan(); status != 0)
        return status;
    return DbNextCoordFrame(id);
}

int32_t LpScanNextCoord(int32_t* id)
{
    return DbNextCoordFrame(id);
}

// Resets the process-wide node position, so a second node scan started inside an unfinished one
// also moves the first.
int32_t LpScanFirstNode(int32_t* id)
{
    if (const int32_t status = mDbInitNodes(&scans().nodes); status != 0)
        return status;
    return LpScanNextNode(id);
}

int32_t LpScanNextNode(int32_t* id)
{
    return nextOf(mDbNextNode(&scans().nodes), id);
}

int32_t LpScanFirstElement(int32_t* id)
{
    if (const int32_t status = mDbInitElements(&scans().elements); status != 0)
        return status;
    return LpScanNextElement(id);
}

int32_t LpScanNextElement(int32_t* id)
{
    return nextOf(mDbNextElement(&scans().elements), id);
}

int32_t LpScanFirstMpc(int32_t* id)
{
    if (const int32_t status = mDbInitMpcs(0); status != 0)
        return status;
    return LpScanNextMpc(id);
}

int32_t LpScanNextMpc(int32_t* id)
{
    return nextOf(mDbNextMpc(), id);
}

int32_t LpScanFirstConnector(int32_t* id)
{
    if (const int32_t status = DbStartConnectorScan(); status != 0)
        return status;
    return DbGetNextConnectorId(id);
}

// Passes the status through unchanged, since connector ids come without a record for nextOf to
// test.
int32_t LpScanNextConnector(int32_t* id)
{
    return DbGetNextConnectorId(id);
}
