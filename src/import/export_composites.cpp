// Laminates of the reader's model into the database: each ply sequence,
// with its plies' materials found by name, defined as a laminate composite
// whose properties the materials code synthesises and stores.
#include "feak7/model_item_classes.h"

#include "db/fa/mp/material.h"
#include "import/export_log.h"
#include "import/fitting_names.h"
#include "materials/lam/laminate_definition.h"

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kComposites = "CFMLamPlySeq::ExportComposites()";
constexpr const char* kDescription = "Composite Material Created by QIFRDR";
constexpr size_t kReaderName = 128;

} // namespace

unsigned int CFMLamPlySeq::ExportComposites(CMessage& log)
{
    const std::string name = ReadReaderText(kReaderName, [&](char* out) { GetName(out); });
    int count = 0;
    GetNumPlies(&count);
    const int32_t n = ImportCount(count, kComposites, "Plies", log);
    std::vector<IFMLamPly*> plies(static_cast<size_t>(n), nullptr);
    if (n > 0)
        EnumPlies(plies.data());

    std::vector<int32_t> callerIds(static_cast<size_t>(n), 0), dbIds(static_cast<size_t>(n), 0);
    std::vector<float> thicknesses(static_cast<size_t>(n), 0.0f), angles(static_cast<size_t>(n), 0.0f);
    bool allFound = true;
    for (int32_t i = 0; i < n; ++i)
    {
        IFMLamPly* ply = plies[static_cast<size_t>(i)];
        std::string material;
        if (ply)
        {
            int id = 0;
            double angle = 0.0, thickness = 0.0;
            ply->GetMatId(&id);
            ply->GetOrientation(&angle);
            ply->GetThickness(&thickness);
            int position = i;
            material = ReadReaderText(kReaderName, [&](char* out) { ply->GetLayerName(&position, out); });
            callerIds[static_cast<size_t>(i)] = id;
            angles[static_cast<size_t>(i)] = static_cast<float>(angle);
            thicknesses[static_cast<size_t>(i)] = static_cast<float>(thickness);
        }
        // A material stored under a name of its own is found by its id.
        if (const int32_t made = ImportMaterialNames().Made(material))
        {
            dbIds[static_cast<size_t>(i)] = made;
            continue;
        }
        material.resize(std::min(material.size(), static_cast<size_t>(kMaterialNameBuffer - 1)));
        if (DbFGetMaterialIdFromName(material.c_str(), &dbIds[static_cast<size_t>(i)]) != 0)
        {
            log << "Error: Material Id couldn't be retreived from the Material Database." << std::endl;
            log << "If old translator is running, composite material export may not be successful."
                << std::endl;
            allFound = false;
        }
    }
    const std::vector<int32_t>& ids = allFound ? dbIds : callerIds;

    double offset = 0.0;
    GetOffSet(&offset);
    char offsetText[64];
    std::snprintf(offsetText, sizeof offsetText, "%f", static_cast<double>(static_cast<float>(offset)));

    const std::string stored = ImportMaterialStoredName(name, "Composite material", log);
    const int32_t nameLength = static_cast<int32_t>(stored.size());
    const int32_t descriptionLength = static_cast<int32_t>(std::strlen(kDescription));
    const int32_t offsetLength = static_cast<int32_t>(std::strlen(offsetText));
    const int32_t actionLength = 6;
    const int32_t code = 1;
    const int32_t status = MAT_LAM_CREATE(stored.c_str(), &nameLength, kDescription, &descriptionLength, &code,
                                          ids.data(), thicknesses.data(), angles.data(), &n, offsetText,
                                          &offsetLength, "Create", &actionLength);
    // The driver's failure line numbers the laminate; this one names it.
    if (status != 0)
        log << "Composite material " << name << " could not be defined; it is not stored." << std::endl;
    else
    {
        ImportNoteMaterialStored(name, stored);
        // The properties name their laminate by its database id, which is
        // not the caller's when the database held materials before.
        int storedId = 0, id = 0;
        GetId(&id);
        if (DbFGetMaterialIdFromName(stored.c_str(), &storedId) == 0 && storedId != id)
            SetId(&storedId);
    }
    return static_cast<unsigned int>(status);
}
