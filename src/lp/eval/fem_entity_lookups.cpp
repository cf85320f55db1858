// The number of an entity item and the existence lookups of the entities
// that pick lists name by id.
#include "lp/eval/fem_entity_lookups.h"
#include "lp/eval/item_building.h"

#include "db/fem/connector_access.h"
#include "db/fem/element_table.h"
#include "db/fem/mpc_summary.h"

#include <cstdio>
#include <cstring>

namespace lpeval {

Identity identityOf(LpContext* context, LpNode* item, const char* preferred, const char* other)
{
    // The presence of the sublist decides, not its content: if preferred is there but empty, value
    // is null and other is not tried.
    for (const char* attribute : {preferred, other})
        if (hasSublist(context, attribute, item))
            return {sublistValue(context, attribute, item), attribute};
    return {};
}

void printNotice(const char* notice)
{
    std::printf("%s\n", notice);
    // Flushed at once so that the notice does not wait in the buffer.
    std::fflush(stdout);
}

int32_t itemNumber(LpContext* context, LpNode* item, const char* errorAttribute, const char* notice,
                   int32_t missing, int32_t* number, LpNode** value)
{
    const Identity identity = identityOf(context, item, "Id", "Label");
    if (!identity.value)
        return LpaEvalError(context, errorAttribute, missing, item);
    // Set before the conversion, so the caller has the atom even when its text does not give a
    // number.
    if (value)
        *value = identity.value;
    if (const int32_t status = LpAtoi(static_cast<const char*>(identity.value->value), number); status != 0)
        return status;
    // Compares the text of the tag found; the notice appears only after the number was read.
    if (notice && std::strcmp(identity.attribute, "Label") == 0)
        printNotice(notice);
    return 0;
}

int32_t lookupElement(int32_t id, int32_t* info)
{
    // Without a caller's record a local one takes the answer, and just the status is of use.
    int32_t own[kDbElementInfoWords] = {};
    int32_t* record = info ? info : own;
    record[0] = id;
    return mDbGetElementInfo(record);
}

int32_t lookupMpc(int32_t id)
{
    int32_t words[8] = {};
    float real = 0;
    return LpaGetMpcByLabel(id, &words[0], &words[1], &words[2], &real, &words[3], &words[4], &words[5], &words[6],
                            &words[7]);
}

int32_t loadConnector(int32_t id)
{
    DbConnectorRecord record{};
    record.id = id;
    return DbConnectorLoad(&record);
}

int32_t connectorExists(int32_t id)
{
    const int32_t exists = DbConnectorExists(id);
    // 1 becomes 0 and 0 becomes kDbNoSuchConnector; any other value is already a status and passes
    // unchanged.
    return exists == 1 ? 0 : exists == 0 ? kDbNoSuchConnector : exists;
}

} // namespace lpeval
