/*
 * Builds geometry blobs as vectors of 32-bit words. A header with identity placement comes first,
 * then the curve, surface or solid builder sets its unit ranges and a last header word of -1, and
 * the type data is appended with the total length recorded. Floats travel as bit patterns in
 * integer words. The set functions patch a finished blob in place, so they must stay within the
 * words it already has.
 */
#include "eval_blobs.h"

#include <bit>
#include <cmath>

namespace {

Words header(int32_t type, int32_t words, int32_t tailIndex)
{
    Words b(static_cast<size_t>(words), 0);
    b[0] = type;
    b[2] = 52054;
    b[5] = tailIndex;
    for (int32_t r = 0; r < 3; ++r) {
        // Placement is three rows of four words from word 6, so a step of five walks the diagonal
        // and leaves translation zero.
        SetBlobReal(b.data(), 6 + 5 * r, 1.0f); // words 6, 11, 16
    }
    return b;
}

Words withData(Words b, const Words& data)
{
    b.insert(b.end(), data.begin(), data.end());
    // The length counts header and data together, so it is taken after the insert: a surface
    // without data records 27.
    b[1] = static_cast<int32_t>(b.size());
    return b;
}

} // namespace

Words floats(std::initializer_list<float> values)
{
    Words w;
    for (const float f : values) {
        w.push_back(std::bit_cast<int32_t>(f));
    }
    return w;
}

Words cat(std::initializer_list<Words> parts)
{
    Words w;
    for (const Words& p : parts) {
        w.insert(w.end(), p.begin(), p.end());
    }
    return w;
}

Words curveBlob(int32_t type, const Words& data)
{
    Words b = header(type, 21, 22);
    setRange(b, 18, 0, 1);
    setFloat(b, 20, -1);
    return withData(b, data);
}

Words surfaceBlob(int32_t type, const Words& data)
{
    Words b = header(type, 27, 28);
    setRange(b, 18, 0, 1);
    setRange(b, 20, 0, 1);
    setFloat(b, 26, -1);
    return withData(b, data);
}

Words solidBlob(int32_t type, const Words& data)
{
    Words b = header(type, 28, 29);
    setRange(b, 18, 0, 1);
    setRange(b, 20, 0, 1);
    setRange(b, 22, 0, 1);
    setFloat(b, 27, -1);
    return withData(b, data);
}

void setRange(Words& blob, int32_t word, float start, float end)
{
    setFloat(blob, word, start);
    setFloat(blob, word + 1, end);
}

void setPlacement(Words& blob, const std::array<float, 12>& rows, int32_t flag)
{
    for (int32_t i = 0; i < 12; ++i) {
        setFloat(blob, 6 + i, rows[static_cast<size_t>(i)]);
    }
    blob[3] = flag;
}

void setFloat(Words& blob, int32_t word, float value)
{
    SetBlobReal(blob.data(), word, value);
}

V3 at(const double* result, int32_t offset)
{
    return {result[offset], result[offset + 1], result[offset + 2]};
}

testing::AssertionResult v3Near(const char* actualText, const char* expectedText, const char*, const V3& actual,
                                const V3& expected, double tol)
{
    for (int i = 0; i < 3; ++i) {
        // The negated comparison makes a NaN coordinate fail, where a plain greater-than test
        // would let it pass.
        if (!(std::abs(actual[i] - expected[i]) <= tol)) {
            return testing::AssertionFailure() << actualText << " = (" << actual[0] << ", " << actual[1] << ", "
                                               << actual[2] << "), expected " << expectedText << " = ("
                                               << expected[0] << ", " << expected[1] << ", " << expected[2]
                                               << ") within " << tol;
        }
    }
    return testing::AssertionSuccess();
}
