/*
 * Covers the product name and version texts and the product table whose rows are completed from
 * them. The identity has to be set first, by DbInitProductIdentity or the setters, because the
 * table takes the values in force when it is completed and keeps them until utlvernamereset. The
 * two therefore have separate resets, and the fixture calls both.
 */
#include "utilities/product/product_identity.h"
#include "utilities/product/product_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every test starts from an undefined identity and a table not yet completed.
class ProductIdentityTest : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        DbResetProductIdentity();
        utlvernamereset();
    }
};

TEST_F(ProductIdentityTest, UndefinedUntilInitialised)
{
    EXPECT_STREQ(DbGetProductName(), "*UNDEFINED*");
    EXPECT_STREQ(DbGetProductVersion(), "*UNDEFINED*");
    EXPECT_STREQ(DbGetTerseVersion(), "*UNDEFINED*");
    // Production is the answer even while no name is set.
    EXPECT_EQ(DbIsProductionCode(), 1);
}

TEST_F(ProductIdentityTest, InitialiseSetsThisBuild)
{
    DbInitProductIdentity();
    EXPECT_STREQ(DbGetProductName(), "BREVIK/CORVALA_DATABASE_ACCESS");
    EXPECT_STREQ(DbGetProductVersion(), "16.2.107");
    EXPECT_STREQ(DbGetTerseVersion(), "2010 64-Bit");
    EXPECT_EQ(DbIsProductionCode(), 1);
    char copy[kProductNameCapacity + 1];
    // The filler makes a missing terminator show up as '#' characters after the name.
    std::memset(copy, '#', sizeof copy);
    DbCopyProductName(copy);
    EXPECT_STREQ(copy, "BREVIK/CORVALA_DATABASE_ACCESS");
}

TEST_F(ProductIdentityTest, TextsAreCutToTheirCapacity)
{
    // Each input is longer than its limit: 60 is cut to 50 for the name, 80 to 75 for the version
    // and 55 to 50 for the terse version.
    DbSetProductName(std::string(60, 'n').c_str());
    EXPECT_EQ(std::string(DbGetProductName()), std::string(50, 'n'));
    DbSetProductVersion(std::string(80, 'v').c_str(), std::string(55, 't').c_str());
    EXPECT_EQ(std::string(DbGetProductVersion()), std::string(75, 'v'));
    EXPECT_EQ(std::string(DbGetTerseVersion()), std::string(50, 't'));
}

TEST_F(ProductIdentityTest, OnlyTheExactDevelopersNameIsNotProduction)
{
    DbSetProductName("Zentrak/Pre");
    EXPECT_EQ(DbIsProductionCode(), 0);
    // A trailing blank or a change of case is enough to make the name count as production.
    DbSetProductName("Zentrak/Pre ");
    EXPECT_EQ(DbIsProductionCode(), 1);
    DbSetProductName("zentrak/pre");
    EXPECT_EQ(DbIsProductionCode(), 1);
}

TEST_F(ProductIdentityTest, TitleIsFilledWithTheTerseVersion)
{
    DbSetProductVersion("16.2.107", "2005");
    EXPECT_STREQ(DbGetProductTitle(), "Corvala 2005");
    DbSetProductVersion("16.2.107", "2010 64-Bit");
    // The table is completed once; later changes do not reach it.
    EXPECT_STREQ(DbGetProductTitle(), "Corvala 2005");
}

TEST_F(ProductIdentityTest, TableRowsAreCompleted)
{
    DbInitProductIdentity();
    int32_t index = -1;
    const ProductIdentity* table = nullptr;
    // Yields the row of the current product: id 4 sits at index 0.
    utlvernamerow(&index, &table);
    EXPECT_EQ(utlgetproductid(), 4);
    ASSERT_EQ(index, 0);
    // Fatal on failure, because the loop below reads through this pointer.
    ASSERT_EQ(table, utlvernamedef());

    // Rows are not sorted by id: index 0 holds id 4 and index 7 holds id 1. An id must therefore
    // never be used as an index.
    const int32_t order[kProductTableRows] = {4, 5, 6, 7, 8, 9, 15, 1, 2, 3};
    for (int32_t i = 0; i < kProductTableRows; ++i) {
        EXPECT_EQ(table[i].id, order[i]);
        ASSERT_NE(table[i].productName, nullptr);
        ASSERT_NE(table[i].title, nullptr);
        // A leftover %s would mean that the version was not filled into the title.
        EXPECT_EQ(std::strstr(table[i].title, "%s"), nullptr) << table[i].id;
        EXPECT_STREQ(table[i].companyName, utlgetcompanyname());
        EXPECT_STREQ(table[i].helpPrefix, "brevik_hb_");
    }
    EXPECT_STREQ(table[0].productName, "BREVIK/CORVALA_DATABASE_ACCESS");
    EXPECT_STREQ(table[0].title, "Corvala 2010 64-Bit");
    EXPECT_STREQ(table[0].splashImage, "corvala_splash.bmp");
    EXPECT_STREQ(table[0].logoImage, "corvala_logo.png");
    // A row without a title shows the product name and version.
    EXPECT_STREQ(table[1].title, "BREVIK/CORVALA_DATABASE_ACCESS 16.2.107");
    // Indexes 7 to 9 are the rows with ids 1 to 3. Their titles end in the terse version, unlike
    // row 1 above, which shows the full one.
    EXPECT_STREQ(table[7].productName, "BREVIK/CORVALA_DATABASE_ACCESS");
    EXPECT_STREQ(table[7].title, "iam undefined 2010 64-Bit");
    EXPECT_STREQ(table[8].title, "iam invalid 2010 64-Bit");
    EXPECT_STREQ(table[9].title, "iam bad 2010 64-Bit");
}

TEST_F(ProductIdentityTest, TitleBufferIsRefilledEachCall)
{
    DbInitProductIdentity();
    const char* t = DbGetProductTitle();
    EXPECT_STREQ(t, "Corvala 2010 64-Bit");
    // Damages the returned text on purpose; the next call must give the title with its 'C' again.
    const_cast<char*>(t)[0] = 'X';
    EXPECT_STREQ(DbGetProductTitle(), "Corvala 2010 64-Bit");
}

} // namespace
