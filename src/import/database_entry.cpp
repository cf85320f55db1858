#include "feak7/database_entry.h"

#include "db/template/template_database.h"

extern "C" int K7CreateDatabase(const char* path)
{
    if (!path || !*path)
        return kTemplateNotWritten;
    return DbCreateFromTemplate(path);
}
