/*
 * Sorts a table of 4-byte words by one key column and keeps each row together. The table is
 * transposed into the caller's work area, so that every field becomes a contiguous column; an
 * index sort on a copy of the key column gives the new row order, each column is permuted by it,
 * and the result is transposed back. A descending order reverses the copied keys and still sorts
 * upwards. A table of one column skips all this and is sorted in place.
 */
#include "elements/missing/missing_nodes.h"

#include "utilities/util/array_sort.h"

#include <cstring>
#include <vector>

namespace {

// Rows of ncol words to columns of nrow words, or back; words are copied
// bit for bit so integer fields survive.
void transposeWords(const int32_t* from, int32_t* to, int32_t rows, int32_t cols)
{
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) to[c * rows + r] = from[r * cols + c];
}

// A descending order through an ascending sort: negated reals, and for
// integers the complement, which reverses the order without overflow.
void reverseKeys(int32_t* keys, int32_t n, bool real)
{
    for (int32_t i = 0; i < n; ++i) {
        if (real) {
            float f;
            std::memcpy(&f, &keys[i], sizeof f);
            f = -f;
            std::memcpy(&keys[i], &f, sizeof f);
        } else {
            // Keys 5 and 2 become -6 and -3, so 5 comes first. Both reversals undo themselves when
            // applied twice.
            keys[i] = ~keys[i];
        }
    }
}

void sortKeys(int32_t* keys, int32_t* index, int32_t n, bool real)
{
    if (real)
        MATH_SORT_REAL_FILL_INDEX(reinterpret_cast<float*>(keys), index, &n);
    else
        MATH_SORT_INT_INDEX(keys, index, &n);
}

// Columns of nrow words, sorted together on one of them.
void FEM_U_SORT_COLUMNS(int32_t* columns, int32_t ncol, int32_t nrow, int32_t key, bool real)
{
    constexpr int32_t kInline = 64;
    int32_t inlineArea[3 * kInline];
    std::vector<int32_t> heapArea;
    int32_t* area = inlineArea;
    // The area holds three runs of nrow words: keys, index and copy.
    if (nrow > kInline) {
        heapArea.resize(3 * static_cast<size_t>(nrow));
        area = heapArea.data();
    }
    int32_t* keys = area;
    int32_t* index = area + nrow;
    int32_t* copy = area + 2 * nrow;
    const int32_t k = key < 0 ? -key : key;
    // The sort works on a copy, so reversed keys never reach the table.
    std::memcpy(keys, columns + (k - 1) * nrow, sizeof(int32_t) * nrow);
    if (key < 0) reverseKeys(keys, nrow, real);
    sortKeys(keys, index, nrow, real);
    for (int32_t c = 0; c < ncol; ++c) {
        int32_t* col = columns + c * nrow;
        std::memcpy(copy, col, sizeof(int32_t) * nrow);
        // The index counts from 1. Keys 5, 2, 9 give 2, 1, 3, and a column a, b, c becomes b, a,
        // c.
        for (int32_t r = 0; r < nrow; ++r) col[r] = copy[index[r] - 1];
    }
}

} // namespace

extern "C" void FEM_U_TABLE_SORT(void* table, void* work, const int32_t* ncol, const int32_t* nrow,
                                 const int32_t* key, const int32_t* keyType)
{
    const int32_t rows = *nrow, cols = *ncol;
    if (rows <= 1 || *key == 0 || (*key < 0 ? -*key : *key) > cols) return;
    const bool real = *keyType == 1;
    auto* words = static_cast<int32_t*>(table);
    if (cols == 1) {
        if (*key < 0) reverseKeys(words, rows, real);
        if (real)
            SORT_REAL_ASCENDING(static_cast<float*>(table), &rows);
        else
            MATH_SORT_INT(words, &rows);
        // Here the keys are the data, so the second reversal restores their values.
        if (*key < 0) reverseKeys(words, rows, real);
        return;
    }
    auto* columns = static_cast<int32_t*>(work);
    transposeWords(words, columns, rows, cols);
    FEM_U_SORT_COLUMNS(columns, cols, rows, *key, real);
    transposeWords(columns, words, cols, rows);
}
