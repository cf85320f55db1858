#pragma once
// Layout of the double-precision NurbSurface record: tail words 1 to 11, and
// the 8-byte data from tail word 14 + pad (distinct u, distinct v, u knots, v
// knots, weights when rational, points with u running fastest).
#include <cstdint>

struct DblNurbLayout {
  int32_t nu = 0, nv = 0, ku = 0, kv = 0, rational = 0, du = 0, dv = 0, pad = 0;
  int32_t data = 0; // 0-based blob word of the first 8-byte value

  // Offsets in 8-byte values from the first one.
  int64_t uknots() const { return int64_t{du} + dv; }
  int64_t vknots() const { return uknots() + nu + ku; }
  int64_t weights() const { return vknots() + nv + kv; }
  int64_t points() const { return weights() + (rational ? int64_t{nu} * nv : 0); }
  int64_t values() const { return points() + 3 * int64_t{nu} * nv; }
  int64_t length() const { return int64_t{data} + 2 * values(); }

  static DblNurbLayout Read(const int32_t* blob)
  {
    DblNurbLayout r;
    const int32_t* t = blob + blob[5] - 1;
    r.nu = t[1];
    r.nv = t[2];
    r.ku = t[3];
    r.kv = t[4];
    r.rational = t[5] == 1 ? 1 : 0;
    r.du = t[6];
    r.dv = t[7];
    r.pad = t[11] == 1 ? 1 : 0;
    r.data = blob[5] - 1 + 14 + r.pad;
    return r;
  }
};
