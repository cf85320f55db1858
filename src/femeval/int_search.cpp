/*
 * Looks up an integer key by halving a table or scanning a list, answering with 1-based positions
 * so that 0 can mean absent.
 */
#include "femeval/int_search.h"

extern "C" {

int32_t APP_BSEARCH_INT(const int32_t* key, const int32_t* table, const int32_t* stride, const int32_t* n)
{
    int32_t low = 1, high = *n;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        // The stride counts words: with stride 3, row 2 has its key at table[3]. Rows must ascend
        // by that word, and among duplicates whichever is probed first wins.
        const int32_t v = table[int64_t(mid - 1) * *stride];
        if (v == *key)
            return mid;
        if (v < *key)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return 0;
}

int32_t APP_FIND_IN_LIST(const int32_t* list, const int32_t* n, const int32_t* key, const int32_t* sorted,
                         int32_t* posOut)
{
    *posOut = 0;
    if (*sorted != 0) {
        const int32_t one = 1;
        *posOut = APP_BSEARCH_INT(key, list, &one, n);
    } else {
        for (int32_t i = 1; i <= *n && *posOut == 0; ++i)
            if (list[i - 1] == *key)
                *posOut = i;
    }
    return *posOut != 0 ? 1 : 0;
}

} // extern "C"
