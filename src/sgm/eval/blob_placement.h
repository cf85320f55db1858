#pragma once
// The placement matrix of a blob header (words 6 to 17, three rows of
// rotation and translation) and its application to result vectors and to
// normals. Written out by hand: it runs on every placed evaluation.
#include <cstdint>

#include "sgm/utilities/blob_words.h"

struct SgmPlacement {
    double m[12];

    // matrix: the header's word 6.
    explicit SgmPlacement(const int32_t* matrix)
    {
        for (int32_t k = 0; k < 12; ++k) {
            m[k] = BlobReal(matrix, k);
        }
    }

    // v becomes R v.
    void apply(double* v) const
    {
        const double x = v[0], y = v[1], z = v[2];
        v[0] = m[0] * x + m[1] * y + m[2] * z;
        v[1] = m[4] * x + m[5] * y + m[6] * z;
        v[2] = m[8] * x + m[9] * y + m[10] * z;
    }

    // p becomes R p plus the translation.
    void applyPoint(double* p) const
    {
        apply(p);
        p[0] += m[3];
        p[1] += m[7];
        p[2] += m[11];
    }

    // n becomes C n, C the cofactor matrix of the 3 x 3 part (rows r2 x r3,
    // r3 x r1, r1 x r2), so that (R a) x (R b) = C (a x b).
    void applyCofactor(double* n) const
    {
        const double* a = m;
        const double* b = m + 4;
        const double* c = m + 8;
        const double x = n[0], y = n[1], z = n[2];
        n[0] = (b[1] * c[2] - b[2] * c[1]) * x + (b[2] * c[0] - b[0] * c[2]) * y + (b[0] * c[1] - b[1] * c[0]) * z;
        n[1] = (c[1] * a[2] - c[2] * a[1]) * x + (c[2] * a[0] - c[0] * a[2]) * y + (c[0] * a[1] - c[1] * a[0]) * z;
        n[2] = (a[1] * b[2] - a[2] * b[1]) * x + (a[2] * b[0] - a[0] * b[2]) * y + (a[0] * b[1] - a[1] * b[0]) * z;
    }
};
