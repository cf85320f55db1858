// Parameter-plane data moved from a box (u_min, u_max, v_min, v_max) into the
// unit square. The box is trusted to have positive widths.
#include <initializer_list>

#include "sgm/builders/builders.h"

extern "C" {

void UV_PTS_TO_UNIT_BOX(const float* box, const int32_t* n, float* points, float* tangents) {
  const float du = box[1] - box[0], dv = box[3] - box[2];
  for (int32_t i = 0; i < *n; ++i) {
    float* p = points + 3 * i;
    float* t = tangents + 3 * i;
    p[0] = (p[0] - box[0]) / du;
    p[1] = (p[1] - box[2]) / dv;
    t[0] /= du;
    t[1] /= dv;
  }
}

void TRIM_SEGS_TO_UNIT_BOX(const int32_t* n, float* segments, const float* box) {
  const float du = box[1] - box[0], dv = box[3] - box[2];
  for (int32_t i = 0; i < *n; ++i) {
    float* s = segments + 12 * i;
    for (int w : {0, 1, 8, 9}) s[w] = (s[w] - box[0]) / du;
    for (int w : {4, 5, 10, 11}) s[w] = (s[w] - box[2]) / dv;
    s[2] /= du;
    s[3] /= du;
    s[6] /= dv;
    s[7] /= dv;
  }
}

void UV_BOX_SET_UNIT(const void*, float* box) {
  box[0] = 0;
  box[1] = 1;
  box[2] = 0;
  box[3] = 1;
}

} // extern "C"
