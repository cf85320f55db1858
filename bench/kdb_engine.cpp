// The engine's insert rate against plain SQLite, and its page write rate.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/kdb/database.h"

namespace {

// Loads a million keyed rows into the engine and into an SQLite table, with and without a second
// value, and fills pages through the engine's cache. The insert runs leave their rates in the
// shared rates, and main divides the matching pairs once the benchmarks have finished. These rates
// come from a clock started after the file is open and read after the commit, while the time the
// library itself reports covers the whole iteration.
constexpr int64_t kRows = 1000000;
constexpr int32_t kPages = 10000;
constexpr int32_t kPageSize = 4096;

// Zero means that no rate was recorded, for instance because a filter left the benchmark out; main
// prints a ratio only when both of its sides are above zero.
struct Rates {
  double engine = 0, plain = 0, engineSet = 0, plainSet = 0;
};
Rates rates;

std::string tempDir() {
  static std::string dir = [] {
    // mkdtemp replaces the X's in place, so t holds the real name afterwards. The static
    // initialiser runs this once, and later calls return the same directory.
    std::string t = (std::filesystem::temp_directory_path() / "kdbbench.XXXXXX").string();
    if (!mkdtemp(t.data())) std::abort();
    return t;
  }();
  return dir;
}

const KdbSchema& benchSchema() {
  // The schema lives until the process ends, so the entity, key and attribute references that
  // engineInsert takes from it stay valid.
  static std::unique_ptr<KdbSchema> s = [] {
    KdbSchemaDesc d;
    d.version = "1";
    KdbEntityDesc e;
    e.name = "Row";
    KdbAttributeDesc id, x;
    id.name = "id";
    id.type = KdbType::Int32;
    x.name = "x";
    x.type = KdbType::Double;
    e.attributes = {id, x};
    e.keys = {{"id", {"id"}, true}};
    d.entities = {e};
    std::string err;
    return KdbSchema::build(d, &err);
  }();
  return *s;
}

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void engineInsert(benchmark::State& state, bool withValue) {
  const KdbEntity& row = *benchSchema().findEntity("Row");
  const KdbKey& key = *row.findKey("id");
  const KdbAttribute& x = *row.findAttribute("x");
  for (auto _ : state) {
    std::string file = tempDir() + "/engine.db";
    std::filesystem::remove(file);
    Database db;
    if (KdbSession::openDb(&db, file.c_str(), KdfOpenCreate, &benchSchema()) != 0) {
      state.SkipWithError("open");
      return;
    }
    auto t0 = std::chrono::steady_clock::now();
    KeyStructure k(key);
    InstanceHandle h;
    for (int64_t i = 0; i < kRows; ++i) {
      // 7919 shares no factor with 1000000, so each id from 0 to 999999 comes up once and the key
      // never repeats: i = 1 gives 7919, and i = 127 gives 1005713, which wraps to 5713. The
      // 64-bit i matters, as the product reaches about 7.9e9.
      k.setInt(0, (i * 7919) % kRows);  // not in key order
      if (db.insert(k, &h) != 0) {
        state.SkipWithError("insert");
        return;
      }
      if (withValue) h.setReal(x, static_cast<double>(i));
    }
    if (db.commit() != 0) state.SkipWithError("commit");
    double rate = kRows / seconds(t0);
    (withValue ? rates.engineSet : rates.engine) = rate;
    state.counters["rows_per_second"] = rate;
  }
}

void plainInsert(benchmark::State& state, bool withValue) {
  for (auto _ : state) {
    std::string file = tempDir() + "/plain.db";
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // id is SQLite's own rowid, left for it to assign. The key under test is k, so a row costs one
    // insert into the table and one into the unique index.
    sqlite3_exec(db, "CREATE TABLE r(id INTEGER PRIMARY KEY, k INTEGER, x REAL); CREATE UNIQUE INDEX ri ON r(k);",
                 nullptr, nullptr, nullptr);
    auto t0 = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // Without a value the statement has no second parameter and x stays NULL, which is why the
    // bind of parameter 2 is conditional.
    sqlite3_prepare_v2(db, withValue ? "INSERT INTO r(k, x) VALUES(?, ?)" : "INSERT INTO r(k) VALUES(?)", -1, &st, nullptr);
    for (int64_t i = 0; i < kRows; ++i) {
      sqlite3_bind_int64(st, 1, (i * 7919) % kRows);
      if (withValue) sqlite3_bind_double(st, 2, static_cast<double>(i));
      if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError("insert");
      sqlite3_reset(st);
    }
    // The statement has to be finalized before sqlite3_close, which otherwise refuses to close the
    // connection.
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    double rate = kRows / seconds(t0);
    (withValue ? rates.plainSet : rates.plain) = rate;
    state.counters["rows_per_second"] = rate;
    sqlite3_close(db);
  }
}

void BM_EngineInsertKeyedRows(benchmark::State& s) { engineInsert(s, false); }
void BM_PlainSqliteInsertKeyedRows(benchmark::State& s) { plainInsert(s, false); }
void BM_EngineInsertKeyedRowsAndSetValue(benchmark::State& s) { engineInsert(s, true); }
void BM_PlainSqliteInsertKeyedRowsWithValue(benchmark::State& s) { plainInsert(s, true); }

void BM_EngineWritePages(benchmark::State& state) {
  for (auto _ : state) {
    std::string file = tempDir() + "/pages.db";
    std::filesystem::remove(file);
    Database db;
    if (KdbSession::openDb(&db, file.c_str(), KdfOpenCreate, &benchSchema()) != 0) {
      state.SkipWithError("open");
      return;
    }
    CacheFile* cache = db.getCacheFile();
    auto t0 = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < kPages; ++i) {
      int32_t page;
      void* a = nullptr;
      // A skip does not leave the loop: nothing may be written through a
      // page that was not handed out.
      if (cache->allocPage(&page, kPageSize, 108, 999, 0) != 0 || cache->addrForWrite(page, &a) != 0) {
        state.SkipWithError("page");
        return;
      }
      std::memset(a, i & 0xff, kPageSize);
    }
    if (db.commit() != 0) state.SkipWithError("commit");
    double t = seconds(t0);
    state.counters["pages_per_second"] = kPages / t;
    // 10000 pages of 4096 bytes are 39.06 units of 2^20 bytes; the double keeps the division from
    // cutting that down to 39.
    state.counters["MB_per_second"] = kPages * double(kPageSize) / (1 << 20) / t;
  }
}

}  // namespace

BENCHMARK(BM_EngineInsertKeyedRows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqliteInsertKeyedRows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineInsertKeyedRowsAndSetValue)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqliteInsertKeyedRowsWithValue)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineWritePages)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (rates.plain > 0 && rates.engine > 0)
    std::printf("engine / plain SQLite, keyed rows: %.2f\n", rates.engine / rates.plain);
  if (rates.plainSet > 0 && rates.engineSet > 0)
    std::printf("engine / plain SQLite, keyed rows with a value: %.2f\n", rates.engineSet / rates.plainSet);
  // If no benchmark asked for the directory, this call creates it and removes it at once.
  std::filesystem::remove_all(tempDir());
  return 0;
}
