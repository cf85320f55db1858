// Selection of a topology's node functions by shape code and node count or
// by topology name, and their evaluation at one point.

#include "elements/shape_sets.h"
#include "utilities/output/message_display.h"

#include <cstring>

using namespace f7elements;

namespace {

// One supported pair of shape code and node count: its node functions, or
// for a topology that is known but has none, the message its refusal posts.
// The named rows, in table order, are also the name lookup's table.
struct Topology {
    int32_t shape;
    int32_t nodes;
    const char* name; // null: reached by shape and node count only
    const ElemShapeFunc* functions;
    int32_t refusal;
};

constexpr Topology kTopologies[] = {
    {2, 2, "BAR2", kBar2, 0},
    {2, 3, "BAR3", kBar3, 0},
    {2, 4, "BAR4", kBar4, 0},
    {3, 3, "TRIA3", kTria3, 0},
    {3, 4, "TRIA4", kTria4, 0},
    {3, 6, "TRIA6", kTria6, 0},
    {3, 7, "TRIA7", kTria7, 0},
    {3, 9, "TRIA9", kTria9, 0},
    {3, 10, nullptr, kTria10, 0},
    {3, 13, "TRIA13", kTria13, 0},
    {4, 4, "QUAD4", kQuad4, 0},
    {4, 5, "QUAD5", kQuad5, 0},
    {4, 8, "QUAD8", kQuad8, 0},
    {4, 9, "QUAD9", kQuad9, 0},
    {4, 12, "QUAD12", kQuad12, 0},
    {4, 16, "QUAD16", kQuad16, 0},
    {5, 4, "TET4", kTet4, 0},
    {5, 5, "TET5", nullptr, 4001062},
    {5, 10, "TET10", kTet10, 0},
    {5, 11, "TET11", nullptr, 4001063},
    {5, 14, "TET14", nullptr, 4001064},
    {5, 15, "TET15", nullptr, 4001065},
    {5, 16, "TET16", nullptr, 4001066},
    {5, 40, "TET40", nullptr, 4001067},
    {7, 6, "WEDGE6", kWedge6, 0},
    {7, 7, "WEDGE7", nullptr, 4001076},
    {7, 15, "WEDGE15", kWedge15, 0},
    {7, 16, "WEDGE16", nullptr, 4001068},
    {7, 18, nullptr, kWedge18, 0},
    {7, 20, "WEDGE20", nullptr, 4001069},
    {7, 21, "WEDGE21", nullptr, 4001070},
    {7, 24, "WEDGE24", nullptr, 4001071},
    {7, 52, "WEDGE52", nullptr, 4001073},
    {8, 8, "HEX8", kHex8, 0},
    {8, 9, "HEX9", kHex9, 0},
    {8, 20, "HEX20", kHex20, 0},
    {8, 21, "HEX21", kHex21, 0},
    {8, 26, "HEX26", kHex26, 0},
    {8, 27, "HEX27", kHex27, 0},
    {8, 32, "HEX32", nullptr, 4001077},
    {8, 64, "HEX64", kHex64, 0},
};

// The longest topology name; a longer text names nothing.
constexpr size_t kNameMax = 7;

constexpr int32_t kRefusalSeverity = 2;

} // namespace

extern "C" {

int32_t ElemShapeFuncsByShape(int32_t shape, int32_t nodeCount, ElemShapeFunc* functions)
{
    for (const Topology& t : kTopologies) {
        if (t.shape != shape || t.nodes != nodeCount)
            continue;
        if (t.functions) {
            std::memcpy(functions, t.functions, sizeof(ElemShapeFunc) * static_cast<size_t>(t.nodes));
            return 0;
        }
        for (int32_t i = 0; i < t.nodes; ++i)
            functions[i] = nullptr;
        msgshapefunctionerror(kRefusalSeverity, t.refusal);
        return 1;
    }
    return 1;
}

int32_t ElemShapeFuncsByName(const char* name, int32_t* nodeCount, ElemShapeFunc* functions)
{
    if (name) {
        for (const Topology& t : kTopologies) {
            if (t.name && std::strcmp(t.name, name) == 0) {
                *nodeCount = t.nodes;
                return ElemShapeFuncsByShape(t.shape, t.nodes, functions);
            }
        }
    }
    *nodeCount = 0;
    return 1;
}

int32_t ElemShapeFuncsLookup(const char* name, int32_t* nodeCount, ElemShapeFunc* functions)
{
    return ElemShapeFuncsByName(name, nodeCount, functions);
}

int32_t ELEM_SHAPE_FUNCS_LOOKUP(const char* name, int32_t* nodeCount, ElemShapeFunc* functions, int32_t nameLength)
{
    const char* padded = name ? name : "";
    size_t length = strnlen(padded, nameLength > 0 ? static_cast<size_t>(nameLength) : 0);
    while (length > 0 && padded[length - 1] == ' ')
        --length;
    // Trimmed over the whole padded text first, so that a long text is never
    // cut down to a name.
    char text[kNameMax + 2] = {};
    std::memcpy(text, padded, length < kNameMax + 1 ? length : kNameMax + 1);
    return ElemShapeFuncsLookup(text, nodeCount, functions);
}

void ElemShapeFuncsEval1(int32_t n, const ElemShapeFunc* functions, float xi, float* values)
{
    for (int32_t i = 0; i < n; ++i)
        values[i] = functions[i](xi, 0.0f, 0.0f);
}

void ElemShapeFuncsEval2(int32_t n, const ElemShapeFunc* functions, float xi, float eta, float* values)
{
    for (int32_t i = 0; i < n; ++i)
        values[i] = functions[i](xi, eta, 0.0f);
}

void ElemShapeFuncsEval3(int32_t n, const ElemShapeFunc* functions, float xi, float eta, float zeta, float* values)
{
    for (int32_t i = 0; i < n; ++i)
        values[i] = functions[i](xi, eta, zeta);
}

} // extern "C"
