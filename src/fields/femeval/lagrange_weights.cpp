/*
 * Computes the interpolation weights of an element's nodes at a natural point. The topology gives
 * a lattice of p points in each of d directions and each node's place in it; the shape functions
 * of the full element, looked up by a name such as HEX27, give one weight per lattice point.
 * Weights of lattice points without a node are folded onto others, first through blending and then
 * for collapsed corners, before the copy into node order.
 */
#include "fields/femeval/lagrange_weights.h"

#include <cstdio>
#include <cstring>

#include "db/fem/elem_topo_cache.h"
#include "feak7/elements.h"
#include "femeval/topo_grid.h"
#include "utilities/strings/text_utils.h"

extern "C" {

void FldFormatIntField(char* textOut, const int32_t* length, const int32_t* value, int32_t* failOut)
{
    const int32_t width = *length;
    char buffer[32];
    const int written = std::snprintf(buffer, sizeof buffer, "%d", *value);
    std::memset(textOut, ' ', width > 0 ? width : 0);
    // The field is blanked before this test, so a value that does not fit leaves blanks.
    if (written <= 0 || written > width) {
        *failOut = 1;
        return;
    }
    std::memcpy(textOut, buffer, written);
    STR_LEFT_JUSTIFY(textOut, length);
    *failOut = 0;
}

int32_t FLD_LAGRANGE_WEIGHTS(const int32_t* nodeCount, const int32_t* shape, const int32_t* nodeIds,
                             const float* natural, float* weightsOut)
{
    int32_t topology = 0;
    if (const int32_t st = DbElemTopoFromShape(*shape, *nodeCount, &topology); st != 0) return st;
    int32_t d = 0, p = 0, m = 0, position[kLbcGridPoints];
    if (const int32_t st = LBC_TOPO_GRID(&topology, &d, &p, &m, position); st != 0) return st;
    if (p == 1) return kFldSinglePoint;
    if (d == 0) {
        weightsOut[0] = 1.0f;
        return 0;
    }
    int32_t n = 1;
    for (int32_t a = 0; a < d; ++a) n *= p;
    int32_t present[kLbcGridPoints] = {};
    // A node id of 0 counts as absent, which sends that point's weight through the folding below.
    for (int32_t i = 0; i < m && i < *nodeCount; ++i)
        if (nodeIds[i] != 0) present[position[i] - 1] = nodeIds[i];

    char name[8 + kFldIntFieldWidth] = {};
    const char* prefix = *shape == 2 ? "BAR" : *shape <= 4 ? "QUAD" : "HEX";
    const size_t used = std::strlen(prefix);
    std::memcpy(name, prefix, used);
    int32_t fail = 0;
    const int32_t width = kFldIntFieldWidth;
    FldFormatIntField(name + used, &width, &n, &fail);
    if (fail != 0) return kFldTypeNameFailed;
    // The lookup gets a terminated name without padding, such as QUAD9.
    for (char* c = name + used; c < name + sizeof name; ++c)
        if (*c == ' ') *c = '\0';

    ElemShapeFuncArray functions = {};
    int32_t count = 0;
    if (ElemShapeFuncsLookup(name, &count, functions) != 0 || count != n) return kFldShapeFuncsMissing;
    float omega[kLbcGridPoints];
    if (d == 1) ElemShapeFuncsEval1(n, functions, natural[0], omega);
    else if (d == 2) ElemShapeFuncsEval2(n, functions, natural[0], natural[1], omega);
    else ElemShapeFuncsEval3(n, functions, natural[0], natural[1], natural[2], omega);

    // A synthesized point passes its weight on with its blending factors.
    int32_t listed = 0, list[kLbcGridPoints];
    const int32_t status = LBC_GRID_MISSING(&d, &p, &listed, list);
    // Going backwards lets weight that lands on an absent point listed earlier be passed on when
    // its turn comes.
    for (int32_t q = listed - 1; q >= 0; --q) {
        const int32_t at = list[q];
        if (present[at - 1] != 0) continue;
        int32_t sources = 0, targets[kLbcBlendSources];
        float factors[kLbcBlendSources];
        LBC_GRID_BLEND(&d, &p, &at, &sources, targets, factors);
        for (int32_t k = 0; k < sources; ++k) omega[targets[k] - 1] += factors[k] * omega[at - 1];
        omega[at - 1] = 0.0f;
    }
    // A collapsed corner repeats the corner before it.
    int32_t current = 0;
    // The first 2^d lattice points are the corners. A quad with corner 4 absent adds omega[3] to
    // omega[2].
    for (int32_t c = 0; c < (1 << d); ++c) {
        if (present[c] != 0) {
            current = c;
        } else if (c != current) {
            omega[current] += omega[c];
            omega[c] = 0.0f;
        }
    }
    for (int32_t i = 0; i < *nodeCount; ++i) weightsOut[i] = i < m ? omega[position[i] - 1] : 0.0f;
    return status;
}

} // extern "C"
