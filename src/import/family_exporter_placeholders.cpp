// Bodies of the family exporters whose imports have not joined the library
// yet: each writes nothing and succeeds, so the driver still logs the
// family's "Total" and completion lines. Each import replaces its body here.
#include "feak7/model_item_classes.h"

unsigned int CFMSplineCurve::ExportSplineCurves(IFMFeaModel*, CMessage&) { return 0; }
unsigned int CFMNurbSurface::ExportNurbSurfaces(IFMFeaModel*, CMessage&) { return 0; }
unsigned int CFMLamPlySeq::ExportComposites(CMessage&) { return 0; }

