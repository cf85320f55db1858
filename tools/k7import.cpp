// k7import DECK DATABASE [LOG]: reads a solver deck and imports its model
// into a model database through the library's import entry. The import
// log goes to LOG, or to DATABASE.log; what the reader leaves out is
// written there first, as "WARNING:" lines, and on standard error.
//
// On success it prints what the database holds afterwards, read back
// through the library, and what the deck named that the database did not
// gain.
//
// Exit codes: 0 the import ran and its log reports no failure; 1 the
// database could not be had, the import could not be started, the log of
// the import reports a failure (any ERROR line among them), or the library
// ended the import (one line on standard error names the database and the
// log); 2 wrong arguments, a malformed or empty deck, a log that cannot be
// written, is not a file, or is the database or a file of the deck, or a deck whose job the
// database has (the database is then not touched).
#include "messages_beside.h"

#include "deck_reader/deck.h"
#include "deck_reader/reader_model.h"
#include "deck_reader/text_copy.h"

#include "feak7/database_entry.h"
#include "feak7/import_entry.h"

#include <malloc.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kExitImportFailed = 1;
constexpr int kExitBadInput = 2;
// Longest part of a log line that the failure summary quotes.
constexpr size_t kMaxSummary = 200;

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The import logs a failure and goes on; its ERROR lines, these lines of its
// log, and a log without its closing line, mean that the database did not
// get the whole model.
struct LogFailures
{
    int count = 0;
    std::string first;
};

LogFailures FindFailures(const std::string& log, std::streamoff from)
{
    static const char* const kFailureTexts[] = {"failed with status", "failed with code",
                                                "error in creating", "duplicat element id exists",
                                                "duplicate node id exists"};
    LogFailures failures;
    std::ifstream in(log, std::ios::binary);
    in.seekg(from);
    std::string line;
    bool completed = false;
    bool afterHeading = false;
    while (std::getline(in, line))
    {
        if (line.find("Translation Is Completed Successfully.") != std::string::npos)
            completed = true;
        // Every ERROR line of the import is a failure; a heading that ends
        // in ':' is one failure with the line after it, which says what
        // failed.
        if (afterHeading)
        {
            afterHeading = false;
            if (failures.count == 1 && failures.first.back() == ':')
                failures.first = (failures.first + " " + line).substr(0, kMaxSummary);
            continue;
        }
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, 5, "ERROR") == 0)
        {
            const std::string heading = line.substr(0, line.find_last_not_of(' ') + 1);
            afterHeading = heading.back() == ':';
            if (failures.count++ == 0)
                failures.first = heading.substr(0, kMaxSummary);
            continue;
        }
        std::string lower = Lower(line);
        for (const char* text : kFailureTexts)
            if (lower.find(text) != std::string::npos)
            {
                if (failures.count++ == 0)
                    failures.first = line.substr(0, kMaxSummary);
                break;
            }
    }
    if (!completed && failures.count++ == 0)
        failures.first = "the log does not say that the translation was completed";
    return failures;
}

// The path that opening path for writing creates: a symbolic link that
// names no file yet is followed to where it points.
std::filesystem::path Written(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::path at = fs::absolute(path, ignored);
    // A bound, as the system has, against links that name each other.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(at, ignored)); ++hops)
    {
        const fs::path target = fs::read_symlink(at, ignored);
        if (target.empty())
            break;
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return fs::weakly_canonical(at, ignored);
}

// Two paths of one file: the same file where both exist, else the same
// path once made absolute and normal, links followed.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error))
        return std::filesystem::equivalent(a, b, error);
    return Written(a) == Written(b);
}

// A missing database is made from the template; anything else at the path
// that is not a file is refused.
bool ensure_database(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error))
        return true;
    if (std::filesystem::exists(path, error))
    {
        std::fprintf(stderr, "k7import: %s: not a database file\n", path.c_str());
        return false;
    }
    int status = K7CreateDatabase(path.c_str());
    if (status != 0)
    {
        std::fprintf(stderr, "k7import: %s: the database could not be created (status %d)\n",
                     path.c_str(), status);
        return false;
    }
    return true;
}

// The database and log of the run, for the line that a library failure
// ending the process leaves.
struct RunFiles
{
    std::string database, log;
};

void ReportEnd(int exitCode, void* data)
{
    const RunFiles& files = *static_cast<const RunFiles*>(data);
    std::fprintf(stderr, "k7import: the import of %s ended early (status %d); the database keeps its last commit; see %s\n",
                 files.database.c_str(), exitCode, files.log.c_str());
    std::exit(kExitImportFailed);
}

std::string Counted(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What the deck named of each family, as the import was handed it.
K7DatabaseCounts Named(const deck::Deck& parsed)
{
    K7DatabaseCounts named{};
    named.nodes = static_cast<int>(parsed.nodes.size());
    named.elements = static_cast<int>(parsed.elements.size());
    named.groups = static_cast<int>(parsed.nsets.size() + parsed.elsets.size());
    named.materials = static_cast<int>(parsed.materials.size());
    named.properties = static_cast<int>(parsed.sections.size());
    named.loadsAndBcs =
        static_cast<int>(parsed.nodalLoads.size() + parsed.pressures.size() + 2 * parsed.contactPairs.size());
    named.mpcs = static_cast<int>(parsed.equations.size());
    named.steps = static_cast<int>(parsed.steps.size());
    return named;
}

// The summary: what the database holds, then each family of which the
// database gained less than the deck named.
void PrintSummary(const std::string& database, const std::string& log, const K7DatabaseCounts& named,
                  const K7DatabaseCounts& before, const K7DatabaseCounts& after)
{
    std::printf("k7import: %s holds %s, %s, %s, %s, %s, %s, %s, %s (log %s)\n", database.c_str(),
                Counted(after.nodes, "node", "nodes").c_str(), Counted(after.elements, "element", "elements").c_str(),
                Counted(after.groups, "group", "groups").c_str(),
                Counted(after.materials, "material", "materials").c_str(),
                Counted(after.properties, "property", "properties").c_str(),
                Counted(after.loadsAndBcs, "load or boundary condition", "loads and boundary conditions").c_str(),
                Counted(after.mpcs, "MPC", "MPCs").c_str(), Counted(after.steps, "step", "steps").c_str(),
                log.c_str());
    struct Family
    {
        int K7DatabaseCounts::*count;
        const char* what;
    };
    static const Family kFamilies[] = {
        {&K7DatabaseCounts::nodes, "nodes"},
        {&K7DatabaseCounts::elements, "elements"},
        {&K7DatabaseCounts::groups, "node and element sets"},
        {&K7DatabaseCounts::materials, "materials"},
        {&K7DatabaseCounts::properties, "sections"},
        {&K7DatabaseCounts::loadsAndBcs, "loads and boundary conditions"},
        {&K7DatabaseCounts::mpcs, "equations"},
        {&K7DatabaseCounts::steps, "steps"},
    };
    for (const Family& family : kFamilies)
    {
        const int gained = after.*family.count - before.*family.count;
        if (gained >= named.*family.count)
            continue;
        std::string why;
        if (family.count == &K7DatabaseCounts::groups)
            why = ": sets of one name (an NSET and an ELSET) are one group, and a set whose name the "
                  "database has already joins that group";
        std::printf("k7import: the deck named %d %s, the database gained %d%s\n", named.*family.count,
                    family.what, gained, why.c_str());
    }
}

int Usage()
{
    std::fprintf(stderr, "usage: k7import DECK DATABASE [LOG]\n");
    return kExitBadInput;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4)
        return Usage();
    tools::UseMessagesBesideProgram();
    std::string deckPath = argv[1];
    std::string database = argv[2];
    std::string log = argc == 4 ? argv[3] : database + ".log";
    if (database.empty() || database.size() >= deck::kDatabaseNameBuffer)
    {
        std::fprintf(stderr, "k7import: the database name must have 1 to %zu characters\n",
                     deck::kDatabaseNameBuffer - 1);
        return kExitBadInput;
    }

    // The whole deck is read and checked before the database is touched.
    deck::Deck parsed;
    std::vector<std::string> warnings;
    try
    {
        parsed = deck::ParseDeckFile(deckPath, &warnings);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "k7import: %s\n", error.what());
        return kExitBadInput;
    }
    if (parsed.nodes.empty() && parsed.elements.empty())
    {
        std::fprintf(stderr, "k7import: %s: the deck has no nodes and no elements\n",
                     deckPath.c_str());
        return kExitBadInput;
    }

    // The log must not be the database, under any spelling of its path.
    if (SameFile(log, database))
    {
        std::fprintf(stderr, "k7import: the log %s is the database %s\n", log.c_str(), database.c_str());
        return kExitBadInput;
    }
    // Nor a file of the deck, which the log would be appended to.
    for (const std::string& file : parsed.files)
        if (SameFile(log, file))
        {
            std::fprintf(stderr, "k7import: the log %s is the deck file %s\n", log.c_str(), file.c_str());
            return kExitBadInput;
        }
    // This run's part of the log is read back to judge the import, so the log
    // must be a file: a device or a pipe would not give it back (and a pipe
    // would hold the open until something reads it).
    {
        std::error_code status;
        const std::filesystem::file_status kind = std::filesystem::status(log, status);
        if (std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind) &&
            !std::filesystem::is_directory(kind))
        {
            std::fprintf(stderr, "k7import: %s: the log must be a file, which is read back to judge the import\n",
                         log.c_str());
            return kExitBadInput;
        }
    }
    // The import ends the process at a job name the database has: a deck of
    // the same file name is refused before anything is written.
    const std::string job = deck::JobName(parsed);
    int jobFound = 0;
    std::error_code error;
    if (std::filesystem::is_regular_file(database, error) &&
        K7FindJob(database.c_str(), static_cast<int>(deck::ModelSettings{}.analysisCode), job.c_str(),
                  &jobFound) == 0 &&
        jobFound)
    {
        std::fprintf(stderr,
                     "k7import: %s holds the job %s already, from a deck of the same file name; the deck is "
                     "not imported\n",
                     database.c_str(), job.c_str());
        return kExitBadInput;
    }

    // The reader's warnings open this run's part of the log, before the
    // import's own lines, which it appends. Only the import's lines are
    // searched for failures: a warning may quote any text of the deck.
    std::streamoff logStart = 0;
    {
        std::ofstream out(log, std::ios::out | std::ios::app | std::ios::binary);
        if (!out)
        {
            std::fprintf(stderr, "k7import: %s: the log cannot be written\n", log.c_str());
            return kExitBadInput;
        }
        for (const std::string& warning : warnings)
        {
            std::fprintf(stderr, "k7import: warning: %s\n", warning.c_str());
            out << "WARNING: " << warning << "\n";
        }
        out.flush();
        out.seekp(0, std::ios::end);
        logStart = out.tellp();
        if (!out)
        {
            std::fprintf(stderr, "k7import: %s: the log cannot be written\n", log.c_str());
            return kExitBadInput;
        }
    }

    deck::ReaderModel model(parsed, database);
    // The model holds the mesh and the sets' members now: the deck's copies
    // are given back before the import needs its memory.
    const K7DatabaseCounts named = Named(parsed);
    parsed.nodes = {};
    parsed.elements = {};
    parsed.nodeById = {};
    parsed.elementById = {};
    for (std::vector<deck::Set>* sets : {&parsed.nsets, &parsed.elsets})
        for (deck::Set& set : *sets)
            set.ids = {};
    for (deck::Section& section : parsed.sections)
        section.elements = {};
    // The elements' node lists were small blocks of the heap: the pages
    // they leave free go back to the system rather than stay resident.
    malloc_trim(0);
    if (!ensure_database(database))
        return kExitImportFailed;
    // Static: the hook may run while the process ends.
    static RunFiles files;
    files = {database, log};
    K7SetTerminationHook(ReportEnd, &files);
    K7DatabaseCounts before{};
    if (int status = K7ReadDatabaseCounts(database.c_str(), &before); status != 0)
    {
        std::fprintf(stderr, "k7import: %s: the database cannot be opened (status %d)\n", database.c_str(), status);
        return kExitImportFailed;
    }

    CK7fea entry;
    IFMFeaModel* target = nullptr;
    if (entry.CreateObject(&target) != 0 || !target)
    {
        std::fprintf(stderr, "k7import: the import could not be started\n");
        return kExitImportFailed;
    }
    if (entry.ReadFeaModel(&model, log.data()) != 0)
    {
        std::fprintf(stderr, "k7import: the import failed; see %s\n", log.c_str());
        return kExitImportFailed;
    }
    LogFailures failures = FindFailures(log, logStart);
    if (failures.count > 0)
    {
        std::fprintf(stderr, "k7import: the import reported %d failure%s, first: %s (see %s)\n",
                     failures.count, failures.count == 1 ? "" : "s", failures.first.c_str(),
                     log.c_str());
        return kExitImportFailed;
    }
    K7DatabaseCounts after{};
    if (int status = K7ReadDatabaseCounts(database.c_str(), &after); status != 0)
    {
        // The import is committed: a count that cannot be read does not undo it.
        std::fprintf(stderr,
                     "k7import: warning: the import is committed, but %s cannot be read back to count what it "
                     "holds (status %d); see %s\n",
                     database.c_str(), status, log.c_str());
        return 0;
    }
    PrintSummary(database, log, named, before, after);
    return 0;
}
