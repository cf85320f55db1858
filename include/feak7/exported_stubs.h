/*
 * Gives callers linked against the full programming interface a symbol for each routine named
 * here, nearly all with placeholder behaviour; the allocator utaloc is the exception that does its
 * job. The C names come partly from X-macro lists, one entry per function, that are expanded here
 * into prototypes, and partly from prototypes written out where a routine has arguments or an
 * answer of its own. The results-access functions at the end stand outside the extern "C" block,
 * so their parameter types are part of what a caller links to. The placeholders need no order of
 * calls, and no call prepares another.
 */
#pragma once
// Entry points of the host's wider programming interface that this library
// carries only so that callers linked against the full interface load and
// run. None of them does real work.

#include <cstdint>

// Each reports "invalid call to stub <name>!" on the standard error stream
// and returns the number of characters written. X(function, printed name).
#define F7_STDERR_STUBS(X) \
    X(SgmUEntityDeleteOriginal, "SgmUEntityDeleteOriginal") \
    X(SgmUDeleteEntitySummary, "SgmUDeleteEntitySummary") \
    X(SgmUPointGetInfo, "SgmUPointGetInfo") \
    X(SgmUSurfaceCheckTrim, "SgmUSurfaceCheckTrim") \
    X(SgmUSurface4Corner, "SgmUSurface4Corner") \
    X(AsmDbCreateLineBezier, "AsmDbCreateLineBezier") \
    X(SgmDbCreateSolidFace, "SgmDbCreateSolidFace") \
    X(SgmDbWriteBRepBody, "SgmDbWriteBRepBody") \
    X(SgmDbWriteBRepBodyCalculateCenterPoint, "SgmDbWriteBRepBodyCalculateCenterPoint") \
    X(SgmDbWriteBRepBodyCheckDegenFace, "SgmDbWriteBRepBodyCheckDegenFace") \
    X(SgmDbWriteBRepBodyGetSurfaces, "SgmDbWriteBRepBodyGetSurfaces") \
    X(SgmDbWriteBRepBodyUpdatePcntComplete, "SgmDbWriteBRepBodyUpdatePcntComplete") \
    X(SgmDbWriteSolid, "SgmDbWriteSolid") \
    X(SgmULpGetEntityName, "SgmULpGetEntityName") \
    X(FemDbAssocSurfNodesGeometryId, "FemDbAssocSurfNodesGeometryId") \
    X(asm_point_intersect, "asm_point_intersect ") \
    X(asm_point_intersect_, "asm_point_intersect_") \
    X(asm_point_intersect__, "asm_point_intersect__") \
    X(sgm_u_surface_reorient, "sgm_u_surface_reorient ") \
    X(sgm_u_surface_reorient_, "sgm_u_surface_reorient_") \
    X(sgm_u_surface_reorient__, "sgm_u_surface_reorient__") \
    X(sgm_pdes_db_get_edge_use, "sgm_pdes_db_get_edge_use ") \
    X(sgm_pdes_db_get_edge_use_, "sgm_pdes_db_get_edge_use_") \
    X(sgm_pdes_db_get_edge_use__, "sgm_pdes_db_get_edge_use__") \
    X(srftes2, "srftes2 ") \
    X(srftes2_, "srftes2_") \
    X(srftes2__, "srftes2__") \
    X(ASM_POINT_INTERSECT, "ASM_POINT_INTERSECT") \
    X(SRFTES2, "SRFTES2") \
    X(SGM_PDES_DB_GET_EDGE_USE, "SGM_PDES_DB_GET_EDGE_USE ") \
    X(SgmUSurfaceReorient, "SgmUSurfaceReorient ") \
    X(SgmTransformGetIdsF, "SgmTransformGetIdsF ") \
    X(SgmTransformTranslate, "SgmTransformTranslate ") \
    X(SgmTransformRotate, "SgmTransformRotate ") \
    X(SgmTransformScale, "SgmTransformScale ") \
    X(SgmTransformMirror, "SgmTransformMirror ") \
    X(SgmTransformMcord, "SgmTransformMcord ") \
    X(SgmTransformPivot, "SgmTransformPivot ") \
    X(SgmTransformPosition, "SgmTransformPosition ") \
    X(SgmTransformMscale, "SgmTransformMscale ") \
    X(SgmTransformMatrix, "SgmTransformMatrix ") \
    X(SgmUCalcMscaleMatrix, "SgmUCalcMscaleMatrix ") \
    X(OPIPostFree, "OPIPostFree") \
    X(OPIPostGetElemNodeResult, "OPIPostGetElemNodeResult") \
    X(OPIPostGetElemResult, "OPIPostGetElemResult") \
    X(OPIPostGetNodeResult, "OPIPostGetNodeResult") \
    X(OPIPostCloseServer, "OPIPostCloseServer") \
    X(OPIPostGetElemAssoc, "OPIPostGetElemAssoc") \
    X(OPIPostGetElemConn, "OPIPostGetElemConn") \
    X(OPIPostGetElemTopo, "OPIPostGetElemTopo") \
    X(OPIPostGetNodeAssoc, "OPIPostGetNodeAssoc") \
    X(OPIPostGetOptLoopParam, "OPIPostGetOptLoopParam") \
    X(OPIPostGetResultAttrCharacter, "OPIPostGetResultAttrCharacter") \
    X(OPIPostGetResultAttrDouble, "OPIPostGetResultAttrDouble") \
    X(OPIPostGetResultAttrInteger, "OPIPostGetResultAttrInteger") \
    X(OPIPostGetResultAttrParam, "OPIPostGetResultAttrParam") \
    X(OPIPostGetResultTypeParam, "OPIPostGetResultTypeParam") \
    X(OPIPostGetSubCaseParam, "OPIPostGetSubCaseParam") \
    X(OPIPostNumElem, "OPIPostNumElem") \
    X(OPIPostNumNode, "OPIPostNumNode") \
    X(OPIPostNumOptLoop, "OPIPostNumOptLoop") \
    X(OPIPostNumResultType, "OPIPostNumResultType") \
    X(OPIPostNumSubCase, "OPIPostNumSubCase") \
    X(OPIPostOpenServer, "OPIPostOpenServer") \
    X(OPIPostSetElemGridType, "OPIPostSetElemGridType") \
    X(OPIPostSetLoopIds, "OPIPostSetLoopIds") \
    X(OPIPostSetViewGridRes, "OPIPostSetViewGridRes") \
    X(OPI_DbgStr, "OPI_DbgStr") \
    X(OPI_DbgInt, "OPI_DbgInt") \
    X(set_environment_var, "set_environment_var") \
    X(get_virtual_memory, "get_virtual_memory") \
    X(get_physical_memory, "get_physical_memory") \
    X(get_environment_var, "get_environment_var") \
    X(QuendalConnect, "QuendalConnect") \
    X(QuendalDisconnect, "QuendalDisconnect") \
    X(QuendalGetOpaqueData, "QuendalGetOpaqueData") \
    X(QuendalGetOption, "QuendalGetOption") \
    X(QuendalGetTol, "QuendalGetTol") \
    X(QuendalGetLoadCases, "QuendalGetLoadCases") \
    X(QuendalFreeLoadCaseData, "QuendalFreeLoadCaseData") \
    X(QuendalDumpLoadCaseData, "QuendalDumpLoadCaseData") \
    X(QuendalGetResultCases, "QuendalGetResultCases") \
    X(QuendalFreeResultCaseData, "QuendalFreeResultCaseData") \
    X(QuendalDumpResultCaseData, "QuendalDumpResultCaseData") \
    X(QuendalGetResultTypes, "QuendalGetResultTypes") \
    X(QuendalFreeResultTypeData, "QuendalFreeResultTypeData") \
    X(QuendalDumpResultTypeData, "QuendalDumpResultTypeData") \
    X(QuendalGetAllResults, "QuendalGetAllResults") \
    X(QuendalFreeAllResultData, "QuendalFreeAllResultData") \
    X(QuendalDumpAllResultData, "QuendalDumpAllResultData") \
    X(QuendalGetElementPositions, "QuendalGetElementPositions") \
    X(QuendalFreeElementPositionsData, "QuendalFreeElementPositionsData") \
    X(QuendalDumpElementPositionsData, "QuendalDumpElementPositionsData") \
    X(QuendalGetLayerPositions, "QuendalGetLayerPositions") \
    X(QuendalFreeLayerPositionsData, "QuendalFreeLayerPositionsData") \
    X(QuendalDumpLayerPositionsData, "QuendalDumpLayerPositionsData") \
    X(QuendalGetListResults, "QuendalGetListResults") \
    X(QuendalFreeListResultData, "QuendalFreeListResultData") \
    X(QuendalDumpListResultData, "QuendalDumpListResultData") \
    X(QuendalGetGlobalVars, "QuendalGetGlobalVars") \
    X(QuendalFreeGlobalVarsData, "QuendalFreeGlobalVarsData") \
    X(QuendalDumpGlobalVarsData, "QuendalDumpGlobalVarsData") \
    X(QuendalGetCoords, "QuendalGetCoords") \
    X(QuendalFreeCoords, "QuendalFreeCoords") \
    X(QuendalDumpCoords, "QuendalDumpCoords") \
    X(QuendalGetGrids, "QuendalGetGrids") \
    X(QuendalFreeGrids, "QuendalFreeGrids") \
    X(QuendalDumpGrids, "QuendalDumpGrids") \
    X(QuendalGetElements, "QuendalGetElements") \
    X(QuendalFreeElements, "QuendalFreeElements") \
    X(QuendalDumpElements, "QuendalDumpElements") \
    X(QuendalGetGroups, "QuendalGetGroups") \
    X(QuendalGetGeometry, "QuendalGetGeometry") \
    X(QuendalFreeGeometry, "QuendalFreeGeometry") \
    X(QuendalDumpGeometry, "QuendalDumpGeometry") \
    X(QuendalSetDraDebugFlag, "QuendalSetDraDebugFlag") \
    X(QuendalGetDraDebugFlag, "QuendalGetDraDebugFlag") \
    X(SgmUnigraphicsOpenModel, "SgmUnigraphicsOpenModel") \
    X(SgmUnigraphicsGetTagOfHandle, "SgmUnigraphicsGetTagOfHandle") \
    X(SgmUnigraphicsGetBodyOfFace, "SgmUnigraphicsGetBodyOfFace") \
    X(SgmUnigraphicsGetV9BodyEidFromFaceEid, "SgmUnigraphicsGetV9BodyEidFromFaceEid") \
    X(SgmAskForNewUgModelName, "SgmAskForNewUgModelName") \
    X(SgmCadOpenDb, "SgmCadOpenDb") \
    X(SgmCadOpenOldDb, "SgmCadOpenOldDb") \
    X(SgmCadOpenNewDb, "SgmCadOpenNewDb") \
    X(SgmAccessModel, "SgmAccessModel") \
    X(SgmCadAccess, "SgmCadAccess") \
    X(SgmGetTransmitFileScaleFactor, "SgmGetTransmitFileScaleFactor") \
    X(SgmCadAccessV1, "SgmCadAccessV1") \
    X(es7010_, "es7010_") \
    X(ES7010, "es7010") \
    X(UF5013, "uf5013") \
    X(offacs_, "offacs_") \
    X(offacs, "offacs") \
    X(uf5013_, "uf5013_") \
    X(SgmUGGetBoxExtent, "SgmUGGetBoxExtent")

// Each returns 0 and does nothing.
#define F7_ZERO_STUBS(X) \
    X(Check_Memory) X(IeeeInstallHandler) X(SgmCaddsCleanUp) X(SgmCaddsDbUpdate) \
    X(SgmDbCaddsUpdateDoBlobs) X(SgmUnigraphicsCleanUp) \
    X(TvxServer_AllocDatablk) X(TvxServer_CloseDatablk) X(TvxServer_ColNStat) \
    X(TvxServer_DatablkIO) X(TvxServer_Dbdict) X(TvxServer_DbdictBuildTable) \
    X(TvxServer_DbdictFreeTable) X(TvxServer_DbdictGetAttributeValue) \
    X(TvxServer_DbdictGetLabelAndType) X(TvxServer_DbdictSetTableRowNumber) \
    X(TvxServer_Evals) X(TvxServer_Exit) X(TvxServer_FMSCommand) X(TvxServer_GOpenDatablk) \
    X(TvxServer_GetEnv) X(TvxServer_GetMessage) X(TvxServer_GetParam) \
    X(TvxServer_LocateRecord) X(TvxServer_TvxDDLDesc) X(TvxServer_OpenDatablk) \
    X(TvxServer_PrelocDatablk) X(TvxServer_ReadIFPKeys) X(TvxServer_ReadIndexedIFP) \
    X(TvxServer_ReadIndexedOFP) X(TvxServer_ReadOFPKeys) X(TvxServer_ReadOFPLabel) \
    X(TvxServer_ReadOFPSubindex) X(TvxServer_ReadRecord) X(TvxServer_ReadTrailer) \
    X(TvxServer_RemoveSelect) X(TvxServer_SavEnv) X(TvxServer_Select) \
    X(TvxServer_SetExeBreak) X(TvxServer_SizeofServerTvxDDLTerm) X(TvxServer_SkipRecord) \
    X(TvxServer_SolExeN) X(TvxServer_Start)

// Each does nothing (plain names).
#define F7_EMPTY_STUBS(X) \
    X(CV_clean_up) X(CV_curve_eval) X(CV_curve_evalDbl) X(CV_filename_length) X(CV_start_up) \
    X(CV_surf_eval) X(CV_surf_evalDbl) X(DraTvxDeInitApiRuntime) X(DraTvxInitApiRuntime) \
    X(IeeeIgnoreErrors) X(IeeeRestoreHandler) X(SgmCVAccess) X(SgmCaddsDbClose) \
    X(SgmCaddsGetEntities) X(SgmCvAccessV1) X(SgmUGWriteTransmitFile) X(ewdpxpc) \
    X(file_open_bin) X(file_read_bin) X(nsagetnz) X(parse_basename) X(parse_type)

extern "C" {

// Turns one list entry into a prototype and drops the printed text, which matters only where the
// message is written: X(ES7010, "es7010") becomes int ES7010(void);. The text can differ from the
// function's name in case or by a trailing blank, so it is an argument of its own and cannot be
// made from the name with the # operator. The semicolon sits in the macro because the list puts
// nothing but blanks between its entries.
#define F7_DECLARE_STDERR_STUB(fn, printed) int fn(void);
// Expanded inside extern "C", so asm_point_intersect, asm_point_intersect_ and
// asm_point_intersect__ are three separate unmangled symbols, one for each spelling a caller may
// link to. Dropping one spelling breaks the callers that use it, at link or load time and not when
// this header is compiled. An entry added to the list is declared here without further change, but
// still needs its definition.
F7_STDERR_STUBS(F7_DECLARE_STDERR_STUB)
#undef F7_DECLARE_STDERR_STUB

// By-reference routines: each writes " Invalid call to stub function:
// <name>( ) " to the standard output and sets its status argument to -1.
// Argument positions count text lengths as arguments.
void CLOSGR(void);
// The status is the third argument here, and its place differs from routine to routine in this
// group. It is the place through which -1 is stored, so the number of parameters before it has to
// match what callers pass.
void DBCLOS(const void* a1, const void* a2, int32_t* status);
// One argument more than DBCLOS, which puts the status fourth.
void DBOPEN(const void* a1, const void* a2, const void* a3, int32_t* status);
// The status is the sole argument, so -1 is all that a caller gets back.
void DBVALD(int32_t* status);
// Like CLOSGR and PAGCLR it has no status argument: the line on the standard output is the only
// sign that it was called.
void DICENT(void);
void DICRDR(const void* a1, const void* a2, const void* a3, int32_t* status);
// Ten arguments come before the status, the longest list of the group. A text takes up two places,
// one for its address and one for its length, so the status can stand further back than the number
// of values a caller thinks of passing. The leading arguments are untyped because the stub has no
// use for what they point to.
void OPENR(const void* a1, const void* a2, const void* a3, const void* a4, const void* a5,
           const void* a6, const void* a7, const void* a8, const void* a9, const void* a10,
           int32_t* status);
void OPENS(const void* a1, const void* a2, const void* a3, const void* a4, const void* a5,
           int32_t* status);
void OPENSQ(const void* a1, const void* a2, const void* a3, const void* a4, int32_t* status);
void PAGCFG(const void* a1, const void* a2, const void* a3, const void* a4, int32_t* status);
// Three more arguments than PAGCFG, so the status moves from fifth to eighth place and the two
// cannot share one prototype.
void PAGCFGX(const void* a1, const void* a2, const void* a3, const void* a4, const void* a5,
             const void* a6, const void* a7, int32_t* status);
void PAGCLR(void);
void READR(const void* a1, const void* a2, const void* a3, int32_t* status);
// The status is sixth, as in OPENS and READSQ.
void READS(const void* a1, const void* a2, const void* a3, const void* a4, const void* a5,
           int32_t* status);
void READSQ(const void* a1, const void* a2, const void* a3, const void* a4, const void* a5,
            int32_t* status);

// Each prints "!!! <name> stub: we should never come here !!!" on the
// standard output; utrloc returns null, the others the characters printed.
int utfree(void);
// The result is a pointer, so null takes the place of the character count that the neighbours
// return; a caller has to test it before use.
void* utrloc(void);
int cpya4str(void);
int cpystra4(void);
int Check_DBset(void);

// The working allocator of the native geometry code: a block of size bytes,
// or null; the tag names the call site and changes nothing.
void* utaloc(int32_t size, const char* tag);

// Fixed answers.
int SgmCaddsIsActive(void);                   // 52000001
int SgmCaddsDbOpen(void);                     // 52000001
// The number goes out through the argument, so a caller has to look at *status and must pass the
// address of a writable int32_t.
int SgmUGV101LibraryCheck(int32_t* status);   // *status = 21000001
// There are two answers: -1 is the function's result and 21010500 is stored in *status, which is
// the third argument here and the fourth in SgmUGOpenModel.
int SgmUGCloseModel(const void* a1, const void* a2, int32_t* status);  // -1, 21010500
int SgmUGOpenModel(const void* a1, const void* a2, const void* a3, int32_t* status); // -1, 21010500
// Five untyped arguments put the status sixth; Mdccrv has one fewer and takes it fifth. The Dbl
// form of each has the same argument list and stores the same number.
int Mdcsrf(const void* a1, const void* a2, const void* a3, const void* a4, const void* a5,
           int32_t* status);                  // *status = 21010500
int MdcsrfDbl(const void* a1, const void* a2, const void* a3, const void* a4, const void* a5,
              int32_t* status);               // *status = 21010500
int Mdccrv(const void* a1, const void* a2, const void* a3, const void* a4,
           int32_t* status);                  // *status = 21010500
int MdccrvDbl(const void* a1, const void* a2, const void* a3, const void* a4,
              int32_t* status);               // *status = 21010500

// The macro is undefined again after its one use, as the other declaring macros are, so that of
// these macros only the three lists stay visible to an includer. A source that includes this
// header can expand the same lists with a macro of its own, for instance one that writes a body
// returning 0, and so keep declarations and definitions in step.
#define F7_DECLARE_ZERO_STUB(fn) int fn(void);
// The 0 comes back whatever the caller passes. Nothing is written either, so a variable that a
// caller hands over to be filled keeps the value it had before the call.
F7_ZERO_STUBS(F7_DECLARE_ZERO_STUB)
#undef F7_DECLARE_ZERO_STUB

#define F7_DECLARE_EMPTY_STUB(fn) void fn(void);
F7_EMPTY_STUBS(F7_DECLARE_EMPTY_STUB)
#undef F7_DECLARE_EMPTY_STUB

// Keeps the floating-point trap handler; nothing reads it.
typedef void (*IeeeErrorHandler)(void);
// Handing over a handler does not arm it: the pointer is kept and nothing more.
// IeeeInstallHandler, in the list of functions that return 0, does not install it either.
void IeeeErrorInit(IeeeErrorHandler handler);

} // extern "C"

// Results-access entry points of the other solver interface, with C++ names;
// each does nothing. The structure types are never defined.
struct AllResultsData;
// Declared without a body, so the compiler accepts pointers to it but no object, no sizeof and no
// member access. The names still matter: a pointer parameter puts the type's name into the mangled
// name of the function, so renaming one of these structures changes the symbols that existing
// callers look for.
struct CoordFrame;
struct ElementPositionData;
struct Element;
struct GlobalVarData;
struct Grid;
struct LayerPositionData;
struct LoadCaseData;
struct ResultCaseData;
struct ResultTypeData;

// The linker tells these functions apart by name and parameter types together, so changing an int*
// here to another type would give a new symbol and leave callers of the old one unresolved. The
// two int* arguments keep what the caller put there: a caller that reads them afterwards must set
// them beforehand, as no value or error comes back.
void AnsysConnect(char*, char*, int*, int*);
void AnsysDisconnect(int);
void AnsysDumpAllResultData(AllResultsData*);
void AnsysDumpCoords(CoordFrame*);
// Takes a leading int, as AnsysDumpLayerPositionsData does; the other dump functions take the
// structure alone.
void AnsysDumpElementPositionsData(int, ElementPositionData*);
void AnsysDumpElements(Element*);
void AnsysDumpGlobalVarsData(GlobalVarData*);
void AnsysDumpGrids(Grid*);
void AnsysDumpLayerPositionsData(int, LayerPositionData*);
void AnsysDumpListResultData(AllResultsData*);
void AnsysDumpLoadCaseData(LoadCaseData*);
void AnsysDumpResultCaseData(ResultCaseData*);
void AnsysDumpResultTypeData(ResultTypeData*);
// The free functions release nothing: the structure and whatever it points to stay with the
// caller. Since the get functions fill nothing in, no memory of theirs is waiting here to be
// released.
void AnsysFreeAllResultData(AllResultsData*);
void AnsysFreeCoords(CoordFrame*);
void AnsysFreeElementPositionsData(ElementPositionData*);
void AnsysFreeElements(Element*);
void AnsysFreeGlobalVarsData(GlobalVarData*);
void AnsysFreeGrids(Grid*);
void AnsysFreeLayerPositionsData(LayerPositionData*);
void AnsysFreeListResultData(AllResultsData*);
void AnsysFreeLoadCaseData(LoadCaseData*);
void AnsysFreeResultCaseData(ResultCaseData*);
void AnsysFreeResultTypeData(ResultTypeData*);
// The get functions leave both the structure and the int* as they were. A caller that sets its int
// to 0 and tests it after the call finds its own 0 again, which says nothing about whether results
// were delivered.
void AnsysGetAllResults(int, AllResultsData*, int*);
void AnsysGetCoords(int, CoordFrame*, int*);
void AnsysGetElementPositions(int, ElementPositionData*, int*);
void AnsysGetElements(int, Element*, int*);
void AnsysGetGlobalVars(int, GlobalVarData*, int*);
void AnsysGetGrids(int, Grid*, int*);
void AnsysGetLayerPositions(int, LayerPositionData*, int*);
// Uses the same structure as AnsysGetAllResults, with a second int* after it.
void AnsysGetListResults(int, AllResultsData*, int*, int*);
void AnsysGetLoadCases(int, LoadCaseData*, int*);
// The two void* parameters bring no structure name into the symbol, and a pointer to any non-const
// object converts to them without a cast.
void AnsysGetOpaqueData(int, int, void*, void*, int*);
void AnsysGetResultCases(int, ResultCaseData*, int*);
void AnsysGetResultTypes(int, ResultTypeData*, int*);
