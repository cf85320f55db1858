// Node functions of the tetrahedra, wedges and hexahedra, in double precision
// rounded on return. Template arguments name the node: volume- or
// area-coordinate numbers, or the node's position in units of 1/degree.

#include "elements/shape_factors.h"
#include "elements/shape_sets.h"

namespace f7elements {

namespace {

// Tetrahedra: volume coordinate k (1 to 4).
template <int K>
constexpr double volume(double x, double y, double z)
{
    static_assert(K >= 1 && K <= 4);
    if constexpr (K == 1)
        return x;
    else if constexpr (K == 2)
        return y;
    else if constexpr (K == 3)
        return z;
    else
        return 1.0 - x - y - z;
}
template <int K>
float tet4(float x, float y, float z)
{
    return rounded(volume<K>(x, y, z));
}
template <int K>
float tet10Corner(float x, float y, float z)
{
    const double l = volume<K>(x, y, z);
    return rounded(l * (2.0 * l - 1.0));
}
template <int I, int J>
float tet10Edge(float x, float y, float z)
{
    return rounded(4.0 * volume<I>(x, y, z) * volume<J>(x, y, z));
}

// Wedges: area coordinates of the triangle (I, J) times a factor in zeta;
// Z is the node's zeta in units of 1/2.
template <int K, int Z>
float wedge6(float x, float y, float z)
{
    return rounded(area<K>(x, y) * lagrange<1, Z / 2>(z));
}
template <int K, int Z>
float wedge15Corner(float x, float y, float z)
{
    const double l = area<K>(x, y), zd = z;
    if constexpr (Z == 0)
        return rounded(l * (1.0 - zd) * (2.0 * l - 2.0 * zd - 1.0));
    else
        return rounded(l * zd * (2.0 * l + 2.0 * zd - 3.0));
}
template <int I, int J, int Z>
float wedge15Edge(float x, float y, float z)
{
    return rounded(4.0 * area<I>(x, y) * area<J>(x, y) * lagrange<1, Z / 2>(z));
}
template <int K>
float wedge15Middle(float x, float y, float z)
{
    return rounded(area<K>(x, y) * quadratic<1>(z));
}
// The six-node triangle's node K (corners 1 to 3, mid-edges 4 to 6) times
// the quadratic factor of zeta at Z / 2.
template <int K>
constexpr double tria6Node(double x, double y)
{
    if constexpr (K <= 3) {
        const double l = area<K>(x, y);
        return l * (2.0 * l - 1.0);
    } else {
        constexpr int i = K - 3, j = K == 6 ? 1 : K - 2;
        return 4.0 * area<i>(x, y) * area<j>(x, y);
    }
}
template <int K, int Z>
float wedge18(float x, float y, float z)
{
    return rounded(tria6Node<K>(x, y) * quadratic<Z>(z));
}

// Hexahedra; A, B, C are the node's position in units of 1/degree. Sets
// that add a share of the bubble to a set without it name the share as W / D.
// A node function of the formula Base plus W / D of the bubble.
template <double (*Base)(double, double, double), int W, int D>
float hexNode(float x, float y, float z)
{
    if constexpr (W == 0)
        return rounded(Base(x, y, z));
    else
        return rounded(Base(x, y, z) + W * bubble8(x, y, z) / D);
}
template <int A, int B, int C>
constexpr double trilinear(double x, double y, double z)
{
    return lagrange<1, A>(x) * lagrange<1, B>(y) * lagrange<1, C>(z);
}
template <int A, int B, int C, int W>
constexpr ElemShapeFunc hex8 = hexNode<trilinear<A, B, C>, W, 8>;
template <int A, int B, int C>
constexpr double serendipityCorner(double x, double y, double z)
{
    const double a = lagrange<1, A>(x), b = lagrange<1, B>(y), c = lagrange<1, C>(z);
    return a * b * c * (2.0 * a + 2.0 * b + 2.0 * c - 5.0);
}
// Positions in units of 1/2: the coordinate at 1/2 gets Qm, the others their
// linear factors.
template <int P>
constexpr double edgeFactor(double t)
{
    if constexpr (P == 1)
        return quadratic<1>(t);
    else
        return lagrange<1, P / 2>(t);
}
template <int A, int B, int C>
constexpr double serendipityEdge(double x, double y, double z)
{
    return edgeFactor<A>(x) * edgeFactor<B>(y) * edgeFactor<C>(z);
}
template <int A, int B, int C, int W>
constexpr ElemShapeFunc hex20Corner = hexNode<serendipityCorner<A, B, C>, W, 4>;
template <int A, int B, int C, int W>
constexpr ElemShapeFunc hex20Edge = hexNode<serendipityEdge<A, B, C>, W, 4>;
float hexBubble(float x, float y, float z)
{
    return rounded(bubble8(x, y, z));
}
template <int A, int B, int C>
constexpr double triquadratic(double x, double y, double z)
{
    return quadratic<A>(x) * quadratic<B>(y) * quadratic<C>(z);
}
template <int A, int B, int C, int W>
constexpr ElemShapeFunc hex27 = hexNode<triquadratic<A, B, C>, W, 4>;
template <int A, int B, int C>
float hex64(float x, float y, float z)
{
    return rounded(cubic<A>(x) * cubic<B>(y) * cubic<C>(z));
}

} // namespace

const ElemShapeFunc kTet4[4] = {shapeXi, shapeEta, tet4<3>, tet4<4>};
const ElemShapeFunc kTet10[10] = {shapeXiQuadratic, shapeEtaQuadratic, tet10Corner<3>,   tet10Corner<4>,
                                  shapeXiEta4,      tet10Edge<2, 3>,   tet10Edge<1, 3>,  tet10Edge<1, 4>,
                                  tet10Edge<2, 4>,  tet10Edge<3, 4>};

const ElemShapeFunc kWedge6[6] = {wedge6<1, 0>, wedge6<2, 0>, wedge6<3, 0>, wedge6<1, 2>, wedge6<2, 2>, wedge6<3, 2>};
const ElemShapeFunc kWedge15[15] = {
    wedge15Corner<1, 0>,  wedge15Corner<2, 0>,  wedge15Corner<3, 0>,  wedge15Corner<1, 2>,  wedge15Corner<2, 2>,
    wedge15Corner<3, 2>,  wedge15Edge<1, 2, 0>, wedge15Edge<2, 3, 0>, wedge15Edge<3, 1, 0>, wedge15Middle<1>,
    wedge15Middle<2>,     wedge15Middle<3>,     wedge15Edge<1, 2, 2>, wedge15Edge<2, 3, 2>, wedge15Edge<3, 1, 2>};
const ElemShapeFunc kWedge18[18] = {
    wedge18<1, 0>, wedge18<2, 0>, wedge18<3, 0>, wedge18<1, 2>, wedge18<2, 2>, wedge18<3, 2>,
    wedge18<4, 0>, wedge18<5, 0>, wedge18<6, 0>, wedge18<1, 1>, wedge18<2, 1>, wedge18<3, 1>,
    wedge18<4, 2>, wedge18<5, 2>, wedge18<6, 2>, wedge18<4, 1>, wedge18<5, 1>, wedge18<6, 1>};

const ElemShapeFunc kHex8[8] = {
    hex8<0, 0, 0, 0>, hex8<1, 0, 0, 0>, hex8<1, 1, 0, 0>, hex8<0, 1, 0, 0>,
    hex8<0, 0, 1, 0>, hex8<1, 0, 1, 0>, hex8<1, 1, 1, 0>, hex8<0, 1, 1, 0>};
// The bubble node takes its share from the nodes of the set without it.
const ElemShapeFunc kHex9[9] = {
    hex8<0, 0, 0, -1>, hex8<1, 0, 0, -1>, hex8<1, 1, 0, -1>, hex8<0, 1, 0, -1>,
    hex8<0, 0, 1, -1>, hex8<1, 0, 1, -1>, hex8<1, 1, 1, -1>, hex8<0, 1, 1, -1>,
    hexBubble};
const ElemShapeFunc kHex20[20] = {
    hex20Corner<0, 0, 0, 0>, hex20Corner<1, 0, 0, 0>, hex20Corner<1, 1, 0, 0>, hex20Corner<0, 1, 0, 0>,
    hex20Corner<0, 0, 1, 0>, hex20Corner<1, 0, 1, 0>, hex20Corner<1, 1, 1, 0>, hex20Corner<0, 1, 1, 0>,
    hex20Edge<1, 0, 0, 0>, hex20Edge<2, 1, 0, 0>, hex20Edge<1, 2, 0, 0>, hex20Edge<0, 1, 0, 0>,
    hex20Edge<0, 0, 1, 0>, hex20Edge<2, 0, 1, 0>, hex20Edge<2, 2, 1, 0>, hex20Edge<0, 2, 1, 0>,
    hex20Edge<1, 0, 2, 0>, hex20Edge<2, 1, 2, 0>, hex20Edge<1, 2, 2, 0>, hex20Edge<0, 1, 2, 0>};
const ElemShapeFunc kHex21[21] = {
    hex20Corner<0, 0, 0, 1>, hex20Corner<1, 0, 0, 1>, hex20Corner<1, 1, 0, 1>, hex20Corner<0, 1, 0, 1>,
    hex20Corner<0, 0, 1, 1>, hex20Corner<1, 0, 1, 1>, hex20Corner<1, 1, 1, 1>, hex20Corner<0, 1, 1, 1>,
    hex20Edge<1, 0, 0, -1>, hex20Edge<2, 1, 0, -1>, hex20Edge<1, 2, 0, -1>, hex20Edge<0, 1, 0, -1>,
    hex20Edge<0, 0, 1, -1>, hex20Edge<2, 0, 1, -1>, hex20Edge<2, 2, 1, -1>, hex20Edge<0, 2, 1, -1>,
    hex20Edge<1, 0, 2, -1>, hex20Edge<2, 1, 2, -1>, hex20Edge<1, 2, 2, -1>, hex20Edge<0, 1, 2, -1>,
    hexBubble};
const ElemShapeFunc kHex27[27] = {
    hex27<0, 0, 0, 0>, hex27<2, 0, 0, 0>, hex27<2, 2, 0, 0>, hex27<0, 2, 0, 0>,
    hex27<0, 0, 2, 0>, hex27<2, 0, 2, 0>, hex27<2, 2, 2, 0>, hex27<0, 2, 2, 0>,
    hex27<1, 0, 0, 0>, hex27<2, 1, 0, 0>, hex27<1, 2, 0, 0>, hex27<0, 1, 0, 0>,
    hex27<0, 0, 1, 0>, hex27<2, 0, 1, 0>, hex27<2, 2, 1, 0>, hex27<0, 2, 1, 0>,
    hex27<1, 0, 2, 0>, hex27<2, 1, 2, 0>, hex27<1, 2, 2, 0>, hex27<0, 1, 2, 0>,
    hexBubble,
    hex27<1, 1, 0, 0>, hex27<1, 1, 2, 0>, hex27<0, 1, 1, 0>, hex27<2, 1, 1, 0>, hex27<1, 0, 1, 0>, hex27<1, 2, 1, 0>};
// No centre node: its share goes to corners, mid-edges and face centres.
const ElemShapeFunc kHex26[26] = {
    hex27<0, 0, 0, -1>, hex27<2, 0, 0, -1>, hex27<2, 2, 0, -1>, hex27<0, 2, 0, -1>,
    hex27<0, 0, 2, -1>, hex27<2, 0, 2, -1>, hex27<2, 2, 2, -1>, hex27<0, 2, 2, -1>,
    hex27<1, 0, 0, 1>, hex27<2, 1, 0, 1>, hex27<1, 2, 0, 1>, hex27<0, 1, 0, 1>,
    hex27<0, 0, 1, 1>, hex27<2, 0, 1, 1>, hex27<2, 2, 1, 1>, hex27<0, 2, 1, 1>,
    hex27<1, 0, 2, 1>, hex27<2, 1, 2, 1>, hex27<1, 2, 2, 1>, hex27<0, 1, 2, 1>,
    hex27<1, 1, 0, 2>, hex27<1, 1, 2, 2>, hex27<0, 1, 1, 2>, hex27<2, 1, 1, 2>,
    hex27<1, 0, 1, 2>, hex27<1, 2, 1, 2>};

// Corners, the edges of the face zeta = 0 in a walk from corner 1, the
// edges parallel to zeta at 1/3 and 2/3, the edges of the face zeta = 1, the
// interior of the face zeta = 0, the layers zeta = 1/3 and 2/3 (side-face
// points in the walk, then interior points), the interior of the face
// zeta = 1.
const ElemShapeFunc kHex64[64] = {
    hex64<0, 0, 0>, hex64<3, 0, 0>, hex64<3, 3, 0>, hex64<0, 3, 0>, hex64<0, 0, 3>, hex64<3, 0, 3>, hex64<3, 3, 3>,
    hex64<0, 3, 3>,
    hex64<1, 0, 0>, hex64<2, 0, 0>, hex64<3, 1, 0>, hex64<3, 2, 0>, hex64<2, 3, 0>, hex64<1, 3, 0>, hex64<0, 2, 0>,
    hex64<0, 1, 0>,
    hex64<0, 0, 1>, hex64<3, 0, 1>, hex64<3, 3, 1>, hex64<0, 3, 1>, hex64<0, 0, 2>, hex64<3, 0, 2>, hex64<3, 3, 2>,
    hex64<0, 3, 2>,
    hex64<1, 0, 3>, hex64<2, 0, 3>, hex64<3, 1, 3>, hex64<3, 2, 3>, hex64<2, 3, 3>, hex64<1, 3, 3>, hex64<0, 2, 3>,
    hex64<0, 1, 3>,
    hex64<1, 1, 0>, hex64<2, 1, 0>, hex64<2, 2, 0>, hex64<1, 2, 0>,
    hex64<1, 0, 1>, hex64<2, 0, 1>, hex64<3, 1, 1>, hex64<3, 2, 1>, hex64<2, 3, 1>, hex64<1, 3, 1>, hex64<0, 2, 1>,
    hex64<0, 1, 1>, hex64<1, 1, 1>, hex64<2, 1, 1>, hex64<2, 2, 1>, hex64<1, 2, 1>,
    hex64<1, 0, 2>, hex64<2, 0, 2>, hex64<3, 1, 2>, hex64<3, 2, 2>, hex64<2, 3, 2>, hex64<1, 3, 2>, hex64<0, 2, 2>,
    hex64<0, 1, 2>, hex64<1, 1, 2>, hex64<2, 1, 2>, hex64<2, 2, 2>, hex64<1, 2, 2>,
    hex64<1, 1, 3>, hex64<2, 1, 3>, hex64<2, 2, 3>, hex64<1, 2, 3>};

} // namespace f7elements
