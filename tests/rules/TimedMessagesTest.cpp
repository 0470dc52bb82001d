// The countdown timer and the player's queue of timed messages.
#include "EffectEventFixture.h"
#include "actors/engine/Widget.h"
#include "rules/TimedMessageBuffer.h"

namespace
{
// Notes each expiry; may register another observer while told.
class NotingObserver : public CTimerObserver
{
public:
    // Keeps references only: the log and the observer to add must outlive this one, and neither is
    // owned.
    explicit NotingObserver(std::vector<std::string>& log, std::string name, CTimerObserver* adds = nullptr)
        : m_Log(log), m_Name(std::move(name)), m_Adds(adds)
    {
    }
    void HandleTimeExpired(const CTimer& timer) override
    {
        m_Log.push_back(m_Name);
        if (m_Adds)
        {
            // The callback gets a const timer but the list has to grow. The cast is valid because
            // the timer objects in these tests are not const themselves. Clearing m_Adds
            // afterwards limits this to the first expiry.
            const_cast<CTimer&>(timer).AddTimerObserver(m_Adds);
            m_Adds = nullptr;
        }
    }
    std::vector<std::string>& m_Log;
    std::string               m_Name;
    CTimerObserver*           m_Adds;
};

using MessageBufferTest = EffectEventTest;

// With the default 0 for both alignments the text is centred on the point 100, 200. A null level
// is allowed and gives a message that has to wait.
CTimedMessageBuffer::CMessageInfo Message(CLevel* level, const char* text, float time, int horizontal = 0,
                                          int vertical = 0)
{
    CTimedMessageBuffer::CMessageInfo m;
    m.m_pLevel              = level;
    m.m_Text                = text;
    m.m_DisplayTime         = time;
    m.m_HorizontalAlignment = horizontal;
    m.m_VerticalAlignment   = vertical;
    m.m_X                   = 100.0f;
    m.m_Y                   = 200.0f;
    m.m_Scale               = 1.5f;
    m.m_FontId              = 3;
    return m;
}
} // namespace

TEST(TimerTest, UnsetDurationCountsForeverAndAStoppedTimerCallsNobody)
{
    std::vector<std::string> log;
    NotingObserver           a(log, "a");
    CTimer                   forever;
    forever.AddTimerObserver(&a);
    forever.Start();
    // A thousand seconds go by without an expiry, yet each update is still counted and the timer
    // keeps running.
    for (int i = 0; i < 1000; ++i)
        forever.Update(1.0f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(forever.m_Frames, 1000);
    EXPECT_EQ(forever.m_Running, 1);

    CTimer stopped;
    stopped.AddTimerObserver(&a);
    stopped.m_Duration = 1.0f;
    // Already past its duration, but never started: Update must return before it counts, adds time
    // or calls anyone.
    stopped.m_Elapsed  = 5.0f;
    stopped.Update(0.1f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(stopped.m_Frames, 0);
    EXPECT_FLOAT_EQ(stopped.m_Elapsed, 5.0f);
}

TEST(TimerTest, ExpiryStopsAndCallsObserversInOrderIncludingOnesAddedMeanwhile)
{
    std::vector<std::string> log;
    NotingObserver           late(log, "late");
    NotingObserver           first(log, "first", &late);
    NotingObserver           second(log, "second");
    CTimer                   t;
    t.AddTimerObserver(&first);
    t.AddTimerObserver(&second);
    t.AddTimerObserver(&second); // twice is two entries
    // The updates add up to 0.1, 0.2 and 0.3, so the duration is first passed on the third.
    t.m_Duration = 0.25f;
    t.Start();
    t.Update(0.1f);
    t.Update(0.1f);
    EXPECT_TRUE(log.empty());
    t.Update(0.1f);
    // "late" is registered while "first" is being told, goes to the end of the list and is called
    // in the same pass. The walk over the observers must therefore allow the list to grow under
    // it.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "second", "late"}));
    EXPECT_EQ(t.m_Running, 0);
    t.Update(0.1f);
    EXPECT_EQ(log.size(), 4u);
    // Start keeps the count; a later expiry comes from the elapsed time.
    t.Start();
    // Three updates were counted up to the expiry. The fourth found the timer stopped and was not,
    // and Start does not reset the number.
    EXPECT_EQ(t.m_Frames, 3);
}

TEST_F(MessageBufferTest, MessagesShowOneAfterAnotherForTheirOwnTimesAndFadeIn)
{
    CTimedMessageBuffer buffer;
    auto                first  = Message(&m_Level, "first", 1.0f, 1, 2);
    auto                second = Message(&m_Level, "second", 0.5f);
    buffer.AddMessage(first);
    buffer.AddMessage(second);
    // The first message is shown by AddMessage itself, with no Update needed; the second waits in
    // the queue.
    CWidget* shown = buffer.ShownWidget();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->m_pLevel, &m_Level);
    EXPECT_EQ(shown->m_Text, x_std::string("first"));
    // The second position value is a share of the widget's own size: 0 puts its left edge on the
    // point, -1 its bottom edge, and -0.5 its middle.
    EXPECT_FLOAT_EQ(shown->m_PositionX[1], 0.0f);  // left
    EXPECT_FLOAT_EQ(shown->m_PositionY[1], -1.0f); // bottom
    EXPECT_FLOAT_EQ(shown->m_FontScale[0], 1.5f);
    EXPECT_FLOAT_EQ(shown->m_FontScale[1], 1.5f);
    EXPECT_EQ(shown->m_FontId, 3);
    EXPECT_FLOAT_EQ(shown->Alpha(), 0.0f);
    // Its left edge and bottom edge sit at the message's screen pixels.
    shown->Finalize();
    EXPECT_FLOAT_EQ(shown->m_FinalRect[0], 100.0f);
    EXPECT_FLOAT_EQ(shown->m_FinalRect[1] + shown->m_FinalRect[3], 200.0f);

    buffer.Update(0.4f);
    // The alpha equals the seconds shown, so a message is fully opaque after one second.
    EXPECT_FLOAT_EQ(shown->Alpha(), 0.4f);
    buffer.Update(0.4f);
    EXPECT_FLOAT_EQ(shown->Alpha(), 0.8f);
    EXPECT_EQ(buffer.ShownWidget(), shown);
    buffer.Update(0.4f); // 1.2 s: the first is done
    EXPECT_TRUE(shown->HasEnded());
    CWidget* next = buffer.ShownWidget();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->m_Text, x_std::string("second"));
    EXPECT_FLOAT_EQ(next->m_PositionX[1], -0.5f); // centred both ways
    EXPECT_FLOAT_EQ(next->m_PositionY[1], -0.5f);
    EXPECT_EQ(next->m_ContentLayoutX, CWidget::CONTENT_CENTRED);
    // The next message starts in the same Update that ended the first, but from zero: the 0.2 s
    // left over is not passed on.
    EXPECT_FLOAT_EQ(next->Alpha(), 0.0f);
    buffer.Update(0.3f);
    buffer.Update(0.3f);
    // At 0.6 s the half second is over, so this message ends before it has fully faded in.
    EXPECT_FLOAT_EQ(next->Alpha(), 0.6f);
    EXPECT_TRUE(next->HasEnded());
    EXPECT_EQ(buffer.ShownWidget(), nullptr);
    EXPECT_TRUE(buffer.m_Queue.empty());
    // Ended widgets stay in the level until this call, which is why they could still be read
    // above. It must come after the last use of both pointers.
    m_Level.RemoveEndingActors();
}

TEST_F(MessageBufferTest, AMessageWithoutALevelWaitsAndOneWhoseLevelLeftIsDropped)
{
    CTimedMessageBuffer buffer;
    auto                nowhere = Message(nullptr, "nowhere", 1.0f);
    auto                later   = Message(&m_Level, "later", 1.0f);
    buffer.AddMessage(nowhere);
    buffer.AddMessage(later);
    buffer.Update(5.0f);
    EXPECT_EQ(buffer.ShownWidget(), nullptr);
    // The message without a level stays at the front and holds back the one behind it, although
    // that one has a level.
    EXPECT_EQ(buffer.m_Queue.size(), 2u);
    buffer.FlushMessages();
    EXPECT_TRUE(buffer.m_Queue.empty());

    CLevel gone;
    auto   lost = Message(&gone, "lost", 1.0f);
    buffer.AddMessage(lost);
    // Dropped at once instead of being queued, and the count below shows that no widget was made
    // for it.
    EXPECT_TRUE(buffer.m_Queue.empty());
    int spawned = 0;
    gone.ForEachActor([&](CActor*) { ++spawned; });
    EXPECT_EQ(spawned, 0);
    buffer.AddMessage(later);
    ASSERT_NE(buffer.ShownWidget(), nullptr);
    // Flushing ends the shown widget and stops the clock.
    CWidget* shown = buffer.ShownWidget();
    buffer.FlushMessages();
    EXPECT_TRUE(shown->HasEnded());
    EXPECT_EQ(buffer.m_Timer.m_Running, 0);
    m_Level.RemoveEndingActors();
}
