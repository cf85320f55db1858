// The parser's handlers of equations, transforms, surfaces and contact pairs.
#include "deck_reader/parser.h"
#include "deck_reader/transforms.h"

namespace deck::parsing {

// Reads the block as a flat run of lines: a line with the number of terms, then lines of terms
// until that number is reached, then the next equation. For 3 terms it gathers 9 fields, which may
// come as one line of 9 or as 6 and 3. The result waits in equations_, with set names still as
// text, until MakeEquations resolves them.
void Parser::EquationBlock(const Block& b)
{
    if (b.Find("REMOVE"))
    {
        Warn(b.where, "*EQUATION, REMOVE is not carried; its lines are left out");
        return;
    }
    size_t c = 0;
    while (c < b.cards.size())
    {
        const Card& head = b.cards[c++];
        // Also catches a number of terms set too low: with 2 given and three lines of one term
        // each, the third line is taken for a head and has 3 fields.
        if (head.fields.size() != 1)
            throw DeckError(head.where, "*EQUATION needs the number of terms on a line of its own");
        int32_t count = ToInt(head.where, head.fields[0], "number of terms");
        if (count < 1 || count > 10000)
            throw DeckError(head.where, "*EQUATION needs 1 to 10000 terms, got " +
                                            std::to_string(count));
        PendingEquation equation;
        equation.where = head.where;
        std::vector<std::pair<std::string, Location>> fields;
        while (fields.size() < static_cast<size_t>(count) * 3)
        {
            if (c >= b.cards.size())
                throw DeckError(head.where, "*EQUATION has fewer than " +
                                                std::to_string(count) + " terms");
            const Card& card = b.cards[c++];
            // A term may not run over the end of a line, so its three fields share one location,
            // and the loop over the terms can use that of the first.
            if (card.fields.size() % 3 != 0)
                throw DeckError(card.where, "*EQUATION terms come as node, degree of freedom, coefficient");
            for (const std::string& field : card.fields)
                fields.push_back({field, card.where});
        }
        // The lines are taken whole, so the last may overshoot: a line of 9 fields for 2 terms
        // gives 9 where 6 are due. fields is not empty here, as count is at least 1.
        if (fields.size() != static_cast<size_t>(count) * 3)
            throw DeckError(fields.back().second, "*EQUATION has more than " +
                                                      std::to_string(count) + " terms");
        for (size_t i = 0; i < fields.size(); i += 3)
        {
            const Location& where = fields[i].second;
            PendingTerm term;
            term.target = fields[i].first;
            term.where = where;
            if (term.target.empty())
                throw DeckError(where, "*EQUATION term needs a node or node set");
            // The solver takes a set for the dependent node alone.
            if (i > 0 && !IsInteger(term.target))
                throw DeckError(where, "*EQUATION: only the first term may be a node set, got" +
                                           Named(where, term.target));
            if (IsInteger(term.target))
                nodeRefs_.push_back({ToId(where, term.target, "node id"), where});
            Card probe{where, {}};
            // As in *BOUNDARY, the solver's equations also call the
            // temperature 0.
            if (IsInteger(fields[i + 1].first) && ToInt(where, fields[i + 1].first, "degree of freedom") == 0)
                term.dof = kTemperatureDof;
            else
                term.dof = SolverDof(probe, fields[i + 1].first, "degree of freedom");
            term.coefficient = ToReal(where, fields[i + 2].first, "coefficient");
            equation.terms.push_back(term);
        }
        equations_.push_back(std::move(equation));
    }
}

// *TRANSFORM: its set's nodes take local directions for their degrees
// of freedom. The set is found once the deck is read, as the solver
// reads every set before its transforms.
void Parser::TransformBlock(const Block& b)
{
    Transform transform;
    transform.where = b.where;
    const std::string set = b.Required("NSET");
    // The solver takes a type of the letter C as cylindrical, any other
    // as rectangular.
    transform.cylindrical = b.OptionalWord("TYPE", "R").rfind('C', 0) == 0;
    if (b.cards.empty())
        throw DeckError(b.where, "*TRANSFORM needs a line of points a and b");
    const Card& card = b.cards[0];
    // Fields 0 to 2 go to a and 3 to 5 to b, so field 4 is b[1]. A field that is missing or empty
    // leaves the value the Transform was made with.
    double* const point[2] = {transform.a, transform.b};
    for (size_t i = 0; i < 6 && i < card.fields.size(); ++i)
        if (!card.fields[i].empty())
            point[i / 3][i % 3] = ToReal(card.where, card.fields[i], "*TRANSFORM coordinate");
    // Without axes the solver's directions are not numbers.
    FrameAxes axes;
    // Called here for its verdict alone; the axes are dropped, and the transform is stored as its
    // two points.
    if (!TransformFrame(transform, axes))
        throw DeckError(card.where, transform.cylindrical
                                        ? "*TRANSFORM, TYPE=C: points a and b on the axis must differ"
                                        : "*TRANSFORM: point a must lie off the origin and point b off the "
                                          "line through it");
    transformSets_.push_back({set, b.where});
    deck_.transforms.push_back(transform);
}

// Element surfaces are kept as references and face numbers, with their sets not yet looked up;
// MakeSurfaces turns them into elements and faces. Node surfaces go to NodeSurfaceBlock.
void Parser::SurfaceBlock(const Block& b)
{
    std::string name = b.Required("NAME");
    CheckName(b.where, name, "surface name");
    std::string type = b.OptionalWord("TYPE", "ELEMENT");
    if (type != "ELEMENT" && type != "NODE")
        throw DeckError(b.where, "*SURFACE, TYPE=" + Shown(b.where, type) + " is not supported");
    // The solver keeps surfaces of the two types apart: a node surface
    // and an element surface may share a name.
    auto& names = type == "NODE" ? nodeSurfaceNames_ : elementSurfaceNames_;
    // Names are compared in upper case. A surface that was skipped is not among them, so its name
    // can be defined again.
    if (names.count(Upper(name)))
        throw DeckError(b.where, "surface" + Named(b.where, name) + " is defined twice");
    if (type == "NODE")
    {
        NodeSurfaceBlock(b, name);
        return;
    }
    std::vector<std::pair<NamedRef, int>> refs;
    for (const Card& line : b.cards)
    {
        const Card card{line.where, ReadFields(b, line, 2)};
        if (card.fields.size() != 2 || card.fields[0].empty())
            throw DeckError(card.where, "*SURFACE line needs an element or element set and a face");
        // S1 to S6 become 1 to 6, so S3 gives 3; SPOS and SNEG become markers that MakeSurfaces
        // replaces once it knows the elements. Any other face costs only its own line.
        std::string face = Upper(card.fields[1]);
        if (face == "SPOS" || face == "SNEG")
            refs.push_back({{card.fields[0], card.where}, face == "SPOS" ? kPositiveSide : kNegativeSide});
        else if (face.size() == 2 && face[0] == 'S' && face[1] >= '1' && face[1] <= '6')
            refs.push_back({{card.fields[0], card.where}, face[1] - '0'});
        else
            Warn(card.where, "*SURFACE face" + Named(card.where, face) +
                                 " is not carried; its lines are left out");
    }
    if (refs.empty())
    {
        Warn(b.where, "*SURFACE" + Named(b.where, name) +
                          (b.cards.empty() ? " has no data lines" : " has no faces that are carried") +
                          "; it is skipped");
        skippedSurfaces_.insert(Upper(name));
        return;
    }
    names.insert(Upper(name));
    // The index is the surface's place in the list before the push. It holds only until
    // MakeSurfaces drops the surfaces that carry nothing and numbers the rest anew.
    deck_.surfaceByName[Upper(name)] = static_cast<int>(deck_.surfaces.size());
    deck_.surfaces.push_back({name, {}, {}});
    // Pushed in step with deck_.surfaces, as MakeSurfaces looks up both with one index.
    surfaceRefs_.push_back({b.where, refs});
}

// Nodes and node sets, each with an optional weight that is not read.
void Parser::NodeSurfaceBlock(const Block& b, const std::string& name)
{
    NodeSurface surface{name, {}, b.where};
    for (const Card& card : b.cards)
    {
        if (card.fields.empty() || card.fields[0].empty())
            throw DeckError(card.where, "*SURFACE, TYPE=NODE line needs a node or node set");
        const std::string& target = card.fields[0];
        // The result is dropped: the call is there for the checks of ToId, and AddNodeSurfaces
        // converts the text again.
        if (IsInteger(target))
            ToId(card.where, target, "node id");
        surface.targets.push_back({target, card.where});
    }
    if (surface.targets.empty())
    {
        Warn(b.where, "*SURFACE" + Named(b.where, name) + " has no data lines; it is skipped");
        skippedSurfaces_.insert(Upper(name));
        return;
    }
    nodeSurfaceNames_.insert(Upper(name));
    nodeSurfaces_.push_back(std::move(surface));
}

// Each line makes a pair, slave first, in the step that is being read. deck_.contactPairs and
// contactSurfaces_ grow together, so the names in one belong to the pair at the same index in the
// other; whether the surfaces exist is not tested here.
void Parser::ContactPairBlock(const Block& b)
{
    for (const Card& line : b.cards)
    {
        const Card card{line.where, ReadFields(b, line, 2)};
        if (card.fields.size() != 2 || card.fields[0].empty() || card.fields[1].empty())
            throw DeckError(card.where, "*CONTACT PAIR line needs a slave and a master surface");
        ContactPair pair;
        pair.interaction = b.Optional("INTERACTION");
        pair.step = step_;
        pair.where = card.where;
        deck_.contactPairs.push_back(pair);
        contactSurfaces_.push_back({{card.fields[0], card.where}, {card.fields[1], card.where}});
    }
}

// Node-based surfaces become node sets of their own, unless a node set
// has the name: its group is not changed. The solver reads them after
// every set, and so they take the sets' members.
void Parser::AddNodeSurfaces()
{
    for (NodeSurface& surface : nodeSurfaces_)
    {
        // ids keeps the order of first mention and seen drops repeats: node 5 and then a set of 3,
        // 5 and 7 give 5, 3, 7.
        std::vector<int32_t> ids;
        std::set<int32_t> seen;
        auto add = [&](int32_t id) {
            if (seen.insert(id).second)
                ids.push_back(id);
        };
        for (const NamedRef& target : surface.targets)
        {
            if (IsInteger(target.name))
            {
                add(ToId(target.where, target.name, "node id"));
                continue;
            }
            // With false as the last argument an unknown name comes back as a negative index,
            // which is an error here; the call with true further down makes the set.
            const int set = SetIndex(true, target.name, target.where, false);
            if (set < 0)
                throw DeckError(target.where, "node set" + Named(target.where, target.name) + " is not defined");
            for (int32_t id : deck_.nsets[set].ids)
                add(id);
        }
        if (ids.empty())
        {
            Warn(surface.where, "*SURFACE" + Named(surface.where, surface.name) + " has no nodes; it is skipped");
            nodeSurfaceNames_.erase(Upper(surface.name));
            skippedSurfaces_.insert(Upper(surface.name));
            continue;
        }
        if (deck_.nsetByName.count(Upper(surface.name)))
        {
            Warn(surface.where, "*SURFACE" + Named(surface.where, surface.name) +
                                    ", TYPE=NODE has the name of a node set; it is not made a group");
            continue;
        }
        int set = SetIndex(true, surface.name, surface.where, true);
        // Nodes are tested one by one, so a missing one costs only itself and the others still
        // join the set.
        for (int32_t id : ids)
            if (deck_.nodeById.count(id))
                AddMember(true, set, id, surface.where);
            else
                Warn(surface.where, "*SURFACE" + Named(surface.where, surface.name) +
                                        " lists nodes that are not defined; they are skipped");
    }
}

// The faces of element surfaces; the shell sides SPOS and SNEG are the
// faces of shells only. A surface left with no face is skipped.
void Parser::MakeSurfaces()
{
    // Builds a new list of the surfaces that keep a face. Dropping one moves those after it
    // forward: if the second of three is dropped, the third goes from index 2 to 1, so
    // surfaceByName is built anew. surfaceRefs_ is not shortened with it, so this can run only
    // once.
    std::vector<Surface> surfaces;
    deck_.surfaceByName.clear();
    for (size_t s = 0; s < deck_.surfaces.size(); ++s)
    {
        Surface& surface = deck_.surfaces[s];
        // Tells a surface whose references lead to no element, which is an error, from one whose
        // elements have no carried face, which is a warning.
        bool named = false;
        for (const auto& [ref, face] : surfaceRefs_[s].second)
        {
            std::vector<int32_t> ids;
            if (IsInteger(ref.name))
                ids.push_back(ToId(ref.where, ref.name, "element id"));
            else
                ids = deck_.elsets[ResolveSet(false, ref)].ids;
            named = named || !ids.empty();
            for (int32_t id : ids)
            {
                const Element& element = ElementOf(id, ref.where);
                int carried = face;
                // Decided for each element: in a set of shells and solids the shells get their top
                // or bottom face, and the others are left out. Faces 1 to 6 pass as they are.
                if (face == kPositiveSide || face == kNegativeSide)
                {
                    if (!element.shell)
                    {
                        Warn(ref.where, std::string("*SURFACE face ") + (face == kPositiveSide ? "SPOS" : "SNEG") +
                                            " on elements of type " + deck_.TypeOf(element) +
                                            " is not carried (it names a side of a shell); its lines are left out");
                        continue;
                    }
                    carried = face == kPositiveSide ? kShellTopFace : kShellBottomFace;
                }
                surface.elements.push_back(id);
                surface.faces.push_back(carried);
            }
        }
        const Location& where = surfaceRefs_[s].first;
        if (!named)
            throw DeckError(where, "surface" + Named(where, surface.name) + " has no elements");
        if (surface.elements.empty())
        {
            Warn(where, "*SURFACE" + Named(where, surface.name) + " has no faces that are carried; it is skipped");
            elementSurfaceNames_.erase(Upper(surface.name));
            skippedSurfaces_.insert(Upper(surface.name));
            continue;
        }
        // Must come before the push: the size is then the surface's own index, and the name has
        // not been moved away.
        deck_.surfaceByName[Upper(surface.name)] = static_cast<int>(surfaces.size());
        surfaces.push_back(std::move(surface));
    }
    deck_.surfaces = std::move(surfaces);
}

// Equations with a node set as the first term made one equation per
// node of the set, that node the dependent term; an equation of one
// term holds its degree of freedom at 0, a boundary condition in every
// step.
void Parser::MakeEquations()
{
    // Needs the node sets complete, as a set named in a first term is expanded here. An equation
    // left out for a pressure term or an empty set does not reach the checks of the coefficients,
    // so a bad one there is no error.
    for (const PendingEquation& pending : equations_)
    {
        const PendingTerm& first = pending.terms[0];
        if (std::any_of(pending.terms.begin(), pending.terms.end(),
                        [](const PendingTerm& term) { return term.dof == kPressureDof; }))
        {
            Warn(pending.where, "*EQUATION with degree of freedom 8 (pressure) is not carried; "
                                "the equation is left out");
            continue;
        }
        std::vector<int32_t> dependents;
        if (IsInteger(first.target))
            dependents.push_back(ToId(first.where, first.target, "node id"));
        else
            dependents = deck_.nsets[ResolveSet(true, {first.target, first.where})].ids;
        if (dependents.empty())
        {
            Warn(pending.where, "*EQUATION whose node set holds no node is not carried; "
                                "the equation is left out");
            continue;
        }
        // The dependent term is divided out: every other coefficient
        // over it must be a number.
        if (first.coefficient == 0.0)
            throw DeckError(pending.where, "*EQUATION: the first coefficient must not be 0");
        // A quotient can overflow although both numbers are finite: 1e200 over 1e-200 is infinite.
        // The division is only a test, and the coefficients are stored as given. Terms are counted
        // from 1 in the message, hence t + 1.
        for (size_t t = 1; t < pending.terms.size(); ++t)
            if (!std::isfinite(pending.terms[t].coefficient / first.coefficient))
                throw DeckError(pending.terms[t].where,
                                "*EQUATION: the coefficient of term " + std::to_string(t + 1) +
                                    " over that of the dependent term is not a finite number");
        // An equation on a flow's degrees of freedom (a network's mass
        // flows and pressures, a fluid's velocities) is no displacement
        // MPC: left out, as the boundary conditions on them are.
        auto onFlow = [&](int32_t dependent) {
            // Asked for each dependent node, as a set may mix nodes of a flow with others; one
            // flow term among the rest is enough to drop the equation.
            if (IsFlowDof(dependent, first.dof))
                return true;
            for (size_t t = 1; t < pending.terms.size(); ++t)
                if (IsFlowDof(ToId(pending.terms[t].where, pending.terms[t].target, "node id"),
                              pending.terms[t].dof))
                    return true;
            return false;
        };
        bool warned = false;
        for (int32_t dependent : dependents)
        {
            if (onFlow(dependent))
            {
                // exchange sets the flag and returns its old value, so an equation over a large
                // set warns once.
                if (!std::exchange(warned, true))
                    Warn(pending.where, "*EQUATION on degrees of freedom 1 to 6 of nodes that only network or "
                                        "fluid elements use (their mass flow, pressure or velocity) is not "
                                        "carried; the equation is left out");
                continue;
            }
            Equation equation;
            equation.where = pending.where;
            // For a set of nodes 4 and 9 and a second term on node 20, this makes one equation of
            // 4 and 20 and one of 9 and 20.
            equation.terms.push_back({dependent, first.dof, first.coefficient});
            for (size_t t = 1; t < pending.terms.size(); ++t)
            {
                const PendingTerm& term = pending.terms[t];
                equation.terms.push_back({ToId(term.where, term.target, "node id"), term.dof, term.coefficient});
            }
            if (equation.terms.size() > 1)
            {
                deck_.equations.push_back(std::move(equation));
                continue;
            }
            // With one term, c * u = 0 and c not 0 leave only u = 0, so a load of value 0 takes
            // the equation's place.
            NodalLoad load;
            load.kind = first.dof == kTemperatureDof ? NodalKind::Temperature : NodalKind::Displacement;
            load.target.node = dependent;
            // Degrees of freedom count from 1 and components from 0, so 3 goes to component 2; a
            // temperature uses component 0.
            const int component = first.dof == kTemperatureDof ? 0 : first.dof - 1;
            load.given[component] = true;
            load.values[component] = 0.0;
            load.where = pending.where;
            // The three lists take an entry each, so that a load, its target and its amplitude
            // stay in step.
            deck_.nodalLoads.push_back(load);
            nodalTargets_.push_back({"", pending.where});
            nodalAmplitudes_.push_back({"", pending.where});
        }
    }
}

} // namespace deck::parsing
