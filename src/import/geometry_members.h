#pragma once
// The stored curves and surfaces that a property or a contact body names by
// the model id of a spline curve or NURBS surface of the reader's model.

#include "feak7/import_log.h"
#include "feak7/model_types.h"

#include <cstdint>
#include <vector>

class GeometryMembers
{
public:
    // where names the caller's operation in the log.
    GeometryMembers(IFMFeaModel* model, const char* where, CMessage& log)
        : model_(model), where_(where), log_(log)
    {
    }

    // The entity ids of the stored curves (curves set) or surfaces of every
    // item whose model id is modelId. The item holds the label that the
    // geometry import handed it; the label is looked up to the entity's id,
    // and an item whose label names no stored entity is logged and left out.
    std::vector<int32_t> IdsOfModelId(bool curves, int32_t modelId);

private:
    void Read(bool curves);

    IFMFeaModel* model_;
    const char* where_;
    CMessage& log_;
    bool curvesRead_ = false, surfacesRead_ = false;
    std::vector<IFMSplineCurve*> curves_;
    std::vector<IFMNurbSurface*> surfaces_;
};
