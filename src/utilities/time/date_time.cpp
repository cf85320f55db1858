/*
 * Turns the local clock into a fourteen-digit stamp, display text or a time of day. Both text
 * routines cut their fields out of a stamp by position, one from the caller's stamp and the other
 * from one it takes itself. Nothing is kept between calls, so two readings of the clock can
 * differ.
 */
#include "utilities/time/date_time.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

std::tm localNow()
{
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

// Returns -1 at the first non-digit, which the callers' month range tests then reject along with
// 00 and 13.
int digits(const char* s, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

const char* const kMonthNames[12] = {"January  ", "February ", "March    ", "April    ",
                                     "May      ", "June     ", "July     ", "August   ",
                                     "September", "October  ", "November ", "December "};
}

void utldateandtime(char* buffer)
{
    const std::tm t = localNow();
    char text[32];
    // The modulo holds the year to four digits, so later fields keep their offsets.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", (t.tm_year + 1900) % 10000,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::memcpy(buffer, text, 14);
}

void datetimestring(const char* stamp, char* buffer)
{
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const int month = digits(stamp + 4, 2);
    // A stamp with a month outside 1..12 must not index past the table.
    const char* m = month >= 1 && month <= 12 ? kMonths + 3 * (month - 1) : "???";
    // The precisions bound each read, since the stamp has no terminator; 9 + 1 + 8 characters plus
    // the terminator fill the 19 bytes.
    std::snprintf(buffer, 19, "%.2s-%.3s-%.2s %.2s:%.2s:%.2s", stamp + 6, m, stamp + 2,
                  stamp + 8, stamp + 10, stamp + 12);
}

void STR_DATE_TIME(char* date, char* time, int32_t* status)
{
    char stamp[14];
    utldateandtime(stamp);
    const int month = digits(stamp + 4, 2);
    *status = month >= 1 && month <= 12 ? 0 : 1;
    char text[32];
    // Nine for the padded month, then 1 + 2 + 2 + 4, make the 18 characters copied below.
    std::snprintf(text, sizeof text, "%s %.2s, %.4s", *status == 0 ? kMonthNames[month - 1] : "         ",
                  stamp + 6, stamp);
    std::memcpy(date, text, 18);
    std::snprintf(text, sizeof text, "%.2s:%.2s:%.2s", stamp + 8, stamp + 10, stamp + 12);
    std::memcpy(time, text, 8);
}

int32_t utltimeofdayms()
{
    const std::tm t = localNow();
    // Whole seconds only: 09:05:07 gives 32707000.
    return t.tm_hour * 3600000 + t.tm_min * 60000 + t.tm_sec * 1000;
}

float waltim(float* seconds)
{
    const std::tm t = localNow();
    const float s = static_cast<float>(t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec);
    if (seconds != nullptr)
        *seconds = s;
    return s;
}
