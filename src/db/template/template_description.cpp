/*
 * Loads a directory of text files into one TemplateDescription, checking ranges, duplicates and
 * references between files while reading, and then answers lookups and builds flat arrays from the
 * result. loadTemplateDescription runs the readers in a fixed order, because later files refer to
 * names and ids that earlier ones define. Those keys travel between readers in Unique tables or
 * are looked up in the partly filled description. A bad row ends the whole load by an exception,
 * which becomes the error text. Most readers treat a line as a complete row, while TopologyReader
 * carries state from line to line, since a topology spans many lines.
 */
#include "db/template/template_description.h"

#include "db/template/template_build_dir.h"
#include "db/template/template_lines.h"
#include "utilities/sys/environment.h"

#include <climits>
#include <cmath>
#include <map>
#include <utility>
#include <set>
#include <sys/stat.h>

namespace {

// Lengths the database's callers hold for these texts.
constexpr size_t kCodeNameMax = 32;
constexpr size_t kLoadCaseNameMax = 80;
constexpr size_t kLbcTypeNameMax = 80;
constexpr size_t kSelectDatatypeMax = 31;
constexpr size_t kPropertyOptionNameMax = 80;
constexpr size_t kLoadCaseDescriptionMax = 256;
constexpr size_t kPreferenceTextMax = 32;
constexpr size_t kGroupNameMax = 31;
constexpr size_t kVersionMax = 31;
constexpr size_t kControlTextMax = 256;
constexpr size_t kMaterialCodeNameMax = 80;
constexpr size_t kConstitutiveModelNameMax = 80;
// How far a frame's axes may be from unit length and right angles: room for
// axes written with six decimals.
constexpr double kAxisTolerance = 1e-6;

// Keys already used in one file, with the line that used them.
template <class Key> class Unique {
public:
    // Keeps the pointer, not a copy, so what must outlive the table; the callers here pass string
    // literals.
    explicit Unique(const char* what) : what_(what) {}
    void add(const TemplateLines& in, const Key& key, const std::string& shown)
    {
        // emplace leaves an existing entry alone and returns it, so the message can name the line
        // that used the key first. The shown text is passed separately because Key may be a number
        // or a string.
        auto [it, fresh] = lines_.emplace(key, in.line());
        if (!fresh)
            in.fail(std::string("duplicate ") + what_ + " " + shown + " (first on line " +
                    std::to_string(it->second) + ")");
    }
    // Lets a later reader check a reference. It is const, so a reader that takes a table by const
    // reference can query it but not add to it.
    bool has(const Key& key) const { return lines_.count(key) != 0; }

private:
    const char* what_;
    std::map<Key, int32_t> lines_;
};

// Puts the quotes around without escaping anything inside. Besides messages, it forms part of the
// constitutive model key.
std::string quote(const std::string& s) { return "\"" + s + "\""; }

// Fills names for the caller as well as the rows, because the analysis codes and the control
// record refer to types by name. Ids need to be unique only within this file, so their table is
// local.
void readAnalysisTypes(const std::string& dir, TemplateDescription& d, Unique<std::string>& names)
{
    TemplateLines in(dir + "/analysis_types.txt");
    Unique<int32_t> ids("analysis type id");
    while (in.next()) {
        in.expectFields(2, "ID \"NAME\"");
        TemplateAnalysisType row;
        row.id = in.integer(0, 1);
        row.name = in.text(1, kCodeNameMax);
        if (row.name.empty())
            in.fail("an analysis type needs a name");
        ids.add(in, row.id, std::to_string(row.id));
        names.add(in, row.name, quote(row.name));
        d.analysisTypes.push_back(row);
    }
}

// Must run after readAnalysisTypes, since types has to hold every type name before a default type
// is checked against it. It fills names in turn for the control record.
void readAnalysisCodes(const std::string& dir, TemplateDescription& d, const Unique<std::string>& types,
                       Unique<std::string>& names)
{
    TemplateLines in(dir + "/analysis_codes.txt");
    Unique<int32_t> ids("analysis code id");
    while (in.next()) {
        in.expectFields(3, "ID \"NAME\" \"DEFAULT TYPE\"");
        TemplateAnalysisCode row;
        row.id = in.integer(0, 1);
        row.name = in.text(1, kCodeNameMax);
        row.defaultAnalType = in.text(2, kCodeNameMax);
        if (row.name.empty())
            in.fail("an analysis code needs a name");
        // An empty default type is accepted and means that the code names none; any other text
        // must match a type name exactly.
        if (!row.defaultAnalType.empty() && !types.has(row.defaultAnalType))
            in.fail("no analysis type " + quote(row.defaultAnalType));
        ids.add(in, row.id, std::to_string(row.id));
        names.add(in, row.name, quote(row.name));
        d.analysisCodes.push_back(row);
    }
}

// The names collected here are what activeLoadCase in the control record is checked against, so
// this runs before readControl.
void readLoadCases(const std::string& dir, TemplateDescription& d, Unique<std::string>& names)
{
    TemplateLines in(dir + "/load_cases.txt");
    Unique<int32_t> ids("load case id");
    while (in.next()) {
        in.expectFields(4, "ID \"NAME\" TYPE \"DESCRIPTION\"");
        TemplateLoadCase row;
        row.id = in.integer(0, 1);
        row.name = in.text(1, kLoadCaseNameMax);
        row.loadCaseType = in.integer(2);
        row.description = in.text(3, kLoadCaseDescriptionMax);
        if (row.name.empty())
            in.fail("a load case needs a name");
        ids.add(in, row.id, std::to_string(row.id));
        names.add(in, row.name, quote(row.name));
        d.loadCases.push_back(row);
    }
}

// Only the id has to be unique here. The region count is at least 1 and becomes the upper limit
// for the REGION field of the select datatypes, which are therefore read afterwards.
void readLbcTypes(const std::string& dir, TemplateDescription& d)
{
    TemplateLines in(dir + "/lbc_types.txt");
    Unique<int32_t> ids("LBC type id");
    while (in.next()) {
        in.expectFields(3, "ID \"NAME\" REGIONS");
        TemplateLbcType row;
        row.id = in.integer(0, 1);
        row.name = in.text(1, kLbcTypeNameMax);
        row.regions = in.integer(2, 1);
        ids.add(in, row.id, std::to_string(row.id));
        d.lbcTypes.push_back(row);
    }
}

void readLbcSelectDatatypes(const std::string& dir, TemplateDescription& d)
{
    TemplateLines in(dir + "/lbc_select_datatypes.txt");
    Unique<std::string> keys("selection of LBC type, category, dimension and region");
    while (in.next()) {
        in.expectFields(6, "TYPE CATEGORY DIMENSION REGION \"GEOMETRY\" \"FEM\"");
        TemplateLbcSelectDatatype row;
        row.lbcType = in.integer(0, 1);
        row.category = in.integer(1, 1, 3);
        row.dimension = in.integer(2, 0, 3);
        row.region = in.integer(3, 1);
        row.geoSelectDatatype = in.text(4, kSelectDatatypeMax);
        row.femSelectDatatype = in.text(5, kSelectDatatypeMax);
        // The search needs d.lbcTypes already filled. Ids in it are unique, so going on after a
        // match cannot change the result, and the pointer stays valid because this reader never
        // alters that vector.
        const TemplateLbcType* type = nullptr;
        for (const TemplateLbcType& t : d.lbcTypes)
            if (t.id == row.lbcType)
                type = &t;
        if (type == nullptr)
            in.fail("no LBC type " + std::to_string(row.lbcType));
        // Regions count from 1: with a REGIONS value of 2, regions 1 and 2 pass and 3 is refused.
        // The line relies on fail not returning when no type was found, as type would be null.
        if (row.region > type->regions)
            in.fail("LBC type " + std::to_string(row.lbcType) + " has no application region " +
                    std::to_string(row.region));
        // The spaces keep different rows apart. Without them, type 12, category 1, dimension 2,
        // region 3 and type 1, category 2, dimension 1, region 23 would both give 12123 and be
        // reported as duplicates.
        const std::string key = std::to_string(row.lbcType) + " " + std::to_string(row.category) + " " +
                                std::to_string(row.dimension) + " " + std::to_string(row.region);
        keys.add(in, key, key);
        d.lbcSelectDatatypes.push_back(row);
    }
}

void readPropertyOptions(const std::string& dir, TemplateDescription& d)
{
    // The words allowed in the TABLE field, each with its enum value. A new table needs an entry
    // here, or its rows are refused as unknown.
    static const std::pair<const char*, TemplatePropertyOption::Table> kTables[] = {
        {"element_type", TemplatePropertyOption::ElementType}, {"geometric", TemplatePropertyOption::Geometric},
        {"condense", TemplatePropertyOption::Condense},        {"formulation", TemplatePropertyOption::Formulation},
        {"laminate", TemplatePropertyOption::Laminate},        {"dof_set", TemplatePropertyOption::DofSet},
    };
    TemplateLines in(dir + "/element_property_options.txt");
    Unique<std::string> keys("element-property option");
    while (in.next()) {
        in.expectFields(3, "TABLE CODE \"NAME\"");
        TemplatePropertyOption row;
        const std::string& table = in.word(0);
        bool known = false;
        for (const auto& [word, value] : kTables) {
            if (table == word) {
                row.table = value;
                known = true;
            }
        }
        if (!known)
            in.fail("unknown element-property table " + table);
        // The allowed range depends on the table, so the table word has to be resolved first. A
        // code of 40000 passes for element_type but is refused for the other tables, whose limit
        // is 32767.
        const int64_t high = row.table == TemplatePropertyOption::ElementType ? INT32_MAX : INT16_MAX;
        row.code = in.integer(1, 0, high);
        row.name = in.text(2, kPropertyOptionNameMax);
        // The table word is part of the key, so the same code may stand once in each table.
        const std::string key = table + " " + std::to_string(row.code);
        keys.add(in, key, key);
        d.propertyOptions.push_back(row);
    }
}

void readPreferences(const std::string& dir, TemplateDescription& d)
{
    TemplateLines in(dir + "/preferences.txt");
    Unique<int32_t> ids("preference");
    while (in.next()) {
        in.expectFields(3, "ID TYPE VALUE");
        // Only the value field that matches the type word is set below; the others keep the
        // initial values of the row, and dataType tells a consumer which one to read.
        TemplatePreference row;
        row.id = in.integer(0, 1);
        const std::string& type = in.word(1);
        if (type == "integer") {
            row.dataType = kPreferenceInteger;
            row.intPref = in.integer(2);
        } else if (type == "logical") {
            row.dataType = kPreferenceLogical;
            const std::string& v = in.word(2);
            if (v != "true" && v != "false")
                in.fail("a logical value is true or false, not " + v);
            row.logPref = v == "true" ? 1 : 0;
        } else if (type == "real") {
            row.dataType = kPreferenceReal;
            const double v = in.real(2);
            // Checked on the double before narrowing, because converting a value beyond the range
            // of float is undefined behaviour. For example, 1e39 is refused here, while 1e38 goes
            // on and is merely rounded to the nearest float.
            if (v > 3.4028234663852886e38 || v < -3.4028234663852886e38)
                in.fail("the real value is beyond single precision: " + in.word(2));
            row.realPref = static_cast<float>(v);
        } else if (type == "text") {
            row.dataType = kPreferenceText;
            row.charPref = in.text(2, kPreferenceTextMax);
        } else {
            in.fail("unknown preference type " + type + " (integer, logical, real or text)");
        }
        ids.add(in, row.id, std::to_string(row.id));
        d.preferences.push_back(row);
    }
}

// The ids go back to the caller because viewports refer to groups by id. Names must be unique too,
// but no other reader needs them, so that table stays local.
void readGroups(const std::string& dir, TemplateDescription& d, Unique<int32_t>& ids)
{
    TemplateLines in(dir + "/groups.txt");
    Unique<std::string> names("group");
    while (in.next()) {
        in.expectFields(2, "ID \"NAME\"");
        TemplateGroup row;
        row.id = in.integer(0, 1);
        row.name = in.text(1, kGroupNameMax);
        if (row.name.empty())
            in.fail("a group needs a name");
        ids.add(in, row.id, std::to_string(row.id));
        names.add(in, row.name, quote(row.name));
        d.groups.push_back(row);
    }
}

// Needs the complete group ids, as each viewport must name an existing group as its active one.
// The viewport ids it collects serve the check of currentVp.
void readViewports(const std::string& dir, TemplateDescription& d, const Unique<int32_t>& groups,
                   Unique<int32_t>& ids)
{
    TemplateLines in(dir + "/viewports.txt");
    while (in.next()) {
        in.expectFields(2, "ID ACTIVEGROUP");
        TemplateViewport row;
        row.id = in.integer(0, 1);
        row.activeGroup = in.integer(1, 1);
        if (!groups.has(row.activeGroup))
            in.fail("no group " + std::to_string(row.activeGroup));
        ids.add(in, row.id, std::to_string(row.id));
        d.viewports.push_back(row);
    }
}

void readMaterialCodes(const std::string& dir, TemplateDescription& d)
{
    TemplateLines in(dir + "/material_codes.txt");
    // Linearity and directionality codes are counted separately, so code 1 may appear once in each
    // of the two tables.
    Unique<int32_t> linearities("linearity"), directionalities("directionality");
    Unique<std::string> models("constitutive model");
    while (in.next()) {
        // The kind word decides how many fields the line must have, so it is read before
        // expectFields.
        const std::string& kind = in.word(0);
        if (kind == "linearity" || kind == "directionality") {
            in.expectFields(3, "linearity|directionality CODE \"NAME\"");
            TemplateMaterialCode row;
            row.table = kind == "linearity" ? TemplateMaterialCode::Linearity : TemplateMaterialCode::Directionality;
            // The narrowing loses nothing, since the value was already limited to 0 through
            // INT16_MAX.
            row.code = static_cast<int16_t>(in.integer(1, 0, INT16_MAX));
            row.name = in.text(2, kMaterialCodeNameMax);
            if (row.name.empty())
                in.fail("a " + kind + " needs a name");
            (row.table == TemplateMaterialCode::Linearity ? linearities : directionalities)
                .add(in, row.code, std::to_string(row.code));
            d.materialCodes.push_back(row);
        } else if (kind == "model") {
            in.expectFields(4, "model ID \"ANALYSIS CODE\" \"NAME\"");
            TemplateConstitutiveModel row;
            row.id = in.integer(1, 1);
            const std::string& code = in.text(2, kCodeNameMax);
            // Uses the rows in the description instead of a name table, because the id is needed:
            // the file names the analysis code, but the stored row holds its number. The analysis
            // codes must therefore be loaded first.
            const TemplateAnalysisCode* analysisCode = d.analysisCode(code);
            if (!analysisCode)
                in.fail("no analysis code " + quote(code));
            row.analysisCode = analysisCode->id;
            row.name = in.text(3, kConstitutiveModelNameMax);
            if (row.name.empty())
                in.fail("a constitutive model needs a name");
            // A model id may repeat under different analysis codes; only the pair of id and code
            // has to be unique.
            const std::string key = std::to_string(row.id) + " of " + quote(code);
            models.add(in, key, key);
            d.constitutiveModels.push_back(row);
        } else {
            in.fail("unknown record " + kind + " (linearity, directionality or model)");
        }
    }
}

void readCoordinateFrames(const std::string& dir, TemplateDescription& d)
{
    TemplateLines in(dir + "/coordinate_frames.txt");
    Unique<int32_t> labels("frame label");
    while (in.next()) {
        in.expectFields(14, "LABEL TYPE OX OY OZ X1 Y1 Z1 X2 Y2 Z2 X3 Y3 Z3");
        TemplateCoordinateFrame row;
        row.label = in.integer(0, 0);
        row.type = in.integer(1, 1, 3);
        for (size_t i = 0; i < 3; ++i)
            row.origin[i] = in.real(2 + i);
        for (size_t i = 0; i < 9; ++i)
            row.axes[i] = in.real(5 + i);
        // Axis a occupies axes[3a] to axes[3a+2]. Starting b at a covers each pair once: three
        // lengths and three right angles. For a equal to b the dot product is the squared length,
        // so the tolerance applies to the square. An axis (0.707107, 0.707107, 0) gives about
        // 1.0000006 and passes, while five decimals, 0.70711, give about 1.000009 and fail.
        for (int32_t a = 0; a < 3; ++a) {
            for (int32_t b = a; b < 3; ++b) {
                double dot = 0;
                for (int32_t k = 0; k < 3; ++k)
                    dot += row.axes[3 * a + k] * row.axes[3 * b + k];
                if (a == b && std::fabs(dot - 1.0) > kAxisTolerance)
                    in.fail("axis " + std::to_string(a + 1) + " is not of unit length");
                if (a != b && std::fabs(dot) > kAxisTolerance)
                    in.fail("axes " + std::to_string(a + 1) + " and " + std::to_string(b + 1) +
                            " are not at right angles");
            }
        }
        labels.add(in, row.label, std::to_string(row.label));
        d.frames.push_back(row);
    }
}

// The key tables that readControl checks its references against. They are held by reference, so
// the tables must outlive the call and must already be filled.
struct KnownNames {
    const Unique<std::string>& types;
    const Unique<std::string>& codes;
    const Unique<std::string>& loadCases;
    const Unique<int32_t>& viewports;
};

void readControl(const std::string& dir, TemplateDescription& d, const KnownNames& known)
{
    TemplateLines in(dir + "/control.txt");
    // The attribute table below stores pointers into this record, so reading a value writes
    // straight into the description.
    TemplateControlInfo& c = d.control;
    // A text attribute, or (text null) an integer one of at least low.
    struct Attribute {
        std::string* text;
        size_t maxLength;
        const Unique<std::string>* names; // the text names a row of this table
        int32_t* integer;
        int32_t low;
        const Unique<int32_t>* ids; // the integer is the id of a row of this table
        const char* table;
    };
    const auto text = [](std::string* v, size_t max, const Unique<std::string>* names = nullptr,
                         const char* table = nullptr) {
        return Attribute{v, max, names, nullptr, 0, nullptr, table};
    };
    const auto integer = [](int32_t* v, int32_t low, const Unique<int32_t>* ids = nullptr,
                            const char* table = nullptr) {
        return Attribute{nullptr, 0, nullptr, v, low, ids, table};
    };
    // Ties each attribute word to its destination, its limits and, where it refers to another
    // file, the table to look in. Every entry is also mandatory, as the loop at the end checks, so
    // adding one here makes existing control files without it fail to load.
    const std::map<std::string, Attribute> attributes = {
        {"databaseVersion", text(&c.databaseVersion, kVersionMax)},
        {"productVersion", text(&c.productVersion, kControlTextMax)},
        {"k7Version", text(&c.k7Version, kControlTextMax)},
        {"currProductUsingDb", text(&c.currProductUsingDb, kControlTextMax)},
        {"lastProductUsingDb", text(&c.lastProductUsingDb, kControlTextMax)},
        {"defaultAnalCode", text(&c.defaultAnalCode, kCodeNameMax, &known.codes, "analysis code")},
        {"defaultAnalType", text(&c.defaultAnalType, kCodeNameMax, &known.types, "analysis type")},
        {"activeLoadCase", text(&c.activeLoadCase, kLoadCaseNameMax, &known.loadCases, "load case")},
        {"currentVp", integer(&c.currentVp, 1, &known.viewports, "viewport")},
        {"maxParamSetId", integer(&c.maxParamSetId, 0)},
    };
    Unique<std::string> seen("attribute");
    while (in.next()) {
        in.expectFields(2, "ATTRIBUTE VALUE");
        const std::string& name = in.word(0);
        const auto it = attributes.find(name);
        if (it == attributes.end())
            in.fail("unknown attribute " + name);
        seen.add(in, name, name);
        const Attribute& a = it->second;
        // A non-null text pointer marks a text attribute; otherwise the integer pointer is the one
        // set.
        if (a.text) {
            *a.text = in.text(1, a.maxLength);
            // Empty text gets no exception here, unlike the default type of an analysis code. The
            // readers refuse empty names, so an empty defaultAnalCode, defaultAnalType or
            // activeLoadCase fails as unknown.
            if (a.names && !a.names->has(*a.text))
                in.fail(std::string("no ") + a.table + " " + quote(*a.text));
        } else {
            *a.integer = in.integer(1, a.low);
            if (a.ids && !a.ids->has(*a.integer))
                in.fail(std::string("no ") + a.table + " " + std::to_string(*a.integer));
        }
    }
    // The lines may come in any order, so a missing attribute shows only once the whole file is
    // read. The error then concerns the file and not a particular line.
    for (const auto& [name, a] : attributes)
        if (!seen.has(name))
            in.failFile("attribute " + name + " is missing");
}

// --- element topologies ---

bool validShape(int32_t shape) { return shape >= 1 && shape <= 8 && shape != 6; }

// Reads the topologies line by line. A topology line opens a new entry at the back of
// d_.topologies, and the edge, face and node lines that follow are added to that entry until the
// next topology line or the end of the file. The totals can be checked only then, which is the
// work of finish.
class TopologyReader {
public:
    TopologyReader(const std::string& dir, TemplateDescription& d) : in_(dir + "/element_topologies.txt"), d_(d) {}

    void run()
    {
        while (in_.next()) {
            const std::string& kind = in_.word(0);
            if (kind == "topology")
                topology();
            else if (kind == "edge")
                edge();
            else if (kind == "face")
                face();
            else if (kind == "node")
                node();
            else
                in_.fail("unknown record " + kind + " (topology, edge, face or node)");
        }
        // The last topology has no following topology line to trigger its check, so it is checked
        // here.
        finish();
        // Done after the whole file because a degenerate topology may be defined further down than
        // the one naming it. A value of 0 means none. lines_ runs parallel to d_.topologies, so
        // the error points at the referring topology line.
        for (size_t i = 0; i < d_.topologies.size(); ++i) {
            const int32_t degen = d_.topologies[i].degenTopology;
            if (degen != 0 && !ids_.has(degen))
                in_.failAt(lines_[i], "no degenerate topology " + std::to_string(degen));
        }
    }

private:
    TemplateTopology& current() { return d_.topologies.back(); }

    void topology()
    {
        // Checks the previous topology before the new one is pushed, since finish looks at the
        // last entry.
        finish();
        in_.expectFields(14, "topology ID \"NAME\" SHAPE NODES CORNERS MIDEDGES MIDFACES MIDBODIES DIM DEGEN "
                             "EDGEORDER FACEEDGES FACENODES");
        TemplateTopology t;
        t.id = in_.integer(1, 1, 255); // the element record keeps 8 bits of it
        t.name = in_.text(2, kTopologyNameMax);
        t.shape = in_.integer(3, 1, 8);
        // Read ahead of the counts below, as it is the upper limit for most of them.
        t.nodeCount = in_.integer(4, 1, 255);
        t.corners = in_.integer(5, 1, t.nodeCount);
        t.midEdges = in_.integer(6, 0, t.nodeCount);
        t.midFaces = in_.integer(7, 0, t.nodeCount);
        t.midBodies = in_.integer(8, 0, t.nodeCount);
        t.dimensionality = in_.integer(9, 0, 3);
        t.degenTopology = in_.integer(10, 0, 255);
        t.edgeOrder = in_.integer(11, 1, t.nodeCount);
        t.faceEdges = in_.integer(12, 0, 4);
        t.faceNodes = in_.integer(13, 0, t.nodeCount);
        if (t.name.empty())
            in_.fail("a topology needs a name");
        if (!validShape(t.shape))
            in_.fail("unknown shape " + std::to_string(t.shape));
        if (t.degenTopology == t.id)
            in_.fail("a topology is not its own degenerate topology");
        ids_.add(in_, t.id, std::to_string(t.id));
        names_.add(in_, t.name, quote(t.name));
        // The move comes after the id and name are recorded, because both are still read from t.
        // The line number is pushed along with it to keep lines_ in step with the topologies.
        d_.topologies.push_back(std::move(t));
        lines_.push_back(in_.line());
        // Back to the edge stage, so the new topology may start with edge lines although the
        // previous one ended with nodes.
        stage_ = 0;
    }

    // Checks the record's topology id and number: records come in the
    // order edges, faces, nodes, each numbered from 1.
    void header(int stage, size_t count, const char* what)
    {
        in_.expectAtLeast(3, "KIND ID K ...");
        // Must come before current(), which calls back() and would be undefined on an empty list.
        if (d_.topologies.empty())
            in_.fail(std::string(what) + " line before any topology line");
        TemplateTopology& t = current();
        if (in_.integer(1) != t.id)
            in_.fail(std::string(what) + " of topology " + in_.word(1) + " inside topology " + std::to_string(t.id));
        // Stages are 0 for edges, 1 for faces and 2 for nodes, and may stay or rise but not fall.
        // A face after a node compares 1 with 2 and fails. Faces depend on this: once one is read
        // no edge can follow, so the edge count they are checked against is final.
        if (stage < stage_)
            in_.fail(std::string(what) + " line after the " + (stage_ == 2 ? "node" : "face") + " lines of topology " +
                     std::to_string(t.id));
        stage_ = stage;
        const int32_t number = in_.integer(2);
        // The count is the number of such lines already stored. With two edges read, only edge 3
        // is accepted, which rules out gaps and repeats without a table of numbers.
        if (number != static_cast<int32_t>(count) + 1)
            in_.fail(std::string(what) + " " + std::to_string(number) + " where " + what + " " +
                     std::to_string(count + 1) + " is due");
    }

    // Positions count from 1 within the topology. Where zero is allowed, it marks an unused slot.
    int32_t position(size_t i, bool zeroAllowed)
    {
        return in_.integer(i, zeroAllowed ? 0 : 1, current().nodeCount);
    }

    void edge()
    {
        // The count is evaluated before header runs, so it needs its own guard against an empty
        // topology list; header then reports the misplaced line. The face and node readers do the
        // same.
        header(0, d_.topologies.empty() ? 0 : current().edges.size(), "edge");
        TemplateTopology& t = current();
        in_.expectFields(3 + t.edgeOrder, "edge ID K and EDGEORDER node positions");
        std::vector<int32_t> e;
        for (int32_t k = 0; k < t.edgeOrder; ++k)
            e.push_back(position(3 + k, false));
        t.edges.push_back(std::move(e));
    }

    void face()
    {
        header(1, d_.topologies.empty() ? 0 : current().faces.size(), "face");
        TemplateTopology& t = current();
        // Fields count from 0: the kind, ID, K and CODE take 0 to 3, and the edge numbers start at
        // 4. With 4 edges and 4 nodes per face the slash is field 8, the nodes are fields 9 to 12,
        // and the line has 13 fields.
        const size_t slash = 4 + t.faceEdges;
        in_.expectFields(5 + t.faceEdges + t.faceNodes, "face ID K CODE, FACEEDGES edges / FACENODES positions");
        if (in_.word(slash) != "/")
            in_.fail("field " + std::to_string(slash + 1) + " must be / after the face's edge numbers");
        TemplateFace f;
        f.code = in_.integer(3, -1, 1);
        if (f.code == 0)
            in_.fail("a face code is +1 or -1");
        const int32_t edgeCount = static_cast<int32_t>(t.edges.size());
        // Every face has the same number of slots, so one with fewer edges is filled up with zeros
        // at the end. With four slots, 1 5 4 0 is accepted, while 1 0 5 4 fails at the 5, because
        // the entry before it is 0.
        for (int32_t k = 0; k < t.faceEdges; ++k) {
            const int32_t e = in_.integer(4 + k, 0, edgeCount);
            if (e != 0 && !f.edges.empty() && f.edges.back() == 0)
                in_.fail("edge number " + std::to_string(e) + " after a 0");
            f.edges.push_back(e);
        }
        // The edge list is empty when FACEEDGES is 0, so such a topology cannot have any face
        // line.
        if (f.edges.empty() || f.edges[0] == 0)
            in_.fail("a face needs at least one edge");
        // The same rule of trailing zeros holds for node positions. FACENODES may be 0, and then
        // nothing follows the slash.
        for (int32_t k = 0; k < t.faceNodes; ++k) {
            const int32_t p = position(slash + 1 + k, true);
            if (p != 0 && !f.nodes.empty() && f.nodes.back() == 0)
                in_.fail("node position " + std::to_string(p) + " after a 0");
            f.nodes.push_back(p);
        }
        t.faces.push_back(std::move(f));
    }

    void node()
    {
        header(2, d_.topologies.empty() ? 0 : current().coordinates.size(), "node");
        TemplateTopology& t = current();
        // Refuses one node line too many as soon as it appears; finish catches too few. Together
        // they make the count exact.
        if (static_cast<int32_t>(t.coordinates.size()) == t.nodeCount)
            in_.fail("more node lines than the topology's " + std::to_string(t.nodeCount) + " nodes");
        // With dimension 0 the line ends after its number, and the node gets an empty coordinate
        // list.
        in_.expectFields(3 + t.dimensionality, "node ID K and DIM natural coordinates");
        std::vector<double> c;
        for (int32_t k = 0; k < t.dimensionality; ++k)
            c.push_back(in_.real(3 + k));
        t.coordinates.push_back(std::move(c));
    }

    // Counts of the topology just read, reported on its topology line.
    void finish()
    {
        // Nothing to check before the first topology, and a second call for the same topology does
        // nothing.
        if (d_.topologies.empty() || finished_ == d_.topologies.size())
            return;
        finished_ = d_.topologies.size();
        const TemplateTopology& t = current();
        const int32_t line = lines_.back();
        const auto fail = [&](const std::string& what) {
            in_.failAt(line, "topology " + std::to_string(t.id) + ": " + what);
        };
        if (static_cast<int32_t>(t.coordinates.size()) != t.nodeCount)
            fail(std::to_string(t.coordinates.size()) + " node lines for " + std::to_string(t.nodeCount) + " nodes");
        // The node count must follow from the shape: a 20-node hexahedron with 8 corners, 1 node
        // on each of 12 edges and none on faces or inside gives 8 + 12 = 20. With 1 more on each
        // of 6 faces and 1 inside it gives 27. The products are taken in 64 bits so that they
        // cannot overflow int32_t.
        const int64_t formula = t.corners + int64_t{t.midEdges} * static_cast<int64_t>(t.edges.size()) +
                                int64_t{t.midFaces} * static_cast<int64_t>(t.faces.size()) + t.midBodies;
        if (formula != t.nodeCount)
            fail("corners, mid-edge, mid-face and mid-body nodes make " + std::to_string(formula) + ", not " +
                 std::to_string(t.nodeCount));
        // A face line with FACEEDGES 0 has already failed in face(), so what is left to catch here
        // is a topology that promises face edges but has no face lines.
        if (t.faces.empty() != (t.faceEdges == 0))
            fail("FACEEDGES must be 0 exactly when the topology has no faces");
        // The limits apply to the flattened arrays, so the arrays are built once here just to
        // measure them.
        if (t.edgeArray().size() > kTopologyEdgeEntriesMax)
            fail("more than " + std::to_string(kTopologyEdgeEntriesMax) + " edge entries");
        if (t.faceArray().size() > kTopologyFaceEntriesMax)
            fail("more than " + std::to_string(kTopologyFaceEntriesMax) + " face entries");
        if (t.nodeArray().size() > kTopologyNodeValuesMax)
            fail("more than " + std::to_string(kTopologyNodeValuesMax) + " node values");
    }

    TemplateLines in_;
    TemplateDescription& d_;
    Unique<int32_t> ids_{"topology id"};
    Unique<std::string> names_{"topology name"};
    std::vector<int32_t> lines_; // the topology line of each topology
    size_t finished_ = 0;
    int stage_ = 0;
};

bool isDirectory(const std::string& path)
{
    // stat follows symbolic links, so a link to a directory counts. Any failure of stat, such as a
    // missing path, gives false.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// Joins the edges in order. After a load each has edgeOrder entries, so edge k starts at index (k
// - 1) * edgeOrder; 12 edges of 3 nodes give 36 entries.
std::vector<int32_t> TemplateTopology::edgeArray() const
{
    std::vector<int32_t> out;
    for (const auto& e : edges)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

// Puts the codes of all faces first, then for each face its edge slots followed by its node slots,
// padding zeros included. The fixed slot counts make offsets computable: 6 faces with 4 edges and
// 4 nodes give 6 + 6 * 8 = 54 entries.
std::vector<int32_t> TemplateTopology::faceArray() const
{
    std::vector<int32_t> out;
    for (const auto& f : faces)
        out.push_back(f.code);
    for (const auto& f : faces) {
        out.insert(out.end(), f.edges.begin(), f.edges.end());
        out.insert(out.end(), f.nodes.begin(), f.nodes.end());
    }
    return out;
}

std::vector<double> TemplateTopology::naturalRecord(int32_t position) const
{
    std::vector<double> r(kValuesPerNode, 0.0);
    // Positions count from 1. at() throws for one out of range, including 0, which wraps to a huge
    // index.
    const std::vector<double>& c = coordinates.at(static_cast<size_t>(position - 1));
    // A coordinate the node does not have reads as 0, so a shape whose topology has a lower
    // dimension than usual stays within bounds.
    const auto at = [&](size_t i) { return i < c.size() ? c[i] : 0.0; };
    switch (shape) {
    case 3: // triangle: area coordinates
        // The third area coordinate follows from the other two, as the three sum to 1: (0.2, 0.3)
        // becomes 0.2, 0.3, 0.5, 0.
        r = {at(0), at(1), 1.0 - at(0) - at(1), 0.0};
        break;
    case 5: // tetrahedron: volume coordinates
        r = {at(0), at(1), at(2), 1.0 - at(0) - at(1) - at(2)};
        break;
    case 7: // wedge: area coordinates of the triangle, then zeta
        r = {at(0), at(1), 1.0 - at(0) - at(1), at(2)};
        break;
    default: // point, bar, quadrilateral, hexahedron: the coordinates themselves
        for (size_t i = 0; i < c.size() && i < r.size(); ++i)
            r[i] = c[i];
        break;
    }
    return r;
}

// Writes the records of all nodes first and then the plain coordinates of all nodes. A triangle
// with 3 nodes in 2 dimensions gives 3 * 4 + 3 * 2 = 18 values. Values are narrowed to float only
// at the end, after the derived coordinates are computed in double.
std::vector<float> TemplateTopology::nodeArray() const
{
    std::vector<float> out;
    for (int32_t p = 1; p <= static_cast<int32_t>(coordinates.size()); ++p)
        for (double v : naturalRecord(p))
            out.push_back(static_cast<float>(v));
    for (const auto& c : coordinates)
        for (double v : c)
            out.push_back(static_cast<float>(v));
    return out;
}

// A linear search that gives null when nothing matches, as do the lookups below. The pointer leads
// into the description's own vector, so it is valid only while that vector is neither changed nor
// destroyed.
const TemplateTopology* TemplateDescription::topology(int32_t id) const
{
    for (const auto& t : topologies)
        if (t.id == id)
            return &t;
    return nullptr;
}

const TemplateTopology* TemplateDescription::topologyByName(const std::string& name) const
{
    for (const auto& t : topologies)
        if (t.name == name)
            return &t;
    return nullptr;
}

const TemplatePreference* TemplateDescription::preference(int32_t id) const
{
    for (const auto& p : preferences)
        if (p.id == id)
            return &p;
    return nullptr;
}

const TemplateLoadCase* TemplateDescription::loadCase(const std::string& name) const
{
    for (const auto& l : loadCases)
        if (l.name == name)
            return &l;
    return nullptr;
}

const TemplateAnalysisCode* TemplateDescription::analysisCode(const std::string& name) const
{
    for (const auto& c : analysisCodes)
        if (c.name == name)
            return &c;
    return nullptr;
}

const TemplateAnalysisType* TemplateDescription::analysisType(const std::string& name) const
{
    for (const auto& t : analysisTypes)
        if (t.name == name)
            return &t;
    return nullptr;
}

// Needs both table and code, since the same code may exist as a linearity and as a directionality.
const TemplateMaterialCode* TemplateDescription::materialCode(TemplateMaterialCode::Table table, int32_t code) const
{
    for (const auto& c : materialCodes)
        if (c.table == table && c.code == code)
            return &c;
    return nullptr;
}

const TemplateCoordinateFrame* TemplateDescription::frame(int32_t label) const
{
    for (const auto& f : frames)
        if (f.label == label)
            return &f;
    return nullptr;
}

// Returns true with a complete description, or false with the reason in error. After a failure the
// description keeps the rows read up to that point, so it must not be used. Running out of memory
// is the exception to this: it leaves as std::bad_alloc and not as a false result.
bool loadTemplateDescription(const std::string& directory, TemplateDescription& description, std::string& error)
{
    // Clears earlier content first, because the readers only append and a second load would
    // otherwise add to the old rows.
    description = TemplateDescription{};
    error.clear();
    try {
        // These tables live here because one reader fills them and a later one checks against
        // them. Keys that matter within a single file stay inside its reader.
        Unique<std::string> types("analysis type"), codes("analysis code"), loadCases("load case");
        Unique<int32_t> groups("group id"), viewports("viewport id");
        readAnalysisTypes(directory, description, types);
        readAnalysisCodes(directory, description, types, codes);
        readLoadCases(directory, description, loadCases);
        readLbcTypes(directory, description);
        readLbcSelectDatatypes(directory, description);
        readPropertyOptions(directory, description);
        readPreferences(directory, description);
        readGroups(directory, description, groups);
        readViewports(directory, description, groups, viewports);
        readControl(directory, description, KnownNames{types, codes, loadCases, viewports});
        readMaterialCodes(directory, description);
        readCoordinateFrames(directory, description);
        TopologyReader(directory, description).run();
        return true;
    } catch (const TemplateLineError& e) {
        // The message is used as it stands, while other exceptions below get the directory put in
        // front to say what was being loaded.
        error = e.what();
    } catch (const std::bad_alloc&) {
        // Not the template's fault: the creation says so.
        throw;
    } catch (const std::exception& e) {
        error = directory + ": " + e.what();
    }
    return false;
}

// Prefers the template directory under K7_HOME and otherwise uses the one fixed at build time. An
// unset or empty variable, or one whose template subdirectory does not exist, leads to the
// fallback without any message.
std::string templateDirectory()
{
    char home[1024];
    if (sysgetenv("K7_HOME", sizeof home, home) == 0 && home[0] != '\0') {
        const std::string dir = std::string(home) + "/template";
        if (isDirectory(dir))
            return dir;
    }
    // Returned without testing that it exists, so a caller cannot take the result as proof that
    // the directory is there.
    return F7_TEMPLATE_BUILD_DIR;
}
