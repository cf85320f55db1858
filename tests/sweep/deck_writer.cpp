#include "sweep/deck_writer.h"

#include "load_case_rows.h"

#include "db/fa/ep/elem_props.h"
#include "db/fa/field/field_lookup.h"
#include "db/fa/mp/laminate.h"
#include "db/fa/mp/material.h"
#include "db/fa/mp/material_prop_values.h"
#include "db/fem/element_table.h"
#include "db/fem/node_table.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "db/graphics/groups.h"
#include "db/pref/analysis_codes.h"
#include "db/util/btree_index.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"
#include "platform/schema/tables.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// What the database does not carry yet and the writer takes from the
// original deck, until the import carries it: the materials' options other
// than *ELASTIC, *DENSITY, *EXPANSION, *CONDUCTIVITY and *SPECIFIC HEAT
// (*PLASTIC, ...) and an expansion's ZERO=, a section's ORIENTATION and NODAL
// THICKNESS and a plain shell's OFFSET, the element type's name beyond its topology (formulation
// letters, plane stress, strain or axisymmetry, shell or membrane, beam or
// truss), and an amplitude's TIME=TOTAL TIME.

namespace f7test {

namespace {

// --- the original deck -------------------------------------------------------

struct Card
{
    std::string keyword;  // upper case, without blanks
    std::vector<std::pair<std::string, std::string>> params;  // names upper case; values without blanks
    std::string line;     // the keyword line as written
    std::vector<std::string> data;                 // the data lines as written
    std::vector<std::vector<std::string>> fields;  // their fields, without blanks
    int step = -1;        // the step it is in, -1 for the model data
};

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string WithoutBlanks(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r')
            out += c;
    return out;
}

// As the solver splits a line: a double quote is a character of its field,
// and a comma inside quotes ends the field too.
std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields(1);
    for (char c : text)
    {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// The file of an *INCLUDE line (without its blanks) as the solver takes it:
// what follows INPUT= to the line's end, or between the double quotes that
// open it; upper case after a comma, as the solver keeps a file name's
// case only to its first comma.
std::string IncludedFile(const std::string& line)
{
    const size_t at = Upper(line).find(",INPUT=");
    std::string name = at == std::string::npos ? "" : line.substr(at + 7);
    if (!name.empty() && name[0] == '"')
        name = name.substr(1, name.find('"', 1) - 1);
    if (const size_t comma = name.find(','); comma != std::string::npos)
        name = name.substr(0, comma) + Upper(name.substr(comma));
    return name;
}

std::optional<std::string> Param(const Card& card, const std::string& name)
{
    for (const auto& [n, v] : card.params)
        if (n == name)
            return v;
    return std::nullopt;
}

std::string UpperParam(const Card& card, const std::string& name)
{
    return Upper(Param(card, name).value_or(""));
}

void ReadCards(const std::filesystem::path& path, std::vector<Card>& cards, int depth)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::string raw;
    while (std::getline(in, raw))
    {
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string line = WithoutBlanks(raw);
        if (line.empty() || line.rfind("**", 0) == 0)
            continue;
        if (line[0] == '*')
        {
            std::vector<std::string> fields = SplitFields(line.substr(1));
            Card card;
            card.keyword = Upper(fields[0]);
            card.line = raw;
            for (size_t i = 1; i < fields.size(); ++i)
            {
                if (fields[i].empty())
                    continue;
                const size_t eq = fields[i].find('=');
                card.params.emplace_back(Upper(fields[i].substr(0, eq)),
                                         eq == std::string::npos ? "" : fields[i].substr(eq + 1));
            }
            if (card.keyword == "INCLUDE")
            {
                std::filesystem::path name = IncludedFile(line);
                if (depth < 16)
                    ReadCards(name.is_absolute() ? name : path.parent_path() / name, cards, depth + 1);
                continue;
            }
            cards.push_back(std::move(card));
            continue;
        }
        if (cards.empty())
            continue;
        std::vector<std::string> fields = SplitFields(line);
        if (fields.size() > 1 && fields.back().empty())
            fields.pop_back();
        cards.back().data.push_back(raw);
        cards.back().fields.push_back(std::move(fields));
    }
}

// --- facts of the solver's format -------------------------------------------

// Node counts of the element types, by the longest name that starts the type.
int NodesOfType(const std::string& type, const std::map<std::string, int>& userTypes)
{
    static const std::vector<std::pair<std::string, int>> kTypes = {
        {"C3D4", 4},   {"C3D10", 10}, {"C3D6", 6},     {"C3D15", 15},    {"C3D8", 8},   {"C3D20", 20},
        {"S3", 3},     {"S6", 6},     {"S4", 4},       {"S8", 8},        {"CPS3", 3},   {"CPS6", 6},
        {"CPS4", 4},   {"CPS8", 8},   {"CPE3", 3},     {"CPE6", 6},      {"CPE4", 4},   {"CPE8", 8},
        {"CAX3", 3},   {"CAX6", 6},   {"CAX4", 4},     {"CAX8", 8},      {"B21", 2},    {"B22", 3},
        {"B31", 2},    {"B32", 3},    {"T2D2", 2},     {"T2D3", 3},      {"T3D2", 2},   {"T3D3", 3},
        {"SPRING1", 1}, {"SPRING2", 2}, {"SPRINGA", 2}, {"DASHPOT1", 1}, {"DASHPOT2", 2}, {"DASHPOTA", 2},
        {"MASS", 1},   {"GAPUNI", 2}, {"DCOUP3D", 1},  {"D", 3},         {"F3D4", 4},   {"F3D6", 6},
        {"F3D8", 8},   {"M3D3", 3},   {"M3D4", 4},     {"M3D6", 6},      {"M3D8", 8},   {"M3D9", 9},
        {"US3", 3}};
    if (auto it = userTypes.find(type); it != userTypes.end())
        return it->second;
    size_t best = 0;
    int nodes = 0;
    for (const auto& [name, count] : kTypes)
        if (type.rfind(name, 0) == 0 && name.size() > best)
        {
            best = name.size();
            nodes = count;
        }
    return nodes;
}

// The topology's position (from 0) of the solver's node j, where the two
// orders differ: 20-node hexahedra and 15-node wedges put their upright
// edges before the top ones, 3-node lines their middle node last.
int TopologyPosition(int shape, int nodes, int j)
{
    if (shape == 8 && nodes == 20 && j >= 12)
        return j < 16 ? j + 4 : j - 4;
    if (shape == 7 && nodes == 15 && j >= 9)
        return j < 12 ? j + 3 : j - 3;
    if (shape == 2 && nodes == 3 && j >= 1)
        return 3 - j;
    return j;
}

// The solver's face label (Pn) of the database's face of a solid, or of the
// database's edge of a planar element.
int FaceLabel(int shape, int face)
{
    static const std::map<int, std::vector<int>> kLabelOfFace = {
        {8, {3, 5, 1, 4, 2, 6}},  // hexahedron: database faces 1 to 6 are P3, P5, P1, P4, P2, P6
        {7, {1, 2, 3, 5, 4}},     // wedge
        {5, {1, 2, 3, 4}},        // tetrahedron
        {4, {1, 2, 3, 4}},        // quadrilateral edges
        {3, {1, 2, 3}},           // triangle edges
    };
    auto it = kLabelOfFace.find(shape);
    if (it == kLabelOfFace.end() || face < 1 || face > static_cast<int>(it->second.size()))
        return 0;
    return it->second[static_cast<size_t>(face - 1)];
}

bool StartsWith(const std::string& text, const char* head)
{
    return text.rfind(head, 0) == 0;
}

// The material options of the solver (the keywords that follow *MATERIAL).
bool IsMaterialOption(const std::string& keyword)
{
    static const std::set<std::string> kOptions = {
        "CONDUCTIVITY", "CREEP", "CYCLICHARDENING", "DAMAGEINITIATION", "DAMPING", "DEFORMATIONPLASTICITY",
        "DENSITY", "DEPVAR", "ELASTIC", "ELECTRICALCONDUCTIVITY", "EXPANSION", "FLUIDCONSTANTS", "HYPERELASTIC",
        "HYPERFOAM", "MAGNETICPERMEABILITY", "MOHRCOULOMB", "MOHRCOULOMBHARDENING", "PLASTIC", "RATEDEPENDENT",
        "SPECIFICGASCONSTANT", "SPECIFICHEAT", "USERMATERIAL"};
    return kOptions.count(keyword) > 0;
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Lines of ids, 16 a line.
void WriteIds(std::ostream& out, const std::vector<int32_t>& ids)
{
    for (size_t i = 0; i < ids.size(); ++i)
        out << ids[i] << ((i + 1) % 16 == 0 || i + 1 == ids.size() ? "\n" : ", ");
}

// A keyword line without its OP= option.
std::string WithoutOp(const std::string& line)
{
    std::vector<std::string> fields = SplitFields(line);
    std::string out;
    for (const std::string& field : fields)
    {
        if (!out.empty() && StartsWith(Upper(WithoutBlanks(field)), "OP="))
            continue;
        out += (out.empty() ? "" : ",") + field;
    }
    return out;
}

// --- the database --------------------------------------------------------------

// The members of a group in a table's visible and hidden group indexes.
std::vector<int32_t> GroupMembers(int32_t tableClass, int visibleIndex, int32_t groupId)
{
    std::vector<int32_t> ids;
    DbTableClass& table = dbTableClasses()[tableClass];
    for (int k = 0; k < 2; ++k)
    {
        DbIndexDescriptor* d = &table.indexes[visibleIndex + k];
        const int32_t probe[2] = {groupId, 0};
        int32_t key[2] = {};
        DbPersistentPtr data{};
        int32_t st = dbIndexSearch(d, kDbIndexFirstAtOrAbove, probe, key, &data);
        DbIndexPosition cursor = st == 0 ? *dbIndexLastPosition(d) : DbIndexPosition{-1, 0};
        while (st == 0 && key[0] == groupId)
        {
            ids.push_back(key[1]);
            st = dbIndexNext(d, &cursor, key, &data);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

struct Element
{
    int32_t id = 0;
    int shape = 0;
    std::vector<int32_t> nodes;  // in the topology's order
    int32_t region = 0;
};

struct Field
{
    std::vector<float> x, values;
    int32_t variable = 0;
};

std::optional<Field> ReadField(int32_t id)
{
    char name[kFieldNameBuffer] = {};
    int32_t object = 0, type = 0, entityType = 0, entityId = 0, extrapolation = 0, cidType = 0, cid = 0, defn = 0,
            nvar = 0, c1 = 0, c2 = 0, c3 = 0, s1 = 0, s2 = 0, s3 = 0, linear = 0, nx = 0, ny = 0, nz = 0;
    if (DbFGetField(id, name, &object, &type, &entityType, &entityId, &extrapolation, &cidType, &cid, &defn, &nvar,
                    &c1, &c2, &c3, &s1, &s2, &s3, &linear, &nx, &ny, &nz) != 0 ||
        nx < 1)
        return std::nullopt;
    Field field;
    field.variable = c1;
    field.x.assign(static_cast<size_t>(nx), 0.0f);
    field.values.assign(static_cast<size_t>(nx) * std::max(ny, 1) * std::max(nz, 1), 0.0f);
    std::vector<float> y(static_cast<size_t>(std::max(ny, 1))), z(static_cast<size_t>(std::max(nz, 1)));
    if (DbGetFieldTableData(id, 0, nx, std::max(ny, 1), std::max(nz, 1), field.x.data(), y.data(), z.data(),
                            field.values.data()) != 0)
        return std::nullopt;
    field.values.resize(field.x.size());
    return field;
}

// A field's value at x, linear between its points and constant beyond them.
double FieldAt(const Field& field, double x)
{
    if (x <= field.x.front())
        return field.values.front();
    for (size_t i = 1; i < field.x.size(); ++i)
        if (x <= field.x[i])
        {
            const double t = (x - field.x[i - 1]) / (field.x[i] - field.x[i - 1]);
            return field.values[i - 1] + t * (field.values[i] - field.values[i - 1]);
        }
    return field.values.back();
}

// The Load/BC types the writer writes.
enum LbcType : int32_t
{
    kDisplacement = 6,
    kForce = 7,
    kPressure = 8,
    kInertial = 10,
    kInitialDisplacement = 11,
    kInitialVelocity = 12,
    kTemperature = 15,
    kInitialTemperature = 19,
};

// One value of a load case on one place.
struct Row
{
    int32_t type = 0;      // the Load/BC type
    int32_t place = 0;     // node or element
    int32_t face = 0;      // the database's face or edge, 0 for none
    bool edge = false;
    bool bottom = false;   // a shell's pressure of its bottom side
    int dof = 0;           // 1 to 6, 0 for scalars
    double value = 0;
    std::string amplitude;
};

std::vector<Row> ReadRows(const std::string& loadCase, int32_t* status)
{
    std::vector<Row> rows;
    std::string padded = loadCase;
    padded.resize(80, ' ');
    *status = LBC_EVAL_FEM_BY_LC(padded.data(), 80);
    if (*status == 3001301)  // no Load/BC
    {
        *status = 0;
        return rows;
    }
    if (*status != 0)
        return rows;
    for (int32_t id : loadCaseLbcs(loadCase, status))
    {
        LbcRecord* lbc = nullptr;
        if (*status != 0 || (*status = DbLoadLbc(id, &lbc)) != 0)
            return rows;
        const int32_t type = lbc->typeId;
        for (const FemRowRead& region : readFemRows(id))
            for (size_t d = 0; d < region.values.size(); ++d)
            {
                const int components = region.vectors[d] == 0 ? 1 : 3;
                for (int c = 0; c < components; ++c)
                {
                    const float value = region.values[d][static_cast<size_t>(c)];
                    if (std::isnan(value))
                        continue;
                    Row row;
                    row.type = type;
                    row.place = region.id;
                    row.face = region.type == 153 || region.type == 154 ? region.subId : 0;
                    row.edge = region.type == 154;
                    row.bottom = type == kPressure && !row.edge && region.type != 153 && region.variables[d] == 2;
                    row.dof = region.vectors[d] == 0 ? 0 : 3 * (region.variables[d] - 1) + c + 1;
                    row.value = value;
                    row.amplitude = region.fields[d];
                    rows.push_back(row);
                }
            }
    }
    return rows;
}


// The load cases of the import's steps, in the steps' order: each step's
// parameter set names its load case.
std::vector<std::string> StepLoadCases()
{
    std::vector<std::string> names;
    int32_t code = 0;
    if (DbFGetAnalysisCodeId("Brevik.Quendal", &code) != 0)
        return names;
    for (int32_t id = 1, misses = 0; misses < 64; ++id)
    {
        KdbRef<AnalysisStep> step;
        if (AnalysisStep::lookup(step, id, Db::m_current) != KdbResult::Success)
        {
            ++misses;
            continue;
        }
        misses = 0;
        if (step.analysisCode_is_null() || step.analysisCode().id() != code)
            continue;
        KdbRef<ParamSet> entry;
        KeyStructure key(*ParamSetid::key);
        ParamSetid(key).set_id(step.paramSetId());
        ParamSetid(key).set_name("LOAD CASE");
        if (Db::m_current->lookup(key, &entry) == KdbResult::Success)
            names.push_back(entry.charVal().str());
    }
    return names;
}

// --- the writer ----------------------------------------------------------------

class Writer
{
public:
    Writer(const std::string& originalPath, std::ostream& out) : path_(originalPath), out_(out) {}

    void Write()
    {
        ReadCards(path_, cards_, 0);
        MarkSteps();
        ReadOriginalElements();
        ReadModel();
        WriteNodes();
        WriteElements();
        WriteSets();
        WriteTransforms();
        WriteAmplitudes();
        WriteKeptModelData();
        WriteMaterials();
        WriteSections();
        WriteEquations();
        WriteInitialConditions();
        WriteSteps();
    }

private:
    void MarkSteps()
    {
        int step = -1, steps = 0;
        for (Card& card : cards_)
        {
            if (card.keyword == "STEP")
                step = steps++;
            card.step = step;
            if (card.keyword == "ENDSTEP")
                step = -1;
        }
    }

    // The type of each element of the original, its nodes as written, and
    // the nodes that only network or fluid elements use.
    void ReadOriginalElements()
    {
        for (const Card& card : cards_)
            if (card.keyword == "USERELEMENT")
                userTypes_[UpperParam(card, "TYPE")] = std::atoi(Param(card, "NODES").value_or("0").c_str());
        std::set<int32_t> structural, flow;
        for (size_t c = 0; c < cards_.size(); ++c)
        {
            const Card& card = cards_[c];
            if (card.keyword != "ELEMENT")
                continue;
            const std::string type = UpperParam(card, "TYPE");
            const int count = NodesOfType(type, userTypes_);
            const bool isFlow = type == "D" || StartsWith(type, "F3D");
            std::vector<std::string> fields;
            for (size_t l = 0; l < card.fields.size(); ++l)
            {
                for (const std::string& field : card.fields[l])
                    fields.push_back(field);
                if (static_cast<int>(fields.size()) < count + 1 && l + 1 < card.fields.size())
                    continue;
                OriginalElement element{type, {}, c};
                for (size_t i = 1; i < fields.size() && static_cast<int>(i) <= count; ++i)
                    element.nodes.push_back(std::atoi(fields[i].c_str()));
                const int32_t id = std::atoi(fields[0].c_str());
                for (int32_t node : element.nodes)
                    (isFlow ? flow : structural).insert(node);
                originalElements_[id] = std::move(element);
                fields.clear();
            }
        }
        for (int32_t node : flow)
            if (!structural.count(node))
                flowOnly_.insert(node);
    }

    void ReadModel()
    {
        DbNodeIterator walk;
        if (mDbInitNodes(&walk) == 0)
            while (DbNodeRecord* node = mDbNextNode(&walk))
                nodes_.push_back({node->id, {node->x, node->y, node->z}});
        // A node's coordinates are given in its reference frame; its
        // degrees of freedom are along its analysis frame.
        for (auto& [id, xyz] : nodes_)
        {
            int32_t analysis = 0, reference = 0;
            if (mDbGetNodeAnalysisIds(id, &analysis, &reference) != 0)
                continue;
            if (reference != 0)
                xyz = InGlobal(FrameOf(reference), xyz);
            if (analysis != 0)
                framedNodes_[analysis].push_back(id);
        }
        DbElementIterator elements;
        if (mDbInitElements(&elements) == 0)
            while (DbElementRecord* record = mDbNextElement(&elements))
                elements_.push_back({record->id, record->shape, {}, 0});
        for (Element& element : elements_)
        {
            int32_t info[kDbElementInfoWords] = {element.id};
            if (mDbGetElementInfo(info) == 0)
                element.nodes.assign(info + 3, info + 3 + info[1]);
            if (DbGetPhysPropRegionOfElem(element.id, &element.region) != 0)
                element.region = 0;
            elementById_[element.id] = &element;
        }
        groups_ = ReadGroups();
        for (const Group& group : groups_)
            groupByName_[Upper(group.name)] = &group;
        NameLongSets();
        loadCases_ = StepLoadCases();
    }

    struct Frame
    {
        int32_t type = 1;
        double origin[3] = {0, 0, 0};
        double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row by row: the first, second and third axis
    };

    Frame FrameOf(int32_t id)
    {
        auto [it, made] = frames_.try_emplace(id);
        int32_t label = 0;
        if (made)
            DbGetCoordFrameAxesDouble(id, &label, &it->second.type, it->second.origin, it->second.axes);
        return it->second;
    }

    // A point given in the frame (of a cylindrical one, r, theta in degrees
    // and z) in global coordinates.
    static std::array<double, 3> InGlobal(const Frame& f, const std::array<double, 3>& local)
    {
        std::array<double, 3> rect = local;
        if (f.type == 2)
        {
            const double theta = local[1] * M_PI / 180.0;
            rect = {local[0] * std::cos(theta), local[0] * std::sin(theta), local[2]};
        }
        std::array<double, 3> global{};
        for (int k = 0; k < 3; ++k)
            global[k] = f.origin[k] + rect[0] * f.axes[k] + rect[1] * f.axes[3 + k] + rect[2] * f.axes[6 + k];
        return global;
    }

    // A *TRANSFORM for each analysis frame of nodes: a rectangular frame by
    // its first two axes from the origin, a cylindrical one by two points
    // of its axis; its nodes in a set of their own.
    void WriteTransforms()
    {
        for (const auto& [id, nodes] : framedNodes_)
        {
            const Frame f = FrameOf(id);
            const std::string set = "REBUILTFRAME" + std::to_string(id);
            out_ << "*NSET, NSET=" << set << "\n";
            WriteIds(out_, nodes);
            double a[3], b[3];
            for (int k = 0; k < 3; ++k)
            {
                a[k] = f.type == 2 ? f.origin[k] : f.axes[k];
                b[k] = f.type == 2 ? f.origin[k] + f.axes[6 + k] : f.axes[3 + k];
            }
            out_ << "*TRANSFORM, NSET=" << set << ", TYPE=" << (f.type == 2 ? "C" : "R") << "\n"
                 << Number(a[0]) << ", " << Number(a[1]) << ", " << Number(a[2]) << ", " << Number(b[0]) << ", "
                 << Number(b[1]) << ", " << Number(b[2]) << "\n";
        }
    }

    void WriteNodes()
    {
        out_ << "** Rebuilt from the database of " << std::filesystem::path(path_).filename().string() << "\n";
        if (nodes_.empty())
            return;
        out_ << "*NODE\n";
        for (const auto& [id, xyz] : nodes_)
            out_ << id << ", " << Number(xyz[0]) << ", " << Number(xyz[1]) << ", " << Number(xyz[2]) << "\n";
    }

    // The type's name as the original gives it; its nodes from the
    // database, in the solver's order.
    void WriteElements()
    {
        std::string open;
        for (const Element& element : elements_)
        {
            auto it = originalElements_.find(element.id);
            if (it == originalElements_.end())
                continue;
            const OriginalElement& original = it->second;
            if (original.type != open)
            {
                out_ << "*ELEMENT, TYPE=" << original.type << "\n";
                open = original.type;
            }
            const int count = static_cast<int>(element.nodes.size());
            std::vector<int32_t> nodes(element.nodes.size());
            for (int j = 0; j < count; ++j)
                nodes[static_cast<size_t>(j)] = element.nodes[static_cast<size_t>(TopologyPosition(element.shape, count, j))];
            // A network element's open end, node 0, is not in the database.
            if (original.type == "D" && original.nodes.size() == 3 && nodes.size() < 3)
            {
                if (original.nodes.front() == 0)
                    nodes.insert(nodes.begin(), 0);
                if (original.nodes.back() == 0)
                    nodes.push_back(0);
            }
            out_ << element.id;
            for (size_t j = 0; j < nodes.size(); ++j)
                out_ << "," << ((j + 1) % 15 == 0 ? "\n" : " ") << nodes[j];
            out_ << "\n";
            written_.insert(element.id);
        }
        // Elements that the database has no topology for.
        for (const auto& [id, original] : originalElements_)
            if (!written_.count(id) && !elementById_.count(id))
            {
                out_ << "*ELEMENT, TYPE=" << original.type << "\n" << id;
                for (size_t j = 0; j < original.nodes.size(); ++j)
                    out_ << "," << ((j + 1) % 15 == 0 ? "\n" : " ") << original.nodes[j];
                out_ << "\n";
            }
    }

    // The order in which the original's *NSET cards name a set's nodes:
    // the database holds a set's members, not their order, which some of
    // the solver's constraints (*MPC PLANE, STRAIGHT) depend on.
    std::vector<int32_t> OriginalOrder(const std::string& name, int depth = 0) const
    {
        std::vector<int32_t> ids;
        for (const Card& card : cards_)
        {
            if (card.keyword != "NSET" || Upper(Param(card, "NSET").value_or("")) != Upper(name))
                continue;
            const bool generate = Param(card, "GENERATE").has_value();
            for (const std::vector<std::string>& fields : card.fields)
            {
                if (generate && fields.size() >= 2)
                {
                    const int32_t step = fields.size() > 2 && !fields[2].empty() ? std::atoi(fields[2].c_str()) : 1;
                    for (int32_t id = std::atoi(fields[0].c_str()); step > 0 && id <= std::atoi(fields[1].c_str());
                         id += step)
                        ids.push_back(id);
                    continue;
                }
                for (const std::string& field : fields)
                    if (!field.empty() && std::isdigit(static_cast<unsigned char>(field[0])))
                        ids.push_back(std::atoi(field.c_str()));
                    else if (!field.empty() && depth < 8)
                        for (int32_t id : OriginalOrder(field, depth + 1))
                            ids.push_back(id);
            }
        }
        return ids;
    }

    // The groups of the original's sets of names longer than the 31
    // characters of a group name, named as the import names them in a new
    // database: in the reader's order (node sets, then element sets, each
    // where first named), the first 31 characters, or fewer and "~2", "~3",
    // ..., that no set of the deck and no such group before has. Each is
    // written, and found, under the set's own name, as the original's cards
    // that the database does not carry name it.
    void NameLongSets()
    {
        std::vector<std::string> names;
        const auto named = [&](const char* definer, const char* keyword) {
            std::set<std::string> seen;
            for (const Card& card : cards_)
                if (card.keyword == definer || card.keyword == keyword)
                    if (const std::string name = Param(card, keyword).value_or("");
                        !name.empty() && seen.insert(Upper(name)).second)
                        names.push_back(name);
        };
        named("NODE", "NSET");
        named("ELEMENT", "ELSET");
        constexpr size_t kLength = 31;
        std::set<std::string> taken = {"default_group"};
        for (const std::string& name : names)
            if (name.size() <= kLength)
                taken.insert(name);
        std::map<std::string, std::string> made;
        for (const std::string& name : names)
        {
            if (name.size() <= kLength || made.count(name))
                continue;
            std::string tried = name.substr(0, kLength);
            for (int n = 2; taken.count(tried); ++n)
                tried = name.substr(0, kLength - std::to_string(n).size() - 1) + "~" + std::to_string(n);
            taken.insert(tried);
            made[name] = tried;
            if (auto group = groupByName_.find(Upper(tried)); group != groupByName_.end())
            {
                groupByName_[Upper(name)] = group->second;
                setNames_[group->second] = name;
            }
        }
    }

    const std::string& SetName(const Group& group) const
    {
        const auto own = setNames_.find(&group);
        return own == setNames_.end() ? group.name : own->second;
    }

    void WriteSets()
    {
        for (const Group& group : groups_)
        {
            if (!group.nodes.empty())
            {
                out_ << "*NSET, NSET=" << SetName(group) << "\n";
                std::vector<int32_t> ordered, seen;
                for (int32_t id : OriginalOrder(SetName(group)))
                    if (std::binary_search(group.nodes.begin(), group.nodes.end(), id) &&
                        std::find(seen.begin(), seen.end(), id) == seen.end())
                        seen.push_back(id);
                ordered = seen.size() == group.nodes.size() ? seen : group.nodes;
                WriteIds(out_, ordered);
            }
            if (!group.elements.empty())
            {
                out_ << "*ELSET, ELSET=" << SetName(group) << "\n";
                WriteIds(out_, group.elements);
            }
        }
    }

    // Every amplitude that a load case's rows name.
    void WriteAmplitudes()
    {
        for (size_t s = 0; s < loadCases_.size(); ++s)
        {
            int32_t status = 0;
            stepRows_.push_back(ReadRows(loadCases_[s], &status));
            if (status != 0)
                throw std::runtime_error("load case " + loadCases_[s] + " evaluates with status " +
                                         std::to_string(status));
        }
        std::set<std::string> names;
        for (const std::vector<Row>& rows : stepRows_)
            for (const Row& row : rows)
                if (!row.amplitude.empty())
                    names.insert(row.amplitude);
        std::set<std::string> written;
        for (const std::string& name : names)
        {
            int32_t id = 0;
            std::optional<Field> field;
            if (getfldid(name.c_str(), &id) != 0 || !(field = ReadField(id)))
                throw std::runtime_error("amplitude " + name + " cannot be read");
            const std::string shown = AmplitudeName(name);
            written.insert(shown);
            out_ << "*AMPLITUDE, NAME=" << shown << (TotalTime(name) ? ", TIME=TOTAL TIME" : "") << "\n";
            for (size_t i = 0; i < field->x.size(); ++i)
                out_ << Number(field->x[i]) << ", " << Number(field->values[i])
                     << ((i + 1) % 4 == 0 || i + 1 == field->x.size() ? "\n" : ", ");
        }
        // Amplitudes that no carried load names stay for the keywords that
        // the import leaves out.
        for (Card& card : cards_)
            if (card.keyword == "AMPLITUDE" && !written.count(AmplitudeName(Param(card, "NAME").value_or(""))))
                keptAmplitudes_.insert(&card);
    }

    static std::string AmplitudeName(const std::string& name) { return Upper(WithoutBlanks(name)); }

    // Whether the original's amplitude of that name (or the one it is a
    // delayed copy of) runs on total time.
    bool TotalTime(const std::string& name)
    {
        const std::string base = AmplitudeName(name);
        if (auto known = totalTime_.find(base); known != totalTime_.end())
            return known->second;
        bool total = false;
        for (const Card& card : cards_)
        {
            if (card.keyword != "AMPLITUDE")
                continue;
            const std::string own = AmplitudeName(Param(card, "NAME").value_or(""));
            if ((own == base || StartsWith(base, (own + "DELAY").c_str())) &&
                UpperParam(card, "TIME") == "TOTALTIME")
                total = true;
        }
        return totalTime_[base] = total;
    }

    // Whether the card's keyword is one the writer writes from the database.
    bool Replaced(const Card& card) const
    {
        static const std::set<std::string> kCarried = {"NODE",         "ELEMENT",         "NSET",
                                                       "ELSET",        "MATERIAL",        "SOLIDSECTION",
                                                       "SHELLSECTION", "MEMBRANESECTION", "BEAMSECTION",
                                                       "HEADING",      "TRANSFORM"};
        if (kCarried.count(card.keyword) || IsMaterialOption(card.keyword))
            return true;
        if (card.keyword == "AMPLITUDE")
            return !keptAmplitudes_.count(&card);
        if (card.keyword == "EQUATION")
            return UpperParam(card, "REMOVE").empty() && !Param(card, "REMOVE");
        if (card.keyword == "INITIALCONDITIONS")
        {
            const std::string type = UpperParam(card, "TYPE");
            return type == "TEMPERATURE" || type == "VELOCITY" || type == "DISPLACEMENT";
        }
        return card.keyword == "BOUNDARY" || card.keyword == "CLOAD" || card.keyword == "DLOAD" ||
               card.keyword == "TEMPERATURE";
    }

    std::vector<int32_t> SetElements(const std::string& name) const
    {
        auto it = groupByName_.find(Upper(name));
        return it == groupByName_.end() ? std::vector<int32_t>{} : it->second->elements;
    }

    std::vector<int32_t> SetNodes(const std::string& name) const
    {
        auto it = groupByName_.find(Upper(name));
        return it == groupByName_.end() ? std::vector<int32_t>{} : it->second->nodes;
    }

    // The model data's cards that the database does not carry, in the
    // original's order; a material's options go with the material.
    void WriteKeptModelData()
    {
        bool inMaterial = false;
        std::string material;
        for (const Card& card : cards_)
        {
            if (card.step >= 0)
                break;
            if (card.keyword == "MATERIAL")
            {
                inMaterial = true;
                material = Upper(Param(card, "NAME").value_or(""));
                continue;
            }
            if (inMaterial && IsMaterialOption(card.keyword))
            {
                materialOptions_[material].push_back(&card);
                continue;
            }
            inMaterial = false;
            if (card.keyword == "BOUNDARY")
                KeepUncarried(card, uncarried_["BOUNDARY"]);
            if (card.keyword == "EQUATION" && Replaced(card))
                WriteUncarriedEquations(card);
            // A pre-tension section takes its element's section, and the
            // properties of gaps, springs, dashpots and masses follow the
            // sections their sets may have: after the sections.
            static const std::set<std::string> kAfterSections = {"PRE-TENSIONSECTION", "GAP", "SPRING", "DASHPOT",
                                                                 "MASS"};
            if (kAfterSections.count(card.keyword))
                afterSections_.push_back(&card);
            else if (!Replaced(card))
                WriteCard(card);
        }
    }

    // The equations that the database does not carry: of a term on degree
    // of freedom 8, or on the flow's degrees of freedom of a network node.
    void WriteUncarriedEquations(const Card& card)
    {
        for (size_t i = 0; i < card.fields.size();)
        {
            const size_t first = i;
            const int count = std::atoi(card.fields[i++][0].c_str());
            std::vector<std::string> terms;
            while (static_cast<int>(terms.size()) < 3 * count && i < card.fields.size())
                for (const std::string& field : card.fields[i++])
                    terms.push_back(field);
            bool carried = true;
            for (size_t t = 0; t + 1 < terms.size(); t += 3)
            {
                const int dof = std::atoi(terms[t + 1].c_str());
                const std::vector<int32_t> flow = FlowMembers(terms[t]);
                carried = carried && dof != 8 && !(dof >= 1 && dof <= 6 && !flow.empty());
            }
            if (carried)
                continue;
            out_ << "*EQUATION\n";
            for (size_t l = first; l < i; ++l)
                out_ << card.data[l] << "\n";
        }
    }

    void WriteCard(const Card& card, const std::string* line = nullptr)
    {
        out_ << (line ? *line : card.line) << "\n";
        for (const std::string& data : card.data)
            out_ << data << "\n";
    }

    struct Material
    {
        int32_t id;
        std::string name;
        int32_t category;
        std::map<int32_t, std::pair<float, int32_t>> words;  // word id -> value, field id
    };

    std::vector<Material> ReadMaterials()
    {
        std::vector<Material> materials;
        char name[kMaterialNameBuffer] = {};
        int32_t id = 0, category = 0, linearity = 0, directionality = 0, type = 0;
        if (DbFOpenMaterialList() != 0)
            return materials;
        while (DbFNextMaterial(name, &id, &category, &linearity, &directionality, &type) == 0)
            materials.push_back({id, name, category, {}});
        for (Material& m : materials)
        {
            int32_t count = 0;
            if (DbCountMaterialPropValues(m.id, &count) != 0 || count <= 0)
                continue;
            std::vector<int32_t> words(static_cast<size_t>(count)), fields(static_cast<size_t>(count));
            std::vector<float> values(static_cast<size_t>(count));
            if (DbGetMaterialPropValues(m.id, words.data(), fields.data(), values.data()) != 0)
                continue;
            for (size_t i = 0; i < words.size(); ++i)
                m.words[words[i]] = {values[i], fields[i]};
        }
        return materials;
    }

    // The stiffness term Dijkl's word: the database packs the 6 x 6 matrix
    // over the strains 11, 22, 33, 12, 23, 31 (normal block, shear block,
    // then the coupling rows). The writer keeps its own copy of the format's
    // facts, so that a fault of the reader's shows rather than cancels.
    static int32_t StiffnessWord(const char* term)
    {
        auto voigt = [](char i, char j) {
            const int a = i - '0', b = j - '0';
            if (a == b)
                return a;
            const int low = std::min(a, b), high = std::max(a, b);
            return low == 1 && high == 2 ? 4 : (low == 2 && high == 3 ? 5 : 6);
        };
        const int p = voigt(term[1], term[2]), q = voigt(term[3], term[4]);
        const int row = std::min(p, q), column = std::max(p, q);
        int index = 0;
        if (column <= 3)
            index = (row == 1 ? 0 : (row == 2 ? 3 : 5)) + (column - row) + 1;
        else if (row >= 4)
            index = 6 + (row == 4 ? 0 : (row == 5 ? 3 : 5)) + (column - row) + 1;
        else
            index = 12 + (row - 1) * 3 + (column - 4) + 1;
        return 54 + index - 1;
    }

    // A material option's rows: the words' values, then the temperature
    // where any of them is a table over it.
    void WriteOption(const Material& m, const std::vector<int32_t>& words, int perLine)
    {
        std::set<double> temperatures;
        std::map<int32_t, Field> tables;
        for (int32_t word : words)
            if (auto it = m.words.find(word); it != m.words.end() && it->second.second > 0)
                if (std::optional<Field> field = ReadField(it->second.second))
                {
                    temperatures.insert(field->x.begin(), field->x.end());
                    tables[word] = *field;
                }
        auto row = [&](std::optional<double> temperature) {
            for (size_t i = 0; i < words.size(); ++i)
            {
                auto it = m.words.find(words[i]);
                double value = it == m.words.end() ? 0.0 : it->second.first;
                if (auto t = tables.find(words[i]); t != tables.end() && temperature)
                    value = FieldAt(t->second, *temperature);
                out_ << (i == 0 ? "" : i % static_cast<size_t>(perLine) == 0 ? "\n" : ", ") << Number(value);
            }
            if (temperature)
                out_ << (words.size() % static_cast<size_t>(perLine) == 0 ? "\n" : ", ") << Number(*temperature);
            out_ << "\n";
        };
        if (temperatures.empty())
            row(std::nullopt);
        for (double t : temperatures)
            row(t);
    }

    void WriteMaterials()
    {
        for (const Material& m : ReadMaterials())
        {
            if (m.category == kMaterialCategoryComposite)
                continue;
            out_ << "*MATERIAL, NAME=" << m.name << "\n";
            // The options in the original's order (which of *ELASTIC and
            // *USER MATERIAL comes last decides), those the database holds
            // from it, each once.
            const std::vector<std::pair<const char*, void (Writer::*)(const Material&)>> fromDatabase = {
                {"ELASTIC", &Writer::WriteElastic},
                {"DENSITY", &Writer::WriteDensity},
                {"EXPANSION", &Writer::WriteExpansion},
                {"CONDUCTIVITY", &Writer::WriteConductivity},
                {"SPECIFICHEAT", &Writer::WriteSpecificHeat}};
            std::set<std::string> written;
            for (const Card* card : materialOptions_[Upper(m.name)])
            {
                auto option = std::find_if(fromDatabase.begin(), fromDatabase.end(),
                                           [&](const auto& o) { return card->keyword == o.first; });
                if (option == fromDatabase.end())
                    WriteCard(*card);
                else if (written.insert(option->first).second)
                    (this->*option->second)(m);
            }
            // An option that the original does not give, where the
            // database holds words of it.
            static const std::map<std::string, std::pair<int32_t, int32_t>> kWords = {
                {"ELASTIC", {2, 74}}, {"DENSITY", {16, 16}}, {"EXPANSION", {24, 29}},
                {"CONDUCTIVITY", {17, 22}}, {"SPECIFICHEAT", {23, 23}}};
            for (const auto& [keyword, write] : fromDatabase)
            {
                const auto [low, high] = kWords.at(keyword);
                const bool holds = std::any_of(m.words.begin(), m.words.end(), [&](const auto& w) {
                    return w.first >= low && w.first <= high && (std::string(keyword) != "ELASTIC" ||
                                                                 (w.first < 16 || w.first >= 54));
                });
                if (!written.count(keyword) && holds)
                    (this->*write)(m);
            }
        }
    }

    void WriteDensity(const Material& m)
    {
        if (m.words.count(16))
        {
            out_ << "*DENSITY\n";
            WriteOption(m, {16}, 8);
        }
    }

    void WriteElastic(const Material& m)
    {
        auto has = [&](int32_t word) { return m.words.count(word) > 0; };
        if (m.category == 1 && has(2))
        {
            out_ << "*ELASTIC\n";
            WriteOption(m, {2, 5}, 8);
        }
        else if (m.category == 5)
        {
            out_ << "*ELASTIC, TYPE=LAMINA\n";
            WriteOption(m, {2, 3, 5, 8, 10, 9}, 8);
        }
        else if (m.category == 2 && has(2))
        {
            out_ << "*ELASTIC, TYPE=ENGINEERING CONSTANTS\n";
            WriteOption(m, {2, 3, 4, 5, 13, 6, 8, 10, 9}, 8);
        }
        else if (m.category == 2 || m.category == 3)
        {
            static const char* const kOrtho[] = {"D1111", "D1122", "D2222", "D1133", "D2233",
                                                 "D3333", "D1212", "D1313", "D2323"};
            static const char* const kAniso[] = {
                "D1111", "D1122", "D2222", "D1133", "D2233", "D3333", "D1112", "D2212", "D3312", "D1212", "D1113",
                "D2213", "D3313", "D1213", "D1313", "D1123", "D2223", "D3323", "D1223", "D1323", "D2323"};
            std::vector<int32_t> words;
            if (m.category == 2)
                for (const char* term : kOrtho)
                    words.push_back(StiffnessWord(term));
            else
                for (const char* term : kAniso)
                    words.push_back(StiffnessWord(term));
            if (std::any_of(words.begin(), words.end(), has))
            {
                out_ << "*ELASTIC, TYPE=" << (m.category == 2 ? "ORTHOTROPIC" : "ANISOTROPIC") << "\n";
                WriteOption(m, words, 8);
            }
        }
    }

    // The thermal options from the record's words: the expansion's 11, 22,
    // 33, 12, 23, 31 (24 to 29) and the conductivity's packed 11, 12, 13,
    // 22, 23, 33 (17 to 22), each of the type its words need, in the deck's
    // order 11, 22, 33, 12, 13, 23; the specific heat (23). A material
    // other than isotropic holds its whole diagonal (the import stores no
    // term of 0, so that its words alone do not tell).
    void WriteThermal(const Material& m, const char* keyword, const std::string& extra,
                      const std::array<int32_t, 6>& order, const std::array<int32_t, 3>& offDiagonal)
    {
        auto has = [&](int32_t word) { return m.words.count(word) > 0; };
        std::vector<int32_t> words(order.begin(), order.end());
        std::string type = "ANISO";
        if (std::none_of(offDiagonal.begin(), offDiagonal.end(), has))
        {
            words.resize(m.category != 1 || has(order[1]) || has(order[2]) ? 3 : 1);
            type = words.size() == 3 ? "ORTHO" : "ISO";
        }
        // The option is written where the original has it: without words,
        // its value is 0, which the import does not store.
        out_ << "*" << keyword << ", TYPE=" << type << extra << "\n";
        WriteOption(m, words, 8);
    }

    void WriteExpansion(const Material& m)
    {
        // The reference temperature is not in the database: the original's.
        std::string zero;
        for (const Card* card : materialOptions_[Upper(m.name)])
            if (card->keyword == "EXPANSION" && Param(*card, "ZERO"))
                zero = ", ZERO=" + *Param(*card, "ZERO");
        WriteThermal(m, "EXPANSION", zero, {24, 25, 26, 27, 29, 28}, {27, 28, 29});
    }

    void WriteConductivity(const Material& m)
    {
        WriteThermal(m, "CONDUCTIVITY", "", {17, 20, 22, 18, 19, 21}, {18, 19, 21});
    }

    void WriteSpecificHeat(const Material& m)
    {
        out_ << "*SPECIFIC HEAT\n";
        WriteOption(m, {23}, 8);
    }

    // The original's section of each element (a later one wins, as in the
    // solver), for what the database does not hold of it.
    std::map<int32_t, const Card*> OriginalSections() const
    {
        std::map<int32_t, const Card*> of;
        for (const Card& card : cards_)
            if (card.keyword == "SOLIDSECTION" || card.keyword == "SHELLSECTION" ||
                card.keyword == "MEMBRANESECTION" || card.keyword == "BEAMSECTION")
                for (int32_t id : SetElements(Param(card, "ELSET").value_or("")))
                    of[id] = &card;
        return of;
    }

    void WriteSections()
    {
        std::map<int32_t, std::vector<int32_t>> byRegion;
        for (const Element& element : elements_)
            if (element.region > 0 && element.shape != 1)
                byRegion[element.region].push_back(element.id);
        const std::map<int32_t, const Card*> original = OriginalSections();
        // A section the database holds for none of its elements (a composite
        // with a ply of a user material) comes from the original.
        std::set<const Card*> carried;
        for (const auto& [id, card] : original)
            if (elementById_.count(id) && elementById_.at(id)->region > 0)
                carried.insert(card);
        for (const Card& card : cards_)
            if ((card.keyword == "SHELLSECTION" || card.keyword == "MEMBRANESECTION" ||
                 card.keyword == "SOLIDSECTION" || card.keyword == "BEAMSECTION") &&
                !carried.count(&card) && !SetElements(Param(card, "ELSET").value_or("")).empty())
                WriteCard(card);
        for (const auto& [region, ids] : byRegion)
        {
            int32_t argument = 0, valueType = 0, fieldId = 0, first = 0, node = 0, second = 0;
            float reals[3] = {};
            char text[33] = {};
            if (DbGetPhysPropValue(region, 13, &argument, &valueType, &fieldId, reals, text, &first, &node,
                                   &second) != 0)
                continue;
            const int32_t materialId = argument;
            float thickness[3] = {};
            const bool hasThickness = DbGetPhysPropValue(region, 36, &argument, &valueType, &fieldId, thickness,
                                                         text, &first, &node, &second) == 0;
            const std::string set = "K7SECTION" + std::to_string(region);
            out_ << "*ELSET, ELSET=" << set << "\n";
            WriteIds(out_, ids);
            const Element& element = *elementById_.at(ids.front());
            const std::string type =
                originalElements_.count(element.id) ? originalElements_.at(element.id).type : std::string();
            const Card* from = original.count(element.id) ? original.at(element.id) : nullptr;
            // The original section's options that the database does not hold
            // (ORIENTATION, a plain shell's OFFSET, NODAL THICKNESS, ...).
            std::string options;
            if (from)
                for (const auto& [option, value] : from->params)
                    if (option != "ELSET" && option != "MATERIAL" && option != "COMPOSITE" && option != "LAYUP" &&
                        option != "SECTION" && option != "OFFSET1" && option != "OFFSET2" &&
                        !(option == "OFFSET" && from->keyword == "SHELLSECTION" && Param(*from, "COMPOSITE")))
                        options += ", " + option + (value.empty() ? "" : "=" + value);
            char name[kMaterialNameBuffer] = {};
            int32_t category = 0, linearity = 0, directionality = 0, materialType = 0, hasValues = 0;
            char description[64] = {};
            if (DbFGetMaterial(materialId, sizeof name, name, &category, &linearity, &directionality,
                               sizeof description, description, &materialType, &hasValues) != 0)
                continue;
            if (category == kMaterialCategoryComposite)
            {
                WriteComposite(materialId, set, options, element);
                continue;
            }
            const bool shell = StartsWith(type, "S") || StartsWith(type, "US");
            const bool membrane = StartsWith(type, "M3D");
            if (shell || membrane)
            {
                out_ << (shell ? "*SHELL SECTION" : "*MEMBRANE SECTION") << ", ELSET=" << set << ", MATERIAL=" << name
                     << options << "\n"
                     << Number(hasThickness ? thickness[0] : 0.0) << "\n";
                continue;
            }
            if (element.shape == 2 && WriteBeamSection(region, set, name, options))
                continue;
            out_ << "*SOLID SECTION, ELSET=" << set << ", MATERIAL=" << name << options << "\n";
            if (hasThickness && element.nodes.size() > 0 && (element.shape == 3 || element.shape == 4))
                out_ << Number(thickness[0]) << "\n";
            float area[3] = {};
            if (element.shape == 2 && DbGetPhysPropValue(region, 37, &argument, &valueType, &fieldId, area, text,
                                                         &first, &node, &second) == 0)
                out_ << Number(area[0]) << "\n";
        }
        for (const Card* card : afterSections_)
            WriteCard(*card);
    }

    // A beam section from its region's words: the shape (38), the
    // dimensions (39 on; a word left out is 0), the offsets (45, 46) and the
    // first direction (the vector of word 6); false when the region holds no
    // shape (a truss).
    bool WriteBeamSection(int32_t region, const std::string& set, const char* material, const std::string& options)
    {
        int32_t argument = 0, valueType = 0, fieldId = 0, first = 0, node = 0, second = 0;
        float reals[3] = {};
        char shape[33] = {};
        if (DbGetPhysPropValue(region, 38, &argument, &valueType, &fieldId, reals, shape, &first, &node, &second) !=
            0)
            return false;
        auto word = [&](int32_t id, float* values) {
            values[0] = values[1] = values[2] = 0.f;
            char text[33] = {};
            return DbGetPhysPropValue(region, id, &argument, &valueType, &fieldId, values, text, &first, &node,
                                      &second) == 0;
        };
        out_ << "*BEAM SECTION, ELSET=" << set << ", MATERIAL=" << material << ", SECTION=" << shape;
        for (int k = 0; k < 2; ++k)
            if (word(45 + k, reals))
                out_ << ", OFFSET" << k + 1 << "=" << Number(reals[0]);
        out_ << options << "\n";
        const int count = std::string(shape) == "BOX" ? 6 : 2;
        for (int k = 0; k < count; ++k)
        {
            word(39 + k, reals);
            out_ << (k == 0 ? "" : ", ") << Number(reals[0]);
        }
        out_ << "\n";
        if (word(6, reals))
            out_ << Number(reals[0]) << ", " << Number(reals[1]) << ", " << Number(reals[2]) << "\n";
        return true;
    }

    // The 1- and 2-axis of a ply at the angle (degrees) about the shell's
    // normal from the solver's default direction: global x projected, or
    // global z where x lies along the normal (the solver's bound).
    std::array<std::array<double, 3>, 2> PlyAxes(const Element& shell, double angle) const
    {
        using V = std::array<double, 3>;
        auto at = [&](size_t k) {
            const int32_t id = k < shell.nodes.size() ? shell.nodes[k] : 0;
            for (const auto& [node, xyz] : nodes_)
                if (node == id)
                    return xyz;
            return V{};
        };
        auto sub = [](const V& a, const V& b) { return V{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
        auto cross = [](const V& a, const V& b) {
            return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        };
        auto dot = [](const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
        auto unit = [&](const V& a) {
            const double length = std::sqrt(dot(a, a));
            return length > 0 ? V{a[0] / length, a[1] / length, a[2] / length} : a;
        };
        const V n = unit(shell.shape == 4 ? cross(sub(at(2), at(0)), sub(at(3), at(1)))
                                          : cross(sub(at(1), at(0)), sub(at(2), at(0))));
        const V reference = std::abs(n[0]) > 0.999999999536 ? V{0, 0, 1} : V{1, 0, 0};
        const V d = unit(sub(reference, V{n[0] * dot(reference, n), n[1] * dot(reference, n), n[2] * dot(reference, n)}));
        const V e = cross(n, d);
        const double c = std::cos(angle * 3.14159265358979323846 / 180.0), s = std::sin(angle * 3.14159265358979323846 / 180.0);
        const V a{d[0] * c + e[0] * s, d[1] * c + e[1] * s, d[2] * c + e[2] * s};
        return {a, cross(n, a)};
    }

    void WriteComposite(int32_t laminate, const std::string& set, const std::string& options, const Element& first)
    {
        constexpr int32_t kMax = 256;
        char name[33] = {};
        int32_t layers = 0, convention = 0;
        std::vector<int32_t> plies(kMax);
        std::vector<float> thicknesses(kMax), angles(kMax);
        float offset = 0;
        int16_t offsetFlag = 0;
        if (DbGetCompLamById(laminate, kMax, name, &layers, plies.data(), thicknesses.data(), angles.data(),
                             &convention, &offset, &offsetFlag) != 0 ||
            layers < 1)
            return;
        double h = 0;
        for (int32_t i = 0; i < layers; ++i)
            h += thicknesses[static_cast<size_t>(i)];
        // The bottom lies at -h (1/2 + offset) from the reference surface.
        const double fraction = -offset / h - 0.5;
        // A ply's angle turns its 1-axis about the shell's normal from the
        // solver's default axes, global x projected onto the shell (what a
        // ply without an orientation takes): angle 0 is global x on every
        // shell, another angle the default turned in the plane of the
        // section's first shell (right on a flat section).
        std::vector<std::string> orientations(static_cast<size_t>(layers));
        for (int32_t i = 0; i < layers; ++i)
        {
            const float angle = angles[static_cast<size_t>(i)];
            std::string& orientation = orientations[static_cast<size_t>(i)];
            if (angle == 0)
            {
                orientation = "K7PLY0";
                if (orientations_.insert(orientation).second)
                    out_ << "*ORIENTATION, NAME=" << orientation << "\n1., 0., 0., 0., 1., 0.\n";
                continue;
            }
            orientation = set + "_PLY" + std::to_string(i + 1);
            const std::array<std::array<double, 3>, 2> axes = PlyAxes(first, angle);
            out_ << "*ORIENTATION, NAME=" << orientation << "\n";
            for (size_t k = 0; k < 6; ++k)
                out_ << Number(axes[k / 3][k % 3]) << (k < 5 ? ", " : "\n");
        }
        out_ << "*SHELL SECTION, COMPOSITE, ELSET=" << set << ", OFFSET=" << Number(fraction) << options << "\n";
        for (int32_t i = 0; i < layers; ++i)
        {
            char ply[kMaterialNameBuffer] = {};
            DbGetMaterialNameById(plies[static_cast<size_t>(i)], ply);
            const std::string& orientation = orientations[static_cast<size_t>(i)];
            out_ << Number(thicknesses[static_cast<size_t>(i)]) << ", , " << ply
                 << (orientation.empty() ? "" : ", " + orientation) << "\n";
        }
    }

    void WriteEquations()
    {
        for (const Mpc& mpc : ReadMpcs())
        {
            std::vector<std::tuple<int32_t, int32_t, double>> terms;
            auto add = [&](const MpcTerm& term, double coefficient) {
                for (int32_t node : term.nodes)
                    for (int32_t dof : term.dofs)
                        terms.emplace_back(node, dof, coefficient);
            };
            add(mpc.dependent, 1.0);
            for (const MpcTerm& term : mpc.independent)
                add(term, -term.coefficient);
            out_ << "*EQUATION\n" << terms.size() << "\n";
            for (size_t i = 0; i < terms.size(); ++i)
            {
                const auto& [node, dof, coefficient] = terms[i];
                out_ << node << ", " << dof << ", " << Number(coefficient)
                     << ((i + 1) % 4 == 0 || i + 1 == terms.size() ? "\n" : ", ");
            }
        }
    }

    // The parts of a load card that the database does not carry, which go
    // on into later steps as the solver carries them: whole cards of
    // MASS FLOW, of another SECTOR or of LOAD CASE=2, of temperatures from a
    // file or a subroutine; lines of degree of freedom 8 (11 of a force), of
    // the flow's degrees of freedom on network nodes, and of the load labels
    // that the import has no load for.
    void KeepUncarried(const Card& card, std::vector<std::tuple<std::string, std::vector<std::string>, bool>>& kept)
    {
        const std::string line = WithoutOp(card.line);
        const std::string sector = UpperParam(card, "SECTOR");
        // Values that only the solver's run gives: FIXED and SUBMODEL boundary
        // conditions.
        const bool whole = Param(card, "MASSFLOW").has_value() || (!sector.empty() && sector != "1") ||
                           Param(card, "FIXED").has_value() || Param(card, "SUBMODEL").has_value() ||
                           UpperParam(card, "LOADCASE") == "2" ||
                           (card.keyword == "TEMPERATURE" &&
                            (Param(card, "FILE") || Param(card, "SUBMODEL") || Param(card, "USER") ||
                             Param(card, "LINTEMP")));
        std::vector<std::string> lines;
        for (size_t i = 0; i < card.data.size(); ++i)
            if (whole)
                lines.push_back(card.data[i]);
            else
                for (std::string& kept : UncarriedLines(card, i))
                    lines.push_back(std::move(kept));
        if (whole || !lines.empty())
            kept.emplace_back(line, std::move(lines), true);
    }

    // The lines of a load card's line that the database does not carry:
    // the line itself, or of a node set that holds network nodes beside
    // others, one line for each network node.
    std::vector<std::string> UncarriedLines(const Card& card, size_t line) const
    {
        const std::vector<std::string>& fields = card.fields[line];
        if (card.keyword == "BOUNDARY" && fields.size() > 1 && !fields[1].empty() &&
            std::isdigit(static_cast<unsigned char>(fields[1][0])))
        {
            const int first = std::atoi(fields[1].c_str());
            const int last = fields.size() > 2 && !fields[2].empty() ? std::atoi(fields[2].c_str()) : first;
            const std::vector<int32_t> flow = FlowMembers(fields[0]);
            if ((first <= 8 && last >= 8) || (!flow.empty() && flow.size() == TargetNodes(fields[0]).size()))
                return {card.data[line]};
            std::vector<std::string> lines;
            if (first <= 6)
                for (int32_t node : flow)
                    lines.push_back(std::to_string(node) + ", " + std::to_string(first) + ", " +
                                    std::to_string(std::min(last, 6)) + (fields.size() > 3 ? ", " + fields[3] : ""));
            return lines;
        }
        // A pressure on a set that a line element leads: the database holds
        // what the card puts on the set's other elements, the lines are the
        // line elements' own (a beam takes the card's label as its own, P2
        // as P5).
        if (Uncarried(card, fields) && card.keyword == "DLOAD" && fields.size() > 1 && IsPressureLabel(Upper(fields[1])) &&
            !std::isdigit(static_cast<unsigned char>(fields[0][0])))
        {
            std::vector<std::string> lines;
            for (int32_t element : SetElements(fields[0]))
                if (elementById_.count(element) && elementById_.at(element)->shape == 2)
                    lines.push_back(OnElement(element, fields));
            return lines;
        }
        if (Uncarried(card, fields))
            return {card.data[line]};
        // Body loads on point elements, which the import holds no mass for.
        const std::string label = card.keyword == "DLOAD" && fields.size() > 1 ? Upper(fields[1]) : "";
        if (label == "GRAV" || label == "CENTRIF")
        {
            std::vector<int32_t> targets;
            if (std::isdigit(static_cast<unsigned char>(fields[0][0])))
                targets.push_back(std::atoi(fields[0].c_str()));
            else
                targets = SetElements(fields[0]);
            std::vector<std::string> lines;
            for (int32_t element : targets)
                if (auto it = originalElements_.find(element); it != originalElements_.end() && it->second.nodes.size() == 1)
                    lines.push_back(OnElement(element, fields));
            return lines;
        }
        return {};
    }

    bool Uncarried(const Card& card, const std::vector<std::string>& fields) const
    {
        auto dofAt = [&](size_t i) { return i < fields.size() && !fields[i].empty() ? std::atoi(fields[i].c_str()) : 0; };
        if (card.keyword == "CLOAD")
            return dofAt(1) == 8 || dofAt(1) == 11 || dofAt(1) == 0;
        // A shell's or beam's temperature gradients.
        if (card.keyword == "TEMPERATURE")
            return fields.size() > 2;
        if (card.keyword == "DLOAD")
        {
            const std::string label = fields.size() > 1 ? Upper(fields[1]) : "";
            if (label == "GRAV")
                return false;
            if (label == "CENTRIF")
            {
                auto value = [&](size_t i) { return i < fields.size() && !fields[i].empty() ? std::atof(fields[i].c_str()) : 0.0; };
                return value(2) < 0 || value(3) != 0 || value(4) != 0 || value(5) != 0 ||
                       Param(card, "AMPLITUDE").has_value();
            }
            // Pressures on faces and edges; a beam's are its own loads.
            if (IsPressureLabel(label))
                return OnLine(fields[0]);
            return true;
        }
        return false;
    }

    // A load line's fields on one element of its target.
    static std::string OnElement(int32_t element, const std::vector<std::string>& fields)
    {
        std::string text = std::to_string(element);
        for (size_t f = 1; f < fields.size(); ++f)
            text += ", " + fields[f];
        return text;
    }

    static bool IsPressureLabel(const std::string& label)
    {
        return label == "P" || (label.size() == 2 && label[0] == 'P' && label[1] >= '1' && label[1] <= '6');
    }

    // Whether an element target (an element or a set) is led by a line
    // element: the element, or its set's first as the original writes it.
    bool OnLine(const std::string& target) const
    {
        const int32_t lead = std::isdigit(static_cast<unsigned char>(target[0])) ? std::atoi(target.c_str())
                                                                                 : FirstAsWritten(target, 0);
        return elementById_.count(lead) && elementById_.at(lead)->shape == 2;
    }

    // The first element of an element set as the original writes it (its
    // first *ELSET or *ELEMENT card of that name), 0 when none.
    int32_t FirstAsWritten(const std::string& name, int depth) const
    {
        if (depth > 16)
            return 0;
        for (const Card& card : cards_)
        {
            if ((card.keyword != "ELSET" && card.keyword != "ELEMENT") || UpperParam(card, "ELSET") != Upper(name) ||
                card.fields.empty() || card.fields[0].empty() || card.fields[0][0].empty())
                continue;
            const std::string& first = card.fields[0][0];
            if (card.keyword == "ELEMENT" || std::isdigit(static_cast<unsigned char>(first[0])))
                return std::atoi(first.c_str());
            return FirstAsWritten(first, depth + 1);
        }
        return 0;
    }

    std::vector<int32_t> TargetNodes(const std::string& target) const
    {
        if (!target.empty() && std::isdigit(static_cast<unsigned char>(target[0])))
            return {std::atoi(target.c_str())};
        return SetNodes(target);
    }

    // The nodes of a target that only network or fluid elements use.
    std::vector<int32_t> FlowMembers(const std::string& target) const
    {
        std::vector<int32_t> flow;
        for (int32_t node : TargetNodes(target))
            if (flowOnly_.count(node))
                flow.push_back(node);
        return flow;
    }

    // The solver's thermal state after a step's procedures: 2 in heat
    // transfer, 3 in coupled temperature-displacement, fluid and
    // electromagnetic steps, 4 in uncoupled temperature-displacement steps, and a mechanical procedure after those sets it back to 1 (the
    // state in which *TEMPERATURE is read); others keep it.
    static int ThermalState(int state, const std::string& procedure)
    {
        if (procedure == "HEATTRANSFER")
            return 2;
        if (procedure == "COUPLEDTEMPERATURE-DISPLACEMENT" || procedure == "CFD" || procedure == "ELECTROMAGNETICS")
            return 3;
        if (procedure == "UNCOUPLEDTEMPERATURE-DISPLACEMENT")
            return 4;
        static const std::set<std::string> kMechanical = {"STATIC", "FREQUENCY", "BUCKLE", "DYNAMIC", "GREEN",
                                                          "COMPLEXFREQUENCY", "SUBSTRUCTUREGENERATE"};
        return kMechanical.count(procedure) && state > 1 ? 1 : state;
    }

    void WriteSteps()
    {
        size_t step = 0;
        int thermal = 0;
        if (!stepRows_.empty())
            for (const Row& row : stepRows_.front())
                if (row.type == kInitialTemperature)
                    thermal = 1;
        for (size_t c = 0; c < cards_.size(); ++c)
        {
            const Card& card = cards_[c];
            if (card.step < 0)
                continue;
            if (card.keyword == "STEP")
            {
                // An OP=NEW of the original drops what the import left out
                // of earlier steps too.
                for (size_t k = c; k < cards_.size() && cards_[k].keyword != "ENDSTEP"; ++k)
                    if (UpperParam(cards_[k], "OP") == "NEW" && !uncarried_[cards_[k].keyword].empty())
                    {
                        uncarried_[cards_[k].keyword].clear();
                        dropped_.insert(cards_[k].keyword);
                    }
                WriteCard(card);
                continue;
            }
            if (card.keyword == "ENDSTEP")
            {
                if (step < stepRows_.size())
                    WriteLoads(stepRows_[step], thermal);
                ++step;
                WriteCard(card);
                continue;
            }
            thermal = ThermalState(thermal, card.keyword);
            if (card.keyword == "BOUNDARY" || card.keyword == "CLOAD" || card.keyword == "DLOAD" ||
                card.keyword == "TEMPERATURE")
            {
                KeepUncarried(card, uncarried_[card.keyword]);
                continue;
            }
            WriteCard(card);
        }
    }

    // The lines of one kind of card: place -> amplitude and line.
    using Lines = std::map<std::string, std::pair<std::string, std::string>>;

    // A kind's cards of a step: where the step drops a place of the step
    // before, all its lines under OP=NEW; else all its lines, but of the
    // boundary conditions only those that are new or changed, as the solver
    // carries the rest (its modal dynamic and steady-state steps refuse a
    // boundary condition given anew, and take no load of a frequency step
    // before them). What the
    // import leaves out of the kind follows where it is new or OP=NEW
    // dropped it.
    void WriteKind(const std::string& keyword, const Lines& lines)
    {
        const Lines& before = writtenLines_[keyword];
        bool renew = dropped_.count(keyword) > 0;
        for (const auto& [place, entry] : before)
            renew = renew || !lines.count(place);
        std::map<std::string, std::vector<std::string>> byAmplitude;
        // A value under an amplitude of step time is given again: carried,
        // the solver would hold it at its value at the end of the step before.
        for (const auto& [place, entry] : lines)
            if (renew || keyword != "BOUNDARY" || !before.count(place) || before.at(place) != entry ||
                (!entry.first.empty() && !TotalTime(entry.first)))
                byAmplitude[entry.first].push_back(entry.second);
        bool first = true;
        for (const auto& [amplitude, text] : byAmplitude)
        {
            out_ << "*" << keyword << (first && renew ? ", OP=NEW" : "")
                 << (amplitude.empty() ? "" : ", AMPLITUDE=" + AmplitudeName(amplitude)) << "\n";
            for (const std::string& line : text)
                out_ << line << "\n";
            first = false;
        }
        if (first && renew)
            out_ << "*" << keyword << ", OP=NEW\n";
        for (auto& [line, kept, fresh] : uncarried_[keyword])
        {
            if (!fresh && !renew)
                continue;
            out_ << line << "\n";
            for (const std::string& data : kept)
                out_ << data << "\n";
            fresh = false;
        }
        writtenLines_[keyword] = lines;
        dropped_.erase(keyword);
    }

    // Initial conditions belong to the model data: the first step's load
    // case holds them, as every step's does.
    void WriteInitialConditions()
    {
        if (stepRows_.empty())
            return;
        std::map<std::string, std::vector<std::string>> initial;
        for (const Row& row : stepRows_.front())
            if (row.type == kInitialTemperature)
                initial["TEMPERATURE"].push_back(std::to_string(row.place) + ", " + Number(row.value));
            else if (row.type == kInitialVelocity || row.type == kInitialDisplacement)
                initial[row.type == kInitialVelocity ? "VELOCITY" : "DISPLACEMENT"].push_back(
                    std::to_string(row.place) + ", " + std::to_string(row.dof) + ", " + Number(row.value));
        for (const auto& [type, lines] : initial)
        {
            out_ << "*INITIAL CONDITIONS, TYPE=" << type << "\n";
            for (const std::string& line : lines)
                out_ << line << "\n";
        }
    }

    void WriteLoads(const std::vector<Row>& rows, int thermal)
    {
        Lines boundary, cload, dload, temperature;
        auto put = [](Lines& lines, const std::string& place, const Row& row, const std::string& line) {
            lines[place] = {row.amplitude, line};
        };
        // Inertial loads by element and amplitude: acceleration, rotational speed.
        std::map<std::pair<int32_t, std::string>, std::array<double, 6>> inertial;
        for (const Row& row : rows)
        {
            const std::string node = std::to_string(row.place), dof = std::to_string(row.dof);
            switch (row.type)
            {
            case kDisplacement:
                put(boundary, node + "/" + dof, row, node + ", " + dof + ", " + dof + ", " + Number(row.value));
                break;
            case kForce:
                if (row.value != 0.0)
                    put(cload, node + "/" + dof, row, node + ", " + dof + ", " + Number(row.value));
                break;
            case kTemperature:
                // *TEMPERATURE is the solver's in a mechanical step that
                // follows thermal initial conditions or a heat step.
                if (thermal == 1)
                    put(temperature, node, row, node + ", " + Number(row.value));
                else
                    put(boundary, node + "/11", row, node + ", 11, 11, " + Number(row.value));
                break;
            case kPressure:
            {
                auto it = elementById_.find(row.place);
                if (row.value == 0.0 || it == elementById_.end())
                    break;
                const int shape = it->second->shape;
                const auto original = originalElements_.find(row.place);
                const std::string type = original != originalElements_.end() ? original->second.type : "";
                // A membrane takes P1 and P2 on its two sides and P3 on on
                // its edges; a shell's line takes every label as P1, so its
                // bottom is P1 negated and its edges have no label of their
                // own; a planar element's edges are its P1 to P4.
                const bool membrane = StartsWith(type, "M3D");
                const bool shell = StartsWith(type, "S") || StartsWith(type, "US");
                double value = row.value;
                std::string label;
                if ((shape == 3 || shape == 4) && !row.edge)
                {
                    label = membrane && row.bottom ? "P2" : "P1";
                    value = row.bottom && !membrane ? -value : value;
                }
                else if (row.edge && membrane)
                    label = "P" + std::to_string(FaceLabel(shape, row.face) + 2);
                else if (row.edge && shell)
                    break;
                else
                    label = "P" + std::to_string(FaceLabel(shape, row.face));
                put(dload, node + "/" + label + (row.bottom ? "/bottom" : ""), row,
                    node + ", " + label + ", " + Number(value));
                break;
            }
            case kInertial:
                if (row.dof >= 1 && row.dof <= 6)
                    inertial[{row.place, row.amplitude}][static_cast<size_t>(row.dof - 1)] += row.value;
                break;
            default:
                break;
            }
        }
        for (const auto& [key, v] : inertial)
        {
            const double a = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            const double w = std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5]);
            const std::string element = std::to_string(key.first);
            if (a > 0)
                dload[element + "/GRAV/" + key.second] = {
                    key.second, element + ", GRAV, " + Number(a) + ", " + Number(v[0] / a) + ", " + Number(v[1] / a) +
                                    ", " + Number(v[2] / a)};
            if (w > 0)
                dload[element + "/CENTRIF/" + key.second] = {
                    key.second, element + ", CENTRIF, " + Number(w * w) + ", 0., 0., 0., " + Number(v[3] / w) + ", " +
                                    Number(v[4] / w) + ", " + Number(v[5] / w)};
        }
        WriteKind("BOUNDARY", boundary);
        WriteKind("CLOAD", cload);
        WriteKind("DLOAD", dload);
        if (thermal == 1)
            WriteKind("TEMPERATURE", temperature);
    }

    struct OriginalElement
    {
        std::string type;
        std::vector<int32_t> nodes;
        size_t card = 0;
    };

    std::string path_;
    std::ostream& out_;
    std::vector<Card> cards_;
    std::map<std::string, int> userTypes_;
    std::map<int32_t, OriginalElement> originalElements_;
    std::set<int32_t> flowOnly_, written_;
    std::vector<std::pair<int32_t, std::array<double, 3>>> nodes_;
    std::map<int32_t, Frame> frames_;                       // read once, by id
    std::map<int32_t, std::vector<int32_t>> framedNodes_;  // by analysis frame
    std::vector<Element> elements_;
    std::map<int32_t, Element*> elementById_;
    std::vector<Group> groups_;
    std::map<std::string, const Group*> groupByName_;
    std::map<const Group*, std::string> setNames_;
    std::vector<std::string> loadCases_;
    std::vector<std::vector<Row>> stepRows_;
    std::set<const Card*> keptAmplitudes_;
    std::map<std::string, std::vector<const Card*>> materialOptions_;
    std::vector<const Card*> afterSections_;
    // What the import leaves out of a kind's cards: the keyword line, its
    // lines, and whether the solver has not been given them yet.
    std::map<std::string, std::vector<std::tuple<std::string, std::vector<std::string>, bool>>> uncarried_;
    std::map<std::string, Lines> writtenLines_;
    std::set<std::string> dropped_;
    std::map<std::string, bool> totalTime_;
    std::set<std::string> orientations_;
};

} // namespace

std::string WriteRebuiltDeck(const std::string& originalPath, std::ostream& out)
{
    try
    {
        Writer(originalPath, out).Write();
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return "";
}

std::vector<Group> ReadGroups()
{
    std::vector<int32_t> ids;
    if (DbInitAllGroups() == 0)
        for (int32_t id = 0; DbGetNextGroupId(&id) == 0;)
            ids.push_back(id);
    std::vector<Group> groups;
    for (int32_t id : ids)
    {
        DbGroupRecord record{};
        record.id = id;
        if (DbGetGroupInfo(&record) != 0 || record.name[0] == '\0')
            continue;
        groups.push_back({record.name, GroupMembers(kDbNodeClass, 3, id), GroupMembers(kDbElementClass, 3, id)});
    }
    return groups;
}

} // namespace f7test
