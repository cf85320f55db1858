/*
 * Turns a model id of the reader into the entity ids of stored curves or surfaces. The first
 * request for a family reads its item pointers from the model and later requests reuse them;
 * labels are read from the items and looked up at each request.
 */
#include "import/geometry_members.h"

#include "feak7/fea_model.h"
#include "import/export_log.h"
#include "import/load_db_calls.h"

#include <ostream>

void GeometryMembers::Read(bool curves)
{
    int count = 0;
    if (curves)
    {
        // Set even when the family turns out empty, so that it is not read again.
        curvesRead_ = true;
        model_->GetNumSplines(&count);
        count = ImportCount(count, where_, "Spline Curves", log_);
        // Entries the reader leaves unwritten stay null and are skipped by the search.
        curves_.assign(static_cast<size_t>(count), nullptr);
        if (count > 0)
            model_->EnumSplineCurves(curves_.data());
    }
    else
    {
        surfacesRead_ = true;
        model_->GetNumNurbSurfaces(&count);
        count = ImportCount(count, where_, "Nurb Surfaces", log_);
        surfaces_.assign(static_cast<size_t>(count), nullptr);
        if (count > 0)
            model_->EnumNurbSurfaces(surfaces_.data());
    }
}

std::vector<int32_t> GeometryMembers::IdsOfModelId(bool curves, int32_t modelId)
{
    if (curves ? !curvesRead_ : !surfacesRead_)
        Read(curves);
    std::vector<int32_t> ids;
    // Shared by both families; a failed lookup drops only that item and the search goes on.
    auto add = [&](int label, const char* what, auto lookup) {
        int32_t id = 0;
        if (int32_t st = lookup(label, &id); st != 0)
        {
            log_ << " No stored " << what << " of label " << label << " (status " << st
                 << "); it is left out." << std::endl;
            return;
        }
        ids.push_back(id);
    };
    if (curves)
    {
        // No early exit: several items may carry the same model id, and each adds its entity.
        for (IFMSplineCurve* curve : curves_)
        {
            int id = 0, label = 0;
            if (!curve)
                continue;
            curve->GetId(&id);
            if (id != modelId)
                continue;
            curve->GetDbId(&label);
            add(label, "curve", ImportLoadDb().curveIdByLabel);
        }
    }
    else
    {
        for (IFMNurbSurface* surface : surfaces_)
        {
            int id = 0, label = 0;
            if (!surface)
                continue;
            surface->GetId(&id);
            if (id != modelId)
                continue;
            surface->GetDbId(&label);
            add(label, "surface", ImportLoadDb().surfaceIdByLabel);
        }
    }
    return ids;
}
