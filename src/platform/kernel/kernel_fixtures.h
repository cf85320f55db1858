#pragma once
// Makers of kernel parts and hooks for tests: solid bodies at the origin, the
// transmit writer, failure injection and call counts.
#include "platform/kernel/kernel.h"

#ifdef __cplusplus
extern "C" {
#endif

// Solid bodies at the origin, each with a fresh identity; 0 when no session
// runs or the engine refuses.
F7K_API PK_TAG_t KsMakeBlock(double dx, double dy, double dz);
F7K_API PK_TAG_t KsMakeCylinder(double radius, double height);
F7K_API PK_TAG_t KsMakeSphere(double radius);

// A one-face sheet body (type 5604) on a surface: the XY plane (u = x,
// v = y), a cylinder, sphere or cone about z, a B-surface, or a torus about
// z (periodic in u and v), at the origin or moved onto a placement.
enum {
    KS_SURF_plane = 1,
    KS_SURF_cylinder = 2,
    KS_SURF_sphere = 3,
    KS_SURF_bsurf = 4,
    KS_SURF_torus = 5,
    KS_SURF_cone = 6
};
// Natural edges (with seams where periodic), no loops at all, two loops
// along v = v0 and v = v1 with no seam, or those two and a third along the
// middle v.
enum { KS_BOUNDARY_natural = 0, KS_BOUNDARY_none = 1, KS_BOUNDARY_two_loops = 2, KS_BOUNDARY_three_loops = 3 };
typedef struct KsSurface_s {
    int32_t kind;
    double radius;                 // cylinder, sphere
    int32_t u_degree, v_degree;    // B-surface
    int32_t n_u_vertices, n_v_vertices;
    const double* vertices;        // 3 per vertex, u varying fastest
    const double* weights;         // null when polynomial
    int32_t n_u_knots, n_v_knots;  // distinct knots
    const double* u_knots;
    const double* v_knots;
    const int32_t* u_mults;
    const int32_t* v_mults;
    double minor_radius;           // torus; radius is its major radius
    double half_angle;             // cone (radians); radius is its radius at v = 0
    // Null for the frame at the origin (z the axis, x the reference
    // direction); else 9 doubles: the origin, the axis and the reference
    // direction, the last two not parallel.
    const double* placement;
} KsSurface_t;
// box: u0, u1, v0, v1.
F7K_API PK_TAG_t KsMakeSheet(const KsSurface_t* surface, const double box[4], int32_t boundary);
// An assembly of `count` instances; transforms: 12 doubles each (3x4, rows).
F7K_API PK_TAG_t KsMakeAssembly(int32_t count, const PK_TAG_t* parts, const double* transforms);

// A two-dimensional B-curve (vertex_dim 2, or 3 rational) of no part.
F7K_API PK_TAG_t KsMakeBCurve2d(const PK_BCURVE_sf_t* sf);
// From now on the face's trimmed output gives these curves (SP-curves, or
// B-curves that are put on the face's surface) with their loop and set
// numbers.
F7K_API PK_ERROR_code_t KsSetTrimmedOutput(PK_TAG_t face, int32_t n, const PK_TAG_t* curves,
                                           const int32_t* loops, const int32_t* sets);

// Foreign geometry chosen through frustrum slot 20 (curves) or 21
// (surfaces); 0 when the slot refuses the key.
F7K_API PK_TAG_t KsForeignCurve(const char* key, int32_t n_ints, const int32_t* ints,
                                int32_t n_reals, const double* reals);
F7K_API PK_TAG_t KsForeignSurface(const char* key, int32_t n_ints, const int32_t* ints,
                                  int32_t n_reals, const double* reals);

// Writes a part as a text transmit file under the key, through the frustrum.
F7K_API PK_ERROR_code_t KsPartTransmit(PK_TAG_t part, const char* key);

// The next `count` calls of the named PK_ or KI routine fail with `code`
// and change nothing.
F7K_API void KsInject(const char* routine, int32_t code, int32_t count);
// The next `count` successful calls of the named routine that give surface
// parameters (PK_FIN_find_surf_parameters, PK_SURF_parameterise_vector)
// give them moved by (du, dv), as from a fin curve that strays from its face.
F7K_API void KsInjectParamShift(const char* routine, double du, double dv, int32_t count);
// How often the named routine was called since the last reset.
F7K_API int32_t KsCallCount(const char* routine);
// Ends any session (no frustrum calls), forgets the registrations, and
// clears injections and counts.
F7K_API void KsReset(void);

#ifdef __cplusplus
}
#endif
