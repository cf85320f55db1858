#pragma once
// Writes the element topologies of a template description into the
// ElementTopology table of a new database.
#include <vector>

#include "db/template/template_description.h"
#include "platform/kdb/kdb_result.h"

class Database;

// Inserts every topology with its arrays, then binds each degenerate
// topology to its row. The first failing engine call ends the writing and
// gives its result.
KdbResult writeElementTopologies(const std::vector<TemplateTopology>& topologies, Database* db);
