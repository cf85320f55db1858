/*
 * Pins down what a caller of the stub interface can observe: the exact text a stub prints and on
 * which stream, the value it returns and what it does to a status argument. The printing tests
 * share one path: start a gtest capture, call the stub, take the captured text back, then compare.
 * A capture has to be taken back before the same stream is captured again, because gtest allows
 * one capturer per stream. The last test calls no stub; it opens the built shared library and
 * looks up lists of symbol names, so a name that is no longer exported shows up here.
 */
#include "feak7/exported_stubs.h"
#include "import/stubs/ieee_trap_state.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Calls the stubs through a plain function pointer, so the table can only take stubs that have no
// parameters and return int. The texts are written out in full because they follow no single
// pattern: srftes2 has a space before the exclamation mark and srftes2_ has none, and ES7010
// reports itself as es7010. Building the expected text from the symbol name would fail on such
// cases.
TEST(ExportedStubsTest, ReportingStubsWriteTheirNameToStandardError)
{
    struct Case
    {
        int (*stub)();
        const char* text;
    };
    // A sample of the different spellings, not the full set. The remaining names are only checked
    // for being exported, in LibraryExportsEveryStubName, which calls none of them.
    for (Case c : {Case{SgmTransformTranslate, "invalid call to stub SgmTransformTranslate !\n"},
                   Case{SgmUCalcMscaleMatrix, "invalid call to stub SgmUCalcMscaleMatrix !\n"},
                   Case{srftes2, "invalid call to stub srftes2 !\n"},
                   Case{srftes2_, "invalid call to stub srftes2_!\n"},
                   Case{SRFTES2, "invalid call to stub SRFTES2!\n"},
                   Case{SGM_PDES_DB_GET_EDGE_USE, "invalid call to stub SGM_PDES_DB_GET_EDGE_USE !\n"},
                   Case{ES7010, "invalid call to stub es7010!\n"},
                   Case{es7010_, "invalid call to stub es7010_!\n"},
                   Case{UF5013, "invalid call to stub uf5013!\n"},
                   Case{SgmDbWriteSolid, "invalid call to stub SgmDbWriteSolid!\n"},
                   Case{QuendalGetTol, "invalid call to stub QuendalGetTol!\n"}})
    {
        // All cases run through one body, so the trace adds the case's text to a failure message
        // and shows which stub was being called.
        SCOPED_TRACE(c.text);
        // Only standard error is captured, so a stub that moved its message to standard output
        // would leave this capture empty and fail the comparison.
        CaptureStderr();
        int written = c.stub();
        EXPECT_EQ(GetCapturedStderr(), c.text);
        // The result is the number of characters written, newline included, in the way fprintf
        // reports it. The text for srftes2_ is 31 characters long, so that stub has to return 31.
        EXPECT_EQ(written, static_cast<int>(std::string(c.text).size()));
    }
}

// The routines here have different parameter lists, so each is wrapped in a lambda that takes just
// the status pointer. That lets one loop check both effects: the line printed and the value left
// in the status.
TEST(ExportedStubsTest, ByReferenceStubsReportAndFailTheirStatus)
{
    // Fills every argument other than the status. The lambdas capture it by reference, so it has
    // to stay in scope until the loop over the cases has finished.
    const char* a = "x";
    struct Case
    {
        std::function<void(int32_t*)> call;
        const char* text;
        // False for CLOSGR, DICENT and PAGCLR, which are called without arguments and so have no
        // way to report a failure except by their text.
        bool hasStatus;
    };
    std::vector<Case> cases = {
        {[&](int32_t*) { CLOSGR(); }, " Invalid call to stub function: closgr( ) \n", false},
        {[&](int32_t* s) { DBCLOS(a, a, s); }, " Invalid call to stub function: dbclos( ) \n", true},
        {[&](int32_t* s) { DBOPEN(a, a, a, s); }, " Invalid call to stub function: dbopen( ) \n", true},
        {[&](int32_t* s) { DBVALD(s); }, " Invalid call to stub function: dbvald( ) \n", true},
        {[&](int32_t*) { DICENT(); }, " Invalid call to stub function: dicent( ) \n", false},
        {[&](int32_t* s) { DICRDR(a, a, a, s); }, " Invalid call to stub function: dicrdr( ) \n", true},
        {[&](int32_t* s) { OPENR(a, a, a, a, a, a, a, a, a, a, s); },
         " Invalid call to stub function: openr( ) \n", true},
        {[&](int32_t* s) { OPENS(a, a, a, a, a, s); }, " Invalid call to stub function: opens( ) \n", true},
        {[&](int32_t* s) { OPENSQ(a, a, a, a, s); }, " Invalid call to stub function: opensq( ) \n", true},
        {[&](int32_t* s) { PAGCFG(a, a, a, a, s); }, " Invalid call to stub function: pagcfg( ) \n", true},
        {[&](int32_t* s) { PAGCFGX(a, a, a, a, a, a, a, s); },
         " Invalid call to stub function: pagcfgx( ) \n", true},
        {[&](int32_t*) { PAGCLR(); }, " Invalid call to stub function: pagclr( ) \n", false},
        {[&](int32_t* s) { READR(a, a, a, s); }, " Invalid call to stub function: readr( ) \n", true},
        {[&](int32_t* s) { READS(a, a, a, a, a, s); }, " Invalid call to stub function: reads( ) \n", true},
        {[&](int32_t* s) { READSQ(a, a, a, a, a, s); }, " Invalid call to stub function: readsq( ) \n", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts from 0 in each round, so a -1 found afterwards can only come from the stub called
        // in that round.
        int32_t status = 0;
        CaptureStdout();
        c.call(&status);
        // Taking the text also ends the capture, which must happen before the next round starts
        // another one on standard output.
        EXPECT_EQ(GetCapturedStdout(), c.text);
        // DBOPEN, for example, has to turn the 0 into -1. For PAGCLR the lambda drops the pointer,
        // so the status is still 0.
        EXPECT_EQ(status, c.hasStatus ? -1 : 0);
    }
}

// The stubs here differ in what they return: utrloc gives a pointer, Check_DBset and utfree give a
// character count, and for cpya4str and cpystra4 only the text is compared.
TEST(ExportedStubsTest, NeverCalledStubsSayNeverOnStandardOutput)
{
    CaptureStdout();
    void* block = utrloc();
    EXPECT_EQ(GetCapturedStdout(), "!!! utrloc stub: we should never come here !!!\n");
    // The null result matters as much as the message: a caller that expects a block gets none.
    EXPECT_EQ(block, nullptr);

    // Held in a string because it is used twice, as the expected text and for its length, so the
    // two checks cannot drift apart.
    const std::string dbset = "!!! Check_DBset stub: we should never come here !!!, if you need "
                              "Check_DBset use libclient.a before dbaccess.a\n";
    CaptureStdout();
    int written = Check_DBset();
    EXPECT_EQ(GetCapturedStdout(), dbset);
    EXPECT_EQ(written, static_cast<int>(dbset.size()));

    const std::string utfreeText = "!!! utfree stub: we should never come here !!!\n";
    // Each capture is closed before the next one opens, so this text is compared on its own. It is
    // 47 characters long with the newline, which is the count utfree has to return.
    CaptureStdout();
    written = utfree();
    EXPECT_EQ(GetCapturedStdout(), utfreeText);
    EXPECT_EQ(written, static_cast<int>(utfreeText.size()));
    // Both calls run inside one capture, so the expected text is their two lines joined in call
    // order. Swapping the calls without swapping the lines would fail.
    CaptureStdout();
    cpya4str();
    cpystra4();
    EXPECT_EQ(GetCapturedStdout(), "!!! cpya4str stub: we should never come here !!!\n"
                                   "!!! cpystra4 stub: we should never come here !!!\n");
}

// Covers stubs that answer with a constant, either as the return value or through the status
// pointer. The numbers are compared literally, so changing a code in the stubs has to be matched
// here.
TEST(ExportedStubsTest, FixedAnswers)
{
    EXPECT_EQ(SgmCaddsIsActive(), 52000001);
    // Asked a second time to show that the answer does not change after the first call.
    EXPECT_EQ(SgmCaddsIsActive(), 52000001);
    EXPECT_EQ(SgmCaddsDbOpen(), 52000001);

    int32_t status = 0;
    SgmUGV101LibraryCheck(&status);
    EXPECT_EQ(status, 21000001);

    // The status goes back to 0 before each call. The calls from here on expect the same code,
    // 21010500, so a value left over from the previous call would hide a stub that wrote nothing.
    status = 0;
    // Failure is reported twice, as -1 in the return value and as a code in the status, and both
    // are checked.
    EXPECT_EQ(SgmUGCloseModel(nullptr, nullptr, &status), -1);
    EXPECT_EQ(status, 21010500);
    status = 0;
    EXPECT_EQ(SgmUGOpenModel(nullptr, nullptr, nullptr, &status), -1);
    EXPECT_EQ(status, 21010500);

    // The element type is deduced from the list, so this compiles only while both functions have
    // the same signature: five arguments and then the status.
    for (auto surface : {Mdcsrf, MdcsrfDbl})
    {
        status = 0;
        surface(nullptr, nullptr, nullptr, nullptr, nullptr, &status);
        EXPECT_EQ(status, 21010500);
    }
    // Same scheme as the loop above, but with one argument fewer before the status, which is why
    // the two pairs cannot share a loop.
    for (auto curve : {Mdccrv, MdccrvDbl})
    {
        status = 0;
        curve(nullptr, nullptr, nullptr, nullptr, &status);
        EXPECT_EQ(status, 21010500);
    }
    // A null status is not written through.
    EXPECT_EQ(SgmUGOpenModel(nullptr, nullptr, nullptr, nullptr), -1);
}

// Captures both streams over the whole run of calls, which gtest allows because they are different
// streams. CV_start_up and AnsysDisconnect have no result to compare here, so silence is all that
// is checked for them.
TEST(ExportedStubsTest, QuietStubsAnswerZeroAndPrintNothing)
{
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(Check_Memory(), 0);
    EXPECT_EQ(TvxServer_Start(), 0);
    EXPECT_EQ(SgmUnigraphicsCleanUp(), 0);
    CV_start_up();
    AnsysDisconnect(3);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(GetCapturedStdout(), "");
}

// Only its address is used: the test below registers it and compares pointers, and nothing here
// calls it.
void SomeHandler() {}

// Checks that the handler passed in can be read back through a separate function, so it has to be
// stored between the two calls.
TEST(ExportedStubsTest, TrapHandlerIsKept)
{
    IeeeErrorInit(SomeHandler);
    EXPECT_EQ(IeeeStoredErrorHandler(), &SomeHandler);
    // Null is accepted as a value and replaces the stored handler instead of being ignored. It
    // also leaves no handler from this test behind for later ones in the same process.
    IeeeErrorInit(nullptr);
    EXPECT_EQ(IeeeStoredErrorHandler(), nullptr);
}

// Every stub name, as callers linked against the full interface look it up.
const char* const kPlainStubNames[] = {
    // Reporting on standard error.
    "SgmUEntityDeleteOriginal", "SgmUDeleteEntitySummary", "SgmUPointGetInfo",
    "SgmUSurfaceCheckTrim", "SgmUSurface4Corner", "AsmDbCreateLineBezier", "SgmDbCreateSolidFace",
    "SgmDbWriteBRepBody", "SgmDbWriteBRepBodyCalculateCenterPoint",
    "SgmDbWriteBRepBodyCheckDegenFace", "SgmDbWriteBRepBodyGetSurfaces",
    "SgmDbWriteBRepBodyUpdatePcntComplete", "SgmDbWriteSolid", "SgmULpGetEntityName",
    "FemDbAssocSurfNodesGeometryId", "asm_point_intersect", "asm_point_intersect_",
    "asm_point_intersect__", "sgm_u_surface_reorient", "sgm_u_surface_reorient_",
    "sgm_u_surface_reorient__", "sgm_pdes_db_get_edge_use", "sgm_pdes_db_get_edge_use_",
    "sgm_pdes_db_get_edge_use__", "srftes2", "srftes2_", "srftes2__", "ASM_POINT_INTERSECT",
    "SRFTES2", "SGM_PDES_DB_GET_EDGE_USE", "SgmUSurfaceReorient", "SgmTransformGetIdsF",
    "SgmTransformTranslate", "SgmTransformRotate", "SgmTransformScale", "SgmTransformMirror",
    "SgmTransformMcord", "SgmTransformPivot", "SgmTransformPosition", "SgmTransformMscale",
    "SgmTransformMatrix", "SgmUCalcMscaleMatrix", "OPIPostFree", "OPIPostGetElemNodeResult",
    "OPIPostGetElemResult", "OPIPostGetNodeResult", "OPIPostCloseServer", "OPIPostGetElemAssoc",
    "OPIPostGetElemConn", "OPIPostGetElemTopo", "OPIPostGetNodeAssoc", "OPIPostGetOptLoopParam",
    "OPIPostGetResultAttrCharacter", "OPIPostGetResultAttrDouble", "OPIPostGetResultAttrInteger",
    "OPIPostGetResultAttrParam", "OPIPostGetResultTypeParam", "OPIPostGetSubCaseParam",
    "OPIPostNumElem", "OPIPostNumNode", "OPIPostNumOptLoop", "OPIPostNumResultType",
    "OPIPostNumSubCase", "OPIPostOpenServer", "OPIPostSetElemGridType", "OPIPostSetLoopIds",
    "OPIPostSetViewGridRes", "OPI_DbgStr", "OPI_DbgInt", "set_environment_var",
    "get_virtual_memory", "get_physical_memory", "get_environment_var", "QuendalConnect",
    "QuendalDisconnect", "QuendalGetOpaqueData", "QuendalGetOption", "QuendalGetTol",
    "QuendalGetLoadCases", "QuendalFreeLoadCaseData", "QuendalDumpLoadCaseData",
    "QuendalGetResultCases", "QuendalFreeResultCaseData", "QuendalDumpResultCaseData",
    "QuendalGetResultTypes", "QuendalFreeResultTypeData", "QuendalDumpResultTypeData",
    "QuendalGetAllResults", "QuendalFreeAllResultData", "QuendalDumpAllResultData",
    "QuendalGetElementPositions", "QuendalFreeElementPositionsData",
    "QuendalDumpElementPositionsData", "QuendalGetLayerPositions", "QuendalFreeLayerPositionsData",
    "QuendalDumpLayerPositionsData", "QuendalGetListResults", "QuendalFreeListResultData",
    "QuendalDumpListResultData", "QuendalGetGlobalVars", "QuendalFreeGlobalVarsData",
    "QuendalDumpGlobalVarsData", "QuendalGetCoords", "QuendalFreeCoords", "QuendalDumpCoords",
    "QuendalGetGrids", "QuendalFreeGrids", "QuendalDumpGrids", "QuendalGetElements",
    "QuendalFreeElements", "QuendalDumpElements", "QuendalGetGroups", "QuendalGetGeometry",
    "QuendalFreeGeometry", "QuendalDumpGeometry", "QuendalSetDraDebugFlag",
    "QuendalGetDraDebugFlag", "SgmUnigraphicsOpenModel", "SgmUnigraphicsGetTagOfHandle",
    "SgmUnigraphicsGetBodyOfFace", "SgmUnigraphicsGetV9BodyEidFromFaceEid",
    "SgmAskForNewUgModelName", "SgmCadOpenDb", "SgmCadOpenOldDb", "SgmCadOpenNewDb",
    "SgmAccessModel", "SgmCadAccess", "SgmGetTransmitFileScaleFactor", "SgmCadAccessV1",
    "es7010_", "ES7010", "UF5013", "offacs_", "offacs", "uf5013_", "SgmUGGetBoxExtent",
    // By-reference routines.
    "CLOSGR", "DBCLOS", "DBOPEN", "DBVALD", "DICENT", "DICRDR", "OPENR", "OPENS", "OPENSQ",
    "PAGCFG", "PAGCFGX", "PAGCLR", "READR", "READS", "READSQ",
    // Reporting on standard output.
    "utfree", "utrloc", "cpya4str", "cpystra4", "Check_DBset",
    // Fixed answers.
    "SgmCaddsIsActive", "SgmCaddsDbOpen", "SgmUGV101LibraryCheck", "SgmUGCloseModel",
    "SgmUGOpenModel", "Mdcsrf", "MdcsrfDbl", "Mdccrv", "MdccrvDbl",
    // Doing nothing.
    "CV_clean_up", "CV_curve_eval", "CV_curve_evalDbl", "CV_filename_length", "CV_start_up",
    "CV_surf_eval", "CV_surf_evalDbl", "DraTvxDeInitApiRuntime", "DraTvxInitApiRuntime",
    "IeeeIgnoreErrors", "IeeeRestoreHandler", "SgmCVAccess", "SgmCaddsDbClose",
    "SgmCaddsGetEntities", "SgmCvAccessV1", "SgmUGWriteTransmitFile", "ewdpxpc", "file_open_bin",
    "file_read_bin", "nsagetnz", "parse_basename", "parse_type",
    // Answering 0.
    "Check_Memory", "IeeeInstallHandler", "SgmCaddsCleanUp", "SgmCaddsDbUpdate",
    "SgmDbCaddsUpdateDoBlobs", "SgmUnigraphicsCleanUp", "TvxServer_AllocDatablk",
    "TvxServer_CloseDatablk", "TvxServer_ColNStat", "TvxServer_DatablkIO", "TvxServer_Dbdict",
    "TvxServer_DbdictBuildTable", "TvxServer_DbdictFreeTable", "TvxServer_DbdictGetAttributeValue",
    "TvxServer_DbdictGetLabelAndType", "TvxServer_DbdictSetTableRowNumber", "TvxServer_Evals",
    "TvxServer_Exit", "TvxServer_FMSCommand", "TvxServer_GOpenDatablk", "TvxServer_GetEnv",
    "TvxServer_GetMessage", "TvxServer_GetParam", "TvxServer_LocateRecord", "TvxServer_TvxDDLDesc",
    "TvxServer_OpenDatablk", "TvxServer_PrelocDatablk", "TvxServer_ReadIFPKeys",
    "TvxServer_ReadIndexedIFP", "TvxServer_ReadIndexedOFP", "TvxServer_ReadOFPKeys",
    "TvxServer_ReadOFPLabel", "TvxServer_ReadOFPSubindex", "TvxServer_ReadRecord",
    "TvxServer_ReadTrailer", "TvxServer_RemoveSelect", "TvxServer_SavEnv", "TvxServer_Select",
    "TvxServer_SetExeBreak", "TvxServer_SizeofServerTvxDDLTerm", "TvxServer_SkipRecord",
    "TvxServer_SolExeN", "TvxServer_Start",
    // Trap control.
    "IeeeErrorInit",
};

// The results-access entry points keep their typed C++ names.
const char* const kTypedStubNames[] = {
    "_Z12AnsysConnectPcS_PiS0_",
    "_Z15AnsysDisconnecti",
    "_Z22AnsysDumpAllResultDataP14AllResultsData",
    "_Z15AnsysDumpCoordsP10CoordFrame",
    "_Z29AnsysDumpElementPositionsDataiP19ElementPositionData",
    "_Z17AnsysDumpElementsP7Element",
    "_Z23AnsysDumpGlobalVarsDataP13GlobalVarData",
    "_Z14AnsysDumpGridsP4Grid",
    "_Z27AnsysDumpLayerPositionsDataiP17LayerPositionData",
    "_Z23AnsysDumpListResultDataP14AllResultsData",
    "_Z21AnsysDumpLoadCaseDataP12LoadCaseData",
    "_Z23AnsysDumpResultCaseDataP14ResultCaseData",
    "_Z23AnsysDumpResultTypeDataP14ResultTypeData",
    "_Z22AnsysFreeAllResultDataP14AllResultsData",
    "_Z15AnsysFreeCoordsP10CoordFrame",
    "_Z29AnsysFreeElementPositionsDataP19ElementPositionData",
    "_Z17AnsysFreeElementsP7Element",
    "_Z23AnsysFreeGlobalVarsDataP13GlobalVarData",
    "_Z14AnsysFreeGridsP4Grid",
    "_Z27AnsysFreeLayerPositionsDataP17LayerPositionData",
    "_Z23AnsysFreeListResultDataP14AllResultsData",
    "_Z21AnsysFreeLoadCaseDataP12LoadCaseData",
    "_Z23AnsysFreeResultCaseDataP14ResultCaseData",
    "_Z23AnsysFreeResultTypeDataP14ResultTypeData",
    "_Z18AnsysGetAllResultsiP14AllResultsDataPi",
    "_Z14AnsysGetCoordsiP10CoordFramePi",
    "_Z24AnsysGetElementPositionsiP19ElementPositionDataPi",
    "_Z16AnsysGetElementsiP7ElementPi",
    "_Z18AnsysGetGlobalVarsiP13GlobalVarDataPi",
    "_Z13AnsysGetGridsiP4GridPi",
    "_Z22AnsysGetLayerPositionsiP17LayerPositionDataPi",
    "_Z19AnsysGetListResultsiP14AllResultsDataPiS1_",
    "_Z17AnsysGetLoadCasesiP12LoadCaseDataPi",
    "_Z18AnsysGetOpaqueDataiiPvS_Pi",
    "_Z19AnsysGetResultCasesiP14ResultCaseDataPi",
    "_Z19AnsysGetResultTypesiP14ResultTypeDataPi",
};

// The import's entry object, as a reader links against it.
const char* const kEntryNames[] = {
    "_ZN6CK7feaC1Ev",
    "_ZN6CK7feaD1Ev",
    "_ZN6CK7feaaSERKS_",
    "_ZN6CK7fea12CreateObjectEPP11IFMFeaModel",
    "_ZN6CK7fea12ReadFeaModelEP11IFMFeaModelPc",
    "_ZN6CK7fea13WriteFeaModelEPcS0_S0_i",
    "_ZN6CK7fea13returnVersionEv",
    "_ZN8CMessageC1Ev",
    "_ZTV11CFMFeaModel",
    "_ZTV10CFMElement",
    "_ZN11CFMFeaModel6ExportEP11IFMFeaModelR8CMessage",
    "_ZN7CFMNode11ExportNodesEP11IFMFeaModelR8CMessage",
    "_ZN10CFMElement14ExportElementsEP11IFMFeaModelR8CMessage",
    "_ZN18CFMCoordinateFrame22ExportCoordinateFramesEP11IFMFeaModelR8CMessage",
    "K7CreateDatabase",
};

TEST(ExportedStubsTest, LibraryExportsEveryStubName)
{
    // One term for each commented group of the list, in the same order, 231 names in all. Adding
    // or removing a name means changing the term of its group; otherwise this check fails even if
    // the symbol is exported.
    EXPECT_EQ(std::size(kPlainStubNames), 136u + 15u + 5u + 9u + 22u + 43u + 1u);
    EXPECT_EQ(std::size(kTypedStubNames), 36u);

    // F7_BUILD_DIR has to be a string literal, since it is joined to the file name at compile
    // time. RTLD_NOW resolves the library's undefined functions while it loads, so a missing one
    // fails here and not at some later call.
    void* library = dlopen(F7_BUILD_DIR "/libfeak7.so", RTLD_NOW | RTLD_LOCAL);
    // Has to be an assertion that ends the test, because the lookups below need a valid handle.
    // The loader's own message is added to explain the failure.
    ASSERT_NE(library, nullptr) << dlerror();
    // Uses EXPECT and not ASSERT, so one missing name is reported and the rest are still looked up
    // in the same run.
    auto expectExported = [&](const char* name) {
        EXPECT_NE(dlsym(library, name), nullptr) << name << " is not exported";
    };
    for (const char* name : kPlainStubNames)
        expectExported(name);
    // These are mangled names, which encode the parameter types: _Z15AnsysDisconnecti is
    // AnsysDisconnect taking an int. Changing a parameter type of such a function changes its
    // symbol, and the lookup then fails even though the function still exists.
    for (const char* name : kTypedStubNames)
        expectExported(name);
    // This list holds data symbols as well as functions: the names starting with _ZTV are vtables.
    // Its length is not pinned by a count above.
    for (const char* name : kEntryNames)
        expectExported(name);
    dlclose(library);
}

} // namespace
