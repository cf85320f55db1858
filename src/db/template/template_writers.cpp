/*
 * Lists the row writers in running order, which matters because later ones look up earlier rows:
 * control information needs the analysis codes, load cases and viewports in place.
 */
#include "db/template/template_writers.h"

#include <iterator>

// A new family: its write_<family>.cpp and one line here.
const TemplateWriterEntry kTemplateWriters[] = {
    {"analysis codes and types", writeTemplateAnalysis},
    {"preferences", writeTemplatePreferences},
    {"load cases", writeTemplateLoadCases},
    {"types of loads and boundary conditions", writeTemplateLbcTypes},
    {"element types and property options", writeTemplatePropertyOptions},
    {"groups and viewports", writeTemplateGroupsViewports},
    {"material codes and constitutive models", writeTemplateMaterialCodes},
    {"coordinate frames", writeTemplateCoordinateFrames},
    {"control information", writeTemplateControl},
    {"element topologies", writeTemplateElementTopologies},
};
// Counted from the table itself, so a new row needs no second edit.
const size_t kTemplateWriterCount = std::size(kTemplateWriters);
