#include "deck_reader/step_loads.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>

namespace deck {

namespace {

// What the solver keeps apart: boundary conditions, point loads,
// pressures (and body loads), and the initial conditions, which no step
// changes; each over its own entities and directions.
enum Group { kBoundaries, kForces, kPressures, kTemperatures, kInitial, kGroups };

// A degree of freedom of a node (0 to 5, the temperature 6; an initial
// displacement's kDisplacementSlot on, beside the initial velocity's), a
// face label of an element (0 P, 1 to 6 Pn), or a body load's key
// (kBodySlot on).
constexpr int kTemperatureSlot = 6;
constexpr int kDisplacementSlot = 8;
constexpr int kBodySlot = 8;

int64_t KeyOf(int32_t id, int slot)
{
    return static_cast<int64_t>(slot) << 32 | static_cast<uint32_t>(id);
}

// The value on one node and direction (element and face) in the step being
// read, and the load of the deck it came from.
struct Entry
{
    double value = 0;
    int amplitude = -1;
    int owner = -1;     // index of the load in its list
    int step = -1;      // the step that last set it
};

// The value of an amplitude at a time: linear between its points, its end
// values beyond them.
double AmplitudeAt(const Amplitude& amplitude, double time)
{
    const std::vector<double>& t = amplitude.times;
    const std::vector<double>& v = amplitude.values;
    if (time <= t.front())
        return v.front();
    if (time >= t.back())
        return v.back();
    size_t i = static_cast<size_t>(std::upper_bound(t.begin(), t.end(), time) - t.begin());
    const double span = t[i] - t[i - 1];
    if (span <= 0)
        return v[i];
    return v[i - 1] + (v[i] - v[i - 1]) * (time - t[i - 1]) / span;
}

class Resolver
{
public:
    explicit Resolver(const Deck& deck) : deck_(deck)
    {
        out_.nodalLoads = deck.nodalLoads;
        out_.pressures = deck.pressures;
        for (int g = 0; g < kGroups; ++g)
        {
            const size_t n = g == kPressures ? deck.pressures.size() : deck.nodalLoads.size();
            owned_[g].assign(n, 0);
            scale_[g].assign(n, 1.0);
            scaled_[g].assign(n, false);
            scaledCopy_[g].assign(n, -1);
        }
    }

    StepLoads Run()
    {
        // The model data acts from the first step on.
        ApplyItemsOf(-1, false);
        const std::vector<Step>& steps = deck_.steps;
        for (size_t s = 0; s < steps.size(); ++s)
        {
            const Step& step = steps[s];
            // A perturbation step starts without the forces and step
            // temperatures carried into it (pressures and body loads stay,
            // in it and after it); a perturbation buckling step takes its
            // own loads away when it ends.
            const bool afterBuckle = s > 0 && steps[s - 1].buckle && steps[s - 1].perturbation;
            if (step.perturbation || afterBuckle)
            {
                Clear(kForces);
                Clear(kTemperatures);
            }
            if (afterBuckle)
                Clear(kPressures);
            if (step.newBoundaries)
                Clear(kBoundaries);
            if (step.newForces)
                Clear(kForces);
            if (step.newPressures)
                Clear(kPressures);
            if (step.newTemperatures)
                Clear(kTemperatures);
            // The procedure card drops what came before it, the step's own
            // cards too: a buckling step's card every load, a steady-state
            // dynamics step's every load but the centrifugal ones.
            ApplyItemsOf(static_cast<int>(s), true);
            if (step.buckle || step.steadyStateDynamics)
            {
                Clear(kForces);
                Clear(kTemperatures);
            }
            if (step.buckle)
                Clear(kPressures);
            if (step.steadyStateDynamics)
                ClearPressuresBut("CENTRIF");
            ApplyItemsOf(static_cast<int>(s), false);
            out_.nodalOfStep.push_back({});
            out_.pressuresOfStep.push_back({});
            const bool masked = MaskTemperatures(step);
            Emit(static_cast<int>(s), out_.nodalOfStep.back(), out_.pressuresOfStep.back());
            if (masked)
                UnmaskTemperatures();
            // A step that solves for temperatures ends with its own field in
            // their place; a modal dynamics step leaves them at their
            // initial values.
            if (step.solvesTemperature || step.modalDynamic)
                Clear(kTemperatures);
            EndStep(step);
        }
        return std::move(out_);
    }

private:
    const Deck& deck_;
    StepLoads out_;
    std::unordered_map<int64_t, Entry> state_[kGroups];
    std::vector<int> owned_[kGroups];          // entries each load owns
    std::vector<double> scale_[kGroups];       // its values' factor when carried on
    std::vector<bool> scaled_[kGroups];        // carried on without its amplitude
    std::vector<int> scaledCopy_[kGroups];     // the load made for that, -1 none
    std::unordered_map<int64_t, Entry> maskedState_;  // the temperatures of a step's masking
    std::vector<int> maskedOwned_;
    // Loads made for part of a load, by their source, values, amplitude and places.
    std::map<std::tuple<int, int, std::vector<double>, int, std::vector<int32_t>>, int> made_;

    static Group GroupOf(const NodalLoad& load)
    {
        return load.kind == NodalKind::Force             ? kForces
               : load.kind == NodalKind::StepTemperature ? kTemperatures
               : IsInitialCondition(load.kind)           ? kInitial
                                                         : kBoundaries;
    }

    const std::vector<int32_t>& IdsOf(const NodalLoad& load, std::vector<int32_t>& single) const
    {
        if (load.target.subsetIndex >= 0)
            return deck_.subsets[load.target.subsetIndex];
        if (load.target.setIndex >= 0)
            return deck_.nsets[load.target.setIndex].ids;
        single.assign(1, load.target.node);
        return single;
    }
    const std::vector<int32_t>& IdsOf(const Pressure& pressure, std::vector<int32_t>& single) const
    {
        if (pressure.subsetIndex >= 0)
            return deck_.subsets[pressure.subsetIndex];
        if (pressure.setIndex >= 0)
            return deck_.elsets[pressure.setIndex].ids;
        single.assign(1, pressure.element);
        return single;
    }

    // How often the load's target names a member: a force or a pressure
    // on a set acts on a member as often as the set names it.
    double TimesOf(const NodalLoad& load, int32_t id) const
    {
        return load.kind == NodalKind::Force && load.target.setIndex >= 0 ? deck_.nsets[load.target.setIndex].Times(id)
                                                                          : 1.0;
    }
    double TimesOf(const Pressure& pressure, int32_t id) const
    {
        return !pressure.body && pressure.setIndex >= 0 ? deck_.elsets[pressure.setIndex].Times(id) : 1.0;
    }

    // The directions a load names, with their values.
    static std::vector<std::pair<int, double>> SlotsOf(const NodalLoad& load)
    {
        std::vector<std::pair<int, double>> slots;
        if (load.kind == NodalKind::Temperature || load.kind == NodalKind::StepTemperature ||
            load.kind == NodalKind::InitialTemperature)
        {
            if (load.given[0])
                slots.push_back({kTemperatureSlot, load.values[0]});
            return slots;
        }
        const int base = load.kind == NodalKind::InitialDisplacement ? kDisplacementSlot : 0;
        for (int dof = 0; dof < 6; ++dof)
            if (load.given[dof])
                slots.push_back({base + dof, load.values[dof]});
        return slots;
    }
    static std::vector<std::pair<int, double>> SlotsOf(const Pressure& pressure)
    {
        return {{pressure.body ? kBodySlot + pressure.body : pressure.face, pressure.magnitude}};
    }

    // The solver's refusal of two loads on one place in one step.
    static std::string TwoAmplitudes(const NodalLoad&, int32_t id, int slot)
    {
        return "node " + std::to_string(id) + ", degree of freedom " + std::to_string(slot % kDisplacementSlot + 1) +
               " has two forces under different amplitudes in one step";
    }
    static std::string TwoAmplitudes(const Pressure& pressure, int32_t id, int slot)
    {
        if (pressure.body)
            return "element " + std::to_string(id) + " has two " +
                   (pressure.label == "GRAV" ? "gravity" : "centrifugal") +
                   " loads under different amplitudes in one step";
        return "element " + std::to_string(id) + ", label " +
               (slot == 0 ? std::string("P") : "P" + std::to_string(slot)) +
               " has two pressures under different amplitudes in one step";
    }

    // One fixed temperature a node in a step: a *BOUNDARY's (degree of
    // freedom 11) holds where a *TEMPERATURE gives one too, and a step that
    // solves for temperatures takes none of *TEMPERATURE, nor does a modal
    // or steady-state dynamics step. What is masked for the step goes on
    // after it.
    bool MaskTemperatures(const Step& step)
    {
        const bool none = step.solvesTemperature || step.modalDynamic || step.steadyStateDynamics;
        auto masks = [&](int64_t key) {
            const int32_t node = static_cast<int32_t>(static_cast<uint32_t>(key));
            return none || state_[kBoundaries].count(KeyOf(node, kTemperatureSlot)) > 0;
        };
        if (std::none_of(state_[kTemperatures].begin(), state_[kTemperatures].end(),
                         [&](const auto& entry) { return masks(entry.first); }))
            return false;
        maskedState_ = state_[kTemperatures];
        maskedOwned_ = owned_[kTemperatures];
        for (auto it = state_[kTemperatures].begin(); it != state_[kTemperatures].end();)
            if (masks(it->first))
            {
                --owned_[kTemperatures][it->second.owner];
                it = state_[kTemperatures].erase(it);
            }
            else
                ++it;
        return true;
    }
    void UnmaskTemperatures()
    {
        state_[kTemperatures] = std::move(maskedState_);
        owned_[kTemperatures] = std::move(maskedOwned_);
    }

    void Clear(Group g)
    {
        state_[g].clear();
        std::fill(owned_[g].begin(), owned_[g].end(), 0);
    }

    // Drops the pressures and body loads but those of the label kept.
    void ClearPressuresBut(const char* kept)
    {
        for (auto it = state_[kPressures].begin(); it != state_[kPressures].end();)
            if (deck_.pressures[it->second.owner].label != kept)
            {
                --owned_[kPressures][it->second.owner];
                it = state_[kPressures].erase(it);
            }
            else
                ++it;
    }

    void Set(Group g, int64_t key, const Entry& entry)
    {
        auto [it, added] = state_[g].try_emplace(key, entry);
        if (!added)
        {
            --owned_[g][it->second.owner];
            it->second = entry;
        }
        ++owned_[g][entry.owner];
    }

    template <class Load>
    void Apply(Group g, int index, const Load& load, int step)
    {
        std::vector<int32_t> single;
        const std::vector<int32_t>& ids = IdsOf(load, single);
        for (const auto& [slot, value] : SlotsOf(load))
            for (int32_t id : ids)
            {
                const int64_t key = KeyOf(id, slot);
                Entry entry{value * TimesOf(load, id), load.amplitudeIndex, index, step};
                auto it = state_[g].find(key);
                // Forces and pressures that one step puts on the same place
                // add up; a temperature replaces, as a boundary condition does.
                if (g != kBoundaries && g != kTemperatures && step >= 0 && it != state_[g].end() && it->second.step == step)
                {
                    if (it->second.amplitude != load.amplitudeIndex)
                        throw DeckError(load.where, TwoAmplitudes(load, id, slot));
                    entry.value += it->second.value;
                }
                Set(g, key, entry);
            }
    }

    // The step's cards before its procedure card, or the others.
    void ApplyItemsOf(int step, bool beforeProcedure)
    {
        for (size_t i = 0; i < deck_.nodalLoads.size(); ++i)
            if (deck_.nodalLoads[i].step == step && deck_.nodalLoads[i].beforeProcedure == beforeProcedure)
                Apply(GroupOf(deck_.nodalLoads[i]), static_cast<int>(i), deck_.nodalLoads[i], step);
        for (size_t i = 0; i < deck_.pressures.size(); ++i)
            if (deck_.pressures[i].step == step && deck_.pressures[i].beforeProcedure == beforeProcedure)
                Apply(kPressures, static_cast<int>(i), deck_.pressures[i], step);
    }

    // The load as it acts now when every place it names holds its own
    // value: the deck's load, or its copy carried on without the amplitude.
    // -1 when some places hold another value.
    template <class Load>
    int Whole(Group g, int index, const std::vector<Load>& loads)
    {
        const Load& load = loads[index];
        const bool scaled = scaled_[g][index];
        const int amplitude = scaled ? -1 : load.amplitudeIndex;
        std::vector<int32_t> single;
        const std::vector<int32_t>& ids = IdsOf(load, single);
        const std::vector<std::pair<int, double>> slots = SlotsOf(load);
        if (static_cast<size_t>(owned_[g][index]) != ids.size() * slots.size())
            return -1;
        for (const auto& [slot, value] : slots)
            for (int32_t id : ids)
            {
                auto it = state_[g].find(KeyOf(id, slot));
                if (it == state_[g].end() || it->second.owner != index || it->second.amplitude != amplitude ||
                    it->second.value != value * scale_[g][index])
                    return -1;
            }
        if (!scaled)
            return index;
        return -2;
    }

    static void SetValue(NodalLoad& load, int slot, double value)
    {
        const int dof = slot == kTemperatureSlot ? 0 : slot % kDisplacementSlot;
        load.given[dof] = true;
        load.values[dof] = value;
    }
    static void SetValue(Pressure& pressure, int, double value) { pressure.magnitude = value; }
    static void ClearValues(NodalLoad& load)
    {
        std::fill(std::begin(load.given), std::end(load.given), false);
        std::fill(std::begin(load.values), std::end(load.values), 0.0);
    }
    static void ClearValues(Pressure&) {}
    static void Target(NodalLoad& load, int32_t id)
    {
        load.target.setIndex = -1;
        load.target.subsetIndex = -1;
        load.target.node = id;
    }
    static void Target(Pressure& pressure, int32_t id)
    {
        pressure.setIndex = -1;
        pressure.subsetIndex = -1;
        pressure.element = id;
    }

    template <class Load>
    void EmitLoad(Group g, int index, std::vector<Load>& loads, std::vector<int>& into)
    {
        const int whole = Whole(g, index, loads);
        if (whole >= 0)
        {
            into.push_back(whole);
            return;
        }
        if (whole == -2)
        {
            if (scaledCopy_[g][index] < 0)
            {
                Load copy = loads[index];
                ClearValues(copy);
                for (const auto& [slot, value] : SlotsOf(loads[index]))
                    SetValue(copy, slot, value * scale_[g][index]);
                copy.amplitudeIndex = -1;
                scaledCopy_[g][index] = static_cast<int>(loads.size());
                loads.push_back(copy);
            }
            into.push_back(scaledCopy_[g][index]);
            return;
        }
        // What this load still holds, one load per set of values: the
        // places of each in a list.
        const Load source = loads[index];
        std::vector<int32_t> single;
        const std::vector<int32_t>& ids = IdsOf(source, single);
        const std::vector<std::pair<int, double>> slots = SlotsOf(source);
        std::map<std::pair<std::vector<double>, int>, std::vector<int32_t>> byValues;
        for (int32_t id : ids)
        {
            std::vector<double> values;
            int amplitude = -1;
            for (const auto& [slot, unused] : slots)
            {
                auto it = state_[g].find(KeyOf(id, slot));
                if (it == state_[g].end() || it->second.owner != index)
                    continue;
                values.push_back(slot);
                values.push_back(it->second.value);
                amplitude = it->second.amplitude;
            }
            if (!values.empty())
                byValues[{values, amplitude}].push_back(id);
        }
        for (const auto& [valued, places] : byValues)
        {
            auto [it, added] = made_.try_emplace({g, index, valued.first, valued.second, places},
                                                 static_cast<int>(loads.size()));
            if (added)
            {
                Load made = source;
                ClearValues(made);
                for (size_t k = 0; k < valued.first.size(); k += 2)
                    SetValue(made, static_cast<int>(valued.first[k]), valued.first[k + 1]);
                made.amplitudeIndex = valued.second;
                Target(made, places.size() == 1 ? places[0] : 0);
                if (places.size() > 1)
                    (g == kPressures ? out_.pressureLists : out_.nodalLists)[it->second] = places;
                loads.push_back(made);
            }
            into.push_back(it->second);
        }
    }

    // A load on an empty set acts nowhere; it is handed over in its own
    // step all the same, for the import to say so.
    template <class Load>
    bool Empty(const Load& load, int step) const
    {
        std::vector<int32_t> single;
        return (load.step < 0 || load.step == step) && IdsOf(load, single).empty();
    }

    void Emit(int step, std::vector<int>& nodal, std::vector<int>& pressures)
    {
        for (size_t i = 0; i < deck_.nodalLoads.size(); ++i)
        {
            const Group g = GroupOf(deck_.nodalLoads[i]);
            if (owned_[g][i] > 0)
                EmitLoad(g, static_cast<int>(i), out_.nodalLoads, nodal);
            else if (Empty(deck_.nodalLoads[i], step))
                nodal.push_back(static_cast<int>(i));
        }
        for (size_t i = 0; i < deck_.pressures.size(); ++i)
            if (owned_[kPressures][i] > 0)
                EmitLoad(kPressures, static_cast<int>(i), out_.pressures, pressures);
            else if (Empty(deck_.pressures[i], step))
                pressures.push_back(static_cast<int>(i));
    }

    // Values under an amplitude of step time go on at their end-of-step value.
    void EndStep(const Step& step)
    {
        const double period = step.timePeriod;
        for (int g = 0; g < kGroups; ++g)
            for (auto& [key, entry] : state_[g])
            {
                if (entry.amplitude < 0 || deck_.amplitudes[entry.amplitude].totalTime)
                    continue;
                const double factor = AmplitudeAt(deck_.amplitudes[entry.amplitude], period);
                entry.value *= factor;
                entry.amplitude = -1;
                if (!scaled_[g][entry.owner])
                {
                    scaled_[g][entry.owner] = true;
                    scale_[g][entry.owner] = factor;
                }
            }
    }
};

} // namespace

StepLoads LoadsOfSteps(const Deck& deck)
{
    return Resolver(deck).Run();
}

} // namespace deck
