/*
 * Checks the event that adds to or sets the clock of a level, found through the source actor. A
 * watcher actor is placed in a level and in its list of time of day actors, so that it hears the
 * two clock causes raised by a change. Each case starts the clock at day 2, 10:20:30, applies one
 * event and compares the clock, the narration and what the watcher heard.
 */
#include "links/events/TimeOfDayEvent.h"

#include "EventTestSupport.h"
#include "game/level/Level.h"
#include "support/ClockText.h"

#include <cstdio>

namespace
{
// Notes the clock time before each change it hears of.
class ClockWatcher : public CActor
{
public:
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        // The data is a clock time for these two causes, so the cast must stay behind this test.
        if (cause == CAUSE_TIME_OF_DAY || cause == CAUSE_TIME_OF_DAY_RANGE)
            heard.push_back(std::to_string(cause) + " " + ClockText(*static_cast<const CGeneralClockTime*>(data)));
        CActor::HandleCause(cause, other, data);
    }
    std::vector<std::string> heard;
};

class TimeOfDayEventTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        world.AddActor(source, nullptr);
        // The event's causes go to the actors in this list.
        world.m_TimeOfDayActors.push_back(source);
    }
    CLevel        world;
    ClockWatcher* source = new ClockWatcher;
};
} // namespace

TEST_F(TimeOfDayEventTest, AddsOrSetsTheSourceLevelsClockAndRaisesTheClockCauses)
{
    // In the first row day 2 becomes 3, 10 + 23 hours give 09 on day 4, 20 + 59 minutes give
    // 10:19, and 30 + 90 seconds carry two minutes to 10:21:00. Borrowing works alike: 09:20 less
    // 30 minutes is 08:50.
    struct Case
    {
        std::string keys;
        std::string after;
        std::string narration;
    } cases[] = {
        // Days, hours, minutes, seconds in that order, each carrying.
        {"*A = 0 *D = 1 *H = 23 *M = 59 *S = 90", "d4 10:21:00.0", "Time of day: add"},
        {"*D = 0 *H = -1 *M = -30 *S = -0.5", "d2 08:50:29.5", "Time of day: add"},
        // A set leaves units of 0 alone.
        {"*A = 1 *H = 7 *S = 12.5", "d2 07:20:12.5", "Time of day: set"},
        {"*A = 1 *D = 5 *M = 0", "d5 10:20:30.0", "Time of day: set"},
    };
    for (const Case& c : cases)
        for (bool compiled : {false, true})
        {
            CGeneralClockTime& t = world.Clock().m_Time;
            t                    = CGeneralClockTime{30.0f, 20, 10, 2};
            source->heard.clear();
            Make("_tod", c.keys, compiled)->Apply(nullptr, source, nullptr);
            EXPECT_EQ(ClockText(t), c.after) << c.keys;
            EXPECT_EQ(Narrations(), std::vector<std::string>{c.narration});
            // Both causes carry the time from before the change, so the same text is expected
            // whatever the keys did.
            EXPECT_EQ(source->heard, (std::vector<std::string>{"3 d2 10:20:30.0", "4 d2 10:20:30.0"})) << c.keys;
        }

    // Other actions, or a source without a level, do nothing.
    world.Clock().m_Time = CGeneralClockTime();
    source->heard.clear();
    Make("_tod", "*A = 2 *H = 5")->Apply(nullptr, source, nullptr);
    ClockWatcher loose;
    Make("_tod", "*H = 5")->Apply(nullptr, &loose, nullptr);
    // The source is the second argument; an actor with a level passed third does not stand in for
    // it.
    Make("_tod", "*H = 5")->Apply(nullptr, nullptr, source);
    EXPECT_EQ(ClockText(world.Clock().m_Time), "d0 00:00:00.0");
    EXPECT_TRUE(source->heard.empty());
    EXPECT_TRUE(Narrations().empty());
}
