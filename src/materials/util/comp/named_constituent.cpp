/*
 * Turns the text a user gave for a constituent into a padded material name, its id and its header
 * data. The name is built first, then looked up for the id, and the id is used to read the header;
 * each failure is posted before 1 is returned.
 */
#include "materials/util/comp/named_constituent.h"

#include "db/fa/fa_status.h"
#include "db/fa/mp/material.h"
#include "materials/util/comp/material_messages.h"
#include "utilities/strings/padded_text.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kSevError = 4;
constexpr int32_t kName = kMatNameLength;
constexpr int32_t kDescription = 2500;

} // namespace

int32_t matFetchNamedConstituent(const char* text, int32_t length, const char* role, NamedConstituent* out)
{
    // "m:Steel" with length 7 becomes "Steel" with length 5. A bare "m:" leaves length 0 and is
    // reported as a blank name.
    if (length >= 2 && text[0] == 'm' && text[1] == ':') {
        text += 2;
        length -= 2;
    }
    length = std::max(length, 0);
    std::memset(out->name, ' ', sizeof out->name);
    std::memcpy(out->name, text, static_cast<size_t>(std::min(length, kName)));
    char name[kName + 1];
    utlFStrToCStr(kName, kName, out->name, name);
    if (name[0] == '\0') {
        matShowText(kMsgConstituentBlank, kSevError, role);
        return 1;
    }
    char header[kName + 1] = {}, description[kDescription + 1];
    int32_t category = 0, linearity = 0;
    int32_t st = DbFGetMaterialIdFromName(name, &out->id);
    if (st == 0)
        st = DbFGetMaterial(out->id, kName + 1, header, &category, &linearity, &out->directionality,
                            kDescription + 1, description, &out->materialType, &out->hasValues);
    // Tested after both reads, so an unknown name and an id without a material give the same
    // message.
    if (st == kDbMaterialNotFound) {
        matShowNamed(kMsgConstituentMissing, kSevError, out->name, kName);
        return 1;
    }
    if (st != 0) {
        matShowNamed(st, kSevError, nullptr, 0);
        return 1;
    }
    return 0;
}
