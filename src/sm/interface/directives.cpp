/*
 * Runs directive lines by pulling words from the lexer one at a time and applying them to the
 * state behind smstate. A null from nextWord can mean the end of the line or a token that is no
 * word, so handlers ask atEnd to tell the two apart and report leftovers. Words are applied as
 * they are read, so in the directives that take a list of options or names, those before a bad one
 * stay in effect. The library and path directives share one routine that separates the command
 * from the names, and input and compile hand a file to the input levels once there is room.
 */
#include "sm/interface/sm_search.h"

#include "sm/execute/sm_exec.h"
#include "sm/misc/sm_report.h"
#include "sm/parser/sm_input.h"
#include "sm/parser/sm_parse.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_library.h"
#include "utilities/strings/text_utils.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// The "!!" directives. Each handler starts behind the directive's word and
// reads the rest of the line as words; the lexer drops whatever a handler
// leaves of the line.

namespace {

// These two limit the joined names in restOfLine. Longer text is reported and the directive
// dropped; it is not cut.
constexpr int32_t kLibraryTextBytes = 510;
constexpr int32_t kPathTextBytes = 798;
constexpr int32_t kTraceWordBytes = 40;

SmToken& tok()
{
    return smstate().lex.token;
}

SmOptions& options()
{
    return smstate().options;
}

// The next word, or null at the end of the line (or at anything but a word).
const char* nextWord()
{
    smtokenget();
    // The pointer belongs to the current token, so a word needed after the next call has to be
    // copied first, as smdirinput and smdircompile do.
    return tok().type == SmTokString ? tok().value.text : nullptr;
}

bool atEnd()
{
    return tok().type == SmTokEnd;
}

bool word(const char* w, const char* keyword, int32_t letters)
{
    return stringabbrev(w, keyword, letters) != 0;
}

bool exactly(const char* w, const char* keyword)
{
    return stringcmpnocase(w, keyword) == 0;
}

void say(const std::string& text)
{
    smprintmessage(text.c_str());
}

void unknownWord(const char* directive)
{
    smerrortext(4, 7000034, directive);
}

// Called before any word is read, so a refused directive has changed nothing.
bool inputLevelsFull(const char* directive)
{
    if (smstate().lex.level < SmMaxInputLevel)
        return false;
    smerrortext(4, 7000045, directive);
    return true;
}

// The words of the rest of the line joined by single blanks; false after a
// report when they are longer than limit.
bool restOfLine(std::string* text, int32_t limit)
{
    for (smtokenget(); !atEnd(); smtokenget()) {
        if (tok().type != SmTokString)
            continue; // commas separate names anyway
        // The text may already hold the first name from searchCommand; new words are added behind
        // it.
        if (!text->empty())
            *text += ' ';
        *text += tok().value.text;
        if (static_cast<int32_t>(text->size()) > limit) {
            smerrortoken(4, 7000137);
            return false;
        }
    }
    return true;
}

// "library" and "path": an optional command word, then names.
void searchCommand(const char* const* commands, const int32_t* letters, int32_t count, int32_t limit,
                   void (*run)(const char*, const char*))
{
    smtokenget();
    if (atEnd()) {
        // A bare directive passes two empty texts and leaves their meaning to run.
        run("", "");
        return;
    }
    if (tok().type != SmTokString) {
        smerrortoken(4, 7000051);
        return;
    }
    // Without a command word the first word is already a name: "path a b" runs ADD with "a b",
    // while "path none" runs "none" with no names.
    std::string command = "ADD";
    std::string text;
    const std::string first = tok().value.text;
    bool isCommand = false;
    for (int32_t k = 0; k < count && !isCommand; ++k)
        isCommand = word(first.c_str(), commands[k], letters[k]);
    // The command is handed on as typed, perhaps abbreviated, so run must recognise the short
    // forms itself.
    if (isCommand)
        command = first;
    else
        text = first;
    if (!restOfLine(&text, limit))
        return;
    run(command.c_str(), text.c_str());
}

// The buffer must have room for 64 bytes. The longest text, with both outputs and all the NO
// forms, takes 49 characters and a terminator.
void traceDescription(SmTraceWord w, char* out)
{
    std::string d;
    if (w & SmTraceStdout)
        d += "STDOUT ";
    if (w & SmTraceStderr)
        d += "STDERR ";
    d += (w & (SmTraceCalls | SmTraceBuiltinCalls)) ? "CALLS " : "NOCALLS ";
    d += (w & SmTraceExits) ? "EXITS " : "NOEXITS ";
    d += (w & SmTraceLines) ? "LINES " : "NOLINES ";
    d += (w & SmTraceTimestamp) ? "TIMESTAMP" : "NOTIMESTAMP";
    std::snprintf(out, 64, "%s", d.c_str());
}

// One trace word applied; false when it is not a trace word.
bool applyTraceWord(const char* w, SmTraceWord* t)
{
    struct Rule {
        const char* word;
        int32_t letters;
        SmTraceWord set;
        SmTraceWord clear;
    };
    // The first matching rule wins, and its clear bits go before its set bits come in. For "none"
    // the clear mask is everything but SmTraceStdout, so the output choice survives and the rest
    // is switched off.
    static const Rule rules[] = {
        {"none", 4, 0, ~SmTraceStdout},
        {"nocalls", 5, 0, SmTraceCalls | SmTraceBuiltinCalls},
        {"calls", 3, SmTraceCalls | SmTraceBuiltinCalls, 0},
        {"noexits", 5, 0, SmTraceExits | SmTraceBuiltinExits},
        {"exits", 3, SmTraceExits | SmTraceBuiltinExits, 0},
        {"nolines", 5, 0, SmTraceLines},
        {"lines", 3, SmTraceLines, 0},
        {"stdout", 3, SmTraceStdout, 0},
        {"nostdout", 5, 0, SmTraceStdout},
        {"stderr", 4, SmTraceStderr, 0},
        {"nostderr", 6, 0, SmTraceStderr},
        {"timestamp", 3, SmTraceTimestamp, 0},
        {"notimestamp", 5, 0, SmTraceTimestamp},
    };
    for (const Rule& r : rules) {
        if (word(w, r.word, r.letters)) {
            *t = (*t & ~r.clear) | r.set;
            return true;
        }
    }
    return false;
}

const char* const kIdebugHelp[] = {
    " ",
    "!! Idebug options are",
    "     ON      --  Enable options",
    "     OFF     --  Disable options",
    "     MEMVERCALL   --  Verify memory on each KCL call",
    "     MEMVERLINE   --  Verify memory on each KCL line",
    "     MEMVEROPCODE --  Verify memory on each KCL opcode",
    "     MEMVERPICKET --  Verifies done as K7_MEMORY_CHECK",
    "     MEMVERMALLOC --  Verifies done as K7_MEMORY_DEBUG",
    "     FDUMP   --  Output compiled functions",
    "     TRACE   --  Trace opcodes on execution",
    "     FTABLE  --  Trace operations on function table",
    "     PICKETGEN -- Create pickets for overwrite checks",
    "     PICKETCHECK -- Check pickets on func/blt returns",
    " ",
};

// One idebug word applied with the current state; false when it is not one.
bool applyIdebugWord(const char* w, bool* state)
{
    SmOptions& o = options();
    // The state holds for the words that follow it, not those before: "fdump off trace" turns the
    // function dump on and the opcode trace off.
    if (exactly(w, "on") || exactly(w, "off")) {
        *state = exactly(w, "on");
        return true;
    }
    static const char* const points[] = {"memvercall", "memverline", "memveropcode"};
    for (int32_t k = 0; k < 3; ++k) {
        // These words share their first six letters, so the seventh is needed to tell them apart.
        if (word(w, points[k], 7)) {
            // The low four bits hold one choice, not a set: "memverline" stores 2 in place of an
            // earlier 1, and any of the three words after "off" stores 0.
            o.memVerifyWord = (o.memVerifyWord & ~0xF) | (*state ? k + 1 : 0);
            return true;
        }
    }
    struct Form {
        const char* word;
        SmMemVerifyWord bit;
    };
    // These bits lie outside the low four, so they combine with the choice above and with each
    // other.
    for (const Form& f : {Form{"memverpicket", 0x40}, Form{"memvermalloc", 0x20}}) {
        if (word(w, f.word, 7)) {
            o.memVerifyWord = *state ? (o.memVerifyWord | f.bit) : (o.memVerifyWord & ~f.bit);
            return true;
        }
    }
    struct Switch {
        const char* word;
        int32_t letters;
        bool* value;
    };
    const Switch switches[] = {
        {"memory", 4, &o.debugMemory},  {"fdump", 3, &o.functionDump},      {"trace", 3, &o.opcodeTrace},
        {"memfile", 4, &o.memoryFile},  {"ftable", 3, &o.debugFtable},      {"picketgen", 7, &o.debugPicketgen},
        {"picketcheck", 7, &o.picketCheck},
    };
    for (const Switch& s : switches) {
        if (word(w, s.word, s.letters)) {
            *s.value = *state;
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" {

// Returns 0 when some word is unknown, but still applies the known ones. The description needs 64
// bytes.
int32_t smtraceset(const char* text, char* description)
{
    SmTraceWord& t = options().traceWord;
    // Describes the mask as it was on entry, before the words change it.
    traceDescription(t, description);
    int32_t known = 1;
    char w[kTraceWordBytes];
    for (int32_t k = 0; stringtok(k == 0 ? text : nullptr, ' ', k, 1, sizeof w, w); ++k)
        if (w[0] != '\0' && !applyTraceWord(w, &t))
            known = 0;
    return known;
}

void smdirclear(void)
{
    const char* w = nextWord();
    if (atEnd()) {
        say("Options are:");
        say("   !! CLEAR GLOBAL variable_name");
        say("   !! CLEAR FUNCTION function_name");
        return;
    }
    if (w && word(w, "global", 2)) {
        // The loop also stops at a token that is no word. The names before it are freed by then,
        // and the check at the end reports the rest.
        while ((w = nextWord()))
            smfreeglobal(w, 0);
    } else if (w && word(w, "function", 2)) {
        while ((w = nextWord()))
            smfuncclear(w, 0);
    } else if (w && word(w, "all", 3)) {
        say("Sorry, not implemented yet");
        // Moves past "all" itself, which would otherwise count as a leftover below.
        nextWord();
    } else {
        unknownWord("clear");
        return;
    }
    if (!atEnd())
        unknownWord("clear");
}

void smdirsize(void)
{
    const char* w = nextWord();
    if (atEnd()) {
        say("Options are:  !! SIZE CODE <newsize>");
        return;
    }
    if (!w || !word(w, "code", 2)) {
        unknownWord("size");
        return;
    }
    SmCodeState& code = smstate().code;
    if ((w = nextWord())) {
        char* end = nullptr;
        const long n = std::strtol(w, &end, 10);
        // The whole word must be a number: for "12k" the conversion stops at the k and the word is
        // refused.
        if (end == w || *end != '\0') {
            unknownWord("size");
            return;
        }
        // A number out of range is reported and the old setting kept, and the closing message then
        // shows that old value.
        if (n <= 0 || n > INT32_MAX)
            smerrortext(4, 7000112, w);
        else
            code.sizeSetting = static_cast<int32_t>(n); // the next compile starts with this capacity
        nextWord();
    }
    if (!atEnd()) {
        unknownWord("size");
        return;
    }
    say("Maximum codesize is now " + std::to_string(code.sizeSetting));
}

void smdiroptions(void)
{
    const char* w = nextWord();
    if (atEnd()) {
        say("!! Current options are");
        say(options().warnings ? "  WARNINGS" : "  NOWARNINGS");
        return;
    }
    for (; !atEnd(); w = nextWord()) {
        // The rest behind "no" goes through the same test as the plain word, so both forms accept
        // the same abbreviations.
        if (w && stringncmpnocase(w, "no", 2) == 0 && word(w + 2, "warnings", 4))
            options().warnings = false;
        else if (w && word(w, "warnings", 4))
            options().warnings = true;
        else {
            smerrortoken(4, 7000034);
            return;
        }
    }
}

void smdirtrace(void)
{
    char description[64];
    for (const char* w = nextWord(); !atEnd(); w = nextWord()) {
        if (!w || !smtraceset(w, description)) {
            unknownWord("trace");
            return;
        }
    }
    // Called once more for its description, which now takes in the changes made by the loop above.
    smtraceset("", description);
    say(std::string("!! TRACE level mask is ") + description);
}

void smdirdebug(void)
{
    for (const char* w = nextWord(); !atEnd(); w = nextWord()) {
        if (w && (exactly(w, "on") || exactly(w, "off"))) {
            options().lineDebug = exactly(w, "on");
        } else {
            unknownWord("debug");
            return;
        }
    }
    // Also reached without any words, so a bare directive just shows the setting. With several
    // words the last one counts.
    say(options().lineDebug ? "!! DEBUG is ON" : "!! DEBUG is OFF");
}

void smdiridebug(void)
{
    const char* w = nextWord();
    if (atEnd()) {
        for (const char* line : kIdebugHelp)
            say(line);
        return;
    }
    // Options turn on unless an "off" comes before them on the same line.
    bool state = true;
    for (; !atEnd(); w = nextWord()) {
        if (!w || !applyIdebugWord(w, &state)) {
            smerrortoken(4, 7000034);
            return;
        }
    }
}

void smdirlibrary(void)
{
    static const char* const commands[] = {"add",  "create", "delete", "keepopen", "list",
                                           "merge", "none",  "rehash", "remove",   "sort"};
    // Runs parallel to commands, and the count passed below must match both. "rehash" and "remove"
    // have two letters in common, so they need three.
    static const int32_t letters[] = {2, 3, 3, 8, 1, 3, 2, 3, 3, 3};
    searchCommand(commands, letters, 10, kLibraryTextBytes, smsetlibrary);
}

void smdirpath(void)
{
    static const char* const commands[] = {"add", "none", "remove"};
    // "add" asks for three letters here but two in the library list.
    static const int32_t letters[] = {3, 2, 3};
    searchCommand(commands, letters, 3, kPathTextBytes, smsetpath);
}

void smdirinput(void)
{
    if (inputLevelsFull("input"))
        return;
    const char* w = nextWord();
    if (!w) {
        unknownWord("input");
        return;
    }
    const std::string file = w;
    int32_t noError = 0;
    // Any other second word leaves the lexer short of the end, so the check below refuses the
    // directive before a file is opened.
    if ((w = nextWord()) && exactly(w, "noerror")) {
        noError = 1;
        nextWord();
    }
    if (!atEnd()) {
        unknownWord("input");
        return;
    }
    sminputfile(file.c_str(), noError);
}

void smdircompile(void)
{
    SmState& s = smstate();
    // One compile target can be open at a time, because its library record and flags are shared
    // state.
    if (s.compile.compileInto) {
        smerrorvoid(4, 7000031);
        return;
    }
    if (inputLevelsFull("compile"))
        return;
    const char* w = nextWord();
    if (!w) {
        unknownWord("compile");
        return;
    }
    const std::string source = w;
    // The target defaults to the source's name. Both "into" and "object" may be left out: "a b"
    // compiles a into library b, and "a into object b" into object file b.
    std::string target = source;
    bool object = false;
    w = nextWord();
    if (w && word(w, "into", 2))
        w = nextWord();
    if (w && word(w, "object", 3)) {
        object = true;
        w = nextWord();
    }
    if (w) {
        target = w;
        nextWord();
    }
    if (!atEnd()) {
        unknownWord("compile");
        return;
    }

    // The source first: a library, or an object file made new, is touched
    // only when there is something to compile into it.
    if (!sminputfile(source.c_str(), 0))
        return;
    SmLibrary& lib = s.libraries.compileTarget;
    // Whatever the record still holds is released before it is overwritten with an empty one.
    smlibrelease(&lib);
    lib = SmLibrary{};
    std::snprintf(lib.fileName, sizeof lib.fileName, "%s", target.c_str());
    // A library is added to; an object file is always made new.
    lib.flags = object ? 0 : SmLibUpdate;
    s.compile.objectFile = object;
    int32_t created = 0;
    const int32_t status = smioopenlib(&lib, 256, &created);
    // The source is already an input level here, so a failed open has to take it back, or its
    // lines would be read with no target. compileInto is not yet set and needs no reset.
    if (status != 0) {
        smerrorname(203, status, target.c_str());
        s.compile.objectFile = false;
        sminputfileundo();
        return;
    }
    s.compile.compileInto = true;
    // Taken after sminputfile has succeeded, so it records the level at which the source is being
    // read.
    s.lex.compileIntoLevel = s.lex.level;
}

} // extern "C"
