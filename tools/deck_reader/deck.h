#pragma once
// The contents of a solver deck as the parser leaves them: plain data, every
// reference already checked, nothing of the model interfaces yet.

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace deck {

// A line of a deck file; the file's name is shared by all its lines.
struct Location
{
    std::shared_ptr<const std::string> file;
    int line = 0;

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

struct Element
{
    int32_t id = 0;
    std::string type;      // upper case, as the deck names it
    unsigned shape = 0;    // shape code of the element topology
    int dimension = 0;     // 1 curve, 2 surface, 3 volume
    bool shell = false;    // a structural shell rather than a planar solid
    std::vector<int32_t> nodes;
};

// A node or element set: members in first-mention order, no repeats.
struct Set
{
    std::string name;
    std::vector<int32_t> ids;
};

struct Material
{
    std::string name;
    bool hasElastic = false;
    double youngs = 0;
    double poisson = 0;
    bool hasDensity = false;
    double density = 0;
};

enum class SectionKind { Solid, Shell };

struct Section
{
    SectionKind kind = SectionKind::Solid;
    std::string elset;      // the set's name as the deck spells it
    int elsetIndex = -1;
    int materialIndex = -1;
    bool hasThickness = false;
    double thickness = 0;
    int dimension = 0;      // of the elements it covers
    Location where;
};

// Where a nodal load or boundary condition applies: a node set or one node.
struct NodeTarget
{
    int setIndex = -1;
    int32_t node = 0;
};

enum class NodalKind { Displacement, Force };

struct NodalLoad
{
    NodalKind kind = NodalKind::Displacement;
    NodeTarget target;
    bool given[6] = {false, false, false, false, false, false};
    double values[6] = {0, 0, 0, 0, 0, 0};
    int amplitudeIndex = -1;
    int step = -1;          // -1: model data, in force in every step
    Location where;
};

// A distributed pressure on element faces (solids), on the face of shells
// or on element edges (planar solids).
struct Pressure
{
    int setIndex = -1;      // element set, or -1 for one element
    int32_t element = 0;
    int face = 0;           // 1 to 6 from the label Pn, 0 for the label P
    int applicationKind = 1; // 1 faces, 2 edges
    int dimension = 0;
    double magnitude = 0;
    int amplitudeIndex = -1;
    int step = -1;
    Location where;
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

struct Amplitude
{
    std::string name;
    std::vector<double> times;
    std::vector<double> values;
};

struct Surface
{
    std::string name;
    std::vector<int32_t> elements;   // the elements whose faces make it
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
    bool isStatic = false;
    // Initial increment, period, minimum and maximum increment.
    double staticData[4] = {1.0, 1.0, 0.0, 0.0};
    int staticCount = 0;
    Location where;
};

struct Deck
{
    std::string path;       // the top file as given
    std::vector<Node> nodes;
    std::vector<Element> elements;
    std::vector<Set> nsets;
    std::vector<Set> elsets;
    std::vector<Material> materials;
    std::vector<Section> sections;
    std::vector<NodalLoad> nodalLoads;
    std::vector<Pressure> pressures;
    std::vector<Equation> equations;
    std::vector<Amplitude> amplitudes;
    std::vector<Surface> surfaces;
    std::vector<ContactPair> contactPairs;
    std::vector<Step> steps;

    // Upper-case name to index.
    std::map<std::string, int> nsetByName, elsetByName, materialByName, amplitudeByName,
        surfaceByName;
    // Id to index.
    std::map<int32_t, int> nodeById, elementById;
};

// Reads the deck and every file it includes; throws DeckError. Keywords
// that the reader skips are named in warnings, one line each.
Deck ParseDeckFile(const std::string& path, std::vector<std::string>* warnings = nullptr);

// Reads a deck given as text; includes are found relative to the directory
// of name. Throws DeckError.
Deck ParseDeckText(const std::string& name, const std::string& text,
                   std::vector<std::string>* warnings = nullptr);

} // namespace deck
