// The default load cases, groups and viewports of a new database.
#include <utility>

#include "db/template/template_description.h"
#include "db/template/template_writers.h"
#include "platform/schema/tables.h"

namespace {

// A group as one created by name with no current group, with no display property.
KdbResult setGroupDefaults(KdbRef<Group>& g)
{
    // The matrix starts as the identity: 1 where row and column are equal, 0 elsewhere. Both loops
    // test r, so a failed write leaves them at once.
    auto matrix = g.matrix();
    KdbResult r = KdbResult::Success;
    for (int32_t row = 0; row < 4 && r == KdbResult::Success; ++row) {
        auto m = matrix.at(row);
        for (int32_t col = 0; col < 4 && r == KdbResult::Success; ++col) {
            r = m.set(col, row == col ? 1.0f : 0.0f);
        }
    }
    // Setters are kept in two tables because a member pointer's type includes its parameter type,
    // and those taking int32_t cannot share an array with those taking int16_t. A further default
    // goes into the table that matches its setter.
    const std::pair<KdbResult (Group::*)(int32_t), int32_t> ints[] = {
        {&Group::set_iconicRepresentation, 0}, {&Group::set_crntScalar, 0}, {&Group::set_crntResultVector, 0},
        {&Group::set_crntNodeDeform, 0},       {&Group::set_color, 6},      {&Group::set_style, 1},
        {&Group::set_precision, 0},
    };
    // After a failure the loop still runs to its end but calls no more setters, so r keeps the
    // first failure.
    for (const auto& [set, value] : ints) {
        if (r == KdbResult::Success) {
            r = (g.*set)(value);
        }
    }
    const std::pair<KdbResult (Group::*)(int16_t), int16_t> shorts[] = {
        {&Group::set_visibility, 0}, {&Group::set_vectorResultFlag, 0}, {&Group::set_vectorLoadFlag, 1},
        {&Group::set_deformFlag, 0}, {&Group::set_groupLabelFlag, 0},   {&Group::set_userDataLen, 0},
    };
    for (const auto& [set, value] : shorts) {
        if (r == KdbResult::Success) {
            r = (g.*set)(value);
        }
    }
    return r;
}

} // namespace

// Id, name, type and description come from the template, while scale 1 and map variable 0 are the
// same for every load case. The rows must be written before the control information, which finds
// the active load case by name.
int32_t writeTemplateLoadCases(const TemplateDescription& description, Database& db)
{
    for (const TemplateLoadCase& c : description.loadCases) {
        KdbRef<LoadCase> row;
        KdbResult r = LoadCase::insert(row, c.id, c.name.c_str(), &db);
        if (r == KdbResult::Success) {
            r = row.set_loadCaseType(c.loadCaseType);
        }
        if (r == KdbResult::Success) {
            r = row.set_description(c.description.c_str());
        }
        if (r == KdbResult::Success) {
            r = row.set_scale(1.0f);
        }
        if (r == KdbResult::Success) {
            r = row.set_mapVariable(0.0f);
        }
        if (r != KdbResult::Success) {
            return r.value();
        }
    }
    return 0;
}

// Groups go first because each viewport looks up its active group by id. The first failure in
// either loop is returned and ends the work.
int32_t writeTemplateGroupsViewports(const TemplateDescription& description, Database& db)
{
    for (const TemplateGroup& g : description.groups) {
        KdbRef<Group> row;
        KdbResult r = Group::insert(row, g.id, g.name.c_str(), &db);
        if (r == KdbResult::Success) {
            // The defaults are set on the row just inserted, so a group that fails halfway already
            // exists in the database when the error is returned.
            r = setGroupDefaults(row);
        }
        if (r != KdbResult::Success) {
            return r.value();
        }
    }
    for (const TemplateViewport& v : description.viewports) {
        KdbRef<Viewport> row;
        KdbRef<Group> group;
        KdbResult r = Viewport::insert(row, v.id, &db);
        if (r == KdbResult::Success) {
            // There is no id that stands for "no group" here: an activeGroup of 0 is looked up
            // like any other, so every viewport must name a group that exists.
            r = Group::lookup(group, v.activeGroup, &db);
        }
        if (r == KdbResult::Success) {
            r = row.set_activeGroup(group);
        }
        if (r != KdbResult::Success) {
            return r.value();
        }
    }
    return 0;
}
