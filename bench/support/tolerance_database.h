#pragma once
// A model database in a temporary directory holding the geometric tolerance
// that the geometry kernels read; removed at the end.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "db/pref/preferences.h"
#include "db/template/template_database.h"
#include "db/util/database_session.h"
#include "utilities/product/product_identity.h"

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
