/*
 * Turns a template text file into numbered record lines of checked fields. The constructor opens
 * the file and throws if it can't; next() then splits one line at a time into fields_, and the
 * typed readers word(), integer(), real() and text() interpret those fields. Because next() clears
 * fields_, the readers serve the current line alone, and references they return must not be kept
 * past the following next(). Faults in a line are thrown as TemplateLineError with the current
 * line_, so callers need no line counting of their own.
 */
#include "db/template/template_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Counting the carriage return as a blank lets files with CRLF line ends read the same as those
// with LF.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A last line without a newline still counts as a line, since any character read makes the result
// true. An empty line gives true with an empty string; false means that nothing was left to read.
bool readLine(std::FILE* f, std::string& line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n')
            return true;
        line += static_cast<char>(c);
    }
    return any;
}

// Whole-text decimal integer with an optional sign.
bool parseInteger(const std::string& s, int64_t& value)
{
    // Twenty characters are enough for the longest int64 value, -9223372036854775808 with its
    // sign.
    if (s.empty() || s.size() > 20)
        return false;
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i == s.size())
        return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9')
            return false;
    // strtoll reports overflow through errno alone and never clears it, so a stale value would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

bool parseDecimal(const std::string& s, double& value)
{
    if (s.empty())
        return false;
    // This filter refuses forms that strtod itself would accept: leading spaces, hexadecimal,
    // "inf" and "nan".
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
            return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

} // namespace

TemplateLines::TemplateLines(std::string path) : path_(std::move(path))
{
    // Opened without waiting (a pipe nobody writes would hold the creation
    // for ever) and read only when what was opened is a file.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw TemplateLineError(path_ + ": cannot be read: " + std::strerror(errno));
    struct stat st {};
    const bool file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const int flags = file ? ::fcntl(fd, F_GETFL) : -1;
    // Waiting mode is restored before the stream is made, as the flag was wanted only for the
    // open. Once fdopen succeeds, the stream owns fd and the destructor's fclose closes both.
    if (file && flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
        file_ = ::fdopen(fd, "rb");
    if (!file_) {
        // close() may change errno, so it is saved first. The descriptor is closed by hand because
        // a constructor that throws never runs its destructor.
        const int error = errno;
        ::close(fd);
        throw TemplateLineError(path_ + (file ? ": cannot be read: " + std::string(std::strerror(error))
                                              : std::string(": is not a file")));
    }
}

TemplateLines::~TemplateLines()
{
    if (file_)
        std::fclose(file_);
}

void TemplateLines::failAt(int32_t line, const std::string& what) const
{
    throw TemplateLineError(path_ + ":" + std::to_string(line) + ": " + what);
}

void TemplateLines::failFile(const std::string& what) const { throw TemplateLineError(path_ + ": " + what); }

bool TemplateLines::next()
{
    std::string text;
    while (readLine(file_, text)) {
        // Blank and comment lines are counted too, so the number in a message matches what an
        // editor shows.
        ++line_;
        fields_.clear();
        size_t i = 0;
        while (true) {
            while (i < text.size() && isBlank(text[i]))
                ++i;
            if (i == text.size() || text[i] == '#')
                break;
            TemplateField field;
            // There is no escape character: the text runs to the next double quote and so cannot
            // hold one. A # or a blank inside it is kept as it stands.
            if (text[i] == '"') {
                const size_t close = text.find('"', i + 1);
                if (close == std::string::npos)
                    fail("a text has no closing double quote");
                field.text = text.substr(i + 1, close - i - 1);
                field.quoted = true;
                i = close + 1;
                if (i < text.size() && !isBlank(text[i]) && text[i] != '#')
                    fail("a blank must follow the text \"" + field.text + "\"");
            } else {
                const size_t begin = i;
                while (i < text.size() && !isBlank(text[i]) && text[i] != '#') {
                    if (text[i] == '"')
                        fail("a double quote inside the field \"" + text.substr(begin, i - begin) + "\"");
                    ++i;
                }
                field.text = text.substr(begin, i - begin);
            }
            fields_.push_back(std::move(field));
        }
        if (!fields_.empty())
            return true;
    }
    // readLine gives false for a read error as well as for the end of the file; this check keeps a
    // broken read from passing as a complete file.
    if (std::ferror(file_))
        fail("cannot be read");
    return false;
}

void TemplateLines::expectFields(size_t count, const char* layout) const
{
    if (fields_.size() != count)
        fail("expected " + std::to_string(count) + " fields (" + layout + "), found " +
             std::to_string(fields_.size()));
}

void TemplateLines::expectAtLeast(size_t count, const char* layout) const
{
    if (fields_.size() < count)
        fail("expected at least " + std::to_string(count) + " fields (" + layout + "), found " +
             std::to_string(fields_.size()));
}

// Callers should check the field count first: field() uses at(), so a missing field raises
// std::out_of_range, which carries no file or line.
const std::string& TemplateLines::word(size_t i) const
{
    const TemplateField& f = field(i);
    if (f.quoted)
        fail("field " + std::to_string(i + 1) + " must not be quoted: \"" + f.text + "\"");
    return f.text;
}

int32_t TemplateLines::integer(size_t i, int64_t low, int64_t high) const
{
    const std::string& s = word(i);
    int64_t value = 0;
    if (!parseInteger(s, value))
        fail("field " + std::to_string(i + 1) + " is not an integer: " + s);
    if (value < low || value > high)
        fail("field " + std::to_string(i + 1) + " is out of range " + std::to_string(low) + " to " +
             std::to_string(high) + ": " + s);
    // The cast keeps the value as long as low and high lie within int32, as the defaults do.
    return static_cast<int32_t>(value);
}

double TemplateLines::real(size_t i) const
{
    const std::string& s = word(i);
    // Both parts of a fraction must be whole integers, so 1/3 gives 0.333... and -1/2 gives -0.5,
    // while 0.5/2 and 1/0 are refused.
    const size_t slash = s.find('/');
    if (slash != std::string::npos) {
        int64_t num = 0, den = 0;
        if (!parseInteger(s.substr(0, slash), num) || !parseInteger(s.substr(slash + 1), den) || den == 0)
            fail("field " + std::to_string(i + 1) + " is not a fraction: " + s);
        return static_cast<double>(num) / static_cast<double>(den);
    }
    double value = 0;
    if (!parseDecimal(s, value))
        fail("field " + std::to_string(i + 1) + " is not a number: " + s);
    return value;
}

const std::string& TemplateLines::text(size_t i, size_t maxLength) const
{
    const TemplateField& f = field(i);
    if (!f.quoted)
        fail("field " + std::to_string(i + 1) + " must be a quoted text: " + f.text);
    // The length is counted in bytes, so a character that UTF-8 stores in two bytes counts twice.
    if (f.text.size() > maxLength)
        fail("field " + std::to_string(i + 1) + " is longer than " + std::to_string(maxLength) +
             " characters: \"" + f.text + "\"");
    return f.text;
}
