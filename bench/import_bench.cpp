// The whole import of a synthetic block of n x n x n 8-node bricks (one
// node group, one material, one property, one load), read through the
// model interfaces by CK7fea::ReadFeaModel into a new database made from
// the template, and side by side the same mesh written with Exodus II
// (coordinates, one element block, one node set; the file synced before
// the clock stops, as the import's commit syncs its database) and as plain
// SQLite rows (prepared statements, one transaction, synced at its commit)
// holding what the import writes: nodes, elements, node-set members, and
// each element's member rows of the property region (an item row under its
// entity key and the region list's row, with its member index). Each size runs in a child
// process of its own, so that its peak memory (ru_maxrss) is its own.
//
// Usage: bench_import_bench [--import-only] [--show-log] [--keep DIR] [n ...]
//   (default n: 20 50 100; --keep copies each size's database and log into DIR)
#include <stdlib.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#ifdef F7_HAVE_EXODUS
#include <exodusII.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "feak7/import_entry.h"
#include "import/import_db_calls.h"
#include "import/load_db_calls.h"
#include "db/template/template_database.h"
#include "support/synthetic_model.h"

namespace {

using Clock = std::chrono::steady_clock;

// The default for `to` is evaluated at each call, so the one-argument form measures up to now and
// the two-argument form measures between two stored stamps.
double Since(Clock::time_point from, Clock::time_point to = Clock::now())
{
    return std::chrono::duration<double>(to - from).count();
}

double PeakMb()
{
    // Linux gives ru_maxrss in KiB, so the result is in MiB. It is a high-water mark that does not
    // fall when memory is freed, so a reading covers all that the process did before it.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double FileMb(const std::string& path)
{
    // Decimal megabytes, unlike PeakMb; a file whose size cannot be read counts as 0.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0.0 : static_cast<double>(size) / 1e6;
}

// Times of the import's phases, taken from its database calls.
struct Phases
{
    // The stamps mark the borders between phases and are subtracted in RunSize; closeSeconds and
    // regionSeconds are durations measured inside their own calls.
    Clock::time_point opened{}, aligned{}, nodesDone{}, lastElement{};
    double closeSeconds = 0, regionSeconds = 0;
    bool nodesSeen = false;
} g_phases;

// The wrappers below call the import's real functions through these two pointers, so RunSize must
// set them before it installs the wrappers.
const ImportDbCalls* g_real = nullptr;
const ImportLoadDbCalls* g_realLoad = nullptr;
bool g_showLog = false;
std::string g_keepDir;  // where the database and log of each size are kept

int32_t TimedOpen(const char* name)
{
    const int32_t status = g_real->openDatabase(name);
    // Stamped after the call returns, so the open phase holds everything from the start of the
    // import to the end of the opening.
    g_phases.opened = Clock::now();
    return status;
}

int32_t TimedClose()
{
    const auto start = Clock::now();
    const int32_t status = g_real->closeDatabase();
    g_phases.closeSeconds = Since(start);
    return status;
}

// Only a marker: the return of this call is taken as the start of the node phase. Every call moves
// the stamp, so the last one counts.
int32_t TimedAnalysisType(char* name)
{
    const int32_t status = g_real->getDefaultAnalysisType(name);
    g_phases.aligned = Clock::now();
    return status;
}

int32_t TimedNodes(int32_t count, const int32_t* analysisFrames, const int32_t* referenceFrames,
                   const float* xyz, int32_t group, int32_t* ids, int32_t* results)
{
    const int32_t status =
        g_real->createNodes(count, analysisFrames, referenceFrames, xyz, group, ids, results);
    // Only the first call sets the stamp. The element phase starts from it, so nodes created by
    // later calls fall into the element time.
    if (!g_phases.nodesSeen)
    {
        g_phases.nodesSeen = true;
        g_phases.nodesDone = Clock::now();
    }
    return status;
}

int32_t TimedElements(int32_t count, int32_t nodesPerElement, const int32_t* topologies,
                      const int32_t* geometryTypes, const int32_t* geometryIds,
                      const int32_t* nodeIds, int32_t group, int32_t* ids, int32_t* results)
{
    const int32_t status = g_real->createElements(count, nodesPerElement, topologies, geometryTypes,
                                                  geometryIds, nodeIds, group, ids, results);
    // Overwritten by every call, so at the end it holds the return of the last one. The element
    // phase therefore includes whatever the import does between the calls, not just the calls
    // themselves.
    g_phases.lastElement = Clock::now();
    return status;
}

int32_t TimedElementsInTurn(int32_t count, int32_t nodesPerElement, const int32_t* topologies,
                            const int32_t* geometryTypes, const int32_t* geometryIds,
                            const int32_t* nodeIds, int32_t group, int32_t* ids, int32_t* results,
                            int32_t* made)
{
    const int32_t status = g_real->createElementsInTurn(count, nodesPerElement, topologies, geometryTypes,
                                                        geometryIds, nodeIds, group, ids, results, made);
    // Shares the stamp with TimedElements, so the phase ends at the last element whichever of the
    // two calls made it.
    g_phases.lastElement = Clock::now();
    return status;
}

// Elements into the property regions, in bulk.
void TimedRegionMembers(int32_t count, const int32_t* elementIds, int32_t regionId, int32_t* statuses)
{
    // Durations are summed over the calls. Calls that come before the last element are counted in
    // the element time too, so the two figures may overlap.
    const auto start = Clock::now();
    g_realLoad->associateElementsToRegion(count, elementIds, regionId, statuses);
    g_phases.regionSeconds += Since(start);
}

// Travels from the child to the parent as raw bytes through a pipe, so it must stay trivially
// copyable: a string, vector or pointer here would arrive as an address that means nothing in the
// parent.
struct Result
{
    int32_t n = 0;
    int64_t nodes = 0, elements = 0;
    bool imported = false;
    int32_t errorLines = 0;
    double modelMb = 0, importPeakMb = 0;
    double importSeconds = 0, openSeconds = 0, nodeSeconds = 0, elementSeconds = 0,
           regionSeconds = 0, closeSeconds = 0;
    double importFileMb = 0;
    bool exodusRan = false, exodusOk = false;
    double exodusSeconds = 0, exodusFileMb = 0;
    bool sqliteOk = false;
    double sqliteSeconds = 0, sqliteFileMb = 0;
};

// The mesh as a code that writes it holds it: coordinate arrays, one
// connectivity array and the node set's ids.
struct MeshArrays
{
    std::vector<double> x, y, z;
    std::vector<int> connectivity;
    std::vector<int> nodeSet;
};

MeshArrays ArraysOf(const synth::Grid& grid)
{
    // Grid ids count from 1 and the arrays from 0: node i + 1 is stored at index i, and the eight
    // nodes of element e + 1 start at 8 * e, so those of element 3 fill entries 16 to 23. The node
    // set takes the ids from 1 to groupNodes.
    const synth::BlockCounts counts = synth::CountsOf(grid.n);
    MeshArrays mesh;
    mesh.x.resize(static_cast<size_t>(counts.nodes));
    mesh.y.resize(mesh.x.size());
    mesh.z.resize(mesh.x.size());
    for (int64_t i = 0; i < counts.nodes; ++i)
    {
        double xyz[3];
        grid.NodeXyz(static_cast<int32_t>(i + 1), xyz);
        mesh.x[i] = xyz[0];
        mesh.y[i] = xyz[1];
        mesh.z[i] = xyz[2];
    }
    mesh.connectivity.resize(static_cast<size_t>(8 * counts.elements));
    for (int64_t e = 0; e < counts.elements; ++e)
        grid.ElementNodes(static_cast<int32_t>(e + 1), &mesh.connectivity[8 * e]);
    for (int64_t i = 0; i < counts.groupNodes; ++i)
        mesh.nodeSet.push_back(static_cast<int>(i + 1));
    return mesh;
}

#ifdef F7_HAVE_EXODUS
bool WriteExodus(const MeshArrays& mesh, const std::string& path)
{
    // The first 8 says that the caller passes doubles, the second that the file stores doubles, so
    // no precision is lost or converted on the way. EX_CLOBBER replaces a file already there.
    int wordSize = 8, ioSize = 8;
    const int file = ex_create(path.c_str(), EX_CLOBBER, &wordSize, &ioSize);
    if (file < 0)
        return false;
    const int64_t nodes = static_cast<int64_t>(mesh.x.size());
    const int64_t elements = static_cast<int64_t>(mesh.connectivity.size() / 8);
    // The order matters: Exodus needs the overall sizes before the coordinates, and the parameters
    // of a block or set before its contents. The first failure skips the rest. Errors are negative
    // and warnings positive, hence >= 0. The sizes given are 3 dimensions, 1 element block, 1 node
    // set and 0 side sets.
    bool ok = ex_put_init(file, "brick block", 3, nodes, elements, 1, 1, 0) >= 0 &&
              ex_put_coord(file, mesh.x.data(), mesh.y.data(), mesh.z.data()) >= 0 &&
              ex_put_block(file, EX_ELEM_BLOCK, 1, "HEX8", elements, 8, 0, 0, 0) >= 0 &&
              ex_put_conn(file, EX_ELEM_BLOCK, 1, mesh.connectivity.data(), nullptr, nullptr) >= 0 &&
              ex_put_set_param(file, EX_NODE_SET, 1, static_cast<int64_t>(mesh.nodeSet.size()), 0) >= 0 &&
              ex_put_set(file, EX_NODE_SET, 1, mesh.nodeSet.data(), nullptr) >= 0;
    // The close stands before `&& ok` so that it runs even when a write above failed.
    ok = ex_close(file) >= 0 && ok;
    // Exodus gave back its own file id, not a descriptor, so the closed file is opened again just
    // to sync it; fsync flushes the file's data whichever descriptor wrote it.
    const int fd = open(path.c_str(), O_RDONLY);
    ok = fd >= 0 && fsync(fd) == 0 && ok;
    if (fd >= 0)
        close(fd);
    return ok;
}
#endif

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Rows of nodes, elements, node-set members and the elements' region member
// rows; statements prepared once, everything in one transaction.
bool WriteSqliteRows(const MeshArrays& mesh, const std::string& path)
{
    // SQLite usually hands back a connection even when opening fails, so the failing path closes
    // it as well.
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
    {
        sqlite3_close(db);
        return false;
    }
    // BEGIN comes first so that the tables and all rows share one transaction and are synced once,
    // at COMMIT. The indexes exist before the rows, so each insert pays for their upkeep. WITHOUT
    // ROWID keeps the list rows directly in the tree of their (owner, seq) key.
    bool ok = Exec(db, "BEGIN") &&
              Exec(db, "CREATE TABLE node(id INTEGER PRIMARY KEY, x REAL, y REAL, z REAL)") &&
              Exec(db, "CREATE TABLE element(id INTEGER PRIMARY KEY, topology INTEGER, n1 INTEGER, "
                       "n2 INTEGER, n3 INTEGER, n4 INTEGER, n5 INTEGER, n6 INTEGER, n7 INTEGER, "
                       "n8 INTEGER)") &&
              Exec(db, "CREATE TABLE node_set(set_id INTEGER, node_id INTEGER)") &&
              Exec(db, "CREATE TABLE region_item(id INTEGER PRIMARY KEY, entity_type INTEGER, "
                       "entity_id INTEGER, entity_sub_id INTEGER)") &&
              Exec(db, "CREATE UNIQUE INDEX region_item_entity ON region_item(entity_type, entity_id, "
                       "entity_sub_id)") &&
              Exec(db, "CREATE TABLE region_list_item(owner INTEGER NOT NULL, seq INTEGER NOT NULL, "
                       "member INTEGER NOT NULL, PRIMARY KEY(owner, seq)) WITHOUT ROWID") &&
              Exec(db, "CREATE INDEX region_list_item_member ON region_list_item(member)");
    // Null until prepared: when an earlier step fails the chain below stops, and finalizing a null
    // statement does nothing.
    sqlite3_stmt* node = nullptr;
    sqlite3_stmt* element = nullptr;
    sqlite3_stmt* member = nullptr;
    sqlite3_stmt* item = nullptr;
    sqlite3_stmt* listItem = nullptr;
    // Statements are compiled against the schema, so they can be prepared only once the tables
    // exist.
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO node VALUES(?,?,?,?)", -1, &node, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "INSERT INTO region_item VALUES(?,?,?,?)", -1, &item, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "INSERT INTO region_list_item VALUES(?,?,?)", -1, &listItem, nullptr) ==
             SQLITE_OK &&
         sqlite3_prepare_v2(db, "INSERT INTO element VALUES(?,?,?,?,?,?,?,?,?,?)", -1, &element,
                            nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "INSERT INTO node_set VALUES(?,?)", -1, &member, nullptr) == SQLITE_OK;
    // `ok` in the condition ends the loop at the first failed row. The reset after each step is
    // needed because SQLite refuses new bindings on a statement that has been stepped and not
    // reset.
    for (size_t i = 0; ok && i < mesh.x.size(); ++i)
    {
        sqlite3_bind_int64(node, 1, static_cast<int64_t>(i + 1));
        sqlite3_bind_double(node, 2, mesh.x[i]);
        sqlite3_bind_double(node, 3, mesh.y[i]);
        sqlite3_bind_double(node, 4, mesh.z[i]);
        ok = sqlite3_step(node) == SQLITE_DONE && sqlite3_reset(node) == SQLITE_OK;
    }
    const size_t elements = mesh.connectivity.size() / 8;
    for (size_t e = 0; ok && e < elements; ++e)
    {
        sqlite3_bind_int64(element, 1, static_cast<int64_t>(e + 1));
        // Parameter 2 is the topology column; the eight nodes follow in parameters 3 to 10, since
        // SQLite counts parameters from 1.
        sqlite3_bind_int(element, 2, 28);
        for (int k = 0; k < 8; ++k)
            sqlite3_bind_int(element, 3 + k, mesh.connectivity[8 * e + k]);
        ok = sqlite3_step(element) == SQLITE_DONE && sqlite3_reset(element) == SQLITE_OK;
    }
    // Every element into the one property region's list, under the
    // entity type code of an element.
    constexpr int kElementEntity = 124;
    for (size_t e = 0; ok && e < elements; ++e)
    {
        // Two rows per element: the item, keyed by entity type, entity id and sub-id 0, and the
        // list row of owner 1 that points to it by the item's id. Positions in the list start at 0
        // and ids at 1, so e = 4 gives item (5, 124, 5, 0) and list row (1, 4, 5).
        sqlite3_bind_int64(item, 1, static_cast<int64_t>(e + 1));
        sqlite3_bind_int(item, 2, kElementEntity);
        sqlite3_bind_int64(item, 3, static_cast<int64_t>(e + 1));
        sqlite3_bind_int(item, 4, 0);
        ok = sqlite3_step(item) == SQLITE_DONE && sqlite3_reset(item) == SQLITE_OK;
        sqlite3_bind_int(listItem, 1, 1);
        sqlite3_bind_int64(listItem, 2, static_cast<int64_t>(e));
        sqlite3_bind_int64(listItem, 3, static_cast<int64_t>(e + 1));
        ok = ok && sqlite3_step(listItem) == SQLITE_DONE && sqlite3_reset(listItem) == SQLITE_OK;
    }
    for (size_t i = 0; ok && i < mesh.nodeSet.size(); ++i)
    {
        sqlite3_bind_int(member, 1, 1);
        sqlite3_bind_int(member, 2, mesh.nodeSet[i]);
        ok = sqlite3_step(member) == SQLITE_DONE && sqlite3_reset(member) == SQLITE_OK;
    }
    // Statements must be finalized before the close, because sqlite3_close answers busy and leaves
    // the connection open while one remains.
    sqlite3_finalize(node);
    sqlite3_finalize(element);
    sqlite3_finalize(member);
    sqlite3_finalize(item);
    sqlite3_finalize(listItem);
    // After a failure there is no COMMIT, and closing the connection rolls the open transaction
    // back. The close is written first in the next line so that it runs either way.
    ok = ok && Exec(db, "COMMIT");
    return sqlite3_close(db) == SQLITE_OK && ok;
}

int32_t CountErrorLines(const std::string& log, bool& completed)
{
    std::ifstream in(log);
    std::string line;
    int32_t errors = 0;
    // Success needs a line that matches the whole sentence, and a line holding several ERROR words
    // counts once. The two answers are independent: a log can report completion and errors. A log
    // that cannot be opened gives no errors and not completed.
    completed = false;
    while (std::getline(in, line))
    {
        if (line.find("ERROR") != std::string::npos)
            ++errors;
        if (line == "Translation Is Completed Successfully.")
            completed = true;
    }
    return errors;
}

Result RunSize(int32_t n, bool importOnly, const std::string& dir)
{
    // Runs in the child process. An early return leaves `imported` false with the sizes filled in,
    // which Print shows as not completed.
    Result r;
    r.n = n;
    const synth::BlockCounts counts = synth::CountsOf(n);
    r.nodes = counts.nodes;
    r.elements = counts.elements;

    const std::string database = dir + "/block.db";
    const std::string log = dir + "/import.log";
    if (DbCreateFromTemplate(database.c_str()) != 0)
        return r;
    {
        // The braces end the model's life before the comparison writers start. The peak read after
        // its construction is the baseline to set beside the import's peak.
        synth::BrickBlockModel model(n, database);
        r.modelMb = PeakMb();

        // `timed` starts as a copy of the whole table, so calls that are not wrapped go straight
        // through. `real` must be copied before the wrappers are put in; otherwise TimedOpen would
        // find itself behind g_real and call itself without end.
        ImportDbCalls timed = ImportDb();
        static ImportDbCalls real;
        real = timed;
        g_real = &real;
        timed.openDatabase = TimedOpen;
        timed.closeDatabase = TimedClose;
        timed.getDefaultAnalysisType = TimedAnalysisType;
        timed.createNodes = TimedNodes;
        timed.createElements = TimedElements;
        // An entry that is null stays null; a wrapper in its place would look like a function on
        // offer and then call through the null pointer.
        if (timed.createElementsInTurn)
            timed.createElementsInTurn = TimedElementsInTurn;
        // The table is a local of this block, so it is withdrawn again with a null pointer right
        // after the import.
        SetImportDbCalls(&timed);
        static ImportLoadDbCalls realLoad;
        realLoad = ImportLoadDb();
        g_realLoad = &realLoad;
        ImportLoadDbCalls timedLoad = realLoad;
        if (timedLoad.associateElementsToRegion)
            timedLoad.associateElementsToRegion = TimedRegionMembers;
        SetImportLoadDbCalls(&timedLoad);

        CK7fea entry;
        IFMFeaModel* target = nullptr;
        entry.CreateObject(&target);
        // Making the database from the template and building the model are already done, so
        // neither counts in the import time.
        const auto start = Clock::now();
        entry.ReadFeaModel(&model, const_cast<char*>(log.c_str()));
        r.importSeconds = Since(start);
        SetImportDbCalls(nullptr);
        SetImportLoadDbCalls(nullptr);

        // The phases do not add up to the import time: what lies between the opening and the
        // analysis type call, and between the last element and the close, is reported only within
        // the total.
        r.openSeconds = Since(start, g_phases.opened);
        r.nodeSeconds = Since(g_phases.aligned, g_phases.nodesDone);
        r.elementSeconds = Since(g_phases.nodesDone, g_phases.lastElement);
        r.closeSeconds = g_phases.closeSeconds;
        r.regionSeconds = g_phases.regionSeconds;
        // Read before the mesh arrays for the other writers are built, so that they do not raise
        // the import's peak.
        r.importPeakMb = PeakMb();
        r.importFileMb = FileMb(database);
        r.errorLines = CountErrorLines(log, r.imported);
        if (!g_keepDir.empty())
        {
            // Copied here because RunInChild deletes the working directory afterwards; n = 50
            // becomes n50.db and n50.log, replacing those of an earlier run.
            const std::string stem = g_keepDir + "/n" + std::to_string(n);
            std::filesystem::copy_file(database, stem + ".db",
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::copy_file(log, stem + ".log",
                                       std::filesystem::copy_options::overwrite_existing);
        }
        if (g_showLog)
        {
            std::ifstream in(log);
            std::printf("%s", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
        }
    }
    if (importOnly)
        return r;

    // Built once and outside both clocks, so Exodus and SQLite write the same arrays and are timed
    // for the writing alone.
    const MeshArrays mesh = ArraysOf([&] {
        synth::Grid grid;
        grid.n = n;
        return grid;
    }());
#ifdef F7_HAVE_EXODUS
    {
        // Set before the outcome is known, so that Print can tell a failed write from a build
        // without Exodus.
        r.exodusRan = true;
        const std::string path = dir + "/block.exo";
        const auto start = Clock::now();
        r.exodusOk = WriteExodus(mesh, path);
        r.exodusSeconds = Since(start);
        r.exodusFileMb = FileMb(path);
    }
#endif
    {
        const std::string path = dir + "/rows.sqlite";
        const auto start = Clock::now();
        r.sqliteOk = WriteSqliteRows(mesh, path);
        r.sqliteSeconds = Since(start);
        r.sqliteFileMb = FileMb(path);
    }
    return r;
}

// One size in a child process; false when the child did not report.
bool RunInChild(int32_t n, bool importOnly, Result& out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // mkdtemp replaces the six X's in place, so the name must end with them and the string must be
    // writable.
    std::string dir = (std::filesystem::temp_directory_path() / "importbench.XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr)
        return false;
    // Text still buffered at the fork would be copied into the child and printed twice, since the
    // child flushes stdout too.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
    {
        close(fds[0]);
        const Result r = RunSize(n, importOnly, dir);
        // _exit does not flush stdio, so what the child printed, such as the log, has to be
        // flushed here.
        std::fflush(stdout);
        const ssize_t written = write(fds[1], &r, sizeof r);
        _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    // The parent must give up its write end: if the child dies without reporting, the read below
    // then sees the end of the pipe instead of waiting for ever.
    close(fds[1]);
    bool ok = false;
    if (child > 0)
    {
        // Only a complete Result counts as success; the exit status is collected just to reap the
        // child. When fork fails this block is skipped and ok stays false.
        ok = read(fds[0], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
        int status = 0;
        waitpid(child, &status, 0);
    }
    close(fds[0]);
    // Done after the child has ended, so nothing is still writing there.
    std::filesystem::remove_all(dir);
    return ok;
}

void Print(const Result& r, bool importOnly)
{
    // In the ratios the import is the numerator: above 1 it is slower, or its file larger, than
    // the other writer's.
    std::printf("n = %d: %lld nodes, %lld elements\n", r.n, static_cast<long long>(r.nodes),
                static_cast<long long>(r.elements));
    std::printf("  import  %8.3f s  (open %.3f, nodes %.3f = %.0f nodes/s, elements %.3f = %.0f "
                "elements/s, region members %.3f, close %.3f)\n",
                r.importSeconds, r.openSeconds, r.nodeSeconds, r.nodes / r.nodeSeconds,
                r.elementSeconds, r.elements / r.elementSeconds, r.regionSeconds, r.closeSeconds);
    std::printf("          %s, %d ERROR line(s); peak memory %.1f MB (model alone %.1f MB); file "
                "%.1f MB\n",
                r.imported ? "completed" : "NOT COMPLETED", r.errorLines, r.importPeakMb, r.modelMb,
                r.importFileMb);
    // The writers did not run in this mode and their times are zero, so there is nothing to divide
    // by.
    if (importOnly)
        return;
    if (!r.exodusRan)
        std::printf("  exodus   skipped (built without Exodus II)\n");
    else
        std::printf("  exodus  %8.3f s  %s, file %.1f MB; import / exodus = %.1f, file / exodus "
                    "file = %.2f\n",
                    r.exodusSeconds, r.exodusOk ? "written" : "FAILED", r.exodusFileMb,
                    r.importSeconds / r.exodusSeconds, r.importFileMb / r.exodusFileMb);
    std::printf("  sqlite  %8.3f s  %s, file %.1f MB; import / sqlite rows = %.2f, file / sqlite "
                "rows file = %.2f\n",
                r.sqliteSeconds, r.sqliteOk ? "written" : "FAILED", r.sqliteFileMb,
                r.importSeconds / r.sqliteSeconds, r.importFileMb / r.sqliteFileMb);
}

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a value already set in the environment. Set before the forks, so
    // every child inherits it.
    setenv("K7_MESSAGES_DATABASE_NAME", F7_BUILD_DIR "/data/messages.database", 0);
    bool importOnly = false;
    std::vector<int32_t> sizes;
    for (int i = 1; i < argc; ++i)
    {
        // Arguments that are neither an option nor a positive number are passed over, and so is a
        // final --keep with no folder after it.
        if (std::strcmp(argv[i], "--import-only") == 0)
            importOnly = true;
        else if (std::strcmp(argv[i], "--show-log") == 0)
            g_showLog = true;
        else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            g_keepDir = argv[++i];
        else if (std::atoi(argv[i]) > 0)
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {20, 50, 100};
    // Checked before the first run, so that an unusable folder ends the program at once and not
    // after a long import.
    if (!g_keepDir.empty())
    {
        std::error_code error;
        std::filesystem::create_directories(g_keepDir, error);
        if (error || !std::filesystem::is_directory(g_keepDir))
        {
            std::fprintf(stderr, "--keep %s: the folder cannot be made (%s)\n", g_keepDir.c_str(),
                         error ? error.message().c_str() : "not a folder");
            return 1;
        }
    }
#ifndef F7_HAVE_EXODUS
    if (!importOnly)
        std::printf("Exodus II not found at build time: the Exodus writer is skipped.\n");
#endif

    std::vector<Result> results;
    for (int32_t n : sizes)
    {
        Result r;
        // A size that gives no result is reported and left out of the targets, and the remaining
        // sizes still run.
        if (!RunInChild(n, importOnly, r))
        {
            std::printf("n = %d: the run ended without a result\n", n);
            continue;
        }
        Print(r, importOnly);
        results.push_back(r);
    }

    // Targets: linear cost (n = 100 at most 9.6 times n = 50, for 8 times
    // the elements), peak memory of the million-element import below 1 GiB,
    // that import within the plain SQLite rows of the same mesh and within 5
    // times Exodus II, and its file within 2.5 times the Exodus II file.
    const Result* mid = nullptr;
    const Result* large = nullptr;
    // The pointers refer into `results`, which no longer grows from here on. When a size was given
    // twice, its last run is used.
    for (const Result& r : results)
    {
        if (r.n == 50)
            mid = &r;
        if (r.n == 100)
            large = &r;
    }
    // From n = 50 to 100 the elements go from 125000 to 1000000, 8 times as many; 9.6 is 8 times
    // 1.2, so a fifth over linear cost is allowed.
    if (mid && large)
        std::printf("scaling: import(n=100) / import(n=50) = %.2f (target <= 9.6, %.1f x the "
                    "elements)\n",
                    large->importSeconds / mid->importSeconds,
                    static_cast<double>(large->elements) / mid->elements);
    // The targets are printed for the reader to compare; exceeding one does not change the exit
    // status.
    if (large)
    {
        std::printf("peak memory of the n=100 import: %.1f MB (target < 1024)\n", large->importPeakMb);
        if (!importOnly)
        {
            std::printf("n=100 import / sqlite rows = %.2f (target <= 1.0)\n",
                        large->importSeconds / large->sqliteSeconds);
            std::printf("n=100 file / sqlite rows file = %.2f\n", large->importFileMb / large->sqliteFileMb);
            if (large->exodusRan)
            {
                std::printf("n=100 import / exodus = %.2f (target <= 5)\n",
                            large->importSeconds / large->exodusSeconds);
                std::printf("n=100 file / exodus file = %.2f (target <= 2.5)\n",
                            large->importFileMb / large->exodusFileMb);
            }
        }
    }
    return 0;
}
