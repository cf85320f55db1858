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
