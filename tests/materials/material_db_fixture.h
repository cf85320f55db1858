#pragma once
// A model database with materials of every directionality, their property
// values and constitutive models made in one call, the message codes shown
// recorded through the prompt callback, and both work-array stacks empty
// before and after each test.
#include "db/fa/fa_status.h"
#include "db/fa/mp/constitutive_models.h"
#include "db/fa/mp/material_prop_values.h"
#include "db/material_fixture.h"
#include "materials/util/work_array_stacks.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One property value: word id, value, field id (0 for none).
struct PropValue {
    int32_t word;
    float value;
    int32_t field = 0;
};

class MaterialChecksTest : public MaterialDbTest {
protected:
    void SetUp() override
    {
        MaterialDbTest::SetUp();
        emptyStacks();
        for (int16_t code : {3, 4}) {
            KdbRef<MaterialDirectionality> d;
            ASSERT_EQ(MaterialDirectionality::insert(d, code, Db::m_current), KdbResult::Success);
        }
        for (int32_t model : {1, 10, 20}) {
            KdbRef<ConstitutiveModel> row;
            ASSERT_EQ(ConstitutiveModel::insert(row, model, 1, Db::m_current), KdbResult::Success);
        }
        KdbRef<Field> f;
        ASSERT_EQ(Field::insert(f, kField, "FIELD_3", Db::m_current), KdbResult::Success);
        prompts_.emplace(f7test::OutputCapture::kLines | f7test::OutputCapture::kPrompt);
    }
    void TearDown() override
    {
        prompts_.reset();
        EXPECT_EQ(workArrayStackDepth(), 0);
        EXPECT_EQ(charArrayStackDepth(), 0);
        emptyStacks();
        MaterialDbTest::TearDown();
    }
    static void emptyStacks()
    {
        int32_t zero = 0, number = 0;
        int64_t index = 0;
        WORK_ARRAY_STACK(&zero, &number, &index);
        CHAR_ARRAY_STACK(&zero, &zero, &number, &index);
    }

    // A material of the given directionality with its values and models.
    int32_t make(const char* name, int32_t directionality, std::vector<PropValue> values,
                 std::vector<int32_t> models = {1}, int32_t category = 1, int32_t type = 0)
    {
        int32_t id = 0;
        EXPECT_EQ(DbFCreateMaterial(name, name, category, 1, directionality, type, &id), 0) << name;
        std::vector<int32_t> words, fields;
        std::vector<float> reals;
        for (const PropValue& v : values) {
            words.push_back(v.word);
            fields.push_back(v.field);
            reals.push_back(v.value);
        }
        if (!values.empty()) {
            EXPECT_EQ(DbCreateMaterialPropValue(id, words.data(), fields.data(), reals.data(),
                                                static_cast<int32_t>(values.size())),
                      0);
        }
        if (!models.empty()) {
            EXPECT_EQ(DbCreateMatlConstModelDefn(id, models.data(), static_cast<int32_t>(models.size())), 0);
        }
        return id;
    }
    KdbRef<Material> row(int32_t id)
    {
        KdbRef<Material> m;
        EXPECT_EQ(Material::lookup(m, id, Db::m_current), KdbResult::Success);
        return m;
    }

    // The message codes shown since the last clear, in order.
    std::vector<int32_t> codes() const
    {
        std::vector<int32_t> shown;
        for (const auto& call : prompts_->callsOf(f7test::Hook::Prompt))
            shown.push_back(call.kind);
        return shown;
    }
    int32_t shownCount(int32_t code) const
    {
        int32_t n = 0;
        for (int32_t c : codes())
            n += c == code ? 1 : 0;
        return n;
    }
    // The text of the first prompt with that code.
    std::string textOf(int32_t code) const
    {
        for (const auto& call : prompts_->callsOf(f7test::Hook::Prompt))
            if (call.kind == code)
                return call.text;
        return {};
    }
    f7test::OutputCapture& prompts() { return *prompts_; }

    static std::string padded(const std::string& name)
    {
        return name + std::string(32 - name.size(), ' ');
    }

    static constexpr int32_t kField = 3;
    std::optional<f7test::OutputCapture> prompts_;
};

// An isotropic steel: E and nu.
inline std::vector<PropValue> steelValues()
{
    return {{2, 200000.0f}, {5, 0.3f}, {16, 7.8e-9f}};
}
