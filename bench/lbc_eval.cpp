// One nodal Load/BC on a block of nodes evaluated onto the mesh through
// LBC_EVAL_FEM_LBC (one FEM region row and one data row a node), beside the
// same rows written as plain SQLite rows in one transaction. Reports rows/s
// of both and our time over the plain writer's. The argument is the node
// count; the small ones are for profiling. Times are processor times.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/fa/lbc/app_region_bundle.h"
#include "db/fa/lbc/lbc.h"
#include "db/fa/lbc/lbc_data.h"
#include "db/fem/elem_topo_cache.h"
#include "db/fem/fem_create.h"
#include "db/fem/node_element_links.h"
#include "db/util/model_rows.h"
#include "db/util/persistent_segment.h"
#include "db/util/record_heap.h"
#include "loadsbcs/main/lbc_eval_driver.h"
#include "platform/schema/db.h"
#include "platform/schema/tables.h"
#include "support/peer_timing.h"

namespace {

// Builds a throwaway model database, times the load evaluation on it together with its commit,
// then times a plain SQLite writer storing rows of matching content. modelWithLoad and closeModel
// bracket the evaluation: the first attaches the database to the process-wide store and the second
// detaches it. plainRows runs only after the model is closed. A failure seen by check ends the
// process, so no figure is given for a half-built model.
constexpr int32_t kGroup = 1;
constexpr int32_t kForce = 7;

// This thread's processor time: other work on a shared machine counts less
// than in elapsed time, for both writers alike.
double seconds(double from)
{
    // Work done by other threads, and time spent waiting for the disk, does not show in a thread's
    // processor time.
    return peer::ThreadSeconds() - from;
}

void check(bool ok, const char* what)
{
    // Unlike assert, this also works in builds with NDEBUG, so calls with side effects can stand
    // inside the condition.
    if (!ok) {
        std::fprintf(stderr, "lbc_eval: %s failed\n", what);
        std::abort();
    }
}

// A model database with n nodes and one force on all of them.
int32_t modelWithLoad(Db& db, const std::string& path, int32_t n)
{
    check(db.open(path.c_str(), KdfOpenCreate) == KdbResult::Success, "open");
    // The control row gets its analysis code and viewport, and the viewport its active group,
    // before DbRollInRootInfo is called.
    KdbRef<ControlInfo> control;
    check(ControlInfo::insert(control, &db) == KdbResult::Success, "control");
    KdbRef<AnalysisCode> code;
    check(AnalysisCode::insert(code, 2, "Orbis", &db) == KdbResult::Success, "analysis code");
    control.set_defaultAnalCode(code);
    KdbRef<Group> group;
    KdbRef<Viewport> vp;
    check(Group::insert(group, kGroup, "default_group", &db) == KdbResult::Success, "group");
    check(Viewport::insert(vp, 1, &db) == KdbResult::Success, "viewport");
    vp.set_activeGroup(group);
    control.set_currentVp(vp);
    // Several node counts run in one process, each with its own database, so the cache is reset
    // and the store pointed at the new database before nodes and loads are created through it.
    DbElemTopoCacheReset();
    dbStoreSetDatabase(&db);
    check(DbRollInRootInfo() == 0, "roll in");

    std::vector<float> xyz(3 * size_t(n));
    // The nodes lie on a grid, 1000 to a row, with z left at 0: i = 2500 gives the point (500, 2,
    // 0).
    for (int32_t i = 0; i < n; ++i) {
        xyz[3 * size_t(i)] = float(i % 1000);
        xyz[3 * size_t(i) + 1] = float(i / 1000);
    }
    const std::vector<int32_t> frames(size_t(n), 0);
    std::vector<int32_t> ids(size_t(n), 0);
    int32_t failing = 0;
    check(DbFCreateNodes(n, frames.data(), frames.data(), xyz.data(), kGroup, ids.data(), &failing) == 0, "nodes");

    KdbRef<LbcType> type;
    check(LbcType::insert(type, kForce, &db) == KdbResult::Success, "type");
    KdbRef<ApplicationRegion> region;
    check(ApplicationRegion::insert(region, type, 1, &db) == KdbResult::Success, "region");
    KdbRef<LbcSelectDatatype> select;
    check(LbcSelectDatatype::insert(select, type, 1, 1, region, &db) == KdbResult::Success, "target types");
    select.set_geoSelectDatatype("GEO_NODAL");
    select.set_femSelectDatatype("FEM_NODAL");

    const int32_t dims[3] = {1, 0, 0};
    int32_t lbcId = 0;
    check(DbCreateLbc_New("tip", 1, kForce, dims, 0, -1, 1.0, nullptr, 1, 1, 0, 0, &lbcId) == 0, "load");
    // One entry a node, parallel to ids; plainRows writes the same 123 in its entity_type column.
    const std::vector<int32_t> kinds(size_t(n), 123);
    check(DbCreateBulkLbcAppRegion_New(lbcId, 1, n, kinds.data(), ids.data(), nullptr) == 0, "load region");
    const float reals[3] = {0, 0, -250};
    const int32_t none[3] = {}, regions[3] = {1, 0, 0};
    check(DbCreateLbcInputData(lbcId, 1, 3, 1, 0, 1, 0, " ", reals, none, none, regions, 0) == 0, "load value");
    return lbcId;
}

void closeModel(Db& db)
{
    // The links and the store are let go while db is still open. Clearing the pointer matters
    // because db is a local of the benchmark loop and is gone before another model is built.
    mDbFreeNodeElementLinks();
    DbStoreClose();
    dbStoreSetDatabase(nullptr);
    db.close();
}

void exec(sqlite3* db, const char* sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
}

// The same rows in plain tables: a region row and a data row a node, all in
// one transaction through prepared statements.
double plainRows(const std::string& path, int32_t n)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
    exec(db, "CREATE TABLE fem_region(id INTEGER PRIMARY KEY, lbc INT, entity_type INT, entity_id INT, sub_id INT,"
             " app_region INT, set_order INT, node_position INT)");
    exec(db, "CREATE TABLE fem_data(lbc INT, fem_region INT, variable INT, data_type INT, scalar_or_vector INT,"
             " dynamic_flag INT, integer_value INT, r1 REAL, r2 REAL, r3 REAL, f1 INT, f2 INT, f3 INT)");
    // The indexes exist before the rows do, so keeping them up to date row by row is part of the
    // measured time.
    exec(db, "CREATE INDEX fem_region_lbc ON fem_region(lbc)");
    exec(db, "CREATE INDEX fem_data_key ON fem_data(lbc, fem_region)");
    const double start = peer::ThreadSeconds();
    exec(db, "BEGIN");
    sqlite3_stmt* region = nullptr;
    sqlite3_stmt* data = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO fem_region VALUES(?,?,?,?,?,?,?,?)", -1, &region, nullptr) == SQLITE_OK,
          "prepare region");
    check(sqlite3_prepare_v2(db, "INSERT INTO fem_data VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &data, nullptr) ==
              SQLITE_OK,
          "prepare data");
    for (int32_t i = 1; i <= n; ++i) {
        // In column order: for i = 5 this is id 5, lbc 1, entity type 123, entity 5, sub id 0,
        // region 1, set order 5 and node position 0.
        const int values[8] = {i, 1, 123, i, 0, 1, i, 0};
        for (int c = 0; c < 8; ++c)
            sqlite3_bind_int(region, c + 1, values[c]);
        check(sqlite3_step(region) == SQLITE_DONE, "region row");
        sqlite3_reset(region);
        // The second value, i, is the id of the region row just written and ties the pair
        // together. Parameters 8 to 10 then carry the same 0, 0, -250 that modelWithLoad gives the
        // load.
        const int ints[7] = {1, i, 1, 3, 1, 0, 0};
        for (int c = 0; c < 7; ++c)
            sqlite3_bind_int(data, c + 1, ints[c]);
        sqlite3_bind_double(data, 8, 0.0);
        sqlite3_bind_double(data, 9, 0.0);
        sqlite3_bind_double(data, 10, -250.0);
        for (int c = 11; c <= 13; ++c)
            sqlite3_bind_int(data, c, 0);
        check(sqlite3_step(data) == SQLITE_DONE, "data row");
        sqlite3_reset(data);
    }
    exec(db, "COMMIT");
    // Read after COMMIT, since the evaluation is also timed through its commit; finalizing and
    // closing stay outside.
    const double t = seconds(start);
    sqlite3_finalize(region);
    sqlite3_finalize(data);
    sqlite3_close(db);
    return t;
}

void BM_LbcEvalNodal(benchmark::State& state)
{
    const auto n = static_cast<int32_t>(state.range(0));
    // Assigned in the loop, not summed, so they describe the last pass, and Iterations(1) makes
    // that the only one. The library's own time also covers building the model, so the counters
    // are what compares the two writers.
    double ours = 0, plain = 0;
    for (auto _ : state) {
        std::string dir = (std::filesystem::temp_directory_path() / "lbceval.XXXXXX").string();
        check(mkdtemp(dir.data()) != nullptr, "temporary directory");
        Db db;
        const int32_t lbcId = modelWithLoad(db, dir + "/model.db", n);
        const double start = peer::ThreadSeconds();
        check(LBC_EVAL_FEM_LBC(&lbcId) == 0, "evaluation");
        check(db.commit() == KdbResult::Success, "commit");
        ours = seconds(start);
        closeModel(db);
        plain = plainRows(dir + "/plain.db", n);
        std::filesystem::remove_all(dir);
    }
    state.counters["nodes"] = n;
    // Two rows a node on either side: 20000 nodes in 0.5 s would give 80000 rows/s.
    state.counters["rows/s"] = 2.0 * n / ours;
    state.counters["plain_rows/s"] = 2.0 * n / plain;
    state.counters["ratio"] = ours / plain;
    std::printf("lbc_eval %d nodes: %.2f s, plain SQLite rows %.2f s: %.2fx the plain writer's time\n", n, ours,
                plain, ours / plain);
}

BENCHMARK(BM_LbcEvalNodal)->Arg(1000000)->Arg(20000)->Arg(4000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
