// The round trip's writer as a program (scripts/deck-sweep --solver):
//   deck_rebuild DATABASE ORIGINAL_DECK REBUILT_DECK
// writes the deck rebuilt from the imported DATABASE, taking from the
// ORIGINAL_DECK only what the database does not carry.
// Exit 0, 1 when the database cannot be opened or the deck not written, 2 for
// a wrong command line.
#include "sweep/deck_writer.h"

#include "db/util/database_session.h"
#include "utilities/product/product_identity.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: deck_rebuild DATABASE ORIGINAL_DECK REBUILT_DECK\n");
        return 2;
    }
    DbInitProductIdentity();
    if (const int32_t st = DbOpenDatabase(argv[1]); st != 0)
    {
        std::fprintf(stderr, "deck_rebuild: %s cannot be opened (status %d)\n", argv[1], st);
        return 1;
    }
    std::ofstream out(argv[3]);
    const std::string error = f7test::WriteRebuiltDeck(argv[2], out);
    out.close();
    DbCloseDatabase();
    DbResetProductIdentity();
    if (!error.empty() || !out)
    {
        std::fprintf(stderr, "deck_rebuild: %s\n", error.empty() ? "the deck cannot be written" : error.c_str());
        return 1;
    }
    return 0;
}
