// A reader built against the exported headers alone: it implements the
// model interface and item classes and runs an import through CK7fea.
#include "feak7/import_entry.h"
#include "feak7/model_item_classes.h"
#include "import/fake_import_db.h"
#include "import/table_slots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

// Each member records its own position when it runs.
class RecordingModel : public IFMFeaModel
{
public:
    // Holds the position of the member that ran last. The value -1 belongs to no position and
    // means that none has run since the reset.
    int ran = -1;

// The parameters stay unnamed because the bodies never read them, which is what lets a slot be
// called with placeholder arguments. Nothing is written through the pointers either, so a caller
// gets 0 and finds its own variables unchanged.
#define R(position, member, ...) \
    unsigned int member(__VA_ARGS__) override { ran = position; return 0; }
    // Position 0 is left to the destructor, so the list starts at 1. The numbers have to follow
    // the order of the interface's virtual table, not the order of the lines here, and they must
    // run to 76 without a gap because the test's loop visits each one.
    R(1, GetId, int*)
    R(2, SetId, int*)
    R(3, EnumCoordinateFrames, IFMCoordinateFrame**)
    R(4, EnumNodes, IFMNode**)
    R(5, EnumElements, IFMElement**)
    R(6, EnumMaterials, IFMMaterial**)
    R(7, EnumTabularFields, IFMTabularField**)
    R(8, EnumProperties, IFMProperty**)
    R(9, LoadsAndBoundaryCondtions, IFMLoadsAndBoundaryConditions**)
    R(10, Loadcases, IFMLoadCase**)
    R(11, EnumJobs, IFMAnalysisJob**)
    R(12, EnumSubcases, IFMSubCase**)
    R(13, EnumPoints, IFMPoint**)
    R(14, SetEnumCoordinateFrames)
    R(15, SetEnumNodes)
    R(16, SetEnumElements)
    R(17, SetEnumMaterials)
    R(18, SetEnumTabularFields)
    R(19, SetEnumProperties)
    R(20, SetLoadsAndBoundaryCondtions)
    R(21, SetLoadcases)
    R(22, SetEnumJobs)
    R(23, WriteToFeaModel, char*, char*, CMessage&, int)
    R(24, ReadFromFeaModel, IFMFeaModel*, CMessage&)
    R(25, GetNumCoordniateFrames, int*)
    R(26, SetNumCoordniateFrames, int*)
    R(27, GetNumNodes, int*)
    R(28, SetNumNodes, int*)
    R(29, SetEnumSubcases)
    R(30, SetEnumPoints)
    R(31, GetNumPoints, int*)
    R(32, SetNumPoints, int*)
    R(33, GetNumElements, int*)
    R(34, SetNumElements, int*)
    R(35, GetNumMaterials, int*)
    R(36, SetNumMaterials, int*)
    R(37, GetNumProperties, int*)
    R(38, SetNumProperties, int*)
    R(39, GetNumLoadsAndBoundaryConditions, int*)
    R(40, SetNumLoadsAndBoundaryConditions, int*)
    R(41, GetNumLoadcases, int*)
    R(42, SetNumLoadcases, int*)
    R(43, GetNumJobs, int*)
    R(44, SetNumJobs, int*)
    R(45, GetNumSubcases, int*)
    R(46, SetNumSubcases, int*)
    R(47, EnumGroups, IFMGroup**)
    R(48, SetEnumGroups)
    R(49, GetNumGroups, int*)
    R(50, SetNumGroups, int*)
    R(51, GetLoadCaseType, int*)
    R(52, GetNumLoadsets, int*)
    R(53, EnumSplineCurves, IFMSplineCurve**)
    R(54, GetNumSplines, int*)
    R(55, SetEnumSplineCurves)
    R(56, EnumNurbSurfaces, IFMNurbSurface**)
    R(57, SetEnumNurbSurfaces)
    R(58, GetNumNurbSurfaces, int*)
    R(59, GetNumTabularFields, int*)
    R(60, SetNumTabularFields, int*)
    R(61, GetName, char*)
    R(62, SetName, char*)
    R(63, GetFileName, char*)
    R(64, SetFileName, char*)
    R(65, getAnalType, char*)
    R(66, setAnalType, char*)
    R(67, SetNumLoadsets, int*)
    R(68, GetNumCompositeMats, int*)
    R(69, EnumCompositeMats, IFMLamPlySeq**)
    R(70, SetEnumCompositeMats, IFMLamPlySeq**)
    R(71, EnumMPCs, IFMMultiPointConstraint**)
    R(72, SetEnumMPCs, IFMMultiPointConstraint**)
    R(73, SetNumCompositeMats, int*)
    R(74, GetNumMPCs, int*)
    R(75, getTranslatorOption, int*)
    R(76, SetNumMPCs, int*)
#undef R
};

// A reader's spline curve: the system class plus the operations that the
// curve import calls and the system class leaves to the reader.
class ReaderSplineCurve : public CFMSplineCurve
{
public:
    // Same marker as in the recording model: -1 until one of the overrides below runs.
    int ran = -1;

    // The numbers are table positions within IFMSplineCurve. Position 17 is missing because this
    // class does not override it, so the test leaves it out as well.
    unsigned int GetId(int*) override { ran = 14; return 0; }
    unsigned int SetDbId(int) override { ran = 15; return 0; }
    unsigned int GetDbId(int*) override { ran = 16; return 0; }
    unsigned int EvaluateUV(float, double*) override { ran = 18; return 0; }
    unsigned int GetEndPoints(double*, double*) override { ran = 19; return 0; }
    unsigned int Reverse() override { ran = 20; return 0; }
};

// The job operations that the system class leaves abstract.
class ReaderJob : public CFMAnalysisJob
{
public:
    unsigned int SetName(char*) override { return 0; }
    unsigned int EnumSubCases(IFMSubCase**) override { return 0; }
    // The only override here that writes a result. The 3 differs from the 0 the test starts with,
    // so the write can be seen.
    unsigned int GetNumJobsParameters(int* count) override { *count = 3; return 0; }
    unsigned int GetNumSubcases(int*) override { return 0; }
};

TEST(ReaderModelTest, EveryModelPositionRunsItsMember)
{
    RecordingModel model;
    // The destructor at position 0 fills two slots, so each position from 1 up lies one slot
    // further on: position 1 is called through slot 2 and position 76 through slot 77.
    for (int position = 1; position < 77; ++position)
    {
        // After the reset, a call that reaches no recording member shows up as -1 and not as the
        // previous position.
        model.ran = -1;
        f7test::CallSlot(&model, f7test::SlotOfPosition(position, 0));
        EXPECT_EQ(model.ran, position);
    }
}

TEST(ReaderModelTest, SplineCurvePositionsFourteenToTwentyRunTheReadersMembers)
{
    ReaderSplineCurve curve;
    // CallSlot takes a void pointer and reads the table from the start of the object, so the
    // conversion to the interface has to happen here, while the type is still known.
    IFMSplineCurve* asInterface = &curve;
    for (int position : {14, 15, 16, 18, 19, 20})
    {
        curve.ran = -1;
        f7test::CallSlot(asInterface, f7test::SlotOfPosition(position, 0));
        EXPECT_EQ(curve.ran, position);
    }
}

TEST(ReaderModelTest, JobCountReachesTheReadersMember)
{
    ReaderJob job;
    // Calling through the interface pointer makes the count depend on virtual dispatch reaching
    // ReaderJob.
    IFMAnalysisJob* asInterface = &job;
    int count = 0;
    asInterface->GetNumJobsParameters(&count);
    EXPECT_EQ(count, 3);
}

TEST(ReaderModelTest, ImportOfAReaderModelCreatesTheLog)
{
    // The process id keeps test processes that run at the same time out of each other's directory.
    auto dir = std::filesystem::path(testing::TempDir()) /
               ("f7_reader_model_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string log = (dir / "reader.log").string();
    // A log left by an earlier process with the same id would satisfy the existence check below,
    // so it is removed first.
    std::filesystem::remove(log);

    FakeImportDb db;    // the import opens the database the model names
    RecordingModel source;
    CK7fea entry;
    IFMFeaModel* model = nullptr;
    // The entry has to create its target before it reads. The target is only checked for null
    // here; ReadFeaModel is given just the source and the log path.
    ASSERT_EQ(entry.CreateObject(&model), 0);
    ASSERT_NE(model, nullptr);
    // The source answers with 0 and fills in no count, name or item, so the test can expect no
    // more than a zero status and a log file on disk.
    EXPECT_EQ(entry.ReadFeaModel(&source, log.data()), 0);
    EXPECT_TRUE(std::filesystem::exists(log));
    std::filesystem::remove_all(dir);
}

} // namespace
