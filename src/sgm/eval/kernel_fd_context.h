#pragma once
// The finite-difference context of the kernel surface point evaluator: the
// difference's direction, step, point and the face's parameter box.
#include <cstdint>

struct SgmPkFdContext {
    char direction;       // 'U' along u, anything else along v
    double step;          // the difference step h
    double u, v;          // the point of the current difference
    double uBox[2];       // lowest and highest u of the face
    double vBox[2];
    double uMiddle, vMiddle;
    int32_t order;        // highest derivative of one difference, 1 to 3
    int32_t kernelResult; // the code of the last kernel call
    int32_t surface;      // the kernel tag evaluated
};

// Sets direction 'a', step 1e-4, unit boxes and order 0; nothing else.
SgmPkFdContext* SgmPkFdContextInit(SgmPkFdContext* context);

extern "C" {
// Evaluates a kernel surface (or a face's surface) at (u, v) clamped into the
// first face's box, derivatives by differences of kernel points. N = Pu x Pv.
// 0, a kernel code, or 2 when the normal stays degenerate.
int32_t SgmPkSurfEvalFd(SgmPkFdContext* context, int32_t tag, double u, double v, int32_t level, double* result);
// One difference at the context's point along its direction, up to its
// order: first, second and third derivative, 3 doubles each. 0 or the first
// failing kernel code.
int32_t SgmPkSurfFdOneSided(SgmPkFdContext* context, double* differences);
int32_t SgmPkSurfFdCentral(SgmPkFdContext* context, double* differences);
}
