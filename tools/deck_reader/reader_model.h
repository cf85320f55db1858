#pragma once
// The reader's model: every item of a parsed deck behind the model
// interface that the import reads.

#include "deck_reader/analysis_items.h"
#include "deck_reader/deck.h"
#include "deck_reader/load_items.h"
#include "deck_reader/mesh_items.h"
#include "deck_reader/work_pool.h"

#include "feak7/fea_model.h"

#include <memory>
#include <string>
#include <vector>

namespace deck {

// What the deck does not say: the analysis type of the model (a deck of
// heat-transfer steps only is "Thermal" whatever this says) and the
// analysis code of its job.
struct ModelSettings
{
    std::string analysisType = "Structural";
    unsigned analysisCode = 0;     // no analysis code
    // Threads that make the mesh's objects, the caller's among them: 0 for
    // the machine's processors; at most eight. A mesh below some tens of
    // thousands of items is made by the caller alone whatever this says.
    unsigned threads = 0;
};

// Element property word ids (the material words are in deck.h): a shell's
// or planar element's thickness; a truss's cross-section area; a beam
// section's first direction (a vector, the element-frame orientation word:
// the frame's y axis lies along it), its shape (text: the solver's RECT,
// CIRC, PIPE or BOX), its dimensions in the deck's order (39 to 44) and its
// OFFSET1 and OFFSET2. A word left out is 0.
constexpr int32_t kWordThickness = 36;
constexpr int32_t kWordArea = 37;
constexpr int32_t kWordBeamDirection = 6;
constexpr int32_t kWordBeamShape = 38;
constexpr int32_t kWordBeamDimension = 39;
constexpr int32_t kWordBeamOffset = 45;

// The name of the deck's job: the deck's file name without its extension.
std::string JobName(const Deck& deck);

class ReaderModel : public IFMFeaModel
{
public:
    // The database name is what GetName answers; the deck must have been
    // checked by the parser.
    ReaderModel(const Deck& deck, const std::string& databaseName,
                const ModelSettings& settings = {});
    // The same, but the model takes the deck's connectivity rather than
    // copying it (a mesh of millions is not held twice); the rest of the
    // deck is left as it was, its elements naming no nodes.
    ReaderModel(Deck&& deck, const std::string& databaseName, const ModelSettings& settings = {});
    ~ReaderModel() override;
    ReaderModel(const ReaderModel&) = delete;
    ReaderModel& operator=(const ReaderModel&) = delete;

    unsigned int GetId(int* id) override;
    unsigned int SetId(int* id) override;
    unsigned int EnumCoordinateFrames(IFMCoordinateFrame** frames) override;
    unsigned int EnumNodes(IFMNode** nodes) override;
    unsigned int EnumElements(IFMElement** elements) override;
    unsigned int EnumMaterials(IFMMaterial** materials) override;
    unsigned int EnumTabularFields(IFMTabularField** fields) override;
    unsigned int EnumProperties(IFMProperty** properties) override;
    unsigned int LoadsAndBoundaryCondtions(IFMLoadsAndBoundaryConditions** lbcs) override;
    unsigned int Loadcases(IFMLoadCase** loadCases) override;
    unsigned int EnumJobs(IFMAnalysisJob** jobs) override;
    unsigned int EnumSubcases(IFMSubCase** subcases) override;
    unsigned int EnumPoints(IFMPoint** points) override;
    unsigned int SetEnumCoordinateFrames() override;
    unsigned int SetEnumNodes() override;
    unsigned int SetEnumElements() override;
    unsigned int SetEnumMaterials() override;
    unsigned int SetEnumTabularFields() override;
    unsigned int SetEnumProperties() override;
    unsigned int SetLoadsAndBoundaryCondtions() override;
    unsigned int SetLoadcases() override;
    unsigned int SetEnumJobs() override;
    unsigned int WriteToFeaModel(char* first, char* second, CMessage& log, int option) override;
    unsigned int ReadFromFeaModel(IFMFeaModel* source, CMessage& log) override;
    unsigned int GetNumCoordniateFrames(int* count) override;
    unsigned int SetNumCoordniateFrames(int* count) override;
    unsigned int GetNumNodes(int* count) override;
    unsigned int SetNumNodes(int* count) override;
    unsigned int SetEnumSubcases() override;
    unsigned int SetEnumPoints() override;
    unsigned int GetNumPoints(int* count) override;
    unsigned int SetNumPoints(int* count) override;
    unsigned int GetNumElements(int* count) override;
    unsigned int SetNumElements(int* count) override;
    unsigned int GetNumMaterials(int* count) override;
    unsigned int SetNumMaterials(int* count) override;
    unsigned int GetNumProperties(int* count) override;
    unsigned int SetNumProperties(int* count) override;
    unsigned int GetNumLoadsAndBoundaryConditions(int* count) override;
    unsigned int SetNumLoadsAndBoundaryConditions(int* count) override;
    unsigned int GetNumLoadcases(int* count) override;
    unsigned int SetNumLoadcases(int* count) override;
    unsigned int GetNumJobs(int* count) override;
    unsigned int SetNumJobs(int* count) override;
    unsigned int GetNumSubcases(int* count) override;
    unsigned int SetNumSubcases(int* count) override;
    unsigned int EnumGroups(IFMGroup** groups) override;
    unsigned int SetEnumGroups() override;
    unsigned int GetNumGroups(int* count) override;
    unsigned int SetNumGroups(int* count) override;
    unsigned int GetLoadCaseType(int* type) override;
    unsigned int GetNumLoadsets(int* count) override;
    unsigned int EnumSplineCurves(IFMSplineCurve** curves) override;
    unsigned int GetNumSplines(int* count) override;
    unsigned int SetEnumSplineCurves() override;
    unsigned int EnumNurbSurfaces(IFMNurbSurface** surfaces) override;
    unsigned int SetEnumNurbSurfaces() override;
    unsigned int GetNumNurbSurfaces(int* count) override;
    unsigned int GetNumTabularFields(int* count) override;
    unsigned int SetNumTabularFields(int* count) override;
    unsigned int GetName(char* name) override;
    unsigned int SetName(char* name) override;
    unsigned int GetFileName(char* name) override;
    unsigned int SetFileName(char* name) override;
    unsigned int getAnalType(char* type) override;
    unsigned int setAnalType(char* type) override;
    unsigned int SetNumLoadsets(int* count) override;
    unsigned int GetNumCompositeMats(int* count) override;
    unsigned int EnumCompositeMats(IFMLamPlySeq** laminates) override;
    unsigned int SetEnumCompositeMats(IFMLamPlySeq** laminates) override;
    unsigned int EnumMPCs(IFMMultiPointConstraint** mpcs) override;
    unsigned int SetEnumMPCs(IFMMultiPointConstraint** mpcs) override;
    unsigned int SetNumCompositeMats(int* count) override;
    unsigned int GetNumMPCs(int* count) override;
    unsigned int getTranslatorOption(int* option) override;
    unsigned int SetNumMPCs(int* count) override;

private:
    void Build(const Deck& deck, Deck* taken, const std::string& databaseName,
               const ModelSettings& settings);
    // The deck being taken (its connectivity and nodes), or null to copy.
    void BuildMesh(const Deck& deck, Deck* taken);
    void BuildMaterialsAndProperties(const Deck& deck);
    void BuildLoads(const Deck& deck);
    void BuildSteps(const Deck& deck, const ModelSettings& settings);
    IFMLamPlySeq* Laminate(const Deck& deck, const Section& section);
    // The model's objects of the deck's node or element ids.
    MemberRuns<ReaderNode> NodesOf(const Deck& deck, const std::vector<int32_t>& ids);
    MemberRuns<ReaderElement> ElementsOf(const Deck& deck, const std::vector<int32_t>& ids);
    ReaderElementGroup* InternalElementGroup(const Deck& deck, const std::vector<int32_t>& ids);
    // The ids by the transform of their nodes (-1 for none), the transforms
    // in the order of their first node.
    std::vector<std::pair<int, std::vector<int32_t>>> NodesByTransform(const Deck& deck,
                                                                       const std::vector<int32_t>& ids);
    // A list of nodes that no set of the deck names, for a load made for a step.
    ReaderNodeGroup* InternalNodeGroup(const Deck& deck, const std::vector<int32_t>& ids);

    std::string name_, fileName_, analysisType_;
    // The global frame; then one a *TRANSFORM, of id 1 up in the deck's
    // order. They are in the room after the nodes (placedFrames_).
    ReaderFrame* globalFrame_ = nullptr;
    std::vector<ReaderFrame*> frames_;
    // The transform of each node by index, -1 for none; empty without any.
    std::vector<int> nodeTransforms_;
    // The threads that make the mesh's objects, while the model is made.
    std::unique_ptr<WorkPool> pool_;
    // The mesh in place: the objects side by side, every element's node ids
    // in one array, on huge pages as the deck's mesh is.
    LargeObjects<ReaderNode> nodes_;
    // The frames made after the nodes, ended before the nodes' room is
    // given back.
    struct PlacedFrames
    {
        PlacedFrames() = default;
        PlacedFrames(const PlacedFrames&) = delete;
        PlacedFrames& operator=(const PlacedFrames&) = delete;
        ~PlacedFrames();
        std::vector<ReaderFrame*> made;
    } placedFrames_;
    LargeObjects<ReaderElement> elements_;
    LargeVector<int32_t> connectivity_;
    std::vector<std::unique_ptr<ReaderNodeGroup>> nodeGroups_;
    std::vector<std::unique_ptr<ReaderElementGroup>> elementGroups_;
    std::vector<std::unique_ptr<ReaderElementGroup>> internalGroups_;
    std::vector<std::unique_ptr<ReaderNodeGroup>> internalNodeGroups_;
    std::vector<IFMGroup*> groups_;
    std::vector<std::unique_ptr<ReaderMaterial>> materials_;
    std::vector<std::unique_ptr<ReaderLamPlySeq>> laminates_;
    std::vector<std::unique_ptr<ReaderProperty>> properties_;
    // In the room after the elements: the one of elements of no section,
    // then one a section in the deck's order.
    ElementSection* elementSections_ = nullptr;
    std::vector<std::unique_ptr<ReaderMpc>> mpcs_;
    // Amplitudes, then the tables of material properties over temperature.
    std::vector<std::unique_ptr<ReaderAmplitude>> fields_;
    std::vector<std::unique_ptr<IFMLoadsAndBoundaryConditions>> lbcObjects_;
    std::vector<IFMLoadsAndBoundaryConditions*> lbcs_;
    std::vector<int> lbcSteps_;   // the step of each LBC, -1 for every step
    // Loads and boundary conditions, which act in the steps that list them.
    static constexpr int kLbcOfListedSteps = -2;
    std::vector<std::vector<IFMLoadsAndBoundaryConditions*>> stepLbcs_;
    std::vector<std::unique_ptr<ReaderLoadCase>> loadCases_;
    std::vector<std::unique_ptr<ReaderSubCase>> subcases_;
    std::vector<std::unique_ptr<ReaderJob>> jobs_;
};

} // namespace deck
