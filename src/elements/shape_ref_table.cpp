// The by-reference node function table. Sets equal to a by-value set call
// that set's functions with the record's fields in field order; the sets of
// this family alone (the two TRIA9 and two TET16 sets, WEDGE24, HEX32) are
// written here. Formulas shared across sets take one function.

#include "elements/shape_factors.h"
#include "elements/shape_sets.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace f7elements {

namespace {

// How a by-value function gets its arguments from the record.
enum class Pass { Bar, Plane, Solid, Wedge };

template <const ElemShapeFunc* S, int K, Pass P>
float byValue(const ElemNodeCoord* c)
{
    // Unused coordinates are passed as 0. A plane function gets only the first two fields,
    // although a triangle's record also carries the third area coordinate.
    const float* f = c->field;
    if constexpr (P == Pass::Bar)
        return S[K](f[0], 0.0f, 0.0f);
    else if constexpr (P == Pass::Plane)
        return S[K](f[0], f[1], 0.0f);
    else if constexpr (P == Pass::Solid)
        return S[K](f[0], f[1], f[2]);
    else
        return S[K](f[0], f[1], f[3]); // a wedge's zeta is field 4
}

// One array per set, filled at compile time with the address of one byValue instance per node. The
// same set, node and pass always name the same function.
template <const ElemShapeFunc* S, Pass P, size_t N>
constexpr std::array<ElemShapeFuncRef, N> kByValue =
    []<size_t... K>(std::index_sequence<K...>) {
        return std::array<ElemShapeFuncRef, N>{&byValue<S, static_cast<int>(K), P>...};
    }(std::make_index_sequence<N>{});

// Edge i-j's node nearer i, E(i, j) = 9/2 Li Lj (3 Li - 1), and a corner's
// cubic factor C3(Li).
constexpr double edgeThird(double li, double lj)
{
    // At its own node li = 2/3 and lj = 1/3 give 4.5 * 2/9 * 1 = 1; at the other third li = 1/3
    // makes the last factor 0.
    return 4.5 * li * lj * (3.0 * li - 1.0);
}

// The two TRIA9 sets: corners, then two nodes per edge 1-2, 2-3, 3-1.
constexpr int kTriEdges[6][2] = {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 0}, {0, 2}};

template <int Set>
constexpr double tria9Value(int node, const double* l)
{
    // The bubble has no node of its own, so its value is split among the nine nodes and the shares
    // must add up to 1 for the functions to sum to 1. Set 1 gives 9 * 1/9; set 2 gives 3 * (-1/6)
    // + 6 * 1/4 = -0.5 + 1.5.
    const double b3 = 27.0 * l[0] * l[1] * l[2];
    if (node < 3)
        return cubic<3>(l[node]) + (Set == 1 ? b3 / 9.0 : -b3 / 6.0);
    const int* e = kTriEdges[node - 3];
    return edgeThird(l[e[0]], l[e[1]]) + (Set == 1 ? b3 / 9.0 : b3 / 4.0);
}

template <int Set, int Node>
float tria9(const ElemNodeCoord* c)
{
    // The third coordinate is read from the record and not formed as 1 - xi - eta, so the caller
    // must supply all three, summing to 1.
    const double l[3] = {c->field[0], c->field[1], c->field[2]};
    return rounded(tria9Value<Set>(Node, l));
}

// The two TET16 sets: corners; two nodes per edge 1-2, 2-3, 3-1; the nodes
// nearer 1, 2, 3 on the edges to 4; then those nearer 4. Each face bubble
// (the face opposite corner m) is shared among its face's nodes.
constexpr int kTetEdges[12][2] = {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 0}, {0, 2},
                                  {0, 3}, {1, 3}, {2, 3}, {3, 0}, {3, 1}, {3, 2}};

template <int Set, int Node>
float tet16(const ElemNodeCoord* c)
{
    const double l[4] = {c->field[0], c->field[1], c->field[2], c->field[3]};
    // The product of the three coordinates other than m is 0 on every face but the one opposite m,
    // and 1 at that face's centroid.
    auto faceOpposite = [&](int m) {
        double p = 27.0;
        for (int k = 0; k < 4; ++k)
            if (k != m)
                p *= l[k];
        return p;
    };
    double faces = 0.0;
    if constexpr (Node < 4) {
        // A corner lies on the three faces opposite the other corners, so it takes a share of
        // three bubbles. The shares per face are those of the TRIA9 sets and again add up to 1.
        for (int m = 0; m < 4; ++m)
            if (m != Node)
                faces += faceOpposite(m);
        return rounded(cubic<3>(l[Node]) + (Set == 1 ? faces / 9.0 : -faces / 6.0));
    } else {
        const int i = kTetEdges[Node - 4][0], j = kTetEdges[Node - 4][1];
        // An edge node lies on just two faces, those opposite the corners that are not on its
        // edge.
        for (int m = 0; m < 4; ++m)
            if (m != i && m != j)
                faces += faceOpposite(m);
        return rounded(edgeThird(l[i], l[j]) + (Set == 1 ? faces / 9.0 : faces / 4.0));
    }
}

// WEDGE24: the first TRIA9 set swept along zeta with cubic vertical edges.
template <int Node>
float wedge24(const ElemNodeCoord* c)
{
    const double l[3] = {c->field[0], c->field[1], c->field[2]};
    const double z = c->field[3];
    // Nodes 0 to 5 are the corners, 6 to 11 and 18 to 23 the edge nodes of the bottom and top
    // triangles, 12 to 17 the vertical edges' nodes. On a vertical edge the triangle factor is 1
    // and the correction turns the quadratic into the cubic. The corrections and the vertical
    // nodes together also supply the missing middle quadratic, so the sum stays 1.
    if constexpr (Node < 3)
        return rounded(tria9Value<1>(Node, l) * quadratic<0>(z) + l[Node] * (cubic<0>(z) - quadratic<0>(z)));
    else if constexpr (Node < 6)
        return rounded(tria9Value<1>(Node - 3, l) * quadratic<2>(z) +
                       l[Node - 3] * (cubic<3>(z) - quadratic<2>(z)));
    else if constexpr (Node < 12)
        return rounded(tria9Value<1>(Node - 3, l) * quadratic<0>(z));
    else if constexpr (Node < 15)
        return rounded(l[Node - 12] * cubic<1>(z));
    else if constexpr (Node < 18)
        return rounded(l[Node - 15] * cubic<2>(z));
    else
        return rounded(tria9Value<1>(Node - 15, l) * quadratic<2>(z));
}

// HEX32, the cubic serendipity hexahedron; its nodes in thirds of the cube.
constexpr int kHex32Nodes[32][3] = {
    {0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {0, 0, 3}, {3, 0, 3}, {3, 3, 3}, {0, 3, 3},
    {1, 0, 0}, {2, 0, 0}, {3, 1, 0}, {3, 2, 0}, {2, 3, 0}, {1, 3, 0}, {0, 2, 0}, {0, 1, 0},
    {0, 0, 1}, {3, 0, 1}, {3, 3, 1}, {0, 3, 1}, {0, 0, 2}, {3, 0, 2}, {3, 3, 2}, {0, 3, 2},
    {1, 0, 3}, {2, 0, 3}, {3, 1, 3}, {3, 2, 3}, {2, 3, 3}, {1, 3, 3}, {0, 2, 3}, {0, 1, 3}};

template <int Node>
float hex32(const ElemNodeCoord* c)
{
    // The formulas below are written for a cube from -1 to 1, while the record runs from 0 to 1.
    const double p[3] = {2.0 * c->field[0] - 1.0, 2.0 * c->field[1] - 1.0, 2.0 * c->field[2] - 1.0};
    double own[3];
    int along = -1;
    for (int d = 0; d < 3; ++d) {
        const int t = kHex32Nodes[Node][d];
        // Thirds 0, 1, 2, 3 become -1, -1/3, 1/3, 1. A node has at most one coordinate of 1 or 2,
        // which names the edge direction it lies along; a corner has none.
        own[d] = (2.0 * t - 3.0) / 3.0;
        if (t == 1 || t == 2)
            along = d;
    }
    // At its own corner this is 8 / 64 * (27 - 19) = 1. At an edge node the squares sum to 1/9 +
    // 2, and 9 times that less 19 is 0.
    if (along < 0)
        return rounded((1.0 / 64.0) * (1.0 + p[0] * own[0]) * (1.0 + p[1] * own[1]) * (1.0 + p[2] * own[2]) *
                       (9.0 * (p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) - 19.0));
    // At its own node the first three factors give 9/64 * 8/9 * 2 = 1/4, and the two other
    // directions each contribute a factor of 2.
    double v = (9.0 / 64.0) * (1.0 - p[along] * p[along]) * (1.0 + 9.0 * p[along] * own[along]);
    for (int d = 0; d < 3; ++d)
        if (d != along)
            v *= 1.0 + p[d] * own[d];
    return rounded(v);
}

// A function template cannot be a template argument, so each family is wrapped in a class template
// whose member f is the address of node K's function.
template <template <int> class F, size_t N>
constexpr std::array<ElemShapeFuncRef, N> setOf()
{
    return []<size_t... K>(std::index_sequence<K...>) {
        return std::array<ElemShapeFuncRef, N>{F<static_cast<int>(K)>::f...};
    }(std::make_index_sequence<N>{});
}
// The outer parameter fixes the set and leaves At with the node number alone, the form setOf
// expects.
template <int Set>
struct Tria9 {
    template <int K>
    struct At {
        static constexpr ElemShapeFuncRef f = &tria9<Set, K>;
    };
};
template <int Set>
struct Tet16 {
    template <int K>
    struct At {
        static constexpr ElemShapeFuncRef f = &tet16<Set, K>;
    };
};
template <int K>
struct Wedge24 {
    static constexpr ElemShapeFuncRef f = &wedge24<K>;
};
template <int K>
struct Hex32 {
    static constexpr ElemShapeFuncRef f = &hex32<K>;
};

// The last set starts at slot 453 and has four functions, so 457 is one past the final slot used.
// The end marker is not counted.
constexpr size_t kSlots = 457;

struct Builder {
    // Slots no set fills stay null, and one such slot separates each run from the next. The first
    // TRIA9 set ends at slot 42, 43 is null and the second set starts at 44.
    std::array<ElemShapeFuncRef, kSlots> slots{};
    template <size_t N>
    constexpr void put(size_t first, const std::array<ElemShapeFuncRef, N>& set)
    {
        // Overlap is not detected: a later set overwrites an earlier one. A set that grows
        // therefore needs every later start moved, along with kSlots and the list at the end. A
        // write past the last slot fails to compile, as the table is a constant expression.
        for (size_t k = 0; k < N; ++k)
            slots[first + k] = set[k];
    }
};

constexpr std::array<ElemShapeFuncRef, kSlots> buildTable()
{
    using P = Pass;
    // The sets declared without const have entries replaced below by an equal function of another
    // set. That must happen before the put calls, which copy the addresses.
    Builder b;
    const auto bar2 = kByValue<kBar2, P::Bar, 2>;
    const auto bar3 = kByValue<kBar3, P::Bar, 3>;
    const auto bar4 = kByValue<kBar4, P::Bar, 4>;
    auto tria3 = kByValue<kTria3, P::Plane, 3>;
    const auto tria4 = kByValue<kTria4, P::Plane, 4>;
    auto tria6 = kByValue<kTria6, P::Plane, 6>;
    auto tria7 = kByValue<kTria7, P::Plane, 7>;
    auto tria10 = kByValue<kTria10, P::Plane, 10>;
    auto tet4 = kByValue<kTet4, P::Solid, 4>;
    auto tet10 = kByValue<kTet10, P::Solid, 10>;
    const auto hex9 = kByValue<kHex9, P::Solid, 9>;
    auto hex27 = kByValue<kHex27, P::Solid, 27>;
    // One function per formula and fields read.
    tria3[0] = tet4[0] = bar2[1];
    tet4[1] = tria3[1];
    tria6[0] = tet10[0] = bar3[1];
    tet10[1] = tria6[1];
    tet10[4] = tria6[3];
    tria7[6] = tria10[9] = tria4[3];
    hex27[20] = hex9[8];

    // Run 1.
    b.put(0, bar2);
    b.put(2, bar3);
    b.put(5, bar4);
    b.put(9, tria3);
    b.put(12, tria4);
    b.put(16, tria6);
    b.put(22, tria7);
    b.put(29, kByValue<kQuad5, P::Plane, 5>);
    b.put(34, setOf<Tria9<1>::At, 9>());
    // Run 2.
    b.put(44, setOf<Tria9<2>::At, 9>());
    // Run 3.
    b.put(54, tria10);
    b.put(64, kByValue<kTria13, P::Plane, 13>);
    b.put(77, kByValue<kQuad4, P::Plane, 4>);
    // Run 4.
    b.put(82, kByValue<kQuad8, P::Plane, 8>);
    b.put(90, kByValue<kQuad9, P::Plane, 9>);
    // Run 5.
    b.put(100, kByValue<kQuad12, P::Plane, 12>);
    b.put(112, kByValue<kQuad16, P::Plane, 16>);
    b.put(128, tet4);
    b.put(132, tet10);
    b.put(142, setOf<Tet16<1>::At, 16>());
    b.put(158, setOf<Tet16<2>::At, 16>());
    b.put(174, kByValue<kWedge6, P::Wedge, 6>);
    b.put(180, kByValue<kWedge15, P::Wedge, 15>);
    // Run 6.
    b.put(196, kByValue<kWedge18, P::Wedge, 18>);
    b.put(214, setOf<Wedge24, 24>());
    b.put(238, kByValue<kHex8, P::Solid, 8>);
    b.put(246, hex9);
    // Run 7.
    b.put(256, kByValue<kHex20, P::Solid, 20>);
    b.put(276, kByValue<kHex21, P::Solid, 21>);
    // Run 8.
    b.put(298, kByValue<kHex26, P::Solid, 26>);
    b.put(324, hex27);
    // Run 9: the bars again, BAR3 and BAR4 with their nodes along the bar.
    b.put(352, setOf<Hex32, 32>());
    b.put(384, kByValue<kHex64, P::Solid, 64>);
    b.put(448, bar2);
    // The sets list both end nodes first; here the order is by position, so node 3 comes between
    // nodes 1 and 2, and for BAR4 the order is 1, 3, 4, 2.
    b.put(450, std::array<ElemShapeFuncRef, 3>{bar3[0], bar3[2], bar3[1]});
    b.put(453, std::array<ElemShapeFuncRef, 4>{bar4[0], bar4[2], bar4[3], bar4[1]});
    return b.slots;
}

constexpr std::array<ElemShapeFuncRef, kSlots> kTable = buildTable();

} // namespace

} // namespace f7elements

// A plain array cannot be initialised from a std::array, so these macros spell out the entries one
// by one.
#define F7_S1(n) f7elements::kTable[n]
#define F7_S10(n)                                                                                        \
    F7_S1(n), F7_S1(n + 1), F7_S1(n + 2), F7_S1(n + 3), F7_S1(n + 4), F7_S1(n + 5), F7_S1(n + 6),        \
        F7_S1(n + 7), F7_S1(n + 8), F7_S1(n + 9)
#define F7_S100(n)                                                                                       \
    F7_S10(n), F7_S10(n + 10), F7_S10(n + 20), F7_S10(n + 30), F7_S10(n + 40), F7_S10(n + 50),           \
        F7_S10(n + 60), F7_S10(n + 70), F7_S10(n + 80), F7_S10(n + 90)

// The list gives 400 + 50 + 7 = 457 entries from kTable and then the end marker. The marker is
// added here because its reinterpret_cast is not allowed in a constant expression such as kTable.
// Readers must tell three kinds of entry apart: a function, a null between runs and the marker,
// which must not be called.
extern "C" const ElemShapeFuncRef ElemShapeFuncRefTable[ELEM_SHAPE_FUNC_REF_SLOTS] = {
    F7_S100(0),  F7_S100(100), F7_S100(200), F7_S100(300), F7_S10(400), F7_S10(410), F7_S10(420),
    F7_S10(430), F7_S10(440),  F7_S1(450),   F7_S1(451),   F7_S1(452),  F7_S1(453),  F7_S1(454),
    F7_S1(455),  F7_S1(456),   reinterpret_cast<ElemShapeFuncRef>(ELEM_SHAPE_FUNC_REF_END)};
