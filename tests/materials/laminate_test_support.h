#pragma once
// Laminates of 2D lamina plies defined through MAT_LAM_CREATE, the words
// stored for them, and the plane-stress stiffness of a lamina to check them
// against.
#include "db/fa/mp/material.h"
#include "db/fa/mp/material_prop_values.h"
#include "material_db_fixture.h"
#include "materials/lam/laminate_definition.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

class LaminateTest : public MaterialChecksTest {
protected:
    // A 2D orthotropic lamina with E1, E2, nu12, G12, G31 and G23.
    int32_t lamina(const char* name, float e1 = 181000.0f)
    {
        return make(name, 4, {{2, e1}, {3, 10300.0f}, {5, 0.28f}, {8, 7170.0f}, {9, 6200.0f}, {10, 7170.0f}});
    }
    // The status of MAT_LAM_CREATE with stacking code 1 unless given.
    static int32_t create(const std::string& name, const std::vector<int32_t>& plies, const std::vector<float>& t,
                          const std::vector<float>& angles, const std::string& offset = "",
                          const std::string& action = "Create", int32_t code = 1)
    {
        const std::string description = "a laminate";
        const int32_t nameLength = static_cast<int32_t>(name.size());
        const int32_t descriptionLength = static_cast<int32_t>(description.size());
        const int32_t offsetLength = static_cast<int32_t>(offset.size());
        const int32_t actionLength = static_cast<int32_t>(action.size());
        const int32_t n = static_cast<int32_t>(plies.size());
        return MAT_LAM_CREATE(name.data(), &nameLength, description.data(), &descriptionLength, &code,
                              plies.data(), t.data(), angles.data(), &n, offset.data(), &offsetLength,
                              action.data(), &actionLength);
    }
    // A stored word; NaN when the material lacks it.
    static float word(int32_t id, int32_t w)
    {
        float v = 0.0f;
        int32_t field = 0;
        return DbGetMatlPropValByPropWord(id, w, &v, &field) == 0 ? v : std::numeric_limits<float>::quiet_NaN();
    }
    static int32_t idOf(const char* name)
    {
        int32_t id = 0;
        EXPECT_EQ(DbFGetMaterialIdFromName(name, &id), 0) << name;
        return id;
    }
    // Q11 and Q11 + Q22 of the lamina of the given E1.
    static double q11(double e1)
    {
        const double e2 = 10300.0, nu12 = 0.28;
        return e1 / (1.0 - nu12 * nu12 * e2 / e1);
    }
    static double q11PlusQ22(double e1)
    {
        const double e2 = 10300.0, nu12 = 0.28;
        return q11(e1) + e2 / (1.0 - nu12 * nu12 * e2 / e1);
    }
};
