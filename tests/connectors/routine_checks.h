#pragma once
// Checks shared by the tests of the connector's numerical routines.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace conntest {

// Each of want.size () values of got within tol of want.
inline void expectNear(const double* got, const std::vector<double>& want, double tol, const char* what) {
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " value " << i + 1;
}

}  // namespace conntest
