// Six-face solids (type 2006): six surfaces whose corner table makes a
// hexahedron, a wedge or a pyramid, each turned so that its parameters run
// the way of the solid's, and the corner points behind them; the _X entry
// also over-parametrises the faces and tries the store's TricubicNet refit.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/builders/corner_matchings.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/six_face_refit.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

// Assembles a solid from six surfaces and a table of four corner numbers per face. Build
// classifies the shape by how many distinct corners each face has, picks a base, matches the other
// faces to it and keeps turned copies in work chunks: base in 0, opposite in 1, sides in 2 to 5.
// The opposite face waits in chunk 6 until a side has shown how it must turn. The chunks are then
// packed into the blob and eight corner points are evaluated from the base and opposite faces. A
// separate routine derives the sixth table row when only five faces are known.
constexpr int32_t kSixFace = 2006, kHostCompany = 52054;
constexpr int32_t kNotASolid = 38000406;
// Room an over-parametrised face may take beyond the longest face.
constexpr int32_t kRefExtra = 43322;
// Header and corner points.
constexpr int32_t kFixedWords = 52, kHeaderWords = 28, kCornerWords = 24;

// The orientation code of the turn that makes corner a corner 1 and b
// corner 4; -1 when no symmetry of the square does.
int32_t TurnCode(int32_t a, int32_t b) {
  for (int32_t h = 0; h < 8; ++h)
    if (kCornerMatch[h][0] == a && kCornerMatch[h][3] == b) return h;
  return -1;
}

// Corners are numbered 1 to 4 round the square, so neighbours have an odd sum (1 + 4, 2 + 3) and
// diagonal pairs an even one (1 + 3).
bool Adjacent(int32_t x, int32_t y) { return x != y && (x + y) % 2 == 1; }

int32_t Opposite(int32_t k) { return TRIM_SIDE_OPPOSITE(&k); }

// The pointers lead into the caller's array and own nothing; longest sets the size of the work
// chunks.
struct Faces {
  std::vector<int32_t*> blob;
  std::vector<int32_t> length;
  int32_t total = 0, longest = 0;
};

// The surfaces lie end to end, and word 1 of each gives the step to the next.
Faces Split(int32_t* surfaces) {
  Faces f;
  int32_t* s = surfaces;
  for (int i = 0; i < 6; ++i) {
    f.blob.push_back(s);
    f.length.push_back(s[1]);
    f.total += s[1];
    f.longest = std::max(f.longest, s[1]);
    // A negative length must not move the walk backwards; StoreFaces turns down lengths below 1.
    s += std::max(s[1], 0);
  }
  return f;
}

// Stores the six faces of the chunks from word 28 with their pad words;
// replacements where `refine` allows and they fit. The index after the last
// face; 0 with status set on failure; -1 when a replacement did not fit.
int32_t StoreFaces(int32_t* chunk0, int32_t m, bool refine, int32_t size, int32_t* blob, int32_t* status) {
  // The eighth chunk, behind the seven holding faces; when refining it has kRefExtra words beyond
  // m.
  int32_t* spare = chunk0 + 7 * static_cast<int64_t>(m);
  int32_t at = kHeaderWords, previous = -1;
  for (int32_t k = 0; k < 6; ++k) {
    int32_t* face = chunk0 + k * static_cast<int64_t>(m);
    const int32_t* stored = face;
    if (refine) {
      int32_t st = 0;
      GEO_BUILD_REF_SURFACE(face, spare, &st);
      // Any other status keeps the face as given, for instance when it is already
      // over-parametrised.
      if (st == 0) {
        const int32_t len = spare[1];
        if (len < 1 || len > kRefExtra + m) {
          *status = kNotASolid;
          return 0;
        }
        // Room for this face, one pad word each, the faces still to come as
        // they are, and the corner points.
        int64_t need = at + 1 + len + kCornerWords;
        // With at = 28, a replacement of 1000 words and five faces of 200 to come, need is 28 + 1
        // + 1000 + 24 + 5 * 201 = 2058.
        for (int32_t j = k + 1; j < 6; ++j) need += chunk0[j * static_cast<int64_t>(m) + 1] + 1;
        // Gives up on the whole pass rather than this face; Build then stores all six unrefined.
        if (need > size) return -1;
        stored = spare;
      }
    }
    const int32_t len = stored[1];
    // Only for a face as given, as a replacement's length has been checked against the larger
    // spare room above.
    if (stored == face && (len < 1 || len > m)) {
      *status = kNotASolid;
      return 0;
    }
    // A pad word moves the face to a double boundary. Before the first face it is recorded by
    // setting word 5 to 30, the one-based position of index 29; later it is added to the previous
    // face's length, so that walking by lengths still reaches the next face.
    if (GEO_KIND_IN_SET(stored) != 0 && MEM_IS_DOUBLE_ALIGNED(blob + at) == 0) {
      blob[at] = 0;
      if (previous < 0)
        blob[5] = 30;
      else
        ++blob[previous + 1];
      ++at;
    }
    utlcopywords(stored, blob + at, len);
    previous = at;
    at += len;
  }
  return at;
}

void Build(bool x, int32_t* surfaces, const int32_t* table, int32_t* blob, int32_t size, int32_t* status) {
  const Faces faces = Split(surfaces);
  const int32_t m = faces.longest;
  // Even the unrefined solid needs its faces plus 28 header and 24 corner words, so less room is
  // refused before any work.
  if (x && size < faces.total + kFixedWords) {
    *status = 1;
    return;
  }
  *status = 1;
  // Eight chunks of the longest face's length; the extra words widen the last one for
  // over-parametrised faces.
  const PoolWords work(8 * static_cast<int64_t>(m) + (x ? kRefExtra : 0));
  if (!work) return;
  *status = 0;
  int32_t* chunk0 = work.ints();
  auto chunk = [&](int32_t c) { return chunk0 + c * static_cast<int64_t>(m); };

  int32_t distinct[6], compact[24];
  const int32_t six = 6;
  SOL6_FACE_MAP(&six, table, distinct, compact);
  // A face with repeated corners counts as degenerate. A wedge has three: two triangles and one
  // face collapsed to an edge. A pyramid has five: four triangles and one face collapsed to a
  // point.
  int32_t degenerate = 0, collapsed = -1;
  for (int32_t f = 0; f < 6; ++f) {
    if (distinct[f] < 4) ++degenerate;
    if (distinct[f] <= 2) collapsed = f;
  }
  int32_t order[6] = {0, 1, 2, 3, 4, 5};
  const bool hexahedron = degenerate == 0;
  const bool wedge = degenerate == 3 && collapsed >= 0 && distinct[collapsed] == 2;
  const bool pyramid = degenerate == 5 && collapsed >= 0 && distinct[collapsed] == 1;
  if (!hexahedron && !wedge && !pyramid) {
    *status = kNotASolid;
    return;
  }
  if (!hexahedron) {
    // The base is the four-cornered face that shares no corner with the collapsed one, which makes
    // the collapsed face its opposite.
    int32_t base = -1;
    for (int32_t f = 0; f < 6 && base < 0; ++f) {
      if (distinct[f] != 4) continue;
      bool shares = false;
      for (int32_t c = 0; c < 4; ++c)
        for (int32_t e = 0; e < 4; ++e) shares = shares || table[4 * f + c] == table[4 * collapsed + e];
      if (!shares) base = f;
    }
    if (base < 0) {
      *status = kNotASolid;
      return;
    }
    // From here on order maps a slot to the caller's face; surfaces, corner rows and flags must
    // all be reached through it.
    std::swap(order[0], order[base]);
  }
  int32_t corners[6][4], flags[6];
  for (int32_t s = 0; s < 6; ++s) {
    // Copies, because turning a face also permutes its row while the caller's table stays const.
    std::copy(table + 4 * order[s], table + 4 * order[s] + 4, corners[s]);
    flags[s] = distinct[order[s]] < 4 ? 1 : 0;
  }
  // The base is kept as given; the other faces are turned to agree with it.
  utlcopywords(faces.blob[order[0]], chunk(0), faces.length[order[0]]);

  int32_t sides = 0, opposite[4] = {0, 0, 0, 0}, top[2] = {0, 0};
  for (int32_t slot = 2; slot <= 6; ++slot) {
    int32_t* face = corners[slot - 1];
    int32_t matches = 0, basePos[4], facePos[4], first = 0, later = 0;
    SOL6_FACE_ORIENT(&slot, corners[0], face, flags, &matches, basePos, facePos, &first, &later);
    // A face touching the base in a single corner fits none of the three shapes.
    if (matches == 1) {
      *status = kNotASolid;
      return;
    }
    // Two shared corners that are diagonal on the base do not form an edge, so this face counts as
    // the opposite one and not as a side.
    const bool diagonal = matches == 2 && std::abs(basePos[0] - basePos[1]) == 2;
    if (matches == 2 && !diagonal) ++sides;
    // Repeated corner numbers may have left two positions that are not neighbours; they are
    // repaired before the turn is looked up.
    if (first != 0 || later != 0) SOL6_EDGE_CODE(face, facePos);
    SOL6_FACE_DATA(&matches, faces.blob[order[slot - 1]], face, basePos, facePos, &first, &later, &m, opposite, top,
                   chunk(6), chunk0, status);
    if (*status != 0) return;
  }
  // With four of the five faces along base edges, one is left to be the opposite face.
  if (sides != 4) {
    *status = kNotASolid;
    return;
  }
  int32_t a = 0, b = 0;
  // The opposite face of a pyramid repeats one number in all four places, so a search could not
  // tell positions apart and a fixed pair is used.
  if (pyramid) {
    a = 1;
    b = 2;
  } else {
    // Runs downwards so that the lowest position wins when a number occurs twice.
    for (int32_t c = 4; c >= 1; --c)
      if (opposite[c - 1] == top[0]) a = c;
    if (wedge) {
      if (a == 0) {
        *status = kNotASolid;
        return;
      }
      // A wedge's opposite row holds two numbers twice, so top[1] is sought only beside a: for a =
      // 1 at 2 and 4, for a = 4 at 1 and 3. A plain search could pick the diagonal, which no turn
      // can produce.
      for (const int32_t c : {a % 4 + 1, (a + 2) % 4 + 1})
        if (b == 0 && opposite[c - 1] == top[1]) b = c;
      if (b == 0) {
        *status = kNotASolid;
        return;
      }
    } else {
      // A number that is not found leaves 0, for which TurnCode has no match, and the copy below
      // reports failure.
      for (int32_t c = 4; c >= 1; --c)
        if (opposite[c - 1] == top[1]) b = c;
    }
  }
  // A turn needs two different neighbouring corners: 1 and 3 are paired with 4, 2 and 4 with 3.
  if (a == b) b = a == 1 || a == 3 ? 4 : 3;
  // Possible only now, since top comes from the side stored in chunk 4, which may be met after the
  // opposite face.
  SOL6_FACE_COPY(chunk(6), &a, &b, chunk(1), opposite, status);
  if (*status != 0) return;

  const int32_t type = kSixFace, company = kHostCompany, none = 0;
  int32_t start = 0;
  // The first write to the blob; the rejections above leave it untouched.
  SOL_BLOCK_HEADER(&type, &company, &none, nullptr, &start, blob);
  // A replacement that does not fit starts the faces over, all as given.
  const int32_t room = x ? size : INT32_MAX;
  int32_t at = StoreFaces(chunk0, m, x, room, blob, status);
  if (at < 0) {
    // The abandoned pass may have set word 5 to 30 for a pad, so it goes back to 29, the one-based
    // position of index 28.
    blob[5] = 29;
    at = StoreFaces(chunk0, m, false, room, blob, status);
  }
  if (at == 0) return;
  if (x && at + kCornerWords > size) {
    *status = 1; // the pad words left no room for the corner points
    return;
  }

  // V0, V4, V5, V1 from the base face, V3, V7, V6, V2 from the opposite.
  const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  // Indexes of the solid's corners for the parameter corners in uv, first for the base, then for
  // the opposite face. Both faces are sampled in the same order, which works because they have
  // been turned alike.
  const int32_t slots[2][4] = {{0, 4, 5, 1}, {3, 7, 6, 2}};
  float* v = reinterpret_cast<float*>(blob + at);
  const int32_t level = 0;
  for (int32_t f = 0; f < 2; ++f)
    for (int32_t c = 0; c < 4; ++c) {
      float p[3] = {0, 0, 0};
      int32_t st = 0;
      SgmEvalSurfaceFloat(chunk(f), &uv[c][0], &uv[c][1], &level, p, &st);
      std::copy(p, p + 3, v + 3 * slots[f][c]);
      // The first failure stands: a later success must not hide it.
      if (*status == 0) *status = st;
    }
  blob[1] = at + kCornerWords;
  // The plain entry ends here, and a solid with a failed corner evaluation is not refitted.
  if (!x || *status != 0) return;

  const float tol = GeoToleranceOrDefault(1);
  float deviation = 0;
  // The refit is taken only when it succeeds, stays within tolerance and fits the caller's room.
  // Otherwise its storage is released and the solid already in the blob stands with status 0.
  if (SixFaceRefitEntry(blob, tol, &deviation, size) != 0 || deviation > tol || SixFaceRefitSize() > size) {
    SixFaceRefitFree();
    *status = 0;
    return;
  }
  *status = SixFaceRefitCopy(size, blob);
}

} // namespace

extern "C" {

void SOL6_FACE_MAP(const int32_t* count, const int32_t* table, int32_t* distinct, int32_t* compact) {
  for (int32_t f = 0; f < *count; ++f) {
    int32_t n = 0;
    for (int32_t c = 0; c < 4; ++c) {
      const int32_t v = table[4 * f + c];
      // The search covers only the entries kept so far. A row 7 7 3 5 gives the count 3 and 7 3 5,
      // and the fourth compact entry stays unwritten.
      if (std::find(compact + 4 * f, compact + 4 * f + n, v) == compact + 4 * f + n) compact[4 * f + n++] = v;
    }
    distinct[f] = n;
  }
}

void SOL6_FACE_ORIENT(const int32_t* slot, const int32_t* base, const int32_t* face, const int32_t* degenerate,
                      int32_t* matches, int32_t* basePos, int32_t* facePos, int32_t* repeatFirst,
                      int32_t* repeatLater) {
  *matches = 0;
  *repeatFirst = 0;
  *repeatLater = 0;
  // A degenerate face repeats a number, which would otherwise count one base corner twice.
  const bool once = degenerate[*slot - 1] != 0;
  // Base corners are taken in rising order, so basePos rises too; SOL6_FACE_DATA relies on this
  // when it compares pairs such as (1, 4).
  for (int32_t j = 1; j <= 4; ++j) {
    bool matched = false;
    for (int32_t l = 1; l <= 4; ++l) {
      if (base[j - 1] != face[l - 1]) continue;
      if (once && matched) {
        // A repeat of the first match moves facePos[0] to the later position; repeats of later
        // matches keep their first position and only raise the flag. With base 1 2 3 4 and face 1
        // 1 5 2 the positions become 2 and 4.
        if (*matches == 1) {
          facePos[0] = l;
          *repeatFirst = 1;
        } else {
          *repeatLater = 1;
        }
        continue;
      }
      matched = true;
      // The position arrays hold four entries, while the count may go on.
      if (*matches < 4) {
        basePos[*matches] = j;
        facePos[*matches] = l;
      }
      ++*matches;
    }
  }
}

void SOL6_EDGE_CODE(const int32_t* face, int32_t* facePos) {
  int32_t& x = facePos[0];
  int32_t& y = facePos[1];
  if (x == y) {
    y = x == 1 ? 4 : x == 2 ? 3 : x == 3 ? 4 : 1;
    return;
  }
  if (Adjacent(x, y)) return;
  // Swaps one position for the other corner with the same number. For face 1 1 5 2 and positions 2
  // and 4, x becomes 1, which is a neighbour of 4.
  for (int32_t c = 1; c <= 4; ++c)
    if (c != x && face[c - 1] == face[x - 1]) {
      x = c;
      return;
    }
  for (int32_t c = 1; c <= 4; ++c)
    if (c != y && face[c - 1] == face[y - 1]) {
      y = c;
      return;
    }
}

void SOL6_FACE_COPY(const int32_t* surface, const int32_t* a, const int32_t* b, int32_t* destination, int32_t* face,
                    int32_t* status) {
  *status = 0;
  utlcopywords(surface, destination, surface[1]);
  // The copy is already made when no turn fits, so on status 1 the destination holds the surface
  // unturned.
  const int32_t h = TurnCode(*a, *b);
  if (h < 0) {
    *status = 1;
    return;
  }
  if (h == 0) return;
  int32_t old[4];
  std::copy(face, face + 4, old);
  // The corner row is permuted with the same code as the surface, so the numbers keep describing
  // its corners; old is needed because the row is rewritten in place.
  for (int32_t c = 0; c < 4; ++c) face[c] = old[kCornerMatch[h][c] - 1];
  const int32_t one = 1, zero = 0;
  int32_t ignored = 0;
  *status = SGM_U_SURFACE_REORIENT(destination, &one, &h, &zero, &ignored);
}

void SOL6_FACE_DATA(const int32_t* matches, const int32_t* surface, int32_t* face, const int32_t* basePos,
                    const int32_t* facePos, const int32_t* repeatFirst, const int32_t* repeatLater,
                    const int32_t* m, int32_t* opposite, int32_t* top, int32_t* oppositeChunk, int32_t* chunk0,
                    int32_t* status) {
  *status = 0;
  const int32_t k = *matches;
  // No shared corner, or only a diagonal pair, marks the opposite face. It is parked unturned with
  // its corner row, since its turn is not known yet.
  if (k == 0 || (k == 2 && std::abs(basePos[0] - basePos[1]) == 2)) {
    utlcopywords(surface, oppositeChunk, surface[1]);
    std::copy(face, face + 4, opposite);
    return;
  }
  if (k < 2) return;
  const int32_t j1 = basePos[0], j2 = basePos[1], l1 = facePos[0], l2 = facePos[1];
  // a is the face corner that shall become corner 1, b the one that shall become corner 4, and c
  // the chunk, chosen by the base edge: 1-2 gives 2, 3-4 gives 3, 1-4 gives 4 and 2-3 gives 5.
  int32_t a = 0, b = 0, c = 0;
  if (j1 == 1 && j2 == 2) {
    a = l1, b = l2, c = 2;
  } else if (j1 == 3 && j2 == 4) {
    a = l2, b = l1, c = 3;
  } else if (j1 == 1 && j2 == 4) {
    a = l1, b = Opposite(l2), c = 4;
  } else if (j1 == 2 && j2 == 3) {
    a = l1, b = Opposite(l2), c = 5;
  } else {
    return;
  }
  SOL6_FACE_COPY(surface, &a, &b, chunk0 + c * static_cast<int64_t>(*m), face, status);
  // Only the side on base edge 1-4 supplies the two numbers that fix the turn of the opposite
  // face.
  if (c != 4) return;
  // If a base corner's number is repeated in this face, both entries take that one number;
  // otherwise they are the turned corners 4 and 3.
  if (*repeatFirst != 0) {
    top[0] = top[1] = face[0];
  } else if (*repeatLater != 0) {
    top[0] = top[1] = face[3];
  } else {
    top[0] = face[3];
    top[1] = face[2];
  }
}

void SOL_SIX_FACE_TOPOLOGY(int32_t* table, int32_t* face, int32_t* direction, float* value, int32_t* mode,
                           int32_t* status) {
  *status = 0;
  int32_t distinct[5], compact[20];
  const int32_t five = 5;
  SOL6_FACE_MAP(&five, table, distinct, compact);
  int32_t quads = 0, triangles = 0, repeated[5] = {};
  for (int32_t f = 0; f < 5; ++f) {
    if (distinct[f] == 4) ++quads;
    if (distinct[f] != 3) continue;
    // Keeps the number that occurs twice in a triangle, the corner where its fourth side has
    // collapsed.
    for (int32_t c = 0; c < 4; ++c)
      if (std::count(table + 4 * f, table + 4 * f + 4, table[4 * f + c]) > 1) repeated[triangles] = table[4 * f + c];
    ++triangles;
  }
  auto holds = [&](int32_t f, int32_t v) { return std::count(table + 4 * f, table + 4 * f + 4, v) > 0; };
  int32_t* row6 = table + 20;
  bool isWedge = false;
  if (quads == 3 && triangles == 2) {
    isWedge = true;
    *mode = 1;
    int32_t base = -1;
    // A wedge needs one quad clear of both collapsed corners; the search serves only as this
    // check.
    for (int32_t f = 0; f < 5; ++f)
      if (distinct[f] == 4 && !holds(f, repeated[0]) && !holds(f, repeated[1])) base = f;
    if (base < 0) {
      *status = 1;
      return;
    }
  } else if (quads == 1 && triangles == 4) {
    *mode = 0;
    // The four triangles of a pyramid must all collapse at the same apex, which then fills the
    // sixth row.
    if (std::count(repeated, repeated + 4, repeated[0]) != 4) {
      *status = 1;
      return;
    }
    std::fill(row6, row6 + 4, repeated[0]);
  } else {
    *status = 1;
    return;
  }
  for (int32_t f = 0; f < 5; ++f) {
    // Looks among the quads of a wedge or the triangles of a pyramid for a face having the
    // collapsed side as one of its own.
    if (isWedge == (distinct[f] == 3)) continue;
    int32_t at[4], n = 0;
    for (int32_t c = 1; c <= 4; ++c) {
      const int32_t v = table[4 * f + c - 1];
      const bool collapsedVertex = isWedge ? v == repeated[0] || v == repeated[1] : v == repeated[0];
      if (collapsedVertex) at[n++] = c;
    }
    if (n != 2) continue;
    const int32_t* F = table + 4 * f;
    const int32_t c1 = at[0], c2 = at[1];
    *face = f + 1;
    // c1 is below c2, so sums 3 and 7 mean sides 1-2 and 3-4. With corners 1 to 4 at (0,0), (0,1),
    // (1,1), (1,0), direction 1 holds u at value and direction 2 holds v. The sixth row names the
    // two ends of that side twice each; for a pyramid both are the apex.
    if (c1 + c2 == 3) {
      const int32_t r[4] = {F[0], F[0], F[1], F[1]};
      std::copy(r, r + 4, row6);
      *direction = 1;
      *value = 0.0f;
    } else if (c1 + c2 == 7) {
      const int32_t r[4] = {F[3], F[3], F[2], F[2]};
      std::copy(r, r + 4, row6);
      *direction = 1;
      *value = 1.0f;
    } else if (c1 == 1 || c1 == 4) {
      const int32_t r[4] = {F[0], F[0], F[3], F[3]};
      std::copy(r, r + 4, row6);
      *direction = 2;
      *value = 0.0f;
    } else {
      const int32_t r[4] = {F[1], F[1], F[2], F[2]};
      std::copy(r, r + 4, row6);
      *direction = 2;
      *value = 1.0f;
    }
    return;
  }
  *status = 1;
}

void GEO_BUILD_SIX_FACE_SOLID(int32_t* surfaces, const int32_t* table, int32_t* blob, int32_t* status) {
  // The size of 0 is never compared, as the room checks apply only to the other entry.
  Build(false, surfaces, table, blob, 0, status);
}

void GEO_BUILD_SIX_FACE_SOLID_X(int32_t* surfaces, const int32_t* table, int32_t* blob, const int32_t* size,
                                int32_t* status) {
  Build(true, surfaces, table, blob, *size, status);
}

} // extern "C"
