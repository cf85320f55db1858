// The keyword-deck parser: lines, includes and continuations first, then
// one handler per keyword, then the checks that need the whole deck.
#include "deck_reader/deck.h"
#include "deck_reader/element_types.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

namespace deck {

namespace {

// Deeper nesting than this is taken for an include cycle.
constexpr int kMaxIncludeDepth = 16;
// No set or generated range may grow beyond this many members.
constexpr int64_t kMaxSetMembers = 50'000'000;
// Longest names that the model interfaces can hand over.
constexpr size_t kMaxNameLength = 127;
constexpr size_t kMaxStepNameLength = 31;

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Keyword names compare with runs of blanks collapsed: "*SOLID  SECTION".
std::string CollapseBlanks(const std::string& text)
{
    std::string out;
    bool blank = false;
    for (char c : text)
    {
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            blank = true;
            continue;
        }
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : text)
    {
        if (c == ',')
        {
            fields.push_back(Trim(field));
            field.clear();
        }
        else
            field += c;
    }
    fields.push_back(Trim(field));
    return fields;
}

bool EndsWithComma(const std::string& text)
{
    std::string trimmed = Trim(text);
    return !trimmed.empty() && trimmed.back() == ',';
}

// ---------------------------------------------------------------------------
// Keyword blocks.

struct Param
{
    std::string name;   // upper case
    std::string value;  // as written
    bool hasValue = false;
};

std::vector<Param> ParseParams(const std::vector<std::string>& fields, size_t first)
{
    std::vector<Param> params;
    for (size_t i = first; i < fields.size(); ++i)
    {
        if (fields[i].empty())
            continue;
        Param param;
        size_t eq = fields[i].find('=');
        if (eq == std::string::npos)
            param.name = Upper(CollapseBlanks(fields[i]));
        else
        {
            param.name = Upper(CollapseBlanks(Trim(fields[i].substr(0, eq))));
            param.value = Trim(fields[i].substr(eq + 1));
            // Names with blanks come in double quotes.
            if (param.value.size() >= 2 && param.value.front() == '"' && param.value.back() == '"')
                param.value = param.value.substr(1, param.value.size() - 2);
            param.hasValue = true;
        }
        params.push_back(param);
    }
    return params;
}

struct Card
{
    Location where;
    std::vector<std::string> fields;
};

struct Block
{
    Location where;
    std::string keyword;
    std::vector<Param> params;
    std::vector<Card> cards;

    const Param* Find(const std::string& name) const
    {
        for (const Param& param : params)
            if (param.name == name)
                return &param;
        return nullptr;
    }

    // The value of a parameter that must be given with a value.
    std::string Required(const std::string& name) const
    {
        const Param* param = Find(name);
        if (!param || !param->hasValue || param->value.empty())
            throw DeckError(where, "*" + keyword + " needs " + name + "=");
        return param->value;
    }

    std::string Optional(const std::string& name, const std::string& fallback = "") const
    {
        const Param* param = Find(name);
        if (!param || !param->hasValue)
            return fallback;
        return param->value;
    }
};

// Gathers the lines of one keyword and its data into a block and hands the
// block on when the next keyword begins, so that only one block's lines are
// held at a time.
class BlockBuilder
{
public:
    explicit BlockBuilder(std::function<void(Block&)> done) : done_(std::move(done)) {}

    void Keyword(const Location& where, const std::string& text)
    {
        Flush();
        std::vector<std::string> fields = SplitFields(text.substr(1));
        current_ = Block{};
        current_->where = where;
        current_->keyword = Upper(CollapseBlanks(fields[0]));
        current_->params = ParseParams(fields, 1);
        joining_ = false;
    }

    // A data line that ends in a comma goes on on the next data line.
    void Data(const Location& where, const std::string& text)
    {
        if (!current_)
            throw DeckError(where, "data line before the first keyword");
        std::vector<std::string> fields = SplitFields(text);
        bool continues = EndsWithComma(text);
        if (continues)
            fields.pop_back();
        std::vector<Card>& cards = current_->cards;
        if (joining_ && !cards.empty())
            cards.back().fields.insert(cards.back().fields.end(), fields.begin(), fields.end());
        else
            cards.push_back({where, std::move(fields)});
        joining_ = continues;
    }

    void Flush()
    {
        if (!current_)
            return;
        done_(*current_);
        current_.reset();
    }

private:
    std::function<void(Block&)> done_;
    std::optional<Block> current_;
    bool joining_ = false;
};

// ---------------------------------------------------------------------------
// Lines and includes.

class LineReader
{
public:
    explicit LineReader(BlockBuilder& blocks) : blocks_(blocks) {}

    void ReadFile(const std::string& path, const Location* includedFrom, int depth)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            if (includedFrom)
                throw DeckError(*includedFrom, "cannot open include file '" + path + "'");
            throw DeckError("cannot open deck '" + path + "'");
        }
        ReadStream(path, in, depth);
    }

    void ReadStream(const std::string& name, std::istream& in, int depth)
    {
        auto file = std::make_shared<const std::string>(name);
        std::string raw;
        int number = 0;
        std::string pendingKeyword;
        Location pendingWhere;
        while (std::getline(in, raw))
        {
            ++number;
            if (!raw.empty() && raw.back() == '\r')
                raw.pop_back();
            std::string trimmed = Trim(raw);
            if (trimmed.empty() || trimmed.rfind("**", 0) == 0)
                continue;
            if (!pendingKeyword.empty())
            {
                // A keyword line that ended in a comma goes on here.
                pendingKeyword += trimmed;
                if (EndsWithComma(trimmed))
                    continue;
                Keyword(pendingWhere, pendingKeyword, name, depth);
                pendingKeyword.clear();
                continue;
            }
            Location where{file, number};
            if (trimmed[0] == '*')
            {
                if (EndsWithComma(trimmed))
                {
                    pendingKeyword = trimmed;
                    pendingWhere = where;
                    continue;
                }
                Keyword(where, trimmed, name, depth);
                continue;
            }
            blocks_.Data(where, trimmed);
        }
        if (!pendingKeyword.empty())
            Keyword(pendingWhere, pendingKeyword, name, depth);
    }

private:
    BlockBuilder& blocks_;

    void Keyword(const Location& where, const std::string& text, const std::string& file,
                 int depth)
    {
        std::vector<std::string> fields = SplitFields(text.substr(1));
        std::string keyword = Upper(CollapseBlanks(fields[0]));
        if (keyword != "INCLUDE")
        {
            blocks_.Keyword(where, text);
            return;
        }
        std::string input;
        for (const Param& param : ParseParams(fields, 1))
            if (param.name == "INPUT")
                input = param.value;
        if (input.size() >= 2 && input.front() == '\'' && input.back() == '\'')
            input = input.substr(1, input.size() - 2);
        if (input.empty())
            throw DeckError(where, "*INCLUDE needs INPUT=");
        if (depth + 1 > kMaxIncludeDepth)
            throw DeckError(where, "*INCLUDE nested more than " +
                                       std::to_string(kMaxIncludeDepth) +
                                       " deep (an include cycle?)");
        std::filesystem::path target(input);
        if (target.is_relative())
            target = std::filesystem::path(file).parent_path() / target;
        ReadFile(target.string(), &where, depth + 1);
    }
};

// ---------------------------------------------------------------------------
// Numbers.

bool IsInteger(const std::string& text)
{
    if (text.empty())
        return false;
    size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

int32_t ToInt(const Location& where, const std::string& text, const std::string& what)
{
    if (text.empty())
        throw DeckError(where, what + " is missing");
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    int32_t value = 0;
    auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        throw DeckError(where, what + " '" + text + "' is out of range");
    if (error != std::errc() || end != text.data() + text.size())
        throw DeckError(where, what + " '" + text + "' is not an integer");
    return value;
}

int32_t ToId(const Location& where, const std::string& text, const std::string& what)
{
    int32_t id = ToInt(where, text, what);
    if (id <= 0)
        throw DeckError(where, what + " " + std::to_string(id) + " is not positive");
    return id;
}

double ToReal(const Location& where, const std::string& text, const std::string& what)
{
    if (text.empty())
        throw DeckError(where, what + " is missing");
    std::string normal = text;
    // Fortran-style exponents: 1.5D3.
    for (char& c : normal)
        if (c == 'd' || c == 'D')
            c = 'E';
    char* end = nullptr;
    double value = std::strtod(normal.c_str(), &end);
    if (end != normal.c_str() + normal.size() || !std::isfinite(value))
        throw DeckError(where, what + " '" + text + "' is not a number");
    return value;
}

// ---------------------------------------------------------------------------
// The parser proper.

struct PendingRef
{
    int32_t id;
    Location where;
};

struct NamedRef
{
    std::string name;
    Location where;
};

class Parser
{
public:
    explicit Parser(Deck& deck) : deck_(deck) {}

    void Dispatch(const Block& b)
    {
        using Handler = void (Parser::*)(const Block&);
        static const std::map<std::string, Handler> kHandlers = {
            {"NODE", &Parser::Nodes},
            {"ELEMENT", &Parser::Elements},
            {"NSET", &Parser::NodeSetBlock},
            {"ELSET", &Parser::ElementSetBlock},
            {"MATERIAL", &Parser::MaterialBlock},
            {"ELASTIC", &Parser::Elastic},
            {"DENSITY", &Parser::Density},
            {"SOLID SECTION", &Parser::SolidSection},
            {"SHELL SECTION", &Parser::ShellSection},
            {"BOUNDARY", &Parser::Boundary},
            {"CLOAD", &Parser::Cload},
            {"DLOAD", &Parser::Dload},
            {"EQUATION", &Parser::EquationBlock},
            {"AMPLITUDE", &Parser::AmplitudeBlock},
            {"SURFACE", &Parser::SurfaceBlock},
            {"CONTACT PAIR", &Parser::ContactPairBlock},
            {"STEP", &Parser::StepBlock},
            {"STATIC", &Parser::StaticBlock},
            {"END STEP", &Parser::EndStep},
        };
        static const std::set<std::string> kModelData = {"NODE", "ELEMENT", "MATERIAL",
                                                          "SOLID SECTION", "SHELL SECTION"};
        const std::string& k = b.keyword;
        auto handler = kHandlers.find(k);
        if (handler == kHandlers.end())
        {
            // Material options that are not read keep the material open
            // for the ones that follow.
            if (!Ignored(k))
                warnings.push_back(b.where.Text() + ": *" + k +
                                   " is not read; its data lines are skipped");
            return;
        }
        if (k != "ELASTIC" && k != "DENSITY")
            material_ = -1;
        if (kModelData.count(k) && step_ >= 0)
            throw DeckError(b.where, "*" + k + " is model data and cannot appear in a step");
        (this->*handler->second)(b);
    }

    // After the last block: the checks that need the whole deck.
    void End()
    {
        if (step_ >= 0)
            throw DeckError(deck_.steps[step_].where, "*STEP has no *END STEP");
        Finish();
    }

    std::vector<std::string> warnings;

private:
    Deck& deck_;
    int step_ = -1;
    int material_ = -1;
    std::vector<PendingRef> nodeRefs_;     // node ids named before the check
    std::vector<Location> elementWhere_;   // the line of each element
    std::vector<PendingRef> elementRefs_;  // element ids likewise
    std::vector<std::set<int32_t>> nsetMembers_, elsetMembers_;
    std::vector<NamedRef> nodalTargets_;   // parallel to deck_.nodalLoads, set names
    std::vector<NamedRef> pressureTargets_;
    std::vector<NamedRef> sectionSets_;
    std::vector<std::pair<NamedRef, NamedRef>> contactSurfaces_;
    std::vector<std::pair<Location, std::vector<std::pair<NamedRef, int>>>> surfaceRefs_;

    static bool Ignored(const std::string& k)
    {
        static const std::set<std::string> kIgnored = {
            "HEADING", "PREPRINT", "RESTART", "OUTPUT", "NODE OUTPUT", "ELEMENT OUTPUT",
            "CONTACT OUTPUT", "NODE PRINT", "EL PRINT", "NODE FILE", "EL FILE",
            "CONTACT PRINT", "CONTACT FILE", "ENERGY PRINT", "SURFACE INTERACTION",
            "SURFACE BEHAVIOR", "FRICTION"};
        return kIgnored.count(k) > 0;
    }

    static void CheckName(const Location& where, const std::string& name, const std::string& what)
    {
        if (name.size() > kMaxNameLength)
            throw DeckError(where, what + " '" + name.substr(0, 20) + "...' is longer than " +
                                       std::to_string(kMaxNameLength) + " characters");
    }

    int SetIndex(bool nodes, const std::string& name, const Location& where, bool create)
    {
        auto& byName = nodes ? deck_.nsetByName : deck_.elsetByName;
        auto& sets = nodes ? deck_.nsets : deck_.elsets;
        auto& members = nodes ? nsetMembers_ : elsetMembers_;
        std::string key = Upper(name);
        auto it = byName.find(key);
        if (it != byName.end())
            return it->second;
        if (!create)
            return -1;
        CheckName(where, name, nodes ? "node set name" : "element set name");
        int index = static_cast<int>(sets.size());
        sets.push_back({name, {}});
        members.emplace_back();
        byName[key] = index;
        return index;
    }

    void AddMember(bool nodes, int set, int32_t id, const Location& where)
    {
        auto& s = (nodes ? deck_.nsets : deck_.elsets)[set];
        auto& seen = (nodes ? nsetMembers_ : elsetMembers_)[set];
        if (!seen.insert(id).second)
            return;
        if (static_cast<int64_t>(s.ids.size()) >= kMaxSetMembers)
            throw DeckError(where, "set " + s.name + " has too many members");
        s.ids.push_back(id);
    }

    void Nodes(const Block& b)
    {
        int set = -1;
        if (b.Find("NSET"))
            set = SetIndex(true, b.Required("NSET"), b.where, true);
        for (const Card& card : b.cards)
        {
            if (card.fields.size() < 2 || card.fields.size() > 4)
                throw DeckError(card.where, "*NODE line needs a node id and one to three coordinates");
            Node node;
            node.id = ToId(card.where, card.fields[0], "node id");
            for (size_t i = 1; i < card.fields.size(); ++i)
                node.xyz[i - 1] = card.fields[i].empty() ? 0.0
                                                         : ToReal(card.where, card.fields[i], "coordinate");
            if (deck_.nodeById.count(node.id))
                throw DeckError(card.where, "node " + std::to_string(node.id) + " is defined twice");
            deck_.nodeById[node.id] = static_cast<int>(deck_.nodes.size());
            deck_.nodes.push_back(node);
            if (set >= 0)
                AddMember(true, set, node.id, card.where);
        }
    }

    void Elements(const Block& b)
    {
        std::string type = Upper(b.Required("TYPE"));
        auto shape = ShapeOfElementType(type);
        if (!shape)
            throw DeckError(b.where, "element type " + type + " is not supported");
        int set = -1;
        if (b.Find("ELSET"))
            set = SetIndex(false, b.Required("ELSET"), b.where, true);
        size_t need = static_cast<size_t>(shape->nodes) + 1;
        for (size_t c = 0; c < b.cards.size(); ++c)
        {
            const Card& card = b.cards[c];
            std::vector<std::string> fields = card.fields;
            // Long elements may go on over further lines without a comma.
            while (fields.size() < need && c + 1 < b.cards.size())
            {
                const auto& more = b.cards[++c].fields;
                fields.insert(fields.end(), more.begin(), more.end());
            }
            if (fields.size() != need)
                throw DeckError(card.where, "element of type " + type + " needs " +
                                                std::to_string(shape->nodes) + " nodes, got " +
                                                std::to_string(fields.size() - 1));
            Element element;
            element.id = ToId(card.where, fields[0], "element id");
            element.type = type;
            element.shape = shape->shape;
            element.dimension = shape->dimension;
            element.shell = shape->shell;
            for (size_t i = 1; i < fields.size(); ++i)
            {
                element.nodes.push_back(ToId(card.where, fields[i], "node id"));
            }
            if (deck_.elementById.count(element.id))
                throw DeckError(card.where,
                                "element " + std::to_string(element.id) + " is defined twice");
            deck_.elementById[element.id] = static_cast<int>(deck_.elements.size());
            deck_.elements.push_back(element);
            elementWhere_.push_back(card.where);
            if (set >= 0)
                AddMember(false, set, element.id, card.where);
        }
    }

    void NodeSetBlock(const Block& b) { SetBlock(b, true); }
    void ElementSetBlock(const Block& b) { SetBlock(b, false); }
    void SolidSection(const Block& b) { SectionBlock(b, SectionKind::Solid); }
    void ShellSection(const Block& b) { SectionBlock(b, SectionKind::Shell); }

    void SetBlock(const Block& b, bool nodes)
    {
        const std::string param = nodes ? "NSET" : "ELSET";
        int set = SetIndex(nodes, b.Required(param), b.where, true);
        bool generate = b.Find("GENERATE") != nullptr;
        auto& refs = nodes ? nodeRefs_ : elementRefs_;
        for (const Card& card : b.cards)
        {
            if (generate)
            {
                if (card.fields.size() < 2 || card.fields.size() > 3)
                    throw DeckError(card.where, "GENERATE needs first, last and an optional increment");
                int32_t first = ToId(card.where, card.fields[0], "first id");
                int32_t last = ToId(card.where, card.fields[1], "last id");
                int32_t step = 1;
                if (card.fields.size() == 3 && !card.fields[2].empty())
                    step = ToInt(card.where, card.fields[2], "increment");
                if (step <= 0)
                    throw DeckError(card.where, "GENERATE increment must be positive");
                if (last < first)
                    throw DeckError(card.where, "GENERATE last id is below the first");
                if ((static_cast<int64_t>(last) - first) / step + 1 > kMaxSetMembers)
                    throw DeckError(card.where, "GENERATE range is too large");
                for (int64_t id = first; id <= last; id += step)
                {
                    AddMember(nodes, set, static_cast<int32_t>(id), card.where);
                    refs.push_back({static_cast<int32_t>(id), card.where});
                }
                continue;
            }
            for (const std::string& field : card.fields)
            {
                if (field.empty())
                    continue;
                if (IsInteger(field))
                {
                    int32_t id = ToId(card.where, field, nodes ? "node id" : "element id");
                    AddMember(nodes, set, id, card.where);
                    refs.push_back({id, card.where});
                    continue;
                }
                int other = SetIndex(nodes, field, card.where, false);
                if (other < 0)
                    throw DeckError(card.where, std::string(nodes ? "node set " : "element set ") +
                                                    field + " is not defined");
                std::vector<int32_t> ids = (nodes ? deck_.nsets : deck_.elsets)[other].ids;
                for (int32_t id : ids)
                    AddMember(nodes, set, id, card.where);
            }
        }
    }

    void MaterialBlock(const Block& b)
    {
        std::string name = b.Required("NAME");
        CheckName(b.where, name, "material name");
        if (deck_.materialByName.count(Upper(name)))
            throw DeckError(b.where, "material " + name + " is defined twice");
        material_ = static_cast<int>(deck_.materials.size());
        deck_.materialByName[Upper(name)] = material_;
        Material material;
        material.name = name;
        deck_.materials.push_back(material);
    }

    Material& CurrentMaterial(const Block& b)
    {
        if (material_ < 0)
            throw DeckError(b.where, "*" + b.keyword + " must follow *MATERIAL");
        return deck_.materials[material_];
    }

    // The one data line of a material option; temperature tables are not read.
    static const Card& OneCard(const Block& b)
    {
        if (b.cards.empty())
            throw DeckError(b.where, "*" + b.keyword + " needs a data line");
        if (b.cards.size() > 1)
            throw DeckError(b.cards[1].where,
                            "*" + b.keyword + " with more than one data line is not supported");
        return b.cards[0];
    }

    void Elastic(const Block& b)
    {
        Material& material = CurrentMaterial(b);
        std::string type = Upper(b.Optional("TYPE", "ISOTROPIC"));
        if (type != "ISOTROPIC" && type != "ISO")
            throw DeckError(b.where, "*ELASTIC, TYPE=" + type + " is not supported");
        const Card& card = OneCard(b);
        if (card.fields.size() < 2 || card.fields.size() > 3)
            throw DeckError(card.where, "*ELASTIC needs Young's modulus and Poisson's ratio");
        if (card.fields.size() == 3 && !card.fields[2].empty())
            throw DeckError(card.where, "temperature-dependent *ELASTIC is not supported");
        material.youngs = ToReal(card.where, card.fields[0], "Young's modulus");
        material.poisson = ToReal(card.where, card.fields[1], "Poisson's ratio");
        material.hasElastic = true;
    }

    void Density(const Block& b)
    {
        Material& material = CurrentMaterial(b);
        const Card& card = OneCard(b);
        if (card.fields.empty() || card.fields.size() > 2 ||
            (card.fields.size() == 2 && !card.fields[1].empty()))
            throw DeckError(card.where, "*DENSITY needs one density value");
        material.density = ToReal(card.where, card.fields[0], "density");
        material.hasDensity = true;
    }

    void SectionBlock(const Block& b, SectionKind kind)
    {
        Section section;
        section.kind = kind;
        section.where = b.where;
        section.elset = b.Required("ELSET");
        std::string material = b.Required("MATERIAL");
        auto it = deck_.materialByName.find(Upper(material));
        if (it == deck_.materialByName.end())
            throw DeckError(b.where, "material " + material + " is not defined");
        section.materialIndex = it->second;
        if (!b.cards.empty())
        {
            const Card& card = b.cards[0];
            if (!card.fields.empty() && !card.fields[0].empty())
            {
                section.thickness = ToReal(card.where, card.fields[0], "thickness");
                section.hasThickness = true;
            }
        }
        if (kind == SectionKind::Shell && !section.hasThickness)
            throw DeckError(b.where, "*SHELL SECTION needs a thickness line");
        sectionSets_.push_back({section.elset, b.where});
        deck_.sections.push_back(section);
    }

    int Amplitude(const Block& b)
    {
        if (!b.Find("AMPLITUDE"))
            return -1;
        std::string name = b.Required("AMPLITUDE");
        auto it = deck_.amplitudeByName.find(Upper(name));
        if (it == deck_.amplitudeByName.end())
            throw DeckError(b.where, "amplitude " + name + " is not defined");
        return it->second;
    }

    // One load per target and block; a later line for the same target adds
    // its components.
    NodalLoad& NodalFor(const Block& b, const Card& card, NodalKind kind,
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
        load.where = card.where;
        load.amplitudeIndex = Amplitude(b);
        if (IsInteger(target))
        {
            load.target.node = ToId(card.where, target, "node id");
            nodeRefs_.push_back({load.target.node, card.where});
            nodalTargets_.push_back({"", card.where});
        }
        else
            nodalTargets_.push_back({target, card.where});
        byTarget[key] = deck_.nodalLoads.size();
        deck_.nodalLoads.push_back(load);
        return deck_.nodalLoads.back();
    }

    static int Dof(const Card& card, const std::string& text, const std::string& what)
    {
        int32_t dof = ToInt(card.where, text, what);
        if (dof < 1 || dof > 6)
            throw DeckError(card.where, what + " " + std::to_string(dof) + " is not 1 to 6");
        return dof;
    }

    void Boundary(const Block& b)
    {
        std::map<std::string, size_t> byTarget;
        for (const Card& card : b.cards)
        {
            if (card.fields.size() < 2 || card.fields.size() > 4)
                throw DeckError(card.where, "*BOUNDARY line needs a target and degrees of freedom");
            NodalLoad& load = NodalFor(b, card, NodalKind::Displacement, byTarget);
            const std::string& second = card.fields[1];
            if (!IsInteger(second))
            {
                static const std::map<std::string, std::vector<int>> kTypes = {
                    {"ENCASTRE", {1, 2, 3, 4, 5, 6}}, {"PINNED", {1, 2, 3}},
                    {"XSYMM", {1, 5, 6}}, {"YSYMM", {2, 4, 6}}, {"ZSYMM", {3, 4, 5}},
                    {"XASYMM", {2, 3, 4}}, {"YASYMM", {1, 3, 5}}, {"ZASYMM", {1, 2, 6}}};
                auto it = kTypes.find(Upper(second));
                if (it == kTypes.end() || card.fields.size() != 2)
                    throw DeckError(card.where, "*BOUNDARY type '" + second + "' is not supported");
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
            for (int dof = first; dof <= last; ++dof)
            {
                load.given[dof - 1] = true;
                load.values[dof - 1] = value;
            }
        }
    }

    void Cload(const Block& b)
    {
        std::map<std::string, size_t> byTarget;
        for (const Card& card : b.cards)
        {
            if (card.fields.size() != 3)
                throw DeckError(card.where, "*CLOAD line needs a target, a degree of freedom and a magnitude");
            NodalLoad& load = NodalFor(b, card, NodalKind::Force, byTarget);
            int dof = Dof(card, card.fields[1], "degree of freedom");
            load.given[dof - 1] = true;
            load.values[dof - 1] = ToReal(card.where, card.fields[2], "magnitude");
        }
    }

    void Dload(const Block& b)
    {
        for (const Card& card : b.cards)
        {
            if (card.fields.size() != 3 || card.fields[0].empty())
                throw DeckError(card.where, "*DLOAD line needs a target, a load label and a magnitude");
            Pressure pressure;
            pressure.where = card.where;
            pressure.step = step_;
            pressure.amplitudeIndex = Amplitude(b);
            std::string label = Upper(card.fields[1]);
            if (label == "P")
                pressure.face = 0;
            else if (label.size() == 2 && label[0] == 'P' && label[1] >= '1' && label[1] <= '6')
                pressure.face = label[1] - '0';
            else
                throw DeckError(card.where, "*DLOAD label " + label + " is not supported");
            pressure.magnitude = ToReal(card.where, card.fields[2], "magnitude");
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

    void EquationBlock(const Block& b)
    {
        size_t c = 0;
        while (c < b.cards.size())
        {
            const Card& head = b.cards[c++];
            if (head.fields.size() != 1)
                throw DeckError(head.where, "*EQUATION needs the number of terms on a line of its own");
            int32_t count = ToInt(head.where, head.fields[0], "number of terms");
            if (count < 2 || count > 10000)
                throw DeckError(head.where, "*EQUATION needs 2 to 10000 terms, got " +
                                                std::to_string(count));
            Equation equation;
            equation.where = head.where;
            std::vector<std::pair<std::string, Location>> fields;
            while (fields.size() < static_cast<size_t>(count) * 3)
            {
                if (c >= b.cards.size())
                    throw DeckError(head.where, "*EQUATION has fewer than " +
                                                    std::to_string(count) + " terms");
                const Card& card = b.cards[c++];
                if (card.fields.size() % 3 != 0)
                    throw DeckError(card.where, "*EQUATION terms come as node, degree of freedom, coefficient");
                for (const std::string& field : card.fields)
                    fields.push_back({field, card.where});
            }
            if (fields.size() != static_cast<size_t>(count) * 3)
                throw DeckError(fields.back().second, "*EQUATION has more than " +
                                                          std::to_string(count) + " terms");
            for (size_t i = 0; i < fields.size(); i += 3)
            {
                const Location& where = fields[i].second;
                EquationTerm term;
                term.node = ToId(where, fields[i].first, "node id");
                Card probe{where, {}};
                term.dof = Dof(probe, fields[i + 1].first, "degree of freedom");
                term.coefficient = ToReal(where, fields[i + 2].first, "coefficient");
                nodeRefs_.push_back({term.node, where});
                equation.terms.push_back(term);
            }
            if (equation.terms[0].coefficient == 0.0)
                throw DeckError(head.where, "*EQUATION: the first coefficient must not be 0");
            deck_.equations.push_back(equation);
        }
    }

    void AmplitudeBlock(const Block& b)
    {
        std::string name = b.Required("NAME");
        CheckName(b.where, name, "amplitude name");
        std::string definition = Upper(b.Optional("DEFINITION", "TABULAR"));
        if (definition != "TABULAR")
            throw DeckError(b.where, "*AMPLITUDE, DEFINITION=" + definition + " is not supported");
        if (deck_.amplitudeByName.count(Upper(name)))
            throw DeckError(b.where, "amplitude " + name + " is defined twice");
        struct Amplitude amplitude;
        amplitude.name = name;
        for (const Card& card : b.cards)
        {
            if (card.fields.size() % 2 != 0)
                throw DeckError(card.where, "*AMPLITUDE values come in pairs of time and amplitude");
            for (size_t i = 0; i < card.fields.size(); i += 2)
            {
                double time = ToReal(card.where, card.fields[i], "time");
                if (!amplitude.times.empty() && time < amplitude.times.back())
                    throw DeckError(card.where, "*AMPLITUDE times must not decrease");
                amplitude.times.push_back(time);
                amplitude.values.push_back(ToReal(card.where, card.fields[i + 1], "amplitude"));
            }
        }
        if (amplitude.times.empty())
            throw DeckError(b.where, "*AMPLITUDE needs at least one pair of values");
        deck_.amplitudeByName[Upper(name)] = static_cast<int>(deck_.amplitudes.size());
        deck_.amplitudes.push_back(amplitude);
    }

    void SurfaceBlock(const Block& b)
    {
        std::string name = b.Required("NAME");
        CheckName(b.where, name, "surface name");
        std::string type = Upper(b.Optional("TYPE", "ELEMENT"));
        if (type != "ELEMENT")
            throw DeckError(b.where, "*SURFACE, TYPE=" + type + " is not supported");
        if (deck_.surfaceByName.count(Upper(name)))
            throw DeckError(b.where, "surface " + name + " is defined twice");
        std::vector<std::pair<NamedRef, int>> refs;
        for (const Card& card : b.cards)
        {
            if (card.fields.size() != 2 || card.fields[0].empty())
                throw DeckError(card.where, "*SURFACE line needs an element or element set and a face");
            std::string face = Upper(card.fields[1]);
            if (face.size() != 2 || face[0] != 'S' || face[1] < '1' || face[1] > '6')
                throw DeckError(card.where, "surface face " + face + " is not S1 to S6");
            refs.push_back({{card.fields[0], card.where}, face[1] - '0'});
        }
        if (refs.empty())
            throw DeckError(b.where, "*SURFACE needs at least one data line");
        deck_.surfaceByName[Upper(name)] = static_cast<int>(deck_.surfaces.size());
        deck_.surfaces.push_back({name, {}, {}});
        surfaceRefs_.push_back({b.where, refs});
    }

    void ContactPairBlock(const Block& b)
    {
        for (const Card& card : b.cards)
        {
            if (card.fields.size() != 2 || card.fields[0].empty() || card.fields[1].empty())
                throw DeckError(card.where, "*CONTACT PAIR line needs a slave and a master surface");
            ContactPair pair;
            pair.interaction = b.Optional("INTERACTION");
            pair.step = step_;
            pair.where = card.where;
            deck_.contactPairs.push_back(pair);
            contactSurfaces_.push_back({{card.fields[0], card.where}, {card.fields[1], card.where}});
        }
    }

    void StepBlock(const Block& b)
    {
        if (step_ >= 0)
            throw DeckError(b.where, "*STEP inside a step (missing *END STEP)");
        Step step;
        step.where = b.where;
        step.name = b.Optional("NAME", "Step-" + std::to_string(deck_.steps.size() + 1));
        if (step.name.empty() || step.name.size() > kMaxStepNameLength)
            throw DeckError(b.where, "step name must have 1 to " +
                                         std::to_string(kMaxStepNameLength) + " characters");
        for (const Step& other : deck_.steps)
            if (other.name == step.name)
                throw DeckError(b.where, "step name " + step.name + " is used twice");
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
    }

    void StaticBlock(const Block& b)
    {
        if (step_ < 0)
            throw DeckError(b.where, "*STATIC must be inside a step");
        Step& step = deck_.steps[step_];
        step.isStatic = true;
        if (b.cards.empty())
            return;
        const Card& card = b.cards[0];
        if (card.fields.size() > 4)
            throw DeckError(card.where, "*STATIC takes at most four values");
        for (size_t i = 0; i < card.fields.size(); ++i)
        {
            if (card.fields[i].empty())
                continue;
            step.staticData[i] = ToReal(card.where, card.fields[i], "*STATIC value");
            step.staticCount = static_cast<int>(i) + 1;
        }
    }

    void EndStep(const Block& b)
    {
        if (step_ < 0)
            throw DeckError(b.where, "*END STEP without *STEP");
        step_ = -1;
    }

    int ResolveSet(bool nodes, const NamedRef& ref)
    {
        int set = SetIndex(nodes, ref.name, ref.where, false);
        if (set < 0)
            throw DeckError(ref.where, std::string(nodes ? "node set " : "element set ") +
                                           ref.name + " is not defined");
        return set;
    }

    const Element& ElementOf(int32_t id, const Location& where)
    {
        auto it = deck_.elementById.find(id);
        if (it == deck_.elementById.end())
            throw DeckError(where, "element " + std::to_string(id) + " is not defined");
        return deck_.elements[it->second];
    }

    // Checks that need every node, element and set of the deck.
    void Finish()
    {
        for (size_t e = 0; e < deck_.elements.size(); ++e)
            for (int32_t node : deck_.elements[e].nodes)
                if (!deck_.nodeById.count(node))
                    throw DeckError(elementWhere_[e], "node " + std::to_string(node) + " is not defined");
        for (const PendingRef& ref : nodeRefs_)
            if (!deck_.nodeById.count(ref.id))
                throw DeckError(ref.where, "node " + std::to_string(ref.id) + " is not defined");
        for (const PendingRef& ref : elementRefs_)
            ElementOf(ref.id, ref.where);

        for (size_t i = 0; i < deck_.sections.size(); ++i)
        {
            Section& section = deck_.sections[i];
            section.elsetIndex = ResolveSet(false, sectionSets_[i]);
            const Set& set = deck_.elsets[section.elsetIndex];
            if (set.ids.empty())
                throw DeckError(section.where, "element set " + set.name + " is empty");
            const Element& first = ElementOf(set.ids[0], section.where);
            for (int32_t id : set.ids)
            {
                const Element& element = ElementOf(id, section.where);
                if (element.dimension != first.dimension || element.shell != first.shell)
                    throw DeckError(section.where, "element set " + set.name +
                                                       " mixes element kinds");
            }
            section.dimension = first.dimension;
            bool shellSection = section.kind == SectionKind::Shell;
            if (shellSection != first.shell)
                throw DeckError(section.where, std::string(shellSection ? "*SHELL SECTION" : "*SOLID SECTION") +
                                                   " does not fit elements of type " + first.type);
            if (section.dimension == 1)
                throw DeckError(section.where, "sections of line elements are not supported");
        }
        std::map<int32_t, int> sectionOfElement;
        for (size_t i = 0; i < deck_.sections.size(); ++i)
            for (int32_t id : deck_.elsets[deck_.sections[i].elsetIndex].ids)
                if (!sectionOfElement.emplace(id, static_cast<int>(i)).second)
                    throw DeckError(deck_.sections[i].where,
                                    "element " + std::to_string(id) + " has two sections");

        for (size_t i = 0; i < deck_.nodalLoads.size(); ++i)
            if (!nodalTargets_[i].name.empty())
                deck_.nodalLoads[i].target.setIndex = ResolveSet(true, nodalTargets_[i]);

        for (size_t i = 0; i < deck_.pressures.size(); ++i)
        {
            Pressure& pressure = deck_.pressures[i];
            std::vector<int32_t> ids;
            if (!pressureTargets_[i].name.empty())
            {
                pressure.setIndex = ResolveSet(false, pressureTargets_[i]);
                ids = deck_.elsets[pressure.setIndex].ids;
            }
            else
                ids.push_back(pressure.element);
            if (ids.empty())
                throw DeckError(pressure.where, "*DLOAD on an empty element set");
            int dimension = 0;
            bool shell = false;
            for (int32_t id : ids)
            {
                const Element& element = ElementOf(id, pressure.where);
                if (dimension == 0)
                    dimension = element.dimension, shell = element.shell;
                else if (element.dimension != dimension || element.shell != shell)
                    throw DeckError(pressure.where, "*DLOAD target mixes element kinds");
            }
            pressure.dimension = dimension;
            if (dimension == 1)
                throw DeckError(pressure.where, "*DLOAD on line elements is not supported");
            if (shell)
            {
                if (pressure.face != 0)
                    throw DeckError(pressure.where, "shell pressure takes the label P");
                pressure.applicationKind = 1;
            }
            else if (dimension == 2)
            {
                if (pressure.face < 1 || pressure.face > 4)
                    throw DeckError(pressure.where, "edge pressure of planar elements takes P1 to P4");
                pressure.applicationKind = 2;
            }
            else
            {
                if (pressure.face < 1)
                    throw DeckError(pressure.where, "face pressure of solid elements takes P1 to P6");
                pressure.applicationKind = 1;
            }
        }

        for (size_t s = 0; s < deck_.surfaces.size(); ++s)
        {
            Surface& surface = deck_.surfaces[s];
            for (const auto& [ref, face] : surfaceRefs_[s].second)
            {
                std::vector<int32_t> ids;
                if (IsInteger(ref.name))
                    ids.push_back(ToId(ref.where, ref.name, "element id"));
                else
                    ids = deck_.elsets[ResolveSet(false, ref)].ids;
                for (int32_t id : ids)
                {
                    ElementOf(id, ref.where);
                    surface.elements.push_back(id);
                    surface.faces.push_back(face);
                }
            }
            if (surface.elements.empty())
                throw DeckError(surfaceRefs_[s].first, "surface " + surface.name + " has no elements");
        }
        for (size_t i = 0; i < deck_.contactPairs.size(); ++i)
        {
            auto find = [&](const NamedRef& ref) {
                auto it = deck_.surfaceByName.find(Upper(ref.name));
                if (it == deck_.surfaceByName.end())
                    throw DeckError(ref.where, "surface " + ref.name + " is not defined");
                return it->second;
            };
            deck_.contactPairs[i].slave = find(contactSurfaces_[i].first);
            deck_.contactPairs[i].master = find(contactSurfaces_[i].second);
        }
    }
};

Deck Parse(const std::string& name, const std::string* text, std::vector<std::string>* warnings)
{
    Deck deck;
    deck.path = name;
    Parser parser(deck);
    BlockBuilder blocks([&parser](Block& block) { parser.Dispatch(block); });
    LineReader reader(blocks);
    if (text)
    {
        std::istringstream in(*text);
        reader.ReadStream(name, in, 0);
    }
    else
        reader.ReadFile(name, nullptr, 0);
    blocks.Flush();
    parser.End();
    if (warnings)
        *warnings = parser.warnings;
    return deck;
}

} // namespace

Deck ParseDeckFile(const std::string& path, std::vector<std::string>* warnings)
{
    return Parse(path, nullptr, warnings);
}

Deck ParseDeckText(const std::string& name, const std::string& text,
                   std::vector<std::string>* warnings)
{
    return Parse(name, &text, warnings);
}

} // namespace deck
