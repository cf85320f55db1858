/*
 * Chooses and remembers the names under which groups and materials are stored when the reader's
 * name is too long or already taken. The names that fit are kept first, Free then picks a form
 * that avoids them and the database, and Note records the id once the item exists. Both families
 * live in one process-wide object, so one import's entries must be forgotten before the next
 * begins.
 */
#include "import/fitting_names.h"

#include "db/fa/mp/material.h"
#include "import/export_log.h"

#include <ostream>

namespace {

struct LongNames
{
    FittingNames groups, materials;
};

LongNames& Names()
{
    static LongNames names;
    return names;
}

template <typename Item>
void KeepNames(FittingNames& names, Item* const* items, int32_t count)
{
    // A null array or a count of zero or less keeps nothing, and null items are passed over.
    for (int32_t i = 0; items && i < count; ++i)
        if (items[i])
            names.Keep(ReadReaderText(128, [&](char* out) { items[i]->GetName(out); }));
}

} // namespace

void FittingNames::Keep(const std::string& name)
{
    // Longer names need no keeping: Free only tries names of at most 31 characters, so they could
    // never collide.
    if (Fits(name))
        kept_.insert(name);
}

void FittingNames::Forget()
{
    kept_.clear();
    made_.clear();
    madeIds_.clear();
}

// For a name of 40 characters the first try is its first 31, the second its first 29 and "~2", the
// tenth its first 28 and "~10". A short name that is taken just gets the tag added.
std::string FittingNames::Free(const std::string& name,
                               const std::function<bool(const std::string&)>& exists) const
{
    for (int32_t n = 1;; ++n)
    {
        std::string tried = name.substr(0, kLength);
        if (n > 1)
        {
            const std::string tag = "~" + std::to_string(n);
            tried = name.substr(0, kLength - tag.size()) + tag;
        }
        if (!kept_.count(tried) && !exists(tried))
            return tried;
    }
}

void FittingNames::Note(const std::string& name, int32_t id)
{
    // Noting a name again replaces its id here, while madeIds_ keeps the earlier id as well.
    made_[name] = id;
    madeIds_.insert(id);
}

int32_t FittingNames::Made(const std::string& name) const
{
    const auto made = made_.find(name);
    return made == made_.end() ? 0 : made->second;
}

FittingNames& ImportGroupNames()
{
    return Names().groups;
}

FittingNames& ImportMaterialNames()
{
    return Names().materials;
}

void ImportKeepGroupNames(IFMGroup* const* groups, int32_t count)
{
    KeepNames(Names().groups, groups, count);
}

void ImportKeepMaterialNames(IFMMaterial* const* materials, int32_t count)
{
    KeepNames(Names().materials, materials, count);
}

void ImportForgetLongNames()
{
    Names().groups.Forget();
    Names().materials.Forget();
}

std::string ImportMaterialStoredName(const std::string& name, const char* what, CMessage& log)
{
    FittingNames& names = Names().materials;
    const bool fits = FittingNames::Fits(name);
    int32_t id = 0;
    // The tests run in this order so that the database is asked only when some name was made, and
    // id is read only after a successful lookup.
    if (fits && (!names.AnyMade() || DbFGetMaterialIdFromName(name.c_str(), &id) != 0 || !names.MadeId(id)))
        return name;
    const std::string stored = names.Free(name, [](const std::string& tried) {
        int32_t found = 0;
        return DbFGetMaterialIdFromName(tried.c_str(), &found) == 0;
    });
    log << "WARNING: " << what << " name " << name
        << (fits ? " is the name of a material made for a longer name"
                 : " is longer than the " + std::to_string(FittingNames::kLength) + " characters a material name has")
        << "; it is stored as " << stored << "." << std::endl;
    return stored;
}

void ImportNoteMaterialStored(const std::string& name, const std::string& stored)
{
    int32_t id = 0;
    // Call this after the item is created, since its id is looked up by the stored name. An item
    // stored under its own name is not noted.
    if (stored != name && DbFGetMaterialIdFromName(stored.c_str(), &id) == 0)
        Names().materials.Note(name, id);
}
