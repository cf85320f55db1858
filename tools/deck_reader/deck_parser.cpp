// The keyword-deck parser: lines, includes and continuations, each block
// handed to its keyword's handler (parse_*.cpp), then the checks that need
// the whole deck.
#include "deck_reader/parser.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <system_error>

namespace deck {
namespace parsing {

// ---------------------------------------------------------------------------
// The parser's dispatch and the whole deck's checks.

void Parser::Whole(Block& b)
{
    if (Handler handler = Prepare(b))
        (this->*handler)(b);
}

void Parser::Finished()
{
    if (step_ >= 0)
        throw DeckError(deck_.steps[step_].where, "*STEP has no *END STEP");
    Finish();
}

void Parser::Warn(const Location& where, const std::string& message)
{
    if (warned_.insert(message).second)
        warnings.push_back(where.Text() + ": " + message);
}

// The keyword's name as the reader spells it, and what every block
// meets before its lines: the handler, or nullptr for a keyword that
// is not read.
Parser::Handler Parser::Prepare(Block& b)
{
    static const std::map<std::string, Handler> kHandlers = {
        {"NODE", &Parser::Nodes},
        {"ELEMENT", &Parser::Elements},
        {"NSET", &Parser::NodeSetBlock},
        {"ELSET", &Parser::ElementSetBlock},
        {"MATERIAL", &Parser::MaterialBlock},
        {"ELASTIC", &Parser::Elastic},
        {"DENSITY", &Parser::Density},
        {"EXPANSION", &Parser::Expansion},
        {"CONDUCTIVITY", &Parser::Conductivity},
        {"SPECIFIC HEAT", &Parser::SpecificHeat},
        {"SOLID SECTION", &Parser::SolidSection},
        {"SHELL SECTION", &Parser::ShellSection},
        {"BEAM SECTION", &Parser::BeamSection},
        {"MEMBRANE SECTION", &Parser::MembraneSection},
        {"ORIENTATION", &Parser::OrientationBlock},
        {"BOUNDARY", &Parser::Boundary},
        {"CLOAD", &Parser::Cload},
        {"DLOAD", &Parser::Dload},
        {"EQUATION", &Parser::EquationBlock},
        {"AMPLITUDE", &Parser::AmplitudeBlock},
        {"SURFACE", &Parser::SurfaceBlock},
        {"CONTACT PAIR", &Parser::ContactPairBlock},
        {"STEP", &Parser::StepBlock},
        {"STATIC", &Parser::StaticBlock},
        {"HEAT TRANSFER", &Parser::HeatTransferBlock},
        {"END STEP", &Parser::EndStep},
        {"USER ELEMENT", &Parser::UserElementBlock},
        {"INITIAL CONDITIONS", &Parser::InitialConditions},
        {"TEMPERATURE", &Parser::TemperatureBlock},
        {"TRANSFORM", &Parser::TransformBlock},
    };
    static const std::set<std::string> kModelData = {"NODE", "ELEMENT", "MATERIAL", "INITIAL CONDITIONS",
                                                      "SOLID SECTION", "SHELL SECTION",
                                                      "BEAM SECTION", "MEMBRANE SECTION"};
    // Keywords are known by their letters alone, whatever blanks they
    // are written with, and named as the reader spells them.
    static const std::map<std::string, std::string> kSpelled = [] {
        std::map<std::string, std::string> spelled;
        for (const auto& [name, handler] : kHandlers)
            spelled[NoBlanks(name)] = name;
        for (const auto* names : {&kProcedureKeywords, &kNoPropertyKeywords, &kIgnoredKeywords})
            for (const std::string& name : *names)
                spelled[NoBlanks(name)] = name;
        return spelled;
    }();
    if (auto spelled = kSpelled.find(NoBlanks(b.keyword)); spelled != kSpelled.end())
        b.keyword = spelled->second;
    const std::string& k = b.keyword;
    // A run that goes on from a restart file takes its model from that
    // file, as the solver does.
    if (k == "RESTART" && b.Find("READ"))
        throw DeckError(b.where, "*RESTART, READ: the model is read from a restart file (.rin) of an "
                                 "earlier run, which the deck does not hold");
    auto handler = kHandlers.find(k);
    if (handler == kHandlers.end())
    {
        // Material options that are not read keep the material open
        // for the ones that follow.
        if (step_ >= 0 && k == "BUCKLE")
            deck_.steps[step_].buckle = true;
        if (step_ >= 0 && k == "STEADY STATE DYNAMICS")
            deck_.steps[step_].steadyStateDynamics = true;
        if (step_ >= 0 && k == "MODAL DYNAMIC")
            deck_.steps[step_].modalDynamic = true;
        if (step_ >= 0 && (k == "COUPLED TEMPERATURE-DISPLACEMENT" || k == "UNCOUPLED TEMPERATURE-DISPLACEMENT"))
            deck_.steps[step_].solvesTemperature = true;
        if (step_ >= 0 && IsProcedure(k))
        {
            deck_.steps[step_].procedureRead = true;
            Warn(b.where, "*" + k + " steps are not carried: the step keeps its loads "
                          "and boundary conditions but no analysis procedure");
            TimePeriodOf(b);
        }
        else if (PropertyNotCarried(k))
            Warn(b.where, "*" + k + ": the property of its elements is not carried; its data "
                          "lines are skipped");
        else if (!Ignored(k))
            Warn(b.where, KeywordShown(k) + " is not read; its data lines are skipped");
        return nullptr;
    }
    static const std::set<std::string> kMaterialOptions = {"ELASTIC", "DENSITY", "EXPANSION", "CONDUCTIVITY",
                                                            "SPECIFIC HEAT"};
    if (!kMaterialOptions.count(k))
        material_ = -1;
    if (kModelData.count(k) && step_ >= 0)
        throw DeckError(b.where, "*" + k + " is model data and cannot appear in a step");
    WarnOptionsNotRead(b);
    return handler->second;
}

// Options of a keyword that the reader reads, or that change nothing
// of what it reads; any other is named in a warning.
void Parser::WarnOptionsNotRead(const Block& b)
{
    static const std::map<std::string, std::set<std::string>> kRead = {
        {"NODE", {"NSET"}},
        {"ELEMENT", {"TYPE", "ELSET"}},
        {"NSET", {"NSET", "GENERATE", "INTERNAL", "UNSORTED"}},
        {"ELSET", {"ELSET", "GENERATE", "INTERNAL", "UNSORTED"}},
        {"MATERIAL", {"NAME"}},
        {"ELASTIC", {"TYPE"}},
        {"DENSITY", {}},
        {"EXPANSION", {"TYPE", "ZERO"}},
        {"CONDUCTIVITY", {"TYPE"}},
        {"SPECIFIC HEAT", {}},
        {"SOLID SECTION", {"ELSET", "MATERIAL"}},
        {"SHELL SECTION", {"ELSET", "MATERIAL", "COMPOSITE", "OFFSET", "LAYUP"}},
        {"BEAM SECTION", {"ELSET", "MATERIAL", "SECTION", "OFFSET1", "OFFSET2"}},
        {"MEMBRANE SECTION", {"ELSET", "MATERIAL"}},
        {"ORIENTATION", {"NAME", "SYSTEM", "DEFINITION"}},
        {"BOUNDARY", {"AMPLITUDE", "TIMEDELAY", "OP", "MASSFLOW", "SECTOR", "LOADCASE"}},
        {"CLOAD", {"AMPLITUDE", "TIMEDELAY", "OP", "SECTOR", "LOADCASE"}},
        {"DLOAD", {"AMPLITUDE", "TIMEDELAY", "OP", "SECTOR", "LOADCASE"}},
        {"EQUATION", {"REMOVE"}},
        {"INITIAL CONDITIONS", {"TYPE"}},
        {"TEMPERATURE", {"OP", "AMPLITUDE", "TIMEDELAY", "USER", "SUBMODEL", "MASTER", "STEP", "DATASET", "FILE",
                         "BSTEP", "LINTEMP"}},
        {"AMPLITUDE", {"NAME", "DEFINITION", "TIME", "USER", "SHIFTX", "SHIFTY"}},
        {"SURFACE", {"NAME", "TYPE"}},
        {"CONTACT PAIR", {"INTERACTION"}},
        {"STEP", {"NAME", "NLGEOM", "INC", "PERTURBATION"}},
        {"STATIC", {}},
        {"HEAT TRANSFER", {}},
        {"END STEP", {}},
        {"TRANSFORM", {"NSET", "TYPE"}},
    };
    auto read = kRead.find(b.keyword);
    if (read == kRead.end())
        return;
    // A composite section's orientation is that of its plies.
    const bool plies = b.keyword == "SHELL SECTION" && b.Find("COMPOSITE");
    for (const Param& param : b.params)
        if (!read->second.count(param.name) && !(plies && param.name == "ORIENTATION"))
            Warn(b.where, "*" + b.keyword + ": option" +
                              (IsPlainName(param.shown) ? " " + param.shown : "") + " is not read");
}

void Parser::CheckName(const Location& where, const std::string& name, const std::string& what)
{
    if (name.size() > kMaxNameLength)
        throw DeckError(where, what + Quoted(where, name.substr(0, 20) + "...") +
                                   " is longer than " + std::to_string(kMaxNameLength) +
                                   " characters");
}

void Parser::WarnLongName(const Location& where, const std::string& kind, const std::string& name, const char* what)
{
    if (name.size() > kStoredNameLength)
        Warn(where, kind + " name" + Quoted(where, name) + " is longer than the " + std::to_string(kStoredNameLength) +
                        " characters of a " + what + " name: its " + what +
                        " gets a name of its own, which the import log gives");
}

// The fields of a data line that its keyword reads; the solver ignores
// any after them, and so does the reader, with a warning.
std::vector<std::string> Parser::ReadFields(const Block& b, const Card& card, size_t count)
{
    std::vector<std::string> fields = card.fields;
    while (fields.size() > count && fields.back().empty())
        fields.pop_back();
    if (fields.size() > count)
    {
        Warn(card.where, "*" + b.keyword + ": fields after the first " + std::to_string(count) +
                             " of a line are not read");
        fields.resize(count);
    }
    return fields;
}

// Checks that need every node, element and set of the deck.
// The solver carries the temperature field that a heat transfer or
// coupled step solves for into the mechanical steps after it; the
// database has no form for that field.
void Parser::WarnSolvedTemperaturesCarriedOn()
{
    const Step* solving = nullptr;
    for (const Step& step : deck_.steps)
        if (step.solvesTemperature)
            solving = &step;
        else if (solving)
            Warn(step.where, "*STEP: the solver computes this step with the temperatures that the step of line " +
                                 std::to_string(solving->where.line) +
                                 " solves for; they are not carried (the step's load case holds no step "
                                 "temperatures of them)");
}

// The first element of the ids where every one of them is defined, takes a
// property and is of the first one's dimension and shell kind; null where
// not: a read of the deck alone, shared out.
const Element* Parser::OneKindWithProperty(const std::vector<int32_t>& ids)
{
    if (ids.empty())
        return nullptr;
    const int firstIndex = deck_.elementById.Find(ids.front());
    if (firstIndex < 0)
        return nullptr;
    const Element& first = deck_.elements[firstIndex];
    std::atomic<bool> one{true};
    pool_.ForEach(ids.size(), 4096, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end && one.load(std::memory_order_relaxed); ++i)
        {
            const int index = deck_.elementById.Find(ids[i]);
            if (index < 0)
            {
                one = false;
                break;
            }
            const Element& element = deck_.elements[index];
            if (element.kind == ElementKind::NoProperty || element.dimension != first.dimension ||
                element.shell != first.shell)
                one = false;
        }
    });
    return one ? &first : nullptr;
}

void Parser::Finish()
{
    if (!waitingUserElements_.empty())
    {
        const Block& b = waitingUserElements_.front();
        throw DeckError(b.where, "element type" + Named(b.where, b.RequiredWord("TYPE")) + " is not supported");
    }
    TakeSetCards();
    if (const size_t e = FirstWithUndefinedNode(); e < deck_.elements.size())
        for (int32_t node : deck_.NodesOf(deck_.elements[e]))
            if (!deck_.nodeById.count(node))
                throw DeckError(elementWhere_.At(e), "node " + std::to_string(node) + " is not defined");
    for (const PendingRef& ref : nodeRefs_)
        if (!deck_.nodeById.count(ref.id))
            throw DeckError(ref.where, "node " + std::to_string(ref.id) + " is not defined");
    DropLoadsOnMissingNodes();
    WarnSolvedTemperaturesCarriedOn();
    for (const PendingRef& ref : elementRefs_)
        if (!leftOutElements_.count(ref.id))
            ElementOf(ref.id, ref.where);
    CountRepeats();
    DropLeftOutElements();
    DropUndefinedSetNodes();
    AddNodeSurfaces();
    MakeEquations();
    for (size_t i = 0; i < deck_.transforms.size(); ++i)
        deck_.transforms[i].setIndex = ResolveSet(true, transformSets_[i]);

    for (size_t i = 0; i < deck_.sections.size(); ++i)
        if (!sectionMaterials_[i].name.empty())
            deck_.sections[i].materialIndex = MaterialNamed(sectionMaterials_[i].where, sectionMaterials_[i].name);
    for (const PlyRef& ref : plyMaterials_)
        deck_.sections[ref.section].plies[ref.ply].materialIndex = MaterialNamed(ref.name.where, ref.name.name);

    // Sections that give no element a property the import can take are
    // not carried: dropped once the plies are resolved.
    std::vector<bool> carried(deck_.sections.size(), true);
    for (size_t i = 0; i < deck_.sections.size(); ++i)
    {
        Section& section = deck_.sections[i];
        section.elsetIndex = ResolveSet(false, sectionSets_[i]);
        const Set& set = deck_.elsets[section.elsetIndex];
        if (set.ids.empty() && elsetsOfLeftOutOnly_.count(section.elsetIndex))
        {
            carried[i] = false;
            continue;
        }
        // The solver runs such a deck: the section gives no element a property.
        if (set.ids.empty())
        {
            Warn(section.where, "*" + section.keyword + ": element set" + Named(section.where, set.name) +
                                    " has no elements; the section gives none a property");
            carried[i] = false;
            continue;
        }
        // One pass over the set: the elements that take the section, and
        // whether they are of one kind (refused after the pass, whose
        // warnings come first).
        bool mixes = false;
        // The usual set, looked at on the pool: the pass below would keep
        // every element and warn of none.
        const Element* taking = OneKindWithProperty(set.ids);
        if (taking)
            section.elements = set.ids;
        else
        {
            section.elements.reserve(set.ids.size());
            for (int32_t id : set.ids)
            {
                const Element& element = ElementOf(id, section.where);
                if (element.kind == ElementKind::NoProperty)
                {
                    Warn(section.where, "*" + section.keyword + " on elements of type " + deck_.TypeOf(element) +
                                            ": the section is not carried for them");
                    continue;
                }
                section.elements.push_back(id);
                if (!taking)
                    taking = &element;
                else
                    mixes |= element.dimension != taking->dimension || element.shell != taking->shell;
            }
        }
        if (section.elements.empty())
        {
            carried[i] = false;
            continue;
        }
        if (mixes)
            throw DeckError(section.where, "element set" + Named(section.where, set.name) + " mixes element kinds");
        const Element& first = *taking;
        section.dimension = first.dimension;
        bool shellSection = section.kind == SectionKind::Shell;
        bool beamSection = section.kind == SectionKind::Beam;
        if (beamSection ? first.dimension != 1 : shellSection != first.shell || first.dimension == 0)
            throw DeckError(section.where, "*" + section.keyword + " does not fit elements of type " + deck_.TypeOf(first));
        // Pipes and boxes are of quadratic beams of reduced integration
        // only, and general sections of user elements (which take no
        // property here), as the solver has them.
        if (beamSection && (section.shape == "PIPE" || section.shape == "BOX" || section.shape == "GENERAL"))
        {
            const char* fits = section.shape == "GENERAL" ? "U1" : "B32R";
            for (int32_t id : section.elements)
                if (const Element& element = ElementOf(id, section.where); deck_.TypeOf(element) != fits)
                    throw DeckError(section.where, "*BEAM SECTION, SECTION=" + section.shape + " fits only elements of type " +
                                                       fits + ", not " + deck_.TypeOf(element));
        }
        // The laminate is made from the plies' elastic constants: a ply
        // of a material without them (a *USER MATERIAL) has none.
        for (const Ply& ply : section.plies)
            if (carried[i] && !deck_.materials[ply.materialIndex].hasElastic)
            {
                const std::string& material = deck_.materials[ply.materialIndex].name;
                Warn(section.where, "*SHELL SECTION, COMPOSITE: ply material" + Named(section.where, material) +
                                        " has no elastic constants (*ELASTIC); the section is not carried");
                carried[i] = false;
            }
    }
    for (const PlyRef& ref : plyOrientations_)
    {
        if (!orientations_.count(Upper(ref.name.name)))
            throw DeckError(ref.name.where, "orientation" + Named(ref.name.where, ref.name.name) + " is not defined");
        if (carried[ref.section])
            deck_.sections[ref.section].plies[ref.ply].angle = PlyAngle(deck_.sections[ref.section], ref.name);
    }
    // As in the solver, a later section of an element replaces an
    // earlier one.
    // By element index: one entry per element rather than a tree node.
    // With one section carried there is nothing to replace.
    if (std::count(carried.begin(), carried.end(), true) > 1)
    {
        std::vector<size_t> sectionOfElement(deck_.elements.size(), SIZE_MAX);
        for (size_t i = 0; i < deck_.sections.size(); ++i)
            if (carried[i])
                for (int32_t id : deck_.sections[i].elements)
                    sectionOfElement[deck_.elementById.at(id)] = i;
        for (size_t i = 0; i < deck_.sections.size(); ++i)
        {
            std::vector<int32_t>& elements = deck_.sections[i].elements;
            std::erase_if(elements, [&](int32_t id) { return sectionOfElement[deck_.elementById.at(id)] != i; });
            carried[i] = carried[i] && !elements.empty();
        }
    }
    std::vector<Section> sections;
    for (size_t i = 0; i < deck_.sections.size(); ++i)
        if (carried[i])
            sections.push_back(std::move(deck_.sections[i]));
    deck_.sections = std::move(sections);

    for (size_t i = 0; i < deck_.nodalLoads.size(); ++i)
    {
        if (!nodalTargets_[i].name.empty())
            deck_.nodalLoads[i].target.setIndex = ResolveSet(true, nodalTargets_[i]);
        deck_.nodalLoads[i].amplitudeIndex = AmplitudeNamed(nodalAmplitudes_[i]);
    }
    DropFlowDegreesOfFreedom();

    std::vector<Pressure> pressures;
    for (size_t i = 0; i < deck_.pressures.size(); ++i)
    {
        Pressure& pressure = deck_.pressures[i];
        pressure.amplitudeIndex = AmplitudeNamed(pressureAmplitudes_[i]);
        std::vector<int32_t> ids;
        if (!pressureTargets_[i].name.empty())
        {
            pressure.setIndex = ResolveSet(false, pressureTargets_[i]);
            ids = deck_.elsets[pressure.setIndex].ids;
        }
        else
            ids.push_back(pressure.element);
        // On user elements that are left out: left out with them.
        if (pressureTargets_[i].name.empty() ? leftOutElements_.count(pressure.element) != 0
                                             : ids.empty() && elsetsOfLeftOutOnly_.count(pressure.setIndex) != 0)
            continue;
        if (ids.empty())
            throw DeckError(pressure.where, "*DLOAD on an empty element set");
        // A body load acts on elements of any kind but points, whose
        // mass the import does not hold.
        if (pressure.body)
        {
            size_t points = 0;
            for (int32_t id : ids)
                points += ElementOf(id, pressure.where).dimension == 0 ? 1 : 0;
            if (points > 0)
                Warn(pressure.where, "*DLOAD " + pressure.label +
                                         " on point elements is not carried (the import holds no mass for "
                                         "them); the load leaves them out");
            if (points < ids.size())
                pressures.push_back(pressure);
            continue;
        }
        PressureOnFaces(pressure, ids, pressures);
    }
    deck_.pressures = std::move(pressures);

    MakeSurfaces();
    // A pair with a node-based side has no form in the import, nor one
    // with a side that was skipped: left out.
    std::vector<ContactPair> pairs;
    for (size_t i = 0; i < deck_.contactPairs.size(); ++i)
    {
        const char* notCarried = nullptr;
        auto find = [&](const NamedRef& ref) {
            const std::string key = Upper(ref.name);
            auto it = deck_.surfaceByName.find(key);
            if (it != deck_.surfaceByName.end())
                return it->second;
            if (nodeSurfaceNames_.count(key))
                notCarried = "with a node-based surface (*SURFACE, TYPE=NODE)";
            else if (skippedSurfaces_.count(key))
                notCarried = notCarried ? notCarried : "with a surface that is skipped";
            else
                throw DeckError(ref.where, "surface" + Named(ref.where, ref.name) + " is not defined");
            return -1;
        };
        ContactPair pair = deck_.contactPairs[i];
        pair.slave = find(contactSurfaces_[i].first);
        pair.master = find(contactSurfaces_[i].second);
        if (notCarried)
            Warn(pair.where, std::string("*CONTACT PAIR ") + notCarried + " is not carried; the pair is skipped");
        else
            pairs.push_back(pair);
    }
    deck_.contactPairs = std::move(pairs);
}

// The solver reads a card's label as the first element it names has it, and
// each element takes that label as the solid the solver makes of it: the
// elements that take it alike (a face of one family, a shell's side, an
// edge) share a pressure, the part of a set they are a subset of it.
void Parser::PressureOnFaces(const Pressure& pressure, const std::vector<int32_t>& ids, std::vector<Pressure>& out)
{
    const Element& lead = ElementOf(ids[0], pressure.where);
    const int label =
        SolverLabel(lead.dimension, lead.shell, lead.membrane, deck_.TypeOf(lead).starts_with('B'), pressure.face);
    // What the label is on each kind of element, found at its first one.
    struct Kind
    {
        unsigned shape;
        int dimension;
        bool shell;
        int part;  // in parts, -1 when its lines are left out
    };
    std::vector<Kind> kinds;
    std::vector<Pressure> parts;
    std::vector<std::vector<int32_t>> members;
    for (int32_t id : ids)
    {
        const Element& element = ElementOf(id, pressure.where);
        auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const Kind& k) {
            return k.shape == element.shape && k.dimension == element.dimension && k.shell == element.shell;
        });
        if (kind == kinds.end())
        {
            kinds.push_back({element.shape, element.dimension, element.shell, -1});
            kind = kinds.end() - 1;
            const int own = ElementLabel(element.dimension, element.shell, label);
            const int count = FaceLabelCount(element.shape, element.dimension, element.shell);
            const std::string faces = "faces P1 to P" + std::to_string(count);
            std::string fits;
            if (element.dimension <= 1)
                fits = "point and line elements take no pressure";
            else if (own == 0)
                fits = element.shell       ? "P loads no face of a membrane, nor of a shell in a set that an element "
                                             "of another kind leads"
                       : element.dimension == 2 ? "edge pressures of planar elements take P1 to P4"
                                                : "face pressures of solid elements take P1 to P6";
            else if (!DatabaseFace(element.shape, element.dimension, element.shell, own))
            {
                // A face the element does not have: the solver stops, but
                // for a tetrahedron's, which it reads past its face table.
                if (!SolverRunsMissingLabel(element.shape, element.dimension))
                    throw DeckError(pressure.where, "*DLOAD label" + Named(pressure.where, pressure.label) +
                                                        ": element " + std::to_string(id) + " of type " +
                                                        deck_.TypeOf(element) + " has " + faces);
                fits = "a tetrahedron has " + faces;
            }
            if (!fits.empty())
            {
                Warn(pressure.where, "*DLOAD label" + Named(pressure.where, pressure.label) + " on elements of type " +
                                         deck_.TypeOf(element) + " is not carried (" + fits +
                                         "); its lines are left out");
                continue;
            }
            Pressure part = pressure;
            part.face = own;
            part.dimension = element.dimension;
            part.applicationKind = element.dimension == 2 && (!element.shell || own > 2) ? 2 : 1;
            kind->part = static_cast<int>(parts.size());
            for (size_t k = 0; k < parts.size(); ++k)
                if (parts[k].face == part.face && parts[k].dimension == part.dimension &&
                    parts[k].applicationKind == part.applicationKind)
                    kind->part = static_cast<int>(k);
            if (kind->part == static_cast<int>(parts.size()))
            {
                parts.push_back(part);
                members.emplace_back();
            }
        }
        if (kind->part >= 0)
            members[kind->part].push_back(id);
    }
    for (size_t k = 0; k < parts.size(); ++k)
    {
        if (members[k].size() < ids.size())
        {
            parts[k].subsetIndex = static_cast<int>(deck_.subsets.size());
            deck_.subsets.push_back(std::move(members[k]));
        }
        out.push_back(parts[k]);
    }
}

namespace {

// Deeper nesting than this is taken for an include cycle.
constexpr int kMaxIncludeDepth = 16;

std::string Trim(const std::string& text)
{
    return std::string(TrimView(text));
}

// Keyword names compare with runs of blanks collapsed: "*SOLID  SECTION".
std::string CollapseBlanks(const std::string& text)
{
    std::string out;
    bool blank = false;
    for (char c : text)
    {
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            blank = true;
            continue;
        }
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Fields of a keyword line split at its commas, as the solver splits them:
// a double quote is a character of its field, a comma inside quotes ends
// the field too.
std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : text)
    {
        if (c == ',')
        {
            fields.push_back(Trim(field));
            field.clear();
        }
        else
            field += c;
    }
    fields.push_back(Trim(field));
    return fields;
}

std::vector<Param> ParseParams(const std::vector<std::string>& fields, size_t first)
{
    std::vector<Param> params;
    for (size_t i = first; i < fields.size(); ++i)
    {
        if (fields[i].empty())
            continue;
        Param param;
        size_t eq = fields[i].find('=');
        param.shown = Upper(CollapseBlanks(Trim(fields[i].substr(0, eq))));
        param.name = NoBlanks(param.shown);
        if (eq != std::string::npos)
        {
            // The solver reads the line without its blanks: NAME=B OT is BOT.
            param.written = Trim(fields[i].substr(eq + 1));
            param.value = NoBlanks(param.written);
            param.hasValue = true;
        }
        params.push_back(param);
    }
    return params;
}

// The file that an *INCLUDE line names, as the solver takes it from the
// line without its blanks: what follows INPUT= to the line's end (commas
// too), or what stands between the double quotes that open it. Names are
// upper case after a comma, as the solver keeps the case of a file name
// only to its first comma.
std::string IncludedFile(const Location& where, const std::string& text)
{
    const std::string line = NoBlanks(text);
    const size_t at = Upper(line).find(",INPUT=");
    if (at == std::string::npos)
        throw DeckError(where, "*INCLUDE needs INPUT=");
    std::string name = line.substr(at + 7);
    if (!name.empty() && name[0] == '"')
    {
        const size_t close = name.find('"', 1);
        if (close == std::string::npos)
            throw DeckError(where, "*INCLUDE: the file name has no closing double quote");
        name = name.substr(1, close - 1);
    }
    if (const size_t comma = name.find(','); comma != std::string::npos)
        name = name.substr(0, comma) + Upper(name.substr(comma));
    return name;
}

// Gathers the lines of one keyword and its data into a block and hands the
// block on when the next keyword begins, so that only one block's lines are
// held at a time; the lines of a block the sink takes line by line are not
// held at all.
class BlockBuilder
{
public:
    explicit BlockBuilder(BlockSink& sink) : sink_(sink) {}

    void Keyword(const Location& where, const std::string& text)
    {
        Flush();
        std::vector<std::string> fields = SplitFields(text.substr(1));
        current_ = Block{};
        current_->where = where;
        current_->keyword = Upper(CollapseBlanks(fields[0]));
        current_->params = ParseParams(fields, 1);
        lineByLine_ = sink_.Begin(*current_);
    }

    // A comma that ends a data line closes its last field; it does not
    // continue the line (element lines go on by their node count).
    void Data(const Location& where, std::string_view text)
    {
        if (!current_)
        {
            // As the solver does, lines before the first keyword are skipped.
            sink_.Warn(where, "data lines before the first keyword are skipped");
            return;
        }
        if (lineByLine_)
        {
            // A run is of one file.
            if (!run_.empty() && (where.file != runWhere_.file || where.included != runWhere_.included))
                TakeRun();
            if (run_.empty())
                runWhere_ = where;
            run_.push_back({where.line, text});
            return;
        }
        SplitDataFields(text, fields_);
        // Names and numbers alike, as the solver reads the line without its
        // blanks: B OT is the set BOT.
        Card& card = current_->cards.emplace_back(Card{where, {}});
        card.fields.reserve(fields_.size());
        for (std::string_view field : fields_)
            card.fields.push_back(field.find_first_of(" \t") == std::string_view::npos ? std::string(field)
                                                                                        : NoBlanks(std::string(field)));
    }

    // Whether data lines now go to a run that the sink takes a run at a time.
    bool TakesRuns() const { return current_.has_value() && lineByLine_; }

    // Data lines of such a run, in order, as Data would take them one by one.
    void DataLines(const Location& where, std::span<const DataLine> lines)
    {
        if (lines.empty())
            return;
        if (!run_.empty() && (where.file != runWhere_.file || where.included != runWhere_.included))
            TakeRun();
        if (run_.empty())
        {
            runWhere_ = where;
            runWhere_.line = lines.front().line;
        }
        run_.insert(run_.end(), lines.begin(), lines.end());
    }

    // The lines gathered so far to the sink: before the text they view is
    // read over, and before anything after them is reported.
    void TakeRun()
    {
        if (run_.empty())
            return;
        struct Cleared
        {
            std::vector<DataLine>& run;
            ~Cleared() { run.clear(); }
        } cleared{run_};
        sink_.Lines(runWhere_, run_);
    }

    void Flush()
    {
        TakeRun();
        if (!current_)
            return;
        if (lineByLine_)
            sink_.End();
        else
            sink_.Whole(*current_);
        current_.reset();
        lineByLine_ = false;
    }

private:
    BlockSink& sink_;
    std::optional<Block> current_;
    bool lineByLine_ = false;
    std::vector<std::string_view> fields_;  // of the line being read
    // Data lines of a block the sink takes line by line, not yet taken:
    // views of the text read, and their file.
    std::vector<DataLine> run_;
    Location runWhere_;
};

// ---------------------------------------------------------------------------
// Lines and includes.

class LineReader
{
public:
    LineReader(BlockBuilder& blocks, const ReadLimits& limits, WorkPool& pool)
        : blocks_(blocks), limits_(limits), pool_(pool)
    {
    }

    void ReadFile(const std::string& path, const Location* includedFrom, int depth)
    {
        std::error_code error;
        bool directory = std::filesystem::is_directory(path, error);
        std::ifstream in;
        if (!directory)
            in.open(path, std::ios::binary);
        if (directory || !in)
        {
            std::string problem = directory ? "' is a directory" : "'";
            if (includedFrom)
                throw DeckError(*includedFrom, (directory ? "include file" : "cannot open include file") +
                                                   Quoted(*includedFrom, path) +
                                                   (directory ? " is a directory" : ""));
            throw DeckError((directory ? "deck '" : "cannot open deck '") + Shown({}, path) + problem);
        }
        if (includedFrom && ++files_ > limits_.includedFiles)
            throw DeckError(*includedFrom, "the deck includes more than " +
                                               std::to_string(limits_.includedFiles) + " files");
        if (read_.insert(path).second)
            files.push_back(path);
        ReadStream(path, in, depth);
    }

    void ReadStream(const std::string& name, std::istream& in, int depth)
    {
        auto file = std::make_shared<const std::string>(name);
        std::string_view raw;
        Location where{file, 1, depth > 0};
        Chunk chunk;
        while (true)
        {
            // A fresh chunk, or the lines after a keyword: the data lines that
            // follow may be found at once.
            if (chunk.fresh && TakeDataLines(chunk, where))
                continue;
            try
            {
                if (!NextLine(in, chunk, raw, where))
                    break;
            }
            catch (const DeckError&)
            {
                // Lines before this one come first.
                blocks_.TakeRun();
                throw;
            }
            const int number = where.line;
            if (++lines_ > limits_.lines)
            {
                blocks_.TakeRun();
                throw DeckError(where, "the deck and its includes have more than " +
                                           std::to_string(limits_.lines) + " lines");
            }
            // A byte-order mark that opens a file is not text of the deck.
            if (number == 1 && raw.substr(0, 3) == "\xEF\xBB\xBF")
                raw.remove_prefix(3);
            std::string_view trimmed;
            // As the solver reads it, every line stands on its own: a keyword
            // line that ends in a comma takes nothing of the next line.
            switch (KindOf(raw, trimmed))
            {
            case LineKind::Keyword:
                blocks_.TakeRun();
                Keyword(where, std::string(trimmed), name, depth);
                chunk.fresh = true;
                break;
            case LineKind::Data:
                blocks_.Data(where, trimmed);
                break;
            case LineKind::Skipped:
                break;
            }
            where.line = number + 1;
        }
        blocks_.TakeRun();
        const int number = where.line - 1;
        // A failed read ends the lines as the end of the file does.
        if (chunk.bad || in.bad())
            throw DeckError(Location{file, number + 1, depth > 0}, "the file cannot be read");
    }

    // Each file read, once, in the order first read.
    std::vector<std::string> files;

private:
    BlockBuilder& blocks_;
    const ReadLimits& limits_;
    WorkPool& pool_;
    std::set<std::string> read_;
    int64_t files_ = 0;
    int64_t lines_ = 0;
    // A line that runs past the end of its stream's chunk is gathered here:
    // room for the longest line and the CR of a CR LF end. Every file reads
    // through it, as a line is copied out before an include is read.
    std::vector<char> buffer_;

    struct Got
    {
        std::streamsize count = 0;
        bool bad = false;
    };

    // What one stream has read and not yet handed out as lines: a megabyte
    // at a time, so that most lines are views of it, found by memchr. After
    // a whole megabyte the next one is read on a thread of its own while
    // this one's lines are taken: the copy out of the file is a good part of
    // a large deck's reading.
    struct Chunk
    {
        std::vector<char> data;
        size_t begin = 0, end = 0;
        bool done = false, bad = false;
        bool fresh = false;  // not yet looked at for a run of data lines
        std::vector<char> next;
        // After next, so that a read still under way ends before its room goes.
        std::future<Got> ahead;
    };

    static Got ReadInto(std::istream& in, std::vector<char>& room)
    {
        Got got;
        try
        {
            got.count = in.rdbuf()->sgetn(room.data(), static_cast<std::streamsize>(room.size()));
        }
        catch (...)
        {
            got.bad = true;
        }
        return got;
    }

    // The lines that view the chunk are taken before it is filled again.
    bool Fill(std::istream& in, Chunk& chunk)
    {
        constexpr size_t kChunk = size_t{1} << 20;
        if (chunk.done)
            return false;
        if (chunk.data.empty())
            chunk.data.resize(kChunk);
        Got got;
        if (chunk.ahead.valid())
        {
            got = chunk.ahead.get();
            chunk.data.swap(chunk.next);
        }
        else
            got = ReadInto(in, chunk.data);
        chunk.bad = chunk.bad || got.bad;
        chunk.fresh = true;
        chunk.begin = 0;
        chunk.end = got.count > 0 ? static_cast<size_t>(got.count) : 0;
        chunk.done = chunk.end == 0;
        // Only a whole chunk is likely to have more after it.
        if (chunk.end == chunk.data.size())
        {
            chunk.next.resize(kChunk);
            try
            {
                chunk.ahead = std::async(std::launch::async, [&in, &room = chunk.next] { return ReadInto(in, room); });
            }
            catch (const std::system_error&)
            {
                // No thread to be had: the next chunk is read in its turn.
            }
        }
        return !chunk.done;
    }

    enum class LineKind
    {
        Skipped,  // blank or a comment
        Keyword,
        Data,
    };

    // What a line without its '\n' is, and in text its words without the CR
    // of a CR LF end and the blanks around them.
    static LineKind KindOf(std::string_view raw, std::string_view& text)
    {
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        text = TrimView(raw);
        if (text.empty() || text.substr(0, 2) == "**")
            return LineKind::Skipped;
        return text[0] == '*' ? LineKind::Keyword : LineKind::Data;
    }

    // Past the line length, its CR of a CR LF end not counted.
    bool TooLong(std::string_view raw) const
    {
        const size_t most = static_cast<size_t>(limits_.lineLength) + 1;
        return raw.size() > most || (raw.size() == most && raw.back() != '\r');
    }

    // The whole lines left in the chunk, where they are data lines of a block
    // that the sink takes a run at a time: found on the pool, a share of the
    // chunk each, as the loop of ReadStream would take them one by one. They
    // end before a keyword line or a line too long, which go that way, as
    // does everything when the lines would pass the deck's count. False when
    // no line was taken.
    bool TakeDataLines(Chunk& chunk, Location& where)
    {
        constexpr size_t kLeast = size_t{64} << 10, kShare = size_t{16} << 10;
        chunk.fresh = false;
        // The first line may open with a byte-order mark.
        if (!blocks_.TakesRuns() || where.line <= 1 || chunk.end - chunk.begin < kLeast)
            return false;
        const char* const from = chunk.data.data() + chunk.begin;
        const void* lastNewline = memrchr(from, '\n', chunk.end - chunk.begin);
        if (!lastNewline)
            return false;
        const char* const to = static_cast<const char*>(lastNewline) + 1;
        const size_t bytes = static_cast<size_t>(to - from);
        const size_t shares = std::min<size_t>(size_t{pool_.Threads()} * 2, bytes / kShare);
        if (shares < 2)
            return false;
        struct Share
        {
            const char* begin;
            const char* end;
            std::vector<DataLine> lines;  // their lines counted from the share's first
            int taken = 0;                // lines, data or not, before stop
            const char* stop = nullptr;   // the line that goes the one-by-one way
        };
        std::vector<Share> share(shares);
        // A share begins after the first line end at or past its even cut.
        share[0].begin = from;
        for (size_t k = 1; k < shares; ++k)
        {
            const char* cut = from + bytes * k / shares;
            const void* newline = cut < to ? std::memchr(cut, '\n', static_cast<size_t>(to - cut)) : nullptr;
            share[k].begin = std::max(share[k - 1].begin, newline ? static_cast<const char*>(newline) + 1 : to);
        }
        // Room for a share of lines of 16 characters or more is made here: a
        // pool thread that made it would keep its memory in a heap of its own.
        for (size_t k = 0; k < shares; ++k)
        {
            share[k].end = k + 1 < shares ? share[k + 1].begin : to;
            share[k].lines.reserve(static_cast<size_t>(share[k].end - share[k].begin) / 16 + 1);
        }
        pool_.ForEach(shares, 1, [&](size_t first, size_t last) {
            for (size_t k = first; k < last; ++k)
            {
                Share& s = share[k];
                for (const char* p = s.begin; p < s.end;)
                {
                    const char* newline =
                        static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(s.end - p)));
                    const std::string_view raw(p, static_cast<size_t>(newline - p));
                    std::string_view trimmed;
                    const LineKind kind = TooLong(raw) ? LineKind::Keyword : KindOf(raw, trimmed);
                    // A keyword line or one too long goes the one-by-one way.
                    if (kind == LineKind::Keyword)
                    {
                        s.stop = p;
                        break;
                    }
                    if (kind == LineKind::Data)
                        s.lines.push_back({s.taken, trimmed});
                    ++s.taken;
                    p = newline + 1;
                }
            }
        });
        int64_t taken = 0;
        size_t used = 0;
        while (used < shares)
        {
            taken += share[used].taken;
            if (share[used++].stop)
                break;
        }
        if (taken == 0 || lines_ + taken > limits_.lines)
            return false;
        for (size_t k = 0, line = static_cast<size_t>(where.line); k < used; line += static_cast<size_t>(share[k++].taken))
        {
            for (DataLine& d : share[k].lines)
                d.line += static_cast<int>(line);
            blocks_.DataLines(where, share[k].lines);
        }
        const Share& end = share[used - 1];
        chunk.begin = static_cast<size_t>((end.stop ? end.stop : end.end) - chunk.data.data());
        lines_ += taken;
        where.line += static_cast<int>(taken);
        return true;
    }

    // The next line into raw, without its '\n'; false at the end. A line
    // longer than the limit is refused rather than read on without end; the
    // CR of a CR LF end is not counted in its length.
    bool NextLine(std::istream& in, Chunk& chunk, std::string_view& raw, const Location& where)
    {
        const size_t most = static_cast<size_t>(limits_.lineLength) + 1;
        auto tooLong = [&] {
            return DeckError(where, "the line is longer than " + std::to_string(limits_.lineLength) +
                                        " characters");
        };
        auto checked = [&](std::string_view line) {
            if (TooLong(line))
                throw tooLong();
            raw = line;
            return true;
        };
        size_t gathered = 0;
        bool partial = false;
        while (true)
        {
            // The lines gathered view the chunk: taken before it is read over.
            if (chunk.begin == chunk.end)
                blocks_.TakeRun();
            if (chunk.begin == chunk.end && !Fill(in, chunk))
            {
                if (!partial)
                    return false;
                break;
            }
            const char* from = chunk.data.data() + chunk.begin;
            const size_t left = chunk.end - chunk.begin;
            const char* newline = static_cast<const char*>(std::memchr(from, '\n', left));
            const size_t take = newline ? static_cast<size_t>(newline - from) : left;
            chunk.begin += take + (newline ? 1 : 0);
            if (!partial && newline)
                return checked(std::string_view(from, take));
            if (gathered + take > most)
                throw tooLong();
            // A line gathered before may be among them.
            if (!partial)
                blocks_.TakeRun();
            if (buffer_.size() < most)
                buffer_.resize(most);
            std::memcpy(buffer_.data() + gathered, from, take);
            gathered += take;
            partial = true;
            if (newline)
                break;
        }
        return checked(std::string_view(buffer_.data(), gathered));
    }

    void Keyword(const Location& where, const std::string& text, const std::string& file,
                 int depth)
    {
        std::vector<std::string> fields = SplitFields(text.substr(1));
        std::string keyword = Upper(NoBlanks(fields[0]));
        if (keyword != "INCLUDE")
        {
            blocks_.Keyword(where, text);
            return;
        }
        const std::string input = IncludedFile(where, text);
        if (input.empty())
            throw DeckError(where, "*INCLUDE needs INPUT=");
        if (depth + 1 > kMaxIncludeDepth)
            throw DeckError(where, "*INCLUDE nested more than " +
                                       std::to_string(kMaxIncludeDepth) +
                                       " deep (an include cycle?)");
        std::filesystem::path target(input);
        if (target.is_relative())
            target = std::filesystem::path(file).parent_path() / target;
        ReadFile(target.string(), &where, depth + 1);
    }
};

Deck Parse(const std::string& name, const std::string* text, std::vector<std::string>* warnings,
           const ReadLimits& limits)
{
    Deck deck;
    deck.path = name;
    Parser parser(deck, limits);
    BlockBuilder blocks(parser);
    LineReader reader(blocks, limits, parser.Pool());
    if (text)
    {
        std::istringstream in(*text);
        reader.ReadStream(name, in, 0);
    }
    else
        reader.ReadFile(name, nullptr, 0);
    blocks.Flush();
    parser.Finished();
    deck.files = std::move(reader.files);
    if (warnings)
        *warnings = parser.warnings;
    return deck;
}

} // namespace
} // namespace parsing

bool IdIndex::Insert(int32_t id, int index)
{
    if (runs_.empty() || int64_t{id} >= int64_t{runs_.back().id} + runs_.back().count)
    {
        if (!others_.empty() && others_.count(id))
            return false;
        InsertRun(id, index, 1);
        return true;
    }
    if (Find(id) >= 0)
        return false;
    others_.emplace(id, index);
    return true;
}

void IdIndex::InsertRun(int32_t first, int index, int32_t count)
{
    if (count <= 0)
        return;
    rising_ += static_cast<size_t>(count);
    if (!runs_.empty())
    {
        Run& last = runs_.back();
        if (int64_t{last.id} + last.count == first && int64_t{last.index} + last.count == index)
        {
            last.count += count;
            return;
        }
    }
    RoomForOne(runs_);
    runs_.push_back(Run{first, index, count});
}

int IdIndex::FindOther(int32_t id) const
{
    auto other = others_.find(id);
    return other == others_.end() ? -1 : other->second;
}

void IdIndex::NotHeld(int32_t id)
{
    throw std::out_of_range("id " + std::to_string(id) + " is not in the deck");
}

Deck ParseDeckFile(const std::string& path, std::vector<std::string>* warnings,
                   const ReadLimits& limits)
{
    return parsing::Parse(path, nullptr, warnings, limits);
}

Deck ParseDeckText(const std::string& name, const std::string& text,
                   std::vector<std::string>* warnings, const ReadLimits& limits)
{
    return parsing::Parse(name, &text, warnings, limits);
}

} // namespace deck
