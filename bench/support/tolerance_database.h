#pragma once
// A model database in a temporary directory holding the geometric tolerance
// that the geometry kernels read; removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/pref/preferences.h"
#include "db/template/template_database.h"
#include "db/util/database_session.h"
#include "utilities/product/product_identity.h"

namespace bench {

struct ToleranceDatabase {
  std::string dir, path;
  bool open = false;
  ToleranceDatabase() {
    char pattern[] = "/tmp/f7bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir = pattern;
    path = dir + "/model.db";
    DbInitProductIdentity();
    open = DbCreateFromTemplate(path.c_str()) == 0 && DbOpenDatabase(path.c_str()) == 0 &&
           DbSetRealPreference(303, 0.005f) == 0;
  }
  ~ToleranceDatabase() {
    DbCloseDatabase();
    if (!path.empty()) unlink(path.c_str());
    if (!dir.empty()) rmdir(dir.c_str());
  }
};

// Runs the registered benchmarks with the tolerance database open, so that
// the geometry code reads the model's tolerance as it does in the product.
inline void RunWithToleranceDatabase(int* argc, char** argv) {
  const ToleranceDatabase db;
  if (!db.open) std::fprintf(stderr, "no model database: the tolerance reads are reported\n");
  benchmark::Initialize(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

} // namespace bench
