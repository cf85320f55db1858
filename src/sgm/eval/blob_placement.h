#pragma once
// The placement matrix of a blob header (words 6 to 17, three rows of
// rotation and translation) and its application to result vectors.
#include <cstdint>

#include "sgm/db/blob_words.h"

struct SgmPlacement {
    double m[3][4];

    explicit SgmPlacement(const int32_t* blob)
    {
        for (int32_t r = 0; r < 3; ++r) {
            for (int32_t c = 0; c < 4; ++c) {
                m[r][c] = sgmWordFloat(blob, 6 + 4 * r + c);
            }
        }
    }

    // v becomes R v, plus the translation for a point.
    void apply(double* v, bool point) const
    {
        const double x = v[0], y = v[1], z = v[2];
        for (int32_t r = 0; r < 3; ++r) {
            v[r] = m[r][0] * x + m[r][1] * y + m[r][2] * z + (point ? m[r][3] : 0);
        }
    }
};
