/*
 * Cuts input lines into tokens on demand, keeping just one current token in smstate().lex. The
 * token's position is the read cursor: it stands behind the token, and null means the line is used
 * up, so that the next smtokenget fetches another. lineKind selects the rules: directive lines
 * split at blanks in smtokendirective, command lines come as single characters, other lines get
 * the full token set. Token text lives in one reused buffer, so a caller that needs it after the
 * next read must copy it. smprsspecials handles preprocessor and directive lines whole, then asks
 * for a fresh token through nextTokenNeeded.
 */
#include "sm/parser/sm_input.h"

#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/strings/text_utils.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

// The lexer: one current token, read on demand from the current line.

namespace {

constexpr int32_t kApplication = 16;
// The largest finite float, held as a double so that a literal can be checked before it is
// narrowed.
constexpr double kRealLimit = 3.4028234663852886e38;

SmLexState& lx()
{
    return smstate().lex;
}

SmToken& tok()
{
    return smstate().lex.token;
}

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

bool nameChar(char c)
{
    // The cast matters: the ctype functions are undefined for negative char values other than EOF.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

char* skipBlanks(char* p)
{
    while (blank(*p))
        ++p;
    return p;
}

void endOfLine()
{
    SmToken& t = tok();
    // A ";" also yields SmTokEnd but keeps a position, so null is what tells the end of the line
    // from the end of a statement.
    t.position = nullptr;
    lx().lineStatements = 0;
    t.type = SmTokEnd;
}

void charToken(char* p)
{
    SmToken& t = tok();
    t.type = SmTokChar;
    t.character = *p;
    t.value.character = *p;
    t.position = p + 1;
}

// The token text: n characters from p.
void setText(const char* p, size_t n)
{
    // If the buffer cannot grow, the text stays the empty string that smtokenget stored.
    if (!smtokenalloc(static_cast<int32_t>(n) + 1))
        return;
    std::memcpy(tok().value.text, p, n);
    tok().value.text[n] = '\0';
}

// A string from the character after its opening quote; "" inside stands for ".
void stringToken(char* p)
{
    SmToken& t = tok();
    // The text cannot be longer than the line it comes from, so one allocation up front spares a
    // bounds check per character.
    if (!smtokenalloc(lx().lineLength + 1))
        return;
    char* out = t.value.text;
    for (;;) {
        if (*p == '\0') {
            *out = '\0';
            t.type = SmTokString;
            t.position = p;
            smerrorvoid(5, 7000074);
            return;
        }
        if (*p == '"') {
            // The source "a""b" yields a"b.
            if (p[1] == '"') {
                *out++ = '"';
                p += 2;
                continue;
            }
            *out = '\0';
            t.type = SmTokString;
            t.position = p + 1;
            return;
        }
        *out++ = *p++;
    }
}

// Only blanks and tabs from p to the end of the line.
bool restIsBlank(const char* p)
{
    while (blank(*p))
        ++p;
    return *p == '\0';
}

// Skips a comment from behind its "/*", reading further lines; false when
// the input ended inside it (the token is then the end).
bool skipComment(char* p)
{
    SmLexState& L = lx();
    L.inComment = true;
    for (;;) {
        char* close = std::strstr(p, "*/");
        if (close) {
            L.inComment = false;
            tok().position = close + 2;
            return true;
        }
        if (smstate().report.compileStop) {
            L.inComment = false;
            endOfLine();
            return false;
        }
        if (smgetnextline() != 0) {
            tok().type = SmTokEnd;
            tok().position = nullptr;
            L.endOfInput = true;
            return false;
        }
        // smgetnextline leaves the start of the new line in the token's position; the search for
        // the closing mark resumes there.
        p = tok().position;
    }
}

// A continuation "@": the statement goes on with the next line.
void continueLine()
{
    SmLexState& L = lx();
    // Only the position is cleared and no end token is set, so the caller's loop reads on in the
    // same statement.
    tok().position = nullptr;
    SmInputLevel& l = L.levels[L.level];
    if ((l.flags & SmLevelBoundary) && !(l.flags & SmLevelOneLine)) {
        l.flags &= ~SmLevelBoundary;
        L.endOfInput = true;
    }
}

int32_t twoCharOperator(const char* p)
{
    // The index in this table becomes value.integer of the token and is compared with the SmOp
    // constants by smtokisop, so the order must match theirs.
    static const char* const ops[] = {"==", "!=", "<=", ">=", "//", "||", "&&", "**", "+=", "-="};
    for (int32_t k = 0; k < 10; ++k)
        if (p[0] == ops[k][0] && p[1] == ops[k][1])
            return k;
    return -1;
}

bool hexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

void numberToken(char* p)
{
    SmToken& t = tok();
    // Without a hex digit behind the x this is no hex literal: 0xg reads as the integer 0 followed
    // by the name xg.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexDigit(p[2])) {
        char* q = p + 2;
        uint64_t v = 0;
        bool over = false;
        for (; hexDigit(*q); ++q) {
            v = v * 16 + static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(*q))
                                                   ? *q - '0'
                                                   : std::tolower(static_cast<unsigned char>(*q)) - 'a' + 10);
            // The flag must stick, because a very long literal can wrap v back into range.
            // 0xFFFFFFFF passes and becomes -1, 0x100000000 is refused.
            over = over || v > 0xFFFFFFFFu;
        }
        t.type = SmTokInteger;
        // Up to 32 bits are taken as the integer's bit pattern.
        t.value.integer = over ? 0 : static_cast<int32_t>(static_cast<uint32_t>(v));
        t.position = q;
        if (over)
            smerrorvoid(3, 7000021);
        return;
    }
    char* q = p;
    while (digit(*q))
        ++q;
    // A point or an exponent makes the literal real: 7. and 1e3 are real, 7 is an integer.
    const bool real = *q == '.' || *q == 'e' || *q == 'E';
    if (real) {
        if (*q == '.') {
            ++q;
            while (digit(*q))
                ++q;
        }
        if (*q == 'e' || *q == 'E') {
            ++q;
            if (*q == '+' || *q == '-')
                ++q;
            while (digit(*q))
                ++q;
        }
    }
    const std::string text(p, static_cast<size_t>(q - p));
    t.position = q;
    // The conversions set errno on a range error but do not clear it on success, so an old value
    // would look like an overflow.
    errno = 0;
    if (real) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        t.type = SmTokReal;
        // 1e39 fits a double and is caught by the limit; 1e400 exceeds even the double and is
        // caught by ERANGE.
        if (errno == ERANGE || v > kRealLimit || v < -kRealLimit) {
            t.value.real = 0.0f;
            smerrorvoid(3, 7000021);
        } else {
            t.value.real = static_cast<float>(v);
        }
        return;
    }
    // The sign is no part of the literal, so 2147483648 is refused even behind a minus.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    t.type = SmTokInteger;
    // A decimal literal beyond the int32 range is an error, as a real one is.
    if (errno == ERANGE || v > INT_MAX) {
        t.value.integer = 0;
        smerrorvoid(3, 7000021);
    } else {
        t.value.integer = static_cast<int32_t>(v);
    }
}

// Pairs a word with its keyword code. Codes 9 to 17 are missing from the main table because
// smtokenkwd forms them from "else" and "end" with a second word.
struct Keyword {
    const char* word;
    int32_t code;
};

// One-word keywords, grouped by first letter in the order searched.
constexpr Keyword kKeywords[] = {
    {"break", 1},     {"by", 2},          {"case", 3},      {"classwide", 5}, {"class", 4},
    {"continue", 6},  {"default", 7},     {"dump", 8},      {"false", 18},    {"for", 19},
    {"function", 20}, {"global", 21},     {"if", 22},       {"informative", 23}, {"integer", 24},
    {"list", 25},     {"local", 26},      {"logical", 27},  {"on", 28},       {"readonly", 29},
    {"real", 30},     {"repeat", 31},     {"return", 32},   {"static", 33},   {"string", 34},
    {"switch", 35},   {"then", 36},       {"to", 37},       {"true", 38},     {"until", 39},
    {"virtual", 40},  {"while", 41},      {"widget_null", 42}, {"widget", 43},
};

// Second words after "end". Their codes must stay one unbroken run from 11 to 17, since smendtoken
// tests them as a range.
constexpr Keyword kEndWords[] = {{"class", 11}, {"for", 12}, {"function", 13}, {"if", 14},
                                 {"list", 15},  {"switch", 16}, {"while", 17}};

// The position behind word at p when word is there as a whole word.
char* matchWord(char* p, const char* word)
{
    const size_t n = std::strlen(word);
    // The character behind the word decides: "format" is not "for", and "classwide" does not match
    // "class" whichever is searched first.
    if (std::strncmp(p, word, n) != 0 || nameChar(p[n]))
        return nullptr;
    return p + n;
}

void lowerWord(char* p)
{
    // Changes the line itself, which is why names and keywords are the same in either case.
    for (; nameChar(*p); ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

// Skips the rest of the line's tokens.
void dropLine()
{
    // The test has to come first: with a null position smtokenget would already take a token from
    // the next line. A ";" does not stop the loop.
    while (tok().position != nullptr)
        smtokenget();
}

} // namespace

extern "C" {

int32_t smtokenalloc(int32_t n)
{
    SmLexState& L = lx();
    if (n >= L.tokenCapacity) {
        // Rounds up to the next multiple of 100 above n: 100 gives 200, 250 gives 300.
        const int64_t size = (static_cast<int64_t>(n) / 100 + 1) * 100;
        auto* block = static_cast<char*>(MemAlloc(kApplication, static_cast<uint64_t>(size), __FILE__, __LINE__));
        if (!block) {
            smerrorvoid(6, 7000065);
            return 0;
        }
        // The old buffer is freed only once the new one exists, so a failed allocation leaves it
        // usable. Its text is not carried over; space must be requested before writing.
        MemFree(kApplication, L.tokenBuffer, __FILE__, __LINE__);
        L.tokenBuffer = block;
        L.tokenCapacity = static_cast<int32_t>(size);
        L.tokenBuffer[0] = '\0';
    }
    // Set on every call, also when nothing grew, so that the token's text points at the current
    // buffer again.
    L.token.value.text = L.tokenBuffer;
    return 1;
}

// Returns the position behind the keyword, or text itself with SmNoKeyword. The first word must
// already be in lower case; the second is lowered here.
char* smtokenkwd(char* text, int32_t* code)
{
    *code = SmNoKeyword;
    // "else" and "end" may run into their second word, with or without spaces.
    const bool isElse = std::strncmp(text, "else", 4) == 0;
    if (isElse || std::strncmp(text, "end", 3) == 0) {
        char* after = text + (isElse ? 4 : 3);
        char* second = after;
        while (*second == ' ')
            ++second;
        lowerWord(second);
        if (isElse) {
            // "elseif" and "else   if" both give code 9.
            if (char* end = matchWord(second, "if")) {
                *code = 9;
                return end;
            }
            // Looks directly behind "else", not at the second word: "else x" is the keyword with x
            // still to be read, "elsewhere" is a plain name.
            if (!nameChar(*after)) {
                *code = 10;
                return after;
            }
            return text;
        }
        for (const Keyword& k : kEndWords)
            if (char* end = matchWord(second, k.word)) {
                *code = k.code;
                return end;
            }
        // A bare "end", or one with another word behind it, is no keyword and is read as a name.
        return text;
    }
    for (const Keyword& k : kKeywords) {
        if (k.word[0] != text[0])
            continue;
        if (char* end = matchWord(text, k.word)) {
            *code = k.code;
            return end;
        }
    }
    return text;
}

void smtokenget(void)
{
    SmLexState& L = lx();
    SmToken& t = tok();
    for (;;) {
        L.nextTokenNeeded = false;
        if (!smtokenalloc(100)) {
            endOfLine();
            return;
        }
        t.value.text[0] = '\0';
        t.keyword = SmNoKeyword;
        t.character = 0;
        // A null position is the request for a new line; only when none can be had is the input at
        // its end.
        if (!t.position && smgetnextline() != 0) {
            t.type = SmTokEnd;
            t.position = nullptr;
            L.endOfInput = true;
            return;
        }
        // Tested after the fetch, because a new line can bring a new kind.
        if (L.lineKind == SmLineDirective) {
            smtokendirective();
            return;
        }
        char* p = skipBlanks(t.position);
        if (*p == '\0') {
            endOfLine();
            return;
        }
        if (*p == ';') {
            t.type = SmTokEnd;
            t.position = p + 1;
            return;
        }
        if (L.lineKind == SmLineCommand) {
            charToken(p);
            return;
        }
        // Tried before single characters, otherwise "<=" would come out as "<" and "=".
        const int32_t op = twoCharOperator(p);
        if (op >= 0) {
            t.type = SmTokOperator;
            t.value.integer = op;
            t.position = p + 2;
            return;
        }
        if (std::isalpha(static_cast<unsigned char>(*p)) || *p == '_') {
            lowerWord(p);
            char* q = p;
            while (nameChar(*q))
                ++q;
            int32_t code = SmNoKeyword;
            char* after = smtokenkwd(p, &code);
            if (code != SmNoKeyword) {
                t.type = SmTokKeyword;
                t.keyword = code;
                // A two-word keyword reaches beyond the first word, so the cursor and the token
                // text must cover both parts of "end if".
                q = after;
            } else {
                t.type = SmTokName;
            }
            t.position = q;
            setText(p, static_cast<size_t>(q - p));
            return;
        }
        if (*p == '"') {
            stringToken(p + 1);
            return;
        }
        // .5 is a number, but a point before a letter stays a character, as smprsexpr00 needs for
        // a member call.
        if (digit(*p) || (*p == '.' && digit(p[1]))) {
            numberToken(p);
            return;
        }
        if (p[0] == '/' && p[1] == '*') {
            if (!skipComment(p + 2))
                return;
            // Starting over makes a comment count as blank space, even one that spans several
            // lines within a statement.
            continue;
        }
        if (*p == '@' && restIsBlank(p + 1)) {
            continueLine();
            continue;
        }
        charToken(p);
        return;
    }
}

void smtokendirective(void)
{
    SmLexState& L = lx();
    SmToken& t = tok();
    for (;;) {
        char* p = skipBlanks(t.position);
        if (*p == '\0') {
            endOfLine();
            return;
        }
        if (*p == ',') {
            charToken(p);
            return;
        }
        if (*p == '"') {
            stringToken(p + 1);
            return;
        }
        if (p[0] == '/' && p[1] == '*') {
            if (!skipComment(p + 2))
                return;
            // skipComment may have read further lines, so the kind is set back to keep directive
            // rules for what follows the comment.
            L.lineKind = SmLineDirective;
            continue;
        }
        if (*p == '@' && restIsBlank(p + 1)) {
            // The directive goes on with the next input line, whatever it starts with.
            continueLine();
            // The line is fetched here rather than by smtokenget, so that its kind can be
            // overridden before anything is read from it.
            if (smgetnextline() != 0) {
                t.type = SmTokEnd;
                L.endOfInput = true;
                return;
            }
            L.lineKind = SmLineDirective;
            continue;
        }
        char* q = p;
        // Only a blank ends a word: "a,b" is one token, while a comma standing at the start of a
        // token is returned alone. Digits come out as strings too.
        while (*q && !blank(*q))
            ++q;
        t.type = SmTokString;
        t.position = q;
        setText(p, static_cast<size_t>(q - p));
        return;
    }
}

int32_t smprsspecials(void)
{
    SmLexState& L = lx();
    // The pending token must be read first, since that may fetch the line whose kind is tested
    // below. A result of 1 means the special line has been dealt with.
    if (L.nextTokenNeeded)
        smtokenget();
    if (L.lineKind == SmLinePreprocessor) {
        smprspreproc();
        return 1;
    }
    if (L.lineKind == SmLineDirective) {
        smprsdirective();
        return 1;
    }
    return 0;
}

void smprspreproc(void)
{
    SmLexState& L = lx();
    SmToken& t = tok();
    // The current token is the "#".
    if (t.type == SmTokChar && t.character == '#')
        smtokenget();
    if (t.type == SmTokInteger) {
        const int32_t n = t.value.integer;
        smtokenget();
        if (t.type == SmTokString) {
            SmInputLevel& l = L.levels[L.level];
            std::snprintf(l.fileName, sizeof l.fileName, "%s", t.value.text);
            // The number belongs to the line that follows, hence one less: # 12 "a" sets the count
            // to 11.
            l.lineCount = n - 1;
        }
    }
    dropLine();
    // Reset only after dropLine, because lineKind still steers how the dropped tokens are read.
    L.lineKind = SmLineKcl;
    L.nextTokenNeeded = true;
}

void smprsdirective(void)
{
    SmLexState& L = lx();
    SmToken& t = tok();
    if (t.type != SmTokString) {
        smerrortoken(4, 7000121);
    } else {
        struct Handler {
            const char* word;
            int32_t letters; // 0: exact
            void (*run)(void);
        };
        static const Handler handlers[] = {
            {"compile", 3, smdircompile}, {"input", 3, smdirinput}, {"path", 3, smdirpath},
            {"library", 3, smdirlibrary}, {"idebug", 0, smdiridebug}, {"debug", 3, smdirdebug},
            {"trace", 3, smdirtrace},     {"options", 3, smdiroptions}, {"size", 3, smdirsize},
            {"clear", 3, smdirclear},
        };
        const std::string word = t.value.text;
        const Handler* found = nullptr;
        // The first match wins, so the table's order matters where an abbreviation could fit
        // several words. "idebug" must be written out, though case is ignored.
        for (const Handler& h : handlers) {
            const bool match = h.letters == 0 ? stringcmpnocase(word.c_str(), h.word) == 0
                                              : stringabbrev(word.c_str(), h.word, h.letters) != 0;
            if (match) {
                found = &h;
                break;
            }
        }
        if (!found) {
            smerrortext(4, 7000121, word.c_str());
        } else {
            found->run(); // the lexer stands behind the directive's word
        }
    }
    // Drops whatever the handler left unread; if it used up the line, the position is null and
    // nothing happens.
    dropLine();
    L.lineKind = SmLineKcl;
    L.nextTokenNeeded = true;
}

int32_t smendtoken(const char* expected)
{
    const SmToken& t = tok();
    // Catches an "end ..." keyword where another was expected. Setting compileStop makes
    // smprsstopped true from here on, so callers get out without emitting more.
    if (t.type != SmTokKeyword || t.keyword < 11 || t.keyword > 17)
        return 0;
    smerrortext(4, 7000010, expected);
    smstate().report.compileStop = true;
    return 1;
}

} // extern "C"
