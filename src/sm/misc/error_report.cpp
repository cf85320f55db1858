/*
 * Turns an error code and an optional detail into printed messages, and records whether compiling
 * or running must stop. The small entry points store the detail in the shared report state and
 * call smerrorreport, which prints the message, its source position or call traceback, and updates
 * counters and stop flags. The severity decides which of these steps happen. After an abort,
 * smabortend announces it and clears the flags, so that the next command starts with clean
 * counters.
 */
#include "sm/misc/sm_report.h"

#include "sm/sm_state.h"
#include "utilities/message/message_text.h"
#include "utilities/strings/padded_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t kLineBytes = 200;
constexpr size_t kSourceShown = 100;

// These three severities are not counted as errors and set no stop flag.
bool isWarning(int32_t severity)
{
    return severity == 1 || severity == 101 || severity == 201;
}

// Only the pointer to the text is kept, so the text must live until the report that follows has
// been printed.
void setDetail(SmDetail kind, const char* text = nullptr, int32_t status = 0, int32_t a = 0, int32_t b = 0)
{
    SmReportState& r = smstate().report;
    r.detail = kind;
    r.detailText = text;
    r.detailStatus = status;
    r.detailA = a;
    r.detailB = b;
}

// The current token as it is put after a colon; false for a token kind that
// is not shown there.
bool tokenInLine(std::string& out)
{
    const SmToken& t = smstate().lex.token;
    if (t.type == SmTokChar) {
        out = std::string("\"") + t.character + "\"";
        return true;
    }
    if (t.type == SmTokName || t.type == SmTokString) {
        out = smuppercase(t.value.text);
        return true;
    }
    return false;
}

std::string integersText(const SmReportState& r)
{
    char text[64];
    if (r.detail == SmDetail::Integer2)
        std::snprintf(text, sizeof text, "[ %d , %d ]", r.detailA, r.detailB);
    else
        std::snprintf(text, sizeof text, "%d", r.detailA);
    return text;
}

// The continuation line of a detail that did not go into the first line.
void detailLine(const SmReportState& r)
{
    char text[kLineBytes + 1];
    switch (r.detail) {
    case SmDetail::Token: {
        const SmToken& t = smstate().lex.token;
        const char* lead = t.type == SmTokChar ? "Character is " : t.type == SmTokName ? "Identifier is "
                           : t.type == SmTokString                ? "Token is "
                                                                  : nullptr;
        // Other token kinds have no readable form here and get no line.
        if (!lead)
            return;
        const std::string token = t.type == SmTokChar ? std::string(1, t.character) : smuppercase(t.value.text);
        std::snprintf(text, sizeof text, "%s\"%s\"", lead, token.c_str());
        break;
    }
    case SmDetail::Integer:
        std::snprintf(text, sizeof text, "Extra information: [ %d ]", r.detailA);
        break;
    case SmDetail::Integer2:
        std::snprintf(text, sizeof text, "Extra information: [ %d , %d ]", r.detailA, r.detailB);
        break;
    case SmDetail::Name:
    case SmDetail::Text:
    case SmDetail::TextStatus:
        std::snprintf(text, sizeof text, "Extra information:  %s", r.detailText ? r.detailText : "");
        break;
    case SmDetail::None:
        return;
    }
    smerrorprintcont(text);
}

} // namespace

extern "C" {

// The buffer must hold SmErrorTextBytes. The prefix takes 6 bytes and the last byte is kept for
// the terminator; a code without a text leaves just the prefix.
void smgtxterror(int32_t code, char* buffer)
{
    std::memcpy(buffer, "(KCL) ", 6);
    if (msggetstringf(code, SmErrorTextBytes - 7, buffer + 6) <= 0)
        buffer[6] = '\0';
    buffer[SmErrorTextBytes - 1] = '\0';
    stringtrimblanks(buffer, static_cast<int32_t>(std::strlen(buffer)));
}

// The buffer needs 40 bytes. A status that is not in the table is shown by its number.
void smioerrorcode(int32_t, int32_t status, char* buffer)
{
    const char* text = nullptr;
    switch (status) {
    case 2: text = "File does not exist"; break;
    case 5: text = "Error in I/O operation"; break;
    case 6:
    case 19: text = "Device does not exist"; break;
    case 9: text = "Unable to access file"; break;
    case 13: text = "No privilege to access file"; break;
    case 17: text = "File already exists"; break;
    case 24: text = "Too many simultaneously open files"; break;
    case 28: text = "No space left on disk"; break;
    default: break;
    }
    if (text)
        std::snprintf(buffer, 40, "%s", text);
    else
        std::snprintf(buffer, 40, "Error code %d", status);
}

// Severities 1 to 99 add the source position and stop compiling unless they are warnings. Those
// from 101 to 199 add a call traceback and may stop the run. The remaining ones print the message
// and its detail only.
void smerrorreport(int32_t severity, int32_t code)
{
    SmState& s = smstate();
    SmReportState& r = s.report;
    const bool warning = isWarning(severity);
    // A suppressed warning still clears its detail, so the state holds nothing left over from it.
    if (warning && !s.options.warnings) {
        r.detail = SmDetail::None;
        return;
    }
    r.warningInProgress = warning;
    if (!warning)
        ++r.errorsReported;

    char message[SmErrorTextBytes];
    smgtxterror(code, message);
    std::string line = message;
    bool detailShown = false;
    // A message ending in a colon takes the detail on the same line. If there is nothing to show,
    // the colon is removed.
    if (!line.empty() && line.back() == ':') {
        std::string detail;
        bool shown = false;
        switch (r.detail) {
        case SmDetail::Token: shown = tokenInLine(detail); break;
        case SmDetail::Name: shown = r.detailText != nullptr; detail = smuppercase(r.detailText); break;
        case SmDetail::Text:
        case SmDetail::TextStatus: shown = r.detailText != nullptr; detail = r.detailText ? r.detailText : ""; break;
        case SmDetail::Integer:
        case SmDetail::Integer2: shown = true; detail = integersText(r); break;
        case SmDetail::None: break;
        }
        if (shown) {
            line += ' ';
            line += detail;
            detailShown = true;
        } else {
            line.pop_back();
        }
    }
    if (line.size() > kLineBytes - 1)
        line.resize(kLineBytes - 1);
    smerrorprint(line.c_str());

    if (severity >= 1 && severity <= 99) {
        const SmLexState& lex = s.lex;
        // The level is checked against the table before it is used as an index, and only a file
        // level has a name and line to print.
        if (lex.level >= 0 && lex.level < SmInputLevels && lex.levels[lex.level].mode == SmInputFile) {
            char text[kLineBytes + 100];
            std::snprintf(text, sizeof text, "File: %s, Line: %d", lex.levels[lex.level].fileName,
                          lex.levels[lex.level].lineCount);
            smerrorprintcont(text);
        }
        if (lex.currentLine) {
            // At most 100 characters of the source line are shown, and strnlen never reads beyond
            // them.
            const std::string shown(lex.currentLine, strnlen(lex.currentLine, kSourceShown));
            smerrorprintcont(("Line is \"" + shown + "\"").c_str());
        }
        if (!warning) {
            ++r.compileErrors;
            r.compileStop = true;
        }
    }
    // Skipped if the first line already carried the detail, or if a name was announced but is
    // null.
    if (!detailShown && !(r.detail == SmDetail::Name && r.detailText == nullptr))
        detailLine(r);
    // The status gets a line of its own, even when the text went into the first line.
    if (r.detail == SmDetail::TextStatus && r.detailStatus != 0) {
        char text[40];
        smioerrorcode(code, r.detailStatus, text);
        smerrorprintcont(text);
    }
    r.detail = SmDetail::None;
    if (!warning)
        smflushoutput();
    // Only these two severities drop tokens; the loop ends once smtokenget leaves a token without
    // a position.
    if (severity == 2 || severity == 4) {
        // Drop the rest of the line's tokens.
        while (s.lex.token.position != nullptr)
            smtokenget();
    }
    if (severity >= 101 && severity <= 199) {
        smcalltraceback(0);
        // Severity 104 stops the run without counting a run error. 101 only prints the traceback,
        // and the others, such as 103, count and stop.
        if (severity == 104) {
            r.runStop = true;
        } else if (!warning) {
            ++r.runErrors;
            r.runStop = true;
        }
    }
    // Kept set until here because smcalltraceback reads it to decide whether to flush.
    r.warningInProgress = false;
}

void smerrorvoid(int32_t severity, int32_t code)
{
    setDetail(SmDetail::None);
    smerrorreport(severity, code);
}

void smerrortoken(int32_t severity, int32_t code)
{
    setDetail(SmDetail::Token);
    smerrorreport(severity, code);
}

void smerrorname(int32_t severity, int32_t code, const char* name)
{
    setDetail(SmDetail::Name, name);
    smerrorreport(severity, code);
}

void smerrortext(int32_t severity, int32_t code, const char* text)
{
    setDetail(SmDetail::Text, text);
    smerrorreport(severity, code);
}

void smerrorstring(int32_t severity, int32_t code, int32_t status, const char* text)
{
    setDetail(SmDetail::TextStatus, text, status);
    smerrorreport(severity, code);
}

void smerrorint(int32_t severity, int32_t code, int32_t value)
{
    setDetail(SmDetail::Integer, nullptr, 0, value);
    smerrorreport(severity, code);
}

void smerrorint2(int32_t severity, int32_t code, int32_t a, int32_t b)
{
    setDetail(SmDetail::Integer2, nullptr, 0, a, b);
    smerrorreport(severity, code);
}

// Walks from the innermost call outwards and skips nameless and temporary functions. Bit 0 of mode
// sends the lines to standard output instead of the error printer. The header appears with the
// first function shown, so an empty traceback prints nothing.
void smcalltraceback(int32_t mode)
{
    SmState& s = smstate();
    bool header = false;
    const bool direct = (mode & 1) != 0;
    for (int32_t level = s.exec.currentLevel; level >= 0; --level) {
        if (level > SmMaxCallLevel)
            continue;
        const SmFunction* f = s.exec.levels[level].function;
        if (!f || f->name[0] == '\0' || std::strcmp(f->name, "*temp*") == 0)
            continue;
        if (!header) {
            if (direct)
                std::fputs("KCL Call traceback...\n", stdout);
            else
                smerrorprint("Call traceback...");
            header = true;
        }
        // The name may fill its field without a terminator, so its length is bounded by the field
        // size.
        const std::string name = smuppercase(std::string(f->name, strnlen(f->name, sizeof f->name)).c_str());
        // The line number sits above the low 8 bits, which hold a second number shown from 2
        // upwards: 3075 is 12 * 256 + 3 and prints 12.3, while 3073 prints 12. Values up to 255
        // carry no line number.
        const int32_t w = f->lineWord;
        char text[128];
        if (w <= 255)
            std::snprintf(text, sizeof text, "  Function %s", name.c_str());
        else if ((w & 255) < 2)
            std::snprintf(text, sizeof text, "  Function %s, Line Number %d", name.c_str(), w >> 8);
        else
            std::snprintf(text, sizeof text, "  Function %s, Line Number %d.%d", name.c_str(), w >> 8, w & 255);
        if (direct) {
            std::fputs(text, stdout);
            std::fputc('\n', stdout);
        } else {
            smerrorprintcont(text);
        }
    }
    if (header && !direct && !s.report.warningInProgress)
        smflushoutput();
}

void smcalltracebackshow(void)
{
    smcalltraceback(0);
}

// Run and compile state are handled separately, so both may be announced in one call.
void smabortend(void)
{
    SmState& s = smstate();
    SmReportState& r = s.report;
    if (r.runStop) {
        smerroroutput("Execution aborted");
        smflushoutput();
        r.runStop = false;
        r.runErrors = 0;
    }
    if (r.compileStop || r.compileErrors > 0) {
        // The message appears only if a function body was being compiled, but the flag and counter
        // are cleared either way.
        if (s.compile.functionBody) {
            smerroroutput("Compilation aborted");
            smflushoutput();
        }
        r.compileStop = false;
        r.compileErrors = 0;
    }
}

} // extern "C"
