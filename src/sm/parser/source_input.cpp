/*
 * Supplies the compiler with source lines from a stack of input levels, each a pushed text line,
 * an open file or the host. smgetnextline looks at the top level's mode, fetches a line through
 * smgetnextlineread and SmIoGetLine or takes the pushed one, and hands it to takeLine, which sorts
 * it by its leading characters and sets the position the lexer starts from. A used-up text or file
 * level is checked, dropped and read past, unless its boundary flag makes the caller see an end of
 * input. Everything works on the shared lexer state, so a level must be on top before its file is
 * opened, read or closed.
 */
#include "sm/parser/sm_input.h"

#include "sm/execute/sm_exec.h"
#include "sm/execute/sm_opcodes.h"
#include "sm/misc/sm_report.h"
#include "sm/parser/sm_emit.h"
#include "sm/sm_state.h"
#include "utilities/io/file_locate.h"
#include "utilities/io/file_names.h"
#include "utilities/io/search_path.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/output/output_hooks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

// The input stack. Level 0 is a text level that holds no line: reading down
// to it ends the input.

namespace {

constexpr int32_t kApplication = 16;
// Size of the first read and of each later growth. Requests of 402 and 804 get buffers of 512 and
// 1024 bytes.
constexpr int32_t kReadStep = 402;
// Stands before the text in a pushed level's buffer while that line is unread; smgetnextline
// overwrites it with a zero byte on taking the line.
constexpr char kMarker = 'X';
// A source file line may hold this many characters; a longer one (a file
// without line ends, a device) or a NUL byte ends the file with an error.
constexpr int64_t kMostLineCharacters = 65536;
constexpr int32_t kLineTooLong = 7000141;
constexpr int32_t kNulInLine = 7000142;

SmLexState& lx()
{
    return smstate().lex;
}

SmInputLevel& current()
{
    return lx().levels[lx().level];
}

std::FILE* fileOf(const SmInputLevel& l)
{
    return static_cast<std::FILE*>(l.file);
}

int32_t roundUp256(int64_t n)
{
    return static_cast<int32_t>(((n + 255) / 256) * 256);
}

void freeBuffer(SmInputLevel& l)
{
    // Reports after the level ends still name its last line.
    SmLexState& L = lx();
    // The current line may belong to another allocation, and std::less orders unrelated pointers
    // where the built-in comparison gives no defined result.
    const std::less<const char*> before;
    if (l.line && L.currentLine && !before(L.currentLine, l.line) && before(L.currentLine, l.line + l.bufferSize)) {
        L.keptLine = L.currentLine;
        L.currentLine = L.keptLine.c_str();
    }
    MemFree(kApplication, l.line, __FILE__, __LINE__);
    l.line = nullptr;
    l.bufferSize = 0;
}

// A level buffer of exactly size bytes (contents not kept); false after 7000065.
bool sizeBuffer(SmInputLevel& l, int32_t size)
{
    if (l.line && l.bufferSize == size)
        return true;
    // The old buffer goes first, so after a failed allocation the level holds a null line and size
    // 0.
    freeBuffer(l);
    l.line = static_cast<char*>(MemAlloc(kApplication, static_cast<uint64_t>(size), __FILE__, __LINE__));
    if (!l.line) {
        smerrorvoid(204, 7000065);
        return false;
    }
    l.bufferSize = size;
    l.line[0] = '\0';
    return true;
}

// The level number drops by one; onto a host level a pending stop is reported.
void dropLevel()
{
    SmLexState& L = lx();
    SmInputLevel& ended = current();
    // The buffer and flags are cleared while the ended level is still on top. Level 0 loses its
    // buffer too but is never popped.
    freeBuffer(ended);
    ended.flags = 0;
    if (L.level > 0)
        --L.level;
    if (current().mode == SmInputHost)
        smabortend();
}

// The checks at the end of a text (file) level.
void endChecks(const SmInputLevel& l, bool file)
{
    SmLexState& L = lx();
    const bool inFunction = smstate().compile.functionBody;
    if (file && L.inComment) {
        L.inComment = false;
        smerrorvoid(6, 7000085);
    } else if ((l.flags & SmLevelInFunction) && !inFunction) {
        smerrorvoid(6, 7000110);
    } else if (file && inFunction && !(l.flags & SmLevelInFunction)) {
        smerrorvoid(6, 7000087);
    }
}

const char* firstNonBlank(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// Makes the level's line current; false for a line to skip.
bool takeLine(char* line)
{
    SmLexState& L = lx();
    const char* first = firstNonBlank(line);
    if (*first == '$')
        return false;
    char* position = line;
    L.lineKind = SmLineKcl;
    if (*first == '#') {
        L.lineKind = SmLinePreprocessor;
    } else if (first[0] == '!' && first[1] == '!') {
        L.lineKind = SmLineDirective;
        // The offset is applied to line because first points to const. For "  !!ab" it is 2, so
        // the position is line + 4, at the 'a'.
        position = line + (first - line) + 2;
    } else if (*first == '!') {
        L.lineKind = SmLineCommand;
        position = line + (first - line) + 1;
    }
    L.currentLine = line;
    L.lineLength = static_cast<int32_t>(std::strlen(line));
    L.token.position = position;
    // Puts the line's text into the function's code, without its leading blanks. Lines starting
    // with '$' have already been turned away and directives are left out.
    if (L.lineKind != SmLineDirective && smstate().compile.functionBody && smstate().options.lineDebug)
        smprsemitstring(SmOprDebugLine, static_cast<int32_t>(std::strlen(first)), first);
    return true;
}

// Turning the level into a host level makes the next read ask the host instead of repeating this
// report.
void unsupported(const char* text)
{
    smerroroutput(text);
    smflushoutput();
    current().mode = SmInputHost;
}

} // namespace

extern "C" {

int32_t smgetnextline(void)
{
    SmLexState& L = lx();
    for (;;) {
        SmInputLevel& l = current();
        switch (l.mode) {
        case SmInputText:
            // Only the marker is cleared here. The buffer stays until the next call finds it used
            // up, because the lexer reads the text in place.
            if (l.line && l.line[0] == kMarker) {
                l.line[0] = '\0';
                ++l.lineCount;
                L.lineStatements = 0;
                L.stopReading = false;
                if (takeLine(l.line + 1))
                    return 0;
                continue;
            }
            // Level 0 is never dropped, so repeated calls keep returning -1.
            if (L.level == 0)
                return -1;
            {
                // dropLevel zeroes the flags, so the boundary bit has to be copied first.
                const int32_t flags = l.flags;
                endChecks(l, false);
                dropLevel();
                if (flags & SmLevelBoundary)
                    return -1;
            }
            continue;
        case SmInputFile: {
            // A set stopReading ends the file without reading further. It is not cleared here, so
            // file levels reached below end as well, until a text or host line resets it.
            if (!L.stopReading && smgetnextlineread() == 0) {
                if (takeLine(l.line))
                    return 0;
                continue;
            }
            smioclosefile();
            const int32_t flags = l.flags;
            // Must be compared before dropLevel changes the level number. The level that
            // compileIntoLevel names ends the caller's loop just as a boundary does.
            const bool compiledInto = L.compileIntoLevel == L.level;
            if (compiledInto)
                L.compileIntoLevel = -1;
            endChecks(l, true);
            dropLevel();
            if ((flags & SmLevelBoundary) || compiledInto)
                return -1;
            continue;
        }
        case SmInputHost:
            // A host level is not dropped on failure, so the next call asks the host again.
            if (smgetnextlineread() != 0)
                return -1;
            L.stopReading = false;
            if (takeLine(l.line))
                return 0;
            continue;
        default:
            unsupported("Unsupported input mode in getnextline");
            return -1;
        }
    }
}

// Only a host line that does not fit gives -2 and a retry with a larger buffer. A file line is
// never retried: it arrives in pieces of at most 400 characters, so 900 characters come back as
// 400, 400 and 100 from three calls.
int32_t smgetnextlineread(void)
{
    SmInputLevel& l = current();
    for (int64_t request = kReadStep;; request += kReadStep) {
        // The upper bound keeps the request and its rounded size within int32_t.
        if (request > 0x3FFFFF00 || !sizeBuffer(l, roundUp256(request))) {
            // No buffer: the level ends as at the end of its input.
            if (l.mode == SmInputFile)
                smioclosefile();
            return -1;
        }
        const int32_t r = SmIoGetLine(static_cast<int32_t>(request), l.line);
        if (r != -2)
            return r;
    }
}

int32_t SmIoGetLine(int32_t size, char* buffer)
{
    SmLexState& L = lx();
    xfuncnotify(SmNotifyKind, reinterpret_cast<intptr_t>(&L.interrupts[0]), reinterpret_cast<intptr_t>(&L.interrupts[1]));
    SmInputLevel& l = current();
    ++l.lineCount;
    L.lineStatements = 0;
    switch (l.mode) {
    case SmInputHost: {
        buffer[0] = '\0';
        // The host delivers at most size - 1 characters; -2 when the line does not fit.
        const int32_t r = smqueryinput(size - 1, buffer);
        if (r == -2)
            return -2;
        if (r != 0) {
            // With no level beneath to go on with, a host failure on level 0 stops the compile.
            if (L.level == 0)
                smstate().report.compileStop = true;
            return -1;
        }
        buffer[size - 1] = '\0';
        smechoinput(buffer);
        return 0;
    }
    case SmInputFile: {
        // As fgets with size - 1 would read, less the newline, telling a NUL
        // byte from the end of the text. A carriage return before the newline
        // or the end of the file is part of the line end, as in decks.
        std::FILE* f = fileOf(l);
        int32_t n = 0;
        bool lineEnd = false, nul = false;
        // The room test stands before getc, so a full buffer leaves the next character in the file
        // for the following read.
        for (int c = 0; f && n < size - 2 && (c = std::getc(f)) != EOF;) {
            if (c == '\r') {
                // A carriage return counts as a line end only before a newline or the end of the
                // file. In "a\rb" the 'b' is put back and the return stays in the line.
                const int next = std::getc(f);
                if (next == '\n' || next == EOF)
                    c = '\n';
                else
                    std::ungetc(next, f);
            }
            if (c == '\n') {
                lineEnd = true;
                break;
            }
            nul = nul || c == '\0';
            buffer[n++] = static_cast<char>(c);
        }
        buffer[n] = '\0';
        // An empty line has lineEnd set and is delivered. Nothing read and no line end means the
        // end of the file, or that no file is open.
        if (n == 0 && !lineEnd) {
            smioclosefile();
            return -1;
        }
        // lineSoFar carries the length across the pieces of one long line: 400, then 800, then
        // back to 0 once a piece ends the line or falls short. The limit thus applies to the whole
        // line and not to a single piece.
        const int64_t length = static_cast<int64_t>(l.lineSoFar) + n;
        l.lineSoFar = lineEnd || n < size - 2 ? 0 : static_cast<int32_t>(std::min(length, kMostLineCharacters + 1));
        if (nul || length > kMostLineCharacters) {
            // The report names the file and line; no earlier line is shown as this one.
            L.currentLine = nullptr;
            smerrorvoid(6, nul ? kNulInLine : kLineTooLong);
            l.lineSoFar = 0;
            smioclosefile();
            return -1;
        }
        smechoinput(buffer);
        return 0;
    }
    default:
        unsupported("***Unsupported input mode in SmIoGetLine");
        return -1;
    }
}

int32_t smgetnextlinepush(int32_t length, const char* text)
{
    SmLexState& L = lx();
    if (L.level >= SmMaxInputLevel) {
        smerrorvoid(6, 7000045);
        return 7000045;
    }
    if (length < 0)
        length = 0;
    // Trailing spaces are dropped.
    while (length > 0 && text[length - 1] == ' ')
        --length;
    SmInputLevel& l = L.levels[L.level + 1];
    // Two extra bytes hold the marker and the terminating zero. The level number rises only after
    // this succeeds, so a failure leaves the stack as it was.
    if (!sizeBuffer(l, roundUp256(static_cast<int64_t>(length) + 2)))
        return 7000065;
    ++L.level;
    l.mode = SmInputText;
    l.flags = smstate().compile.functionBody ? SmLevelInFunction : 0;
    l.file = nullptr;
    l.line[0] = kMarker;
    std::memcpy(l.line + 1, text, static_cast<size_t>(length));
    l.line[length + 1] = '\0';
    // The lexer's position belonged to the line now covered. Null also lets smgetnextlinepop
    // recognise a line that is used up.
    L.token.position = nullptr;
    return 0;
}

void smgetnextlinepop(void)
{
    SmLexState& L = lx();
    SmInputLevel& l = current();
    // A freshly pushed line has a null position too; its marker is what keeps it from being popped
    // unread.
    if (L.level == 0 || l.mode != SmInputText || L.token.position != nullptr || (l.line && l.line[0] == kMarker))
        return;
    endChecks(l, false);
    dropLevel();
}

int32_t smioopeninp(void)
{
    SmInputLevel& l = current();
    char full[SmFileSpecBytes];
    const int32_t status = smiogetspec(l.fileName, 1, 0, SmFileSource, full);
    if (status == 7000038)
        return 2;
    if (status == 7000037)
        return 17;
    if (status != 0)
        return 9;
    // The full name as far as the level keeps it.
    const size_t n = strnlen(full, sizeof l.fileName - 1);
    std::memcpy(l.fileName, full, n);
    l.fileName[n] = '\0';
    // The C standard does not require fopen to set errno, so it is cleared first and 9 stands in
    // when it stays 0.
    errno = 0;
    std::FILE* f = std::fopen(full, "r");
    if (!f)
        return errno != 0 ? errno : 9;
    // A directory opens for reading here but holds no lines.
    struct stat info {};
    if (fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(f);
        return EISDIR;
    }
    l.file = f;
    return 0;
}

// Clearing the pointer makes a second call harmless, which smgetnextline relies on when the read
// has already closed the file.
void smioclosefile(void)
{
    SmInputLevel& l = current();
    if (std::FILE* f = fileOf(l))
        std::fclose(f);
    l.file = nullptr;
}

void smiosetext(char* name, int32_t size, int32_t kind)
{
    static const char* const extensions[] = {"", ".kcl", ".kob", ".klb", ".tmp"};
    if (kind < 1 || kind > 4 || size <= 0)
        return;
    // The extension is added even if the name has one, so "a.kcl" becomes "a.kcl.kcl". It is cut
    // off where the buffer ends, and a name with no zero byte within size is left unchanged.
    const size_t n = strnlen(name, static_cast<size_t>(size));
    std::snprintf(name + n, static_cast<size_t>(size) - n, "%s", extensions[kind]);
}

// Mode 1 only searches the path and gives 7000038 when nothing matches. Mode 3 searches first,
// then goes on as mode 2, which builds the name without the path and gives 7000037 if that file
// exists. Mode 4 builds the name without checking.
int32_t smiogetspec(const char* name, int32_t mode, int32_t replaceExtension, int32_t kind, char* out)
{
    out[0] = '\0';
    if (mode < 1 || mode > 4)
        return 7000027;
    std::string base = name ? name : "";
    char withExtension[SmFileSpecBytes];
    if (replaceExtension) {
        const size_t cut = base.find_last_of("/:]~");
        const size_t dot = base.rfind('.');
        // A dot counts only behind the last separator: for kind 1 "a.dat" becomes "a.kcl", while
        // "lib.d/a" keeps its directory and becomes "lib.d/a.kcl".
        if (dot != std::string::npos && (cut == std::string::npos || dot > cut))
            base.erase(dot);
        std::snprintf(withExtension, sizeof withExtension, "%s", base.c_str());
        smiosetext(withExtension, sizeof withExtension, kind);
        base = withExtension;
    }
    std::snprintf(withExtension, sizeof withExtension, "%s", base.c_str());
    smiosetext(withExtension, sizeof withExtension, kind);
    if (mode == 1 || mode == 3) {
        char directory[SmFileSpecBytes];
        for (int32_t index = 0;;) {
            const int32_t next = filegetnextpath(index, sizeof directory, directory);
            if (next < 0)
                break;
            index = next;
            std::string prefix = directory;
            if (!prefix.empty() && std::strchr("/:\\]", prefix.back()) == nullptr)
                prefix += '/';
            const std::string tries[] = {prefix + base, prefix + withExtension};
            // With a replaced extension the second candidate would carry it twice, so only the
            // first is tried. Otherwise "a" is tried before "a.kcl" in each directory.
            for (int32_t t = 0; t < (replaceExtension ? 1 : 2); ++t) {
                char expanded[SmFileSpecBytes];
                fileexpandhome(tries[t].c_str(), sizeof expanded, expanded);
                if (filelocate(expanded, "ORW", SmFileSpecBytes, out) == 0)
                    return 0;
            }
        }
        if (mode == 1) {
            out[0] = '\0';
            return 7000038;
        }
    }
    fileexpandhome(base.c_str(), SmFileSpecBytes, out);
    if (mode == 4)
        return 0;
    return fileexists(out) ? 7000037 : 0;
}

static int32_t inputFile(const char* name, int32_t noError)
{
    SmLexState& L = lx();
    if (L.level >= SmMaxInputLevel) {
        smerrortext(4, 7000045, "input");
        return 0;
    }
    SmInputLevel& l = L.levels[L.level + 1];
    // smioopeninp works on the current level, so the level is raised before the open and lowered
    // again if it fails.
    ++L.level;
    l.mode = SmInputFile;
    l.flags = smstate().compile.functionBody ? SmLevelInFunction : 0;
    l.lineCount = 0;
    l.lineSoFar = 0;
    l.file = nullptr;
    std::snprintf(l.fileName, sizeof l.fileName, "%s", name ? name : "");
    const int32_t status = smioopeninp();
    if (status != 0) {
        if (!noError)
            smerrorstring(203, 7000027, status, name ? name : "");
        l.mode = SmInputText;
        --L.level;
        return 0;
    }
    return 1;
}

int32_t sminputfile(const char* name, int32_t noError)
{
    return smguardedentry<int32_t>(0, [&] { return inputFile(name, noError); });
}

// Skips the end-of-file checks, so undoing inside a comment or function body reports neither.
void sminputfileundo(void)
{
    SmLexState& L = lx();
    if (L.level == 0 || current().mode != SmInputFile)
        return;
    smioclosefile();
    current().mode = SmInputText;
    dropLevel();
}

} // extern "C"

void smlexfreeall()
{
    SmLexState& L = lx();
    // Goes through every slot, not just those up to the current level. The level number, modes and
    // flags are left as they are.
    for (SmInputLevel& l : L.levels) {
        if (std::FILE* f = fileOf(l))
            std::fclose(f);
        l.file = nullptr;
        freeBuffer(l);
    }
    MemFree(kApplication, L.tokenBuffer, __FILE__, __LINE__);
    L.tokenBuffer = nullptr;
    L.tokenCapacity = 0;
}
