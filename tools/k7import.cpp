// k7import DECK DATABASE [LOG]: reads a solver deck and imports its model
// into a model database through the library's import entry. The import
// log goes to LOG, or to DATABASE.log.
//
// Exit codes: 0 the import ran; 1 the database could not be had or the
// import could not be started; 2 wrong arguments or a malformed deck (the
// database is then not touched).
#include "deck_reader/deck.h"
#include "deck_reader/reader_model.h"
#include "deck_reader/text_copy.h"

#include "feak7/database_entry.h"
#include "feak7/import_entry.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kExitImportFailed = 1;
constexpr int kExitBadInput = 2;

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
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "k7import: warning: %s\n", warning.c_str());

    deck::ReaderModel model(parsed, database);
    if (!ensure_database(database))
        return kExitImportFailed;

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
    std::printf("k7import: %zu nodes, %zu elements, %zu groups, %zu materials, %zu properties, "
                "%zu loads and boundary conditions, %zu constraints, %zu steps handed to the import of %s "
                "(log %s)\n",
                parsed.nodes.size(), parsed.elements.size(),
                parsed.nsets.size() + parsed.elsets.size(), parsed.materials.size(),
                parsed.sections.size(),
                parsed.nodalLoads.size() + parsed.pressures.size() + 2 * parsed.contactPairs.size(),
                parsed.equations.size(), parsed.steps.size(), database.c_str(), log.c_str());
    return 0;
}
