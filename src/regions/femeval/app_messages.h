#pragma once
// Messages of the region and Load/BC code: a message number with up to 20
// text, integer and real parameters each, posted through the message
// display, and the three warnings the region evaluators post directly.
#include <cstdint>
#include <string>

class RegnAppRegion;

inline constexpr int32_t kAppMessageParams = 20;  // parameters of each kind
inline constexpr int32_t kAppMessageNothingShown = 4;

class AppMessage {
 public:
  explicit AppMessage(int32_t code);
  virtual ~AppMessage() = default;

  // A parameter beyond the 20th of its kind is dropped.
  virtual void addString(const std::string& text);
  virtual void addReal(float value);
  virtual void addInt(int32_t value);
  virtual int32_t code() const { return code_; }
  // Code 0 shows nothing and gives 4; otherwise the display's status.
  virtual int32_t post(int32_t type, int32_t applicationBase);
  // Lines of 80 characters onto the text channel; 4 for code 0, else 0.
  virtual int32_t toText(int32_t type, int32_t applicationBase, int32_t channel) const;
  // The formatted message's first line (at most 257 characters); empty for code 0.
  virtual std::string toString(int32_t type, int32_t applicationBase) const;

  int32_t stringCount() const { return stringCount_; }
  int32_t intCount() const { return intCount_; }
  int32_t realCount() const { return realCount_; }
  const std::string& stringAt(int32_t i) const { return strings_[i]; }
  int32_t intAt(int32_t i) const { return ints_[i]; }
  float realAt(int32_t i) const { return reals_[i]; }

 private:
  int32_t code_;
  std::string strings_[kAppMessageParams];
  int32_t stringCount_ = 0;
  int32_t ints_[kAppMessageParams] = {};
  int32_t intCount_ = 0;
  float reals_[kAppMessageParams] = {};
  int32_t realCount_ = 0;
};

// The parameter messages of region and of Load/BC exceptions.
class RegnMessage : public AppMessage {
 public:
  explicit RegnMessage(int32_t code) : AppMessage(code) {}
};

class LbcMessage : public AppMessage {
 public:
  explicit LbcMessage(int32_t code) : AppMessage(code) {}
};

// Adds "Load/BC" and the Load/BC's name ("******" when unreadable), or
// "Region" and the region's name.
void RegnAddRegionIdentity(AppMessage& message, const RegnAppRegion& region);

// Geometry of two kinds that do not fit: region identity, the two kind
// words, three integers and a real. Type 0 posts as 3 the first time on a
// database, 2 after that.
class RegnIncongruentGeoMsg : public RegnMessage {
 public:
  RegnIncongruentGeoMsg(const RegnAppRegion& region, const std::string& firstKind, const std::string& secondKind,
                        int32_t i1, int32_t i2, int32_t i3, float r, int32_t code);
  int32_t post(int32_t type, int32_t applicationBase) override;
};

class RegnIncongSurfCurveMsg : public RegnIncongruentGeoMsg {
 public:
  RegnIncongSurfCurveMsg(const RegnAppRegion& region, int32_t i1, int32_t i2, int32_t i3, float r, int32_t code)
      : RegnIncongruentGeoMsg(region, "Surface", "Curve", i1, i2, i3, r, code) {}
};

class RegnIncongSolidSurfMsg : public RegnIncongruentGeoMsg {
 public:
  RegnIncongSolidSurfMsg(const RegnAppRegion& region, int32_t i1, int32_t i2, int32_t i3, float r, int32_t code)
      : RegnIncongruentGeoMsg(region, "Solid", "Surface", i1, i2, i3, r, code) {}
};

// Faces chosen by proximity: the proximity percent (preference 1107, 20
// unless within 0 to 100) and angle (1108, 30 unless within 0 to 90), the
// region identity and the count.
class RegnFaceByProximityMsg : public RegnMessage {
 public:
  RegnFaceByProximityMsg(const RegnAppRegion& region, int32_t count, int32_t code);
};

// Nodes found near geometry they are not associated with: region identity,
// the pick-list text of the geometry, the number found, the tolerance and
// the kind word. Type 0 posts as 3 the first time on a database, 1 after.
// found is a close-node search result (count, kind, geoId, tol).
class RegnUnassocNodesFndMsg : public RegnMessage {
 public:
  template <class CloseNodes>
  RegnUnassocNodesFndMsg(const RegnAppRegion& region, const CloseNodes& found, int32_t code) : RegnMessage(code) {
    fill(region, found.kind(), found.geoId(), found.count(), found.tol());
  }
  int32_t post(int32_t type, int32_t applicationBase) override;

 private:
  void fill(const RegnAppRegion& region, int32_t kind, int32_t geoId, int32_t count, float tol);
};

// Tests: both families forget the database they last posted on.
void RegnMessagesReset();
