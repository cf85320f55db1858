#pragma once
// What an imported database applies, read back through the library: the
// rows of a load case once it is evaluated (one value on one place: a node
// and degree of freedom, or a face or edge by its corner nodes, and where
// asked by its mid-side nodes too) and the database's MPCs, each as one
// line. The tool tests and the deck sweep's reader (tests/sweep) share it;
// it reports failures by status, not by test assertions.
#include "loadsbcs/fem_rows_reader.h"

#include "db/fa/lbc/lbc.h"
#include "db/fem/elem_topo_cache.h"
#include "db/fem/element_table.h"
#include "db/fem/mesh_queries.h"
#include "db/fem/mpc_tables.h"
#include "db/fem/node_queries.h"
#include "db/util/persistent_segment.h"
#include "loadsbcs/main/lbc_eval_driver.h"
#include "platform/schema/tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace f7test {

struct LoadRow
{
    std::string type;   // DISPLACEMENT, FORCE, PRESSURE, INERTIAL, TEMPERATURE, or "TYPE n"
    std::string place;  // "node 7", "node 7 frame 2" (along the frame), "face 1 2 3 4", "face 1 2 3 4 / 9 10 11 12", "edge 2 3", "element 5",
                        // "element 5 bottom" (a shell's pressure of its bottom side)
    int dof = 0;        // 1 to 6 for vectors, 0 for scalars
    double value = 0;
    std::string amplitude;  // the dynamic field's name, empty for none

    // "FORCE node 7 dof 1 = 3 amplitude RAMP", the value as %g shows it.
    std::string Text() const
    {
        char number[32];
        std::snprintf(number, sizeof number, "%g", value);
        return type + " " + place + (dof > 0 ? " dof " + std::to_string(dof) : "") + " = " + number +
               (amplitude.empty() ? "" : " amplitude " + amplitude);
    }
};

// The rows of one load case, evaluated by LBC_EVAL_FEM_BY_LC; none for a
// load case without Load/BCs (status 3001301). With midSideNodes a face or
// edge also names the nodes it holds besides its corners, after a "/".
class LoadCaseRows
{
public:
    explicit LoadCaseRows(const std::string& loadCase, bool midSideNodes = false) : midSideNodes_(midSideNodes)
    {
        std::string padded = loadCase;
        padded.resize(80, ' ');
        status = LBC_EVAL_FEM_BY_LC(padded.data(), 80);
        if (status == kNoLbcs)
        {
            status = 0;
            return;
        }
        if (status != 0)
            return;
        for (int32_t id : loadCaseLbcs(loadCase, &status))
            if (status == 0)
                Add(id);
    }

    // The rows' texts in rising order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const LoadRow& row : rows)
            texts.push_back(row.Text());
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    int32_t status = 0;  // of the first failing call, 0 when all worked
    std::vector<LoadRow> rows;

private:
    bool midSideNodes_;
    static constexpr int32_t kNoLbcs = 3001301;

    static std::string TypeName(int32_t typeId)
    {
        static const std::map<int32_t, std::string> kNames = {
            {6, "DISPLACEMENT"}, {7, "FORCE"}, {8, "PRESSURE"}, {10, "INERTIAL"}, {11, "INITIAL DISPLACEMENT"},
            {12, "INITIAL VELOCITY"}, {15, "TEMPERATURE"}, {19, "INITIAL TEMPERATURE"}};
        auto it = kNames.find(typeId);
        return it == kNames.end() ? "TYPE " + std::to_string(typeId) : it->second;
    }

    // The corner nodes of a face or edge, in rising order, and on asking
    // its other nodes, in rising order.
    std::string Corners(int32_t element, int32_t number, bool face)
    {
        int32_t topology = 0, corners = 0, count = 0, nodes[64] = {}, positions[64] = {};
        float natural[3 * 64] = {};
        if ((status = DbFGetElemEtop(1, &element, &topology)) != 0 ||
            (status = DbFGetElemTopNCorner(topology, &corners)) != 0 ||
            (status = face ? DbFGetAllFaceNodes(1, &element, &number, &count, nodes, natural, positions)
                           : DbFGetAllElemEdgeNodes(1, &element, &number, &count, nodes, natural, positions)) != 0)
            return " ?";
        std::vector<int32_t> ids, others;
        for (int32_t i = 0; i < count; ++i)
            (positions[i] <= corners ? ids : others).push_back(nodes[i]);
        std::sort(ids.begin(), ids.end());
        std::sort(others.begin(), others.end());
        std::string text;
        for (int32_t node : ids)
            text += " " + std::to_string(node);
        if (midSideNodes_ && !others.empty())
        {
            text += " /";
            for (int32_t node : others)
                text += " " + std::to_string(node);
        }
        return text;
    }

    void Add(int32_t lbcId)
    {
        LbcRecord* lbc = nullptr;
        if ((status = DbLoadLbc(lbcId, &lbc)) != 0)
            return;
        const std::string type = TypeName(lbc->typeId);
        const int32_t frame = lbc->frameId;
        // Vectors by component: 1 to 3 the first variable's (a translation,
        // an acceleration), 4 to 6 the second's (a rotation, a speed of it).
        const bool nodal = type == "DISPLACEMENT" || type == "FORCE" || type == "INERTIAL" ||
                           type == "INITIAL DISPLACEMENT" || type == "INITIAL VELOCITY";
        for (const FemRowRead& region : readFemRows(lbcId))
        {
            std::string place;
            // Values in a frame of their own are along its directions.
            if (region.type == 123)
                place = "node " + std::to_string(region.id) +
                        (frame > 0 ? " frame " + std::to_string(frame) : "");
            else if (region.type == 153)
                place = "face" + Corners(region.id, region.subId, true);
            else if (region.type == 154)
                place = "edge" + Corners(region.id, region.subId, false);
            else
                place = "element " + std::to_string(region.id);
            for (size_t d = 0; d < region.values.size(); ++d)
            {
                // A scalar is its first component.
                const int components = region.vectors[d] == 0 ? 1 : 3;
                for (int c = 0; c < components; ++c)
                {
                    const float value = region.values[d][c];
                    if (std::isnan(value))
                        continue;
                    const int dof = nodal ? 3 * (region.variables[d] - 1) + c + 1 : 0;
                    // A shell's pressure of its bottom side is its variable 2.
                    const bool bottom = type == "PRESSURE" && region.type != 153 && region.type != 154 &&
                                        region.variables[d] == 2;
                    rows.push_back({type, bottom ? place + " bottom" : place, dof, static_cast<double>(value),
                                    region.fields[d]});
                }
            }
        }
    }
};

// One MPC of the database: the dependent term and the independent ones,
// each a list of nodes and of degrees of freedom, with its coefficient.
struct MpcTerm
{
    double coefficient = 0;
    std::vector<int32_t> dofs, nodes;
};
struct Mpc
{
    MpcTerm dependent;
    std::vector<MpcTerm> independent;
};

// The database's MPCs in the order of their ids.
inline std::vector<Mpc> ReadMpcs()
{
    struct Term
    {
        int32_t subId, termId, dependent;
        MpcTerm term;
    };
    auto dofsOf = [](const DbMpcTermRecord* t) {
        std::vector<int32_t> dofs;
        void* a = nullptr;
        if (t->dofCount > 0 && dbAddressForRead(t->dofs, &a) == 0)
        {
            const auto* bytes = static_cast<const uint8_t*>(a);
            dofs.assign(bytes, bytes + t->dofCount);
        }
        return dofs;
    };
    std::vector<int32_t> ids;
    if (mDbInitMpcs(0) == 0)
        for (const DbMpcRecord* m = mDbNextMpc(); m != nullptr; m = mDbNextMpc())
            ids.push_back(m->id);
    std::vector<Mpc> mpcs;
    for (int32_t mpc : ids)
    {
        std::vector<Term> terms;
        if (mDbInitTermsByMpc(mpc, 0) == 0)
            for (const DbMpcTermRecord* t = mDbNextTermByMpc(); t != nullptr; t = mDbNextTermByMpc())
                terms.push_back({t->subId, t->termId, t->value12, {t->coefficient, dofsOf(t), {}}});
        if (mDbInitTermNodes(mpc, 0) == 0)
            for (const DbMpcTermNodeRecord* n = mDbNextTermNode(); n != nullptr; n = mDbNextTermNode())
                for (Term& t : terms)
                    if (t.subId == n->subId && t.termId == n->termId)
                        t.term.nodes.push_back(n->nodeId);
        Mpc& made = mpcs.emplace_back();
        for (Term& t : terms)
            (t.dependent ? made.dependent : made.independent.emplace_back()) = std::move(t.term);
    }
    return mpcs;
}

// The database's MPCs, one line each in rising order: "MPC node 5 dof 3 =
// 1 * node 7 frame 2 dof 3" (a node's frame named when it has one), the
// dependent term first, then each independent term
// with its coefficient (%.9g), in rising order.
inline std::vector<std::string> MpcTexts()
{
    // A node's degrees of freedom are along its analysis frame's directions.
    auto termText = [](const MpcTerm& t) {
        std::string text;
        for (int32_t node : t.nodes)
        {
            int32_t reference = 0, analysis = 0;
            float xyz[3];
            const bool framed = DbGetNodesData(1, &node, &reference, &analysis, xyz) == 0 && analysis > 0;
            text += (text.empty() ? "node " : ", node ") + std::to_string(node) +
                    (framed ? " frame " + std::to_string(analysis) : "");
        }
        text += " dof";
        for (int32_t dof : t.dofs)
            text += " " + std::to_string(dof);
        return text;
    };
    std::vector<std::string> texts;
    for (const Mpc& mpc : ReadMpcs())
    {
        std::vector<std::string> independent;
        for (const MpcTerm& t : mpc.independent)
        {
            char number[32];
            std::snprintf(number, sizeof number, "%.9g", t.coefficient);
            independent.push_back(std::string(number) + " * " + termText(t));
        }
        std::sort(independent.begin(), independent.end());
        std::string text = "MPC " + termText(mpc.dependent) + " =";
        for (size_t i = 0; i < independent.size(); ++i)
            text += (i == 0 ? " " : " + ") + independent[i];
        texts.push_back(text);
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

} // namespace f7test
