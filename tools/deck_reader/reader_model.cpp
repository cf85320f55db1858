/*
 * Turns a parsed deck into a finite element model in memory and serves it through the IFM
 * enumeration interface. A constructor runs Build, whose stages lean on each other: the mesh comes
 * first, materials and properties then fill the section slots beside the elements, loads point at
 * nodes, groups and amplitude fields made before them, and steps gather the loads into load cases,
 * subcases and one job. The model owns the objects it makes and lends raw pointers to them, so
 * they have to stay at fixed addresses. A caller asks a GetNum method for a count and hands an
 * array of that size to the matching Enum method.
 */
#include "deck_reader/reader_model.h"

#include "deck_reader/step_loads.h"
#include "deck_reader/text_copy.h"
#include "deck_reader/transforms.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <new>
#include <set>
#include <utility>

namespace deck {

namespace {

// Material classification words: a plain (type 0) material with the
// linear elastic constitutive model (1); its category comes from the deck.
constexpr int32_t kPlainMaterial = 0;
// Longest field name that the database keeps.
constexpr size_t kFieldNameLength = 31;
constexpr int32_t kLinearElasticModel = 1;
// The sides of a shell.
constexpr int kShellTop = 1;
constexpr int kShellBottom = 2;

// Lends the addresses of owned objects in the order they were made; ownership stays with the
// vector. The caller's array must have room for items.size() pointers, the number that Count gives
// for the same container, since nothing here can check its length. A null array is left alone.
template <typename T, typename I>
void Fill(I** out, const std::vector<std::unique_ptr<T>>& items)
{
    if (!out)
        return;
    for (size_t i = 0; i < items.size(); ++i)
        out[i] = items[i].get();
}

// The slices of an array of the mesh's objects for LargeObjects::make, shared
// out among the pool's threads, of at least so many items: below that a
// thread's share of the fresh pages costs less than handing it over.
constexpr size_t kLeastPerSlice = 16384;

// The returned callable holds only a reference to the pool, so it must not outlive it.
auto SlicesOf(WorkPool& pool)
{
    return [&pool](size_t count, const auto& work) { pool.ForEach(count, kLeastPerSlice, work); };
}

// Objects held side by side.
template <typename T, typename I>
void FillObjects(I** out, LargeObjects<T>& items)
{
    if (!out)
        return;
    // The objects lie in one block and not behind a pointer each, so their own addresses are lent,
    // which hold only as long as the block does.
    for (size_t i = 0; i < items.size(); ++i)
        out[i] = &items[i];
}

// For vectors that hold borrowed pointers already, such as groups_ and lbcs_, whose objects belong
// to other members.
template <typename I, typename T>
void Fill(I** out, const std::vector<T*>& items)
{
    if (!out)
        return;
    for (size_t i = 0; i < items.size(); ++i)
        out[i] = items[i];
}

// Takes vectors and LargeObjects alike, as both have size(). The interface counts in int, so a
// family has to stay within its range.
template <typename C>
void Count(int* out, const C& items)
{
    if (out)
        *out = static_cast<int>(items.size());
}

void Zero(int* out)
{
    if (out)
        *out = 0;
}

// A section's property words: a thickness or a truss's area, and a beam's
// shape, dimensions, direction and offsets.
WordList SectionWords(const Section& section)
{
    WordList words;
    // One deck value has two meanings: 2.5 is a Thickness on a section of dimension 2 and an Area
    // on one of dimension 1. Any other dimension gets neither word, even with hasThickness set.
    if (section.hasThickness && section.dimension == 2)
        words.push_back(ReaderWord::Real("Thickness", kWordThickness, section.thickness));
    else if (section.hasThickness && section.dimension == 1)
        words.push_back(ReaderWord::Real("Area", kWordArea, section.thickness));
    if (section.kind != SectionKind::Beam)
        return words;
    words.push_back(ReaderWord::Text("Section", kWordBeamShape, section.shape));
    // Names count from 1 and ids from kWordBeamDimension, so the third dimension (k = 2) is
    // "Dimension 3" with the id kWordBeamDimension + 2.
    for (size_t k = 0; k < section.dimensions.size(); ++k)
        words.push_back(ReaderWord::Real("Dimension " + std::to_string(k + 1),
                                         kWordBeamDimension + static_cast<int32_t>(k), section.dimensions[k]));
    // The three components share one name and one id; only the axis tells them apart.
    for (int axis = 0; axis < 3; ++axis)
        words.push_back(ReaderWord::VectorComponent("Direction 1", kWordBeamDirection, axis, section.direction[axis]));
    for (int k = 0; k < 2; ++k)
        words.push_back(
            ReaderWord::Real("Offset " + std::to_string(k + 1), kWordBeamOffset + k, section.beamOffset[k]));
    return words;
}

} // namespace

// Takes the file name without its directory and last extension: runs/beam.inp gives beam. A path
// without a file name gives the fixed fallback, so that the job is never nameless.
std::string JobName(const Deck& deck)
{
    std::string name = std::filesystem::path(deck.path).stem().string();
    if (name.empty())
        name = "k7import";
    // One character of the buffer is kept for the terminating null.
    return name.substr(0, kLongNameBuffer - 1);
}

// Leaves the caller's deck as it is. With no deck to take from, BuildMesh copies the connectivity,
// so both copies exist at once.
ReaderModel::ReaderModel(const Deck& deck, const std::string& databaseName,
                         const ModelSettings& settings)
{
    Build(deck, nullptr, databaseName, settings);
}

// Passes one deck twice, as the source to read and as the one to empty. On return its nodes and
// connectivity are gone.
ReaderModel::ReaderModel(Deck&& deck, const std::string& databaseName, const ModelSettings& settings)
{
    Build(deck, &deck, databaseName, settings);
}

// When a deck is taken, deck and taken are the same object. Once BuildMesh has emptied the nodes
// and connectivity of taken, they are empty through deck as well, so later stages must go by
// nodes_, connectivity_ and the deck's id indexes.
void ReaderModel::Build(const Deck& deck, Deck* taken, const std::string& databaseName,
                        const ModelSettings& settings)
{
    name_ = databaseName;
    fileName_ = deck.path;
    // A setting of 32 gives 8 threads and one of 3 gives 3; 0 leaves the number to the pool's
    // default constructor.
    pool_ = settings.threads > 0 ? std::make_unique<WorkPool>(std::min(settings.threads, 8u))
                                 : std::make_unique<WorkPool>();
    analysisType_ = settings.analysisType;
    // A deck of heat-transfer steps only is a thermal model.
    bool thermal = !deck.steps.empty();
    // A single step of another procedure keeps the analysis type of the settings. So does a deck
    // without steps, for which thermal starts out false.
    for (const Step& step : deck.steps)
        thermal = thermal && step.procedure == "HEAT TRANSFER";
    if (thermal)
        analysisType_ = "Thermal";
    // The order matters: the materials stage writes into elementSections_ and elements_, the loads
    // stage looks up nodes_, groups and frames_, and the steps stage reads the stepLbcs_ and lbcs_
    // that the loads stage leaves.
    BuildMesh(deck, taken);
    BuildMaterialsAndProperties(deck);
    BuildLoads(deck);
    BuildSteps(deck, settings);
    // The threads serve only the building of the mesh and the sections. Whatever runs after this
    // finds pool_ null.
    pool_.reset();
}

ReaderModel::~ReaderModel() = default;

// The frames were made by placement new in the tail of the nodes' block, so they are destroyed by
// hand and not deleted. This must run before nodes_ gives that block back.
ReaderModel::PlacedFrames::~PlacedFrames()
{
    for (ReaderFrame* frame : made)
        std::destroy_at(frame);
}

// Makes two large blocks, the nodes with the frames in their tail and the elements with the
// sections in theirs, and then the groups and constraints. The placing functions run in slices
// shared among threads, so each call may write only to what belongs to its own item.
void ReaderModel::BuildMesh(const Deck& deck, Deck* taken)
{
    // A transformed node is given in its transform's frame, which is its
    // reference frame and the frame of its degrees of freedom.
    std::vector<FrameAxes> axes(deck.transforms.size() + 1);
    // Slot 0 keeps its default axes for the global frame, so transform t is at t + 1 both here and
    // among the placed frames.
    for (size_t t = 0; t < deck.transforms.size(); ++t)
        TransformFrame(deck.transforms[t], axes[t + 1]);
    nodeTransforms_ = NodeTransforms(deck);
    // Made in place and never moved: the groups and loads hold their
    // addresses. The frames follow the nodes, the global one first, where
    // each node reaches its own.
    nodes_.make(
        deck.nodes.size(), SlicesOf(*pool_),
        [&](ReaderNode* place, size_t i) {
            const Node& node = deck.nodes[i];
            // Steps from this node to the end of the node array, where the tail begins: of 10
            // nodes, node 3 adds 7. The frames are made only after the nodes, so at this point
            // their addresses may be kept but not read through.
            const ReaderFrame* frames = reinterpret_cast<const ReaderFrame*>(place + (deck.nodes.size() - i));
            // An empty nodeTransforms_ means that no node is transformed; a negative entry means
            // the same for one node.
            const int transform = nodeTransforms_.empty() ? -1 : nodeTransforms_[i];
            if (transform < 0)
            {
                new (place) ReaderNode(node.id, node.xyz, frames);
                return;
            }
            // The stored position is in the axes of the node's frame, so it has a meaning only
            // together with that frame.
            double position[3];
            PositionInFrame(axes[transform + 1], node.xyz, position);
            new (place) ReaderNode(node.id, position, frames + transform + 1);
        },
        axes.size() * sizeof(ReaderFrame));
    ReaderFrame* frames = reinterpret_cast<ReaderFrame*>(nodes_.tail());
    // With the room reserved, no push_back below can fail between making a frame and recording it
    // for destruction.
    placedFrames_.made.reserve(axes.size());
    for (size_t t = 0; t < axes.size(); ++t)
        placedFrames_.made.push_back(
            new (frames + t) ReaderFrame(static_cast<int32_t>(t), axes[t].type, axes[t].origin, axes[t].axes));
    globalFrame_ = placedFrames_.made.front();
    // The global frame is left out, so frames_[t] belongs to transform t and has the id t + 1.
    // BuildLoads indexes it that way.
    frames_.assign(placedFrames_.made.begin() + 1, placedFrames_.made.end());
    // A taken deck's nodes are given back before the elements are made,
    // which can then have their memory.
    if (taken)
        taken->nodes = decltype(taken->nodes)();
    if (taken)
    {
        connectivity_ = std::move(taken->connectivity);
        taken->connectivity = LargeVector<int32_t>();
    }
    else
    {
        // The runs are reordered in place below, which a deck that is only lent must not see,
        // hence the copy.
        connectivity_.assign(deck.connectivity.begin(), deck.connectivity.end());
    }
    // Each element's run stays where the deck put it, turned into the
    // topology's node order (which is not always the deck's) in place. The
    // sections follow the elements, first the one of elements of none.
    const size_t sections = deck.sections.size() + 1;
    elements_.make(
        deck.elements.size(), SlicesOf(*pool_),
        [&](ReaderElement* place, size_t i) {
            const Element& element = deck.elements[i];
            // firstNode is an offset and not a pointer, so it holds for a copied array and a moved
            // one alike. The runs of two elements must not overlap, as slices reorder them without
            // a lock.
            int32_t* run = connectivity_.data() + element.firstNode;
            const std::span<const int> order = DatabaseNodeOrder(element.shape, element.nodeCount);
            // A buffer is needed because writing straight into run would overwrite nodes still to
            // be read. The order {0, 2, 1} turns the run {7, 8, 9} into {7, 9, 8}; an empty order
            // leaves the run as it is.
            int32_t turned[256];
            if (!order.empty() && order.size() <= std::size(turned))
            {
                for (size_t k = 0; k < order.size(); ++k)
                    turned[k] = run[order[k]];
                std::copy(turned, turned + order.size(), run);
            }
            // The distance to the array's end leads to slot 0 of the sections, as with the frames
            // above. An element that no section claims stays on that slot.
            const ElementSection* none =
                reinterpret_cast<const ElementSection*>(place + (deck.elements.size() - i));
            new (place) ReaderElement(element.id, element.shape, element.dimension, none, element.firstNode,
                                      element.nodeCount);
        },
        sections * sizeof(ElementSection));
    elementSections_ = reinterpret_cast<ElementSection*>(elements_.tail());
    // A slot starts with the connectivity alone; BuildMaterialsAndProperties fills in the rest
    // from slot 1 on. As each slot keeps the raw pointer, connectivity_ must not be reallocated
    // from here on.
    for (size_t k = 0; k < sections; ++k)
        new (elementSections_ + k) ElementSection{.connectivity = connectivity_.data()};
    // Node and element groups share one numbering: 2 node sets and 3 element sets give the ids 1
    // and 2, then 3 to 5. Each vector of groups also keeps the order of its sets, since BuildLoads
    // picks a group by set index.
    int32_t groupId = 0;
    for (const Set& set : deck.nsets)
    {
        nodeGroups_.push_back(std::make_unique<ReaderNodeGroup>(++groupId, set.name, NodesOf(deck, set.ids)));
        groups_.push_back(nodeGroups_.back().get());
    }
    for (const Set& set : deck.elsets)
    {
        elementGroups_.push_back(
            std::make_unique<ReaderElementGroup>(++groupId, set.name, ElementsOf(deck, set.ids)));
        groups_.push_back(elementGroups_.back().get());
    }
    for (size_t i = 0; i < deck.equations.size(); ++i)
    {
        const Equation& equation = deck.equations[i];
        const EquationTerm& dependent = equation.terms[0];
        std::vector<int32_t> nodes, dofs;
        std::vector<double> coefficients;
        // a1 u1 + a2 u2 + ... = 0 makes u1 = sum of (-ai / a1) ui.
        for (size_t t = 1; t < equation.terms.size(); ++t)
        {
            nodes.push_back(equation.terms[t].node);
            dofs.push_back(equation.terms[t].dof);
            // For 2 u1 - u2 + 4 u3 = 0 this gives 0.5 for u2 and -2 for u3. The first term's
            // coefficient must not be zero.
            coefficients.push_back(-equation.terms[t].coefficient / dependent.coefficient);
        }
        mpcs_.push_back(std::make_unique<ReaderMpc>(static_cast<int32_t>(i + 1), dependent.node,
                                                    dependent.dof, nodes, dofs, coefficients));
    }
}

// The amplitudes have to be the first fields, because BuildLoads names amplitude i as field i + 1.
// Materials add their temperature tables behind them, and the sections then tie properties,
// materials and laminates to the elements.
void ReaderModel::BuildMaterialsAndProperties(const Deck& deck)
{
    std::set<std::string> fieldNames;
    for (size_t i = 0; i < deck.amplitudes.size(); ++i)
    {
        const Amplitude& amplitude = deck.amplitudes[i];
        fieldNames.insert(amplitude.name);
        fields_.push_back(std::make_unique<ReaderAmplitude>(
            static_cast<int32_t>(i + 1), amplitude.name, amplitude.times, amplitude.values));
    }
    for (size_t i = 0; i < deck.materials.size(); ++i)
    {
        const Material& material = deck.materials[i];
        WordList words;
        words.push_back(ReaderWord::Integer("MATERIALCATEGORY", 0, material.category));
        words.push_back(ReaderWord::Integer("MATERIALTYPE", 0, kPlainMaterial));
        // A material without elastic data has no model word at all, rather than one with a zero.
        if (material.hasElastic)
            words.push_back(ReaderWord::Integer("MATERIALMODEL", 0, kLinearElasticModel));
        // An isotropic coefficient of a material of another directionality
        // fills the diagonal that the directionality reads.
        std::vector<std::pair<const MaterialWord*, int32_t>> given;
        for (const MaterialWord& word : material.words)
        {
            // The original goes in first and its diagonal copies straight after it; the reuse of
            // lastField below relies on their being neighbours.
            given.push_back({&word, word.id});
            // A coefficient counts as isotropic only if the first directional word is absent. An
            // expansion alone on a material that is not isotropic is thus written under
            // kWordExpansion, + 1 and + 2, and a conductivity under kWordConductivity, + 3 and +
            // 5.
            const bool isotropic = (word.id == kWordExpansion && !material.Word(kWordExpansion + 1)) ||
                                   (word.id == kWordConductivity && !material.Word(kWordConductivity + 3));
            if (isotropic && material.category != kIsotropic)
                for (int32_t diagonal : word.id == kWordExpansion ? std::array{kWordExpansion + 1, kWordExpansion + 2}
                                                                   : std::array{kWordConductivity + 3, kWordConductivity + 5})
                    given.push_back({&word, diagonal});
        }
        int32_t lastField = 0;
        for (size_t g = 0; g < given.size(); ++g)
        {
            const MaterialWord& word = *given[g].first;
            const int32_t id = given[g].second;
            // Without temperatures the first value is the constant, so a word needs at least one
            // value.
            if (word.temperatures.empty())
            {
                words.push_back(ReaderWord::Real(word.name, id, word.values[0]));
                continue;
            }
            // The same word again under another id: its table became a field when the original was
            // handled, so a coefficient written under three ids makes one field and three words
            // that name it.
            if (g > 0 && given[g - 1].first == &word)
            {
                words.push_back(ReaderWord::Field(word.name, id, lastField));
                continue;
            }
            // A table over temperature is a field of its own, after the
            // amplitudes, that the word names.
            int32_t fieldId = static_cast<int32_t>(fields_.size() + 1);
            // The cut falls on the material's name so that the word's name survives: a tail of 5
            // characters leaves 26 of the 31.
            std::string tail = "." + word.name;
            std::string fieldName = material.name.substr(0, kFieldNameLength - tail.size()) + tail;
            if (!fieldNames.insert(fieldName).second)
            {
                // Names cut to the database's length may meet: the id
                // tells them apart.
                tail += "." + std::to_string(fieldId);
                fieldName = material.name.substr(0, kFieldNameLength - tail.size()) + tail;
                fieldNames.insert(fieldName);
            }
            // One field is appended for each id handed out, which keeps an id equal to the
            // position in fields_ plus 1. The next fieldId is worked out from that.
            fields_.push_back(std::make_unique<ReaderAmplitude>(
                fieldId, fieldName, word.temperatures, word.values, kTemperatureVariable));
            words.push_back(ReaderWord::Field(word.name, id, fieldId));
            lastField = fieldId;
        }
        // The database numbers materials from 1 in the order they are made.
        materials_.push_back(std::make_unique<ReaderMaterial>(static_cast<int32_t>(i + 1),
                                                              material.name, std::move(words)));
    }
    for (size_t i = 0; i < deck.sections.size(); ++i)
    {
        const Section& section = deck.sections[i];
        properties_.push_back(std::make_unique<ReaderProperty>(
            static_cast<int32_t>(i + 1), section.dimension, SectionWords(section)));
        // Slot 0 is for elements without a section, so section i fills slot i + 1. The slot lies
        // in the elements' block, which is why elements can keep its address after this loop.
        ElementSection& given = elementSections_[i + 1];
        given.property = properties_.back().get();
        // Exactly one of material and laminate is set: a composite has its materials in its plies.
        // The lookup needs materials_ to be complete and in the deck's order.
        given.material = section.composite ? nullptr : materials_[section.materialIndex].get();
        given.laminate = section.composite ? Laminate(deck, section) : nullptr;
        // The section's elements are its set's, which never names one
        // twice: each slice gives its own elements their section.
        const std::vector<int32_t>& ids = section.elements;
        // elementById turns an id of the deck into a position in elements_. The slices only read
        // it, so they can share it.
        pool_->ForEach(ids.size(), kLeastPerSlice, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k)
                elements_[deck.elementById.at(ids[k])].SetSection(&given);
        });
    }
}

// Makes the ply sequence of a composite section; laminates_ keeps it and the caller borrows the
// pointer. With 3 materials the first laminate gets the id 4 and the next one 5, so an id never
// means both a material and a laminate.
IFMLamPlySeq* ReaderModel::Laminate(const Deck& deck, const Section& section)
{
    std::vector<std::unique_ptr<ReaderLamPly>> plies;
    // The total thickness, from which the bottom's position follows. Two plies of 1 give h = 2,
    // hence -1 for an offset of 0 (the reference is the mid-surface) and -2 for an offset of 0.5
    // (the reference is the top).
    double h = 0;
    for (const Ply& ply : section.plies)
    {
        const Material& material = deck.materials[ply.materialIndex];
        // Materials are numbered from 1 by their index, so materialIndex + 1 is the id of the
        // ply's material.
        plies.push_back(std::make_unique<ReaderLamPly>(ply.materialIndex + 1, material.name, ply.thickness,
                                                       ply.angle));
        h += ply.thickness;
    }
    // Laminates are made after the materials, and numbered on from them.
    const auto id = static_cast<int32_t>(deck.materials.size() + laminates_.size() + 1);
    // The bottom's position from the reference surface, which lies
    // section.offset thicknesses above the mid-surface.
    laminates_.push_back(
        std::make_unique<ReaderLamPlySeq>(id, section.layup, std::move(plies), -h * (0.5 + section.offset)));
    return laminates_.back().get();
}

// Built on the address of nodes_, so this may be called only once nodes_ has been made.
MemberRuns<ReaderNode> ReaderModel::NodesOf(const Deck& deck, const std::vector<int32_t>& ids)
{
    return MemberRuns<ReaderNode>(nodes_.data(), ids, deck.nodeById);
}

MemberRuns<ReaderElement> ReaderModel::ElementsOf(const Deck& deck, const std::vector<int32_t>& ids)
{
    return MemberRuns<ReaderElement>(elements_.data(), ids, deck.elementById);
}

// Makes a group for the use of a load alone: it has the id 0 and no name and is not entered in
// groups_, so EnumGroups does not list it. Each group is held by its own pointer, so the address
// returned survives the growth of internalGroups_.
ReaderElementGroup* ReaderModel::InternalElementGroup(const Deck& deck,
                                                      const std::vector<int32_t>& ids)
{
    internalGroups_.push_back(std::make_unique<ReaderElementGroup>(0, "", ElementsOf(deck, ids)));
    return internalGroups_.back().get();
}

// Splits ids by the transform of their nodes, with the parts in order of first appearance and the
// ids in their given order. Nodes 1, 2, 3 with the transforms -1, 0, -1 give {-1: 1, 3} and {0:
// 2}. nodeTransforms_ must not be empty, which BuildLoads checks before it calls.
std::vector<std::pair<int, std::vector<int32_t>>> ReaderModel::NodesByTransform(const Deck& deck,
                                                                               const std::vector<int32_t>& ids)
{
    std::vector<std::pair<int, std::vector<int32_t>>> parts;
    for (int32_t id : ids)
    {
        const int transform = nodeTransforms_[deck.nodeById.at(id)];
        auto part = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.first == transform; });
        if (part == parts.end())
            part = parts.insert(parts.end(), {transform, {}});
        part->second.push_back(id);
    }
    return parts;
}

// The counterpart of InternalElementGroup for nodes, likewise kept out of groups_.
ReaderNodeGroup* ReaderModel::InternalNodeGroup(const Deck& deck, const std::vector<int32_t>& ids)
{
    internalNodeGroups_.push_back(std::make_unique<ReaderNodeGroup>(0, "", NodesOf(deck, ids)));
    return internalNodeGroups_.back().get();
}

// Makes the nodal loads, then the pressures and body loads, then the contacts, with ids running on
// through all three. The first two kinds are tied to their steps by stepLbcs_, contacts by the
// step number in lbcSteps_; BuildSteps joins the two.
void ReaderModel::BuildLoads(const Deck& deck)
{
    const StepLoads inSteps = LoadsOfSteps(deck);
    // Only what acts in some step is made; a deck without steps keeps its
    // model data all the same.
    std::vector<bool> nodalUsed(inSteps.nodalLoads.size(), false), pressureUsed(inSteps.pressures.size(), false);
    for (const std::vector<int>& ofStep : inSteps.nodalOfStep)
        for (int i : ofStep)
            nodalUsed[i] = true;
    for (const std::vector<int>& ofStep : inSteps.pressuresOfStep)
        for (int i : ofStep)
            pressureUsed[i] = true;
    // Here the flags are set from the deck's own list, where a negative step marks what was given
    // outside any step. This relies on a load having the same index in the deck and in inSteps.
    if (deck.steps.empty())
    {
        for (size_t i = 0; i < deck.nodalLoads.size(); ++i)
            nodalUsed[i] = deck.nodalLoads[i].step < 0;
        for (size_t i = 0; i < deck.pressures.size(); ++i)
            pressureUsed[i] = deck.pressures[i].step < 0;
    }
    // A nodal load on nodes of several frames is one LBC a frame.
    std::vector<std::vector<IFMLoadsAndBoundaryConditions*>> nodalLbcs(inSteps.nodalLoads.size());
    std::vector<IFMLoadsAndBoundaryConditions*> pressureLbcs(inSteps.pressures.size(), nullptr);

    int32_t lbcId = 0;
    int displacements = 0, forces = 0, temperatures = 0, pressures = 0, gravities = 0, rotations = 0, contacts = 0,
        initialTemperatures = 0, initialVelocities = 0, initialDisplacements = 0;
    // Amplitude 0 is field 1, and so on; a negative index gives 0, which stands for no field.
    auto fieldOf = [](int amplitude) { return amplitude >= 0 ? amplitude + 1 : 0; };
    // Appends to three vectors together, so that entry i of each is about the same LBC:
    // lbcObjects_ owns it, lbcs_ is what the interface lends out and lbcSteps_ says where it acts.
    // The raw pointer is taken before the move, which leaves lbc null.
    auto add = [this](std::unique_ptr<IFMLoadsAndBoundaryConditions> lbc, int step) {
        lbcs_.push_back(lbc.get());
        lbcSteps_.push_back(step);
        lbcObjects_.push_back(std::move(lbc));
        return lbcs_.back();
    };

    for (size_t i = 0; i < inSteps.nodalLoads.size(); ++i)
    {
        if (!nodalUsed[i])
            continue;
        const NodalLoad& load = inSteps.nodalLoads[i];
        // A degree of freedom that was not given gets kNoData and not 0, because 0 is a real
        // value, such as that of a held displacement.
        double values[6];
        for (int dof = 0; dof < 6; ++dof)
            values[dof] = load.given[dof] ? load.values[dof] : kNoData;
        IFMNodeOutput* target = nullptr;
        const std::vector<int32_t> single{load.target.node};
        const std::vector<int32_t>* members = &single;
        // The most specific target wins: a list made for the steps, then a subset, then a whole
        // set, then a single node. Only a whole set uses its named group. members follows the same
        // choice, as it is what gets split by frame.
        if (auto list = inSteps.nodalLists.find(static_cast<int>(i)); list != inSteps.nodalLists.end())
            target = InternalNodeGroup(deck, list->second), members = &list->second;
        else if (load.target.subsetIndex >= 0)
            target = InternalNodeGroup(deck, deck.subsets[load.target.subsetIndex]),
            members = &deck.subsets[load.target.subsetIndex];
        else if (load.target.setIndex >= 0)
            target = nodeGroups_[load.target.setIndex].get(), members = &deck.nsets[load.target.setIndex].ids;
        else
            target = &nodes_[deck.nodeById.at(load.target.node)];
        // Boundary conditions and forces act along their nodes' frames;
        // temperatures have no direction, initial conditions are global.
        std::vector<std::pair<int, std::vector<int32_t>>> byFrame;
        if (!nodeTransforms_.empty() && (load.kind == NodalKind::Displacement || load.kind == NodalKind::Force))
            byFrame = NodesByTransform(deck, *members);
        // A single part stands for the whole load. Its id list can stay empty because the loop
        // then uses target itself.
        if (byFrame.empty())
            byFrame.push_back({-1, {}});
        for (const auto& [transform, ids] : byFrame)
        {
            // A load whose nodes share one frame keeps its target, so a named set stays the group
            // that is listed. Nodes in two frames give two internal groups and two LBCs, for
            // instance Displacement_1 and Displacement_2.
            IFMNodeOutput* part = byFrame.size() == 1 ? target : InternalNodeGroup(deck, ids);
            IFMCoordinateFrame* frame = transform < 0 ? nullptr : frames_[transform];
            const char* type = "FORCE";
            std::string name;
            if (load.kind == NodalKind::Displacement)
                type = "DISPLACEMENT", name = "Displacement_" + std::to_string(++displacements);
            else if (load.kind == NodalKind::Force)
                name = "Force_" + std::to_string(++forces);
            else if (load.kind == NodalKind::Temperature || load.kind == NodalKind::StepTemperature)
                type = "FIXED TEMPERATURE", name = "Temperature_" + std::to_string(++temperatures);
            else if (load.kind == NodalKind::InitialTemperature)
                type = "INITIAL TEMPERATURE", name = "Initial_Temperature_" + std::to_string(++initialTemperatures);
            else if (load.kind == NodalKind::InitialVelocity)
                type = "INITIAL VELOCITY", name = "Initial_Velocity_" + std::to_string(++initialVelocities);
            else
                type = "INITIAL DISPLACEMENT",
                name = "Initial_Displacement_" + std::to_string(++initialDisplacements);
            // The marker keeps BuildSteps from picking this LBC up by step number, since stepLbcs_
            // brings it in already.
            nodalLbcs[i].push_back(add(
                ReaderLoad::Nodal(type, name, ++lbcId, part, values, fieldOf(load.amplitudeIndex), frame),
                kLbcOfListedSteps));
        }
    }

    for (size_t i = 0; i < inSteps.pressures.size(); ++i)
    {
        if (!pressureUsed[i])
            continue;
        const Pressure& pressure = inSteps.pressures[i];
        const std::vector<int32_t> single{pressure.element};
        auto list = inSteps.pressureLists.find(static_cast<int>(i));
        const bool listed = list != inSteps.pressureLists.end();
        // The order of choice is the same as for nodal loads. This binds a reference and copies
        // nothing, so single has to be a named variable that lives as long as members is used.
        const std::vector<int32_t>& members = listed                       ? list->second
                                              : pressure.subsetIndex >= 0 ? deck.subsets[pressure.subsetIndex]
                                              : pressure.setIndex >= 0    ? deck.elsets[pressure.setIndex].ids
                                                                          : single;
        // The named group serves only when the load acts on the whole set. Otherwise an internal
        // group is made from members, so that target and members hold the same elements.
        ReaderElementGroup* target = pressure.setIndex >= 0 && pressure.subsetIndex < 0 && !listed
                                         ? elementGroups_[pressure.setIndex].get()
                                         : InternalElementGroup(deck, members);
        if (pressure.body)
        {
            // An acceleration (the gravity's) or a rotational speed whose
            // square the solver takes, on each member of its own kind.
            std::vector<int32_t> massive;
            // Runs parallel to massive, with one entry for each element kept. Elements of
            // dimension 0 are dropped, and if there were any, target is replaced, as it would no
            // longer match these dimensions.
            std::vector<int> dimensions;
            for (int32_t id : members)
                if (const int dimension = deck.elements[deck.elementById.at(id)].dimension; dimension > 0)
                {
                    massive.push_back(id);
                    dimensions.push_back(dimension);
                }
            if (massive.size() != members.size())
                target = InternalElementGroup(deck, massive);
            // Gravity scales its direction: 9.81 along (0, 0, -1) gives the values (0, 0, -9.81).
            // Any other label counts as a rotation and keeps its magnitude in values[0], with the
            // direction passed beside it.
            const bool gravity = pressure.label == "GRAV";
            double values[3] = {pressure.magnitude, 0, 0};
            if (gravity)
                for (int k = 0; k < 3; ++k)
                    values[k] = pressure.magnitude * pressure.direction[k];
            const std::string name = gravity ? "Gravity_" + std::to_string(++gravities)
                                             : "Centrifugal_" + std::to_string(++rotations);
            pressureLbcs[i] = add(ReaderLoad::Inertial(name, ++lbcId, static_cast<IFMElementOutput*>(target), values,
                                                       pressure.applicationKind, pressure.direction,
                                                       std::move(dimensions), fieldOf(pressure.amplitudeIndex)),
                                  kLbcOfListedSteps);
            continue;
        }
        std::vector<int> faces, dimensions(members.size(), pressure.dimension);
        // The face is looked up for each member, since a set can mix shapes, and faces has to stay
        // parallel to members.
        for (int32_t id : members)
        {
            const Element& element = deck.elements[deck.elementById.at(id)];
            faces.push_back(DatabaseFace(element.shape, element.dimension, element.shell, pressure.face));
        }
        // A shell's P2 is the pressure of its other side, the bottom.
        const bool bottom = pressure.dimension == 2 && pressure.applicationKind == 1 && pressure.face == 2;
        pressureLbcs[i] = add(ReaderLoad::Pressure("Pressure_" + std::to_string(++pressures), ++lbcId,
                                                   static_cast<IFMElementOutput*>(target), pressure.magnitude,
                                                   pressure.applicationKind, bottom ? kShellBottom : kShellTop, faces,
                                                   dimensions,
                                                   fieldOf(pressure.amplitudeIndex)),
                              kLbcOfListedSteps);
    }
    for (size_t s = 0; s < inSteps.nodalOfStep.size(); ++s)
    {
        // A step without loads gets its empty entry too, because BuildSteps indexes stepLbcs_ by
        // step.
        stepLbcs_.push_back({});
        for (int i : inSteps.nodalOfStep[s])
            stepLbcs_.back().insert(stepLbcs_.back().end(), nodalLbcs[i].begin(), nodalLbcs[i].end());
        // The flags in pressureUsed came from these same lists, so the LBC of each index has been
        // made by now.
        for (int i : inSteps.pressuresOfStep[s])
            stepLbcs_.back().push_back(pressureLbcs[i]);
    }

    // Keeps the group of each surface, so that a surface in several contact pairs is made into a
    // group only once.
    std::vector<ReaderElementGroup*> surfaceGroups(deck.surfaces.size(), nullptr);
    for (const ContactPair& pair : deck.contactPairs)
    {
        ++contacts;
        // A pair gives two LBCs with one number, the slave's first: surfaces A and B in the first
        // pair become Contact_1_A and Contact_1_B.
        for (int surface : {pair.slave, pair.master})
        {
            if (!surfaceGroups[surface])
                surfaceGroups[surface] = InternalElementGroup(deck, deck.surfaces[surface].elements);
            const Surface& s = deck.surfaces[surface];
            // The first element speaks for the whole surface, so a surface in a contact pair must
            // have at least one.
            int dimension = deck.elements[deck.elementById.at(s.elements[0])].dimension;
            std::string name = "Contact_" + std::to_string(contacts) + "_" + s.name;
            add(std::make_unique<ReaderContact>(name.substr(0, kNameBuffer - 1), ++lbcId,
                                                static_cast<IFMElementOutput*>(surfaceGroups[surface]),
                                                dimension),
                pair.step);
        }
    }
}

// Step s gives a load case and a subcase, both with the id s + 1. A deck without steps gives
// neither but still has its one job, and its LBCs remain in lbcs_.
void ReaderModel::BuildSteps(const Deck& deck, const ModelSettings& settings)
{
    std::vector<IFMSubCase*> subcases;
    for (size_t s = 0; s < deck.steps.size(); ++s)
    {
        const Step& step = deck.steps[s];
        std::vector<IFMLoadsAndBoundaryConditions*> lbcs = stepLbcs_[s];
        // Adds what carries a step number of its own, the contacts: a negative one joins every
        // load case, and step 1 only the case of s = 1. The marker is tested first, so that it is
        // passed over whatever its sign.
        for (size_t i = 0; i < lbcs_.size(); ++i)
            if (lbcSteps_[i] != kLbcOfListedSteps && (lbcSteps_[i] < 0 || lbcSteps_[i] == static_cast<int>(s)))
                lbcs.push_back(lbcs_[i]);
        int32_t id = static_cast<int32_t>(s + 1);
        loadCases_.push_back(std::make_unique<ReaderLoadCase>(id, step.name, lbcs));

        WordList parameters;
        parameters.push_back(ReaderWord::Text("LOAD CASE", 0, step.name));
        parameters.push_back(ReaderWord::Text("ANALYSIS PROCEDURE", 0,
                                              step.procedure.empty() ? "NONE" : step.procedure));
        parameters.push_back(ReaderWord::Text("NLGEOM", 0, step.nlgeom ? "ON" : "OFF"));
        parameters.push_back(ReaderWord::Integer("MAXIMUM INCREMENTS", 0, step.maxIncrements));
        static const char* const kStaticNames[4] = {"INITIAL TIME INCREMENT", "TIME PERIOD",
                                                    "MINIMUM TIME INCREMENT",
                                                    "MAXIMUM TIME INCREMENT"};
        // The names stand in the order of staticData, so staticCount may be 4 at most. With 2,
        // only the initial increment and the period are written.
        for (int i = 0; i < step.staticCount; ++i)
            parameters.push_back(ReaderWord::Real(kStaticNames[i], 0, step.staticData[i]));
        subcases_.push_back(std::make_unique<ReaderSubCase>(id, step.name, std::move(parameters)));
        // The job gets these borrowed pointers, while subcases_ keeps the objects.
        subcases.push_back(subcases_.back().get());
    }
    std::string deckName = std::filesystem::path(deck.path).filename().string();
    WordList parameters;
    parameters.push_back(ReaderWord::Text("DECK NAME", 0, deckName));
    jobs_.push_back(std::make_unique<ReaderJob>(1, JobName(deck),
                                                settings.analysisCode, std::move(parameters),
                                                subcases));
}

// Families of the model.

// The transforms' frames; the global frame 0 is in every database.
unsigned int ReaderModel::EnumCoordinateFrames(IFMCoordinateFrame** frames) { Fill(frames, frames_); return 0; }
// Frame 0 is not counted, in step with EnumCoordinateFrames: a model without transforms reports 0
// although it holds the global frame.
unsigned int ReaderModel::GetNumCoordniateFrames(int* count)
{
    if (count)
        *count = static_cast<int>(frames_.size());
    return 0;
}
// From here on, each Enum method and its GetNum partner read the same container, so count and
// order agree. They return 0 whether or not anything was written.
unsigned int ReaderModel::EnumNodes(IFMNode** nodes) { FillObjects(nodes, nodes_); return 0; }
unsigned int ReaderModel::GetNumNodes(int* count) { Count(count, nodes_); return 0; }
unsigned int ReaderModel::EnumElements(IFMElement** elements) { FillObjects(elements, elements_); return 0; }
unsigned int ReaderModel::GetNumElements(int* count) { Count(count, elements_); return 0; }
unsigned int ReaderModel::EnumGroups(IFMGroup** groups) { Fill(groups, groups_); return 0; }
unsigned int ReaderModel::GetNumGroups(int* count) { Count(count, groups_); return 0; }
unsigned int ReaderModel::EnumMaterials(IFMMaterial** materials) { Fill(materials, materials_); return 0; }
unsigned int ReaderModel::GetNumMaterials(int* count) { Count(count, materials_); return 0; }
unsigned int ReaderModel::EnumProperties(IFMProperty** properties) { Fill(properties, properties_); return 0; }
unsigned int ReaderModel::GetNumProperties(int* count) { Count(count, properties_); return 0; }
unsigned int ReaderModel::EnumTabularFields(IFMTabularField** fields) { Fill(fields, fields_); return 0; }
unsigned int ReaderModel::GetNumTabularFields(int* count) { Count(count, fields_); return 0; }
unsigned int ReaderModel::EnumMPCs(IFMMultiPointConstraint** mpcs) { Fill(mpcs, mpcs_); return 0; }
unsigned int ReaderModel::GetNumMPCs(int* count) { Count(count, mpcs_); return 0; }
unsigned int ReaderModel::LoadsAndBoundaryCondtions(IFMLoadsAndBoundaryConditions** lbcs) { Fill(lbcs, lbcs_); return 0; }
unsigned int ReaderModel::GetNumLoadsAndBoundaryConditions(int* count) { Count(count, lbcs_); return 0; }
unsigned int ReaderModel::Loadcases(IFMLoadCase** loadCases) { Fill(loadCases, loadCases_); return 0; }
unsigned int ReaderModel::GetNumLoadcases(int* count) { Count(count, loadCases_); return 0; }
unsigned int ReaderModel::EnumSubcases(IFMSubCase** subcases) { Fill(subcases, subcases_); return 0; }
unsigned int ReaderModel::GetNumSubcases(int* count) { Count(count, subcases_); return 0; }
unsigned int ReaderModel::EnumJobs(IFMAnalysisJob** jobs) { Fill(jobs, jobs_); return 0; }
unsigned int ReaderModel::GetNumJobs(int* count) { Count(count, jobs_); return 0; }

// Families that a deck of this kind never has.

unsigned int ReaderModel::EnumPoints(IFMPoint**) { return 0; }
unsigned int ReaderModel::GetNumPoints(int* count) { Zero(count); return 0; }
unsigned int ReaderModel::EnumSplineCurves(IFMSplineCurve**) { return 0; }
unsigned int ReaderModel::GetNumSplines(int* count) { Zero(count); return 0; }
unsigned int ReaderModel::EnumNurbSurfaces(IFMNurbSurface**) { return 0; }
unsigned int ReaderModel::GetNumNurbSurfaces(int* count) { Zero(count); return 0; }
// Unlike its neighbours, this family can have members: one laminate for each composite section.
unsigned int ReaderModel::EnumCompositeMats(IFMLamPlySeq** laminates) { Fill(laminates, laminates_); return 0; }
unsigned int ReaderModel::GetNumCompositeMats(int* count) { Count(count, laminates_); return 0; }
unsigned int ReaderModel::GetNumLoadsets(int* count) { Zero(count); return 0; }
unsigned int ReaderModel::GetLoadCaseType(int* type) { Zero(type); return 0; }

// Names and options.

unsigned int ReaderModel::GetName(char* name) { CopyText(name, name_, kDatabaseNameBuffer); return 0; }
unsigned int ReaderModel::GetFileName(char* name) { CopyText(name, fileName_, kDatabaseNameBuffer); return 0; }
// A bare char pointer carries no length, so the caller's buffer must have the size that is passed
// here. The text is "Thermal" for a deck of heat-transfer steps only, whatever the settings asked
// for.
unsigned int ReaderModel::getAnalType(char* type) { CopyText(type, analysisType_, kAnalysisTypeBuffer); return 0; }
// There is one model to a reader, so its id is fixed.
unsigned int ReaderModel::GetId(int* id) { if (id) *id = 1; return 0; }

// Node coordinates are handed in their frames as the database keeps them:
// no conversion.
unsigned int ReaderModel::getTranslatorOption(int* option)
{
    if (option)
        *option = 1;
    return 0;
}

// The import only reads the reader's model; what would change it does
// nothing.
#define F7_READ_ONLY(member, ...) \
    unsigned int ReaderModel::member(__VA_ARGS__) { return 0; }

// What follows the member's name becomes its parameter list; a name alone makes a method without
// parameters. A caller gets the same 0 as from the reading methods and cannot tell that nothing
// was stored.
F7_READ_ONLY(SetId, int*)
F7_READ_ONLY(SetEnumCoordinateFrames)
F7_READ_ONLY(SetEnumNodes)
F7_READ_ONLY(SetEnumElements)
F7_READ_ONLY(SetEnumMaterials)
F7_READ_ONLY(SetEnumTabularFields)
F7_READ_ONLY(SetEnumProperties)
F7_READ_ONLY(SetLoadsAndBoundaryCondtions)
F7_READ_ONLY(SetLoadcases)
F7_READ_ONLY(SetEnumJobs)
F7_READ_ONLY(WriteToFeaModel, char*, char*, CMessage&, int)
F7_READ_ONLY(ReadFromFeaModel, IFMFeaModel*, CMessage&)
F7_READ_ONLY(SetNumCoordniateFrames, int*)
F7_READ_ONLY(SetNumNodes, int*)
F7_READ_ONLY(SetEnumSubcases)
F7_READ_ONLY(SetEnumPoints)
F7_READ_ONLY(SetNumPoints, int*)
F7_READ_ONLY(SetNumElements, int*)
F7_READ_ONLY(SetNumMaterials, int*)
F7_READ_ONLY(SetNumProperties, int*)
F7_READ_ONLY(SetNumLoadsAndBoundaryConditions, int*)
F7_READ_ONLY(SetNumLoadcases, int*)
F7_READ_ONLY(SetNumJobs, int*)
F7_READ_ONLY(SetNumSubcases, int*)
F7_READ_ONLY(SetEnumGroups)
F7_READ_ONLY(SetNumGroups, int*)
F7_READ_ONLY(SetEnumSplineCurves)
F7_READ_ONLY(SetEnumNurbSurfaces)
F7_READ_ONLY(SetNumTabularFields, int*)
F7_READ_ONLY(SetName, char*)
F7_READ_ONLY(SetFileName, char*)
F7_READ_ONLY(setAnalType, char*)
F7_READ_ONLY(SetNumLoadsets, int*)
F7_READ_ONLY(SetEnumCompositeMats, IFMLamPlySeq**)
F7_READ_ONLY(SetEnumMPCs, IFMMultiPointConstraint**)
F7_READ_ONLY(SetNumCompositeMats, int*)
F7_READ_ONLY(SetNumMPCs, int*)

#undef F7_READ_ONLY

} // namespace deck
