// Stubs that only report that they were called.
#include "feak7/exported_stubs.h"

#include <cstdio>

namespace {

// One free-format record of the by-reference routines: a leading blank, the
// text, end of line.
void WriteStubRecord(const char* lowerName)
{
    // For "dbopen" the record reads " Invalid call to stub function: dbopen( ) ", with a blank at
    // both ends.
    std::printf(" Invalid call to stub function: %s( ) \n", lowerName);
    // Flushed at once so that the record is not lost in the buffer if the process stops abnormally
    // after the call.
    std::fflush(stdout);
}

void FailStatus(int32_t* status)
{
    // A null status is accepted; the record is then the one sign of failure.
    if (status)
        *status = -1;
}

} // namespace

extern "C" {

// The result is fprintf's own: the number of characters written, or a negative value when writing
// fails. A printed name of three letters gives 26, so a normal call does not answer 0.
#define F7_DEFINE_STDERR_STUB(fn, printed) \
    int fn(void) { return std::fprintf(stderr, "invalid call to stub %s!\n", printed); }
F7_STDERR_STUBS(F7_DEFINE_STDERR_STUB)
#undef F7_DEFINE_STDERR_STUB

void CLOSGR(void)
{
    // There is no status argument here, so the caller learns nothing beyond the printed record;
    // DICENT and PAGCLR work the same way.
    WriteStubRecord("closgr");
}

// The record is written before the status is set to -1, and the other arguments are not read. The
// routines below with a status argument follow this pattern, whatever their argument count.
void DBCLOS(const void*, const void*, int32_t* status)
{
    WriteStubRecord("dbclos");
    FailStatus(status);
}

void DBOPEN(const void*, const void*, const void*, int32_t* status)
{
    WriteStubRecord("dbopen");
    FailStatus(status);
}

void DBVALD(int32_t* status)
{
    WriteStubRecord("dbvald");
    FailStatus(status);
}

void DICENT(void)
{
    WriteStubRecord("dicent");
}

void DICRDR(const void*, const void*, const void*, int32_t* status)
{
    WriteStubRecord("dicrdr");
    FailStatus(status);
}

// The status comes last, after ten ignored arguments; a call with a different count would put the
// -1 in the wrong place.
void OPENR(const void*, const void*, const void*, const void*, const void*, const void*,
           const void*, const void*, const void*, const void*, int32_t* status)
{
    WriteStubRecord("openr");
    FailStatus(status);
}

void OPENS(const void*, const void*, const void*, const void*, const void*, int32_t* status)
{
    WriteStubRecord("opens");
    FailStatus(status);
}

void OPENSQ(const void*, const void*, const void*, const void*, int32_t* status)
{
    WriteStubRecord("opensq");
    FailStatus(status);
}

void PAGCFG(const void*, const void*, const void*, const void*, int32_t* status)
{
    WriteStubRecord("pagcfg");
    FailStatus(status);
}

void PAGCFGX(const void*, const void*, const void*, const void*, const void*, const void*,
             const void*, int32_t* status)
{
    WriteStubRecord("pagcfgx");
    FailStatus(status);
}

void PAGCLR(void)
{
    WriteStubRecord("pagclr");
}

void READR(const void*, const void*, const void*, int32_t* status)
{
    WriteStubRecord("readr");
    FailStatus(status);
}

void READS(const void*, const void*, const void*, const void*, const void*, int32_t* status)
{
    WriteStubRecord("reads");
    FailStatus(status);
}

void READSQ(const void*, const void*, const void*, const void*, const void*, int32_t* status)
{
    WriteStubRecord("readsq");
    FailStatus(status);
}

// Returns printf's character count, 47 for this text, so a successful print gives a nonzero
// result. Unlike WriteStubRecord it does not flush, and the text may appear later.
int utfree(void)
{
    return std::printf("!!! utfree stub: we should never come here !!!\n");
}

// Answers null after printing, so a caller must test the pointer before using it.
void* utrloc(void)
{
    std::printf("!!! utrloc stub: we should never come here !!!\n");
    return nullptr;
}

int cpya4str(void)
{
    return std::printf("!!! cpya4str stub: we should never come here !!!\n");
}

int cpystra4(void)
{
    return std::printf("!!! cpystra4 stub: we should never come here !!!\n");
}

// The two literals join into one line, and the result is again the character count, not a yes or
// no.
int Check_DBset(void)
{
    return std::printf("!!! Check_DBset stub: we should never come here !!!, if you need "
                       "Check_DBset use libclient.a before dbaccess.a\n");
}

} // extern "C"
