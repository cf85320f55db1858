#pragma once
// The building blocks of the node functions, in double precision: the
// one-dimensional Lagrange factors on [0, 1] and the bubbles. Lagrange<D, K>
// is the factor of degree D that is 1 at the node K / D and 0 at the other
// nodes j / D.

namespace f7elements {

// Node functions take and give single precision.
constexpr float rounded(double v)
{
    return static_cast<float>(v);
}

template <int D, int K>
constexpr double lagrange(double t)
{
    static_assert(D >= 1 && D <= 3 && K >= 0 && K <= D);
    if constexpr (D == 1)
        return K == 0 ? 1.0 - t : t;
    else if constexpr (D == 2) {
        if constexpr (K == 0)
            return (1.0 - t) * (1.0 - 2.0 * t);
        else if constexpr (K == 1)
            return 4.0 * t * (1.0 - t);
        else
            return t * (2.0 * t - 1.0);
    } else {
        if constexpr (K == 0)
            return 0.5 * (1.0 - t) * (1.0 - 3.0 * t) * (2.0 - 3.0 * t);
        else if constexpr (K == 1)
            return 4.5 * t * (1.0 - t) * (2.0 - 3.0 * t);
        else if constexpr (K == 2)
            return 4.5 * t * (1.0 - t) * (3.0 * t - 1.0);
        else
            return 0.5 * t * (3.0 * t - 1.0) * (3.0 * t - 2.0);
    }
}

// Quadratic factors at 0, 1/2, 1 and cubic factors at 0, 1/3, 2/3, 1.
template <int K>
constexpr double quadratic(double t)
{
    return lagrange<2, K>(t);
}
template <int K>
constexpr double cubic(double t)
{
    return lagrange<3, K>(t);
}

// 27 L1 L2 L3: 1 at the triangle's centroid, 0 on its edges.
constexpr double bubble3(double xi, double eta)
{
    return 27.0 * xi * eta * (1.0 - xi - eta);
}
// 16 xi eta (1 - xi)(1 - eta): 1 at the square's centre, 0 on its edges.
constexpr double bubble4(double xi, double eta)
{
    return 16.0 * xi * eta * (1.0 - xi) * (1.0 - eta);
}
// 64 xi eta zeta (1 - xi)(1 - eta)(1 - zeta): 1 at the cube's centre, 0 on
// its faces.
constexpr double bubble8(double xi, double eta, double zeta)
{
    return bubble4(xi, eta) * 4.0 * zeta * (1.0 - zeta);
}

// Area coordinate k (1 to 3) of a triangle point.
template <int K>
constexpr double area(double xi, double eta)
{
    static_assert(K >= 1 && K <= 3);
    if constexpr (K == 1)
        return xi;
    else if constexpr (K == 2)
        return eta;
    else
        return 1.0 - xi - eta;
}

} // namespace f7elements
