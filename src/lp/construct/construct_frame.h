#pragma once
// The frame every construction method shares: the argument count, the
// evaluation of nested operator lists, the kind checks, the attribute reads,
// the source ids and the result item, each failure with the method's own
// code from its table.
#include "feak7/picklist.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace lpconstruct {

// Column-3 kinds of the arguments and results; 0 marks a parameter argument
// (u x) or (v x), which is never evaluated.
constexpr int32_t kParameter = 0;
constexpr int32_t kPoint = 1;
constexpr int32_t kCurve = 3;
constexpr int32_t kSurface = 5;
constexpr int32_t kSolid = 7;
constexpr int32_t kVector = 12;
constexpr int32_t kAxis = 13;
constexpr int32_t kPlane = 16;

constexpr int32_t kMostArguments = 3;
// The company of origin of geometry the system makes itself.
constexpr int32_t kOwnCompany = 52054;

struct Method {
    int32_t arguments;
    int32_t kinds[kMostArguments];
    int32_t tooFew;
    int32_t tooMany;
    int32_t noItem[kMostArguments];
    int32_t wrongKind[kMostArguments];
    int32_t unreadable[kMostArguments];
};

// A blob value of the result item's text: (attribute data).
struct BlobValue {
    const char* attribute;
    const void* bytes;
    int32_t count;
};

// One call of a construction method. Blocks taken through the frame are
// given back when it ends, whatever the path.
class Frame {
public:
    Frame(LpContext* context, const Method& method) : context_(context), method_(method) {}
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Count, nested evaluations, then kind checks: 0 or the method's code.
    int32_t check(LpNode* arguments);
    // The argument as given (0-based), and the first item of an entity
    // argument's list once checked.
    LpNode* argument(int32_t i) const { return given_[i]; }
    LpNode* item(int32_t i) const { return items_[i]; }

    // A point's GeometryDefinition (12 bytes), a vector's or plane's (24).
    int32_t readPoint(int32_t i, float* xyz);
    // Points of count arguments from the first on, in order.
    int32_t readPoints(int32_t first, int32_t count, float (*xyz)[3]);
    int32_t readFrame(int32_t i, float* values);
    // The argument's native blob copied into a block of the frame; bytes
    // gets its byte count when asked for.
    int32_t readNative(int32_t i, int32_t** blob, int32_t* bytes = nullptr);
    // A point argument and a curve or surface argument, read in argument
    // order.
    int32_t readPointAndNative(int32_t point, int32_t native, float* xyz, int32_t** blob);
    // Two arguments' native blobs one after the other in one block of
    // first + second bytes; the first's failure is reported before the
    // second is looked at.
    int32_t readJoined(int32_t i, int32_t j, int32_t** joined, int32_t* first, int32_t* second);
    // The byte count and words of the native blob the argument carries.
    bool nativeInPlace(int32_t i, int32_t* bytes, const int32_t** blob) const;

    // The argument's id, when its kind's id evaluator can establish it.
    bool sourceId(int32_t i, int32_t* id);
    // The ids of the arguments that have one, in argument order.
    std::vector<int32_t> sourceIds(std::initializer_list<int32_t> arguments);

    // A block of memory application 11 that the frame gives back; null when
    // memory runs out.
    void* take(size_t bytes);
    void give(void* block);

    // Starts the result: ((kind (attribute data)...)) with the blobs in
    // place of data, or ((kind)) without any.
    int32_t start(LpNode** result, const char* kind, std::initializer_list<BlobValue> values);
    LpNode* built() const { return item_; }
    int32_t addKeyword(const char* attribute, const char* value);
    int32_t addText(const char* attribute, const char* text);
    int32_t addBlob(const char* attribute, const void* bytes, int32_t count);
    int32_t addVector(const char* attribute, const float* xyz);
    // (KindCount n) (KindList ids) when there are ids.
    int32_t addSources(const char* kind, const std::vector<int32_t>& ids);
    // (GeometryType ...) and (GeometryCompanyOfOrigin ...) of a blob's words
    // 0 and 2.
    int32_t addTypeAndCompany(const int32_t* blob);
    // The sublist of the argument's first item, appended as it is.
    int32_t addCopy(int32_t i, const char* attribute);

    LpContext* context() const { return context_; }

private:
    int32_t evaluate(int32_t i);
    int32_t attribute(int32_t i, int32_t id, int32_t wantType, int32_t size, void* destination, int32_t* length);

    LpContext* context_;
    const Method& method_;
    LpNode* given_[kMostArguments] = {};
    LpNode* lists_[kMostArguments] = {};
    LpNode* items_[kMostArguments] = {};
    LpNode* item_ = nullptr;
    std::vector<void*> blocks_;
};

} // namespace lpconstruct
