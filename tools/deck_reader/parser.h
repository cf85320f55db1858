// The parser's own parts: keyword blocks, the field and number readers,
// and the Parser class, whose handlers are defined by family in parse_*.cpp.
#pragma once

#include "deck_reader/deck.h"
#include "deck_reader/element_types.h"
#include "deck_reader/set_namings.h"
#include "deck_reader/work_pool.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace deck {

// Room for one more in an array that grows with the mesh: once it is large,
// four times the room at a time rather than twice, as each move to a
// larger block copies the array and touches fresh pages; room of a large
// block not yet filled is address space only.
template <typename V>
inline void RoomForOne(V& v)
{
    if (v.size() == v.capacity() && v.capacity() >= 4096)
        v.reserve(v.capacity() * 4);
}

namespace parsing {

// Longest part of a field that a message quotes.
inline constexpr size_t kMaxQuoted = 80;
// Longest names that the model interfaces can hand over.
inline constexpr size_t kMaxNameLength = 127;
// The longest group or material name that the database holds.
inline constexpr size_t kStoredNameLength = 31;
inline constexpr size_t kMaxStepNameLength = 31;

inline std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// isspace of the "C" locale, which the reader runs in, without a call.
constexpr bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The solver removes blanks from every line before it reads it: keyword
// and option names are compared without them ("*ENDSTEP" is "*END STEP"),
// and so are names and numbers.
inline std::string NoBlanks(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

// The field from p to the next comma or the line's end, without the blanks
// around it; p is left at that comma or end.
inline std::string_view NextField(const char*& p, const char* end)
{
    while (p < end && IsSpace(*p))
        ++p;
    const char* first = p;
    // To the comma first, then back over the field's trailing blanks: one
    // test a character rather than two.
    while (p < end && *p != ',')
        ++p;
    const char* last = p;
    while (last > first && IsSpace(last[-1]))
        --last;
    return {first, static_cast<size_t>(last - first)};
}

inline std::string_view TrimView(std::string_view text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

inline bool EndsWithComma(std::string_view text)
{
    std::string_view trimmed = TrimView(text);
    return !trimmed.empty() && trimmed.back() == ',';
}

// The fields of a data line, as SplitFields gives them, into views of the
// line; a comma that ends the line closes its last field.
inline void SplitDataFields(std::string_view text, std::vector<std::string_view>& fields)
{
    fields.clear();
    // One pass over the line: each field from its first to its last
    // character that is not a blank.
    const char* const end = text.data() + text.size();
    const char* p = text.data();
    while (true)
    {
        fields.push_back(NextField(p, end));
        if (p == end)
            break;
        ++p;
    }
    if (EndsWithComma(text))
        fields.pop_back();
}

// A field as a message shows it: at most kMaxQuoted characters, and
// nothing of a line of an included file, which may be any file of the
// machine. Quoted gives " 'text'", Named " text", both empty when hidden.
inline std::string Shown(const Location& where, const std::string& text)
{
    if (where.included)
        return "";
    if (text.size() <= kMaxQuoted)
        return text;
    return text.substr(0, kMaxQuoted) + "...";
}

inline std::string Quoted(const Location& where, const std::string& text)
{
    return where.included ? "" : " '" + Shown(where, text) + "'";
}

inline std::string Named(const Location& where, const std::string& text)
{
    return where.included ? "" : " " + Shown(where, text);
}

// Keyword and option names are shown, even from an included file, when
// they are names: letters, digits, blanks, '-' and '_', at most kMaxQuoted
// characters. Anything else is not shown.
inline bool IsPlainName(const std::string& name)
{
    bool plain = !name.empty() && name.size() <= kMaxQuoted;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '-' && c != '_')
            plain = false;
    return plain;
}

inline std::string KeywordShown(const std::string& keyword)
{
    return IsPlainName(keyword) ? "*" + keyword : "a keyword";
}

// ---------------------------------------------------------------------------
// Keyword blocks.

struct Param
{
    std::string name;   // upper case, without blanks
    std::string shown;  // upper case, runs of blanks as one, for messages
    std::string value;    // without its blanks, in the letter case written
    std::string written;  // as written, without the blanks around it
    bool hasValue = false;
};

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
            throw DeckError(where, KeywordShown(keyword) + " needs " + name + "=");
        return param->value;
    }

    std::string Optional(const std::string& name, const std::string& fallback = "") const
    {
        const Param* param = Find(name);
        if (!param || !param->hasValue)
            return fallback;
        return param->value;
    }
    // A fixed value (a type, a definition) as it is compared: in capitals
    // and without blanks, as the keyword itself.
    std::string RequiredWord(const std::string& name) const { return Upper(NoBlanks(Required(name))); }
    std::string OptionalWord(const std::string& name, const std::string& fallback) const
    {
        return Upper(NoBlanks(Optional(name, fallback)));
    }
};

// A data line as read, trimmed: its line number in its file and a view of
// its text.
struct DataLine
{
    int line;
    std::string_view text;
};

// Where a block goes: a keyword whose lines the parser takes one at a time
// as they are read (the mesh, most of a large deck) is begun at its keyword
// line and ended at the next keyword; any other is handed on whole.
class BlockSink
{
public:
    virtual ~BlockSink() = default;
    // True when the parser takes the block's lines one at a time.
    virtual bool Begin(Block& block) = 0;
    // The next data lines of such a block, in the deck's order, all of one
    // file (first: its file, the line of the first); their text stays valid
    // until the call returns.
    virtual void Lines(const Location& first, std::span<const DataLine> lines) = 0;
    virtual void End() = 0;
    virtual void Whole(Block& block) = 0;
    virtual void Warn(const Location& where, const std::string& message) = 0;
};

// ---------------------------------------------------------------------------
// Numbers.

inline bool IsInteger(std::string_view text)
{
    if (text.empty())
        return false;
    size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!IsDigit(text[i]))
            return false;
    return true;
}

// Up to nine plain digits, which cannot pass the range of an id: read at
// once, before any of the checks that the longer forms need.
inline std::optional<int32_t> ShortDigits(std::string_view text)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text)
    {
        const uint32_t digit = static_cast<uint32_t>(static_cast<unsigned char>(c)) - '0';
        if (digit > 9)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return static_cast<int32_t>(value);
}

inline int32_t ToInt(const Location& where, std::string_view text, std::string_view what)
{
    if (const std::optional<int32_t> value = ShortDigits(text))
        return *value;
    if (text.empty())
        throw DeckError(where, std::string(what) + " is missing");
    // The solver reads a line without its blanks: "1 0" is 10.
    if (text.find_first_of(" \t") != std::string_view::npos)
        return ToInt(where, NoBlanks(std::string(text)), what);
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    int32_t value = 0;
    auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        throw DeckError(where, std::string(what) + Quoted(where, std::string(text)) + " is out of range");
    if (error != std::errc() || end != text.data() + text.size())
        throw DeckError(where, std::string(what) + Quoted(where, std::string(text)) + " is not an integer");
    return value;
}

// The database takes a given node or element id only below the largest
// int32, which would leave it no next free id.
inline constexpr int32_t kMaxId = INT32_MAX - 1;

inline int32_t ToPositive(const Location& where, std::string_view text, std::string_view what)
{
    int32_t value = ToInt(where, text, what);
    if (value <= 0)
        throw DeckError(where, std::string(what) + " " + std::to_string(value) + " is not positive");
    return value;
}

inline int32_t LongId(const Location& where, std::string_view text, std::string_view what)
{
    int32_t id = ToPositive(where, text, what);
    if (id > kMaxId)
        throw DeckError(where, std::string(what) + " " + std::to_string(id) + " is above the largest id " +
                                   std::to_string(kMaxId));
    return id;
}

// Inline, as a mesh's lines are mostly short ids: the rest go out of line.
inline int32_t ToId(const Location& where, std::string_view text, std::string_view what)
{
    if (const std::optional<int32_t> id = ShortDigits(text); id && *id > 0)
        return *id;
    return LongId(where, text, what);
}

// A decimal number: sign, digits with an optional point, an optional
// exponent; no hexadecimal, infinity or NaN, which strtod would take.
inline bool IsDecimal(std::string_view text)
{
    size_t i = 0, digits = 0;
    auto digitsAt = [&] {
        size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    digits = digitsAt();
    if (i < text.size() && text[i] == '.')
    {
        ++i;
        digits += digitsAt();
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D'))
    {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digitsAt() == 0)
            return false;
    }
    return i == text.size();
}

// A decimal without an exponent: of at most 15 digits, its digits and the
// power of ten are exact doubles, so that one division rounds as strtod
// does; a longer one goes to from_chars at once, which rounds alike.
inline std::optional<double> PlainDecimal(std::string_view text)
{
    static constexpr double kTens[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    int64_t digits = 0;
    int count = 0, fraction = 0;
    bool point = false;
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        if (IsDigit(c))
        {
            if (++count <= 15)
                digits = digits * 10 + (c - '0');
            fraction += point ? 1 : 0;
        }
        else if (c == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (count == 0)
        return std::nullopt;
    if (count > 15)
    {
        double value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size())
            return value;
        return std::nullopt;
    }
    const double value = static_cast<double>(digits) / kTens[fraction];
    return text[0] == '-' ? -value : value;
}

// The whole field as a number, with Fortran-style exponents (1.5D3).
inline std::optional<double> ReadNumber(std::string_view text)
{
    if (const std::optional<double> value = PlainDecimal(text))
        return value;
    if (!IsDecimal(text))
        return std::nullopt;
    // A decimal in the form from_chars reads is read in place; an exponent
    // letter D, a leading '+' and a value past the range of a double go the
    // way of strtod.
    if (text[0] != '+' && text.find_first_of("dD") == std::string_view::npos)
    {
        double value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size())
            return value;
    }
    std::string normal(text);
    for (char& c : normal)
        if (c == 'd' || c == 'D')
            c = 'E';
    char* end = nullptr;
    double value = std::strtod(normal.c_str(), &end);
    if (end != normal.c_str() + normal.size())
        return std::nullopt;
    return value;
}

inline double ToReal(const Location& where, std::string_view text, std::string_view what)
{
    if (text.empty())
        throw DeckError(where, std::string(what) + " is missing");
    std::optional<double> value = ReadNumber(text);
    // The solver reads a line without its blanks: "1 .5" is 1.5.
    if (!value && text.find_first_of(" \t") != std::string_view::npos)
        return ToReal(where, NoBlanks(std::string(text)), what);
    if (!value || !std::isfinite(*value))
        throw DeckError(where, std::string(what) + Quoted(where, std::string(text)) + " is not a number");
    return *value;
}

// A field that reads as a number (an angle rather than a name).
inline bool IsNumber(std::string_view text)
{
    return ReadNumber(text).has_value();
}

// ---------------------------------------------------------------------------
// Directions of orientations and shells.

using Vec = std::array<double, 3>;

inline constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
// Ply angles of two shells that differ by less than this are one angle.
inline constexpr double kAngleTolerance = 1e-6;
// Global x along a shell's normal, where the solver takes global z
// projected as the shell's default direction: its own bound (about 0.002
// degrees), not the 0.1 degrees its manual gives.
inline constexpr double kNormalToX = 0.999999999536;

inline Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec Sub(const double* a, const double* b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec Scale(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }
inline Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The unit vector along a, or zero when a is (nearly) zero.
inline Vec Unit(const Vec& a)
{
    double length = Length(a);
    return length > 1e-12 ? Scale(a, 1.0 / length) : Vec{0, 0, 0};
}
// v turned by angle radians about the unit axis k.
inline Vec Turn(const Vec& v, const Vec& k, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const Vec kv = Cross(k, v);
    const double along = Dot(k, v) * (1 - c);
    return {v[0] * c + kv[0] * s + k[0] * along, v[1] * c + kv[1] * s + k[1] * along,
            v[2] * c + kv[2] * s + k[2] * along};
}

// ---------------------------------------------------------------------------
// The parser proper.

// Analysis procedures of a step that the import has no step for.
inline const std::set<std::string> kProcedureKeywords = {
    "FREQUENCY", "BUCKLE", "DYNAMIC", "MODAL DYNAMIC", "STEADY STATE DYNAMICS",
    "COUPLED TEMPERATURE-DISPLACEMENT", "UNCOUPLED TEMPERATURE-DISPLACEMENT",
    "VISCO", "COMPLEX FREQUENCY", "SUBSTRUCTURE GENERATE", "GREEN", "SENSITIVITY",
    "ELECTROMAGNETICS", "MASS DIFFUSION", "SOILS", "CFD"};

// Of those, the ones whose first data line gives the step's time period
// second, as *STATIC's does (*MODAL DYNAMIC unless STEADY STATE).
inline const std::set<std::string> kTimedProcedureKeywords = {
    "DYNAMIC", "MODAL DYNAMIC", "COUPLED TEMPERATURE-DISPLACEMENT", "UNCOUPLED TEMPERATURE-DISPLACEMENT",
    "VISCO", "ELECTROMAGNETICS", "CFD"};

// Sections and element data of elements that the import makes without a
// property (springs, dashpots, masses, gaps, couplings, fluids).
inline const std::set<std::string> kNoPropertyKeywords = {"SPRING", "DASHPOT", "MASS", "GAP",
                                                   "DISTRIBUTING COUPLING", "FLUID SECTION"};

// The title and output requests: nothing of the model, skipped without a
// warning.
inline const std::set<std::string> kIgnoredKeywords = {
    "HEADING", "PREPRINT", "RESTART", "OUTPUT", "NODE OUTPUT", "ELEMENT OUTPUT",
    "CONTACT OUTPUT", "NODE PRINT", "EL PRINT", "NODE FILE", "EL FILE",
    "CONTACT PRINT", "CONTACT FILE", "ENERGY PRINT"};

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

// The amplitude a load card names, and its card's TIME DELAY.
struct AmplitudeUse
{
    std::string name;
    Location where;
    double delay = 0;
};

class Parser : public BlockSink
{
public:
    Parser(Deck& deck, const ReadLimits& limits) : deck_(deck), limits_(limits) {}

    void Whole(Block& b) override;

    // Node and element lines are read as they come, in runs.
    bool Begin(Block& b) override;
    void Lines(const Location& first, std::span<const DataLine> lines) override;
    void End() override;

    // After the last block: the checks that need the whole deck.
    void Finished();
    // The threads that share out the reading of large runs of lines.
    WorkPool& Pool() { return pool_; }

    std::vector<std::string> warnings;

    // One warning per kind, at the place where it first appears.
    void Warn(const Location& where, const std::string& message) override;

private:
    using Handler = void (Parser::*)(const Block&);

    Deck& deck_;
    const ReadLimits& limits_;
    int64_t members_ = 0;                  // of all sets together
    std::set<std::string> warned_;
    int step_ = -1;
    // Cards of the step read so far, by keyword: OP= counts on the first only.
    std::set<std::string> stepCards_;
    int material_ = -1;
    std::vector<PendingRef> nodeRefs_;     // node ids named before the check
    // Node ids that sets list, by set: an undefined one is skipped, not refused.
    std::map<int, std::vector<PendingRef>> nsetNodeRefs_;
    // Node-based surfaces: node sets made at the end of the deck, by name.
    // Its lines' nodes and node sets, as written: taken once the sets are.
    struct NodeSurface
    {
        std::string name;
        std::vector<NamedRef> targets;
        Location where;
    };
    std::vector<NodeSurface> nodeSurfaces_;
    // Upper-case names of the surfaces kept, by type, and of those skipped.
    std::set<std::string> elementSurfaceNames_, nodeSurfaceNames_, skippedSurfaces_;
    struct Orientation
    {
        // Rectangular, by points: a on the local 1-axis, b in the 1-2
        // plane, c the origin; then a turn of angle degrees about a local axis.
        bool byPoints = false;
        double a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, c[3] = {0, 0, 0};
        int axis = 0;
        double angle = 0;
    };
    std::map<std::string, Orientation> orientations_;  // by upper-case name
    // The line of each node or element: its number, and the file of each
    // run of them read from one file.
    struct MeshLines
    {
        std::vector<int> lines;
        std::vector<std::pair<size_t, Location>> files;  // first element, its file

        void Add(const Location& where)
        {
            if (files.empty() || files.back().second.file != where.file ||
                files.back().second.included != where.included)
                files.emplace_back(lines.size(), where);
            lines.push_back(where.line);
        }
        Location At(size_t e) const
        {
            auto run = std::upper_bound(files.begin(), files.end(), e,
                                        [](size_t index, const auto& f) { return index < f.first; });
            Location where = std::prev(run)->second;
            where.line = lines[e];
            return where;
        }
    } nodeWhere_, elementWhere_;
    // The line of a node's latest definition, where it is not its first.
    std::unordered_map<int, Location> nodeDefinedAgain_;
    // The *NODE or *ELEMENT block being read, and what it has given of the
    // element it reads.
    bool nodeLines_ = false;
    int nodeSet_ = -1;
    struct ElementBlock
    {
        std::string type;
        int32_t typeIndex = 0;   // in the deck's element types
        Location where;          // the keyword line
        std::optional<ElementShape> shape;
        // User elements of a node count that no topology has: the import has
        // no form for them; their ids are kept so that what names them is
        // left out with them.
        bool leftOut = false;
        int set = -1;
        Location first;          // the first line of the element being read
        std::vector<std::string> fields;
    } elementBlock_;
    std::vector<PendingRef> elementRefs_;  // element ids likewise
    // What a set holds beside its ids, to find a repeat: nothing while its
    // ids rise (they are then searched), a hash of them once one does not.
    struct Seen
    {
        bool rising = true;
        std::unordered_set<int32_t> ids;
        // How many members of each set it names it has read, by set.
        std::unordered_map<int, size_t> named;
    };
    std::vector<Seen> nsetMembers_, elsetMembers_;
    // *NSET and *ELSET cards, read in place, their members taken when the
    // deck ends (TakeSetCards): ids, a GENERATE line's first, last and
    // increment, and -1 less the index of a set name.
    struct SetCards
    {
        struct Line
        {
            Location where;
            size_t begin, end;  // of values
        };
        struct Card
        {
            bool nodes = true, generate = false;
            int set = -1;
            size_t linesBegin = 0, linesEnd = 0;
        };
        std::vector<Card> cards;
        std::vector<Line> lines;
        std::vector<int32_t> values;
        std::vector<std::string> names;
    } setCards_;
    // By kind (1 node sets), the sets that NSET= of a *NODE or ELSET= of an
    // *ELEMENT names.
    std::vector<bool> meshSets_[2];
    SetNamings nsetNamings_, elsetNamings_;
    std::vector<NamedRef> nodalTargets_;   // parallel to deck_.nodalLoads, set names
    std::optional<std::unordered_set<int32_t>> flowOnly_;  // FlowOnlyNodes, once made
    std::vector<NamedRef> pressureTargets_;
    // Amplitude names, parallel likewise; empty for none.
    std::vector<AmplitudeUse> nodalAmplitudes_, pressureAmplitudes_;
    // Amplitudes moved in time by a TIME DELAY: (amplitude, delay) to the copy.
    std::map<std::pair<int, double>, int> delayedAmplitudes_;
    std::map<std::string, int32_t> userElements_;  // node count by user element type
    static constexpr int32_t kMaxUserElementNodes = 255;
    // What a run's plain lines give, read ahead of their turn (ReadAhead):
    // a node, or an element's id and its node ids in aheadIds_ (its type's
    // count a line). Not plain: the line goes the way of its fields.
    struct AheadLine
    {
        bool plain = false;
        bool repeats = false;  // the element names a node twice
        Node node;
    };
    std::vector<AheadLine> ahead_;
    std::vector<int32_t> aheadIds_;
    std::vector<std::string_view> fields_;  // of a line that is not plain
    // Shares out the reading of a run's lines and the check of the
    // elements' nodes.
    WorkPool pool_;
    std::set<int32_t> leftOutElements_;            // user elements without a topology
    std::set<int> elsetsOfLeftOutOnly_;            // element sets that held nothing else
    std::vector<Block> waitingUserElements_;       // of user types not yet defined
    std::set<std::string> userAmplitudes_;         // upper-case names of *AMPLITUDE, USER
    std::vector<NamedRef> sectionSets_;
    std::vector<NamedRef> transformSets_;  // parallel to deck_.transforms
    // Materials and orientations are named before they may be defined:
    // resolved when the whole deck is read. One material per section
    // (empty for a composite one), then per ply.
    std::vector<NamedRef> sectionMaterials_;
    struct PlyRef
    {
        size_t section, ply;
        NamedRef name;
    };
    std::vector<PlyRef> plyMaterials_, plyOrientations_;
    std::vector<std::pair<NamedRef, NamedRef>> contactSurfaces_;
    std::vector<std::pair<Location, std::vector<std::pair<NamedRef, int>>>> surfaceRefs_;

    static bool IsProcedure(const std::string& k) { return kProcedureKeywords.count(k) > 0; }
    static bool PropertyNotCarried(const std::string& k) { return kNoPropertyKeywords.count(k) > 0; }
    static bool Ignored(const std::string& k) { return kIgnoredKeywords.count(k) > 0; }

    void NodeSetBlock(const Block& b) { SetBlock(b, true); }
    void ElementSetBlock(const Block& b) { SetBlock(b, false); }
    void SolidSection(const Block& b) { SectionBlock(b, SectionKind::Solid); }
    void ShellSection(const Block& b) { SectionBlock(b, SectionKind::Shell); }
    void BeamSection(const Block& b) { SectionBlock(b, SectionKind::Beam); }
    // A membrane is a shell in what the import carries: a thickness and a material.
    void MembraneSection(const Block& b) { SectionBlock(b, SectionKind::Shell); }

    // Degrees of freedom beyond the six of displacement that the solver
    // uses: 8 the pressure of fluid and network analyses, 11 the temperature.
    static constexpr int32_t kPressureDof = 8;
    static constexpr int32_t kTemperatureDof = 11;

    // What the solver tells its body loads apart by: loads of one key add
    // up within a step, and a later step's replace them.
    struct BodyKey
    {
        std::string target;   // upper case, as written: a set or an element id
        bool gravity = true;
        Vec direction{};
        Vec point{};          // on a centrifugal load's axis
    };
    std::vector<BodyKey> bodyKeys_;

    // Equations are made when the whole deck is read, as their terms may
    // name node sets.
    struct PendingTerm
    {
        std::string target;   // a node id or a node set
        int32_t dof = 0;
        double coefficient = 0;
        Location where;
    };
    struct PendingEquation
    {
        std::vector<PendingTerm> terms;
        Location where;
    };
    std::vector<PendingEquation> equations_;

    // Shell sides, resolved to the shell's faces when the elements are known.
    static constexpr int kPositiveSide = -1;
    static constexpr int kNegativeSide = -2;
    // A shell's faces as the import numbers them.
    static constexpr int kShellTopFace = 1;
    static constexpr int kShellBottomFace = 2;

    void StaticBlock(const Block& b) { ProcedureBlock(b, "STATIC"); }

    // The dispatch and the checks that need the whole deck (deck_parser.cpp).
    Handler Prepare(Block& b);
    void WarnOptionsNotRead(const Block& b);
    static void CheckName(const Location& where, const std::string& name, const std::string& what);
    // A name longer than the database holds is warned of: the import
    // stores its item (what: "group", "material") under a name of its own.
    void WarnLongName(const Location& where, const std::string& kind, const std::string& name, const char* what);
    std::vector<std::string> ReadFields(const Block& b, const Card& card, size_t count);
    void Finish();
    void PressureOnFaces(const Pressure& pressure, const std::vector<int32_t>& ids, std::vector<Pressure>& out);

    // Nodes, elements and sets (parse_mesh_sets.cpp). The paths of every
    // node and element line are inline there, beside their callers.
    static inline bool PlainId(const char*& p, const char* end, int32_t& id);
    static inline bool PlainNode(std::string_view text, Node& node);
    static inline bool PlainElement(std::string_view text, size_t need, int32_t* ids);
    size_t ElementIdsAhead() const;
    void ReadAhead(std::span<const DataLine> lines);
    inline bool TakeAhead(const Location& where, size_t line);
    bool TakeAllAhead(Location where, std::span<const DataLine> lines);
    void Line(const Location& where, const std::vector<std::string_view>& fields);
    size_t FirstWithUndefinedNode();
    const Element* OneKindWithProperty(const std::vector<int32_t>& ids);
    int SetIndex(bool nodes, const std::string& name, const Location& where, bool create);
    int MeshSet(bool nodes, const std::string& name, const Location& where);
    void AddMember(bool nodes, int set, int32_t id, const Location& where);
    bool TakeMember(bool nodes, int set, int32_t id, const Location& where);
    DeckError OverMembersBudget(const Location& where) const;
    void CountRepeats();
    void Nodes(const Block& b);
    void Elements(const Block& b);
    bool WaitsForItsUserType(const Block& b) const;
    void NodesBegin(const Block& b);
    inline void NodeLine(const Location& where, const std::vector<std::string_view>& fields);
    inline void AddNode(const Location& where, const Node& node);
    void DefineAgain(const Location& where, const Node& node);
    void ElementsBegin(const Block& b);
    inline void ElementLine(const Location& where, const std::vector<std::string_view>& fields);
    void ElementsEnd();
    inline void MakeElement(const Location& where, const std::vector<std::string_view>& given);
    inline Element NewElement(int32_t id) const;
    inline void AddElement(const Location& where, Element& element, bool repeats);
    void SetBlock(const Block& b, bool nodes);
    void TakeSetCards();
    void UserElementBlock(const Block& b);
    void DropLeftOutElements();
    void DropUndefinedSetNodes();
    int ResolveSet(bool nodes, const NamedRef& ref);
    const Element& ElementOf(int32_t id, const Location& where);

    // Materials, sections and orientations (parse_materials_sections.cpp).
    void MaterialBlock(const Block& b);
    Material& CurrentMaterial(const Block& b);
    std::vector<Card> OptionRows(const Block& b, size_t count);
    void AddWords(const Block& b, Material& material, const std::vector<Card>& rows,
                  const std::vector<std::pair<int32_t, const char*>>& columns);
    void WarnImplausible(const Location& where, const Block& b, const Material& material, int32_t word,
                         double value);
    void Elastic(const Block& b);
    static int32_t StiffnessWord(const char* term);
    void Density(const Block& b);
    void SpecificHeat(const Block& b);
    void ThermalOption(const Block& b, int32_t first, const std::array<int32_t, 6>& places,
                       const std::array<const char*, 6>& names);
    void Expansion(const Block& b);
    void Conductivity(const Block& b);
    static int32_t ThermalDirectionality(const Material& material);
    void WarnThermalDirectionality(const Block& b, const Material& material);
    int MaterialNamed(const Location& where, const std::string& name);
    void CompositeSection(const Block& b);
    void SectionBlock(const Block& b, SectionKind kind);
    void BeamShape(const Block& b, Section& section);
    void OrientationBlock(const Block& b);
    double PlyAngle(const Section& section, const NamedRef& ref);
    std::optional<double> ShellAngle(const Element& element, const Vec& direction);

    // Steps, amplitudes, loads and boundary conditions (parse_steps_loads.cpp).
    void TimePeriodOf(const Block& b);
    AmplitudeUse AmplitudeRef(const Block& b);
    bool OtherSectorOrLoadCase(const Block& b);
    bool DropsEarlier(const Block& b);
    // A load card of a step that comes before its procedure card, whose
    // clearing it may undergo.
    bool BeforeProcedure() const { return step_ >= 0 && !deck_.steps[step_].procedureRead; }
    NodalLoad& NodalFor(const Block& b, const Card& card, NodalKind kind,
                        std::map<std::string, size_t>& byTarget);
    void InitialConditions(const Block& b);
    void TemperatureBlock(const Block& b);
    static int Dof(const Card& card, const std::string& text, const std::string& what);
    static int SolverDof(const Card& card, const std::string& text, const std::string& what);
    void Boundary(const Block& b);
    void Cload(const Block& b);
    static const char* BodyLoadKind(const std::string& label);
    static bool IsPressureLabel(const std::string& label);
    void Dload(const Block& b);
    int BodyKeyOf(const BodyKey& key);
    void BodyLoad(const Block& b, const Card& line, const std::string& label);
    void AmplitudeBlock(const Block& b);
    std::string StepName(const Block& b);
    void StepBlock(const Block& b);
    void HeatTransferBlock(const Block& b);
    void ProcedureBlock(const Block& b, const std::string& procedure);
    void EndStep(const Block& b);
    void DropLoadsOnMissingNodes();
    void WarnSolvedTemperaturesCarriedOn();
    const std::unordered_set<int32_t>& FlowOnlyNodes();
    bool IsFlowDof(int32_t node, int32_t dof);
    void DropFlowDegreesOfFreedom();
    int AmplitudeNamed(const AmplitudeUse& ref);
    int Delayed(int index, double delay);

    // Equations, transforms, surfaces and contact pairs
    // (parse_constraints_contact.cpp).
    void EquationBlock(const Block& b);
    void TransformBlock(const Block& b);
    void SurfaceBlock(const Block& b);
    void NodeSurfaceBlock(const Block& b, const std::string& name);
    void ContactPairBlock(const Block& b);
    void AddNodeSurfaces();
    void MakeSurfaces();
    void MakeEquations();
};

} // namespace parsing
} // namespace deck
