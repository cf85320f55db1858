// The database engine's own messages, turned into output lines.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "db/util/database_session.h"
#include "utilities/product/product_identity.h"

namespace {

// On only while the session's engine open runs.
struct CallbackSwitches {
    int32_t conversionNotice = 0;  // 1: the notice is still to print; grows with each repeat
    int32_t versionMessages = 0;
} g_switches;

bool contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void line(FILE* stream, const char* prefix, const char* text)
{
    std::fprintf(stream, "%s%s\n", prefix, text);
}

void conversionNotice()
{
    // The session name buffer is filled before the file is open, so the name is available even
    // though this message arrives in mid-open.
    std::printf("The %s file does not appear to be a %s Version %s database.\n", dbSessionFileName(), DbGetProductName(),
                DbGetTerseVersion());
    std::printf("An attempt will be made to convert this file.\n");
}

// Errors the session expects and passes on as warnings.
bool isExpectedError(const char* text)
{
    return std::strcmp(text, "Instance to be deleted has references") == 0 ||
           std::strcmp(text, "Transaction in progress. Close/Undo/Redo operations not valid.") == 0 ||
           std::strcmp(text, "Cannot set attribute value to instance in another database") == 0 ||
           startsWith(text, "Instance still has references");
}

// The order of the tests decides the result: the first match wins, and text that matches none goes
// to stderr as an error.
void errorMessage(const char* text)
{
    // Only the exact text is dropped here; a longer message containing it goes on to the tests
    // below.
    if (std::strcmp(text, "Access made to null instance") == 0) {
        return;
    }
    if (isExpectedError(text)) {
        line(stdout, "KDB WARNING : ", text);
        return;
    }
    if (g_switches.conversionNotice != 0 && contains(text, "probably not a kdf file")) {
        if (g_switches.conversionNotice == 1) {
            conversionNotice();
        }
        // The count runs 1, 2, 3 and so on, and the notice prints only at 1, so repeats within one
        // open are swallowed.
        ++g_switches.conversionNotice;
        return;
    }
    // Outside the session's open this switch is 0, and a version mismatch falls through to the
    // tests below.
    if (g_switches.versionMessages != 0 &&
        (contains(text, "doesn't match requested version") || contains(text, "CMF_FILE_BAD_SCHEMA_VER"))) {
        return;
    }
    if (contains(text, "KDF COMPACT ERROR") || contains(text, "KDC COMPACT_FILE ERROR") ||
        contains(text, "CMF_UNKNOWN_ERROR")) {
        return;
    }
    line(stderr, "KDB ERROR : ", text);
}

} // namespace

void dbEngineOpenSwitches(bool on)
{
    // Setting 1 again re-arms the notice for the next open; 0 lets the same engine text through as
    // an ordinary error.
    g_switches.conversionNotice = on ? 1 : 0;
    g_switches.versionMessages = on ? 1 : 0;
}

void DbMessageCallback(const char* text, int32_t type)
{
    // strstr and strcmp need a real string, so null is replaced before any test.
    if (text == nullptr) {
        text = "";
    }
    switch (type) {
    case 0:
        if (!contains(text, "KDF COMPACT INFO") && !contains(text, "KDF GETFRAG INFO")) {
            line(stdout, "KDB INFO : ", text);
        }
        break;
    case 1:
        line(stdout, "KDB WARNING : ", text);
        break;
    case 2:
        errorMessage(text);
        break;
    default:
        line(stderr, "KDB UNKNOWN MESSAGE TYPE : ", text);
        break;
    }
}
