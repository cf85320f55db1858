// Stubs that give fixed answers or do nothing.
#include "feak7/exported_stubs.h"

#include "import/shared_no_op.h"
#include "import/stubs/ieee_trap_state.h"

namespace {

// Codes the stubs answer with: this one goes back as the return value, the two below through a
// status pointer.
constexpr int32_t kCaddsNotAvailable = 52000001;
constexpr int32_t kUgLibraryMissing = 21000001;
constexpr int32_t kUgNotAvailable = 21010500;

// Accepts a null target, so a caller of the stubs may leave the status out.
void Store(int32_t* target, int32_t value)
{
    if (target)
        *target = value;
}

// One handler for the whole process, null until IeeeErrorInit sets it. The code here stores it and
// hands it back without calling it.
struct IeeeTrapState
{
    IeeeErrorHandler handler = nullptr;
} g_ieee;

int CaddsNotAvailable()
{
    return kCaddsNotAvailable;
}

// The one body of the native curve and surface evaluator hooks.
int NoNativeEvaluator(int32_t* status)
{
    // The result is 0 although the status reports a failure, so callers must look at the status.
    // The four hooks that share this body differ only in name and argument count.
    Store(status, kUgNotAvailable);
    return 0;
}

void DoNothing() {}

} // namespace

IeeeErrorHandler IeeeStoredErrorHandler()
{
    return g_ieee.handler;
}

extern "C" {

// The result is the code 52000001, not a flag of 0 or 1.
int SgmCaddsIsActive(void)
{
    return CaddsNotAvailable();
}

int SgmCaddsDbOpen(void)
{
    return CaddsNotAvailable();
}

// The failure shows in the status alone; with a null status the caller just sees 0.
int SgmUGV101LibraryCheck(int32_t* status)
{
    Store(status, kUgLibraryMissing);
    return 0;
}

// Reports the failure twice, as -1 and in the status, so it is still seen when status is null.
// SgmUGOpenModel does the same.
int SgmUGCloseModel(const void*, const void*, int32_t* status)
{
    Store(status, kUgNotAvailable);
    return -1;
}

int SgmUGOpenModel(const void*, const void*, const void*, int32_t* status)
{
    Store(status, kUgNotAvailable);
    return -1;
}

int Mdcsrf(const void*, const void*, const void*, const void*, const void*, int32_t* status)
{
    return NoNativeEvaluator(status);
}

int MdcsrfDbl(const void*, const void*, const void*, const void*, const void*, int32_t* status)
{
    return NoNativeEvaluator(status);
}

int Mdccrv(const void*, const void*, const void*, const void*, int32_t* status)
{
    return NoNativeEvaluator(status);
}

int MdccrvDbl(const void*, const void*, const void*, const void*, int32_t* status)
{
    return NoNativeEvaluator(status);
}

// The list macro applies this definition to its names, so a new stub takes its body from its list
// entry. The macro is undefined right after use to keep the helper local.
#define F7_DEFINE_ZERO_STUB(fn) \
    int fn(void) { return static_cast<int>(CfmSharedNoOp()); }
F7_ZERO_STUBS(F7_DEFINE_ZERO_STUB)
#undef F7_DEFINE_ZERO_STUB

#define F7_DEFINE_EMPTY_STUB(fn) \
    void fn(void) { DoNothing(); }
F7_EMPTY_STUBS(F7_DEFINE_EMPTY_STUB)
#undef F7_DEFINE_EMPTY_STUB

void IeeeErrorInit(IeeeErrorHandler handler)
{
    // Replaces the earlier handler without returning it; null clears it.
    g_ieee.handler = handler;
}

} // extern "C"

// Expands to a whole function body, so the lines below need no semicolon. Being variadic, it
// accepts the empty parentheses.
#define F7_EMPTY(...) { DoNothing(); }
// These bodies write to none of their arguments: counts and structures passed by pointer keep what
// the caller put there, so a caller must set them beforehand to read anything meaningful. They
// stand outside the extern "C" block, so unless a declaration gives them C linkage, their
// parameter types are part of the linked name.
void AnsysConnect(char*, char*, int*, int*) F7_EMPTY()
void AnsysDisconnect(int) F7_EMPTY()
void AnsysDumpAllResultData(AllResultsData*) F7_EMPTY()
void AnsysDumpCoords(CoordFrame*) F7_EMPTY()
void AnsysDumpElementPositionsData(int, ElementPositionData*) F7_EMPTY()
void AnsysDumpElements(Element*) F7_EMPTY()
void AnsysDumpGlobalVarsData(GlobalVarData*) F7_EMPTY()
void AnsysDumpGrids(Grid*) F7_EMPTY()
void AnsysDumpLayerPositionsData(int, LayerPositionData*) F7_EMPTY()
void AnsysDumpListResultData(AllResultsData*) F7_EMPTY()
void AnsysDumpLoadCaseData(LoadCaseData*) F7_EMPTY()
void AnsysDumpResultCaseData(ResultCaseData*) F7_EMPTY()
void AnsysDumpResultTypeData(ResultTypeData*) F7_EMPTY()
void AnsysFreeAllResultData(AllResultsData*) F7_EMPTY()
void AnsysFreeCoords(CoordFrame*) F7_EMPTY()
void AnsysFreeElementPositionsData(ElementPositionData*) F7_EMPTY()
void AnsysFreeElements(Element*) F7_EMPTY()
void AnsysFreeGlobalVarsData(GlobalVarData*) F7_EMPTY()
void AnsysFreeGrids(Grid*) F7_EMPTY()
void AnsysFreeLayerPositionsData(LayerPositionData*) F7_EMPTY()
void AnsysFreeListResultData(AllResultsData*) F7_EMPTY()
void AnsysFreeLoadCaseData(LoadCaseData*) F7_EMPTY()
void AnsysFreeResultCaseData(ResultCaseData*) F7_EMPTY()
void AnsysFreeResultTypeData(ResultTypeData*) F7_EMPTY()
void AnsysGetAllResults(int, AllResultsData*, int*) F7_EMPTY()
void AnsysGetCoords(int, CoordFrame*, int*) F7_EMPTY()
void AnsysGetElementPositions(int, ElementPositionData*, int*) F7_EMPTY()
void AnsysGetElements(int, Element*, int*) F7_EMPTY()
void AnsysGetGlobalVars(int, GlobalVarData*, int*) F7_EMPTY()
void AnsysGetGrids(int, Grid*, int*) F7_EMPTY()
void AnsysGetLayerPositions(int, LayerPositionData*, int*) F7_EMPTY()
void AnsysGetListResults(int, AllResultsData*, int*, int*) F7_EMPTY()
void AnsysGetLoadCases(int, LoadCaseData*, int*) F7_EMPTY()
void AnsysGetOpaqueData(int, int, void*, void*, int*) F7_EMPTY()
void AnsysGetResultCases(int, ResultCaseData*, int*) F7_EMPTY()
void AnsysGetResultTypes(int, ResultTypeData*, int*) F7_EMPTY()
#undef F7_EMPTY
