/*
 * Evaluates a text of arithmetic by recursive descent and keeps a list of the texts it was given.
 * The methods expr, term, power, unary and primary each handle one level of precedence and share a
 * cursor and an ok flag. Once the flag is false it stays false, and smsysevalreal looks at it only
 * after the parse has ended.
 */
#include "arithmetic_evaluator.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace fieldtest {

std::vector<std::string>& evaluatedTexts()
{
    static std::vector<std::string> texts;
    return texts;
}

namespace {

struct Parser {
    const char* p;
    bool ok = true;

    void blanks()
    {
        while (*p == ' ')
            ++p;
    }
    bool take(char c)
    {
        blanks();
        if (*p != c)
            return false;
        ++p;
        return true;
    }
    double expr()
    {
        double v = term();
        for (;;) {
            if (take('+'))
                v += term();
            else if (take('-'))
                v -= term();
            else
                return v;
        }
    }
    double term()
    {
        double v = power();
        for (;;) {
            if (take('*'))
                v *= power();
            else if (take('/'))
                v /= power();
            else
                return v;
        }
    }
    double power()
    {
        // The exponent passes through here too, so it may carry its own sign: 2^-1 gives 0.5.
        const double base = unary();
        // Recursing for the exponent groups powers from the right: 2^3^2 is 2^9 = 512, not 64.
        return take('^') ? std::pow(base, power()) : base;
    }
    double unary()
    {
        if (take('-'))
            return -unary();
        if (take('+'))
            return unary();
        return primary();
    }
    double primary()
    {
        blanks();
        if (take('(')) {
            const double v = expr();
            ok = ok && take(')');
            return v;
        }
        if (std::strncmp(p, "MAX(", 4) == 0) {
            p += 4;
            const double a = expr();
            ok = ok && take(',');
            const double b = expr();
            ok = ok && take(')');
            return std::fmax(a, b);
        }
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        // A leading letter is refused because strtod would otherwise accept words such as inf or
        // nan. The cursor then stays where it is.
        if (end == p || std::isalpha(static_cast<unsigned char>(*p)))
            ok = false;
        else
            p = end;
        return v;
    }
};

} // namespace
} // namespace fieldtest

extern "C" int32_t smsysevalreal(const char* text, float* value)
{
    // The text is stored before parsing, so a refused text is in the list as well.
    fieldtest::evaluatedTexts().emplace_back(text);
    fieldtest::Parser parser{text};
    const double v = parser.expr();
    parser.blanks();
    // Text left over after a complete expression is an error too, as in "1 2".
    if (!parser.ok || *parser.p != '\0') {
        *value = 0.0f;
        return 7000009;
    }
    *value = static_cast<float>(v);
    return 0;
}
