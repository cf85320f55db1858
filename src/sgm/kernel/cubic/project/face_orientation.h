#pragma once
// The eight orientation codes of a face (header word 4): the map from the
// face's (u, v) to its parent's parameters and back. Other codes act as 0.
#include <cstdint>

// Parent parameters of the face point (u, v), formed in double precision.
inline void FaceToParent(int32_t code, double u, double v, double* pu, double* pv) {
  switch (code) {
  case 1: *pu = v; *pv = u; break;
  case 2: *pu = u; *pv = 1 - v; break;
  case 3: *pu = v; *pv = 1 - u; break;
  case 4: *pu = 1 - u; *pv = 1 - v; break;
  case 5: *pu = 1 - v; *pv = 1 - u; break;
  case 6: *pu = 1 - v; *pv = u; break;
  case 7: *pu = 1 - u; *pv = v; break;
  default: *pu = u; *pv = v; break;
  }
}

// Face parameters of the parent point (pu, pv): the inverse of FaceToParent.
inline void ParentToFace(int32_t code, double pu, double pv, double* u, double* v) {
  switch (code) {
  case 1: *u = pv; *v = pu; break;
  case 2: *u = pu; *v = 1 - pv; break;
  case 3: *u = 1 - pv; *v = pu; break;
  case 4: *u = 1 - pu; *v = 1 - pv; break;
  case 5: *u = 1 - pv; *v = 1 - pu; break;
  case 6: *u = pv; *v = 1 - pu; break;
  case 7: *u = 1 - pu; *v = pv; break;
  default: *u = pu; *v = pv; break;
  }
}
