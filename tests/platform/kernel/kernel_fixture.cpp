/*
 * Supplies the kernel with file, memory, foreign-geometry and delta callbacks, and runs a session
 * over them for each test. The callbacks get no context argument, so they share their state
 * through two statics, reached by deltas() and frustrum(), which tests also read and change. SetUp
 * empties that state, registers the callbacks and only then starts the session; TearDown stops the
 * session before closing leftover streams. The remaining helpers turn kernel arrays and lists into
 * vectors and give the kernel's copy back.
 */
#include "platform/kernel/kernel_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kt {

// The one object is built on first use and stays at the same address. SetUp assigns a fresh value
// into it, so nothing is left from the test before.
TestDeltas& deltas()
{
    static TestDeltas d;
    return d;
}

TestFrustrum& frustrum()
{
    static TestFrustrum f;
    return f;
}

namespace {

// One callback at a time can be made to fail, by name, and it goes on failing until failOn is
// changed. The default empty string matches none of them.
bool failing(const char* what)
{
    return deltas().failOn == what;
}

int openWrite(int pmark, int* delta)
{
    if (failing("open_write"))
        return 901;
    *delta = deltas().next++;
    // Indexing creates an empty entry, so a delta that was opened but never written already counts
    // as existing for the other callbacks.
    deltas().bytes[*delta];
    deltas().log.push_back("open_write " + std::to_string(pmark));
    return 0;
}

int openRead(int delta)
{
    if (failing("open_read") || !deltas().bytes.count(delta))
        return 565;
    // Opening rewinds, so a delta can be read again from its first byte.
    deltas().readAt[delta] = 0;
    deltas().log.push_back("open_read");
    return 0;
}

// Closing keeps the bytes, which a later openRead needs. Only deleteDelta removes them.
int closeDelta(int delta)
{
    if (failing("close") || !deltas().bytes.count(delta))
        return 565;
    deltas().log.push_back("close");
    return 0;
}

int writeDelta(int delta, unsigned n, const char* bytes)
{
    if (failing("write") || !deltas().bytes.count(delta))
        return 565;
    deltas().bytes[delta].append(bytes, n);
    // Writes in a row are logged once, so the log does not depend on how the kernel splits its
    // data. Reads are logged one by one.
    if (deltas().log.empty() || deltas().log.back() != "write")
        deltas().log.push_back("write");
    return 0;
}

int readDelta(int delta, unsigned n, char* bytes)
{
    if (failing("read") || !deltas().bytes.count(delta))
        return 565;
    const std::string& b = deltas().bytes[delta];
    size_t& at = deltas().readAt[delta];
    // A read past the end fails whole, copying nothing and leaving the position alone. With 10
    // bytes stored and the position at 8, asking for 4 gives 12 > 10 and is refused.
    if (at + n > b.size())
        return 1082;
    std::memcpy(bytes, b.data() + at, n);
    at += n;
    deltas().log.push_back("read");
    return 0;
}

int deleteDelta(int delta)
{
    // erase returns how many entries it removed, so an unknown or already deleted delta fails. An
    // injected failure is tested first and leaves the bytes in place.
    if (failing("delete") || !deltas().bytes.erase(delta))
        return 565;
    deltas().log.push_back("delete");
    return 0;
}

void fstart(int* ifail)
{
    ++frustrum().starts;
    *ifail = 0;
}

void fstop(int* ifail)
{
    ++frustrum().stops;
    *ifail = 0;
}

void fabort(int* ifail)
{
    *ifail = 0;
}

void fmalloc(int* nbytes, char** p, int* ifail)
{
    // Counts requests, including those that malloc cannot meet.
    ++frustrum().allocs;
    *p = static_cast<char*>(std::malloc(*nbytes));
    *ifail = *p ? 0 : 15;
}

void ffree(int*, char** p, int* ifail)
{
    ++frustrum().frees;
    std::free(*p);
    *ifail = 0;
}

// The name comes with its length and need not end in a null. A key "frame" of length 5 becomes
// frame.xmt_txt in the test's directory.
std::string fileOf(const char* name, int len)
{
    return frustrum().dir + "/" + std::string(name, len) + ".xmt_txt";
}

// A failed open leaves the stream number at -1. Numbers come from one counter shared with openWr,
// so no two open files have the same one.
void openRd(int*, int*, const char* name, int* namelen, int*, int* strid, int* ifail)
{
    FILE* f = std::fopen(fileOf(name, *namelen).c_str(), "r");
    *strid = -1;
    *ifail = f ? 0 : 2;
    if (f) {
        *strid = frustrum().next++;
        frustrum().streams[*strid] = f;
    }
}

void openWr(int*, int*, const char* name, int* namelen, const char*, int*, int* strid, int* ifail)
{
    // Mode "w" empties an existing file, so writing a key again replaces what it held.
    FILE* f = std::fopen(fileOf(name, *namelen).c_str(), "w");
    *strid = -1;
    *ifail = f ? 0 : 3;
    if (f) {
        *strid = frustrum().next++;
        frustrum().streams[*strid] = f;
    }
}

void closeFile(int*, int* strid, int*, int* ifail)
{
    auto it = frustrum().streams.find(*strid);
    if (it == frustrum().streams.end()) {
        *ifail = 14;
        return;
    }
    std::fclose(it->second);
    // The entry must go once the file is closed, or TearDown would close it a second time.
    frustrum().streams.erase(it);
    *ifail = 0;
}

// One line per call, as a text stream of the real frustrum reads.
void readFile(int*, int* strid, int* nmax, char* buffer, int* nactual, int* ifail)
{
    *nactual = 0;
    // count is asked first because indexing the map with an unknown number would add a null
    // stream, which TearDown would then pass to fclose.
    FILE* f = frustrum().streams.count(*strid) ? frustrum().streams[*strid] : nullptr;
    if (!f) {
        *ifail = 99;
        return;
    }
    // fgets keeps one place for the terminator, hence the extra byte: with *nmax at 80, up to 80
    // characters are read. A longer line arrives in pieces over several calls.
    std::string line(*nmax + 1, '\0');
    if (!std::fgets(line.data(), *nmax + 1, f)) {
        *ifail = std::feof(f) ? 4 : 13;
        return;
    }
    *nactual = static_cast<int>(std::strlen(line.c_str()));
    // The newline is copied along with the text but the terminator is not; the kernel goes by
    // *nactual.
    std::memcpy(buffer, line.data(), *nactual);
    *ifail = 0;
}

void writeFile(int*, int* strid, int* n, const char* buffer, int* ifail)
{
    FILE* f = frustrum().streams.count(*strid) ? frustrum().streams[*strid] : nullptr;
    *ifail = f && std::fwrite(buffer, 1, *n, f) == static_cast<size_t>(*n) ? 0 : 12;
}

// Foreign geometry of the test's own: a sine curve (handle 41) and a
// corrugated surface (handle 43).
constexpr double kTwoPi = 6.283185307179586;

// Serves both key slots, with surface saying which one asked, so a curve's key is refused for a
// surface and the other way round. The count is tested before reals[1] is read, which must be
// positive because fgCurveRange uses it as the end of a range starting at 0.
void fgKey(const char* key, int* keylen, int*, int*, int* nreals, double* reals, int*, int* handle,
           int* ifail, bool surface)
{
    const std::string k(key, *keylen);
    *ifail = 0;
    if (!surface && k == "SDL/sine" && *nreals == 2 && reals[1] > 0)
        *handle = 41;
    else if (surface && k == "SDL/corrugated" && *nreals == 3)
        *handle = 43;
    else
        *ifail = 4;
}

void fgCurveKey(const char* key, int* keylen, int* ni, int* ints, int* nr, double* reals, int* u,
                int* handle, int* ifail)
{
    fgKey(key, keylen, ni, ints, nr, reals, u, handle, ifail, false);
}

void fgSurfKey(const char* key, int* keylen, int* ni, int* ints, int* nr, double* reals, int* u,
               int* handle, int* ifail)
{
    fgKey(key, keylen, ni, ints, nr, reals, u, handle, ifail, true);
}

void fgEvalCurve(int*, double* reals, int* handle, double* t, int* nderiv, double* r, int* ifail)
{
    frustrum().foreignHandles.push_back(*handle);
    const double a = reals[0], w = kTwoPi * *t;
    // Point, first and second derivative of (t, a sin 2 pi t, 0), three numbers each. With a = 1
    // and t = 0.25 they are (0.25, 1, 0), (1, 0, 0) and (0, -4 pi^2, 0), up to rounding.
    const double all[9] = {*t, a * std::sin(w), 0, 1, kTwoPi * a * std::cos(w), 0,
                           0, -kTwoPi * kTwoPi * a * std::sin(w), 0};
    // Copies (order + 1) triples, so order 1 writes 6 numbers. Orders above 2 write the 9 there
    // are and then report failure.
    std::memcpy(r, all, sizeof(double) * 3 * (std::min(*nderiv, 2) + 1));
    *ifail = *nderiv >= 3 ? 2 : 0;
}

void fgEvalSurf(int*, double* reals, int* handle, double* u, double*, int* nu, int* nv, int* layout,
                double* r, int* ifail)
{
    frustrum().foreignHandles.push_back(*handle);
    // Refusing a total order above 2 also keeps i within the three entries of f below.
    if (*layout != 2 || *nu + *nv > 2) {
        *ifail = 2;
        return;
    }
    const double a = reals[0], w = kTwoPi * *u;
    const int n = *nu + 1;
    for (int j = 0; j <= *nv; ++j)
        for (int i = 0; i <= *nu; ++i) {
            // The u order runs fastest. For *nu = *nv = 1 the vectors start at 0 for P, 3 for Pu,
            // 6 for Pv and 9 for Puv.
            double* p = r + 3 * (i + n * j);
            const double f[3] = {a * std::sin(w), kTwoPi * a * std::cos(w),
                                 -kTwoPi * kTwoPi * a * std::sin(w)};
            p[0] = i == 0 && j == 0 ? *u : (i == 1 && j == 0 ? 1 : 0);
            p[1] = i == 0 && j == 0 ? 0 : (i == 0 && j == 1 ? 1 : 0);
            // The height depends on u alone, so every derivative that involves v is zero here.
            p[2] = j == 0 ? f[i] : 0;
        }
    *ifail = 0;
}

void fgCurveRange(int*, double* reals, int* handle, double* range, int* flags, int* ifail)
{
    frustrum().foreignHandles.push_back(*handle);
    range[0] = 0;
    range[1] = reals[1];
    flags[0] = 1;
    *ifail = 0;
}

void fgSurfRange(int*, double*, int* handle, double*, int*, int* ifail)
{
    frustrum().foreignHandles.push_back(*handle);
    *ifail = 3;  // no range: the kernel takes the unit square
}

} // namespace

void registerAll()
{
    // The braces clear the structure, so slots not assigned below stay null.
    PK_SESSION_frustrum_t fru{};
    fru.fstart = fstart;
    fru.fabort = fabort;
    fru.fstop = fstop;
    fru.fmallo = fmalloc;
    fru.fmfree = ffree;
    fru.ffoprd = openRd;
    fru.ffopwr = openWr;
    fru.ffclos = closeFile;
    fru.ffread = readFile;
    fru.ffwrit = writeFile;
    fru.fgcrcu = fgCurveKey;
    fru.fgcrsu = fgSurfKey;
    fru.fgevcu = fgEvalCurve;
    fru.fgevsu = fgEvalSurf;
    fru.fgprcu = fgCurveRange;
    fru.fgprsu = fgSurfRange;
    ASSERT_EQ(PK_SESSION_register_frustrum(&fru), 0);
    // The order must match the structure's members. openRead, closeDelta and deleteDelta have the
    // same type, so swapping them would still compile.
    const PK_DELTA_frustrum_t d{openWrite, openRead, closeDelta, writeDelta, readDelta, deleteDelta};
    ASSERT_EQ(PK_DELTA_register_callbacks(&d), 0);
}

void KernelTest::SetUp()
{
    KsReset();
    deltas() = TestDeltas{};
    frustrum() = TestFrustrum{};
    // Set after the assignment above, which clears it, and before the session can open files.
    frustrum().dir = tmp.path();
    registerAll();
    int zero = 0, len = 7, r1 = 0, r2 = 0, ifail = -1;
    STAMOD(&zero, &len, "CORVALA", &zero, &r1, &r2, &ifail);
    ASSERT_EQ(ifail, 0);
}

void KernelTest::TearDown()
{
    int ifail = 0;
    STOMOD(&ifail);
    // Closes what the kernel left open. This follows STOMOD, since closeFile still needs the
    // entries if the kernel closes streams while stopping.
    for (auto& [id, f] : frustrum().streams)
        std::fclose(f);
    frustrum().streams.clear();
    KsReset();
}

// There is no KsReset here and the test's state is left alone, so files written before the restart
// can be loaded after it and the counters run on.
void KernelTest::restart()
{
    int ifail = -1;
    STOMOD(&ifail);
    ASSERT_EQ(ifail, 0);
    int zero = 0, len = 7, r1 = 0, r2 = 0;
    STAMOD(&zero, &len, "CORVALA", &zero, &r1, &r2, &ifail);
    ASSERT_EQ(ifail, 0);
}

std::vector<int32_t> KernelTest::take(int32_t n, int32_t* array)
{
    // A null array with n = 0 gives an empty vector, and there is then nothing to free.
    std::vector<int32_t> out(array, array + n);
    if (array) {
        EXPECT_EQ(PK_MEMORY_free(array), 0);
    }
    return out;
}

namespace {

// Shared body of the topology helpers below. It passes an int32_t array where PK_TAG_t is
// expected, which compiles only while the two are the same type.
std::vector<int32_t> ask(PK_ERROR_code_t (*call)(PK_TAG_t, int32_t*, PK_TAG_t**), PK_TAG_t tag)
{
    int32_t n = 0, *a = nullptr;
    EXPECT_EQ(call(tag, &n, &a), 0);
    return KernelTest::take(n, a);
}

} // namespace

std::vector<int32_t> KernelTest::faces(PK_TAG_t body) { return ask(PK_BODY_ask_faces, body); }
std::vector<int32_t> KernelTest::edges(PK_TAG_t body) { return ask(PK_BODY_ask_edges, body); }
std::vector<int32_t> KernelTest::fins(PK_TAG_t loop) { return ask(PK_LOOP_ask_fins, loop); }
std::vector<int32_t> KernelTest::loops(PK_TAG_t face) { return ask(PK_FACE_ask_loops, face); }

std::vector<int32_t> KernelTest::finIds(PK_TAG_t body)
{
    std::vector<int32_t> ids;
    for (PK_TAG_t f : faces(body))
        for (PK_TAG_t l : loops(f))
            for (PK_TAG_t fin : fins(l)) {
                int32_t id = 0;
                EXPECT_EQ(PK_ENTITY_ask_identifier(fin, &id), 0);
                ids.push_back(id);
            }
    return ids;
}

// Consumes the list: it is deleted here even when empty, so the caller must not use its tag again.
std::vector<int32_t> KernelTest::listTags(int list, int count)
{
    std::vector<int32_t> out(count);
    int first = 1, ifail = -1;
    if (count > 0)
        GTTGLI(&list, &first, &count, out.data(), &ifail);
    DELIST(&list, &ifail);
    EXPECT_EQ(ifail, 0);
    return out;
}

// Looks the definition up before making it, because a name can be defined only once in a session.
// Tests may therefore call this as often as they like.
PK_TAG_t KernelTest::tagDef()
{
    PK_TAG_t def = 0;
    EXPECT_EQ(PK_ATTDEF_find("CORVALA_TAG_V10", &def), 0);
    if (def)
        return def;
    // The 7 in the structure below is the length of this array, and the two must change together.
    const int32_t owners[] = {5008, 5006, 5007, 5011, 5004, 5002, 5001};
    const int32_t fields[] = {PK_ATTRIB_FIELD_integer};
    const PK_ATTDEF_sf_t sf{"CORVALA_TAG_V10", PK_ATTRIB_CLASS_02, 7, owners, 1, fields};
    EXPECT_EQ(PK_ATTDEF_create(&sf, &def), 0);
    return def;
}

PK_TAG_t KernelTest::nameDef()
{
    PK_TAG_t def = 0;
    EXPECT_EQ(PK_ATTDEF_find("CORVALA_XMT_NAME", &def), 0);
    if (def)
        return def;
    const int32_t owners[] = {5008, 5006};
    const int32_t fields[] = {PK_ATTRIB_FIELD_string};
    const PK_ATTDEF_sf_t sf{"CORVALA_XMT_NAME", PK_ATTRIB_CLASS_01, 2, owners, 1, fields};
    EXPECT_EQ(PK_ATTDEF_create(&sf, &def), 0);
    return def;
}

// Reads field 0. An entity without the attribute gives an empty vector and no failure.
std::vector<int32_t> KernelTest::ints(PK_TAG_t entity, PK_TAG_t def)
{
    PK_TAG_t a = 0;
    EXPECT_EQ(PK_ENTITY_ask_first_attrib(entity, def, &a), 0);
    if (!a)
        return {};
    int32_t n = 0, *v = nullptr;
    EXPECT_EQ(PK_ATTRIB_ask_ints(a, 0, &n, &v), 0);
    return take(n, v);
}

} // namespace kt
