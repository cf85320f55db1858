#pragma once
// A 3-vector compared component by component.
#include <gtest/gtest.h>

inline void expectNear3(const float* v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}
