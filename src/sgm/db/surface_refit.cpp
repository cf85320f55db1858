// The surface refit driver: sample the surface on adaptively chosen
// iso-parameters, fit a grid-form bicubic network through the samples and
// their first derivatives, convert it to a NurbSurface when asked, and
// rebuild a trimmed surface's loops over the new parent.
#include "sgm/db/surface_refit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "db/pref/preferences.h"
#include "feak7/exported_stubs.h"
#include "sgm/builders/bicubic_grid/bicubic_grid.h"
#include "sgm/builders/builders.h"
#include "sgm/db/blob_measures.h"
#include "sgm/db/geo_tolerance_setting.h"
#include "sgm/db/grid_network.h"
#include "sgm/db/iso_stepping.h"
#include "pgm/face_conversion_driver.h"
#include "sgm/db/surface_writer.h"
#include "sgm/db/trim_surface_buffer.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/fit/dbl_nurb_record.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/memory/word_pool.h"
#include "utilities/output/message_display.h"

namespace {

constexpr int32_t kOwnCompany = 52054;
constexpr int32_t kNurbSurface = 1001, kTrimmedSurface = 1002, kBicubicNetwork = 1003, kSimplyTrimmed = 1008,
                  kKernelFace = 1010, kCompositeTrim = 1030, kSurfaceReference = 1031, kSphere = 1032;
constexpr int32_t kMessageBase = 38000000;
constexpr int32_t kMostGridPoints = 5000, kMostIsoParams = 1000;
constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// One result is held at a time for the whole process, and the pointer handed out lasts only until
// the next SurfaceRefit call or a state reset. Calls must therefore not overlap.
struct RefitState {
  int32_t* owned = nullptr; // the result handed out last
  bool holding = false;
  SurfaceRefitSettings settings;
};
RefitState state;

void ReleaseOwned() {
  if (state.holding) {
    void* p = state.owned;
    MemGet(2, 0, &p);
  }
  state.owned = nullptr;
  state.holding = false;
}

// A MemGet block released on scope exit unless kept.
class Block {
 public:
  Block() = default;
  explicit Block(int64_t bytes) { take(bytes); }
  ~Block() { MemGet(2, 0, &p_); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  // An earlier block is released first, so take may be repeated and old content is lost. A size of
  // 0, a negative one or one above INT32_MAX gives false, because MemGet counts in int32_t;
  // callers compute their sizes in 64 bits and leave the range test to this place.
  bool take(int64_t bytes) {
    MemGet(2, 0, &p_);
    if (bytes <= 0 || bytes > INT32_MAX) return false;
    if (MemGet(1, static_cast<int32_t>(bytes), &p_) != 0) return false;
    // Builders leave gaps in their blobs; a result must never carry stale words.
    std::memset(p_, 0, static_cast<size_t>(bytes));
    return true;
  }
  explicit operator bool() const { return p_ != nullptr; }
  template <typename T = int32_t> T* as() const { return static_cast<T*>(p_); }
  // Hands the block over; nothing is released any more.
  int32_t* keep() {
    int32_t* p = static_cast<int32_t*>(p_);
    p_ = nullptr;
    return p;
  }
  void release() { MemGet(2, 0, &p_); }

 private:
  void* p_ = nullptr;
};

bool IsSurfaceType(const int32_t* blob) { return blob != nullptr && blob[0] >= 1001 && blob[0] <= 1050; }
const int32_t* TypeData(const int32_t* blob) { return SgmBlockTypeData(blob); }
// The parent surface stored inside a trimmed surface.
const int32_t* TrimParent(const int32_t* trimmed) { return TypeData(trimmed) + TypeData(trimmed)[1] - 1; }

// The debug options of the refit's diagnostics file.
struct DebugOptions {
  int32_t n = 0;
  int32_t iDebug = 0;
  double dDebug = 0;
  char sDebug[256] = {};
  // A prefix match, and only when all three fields were read: a file saying Greenish also switches
  // on Green.
  bool word(const char* w) const { return n == 3 && std::strncmp(sDebug, w, std::strlen(w)) == 0; }
};

DebugOptions ReadDebugOptions() {
  DebugOptions o;
  const char* env = std::getenv("REFIT");
  // Without a REFIT variable starting with this word n stays 0, and each later test of a debug
  // word fails.
  if (env == nullptr || std::strncmp(env, "k7refitfile", 11) != 0) return o;
  FILE* f = std::fopen(state.settings.debugPath.c_str(), "r");
  if (f == nullptr) return o;
  // The word is bounded by the buffer: the file is anyone's to write.
  const int got = std::fscanf(f, "%d%lf%255s", &o.iDebug, &o.dDebug, o.sDebug);
  // fscanf returns a negative number for an empty file, which counts as nothing read.
  o.n = got < 0 ? 0 : got;
  if (o.n < 3) o.sDebug[0] = '\0';
  std::printf("SurfaceRefit debug options: n=%d  iDebug=%d  dDebug=%10.7f  sDebug=%s\n", o.n, o.iDebug, o.dDebug,
              o.sDebug);
  std::fclose(f);
  return o;
}

float AreaOf(const int32_t* blob) {
  float area = -1;
  // -1 marks an area that could not be measured, whatever the failing call left in the variable.
  if (SgmBlobGetAreaChecked(blob, &area) != 0) area = -1;
  return area;
}

// One SurfaceRefit call's working values.
struct Refit {
  Refit(int32_t m, const int32_t* blob, int32_t id, bool n, double t)
      : mode(m), input(blob), surfaceId(id), nurbs(n), tol(t), debug(ReadDebugOptions()) {}
  int32_t mode;
  const int32_t* input;
  int32_t surfaceId;
  bool nurbs;
  double tol;
  DebugOptions debug;
  Block converted;              // the kernel face's own blob
  const char* solution = nullptr;
  const int32_t* trimmed = nullptr; // the trimmed surface whose parent is refitted
  // The surface that gets sampled. It points into input or into converted, so both must outlive
  // its use.
  const int32_t* S = nullptr;
  int32_t nu = 0, nv = 0;
  int32_t inner = 0; // the last inner status, for the report

  const int32_t* stampSource() const { return converted ? converted.as() : input; }
  // Area cache and, when nothing was converted, the input's closure flags.
  void stamp(int32_t* result) const {
    SetBlobReal(result, 26, AreaOf(stampSource()));
    if (!converted) {
      result[22] = input[22];
      result[23] = input[23];
    }
  }
  void post(int32_t code, const int32_t* ints = nullptr, int32_t count = 0, const char* const* texts = nullptr) const {
    // Only mode 0 shows messages; SgmSurfaceRefitCopy runs in mode 2 and reports by status alone.
    if (mode == 0) msgtoformc(code, 4, kMessageBase, ints, nullptr, count, texts);
  }
  int32_t run(int32_t** result);
  int32_t chooseSurface(int32_t** result, bool& done);
  int32_t sample(Block& network);
  int32_t toNurbs(Block& network, Block& fitted, Block& surface);
};

// The blob must already have been taken out of its Block with keep, or it would be released twice.
// It stays the module's property: the caller reads it but does not free it.
int32_t Hold(int32_t* blob, int32_t** result) {
  state.owned = blob;
  state.holding = true;
  *result = blob;
  return 0;
}

// Sets S, and trimmed when loops have to be rebuilt later. done together with 0 means that a
// result is already held and the fit is skipped, which happens for a converted face trimmed on a
// sphere and under the debug word OtsOut.
int32_t Refit::chooseSurface(int32_t** result, bool& done) {
  done = false;
  S = input;
  if (input[0] == kTrimmedSurface) {
    trimmed = input;
    S = TrimParent(input);
    return 0;
  }
  // Types other than the kernel face are sampled as they are, and the debug word Green does the
  // same for a kernel face.
  if (input[0] != kKernelFace || debug.word("Green")) return 0;
  if (PSFace2TrimSf(0, input) != 0) return 1;
  // The conversion leaves its result in the trimmed-surface buffer, so the size in bytes is asked
  // for first and the blob is then copied into a block of this call's own.
  const int32_t bytes = SgmTrimSfBufferSize();
  if (bytes <= 0 || !converted.take(bytes)) return 1;
  // Starting at 1 makes a copy that reports nothing count as failed.
  int32_t st = 1;
  SgmTrimSfBufferCopy(bytes, converted.as(), &st);
  if (st != 0) return 1;
  const int32_t* c = converted.as();
  if (c[0] == kSimplyTrimmed) {
    solution = "OTS";
    S = c;
    if (debug.word("OtsOut")) {
      std::printf("SurfaceRefit -- Returning the OTS surface!\n");
      done = true;
      return Hold(converted.keep(), result);
    }
  } else if (c[0] == kTrimmedSurface) {
    solution = "TrimSf";
    trimmed = c;
    if (TrimParent(c)[0] == kSphere) {
      done = true;
      return Hold(converted.keep(), result);
    }
    S = TrimParent(c);
  } else {
    solution = "Trivial";
    S = c;
  }
  return 0;
}

// The grid of samples and the network through them (held from here on).
int32_t Refit::sample(Block& network) {
  // Both vectors are made at the full limit because that limit is passed on as their room; nu and
  // nv then tell how much of them is filled.
  std::vector<double> uParams(kMostIsoParams), vParams(kMostIsoParams);
  const double range[2] = {0, 1};
  if ((inner = state.settings.isoParams(0, S, 1, tol, 0.5, range, kMostIsoParams, uParams.data(), &nu)) != 0) {
    post(38000155);
    return 2;
  }
  if ((inner = state.settings.isoParams(0, S, 2, tol, 0.5, range, kMostIsoParams, vParams.data(), &nv)) != 0) {
    post(38000156);
    return 3;
  }
  const int64_t points = int64_t{nu} * nv;
  if (points > kMostGridPoints) {
    // The stub names nothing; the message is posted with an empty name.
    SgmULpGetEntityName();
    const int32_t ints[2] = {static_cast<int32_t>(points), static_cast<int32_t>(2 * (48 * points + nu + nv))};
    const char* name[1] = {""};
    post(38001321, ints, 1, name);
    return 4;
  }
  // Two estimates of the network's size in bytes, of which the larger is taken. A 2 by 2 grid
  // gives 23288 for this one and 808 for needed.
  const int64_t given = 40 * (3 * (int64_t{nu} * (nv - 1) + points + (3 * int64_t{nv} - 2) * (nu - 1)) +
                              (nu + nv + 1101) / 2) + 8;
  const int64_t D = (nu + nv + 131) / 2;
  const int64_t S3 = 2 * int64_t{nv} * (nu - 1) + 2 * int64_t{nu} * (nv - 1) + 4 * int64_t{nu - 1} * (nv - 1);
  const int64_t needed = 4 * (2 * D + 6 * points + 3 * S3 + 8);
  if (!network.take(std::max(given, needed))) return 5;
  // Each point has three coordinates and six derivative values, the u derivative before the v
  // derivative.
  std::vector<double> grid(3 * points), derivatives(6 * points);
  std::vector<int16_t> flags(2 * points, 1);
  // A trimmed surface with a non-zero word 3 carries a matrix of three rows and four columns from
  // word 6 on. The samples of its parent are moved by it, so that the network lies where the
  // trimmed surface does.
  const bool placed = trimmed != nullptr && trimmed[3] != 0;
  float M[12];
  if (placed) std::memcpy(M, trimmed + 6, sizeof M);
  // Derivatives are directions and leave out the translation column, which would falsify them. The
  // result is gathered in y because x is still read for the later rows.
  auto place = [&](double* x, bool translate) {
    double y[3];
    for (int r = 0; r < 3; ++r) y[r] = M[4 * r] * x[0] + M[4 * r + 1] * x[1] + M[4 * r + 2] * x[2] + (translate ? M[4 * r + 3] : 0);
    std::copy(y, y + 3, x);
  };
  for (int32_t j = 0; j < nv; ++j)
    for (int32_t i = 0; i < nu; ++i) {
      double r[kSurfaceEvalDoubles] = {};
      const int32_t st = SrfNormalAtDbl(S, uParams[i], vParams[j], 1, r);
      // A status of 2 is accepted like 0; any other stops the sampling and is kept in inner for
      // the report.
      if (st != 0 && st != 2) {
        inner = st;
        return 5;
      }
      // u runs fastest, the order SgmBuildBiCubicFromGrid is given too. With nu = 5 the sample i =
      // 2, j = 3 is point 17, its coordinates start at grid[51] and its derivatives at
      // derivatives[102].
      const int64_t k = int64_t{j} * nu + i;
      double* P = grid.data() + 3 * k;
      double* Du = derivatives.data() + 6 * k;
      double* Dv = Du + 3;
      std::copy(r + kSrfP, r + kSrfP + 3, P);
      std::copy(r + kSrfPu, r + kSrfPu + 3, Du);
      std::copy(r + kSrfPv, r + kSrfPv + 3, Dv);
      if (placed) {
        place(P, true);
        place(Du, false);
        place(Dv, false);
      }
    }
  if ((inner = SgmBuildBiCubicFromGrid(1, kOwnCompany, nu, nv, grid.data(), network.as(), derivatives.data(),
                                       flags.data())) != 0)
    return 6;
  // The front end does not pass the builder's failure up; an unwritten
  // (zeroed) buffer shows it.
  if (network.as()[0] != kBicubicNetwork) return 6;
  stamp(network.as());
  return 0;
}

// The network as a NurbSurface (and, for a trimmed result, the faster form
// the loops are fitted on).
int32_t Refit::toNurbs(Block& network, Block& fitted, Block& surface) {
  const int32_t K = TypeData(network.as())[1], V = TypeData(network.as())[2];
  Block spline(8 * ((12 * int64_t{K} - 6) * (3 * int64_t{V} - 2) + 6 * int64_t{K} + 5012));
  if (!spline) return 7;
  if ((inner = SurfaceRefitToNurbs(kOwnCompany, network.as(), spline.as())) != 0) return 7;
  const int32_t* block = spline.as();
  // The record must announce double precision by these four bytes before its layout is read; the
  // offsets below count in doubles.
  if (std::memcmp(TypeData(block), "Dbl ", 4) != 0) return 8;
  const DblNurbLayout L = DblNurbLayout::Read(block);
  // Narrows a run of doubles to the floats that the surface builder takes. A double fills two
  // words, hence the factor 2 in the word offset.
  auto toFloats = [&](int64_t at, int64_t count) {
    std::vector<float> out(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) out[i] = static_cast<float>(BlobDouble(block, L.data + 2 * (at + i)));
    return out;
  };
  const std::vector<float> uk = toFloats(L.uknots(), L.nu + L.ku), vk = toFloats(L.vknots(), L.nv + L.kv);
  // A surface that is not rational still gets a one-element array, so that the weight argument
  // points at something.
  const std::vector<float> w = L.rational ? toFloats(L.weights(), int64_t{L.nu} * L.nv) : std::vector<float>(1, 1);
  const std::vector<float> pts = toFloats(L.points(), 3 * int64_t{L.nu} * L.nv);
  const int32_t uCount = L.nu + L.ku, vCount = L.nv + L.kv, xform = 0, company = kOwnCompany;
  // Room in words, growing with the network: K = V = 2 gives 18 * 4 + 12 + 5012 = 5096. The plain
  // build adds 5000 and gets 10096 words, the converted one twice that, 20192.
  const int64_t count = (12 * int64_t{K} - 6) * (3 * int64_t{V} - 2) + 6 * int64_t{K} + 5012;
  const double lo = 0, hi = 1, area = AreaOf(stampSource());
  auto build = [&](Block& out, int32_t convert, int64_t capacity) {
    if (!out.take(4 * capacity)) return 1;
    const int32_t cap = static_cast<int32_t>(capacity);
    int32_t st = 1;
    GEO_BUILD_NURB_SURFACE_B(&L.nu, &L.nv, &L.ku, &L.kv, pts.data(), &L.rational, w.data(), &uCount, uk.data(),
                             &vCount, vk.data(), &lo, &hi, &lo, &hi, &xform, kIdentity, &company, &convert, &cap,
                             &area, out.as(), &st);
    return st;
  };
  // The spline's values are in the float vectors by now, so the network can go before the larger
  // blocks are taken.
  network.release();
  if ((inner = build(surface, 0, count + 5000)) != 0) return 9;
  if (trimmed != nullptr && (inner = build(fitted, 1, 2 * (count + 5000))) != 0) return 9;
  return 0;
}

int32_t Refit::run(int32_t** result) {
  bool done = false;
  if (const int32_t st = chooseSurface(result, done); st != 0 || done) return st;

  Block network;
  if (nurbs && S[0] == kNurbSurface) {
    const int32_t* t = TypeData(S);
    // With t[2] or t[3] below 4 nothing is refitted, nor with both at 4 unless t[4] is 1. Values
    // of 4 and 5 go on to the sampling.
    if (t[2] < 4 || t[3] < 4 || (t[2] == 4 && t[3] == 4 && t[4] != 1)) return kRefitAlreadyInForm;
  } else if (nurbs && SgmIsGridNetwork(S)) {
    // A grid network needs no sampling when NURBS is asked for. It is copied because toNurbs
    // releases the network it gets, which must not be the caller's blob; nu and nv are set for the
    // report.
    if (!network.take(4 * int64_t{S[1]})) return 7;
    std::memcpy(network.as(), S, 4 * static_cast<size_t>(S[1]));
    nu = TypeData(S)[1];
    nv = TypeData(S)[2];
  } else if (!nurbs && SgmIsGridNetwork(S)) {
    return kRefitAlreadyInForm;
  }
  // These two types are not refitted, and the type number itself, 1030 or 1031, is the status.
  if (S[0] == kCompositeTrim || S[0] == kSurfaceReference) return S[0];
  if (!network)
    if (const int32_t st = sample(network); st != 0) return st;

  Block nurbsSurface, fitted;
  if (nurbs)
    if (const int32_t st = toNurbs(network, fitted, nurbsSurface); st != 0) return st;
  Block& surface = nurbs ? nurbsSurface : network;
  if (trimmed != nullptr) {
    const int32_t* fresh = surface.as();
    // Twice the size of the new parent, as 8 bytes for each of its words, plus 800000 bytes on
    // top.
    Block rebuilt(8 * int64_t{fresh[1]} + 800000);
    if (!rebuilt) return kRefitNoMemory;
    int32_t* fit = nurbs ? fitted.as() : surface.as();
    inner = SurfaceRefitTrim(trimmed, fit, fresh, tol, AreaOf(input), rebuilt.as());
    // Running out of memory keeps its own status; other failures of the trim step become 10, with
    // the detail left in inner.
    if (inner != 0) return inner == kRefitNoMemory ? kRefitNoMemory : 10;
    surface.release();
    stamp(rebuilt.as());
    return Hold(rebuilt.keep(), result);
  }
  stamp(surface.as());
  return Hold(surface.keep(), result);
}

} // namespace

SurfaceRefitSettings& SurfaceRefitSettingsRef() { return state.settings; }

void SurfaceRefitStateReset() {
  ReleaseOwned();
  state.settings = SurfaceRefitSettings();
}

int32_t SurfaceRefitHolding() { return state.holding ? 1 : 0; }

// Mode 1 only releases the held result; any other mode refits. Each call releases the former
// result before it does anything with blob, so a result of this function must be copied before it
// can serve as input to the next call. On failure nothing is held.
extern "C" int32_t SurfaceRefit(int32_t mode, const int32_t* blob, int32_t surfaceId, int32_t nurbs,
                                double tolerance, int32_t** result) {
  // Zero and negative tolerances end up at this floor as well.
  if (tolerance < 1e-5) tolerance = 1e-5;
  // The held block is released by the module's own pointer, so that a caller
  // that kept another blob in *result never has it freed.
  if (state.holding && result != nullptr && *result == state.owned) *result = nullptr;
  ReleaseOwned();
  if (mode == 1) return 0;
  // The arguments are tested after the release, so mode 1 needs neither a blob nor a result
  // pointer.
  if (blob == nullptr || result == nullptr || !IsSurfaceType(blob)) return 1;
  Refit r(mode, blob, surfaceId, nurbs != 0, tolerance);
  const int32_t status = r.run(result);
  if ((mode == 0 || mode == 2) && (r.debug.word("Success") || r.debug.word("Green"))) {
    const char* option = r.nurbs ? "NURBS" : "CUBIC";
    if (status != 0) {
      std::printf("SurfaceRefit Option=%s  Error1=%d  Error2=%d\n", option, status, r.inner);
    } else {
      if (r.solution != nullptr) std::printf("COS Solution=%s  ", r.solution);
      // The counts are of patches, one fewer than the iso-parameters in each direction: a grid of
      // 5 by 4 samples is reported as 4, 3 and 12.
      std::printf("SurfaceRefit Option=%s Successful -- NumU=%-2d  NumV=%-2d  NPatch=%d\n", option, r.nu - 1,
                  r.nv - 1, (r.nu - 1) * (r.nv - 1));
    }
    std::fflush(stdout);
  }
  return status;
}

extern "C" int32_t SgmSurfaceRefitCopy(const int32_t* blob, int32_t surfaceId, int32_t nurbs, float tolerance,
                                       int32_t* buffer, int32_t capacity) {
  int32_t* result = nullptr;
  int32_t status = SurfaceRefit(2, blob, surfaceId, nurbs, tolerance, &result);
  if (status == 0) {
    // capacity counts words, like word 1 of the blob.
    if (result[1] > capacity)
      status = kRefitCopyTooSmall;
    else
      std::memcpy(buffer, result, 4 * static_cast<size_t>(result[1]));
  }
  // The release runs on failure too, and must come after the copy because result points into the
  // held block.
  SurfaceRefit(1, blob, surfaceId, nurbs, tolerance, &result);
  return status;
}

extern "C" int32_t SgmBuildBiCubicFromGrid(int32_t useDerivatives, int32_t companyCode, int32_t nu, int32_t nv,
                                           const double* points, int32_t* network, const double* derivatives,
                                           int16_t* flags) {
  // Two points each way are the least that bound a patch. The limit counts patches here, not
  // points as in sample: 5001 by 2 points make 5000 patches and pass.
  if (nu < 2 || nu > 5001 || nv < 2 || nv > 5001 || int64_t{nu - 1} * (nv - 1) > kMostGridPoints) return 1;
  const int64_t count = int64_t{nu} * nv;
  std::vector<GridDirectionRecord> records(2 * count, GridDirectionRecord{});
  std::vector<int16_t> work(2 * count, 0);
  if (useDerivatives != 0)
    for (int64_t p = 0; p < count; ++p)
      for (int32_t d = 0; d < 2; ++d) {
        // The flags and derivatives go by point and direction, so point 3, direction 1 has its
        // flag at 7 and its vector at 21.
        const int16_t f = flags[2 * p + d];
        if (f != kGridDirectionGiven && f != kGridNormalGiven) continue;
        const double* v = derivatives + 6 * p + 3 * d;
        // A given normal concerns both directions, so its vector and flag are stored for d and for
        // the other one; a given derivative is stored for d alone.
        const int32_t both = f == kGridNormalGiven ? 2 : 1;
        for (int32_t e = 0; e < both; ++e) {
          const int32_t at = (d + e) % 2;
          work[2 * p + at] = f;
          for (int k = 0; k < 3; ++k) records[2 * p + at].vector[k] = static_cast<float>(v[k]);
        }
        // Clearing the other direction's flag keeps the pass for d = 1 from overwriting a normal
        // just stored under d = 0. The caller's flags are therefore changed by this call.
        if (f == kGridNormalGiven) flags[2 * p + (d + 1) % 2] = 0;
      }
  // The builder takes its input through this shared state instead of arguments. The pointers are
  // cleared afterwards because records and work end with this call.
  BiCubicGridState& g = BiCubicGridStateRef();
  g.points = points;
  g.blob = network;
  g.records = records.data();
  g.flags = work.data();
  g.w = nu;
  g.h = nv;
  g.company = companyCode;
  BiCubicSfMn();
  g.points = nullptr;
  g.blob = nullptr;
  g.records = nullptr;
  g.flags = nullptr;
  return 0;
}

// No capacity is passed, so buffer must have room for the whole block; toNurbs sizes it from the
// two counts of the network.
extern "C" int32_t SurfaceRefitToNurbs(int32_t companyCode, const int32_t* network, int32_t* buffer) {
  int32_t status = 0;
  if (network == nullptr || network[0] != kBicubicNetwork) {
    status = 2;
  } else if (TypeData(network)[0] != 5) {
    status = 1;
  } else {
    int32_t* block = nullptr;
    // The converter keeps the block it makes, so the block is copied out here and released by the
    // closing call with 1.
    if (SgmBiCubicToNurbSurface(0, companyCode, network, &block) != 0 || block == nullptr)
      status = 3;
    else
      std::memcpy(buffer, block, 4 * static_cast<size_t>(block[1]));
  }
  // This runs on every path, also when the network was refused, and has to follow the copy.
  SgmBiCubicToNurbSurface(1, companyCode, network, nullptr);
  return status;
}

namespace {

bool IsCurveType(int32_t type) { return type >= 101 && type <= 121; }

} // namespace

// Refits the curves of each loop, packs them into one store, builds their parameter-space loops on
// fitSurface and then the trimmed surface over newSurface. The two surfaces must describe the same
// shape, since limits found on one are applied to the other; for a cubic result they are the same
// blob.
extern "C" int32_t SurfaceRefitTrim(const int32_t* trimmed, int32_t* fitSurface, const int32_t* newSurface,
                                    double tolerance, double area, int32_t* out) {
  // The geometric tolerance is half the refit's while the loops are fitted.
  SgmGeoToleranceSetting preference;
  preference.set(static_cast<float>(tolerance / 2));
  if (trimmed == nullptr || trimmed[0] != kTrimmedSurface) return 1;
  const int32_t* t = TypeData(trimmed);
  const int32_t e = t[0];
  if (e < 1) return 2;
  const int32_t* parent = TrimParent(trimmed);
  const int32_t* edges = parent + parent[1];
  // The loop table follows the parent: for each loop a count and then that many words. g becomes
  // the largest of those words, h the longest loop and l the sum of the counts. Loops of 7, 2, 9
  // and of 12 give g = 12, h = 3 and l = 4, from which the work areas are sized.
  int64_t g = 0, h = 0, l = 0;
  for (int32_t j = 0; j < e; ++j) {
    const int32_t n = *edges++;
    h = std::max<int64_t>(h, n);
    l += n;
    for (int32_t k = 0; k < n; ++k) g = std::max<int64_t>(g, *edges++);
  }
  const int64_t f = parent[1] + 48 * g;
  Block curve(4 * (g + h * (f + 201) + e) + 20000);
  // The capacity of the store in words, shared by all loops together.
  const int64_t F = e * (g + l + 1) + l * (f + 200) + 5000;
  Block store(4 * F);
  std::vector<int32_t> starts(static_cast<size_t>(e));
  if (!curve || !store) return kRefitNoMemory;
  // The curves are held to a tenth of the tolerance: 0.001 gives 0.0001. The floor takes over for
  // tolerances below 1e-5.
  const double trimTol = std::max(tolerance / 10, 1e-6);
  int64_t used = 0;
  for (int32_t j = 1; j <= e; ++j) {
    int32_t* c = curve.as();
    // With the type word cleared, a call that makes nothing fails the type test below instead of
    // passing with the previous loop's curve.
    c[0] = 0;
    SgmRefitTrimCurves(0, trimTol, trimmed, j, c);
    if (!IsCurveType(c[0])) return 3;
    // A curve too long for what is left of the store is made once more with 1 as the first
    // argument. If it still does not fit, the whole trim ends with 5.
    if (used + c[1] > F) {
      c[0] = 0;
      SgmRefitTrimCurves(1, trimTol, trimmed, j, c);
      if (!IsCurveType(c[0])) return 4;
      if (used + c[1] > F) return 5;
    }
    std::memcpy(store.as() + used, c, 4 * static_cast<size_t>(c[1]));
    // Starts are one-based word positions: the first loop starts at 1, and after a curve of 250
    // words the next starts at 251.
    starts[j - 1] = static_cast<int32_t>(used + 1);
    used += c[1];
  }
  Block pieces(8 * int64_t{e}), perPiece(5200 * int64_t{e}), segments(4 * (2 * F + 20000)), boxes(16 * int64_t{e});
  if (!pieces || !perPiece || !segments || !boxes) return kRefitNoMemory;

  // The closure words are written into fitSurface itself, which is why that argument is not const.
  SRF_CHECK_CLOSED(fitSurface, &fitSurface[22], &fitSurface[23]);
  int64_t grid = 0;
  int32_t st = 1;
  SRF_PARAM_GRID(fitSurface, &grid, &st);
  if (st != 0 || grid == 0) {
    // A grid left behind by a failing call is freed as well.
    if (grid != 0) MEM_FREE_WORDS(&grid);
    return 6;
  }
  int32_t loops = e, total = 0;
  const int32_t square = 0, capacity = static_cast<int32_t>(F), segmentCapacity = static_cast<int32_t>(2 * F + 20000);
  float box[4] = {};
  FACE_UV_LOOPS_BUILD(&loops, starts.data(), &capacity, store.as(), fitSurface, &grid, &square, &segmentCapacity,
                      segments.as(), &total, box, pieces.as(), perPiece.as(), &st);
  // The grid serves the loop build alone and is freed before the status is tested, so the failure
  // path does not leak it.
  MEM_FREE_WORDS(&grid);
  if (st != 0) return 6;
  // The box holds the u limits before the v limits, and the surface builder takes them as doubles.
  const double uLo = box[0], uHi = box[1], vLo = box[2], vHi = box[3];
  const int32_t company = kOwnCompany, xform = 0;
  std::vector<int32_t> flags(static_cast<size_t>(loops), 0);
  GEO_BUILD_TRIMMED_SURFACE_B(newSurface, &loops, starts.data(), pieces.as(), perPiece.as(),
                              reinterpret_cast<float*>(store.as()), &uLo, &uHi, &vLo, &vHi, &company, &xform,
                              kIdentity, &area, flags.data(), out);
  return 0;
}

extern "C" int32_t SgmBlobGetParamRange(const int32_t* blob, float* uRange, float* vRange) {
  // Words 18 to 21 hold low u, high u, low v and high v as floats. A null blob or a type outside
  // 1001 to 1050 gives 1 and leaves the ranges untouched.
  if (!IsSurfaceType(blob)) return 1;
  uRange[0] = BlobReal(blob, 18);
  uRange[1] = BlobReal(blob, 19);
  vRange[0] = BlobReal(blob, 20);
  vRange[1] = BlobReal(blob, 21);
  return 0;
}

extern "C" int32_t SgmBlobGetClosureFlags(const int32_t* blob, int32_t* uClosed, int32_t* vClosed) {
  // The flags are handed out as stored; nothing is measured here.
  if (!IsSurfaceType(blob)) return 1;
  *uClosed = blob[22];
  *vClosed = blob[23];
  return 0;
}

extern "C" int32_t SgmBlobGetAreaChecked(const int32_t* blob, float* area) {
  // The type test comes first, so a null blob gives 1 without reaching the measure.
  if (!IsSurfaceType(blob)) return 1;
  return SgmBlobGetSurfaceArea(blob, area);
}
