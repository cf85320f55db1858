#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The description of a new, empty model database, read from the text files
// of a template directory (data/template in the sources):
//   control.txt             the ControlInfo row
//   analysis_types.txt      AnalysisType rows
//   analysis_codes.txt      AnalysisCode rows
//   load_cases.txt          LoadCase rows
//   lbc_types.txt           LbcType rows with their ApplicationRegion rows
//   lbc_select_datatypes.txt
//                           LbcSelectDatatype rows of those regions
//   element_property_options.txt
//                           ElementType rows and the element-property option rows
//   preferences.txt         Preference rows
//   groups.txt              Group rows
//   viewports.txt           Viewport rows
//   element_topologies.txt  ElementTopology rows
//   material_codes.txt      MaterialLinearity, MaterialDirectionality and
//                           ConstitutiveModel rows
//   coordinate_frames.txt   CoordinateFrame rows with their Transform rows
// Each file documents its own line layout at its top. References between
// rows are by name or id as the files say, and are checked on loading.

struct TemplateControlInfo {
    std::string databaseVersion; // schema version
    std::string productVersion;  // the engine's product version of the file
    std::string k7Version;
    std::string currProductUsingDb;
    std::string lastProductUsingDb;
    std::string defaultAnalCode; // AnalysisCode name
    std::string defaultAnalType; // AnalysisType name
    std::string activeLoadCase;  // LoadCase name
    int32_t currentVp = 0;       // Viewport id
    int32_t maxParamSetId = 0;
};

struct TemplateAnalysisType {
    int32_t id = 0;
    std::string name;
};

struct TemplateAnalysisCode {
    int32_t id = 0;
    std::string name;
    std::string defaultAnalType; // empty: none
};

struct TemplateLbcType {
    int32_t id = 0;
    std::string name;
    int32_t regions = 1; // application regions 1 to regions
};

// The data types that one application region of a Load/BC type selects for
// a category and target element dimension.
struct TemplateLbcSelectDatatype {
    int32_t lbcType = 0;
    int32_t category = 0;
    int32_t dimension = 0;
    int32_t region = 0;
    std::string geoSelectDatatype;
    std::string femSelectDatatype;
};
// One row of ElementType or of an element-property option table.
struct TemplatePropertyOption {
    enum Table { ElementType, Geometric, Condense, Formulation, Laminate, DofSet };
    Table table = ElementType;
    int32_t code = 0;
    std::string name;
};
// One row of MaterialLinearity or MaterialDirectionality.
struct TemplateMaterialCode {
    enum Table { Linearity, Directionality };
    Table table = Linearity;
    int16_t code = 0;
    std::string name;
};
struct TemplateConstitutiveModel {
    int32_t id = 0;
    int32_t analysisCode = 0; // AnalysisCode id
    std::string name;
};
// A frame whose id, label and transform id are all its label.
struct TemplateCoordinateFrame {
    int32_t label = 0;
    int32_t type = 1; // 1 rectangular, 2 cylindrical, 3 spherical
    double origin[3] = {0, 0, 0};
    double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // axis 1, 2, 3; x, y, z each
};
struct TemplateLoadCase {
    int32_t id = 0;
    std::string name;
    int32_t loadCaseType = 0;
    std::string description;
};

// Preference data types as the Preference table stores them.
enum : int16_t {
    kPreferenceInteger = 1,
    kPreferenceLogical = 2,
    kPreferenceReal = 3,
    kPreferenceText = 4,
};

struct TemplatePreference {
    int32_t id = 0;
    int16_t dataType = 0;
    int32_t intPref = 0;
    int16_t logPref = 0;
    float realPref = 0;
    std::string charPref;
};

struct TemplateGroup {
    int32_t id = 0;
    std::string name;
};

struct TemplateViewport {
    int32_t id = 0;
    int32_t activeGroup = 0; // Group id
};

struct TemplateFace {
    int32_t code = 1;           // +1 or -1
    std::vector<int32_t> edges; // faceEdges edge numbers, 0 filling
    std::vector<int32_t> nodes; // faceNodes node positions, 0 filling
};

struct TemplateTopology {
    int32_t id = 0;
    std::string name;
    int32_t shape = 0;
    int32_t nodeCount = 0;
    int32_t corners = 0;
    int32_t midEdges = 0;
    int32_t midFaces = 0;
    int32_t midBodies = 0;
    int32_t dimensionality = 0;
    int32_t degenTopology = 0; // 0: none
    int32_t edgeOrder = 0;
    int32_t faceEdges = 0;
    int32_t faceNodes = 0;
    std::vector<std::vector<int32_t>> edges; // edgeOrder node positions each
    std::vector<TemplateFace> faces;
    std::vector<std::vector<double>> coordinates; // dimensionality natural coordinates per node

    // Values ahead of each node's natural coordinates in the stored node
    // array: its natural-coordinate record.
    static constexpr int32_t kValuesPerNode = 4;

    // The stored arrays of the ElementTopology row.
    // edges: edge after edge, edgeOrder positions each.
    std::vector<int32_t> edgeArray() const;
    // faces: the face codes, then per face its edge numbers and node positions.
    std::vector<int32_t> faceArray() const;
    // nodes: nodeCount natural-coordinate records of kValuesPerNode values,
    // then nodeCount x dimensionality natural coordinates.
    std::vector<float> nodeArray() const;
    // The natural-coordinate record of node position (from 1): bar (xi,0,0,0),
    // triangle (L1,L2,L3,0), quadrilateral (xi,eta,0,0), tetrahedron
    // (L1,L2,L3,L4), wedge (L1,L2,L3,zeta), hexahedron (xi,eta,zeta,0),
    // point (0,0,0,0).
    std::vector<double> naturalRecord(int32_t position) const;
};

// Limits of the element-topology cache that every topology must respect.
inline constexpr size_t kTopologyNameMax = 31;
inline constexpr size_t kTopologyEdgeEntriesMax = 48;
inline constexpr size_t kTopologyFaceEntriesMax = 126;
inline constexpr size_t kTopologyNodeValuesMax = 448;

struct TemplateDescription {
    TemplateControlInfo control;
    std::vector<TemplateAnalysisType> analysisTypes;
    std::vector<TemplateAnalysisCode> analysisCodes;
    std::vector<TemplateLoadCase> loadCases;
    std::vector<TemplateLbcType> lbcTypes;
    std::vector<TemplateLbcSelectDatatype> lbcSelectDatatypes;
    std::vector<TemplatePropertyOption> propertyOptions;
    std::vector<TemplatePreference> preferences;
    std::vector<TemplateGroup> groups;
    std::vector<TemplateViewport> viewports;
    std::vector<TemplateTopology> topologies; // in file order
    std::vector<TemplateMaterialCode> materialCodes;
    std::vector<TemplateConstitutiveModel> constitutiveModels;
    std::vector<TemplateCoordinateFrame> frames;

    // Row by key; null when absent.
    const TemplateTopology* topology(int32_t id) const;
    const TemplateTopology* topologyByName(const std::string& name) const;
    const TemplatePreference* preference(int32_t id) const;
    const TemplateLoadCase* loadCase(const std::string& name) const;
    const TemplateAnalysisCode* analysisCode(const std::string& name) const;
    const TemplateAnalysisType* analysisType(const std::string& name) const;
    const TemplateMaterialCode* materialCode(TemplateMaterialCode::Table table, int32_t code) const;
    const TemplateCoordinateFrame* frame(int32_t label) const;
};

// Reads the template description from directory. On failure returns false
// with error telling the file and line at fault ("path:line: what"), or the
// file alone when it cannot be read; description is then unspecified.
bool loadTemplateDescription(const std::string& directory, TemplateDescription& description, std::string& error);

// Where the template files are found: ${K7_HOME}/template when K7_HOME is set
// and that directory exists, else the build's copy of data/template.
std::string templateDirectory();
