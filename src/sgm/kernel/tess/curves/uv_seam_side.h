#pragma once
// Two consecutive (u, v) points on a surface closed in one coordinate that
// lie across its seam: one of them is put onto the other side of the seam.

// a and b: the closed coordinate of a point and of the point before it;
// wider: the step across the seam exceeds the step in the other coordinate,
// so a point already on the far seam line keeps its place.
inline void UvSeamSide(float& a, float& b, bool wider) {
  if (a <= 1e-4f && (!wider || b != 1)) a = 1;
  else if (a >= 0.9999f && (!wider || b != 0)) a = 0;
  else if (b <= 1e-4f) b = 1;
  else if (b >= 0.9999f) b = 0;
}
