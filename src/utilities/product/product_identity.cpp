/*
 * Keeps the current product's name, versions and build date in fixed buffers, cutting whatever is
 * too long. The getters return pointers into those buffers, so a pointer taken earlier shows the
 * text of a later set. The title comes from the product table, which reads the name and versions
 * back from here when it is first completed. Set the identity before the first title request,
 * because a completed table does not follow later changes.
 */
#include "utilities/product/product_identity.h"

#include "utilities/product/product_table.h"

#include <cstring>

namespace {

constexpr const char* kUndefined = "*UNDEFINED*";

struct ProductState {
    char name[kProductNameCapacity + 1];
    char version[kProductVersionCapacity + 1];
    char terse[kProductTerseVersionCapacity + 1];
    char buildDate[kProductBuildDateCapacity + 1];
    char title[kProductTitleSize];
};

// The destination needs capacity + 1 bytes. strnlen stops at the capacity, so a 60-character
// product name is stored as its first 50 characters, and null becomes an empty text.
void copyCut(char* to, const char* from, size_t capacity)
{
    size_t n = from ? strnlen(from, capacity) : 0;
    std::memcpy(to, from ? from : "", n);
    to[n] = '\0';
}

// The title is left empty here, as DbGetProductTitle refills it at each call.
ProductState makeUndefined()
{
    ProductState s{};
    copyCut(s.name, kUndefined, kProductNameCapacity);
    copyCut(s.version, kUndefined, kProductVersionCapacity);
    copyCut(s.terse, kUndefined, kProductTerseVersionCapacity);
    copyCut(s.buildDate, kUndefined, kProductBuildDateCapacity);
    return s;
}

ProductState g_product = makeUndefined();

} // namespace

void DbInitProductIdentity()
{
    DbSetProductName("BREVIK/CORVALA_DATABASE_ACCESS");
    DbSetProductVersion("16.2.107", "2010 64-Bit");
    DbSetProductBuildDate("Thu Feb 18 20:19:02 PST 2010");
}

void DbSetProductName(const char* name)
{
    copyCut(g_product.name, name, kProductNameCapacity);
}

void DbSetProductVersion(const char* version, const char* terseVersion)
{
    copyCut(g_product.version, version, kProductVersionCapacity);
    copyCut(g_product.terse, terseVersion, kProductTerseVersionCapacity);
}

void DbSetProductBuildDate(const char* date)
{
    copyCut(g_product.buildDate, date, kProductBuildDateCapacity);
}

const char* DbGetProductName() { return g_product.name; }
const char* DbGetProductVersion() { return g_product.version; }
const char* DbGetTerseVersion() { return g_product.terse; }

void DbCopyProductName(char* buffer)
{
    if (buffer)
        std::memcpy(buffer, g_product.name, std::strlen(g_product.name) + 1);
}

int32_t DbIsProductionCode()
{
    // The comparison is exact and case-sensitive, so an identity that was never set counts as
    // production code.
    return std::strcmp(g_product.name, "Zentrak/Pre") == 0 ? 0 : 1;
}

const char* DbGetProductTitle()
{
    // Cleared first so that a row without a title yields an empty text and not the previous one.
    std::memset(g_product.title, 0, sizeof g_product.title);
    int32_t index = 0;
    const ProductIdentity* table = nullptr;
    utlvernamerow(&index, &table);
    const char* title = table ? table[index].title : nullptr;
    if (title)
        copyCut(g_product.title, title, kProductTitleSize - 1);
    return g_product.title;
}

void DbResetProductIdentity()
{
    // A product table that is already completed keeps the old texts until utlvernamereset is
    // called.
    g_product = makeUndefined();
}
