#pragma once
#include <cstdint>

// Display data of each member of the product family, keyed by product id.
struct ProductIdentity {
    int32_t id;
    const char* productName;
    const char* companyName;
    const char* title;
    const char* helpPrefix;
    const char* splashImage;
    const char* logoImage;
};

constexpr int32_t kProductTableRows = 10;

// The table, completed from the product identity at the first call: every
// row then has a product name and a finished title.
const ProductIdentity* utlvernamedef();

// The row of the current product id (the last row when no row has it).
void utlvernamerow(int32_t* index, const ProductIdentity** table);

int32_t utlgetproductid();
const char* utlgetcompanyname();

// Forget the completed table so that the next call completes it afresh from
// the product identity as it is then (tests).
void utlvernamereset();
