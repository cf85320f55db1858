#pragma once
// Names that the database keeps to 31 characters (groups, materials). A
// reader's item of a longer name is stored under a name of its own that
// fits and that no item of the database or of the import has: its first
// 31 characters, or fewer and "~2", "~3", ...; the import finds it again by
// its id, never by the reader's name. Of one family, per import.

#include "feak7/import_log.h"
#include "feak7/model_items.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

class FittingNames
{
public:
    static constexpr size_t kLength = 31;

    static bool Fits(const std::string& name) { return name.size() <= kLength; }
    // A name of the import's items that fits: no long name's item takes it.
    void Keep(const std::string& name);
    void Forget();
    // The first fitting form of the name that the import keeps for none of
    // its items and that exists does not find in the database.
    std::string Free(const std::string& name, const std::function<bool(const std::string&)>& exists) const;
    // The item stored for the reader's name under a name of its own.
    void Note(const std::string& name, int32_t id);
    // Its id, 0 when there is none.
    int32_t Made(const std::string& name) const;
    bool MadeId(int32_t id) const { return madeIds_.count(id) != 0; }
    bool AnyMade() const { return !made_.empty(); }

private:
    std::unordered_set<std::string> kept_;
    std::unordered_map<std::string, int32_t> made_;
    std::unordered_set<int32_t> madeIds_;
};

// Of the running import: the groups and the materials (laminates among
// them). The driver hands each family's names over before it exports it,
// and forgets them as an import starts and ends.
FittingNames& ImportGroupNames();
FittingNames& ImportMaterialNames();
void ImportKeepGroupNames(IFMGroup* const* groups, int32_t count);
void ImportKeepMaterialNames(IFMMaterial* const* materials, int32_t count);
void ImportForgetLongNames();

// The name that the reader's material or laminate (what: "Material",
// "Composite material") is stored under: its own when that fits and is no
// name given to the material of a longer name, else a name of its own,
// logged. Once it is made, a name of its own is noted with its id.
std::string ImportMaterialStoredName(const std::string& name, const char* what, CMessage& log);
void ImportNoteMaterialStored(const std::string& name, const std::string& stored);
