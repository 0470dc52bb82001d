#include "actors/engine/TimedDebugMessage.h"
#include "game/level/Level.h"

#include <gtest/gtest.h>

namespace
{
// Timed messages in a level, stepped as the level's update steps its actors.
class TimedMessages : public ::testing::Test
{
protected:
    void Step(float dt)
    {
        level.ForEachActor(
            [&](CActor* a)
            {
                if (!a->HasEnded())
                    a->Update(dt);
            });
        level.CleanUp();
    }
    static float Top(const CTimedDebugMessage* m) { return m->m_FinalRect[1]; }
    CLevel       level;
};
} // namespace

TEST_F(TimedMessages, MessagesOfALevelStackAboveTheirLowerEdgeAndEndInTurn)
{
    float sw, sh;
    CWidget::ScreenPixels(sw, sh);
    CTimedDebugMessage* first  = CTimedDebugMessage::Spawn(&level, "first", 1.0f);
    CTimedDebugMessage* second = CTimedDebugMessage::Spawn(&level, "second", 2.0f);
    CLevel              other;
    CTimedDebugMessage* elsewhere = CTimedDebugMessage::Spawn(&other, "elsewhere", 5.0f);
    ASSERT_NE(CTimedDebugMessage::m_Messages, nullptr);
    EXPECT_EQ(CTimedDebugMessage::m_Messages->size(), 3u);
    EXPECT_TRUE(first->m_WidgetFlags & CWidget::FLAG_IGNORE_SCREEN_PROXY);

    // Each takes a twentieth of the screen height; the block ends at 0.9,
    // the oldest on top; the other level's message does not count.
    Step(0.5f);
    EXPECT_FLOAT_EQ(Top(first), 0.8f * sh);
    EXPECT_FLOAT_EQ(Top(second), 0.85f * sh);
    EXPECT_FALSE(first->HasEnded());

    Step(0.5f); // the first's second is up
    EXPECT_EQ(CTimedDebugMessage::m_Messages->size(), 2u);
    Step(0.25f);
    EXPECT_FLOAT_EQ(Top(second), 0.85f * sh);
    Step(0.75f);
    EXPECT_EQ(CTimedDebugMessage::m_Messages->size(), 1u);
    EXPECT_EQ(CTimedDebugMessage::m_Messages->front(), elsewhere);

    // A taller message takes a larger share.
    CTimedDebugMessage* tall = CTimedDebugMessage::Spawn(&level, "tall", 1.0f);
    tall->SetScale(vector3(1.0f, 2.0f, 1.0f));
    Step(0.1f);
    EXPECT_FLOAT_EQ(Top(tall), 0.8f * sh);
    other.DeleteActors();
    level.DeleteActors();
    EXPECT_EQ(CTimedDebugMessage::m_Messages, nullptr);
}
