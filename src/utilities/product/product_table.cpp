/*
 * Turns a constant table of product rows into finished display data the first time it is asked
 * for. Completion copies the name and versions from the product identity, fills the gaps in each
 * row and marks the table as done; later calls return the same rows. The rows point into buffers
 * and heap titles owned by one static state object, so their texts last until utlvernamereset. Row
 * lookup and the company name both go through this completed table.
 */
#include "utilities/product/product_table.h"

#include "utilities/memory/tracked_alloc.h"
#include "utilities/product/product_identity.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kCurrentProductId = 4;
constexpr int32_t kHeapApplication = 19;
// Includes the terminator, so a filled title has at most 81 characters.
constexpr size_t kFilledTitleSize = 82;
constexpr const char* kCompany = "Brevik Software Corporation";
constexpr const char* kHelp = "brevik_hb_";
constexpr const char* kSplash = "corvala_splash.bmp";
constexpr const char* kLogo = "corvala_logo.png";

// Rows in search order. A null name means the current product name; a null
// title means that name, a blank and the version; "%s" takes the terse version.
constexpr ProductIdentity kRows[kProductTableRows] = {
    {4, nullptr, kCompany, "Corvala %s ", kHelp, kSplash, kLogo},
    {5, "Corvala Student Edition", kCompany, nullptr, kHelp, "corvala_student_splash.bmp", kLogo},
    {6, "Corvala Lite", kCompany, "Corvala Lite %s ", kHelp, "corvala_lite_splash.bmp", kLogo},
    {7, "Corvala Designer", kCompany, "Corvala Designer %s ", kHelp, "corvala_designer_splash.bmp",
     kLogo},
    {8, "Corvala Laminate Modeler", kCompany, "Corvala Laminate Modeler %s ", kHelp, kSplash, kLogo},
    {9, "Corvala Fatigue", kCompany, "Corvala Fatigue %s ", kHelp, kSplash, kLogo},
    {15, "Corvala Explorer", kCompany, "Corvala Explorer %s ", kHelp, "corvala_explorer_splash.bmp",
     "corvala_explorer_logo.png"},
    {1, nullptr, kCompany, "iam undefined %s ", kHelp, kSplash, kLogo},
    {2, nullptr, kCompany, "iam invalid %s ", kHelp, kSplash, kLogo},
    {3, nullptr, kCompany, "iam bad %s ", kHelp, kSplash, kLogo},
};

// The rows hold pointers into currentName, nameAndVersion and the heap titles in filled, so a copy
// of this object would still refer to the texts of the first one.
struct TableState {
    bool completed = false;
    ProductIdentity rows[kProductTableRows] = {};
    char* filled[kProductTableRows] = {};
    char currentName[kProductNameCapacity + 1] = {};
    // Room for a name of 50, a blank, a version of 75 and the terminator: 127 bytes, so the joined
    // text is never cut.
    char nameAndVersion[kProductNameCapacity + 1 + kProductVersionCapacity + 1] = {};
};

TableState g_table;

// Here size includes the terminator, unlike the capacity taken by the function of the same name in
// the product identity code.
void copyCut(char* to, const char* from, size_t size)
{
    std::snprintf(to, size, "%s", from);
}

// The title format with its first "%s" replaced by the terse version, cut to
// the title size, trailing blanks removed; null when the heap has no room.
char* fillTitle(const char* format, const char* terse)
{
    char* t = static_cast<char*>(MemAlloc(kHeapApplication, kFilledTitleSize, __FILE__, __LINE__));
    if (!t)
        return nullptr;
    // The format must contain "%s"; complete() tests for it before calling.
    const char* at = std::strstr(format, "%s");
    // The format is only copied in parts, never used as a printf format itself. With the terse
    // version "2010 64-Bit", "Corvala Lite %s " becomes "Corvala Lite 2010 64-Bit" once the
    // trailing blank is cut.
    std::snprintf(t, kFilledTitleSize, "%.*s%s%s", static_cast<int>(at - format), format, terse, at + 2);
    size_t n = std::strlen(t);
    while (n > 0 && t[n - 1] == ' ')
        t[--n] = '\0';
    return t;
}

void complete()
{
    TableState& s = g_table;
    // Both shared texts are built before the loop because rows with null entries are pointed at
    // them.
    copyCut(s.currentName, DbGetProductName(), sizeof s.currentName);
    std::snprintf(s.nameAndVersion, sizeof s.nameAndVersion, "%s %s", DbGetProductName(), DbGetProductVersion());
    for (int32_t i = 0; i < kProductTableRows; ++i) {
        ProductIdentity r = kRows[i];
        if (!r.productName)
            r.productName = s.currentName;
        // Applies to id 5 alone, whose title therefore carries the current product's name and full
        // version, not the row's own product name.
        if (!r.title) {
            r.title = s.nameAndVersion;
        } else if (std::strstr(r.title, "%s")) {
            s.filled[i] = fillTitle(r.title, DbGetTerseVersion());
            // Without heap room the row keeps its unfilled format rather than no title.
            if (s.filled[i])
                r.title = s.filled[i];
        }
        s.rows[i] = r;
    }
    // Set even when a title could not be allocated, so the fill is not tried again until a reset.
    s.completed = true;
}

} // namespace

const ProductIdentity* utlvernamedef()
{
    if (!g_table.completed)
        complete();
    return g_table.rows;
}

void utlvernamerow(int32_t* index, const ProductIdentity** table)
{
    const ProductIdentity* rows = utlvernamedef();
    // With the current id 4 the search stops at row 0; the last row is the fallback, which keeps
    // the index valid in every case.
    int32_t found = kProductTableRows - 1;
    for (int32_t i = 0; i < kProductTableRows; ++i) {
        if (rows[i].id == utlgetproductid()) {
            found = i;
            break;
        }
    }
    // Either result may be left out by passing null.
    if (index)
        *index = found;
    if (table)
        *table = rows;
}

int32_t utlgetproductid()
{
    return kCurrentProductId;
}

const char* utlgetcompanyname()
{
    int32_t index = 0;
    const ProductIdentity* rows = nullptr;
    utlvernamerow(&index, &rows);
    return rows[index].companyName;
}

void utlvernamereset()
{
    // The heap titles are freed before the state is overwritten, since filled holds the pointers
    // needed to free them. Title pointers taken from the rows earlier must not be used afterwards.
    for (char*& t : g_table.filled) {
        if (t)
            MemFree(kHeapApplication, t, __FILE__, __LINE__);
        t = nullptr;
    }
    g_table = TableState{};
}
