/*
 * Keeps a model's names and point count, and passes the reading of a source model to a driver
 * function that can be replaced. ReadFromFeaModel hands this object, the source and the log to the
 * driver held in g_seam, which by default runs the whole import and calls back into Export. The
 * name and point accessors work on stored members, while the long list at the end only satisfies
 * the interface and touches no state. The driver is shared by all model objects of the process.
 */
#include "feak7/fea_model.h"

#include "import/import_driver_seam.h"
#include "import/shared_no_op.h"

#include <cstring>

namespace {

struct DriverSeam
{
    // Filled at start-up from a function, so a model can be read without SetImportDriver having
    // been called.
    ImportDriverFunction driver = ImportDriverDefault();
} g_seam;

// Copies at most 255 characters and terminates; a null text counts as empty.
void CopyName(char* destination, const char* text)
{
    // The destination needs 256 bytes: a text of 300 characters keeps its first 255 and the
    // terminator goes to index 255.
    size_t n = text ? strnlen(text, 255) : 0;
    // Skipped for an empty or null text, since memcpy may not be given a null pointer even for
    // zero bytes.
    if (n > 0)
        std::memcpy(destination, text, n);
    destination[n] = '\0';
}

} // namespace

void SetImportDriver(ImportDriverFunction driver)
{
    // Null puts the default back, so the pointer is callable without a test in ReadFromFeaModel.
    g_seam.driver = driver ? driver : ImportDriverDefault();
}

// The zeroed name arrays matter as much as the counts: GetName and GetFileName measure them with
// strlen, which needs a terminator even before a name is set.
CFMFeaModel::CFMFeaModel()
    : m_numFrames(0), m_numNodes(0), m_numElements(0), m_numMaterials(0), m_numTabularFields(0),
      m_numProperties(0), m_numLbcs(0), m_numLoadcases(0), m_numJobs(0), m_numSubcases(0),
      m_numGroups(0), m_numPoints(0), m_numCompositeMats(0), m_numMpcs(0), m_name{},
      m_fileName{}, m_analType{}
{
}

CFMFeaModel::~CFMFeaModel() = default;

unsigned int CFMFeaModel::ReadFromFeaModel(IFMFeaModel* source, CMessage& log)
{
    return g_seam.driver(*this, source, log);
}

unsigned int CFMFeaModel::GetName(char* name)
{
    // Copies the terminator too, so the caller's buffer must hold up to 256 bytes for a name
    // stored by SetName.
    if (name)
        std::memcpy(name, m_name, std::strlen(m_name) + 1);
    return 0;
}

unsigned int CFMFeaModel::SetName(char* name)
{
    // A null name clears the stored one.
    CopyName(m_name, name);
    return 0;
}

unsigned int CFMFeaModel::GetFileName(char* name)
{
    if (name)
        std::memcpy(name, m_fileName, std::strlen(m_fileName) + 1);
    return 0;
}

unsigned int CFMFeaModel::SetFileName(char* name)
{
    CopyName(m_fileName, name);
    return 0;
}

unsigned int CFMFeaModel::GetNumPoints(int* count)
{
    if (count)
        *count = m_numPoints;
    return 0;
}

unsigned int CFMFeaModel::SetNumPoints(int* count)
{
    if (count)
        m_numPoints = *count;
    return 0;
}

// The parameters stay unnamed because the body ignores them. An output pointer is therefore left
// unwritten, and a caller must preset its variable, as ReadCount in the driver does with 0.
#define F7_NO_OP(member, ...) \
    unsigned int CFMFeaModel::member(__VA_ARGS__) { return CfmSharedNoOp(); }

F7_NO_OP(GetId, int*)
F7_NO_OP(SetId, int*)
F7_NO_OP(EnumCoordinateFrames, IFMCoordinateFrame**)
F7_NO_OP(EnumNodes, IFMNode**)
F7_NO_OP(EnumElements, IFMElement**)
F7_NO_OP(EnumMaterials, IFMMaterial**)
F7_NO_OP(EnumTabularFields, IFMTabularField**)
F7_NO_OP(EnumProperties, IFMProperty**)
F7_NO_OP(LoadsAndBoundaryCondtions, IFMLoadsAndBoundaryConditions**)
F7_NO_OP(Loadcases, IFMLoadCase**)
F7_NO_OP(EnumJobs, IFMAnalysisJob**)
F7_NO_OP(EnumSubcases, IFMSubCase**)
F7_NO_OP(EnumPoints, IFMPoint**)
F7_NO_OP(SetEnumCoordinateFrames)
F7_NO_OP(SetEnumNodes)
F7_NO_OP(SetEnumElements)
F7_NO_OP(SetEnumMaterials)
F7_NO_OP(SetEnumTabularFields)
F7_NO_OP(SetEnumProperties)
F7_NO_OP(SetLoadsAndBoundaryCondtions)
F7_NO_OP(SetLoadcases)
F7_NO_OP(SetEnumJobs)
F7_NO_OP(WriteToFeaModel, char*, char*, CMessage&, int)
F7_NO_OP(GetNumCoordniateFrames, int*)
F7_NO_OP(SetNumCoordniateFrames, int*)
F7_NO_OP(GetNumNodes, int*)
F7_NO_OP(SetNumNodes, int*)
F7_NO_OP(SetEnumSubcases)
F7_NO_OP(SetEnumPoints)
F7_NO_OP(GetNumElements, int*)
F7_NO_OP(SetNumElements, int*)
F7_NO_OP(GetNumMaterials, int*)
F7_NO_OP(SetNumMaterials, int*)
F7_NO_OP(GetNumProperties, int*)
F7_NO_OP(SetNumProperties, int*)
F7_NO_OP(GetNumLoadsAndBoundaryConditions, int*)
F7_NO_OP(SetNumLoadsAndBoundaryConditions, int*)
F7_NO_OP(GetNumLoadcases, int*)
F7_NO_OP(SetNumLoadcases, int*)
F7_NO_OP(GetNumJobs, int*)
F7_NO_OP(SetNumJobs, int*)
F7_NO_OP(GetNumSubcases, int*)
F7_NO_OP(SetNumSubcases, int*)
F7_NO_OP(EnumGroups, IFMGroup**)
F7_NO_OP(SetEnumGroups)
F7_NO_OP(GetNumGroups, int*)
F7_NO_OP(SetNumGroups, int*)
F7_NO_OP(GetLoadCaseType, int*)
F7_NO_OP(GetNumLoadsets, int*)
F7_NO_OP(EnumSplineCurves, IFMSplineCurve**)
F7_NO_OP(GetNumSplines, int*)
F7_NO_OP(SetEnumSplineCurves)
F7_NO_OP(EnumNurbSurfaces, IFMNurbSurface**)
F7_NO_OP(SetEnumNurbSurfaces)
F7_NO_OP(GetNumNurbSurfaces, int*)
F7_NO_OP(GetNumTabularFields, int*)
F7_NO_OP(SetNumTabularFields, int*)
F7_NO_OP(getAnalType, char*)
F7_NO_OP(setAnalType, char*)
F7_NO_OP(SetNumLoadsets, int*)
F7_NO_OP(GetNumCompositeMats, int*)
F7_NO_OP(EnumCompositeMats, IFMLamPlySeq**)
F7_NO_OP(SetEnumCompositeMats, IFMLamPlySeq**)
F7_NO_OP(EnumMPCs, IFMMultiPointConstraint**)
F7_NO_OP(SetEnumMPCs, IFMMultiPointConstraint**)
F7_NO_OP(SetNumCompositeMats, int*)
F7_NO_OP(GetNumMPCs, int*)
F7_NO_OP(getTranslatorOption, int*)
F7_NO_OP(SetNumMPCs, int*)
