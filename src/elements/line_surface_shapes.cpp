// Node functions of the bars, triangles and quadrilaterals. Each takes single
// precision, works in double and rounds on return; the template arguments
// name the node: area-coordinate numbers for triangles, the node's position in
// units of 1/degree for the Lagrange factors.

#include "elements/shape_factors.h"
#include "elements/shape_sets.h"
#include "utilities/util/vector_math.h"

namespace f7elements {

namespace {

// Bars.
float bar2First(float x, float, float)
{
    return rounded(1.0 - x);
}
template <int K>
float bar3(float x, float, float)
{
    return rounded(quadratic<K>(x));
}
template <int K>
float bar4(float x, float, float)
{
    return rounded(cubic<K>(x));
}

// Triangles with corners, mid-edge nodes and a centroid.
template <int K>
float tria3(float x, float y, float)
{
    return rounded(area<K>(x, y));
}
template <int K>
float tria4Corner(float x, float y, float)
{
    return rounded(area<K>(x, y) - bubble3(x, y) / 3.0);
}
template <int K>
constexpr double quadraticCorner(double x, double y)
{
    const double l = area<K>(x, y);
    return l * (2.0 * l - 1.0);
}
template <int I, int J>
constexpr double quadraticEdge(double x, double y)
{
    return 4.0 * area<I>(x, y) * area<J>(x, y);
}
template <int K>
float tria6Corner(float x, float y, float)
{
    return rounded(quadraticCorner<K>(x, y));
}
template <int I, int J>
float tria6Edge(float x, float y, float)
{
    return rounded(quadraticEdge<I, J>(x, y));
}
template <int K>
float tria7Corner(float x, float y, float)
{
    return rounded(quadraticCorner<K>(x, y) + bubble3(x, y) / 9.0);
}
template <int I, int J>
float tria7Edge(float x, float y, float)
{
    return rounded(quadraticEdge<I, J>(x, y) - 4.0 * bubble3(x, y) / 9.0);
}

// Complete cubic triangle: corners and the node of edge I-J nearer corner I.
template <int K>
float cubicCorner(float x, float y, float)
{
    return rounded(cubic<3>(area<K>(x, y)));
}
template <int I, int J>
float tria10Edge(float x, float y, float)
{
    const double li = area<I>(x, y);
    return rounded(4.5 * li * area<J>(x, y) * (3.0 * li - 1.0));
}

// Nine-node triangle. Corners 1 and 2 are exactly 1 close to their node,
// where the cubic would round below it.
float tria9First(float x, float, float)
{
    return 1.0 - double(x) < 0.001 ? 1.0f : rounded(cubic<3>(x));
}
float tria9Second(float, float y, float)
{
    return 1.0 - double(y) < 0.001 ? 1.0f : rounded(cubic<3>(y));
}
// An edge cubic carried in from the opposite corner: s is 1 on the edge and
// 0 at that corner, c the position along the edge. Nothing is divided by a
// vanishing s.
template <int K>
double edgeCubic(double s, double along)
{
    return s < 0.001 ? 0.0 : s * cubic<K>(along / s);
}
template <int K>
float tria9Edge12(float x, float y, float)
{
    return rounded(edgeCubic<K>(double(x) + y, x));
}
template <int K>
float tria9Edge23(float x, float y, float)
{
    return rounded(edgeCubic<K>(1.0 - x, y));
}
template <int K>
float tria9Edge31(float x, float y, float)
{
    return rounded(edgeCubic<K>(1.0 - y, x));
}

// Thirteen-node triangle: the bicubic square in collapsed coordinates (u, v),
// its edge u = 0 shrunk into corner 1.
template <int A, int B>
float tria13(float x, float y, float)
{
    float u, v;
    MATH_COMPLEMENT_RATIO(&x, &y, &u, &v);
    if constexpr (A == 0)
        return rounded(cubic<0>(u));
    else
        return rounded(cubic<A>(u) * cubic<B>(v));
}

// Quadrilaterals; A and B are the node's position in units of 1/degree.
template <int A, int B>
constexpr double bilinear(double x, double y)
{
    return lagrange<1, A>(x) * lagrange<1, B>(y);
}
template <int A, int B>
float quad4(float x, float y, float)
{
    return rounded(bilinear<A, B>(x, y));
}
template <int A, int B>
float quad5Corner(float x, float y, float)
{
    return rounded(bilinear<A, B>(x, y) - bubble4(x, y) / 4.0);
}
template <int A, int B>
float quad8Corner(float x, float y, float)
{
    const double a = lagrange<1, A>(x), b = lagrange<1, B>(y);
    return rounded(a * b * (2.0 * a + 2.0 * b - 3.0));
}
// A side node: the higher-degree factor along its side, linear across it.
template <int D, int A, int B>
float sideNode(float x, float y, float)
{
    if constexpr (A != 0 && A != D)
        return rounded(lagrange<D, A>(x) * lagrange<1, B / D>(y));
    else
        return rounded(lagrange<1, A / D>(x) * lagrange<D, B>(y));
}
template <int A, int B>
float quad9(float x, float y, float)
{
    return rounded(quadratic<A>(x) * quadratic<B>(y));
}
template <int A, int B>
float quad12Corner(float x, float y, float)
{
    const double a = lagrange<1, A>(x), b = lagrange<1, B>(y);
    const double xd = x, yd = y;
    return rounded(a * b * (4.5 * (xd * xd + yd * yd) - 4.5 * (xd + yd) + 1.0));
}
template <int A, int B>
float quad16(float x, float y, float)
{
    return rounded(cubic<A>(x) * cubic<B>(y));
}

} // namespace

float shapeXi(float x, float, float)
{
    return x;
}
float shapeEta(float, float y, float)
{
    return y;
}
float shapeXiQuadratic(float x, float, float)
{
    return rounded(quadratic<2>(x));
}
float shapeEtaQuadratic(float, float y, float)
{
    return rounded(quadratic<2>(y));
}
float shapeXiEta4(float x, float y, float)
{
    return rounded(4.0 * x * double(y));
}
float shapeBubble3(float x, float y, float)
{
    return rounded(bubble3(x, y));
}
float shapeBubble4(float x, float y, float)
{
    return rounded(bubble4(x, y));
}

const ElemShapeFunc kBar2[2] = {bar2First, shapeXi};
const ElemShapeFunc kBar3[3] = {bar3<0>, shapeXiQuadratic, bar3<1>};
const ElemShapeFunc kBar4[4] = {bar4<0>, bar4<3>, bar4<1>, bar4<2>};

const ElemShapeFunc kTria3[3] = {shapeXi, shapeEta, tria3<3>};
const ElemShapeFunc kTria4[4] = {tria4Corner<1>, tria4Corner<2>, tria4Corner<3>, shapeBubble3};
const ElemShapeFunc kTria6[6] = {shapeXiQuadratic, shapeEtaQuadratic, tria6Corner<3>,
                                 shapeXiEta4,      tria6Edge<2, 3>,   tria6Edge<3, 1>};
const ElemShapeFunc kTria7[7] = {tria7Corner<1>,     tria7Corner<2>,     tria7Corner<3>,    tria7Edge<1, 2>,
                                 tria7Edge<2, 3>,    tria7Edge<3, 1>,    shapeBubble3};
const ElemShapeFunc kTria9[9] = {tria9First,     tria9Second,    cubicCorner<3>, tria9Edge12<2>, tria9Edge12<1>,
                                 tria9Edge23<2>, tria9Edge23<1>, tria9Edge31<1>, tria9Edge31<2>};
const ElemShapeFunc kTria10[10] = {cubicCorner<1>,    tria10Edge<1, 2>, tria10Edge<2, 1>, cubicCorner<2>,
                                   tria10Edge<2, 3>,  tria10Edge<3, 2>, cubicCorner<3>,   tria10Edge<3, 1>,
                                   tria10Edge<1, 3>,  shapeBubble3};
const ElemShapeFunc kTria13[13] = {tria13<0, 0>, tria13<3, 0>, tria13<3, 3>, tria13<1, 0>, tria13<2, 0>,
                                   tria13<3, 1>, tria13<3, 2>, tria13<2, 3>, tria13<1, 3>, tria13<1, 1>,
                                   tria13<2, 1>, tria13<2, 2>, tria13<1, 2>};

const ElemShapeFunc kQuad4[4] = {quad4<0, 0>, quad4<1, 0>, quad4<1, 1>, quad4<0, 1>};
const ElemShapeFunc kQuad5[5] = {quad5Corner<0, 0>, quad5Corner<1, 0>, quad5Corner<1, 1>, quad5Corner<0, 1>,
                                 shapeBubble4};
const ElemShapeFunc kQuad8[8] = {quad8Corner<0, 0>, quad8Corner<1, 0>, quad8Corner<1, 1>, quad8Corner<0, 1>,
                                 sideNode<2, 1, 0>, sideNode<2, 2, 1>, sideNode<2, 1, 2>, sideNode<2, 0, 1>};
const ElemShapeFunc kQuad9[9] = {quad9<0, 0>, quad9<2, 0>, quad9<2, 2>, quad9<0, 2>, quad9<1, 0>,
                                 quad9<2, 1>, quad9<1, 2>, quad9<0, 1>, shapeBubble4};
const ElemShapeFunc kQuad12[12] = {quad12Corner<0, 0>, quad12Corner<1, 0>, quad12Corner<1, 1>, quad12Corner<0, 1>,
                                   sideNode<3, 1, 0>,  sideNode<3, 2, 0>,  sideNode<3, 3, 1>,  sideNode<3, 3, 2>,
                                   sideNode<3, 2, 3>,  sideNode<3, 1, 3>,  sideNode<3, 0, 2>,  sideNode<3, 0, 1>};
const ElemShapeFunc kQuad16[16] = {quad16<0, 0>, quad16<3, 0>, quad16<3, 3>, quad16<0, 3>,
                                   quad16<1, 0>, quad16<2, 0>, quad16<3, 1>, quad16<3, 2>,
                                   quad16<2, 3>, quad16<1, 3>, quad16<0, 2>, quad16<0, 1>,
                                   quad16<1, 1>, quad16<2, 1>, quad16<2, 2>, quad16<1, 2>};

} // namespace f7elements
