#pragma once
// Construction methods evaluated as operator lists over the stored geometry
// of the geometry-evaluation fixture, with their items shown as text.
#include "geometry_eval_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace constructtest {

// An item as geomtest::show writes it, but the id lists of *List sublists
// as their int32 values in braces.
inline std::string show(const LpNode* node)
{
    if (node->tag == LP_TAG_ATOM)
        return geomtest::show(node);
    const auto* tag = static_cast<const LpNode*>(node->value);
    const char* name = tag->tag == LP_TAG_ATOM && tag->type == LP_STRING ? static_cast<const char*>(tag->value) : "";
    const size_t length = std::strlen(name);
    const bool ids = length > 4 && std::strcmp(name + length - 4, "List") == 0 && node->next->tag == LP_TAG_CELL;
    if (ids) {
        const auto* atom = static_cast<const LpNode*>(node->next->value);
        int32_t bytes = 0;
        std::memcpy(&bytes, atom->value, 4);
        std::string text = std::string("(") + name + " {";
        for (int32_t i = 0; i < bytes / 4; ++i) {
            int32_t id = 0;
            std::memcpy(&id, static_cast<const char*>(atom->value) + 4 + 4 * i, 4);
            text += (i ? " " : "") + std::to_string(id);
        }
        return text + "})";
    }
    std::string text = "(";
    for (const LpNode* cell = node; cell->tag == LP_TAG_CELL; cell = cell->next) {
        if (cell != node)
            text += ' ';
        text += show(static_cast<const LpNode*>(cell->value));
    }
    return text + ")";
}

// An argument that evaluates to a point immediate.
inline std::string at(float x, float y, float z)
{
    char text[128];
    std::snprintf(text, sizeof text, "(Evaluate GeometryDefinition ((PointImmediate %g %g %g)))", double(x), double(y),
                  double(z));
    return text;
}

inline std::string evaluated(const char* kind, int32_t label)
{
    return std::string("(Evaluate GeometryDefinition ((") + kind + " (Label " + std::to_string(label) + "))))";
}

// A method, its arguments and the status they give.
struct StatusCase {
    const char* method;
    std::string arguments;
    int32_t status;
};

} // namespace constructtest

class Constructions : public GeometryEvalTest {
protected:
    void SetUp() override
    {
        GeometryEvalTest::SetUp();
        buildGeometry();
    }
    // (Construct method arguments) evaluated; its list as text.
    std::string construct(const std::string& method, const std::string& arguments, int32_t* status)
    {
        LpNode* expression = parse_(("(Construct " + method + " " + arguments + ")").c_str());
        result = nullptr;
        *status = LpaEvaluateExpression(context, expression, &result);
        return result ? constructtest::show(result) : "<none>";
    }
    int32_t statusOf(const std::string& method, const std::string& arguments)
    {
        int32_t status = -1;
        construct(method, arguments, &status);
        return status;
    }
    // An attribute of the constructed item through the sublist interface.
    std::vector<float> floats(int32_t attribute, int32_t count)
    {
        std::vector<float> values(static_cast<size_t>(count));
        int32_t length = 0;
        const auto saved = context->cursor;
        context->cursor.cell = result;
        EXPECT_EQ(LpSublistAttributeGet(context, attribute, LP_WANT_FLOAT_ARRAY, 4 * count, values.data(), &length), 0);
        context->cursor = saved;
        EXPECT_EQ(length, 4 * count);
        return values;
    }
    int32_t integer(int32_t attribute)
    {
        int32_t value = -1, length = 0;
        const auto saved = context->cursor;
        context->cursor.cell = result;
        EXPECT_EQ(LpSublistAttributeGet(context, attribute, LP_WANT_INTEGER, 4, &value, &length), 0);
        context->cursor = saved;
        return value;
    }
    LpNode* item() const { return static_cast<LpNode*>(result->value); }

    LpNode* result = nullptr;
};
