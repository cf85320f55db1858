#pragma once
// The solid-modelling kernel as the rest of the product calls it: PK_ calls
// return a code (0 success) and write through pointers; the six-letter KI
// routines take every argument by address and end with a failure code.
// Tags are 32-bit integers from 1, valid within one session; 0 is "none".
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define F7K_API __attribute__((visibility("default")))

typedef int32_t PK_ERROR_code_t;
typedef int32_t PK_TAG_t;
typedef int32_t PK_LOGICAL_t;

// ---- Tokens -------------------------------------------------------------
enum {
    // Topology classes.
    PK_CLASS_vertex = 5001,
    PK_CLASS_edge = 5002,
    PK_CLASS_loop = 5003,
    PK_CLASS_face = 5004,
    PK_CLASS_shell = 5005,
    PK_CLASS_body = 5006,
    PK_CLASS_instance = 5007,
    PK_CLASS_assembly = 5008,
    PK_CLASS_fin = 5010,
    PK_CLASS_region = 5011,
    // Geometry, as ENENTY and owner classes give it.
    PK_CLASS_point = 2001,
    PK_CLASS_curve = 2002,
    PK_CLASS_surf = 2003,
    // Concrete curve classes (3001..3099).
    PK_CLASS_line = 3001,
    PK_CLASS_circle = 3002,
    PK_CLASS_ellipse = 3003,
    PK_CLASS_bcurve = 3004,
    PK_CLASS_spcurve = 3005,
    PK_CLASS_fcurve = 3006,
    // Concrete surface classes (4001..4099).
    PK_CLASS_plane = 4001,
    PK_CLASS_cyl = 4002,
    PK_CLASS_cone = 4003,
    PK_CLASS_sphere = 4004,
    PK_CLASS_torus = 4005,
    PK_CLASS_bsurf = 4006,
    PK_CLASS_fsurf = 4007,
    PK_CLASS_swept = 4008,     // revolution, extrusion and offset surfaces
    // The stand-in's own classes of non-geometric entities.
    PK_CLASS_attrib = 7001,
    PK_CLASS_attdef = 7002,
    PK_CLASS_mark = 7003,
    PK_CLASS_list = 7004,

    // Attribute definitions.
    PK_ATTRIB_CLASS_01 = 5801,
    PK_ATTRIB_CLASS_02 = 5802,
    PK_ATTRIB_FIELD_integer = 5901,
    PK_ATTRIB_FIELD_string = 5903,

    // Loop types (ENLOTY).
    PK_LOOP_type_outer = 5402,
    PK_LOOP_type_inner = 5403,

    // Body types.
    PK_BODY_type_solid = 5603,
    PK_BODY_type_sheet = 5604,

    // KI list types.
    KI_LIST_real = 10002,
    KI_LIST_tag = 10003,

    // Parameter descriptions of curves and surfaces.
    PK_PARAM_periodic_no = 18020,
    PK_PARAM_periodic_yes = 18021,
    PK_PARAM_bound_finite = 18001,
    PK_PARAM_bound_infinite = 18002,
    PK_PARAM_bound_degenerate = 18004,  // the surface shrinks to a point there

    // Curve forms (ENCUPA).
    KI_FORM_closed_conic = 13701,
    KI_FORM_periodic_bcurve = 13736,
    KI_FORM_open = 13702,

    // Point in face (ENPIFA).
    KI_PIFA_inside = 5701,
    KI_PIFA_outside = 5702,
    KI_PIFA_boundary = 5703,

    // CLPTEN: a real list of one hint parameter comes with the call.
    KI_CLPT_hint = 14708,

    // PK_TOPOL_range_vector results.
    PK_range_result_found = 18270,
    PK_range_result_none = 18271,
};

// Codes of faults the callers do not react to by name.
enum {
    F7K_ERR_NO_ENTITY = 1101,   // no such entity, or of another class than the call takes
    F7K_ERR_BAD_ARG = 1102,
    F7K_ERR_GEOMETRY = 1103,    // the engine refused (exception or no result)
    F7K_ERR_FILE = 1104,        // a frustrum or delta call failed, or not a part file
    F7K_ERR_NO_SESSION = 1105,
    F7K_ERR_OWNER_CLASS = 1106, // attribute owner class not allowed
    F7K_ERR_NO_MARK = 1107,
    // Codes the callers react to.
    PK_ERROR_attrib_exists = 5020,  // the entity carries one of the definition
    KI_part_loaded = 528,           // a part of the same identity is in the session
    PK_ERROR_bad_parameter = 120,   // parameter outside a bounded curve or surface
    PK_ERROR_not_on_surface = 915,
    PK_ERROR_cant_get_derivs = 1010,
};

// ---- Registration ---------------------------------------------------------
// The frustrum: 27 slots in the kernel's order; every callback takes its
// arguments by address and ends with the failure code.
typedef void (*PK_FRU_any_f)(void);
typedef void (*PK_FRU_control_f)(int* ifail);
typedef void (*PK_FRU_memory_f)(int* nbytes, char** pointer, int* ifail);
typedef void (*PK_FRU_open_read_f)(int* kind, int* format, const char* name, int* namelen,
                                   int* skipheader, int* strid, int* ifail);
typedef void (*PK_FRU_open_write_f)(int* kind, int* format, const char* name, int* namelen,
                                    const char* headerdata, int* headerlen, int* strid, int* ifail);
typedef void (*PK_FRU_open_rollback_f)(int* kind, int* minsize, int* maxsize, int* actualsize,
                                       int* strid, int* ifail);
typedef void (*PK_FRU_close_f)(int* kind, int* strid, int* action, int* ifail);
typedef void (*PK_FRU_read_f)(int* kind, int* strid, int* nmax, char* buffer, int* nactual,
                              int* ifail);
typedef void (*PK_FRU_write_f)(int* kind, int* strid, int* n, const char* buffer, int* ifail);
typedef void (*PK_FRU_position_f)(int* kind, int* strid, int* position, int* ifail);
// Foreign geometry: the key callback chooses an evaluator and gives its
// handle; the others get the geometry's parameters and that handle back.
typedef void (*PK_FRU_fg_key_f)(const char* key, int* keylen, int* nints, int* ints, int* nreals,
                                double* reals, int* unused, int* handle, int* ifail);
typedef void (*PK_FRU_fg_eval_curve_f)(int* ints, double* reals, int* handle, double* t,
                                       int* nderiv, double* result, int* ifail);
typedef void (*PK_FRU_fg_eval_surf_f)(int* ints, double* reals, int* handle, double* u, double* v,
                                      int* nu, int* nv, int* layout, double* result, int* ifail);
// Curve range: range[2], flag 1 bounded. Surface range: range[4] (u low,
// u high, v low, v high), flags[2].
typedef void (*PK_FRU_fg_range_f)(int* ints, double* reals, int* handle, double* range, int* flags,
                                  int* ifail);

typedef struct PK_SESSION_frustrum_s {
    PK_FRU_control_f fstart;        // 1
    PK_FRU_control_f fabort;        // 2
    PK_FRU_control_f fstop;         // 3
    PK_FRU_memory_f fmallo;         // 4
    PK_FRU_memory_f fmfree;         // 5
    PK_FRU_any_f gosgmt;            // 6 line graphics: segment
    PK_FRU_any_f goopsg;            // 7 line graphics: open segment
    PK_FRU_any_f goclsg;            // 8 line graphics: close segment
    PK_FRU_any_f gopixl;            // 9..11 pixel graphics
    PK_FRU_any_f gooppx;
    PK_FRU_any_f goclpx;
    PK_FRU_open_read_f ffoprd;      // 12
    PK_FRU_open_write_f ffopwr;     // 13
    PK_FRU_close_f ffclos;          // 14
    PK_FRU_read_f ffread;           // 15
    PK_FRU_write_f ffwrit;          // 16
    PK_FRU_open_rollback_f ffoprb;  // 17
    PK_FRU_position_f ffseek;       // 18
    PK_FRU_position_f fftell;       // 19
    PK_FRU_fg_key_f fgcrcu;         // 20..25 foreign geometry
    PK_FRU_fg_key_f fgcrsu;
    PK_FRU_fg_eval_curve_f fgevcu;
    PK_FRU_fg_eval_surf_f fgevsu;
    PK_FRU_fg_range_f fgprcu;
    PK_FRU_fg_range_f fgprsu;
    PK_FRU_any_f spare26;           // 26, 27
    PK_FRU_any_f spare27;
} PK_SESSION_frustrum_t;

// Kinds and formats of frustrum files.
enum { PK_FRU_kind_transmit = 4, PK_FRU_format_text = 2 };

// The delta store: the kernel keeps what changes after a mark in deltas
// that it hands to these callbacks.
typedef struct PK_DELTA_frustrum_s {
    int (*open_for_write_fn)(int pmark, int* delta);
    int (*open_for_read_fn)(int delta);
    int (*close_fn)(int delta);
    int (*write_fn)(int delta, unsigned n, const char* bytes);
    int (*read_fn)(int delta, unsigned n, char* bytes);
    int (*delete_fn)(int delta);
} PK_DELTA_frustrum_t;

F7K_API PK_ERROR_code_t PK_SESSION_register_frustrum(const PK_SESSION_frustrum_t* frustrum);
F7K_API PK_ERROR_code_t PK_DELTA_register_callbacks(const PK_DELTA_frustrum_t* callbacks);
F7K_API PK_ERROR_code_t PK_ERROR_ask_last(PK_ERROR_code_t* code, const char** function);
F7K_API PK_ERROR_code_t PK_MEMORY_free(void* array);

// ---- Session (KI) -----------------------------------------------------------
F7K_API void STAMOD(int* journal, int* namelen, const char* name, int* option, int* result1,
                    int* result2, int* ifail);
F7K_API void STOMOD(int* ifail);
F7K_API void SEINTP(int* param, int* ivalue, double* rvalue, int* ifail);

// ---- Marks ----------------------------------------------------------------
F7K_API PK_ERROR_code_t PK_MARK_create(PK_TAG_t* mark);
F7K_API PK_ERROR_code_t PK_MARK_goto(PK_TAG_t mark);
F7K_API PK_ERROR_code_t PK_MARK_delete(PK_TAG_t mark);

// ---- Parts and transmit files --------------------------------------------
typedef struct PK_PART_receive_o_s {
    int32_t o_t_version;         // 2
    int32_t transmit_format;     // 18220
    PK_LOGICAL_t receive_user_fields;
    int32_t token4;              // 23441
} PK_PART_receive_o_t;

typedef struct PK_INSTANCE_sf_s {
    PK_TAG_t assembly;
    PK_TAG_t part;
    double transform[12];        // 3x4, rows
} PK_INSTANCE_sf_t;

F7K_API void GETMOD(int* keylen, const char* key, int* part, int* ifail);
F7K_API PK_ERROR_code_t PK_PART_receive(const char* key, const PK_PART_receive_o_t* options,
                                        int32_t* n_parts, PK_TAG_t** parts);
F7K_API PK_ERROR_code_t PK_PART_ask_ref_instances(PK_TAG_t part, int32_t* n, PK_TAG_t** instances);
F7K_API PK_ERROR_code_t PK_INSTANCE_ask(PK_TAG_t instance, PK_INSTANCE_sf_t* sf);
F7K_API PK_ERROR_code_t PK_ENTITY_ask_identifier(PK_TAG_t entity, int32_t* identifier);

// ---- Entities and KI lists ----------------------------------------------
F7K_API PK_ERROR_code_t PK_ENTITY_ask_class(PK_TAG_t entity, int32_t* cls);
F7K_API PK_ERROR_code_t PK_ENTITY_is_curve(PK_TAG_t entity, PK_LOGICAL_t* is_curve);
F7K_API PK_ERROR_code_t PK_ENTITY_is_surf(PK_TAG_t entity, PK_LOGICAL_t* is_surf);
// The stand-in's own: a count that moves on whenever a tag may stop naming
// what it named (an entity's end, as by a deletion or a rollback, an entity
// made again at an old tag, a session's start or end, a reset), so that a
// caller may keep what it learnt of a tag while the count stands. Never 0.
// Read in place: callers ask at every sample.
F7K_API extern uint64_t ksTagEpoch;
static inline uint64_t KsTagEpoch(void)
{
    return ksTagEpoch;
}
F7K_API void ENENTY(int* entity, int* nmax, int* values, int* count, int* ifail);
F7K_API void IDCOEN(int* entity, int* cls, int* list, int* count, int* ifail);
F7K_API void CRLIST(int* type, int* list, int* ifail);
F7K_API void PTTGLI(int* list, int* count, int* values, int* ifail);
F7K_API void PTRLLI(int* list, int* count, double* values, int* ifail);
F7K_API void GTTGLI(int* list, int* first, int* count, int* values, int* ifail);
F7K_API void GTRLLI(int* list, int* first, int* count, double* values, int* ifail);
F7K_API void DELIST(int* list, int* ifail);

// ---- Topology -------------------------------------------------------------
F7K_API PK_ERROR_code_t PK_BODY_ask_faces(PK_TAG_t body, int32_t* n, PK_TAG_t** faces);
F7K_API PK_ERROR_code_t PK_BODY_ask_edges(PK_TAG_t body, int32_t* n, PK_TAG_t** edges);
F7K_API PK_ERROR_code_t PK_BODY_ask_vertices(PK_TAG_t body, int32_t* n, PK_TAG_t** vertices);
F7K_API PK_ERROR_code_t PK_BODY_ask_type(PK_TAG_t body, int32_t* type);
F7K_API PK_ERROR_code_t PK_FACE_ask_loops(PK_TAG_t face, int32_t* n, PK_TAG_t** loops);
F7K_API PK_ERROR_code_t PK_FACE_ask_vertices(PK_TAG_t face, int32_t* n, PK_TAG_t** vertices);
F7K_API PK_ERROR_code_t PK_FACE_ask_body(PK_TAG_t face, PK_TAG_t* body);
F7K_API void ENLOTY(int* loop, int* type, int* ifail);
F7K_API PK_ERROR_code_t PK_LOOP_ask_fins(PK_TAG_t loop, int32_t* n, PK_TAG_t** fins);
F7K_API PK_ERROR_code_t PK_LOOP_ask_face(PK_TAG_t loop, PK_TAG_t* face);
F7K_API PK_ERROR_code_t PK_LOOP_ask_body(PK_TAG_t loop, PK_TAG_t* body);
F7K_API PK_ERROR_code_t PK_FIN_ask_edge(PK_TAG_t fin, PK_TAG_t* edge);
F7K_API PK_ERROR_code_t PK_FIN_ask_loop(PK_TAG_t fin, PK_TAG_t* loop);
F7K_API PK_ERROR_code_t PK_FIN_ask_body(PK_TAG_t fin, PK_TAG_t* body);
F7K_API PK_ERROR_code_t PK_FIN_is_positive(PK_TAG_t fin, PK_LOGICAL_t* is_positive);
F7K_API PK_ERROR_code_t PK_EDGE_ask_first_fin(PK_TAG_t edge, PK_TAG_t* fin);
F7K_API PK_ERROR_code_t PK_FIN_ask_next_of_edge(PK_TAG_t fin, PK_TAG_t* next);
F7K_API PK_ERROR_code_t PK_EDGE_ask_body(PK_TAG_t edge, PK_TAG_t* body);
F7K_API PK_ERROR_code_t PK_VERTEX_ask_oriented_edges(PK_TAG_t vertex, int32_t* n, PK_TAG_t** edges,
                                                     PK_LOGICAL_t** orientations);
F7K_API PK_ERROR_code_t PK_VERTEX_ask_point(PK_TAG_t vertex, PK_TAG_t* point);
F7K_API PK_ERROR_code_t PK_VERTEX_ask_body(PK_TAG_t vertex, PK_TAG_t* body);
F7K_API PK_ERROR_code_t PK_SHELL_ask_body(PK_TAG_t shell, PK_TAG_t* body);
F7K_API PK_ERROR_code_t PK_REGION_ask_body(PK_TAG_t region, PK_TAG_t* body);
F7K_API PK_ERROR_code_t PK_POINT_ask_part(PK_TAG_t point, PK_TAG_t* part);
F7K_API PK_ERROR_code_t PK_CURVE_ask_part(PK_TAG_t curve, PK_TAG_t* part);
F7K_API PK_ERROR_code_t PK_SURF_ask_part(PK_TAG_t surf, PK_TAG_t* part);

// ---- Attributes -----------------------------------------------------------
typedef struct PK_ATTDEF_sf_s {
    const char* name;
    int32_t attdef_class;          // 5801 or 5802
    int32_t n_owner_types;
    const int32_t* owner_types;
    int32_t n_fields;
    const int32_t* field_types;    // 5901 integers, 5903 string
} PK_ATTDEF_sf_t;

F7K_API PK_ERROR_code_t PK_ATTDEF_find(const char* name, PK_TAG_t* attdef);
F7K_API PK_ERROR_code_t PK_ATTDEF_create(const PK_ATTDEF_sf_t* sf, PK_TAG_t* attdef);
F7K_API PK_ERROR_code_t PK_ATTRIB_create_empty(PK_TAG_t entity, PK_TAG_t attdef, PK_TAG_t* attrib);
F7K_API PK_ERROR_code_t PK_ATTRIB_set_ints(PK_TAG_t attrib, int32_t field, int32_t n,
                                           const int32_t* ints);
F7K_API PK_ERROR_code_t PK_ATTRIB_ask_ints(PK_TAG_t attrib, int32_t field, int32_t* n, int32_t** ints);
F7K_API PK_ERROR_code_t PK_ATTRIB_set_string(PK_TAG_t attrib, int32_t field, const char* string);
F7K_API PK_ERROR_code_t PK_ATTRIB_ask_string(PK_TAG_t attrib, int32_t field, char** string);
F7K_API PK_ERROR_code_t PK_ENTITY_ask_first_attrib(PK_TAG_t entity, PK_TAG_t attdef, PK_TAG_t* attrib);
F7K_API PK_ERROR_code_t PK_ENTITY_delete_attribs(PK_TAG_t entity, PK_TAG_t attdef, int32_t* n_deleted);


// ---- Geometry enquiries and evaluation -------------------------------------
// A parameter direction: its range, periodicity and what lies at each end.
typedef struct PK_PARAM_sf_s {
    double range[2];
    int32_t periodic;     // 18020 non-periodic, 18021 periodic
    int32_t bound[2];     // 18001 finite, 18002 infinite, 18004 degenerate
} PK_PARAM_sf_t;

typedef struct PK_SPHERE_sf_s {
    double location[3];
    double axis[3];
    double ref_direction[3];
    double radius;
} PK_SPHERE_sf_t;

// Faces sharing a surface share its tag. A face's orientation is 1 when
// its normal runs with the surface's.
F7K_API PK_ERROR_code_t PK_FACE_ask_surf(PK_TAG_t face, PK_TAG_t* surf);
F7K_API PK_ERROR_code_t PK_FACE_ask_oriented_surf(PK_TAG_t face, PK_TAG_t* surf,
                                                  PK_LOGICAL_t* orientation);
// box: low u, low v, high u, high v.
F7K_API PK_ERROR_code_t PK_FACE_find_uvbox(PK_TAG_t face, double box[4]);
F7K_API PK_ERROR_code_t PK_SURF_ask_faces(PK_TAG_t surf, int32_t* n, PK_TAG_t** faces);
F7K_API void IDSOFF(int* face, int* surf, int* ifail);
F7K_API PK_ERROR_code_t PK_SURF_ask_params(PK_TAG_t surf, PK_PARAM_sf_t params[2]);
// p: (m+1)^2 points of 3 doubles; position i + (m+1) j holds the derivative
// of order i in u and j in v. 120 outside a bounded direction, 1010 for m > 2.
F7K_API PK_ERROR_code_t PK_SURF_eval(PK_TAG_t surf, double u, double v, int32_t m, double* p);
F7K_API PK_ERROR_code_t PK_SURF_eval_with_normal(PK_TAG_t surf, double u, double v, int32_t m,
                                                 double* p, double normal[3]);
// 915 when the point lies farther than 1e-5 from the surface.
F7K_API PK_ERROR_code_t PK_SURF_parameterise_vector(PK_TAG_t surf, const double point[3],
                                                    double uv[2]);
F7K_API PK_ERROR_code_t PK_SPHERE_ask(PK_TAG_t sphere, PK_SPHERE_sf_t* sf);

// An unbounded curve gives -1e5 and 1e5.
F7K_API PK_ERROR_code_t PK_CURVE_ask_interval(PK_TAG_t curve, double interval[2]);
F7K_API PK_ERROR_code_t PK_CURVE_ask_param(PK_TAG_t curve, PK_PARAM_sf_t* param);
F7K_API PK_ERROR_code_t PK_CURVE_ask_parm_different(PK_TAG_t curve, PK_LOGICAL_t* different);
F7K_API PK_ERROR_code_t PK_CURVE_convert_parm_to_pk(PK_TAG_t curve, double t, double* pk_t);
// Enquiry 0 on an edge or fin: its curve, the sense (1 along the curve) and
// the edge's bounds. Enquiry 1 on a curve or edge: the bounds (an unbounded
// curve +-1e20).
F7K_API void OUGEEF(int* entity, int* enquiry, int* tag, int* sense, double bounds[2], int* ifail);
// result: the point and n derivatives, 3 doubles each; 120 outside a
// bounded curve, 1010 for n > 3.
F7K_API void ENPOPC(int* curve, double* t, int* n, double* result, int* ifail);
F7K_API void ENCUPA(int* curve, double interval[2], int* form, int* ifail);
// A real list of points in threes along the curve between the bounds,
// chord error within the tolerance.
F7K_API void OUCOCU(int* curve, double bounds[2], double* tolerance, int* list, int* count,
                    int* ifail);
F7K_API PK_ERROR_code_t PK_FIN_ask_geometry(PK_TAG_t fin, PK_TAG_t* curve);
F7K_API PK_ERROR_code_t PK_FIN_find_surf_parameters(PK_TAG_t fin, double t, double uv[2]);

// ---- Trimmed output of a face -------------------------------------------------
typedef struct PK_FACE_output_surf_trimmed_o_s {
    int32_t o_t_version;          // 1
    int32_t trim_surf;            // 18370
    PK_LOGICAL_t want_geoms;
    PK_LOGICAL_t want_topols;
    double curve_tolerance;       // 1e-5
    PK_LOGICAL_t use_spcurves;
    int32_t curve_form;           // 13908
    double spcurve_tolerance;     // 2.5e-5
    int32_t spcurve_form;         // 13910
    PK_LOGICAL_t reparameterise;
    PK_LOGICAL_t split;
} PK_FACE_output_surf_trimmed_o_t;

// Per curve an SP-curve, its interval (two doubles), loop and set number.
// Outer loop first, each loop's curves in loop order and direction.
typedef struct PK_TRIM_DATA_s {
    int32_t n_spcurves;
    PK_TAG_t* spcurves;
    double* intervals;
    int32_t* trim_loop;
    int32_t* trim_set;
} PK_TRIM_DATA_t;

// All arrays handed out go back by PK_MEMORY_free; the three further
// arrays (geometries, their intervals, topologies) are always empty here.
F7K_API PK_ERROR_code_t PK_FACE_output_surf_trimmed(PK_TAG_t face,
                                                    const PK_FACE_output_surf_trimmed_o_t* options,
                                                    PK_TAG_t* surf, PK_LOGICAL_t* sense,
                                                    PK_TRIM_DATA_t* trim_data, PK_TAG_t** geoms,
                                                    double** geom_intervals, PK_TAG_t** topols);

typedef struct PK_SPCURVE_sf_s {
    PK_TAG_t surf;
    PK_TAG_t curve;   // a two-dimensional B-curve
} PK_SPCURVE_sf_t;

// Vertices of dimension 2 (u, v), or 3 for rational curves in homogeneous
// form (u w, v w, w); a three-dimensional B-curve has 3 or 4. Distinct
// knots with multiplicities summing to vertex count + degree + 1; a
// periodic curve is given in that clamped form.
typedef struct PK_BCURVE_sf_s {
    int32_t degree;
    int32_t n_vertices;
    int32_t vertex_dim;
    PK_LOGICAL_t is_rational;
    double* vertex;
    int32_t n_knots;
    double* knot;
    int32_t* knot_mult;
    PK_LOGICAL_t is_periodic;
} PK_BCURVE_sf_t;

F7K_API PK_ERROR_code_t PK_SPCURVE_ask(PK_TAG_t spcurve, PK_SPCURVE_sf_t* sf);
F7K_API PK_ERROR_code_t PK_BCURVE_ask(PK_TAG_t bcurve, PK_BCURVE_sf_t* sf);

// ---- Points, classification and measures ----------------------------------------
// answers: 5701 inside, 5702 outside, 5703 on the boundary, per (u, v).
F7K_API void ENPIFA(int* face, int* count, double* uv, int* answers, int* ifail);
// results[3]: periodic in u or v, periodic in u, periodic in v (1 or 0).
F7K_API void ENFAPR(int* face, int* results, int* ifail);
// The nearest of one curve or edge, or of a tag list of them, to a point;
// option 14708 passes a real list of one hint parameter.
F7K_API void CLPTEN(double point[3], int* entity, int* option, int* hints, int* found,
                    double* param, double closest[3], double* distance, int* ifail);

typedef struct PK_TOPOL_range_vector_o_s {
    int32_t bound;      // 18260
    int32_t opt;        // 23760
} PK_TOPOL_range_vector_o_t;

// result: 18270 with the nearest point (and a face's parameters), else 18271.
F7K_API PK_ERROR_code_t PK_TOPOL_range_vector(PK_TAG_t topol, const double point[3],
                                              const PK_TOPOL_range_vector_o_t* options,
                                              int32_t* result, double* distance,
                                              double closest[3], double uv[2]);

typedef struct PK_TOPOL_eval_mass_props_o_s {
    int32_t o_t_version;  // 2
    int32_t mass;         // 14002
    int32_t periphery;    // 14005
    int32_t bound;        // 14007
} PK_TOPOL_eval_mass_props_o_t;

// amount: area of faces and sheets, volume of solid bodies, length of
// edges, never negative; mass at density 1, centre, inertia about it (3x3).
F7K_API PK_ERROR_code_t PK_TOPOL_eval_mass_props(int32_t n, const PK_TAG_t* topols,
                                                 double accuracy,
                                                 const PK_TOPOL_eval_mass_props_o_t* options,
                                                 double* amount, double* mass, double centre[3],
                                                 double inertia[9]);

#ifdef __cplusplus
}
#endif
