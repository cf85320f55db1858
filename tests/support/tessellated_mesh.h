// A tessellated surface mesh over the unit square, as the mesh evaluator
// reads it from a surface's type data.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace f7test {

// A grid of columns x rows squares over the unit square, two triangles
// each, with x = u, y = v, z = u^2 at the vertices; triangles listed in
// skip are left out (a hole). Neighbour slot k is the edge from vertex k to
// vertex k + 1.
struct TessMesh {
    int32_t columns, rows;
    bool v2;
    std::vector<int32_t> data;

    TessMesh(int32_t cols, int32_t rws, bool version2 = false, std::vector<int32_t> skip = {})
        : columns(cols), rows(rws), v2(version2)
    {
        const int32_t stride = v2 ? 6 : 5;
        std::vector<double> vertices;
        for (int32_t j = 0; j <= rows; ++j)
            for (int32_t i = 0; i <= columns; ++i) {
                const double u = double(i) / columns, v = double(j) / rows;
                if (v2)
                    vertices.push_back(-7.0);  // not read
                vertices.insert(vertices.end(), {u, v, u * u, u, v});
            }
        const auto id = [&](int32_t i, int32_t j) { return j * (columns + 1) + i; };
        std::vector<std::array<int32_t, 3>> tris;
        for (int32_t j = 0; j < rows; ++j)
            for (int32_t i = 0; i < columns; ++i) {
                tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
                tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
            }
        std::vector<std::array<int32_t, 3>> kept;
        for (size_t t = 0; t < tris.size(); ++t)
            if (std::find(skip.begin(), skip.end(), int32_t(t)) == skip.end())
                kept.push_back(tris[t]);
        const int32_t n = int32_t(kept.size());
        const int32_t vertexBytes = 16, triangleBytes = vertexBytes + int32_t(vertices.size() * sizeof(double));
        data.assign((triangleBytes + 56 * n) / 4, 0);
        data[0] = n;
        data[1] = vertexBytes;
        data[2] = triangleBytes;
        std::memcpy(reinterpret_cast<char*>(data.data()) + vertexBytes, vertices.data(),
                    vertices.size() * sizeof(double));
        for (int32_t t = 0; t < n; ++t) {
            const auto& tv = kept[t];
            const auto uvOf = [&](int32_t k, int32_t axis) { return vertices[stride * tv[k] + (v2 ? 4 : 3) + axis]; };
            const double area = 0.5 * ((uvOf(1, 0) - uvOf(0, 0)) * (uvOf(2, 1) - uvOf(0, 1)) -
                                       (uvOf(2, 0) - uvOf(0, 0)) * (uvOf(1, 1) - uvOf(0, 1)));
            int32_t neighbour[3] = {-1, -1, -1};
            for (int32_t k = 0; k < 3; ++k)
                for (int32_t o = 0; o < n; ++o)
                    for (int32_t m = 0; m < 3 && o != t; ++m)
                        if (kept[o][m] == tv[(k + 1) % 3] && kept[o][(m + 1) % 3] == tv[k])
                            neighbour[k] = o;
            char* rec = reinterpret_cast<char*>(data.data()) + triangleBytes + 56 * t;
            std::memcpy(rec, &area, 8);
            std::memcpy(rec + 24, tv.data(), 12);
            std::memcpy(rec + 36, neighbour, 12);
        }
    }
    int32_t* typeData() { return data.data(); }
    int32_t vertexOf(int32_t t, int32_t k) const
    {
        int32_t id;
        std::memcpy(&id, reinterpret_cast<const char*>(data.data()) + data[2] + 56 * t + 24 + 4 * k, 4);
        return id;
    }
    double uvOf(int32_t id, int32_t axis) const
    {
        double x;
        const int32_t stride = v2 ? 6 : 5;
        std::memcpy(&x, reinterpret_cast<const char*>(data.data()) + data[1] + 8 * (stride * id + (v2 ? 4 : 3) + axis),
                    8);
        return x;
    }
};

} // namespace f7test
