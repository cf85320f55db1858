// The parser's handlers of steps, amplitudes, loads and boundary conditions.
#include "deck_reader/parser.h"

namespace deck::parsing {

// The time period of a procedure that the import does not carry, where
// it gives one: the amplitudes of its step run over it.
void Parser::TimePeriodOf(const Block& b)
{
    if (!kTimedProcedureKeywords.count(b.keyword) || (b.keyword == "MODAL DYNAMIC" && b.Find("STEADYSTATE")) ||
        b.cards.empty() || b.cards[0].fields.size() < 2 || b.cards[0].fields[1].empty())
        return;
    const Card& card = b.cards[0];
    deck_.steps[step_].timePeriod = ToReal(card.where, card.fields[1], "*" + b.keyword + " time period");
}

// An amplitude is named before it may be defined: resolved when the
// whole deck is read.
AmplitudeUse Parser::AmplitudeRef(const Block& b)
{
    const Param* delay = b.Find("TIMEDELAY");
    if (!b.Find("AMPLITUDE"))
    {
        if (delay)
            throw DeckError(b.where, KeywordShown(b.keyword) + ": TIME DELAY needs AMPLITUDE=");
        return {"", b.where};
    }
    return {b.Required("AMPLITUDE"), b.where, delay ? ToReal(b.where, b.Required("TIMEDELAY"), "time delay") : 0.0};
}

// A step's load case holds the modelled sector's real loads only: a card
// of another SECTOR, or the imaginary part of a harmonic load (LOAD
// CASE=2), has no place in it and would land on the modelled nodes.
bool Parser::OtherSectorOrLoadCase(const Block& b)
{
    const std::string sector = b.OptionalWord("SECTOR", "1");
    const std::string loadCase = b.OptionalWord("LOADCASE", "1");
    const bool otherSector = ToInt(b.where, sector, "sector") != 1;
    if (!otherSector && ToInt(b.where, loadCase, "load case") == 1)
        return false;
    if (otherSector)
        Warn(b.where, "*" + b.keyword + ", SECTOR=" + Shown(b.where, sector) +
                          ": loads on sectors other than the modelled sector 1 are not carried; "
                          "the card's lines are left out");
    else
        Warn(b.where, "*" + b.keyword + ", LOAD CASE=" + Shown(b.where, loadCase) +
                          ": the imaginary part of a harmonic load is not carried; "
                          "the card's lines are left out");
    return true;
}

// Whether the card drops what earlier steps defined of its kind: OP=NEW
// on the first card of the keyword in a step.
bool Parser::DropsEarlier(const Block& b)
{
    const std::string op = b.OptionalWord("OP", "MOD");
    if (op != "NEW" && op != "MOD")
        throw DeckError(b.where, "*" + b.keyword + ", OP=" + Shown(b.where, op) + " is not NEW or MOD");
    return step_ >= 0 && stepCards_.insert(b.keyword).second && op == "NEW";
}

// One load per target and block; a later line for the same target adds
// its components.
NodalLoad& Parser::NodalFor(const Block& b, const Card& card, NodalKind kind,
                            std::map<std::string, size_t>& byTarget)
{
    const std::string& target = card.fields[0];
    if (target.empty())
        throw DeckError(card.where, "*" + b.keyword + " line needs a node or node set");
    std::string key = Upper(target);
    auto it = byTarget.find(key);
    if (it != byTarget.end())
        return deck_.nodalLoads[it->second];
    NodalLoad load;
    load.kind = kind;
    load.step = step_;
    load.beforeProcedure = BeforeProcedure();
    load.where = card.where;
    nodalAmplitudes_.push_back(AmplitudeRef(b));
    if (IsInteger(target))
    {
        // Checked with the whole deck (DropLoadsOnMissingNodes).
        load.target.node = ToId(card.where, target, "node id");
        nodalTargets_.push_back({"", card.where});
    }
    else
        nodalTargets_.push_back({target, card.where});
    byTarget[key] = deck_.nodalLoads.size();
    deck_.nodalLoads.push_back(load);
    return deck_.nodalLoads.back();
}

// Initial temperatures (target, temperature), velocities and
// displacements (target, degree of freedom, value) of the model: the
// import's initial conditions. A later line on a target replaces.
void Parser::InitialConditions(const Block& b)
{
    const std::string type = b.RequiredWord("TYPE");
    const bool temperature = type == "TEMPERATURE";
    if (!temperature && type != "VELOCITY" && type != "DISPLACEMENT")
    {
        Warn(b.where, "*INITIAL CONDITIONS, TYPE=" + type + " is not carried; its lines are left out");
        return;
    }
    const NodalKind kind = temperature ? NodalKind::InitialTemperature
                           : type == "VELOCITY" ? NodalKind::InitialVelocity
                                                : NodalKind::InitialDisplacement;
    std::map<std::string, size_t> byTarget;
    for (const Card& line : b.cards)
    {
        // A shell's or beam's temperature gradients are not carried.
        const size_t count = temperature ? 2 : 3;
        const Card card{line.where, ReadFields(b, line, count)};
        if (card.fields.size() < count - 1 || (!temperature && card.fields[1].empty()))
            throw DeckError(card.where, temperature ? "*INITIAL CONDITIONS line needs a target"
                                                    : "*INITIAL CONDITIONS line needs a target and a degree "
                                                      "of freedom");
        NodalLoad& load = NodalFor(b, card, kind, byTarget);
        const int slot = temperature ? 0 : Dof(card, card.fields[1], "degree of freedom") - 1;
        load.given[slot] = true;
        // A value left out is 0, as the solver reads a blank.
        load.values[slot] = card.fields.size() == count && !card.fields.back().empty()
                                ? ToReal(card.where, card.fields.back(), temperature ? "temperature" : "value")
                                : 0.0;
    }
}

// The temperatures of a mechanical step (target, temperature; a value
// left out is 0, as the solver reads a blank): the import's fixed
// temperatures. A later line on a node replaces, in a step or after it.
void Parser::TemperatureBlock(const Block& b)
{
    if (step_ < 0)
        throw DeckError(b.where, "*TEMPERATURE can only appear in a step");
    if (DropsEarlier(b))
        deck_.steps[step_].newTemperatures = true;
    // Temperatures that come from elsewhere than the card's lines.
    for (const char* from : {"FILE", "SUBMODEL", "USER", "LINTEMP"})
        if (b.Find(from))
        {
            Warn(b.where, std::string("*TEMPERATURE, ") + from + " is not carried; its lines are left out");
            return;
        }
    std::map<std::string, size_t> byTarget;
    for (const Card& line : b.cards)
    {
        // A shell's or beam's temperature gradients are not carried.
        const Card card{line.where, ReadFields(b, line, 2)};
        NodalLoad& load = NodalFor(b, card, NodalKind::StepTemperature, byTarget);
        load.given[0] = true;
        load.values[0] = card.fields.size() == 2 && !card.fields[1].empty()
                             ? ToReal(card.where, card.fields[1], "temperature")
                             : 0.0;
    }
}

int Parser::Dof(const Card& card, const std::string& text, const std::string& what)
{
    int32_t dof = ToInt(card.where, text, what);
    if (dof < 1 || dof > 6)
        throw DeckError(card.where, what + " " + std::to_string(dof) + " is not 1 to 6");
    return dof;
}

// A degree of freedom of the solver: 1 to 6, 8 or 11.
int Parser::SolverDof(const Card& card, const std::string& text, const std::string& what)
{
    int32_t dof = ToInt(card.where, text, what);
    if (dof == kPressureDof || dof == kTemperatureDof)
        return dof;
    return Dof(card, text, what);
}

void Parser::Boundary(const Block& b)
{
    if (OtherSectorOrLoadCase(b))
        return;
    if (DropsEarlier(b))
        deck_.steps[step_].newBoundaries = true;
    if (b.Find("MASSFLOW"))
    {
        Warn(b.where, "*BOUNDARY, MASS FLOW: mass flows of a network are not carried; "
                      "the card's lines are left out");
        return;
    }
    std::map<std::string, size_t> byTarget, byTemperatureTarget;
    for (const Card& line : b.cards)
    {
        const Card card{line.where, ReadFields(b, line, 4)};
        if (card.fields.size() < 2)
            throw DeckError(card.where, "*BOUNDARY line needs a target and degrees of freedom");
        const std::string& second = card.fields[1];
        // Degree of freedom 11 is the temperature: a boundary condition
        // of its own. Thermal and network analyses also call it 0.
        auto temperatureDof = [&](const std::string& text, const char* what) {
            int32_t dof = ToInt(card.where, text, what);
            return dof == kTemperatureDof || dof == 0;
        };
        if (IsInteger(second) && temperatureDof(second, "first degree of freedom"))
        {
            if (card.fields.size() >= 3 && !card.fields[2].empty() &&
                !temperatureDof(card.fields[2], "last degree of freedom"))
                throw DeckError(card.where, "degree of freedom 11 (temperature) takes no range");
            NodalLoad& load = NodalFor(b, card, NodalKind::Temperature, byTemperatureTarget);
            load.given[0] = true;
            load.values[0] = card.fields.size() == 4 && !card.fields[3].empty()
                                 ? ToReal(card.where, card.fields[3], "temperature")
                                 : 0.0;
            continue;
        }
        if (IsInteger(second) && ToInt(card.where, second, "first degree of freedom") == kPressureDof)
        {
            if (card.fields.size() >= 3 && !card.fields[2].empty() &&
                ToInt(card.where, card.fields[2], "last degree of freedom") != kPressureDof)
                throw DeckError(card.where, "degree of freedom 8 (pressure) takes no range");
            Warn(card.where, "*BOUNDARY on degree of freedom 8 (pressure) is not carried; "
                             "its lines are left out");
            continue;
        }
        if (!IsInteger(second))
        {
            static const std::map<std::string, std::vector<int>> kTypes = {
                {"ENCASTRE", {1, 2, 3, 4, 5, 6}}, {"PINNED", {1, 2, 3}},
                {"XSYMM", {1, 5, 6}}, {"YSYMM", {2, 4, 6}}, {"ZSYMM", {3, 4, 5}},
                {"XASYMM", {2, 3, 4}}, {"YASYMM", {1, 3, 5}}, {"ZASYMM", {1, 2, 6}}};
            auto it = kTypes.find(Upper(second));
            if (it == kTypes.end() || card.fields.size() != 2)
                throw DeckError(card.where, "*BOUNDARY type" + Quoted(card.where, second) + " is not supported");
            NodalLoad& load = NodalFor(b, card, NodalKind::Displacement, byTarget);
            for (int dof : it->second)
            {
                load.given[dof - 1] = true;
                load.values[dof - 1] = 0.0;
            }
            continue;
        }
        int first = Dof(card, second, "first degree of freedom");
        int last = first;
        if (card.fields.size() >= 3 && !card.fields[2].empty())
            last = Dof(card, card.fields[2], "last degree of freedom");
        if (last < first)
            throw DeckError(card.where, "last degree of freedom is below the first");
        double value = 0.0;
        if (card.fields.size() == 4 && !card.fields[3].empty())
            value = ToReal(card.where, card.fields[3], "displacement");
        NodalLoad& load = NodalFor(b, card, NodalKind::Displacement, byTarget);
        for (int dof = first; dof <= last; ++dof)
        {
            load.given[dof - 1] = true;
            load.values[dof - 1] = value;
        }
    }
}

void Parser::Cload(const Block& b)
{
    if (OtherSectorOrLoadCase(b))
        return;
    if (DropsEarlier(b))
        deck_.steps[step_].newForces = true;
    std::map<std::string, size_t> byTarget;
    for (const Card& line : b.cards)
    {
        const Card card{line.where, ReadFields(b, line, 3)};
        if (card.fields.size() != 3)
            throw DeckError(card.where, "*CLOAD line needs a target, a degree of freedom and a magnitude");
        int dof = SolverDof(card, card.fields[1], "degree of freedom");
        double magnitude = ToReal(card.where, card.fields[2], "magnitude");
        if (dof > 6)
        {
            Warn(card.where, "*CLOAD on degree of freedom " + std::to_string(dof) +
                                 " is not carried; its lines are left out");
            continue;
        }
        // Lines of one card on the same node and direction add up.
        NodalLoad& load = NodalFor(b, card, NodalKind::Force, byTarget);
        load.values[dof - 1] = load.given[dof - 1] ? load.values[dof - 1] + magnitude : magnitude;
        load.given[dof - 1] = true;
    }
}

// Body loads that the import has no load for, by label.
const char* Parser::BodyLoadKind(const std::string& label)
{
    static const std::map<std::string, const char*> kKinds = {
        {"CENTRIFMEM", "centrifugal"},
        {"CORIO", "Coriolis"}, {"ROTA", "rotary acceleration"}, {"BX", "body force"},
        {"BY", "body force"}, {"BZ", "body force"}, {"NEWTON", "Newtonian gravity"}};
    auto it = kKinds.find(label);
    return it == kKinds.end() ? nullptr : it->second;
}

// P, and P1 to P6 of the element's faces: the pressures the import takes.
bool Parser::IsPressureLabel(const std::string& label)
{
    return label == "P" || (label.size() == 2 && label[0] == 'P' && label[1] >= '1' && label[1] <= '6');
}

void Parser::Dload(const Block& b)
{
    if (OtherSectorOrLoadCase(b))
        return;
    if (DropsEarlier(b))
        deck_.steps[step_].newPressures = true;
    for (const Card& line : b.cards)
    {
        if (line.fields.size() >= 2 && (Upper(line.fields[1]) == "GRAV" || Upper(line.fields[1]) == "CENTRIF"))
        {
            BodyLoad(b, line, Upper(line.fields[1]));
            continue;
        }
        if (line.fields.size() >= 2)
            if (const char* kind = BodyLoadKind(Upper(line.fields[1])))
            {
                Warn(b.where, std::string("*DLOAD ") + kind + " loads (" + Upper(line.fields[1]) +
                                  ") are not read; their lines are skipped");
                continue;
            }
        // A label without a load in the import is left out whatever
        // its fields, as some of the solver's take no magnitude.
        if (line.fields.size() == 2 && !line.fields[0].empty() && !IsPressureLabel(Upper(line.fields[1])))
        {
            Warn(line.where, "*DLOAD label" + Named(line.where, Upper(line.fields[1])) +
                                 " is not carried; its lines are left out");
            continue;
        }
        const Card card{line.where, ReadFields(b, line, 3)};
        if (card.fields.size() != 3 || card.fields[0].empty())
            throw DeckError(card.where, "*DLOAD line needs a target, a load label and a magnitude");
        Pressure pressure;
        pressure.where = card.where;
        pressure.step = step_;
        pressure.beforeProcedure = BeforeProcedure();
        std::string label = Upper(card.fields[1]);
        pressure.label = label;
        if (label == "P")
            pressure.face = 0;
        else if (label.size() == 2 && label[0] == 'P' && label[1] >= '1' && label[1] <= '6')
            pressure.face = label[1] - '0';
        else
        {
            // Non-uniform pressures (P2NP), labels of other element
            // families and the like: the import has no load for them.
            Warn(card.where, "*DLOAD label" + Named(card.where, label) +
                                 " is not carried; its lines are left out");
            continue;
        }
        pressure.magnitude = ToReal(card.where, card.fields[2], "magnitude");
        pressureAmplitudes_.push_back(AmplitudeRef(b));
        const std::string& target = card.fields[0];
        if (IsInteger(target))
        {
            pressure.element = ToId(card.where, target, "element id");
            pressureTargets_.push_back({"", card.where});
        }
        else
            pressureTargets_.push_back({target, card.where});
        deck_.pressures.push_back(pressure);
    }
}

// The key of a body load, the solver's way: the same target and label,
// directions within 1e-10, and a centrifugal load's axis the same line,
// its point further along the direction or the same.
int Parser::BodyKeyOf(const BodyKey& key)
{
    for (size_t i = 0; i < bodyKeys_.size(); ++i)
    {
        const BodyKey& k = bodyKeys_[i];
        if (k.target != key.target || k.gravity != key.gravity ||
            std::abs(Dot(k.direction, key.direction) - 1.0) > 1e-10)
            continue;
        if (!key.gravity)
        {
            const Vec along = Sub(k.point, key.point);
            const double length = Length(along);
            if (length > 1e-10 && std::abs(Dot(Scale(along, 1.0 / length), k.direction) - 1.0) > 1e-10)
                continue;
        }
        return static_cast<int>(i);
    }
    bodyKeys_.push_back(key);
    return static_cast<int>(bodyKeys_.size() - 1);
}

// A gravity load (target, GRAV, magnitude, direction) or a centrifugal
// one (target, CENTRIF, square of the rotational speed, a point on the
// axis, the axis' direction) on elements: an inertial load of the import,
// an acceleration or a rotational speed about an axis through the origin.
void Parser::BodyLoad(const Block& b, const Card& line, const std::string& label)
{
    const bool gravity = label == "GRAV";
    const Card card{line.where, ReadFields(b, line, gravity ? 6 : 9)};
    if (card.fields.size() < 3 || card.fields[0].empty())
        throw DeckError(card.where, "*DLOAD line needs a target, a load label and a magnitude");
    // A blank component is 0, as the solver reads it.
    auto component = [&](size_t i) {
        return i < card.fields.size() && !card.fields[i].empty() ? ToReal(card.where, card.fields[i], "component")
                                                                 : 0.0;
    };
    BodyKey key;
    key.target = Upper(card.fields[0]);
    key.gravity = gravity;
    const size_t first = gravity ? 3 : 6;
    const Vec direction{component(first), component(first + 1), component(first + 2)};
    const double length = Length(direction);
    if (!(length > 0) || !std::isfinite(length))
        throw DeckError(card.where, "*DLOAD " + label + " needs a direction that is not zero");
    key.direction = Scale(direction, 1.0 / length);
    Pressure load;
    load.where = card.where;
    load.step = step_;
    load.beforeProcedure = BeforeProcedure();
    load.label = label;
    load.magnitude = ToReal(card.where, card.fields[2], "magnitude");
    load.applicationKind = gravity ? 0 : 5;
    if (!gravity)
    {
        key.point = {component(3), component(4), component(5)};
        const Vec off = Sub(key.point, Scale(key.direction, Dot(key.point, key.direction)));
        // The import turns about the origin, and keeps the speed: the
        // square the solver takes would not scale with an amplitude.
        const char* why = Length(off) > 1e-10 * std::max(1.0, Length(key.point))
                              ? "about an axis that does not pass through the origin"
                          : load.magnitude < 0 ? "of a negative square of the rotational speed"
                          : b.Find("AMPLITUDE") ? "under an amplitude"
                                                : nullptr;
        if (why)
        {
            Warn(card.where, std::string("*DLOAD centrifugal loads (CENTRIF) ") + why +
                                 " are not carried (the import's rotation is a speed about the origin); "
                                 "their lines are left out");
            return;
        }
    }
    std::copy(key.direction.begin(), key.direction.end(), load.direction);
    load.body = 1 + BodyKeyOf(key);
    pressureAmplitudes_.push_back(AmplitudeRef(b));
    if (IsInteger(card.fields[0]))
    {
        load.element = ToId(card.where, card.fields[0], "element id");
        pressureTargets_.push_back({"", card.where});
    }
    else
        pressureTargets_.push_back({card.fields[0], card.where});
    deck_.pressures.push_back(load);
}

void Parser::AmplitudeBlock(const Block& b)
{
    std::string name = b.Required("NAME");
    CheckName(b.where, name, "amplitude name");
    // The solver knows no other definition: it reads the lines as pairs.
    if (const std::string definition = b.OptionalWord("DEFINITION", "TABULAR"); definition != "TABULAR")
        Warn(b.where, "*AMPLITUDE, DEFINITION=" + Shown(b.where, definition) +
                          " is not read; its lines are read as pairs of time and amplitude, as the solver "
                          "reads them");
    if (deck_.amplitudeByName.count(Upper(name)) || userAmplitudes_.count(Upper(name)))
        throw DeckError(b.where, "amplitude" + Named(b.where, name) + " is defined twice");
    // A user subroutine gives its values: there are none to carry.
    if (b.Find("USER"))
    {
        Warn(b.where, "*AMPLITUDE, USER: the values of a user subroutine are not carried; "
                      "loads that name it keep their values without it");
        userAmplitudes_.insert(Upper(name));
        return;
    }
    struct Amplitude amplitude;
    amplitude.name = name;
    amplitude.totalTime = b.OptionalWord("TIME", "STEPTIME") == "TOTALTIME";
    // SHIFTX and SHIFTY move every time and every amplitude.
    auto shift = [&](const char* option) {
        const Param* given = b.Find(option);
        return given && !given->value.empty() ? ToReal(b.where, given->value, option) : 0.0;
    };
    const double shiftTime = shift("SHIFTX"), shiftValue = shift("SHIFTY");
    // As the solver reads them: up to four pairs a line, a line's pairs
    // ending at a blank time; an amplitude left blank (or not given
    // at the line's end) is 0.
    for (const Card& card : b.cards)
    {
        if (card.fields.size() > 8)
            Warn(card.where, "*AMPLITUDE: fields after the fourth pair of a line are not read");
        for (size_t i = 0; i < card.fields.size() && i < 8 && !card.fields[i].empty(); i += 2)
        {
            const double time = ToReal(card.where, card.fields[i], "time") + shiftTime;
            if (!amplitude.times.empty() && time < amplitude.times.back())
                throw DeckError(card.where, "*AMPLITUDE times must not decrease");
            const bool given = i + 1 < card.fields.size() && !card.fields[i + 1].empty();
            amplitude.times.push_back(time);
            amplitude.values.push_back((given ? ToReal(card.where, card.fields[i + 1], "amplitude") : 0.0) +
                                       shiftValue);
        }
    }
    if (amplitude.times.empty())
        throw DeckError(b.where, "*AMPLITUDE needs at least one pair of values");
    deck_.amplitudeByName[Upper(name)] = static_cast<int>(deck_.amplitudes.size());
    deck_.amplitudes.push_back(amplitude);
}

// The solver does not read a step's name (it warns of NAME and runs), nor
// does anything name it: the load case keeps it as written where it fits
// and no earlier step has it, else a name of its own that does.
std::string Parser::StepName(const Block& b)
{
    const std::string fallback = "Step-" + std::to_string(deck_.steps.size() + 1);
    const Param* named = b.Find("NAME");
    const std::string written = named && named->hasValue && !named->written.empty() ? named->written : fallback;
    auto taken = [&](const std::string& name) {
        return std::any_of(deck_.steps.begin(), deck_.steps.end(), [&](const Step& s) { return s.name == name; });
    };
    std::string name = written.substr(0, kMaxStepNameLength);
    for (int n = 2; taken(name); ++n)
    {
        const std::string tag = "~" + std::to_string(n);
        name = written.substr(0, kMaxStepNameLength - tag.size()) + tag;
    }
    if (name != written)
        Warn(b.where, "step name" + Quoted(b.where, written) +
                          (written.size() > kMaxStepNameLength
                               ? " is longer than the " + std::to_string(kMaxStepNameLength) +
                                     " characters of a load case name"
                               : " is used by an earlier step") +
                          ": its load case is named" + Quoted(b.where, name));
    return name;
}

void Parser::StepBlock(const Block& b)
{
    if (step_ >= 0)
        throw DeckError(b.where, "*STEP inside a step (missing *END STEP)");
    Step step;
    step.where = b.where;
    step.name = StepName(b);
    step.perturbation = b.Find("PERTURBATION") != nullptr;
    if (const Param* nlgeom = b.Find("NLGEOM"))
        step.nlgeom = !nlgeom->hasValue || Upper(nlgeom->value) == "YES";
    if (b.Find("INC"))
    {
        step.maxIncrements = ToInt(b.where, b.Required("INC"), "INC");
        if (step.maxIncrements < 1)
            throw DeckError(b.where, "INC must be positive");
    }
    step_ = static_cast<int>(deck_.steps.size());
    deck_.steps.push_back(step);
    stepCards_.clear();
}

void Parser::HeatTransferBlock(const Block& b)
{
    ProcedureBlock(b, "HEAT TRANSFER");
    deck_.steps[step_].solvesTemperature = true;
}

// The increments of a procedure: initial increment, time period,
// minimum and maximum increment.
void Parser::ProcedureBlock(const Block& b, const std::string& procedure)
{
    if (step_ < 0)
        throw DeckError(b.where, "*" + procedure + " must be inside a step");
    Step& step = deck_.steps[step_];
    step.procedure = procedure;
    step.procedureRead = true;
    if (b.cards.empty())
        return;
    const Card& card = b.cards[0];
    size_t count = card.fields.size();
    if (count > 4)
    {
        Warn(card.where, "*" + procedure + ": values after the fourth are not read");
        count = 4;
    }
    for (size_t i = 0; i < count; ++i)
    {
        if (card.fields[i].empty())
            continue;
        step.staticData[i] = ToReal(card.where, card.fields[i], "*" + procedure + " value");
        step.staticCount = static_cast<int>(i) + 1;
    }
    step.timePeriod = step.staticData[1];
}

void Parser::EndStep(const Block& b)
{
    if (step_ < 0)
        throw DeckError(b.where, "*END STEP without *STEP");
    step_ = -1;
}

// A node set may list nodes the deck does not define: they are left out.
// The solver takes a *BOUNDARY or *CLOAD line on a node id that the deck
// does not define as long as the id is not above the largest one: there
// is no node to carry it, so it is left out. Above it the solver refuses
// it, and so does the reader.
void Parser::DropLoadsOnMissingNodes()
{
    // The largest id, looked for only once a load names a node not defined.
    std::optional<int32_t> largest;
    const auto largestId = [&] {
        if (!largest)
        {
            largest = 0;
            for (const Node& node : deck_.nodes)
                largest = std::max(*largest, node.id);
        }
        return *largest;
    };
    size_t kept = 0;
    for (size_t i = 0; i < deck_.nodalLoads.size(); ++i)
    {
        const NodalLoad& load = deck_.nodalLoads[i];
        const int32_t node = load.target.node;
        if (nodalTargets_[i].name.empty() && !deck_.nodeById.count(node))
        {
            if (node > largestId())
                throw DeckError(load.where, "node " + std::to_string(node) + " is not defined");
            Warn(load.where, std::string(load.kind == NodalKind::Force             ? "*CLOAD"
                                         : load.kind == NodalKind::StepTemperature ? "*TEMPERATURE"
                                         : IsInitialCondition(load.kind)           ? "*INITIAL CONDITIONS"
                                                                                   : "*BOUNDARY") +
                                 " names node " + std::to_string(node) +
                                 ", which the deck does not define; the line is left out");
            continue;
        }
        if (kept != i)
        {
            deck_.nodalLoads[kept] = std::move(deck_.nodalLoads[i]);
            nodalTargets_[kept] = std::move(nodalTargets_[i]);
            nodalAmplitudes_[kept] = std::move(nodalAmplitudes_[i]);
        }
        ++kept;
    }
    deck_.nodalLoads.resize(kept);
    nodalTargets_.resize(kept);
    nodalAmplitudes_.resize(kept);
}

// The nodes that only network or fluid elements use (none in most decks).
const std::unordered_set<int32_t>& Parser::FlowOnlyNodes()
{
    if (flowOnly_)
        return *flowOnly_;
    flowOnly_.emplace();
    // A type's name is looked at once, not once an element.
    std::vector<bool> fluidType(deck_.elementTypes.size());
    for (size_t t = 0; t < fluidType.size(); ++t)
        fluidType[t] = deck_.elementTypes[t].starts_with("F3D");
    auto isFlow = [&](const Element& e) {
        return e.kind == ElementKind::Network || fluidType[static_cast<size_t>(e.typeIndex)];
    };
    if (std::none_of(deck_.elements.begin(), deck_.elements.end(), isFlow))
        return *flowOnly_;
    constexpr uint8_t kFlow = 1, kOther = 2;
    std::unordered_map<int32_t, uint8_t> use;
    for (const Element& e : deck_.elements)
        for (int32_t node : deck_.NodesOf(e))
            use[node] |= isFlow(e) ? kFlow : kOther;
    for (const auto& [node, by] : use)
        if (by == kFlow)
            flowOnly_->insert(node);
    return *flowOnly_;
}

bool Parser::IsFlowDof(int32_t node, int32_t dof)
{
    return dof >= 1 && dof <= 6 && FlowOnlyNodes().count(node) > 0;
}

// Degrees of freedom 1 to 6 of a node that only network or fluid
// elements use are no displacement: the solver's networks take 1 as the
// mass flow and 2 as the pressure (or the fluid depth), its fluids 1 to 3
// as the velocity. The import has no load for them: a *BOUNDARY on them
// is left out (its temperature stays); on a set that also holds other
// nodes, it acts on those.
void Parser::DropFlowDegreesOfFreedom()
{
    const std::unordered_set<int32_t>& flow = FlowOnlyNodes();
    if (flow.empty())
        return;
    auto flowOnly = [&](int32_t node) { return flow.count(node) > 0; };
    auto warn = [&](const NodalLoad& load, const char* what) {
        Warn(load.where, std::string("*BOUNDARY on degrees of freedom 1 to 6 of nodes that only network or fluid "
                                     "elements use (their mass flow, pressure or velocity) is not carried; ") +
                             what);
    };
    std::erase_if(deck_.nodalLoads, [&](NodalLoad& load) {
        if (load.kind != NodalKind::Displacement)
            return false;
        if (load.target.setIndex >= 0)
        {
            const std::vector<int32_t>& ids = deck_.nsets[load.target.setIndex].ids;
            const size_t flows = static_cast<size_t>(std::count_if(ids.begin(), ids.end(), flowOnly));
            if (flows == 0)
                return false;
            if (flows < ids.size())
            {
                warn(load, "the line leaves them out");
                load.target.subsetIndex = static_cast<int>(deck_.subsets.size());
                deck_.subsets.emplace_back();
                std::copy_if(ids.begin(), ids.end(), std::back_inserter(deck_.subsets.back()),
                             [&](int32_t node) { return !flowOnly(node); });
                return false;
            }
        }
        else if (!flowOnly(load.target.node))
            return false;
        warn(load, "the line is left out");
        return true;
    });
}

int Parser::AmplitudeNamed(const AmplitudeUse& ref)
{
    if (ref.name.empty())
        return -1;
    auto it = deck_.amplitudeByName.find(Upper(ref.name));
    if (it == deck_.amplitudeByName.end() && userAmplitudes_.count(Upper(ref.name)))
        return -1;
    if (it == deck_.amplitudeByName.end())
        throw DeckError(ref.where, "amplitude" + Named(ref.where, ref.name) + " is not defined");
    return ref.delay == 0.0 ? it->second : Delayed(it->second, ref.delay);
}

// A TIME DELAY of d moves the amplitude by d in time: at time t it is
// the amplitude's value at t - d. The loads of the card name a copy of
// its own, whose times are d later, named after it.
int Parser::Delayed(int index, double delay)
{
    auto [it, added] = delayedAmplitudes_.try_emplace({index, delay}, static_cast<int>(deck_.amplitudes.size()));
    if (!added)
        return it->second;
    Amplitude copy = deck_.amplitudes[index];
    for (double& time : copy.times)
        time += delay;
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", delay);
    // Short enough for a field's name, and no other amplitude's.
    constexpr size_t kNameRoom = 31;
    auto taken = [&](const std::string& name) {
        return deck_.amplitudeByName.count(Upper(name)) || userAmplitudes_.count(Upper(name)) ||
               std::any_of(deck_.amplitudes.begin(), deck_.amplitudes.end(),
                           [&](const Amplitude& a) { return Upper(a.name) == Upper(name); });
    };
    const std::string& base = deck_.amplitudes[index].name;
    auto named = [&](const std::string& tail) {
        return base.substr(0, kNameRoom > tail.size() ? kNameRoom - tail.size() : 0) + tail;
    };
    const std::string tail = std::string(" DELAY ") + text;
    copy.name = named(tail);
    for (int k = 2; taken(copy.name); ++k)
        copy.name = named(tail + " " + std::to_string(k));
    deck_.amplitudes.push_back(std::move(copy));
    return it->second;
}

} // namespace deck::parsing
