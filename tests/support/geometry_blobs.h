#pragma once
// Geometry blobs built word by word for tests: a curve (21-word header), a
// surface (27) or a solid (28) header, identity placement, unit ranges, and
// the tail's floats (or words) after it.
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace f7test {

struct GeometryBlob {
  std::vector<int32_t> words;

  static GeometryBlob Make(int32_t type, int32_t headerWords, const std::vector<float>& tail) {
    GeometryBlob b;
    b.words.assign(headerWords, 0);
    b.words[0] = type;
    b.words[5] = headerWords + 1;
    for (int i = 0; i < 3; ++i) b.SetFloat(6 + 5 * i, 1.0f);
    const int ranges = headerWords == 21 ? 1 : headerWords == 27 ? 2 : 3;
    for (int k = 0; k < ranges; ++k) b.SetFloat(19 + 2 * k, 1.0f);
    if (headerWords == 27) b.SetFloat(26, -1.0f);
    if (headerWords == 28) b.SetFloat(27, -1.0f);
    for (float f : tail) b.words.push_back(std::bit_cast<int32_t>(f));
    b.words[1] = static_cast<int32_t>(b.words.size());
    return b;
  }
  // The header, then the integer tail words, then the floats.
  static GeometryBlob Make(int32_t type, int32_t headerWords, const std::vector<int32_t>& ints,
                           const std::vector<float>& floats) {
    GeometryBlob b = Make(type, headerWords, {});
    b.words.insert(b.words.end(), ints.begin(), ints.end());
    for (float f : floats) b.words.push_back(std::bit_cast<int32_t>(f));
    b.words[1] = static_cast<int32_t>(b.words.size());
    return b;
  }
  static GeometryBlob Curve(int32_t type, const std::vector<float>& tail) { return Make(type, 21, tail); }
  static GeometryBlob Surface(int32_t type, const std::vector<float>& tail) { return Make(type, 27, tail); }
  static GeometryBlob Solid(int32_t type, const std::vector<float>& tail) { return Make(type, 28, tail); }

  void SetFloat(int word, float f) { words[word] = std::bit_cast<int32_t>(f); }
  // Range of parameter k (0 u or t, 1 v, 2 w).
  GeometryBlob& Range(int k, float start, float end) {
    SetFloat(18 + 2 * k, start);
    SetFloat(19 + 2 * k, end);
    return *this;
  }
  GeometryBlob& Orientation(int32_t code) {
    words[4] = code;
    return *this;
  }
  // Rows of 4: the 3 x 3 part and the translation.
  GeometryBlob& Placement(std::initializer_list<float> m) {
    int k = 6;
    for (float f : m) SetFloat(k++, f);
    words[3] = 1;
    return *this;
  }
  const int32_t* data() const { return words.data(); }
};

// A TrimmedSurface over parent with the parent ranges (us, ue) x (vs, ve)
// and no loops.
inline GeometryBlob TrimmedOver(const GeometryBlob& parent, float us, float ue, float vs, float ve) {
  GeometryBlob b = GeometryBlob::Surface(1002, {0, 0, us, ue, vs, ve, 0, 0});
  const int32_t tail = b.words[5] - 1;
  b.words[tail + 0] = 0; // loops
  b.words[tail + 1] = 9; // parent at tail word 9
  b.words.insert(b.words.end(), parent.words.begin(), parent.words.end());
  b.words.push_back(0); // edge table: no loops
  b.words[1] = static_cast<int32_t>(b.words.size());
  return b;
}

} // namespace f7test
