/*
 * Checks the conversion of a 14-digit stamp to display form, and the shape and range of the values
 * read from the clock. The clock tests compare no exact times, so they hold at any hour.
 */
#include "utilities/time/date_time.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

TEST(DateTimeTest, StampToDisplayForm)
{
    char out[19];
    datetimestring("20260714090507", out);
    EXPECT_STREQ(out, "14-Jul-26 09:05:07");
    datetimestring("19991231235959", out);
    EXPECT_STREQ(out, "31-Dec-99 23:59:59");
    datetimestring("20261314000000", out); // no month 13
    EXPECT_STREQ(out, "14-\?\?\?-26 00:00:00");
}

TEST(DateTimeTest, CurrentStampsHaveTheirShapes)
{
    char stamp[15] = {};
    utldateandtime(stamp);
    for (int i = 0; i < 14; ++i)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[i]))) << stamp;

    char date[18], time[8];
    int32_t status = -1;
    STR_DATE_TIME(date, time, &status);
    EXPECT_EQ(status, 0);
    // Both fields have a fixed width and are taken by length, not up to a terminator.
    const std::string d(date, 18), t(time, 8);
    EXPECT_EQ(d.substr(9, 1), " ");
    EXPECT_EQ(d.substr(12, 2), ", ");
    EXPECT_EQ(t[2], ':');
    EXPECT_EQ(t[5], ':');

    const int32_t ms = utltimeofdayms();
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 86400000);
    float seconds = -1;
    // The comparison takes seconds by reference, so it sees the value that waltim has stored.
    EXPECT_EQ(waltim(&seconds), seconds);
    EXPECT_GE(seconds, 0.0f);
    EXPECT_LT(seconds, 86400.0f);
}

} // namespace
