// The keyword-deck parser: lines, includes and continuations first, then
// one handler per keyword, then the checks that need the whole deck.
#include "deck_reader/deck.h"
#include "deck_reader/element_types.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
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

namespace {

// Deeper nesting than this is taken for an include cycle.
constexpr int kMaxIncludeDepth = 16;
// Longest part of a field that a message quotes.
constexpr size_t kMaxQuoted = 80;
// Longest names that the model interfaces can hand over.
constexpr size_t kMaxNameLength = 127;
constexpr size_t kMaxStepNameLength = 31;

std::string Upper(std::string text)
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

std::string_view TrimView(std::string_view text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string Trim(const std::string& text)
{
    return std::string(TrimView(text));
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

// The solver removes blanks from keyword lines before it reads them:
// keyword and option names are compared without them ("*ENDSTEP" is
// "*END STEP").
std::string NoBlanks(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

// Fields of a line split at its commas. On a keyword line a comma inside
// double quotes is part of its value (NAME="Steel, hot").
std::vector<std::string> SplitFields(const std::string& text, bool keywordLine = false)
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (char c : text)
    {
        if (keywordLine && c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted)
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

bool EndsWithComma(std::string_view text)
{
    std::string_view trimmed = TrimView(text);
    return !trimmed.empty() && trimmed.back() == ',';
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

// The fields of a data line, as SplitFields gives them, into views of the
// line; a comma that ends the line closes its last field.
void SplitDataFields(std::string_view text, std::vector<std::string_view>& fields)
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
std::string Shown(const Location& where, const std::string& text)
{
    if (where.included)
        return "";
    if (text.size() <= kMaxQuoted)
        return text;
    return text.substr(0, kMaxQuoted) + "...";
}

std::string Quoted(const Location& where, const std::string& text)
{
    return where.included ? "" : " '" + Shown(where, text) + "'";
}

std::string Named(const Location& where, const std::string& text)
{
    return where.included ? "" : " " + Shown(where, text);
}

// Keyword and option names are shown, even from an included file, when
// they are names: letters, digits, blanks, '-' and '_', at most kMaxQuoted
// characters. Anything else is not shown.
bool IsPlainName(const std::string& name)
{
    bool plain = !name.empty() && name.size() <= kMaxQuoted;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '-' && c != '_')
            plain = false;
    return plain;
}

std::string KeywordShown(const std::string& keyword)
{
    return IsPlainName(keyword) ? "*" + keyword : "a keyword";
}

// ---------------------------------------------------------------------------
// Keyword blocks.

struct Param
{
    std::string name;   // upper case, without blanks
    std::string shown;  // upper case, runs of blanks as one, for messages
    std::string value;  // as written
    bool hasValue = false;
    bool quoted = false;  // the value was written in double quotes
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
        param.shown = Upper(CollapseBlanks(Trim(fields[i].substr(0, eq))));
        param.name = NoBlanks(param.shown);
        if (eq != std::string::npos)
        {
            param.value = Trim(fields[i].substr(eq + 1));
            // Names with blanks or commas come in double quotes.
            param.quoted = param.value.size() >= 2 && param.value.front() == '"' && param.value.back() == '"';
            if (param.quoted)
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

// Where a block goes: a keyword whose lines the parser takes one at a time
// as they are read (the mesh, most of a large deck) is begun at its keyword
// line and ended at the next keyword; any other is handed on whole.
class BlockSink
{
public:
    virtual ~BlockSink() = default;
    // True when the parser takes the block's lines one at a time.
    virtual bool Begin(Block& block) = 0;
    virtual void Line(const Location& where, const std::vector<std::string_view>& fields) = 0;
    // A line taken whole from its text, where the sink can read it so; false
    // leaves it to Line.
    virtual bool Direct(const Location& where, std::string_view text) = 0;
    virtual void End() = 0;
    virtual void Whole(Block& block) = 0;
    virtual void Warn(const Location& where, const std::string& message) = 0;
};

// Gathers the lines of one keyword and its data into a block and hands the
// block on when the next keyword begins, so that only one block's lines are
// held at a time; the lines of a block the sink takes line by line are not
// held at all.
class BlockBuilder
{
public:
    explicit BlockBuilder(BlockSink& sink) : sink_(sink) {}

    void Keyword(const Location& where, const std::string& text)
    {
        Flush();
        std::vector<std::string> fields = SplitFields(text.substr(1), true);
        current_ = Block{};
        current_->where = where;
        current_->keyword = Upper(CollapseBlanks(fields[0]));
        current_->params = ParseParams(fields, 1);
        lineByLine_ = sink_.Begin(*current_);
    }

    // A comma that ends a data line closes its last field; it does not
    // continue the line (element lines go on by their node count).
    void Data(const Location& where, std::string_view text)
    {
        if (!current_)
        {
            // As the solver does, lines before the first keyword are skipped.
            sink_.Warn(where, "data lines before the first keyword are skipped");
            return;
        }
        if (lineByLine_ && sink_.Direct(where, text))
            return;
        SplitDataFields(text, fields_);
        if (lineByLine_)
        {
            sink_.Line(where, fields_);
            return;
        }
        current_->cards.push_back({where, std::vector<std::string>(fields_.begin(), fields_.end())});
    }

    void Flush()
    {
        if (!current_)
            return;
        if (lineByLine_)
            sink_.End();
        else
            sink_.Whole(*current_);
        current_.reset();
        lineByLine_ = false;
    }

private:
    BlockSink& sink_;
    std::optional<Block> current_;
    bool lineByLine_ = false;
    std::vector<std::string_view> fields_;  // of the line being read
};

// ---------------------------------------------------------------------------
// Lines and includes.

class LineReader
{
public:
    LineReader(BlockBuilder& blocks, const ReadLimits& limits) : blocks_(blocks), limits_(limits) {}

    void ReadFile(const std::string& path, const Location* includedFrom, int depth)
    {
        std::error_code error;
        bool directory = std::filesystem::is_directory(path, error);
        std::ifstream in;
        if (!directory)
            in.open(path, std::ios::binary);
        if (directory || !in)
        {
            std::string problem = directory ? "' is a directory" : "'";
            if (includedFrom)
                throw DeckError(*includedFrom, (directory ? "include file" : "cannot open include file") +
                                                   Quoted(*includedFrom, path) +
                                                   (directory ? " is a directory" : ""));
            throw DeckError((directory ? "deck '" : "cannot open deck '") + Shown({}, path) + problem);
        }
        if (includedFrom && ++files_ > limits_.includedFiles)
            throw DeckError(*includedFrom, "the deck includes more than " +
                                               std::to_string(limits_.includedFiles) + " files");
        if (read_.insert(path).second)
            files.push_back(path);
        ReadStream(path, in, depth);
    }

    void ReadStream(const std::string& name, std::istream& in, int depth)
    {
        auto file = std::make_shared<const std::string>(name);
        std::string_view raw;
        Location where{file, 1, depth > 0};
        Chunk chunk;
        while (NextLine(in, chunk, raw, where))
        {
            const int number = where.line;
            if (++lines_ > limits_.lines)
                throw DeckError(where, "the deck and its includes have more than " +
                                           std::to_string(limits_.lines) + " lines");
            if (!raw.empty() && raw.back() == '\r')
                raw.remove_suffix(1);
            // A byte-order mark that opens a file is not text of the deck.
            if (number == 1 && raw.substr(0, 3) == "\xEF\xBB\xBF")
                raw.remove_prefix(3);
            std::string_view trimmed = TrimView(raw);
            // As the solver reads it, every line stands on its own: a keyword
            // line that ends in a comma takes nothing of the next line.
            if (!trimmed.empty() && trimmed.substr(0, 2) != "**")
            {
                if (trimmed[0] == '*')
                    Keyword(where, std::string(trimmed), name, depth);
                else
                    blocks_.Data(where, trimmed);
            }
            where.line = number + 1;
        }
        const int number = where.line - 1;
        // A failed read ends the lines as the end of the file does.
        if (chunk.bad || in.bad())
            throw DeckError(Location{file, number + 1, depth > 0}, "the file cannot be read");
    }

    // Each file read, once, in the order first read.
    std::vector<std::string> files;

private:
    BlockBuilder& blocks_;
    const ReadLimits& limits_;
    std::set<std::string> read_;
    int64_t files_ = 0;
    int64_t lines_ = 0;
    // A line that runs past the end of its stream's chunk is gathered here:
    // room for the longest line and the CR of a CR LF end. Every file reads
    // through it, as a line is copied out before an include is read.
    std::vector<char> buffer_;

    // What one stream has read and not yet handed out as lines: a megabyte
    // at a time, so that most lines are views of it, found by memchr.
    struct Chunk
    {
        std::vector<char> data;
        size_t begin = 0, end = 0;
        bool done = false, bad = false;
    };

    bool Fill(std::istream& in, Chunk& chunk)
    {
        if (chunk.done)
            return false;
        if (chunk.data.empty())
            chunk.data.resize(1 << 20);
        std::streamsize got = 0;
        try
        {
            got = in.rdbuf()->sgetn(chunk.data.data(), static_cast<std::streamsize>(chunk.data.size()));
        }
        catch (...)
        {
            chunk.bad = true;
        }
        chunk.begin = 0;
        chunk.end = got > 0 ? static_cast<size_t>(got) : 0;
        chunk.done = chunk.end == 0;
        return !chunk.done;
    }

    // The next line into raw, without its '\n'; false at the end. A line
    // longer than the limit is refused rather than read on without end; the
    // CR of a CR LF end is not counted in its length.
    bool NextLine(std::istream& in, Chunk& chunk, std::string_view& raw, const Location& where)
    {
        const size_t most = static_cast<size_t>(limits_.lineLength) + 1;
        auto tooLong = [&] {
            return DeckError(where, "the line is longer than " + std::to_string(limits_.lineLength) +
                                        " characters");
        };
        auto checked = [&](std::string_view line) {
            if (line.size() > most || (line.size() == most && line.back() != '\r'))
                throw tooLong();
            raw = line;
            return true;
        };
        size_t gathered = 0;
        bool partial = false;
        while (true)
        {
            if (chunk.begin == chunk.end && !Fill(in, chunk))
            {
                if (!partial)
                    return false;
                break;
            }
            const char* from = chunk.data.data() + chunk.begin;
            const size_t left = chunk.end - chunk.begin;
            const char* newline = static_cast<const char*>(std::memchr(from, '\n', left));
            const size_t take = newline ? static_cast<size_t>(newline - from) : left;
            chunk.begin += take + (newline ? 1 : 0);
            if (!partial && newline)
                return checked(std::string_view(from, take));
            if (gathered + take > most)
                throw tooLong();
            if (buffer_.size() < most)
                buffer_.resize(most);
            std::memcpy(buffer_.data() + gathered, from, take);
            gathered += take;
            partial = true;
            if (newline)
                break;
        }
        return checked(std::string_view(buffer_.data(), gathered));
    }

    void Keyword(const Location& where, const std::string& text, const std::string& file,
                 int depth)
    {
        std::vector<std::string> fields = SplitFields(text.substr(1), true);
        std::string keyword = Upper(NoBlanks(fields[0]));
        if (keyword != "INCLUDE")
        {
            blocks_.Keyword(where, text);
            return;
        }
        std::string input;
        // The solver reads the line without its blanks: an unquoted
        // INPUT=sub dir/a.inp names subdir/a.inp.
        for (const Param& param : ParseParams(fields, 1))
            if (param.name == "INPUT")
                input = param.quoted ? param.value : NoBlanks(param.value);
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

bool IsInteger(std::string_view text)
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

int32_t ToInt(const Location& where, std::string_view text, std::string_view what)
{
    if (const std::optional<int32_t> value = ShortDigits(text))
        return *value;
    if (text.empty())
        throw DeckError(where, std::string(what) + " is missing");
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
constexpr int32_t kMaxId = INT32_MAX - 1;

int32_t ToPositive(const Location& where, std::string_view text, std::string_view what)
{
    int32_t value = ToInt(where, text, what);
    if (value <= 0)
        throw DeckError(where, std::string(what) + " " + std::to_string(value) + " is not positive");
    return value;
}

int32_t LongId(const Location& where, std::string_view text, std::string_view what)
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
bool IsDecimal(std::string_view text)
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
std::optional<double> PlainDecimal(std::string_view text)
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
std::optional<double> ReadNumber(std::string_view text)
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

double ToReal(const Location& where, std::string_view text, std::string_view what)
{
    if (text.empty())
        throw DeckError(where, std::string(what) + " is missing");
    std::optional<double> value = ReadNumber(text);
    if (!value || !std::isfinite(*value))
        throw DeckError(where, std::string(what) + Quoted(where, std::string(text)) + " is not a number");
    return *value;
}

// A field that reads as a number (an angle rather than a name).
bool IsNumber(std::string_view text)
{
    return ReadNumber(text).has_value();
}

// ---------------------------------------------------------------------------
// Directions of orientations and shells.

using Vec = std::array<double, 3>;

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
// Ply angles of two shells that differ by less than this are one angle.
constexpr double kAngleTolerance = 1e-6;
// Global x within 0.1 degrees of a shell's normal.
const double kNormalToX = std::cos(0.1 * kRadiansPerDegree);

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Sub(const double* a, const double* b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Scale(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }
Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The unit vector along a, or zero when a is (nearly) zero.
Vec Unit(const Vec& a)
{
    double length = Length(a);
    return length > 1e-12 ? Scale(a, 1.0 / length) : Vec{0, 0, 0};
}
// v turned by angle radians about the unit axis k.
Vec Turn(const Vec& v, const Vec& k, double angle)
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
const std::set<std::string> kProcedureKeywords = {
    "FREQUENCY", "BUCKLE", "DYNAMIC", "MODAL DYNAMIC", "STEADY STATE DYNAMICS",
    "COUPLED TEMPERATURE-DISPLACEMENT", "UNCOUPLED TEMPERATURE-DISPLACEMENT",
    "VISCO", "COMPLEX FREQUENCY", "SUBSTRUCTURE GENERATE", "GREEN", "SENSITIVITY",
    "ELECTROMAGNETICS", "MASS DIFFUSION", "SOILS", "CFD"};

// Of those, the ones whose first data line gives the step's time period
// second, as *STATIC's does (*MODAL DYNAMIC unless STEADY STATE).
const std::set<std::string> kTimedProcedureKeywords = {
    "DYNAMIC", "MODAL DYNAMIC", "COUPLED TEMPERATURE-DISPLACEMENT", "UNCOUPLED TEMPERATURE-DISPLACEMENT",
    "VISCO", "ELECTROMAGNETICS", "CFD"};

// Sections and element data of elements that the import makes without a
// property (springs, dashpots, masses, gaps, couplings, fluids).
const std::set<std::string> kNoPropertyKeywords = {"SPRING", "DASHPOT", "MASS", "GAP",
                                                   "DISTRIBUTING COUPLING", "FLUID SECTION"};

// The title and output requests: nothing of the model, skipped without a
// warning.
const std::set<std::string> kIgnoredKeywords = {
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

    void Whole(Block& b) override
    {
        if (Handler handler = Prepare(b))
            (this->*handler)(b);
    }

    // Node and element lines are read as they come, one at a time.
    bool Begin(Block& b) override
    {
        const std::string k = NoBlanks(b.keyword);
        if ((k != "NODE" && k != "ELEMENT") || (k == "ELEMENT" && WaitsForItsUserType(b)))
            return false;
        Prepare(b);
        nodeLines_ = k == "NODE";
        if (nodeLines_)
            NodesBegin(b);
        else
            ElementsBegin(b);
        return true;
    }

    void Line(const Location& where, const std::vector<std::string_view>& fields) override
    {
        if (nodeLines_)
            NodeLine(where, fields);
        else
            ElementLine(where, fields);
    }

    // Node and element lines of plain fields are read from their text in one
    // pass; anything else, and anything to warn of or refuse, goes the way
    // of its fields.
    bool Direct(const Location& where, std::string_view text) override
    {
        return nodeLines_ ? DirectNode(where, text) : DirectElement(where, text);
    }

    // A field of one to nine digits and blanks around them that ends at a
    // comma or the line's end, as SplitDataFields and ToId would read it: p
    // is left at that comma or end.
    static bool PlainId(const char*& p, const char* end, int32_t& id)
    {
        while (p < end && IsSpace(*p))
            ++p;
        const char* first = p;
        const char* most = end - p > 9 ? p + 9 : end;
        uint32_t value = 0;
        for (uint32_t digit = 0; p < most && (digit = static_cast<unsigned char>(*p) - uint32_t{'0'}) <= 9; ++p)
            value = value * 10 + digit;
        if (p == first || value == 0)
            return false;
        while (p < end && IsSpace(*p))
            ++p;
        id = static_cast<int32_t>(value);
        return p == end || *p == ',';
    }

    // A node id and up to three coordinates, each a number or blank.
    bool DirectNode(const Location& where, std::string_view text)
    {
        const char* p = text.data();
        const char* const end = p + text.size();
        Node node;
        if (!PlainId(p, end, node.id))
            return false;
        for (size_t field = 1; p < end; ++field)
        {
            ++p;  // the comma
            // A comma that ends the line closes the last field.
            if (p == end)
                break;
            if (field == 4)
                return false;
            const std::string_view number = NextField(p, end);
            if (number.empty())
                continue;
            const std::optional<double> value = ReadNumber(number);
            if (!value || !std::isfinite(*value))
                return false;
            node.xyz[field - 1] = *value;
        }
        AddNode(where, node);
        return true;
    }

    // An element of its type's number of ids on one line.
    bool DirectElement(const Location& where, std::string_view text)
    {
        const ElementBlock& e = elementBlock_;
        if (e.leftOut || !e.fields.empty() || e.shape->kind == ElementKind::Network)
            return false;
        const size_t need = static_cast<size_t>(e.shape->nodes) + 1;
        if (need > directIds_.size())
            return false;
        int32_t* ids = directIds_.data();
        const char* p = text.data();
        const char* const end = p + text.size();
        for (size_t k = 0; k < need; ++k)
        {
            if (!PlainId(p, end, ids[k]) || (p == end && k + 1 < need))
                return false;
            if (p < end)
                ++p;
        }
        // A comma that ends the line closes the last field; more fields are
        // warned of by the other way.
        if (p != end)
            return false;
        auto& connectivity = deck_.connectivity;
        Element element = NewElement(ids[0]);
        element.firstNode = connectivity.size();
        for (size_t k = 1; k < need; ++k)
        {
            RoomForOne(connectivity);
            connectivity.push_back(ids[k]);
        }
        AddElement(where, element);
        return true;
    }

    void End() override
    {
        if (!nodeLines_)
            ElementsEnd();
    }

    // After the last block: the checks that need the whole deck.
    void Finished()
    {
        if (step_ >= 0)
            throw DeckError(deck_.steps[step_].where, "*STEP has no *END STEP");
        Finish();
    }

    std::vector<std::string> warnings;

    // One warning per kind, at the place where it first appears.
    void Warn(const Location& where, const std::string& message) override
    {
        if (warned_.insert(message).second)
            warnings.push_back(where.Text() + ": " + message);
    }

private:
    using Handler = void (Parser::*)(const Block&);

    // The keyword's name as the reader spells it, and what every block
    // meets before its lines: the handler, or nullptr for a keyword that
    // is not read.
    Handler Prepare(Block& b)
    {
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
            {"BEAM SECTION", &Parser::BeamSection},
            {"MEMBRANE SECTION", &Parser::MembraneSection},
            {"ORIENTATION", &Parser::OrientationBlock},
            {"BOUNDARY", &Parser::Boundary},
            {"CLOAD", &Parser::Cload},
            {"DLOAD", &Parser::Dload},
            {"EQUATION", &Parser::EquationBlock},
            {"AMPLITUDE", &Parser::AmplitudeBlock},
            {"SURFACE", &Parser::SurfaceBlock},
            {"CONTACT PAIR", &Parser::ContactPairBlock},
            {"STEP", &Parser::StepBlock},
            {"STATIC", &Parser::StaticBlock},
            {"HEAT TRANSFER", &Parser::HeatTransferBlock},
            {"END STEP", &Parser::EndStep},
            {"USER ELEMENT", &Parser::UserElementBlock},
            {"INITIAL CONDITIONS", &Parser::InitialConditions},
            {"TEMPERATURE", &Parser::TemperatureBlock},
        };
        static const std::set<std::string> kModelData = {"NODE", "ELEMENT", "MATERIAL", "INITIAL CONDITIONS",
                                                          "SOLID SECTION", "SHELL SECTION",
                                                          "BEAM SECTION", "MEMBRANE SECTION"};
        // Keywords are known by their letters alone, whatever blanks they
        // are written with, and named as the reader spells them.
        static const std::map<std::string, std::string> kSpelled = [] {
            std::map<std::string, std::string> spelled;
            for (const auto& [name, handler] : kHandlers)
                spelled[NoBlanks(name)] = name;
            for (const auto* names : {&kProcedureKeywords, &kNoPropertyKeywords, &kIgnoredKeywords})
                for (const std::string& name : *names)
                    spelled[NoBlanks(name)] = name;
            return spelled;
        }();
        if (auto spelled = kSpelled.find(NoBlanks(b.keyword)); spelled != kSpelled.end())
            b.keyword = spelled->second;
        const std::string& k = b.keyword;
        // A run that goes on from a restart file takes its model from that
        // file, as the solver does.
        if (k == "RESTART" && b.Find("READ"))
            throw DeckError(b.where, "*RESTART, READ: the model is read from a restart file (.rin) of an "
                                     "earlier run, which the deck does not hold");
        auto handler = kHandlers.find(k);
        if (handler == kHandlers.end())
        {
            // Material options that are not read keep the material open
            // for the ones that follow.
            // A perturbation step, as the manual's *STEP has it.
            if (step_ >= 0 && (k == "BUCKLE" || ((k == "FREQUENCY" || k == "GREEN") && deck_.steps[step_].perturbation)))
                deck_.steps[step_].perturbative = true;
            if (step_ >= 0 && (k == "COUPLED TEMPERATURE-DISPLACEMENT" || k == "UNCOUPLED TEMPERATURE-DISPLACEMENT"))
                deck_.steps[step_].solvesTemperature = true;
            if (step_ >= 0 && IsProcedure(k))
            {
                Warn(b.where, "*" + k + " steps are not carried: the step keeps its loads "
                              "and boundary conditions but no analysis procedure");
                TimePeriodOf(b);
            }
            else if (PropertyNotCarried(k))
                Warn(b.where, "*" + k + ": the property of its elements is not carried; its data "
                              "lines are skipped");
            else if (k == "TRANSFORM")
                // Its nodes' loads are still carried: say in which directions.
                Warn(b.where, "*TRANSFORM is not read: the degrees of freedom of its nodes in *BOUNDARY, "
                              "*CLOAD and *EQUATION are taken in the global directions, not in its local ones");
            else if (!Ignored(k))
                Warn(b.where, KeywordShown(k) + " is not read; its data lines are skipped");
            return nullptr;
        }
        if (k != "ELASTIC" && k != "DENSITY")
            material_ = -1;
        if (kModelData.count(k) && step_ >= 0)
            throw DeckError(b.where, "*" + k + " is model data and cannot appear in a step");
        WarnOptionsNotRead(b);
        return handler->second;
    }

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
    struct NodeSurface
    {
        std::string name;
        std::vector<int32_t> ids;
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
    // The line of each element: its number, and the file of each run of
    // elements read from one file.
    struct ElementLines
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
    } elementWhere_;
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
    };
    std::vector<Seen> nsetMembers_, elsetMembers_;
    std::vector<NamedRef> nodalTargets_;   // parallel to deck_.nodalLoads, set names
    std::optional<std::unordered_set<int32_t>> flowOnly_;  // FlowOnlyNodes, once made
    std::vector<NamedRef> pressureTargets_;
    // Amplitude names, parallel likewise; empty for none.
    std::vector<AmplitudeUse> nodalAmplitudes_, pressureAmplitudes_;
    // Amplitudes moved in time by a TIME DELAY: (amplitude, delay) to the copy.
    std::map<std::pair<int, double>, int> delayedAmplitudes_;
    std::map<std::string, int32_t> userElements_;  // node count by user element type
    static constexpr int32_t kMaxUserElementNodes = 255;
    std::array<int32_t, kMaxUserElementNodes + 1> directIds_{};  // of a line read directly
    std::set<int32_t> leftOutElements_;            // user elements without a topology
    std::set<int> elsetsOfLeftOutOnly_;            // element sets that held nothing else
    std::vector<Block> waitingUserElements_;       // of user types not yet defined
    std::set<std::string> userAmplitudes_;         // upper-case names of *AMPLITUDE, USER
    std::vector<NamedRef> sectionSets_;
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

    // Options of a keyword that the reader reads, or that change nothing
    // of what it reads; any other is named in a warning.
    void WarnOptionsNotRead(const Block& b)
    {
        static const std::map<std::string, std::set<std::string>> kRead = {
            {"NODE", {"NSET"}},
            {"ELEMENT", {"TYPE", "ELSET"}},
            {"NSET", {"NSET", "GENERATE", "INTERNAL", "UNSORTED"}},
            {"ELSET", {"ELSET", "GENERATE", "INTERNAL", "UNSORTED"}},
            {"MATERIAL", {"NAME"}},
            {"ELASTIC", {"TYPE"}},
            {"DENSITY", {}},
            {"SOLID SECTION", {"ELSET", "MATERIAL"}},
            {"SHELL SECTION", {"ELSET", "MATERIAL", "COMPOSITE", "OFFSET", "LAYUP"}},
            {"BEAM SECTION", {"ELSET", "MATERIAL", "SECTION"}},
            {"MEMBRANE SECTION", {"ELSET", "MATERIAL"}},
            {"ORIENTATION", {"NAME", "SYSTEM", "DEFINITION"}},
            {"BOUNDARY", {"AMPLITUDE", "TIMEDELAY", "OP", "MASSFLOW", "SECTOR", "LOADCASE"}},
            {"CLOAD", {"AMPLITUDE", "TIMEDELAY", "OP", "SECTOR", "LOADCASE"}},
            {"DLOAD", {"AMPLITUDE", "TIMEDELAY", "OP", "SECTOR", "LOADCASE"}},
            {"EQUATION", {"REMOVE"}},
            {"INITIAL CONDITIONS", {"TYPE"}},
            {"TEMPERATURE", {"OP", "AMPLITUDE", "TIMEDELAY", "USER", "SUBMODEL", "MASTER", "STEP", "DATASET", "FILE",
                             "BSTEP", "LINTEMP"}},
            {"AMPLITUDE", {"NAME", "DEFINITION", "TIME", "USER", "SHIFTX", "SHIFTY"}},
            {"SURFACE", {"NAME", "TYPE"}},
            {"CONTACT PAIR", {"INTERACTION"}},
            {"STEP", {"NAME", "NLGEOM", "INC", "PERTURBATION"}},
            {"STATIC", {}},
            {"HEAT TRANSFER", {}},
            {"END STEP", {}},
        };
        auto read = kRead.find(b.keyword);
        if (read == kRead.end())
            return;
        for (const Param& param : b.params)
            if (!read->second.count(param.name))
                Warn(b.where, "*" + b.keyword + ": option" +
                                  (IsPlainName(param.shown) ? " " + param.shown : "") + " is not read");
    }

    static bool IsProcedure(const std::string& k) { return kProcedureKeywords.count(k) > 0; }

    // The time period of a procedure that the import does not carry, where
    // it gives one: the amplitudes of its step run over it.
    void TimePeriodOf(const Block& b)
    {
        if (!kTimedProcedureKeywords.count(b.keyword) || (b.keyword == "MODAL DYNAMIC" && b.Find("STEADYSTATE")) ||
            b.cards.empty() || b.cards[0].fields.size() < 2 || b.cards[0].fields[1].empty())
            return;
        const Card& card = b.cards[0];
        deck_.steps[step_].timePeriod = ToReal(card.where, card.fields[1], "*" + b.keyword + " time period");
    }
    static bool PropertyNotCarried(const std::string& k) { return kNoPropertyKeywords.count(k) > 0; }
    static bool Ignored(const std::string& k) { return kIgnoredKeywords.count(k) > 0; }

    static void CheckName(const Location& where, const std::string& name, const std::string& what)
    {
        if (name.size() > kMaxNameLength)
            throw DeckError(where, what + Quoted(where, name.substr(0, 20) + "...") +
                                       " is longer than " + std::to_string(kMaxNameLength) +
                                       " characters");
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

    // All sets of the deck share one budget of members.
    void AddMember(bool nodes, int set, int32_t id, const Location& where)
    {
        auto& s = (nodes ? deck_.nsets : deck_.elsets)[set];
        auto& seen = (nodes ? nsetMembers_ : elsetMembers_)[set];
        const bool above = s.ids.empty() || id > s.ids.back();
        if (seen.rising ? !above && std::binary_search(s.ids.begin(), s.ids.end(), id) : seen.ids.count(id) > 0)
            return;
        if (++members_ > limits_.setMembers)
            throw DeckError(where, "the sets of the deck have more than " +
                                       std::to_string(limits_.setMembers) + " members");
        if (seen.rising && !above)
        {
            seen.rising = false;
            seen.ids.insert(s.ids.begin(), s.ids.end());
        }
        if (!seen.rising)
            seen.ids.insert(id);
        RoomForOne(s.ids);
        s.ids.push_back(id);
    }

    // A whole block of nodes or elements, as the lines come.
    void Nodes(const Block& b)
    {
        NodesBegin(b);
        for (const Card& card : b.cards)
            NodeLine(card.where, std::vector<std::string_view>(card.fields.begin(), card.fields.end()));
    }

    void Elements(const Block& b)
    {
        if (WaitsForItsUserType(b))
        {
            waitingUserElements_.push_back(b);
            return;
        }
        ElementsBegin(b);
        for (const Card& card : b.cards)
            ElementLine(card.where, std::vector<std::string_view>(card.fields.begin(), card.fields.end()));
        ElementsEnd();
    }

    // The solver reads every *USER ELEMENT before any *ELEMENT: the
    // elements of a user type wait, whole, for its definition.
    bool WaitsForItsUserType(const Block& b) const
    {
        const Param* given = b.Find("TYPE");
        if (!given || !given->hasValue || given->value.empty())
            return false;
        const std::string type = Upper(NoBlanks(given->value));
        return !ShapeOfElementType(type) && type.rfind('U', 0) == 0 && !userElements_.count(type);
    }

    void NodesBegin(const Block& b)
    {
        nodeSet_ = -1;
        if (b.Find("NSET"))
            nodeSet_ = SetIndex(true, b.Required("NSET"), b.where, true);
    }

    void NodeLine(const Location& where, const std::vector<std::string_view>& fields)
    {
        if (fields.empty())
            throw DeckError(where, "*NODE line needs a node id and up to three coordinates");
        // Fields after the id are x, y and z in order; what follows z is
        // not a coordinate.
        if (fields.size() > 4)
            Warn(where, "*NODE: fields after the third coordinate are not read");
        Node node;
        node.id = ToId(where, fields[0], "node id");
        for (size_t i = 1; i < fields.size() && i < 4; ++i)
            node.xyz[i - 1] = fields[i].empty() ? 0.0 : ToReal(where, fields[i], "coordinate");
        AddNode(where, node);
    }

    void AddNode(const Location& where, const Node& node)
    {
        if (!deck_.nodeById.Insert(node.id, static_cast<int>(deck_.nodes.size())))
            throw DeckError(where, "node " + std::to_string(node.id) + " is defined twice");
        RoomForOne(deck_.nodes);
        deck_.nodes.push_back(node);
        if (nodeSet_ >= 0)
            AddMember(true, nodeSet_, node.id, where);
    }

    void ElementsBegin(const Block& b)
    {
        ElementBlock& e = elementBlock_;
        e.type = b.RequiredWord("TYPE");
        e.where = b.where;
        e.shape = ShapeOfElementType(e.type);
        auto user = userElements_.find(e.type);
        e.leftOut = !e.shape && user != userElements_.end() && !ShapeOfUserElement(user->second);
        if (e.leftOut)
        {
            e.shape = ElementShape{0, user->second, 0, false, ElementKind::NoProperty};
            Warn(b.where, "*ELEMENT" + (IsPlainName(e.type) ? ", TYPE=" + e.type : "") + ": user elements of " +
                              std::to_string(user->second) + " nodes have no element topology in the import; they "
                              "are left out and their nodes kept");
        }
        else if (!e.shape && user != userElements_.end())
        {
            e.shape = ShapeOfUserElement(user->second);
            Warn(b.where, "*ELEMENT" + (IsPlainName(e.type) ? ", TYPE=" + e.type : "") +
                              ": user elements get the topology of their node count; their "
                              "property is not carried");
        }
        if (!e.shape)
            throw DeckError(b.where, "element type" + Named(b.where, e.type) + " is not supported");
        e.set = -1;
        if (b.Find("ELSET"))
            e.set = SetIndex(false, b.Required("ELSET"), b.where, true);
        e.fields.clear();
        auto& types = deck_.elementTypes;
        e.typeIndex = static_cast<int32_t>(std::find(types.begin(), types.end(), e.type) - types.begin());
        if (e.typeIndex == static_cast<int32_t>(types.size()))
            types.push_back(e.type);
    }

    // Long elements may go on over further lines without a comma: the
    // fields of an element gather from its first line until it has its
    // nodes.
    void ElementLine(const Location& where, const std::vector<std::string_view>& fields)
    {
        ElementBlock& e = elementBlock_;
        const size_t need = static_cast<size_t>(e.shape->nodes) + 1;
        // An element on one line is read from the line itself.
        if (e.fields.empty() && fields.size() >= need)
        {
            MakeElement(where, fields);
            return;
        }
        if (e.fields.empty())
            e.first = where;
        e.fields.insert(e.fields.end(), fields.begin(), fields.end());
        if (e.fields.size() >= need)
        {
            MakeElement(e.first, std::vector<std::string_view>(e.fields.begin(), e.fields.end()));
            e.fields.clear();
        }
    }

    void ElementsEnd()
    {
        const ElementBlock& e = elementBlock_;
        if (!e.fields.empty())
            throw DeckError(e.first, "element of type" + Named(e.where, e.type) + " needs " +
                                         std::to_string(e.shape->nodes) + " nodes, got " +
                                         std::to_string(e.fields.size() - 1));
    }

    // The element of the fields of its lines, which has at least its nodes.
    void MakeElement(const Location& where, const std::vector<std::string_view>& given)
    {
        const ElementBlock& b = elementBlock_;
        if (b.leftOut)
        {
            const int32_t id = ToId(where, given[0], "element id");
            leftOutElements_.insert(id);
            if (b.set >= 0)
                AddMember(false, b.set, id, where);
            return;
        }
        const std::string& type = b.type;
        const ElementShape* shape = &*b.shape;
        size_t need = static_cast<size_t>(shape->nodes) + 1;
        if (given.size() > need)
            Warn(where, "*ELEMENT" + (IsPlainName(type) ? ", TYPE=" + type : "") + ": node numbers after the " +
                            std::to_string(shape->nodes) + " of the type are not read");
        const std::span<const std::string_view> fields(given.data(), need);
        Element element = NewElement(ToId(where, fields[0], "element id"));
        // The ids go straight to the deck's array; a refused element throws,
        // which ends the read, so nothing is taken back.
        auto& ids = deck_.connectivity;
        element.firstNode = ids.size();
        for (size_t i = 1; i < fields.size(); ++i)
        {
            // Node 0 at an end of a network element is its open inlet or
            // outlet: the element is made of its present nodes.
            const bool end = i == 1 || i + 1 == fields.size();
            if (shape->kind == ElementKind::Network && end && IsInteger(fields[i]) &&
                ToInt(where, fields[i], "node id") == 0)
                continue;
            RoomForOne(ids);
            ids.push_back(ToId(where, fields[i], "node id"));
        }
        if (static_cast<int32_t>(ids.size() - element.firstNode) < shape->nodes)
        {
            Warn(where, "*ELEMENT: network elements with an open end (node 0) are made "
                        "of their other nodes, a bar");
            const bool point = ids.size() - element.firstNode == 1;
            element.shape = point ? 1u : 2u;
            element.dimension = point ? 0 : 1;
        }
        AddElement(where, element);
    }

    // An element of the block being read, before its nodes.
    Element NewElement(int32_t id) const
    {
        const ElementBlock& b = elementBlock_;
        Element element;
        element.id = id;
        element.typeIndex = b.typeIndex;
        element.shape = b.shape->shape;
        element.dimension = b.shape->dimension;
        element.shell = b.shape->shell;
        element.kind = b.shape->kind;
        return element;
    }

    // The element whose node ids end the deck's array from its first node on.
    void AddElement(const Location& where, Element& element)
    {
        const ElementBlock& b = elementBlock_;
        const auto& ids = deck_.connectivity;
        element.nodeCount = static_cast<int32_t>(ids.size() - element.firstNode);
        const int32_t* nodes = ids.data() + element.firstNode;
        bool repeats = false;
        for (int32_t i = 1; i < element.nodeCount; ++i)
            for (int32_t j = 0; j < i; ++j)
                repeats |= nodes[j] == nodes[i];
        if (repeats)
            Warn(where, "*ELEMENT: an element that names a node more than once is taken as it is");
        if (!deck_.elementById.Insert(element.id, static_cast<int>(deck_.elements.size())))
            throw DeckError(where, "element " + std::to_string(element.id) + " is defined twice");
        RoomForOne(deck_.elements);
        deck_.elements.push_back(element);
        elementWhere_.Add(where);
        if (b.set >= 0)
            AddMember(false, b.set, element.id, where);
    }

    void NodeSetBlock(const Block& b) { SetBlock(b, true); }
    void ElementSetBlock(const Block& b) { SetBlock(b, false); }
    void SolidSection(const Block& b) { SectionBlock(b, SectionKind::Solid); }
    void ShellSection(const Block& b) { SectionBlock(b, SectionKind::Shell); }
    void BeamSection(const Block& b) { SectionBlock(b, SectionKind::Beam); }
    // A membrane is a shell in what the import carries: a thickness and a material.
    void MembraneSection(const Block& b) { SectionBlock(b, SectionKind::Shell); }

    void SetBlock(const Block& b, bool nodes)
    {
        const std::string param = nodes ? "NSET" : "ELSET";
        int set = SetIndex(nodes, b.Required(param), b.where, true);
        bool generate = b.Find("GENERATE") != nullptr;
        auto& refs = nodes ? nsetNodeRefs_[set] : elementRefs_;
        for (const Card& line : b.cards)
        {
            if (generate)
            {
                const Card card{line.where, ReadFields(b, line, 3)};
                if (card.fields.size() < 2)
                    throw DeckError(card.where, "GENERATE needs first, last and an optional increment");
                // Bounds of a range, not ids: the range may pass the largest id.
                int32_t first = ToPositive(card.where, card.fields[0], "first id");
                int32_t last = ToPositive(card.where, card.fields[1], "last id");
                int32_t step = 1;
                if (card.fields.size() == 3 && !card.fields[2].empty())
                    step = ToInt(card.where, card.fields[2], "increment");
                if (step <= 0)
                    throw DeckError(card.where, "GENERATE increment must be positive");
                if (last < first)
                    throw DeckError(card.where, "GENERATE last id is below the first");
                // The ids of the range that the deck has defined so far, so
                // that numbering with gaps is no error and a wide range
                // costs no more than the model it walks.
                const auto& byId = nodes ? deck_.nodeById : deck_.elementById;
                byId.ForEachIn(first, last, [&](int32_t id) {
                    if ((static_cast<int64_t>(id) - first) % step == 0)
                        AddMember(nodes, set, id, card.where);
                });
                continue;
            }
            for (const std::string& field : line.fields)
            {
                if (field.empty())
                    continue;
                if (IsInteger(field))
                {
                    int32_t id = ToId(line.where, field, nodes ? "node id" : "element id");
                    AddMember(nodes, set, id, line.where);
                    refs.push_back({id, line.where});
                    continue;
                }
                int other = SetIndex(nodes, field, line.where, false);
                if (other < 0)
                    throw DeckError(line.where, std::string(nodes ? "node set" : "element set") +
                                                    Named(line.where, field) + " is not defined");
                std::vector<int32_t> ids = (nodes ? deck_.nsets : deck_.elsets)[other].ids;
                for (int32_t id : ids)
                    AddMember(nodes, set, id, line.where);
            }
        }
    }

    void MaterialBlock(const Block& b)
    {
        std::string name = b.Required("NAME");
        CheckName(b.where, name, "material name");
        if (deck_.materialByName.count(Upper(name)))
            throw DeckError(b.where, "material" + Named(b.where, name) + " is defined twice");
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

    // The rows of a material option: each row holds `count` values and an
    // optional temperature, written eight numbers a line, so that a row
    // spans the same number of lines every time.
    std::vector<Card> OptionRows(const Block& b, size_t count)
    {
        if (b.cards.empty())
            throw DeckError(b.where, "*" + b.keyword + " needs a data line");
        size_t linesPerRow = (count + 1 + 7) / 8;
        std::vector<Card> rows;
        for (size_t c = 0; c < b.cards.size(); c += linesPerRow)
        {
            Card row{b.cards[c].where, {}};
            for (size_t l = c; l < c + linesPerRow && l < b.cards.size(); ++l)
                row.fields.insert(row.fields.end(), b.cards[l].fields.begin(), b.cards[l].fields.end());
            while (row.fields.size() > count + 1 && row.fields.back().empty())
                row.fields.pop_back();
            if (row.fields.size() > count + 1)
            {
                Warn(row.where, "*" + b.keyword + " reads " + std::to_string(count) +
                                    " values and a temperature a row; the fields after them are not read");
                row.fields.resize(count + 1);
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // The material's words from rows of an option: one word per column, a
    // constant when the column does not change over the rows (a single row
    // is constant whatever its temperature), else a table over temperature.
    void AddWords(const Block& b, Material& material, const std::vector<Card>& rows,
                  const std::vector<std::pair<int32_t, const char*>>& columns)
    {
        const size_t count = columns.size();
        std::vector<double> temperatures;
        if (rows.size() > 1)
            for (const Card& row : rows)
            {
                if (row.fields.size() <= count || row.fields[count].empty())
                    throw DeckError(row.where, "*" + b.keyword +
                                                   " with more than one row needs a temperature in each");
                double t = ToReal(row.where, row.fields[count], "temperature");
                if (!temperatures.empty() && t <= temperatures.back())
                    throw DeckError(row.where, "*" + b.keyword + " temperatures must rise");
                temperatures.push_back(t);
            }
        for (size_t c = 0; c < count; ++c)
        {
            MaterialWord word;
            word.id = columns[c].first;
            word.name = columns[c].second;
            for (const Card& row : rows)
            {
                word.values.push_back(c < row.fields.size() && !row.fields[c].empty()
                                          ? ToReal(row.where, row.fields[c], word.name)
                                          : 0.0);
                WarnImplausible(row.where, b, material, word.id, word.values.back());
            }
            bool constant = true;
            for (double value : word.values)
                constant = constant && value == word.values[0];
            if (constant)
                word.values.resize(1);
            else
                word.temperatures = temperatures;
            std::erase_if(material.words, [&](const MaterialWord& w) { return w.id == word.id; });
            material.words.push_back(std::move(word));
        }
    }

    // Values that no material has are taken as the deck gives them, and
    // named once per kind: a negative modulus or density, an isotropic
    // Poisson ratio outside (-1, 0.5).
    void WarnImplausible(const Location& where, const Block& b, const Material& material, int32_t word,
                         double value)
    {
        const bool modulus = (word >= kWordYoungsModulus && word < kWordPoissonRatio) ||
                             (word >= kWordShearModulus && word < kWordShearModulus + 3);
        if (modulus && value < 0)
            Warn(where, "*" + b.keyword + ": a negative modulus is taken as it is");
        else if (word == kWordDensity && value < 0)
            Warn(where, "*" + b.keyword + ": a negative density is taken as it is");
        else if (word == kWordPoissonRatio && material.category == kIsotropic && !(value > -1 && value < 0.5))
            Warn(where, "*" + b.keyword + ": a Poisson ratio outside (-1, 0.5) is taken as it is");
    }

    void Elastic(const Block& b)
    {
        using Columns = std::vector<std::pair<int32_t, const char*>>;
        static const Columns kIsotropicColumns = {{kWordYoungsModulus, "Elastic Modulus"},
                                                  {kWordPoissonRatio, "Poisson Ratio"}};
        // E1 E2 E3 nu12 nu13 nu23 G12 G13 G23; the database keeps nu13 apart
        // from nu31 and orders the shear terms 12, 23, 31.
        static const Columns kEngineeringColumns = {
            {2, "E1"}, {3, "E2"}, {4, "E3"}, {5, "nu12"}, {kWordPoissonRatio13, "nu13"},
            {6, "nu23"}, {8, "G12"}, {10, "G13"}, {9, "G23"}};
        // E1 E2 nu12 G12 G13 G23 of a ply in plane stress.
        static const Columns kLaminaColumns = {{2, "E1"}, {3, "E2"}, {5, "nu12"},
                                               {8, "G12"}, {10, "G13"}, {9, "G23"}};
        Material& material = CurrentMaterial(b);
        std::string type = b.OptionalWord("TYPE", "ISOTROPIC");
        const Columns* columns = nullptr;
        Columns stiffness;
        if (type == "ISOTROPIC" || type == "ISO")
        {
            columns = &kIsotropicColumns;
            material.category = kIsotropic;
        }
        else if (type == "LAMINA")
        {
            columns = &kLaminaColumns;
            material.category = kLamina;
        }
        else if (type == "ENGINEERINGCONSTANTS")
        {
            columns = &kEngineeringColumns;
            material.category = kOrthotropic;
        }
        else if (type == "ORTHOTROPIC" || type == "ORTHO")
        {
            static const char* const kTerms[] = {"D1111", "D1122", "D2222", "D1133", "D2233",
                                                 "D3333", "D1212", "D1313", "D2323"};
            for (const char* term : kTerms)
                stiffness.push_back({StiffnessWord(term), term});
            columns = &stiffness;
            material.category = kOrthotropic;
        }
        else if (type == "ANISOTROPIC" || type == "ANISO")
        {
            static const char* const kTerms[] = {
                "D1111", "D1122", "D2222", "D1133", "D2233", "D3333", "D1112",
                "D2212", "D3312", "D1212", "D1113", "D2213", "D3313", "D1213",
                "D1313", "D1123", "D2223", "D3323", "D1223", "D1323", "D2323"};
            for (const char* term : kTerms)
                stiffness.push_back({StiffnessWord(term), term});
            columns = &stiffness;
            material.category = kAnisotropic;
        }
        else
            throw DeckError(b.where, "*ELASTIC, TYPE=" + Shown(b.where, type) + " is not supported");
        // A new *ELASTIC replaces the elastic words of an earlier one.
        std::erase_if(material.words, [](const MaterialWord& w) { return w.id != kWordDensity; });
        AddWords(b, material, OptionRows(b, columns->size()), *columns);
        material.hasElastic = true;
    }

    // The stiffness term Dijkl as its word: the database packs the 6 x 6
    // matrix over the strains 11, 22, 33, 12, 23, 31 (normal block, shear
    // block, then the coupling rows).
    static int32_t StiffnessWord(const char* term)
    {
        auto voigt = [](char i, char j) {
            int a = i - '0', b = j - '0';
            if (a == b)
                return a;
            int low = std::min(a, b), high = std::max(a, b);
            return low == 1 && high == 2 ? 4 : (low == 2 && high == 3 ? 5 : 6);
        };
        int p = voigt(term[1], term[2]), q = voigt(term[3], term[4]);
        int row = std::min(p, q), column = std::max(p, q);
        int index = 0;
        if (column <= 3)
            index = (row == 1 ? 0 : (row == 2 ? 3 : 5)) + (column - row) + 1;
        else if (row >= 4)
            index = 6 + (row == 4 ? 0 : (row == 5 ? 3 : 5)) + (column - row) + 1;
        else
            index = 12 + (row - 1) * 3 + (column - 4) + 1;
        return kWordStiffness + index - 1;
    }

    void Density(const Block& b)
    {
        Material& material = CurrentMaterial(b);
        AddWords(b, material, OptionRows(b, 1), {{kWordDensity, "Density"}});
    }

    int MaterialNamed(const Location& where, const std::string& name)
    {
        auto it = deck_.materialByName.find(Upper(name));
        if (it == deck_.materialByName.end())
            throw DeckError(where, "material" + Named(where, name) + " is not defined");
        return it->second;
    }

    // A layered shell: one ply a line (thickness, integration points,
    // material, angle in degrees; a ply name after them is not read).
    void CompositeSection(const Block& b)
    {
        Section section;
        section.kind = SectionKind::Shell;
        section.composite = true;
        section.keyword = b.keyword;
        section.where = b.where;
        section.elset = b.Required("ELSET");
        section.layup = b.Optional("LAYUP", section.elset);
        if (b.Find("MATERIAL"))
            Warn(b.where, "*SHELL SECTION, COMPOSITE: MATERIAL= is not read; each ply names its own");
        std::string offset = b.OptionalWord("OFFSET", "0");
        section.offset = offset == "SPOS" ? 0.5 : offset == "SNEG" ? -0.5 : ToReal(b.where, offset, "offset");
        for (const Card& card : b.cards)
        {
            if (card.fields.size() < 3 || card.fields[0].empty() || card.fields[2].empty())
                throw DeckError(card.where, "*SHELL SECTION, COMPOSITE: a ply needs a thickness and a material");
            Ply ply;
            ply.thickness = ToReal(card.where, card.fields[0], "ply thickness");
            if (!(ply.thickness > 0))
                throw DeckError(card.where, "*SHELL SECTION, COMPOSITE: a ply's thickness must be greater than 0");
            plyMaterials_.push_back({deck_.sections.size(), section.plies.size(), {card.fields[2], card.where}});
            // The fourth field is an angle in degrees or names an *ORIENTATION.
            if (card.fields.size() > 3 && !card.fields[3].empty())
            {
                if (IsNumber(card.fields[3]))
                    ply.angle = ToReal(card.where, card.fields[3], "ply angle");
                else
                    plyOrientations_.push_back(
                        {deck_.sections.size(), section.plies.size(), {card.fields[3], card.where}});
            }
            section.plies.push_back(ply);
        }
        if (section.plies.empty())
            throw DeckError(b.where, "*SHELL SECTION, COMPOSITE needs a ply line");
        for (const Section& other : deck_.sections)
            if (other.composite && Upper(other.layup) == Upper(section.layup))
                throw DeckError(b.where, "composite section" + Named(b.where, section.layup) + " is defined twice");
        sectionSets_.push_back({section.elset, b.where});
        sectionMaterials_.push_back({"", b.where});
        deck_.sections.push_back(section);
    }

    void SectionBlock(const Block& b, SectionKind kind)
    {
        if (b.keyword == "SHELL SECTION" && b.Find("COMPOSITE"))
        {
            CompositeSection(b);
            return;
        }
        Section section;
        section.kind = kind;
        section.keyword = b.keyword;
        section.where = b.where;
        section.elset = b.Required("ELSET");
        sectionMaterials_.push_back({b.Required("MATERIAL"), b.where});
        if (kind == SectionKind::Beam)
            Warn(b.where, "*BEAM SECTION: the section's shape, dimensions and orientation are not "
                          "carried; its elements get a line property and the material");
        else if (!b.cards.empty())
        {
            const Card& card = b.cards[0];
            if (!card.fields.empty() && !card.fields[0].empty())
            {
                section.thickness = ToReal(card.where, card.fields[0], "thickness");
                section.hasThickness = true;
                if (kind == SectionKind::Shell && !(section.thickness > 0))
                    Warn(card.where, "*" + b.keyword + ": a thickness of 0 or less is taken as it is");
            }
        }
        if (kind == SectionKind::Shell && !section.hasThickness)
            throw DeckError(b.where, "*" + b.keyword + " needs a thickness line");
        sectionSets_.push_back({section.elset, b.where});
        deck_.sections.push_back(section);
    }

    // An amplitude is named before it may be defined: resolved when the
    // whole deck is read.
    AmplitudeUse AmplitudeRef(const Block& b)
    {
        const Param* delay = b.Find("TIMEDELAY");
        if (!b.Find("AMPLITUDE"))
        {
            if (delay)
                throw DeckError(b.where, KeywordShown(b.keyword) + ": TIME DELAY needs AMPLITUDE=");
            return {"", b.where};
        }
        return {b.Required("AMPLITUDE"), b.where, delay ? ToReal(b.where, b.Required("TIMEDELAY"), "time delay") : 0.0};
    }

    // A step's load case holds the modelled sector's real loads only: a card
    // of another SECTOR, or the imaginary part of a harmonic load (LOAD
    // CASE=2), has no place in it and would land on the modelled nodes.
    bool OtherSectorOrLoadCase(const Block& b)
    {
        const std::string sector = b.OptionalWord("SECTOR", "1");
        const std::string loadCase = b.OptionalWord("LOADCASE", "1");
        const bool otherSector = ToInt(b.where, sector, "sector") != 1;
        if (!otherSector && ToInt(b.where, loadCase, "load case") == 1)
            return false;
        if (otherSector)
            Warn(b.where, "*" + b.keyword + ", SECTOR=" + Shown(b.where, sector) +
                              ": loads on sectors other than the modelled sector 1 are not carried; "
                              "the card's lines are left out");
        else
            Warn(b.where, "*" + b.keyword + ", LOAD CASE=" + Shown(b.where, loadCase) +
                              ": the imaginary part of a harmonic load is not carried; "
                              "the card's lines are left out");
        return true;
    }

    // Whether the card drops what earlier steps defined of its kind: OP=NEW
    // on the first card of the keyword in a step.
    bool DropsEarlier(const Block& b)
    {
        const std::string op = b.OptionalWord("OP", "MOD");
        if (op != "NEW" && op != "MOD")
            throw DeckError(b.where, "*" + b.keyword + ", OP=" + Shown(b.where, op) + " is not NEW or MOD");
        return step_ >= 0 && stepCards_.insert(b.keyword).second && op == "NEW";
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
        nodalAmplitudes_.push_back(AmplitudeRef(b));
        if (IsInteger(target))
        {
            // Checked with the whole deck (DropLoadsOnMissingNodes).
            load.target.node = ToId(card.where, target, "node id");
            nodalTargets_.push_back({"", card.where});
        }
        else
            nodalTargets_.push_back({target, card.where});
        byTarget[key] = deck_.nodalLoads.size();
        deck_.nodalLoads.push_back(load);
        return deck_.nodalLoads.back();
    }

    // Initial temperatures (target, temperature), velocities and
    // displacements (target, degree of freedom, value) of the model: the
    // import's initial conditions. A later line on a target replaces.
    void InitialConditions(const Block& b)
    {
        const std::string type = b.RequiredWord("TYPE");
        const bool temperature = type == "TEMPERATURE";
        if (!temperature && type != "VELOCITY" && type != "DISPLACEMENT")
        {
            Warn(b.where, "*INITIAL CONDITIONS, TYPE=" + type + " is not carried; its lines are left out");
            return;
        }
        const NodalKind kind = temperature ? NodalKind::InitialTemperature
                               : type == "VELOCITY" ? NodalKind::InitialVelocity
                                                    : NodalKind::InitialDisplacement;
        std::map<std::string, size_t> byTarget;
        for (const Card& line : b.cards)
        {
            // A shell's or beam's temperature gradients are not carried.
            const size_t count = temperature ? 2 : 3;
            const Card card{line.where, ReadFields(b, line, count)};
            if (card.fields.size() < count - 1 || (!temperature && card.fields[1].empty()))
                throw DeckError(card.where, temperature ? "*INITIAL CONDITIONS line needs a target"
                                                        : "*INITIAL CONDITIONS line needs a target and a degree "
                                                          "of freedom");
            NodalLoad& load = NodalFor(b, card, kind, byTarget);
            const int slot = temperature ? 0 : Dof(card, card.fields[1], "degree of freedom") - 1;
            load.given[slot] = true;
            // A value left out is 0, as the solver reads a blank.
            load.values[slot] = card.fields.size() == count && !card.fields.back().empty()
                                    ? ToReal(card.where, card.fields.back(), temperature ? "temperature" : "value")
                                    : 0.0;
        }
    }

    // The temperatures of a mechanical step (target, temperature; a value
    // left out is 0, as the solver reads a blank): the import's fixed
    // temperatures. A later line on a node replaces, in a step or after it.
    void TemperatureBlock(const Block& b)
    {
        if (step_ < 0)
            throw DeckError(b.where, "*TEMPERATURE can only appear in a step");
        if (DropsEarlier(b))
            deck_.steps[step_].newTemperatures = true;
        // Temperatures that come from elsewhere than the card's lines.
        for (const char* from : {"FILE", "SUBMODEL", "USER", "LINTEMP"})
            if (b.Find(from))
            {
                Warn(b.where, std::string("*TEMPERATURE, ") + from + " is not carried; its lines are left out");
                return;
            }
        std::map<std::string, size_t> byTarget;
        for (const Card& line : b.cards)
        {
            // A shell's or beam's temperature gradients are not carried.
            const Card card{line.where, ReadFields(b, line, 2)};
            NodalLoad& load = NodalFor(b, card, NodalKind::StepTemperature, byTarget);
            load.given[0] = true;
            load.values[0] = card.fields.size() == 2 && !card.fields[1].empty()
                                 ? ToReal(card.where, card.fields[1], "temperature")
                                 : 0.0;
        }
    }

    // Degrees of freedom beyond the six of displacement that the solver
    // uses: 8 the pressure of fluid and network analyses, 11 the temperature.
    static constexpr int32_t kPressureDof = 8;
    static constexpr int32_t kTemperatureDof = 11;

    static int Dof(const Card& card, const std::string& text, const std::string& what)
    {
        int32_t dof = ToInt(card.where, text, what);
        if (dof < 1 || dof > 6)
            throw DeckError(card.where, what + " " + std::to_string(dof) + " is not 1 to 6");
        return dof;
    }

    // A degree of freedom of the solver: 1 to 6, 8 or 11.
    static int SolverDof(const Card& card, const std::string& text, const std::string& what)
    {
        int32_t dof = ToInt(card.where, text, what);
        if (dof == kPressureDof || dof == kTemperatureDof)
            return dof;
        return Dof(card, text, what);
    }

    // The fields of a data line that its keyword reads; the solver ignores
    // any after them, and so does the reader, with a warning.
    std::vector<std::string> ReadFields(const Block& b, const Card& card, size_t count)
    {
        std::vector<std::string> fields = card.fields;
        while (fields.size() > count && fields.back().empty())
            fields.pop_back();
        if (fields.size() > count)
        {
            Warn(card.where, "*" + b.keyword + ": fields after the first " + std::to_string(count) +
                                 " of a line are not read");
            fields.resize(count);
        }
        return fields;
    }

    void Boundary(const Block& b)
    {
        if (OtherSectorOrLoadCase(b))
            return;
        if (DropsEarlier(b))
            deck_.steps[step_].newBoundaries = true;
        if (b.Find("MASSFLOW"))
        {
            Warn(b.where, "*BOUNDARY, MASS FLOW: mass flows of a network are not carried; "
                          "the card's lines are left out");
            return;
        }
        std::map<std::string, size_t> byTarget, byTemperatureTarget;
        for (const Card& line : b.cards)
        {
            const Card card{line.where, ReadFields(b, line, 4)};
            if (card.fields.size() < 2)
                throw DeckError(card.where, "*BOUNDARY line needs a target and degrees of freedom");
            const std::string& second = card.fields[1];
            // Degree of freedom 11 is the temperature: a boundary condition
            // of its own. Thermal and network analyses also call it 0.
            auto temperatureDof = [&](const std::string& text, const char* what) {
                int32_t dof = ToInt(card.where, text, what);
                return dof == kTemperatureDof || dof == 0;
            };
            if (IsInteger(second) && temperatureDof(second, "first degree of freedom"))
            {
                if (card.fields.size() >= 3 && !card.fields[2].empty() &&
                    !temperatureDof(card.fields[2], "last degree of freedom"))
                    throw DeckError(card.where, "degree of freedom 11 (temperature) takes no range");
                NodalLoad& load = NodalFor(b, card, NodalKind::Temperature, byTemperatureTarget);
                load.given[0] = true;
                load.values[0] = card.fields.size() == 4 && !card.fields[3].empty()
                                     ? ToReal(card.where, card.fields[3], "temperature")
                                     : 0.0;
                continue;
            }
            if (IsInteger(second) && ToInt(card.where, second, "first degree of freedom") == kPressureDof)
            {
                if (card.fields.size() >= 3 && !card.fields[2].empty() &&
                    ToInt(card.where, card.fields[2], "last degree of freedom") != kPressureDof)
                    throw DeckError(card.where, "degree of freedom 8 (pressure) takes no range");
                Warn(card.where, "*BOUNDARY on degree of freedom 8 (pressure) is not carried; "
                                 "its lines are left out");
                continue;
            }
            if (!IsInteger(second))
            {
                static const std::map<std::string, std::vector<int>> kTypes = {
                    {"ENCASTRE", {1, 2, 3, 4, 5, 6}}, {"PINNED", {1, 2, 3}},
                    {"XSYMM", {1, 5, 6}}, {"YSYMM", {2, 4, 6}}, {"ZSYMM", {3, 4, 5}},
                    {"XASYMM", {2, 3, 4}}, {"YASYMM", {1, 3, 5}}, {"ZASYMM", {1, 2, 6}}};
                auto it = kTypes.find(Upper(second));
                if (it == kTypes.end() || card.fields.size() != 2)
                    throw DeckError(card.where, "*BOUNDARY type" + Quoted(card.where, second) + " is not supported");
                NodalLoad& load = NodalFor(b, card, NodalKind::Displacement, byTarget);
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
            NodalLoad& load = NodalFor(b, card, NodalKind::Displacement, byTarget);
            for (int dof = first; dof <= last; ++dof)
            {
                load.given[dof - 1] = true;
                load.values[dof - 1] = value;
            }
        }
    }

    void Cload(const Block& b)
    {
        if (OtherSectorOrLoadCase(b))
            return;
        if (DropsEarlier(b))
            deck_.steps[step_].newForces = true;
        std::map<std::string, size_t> byTarget;
        for (const Card& line : b.cards)
        {
            const Card card{line.where, ReadFields(b, line, 3)};
            if (card.fields.size() != 3)
                throw DeckError(card.where, "*CLOAD line needs a target, a degree of freedom and a magnitude");
            int dof = SolverDof(card, card.fields[1], "degree of freedom");
            double magnitude = ToReal(card.where, card.fields[2], "magnitude");
            if (dof > 6)
            {
                Warn(card.where, "*CLOAD on degree of freedom " + std::to_string(dof) +
                                     " is not carried; its lines are left out");
                continue;
            }
            // Lines of one card on the same node and direction add up.
            NodalLoad& load = NodalFor(b, card, NodalKind::Force, byTarget);
            load.values[dof - 1] = load.given[dof - 1] ? load.values[dof - 1] + magnitude : magnitude;
            load.given[dof - 1] = true;
        }
    }

    // Body loads that the import has no load for, by label.
    static const char* BodyLoadKind(const std::string& label)
    {
        static const std::map<std::string, const char*> kKinds = {
            {"CENTRIFMEM", "centrifugal"},
            {"CORIO", "Coriolis"}, {"ROTA", "rotary acceleration"}, {"BX", "body force"},
            {"BY", "body force"}, {"BZ", "body force"}, {"NEWTON", "Newtonian gravity"}};
        auto it = kKinds.find(label);
        return it == kKinds.end() ? nullptr : it->second;
    }

    // P, and P1 to P6 of the element's faces: the pressures the import takes.
    static bool IsPressureLabel(const std::string& label)
    {
        return label == "P" || (label.size() == 2 && label[0] == 'P' && label[1] >= '1' && label[1] <= '6');
    }

    void Dload(const Block& b)
    {
        if (OtherSectorOrLoadCase(b))
            return;
        if (DropsEarlier(b))
            deck_.steps[step_].newPressures = true;
        for (const Card& line : b.cards)
        {
            if (line.fields.size() >= 2 && (Upper(line.fields[1]) == "GRAV" || Upper(line.fields[1]) == "CENTRIF"))
            {
                BodyLoad(b, line, Upper(line.fields[1]));
                continue;
            }
            if (line.fields.size() >= 2)
                if (const char* kind = BodyLoadKind(Upper(line.fields[1])))
                {
                    Warn(b.where, std::string("*DLOAD ") + kind + " loads (" + Upper(line.fields[1]) +
                                      ") are not read; their lines are skipped");
                    continue;
                }
            // A label without a load in the import is left out whatever
            // its fields, as some of the solver's take no magnitude.
            if (line.fields.size() == 2 && !line.fields[0].empty() && !IsPressureLabel(Upper(line.fields[1])))
            {
                Warn(line.where, "*DLOAD label" + Named(line.where, Upper(line.fields[1])) +
                                     " is not carried; its lines are left out");
                continue;
            }
            const Card card{line.where, ReadFields(b, line, 3)};
            if (card.fields.size() != 3 || card.fields[0].empty())
                throw DeckError(card.where, "*DLOAD line needs a target, a load label and a magnitude");
            Pressure pressure;
            pressure.where = card.where;
            pressure.step = step_;
            std::string label = Upper(card.fields[1]);
            pressure.label = label;
            if (label == "P")
                pressure.face = 0;
            else if (label.size() == 2 && label[0] == 'P' && label[1] >= '1' && label[1] <= '6')
                pressure.face = label[1] - '0';
            else
            {
                // Non-uniform pressures (P2NP), labels of other element
                // families and the like: the import has no load for them.
                Warn(card.where, "*DLOAD label" + Named(card.where, label) +
                                     " is not carried; its lines are left out");
                continue;
            }
            pressure.magnitude = ToReal(card.where, card.fields[2], "magnitude");
            pressureAmplitudes_.push_back(AmplitudeRef(b));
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

    // The key of a body load, the solver's way: the same target and label,
    // directions within 1e-10, and a centrifugal load's axis the same line,
    // its point further along the direction or the same.
    int BodyKeyOf(const BodyKey& key)
    {
        for (size_t i = 0; i < bodyKeys_.size(); ++i)
        {
            const BodyKey& k = bodyKeys_[i];
            if (k.target != key.target || k.gravity != key.gravity ||
                std::abs(Dot(k.direction, key.direction) - 1.0) > 1e-10)
                continue;
            if (!key.gravity)
            {
                const Vec along = Sub(k.point, key.point);
                const double length = Length(along);
                if (length > 1e-10 && std::abs(Dot(Scale(along, 1.0 / length), k.direction) - 1.0) > 1e-10)
                    continue;
            }
            return static_cast<int>(i);
        }
        bodyKeys_.push_back(key);
        return static_cast<int>(bodyKeys_.size() - 1);
    }

    // A gravity load (target, GRAV, magnitude, direction) or a centrifugal
    // one (target, CENTRIF, square of the rotational speed, a point on the
    // axis, the axis' direction) on elements: an inertial load of the import,
    // an acceleration or a rotational speed about an axis through the origin.
    void BodyLoad(const Block& b, const Card& line, const std::string& label)
    {
        const bool gravity = label == "GRAV";
        const Card card{line.where, ReadFields(b, line, gravity ? 6 : 9)};
        if (card.fields.size() < 3 || card.fields[0].empty())
            throw DeckError(card.where, "*DLOAD line needs a target, a load label and a magnitude");
        // A blank component is 0, as the solver reads it.
        auto component = [&](size_t i) {
            return i < card.fields.size() && !card.fields[i].empty() ? ToReal(card.where, card.fields[i], "component")
                                                                     : 0.0;
        };
        BodyKey key;
        key.target = Upper(card.fields[0]);
        key.gravity = gravity;
        const size_t first = gravity ? 3 : 6;
        const Vec direction{component(first), component(first + 1), component(first + 2)};
        const double length = Length(direction);
        if (!(length > 0) || !std::isfinite(length))
            throw DeckError(card.where, "*DLOAD " + label + " needs a direction that is not zero");
        key.direction = Scale(direction, 1.0 / length);
        Pressure load;
        load.where = card.where;
        load.step = step_;
        load.label = label;
        load.magnitude = ToReal(card.where, card.fields[2], "magnitude");
        load.applicationKind = gravity ? 0 : 5;
        if (!gravity)
        {
            key.point = {component(3), component(4), component(5)};
            const Vec off = Sub(key.point, Scale(key.direction, Dot(key.point, key.direction)));
            // The import turns about the origin, and keeps the speed: the
            // square the solver takes would not scale with an amplitude.
            const char* why = Length(off) > 1e-10 * std::max(1.0, Length(key.point))
                                  ? "about an axis that does not pass through the origin"
                              : load.magnitude < 0 ? "of a negative square of the rotational speed"
                              : b.Find("AMPLITUDE") ? "under an amplitude"
                                                    : nullptr;
            if (why)
            {
                Warn(card.where, std::string("*DLOAD centrifugal loads (CENTRIF) ") + why +
                                     " are not carried (the import's rotation is a speed about the origin); "
                                     "their lines are left out");
                return;
            }
        }
        std::copy(key.direction.begin(), key.direction.end(), load.direction);
        load.body = 1 + BodyKeyOf(key);
        pressureAmplitudes_.push_back(AmplitudeRef(b));
        if (IsInteger(card.fields[0]))
        {
            load.element = ToId(card.where, card.fields[0], "element id");
            pressureTargets_.push_back({"", card.where});
        }
        else
            pressureTargets_.push_back({card.fields[0], card.where});
        deck_.pressures.push_back(load);
    }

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

    void EquationBlock(const Block& b)
    {
        if (b.Find("REMOVE"))
        {
            Warn(b.where, "*EQUATION, REMOVE is not carried; its lines are left out");
            return;
        }
        size_t c = 0;
        while (c < b.cards.size())
        {
            const Card& head = b.cards[c++];
            if (head.fields.size() != 1)
                throw DeckError(head.where, "*EQUATION needs the number of terms on a line of its own");
            int32_t count = ToInt(head.where, head.fields[0], "number of terms");
            if (count < 1 || count > 10000)
                throw DeckError(head.where, "*EQUATION needs 1 to 10000 terms, got " +
                                                std::to_string(count));
            PendingEquation equation;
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
                PendingTerm term;
                term.target = fields[i].first;
                term.where = where;
                if (term.target.empty())
                    throw DeckError(where, "*EQUATION term needs a node or node set");
                // The solver takes a set for the dependent node alone.
                if (i > 0 && !IsInteger(term.target))
                    throw DeckError(where, "*EQUATION: only the first term may be a node set, got" +
                                               Named(where, term.target));
                if (IsInteger(term.target))
                    nodeRefs_.push_back({ToId(where, term.target, "node id"), where});
                Card probe{where, {}};
                // As in *BOUNDARY, the solver's equations also call the
                // temperature 0.
                if (IsInteger(fields[i + 1].first) && ToInt(where, fields[i + 1].first, "degree of freedom") == 0)
                    term.dof = kTemperatureDof;
                else
                    term.dof = SolverDof(probe, fields[i + 1].first, "degree of freedom");
                term.coefficient = ToReal(where, fields[i + 2].first, "coefficient");
                equation.terms.push_back(term);
            }
            equations_.push_back(std::move(equation));
        }
    }

    void AmplitudeBlock(const Block& b)
    {
        std::string name = b.Required("NAME");
        CheckName(b.where, name, "amplitude name");
        // The solver knows no other definition: it reads the lines as pairs.
        if (const std::string definition = b.OptionalWord("DEFINITION", "TABULAR"); definition != "TABULAR")
            Warn(b.where, "*AMPLITUDE, DEFINITION=" + Shown(b.where, definition) +
                              " is not read; its lines are read as pairs of time and amplitude, as the solver "
                              "reads them");
        if (deck_.amplitudeByName.count(Upper(name)) || userAmplitudes_.count(Upper(name)))
            throw DeckError(b.where, "amplitude" + Named(b.where, name) + " is defined twice");
        // A user subroutine gives its values: there are none to carry.
        if (b.Find("USER"))
        {
            Warn(b.where, "*AMPLITUDE, USER: the values of a user subroutine are not carried; "
                          "loads that name it keep their values without it");
            userAmplitudes_.insert(Upper(name));
            return;
        }
        struct Amplitude amplitude;
        amplitude.name = name;
        amplitude.totalTime = b.OptionalWord("TIME", "STEPTIME") == "TOTALTIME";
        // SHIFTX and SHIFTY move every time and every amplitude.
        auto shift = [&](const char* option) {
            const Param* given = b.Find(option);
            return given && !given->value.empty() ? ToReal(b.where, given->value, option) : 0.0;
        };
        const double shiftTime = shift("SHIFTX"), shiftValue = shift("SHIFTY");
        // As the solver reads them: up to four pairs a line, a line's pairs
        // ending at a blank time; an amplitude left blank (or not given
        // at the line's end) is 0.
        for (const Card& card : b.cards)
        {
            if (card.fields.size() > 8)
                Warn(card.where, "*AMPLITUDE: fields after the fourth pair of a line are not read");
            for (size_t i = 0; i < card.fields.size() && i < 8 && !card.fields[i].empty(); i += 2)
            {
                const double time = ToReal(card.where, card.fields[i], "time") + shiftTime;
                if (!amplitude.times.empty() && time < amplitude.times.back())
                    throw DeckError(card.where, "*AMPLITUDE times must not decrease");
                const bool given = i + 1 < card.fields.size() && !card.fields[i + 1].empty();
                amplitude.times.push_back(time);
                amplitude.values.push_back((given ? ToReal(card.where, card.fields[i + 1], "amplitude") : 0.0) +
                                           shiftValue);
            }
        }
        if (amplitude.times.empty())
            throw DeckError(b.where, "*AMPLITUDE needs at least one pair of values");
        deck_.amplitudeByName[Upper(name)] = static_cast<int>(deck_.amplitudes.size());
        deck_.amplitudes.push_back(amplitude);
    }

    // Shell sides, resolved to the shell's faces when the elements are known.
    static constexpr int kPositiveSide = -1;
    static constexpr int kNegativeSide = -2;
    // A shell's faces as the import numbers them.
    static constexpr int kShellTopFace = 1;
    static constexpr int kShellBottomFace = 2;

    void SurfaceBlock(const Block& b)
    {
        std::string name = b.Required("NAME");
        CheckName(b.where, name, "surface name");
        std::string type = b.OptionalWord("TYPE", "ELEMENT");
        if (type != "ELEMENT" && type != "NODE")
            throw DeckError(b.where, "*SURFACE, TYPE=" + Shown(b.where, type) + " is not supported");
        // The solver keeps surfaces of the two types apart: a node surface
        // and an element surface may share a name.
        auto& names = type == "NODE" ? nodeSurfaceNames_ : elementSurfaceNames_;
        if (names.count(Upper(name)))
            throw DeckError(b.where, "surface" + Named(b.where, name) + " is defined twice");
        if (type == "NODE")
        {
            NodeSurfaceBlock(b, name);
            return;
        }
        std::vector<std::pair<NamedRef, int>> refs;
        for (const Card& line : b.cards)
        {
            const Card card{line.where, ReadFields(b, line, 2)};
            if (card.fields.size() != 2 || card.fields[0].empty())
                throw DeckError(card.where, "*SURFACE line needs an element or element set and a face");
            std::string face = Upper(card.fields[1]);
            if (face == "SPOS" || face == "SNEG")
                refs.push_back({{card.fields[0], card.where}, face == "SPOS" ? kPositiveSide : kNegativeSide});
            else if (face.size() == 2 && face[0] == 'S' && face[1] >= '1' && face[1] <= '6')
                refs.push_back({{card.fields[0], card.where}, face[1] - '0'});
            else
                Warn(card.where, "*SURFACE face" + Named(card.where, face) +
                                     " is not carried; its lines are left out");
        }
        if (refs.empty())
        {
            Warn(b.where, "*SURFACE" + Named(b.where, name) +
                              (b.cards.empty() ? " has no data lines" : " has no faces that are carried") +
                              "; it is skipped");
            skippedSurfaces_.insert(Upper(name));
            return;
        }
        names.insert(Upper(name));
        deck_.surfaceByName[Upper(name)] = static_cast<int>(deck_.surfaces.size());
        deck_.surfaces.push_back({name, {}, {}});
        surfaceRefs_.push_back({b.where, refs});
    }

    // Nodes and node sets, each with an optional weight that is not read.
    void NodeSurfaceBlock(const Block& b, const std::string& name)
    {
        NodeSurface surface{name, {}, b.where};
        std::set<int32_t> seen;
        auto add = [&](int32_t id) {
            if (seen.insert(id).second)
                surface.ids.push_back(id);
        };
        for (const Card& card : b.cards)
        {
            if (card.fields.empty() || card.fields[0].empty())
                throw DeckError(card.where, "*SURFACE, TYPE=NODE line needs a node or node set");
            const std::string& target = card.fields[0];
            if (IsInteger(target))
            {
                add(ToId(card.where, target, "node id"));
                continue;
            }
            int set = SetIndex(true, target, card.where, false);
            if (set < 0)
                throw DeckError(card.where, "node set" + Named(card.where, target) + " is not defined");
            for (int32_t id : deck_.nsets[set].ids)
                add(id);
        }
        if (surface.ids.empty())
        {
            Warn(b.where, "*SURFACE" + Named(b.where, name) + " has no data lines; it is skipped");
            skippedSurfaces_.insert(Upper(name));
            return;
        }
        nodeSurfaceNames_.insert(Upper(name));
        nodeSurfaces_.push_back(std::move(surface));
    }

    void ContactPairBlock(const Block& b)
    {
        for (const Card& line : b.cards)
        {
            const Card card{line.where, ReadFields(b, line, 2)};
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
                throw DeckError(b.where, "step name" + Named(b.where, step.name) + " is used twice");
        step.perturbation = b.Find("PERTURBATION") != nullptr;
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
        stepCards_.clear();
    }

    void StaticBlock(const Block& b) { ProcedureBlock(b, "STATIC"); }
    void HeatTransferBlock(const Block& b)
    {
        ProcedureBlock(b, "HEAT TRANSFER");
        deck_.steps[step_].solvesTemperature = true;
    }

    // The increments of a procedure: initial increment, time period,
    // minimum and maximum increment.
    void ProcedureBlock(const Block& b, const std::string& procedure)
    {
        if (step_ < 0)
            throw DeckError(b.where, "*" + procedure + " must be inside a step");
        Step& step = deck_.steps[step_];
        step.procedure = procedure;
        if (b.cards.empty())
            return;
        const Card& card = b.cards[0];
        size_t count = card.fields.size();
        if (count > 4)
        {
            Warn(card.where, "*" + procedure + ": values after the fourth are not read");
            count = 4;
        }
        for (size_t i = 0; i < count; ++i)
        {
            if (card.fields[i].empty())
                continue;
            step.staticData[i] = ToReal(card.where, card.fields[i], "*" + procedure + " value");
            step.staticCount = static_cast<int>(i) + 1;
        }
        step.timePeriod = step.staticData[1];
    }

    // A user element type: its elements get the topology of its node
    // count. Its data lines (the active degrees of freedom) are not read.
    void UserElementBlock(const Block& b)
    {
        std::string type = b.RequiredWord("TYPE");
        int32_t nodes = ToId(b.where, b.Required("NODES"), "NODES");
        // The solver keeps the node count of a user element in one byte.
        if (nodes > kMaxUserElementNodes)
            throw DeckError(b.where, "*USER ELEMENT of " + std::to_string(nodes) + " nodes: NODES must be 1 to " +
                                         std::to_string(kMaxUserElementNodes));
        userElements_[type] = nodes;
        std::vector<Block> waiting, kept;
        for (Block& block : waitingUserElements_)
            (block.RequiredWord("TYPE") == type ? waiting : kept).push_back(std::move(block));
        waitingUserElements_ = std::move(kept);
        for (const Block& block : waiting)
            Elements(block);
    }

    void EndStep(const Block& b)
    {
        if (step_ < 0)
            throw DeckError(b.where, "*END STEP without *STEP");
        step_ = -1;
    }

    // A node set may list nodes the deck does not define: they are left out.
    // The solver takes a *BOUNDARY or *CLOAD line on a node id that the deck
    // does not define as long as the id is not above the largest one: there
    // is no node to carry it, so it is left out. Above it the solver refuses
    // it, and so does the reader.
    void DropLoadsOnMissingNodes()
    {
        int32_t largest = 0;
        for (const Node& node : deck_.nodes)
            largest = std::max(largest, node.id);
        size_t kept = 0;
        for (size_t i = 0; i < deck_.nodalLoads.size(); ++i)
        {
            const NodalLoad& load = deck_.nodalLoads[i];
            const int32_t node = load.target.node;
            if (nodalTargets_[i].name.empty() && !deck_.nodeById.count(node))
            {
                if (node > largest)
                    throw DeckError(load.where, "node " + std::to_string(node) + " is not defined");
                Warn(load.where, std::string(load.kind == NodalKind::Force             ? "*CLOAD"
                                             : load.kind == NodalKind::StepTemperature ? "*TEMPERATURE"
                                             : IsInitialCondition(load.kind)           ? "*INITIAL CONDITIONS"
                                                                                       : "*BOUNDARY") +
                                     " names node " + std::to_string(node) +
                                     ", which the deck does not define; the line is left out");
                continue;
            }
            if (kept != i)
            {
                deck_.nodalLoads[kept] = std::move(deck_.nodalLoads[i]);
                nodalTargets_[kept] = std::move(nodalTargets_[i]);
                nodalAmplitudes_[kept] = std::move(nodalAmplitudes_[i]);
            }
            ++kept;
        }
        deck_.nodalLoads.resize(kept);
        nodalTargets_.resize(kept);
        nodalAmplitudes_.resize(kept);
    }

    // The nodes that only network or fluid elements use (none in most decks).
    const std::unordered_set<int32_t>& FlowOnlyNodes()
    {
        if (flowOnly_)
            return *flowOnly_;
        flowOnly_.emplace();
        auto isFlow = [&](const Element& e) {
            return e.kind == ElementKind::Network || deck_.TypeOf(e).starts_with("F3D");
        };
        if (std::none_of(deck_.elements.begin(), deck_.elements.end(), isFlow))
            return *flowOnly_;
        constexpr uint8_t kFlow = 1, kOther = 2;
        std::unordered_map<int32_t, uint8_t> use;
        for (const Element& e : deck_.elements)
            for (int32_t node : deck_.NodesOf(e))
                use[node] |= isFlow(e) ? kFlow : kOther;
        for (const auto& [node, by] : use)
            if (by == kFlow)
                flowOnly_->insert(node);
        return *flowOnly_;
    }

    bool IsFlowDof(int32_t node, int32_t dof)
    {
        return dof >= 1 && dof <= 6 && FlowOnlyNodes().count(node) > 0;
    }

    // Degrees of freedom 1 to 6 of a node that only network or fluid
    // elements use are no displacement: the solver's networks take 1 as the
    // mass flow and 2 as the pressure (or the fluid depth), its fluids 1 to 3
    // as the velocity. The import has no load for them: a *BOUNDARY on them
    // is left out (its temperature stays). A set that also holds other nodes
    // keeps its boundary condition.
    void DropFlowDegreesOfFreedom()
    {
        const std::unordered_set<int32_t>& flow = FlowOnlyNodes();
        if (flow.empty())
            return;
        auto flowOnly = [&](int32_t node) { return flow.count(node) > 0; };
        std::erase_if(deck_.nodalLoads, [&](const NodalLoad& load) {
            if (load.kind != NodalKind::Displacement)
                return false;
            if (load.target.setIndex >= 0)
            {
                const std::vector<int32_t>& ids = deck_.nsets[load.target.setIndex].ids;
                if (ids.empty() || !std::all_of(ids.begin(), ids.end(), flowOnly))
                    return false;
            }
            else if (!flowOnly(load.target.node))
                return false;
            Warn(load.where, "*BOUNDARY on degrees of freedom 1 to 6 of nodes that only network or fluid "
                             "elements use (their mass flow, pressure or velocity) is not carried; "
                             "the line is left out");
            return true;
        });
    }

    void DropLeftOutElements()
    {
        if (leftOutElements_.empty())
            return;
        for (size_t set = 0; set < deck_.elsets.size(); ++set)
        {
            std::vector<int32_t>& ids = deck_.elsets[set].ids;
            const size_t before = ids.size();
            std::erase_if(ids, [&](int32_t id) { return leftOutElements_.count(id) != 0; });
            if (ids.empty() && before > 0)
                elsetsOfLeftOutOnly_.insert(static_cast<int>(set));
        }
    }

    void DropUndefinedSetNodes()
    {
        for (const auto& [set, refs] : nsetNodeRefs_)
            for (const PendingRef& ref : refs)
                if (!deck_.nodeById.count(ref.id))
                {
                    Warn(ref.where, "*NSET" + Named(ref.where, deck_.nsets[set].name) +
                                        " lists nodes that are not defined (the first " +
                                        std::to_string(ref.id) + "); they are skipped");
                    break;
                }
        for (size_t set = 0; set < deck_.nsets.size(); ++set)
            std::erase_if(deck_.nsets[set].ids, [&](int32_t id) { return !deck_.nodeById.count(id); });
    }

    // Node-based surfaces become node sets of their own, unless a node set
    // has the name: its group is not changed.
    void AddNodeSurfaces()
    {
        for (NodeSurface& surface : nodeSurfaces_)
        {
            if (deck_.nsetByName.count(Upper(surface.name)))
            {
                Warn(surface.where, "*SURFACE" + Named(surface.where, surface.name) +
                                        ", TYPE=NODE has the name of a node set; it is not made a group");
                continue;
            }
            int set = SetIndex(true, surface.name, surface.where, true);
            for (int32_t id : surface.ids)
                if (deck_.nodeById.count(id))
                    AddMember(true, set, id, surface.where);
                else
                    Warn(surface.where, "*SURFACE" + Named(surface.where, surface.name) +
                                            " lists nodes that are not defined; they are skipped");
        }
    }

    // Orientations serve only ply angles here: one that is not rectangular
    // by points, or whose lines do not read, is kept as not known.
    void OrientationBlock(const Block& b)
    {
        std::string name = b.Required("NAME");
        CheckName(b.where, name, "orientation name");
        if (orientations_.count(Upper(name)))
            throw DeckError(b.where, "orientation" + Named(b.where, name) + " is defined twice");
        Orientation orientation;
        std::string system = b.OptionalWord("SYSTEM", "RECTANGULAR");
        std::string definition = b.OptionalWord("DEFINITION", "COORDINATES");
        bool known = (system == "RECTANGULAR" || system == "R") && definition == "COORDINATES" && !b.cards.empty();
        auto number = [&](const std::string& text, double* out) {
            std::optional<double> value = text.empty() ? std::optional<double>(0.0) : ReadNumber(text);
            known = known && value && std::isfinite(*value);
            if (known)
                *out = *value;
        };
        if (known)
        {
            const std::vector<std::string>& points = b.cards[0].fields;
            known = points.size() == 6 || points.size() == 9;
            // Picked through a table: GCC 12 under AddressSanitizer stored
            // only the last of b's values through a conditional of arrays.
            double* const point[3] = {orientation.a, orientation.b, orientation.c};
            for (size_t i = 0; known && i < points.size(); ++i)
                number(points[i], &point[i / 3][i % 3]);
        }
        if (known && b.cards.size() > 1 && !b.cards[1].fields.empty() && !b.cards[1].fields[0].empty())
        {
            const std::vector<std::string>& turn = b.cards[1].fields;
            known = IsInteger(turn[0]) && turn[0].size() == 1 && turn[0][0] >= '1' && turn[0][0] <= '3';
            if (known)
                orientation.axis = turn[0][0] - '0';
            if (known && turn.size() > 1)
                number(turn[1], &orientation.angle);
        }
        orientation.byPoints = known;
        orientations_[Upper(name)] = orientation;
    }

    // The angle of a ply whose direction an orientation gives: its local
    // 1-axis projected onto each shell of the section, measured about the
    // shell's normal from the default direction (global x projected, or
    // global z where x is normal to the shell). 0 with a warning where
    // that is not one angle.
    double PlyAngle(const Section& section, const NamedRef& ref)
    {
        auto it = orientations_.find(Upper(ref.name));
        if (it == orientations_.end())
            throw DeckError(ref.where, "orientation" + Named(ref.where, ref.name) + " is not defined");
        const Orientation& o = it->second;
        std::optional<double> angle;
        bool known = o.byPoints;
        Vec axis1{}, axis3{};
        if (known)
        {
            Vec a = Sub(o.a, o.c), b = Sub(o.b, o.c);
            axis1 = Unit(a);
            axis3 = Unit(Cross(a, b));
            known = Length(axis1) > 0 && Length(axis3) > 0;
            if (known && o.axis != 0 && o.angle != 0)
            {
                Vec about = o.axis == 1 ? axis1 : o.axis == 3 ? axis3 : Cross(axis3, axis1);
                axis1 = Turn(axis1, about, o.angle * kRadiansPerDegree);
            }
        }
        for (int32_t id : section.elements)
        {
            if (!known)
                break;
            std::optional<double> here = ShellAngle(ElementOf(id, section.where), axis1);
            if (!here || (angle && std::abs(std::remainder(*here - *angle, 360.0)) > kAngleTolerance))
                known = false;
            else if (!angle)
                angle = here;
        }
        if (known && angle)
            return *angle;
        Warn(ref.where, "*SHELL SECTION, COMPOSITE: the ply angle of orientation" + Named(ref.where, ref.name) +
                            " is not one angle on these shells; the ply gets the angle 0");
        return 0.0;
    }

    std::optional<double> ShellAngle(const Element& element, const Vec& direction)
    {
        auto at = [&](size_t k) {
            const Node& node = deck_.nodes[deck_.nodeById.at(deck_.NodesOf(element)[k])];
            return Vec{node.xyz[0], node.xyz[1], node.xyz[2]};
        };
        if (element.nodeCount < 3)
            return std::nullopt;
        // Quadrilaterals by their diagonals, triangles by two edges.
        Vec normal = element.shape == 4 ? Cross(Sub(at(2), at(0)), Sub(at(3), at(1)))
                                        : Cross(Sub(at(1), at(0)), Sub(at(2), at(0)));
        normal = Unit(normal);
        if (Length(normal) == 0)
            return std::nullopt;
        auto onShell = [&](const Vec& v) { return Unit(Sub(v, Scale(normal, Dot(v, normal)))); };
        const Vec x{1, 0, 0}, z{0, 0, 1};
        Vec reference = onShell(std::abs(Dot(normal, x)) > kNormalToX ? z : x);
        Vec projected = onShell(direction);
        if (Length(reference) == 0 || Length(projected) == 0)
            return std::nullopt;
        return std::atan2(Dot(normal, Cross(reference, projected)), Dot(reference, projected)) /
               kRadiansPerDegree;
    }

    int ResolveSet(bool nodes, const NamedRef& ref)
    {
        int set = SetIndex(nodes, ref.name, ref.where, false);
        if (set < 0)
            throw DeckError(ref.where, std::string(nodes ? "node set" : "element set") +
                                           Named(ref.where, ref.name) + " is not defined");
        return set;
    }

    const Element& ElementOf(int32_t id, const Location& where)
    {
        const int* index = deck_.elementById.Find(id);
        if (!index)
            throw DeckError(where, "element " + std::to_string(id) + " is not defined");
        return deck_.elements[*index];
    }

    // Checks that need every node, element and set of the deck.
    void Finish()
    {
        if (!waitingUserElements_.empty())
        {
            const Block& b = waitingUserElements_.front();
            throw DeckError(b.where, "element type" + Named(b.where, b.RequiredWord("TYPE")) + " is not supported");
        }
        for (size_t e = 0; e < deck_.elements.size(); ++e)
            for (int32_t node : deck_.NodesOf(deck_.elements[e]))
                if (!deck_.nodeById.count(node))
                    throw DeckError(elementWhere_.At(e), "node " + std::to_string(node) + " is not defined");
        for (const PendingRef& ref : nodeRefs_)
            if (!deck_.nodeById.count(ref.id))
                throw DeckError(ref.where, "node " + std::to_string(ref.id) + " is not defined");
        DropLoadsOnMissingNodes();
        for (const PendingRef& ref : elementRefs_)
            if (!leftOutElements_.count(ref.id))
                ElementOf(ref.id, ref.where);
        DropLeftOutElements();
        DropUndefinedSetNodes();
        AddNodeSurfaces();
        MakeEquations();

        for (size_t i = 0; i < deck_.sections.size(); ++i)
            if (!sectionMaterials_[i].name.empty())
                deck_.sections[i].materialIndex = MaterialNamed(sectionMaterials_[i].where, sectionMaterials_[i].name);
        for (const PlyRef& ref : plyMaterials_)
            deck_.sections[ref.section].plies[ref.ply].materialIndex = MaterialNamed(ref.name.where, ref.name.name);

        // Sections that give no element a property the import can take are
        // not carried: dropped once the plies are resolved.
        std::vector<bool> carried(deck_.sections.size(), true);
        for (size_t i = 0; i < deck_.sections.size(); ++i)
        {
            Section& section = deck_.sections[i];
            section.elsetIndex = ResolveSet(false, sectionSets_[i]);
            const Set& set = deck_.elsets[section.elsetIndex];
            if (set.ids.empty() && elsetsOfLeftOutOnly_.count(section.elsetIndex))
            {
                carried[i] = false;
                continue;
            }
            if (set.ids.empty())
                throw DeckError(section.where, "element set" + Named(section.where, set.name) + " is empty");
            for (int32_t id : set.ids)
            {
                const Element& element = ElementOf(id, section.where);
                if (element.kind == ElementKind::NoProperty)
                    Warn(section.where, "*" + section.keyword + " on elements of type " + deck_.TypeOf(element) +
                                            ": the section is not carried for them");
                else
                    section.elements.push_back(id);
            }
            if (section.elements.empty())
            {
                carried[i] = false;
                continue;
            }
            const Element& first = ElementOf(section.elements[0], section.where);
            for (int32_t id : section.elements)
            {
                const Element& element = ElementOf(id, section.where);
                if (element.dimension != first.dimension || element.shell != first.shell)
                    throw DeckError(section.where, "element set" + Named(section.where, set.name) +
                                                       " mixes element kinds");
            }
            section.dimension = first.dimension;
            bool shellSection = section.kind == SectionKind::Shell;
            bool beamSection = section.kind == SectionKind::Beam;
            if (beamSection ? first.dimension != 1 : shellSection != first.shell || first.dimension == 0)
                throw DeckError(section.where, "*" + section.keyword + " does not fit elements of type " + deck_.TypeOf(first));
            // Trusses: a line property with the material, as beams get.
            if (section.dimension == 1 && !beamSection)
            {
                Warn(section.where, "*" + section.keyword + " of line elements: the cross-section area is "
                                    "not carried; its elements get a line property and the material");
                section.hasThickness = false;
            }
            // The laminate is made from the plies' elastic constants: a ply
            // of a material without them (a *USER MATERIAL) has none.
            for (const Ply& ply : section.plies)
                if (carried[i] && !deck_.materials[ply.materialIndex].hasElastic)
                {
                    const std::string& material = deck_.materials[ply.materialIndex].name;
                    Warn(section.where, "*SHELL SECTION, COMPOSITE: ply material" + Named(section.where, material) +
                                            " has no elastic constants (*ELASTIC); the section is not carried");
                    carried[i] = false;
                }
        }
        for (const PlyRef& ref : plyOrientations_)
        {
            if (!orientations_.count(Upper(ref.name.name)))
                throw DeckError(ref.name.where, "orientation" + Named(ref.name.where, ref.name.name) + " is not defined");
            if (carried[ref.section])
                deck_.sections[ref.section].plies[ref.ply].angle = PlyAngle(deck_.sections[ref.section], ref.name);
        }
        // As in the solver, a later section of an element replaces an
        // earlier one.
        // By element index: one entry per element rather than a tree node.
        std::vector<size_t> sectionOfElement(deck_.elements.size(), SIZE_MAX);
        for (size_t i = 0; i < deck_.sections.size(); ++i)
            if (carried[i])
                for (int32_t id : deck_.sections[i].elements)
                    sectionOfElement[deck_.elementById.at(id)] = i;
        for (size_t i = 0; i < deck_.sections.size(); ++i)
        {
            std::vector<int32_t>& elements = deck_.sections[i].elements;
            std::erase_if(elements, [&](int32_t id) { return sectionOfElement[deck_.elementById.at(id)] != i; });
            carried[i] = carried[i] && !elements.empty();
        }
        std::vector<Section> sections;
        for (size_t i = 0; i < deck_.sections.size(); ++i)
            if (carried[i])
                sections.push_back(std::move(deck_.sections[i]));
        deck_.sections = std::move(sections);

        for (size_t i = 0; i < deck_.nodalLoads.size(); ++i)
        {
            if (!nodalTargets_[i].name.empty())
                deck_.nodalLoads[i].target.setIndex = ResolveSet(true, nodalTargets_[i]);
            deck_.nodalLoads[i].amplitudeIndex = AmplitudeNamed(nodalAmplitudes_[i]);
        }
        DropFlowDegreesOfFreedom();

        std::vector<Pressure> pressures;
        for (size_t i = 0; i < deck_.pressures.size(); ++i)
        {
            Pressure& pressure = deck_.pressures[i];
            pressure.amplitudeIndex = AmplitudeNamed(pressureAmplitudes_[i]);
            std::vector<int32_t> ids;
            if (!pressureTargets_[i].name.empty())
            {
                pressure.setIndex = ResolveSet(false, pressureTargets_[i]);
                ids = deck_.elsets[pressure.setIndex].ids;
            }
            else
                ids.push_back(pressure.element);
            // On user elements that are left out: left out with them.
            if (pressureTargets_[i].name.empty() ? leftOutElements_.count(pressure.element) != 0
                                                 : ids.empty() && elsetsOfLeftOutOnly_.count(pressure.setIndex) != 0)
                continue;
            if (ids.empty())
                throw DeckError(pressure.where, "*DLOAD on an empty element set");
            // A body load acts on elements of any kind but points, whose
            // mass the import does not hold.
            if (pressure.body)
            {
                size_t points = 0;
                for (int32_t id : ids)
                    points += ElementOf(id, pressure.where).dimension == 0 ? 1 : 0;
                if (points > 0)
                    Warn(pressure.where, "*DLOAD " + pressure.label +
                                             " on point elements is not carried (the import holds no mass for "
                                             "them); the load leaves them out");
                if (points < ids.size())
                    pressures.push_back(pressure);
                continue;
            }
            const Element& first = ElementOf(ids[0], pressure.where);
            const int dimension = first.dimension;
            const bool shell = first.shell;
            for (int32_t id : ids)
            {
                const Element& element = ElementOf(id, pressure.where);
                if (element.dimension != dimension || element.shell != shell)
                    throw DeckError(pressure.where, "*DLOAD target mixes element kinds");
            }
            pressure.dimension = dimension;
            // A label of another element family has no load in the import.
            const char* fits = nullptr;
            if (dimension <= 1)
                fits = "point and line elements take no pressure";
            else if (shell)
            {
                // A shell (or membrane) has one pressure, along its normal:
                // the solver reads P1 to P6 on it as P.
                pressure.face = 0;
                pressure.applicationKind = 1;
            }
            else if (dimension == 2)
            {
                if (pressure.face < 1)
                    fits = "edge pressures of planar elements take P1 to P4";
                pressure.applicationKind = 2;
            }
            else
            {
                if (pressure.face < 1)
                    fits = "face pressures of solid elements take P1 to P6";
                pressure.applicationKind = 1;
            }
            if (fits)
            {
                Warn(pressure.where, "*DLOAD label" + Named(pressure.where, pressure.label) + " on elements of type " + deck_.TypeOf(first) +
                                         " is not carried (" + fits + "); its lines are left out");
                continue;
            }
            // A face the element does not have: the solver refuses it.
            for (int32_t id : ids)
            {
                const Element& element = ElementOf(id, pressure.where);
                if (!DatabaseFace(element.shape, element.dimension, element.shell, pressure.face))
                    throw DeckError(pressure.where,
                                    "*DLOAD label" + Named(pressure.where, pressure.label) + ": element " +
                                        std::to_string(id) + " of type " + deck_.TypeOf(element) + " has faces P1 to P" +
                                        std::to_string(FaceLabelCount(element.shape, element.dimension, false)));
            }
            pressures.push_back(pressure);
        }
        deck_.pressures = std::move(pressures);

        MakeSurfaces();
        // A pair with a node-based side has no form in the import, nor one
        // with a side that was skipped: left out.
        std::vector<ContactPair> pairs;
        for (size_t i = 0; i < deck_.contactPairs.size(); ++i)
        {
            const char* notCarried = nullptr;
            auto find = [&](const NamedRef& ref) {
                const std::string key = Upper(ref.name);
                auto it = deck_.surfaceByName.find(key);
                if (it != deck_.surfaceByName.end())
                    return it->second;
                if (nodeSurfaceNames_.count(key))
                    notCarried = "with a node-based surface (*SURFACE, TYPE=NODE)";
                else if (skippedSurfaces_.count(key))
                    notCarried = notCarried ? notCarried : "with a surface that is skipped";
                else
                    throw DeckError(ref.where, "surface" + Named(ref.where, ref.name) + " is not defined");
                return -1;
            };
            ContactPair pair = deck_.contactPairs[i];
            pair.slave = find(contactSurfaces_[i].first);
            pair.master = find(contactSurfaces_[i].second);
            if (notCarried)
                Warn(pair.where, std::string("*CONTACT PAIR ") + notCarried + " is not carried; the pair is skipped");
            else
                pairs.push_back(pair);
        }
        deck_.contactPairs = std::move(pairs);
    }

    int AmplitudeNamed(const AmplitudeUse& ref)
    {
        if (ref.name.empty())
            return -1;
        auto it = deck_.amplitudeByName.find(Upper(ref.name));
        if (it == deck_.amplitudeByName.end() && userAmplitudes_.count(Upper(ref.name)))
            return -1;
        if (it == deck_.amplitudeByName.end())
            throw DeckError(ref.where, "amplitude" + Named(ref.where, ref.name) + " is not defined");
        return ref.delay == 0.0 ? it->second : Delayed(it->second, ref.delay);
    }

    // A TIME DELAY of d moves the amplitude by d in time: at time t it is
    // the amplitude's value at t - d. The loads of the card name a copy of
    // its own, whose times are d later, named after it.
    int Delayed(int index, double delay)
    {
        auto [it, added] = delayedAmplitudes_.try_emplace({index, delay}, static_cast<int>(deck_.amplitudes.size()));
        if (!added)
            return it->second;
        Amplitude copy = deck_.amplitudes[index];
        for (double& time : copy.times)
            time += delay;
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", delay);
        // Short enough for a field's name, and no other amplitude's.
        constexpr size_t kNameRoom = 31;
        auto taken = [&](const std::string& name) {
            return deck_.amplitudeByName.count(Upper(name)) || userAmplitudes_.count(Upper(name)) ||
                   std::any_of(deck_.amplitudes.begin(), deck_.amplitudes.end(),
                               [&](const Amplitude& a) { return Upper(a.name) == Upper(name); });
        };
        const std::string& base = deck_.amplitudes[index].name;
        auto named = [&](const std::string& tail) {
            return base.substr(0, kNameRoom > tail.size() ? kNameRoom - tail.size() : 0) + tail;
        };
        const std::string tail = std::string(" DELAY ") + text;
        copy.name = named(tail);
        for (int k = 2; taken(copy.name); ++k)
            copy.name = named(tail + " " + std::to_string(k));
        deck_.amplitudes.push_back(std::move(copy));
        return it->second;
    }

    // The faces of element surfaces; the shell sides SPOS and SNEG are the
    // faces of shells only. A surface left with no face is skipped.
    void MakeSurfaces()
    {
        std::vector<Surface> surfaces;
        deck_.surfaceByName.clear();
        for (size_t s = 0; s < deck_.surfaces.size(); ++s)
        {
            Surface& surface = deck_.surfaces[s];
            bool named = false;
            for (const auto& [ref, face] : surfaceRefs_[s].second)
            {
                std::vector<int32_t> ids;
                if (IsInteger(ref.name))
                    ids.push_back(ToId(ref.where, ref.name, "element id"));
                else
                    ids = deck_.elsets[ResolveSet(false, ref)].ids;
                named = named || !ids.empty();
                for (int32_t id : ids)
                {
                    const Element& element = ElementOf(id, ref.where);
                    int carried = face;
                    if (face == kPositiveSide || face == kNegativeSide)
                    {
                        if (!element.shell)
                        {
                            Warn(ref.where, std::string("*SURFACE face ") + (face == kPositiveSide ? "SPOS" : "SNEG") +
                                                " on elements of type " + deck_.TypeOf(element) +
                                                " is not carried (it names a side of a shell); its lines are left out");
                            continue;
                        }
                        carried = face == kPositiveSide ? kShellTopFace : kShellBottomFace;
                    }
                    surface.elements.push_back(id);
                    surface.faces.push_back(carried);
                }
            }
            const Location& where = surfaceRefs_[s].first;
            if (!named)
                throw DeckError(where, "surface" + Named(where, surface.name) + " has no elements");
            if (surface.elements.empty())
            {
                Warn(where, "*SURFACE" + Named(where, surface.name) + " has no faces that are carried; it is skipped");
                elementSurfaceNames_.erase(Upper(surface.name));
                skippedSurfaces_.insert(Upper(surface.name));
                continue;
            }
            deck_.surfaceByName[Upper(surface.name)] = static_cast<int>(surfaces.size());
            surfaces.push_back(std::move(surface));
        }
        deck_.surfaces = std::move(surfaces);
    }

    // Equations with a node set as the first term made one equation per
    // node of the set, that node the dependent term; an equation of one
    // term holds its degree of freedom at 0, a boundary condition in every
    // step.
    void MakeEquations()
    {
        for (const PendingEquation& pending : equations_)
        {
            const PendingTerm& first = pending.terms[0];
            if (std::any_of(pending.terms.begin(), pending.terms.end(),
                            [](const PendingTerm& term) { return term.dof == kPressureDof; }))
            {
                Warn(pending.where, "*EQUATION with degree of freedom 8 (pressure) is not carried; "
                                    "the equation is left out");
                continue;
            }
            std::vector<int32_t> dependents;
            if (IsInteger(first.target))
                dependents.push_back(ToId(first.where, first.target, "node id"));
            else
                dependents = deck_.nsets[ResolveSet(true, {first.target, first.where})].ids;
            if (dependents.empty())
            {
                Warn(pending.where, "*EQUATION whose node set holds no node is not carried; "
                                    "the equation is left out");
                continue;
            }
            // The dependent term is divided out: every other coefficient
            // over it must be a number.
            if (first.coefficient == 0.0)
                throw DeckError(pending.where, "*EQUATION: the first coefficient must not be 0");
            for (size_t t = 1; t < pending.terms.size(); ++t)
                if (!std::isfinite(pending.terms[t].coefficient / first.coefficient))
                    throw DeckError(pending.terms[t].where,
                                    "*EQUATION: the coefficient of term " + std::to_string(t + 1) +
                                        " over that of the dependent term is not a finite number");
            // An equation on a flow's degrees of freedom (a network's mass
            // flows and pressures, a fluid's velocities) is no displacement
            // MPC: left out, as the boundary conditions on them are.
            auto onFlow = [&](int32_t dependent) {
                if (IsFlowDof(dependent, first.dof))
                    return true;
                for (size_t t = 1; t < pending.terms.size(); ++t)
                    if (IsFlowDof(ToId(pending.terms[t].where, pending.terms[t].target, "node id"),
                                  pending.terms[t].dof))
                        return true;
                return false;
            };
            bool warned = false;
            for (int32_t dependent : dependents)
            {
                if (onFlow(dependent))
                {
                    if (!std::exchange(warned, true))
                        Warn(pending.where, "*EQUATION on degrees of freedom 1 to 6 of nodes that only network or "
                                            "fluid elements use (their mass flow, pressure or velocity) is not "
                                            "carried; the equation is left out");
                    continue;
                }
                Equation equation;
                equation.where = pending.where;
                equation.terms.push_back({dependent, first.dof, first.coefficient});
                for (size_t t = 1; t < pending.terms.size(); ++t)
                {
                    const PendingTerm& term = pending.terms[t];
                    equation.terms.push_back({ToId(term.where, term.target, "node id"), term.dof, term.coefficient});
                }
                if (equation.terms.size() > 1)
                {
                    deck_.equations.push_back(std::move(equation));
                    continue;
                }
                NodalLoad load;
                load.kind = first.dof == kTemperatureDof ? NodalKind::Temperature : NodalKind::Displacement;
                load.target.node = dependent;
                const int component = first.dof == kTemperatureDof ? 0 : first.dof - 1;
                load.given[component] = true;
                load.values[component] = 0.0;
                load.where = pending.where;
                deck_.nodalLoads.push_back(load);
                nodalTargets_.push_back({"", pending.where});
                nodalAmplitudes_.push_back({"", pending.where});
            }
        }
    }
};

Deck Parse(const std::string& name, const std::string* text, std::vector<std::string>* warnings,
           const ReadLimits& limits)
{
    Deck deck;
    deck.path = name;
    Parser parser(deck, limits);
    BlockBuilder blocks(parser);
    LineReader reader(blocks, limits);
    if (text)
    {
        std::istringstream in(*text);
        reader.ReadStream(name, in, 0);
    }
    else
        reader.ReadFile(name, nullptr, 0);
    blocks.Flush();
    parser.Finished();
    deck.files = std::move(reader.files);
    if (warnings)
        *warnings = parser.warnings;
    return deck;
}

} // namespace

bool IdIndex::Insert(int32_t id, int index)
{
    if (rising_.empty() || id > rising_.back().first)
    {
        if (!others_.empty() && others_.count(id))
            return false;
        RoomForOne(rising_);
        rising_.emplace_back(id, index);
        return true;
    }
    if (Find(id))
        return false;
    others_.emplace(id, index);
    return true;
}

const int* IdIndex::Find(int32_t id) const
{
    // Ids numbered without gaps are found at once.
    if (!rising_.empty() && id >= rising_.front().first)
    {
        const auto at = static_cast<uint64_t>(static_cast<int64_t>(id) - rising_.front().first);
        if (at < rising_.size() && rising_[at].first == id)
            return &rising_[at].second;
    }
    auto it = std::lower_bound(rising_.begin(), rising_.end(), std::pair<int32_t, int>(id, INT_MIN));
    if (it != rising_.end() && it->first == id)
        return &it->second;
    auto other = others_.find(id);
    return other == others_.end() ? nullptr : &other->second;
}

int IdIndex::at(int32_t id) const
{
    const int* index = Find(id);
    if (!index)
        throw std::out_of_range("id " + std::to_string(id) + " is not in the deck");
    return *index;
}

Deck ParseDeckFile(const std::string& path, std::vector<std::string>* warnings,
                   const ReadLimits& limits)
{
    return Parse(path, nullptr, warnings, limits);
}

Deck ParseDeckText(const std::string& name, const std::string& text,
                   std::vector<std::string>* warnings, const ReadLimits& limits)
{
    return Parse(name, &text, warnings, limits);
}

} // namespace deck
