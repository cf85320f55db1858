// Bodies of the family exporters whose imports have not joined the library
// yet (spline curves, NURBS surfaces): each writes nothing and succeeds; the
// driver logs once for the family that its items were not exported. Each import replaces its body here.
#include "import/family_exporter_placeholders.h"

#include "feak7/model_item_classes.h"

#include <ostream>

unsigned int CFMSplineCurve::ExportSplineCurves(IFMFeaModel*, CMessage&) { return 0; }
unsigned int CFMNurbSurface::ExportNurbSurfaces(IFMFeaModel*, CMessage&) { return 0; }

void LogFamilyNotExported(int32_t count, const char* family, CMessage& log)
{
    if (count > 0)
        log << family << " not exported: this version does not import them (" << count
            << " in the model)." << std::endl;
}
