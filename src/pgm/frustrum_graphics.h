#pragma once
// The frustrum's graphics callbacks (pixel graphics answered with no-ops,
// line-graphics facets collected into a drawing client's arrays) and its
// foreign-geometry callbacks over five test geometries.
#include <cstdint>

extern "C" {
void FrustrumNoGraphics(int*, int*, int*, int*, int* ifail);
void FrustrumGraphicsOpen(int*, int*, int*, int*, int*, int*, int*, int* ifail);
void FrustrumGraphicsClose(int*, int*, int*, int*, int*, int*, int*, int* ifail);
void FrustrumGraphicsSegment(int* segtype, int* n, int* flags, int* ngeom, double* geom, int*,
                             int*, int* ifail);

void FrustrumForeignCurveKey(const char* key, int* keylen, int* nints, int* ints, int* nreals,
                             double* reals, int* unused, int* handle, int* ifail);
void FrustrumForeignSurfaceKey(const char* key, int* keylen, int* nints, int* ints, int* nreals,
                               double* reals, int* unused, int* handle, int* ifail);
void FrustrumForeignEvalCurve(int* ints, double* reals, int* handle, double* t, int* nderiv,
                              double* result, int* ifail);
void FrustrumForeignEvalSurface(int* ints, double* reals, int* handle, double* u, double* v,
                                int* nu, int* nv, int* layout, double* result, int* ifail);
// range[2], flags[1]; 3 for any geometry but the sine curve.
void FrustrumForeignCurveRange(int* ints, double* reals, int* handle, double* range, int* flags,
                               int* ifail);
// range[4] (u low, u high, v low, v high), flags[2]; 3 for any geometry
// but the corrugated surface.
void FrustrumForeignSurfaceRange(int* ints, double* reals, int* handle, double* range, int* flags,
                                 int* ifail);
}

// Handles the key callbacks give.
enum : int {
    kForeignSine = 1, kForeignHelix = 2, kForeignFranke = 3, kForeignIncline = 4,
    kForeignCorrugated = 5,
};

// A drawing client's arrays: facets of 6 integers and 18 floats, grown by
// 500 facets when full (the old arrays are freed with std::free, so the
// client allocates them with std::malloc). The context is laid out as a
// geometry blob header: word 3 the transform flag, words 6 to 17 a 3x4
// matrix of floats. Null arrays leave line graphics refused.
void frustrumGraphicsClient(int** ints, float** floats, const int32_t* context, int capacity);
// Facets collected since the last open segment.
int frustrumGraphicsFacets();
