// The materials of elements through their property regions: each region's
// material references with the layer materials of laminates among them,
// and the angle of one laminate layer per region.
#include "elements/mesh/mesh_db_services.h"
#include "elements/mesh/mesh_utilities.h"

#include "elements/missing/missing_nodes.h"
#include "femeval/int_search.h"
#include "utilities/output/message_display.h"
#include "utilities/util/array_sort.h"

#include <cstddef>
#include <vector>

namespace {

constexpr int32_t kMaxRegionProps = 100;
constexpr int32_t kMaterialReference = 5;
constexpr int32_t kAmbiguousLayer = 29005010;

// Receives one property value. type decides which slot counts; here only referenced is used, when
// type marks a material. The reader pads text with blanks to its full 32 characters, so it holds
// no terminating NUL.
struct PropValue {
    int32_t referenced = 0, type = 0, intValue = 0, frame = 0, other = 0, field = 0;
    float reals[3] = {};
    char text[32] = {};
};

int32_t readValue(int32_t region, int32_t word, PropValue* v)
{
    return DB_GET_REGION_PROP_VALUE(&region, &word, &v->referenced, &v->type, &v->intValue, v->reals, v->text,
                                    &v->frame, &v->other, &v->field, static_cast<int32_t>(sizeof v->text));
}

// The property word ids of a region: 0, -1 beyond 100, or a read's status.
int32_t regionPropIds(int32_t region, std::vector<int32_t>* ids)
{
    int32_t count = 0;
    if (const int32_t st = DB_COUNT_REGION_PROPS(&region, &count); st != 0) return st;
    if (count > kMaxRegionProps) return -1;
    ids->assign(static_cast<size_t>(count), 0);
    if (count == 0) return 0;
    return DB_GET_REGION_PROP_IDS(&count, &region, ids->data());
}

} // namespace

// Sorts table by its second column, the region, and lists the runs in work: region ids from word
// 0, 1-based first rows from word n. Regions 4, 4, 9 give two groups, with 4 and 9 in words 0 and
// 1, and 1, 3, 4 in words 3 to 5. work needs at least 2n + 1 words, and since the sort is given it
// too, the groups can be written only after the sort.
int32_t FemURegionGroups(int32_t n, int32_t ncol, int32_t* table, int32_t* work)
{
    const int32_t key = 2, integer = 0;
    FEM_U_TABLE_SORT(table, work, &ncol, &n, &key, &integer);
    int32_t groups = 0;
    for (int32_t row = 0; row < n; ++row) {
        const int32_t region = table[row * ncol + 1];
        if (groups == 0 || work[groups - 1] != region) {
            work[groups] = region;
            work[n + groups] = row + 1;
            ++groups;
        }
    }
    // The closing entry lets a caller take group g as the rows from start g up to start g + 1, the
    // last group included.
    work[n + groups] = n + 1;
    return groups;
}

extern "C" {

// The list holds 1000 ids; a region or laminate that would go beyond gives
// -1 rather than writing past it.
int32_t FEM_U_REGION_MATERIALS(const int32_t* regionId, const int32_t* /*capacity*/, int32_t* count,
                               int32_t* materials)
{
    *count = 0;
    std::vector<int32_t> props;
    if (const int32_t st = regionPropIds(*regionId, &props); st != 0) return st;
    for (int32_t word : props) {
        PropValue v;
        // A property that cannot be read is passed over like one that is no material reference; it
        // does not fail the region.
        if (readValue(*regionId, word, &v) != 0 || v.type != kMaterialReference) continue;
        if (*count == kFemUMaterialRoom) return -1;
        materials[(*count)++] = v.referenced;
    }
    if (*count == 0) return 0;
    const int32_t room = kFemUMaterialRoom;
    if (*count > 1) INT_LIST_SORT_UNIQUE(materials, count, &room);
    std::vector<int32_t> layers(static_cast<size_t>(kFemUMaterialRoom));
    // count grows inside this loop, so layer materials added at the end are looked up as laminates
    // in their turn. The loop still ends, because a material already in the list is not added
    // again and the list has a fixed room.
    for (int32_t i = 0; i < *count; ++i) {
        int32_t k = 0;
        DB_GET_LAMINATE_MATERIALS(&room, &materials[i], &k, layers.data());
        if (k > 1) INT_LIST_SORT_UNIQUE(layers.data(), &k, &room);
        for (int32_t j = 0; j < k; ++j) {
            // Only the first part of the list was sorted. Appended layer materials break that
            // order, so the search is told not to rely on it.
            const int32_t unsorted = 0;
            int32_t position = 0;
            if (APP_FIND_IN_LIST(materials, count, &layers[j], &unsorted, &position) == 1) continue;
            if (*count == kFemUMaterialRoom) return -1;
            materials[(*count)++] = layers[j];
        }
    }
    return 0;
}

int32_t FEM_U_ELEM_MATERIALS(const int32_t* n, int32_t* table, int32_t* work, const int32_t* capacity,
                             int32_t* count, int32_t* pairs)
{
    *count = 0;
    if (*n <= 0) return 0;
    const int32_t groups = FemURegionGroups(*n, 2, table, work);
    std::vector<int32_t> materials(static_cast<size_t>(kFemUMaterialRoom));
    int32_t status = 0;
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t first = work[*n + g] - 1, end = work[*n + g + 1] - 1;
        const int32_t room = kFemUMaterialRoom;
        int32_t k = 0;
        status = FEM_U_REGION_MATERIALS(&work[g], &room, &k, materials.data());
        if (status != 0 || k <= 0) continue;
        // Checked before the region's first pair is written, so a region goes in whole or not at
        // all. capacity counts pairs, not words: elements 10 and 11 with materials 7 and 8 need 4
        // pairs and fill 8 words.
        if (*capacity < *count + (end - first) * k) return -1;
        for (int32_t row = first; row < end; ++row)
            for (int32_t i = 0; i < k; ++i) {
                pairs[2 * *count] = table[2 * row];
                pairs[2 * *count + 1] = materials[i];
                ++*count;
            }
    }
    return status;
}

int32_t FEM_U_REGION_PLY_ANGLES(const int32_t* m, const int32_t* layer, const int32_t* regionIds, float* angles)
{
    int32_t ambiguous = 0, status = 0;
    for (int32_t r = 0; r < *m; ++r) {
        angles[r] = 0;
        const int32_t region = regionIds[r];
        if (region <= 0) continue;
        std::vector<int32_t> props;
        if (const int32_t st = regionPropIds(region, &props); st != 0) return st;
        status = 0;
        for (int32_t word : props) {
            PropValue v;
            status = readValue(region, word, &v);
            if (status != 0 || v.type != kMaterialReference) continue;
            float angle = 0;
            // The layer number is tried as a global one first and as a local one only if that
            // fails. When both lookups succeed the global angle wins, and the clash is counted for
            // the single message after the loop.
            status = DB_GET_LAYER_ANGLE_GLOBAL(&v.referenced, layer, &angle);
            if (status == 0) {
                angles[r] = angle * kFemUDegToRad;
                float local = 0;
                if (DB_GET_LAYER_ANGLE_LOCAL(&v.referenced, layer, &local) == 0) ++ambiguous;
                break;
            }
            status = DB_GET_LAYER_ANGLE_LOCAL(&v.referenced, layer, &angle);
            if (status == 0) {
                angles[r] = angle * kFemUDegToRad;
                break;
            }
        }
    }
    if (ambiguous > 0) msgtoformfc(kAmbiguousLayer, 2, 29000000, layer, nullptr, nullptr, 0);
    return status;
}

} // extern "C"
