/*
 * Turns the input data of a Load/BC into values at the nodes, elements, faces or edges of its
 * regions and hands them to the FEM data writer. LbcEvalFemLbc works in numbered steps: it fetches
 * the entities, places F locations on them, evaluates one block of values per variable, orients
 * and scales the blocks, writes them and only then sets the evaluated mark. The entity, location
 * and value arrays are packed region after region, so a count or offset changed in one step shifts
 * the later ones. The extern "C" entry points serve one Load/BC, a list or a load case, and help
 * set node frames.
 */
#include "loadsbcs/main/lbc_eval_driver.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "db/fa/field/field_lookup.h"
#include "db/fa/lbc/app_region_query.h"
#include "db/fa/lbc/lbc.h"
#include "db/fa/lbc/lbc_data.h"
#include "db/fa/lbc/lbc_fem_region.h"
#include "db/fa/lbc/lbc_fem_writers.h"
#include "db/fa/lbc/lbc_variables.h"
#include "db/fa/lc/load_case_contents.h"
#include "db/fem/node_queries.h"
#include "db/pref/analysis_codes.h"
#include "femeval/lbc_reports.h"
#include "femeval/target_types.h"
#include "import/shared_no_op.h"
#include "loadsbcs/femeval/call_report.h"
#include "loadsbcs/femeval/elem_loc_params.h"
#include "loadsbcs/femeval/fem_locations.h"
#include "loadsbcs/femeval/geometry_frames.h"
#include "loadsbcs/femeval/lbc_fem_rows.h"
#include "loadsbcs/femeval/lbc_values.h"
#include "loadsbcs/femeval/lbc_work_arrays.h"
#include "loadsbcs/femeval/region_checks.h"
#include "loadsbcs/femeval/region_fetch.h"
#include "loadsbcs/femeval/value_orientation.h"
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/app_region.h"
#include "utilities/app/interrupt_poll.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/memory/word_pool.h"
#include "utilities/output/message_display.h"
#include "utilities/strings/padded_text.h"
#include "utilities/util/vector_math.h"

namespace {

constexpr int32_t kSelfLbcs = 13000119;  // no application region: the list goes on
constexpr int32_t kNoVariable = 13000101;
constexpr int32_t kScanEnd = 13000117;
constexpr int32_t kNoRows = 13000006;
constexpr int32_t kNoLoadCase = 13000052;
constexpr int32_t kLoadCaseMissing = 3001101;
constexpr int32_t kLoadCaseEmpty = 3001301;
constexpr int32_t kLoadCaseBase = 3000000;
constexpr int32_t kLbcBase = 26000000;
constexpr int32_t kFramesAssigned = 26002223;
constexpr int32_t kNode = 123;
constexpr int32_t kEdge = 154;
// Edges carry this code in place of kEdge only from step 12 to step 20 of LbcEvalFemLbc; it is put
// back before the FEM data are written.
constexpr int32_t kEdgeInPlane = 1154;
constexpr int32_t kProgressEntities = 5000;
constexpr int32_t kMeasureNotProduced = -3;
constexpr int32_t kMeasureApplication = 25;
constexpr int32_t kAnalysisCodeNone = 1;
// Values of a variable's evalFlag that ask for work after the evaluation. Any flag other than 0
// gives the variable a block in the value array; 3 also has the block divided by the region's
// measure, and 2 has it oriented against the geometry.
constexpr int32_t kEvalByMeasure = 3;
constexpr int32_t kEvalOriented = 2;
constexpr int32_t kNoGeometryFrame = 26006031;
constexpr int32_t kLbcNotEvaluated = 26006032;

const char kSelf[] = "LbcEvalFemLbc";

// Passes the status through unchanged, so a failing step can report and return in one expression.
int32_t report(const char* callee, int32_t status)
{
    LbcReportCall(1, callee, kSelf, status);
    return status;
}

// The host's progress display is the shared empty body here; every report
// is followed by the interrupt poll, whose answer the evaluation does not use.
struct Progress {
    // Until start sets this, percent and the destructor do nothing, so a Load/BC below the entity
    // limit runs without a display and without the interrupt poll.
    bool open = false;
    void start(const std::string& /*text*/)
    {
        open = true;
        CfmSharedNoOp();
    }
    void percent(float /*value*/) const
    {
        if (!open)
            return;
        CfmSharedNoOp();
        APP_CHECK_CONTINUE();
    }
    // Ends the display on whichever path leaves the evaluation, so the many early returns need no
    // call of their own.
    ~Progress()
    {
        if (open)
            CfmSharedNoOp();
    }
};

// The host's measure of one picked element, face or edge. This library has
// no measure service: it produces no real and answers that it measured
// nothing, so every region keeps the measure 1.
int32_t hostMeasure(const char* /*pickText*/, int32_t /*dimension*/, float** measure)
{
    *measure = nullptr;
    // With the null pointer there is nothing for LbcRegionMeasure to add or free, and the non-zero
    // status makes it throw at its first entity.
    return kMeasureNotProduced;
}

// A blank-padded text of the by-reference callers as a plain one.
std::string unpadded(const char* text, int32_t length)
{
    // One character more than the text leaves room for a terminating null when the text has no
    // padding; a negative length is sized as 0.
    std::string plain(size_t(std::max(length, 0)) + 1, '\0');
    utlFStrToCStr(length, length, text, plain.data());
    // Cuts the string at its first null, so its size is that of the text and not of the padded
    // field.
    plain.resize(std::strlen(plain.c_str()));
    return plain;
}

// Compares bit patterns because 0x7FFFFFFF is a NaN as a float and would not compare equal even to
// itself. Either pattern means that the component has no data and must be left out of arithmetic.
bool hasData(float v)
{
    const int32_t bits = std::bit_cast<int32_t>(v);
    return bits != NoDataMarker && bits != 0x7FFFFFFF;
}

// Nine zeros cannot be the axes of a frame, so they serve as the sign of one that was not made.
bool zeroFrame(const float* frame)
{
    return std::all_of(frame, frame + 9, [](float v) { return v == 0.0f; });
}

// Geometry types whose entities get a frame from the geometry they name.
bool framedGeometry(int32_t geoType)
{
    return geoType == 2 || geoType == 3 || geoType == 146 || geoType == 149;
}

// After the orientation of one region (L locations from R, entities from
// at): a location whose element or geometry frame was never made keeps its
// values as evaluated, since a frame of zeros would turn them into 0. The
// frames are not made for nodes, for solids, for curves whose orientation
// gives none and for faces that are no face of their solid. Where the
// region holds geometry only, an entity that names no geometry has no frame
// to be given in: its oriented values are marked without data and reported.
// 0, or kNoGeometryFrame when an entity was so marked.
int32_t keepUnframedValues(const char* lbcName, int32_t nVars, const int32_t* evalFlag, int32_t F, int32_t R,
                           int32_t c, int32_t at, const int32_t* locationsPerEntity, const int32_t* ids,
                           const int32_t* femTypes, const int32_t* geoIds1, const int32_t* geoIds2, int32_t geoType,
                           bool copied, const float* elemFrames, const float* geoFrames,
                           const std::vector<float>& before, float* values)
{
    // Copies the marker's bits; a numeric conversion of the integer would give a different
    // pattern, which hasData would take for a value.
    const float noData = std::bit_cast<float>(NoDataMarker);
    int32_t status = 0;
    // e counts the entities of the region, while q is the first location of entity e among all F
    // locations and so steps by that entity's own count. With R = 10 and counts of 4 and 3, the
    // two entities start at 10 and 14.
    for (int32_t e = 0, q = R; e < c; q += locationsPerEntity[at + e], ++e) {
        // For geometry types 146 and 149 the second id tells whether the entity names geometry,
        // for the others the first; 0 means that it names none.
        const int32_t geometryId = geoType == 146 || geoType == 149 ? geoIds2[at + e] : geoIds1[at + e];
        // copied says that the element frames were seeded as geometry frames. An entity without
        // geometry then still has a frame to be given in, so it is lost only when nothing was
        // seeded. Nodes are not counted as lost, whatever ids they carry.
        const bool lost = !copied && geometryId == 0 && framedGeometry(geoType) && femTypes[at + e] != kNode;
        for (int32_t k = q; k < q + locationsPerEntity[at + e]; ++k) {
            // Both frames are needed, since the orientation carries a value from the one into the
            // other.
            const bool framed = !zeroFrame(elemFrames + 9 * size_t(k)) && !zeroFrame(geoFrames + 9 * size_t(k));
            if (framed && !lost)
                continue;
            // block counts only variables with a block in the value array. With evalFlags 0, 2 and
            // 3, F = 50 and k = 7, the second variable has block 0 and starts at float 3 * 7 = 21,
            // the third has block 1 and starts at 3 * 57 = 171. Counting i instead would address
            // the wrong variable.
            for (int32_t i = 0, block = 0; i < nVars; ++i) {
                if (evalFlag[i] == 0)
                    continue;
                float* value = values + 3 * (size_t(F) * size_t(block) + size_t(k));
                const float* kept = before.data() + 3 * (size_t(F) * size_t(block) + size_t(k));
                // Variables with other flags were not turned, so they need neither their earlier
                // values nor the marker.
                if (evalFlag[i] == kEvalOriented)
                    for (int32_t comp = 0; comp < 3; ++comp)
                        value[comp] = lost ? noData : kept[comp];
                ++block;
            }
        }
        // Reported once for the entity, not once for each location, and the loop goes on so that
        // every such entity of the region is named.
        if (lost) {
            const int32_t ints[2] = {ids[at + e], femTypes[at + e]};
            const char* strings[] = {lbcName};
            msgtoformc(kNoGeometryFrame, 3, kLbcBase, ints, nullptr, 1, strings);
            status = kNoGeometryFrame;
        }
    }
    return status;
}

// Receives the Load/BC's own columns from DbGetLbc_New. dims is indexed by region, and a cFrame of
// -1 means that no coordinate frame is set. The name has one character more than the database
// length for its terminating null.
struct LbcRow {
    char name[kDbLbcNameLength + 1] = {};
    int32_t category = 0, type = 0, dims[3] = {}, dynamicFlag = 0, cFrame = -1, allFem[3] = {}, couple = 0,
            order = 0, equiv = 0, modAcid = 0;
    float scale = 0;
};

} // namespace

// Sums the host's measures of n entities, which must share one dimension from 1 to 3, since a
// length cannot be added to an area. Failures leave the loop as exceptions inside AppEntryCall,
// whose result is returned. The sum may be used only with status 0, because after a failure it can
// hold the part added so far.
int32_t LbcRegionMeasure(int32_t n, const int32_t* types, const int32_t* ids, const int32_t* subIds, float* measure)
{
    *measure = 0.0f;
    return AppEntryCall(kRegnApplicationBase, [&] {
        int32_t previous = 0;
        char text[64];
        for (int32_t i = 0; i < n; ++i) {
            const int32_t dimension = RegnEntityDimension(ids[i], types[i]);
            if (dimension < 1 || dimension > 3)
                throw RegnLenAreaVolExcept(-5);
            // previous is 0 only before the first entity, as accepted dimensions start at 1, so
            // the first one sets the dimension that the others must match.
            if (previous != 0 && dimension != previous)
                throw RegnLenAreaVolExcept(-4);
            previous = dimension;
            int32_t code = dimension;
            // The text and code tell the host what to measure. Element 12 with sub id 3 becomes
            // "Element 12.3" with code 2 for type 153 and "Element 12.1.3" with code 1 for an
            // edge; other types go by the element id alone and keep their own dimension as the
            // code.
            if (types[i] == 153) {
                std::snprintf(text, sizeof text, "Element %d.%d", ids[i], subIds[i]);
                code = 2;
            } else if (types[i] == kEdge || types[i] == kEdgeInPlane) {
                std::snprintf(text, sizeof text, "Element %d.1.%d", ids[i], subIds[i]);
                code = 1;
            } else {
                std::snprintf(text, sizeof text, "Element %d", ids[i]);
            }
            float* value = nullptr;
            const int32_t st = hostMeasure(text, code, &value);
            // A buffer from the host belongs to this function whatever the status. It is freed
            // before the throw below, which would otherwise skip the release.
            if (value) {
                if (st == 0)
                    *measure += *value;
                MemFree(kMeasureApplication, value, __FILE__, __LINE__);
            }
            if (st != 0)
                throw RegnLenAreaVolExcept(st);
        }
    });
}

// Sets flag to 1 when a data variable of the Load/BC has normal direction 3 or 4 in its display
// definition. A null record is loaded by id first. A Load/BC without data rows gives 0 and no
// error, and on any failure the flag is 0 as well.
int32_t LbcUsesEdgeNormals(int32_t lbcId, const LbcRecord* record, int32_t* flag)
{
    *flag = 0;
    if (!record) {
        LbcRecord* loaded = nullptr;
        if (const int32_t st = DbLoadLbc(lbcId, &loaded); st != 0)
            return st;
        record = loaded;
    }
    const int32_t type = record->typeId, category = record->category, dim = record->targetElemDim[0];
    if (const int32_t st = DbGetAllLbcInputData(lbcId); st != 0)
        return st == kNoRows ? 0 : st;
    // The variable ids are gathered first, so that the row scan has ended before the definition
    // lookups make their own database calls.
    std::vector<int32_t> variables;
    while (const LbcDataRecord* row = DbGetNextLbcInputData())
        variables.push_back(row->variableId);
    for (int32_t variable : variables) {
        int32_t databox = 0, sov = 0, nullVector = 0, normalDir = 0, symbols[3] = {}, labels[4] = {},
                anchors[3] = {}, conflict = 0, display[3] = {}, evalFlag = 0;
        if (const int32_t st = DbGetLbcVarDisplayDefn(type, category, dim, variable, &databox, &sov, &nullVector,
                                                      &normalDir, symbols, labels, anchors, &conflict, display,
                                                      &evalFlag);
            st != 0)
            return st;
        // One such variable settles the answer for the whole Load/BC, so the remaining ones are
        // not looked up.
        if (normalDir == 3 || normalDir == 4) {
            *flag = 1;
            break;
        }
    }
    return 0;
}

// Gives each location its element frame and direction as the starting geometry frame, so that an
// entity whose frame is not replaced is turned from a frame into the same frame and keeps its
// value. For a region of geometry only nothing is copied, and keepUnframedValues can then find the
// locations without a frame by their zeros. The pointers must already stand at the region's first
// location.
void LbcSeedGeometryFrames(int32_t geometryOnly, int32_t L, const float* elemFrames, const float* elemDirs,
                           float* geoFrames, float* geoDirs)
{
    if (geometryOnly != 0 || L <= 0)
        return;
    std::memcpy(geoFrames, elemFrames, 9 * sizeof(float) * size_t(L));
    std::memcpy(geoDirs, elemDirs, 3 * sizeof(float) * size_t(L));
}

// Returns 0 when the values are stored or there was nothing to do, and otherwise the status of the
// step that failed. kNoGeometryFrame is different: the data are stored and marked evaluated, but
// some oriented values were marked without data. With evalDynamic 0 no dynamic factor is applied,
// and mode 3 keeps the node frames from being changed.
int32_t LbcEvalFemLbc(int32_t lbcId, int32_t mode, int32_t evalDynamic, const float* dynValue)
{
    // 1. Nothing to do for an evaluated Load/BC.
    int32_t evaluated = 0;
    if (const int32_t st = DbLbcGetEvaluated(lbcId, &evaluated); st != 0)
        return report("DbLbcGetEvaluated", st);
    if (evaluated != 0)
        return 0;

    // 2. The Load/BC, its data rows and its regions.
    LbcRow l;
    if (const int32_t st = DbGetLbc_New(lbcId, l.name, &l.category, &l.type, l.dims, &l.dynamicFlag, &l.cFrame,
                                        &l.scale, l.allFem, &l.couple, &l.order, &l.equiv, &l.modAcid);
        st != 0)
        return report("DbGetLbc_New", st);
    int32_t nData = 0;
    if (const int32_t st = DbCountLbcData(lbcId, &nData); st != 0)
        return report("DbCountLbcData", st);
    int32_t lbcRegions[2] = {}, regionCounts[2] = {};
    if (const int32_t st = DbFCountLbcApplRegionEntity(lbcId, lbcRegions, regionCounts); st != 0)
        return report("DbFCountLbcApplRegionEntity", st);
    const int32_t nRegions = (regionCounts[0] != 0) + (regionCounts[1] != 0);
    if (nRegions == 0)
        return 0;

    // 3. Without data rows, the type's unnamed variable stands for the data.
    int32_t bareVariable = 0;
    if (nData == 0) {
        const int32_t st = DbFGetLbcVarDefn(l.type, l.category, l.dims[0], "", &bareVariable);
        // A type without such a variable has nothing to evaluate, which is not an error.
        if (st == kNoVariable)
            return 0;
        if (st != 0)
            return report("DbFGetLbcVarDefn", st);
    }

    // 4. Region ids in the order of the type's region definitions.
    if (const int32_t st = DbFGetAllApplGeoRegionDefns(l.type); st != 0)
        return report("DbFGetAllApplGeoRegionDefns", st);
    int32_t regionIds[2] = {};
    for (int32_t k = 0;; ++k) {
        int32_t id = 0;
        char label[48] = {};
        const int32_t st = DbFGetNextApplGeoRegionDefn(&id, label);
        if (st == kScanEnd)
            break;
        if (st != 0)
            return report("DbFGetNextApplGeoRegionDefn", st);
        // The evaluation has room for two regions, so further ids are dropped, but the scan still
        // runs to its end.
        if (k < 2)
            regionIds[k] = id;
    }

    // 5. Both regions are written afresh together.
    if (nRegions >= 2)
        if (const int32_t st = LbcCheck2AppEval(lbcId); st != 0)
            return st;

    // 6. Values divided by a measure are rewritten whole.
    std::vector<uint8_t> byMeasure;
    bool anyByMeasure = false;
    if (nData > 0) {
        const int32_t st = DbGetAllLbcInputData(lbcId);
        if (st != 0 && st != kNoRows)
            return report("DbGetAllLbcInputData", st);
        if (st == 0)
            while (const LbcDataRecord* row = DbGetNextLbcInputData()) {
                // Entry i belongs to the i-th row of this scan, and step 19 looks it up with the
                // index of the arrays from DbGetBulkLbcInputData. Both must therefore list the
                // rows in the same order.
                byMeasure.push_back(row->evalFlag == kEvalByMeasure);
                anyByMeasure = anyByMeasure || byMeasure.back();
            }
        // The measure is a sum over the whole region, so one added entity changes the divisor of
        // the values stored earlier too. Deleting them before step 7 has all entities fetched and
        // written again.
        if (anyByMeasure)
            if (const int32_t st2 = DbDeleteLbcFemRegionByLbc(lbcId); st2 != 0)
                return report("DbDeleteLbcFemRegionByLbc", st2);
    }

    // 7. Probe and fetch each region.
    Progress progress;
    LbcEntityArrays entities;
    int32_t regionFemType[2] = {}, regionGeoType[2] = {}, assocTotal[2] = {};
    // Entities found by the count over all regions, as against T, the number really fetched. Step
    // 8 compares the two to tell an empty Load/BC from a finished one.
    int32_t S = 0;
    for (int32_t m = 0; m < nRegions; ++m) {
        const int32_t regionId = regionIds[m];
        int32_t nTypes = 0, dbTypes[16] = {}, femTypes[16] = {};
        if (const int32_t st = LbcValidAppRegDbTypes(lbcId, l.type, l.category, l.dims[m], regionId, &nTypes, dbTypes,
                                                     femTypes);
            st != 0)
            return st;
        int32_t n = 0;
        if (const int32_t st = LbcRegionEvalCount(lbcId, regionId, &n, &regionFemType[m], &regionGeoType[m]); st != 0)
            return st;
        if (n > kProgressEntities && !progress.open) {
            progress.start(std::string("Evaluating Load/BC set ") + l.name + " at associated FEM entities");
            progress.percent(0.0f);
        }
        if (n > 0) {
            if (const int32_t st = LbcGrowEntityArrays(entities, m, n, regionFemType[m]); st != 0)
                return st;
            // The arrays with one entry per entity are shared by both regions and take this
            // offset; nodeIds and nodePositions are separate for each region and take none.
            const int32_t at = entities.offset(m);
            int32_t got = n;
            if (const int32_t st = LBC_DB_GET_UNEVAL(
                    &lbcId, &regionId, &l.dynamicFlag, l.allFem, &regionFemType[m], &got, entities.topologies + at,
                    entities.ids + at, entities.subIds + at, entities.assocCounts + at, entities.nodeIds[m],
                    entities.nodePositions[m], entities.geoIds1 + at, entities.geoIds2 + at);
                st != 0)
                return st;
            // got goes in as the room of n entries and comes back as the number fetched. The clamp
            // keeps the later loops inside those entries whatever number comes back.
            entities.counts[m] = std::clamp(got, 0, n);
            for (int32_t i = 0; i < entities.counts[m]; ++i)
                assocTotal[m] += entities.assocCounts[at + i];
        } else if (entities.nRegions == m) {
            // An empty region keeps its place in the block.
            if (const int32_t st = LbcGrowEntityArrays(entities, m, 0, regionFemType[m]); st != 0)
                return st;
        }
        S += n;
    }

    // 8. Nothing left to fetch.
    for (int32_t r = 0; r < 2; ++r) {
        // Only the node positions go here, since step 18 still reads nodeIds. The pointer is
        // cleared so that a later release cannot free the buffer a second time.
        MemFree(entities.application, entities.nodePositions[r], __FILE__, __LINE__);
        entities.nodePositions[r] = nullptr;
    }
    const int32_t T = entities.entities();
    if (T == 0) {
        // S = 0 means that the regions hold no entities, so stored FEM data are removed and the
        // mark stays unset. S > 0 with nothing fetched means that the entities have their values
        // already, so only the mark is missing.
        if (S < 1) {
            if (const int32_t st = DbDeleteLbcFemRegionByLbc(lbcId); st != 0)
                return report("DbDeleteLbcFemRegionByLbc", st);
            return 0;
        }
        const int32_t st = DbLbcSetEvaluated(lbcId, 1);
        return st != 0 ? report("DbLbcSetEvaluated", st) : 0;
    }

    // 9.
    progress.percent(33.0f);
    // 0 when neither region reports a geometry type, in which case step 18 is skipped.
    const int32_t G = regionGeoType[0] + regionGeoType[1];

    // 10. The variables and each region's frame code.
    const int32_t nVars = nData > 0 ? nData : 1;
    LbcVariableArrays v;
    if (const int32_t st = LbcAllocVariableArrays(v, nVars); st != 0)
        return st;
    // Both regions start from the Load/BC's own frame, and LbcLocalCidCheck can give each a code
    // of its own. The codes steer the placing of locations in step 13, and step 18 orients only
    // regions whose code is -1.
    int32_t frameCode[2] = {l.cFrame, l.cFrame};
    if (nData > 0) {
        int32_t rows = nData;
        if (const int32_t st = DbGetBulkLbcInputData(lbcId, &rows, v.varIds, v.dataTypes, v.scalarOrVector,
                                                     v.dynamicFlag, v.evalFlag, v.integerValues, v.texts[0], v.reals,
                                                     v.fieldIds, v.dynFieldIds, v.regionIds, v.nodeIds);
            st != 0)
            return report("DbGetBulkLbcInputData", st);
        if (const int32_t st = LbcLocalCidCheck(l.type, l.category, l.dims[0], nData, v.varIds, nRegions, l.cFrame,
                                                frameCode);
            st != 0)
            return st;
    } else {
        // The other columns of this single variable stay as LbcAllocVariableArrays left them.
        v.varIds[0] = bareVariable;
    }

    // 11. Locations per entity: one, or in categories 1 and 3 up to the
    // largest element's node count.
    int32_t h = 1;
    if (l.category != 2) {
        std::vector<int32_t> topologies;
        for (int32_t m = 0; m < nRegions; ++m)
            if (regionFemType[m] != kNode)
                for (int32_t i = 0; i < entities.counts[m]; ++i)
                    if (entities.femTypes[entities.offset(m) + i] != kNode)
                        topologies.push_back(entities.topologies[entities.offset(m) + i]);
        const int32_t n = int32_t(topologies.size());
        int32_t most = 0;
        if (n > 0 && LBC_LIST_MAX_NODES(&n, topologies.data(), &most) != 0)
            return -1;
        // Regions of nodes alone leave most at 0 and h at 1. Elements of 8 nodes beside others of
        // 4 give h = 8, so the arrays for T = 100 entities are asked for with 800 locations in
        // mind, of which step 13 fills F.
        h = std::max(h, most);
    }
    LbcLocationArrays loc;
    if (const int32_t st = LbcAllocLocationArrays(loc, T, h); st != 0)
        return st;

    // 12. Edges whose frames follow the in-plane edge normal.
    int32_t edgeNormals = 0;
    LbcRecord* record = nullptr;
    if (const int32_t st = DbLoadLbc(lbcId, &record); st != 0)
        return report("DbLoadLbc", st);
    if (const int32_t st = LbcUsesEdgeNormals(lbcId, record, &edgeNormals); st != 0)
        return report("LbcUsesEdgeNormals", st);
    // Must come before the type codes are mapped and the locations placed, since both read
    // femTypes and have to see the in-plane code.
    if (edgeNormals)
        std::replace(entities.femTypes, entities.femTypes + T, kEdge, kEdgeInPlane);
    ELEM_MAP_TYPE_CODES(&T, entities.femTypes, loc.elemTypeCodes);

    // 13. Locations of each region, packed region after region.
    int32_t regionLocations[2] = {}, F = 0;
    for (int32_t m = 0; m < nRegions; ++m) {
        const int32_t c = entities.counts[m];
        if (c <= 0)
            continue;
        const int32_t at = entities.offset(m);
        if (const int32_t st = LBC_FEM_LOCS(&l.category, &frameCode[m], &c, entities.femTypes + at,
                                            entities.ids + at, entities.subIds + at, loc.locationsPerEntity + at,
                                            loc.points + 3 * F, loc.directions + 3 * F, loc.nodeIds + F,
                                            loc.nodePositions + F, loc.frames + 9 * F);
            st != 0)
            return st;
        regionLocations[m] = LBC_SUM_INTS(loc.locationsPerEntity + at, &c);
        // F is the total so far and also the place where the next region is written. With regions
        // of 6 and 4 locations, the second starts at points + 18 and frames + 54, and F ends at
        // 10. An empty region adds nothing.
        F += regionLocations[m];
    }
    if (F == 0)
        return 0;

    // 14.
    progress.percent(50.0f);

    // 15. Components a null vector leaves without data.
    for (int32_t i = 0; i < nVars; ++i) {
        // The evalFlag here only takes the definition's value; the steps below go by v.evalFlag
        // from the data rows.
        int32_t databox = 0, sov = 0, evalFlag = 0, symbols[3] = {}, labels[4] = {}, anchors[3] = {}, conflict = 0,
                display[3] = {};
        if (const int32_t st = DbGetLbcVarDisplayDefn(l.type, l.category, l.dims[0], v.varIds[i], &databox, &sov,
                                                      &v.nullVectorFlag[i], &v.normalDirFlag[i], symbols, labels,
                                                      anchors, &conflict, display, &evalFlag);
            st != 0)
            return report("DbGetLbcVarDisplayDefn", st);
        if (v.nullVectorFlag[i] != 0)
            LBC_VEC_NODATA_FLAGS(v.reals + 3 * i, v.componentFlags + 3 * i);
    }

    // 16. Variables scaled by a dynamic (time or frequency) field.
    int32_t nDyn = 0;
    if (evalDynamic != 0) {
        for (int32_t i = 0; i < nVars; ++i) {
            v.dynPass[i] = v.dynEvalFlag[i] = 0;
            if (v.dynFieldIds[3 * i] == 0)
                continue;
            int32_t object = 0, defnType = 0;
            // Only a field of definition type 3 is applied as a factor. A field of another type,
            // or one whose method cannot be read, leaves the value unscaled without an error, and
            // its id still goes to the writer in step 21.
            if (DbGetFieldObjectMethod(v.dynFieldIds[3 * i], &object, &defnType) == 0 && defnType == 3) {
                v.dynPass[i] = v.dynEvalFlag[i] = 1;
                ++nDyn;
            }
        }
    }

    // 17. Values at every location.
    int32_t nEval = 0, nOrient = 0;
    // A variable with evalFlag 0 gets no block, so nEval and not nVars sizes the value array, and
    // every later walk over the blocks has to skip the same variables.
    for (int32_t i = 0; i < nVars; ++i) {
        nEval += v.evalFlag[i] != 0;
        nOrient += v.evalFlag[i] == kEvalOriented;
    }
    LbcValueArrays values;
    if (nEval > 0) {
        if (const int32_t st = LbcAllocValueArrays(values, nEval, F, nDyn); st != 0)
            return st;
        if (const int32_t st = LBC_EVAL_VALUES(&nVars, v.scalarOrVector, v.nullVectorFlag, v.componentFlags,
                                               v.fieldIds, v.reals, v.evalFlag, v.regionIds, &nRegions,
                                               entities.counts, loc.locationsPerEntity, entities.femTypes,
                                               entities.ids, entities.subIds, loc.elemTypeCodes, loc.nodePositions,
                                               loc.points, dynValue, values.values);
            st != 0)
            return st;
        if (nDyn > 0) {
            // The zeros replace the variables' own vector and component flags, because a dynamic
            // field gives one factor a location. The loop below reads it from the first of the
            // three floats.
            std::vector<int32_t> scalars(size_t(nVars), 0), flags(3 * size_t(nVars), 0);
            if (const int32_t st = LBC_EVAL_VALUES(&nVars, scalars.data(), v.nullVectorFlag, flags.data(),
                                                   v.dynFieldIds, v.reals, v.dynEvalFlag, v.regionIds, &nRegions,
                                                   entities.counts, loc.locationsPerEntity, entities.femTypes,
                                                   entities.ids, entities.subIds, loc.elemTypeCodes,
                                                   loc.nodePositions, loc.points, dynValue, values.dynamic);
                st != 0)
                return st;
            // The two arrays number their blocks separately. With evalFlags 1, 0 and 2 and only
            // the third variable dynamic, value block 1 is multiplied by factor block 0.
            int32_t block = 0, dynBlock = 0;
            for (int32_t i = 0; i < nVars; ++i) {
                if (v.evalFlag[i] == 0)
                    continue;
                if (v.dynPass[i]) {
                    float* value = values.values + 3 * size_t(F) * size_t(block);
                    const float* factor = values.dynamic + 3 * size_t(F) * size_t(dynBlock);
                    // A marker must not enter the product, which would turn it into something
                    // hasData no longer recognises. Where the component or the factor has no data,
                    // the component stays as it is.
                    for (int32_t k = 0; k < F; ++k)
                        for (int32_t c = 0; c < 3; ++c)
                            if (hasData(value[3 * k + c]) && hasData(factor[3 * k]))
                                value[3 * k + c] *= factor[3 * k];
                    ++dynBlock;
                }
                ++block;
            }
        }
    }

    // 18. Values oriented against the geometry: the frames and directions
    // of the locations on the region's geometry. Entities without geometry
    // keep the element frames where a list of the region names FEM entities.
    int32_t frameStatus = 0;
    if (nOrient > 0 && G != 0) {
        LbcFrameArrays geo;
        if (const int32_t st = LbcAllocFrameArrays(geo, F); st != 0)
            return st;
        // The orientation overwrites the values in place, so keepUnframedValues needs this copy to
        // put back those it should not have turned.
        const std::vector<float> before(values.values, values.values + 3 * size_t(F) * size_t(nEval));
        int32_t R = 0;
        for (int32_t m = 0; m < nRegions; ++m) {
            const int32_t L = regionLocations[m];
            // Geometry types 0 and 1 are passed over, and so is a region with a frame code other
            // than -1; their values stay as evaluated.
            if (regionGeoType[m] != 0 && regionGeoType[m] != 1 && entities.counts[m] > 0 && frameCode[m] == -1) {
                int32_t geometryOnly = 0;
                if (const int32_t st = DbCountLbcAppRegionEntities(lbcId, regionIds[m], &geometryOnly); st != 0)
                    return report("DbCountLbcAppRegionEntities", st);
                // Has to run before LBC_EVAL_FEM_ENTITIES, since copying afterwards would replace
                // the geometry frames with element frames.
                LbcSeedGeometryFrames(geometryOnly, L, loc.frames + 9 * size_t(R), loc.directions + 3 * size_t(R),
                                      geo.frames + 9 * size_t(R), geo.directions + 3 * size_t(R));
                const int32_t at = entities.offset(m), c = entities.counts[m];
                if (const int32_t st = LBC_EVAL_FEM_ENTITIES(
                        &l.category, &regionFemType[m], &c, entities.topologies + at, entities.ids + at,
                        entities.subIds + at, entities.assocCounts + at, entities.nodeIds[m],
                        loc.locationsPerEntity + at, loc.points + 3 * size_t(R), &regionGeoType[m],
                        entities.geoIds1 + at, entities.geoIds2 + at, geo.frames + 9 * size_t(R),
                        geo.directions + 3 * size_t(R));
                    st != 0)
                    return st;
                // values points at the region's first location in the first block, and the stride
                // F leads to the same location in the next one. With F = 10 and R = 6, the region
                // starts at float 18 in block 0 and at 3 * 16 = 48 in block 1.
                if (const int32_t st = LbcGeoElemTransOffSet(&nVars, v.scalarOrVector, v.evalFlag, &L, &l.dims[m],
                                                             &regionFemType[m], loc.directions + 3 * size_t(R),
                                                             loc.frames + 9 * size_t(R), geo.directions + 3 * size_t(R),
                                                             geo.frames + 9 * size_t(R), values.values + 3 * size_t(R),
                                                             &F);
                    st != 0)
                    return st;
                // Takes the whole arrays, unlike the calls above, because it adds R and at itself.
                // Its status is kept and returned at the end, so the other region is still
                // oriented and the data are still written.
                if (const int32_t st = keepUnframedValues(
                        l.name, nVars, v.evalFlag, F, R, c, at, loc.locationsPerEntity, entities.ids,
                        entities.femTypes, entities.geoIds1, entities.geoIds2, regionGeoType[m], geometryOnly == 0,
                        loc.frames, geo.frames, before, values.values);
                    st != 0)
                    frameStatus = st;
            }
            // Moves on for a skipped region too, as its locations take up their place in the
            // arrays all the same.
            R += L;
        }
    }
    entities.releaseRegionBuffers();
    progress.percent(75.0f);

    // 19. Values divided by the measure of their region.
    if (anyByMeasure && nEval > 0) {
        float measures[2] = {1.0f, 1.0f};
        for (int32_t m = 0; m < nRegions; ++m) {
            const int32_t c = entities.counts[m];
            if (c <= 0)
                continue;
            const int32_t at = entities.offset(m);
            float measure = 0.0f;
            const int32_t st = LbcRegionMeasure(c, entities.femTypes + at, entities.ids + at, entities.subIds + at,
                                                &measure);
            // Not a failure of the evaluation: the measures not yet taken stay 1, and dividing by
            // 1 leaves the values unchanged.
            if (st == kMeasureNotProduced)
                break;
            if (st != 0)
                return st;
            // A measure of 0 or less is replaced by 1, which rules out a division by zero.
            measures[m] = measure > 0.0f ? measure : 1.0f;
        }
        int32_t block = 0;
        for (int32_t i = 0; i < nVars; ++i) {
            if (v.evalFlag[i] == 0)
                continue;
            if (size_t(i) < byMeasure.size() && byMeasure[size_t(i)]) {
                float* value = values.values + 3 * size_t(F) * size_t(block);
                // R is the first location of region m. The loop head adds regionLocations[m]
                // before it raises m; the other order would add the next region's count.
                for (int32_t m = 0, R = 0; m < nRegions; R += regionLocations[m], ++m)
                    for (int32_t k = R; k < R + regionLocations[m]; ++k)
                        for (int32_t c = 0; c < 3; ++c)
                            if (hasData(value[3 * k + c]))
                                value[3 * k + c] /= measures[m];
            }
            ++block;
        }
    }

    // 20.
    if (edgeNormals)
        std::replace(entities.femTypes, entities.femTypes + T, kEdgeInPlane, kEdge);

    // 21. The FEM data.
    if (const int32_t st = LBC_FEM_REGION(&lbcId, &l.category, &l.dynamicFlag, &nRegions, regionIds, entities.counts,
                                          loc.locationsPerEntity, entities.femTypes, entities.ids, entities.subIds,
                                          loc.nodePositions, &nVars, v.varIds, v.scalarOrVector, v.nullVectorFlag,
                                          v.componentFlags, v.dataTypes, values.values, v.dynFieldIds, v.evalFlag,
                                          v.regionIds, &nEval);
        st != 0)
        return st;

    // 22. Evaluated; nodal Load/BCs in a frame set their nodes' analysis frame.
    if (const int32_t st = DbLbcSetEvaluated(lbcId, 1); st != 0)
        return report("DbLbcSetEvaluated", st);
    int32_t code = 0;
    if (const int32_t st = DbFGetDefaultAnalysisCodeId(&code); st != 0)
        return st;
    // The node frames change only for a category 1 Load/BC with a frame of its own, under an
    // analysis code other than kAnalysisCodeNone, and then only if lbcDisplTypeCheck confirms the
    // type. The evaluated mark is already set here, so after a failure in this part a repeated
    // call returns at step 1 and does not try the nodes again.
    if (code != kAnalysisCodeNone && mode != 3 && l.category == 1 && l.cFrame != -1) {
        int32_t nodal = 0;
        if (const int32_t st = lbcDisplTypeCheck(l.type, 1, l.dims[0], &nodal); st != 0)
            return st;
        if (nodal == 1)
            if (const int32_t st = LBC_UPDATE_NODE_ACID(&T, entities.ids, &l.cFrame, l.name,
                                                        int32_t(std::strlen(l.name)));
                st != 0)
                return st;
    }
    return frameStatus;
}

extern "C" {

// Runs in mode 0, which allows the node frames to be set, and without dynamic factors. The local
// zero gives dynValue a valid float to point to.
int32_t LBC_EVAL_FEM_LBC(const int32_t* lbcId)
{
    const float zero = 0.0f;
    return LbcEvalFemLbc(*lbcId, 0, 0, &zero);
}

int32_t LBC_EVAL_FEM_LBCS(const int32_t* n, const int32_t* ids)
{
    // One Load/BC that fails is named and the others are still evaluated.
    int32_t result = 0;
    for (int32_t i = 0; i < *n; ++i) {
        const int32_t st = LBC_EVAL_FEM_LBC(ids + i);
        // kSelfLbcs is passed over in silence. Any other status but 0, kNoGeometryFrame among
        // them, is named in a message and makes the result -1.
        if (st == 0 || st == kSelfLbcs)
            continue;
        LbcRecord* record = nullptr;
        // Falls back on the id when the record cannot be loaded, so the message can still tell
        // which Load/BC is meant. The string has to outlive the message call, as strings only
        // points into it.
        const std::string name =
            DbLoadLbc(ids[i], &record) == 0 && record ? std::string(record->name) : "id " + std::to_string(ids[i]);
        const char* strings[] = {name.c_str()};
        msgtoformc(kLbcNotEvaluated, 4, kLbcBase, nullptr, nullptr, 1, strings);
        result = -1;
    }
    return result;
}

// Counts the Load/BCs of the load case, fetches their ids into a pool buffer of that size and
// evaluates them as a list. Returns 0, kLoadCaseEmpty when the case holds none, or -1 after a
// reported failure.
int32_t LBC_EVAL_FEM_BY_LC(const char* name, int32_t nameLength)
{
    static const char kCaller[] = "LBC_EVAL_FEM_BY_LC";
    int32_t count = 0, status = 0;
    DB_COUNT_LBC_BY_LOAD_CASE(name, &nameLength, &count, &status);
    if (status == kNoLoadCase) {
        const std::string text = unpadded(name, nameLength);
        const char* strings[] = {text.c_str()};
        msgtoformc(kLoadCaseMissing, 4, kLoadCaseBase, nullptr, nullptr, 1, strings);
        return -1;
    }
    if (status != 0) {
        LbcReportCall(1, "DB_COUNT_LBC_BY_LOAD_CASE", kCaller, status);
        return -1;
    }
    if (count == 0)
        return kLoadCaseEmpty;
    // Room for two lists of count words each, both filled by DB_GET_LOAD_CASE; only the first, the
    // ids, is used here. With count = 5 the second starts at ids + 5 and 10 words are taken.
    const int32_t words = 2 * count, zero = 0;
    int64_t index = 0;
    if (MEM_ALLOC_WORDS(&words, &zero, &index) != 0) {
        lbcReportNoWorkArray();
        return -1;
    }
    // The pool's index counts words from 1, so the first word of the buffer lies at index - 1.
    int32_t* ids = static_cast<int32_t*>(mempoolbase()) + (index - 1);
    int32_t id = 0, type = 0, listed = 0;
    char description[256], dynamicName[80];
    DB_GET_LOAD_CASE(name, &nameLength, &id, description, &type, &listed, ids, ids + count, dynamicName, &status);
    int32_t result = 0;
    if (status != 0) {
        LbcReportCall(1, "DB_GET_LOAD_CASE", kCaller, status);
        result = -1;
    } else {
        // Keeps the list within the count for which the buffer was sized.
        listed = std::min(listed, count);
        result = LBC_EVAL_FEM_LBCS(&listed, ids) != 0 ? -1 : 0;
    }
    // Comes after the last use of ids and is reached on success and on failure alike.
    MEM_FREE_WORDS(&index);
    return result;
}

// Gives n nodes the analysis frame frameId, but writes only when at least one of them has another,
// so a repeated call causes neither an update nor a message. A null post has the message sent
// after each update. Otherwise it is sent only while *post is not 0 and then clears it, so several
// calls sharing one post give a single message.
int32_t LBC_UPDATE_NODE_ACID_ONCE(const int32_t* n, const int32_t* nodeIds, const int32_t* frameId, const char* name,
                                  int32_t* post, int32_t nameLength)
{
    static const char kCaller[] = "LBC_UPDATE_NODE_ACID";
    if (*n <= 0)
        return 0;
    // Five words a node: a reference frame, an analysis frame and three coordinates. For 10 nodes
    // the references take words 0 to 9, the analysis frames 10 to 19 and the coordinates 20 to 49.
    // Only the analysis frames are looked at here, but DB_GET_NODES fills all three.
    const int32_t words = 5 * *n, zero = 0;
    int64_t index = 0;
    if (MEM_ALLOC_WORDS(&words, &zero, &index) != 0) {
        lbcReportNoWorkArray();
        return -1;
    }
    int32_t* references = static_cast<int32_t*>(mempoolbase()) + (index - 1);
    int32_t* analysis = references + *n;
    float* xyz = reinterpret_cast<float*>(analysis + *n);
    int32_t count = *n, status = 0, result = 0;
    DB_GET_NODES(&count, nodeIds, references, analysis, xyz, &status);
    if (status != 0) {
        LbcReportCall(1, "DB_GET_NODES", kCaller, status);
        result = -1;
    } else if (std::any_of(analysis, analysis + *n, [&](int32_t f) { return f != *frameId; })) {
        // The update takes one frame for each node, so the fetched array is filled with the new
        // frame and passed back; nodes that had it already are written along with the rest.
        std::fill(analysis, analysis + *n, *frameId);
        DB_UPDATE_NODE_ACID(&count, nodeIds, analysis, &status);
        if (status != 0) {
            LbcReportCall(1, "DB_UPDATE_NODE_ACID", kCaller, status);
            result = -1;
        } else if (!post || *post != 0) {
            const std::string text = unpadded(name, nameLength);
            const char* strings[] = {text.c_str()};
            msgtoformc(kFramesAssigned, 2, kLbcBase, frameId, nullptr, 1, strings);
            if (post)
                *post = 0;
        }
    }
    MEM_FREE_WORDS(&index);
    return result;
}

// Passes no post flag, so each call that changes a frame sends its own message.
int32_t LBC_UPDATE_NODE_ACID(const int32_t* n, const int32_t* nodeIds, const int32_t* frameId, const char* name,
                             int32_t nameLength)
{
    return LBC_UPDATE_NODE_ACID_ONCE(n, nodeIds, frameId, name, nullptr, nameLength);
}

} // extern "C"
