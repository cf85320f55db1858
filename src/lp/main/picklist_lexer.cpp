// The character scanners and the mode-driven lexer of pick-list text.
#include "lp/main/picklist_parse.h"

#include <cctype>
#include <cstring>

namespace {

// Cuts pick-list text into tokens. LpPicklistLexer has oneToken choose a rule by the next
// character; the rule leaves the token's text in the parse state and moves the reading position.
// The meaning of a character depends on the mode set by earlier tokens: 0 is free text, 1 expects
// ids, 2 a range end, 3 a step, and 4 is inside a parameter group. savedMode is the mode to return
// to after an id, step or group. The length helpers only measure, giving 0 for no match, so rules
// can look ahead before they commit.
constexpr int32_t kGeometryColumn = 3;
constexpr int32_t kFiniteElementColumn = 4;
constexpr int32_t kShapeColumn = 12;
constexpr int32_t kConnectorColumn = 14;
constexpr int32_t kWordMax = LpPicklistTokenSize - 1;

// The cast matters because the ctype functions are undefined for negative values other than EOF,
// which a signed char can hold.
bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool isAlpha(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool isAlnum(char c)
{
    return isDigit(c) || isAlpha(c);
}

char upper(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

int32_t digitRun(const char* p)
{
    int32_t n = 0;
    while (isDigit(p[n]))
        ++n;
    return n;
}

// "#" or an optionally signed integer.
int32_t highestOrInteger(const char* p)
{
    return LpTextIdLength(p);
}

// A shape name as a set of element filters, with -1 for no limit. The row of token 298 takes
// elements of dimension 2 with 3 edges, whatever their order.
struct ShapeRow {
    int32_t token;
    int32_t dimensionality;
    int32_t order;
    int32_t edgeCount;
};

// By column-12 value, 1 to 23.
constexpr ShapeRow kShapes[] = {
    {277, -1, -1, -1}, {292, -1, 1, -1}, {293, -1, 2, -1}, {291, -1, 3, -1}, {278, 0, -1, -1},
    {279, 1, -1, -1},  {281, 1, 1, -1},  {282, 1, 2, -1},  {280, 1, 3, -1},  {294, 1, -1, -1},
    {283, 2, -1, -1},  {285, 2, 1, -1},  {286, 2, 2, -1},  {284, 2, 3, -1},  {298, 2, -1, 3},
    {296, 2, -1, 4},   {287, 3, -1, -1}, {289, 3, 1, -1},  {290, 3, 2, -1},  {288, 3, 3, -1},
    {297, 3, -1, 6},   {299, 3, -1, 9},  {295, 3, -1, 12},
};

// Tokens of the column-3 values 1 to 16; 0 where a value is no token.
constexpr int32_t kGeometryTokens[] = {314, 309, 308, 311, 319, 312, 317, 310, 315, 316, 307, 322, 0, 323, 0, 313};
// Runs parallel to kGeometryTokens. A null entry whose token is not 0, as for values 9, 10 and 14,
// marks an immediate; 13 and 15 have neither.
constexpr const char* kGeometryItems[] = {"Point", "Point",  "Curve",  "Curve", "Surface", "Surface",
                                          "Solid", "Solid",  nullptr,  nullptr, "Coord",   "Vector",
                                          nullptr, nullptr,  nullptr,  "Plane"};
constexpr int32_t kFiniteElementTokens[] = {301, 300, 302, 303};
constexpr const char* kFiniteElementItems[] = {"Node", "Element", "MPC", "CONNECTOR"};

void setText(const char* text, size_t length)
{
    LpPicklistParseState& s = lpparsestate();
    std::memcpy(s.text, text, length);
    s.text[length] = '\0';
}

// Makes a mode the one to return to as well. Setting s.mode alone keeps a change temporary, as
// number does for a range met in free text.
void bothModes(int32_t mode)
{
    LpPicklistParseState& s = lpparsestate();
    s.mode = mode;
    s.savedMode = mode;
}

// A token of length characters at the reading position.
int32_t take(int32_t token, int32_t length)
{
    LpPicklistParseState& s = lpparsestate();
    setText(s.source + s.position, static_cast<size_t>(length));
    s.position += length;
    return token;
}

// Letters and digits after the alphabetic run, for shape and connector
// names such as "Hex8"; 0 unless a separator follows them.
int32_t extendedName(const char* p, int32_t* length, char* name, int32_t* digits)
{
    // For "Hex8 12" the run is 4 long, d goes back to 3, and name becomes Hex with the 8 left to
    // the caller. The end of the text is no separator, so a name with nothing behind it gives 0.
    int32_t n = 0;
    while (n < kWordMax && isAlnum(p[n]))
        ++n;
    if (!LpTextIsSeparator(p[n]))
        return 0;
    *length = n;
    int32_t d = n;
    while (d > 0 && isDigit(p[d - 1]))
        --d;
    std::memcpy(name, p, static_cast<size_t>(d));
    name[d] = '\0';
    *digits = d;
    return 1;
}

// Tries the letters as a geometry, finite element, shape or connector keyword, then as a parameter
// word, and last as a plain word. A keyword counts only if an id follows it. The id itself is not
// consumed but left for the next call, in the mode set here.
int32_t wordRule(const char* p)
{
    LpPicklistParseState& s = lpparsestate();
    char word[LpPicklistTokenSize];
    int32_t w = 0;
    while (w < kWordMax && isAlpha(p[w]))
        ++w;
    std::memcpy(word, p, static_cast<size_t>(w));
    word[w] = '\0';
    if (w > 0) {
        const int32_t geometry = appkeywordvalue(word, kGeometryColumn);
        if (geometry > 0 && geometry <= 16 && kGeometryTokens[geometry - 1] != 0 && LpTextIdSpecLength(p + w) > 0) {
            const int32_t token = kGeometryTokens[geometry - 1];
            // The immediates take their coordinates in free mode.
            const bool immediate = kGeometryItems[geometry - 1] == nullptr;
            const char* item = immediate ? appkeywordtext(geometry, kGeometryColumn) : kGeometryItems[geometry - 1];
            bothModes(immediate ? 0 : 1);
            setText(item, std::strlen(item));
            s.position += w;
            return token;
        }
        const int32_t fe = appkeywordvalue(word, kFiniteElementColumn);
        if (fe > 0 && LpTextIdSpecLength(p + w) > 0) {
            bothModes(1);
            setText(kFiniteElementItems[fe - 1], std::strlen(kFiniteElementItems[fe - 1]));
            s.position += w;
            return kFiniteElementTokens[fe - 1];
        }
        char name[LpPicklistTokenSize];
        int32_t length = 0;
        int32_t digits = 0;
        if (appkeywordvalue(word, kShapeColumn) > 0) {
            if (extendedName(p, &length, name, &digits)) {
                const int32_t shape = appkeywordvalue(name, kShapeColumn);
                if (shape > 0 && LpTextIdSpecLength(p + length) > 0) {
                    bothModes(1);
                    const char* canonical = appkeywordtext(shape, kShapeColumn);
                    const size_t size = std::strlen(canonical);
                    std::memcpy(s.text, canonical, size);
                    // Digits typed after the name are kept behind the table's spelling.
                    std::memcpy(s.text + size, p + digits, static_cast<size_t>(length - digits));
                    s.text[size + static_cast<size_t>(length - digits)] = '\0';
                    s.position += length;
                    return kShapes[shape - 1].token;
                }
            }
        } else if (appkeywordvalue(word, kConnectorColumn) > 0) {
            if (extendedName(p, &length, name, &digits)) {
                const int32_t kind = appkeywordvalue(name, kConnectorColumn);
                if (kind > 0 && LpTextIdSpecLength(p + length) > 0) {
                    bothModes(1);
                    const char* canonical = appkeywordtext(kind, kConnectorColumn);
                    setText(canonical, std::strlen(canonical));
                    s.position += length;
                    // Relies on the connector tokens being numbered in the order of column 14:
                    // kind 1 gives LpTokFast, kind 3 gives LpTokFast + 2.
                    return LpTokFast + kind - 1;
                }
            }
        }
        // U, V and Side are special only inside a group; elsewhere they end up as plain words.
        // Both SI and side leave the text Side.
        if (s.mode == 4) {
            if (LpTextIsU(p))
                return take(LpTokU, 1);
            if (LpTextIsV(p))
                return take(LpTokV, 1);
            if (const int32_t side = LpTextSideLength(p); side > 0) {
                setText("Side", 4);
                s.position += side;
                return LpTokSide;
            }
        }
    }
    const int32_t run = LpTextWordLength(p);
    // Reached for a delimiter that oneToken has no case for, such as a tab, which is not skipped
    // as a blank. The position stays where it is.
    if (run == 0) {
        s.text[0] = '\0';
        return LpTokUnreadable;
    }
    if (run > kWordMax) {
        s.status = LpSyntaxError;
        return LpTokError;
    }
    // A plain word ends the id list or group it stands in, so the numbers after it are read as
    // free values.
    bothModes(0);
    return take(LpTokWord, run);
}

// The mode decides what may directly follow an integer. Text that breaks the rule goes to wordRule
// whole, so 12abc is not split into a number and a word.
int32_t number(const char* p)
{
    LpPicklistParseState& s = lpparsestate();
    const int32_t integer = LpTextIntegerLength(p);
    switch (s.mode) {
    case 0:
    case 4: {
        // Tried first because 1.5 also starts with an integer. Plain digits measure 0 here, so 12
        // still reaches the integer tests.
        const int32_t real = LpTextRealLength(p);
        if (real > 0)
            return LpTextIsDelimiter(p[real]) ? take(LpTokReal, real) : wordRule(p);
        if (integer == 0)
            return wordRule(p);
        if (LpTextIsDelimiter(p[integer])) {
            const char* after = p + integer + LpTextSkipBlanks(p + integer);
            return take(*after == '(' ? LpTokRepeat : LpTokInteger, integer);
        }
        if (s.mode == 0) {
            const int32_t suffix = LpTextRangeSuffixLength(p + integer);
            if (suffix > 0 && LpTextIsDelimiter(p[integer + suffix])) {
                // Only the 1 of 1:10 is taken. Mode 1 lets the colon be read next, which sets mode
                // 2 for the 10; the delimiter after that restores savedMode, still 0.
                s.mode = 1;
                return take(LpTokRangeStart, integer);
            }
        }
        return wordRule(p);
    }
    case 1:
    case 2: {
        if (integer == 0)
            return wordRule(p);
        if (LpTextIsDelimiter(p[integer])) {
            s.mode = s.savedMode;
            return take(LpTokIdInteger, integer);
        }
        const char* q = p + integer;
        // The rest is checked but not consumed. In 1:10:2 the 1 must be followed by a valid :10:2
        // and later the 10 by :2, while the separators become tokens of their own.
        q += s.mode == 1 ? LpTextRangeSuffixLength(q) : LpTextStepLength(q);
        q += LpTextPathLength(q);
        return LpTextIsDelimiter(*q) ? take(LpTokIdInteger, integer) : wordRule(p);
    }
    default: {
        if (integer == 0)
            return wordRule(p);
        if (!LpTextIsDelimiter(p[integer + LpTextPathLength(p + integer)]))
            return wordRule(p);
        s.mode = s.savedMode;
        return take(LpTokInteger, integer);
    }
    }
}

// The test for a range separator in mode 1: "#" or an integer directly,
// then an optional step, a path and a delimiter.
bool rangeEndFollows(const char* p)
{
    const int32_t id = highestOrInteger(p);
    if (id == 0)
        return false;
    const char* q = p + id;
    q += LpTextStepLength(q);
    q += LpTextPathLength(q);
    return LpTextIsDelimiter(*q);
}

// The test for a step separator in mode 2: an integer directly, a path and
// a delimiter.
bool stepFollows(const char* p)
{
    const int32_t integer = LpTextIntegerLength(p);
    return integer > 0 && LpTextIsDelimiter(p[integer + LpTextPathLength(p + integer)]);
}

int32_t oneToken()
{
    LpPicklistParseState& s = lpparsestate();
    s.position += LpTextSkipBlanks(s.source + s.position);
    const char* p = s.source + s.position;
    const char c = *p;
    switch (c) {
    case '\0':
        s.text[0] = '\0';
        return LpTokEnd;
    case '#': {
        const char* q = p + 1;
        if (s.mode == 1)
            q += LpTextRangeSuffixLength(q);
        else if (s.mode == 2)
            q += LpTextStepLength(q);
        if ((s.mode == 1 || s.mode == 2) && LpTextIsDelimiter(q[LpTextPathLength(q)]))
            return take(LpTokHighest, 1);
        return wordRule(p);
    }
    case '(':
        // Only U, V or Side behind the parenthesis opens a parameter group. savedMode is left
        // alone here, so the closing parenthesis leads back to the id list.
        if ((s.mode == 1 || s.mode == 2) && LpTextParameterWordLength(p + 1 + LpTextSkipBlanks(p + 1)) > 0) {
            s.mode = 4;
            return take(LpTokGroupOpen, 1);
        }
        bothModes(0);
        return take(LpTokOpen, 1);
    case ')':
        if (s.mode == 4) {
            s.mode = s.savedMode;
            return take(LpTokGroupClose, 1);
        }
        bothModes(0);
        return take(LpTokClose, 1);
    case ',':
    case '/':
        // LpPicklistLexer has already dropped one separator after the previous token, so one found
        // here marks an empty field: a,,b gives a, ~ and b.
        setText("~", 1);
        s.position += 1;
        return LpTokWord;
    case '.':
        if (s.mode == 1)
            return take(LpTokDot, 1);
        if (s.mode == 2) {
            s.mode = 1;
            return take(LpTokDot, 1);
        }
        return number(p);
    case ':':
        if (s.mode == 1 && rangeEndFollows(p + 1)) {
            s.mode = 2;
            return take(LpTokColon, 1);
        }
        if (s.mode == 2 && stepFollows(p + 1)) {
            s.mode = 3;
            return take(LpTokColon, 1);
        }
        return wordRule(p);
    case 'T':
    case 't':
        // The range end must follow directly, so 1T10 is a range while a word such as Top goes to
        // wordRule.
        if (s.mode == 1 && rangeEndFollows(p + 1)) {
            s.mode = 2;
            return take(LpTokThrough, 1);
        }
        return wordRule(p);
    case 'B':
    case 'b':
        if (s.mode == 2 && stepFollows(p + 1)) {
            s.mode = 3;
            return take(LpTokBy, 1);
        }
        return wordRule(p);
    case '[':
    case ']':
    case '{':
    case '}':
    case '<':
    case '>': {
        bothModes(0);
        const int32_t token = c == '[' ? LpTokBracketOpen
                              : c == ']' ? LpTokBracketClose
                              : c == '{' ? LpTokBraceOpen
                              : c == '}' ? LpTokBraceClose
                              : c == '<' ? LpTokAngleOpen
                                         : LpTokAngleClose;
        return take(token, 1);
    }
    default:
        if (isDigit(c) || c == '+' || c == '-')
            return number(p);
        return wordRule(p);
    }
}

} // namespace

int32_t LpTextSkipBlanks(const char* p)
{
    int32_t n = 0;
    while (p[n] == ' ' || p[n] == '\n')
        ++n;
    return n;
}

bool LpTextIsSeparator(char c)
{
    return c == ' ' || c == ',' || c == '/';
}

// The end of the text counts as a delimiter, which stops LpTextWordLength. Colon, dot and # do not
// count, so 1:10 is a single word to it.
bool LpTextIsDelimiter(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u <= 32 || u >= 127 || std::strchr("(),/<>[]{}", c) != nullptr;
}

int32_t LpTextWordLength(const char* p)
{
    int32_t n = 0;
    while (!LpTextIsDelimiter(p[n]))
        ++n;
    return n;
}

int32_t LpTextIntegerLength(const char* p)
{
    const int32_t sign = (*p == '+' || *p == '-') ? 1 : 0;
    const int32_t digits = digitRun(p + sign);
    return digits > 0 ? sign + digits : 0;
}

// Needs a digit and a point or an exponent: 5. gives 2, 1e5 gives 3 and 12 gives 0. An exponent
// letter without digits spoils the whole number, so 1.5e gives 0.
int32_t LpTextRealLength(const char* p)
{
    int32_t n = (*p == '+' || *p == '-') ? 1 : 0;
    int32_t digits = digitRun(p + n);
    n += digits;
    bool point = false;
    if (p[n] == '.') {
        point = true;
        ++n;
        const int32_t fraction = digitRun(p + n);
        digits += fraction;
        n += fraction;
    }
    if (digits == 0)
        return 0;
    if (p[n] == 'E' || p[n] == 'e') {
        int32_t e = n + 1;
        if (p[e] == '+' || p[e] == '-')
            ++e;
        const int32_t exponent = digitRun(p + e);
        if (exponent == 0)
            return 0;
        return e + exponent;
    }
    return point ? n : 0;
}

int32_t LpTextIdLength(const char* p)
{
    return *p == '#' ? 1 : LpTextIntegerLength(p);
}

// Counts at most three parts, and a dot only with digits behind it: .1.2.3 gives 6 and .1.x gives
// 2. The leftover dot is no delimiter, so the caller's test then fails.
int32_t LpTextPathLength(const char* p)
{
    int32_t n = 0;
    for (int32_t part = 0; part < 3 && p[n] == '.'; ++part) {
        const int32_t digits = digitRun(p + n + 1);
        if (digits == 0)
            break;
        n += 1 + digits;
    }
    return n;
}

int32_t LpTextStepLength(const char* p)
{
    if (*p != ':' && *p != 'B' && *p != 'b')
        return 0;
    const int32_t integer = LpTextIntegerLength(p + 1);
    return integer > 0 ? 1 + integer : 0;
}

// For :10:2 the separator, end and step add up to 1 + 2 + 2 = 5. Without an end the result is 0,
// which leaves the separator standing where callers look for a delimiter.
int32_t LpTextRangeSuffixLength(const char* p)
{
    if (*p != ':' && *p != 'T' && *p != 't')
        return 0;
    const int32_t end = highestOrInteger(p + 1);
    if (end == 0)
        return 0;
    return 1 + end + LpTextStepLength(p + 1 + end);
}

// Blanks may precede the id, and range and path are optional: " 5:9.1" measures 1 + 1 + 2 + 2 = 6.
int32_t LpTextIdSpecLength(const char* p)
{
    int32_t n = LpTextSkipBlanks(p);
    const int32_t id = highestOrInteger(p + n);
    if (id == 0)
        return 0;
    n += id;
    n += LpTextRangeSuffixLength(p + n);
    return n + LpTextPathLength(p + n);
}

// Takes SI and SIDE but not SID. The tests stop at the first mismatch, so nothing past the
// terminator is read.
int32_t LpTextSideLength(const char* p)
{
    if (upper(p[0]) != 'S' || upper(p[1]) != 'I')
        return 0;
    if (LpTextIsDelimiter(p[2]))
        return 2;
    return upper(p[2]) == 'D' && upper(p[3]) == 'E' && LpTextIsDelimiter(p[4]) ? 4 : 0;
}

bool LpTextIsU(const char* p)
{
    return upper(p[0]) == 'U' && LpTextIsDelimiter(p[1]);
}

bool LpTextIsV(const char* p)
{
    return upper(p[0]) == 'V' && LpTextIsDelimiter(p[1]);
}

int32_t LpTextParameterWordLength(const char* p)
{
    if (LpTextIsU(p) || LpTextIsV(p))
        return 1;
    return LpTextSideLength(p);
}

// Drops blanks and at most one separator after a token, so "a b" and "a , b" read alike; a second
// separator is left for the next call. After an unreadable or failed token the position is not
// moved.
int32_t LpPicklistLexer()
{
    LpPicklistParseState& s = lpparsestate();
    const int32_t token = oneToken();
    if (token == LpTokUnreadable || token == LpTokError)
        return token;
    s.position += LpTextSkipBlanks(s.source + s.position);
    if (LpTextIsSeparator(s.source[s.position]))
        s.position += 1;
    return token;
}

// Searches by token because kShapes is ordered by column value. A token without a row gives -1
// three times, which sets no limit.
void lpshapefilters(int32_t token, int32_t* dimensionality, int32_t* order, int32_t* edgeCount)
{
    for (const ShapeRow& row : kShapes) {
        if (row.token == token) {
            *dimensionality = row.dimensionality;
            *order = row.order;
            *edgeCount = row.edgeCount;
            return;
        }
    }
    *dimensionality = *order = *edgeCount = -1;
}
