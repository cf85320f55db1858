#pragma once
// The contents of a solver deck as the parser leaves them: plain data, every
// reference already checked, nothing of the model interfaces yet.

#include "deck_reader/element_types.h"
#include "utilities/memory/large_array.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace deck {

// A line of a deck file; the file's name is shared by all its lines.
struct Location
{
    std::shared_ptr<const std::string> file;
    int line = 0;
    bool included = false;  // a file that the deck includes, not the deck itself

    std::string Text() const { return (file ? *file : std::string()) + ":" + std::to_string(line); }
};

// A malformed deck: the message names file and line.
class DeckError : public std::runtime_error
{
public:
    DeckError(const Location& where, const std::string& message)
        : std::runtime_error(where.Text() + ": " + message)
    {
    }
    explicit DeckError(const std::string& message) : std::runtime_error(message) {}
};

struct Node
{
    int32_t id = 0;
    double xyz[3] = {0, 0, 0};
};

// An element's node ids and type name live in its deck (Deck::NodesOf and
// Deck::TypeOf): a mesh of millions holds them in one array, not one heap
// block each.
// Its members in an order without padding: a mesh of millions holds one
// each (32 bytes).
struct Element
{
    size_t firstNode = 0;  // in Deck::connectivity
    int32_t id = 0;
    unsigned shape = 0;    // shape code of the element topology
    int dimension = 0;     // 0 point, 1 curve, 2 surface, 3 volume
    int32_t typeIndex = 0; // in Deck::elementTypes
    int32_t nodeCount = 0;
    bool shell = false;    // a structural shell rather than a planar solid
    bool membrane = false; // a shell that keeps its face labels (ElementShape)
    ElementKind kind = ElementKind::Structural;
};

// A node or element set: members in first-mention order, no repeats.
struct Set
{
    std::string name;
    std::vector<int32_t> ids;
    // The members the deck names more than once, by rising id, with how
    // often: the solver keeps every naming, and a force or a pressure on
    // the set acts on such a member that many times over. Counted for the
    // sets that forces and pressures name.
    std::vector<std::pair<int32_t, double>> repeats;

    // How often the set names a member of it.
    double Times(int32_t id) const
    {
        auto it = std::lower_bound(repeats.begin(), repeats.end(), std::pair<int32_t, double>(id, 0.0));
        return it != repeats.end() && it->first == id ? it->second : 1.0;
    }
};

// Property word ids of the database's material numbering.
constexpr int32_t kWordYoungsModulus = 2;   // E1, E2, E3: 2 to 4
constexpr int32_t kWordPoissonRatio = 5;    // nu12, nu23, nu31: 5 to 7
constexpr int32_t kWordShearModulus = 8;    // G12, G23, G31: 8 to 10
constexpr int32_t kWordPoissonRatio13 = 13;
constexpr int32_t kWordDensity = 16;
constexpr int32_t kWordConductivity = 17;  // packed 11, 12, 13, 22, 23, 33: 17 to 22
constexpr int32_t kWordSpecificHeat = 23;
constexpr int32_t kWordExpansion = 24;     // 11, 22, 33, 12, 23, 31: 24 to 29
constexpr int32_t kWordStiffness = 54;      // 21 packed 3D stiffness terms: 54 to 74

// Material categories, which set the directionality.
constexpr int32_t kIsotropic = 1;
constexpr int32_t kOrthotropic = 2;
constexpr int32_t kAnisotropic = 3;
constexpr int32_t kLamina = 5;              // 2D orthotropic (plane stress)

// One property of a material: a constant (one value), or a table over
// temperature (one value per temperature, temperatures rising).
struct MaterialWord
{
    int32_t id = 0;
    std::string name;
    std::vector<double> values;
    std::vector<double> temperatures;
};

struct Material
{
    std::string name;
    int32_t category = kIsotropic;
    bool hasElastic = false;
    std::vector<MaterialWord> words;

    const MaterialWord* Word(int32_t id) const
    {
        for (const MaterialWord& word : words)
            if (word.id == id)
                return &word;
        return nullptr;
    }
    // The value of a constant word, 0 when the material has none.
    double Value(int32_t id) const
    {
        const MaterialWord* word = Word(id);
        return word && !word->values.empty() ? word->values[0] : 0.0;
    }
};

enum class SectionKind { Solid, Shell, Beam };

// One layer of a composite shell section, bottom first.
struct Ply
{
    double thickness = 0;
    int materialIndex = -1;
    double angle = 0;       // degrees
};

struct Section
{
    SectionKind kind = SectionKind::Solid;
    std::string elset;      // the set's name as the deck spells it
    int elsetIndex = -1;
    int materialIndex = -1; // -1 for a composite shell section
    // A composite shell section: its layers, its name (LAYUP=, else the
    // set's) and the reference surface's distance from the mid-surface as
    // a fraction of the thickness (OFFSET=; SPOS 0.5, SNEG -0.5).
    bool composite = false;
    std::vector<Ply> plies;
    std::string layup;
    double offset = 0;
    bool hasThickness = false;
    double thickness = 0;   // a truss's is its cross-section area
    // A beam section: its shape as the solver names it (RECT, CIRC, PIPE,
    // BOX), its dimensions in the deck's order, the first section direction
    // (the solver's default when the deck gives none) and OFFSET1, OFFSET2.
    std::string shape;
    std::vector<double> dimensions;
    double direction[3] = {0, 0, -1};
    double beamOffset[2] = {0, 0};
    int dimension = 0;      // of the elements it covers
    // The elements it gives a property: those of its set that take one.
    std::vector<int32_t> elements;
    std::string keyword;    // that defined it, for messages: "SHELL SECTION"
    Location where;
};

// Where a nodal load or boundary condition applies: a node set or one node;
// some nodes of the set where it acts on only those (Deck::subsets).
struct NodeTarget
{
    int setIndex = -1;
    int32_t node = 0;
    int subsetIndex = -1;
};

// Boundary conditions, forces, fixed temperatures (of a *BOUNDARY, or of a
// *TEMPERATURE in a mechanical step), and the initial conditions of the
// model data.
enum class NodalKind
{
    Displacement,
    Force,
    Temperature,
    StepTemperature,
    InitialTemperature,
    InitialVelocity,
    InitialDisplacement
};

inline bool IsInitialCondition(NodalKind kind)
{
    return kind == NodalKind::InitialTemperature || kind == NodalKind::InitialVelocity ||
           kind == NodalKind::InitialDisplacement;
}

// A temperature (degree of freedom 11, or an initial one) is the first value.
struct NodalLoad
{
    NodalKind kind = NodalKind::Displacement;
    NodeTarget target;
    bool given[6] = {false, false, false, false, false, false};
    double values[6] = {0, 0, 0, 0, 0, 0};
    int amplitudeIndex = -1;
    int step = -1;          // -1: model data, in force in every step
    bool beforeProcedure = false;  // in its step, before the procedure card
    Location where;
};

// A distributed pressure on element faces (solids), on the face of shells
// or on element edges (planar solids).
struct Pressure
{
    int setIndex = -1;      // element set, or -1 for one element
    int32_t element = 0;
    int subsetIndex = -1;   // some elements of the set, where it acts on only those
    std::string label;      // upper case, as the deck gives it
    int face = 0;           // 1 to 6 from the label Pn, 0 for the label P
    int applicationKind = 1; // 1 faces, 2 edges
    int dimension = 0;
    double magnitude = 0;
    int amplitudeIndex = -1;
    int step = -1;
    bool beforeProcedure = false;  // in its step, before the procedure card
    Location where;
    // A body load (GRAV, CENTRIF) rather than a pressure: 1 + the index of
    // its key, what the solver tells its body loads apart by (the target as
    // written, the label, the direction, a centrifugal load's axis). Its
    // direction is of unit length: the gravity's, or the axis of rotation.
    int body = 0;
    double direction[3] = {0, 0, 0};
};

struct EquationTerm
{
    int32_t node = 0;
    int32_t dof = 0;
    double coefficient = 0;
};

struct Equation
{
    std::vector<EquationTerm> terms;  // the first term is the dependent one
    Location where;
};

// A *TRANSFORM: the degrees of freedom of its set's nodes in *BOUNDARY,
// *CLOAD and *EQUATION are along local directions, rectangular (a on the
// local x axis, b in the local x-y plane, both from the origin) or
// cylindrical (radial, tangential and axial about the axis from a to b,
// which depend on the node's position).
struct Transform
{
    int setIndex = -1;
    bool cylindrical = false;
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    Location where;
};

struct Amplitude
{
    std::string name;
    std::vector<double> times;
    std::vector<double> values;
    bool totalTime = false;   // TIME=TOTAL TIME: over the time since the first step
};

struct Surface
{
    std::string name;
    std::vector<int32_t> elements;   // the elements whose faces make it
    // The deck's labels S1 to S6, numbered as the solver numbers them, not
    // as the database's faces (the import hands over the elements only); of
    // shells 1 top (SPOS), 2 bottom (SNEG).
    std::vector<int> faces;
};

struct ContactPair
{
    std::string interaction;
    int slave = -1;
    int master = -1;
    int step = -1;
    Location where;
};

struct Step
{
    std::string name;
    bool nlgeom = false;
    int32_t maxIncrements = 100;
    // "STATIC", "HEAT TRANSFER", or empty when the step names no procedure
    // that the import carries.
    std::string procedure;
    // Initial increment, period, minimum and maximum increment.
    double staticData[4] = {1.0, 1.0, 0.0, 0.0};
    int staticCount = 0;
    // The step's time period, over which an amplitude of step time runs:
    // that of *STATIC or *HEAT TRANSFER, or of a procedure the import does
    // not carry whose first line gives one as they do (*DYNAMIC, *VISCO, ...).
    double timePeriod = 1.0;
    bool perturbation = false;    // *STEP, PERTURBATION
    bool buckle = false;          // a *BUCKLE step
    // OP=NEW on the step's first card of the kind: what earlier steps
    // defined of it is dropped.
    bool newBoundaries = false, newForces = false, newPressures = false, newTemperatures = false;
    // A heat transfer or coupled step: its temperatures are solved for, and
    // no *TEMPERATURE gives them.
    bool solvesTemperature = false;
    bool steadyStateDynamics = false;  // a *STEADY STATE DYNAMICS step
    bool modalDynamic = false;         // a *MODAL DYNAMIC step
    bool procedureRead = false;        // its procedure card is read
    Location where;
};

// Node or element id to its index in the deck. Ids that come in rising
// order, as meshes number them, are held as runs of consecutive ids at
// consecutive indices (a mesh numbered without gaps is one run); an id
// below one already held goes to a tree beside them.
class IdIndex
{
public:
    // False, and nothing changes, when the id is held already.
    bool Insert(int32_t id, int index);
    size_t count(int32_t id) const { return Find(id) >= 0 ? 1 : 0; }
    // The index of an id that is held; throws std::out_of_range otherwise.
    int at(int32_t id) const
    {
        const int index = Find(id);
        if (index < 0)
            NotHeld(id);
        return index;
    }
    // The index, or -1.
    int Find(int32_t id) const
    {
        int32_t following = 0;
        return FindInRun(id, &following);
    }
    // As Find, and in *following how many of the ids just above id are
    // held at the indices just after its (0 where that is not known).
    int FindInRun(int32_t id, int32_t* following) const
    {
        const Run* run = RunAbove(id);
        if (run != runs_.data())
        {
            --run;
            if (int64_t{id} - run->id < run->count)
            {
                *following = run->count - 1 - (id - run->id);
                return run->index + (id - run->id);
            }
        }
        *following = 0;
        return others_.empty() ? -1 : FindOther(id);
    }
    size_t size() const { return rising_ + others_.size(); }
    // Ids first to first + count - 1 at indices from index on; every one of
    // them above every id held (Above(first)).
    void InsertRun(int32_t first, int index, int32_t count);
    // Whether id is above every id held.
    bool Above(int32_t id) const
    {
        return runs_.empty() || int64_t{id} >= int64_t{runs_.back().id} + runs_.back().count;
    }
    // Calls f(id) for every id held from first to last, in rising order.
    template <typename F>
    void ForEachIn(int32_t first, int32_t last, F f) const;

private:
    struct Run
    {
        int32_t id;     // the first id
        int32_t index;  // of the first id
        int32_t count;
    };
    int FindOther(int32_t id) const;
    [[noreturn]] static void NotHeld(int32_t id);
    // The first run that starts above id.
    const Run* RunAbove(int32_t id) const
    {
        return std::upper_bound(runs_.data(), runs_.data() + runs_.size(), id,
                                [](int32_t value, const Run& run) { return value < run.id; });
    }

    LargeVector<Run> runs_;
    size_t rising_ = 0;  // ids in the runs
    std::map<int32_t, int> others_;
};

template <typename F>
void IdIndex::ForEachIn(int32_t first, int32_t last, F f) const
{
    const Run* run = RunAbove(first);
    const Run* const end = runs_.data() + runs_.size();
    if (run != runs_.data())
        --run;  // it may hold first
    int64_t next = first;  // the lowest id of the runs not handed out
    auto other = others_.lower_bound(first);
    while (true)
    {
        int64_t rising = INT64_MAX;
        for (; run != end; ++run)
        {
            const int64_t from = std::max<int64_t>(next, run->id);
            if (from < int64_t{run->id} + run->count)
            {
                rising = from;
                break;
            }
        }
        const bool moreA = rising <= last;
        const bool moreB = other != others_.end() && other->first <= last;
        if (!moreA && !moreB)
            return;
        // The runs and the tree never hold one id both.
        if (moreA && (!moreB || rising < other->first))
        {
            f(static_cast<int32_t>(rising));
            next = rising + 1;
        }
        else
        {
            f((other++)->first);
        }
    }
}

struct Deck
{
    std::string path;       // the top file as given
    std::vector<std::string> files; // the files read (the top file and its includes), as opened
    // The mesh's arrays are mapped on huge pages once large: a million
    // elements then cost a few hundred page faults, not tens of thousands.
    LargeVector<Node> nodes;
    LargeVector<Element> elements;
    LargeVector<int32_t> connectivity;      // every element's node ids, in the deck's order
    std::vector<std::string> elementTypes;  // upper case, as the deck names them
    std::vector<Set> nsets;
    std::vector<Set> elsets;
    std::vector<Material> materials;
    std::vector<Section> sections;
    std::vector<NodalLoad> nodalLoads;
    std::vector<Pressure> pressures;
    std::vector<Equation> equations;
    std::vector<Transform> transforms;  // in the deck's order
    std::vector<Amplitude> amplitudes;
    std::vector<Surface> surfaces;
    std::vector<ContactPair> contactPairs;
    std::vector<Step> steps;
    // The members of a set that a load acts on where it acts on some of
    // them only: a boundary's structural nodes of a set that network nodes
    // share, a pressure's elements of one kind in a set of solids and shells.
    std::vector<std::vector<int32_t>> subsets;

    // Upper-case name to index.
    std::map<std::string, int> nsetByName, elsetByName, materialByName, amplitudeByName,
        surfaceByName;
    // Id to index.
    IdIndex nodeById, elementById;

    std::span<const int32_t> NodesOf(const Element& element) const
    {
        return {connectivity.data() + element.firstNode, static_cast<size_t>(element.nodeCount)};
    }
    const std::string& TypeOf(const Element& element) const { return elementTypes[element.typeIndex]; }
};

// What one deck may ask of the machine: included files, lines read over
// all files, members over all sets, and the longest line.
struct ReadLimits
{
    int64_t includedFiles = 10'000;
    int64_t lines = 200'000'000;
    int64_t setMembers = 50'000'000;
    int64_t lineLength = 1 << 20;   // characters of one line
};

// Reads the deck and every file it includes; throws DeckError. What the
// reader skips or reads only in part is named in warnings, one line per
// kind with the file and line where it first appears.
Deck ParseDeckFile(const std::string& path, std::vector<std::string>* warnings = nullptr,
                   const ReadLimits& limits = {});

// Reads a deck given as text; includes are found relative to the directory
// of name. Throws DeckError.
Deck ParseDeckText(const std::string& name, const std::string& text,
                   std::vector<std::string>* warnings = nullptr, const ReadLimits& limits = {});

} // namespace deck
