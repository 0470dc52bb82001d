/*
 * Checks the clock's arithmetic: how seconds, minutes, hours and days carry upward and borrow
 * downward, and which change code each operation returns. Most tests set or build a known time,
 * apply one operation and compare the fields of m_Time. Days stop at zero, and a clock whose units
 * are zero neither carries nor borrows.
 */
#include "base/CGeneralClock.h"

#include <gtest/gtest.h>

namespace
{
CGeneralClock DayClock(int days, int h, int m, float s)
{
    CGeneralClock c(60, 60, 24, 1.0f);
    // The time is filled smallest unit first, the reverse of this helper's parameters.
    c.m_Time = {s, m, h, days};
    return c;
}

void ExpectTime(const CGeneralClock& c, int days, int h, int m, float s)
{
    EXPECT_EQ(c.m_Time.m_Days, days);
    EXPECT_EQ(c.m_Time.m_Hours, h);
    EXPECT_EQ(c.m_Time.m_Minutes, m);
    EXPECT_FLOAT_EQ(c.m_Time.m_Seconds, s);
}
} // namespace

TEST(GeneralClock, ConstructsAtMidnightOfDayZero)
{
    CGeneralClock c(60, 30, 12, 2.0f);
    EXPECT_EQ(c.m_SecondsPerMinute, 60);
    EXPECT_EQ(c.m_MinutesPerHour, 30);
    EXPECT_EQ(c.m_HoursPerDay, 12);
    ExpectTime(c, 0, 0, 0, 0.0f);
    // Update applies the scale of 2: 1.25 * 2 = 2.5 seconds.
    EXPECT_EQ(c.Update(1.25f), CGeneralClock::CHANGED_SECONDS);
    EXPECT_FLOAT_EQ(c.m_Time.m_Seconds, 2.5f) << "scaled";
}

TEST(GeneralClock, AddSecondsCarriesAndBorrows)
{
    struct Case
    {
        int   days, h, m;
        float s, add;
        // The code names the largest unit reached, from 0 for nothing to 4 for days. With -130.5,
        // 5:10 is 310 seconds, and 179.5 remain, which is 2:59.5 and code 2. A borrow from day 0
        // still gives 4, although the day stays 0.
        int   result;
        int   wantDays, wantH, wantM;
        float wantS;
    } cases[] = {
        {0, 0, 0, 0.0f, 0.0f, 0, 0, 0, 0, 0.0f},
        {0, 0, 0, 10.0f, 5.5f, 1, 0, 0, 0, 15.5f},
        {0, 0, 0, 59.0f, 2.0f, 2, 0, 0, 1, 1.0f},
        {0, 0, 59, 30.0f, 45.0f, 3, 0, 1, 0, 15.0f},
        {0, 23, 59, 59.5f, 1.0f, 4, 1, 0, 0, 0.5f},
        {2, 5, 0, 0.0f, 3 * 86400.0f, 4, 5, 5, 0, 0.0f},
        {0, 0, 5, 10.0f, -5.0f, 1, 0, 0, 5, 5.0f},
        {0, 0, 5, 10.0f, -20.0f, 2, 0, 0, 4, 50.0f},
        {0, 0, 5, 10.0f, -130.5f, 2, 0, 0, 2, 59.5f},
        {0, 3, 0, 0.5f, -1.0f, 3, 0, 2, 59, 59.5f},
        // Borrowing from day 0 keeps day 0.
        {0, 0, 0, 10.0f, -20.0f, 4, 0, 23, 59, 50.0f},
        {1, 0, 0, 10.0f, -20.0f, 4, 0, 23, 59, 50.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.days << " " << c.h << ":" << c.m << ":" << c.s << " + " << c.add);
        CGeneralClock clock = DayClock(c.days, c.h, c.m, c.s);
        EXPECT_EQ(clock.AddSeconds(c.add), c.result);
        ExpectTime(clock, c.wantDays, c.wantH, c.wantM, c.wantS);
    }
}

TEST(GeneralClock, AddMinutesHoursDays)
{
    CGeneralClock c = DayClock(0, 22, 30, 0.0f);
    EXPECT_EQ(c.AddMinutes(0), CGeneralClock::CHANGED_NOTHING);
    EXPECT_EQ(c.AddMinutes(20), CGeneralClock::CHANGED_MINUTES);
    // 22:50 plus 150 minutes is 25:20, so day 1 at 01:20.
    EXPECT_EQ(c.AddMinutes(150), CGeneralClock::CHANGED_DAYS);
    ExpectTime(c, 1, 1, 20, 0.0f);
    // 80 minutes into day 1, less 81, is one minute before midnight on day 0.
    EXPECT_EQ(c.AddMinutes(-81), CGeneralClock::CHANGED_DAYS);
    ExpectTime(c, 0, 23, 59, 0.0f);
    EXPECT_EQ(c.AddHours(-23), CGeneralClock::CHANGED_HOURS);
    EXPECT_EQ(c.AddHours(49), CGeneralClock::CHANGED_DAYS);
    ExpectTime(c, 2, 1, 59, 0.0f);
    // Day 2 less 5 stops at 0.
    EXPECT_EQ(c.AddDays(-5), CGeneralClock::CHANGED_DAYS);
    EXPECT_EQ(c.m_Time.m_Days, 0);
}

TEST(GeneralClock, SettersCarryValuesAboveTheUnit)
{
    CGeneralClock c(60, 60, 24, 1.0f);
    c.SetSeconds(60.0f);
    EXPECT_FLOAT_EQ(c.m_Time.m_Seconds, 60.0f) << "the unit itself is kept";
    c.SetSeconds(125.0f);
    ExpectTime(c, 0, 0, 2, 5.0f);
    // 61 replaces the 2 minutes already there, leaving 1, and the carry is added to the hours.
    c.SetMinutes(61);
    ExpectTime(c, 0, 1, 1, 5.0f);
    c.SetHours(50);
    ExpectTime(c, 2, 2, 1, 5.0f);
    c.SetDays(7);
    EXPECT_EQ(c.m_Time.m_Days, 7);
    c.Reset();
    ExpectTime(c, 0, 0, 0, 0.0f);
}

// A clock without units (default-constructed) must not divide by zero.
TEST(GeneralClock, ZeroUnitsDoNotCarry)
{
    CGeneralClock c;
    EXPECT_EQ(c.AddSeconds(90.0f), CGeneralClock::CHANGED_SECONDS);
    EXPECT_EQ(c.AddMinutes(-5), CGeneralClock::CHANGED_MINUTES);
    EXPECT_EQ(c.AddSeconds(-100.0f), CGeneralClock::CHANGED_SECONDS);
    // 90 - 100 stays negative, as there is no unit to borrow from.
    EXPECT_FLOAT_EQ(c.m_Time.m_Seconds, -10.0f);
}
