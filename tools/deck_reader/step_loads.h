#pragma once
// The loads and boundary conditions that act in each step, as the solver
// carries them from step to step.

#include "deck_reader/deck.h"

#include <cstdint>
#include <map>
#include <vector>

namespace deck {

struct StepLoads
{
    // The deck's own loads first, then those made for what a step holds
    // that no load of the deck holds as it stands (a sum on one node, the
    // rest of a set that a later step changes in part, a value carried on
    // without its amplitude).
    std::vector<NodalLoad> nodalLoads;
    std::vector<Pressure> pressures;
    // Loads made for part of a set act on these nodes or elements, by index.
    std::map<int, std::vector<int32_t>> nodalLists, pressureLists;
    // Per step, the indices of the loads above that act in it.
    std::vector<std::vector<int>> nodalOfStep, pressuresOfStep;
};

// In a step act the model data's boundary conditions and what earlier steps
// applied (OP=MOD), less what the step itself changes: its boundary
// conditions replace those on the same node and degree of freedom; its
// forces, pressures and body loads replace earlier ones on the same node
// and direction (element and face, element and body load key) and add to
// those the step itself defines there; a force or a pressure on a set acts
// on a member as often as the set names it. The initial conditions of the
// model data act in every step, a later one replacing an earlier. OP=NEW
// drops what earlier steps defined of its kind. A *STEP, PERTURBATION
// starts without the forces and step temperatures carried into it, its
// pressures and body loads going on. A procedure card drops what came
// before it, the cards of its own step too: a *BUCKLE every load, so that
// its step acts with the loads after the card only, which go on after it
// unless it is a perturbation step; a *STEADY STATE DYNAMICS the loads and
// step temperatures but the centrifugal loads, those after the card going
// on after the step. A step that solves for temperatures, a modal or a
// steady-state dynamics step takes no step temperature; after the first
// none goes on (its solution takes their place), nor after a modal
// dynamics step. A value under an amplitude goes
// on into later steps at the value it reached at the end of its step,
// unless the amplitude runs on total time. Throws DeckError where the
// solver refuses: two forces on one node and direction in one step under
// different amplitudes.
StepLoads LoadsOfSteps(const Deck& deck);

} // namespace deck
