#pragma once
// Helpers of the shape-function tests: evaluation with the entry of a shape's
// dimension, and random points inside each shape.

#include "feak7/elements.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace f7test {

// Number of natural coordinates of a shape code.
inline int shapeDimension(int32_t shape)
{
    return shape == 2 ? 1 : shape == 3 || shape == 4 ? 2 : 3;
}

// All n values at a point through the evaluation entry of the shape.
inline std::vector<float> evaluateAt(int32_t shape, int32_t n, const ElemShapeFunc* functions,
                                     const std::array<double, 3>& p)
{
    std::vector<float> values(static_cast<size_t>(n));
    const float x = static_cast<float>(p[0]), y = static_cast<float>(p[1]), z = static_cast<float>(p[2]);
    switch (shapeDimension(shape)) {
    case 1:
        ElemShapeFuncsEval1(n, functions, x, values.data());
        break;
    case 2:
        ElemShapeFuncsEval2(n, functions, x, y, values.data());
        break;
    default:
        ElemShapeFuncsEval3(n, functions, x, y, z, values.data());
    }
    return values;
}

// A point inside the element of a shape code (unused coordinates 0).
inline std::array<double, 3> interiorPoint(int32_t shape, std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::array<double, 3> p{unit(random), unit(random), unit(random)};
    const auto foldTriangle = [&p] {
        if (p[0] + p[1] > 1.0) {
            p[0] = 1.0 - p[0];
            p[1] = 1.0 - p[1];
        }
    };
    switch (shape) {
    case 2:
        p[1] = p[2] = 0.0;
        break;
    case 3:
        foldTriangle();
        p[2] = 0.0;
        break;
    case 4:
        p[2] = 0.0;
        break;
    case 5:
        while (p[0] + p[1] + p[2] > 1.0)
            p = {unit(random), unit(random), unit(random)};
        break;
    case 7:
        foldTriangle();
        break;
    default:
        break;
    }
    return p;
}

} // namespace f7test
