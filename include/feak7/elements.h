#pragma once
/* Element shape functions: the node functions of every supported element
 * topology, selected by shape code and node count or by topology name, and
 * evaluated at one natural point.
 *
 * Natural coordinates lie in [0, 1]: xi for a bar; (xi, eta) for a triangle
 * (corner 1 at (1, 0), 2 at (0, 1), 3 at (0, 0)) and on the unit square;
 * (xi, eta, zeta) for a tetrahedron (corners (1,0,0), (0,1,0), (0,0,1),
 * (0,0,0)), a wedge (the triangle times zeta) and on the unit cube.
 *
 * Shape codes: 2 bar, 3 triangle, 4 quadrilateral, 5 tetrahedron, 7 wedge,
 * 8 hexahedron. Topology names are the shape's word and the node count,
 * upper case: "BAR2" to "HEX64". */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One node's shape function at (xi, eta, zeta). Every function takes all
 * three coordinates and reads only those of its shape, so topologies of
 * different dimensions share functions. */
typedef float (*ElemShapeFunc)(float xi, float eta, float zeta);

/* The caller's array of node functions, slot i (from 1) for node i, held at
 * index i - 1; 64 is the largest node count ("HEX64"). */
#define ELEM_SHAPE_FUNC_SLOTS 64
typedef ElemShapeFunc ElemShapeFuncArray[ELEM_SHAPE_FUNC_SLOTS];

/* Fills slots 1 to nodeCount with the topology's node functions and gives 0.
 * Gives 1 for a pair that is no topology (nothing touched, nothing posted)
 * and for a refused topology (slots 1 to nodeCount null, its message posted
 * with severity 2). Slots after the node count keep what they held. */
int32_t ElemShapeFuncsByShape(int32_t shape, int32_t nodeCount, ElemShapeFunc* functions);

/* Selects by exact, case-sensitive topology name: stores the name's node
 * count (also for a refused topology) and gives the selection's status; an
 * unknown name gives node count 0 and 1, with the array untouched. */
int32_t ElemShapeFuncsByName(const char* name, int32_t* nodeCount, ElemShapeFunc* functions);
int32_t ElemShapeFuncsLookup(const char* name, int32_t* nodeCount, ElemShapeFunc* functions);

/* The by-reference binding of ElemShapeFuncsLookup: a blank-padded name of
 * nameLength characters, its trailing blanks ignored. */
int32_t ELEM_SHAPE_FUNCS_LOOKUP(const char* name, int32_t* nodeCount, ElemShapeFunc* functions,
                                int32_t nameLength);

/* values[i - 1] = slot i at the point, for i = 1 to n; n <= 0 does nothing.
 * Nothing is checked: evaluate only after a status of 0, with the entry of
 * the shape's number of coordinates and n no larger than the node count. */
void ElemShapeFuncsEval1(int32_t n, const ElemShapeFunc* functions, float xi, float* values);
void ElemShapeFuncsEval2(int32_t n, const ElemShapeFunc* functions, float xi, float eta, float* values);
void ElemShapeFuncsEval3(int32_t n, const ElemShapeFunc* functions, float xi, float eta, float zeta,
                         float* values);

/* The by-reference family: every node function takes the address of one
 * natural-coordinate record. Field meaning by shape: bar (xi, 0, 0, 0),
 * triangle (L1, L2, L3, 0), quadrilateral (xi, eta, 0, 0), tetrahedron
 * (L1, L2, L3, L4), wedge (L1, L2, L3, zeta), hexahedron (xi, eta, zeta, 0). */
typedef struct ElemNodeCoord {
    float field[4];
} ElemNodeCoord;

typedef float (*ElemShapeFuncRef)(const ElemNodeCoord* point);

/* Nine runs of node function sets back to back, each set in node order. Runs
 * 1 to 8 end in a null slot; run 9 ends in the end marker of slot 457, the
 * value 2^32 - 1, which is no function. */
#define ELEM_SHAPE_FUNC_REF_SLOTS 458
#define ELEM_SHAPE_FUNC_REF_END ((uintptr_t)0xFFFFFFFFu)
extern const ElemShapeFuncRef ElemShapeFuncRefTable[ELEM_SHAPE_FUNC_REF_SLOTS];

/* The node records of 25 topologies, one array after another; a smaller
 * topology of a family uses the leading records of its array. The constants
 * give each array's first record. */
enum {
    ELEM_COORDS_BAR3 = 0,
    ELEM_COORDS_BAR4 = 3,
    ELEM_COORDS_TRIA4 = 7,
    ELEM_COORDS_TRIA7 = 11,
    ELEM_COORDS_TRIA13 = 18,
    ELEM_COORDS_QUAD5 = 31,
    ELEM_COORDS_QUAD9 = 36,
    ELEM_COORDS_QUAD16 = 45,
    ELEM_COORDS_TET5 = 61,
    ELEM_COORDS_TET11 = 66,
    ELEM_COORDS_TET14 = 77,
    ELEM_COORDS_TET15 = 91,
    ELEM_COORDS_TET20 = 106,
    ELEM_COORDS_TET40 = 126,
    ELEM_COORDS_WEDGE7 = 166,
    ELEM_COORDS_WEDGE16 = 173,
    ELEM_COORDS_WEDGE18 = 189,
    ELEM_COORDS_WEDGE21 = 207,
    ELEM_COORDS_WEDGE40 = 228,
    ELEM_COORDS_WEDGE52 = 268,
    ELEM_COORDS_HEX9 = 320,
    ELEM_COORDS_HEX21 = 329,
    ELEM_COORDS_HEX26 = 350,
    ELEM_COORDS_HEX27 = 376,
    ELEM_COORDS_HEX64 = 403,
    ELEM_COORDS_RECORDS = 467
};
extern const ElemNodeCoord ElemNodeCoordTables[ELEM_COORDS_RECORDS];

/* (k, 0, 0, 0) for k = 1 to 32, then a record of zeros. */
extern const ElemNodeCoord ElemSequenceRecords[33];

/* One centroid record per shape code 2 to 8; the triangle's leaves L3 at 0. */
extern const ElemNodeCoord ElemShapeCentroidTable[7];

/* Single-bit masks: 8 bytes, then 12 16-bit values. */
typedef struct ElemBitMasks {
    uint8_t byteMasks[8];
    uint16_t wordMasks[12];
} ElemBitMasks;
extern const ElemBitMasks ElemBitMaskTables;

/* Completes one element's node coordinates: nodeIds in topology order, 0
 * for a missing node; coordinates nc (1 to 3) values per node, of which only
 * the missing nodes' entries are written, and only on success. Gives 0,
 * 2008500 for a bad nc, 2008501 for a linear element, 2008502 for a shape
 * without a solver, 2008503 when no fit could be made (a missing corner or
 * bar end among them), 1 for a non-standard topology, or the topology
 * lookup's status. Every argument by address. */
int32_t fem_u_get_missing_nodes(const int32_t* nodeIds, float* coordinates, const int32_t* nc,
                                const int32_t* topology);

/* The mesh utility entries, every argument by address, the status as the
 * result (0 success). The curve ids of a pick list (text blank-padded, its
 * length last): count in the number to take, out the distinct curve ids
 * found; 1 on failure. */
int32_t fem_u_extract_unique_curve_ids(const char* text, int32_t* count, int32_t* ids, int32_t textLength);
/* The next free element-property-region id (1 when there is none). */
int32_t fem_u_next_id(int32_t* nextId);
int32_t fem_u_default_anal_ids(int32_t* analysisTypeId, int32_t* analysisCodeId);
/* The dimensionality of the first selectable topology, 3 when none. */
int32_t fem_u_topology_dimension(const int32_t* elementType, const int32_t* analysisType,
                                 const int32_t* analysisCode, int32_t* dimensionality);
/* Per element the material orientation angle in radians, delivered only
 * on status 0. */
int32_t fem_u_elem_matl_orient(const int32_t* n, const int32_t* elementIds, float* angles);
/* (element id, material id) pairs of every material of the elements'
 * regions, laminate layers included; -1 when capacity pairs do not hold
 * them. */
int32_t fem_u_elem_materials(const int32_t* n, const int32_t* elementIds, const int32_t* capacity, int32_t* count,
                             int32_t* pairs);
/* Per element the angle of one laminate layer of its region's material. */
int32_t fem_u_elem_ply_angles(const int32_t* n, const int32_t* layer, const int32_t* elementIds, float* angles);

#ifdef __cplusplus
}
#endif
