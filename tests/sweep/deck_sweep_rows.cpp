// The deck sweep's reader of an imported database (scripts/deck-sweep):
//   deck_sweep_rows DATABASE [LOADCASE...]
// prints the database's MPCs, then each named load case evaluated onto the
// mesh, one row a line:
//   MPC <dependent> = <coefficient> * <term> + ...
//   CASE <name> <status of the evaluation and reads, 0 when all worked>
//   ROW <type> TAB <place> TAB <dof> TAB <value> TAB <amplitude>
// Exit 0, 1 when the database cannot be opened, 2 for a wrong command line.
#include "load_case_rows.h"

#include "db/util/database_session.h"
#include "utilities/product/product_identity.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: deck_sweep_rows DATABASE [LOADCASE...]\n");
        return 2;
    }
    DbInitProductIdentity();
    if (const int32_t st = DbOpenDatabase(argv[1]); st != 0)
    {
        std::fprintf(stderr, "deck_sweep_rows: %s cannot be opened (status %d)\n", argv[1], st);
        return 1;
    }
    for (const std::string& mpc : f7test::MpcTexts())
        std::printf("%s\n", mpc.c_str());
    for (int i = 2; i < argc; ++i)
    {
        const f7test::LoadCaseRows rows(argv[i]);
        std::printf("CASE %s %d\n", argv[i], rows.status);
        for (const f7test::LoadRow& row : rows.rows)
            std::printf("ROW %s\t%s\t%d\t%.9g\t%s\n", row.type.c_str(), row.place.c_str(), row.dof, row.value,
                        row.amplitude.c_str());
    }
    DbCloseDatabase();
    DbResetProductIdentity();
    return 0;
}
