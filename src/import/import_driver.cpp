// The body of one import: open the database that the reader's model names,
// align its analysis type with the deck's, write every family, close.
#include "feak7/fea_model.h"
#include "feak7/model_item_classes.h"

#include "import/export_log.h"
#include "import/frame_ids.h"
#include "import/fitting_names.h"
#include "import/import_db_calls.h"
#include "import/import_driver_seam.h"
#include "import/unstored_nodes.h"
#include "utilities/product/product_identity.h"
#include "utilities/sys/terminate.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <ostream>

namespace {

constexpr const char* kDriver = "CFMFeaModel::ReadFromFeaModel()";
constexpr const char* kExport = "CFMFeaModel::Export()";
constexpr const char* kExportError = "ERROR - CFMFeaModel::Export() - : ";
// The open status of an import without a reader's model.
constexpr int32_t kImportNoModel = 13000007;

// Writes the last byte of the buffer, so size must be at least 1. Text of size characters loses
// its last one.
void Terminate(char* text, size_t size)
{
    text[size - 1] = '\0';
}

void WriteOpeningLines(CMessage& log, const char* name)
{
    // Comes first so that the product getters below have their values.
    DbInitProductIdentity();
    log << "" << std::endl;
    log << "Opening Corvala database..." << std::endl;
    log << "Database            ='" << name << "'" << std::endl;
    log << "Product             = " << DbGetProductName() << std::endl;
    log << "Version             = " << DbGetProductVersion() << std::endl;
    log << "Terse Version       = " << DbGetTerseVersion() << std::endl;
    log << "Is Production Code? = " << static_cast<int>(DbIsProductionCode()) << std::endl;
    log << "" << std::endl;
}

// Makes the deck's analysis type the database's default when they differ
// (exactly, case included).
void AlignAnalysisType(IFMFeaModel* source, CMessage& log)
{
    // Both buffers start zeroed, so a reader or database call that writes nothing yields an empty
    // type instead of stray bytes.
    char deckType[80] = {};
    char databaseType[80] = {};
    source->getAnalType(deckType);
    Terminate(deckType, sizeof deckType);
    ImportDb().getDefaultAnalysisType(databaseType);
    Terminate(databaseType, sizeof databaseType);

    log << "" << std::endl;
    log << "Analysis Type From The Deck      == " << deckType << std::endl;
    log << "Analysis Type From The Data Base == " << databaseType << std::endl;
    log << "" << std::endl;
    // Equal types leave the database's default untouched.
    if (std::strcmp(deckType, databaseType) == 0)
        return;

    const char* stars = "*********************************************************************";
    log << stars << std::endl;
    log << "INFO: The Corvala Database is of " << databaseType << " Analysis Type." << std::endl;
    log << "INFO: But the Input Deck is for " << deckType << " Analysis Type." << std::endl;
    log << "INFO: Hence Switching the Corvala Database to " << deckType << " Analysis Type."
        << std::endl;
    log << stars << std::endl;
    log << "" << std::endl;

    // A code name may have 32 characters; the terminator needs one more.
    char code[33] = {};
    // The type is set for a given analysis code, so the database's current default code is read
    // first and stays as it is.
    ImportDb().getDefaultAnalysisCode(code);
    Terminate(code, sizeof code);
    ImportDb().setAnalysisTypeForACode(code, deckType);
}

// Export with nothing thrown past the import: memory that runs out ends
// the import; a throwing reader counts as a failed export, and the
// database is closed.
unsigned int ExportGuarded(CFMFeaModel& model, IFMFeaModel* source, CMessage& log)
{
    try
    {
        // The result comes back unchanged; only exceptions are turned into a failure here.
        return model.Export(source, log);
    }
    catch (const std::bad_alloc&)
    {
        // This handler must stand before the one for std::exception, from which bad_alloc derives.
        // It has no return value of its own and relies on the call not coming back.
        ImportRanOutOfMemory(log);
    }
    catch (const std::exception& error)
    {
        ImportFailed(log) << "ERROR - " << kExport << " - : " << std::endl;
        log << error.what() << std::endl;
        // A nonzero result lets RunImport go on to close the database and report the failure.
        return 1;
    }
}

// Runs one import from open to close and returns 0 only when Export came to its end and the close
// reported success. Items that fail on their own are logged but do not change this result, because
// Export still returns 0 after them.
unsigned int RunImport(CFMFeaModel& model, IFMFeaModel* source, CMessage& log)
{
    char name[256] = {};
    // Without a source the name stays empty and the open is replaced by kImportNoModel, which
    // takes the same failure path.
    if (source)
        source->GetName(name);
    Terminate(name, sizeof name);
    // The state of an earlier import is cleared here as well as at the end of Export, since an
    // Export that throws never reaches its own clean-up.
    ImportFailuresReset();
    ImportForgetFrameIds();
    ImportForgetLongNames();
    WriteOpeningLines(log, name);

    int32_t status = source ? ImportDb().openDatabase(name) : kImportNoModel;
    if (status != 0)
    {
        ImportFailed(log) << "ERROR - " << kDriver << " - : " << std::endl;
        log << "Cannot open database " << name << std::endl;
        log << "status = DbOpenDatabase() = " << status << std::endl;
        // A status that means no memory takes its own way out; other failures end through
        // utlterminate.
        if (ImportStatusIsNoMemory(status))
            ImportRanOutOfMemory(log);
        // The code below counts on this not returning: source may be null here, and
        // AlignAnalysisType calls through it.
        utlterminate(1);
    }
    log << "Database " << name << " Is Opened Successfully." << std::endl;

    // Done before the export, so the families are written when the default analysis type is
    // already the deck's.
    AlignAnalysisType(source, log);

    // A failed export does not return early, because the database is open and still has to be
    // closed.
    const bool exported = ExportGuarded(model, source, log) == 0;
    if (exported)
    {
        log << "" << std::endl;
        log << "Database " << name << " Is Populated." << std::endl;
    }
    else
    {
        ImportFailed(log) << "ERROR - " << kDriver << " - : " << std::endl;
        log << "in calling Export()." << std::endl;
    }

    // The default close call also returns a nonzero status, kImportWorkUndone, when the close
    // itself succeeds but an error flag was set on the open database, so 0 stands for saved work.
    const int32_t closed = ImportDb().closeDatabase();
    if (closed == 0)
    {
        log << "Database " << name << " Is Successfully Closed." << std::endl;
        log << "" << std::endl;
    }
    else
    {
        ImportFailed(log) << "ERROR - " << kDriver << " - : " << std::endl;
        log << "Database " << name << " Is Not Successfully Closed." << std::endl;
        log << "status = DbCloseDatabase() = " << closed << std::endl;
        if (ImportStatusIsNoMemory(closed))
            ImportRanOutOfMemory(log);
    }
    log << "" << std::endl;
    // A close that did not save the work is no success: the database holds
    // its previous commit.
    if (closed != 0)
    {
        // Tested before the export result: when both failed, the lost work is the message that
        // counts.
        log << "Translation Failed: the database was not saved." << std::endl;
        return 1;
    }
    // Neither is an export that stopped (a failed allocation, a throwing
    // reader): the database keeps what it wrote, the rest is missing.
    if (!exported)
    {
        log << "Translation Failed: the export did not complete." << std::endl;
        return 1;
    }
    log << "Translation Is Completed Successfully." << std::endl;
    return 0;
}

// An array of item pointers sized by a checked count. When it cannot be
// allocated the family is logged and exports nothing.
struct FreeDeleter
{
    // The block comes from calloc, so it must go back through free and not delete[].
    void operator()(void* block) const { std::free(block); }
};

// Owns the array of pointers but not the items they point to; freeing the block leaves the
// reader's objects alone.
template <typename T>
struct ItemArray
{
    // Zeroed, so that entries the reader leaves unwritten read as null.
    std::unique_ptr<T*[], FreeDeleter> items;
    // Zero when the allocation failed, so loops over the array do nothing; requested keeps the
    // wanted number for the message.
    int32_t count = 0;
    int32_t requested = 0;

    // At least one entry is allocated, because calloc of zero bytes may return null and Ready
    // would take that for lack of memory. The items member must stay declared before count:
    // members are initialized in declaration order, and count tests items.
    explicit ItemArray(int32_t n)
        : items(static_cast<T**>(std::calloc(n > 0 ? static_cast<size_t>(n) : 1, sizeof(T*)))),
          count(items ? n : 0), requested(n)
    {
    }
    T** data() { return items.get(); }
    // Whether the reader may fill the array: an array without memory ends
    // the import.
    bool Ready(CMessage& log, const char* what)
    {
        if (items)
            return true;
        // Nothing is returned after these lines; the function relies on ImportRanOutOfMemory not
        // coming back.
        ImportFailed(log) << kExportError << std::endl;
        log << "in allocating memory for " << requested << " " << what << "." << std::endl;
        ImportRanOutOfMemory(log);
    }
};

int32_t ReadCount(unsigned int (IFMFeaModel::*get)(int*), IFMFeaModel* source, const char* what,
                  CMessage& log)
{
    // Starts at 0 so that a getter that writes nothing means an empty family.
    int count = 0;
    (source->*get)(&count);
    return ImportCount(count, kExport, what, log);
}

// One enumerated family: its "Total" line, one export per item, the
// failure line of each item that fails, the completion line.
template <typename Interface, typename Class, typename Call>
void ExportEach(ItemArray<Interface>& array, CMessage& log, const char* total,
                const char* completion, Call exportItem, const char* failurePrefix,
                const char* failureText, const char* failureSuffix)
{
    log << "Total " << array.count << total << std::endl;
    for (int32_t i = 0; i < array.count; ++i)
    {
        // An item that is not of the system's class of its family fails.
        Class* item = dynamic_cast<Class*>(array.data()[i]);
        // An entry left null by the reader also ends up here as a failure, since dynamic_cast of a
        // null pointer gives null.
        unsigned int result = item ? exportItem(item) : 1u;
        if (result == 0)
            continue;
        // Item numbers in the log start at 1, so the entry at index 0 is reported as 1. Families
        // that pass a null failureText get the bare prefix, without a number.
        if (failureText)
            ImportFailed(log) << failurePrefix << failureText << (i + 1) << failureSuffix << std::endl;
        else
            ImportFailed(log) << failurePrefix << std::endl;
    }
    log << completion << std::endl;
    // The pointer block is released as soon as its family is done. Anything else that needs the
    // array, such as keeping the names, has to run before ExportEach.
    array.items.reset();
    array.count = 0;
}

// ImportFailed is evaluated only for a nonzero result, so a success is not recorded as a failure.
void Report(unsigned int result, CMessage& log, const char* completion, const char* failure)
{
    (result == 0 ? log : ImportFailed(log)) << (result == 0 ? completion : failure) << std::endl;
}

} // namespace

// Writes the families in a fixed order, since later ones refer to what earlier ones stored. Most
// families are enumerated into an array and exported item by item; nodes, elements, properties,
// load cases and load steps each go through one exporter object that is handed the source. A
// failing item or family is logged and the next one still runs, so the function returns 0 whenever
// it reaches its end, and only an exception makes the export count as failed.
unsigned int CFMFeaModel::Export(IFMFeaModel* source, CMessage& log)
{
    // These exporter objects are held by unique_ptr so that each can be released right after its
    // family, and so that a throw frees the rest.
    auto node = std::make_unique<CFMNode>();
    auto element = std::make_unique<CFMElement>();
    auto property = std::make_unique<CFMProperty>();
    auto loadCase = std::make_unique<CFMLoadCase>();
    auto subCase = std::make_unique<CFMSubCase>();
    // The three variable objects are not tied to one item: the same ones are passed to every load
    // and boundary condition below.
    auto nodeVariable = std::make_unique<CFMNodeVariable>();
    auto elementVariable = std::make_unique<CFMElementVariable>();
    auto contactVariable = std::make_unique<CFMContactVariable>();

    // The counts are read before anything is written to the database.
    int32_t materials = ReadCount(&IFMFeaModel::GetNumMaterials, source, "Materials", log);
    int32_t lbcs = ReadCount(&IFMFeaModel::GetNumLoadsAndBoundaryConditions, source,
                             "Loads And Boundary Conditions", log);
    int32_t jobs = ReadCount(&IFMFeaModel::GetNumJobs, source, "Jobs", log);
    int32_t frames = ReadCount(&IFMFeaModel::GetNumCoordniateFrames, source,
                               "Coordinate Frames", log);
    int32_t groups = ReadCount(&IFMFeaModel::GetNumGroups, source, "Groups", log);
    int32_t splines = ReadCount(&IFMFeaModel::GetNumSplines, source, "Spline Curves", log);
    int32_t surfaces = ReadCount(&IFMFeaModel::GetNumNurbSurfaces, source, "Nurb Surfaces", log);
    int32_t fields = ReadCount(&IFMFeaModel::GetNumTabularFields, source, "Tabular Fields", log);
    int32_t composites = ReadCount(&IFMFeaModel::GetNumCompositeMats, source,
                                   "Composite Materials", log);
    int32_t mpcs = ReadCount(&IFMFeaModel::GetNumMPCs, source, "MPCs", log);
    int32_t loadCases = ReadCount(&IFMFeaModel::GetNumLoadcases, source, "Loadcases", log);
    log << "Total " << loadCases << " Check." << std::endl;
    int32_t loadSteps = ReadCount(&IFMFeaModel::GetNumSubcases, source, "Loadsteps", log);

    // All arrays are allocated here, but a failed allocation is acted on only at the family's
    // Ready call, after the families before it have been written.
    ItemArray<IFMMaterial> materialItems(materials);
    ItemArray<IFMLoadsAndBoundaryConditions> lbcItems(lbcs);
    ItemArray<IFMAnalysisJob> jobItems(jobs);
    ItemArray<IFMCoordinateFrame> frameItems(frames);
    ItemArray<IFMGroup> groupItems(groups);
    ItemArray<IFMSplineCurve> splineItems(splines);
    ItemArray<IFMNurbSurface> surfaceItems(surfaces);
    ItemArray<IFMTabularField> fieldItems(fields);
    ItemArray<IFMLamPlySeq> compositeItems(composites);
    ItemArray<IFMMultiPointConstraint> mpcItems(mpcs);

    // Frames come first: one whose id is taken is stored under another id, and nodes and loads
    // must be able to find that id.
    if (frameItems.Ready(log, "Coordinate Frames"))
        source->EnumCoordinateFrames(frameItems.data());
    ExportEach<IFMCoordinateFrame, CFMCoordinateFrame>(
        frameItems, log, " Coordinate Frame(s) To Be Exported.",
        "Export of CoordinateFrames Complete.",
        [&](CFMCoordinateFrame* frame) { return frame->ExportCoordinateFrames(source, log); },
        kExportError, "Export of Coordinate Frame # ", " Failed.");

    // Nodes precede the elements because elements are made from node ids.
    Report(node->ExportNodes(source, log), log, "Export of Nodes Complete.",
           "Export of Nodes failed.");
    // Released at once, so that whatever the exporter holds does not stay in memory for the rest
    // of the import.
    node.reset();
    Report(element->ExportElements(source, log), log, "Export of Elements Complete.",
           "Export of Elements failed.");
    element.reset();

    // Curves and surfaces come before the properties and loads, because GeometryMembers finds
    // stored geometry through the label that an item received when it was exported.
    if (splineItems.Ready(log, "Spline Curves"))
        source->EnumSplineCurves(splineItems.data());
    ExportEach<IFMSplineCurve, CFMSplineCurve>(
        splineItems, log, " Spline Curves(s) To Be Exported.", "Export of Spline Curves Complete.",
        [&](CFMSplineCurve* curve) { return curve->ExportSplineCurves(source, log); },
        "ERROR - CFMSplineCurve::Export() - : ", "Export of Spline curve No. ", " failed.");

    if (surfaceItems.Ready(log, "Nurb Surfaces"))
        source->EnumNurbSurfaces(surfaceItems.data());
    ExportEach<IFMNurbSurface, CFMNurbSurface>(
        surfaceItems, log, " Nurb Surface(s) To Be Exported. ", "Export of Nurb Surfaces Complete.",
        [&](CFMNurbSurface* surface) { return surface->ExportNurbSurfaces(source, log); },
        "ERROR - CFMNurbSurface::Export() - : ", "Export of Nurb Surface No. ", " failed.");

    if (groupItems.Ready(log, "Groups"))
        source->EnumGroups(groupItems.data());
    // Every fitting group name must be known before the first group is exported. Otherwise a long
    // name handled early could be cut to 31 characters that a later group has as its own name. It
    // also has to precede ExportEach, which empties the array.
    ImportKeepGroupNames(groupItems.data(), groupItems.count);
    ExportEach<IFMGroup, CFMGroup>(
        groupItems, log, " Group(s) To Be Exported.", "Export of Groups Complete.",
        [&](CFMGroup* group) { return group->ExportGroups(source, log); }, kExportError,
        "Export of group No. ", " failed.");

    if (fieldItems.Ready(log, "Tabular Fields"))
        source->EnumTabularFields(fieldItems.data());
    ExportEach<IFMTabularField, CFMTabularField>(
        fieldItems, log, " Field(s) To Be Exported. ", "Export of Tabular Fields Complete.",
        [&](CFMTabularField* field) { return field->Export(source, log); }, kExportError,
        "Export of field No. ", " failed.");

    if (materialItems.Ready(log, "Materials"))
        source->EnumMaterials(materialItems.data());
    // The same order holds for materials: keep all the names first, then export.
    ImportKeepMaterialNames(materialItems.data(), materialItems.count);
    ExportEach<IFMMaterial, CFMMaterial>(
        materialItems, log, " Material(s) To Be Exported.", "Export of Materials Complete.",
        [&](CFMMaterial* material) { return material->ExportMaterials(source, log); },
        kExportError, "Export of material No. ", " failed.");

    if (compositeItems.Ready(log, "Composite Materials"))
        source->EnumCompositeMats(compositeItems.data());
    ExportEach<IFMLamPlySeq, CFMLamPlySeq>(
        compositeItems, log, " Composite Material(s) To Be Exported.",
        "Export of Composite Materials Complete.",
        [&](CFMLamPlySeq* laminate) { return laminate->ExportComposites(log); }, kExportError,
        "Export of composite material No. ", " failed.");

    Report(property->ExportProperties(source, log), log, "Export of Properties Complete.",
           "Export of Properties failed.");
    property.reset();

    if (lbcItems.Ready(log, "Loads And Boundary Conditions"))
        source->LoadsAndBoundaryCondtions(lbcItems.data());
    // A failure in this family is logged without an item number, since no failureText is given.
    ExportEach<IFMLoadsAndBoundaryConditions, CFMLoadsAndBoundaryConditions>(
        lbcItems, log, " LBC(s) To Be Exported. ",
        "Export of Loads And Boundary Condtions Complete.",
        [&](CFMLoadsAndBoundaryConditions* lbc) {
            return lbc->ExportLoadsAndBoundaryCondtions(
                source, nodeVariable.get(), static_cast<IFMElementVariable*>(elementVariable.get()),
                static_cast<IFMContactVariable*>(contactVariable.get()), log);
        },
        "Export of Loads And Boundary Condtions failed.", nullptr, nullptr);

    if (mpcItems.Ready(log, "MPCs"))
        source->EnumMPCs(mpcItems.data());
    ExportEach<IFMMultiPointConstraint, CFMMultiPointConstraint>(
        mpcItems, log, " MPC(s) To Be Exported.", "Export of MPCs Complete.",
        [&](CFMMultiPointConstraint* mpc) { return mpc->ExportMPCs(source, log); }, kExportError,
        "Export of MPC No. ", " failed.");

    // The count serves only the log lines; the exporter is given the source, not an array.
    log << "Total " << loadCases << " Loadcase(s) To Be Exported. " << std::endl;
    Report(loadCase->ExportLoadcases(source, log), log, "Export of Loadcases Complete.",
           "Export of Loadcases failed.");
    loadCase.reset();

    if (jobItems.Ready(log, "Jobs"))
        source->EnumJobs(jobItems.data());
    ExportEach<IFMAnalysisJob, CFMAnalysisJob>(
        jobItems, log, " Job(s) To Be Exported. ", "Export of Jobs Complete.",
        [&](CFMAnalysisJob* job) { return job->ExportJobs(source, log); },
        "Export of Jobs failed.", nullptr, nullptr);

    log << "Total " << loadSteps << " Loadstep(s) To Be Exported. " << std::endl;
    Report(subCase->ExportSubCases(source, log), log, "Export of Load Step Complete.",
           "Export of Load Step failed.");
    subCase.reset();
    // The notes may go only after the last exporter has run, because loads and other late families
    // still look up moved frames and replaced names.
    ImportForgetUnstoredNodes();
    ImportForgetFrameIds();
    ImportForgetLongNames();
    ImportForgetUnmadeElements();
    // Failures of single items are found in the log, not in this value.
    return 0;
}

// Gives the driver seam in fea_model.cpp access to RunImport, which is local to this file.
ImportDriverFunction ImportDriverDefault()
{
    return RunImport;
}
