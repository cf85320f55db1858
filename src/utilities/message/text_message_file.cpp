/*
 * Splits a plain-text message file into numbered messages and hands each to a callback.
 * msgscantextfile takes lines from readLine, cleans them with linePiece and gathers them in text;
 * a message is delivered only when the next number line or the end of the file shows that it is
 * complete.
 */
#include "utilities/message/text_message_file.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// One line's text: white space around it dropped (an escaped blank at the
// end stays), escapes resolved.
std::string linePiece(const std::string& line, size_t from)
{
    size_t begin = from, end = line.size();
    while (begin < end && isSpace(line[begin]))
        ++begin;
    while (end > begin && isSpace(line[end - 1]) && !(end - begin >= 2 && line[end - 2] == '\\'))
        --end;
    std::string piece;
    for (size_t i = begin; i < end; ++i) {
        char c = line[i];
        if (c == '\\' && i + 1 < end) {
            c = line[++i];
            if (c == 'n')
                c = '\n';
            else if (c == 't')
                c = '\t';
        }
        piece += c;
    }
    return piece;
}

bool readLine(std::FILE* f, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n')
            return true;
        line += static_cast<char>(c);
    }
    // A last line without a newline still counts; an empty line inside the file has already
    // returned true above.
    return !line.empty();
}

} // namespace

void msgscantextfile(std::FILE* f, int64_t wanted, const std::function<bool(int32_t, const std::string&)>& sink)
{
    std::string line, text;
    bool open = false; // a message is being collected
    int32_t number = 0;
    auto finish = [&]() {
        const bool more = !open || sink(number, text);
        open = false;
        return more;
    };
    while (readLine(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] >= '0' && line[0] <= '9') {
            if (!finish())
                return;
            size_t end = 0;
            int64_t n = 0;
            while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
                // Stops growing once past the int32 range, so a long run of digits cannot overflow
                // n.
                if (n <= INT32_MAX)
                    n = n * 10 + (line[end] - '0');
                ++end;
            }
            // finish has cleared open, so the continuation lines of a skipped message are ignored
            // too.
            if (n > INT32_MAX || (wanted >= 0 && n != wanted))
                continue;
            open = true;
            number = static_cast<int32_t>(n);
            text = linePiece(line, end);
        } else if (open) {
            // Every piece joins with one blank, an empty one too.
            text += ' ';
            text += linePiece(line, 0);
        }
    }
    // No number line follows the last message, so it is delivered here.
    finish();
}
