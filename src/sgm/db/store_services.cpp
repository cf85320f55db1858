/*
 * Lets go of a transaction handle through its holder, reads the two closure words out of a surface
 * blob, and permutes a bicubic patch before testing whether opposite sides of it coincide. The
 * three services share no state. In the patch service the permutation runs first, so the closure
 * test sees the values in their new places.
 */
#include "sgm/db/store_services.h"

#include <bit>
#include <cstring>

#include "platform/kdb/database.h"
#include "sgm/utilities/matrix_compare.h"

namespace {

constexpr int32_t kPatchValues = 48;
constexpr float kClosureTolerance = 1e-6f;

// Where the value at row r, column c goes for a reorientation code.
int32_t destination(int32_t code, int32_t r, int32_t c)
{
    // The caller admits codes 1 to 7 only, so default stands for code 7, which mirrors the
    // columns. The value at row 0, column 1 goes to place 4 under code 1, a transpose, and to
    // place 14 under code 5, a half turn.
    switch (code) {
    case 1: return 4 * c + r;
    case 2: return 4 * (3 - r) + c;
    case 3: return 4 * (3 - c) + r;
    case 4: return 4 * (3 - c) + (3 - r);
    case 5: return 4 * (3 - r) + (3 - c);
    case 6: return 4 * c + (3 - r);
    default: return 4 * r + (3 - c);
    }
}

// The four points at the given values of a block, as x, x, x, x, y, ..., z.
void gather(const float* patch, const int32_t (&at)[4], float (&out)[12])
{
    for (int32_t block = 0; block < 3; ++block) {
        for (int32_t i = 0; i < 4; ++i) {
            out[4 * block + i] = patch[16 * block + at[i]];
        }
    }
}

bool same(const float* patch, const int32_t (&a)[4], const int32_t (&b)[4])
{
    float x[12];
    float y[12];
    gather(patch, a, x);
    gather(patch, b, y);
    // The tolerance travels as the bit pattern of the float in an integer argument, not as a
    // converted number.
    return MathMatEqual(x, y, 12, 1, std::bit_cast<int32_t>(kClosureTolerance)) == 1;
}

} // namespace

void DbTransactionReleaseHandle(DbTransactionHandleHolder* holder)
{
    if (holder->handle != 0 && holder->transaction != nullptr) {
        holder->transaction->removeHandle(holder->handle);
    }
}

int32_t SgmSurfaceGetClosure(const int32_t* blob, int32_t* closedU, int32_t* closedV)
{
    *closedU = blob[22];
    *closedV = blob[23];
    return 0;
}

int32_t AsmUPatchGraphicsReorient(float* patch, int32_t reorient, int32_t code, int32_t testClosure,
                                  int32_t* closed)
{
    *closed = 0;
    if (reorient != 0 && code >= 1 && code <= 7) {
        float source[kPatchValues];
        // The permutation reads from a copy, since writing in place would overwrite values still
        // to be moved.
        std::memcpy(source, patch, sizeof source);
        for (int32_t block = 0; block < 3; ++block) {
            for (int32_t r = 0; r < 4; ++r) {
                for (int32_t c = 0; c < 4; ++c) {
                    patch[16 * block + destination(code, r, c)] = source[16 * block + 4 * r + c];
                }
            }
        }
    }
    // One coinciding pair of sides is enough for 1; the result does not tell which pair it was.
    if (testClosure != 0) {
        constexpr int32_t kColumn0[4] = {0, 4, 8, 12};
        constexpr int32_t kColumn3[4] = {3, 7, 11, 15};
        constexpr int32_t kRow3[4] = {12, 13, 14, 15};
        constexpr int32_t kRow0[4] = {0, 1, 2, 3};
        *closed = same(patch, kColumn0, kColumn3) || same(patch, kRow3, kRow0) ? 1 : 0;
    }
    return 0;
}
