#pragma once
// The element topologies of a new database, as one family of template
// writers: every ElementTopology row with its arrays, then each degenerate
// topology bound to its row.
#include <cstdint>

class Database;
struct TemplateDescription;

// 0, or the KdbResult of the write that failed.
int32_t writeTemplateElementTopologies(const TemplateDescription& description, Database& db);
