#pragma once
// The writers of a new database's rows, one per family of tables, each in
// its own file (write_<family>.cpp) and listed once in template_writers.cpp
// in the order they run: a family runs after the families it refers to.
#include <cstddef>
#include <cstdint>

class Database;
struct TemplateDescription;

// 0, or the KdbResult of the write that failed. Engine calls may throw
// KdbException; the caller catches it.
using TemplateWriter = int32_t (*)(const TemplateDescription& description, Database& db);

struct TemplateWriterEntry {
    const char* family;
    TemplateWriter write;
};

int32_t writeTemplateAnalysis(const TemplateDescription& description, Database& db);
int32_t writeTemplatePreferences(const TemplateDescription& description, Database& db);
int32_t writeTemplateLoadCases(const TemplateDescription& description, Database& db);
int32_t writeTemplateLbcTypes(const TemplateDescription& description, Database& db);
int32_t writeTemplatePropertyOptions(const TemplateDescription& description, Database& db);
int32_t writeTemplateGroupsViewports(const TemplateDescription& description, Database& db);
// Linearity and directionality codes, then the constitutive-model catalogue.
int32_t writeTemplateMaterialCodes(const TemplateDescription& description, Database& db);
// Each frame with its transform; the frame's id, label and transform id are its label.
int32_t writeTemplateCoordinateFrames(const TemplateDescription& description, Database& db);
int32_t writeTemplateControl(const TemplateDescription& description, Database& db);
// Every topology with its arrays, then each degenerate topology bound to its row.
int32_t writeTemplateElementTopologies(const TemplateDescription& description, Database& db);

extern const TemplateWriterEntry kTemplateWriters[];
extern const size_t kTemplateWriterCount;
