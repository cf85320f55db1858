#pragma once
// A reader's model that holds only geometry: spline curves and NURBS
// surfaces handed to the import through the model interfaces, for whole
// imports into a database at databasePath. Every other family is empty.
//
// Sample(): a lone order-4 curve, two untrimmed bicubic patches sharing
// the edge x = 1, and a bicubic patch trimmed by its four sides with a
// square hole of four curves. PatchGrid(n): n x n adjacent bicubic
// patches, each on its own unit square.

#include "feak7/fea_model.h"
#include "support/spline_items.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace fakegeo {

class SplineModel : public CFMFeaModel
{
public:
    explicit SplineModel(std::string databasePath) : path_(std::move(databasePath)) {}
    SplineModel(const SplineModel&) = delete;
    SplineModel& operator=(const SplineModel&) = delete;

    static std::unique_ptr<SplineModel> Sample(std::string databasePath)
    {
        auto model = std::make_unique<SplineModel>(std::move(databasePath));
        std::vector<std::array<double, 2>> xy;
        for (int i = 0; i < 6; ++i)
            xy.push_back({double(i), double(i * i) / 5});
        model->curves.push_back(std::make_unique<SplineItem>(xy, 4));
        model->AddSurface(0.0, 0.0);
        model->AddSurface(1.0, 0.0);
        // Away from the others; its trimming curves lie in its parameter plane.
        SurfaceItem* trimmed = model->AddSurface(4.0, 0.0);
        for (auto loop : {Square(0.0, 1.0), Square(0.3, 0.7)})
            for (SplineItem& c : loop)
            {
                model->trims.push_back(std::make_unique<SplineItem>(std::move(c)));
                trimmed->trims.push_back(model->trims.back().get());
            }
        return model;
    }

    static std::unique_ptr<SplineModel> PatchGrid(int n, std::string databasePath)
    {
        auto model = std::make_unique<SplineModel>(std::move(databasePath));
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                model->AddSurface(double(i), double(j));
        return model;
    }

    // A bicubic 4 x 4 patch on the unit square at (x0, y0).
    SurfaceItem* AddSurface(double x0, double y0)
    {
        surfaces.push_back(std::make_unique<SurfaceItem>(4, 4, x0, y0));
        return surfaces.back().get();
    }

    unsigned int GetName(char* name) override
    {
        std::strcpy(name, path_.c_str());
        return 0;
    }
    unsigned int getAnalType(char* type) override
    {
        std::strcpy(type, "Structural");
        return 0;
    }
    unsigned int getTranslatorOption(int* option) override
    {
        *option = 1;
        return 0;
    }
    unsigned int GetNumSplines(int* count) override
    {
        *count = static_cast<int>(curves.size());
        return 0;
    }
    unsigned int EnumSplineCurves(IFMSplineCurve** out) override
    {
        for (size_t i = 0; i < curves.size(); ++i)
            out[i] = curves[i].get();
        return 0;
    }
    unsigned int GetNumNurbSurfaces(int* count) override
    {
        *count = static_cast<int>(surfaces.size());
        return 0;
    }
    unsigned int EnumNurbSurfaces(IFMNurbSurface** out) override
    {
        for (size_t i = 0; i < surfaces.size(); ++i)
            out[i] = surfaces[i].get();
        return 0;
    }

    // The model's curves; trimming curves belong to their surface only.
    std::vector<std::unique_ptr<SplineItem>> curves;
    std::vector<std::unique_ptr<SurfaceItem>> surfaces;
    std::vector<std::unique_ptr<SplineItem>> trims;

private:
    std::string path_;
};

} // namespace fakegeo
