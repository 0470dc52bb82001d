#include "game/level/Level.h"
#include "player/Player.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// A player facing -z with its aim straight ahead, past its first update.
struct MovementWorld
{
    MovementWorld()
    {
        player = new CPlayer;
        level.SpawnActor(player, nullptr);
        player->SetRotations(0.0f, 0.0f, 0.0f);
        player->m_updateFlags |= 1;
    }
    // The class for a heading `degrees` clockwise (seen from above) of the aim.
    CPlayer::PlayerMovement At(float degrees)
    {
        const float a = degrees * X_DEG_TO_RAD;
        player->SetDesiredHeading(vector3(std::sin(a), 0.0f, -std::cos(a)));
        return player->CurrentPlayerMovement();
    }

    CTestGame  game;
    CLevel     level;
    ScopedGame installed{game};
    CPlayer*   player = nullptr;
};
} // namespace

TEST(PlayerMovement, ClassesSplitAtTheDiagonalsAndHoldTheirQuarterTenDegreesWider)
{
    const CPlayer::PlayerMovement F = CPlayer::MOVEMENT_FORWARD, R = CPlayer::MOVEMENT_RIGHT,
                                  B = CPlayer::MOVEMENT_BACKWARD, L = CPlayer::MOVEMENT_LEFT,
                                  N = CPlayer::MOVEMENT_NONE;
    const struct
    {
        CPlayer::PlayerMovement from;
        float                   degrees;
        CPlayer::PlayerMovement to;
    } cases[] = {
        // From idle the raw class is taken.
        {N, 44.0f, F},
        {N, 46.0f, R},
        {N, 54.0f, R},
        {N, 56.0f, R},
        {N, 134.0f, R},
        {N, 136.0f, B},
        {N, 226.0f, L},
        {N, 314.0f, L},
        {N, 316.0f, F},
        // Forward holds to 55 degrees either side.
        {F, 44.0f, F},
        {F, 46.0f, F},
        {F, 54.0f, F},
        {F, 56.0f, R},
        {F, 306.0f, F},
        {F, 304.0f, L},
        // The others hold their quarter widened by 10 degrees.
        {R, 36.0f, R},
        {R, 34.0f, F},
        {R, 144.0f, R},
        {R, 146.0f, B},
        {B, 126.0f, B},
        {B, 124.0f, R},
        {B, 234.0f, B},
        {L, 216.0f, L},
        {L, 214.0f, B},
        {L, 324.0f, L},
        {L, 326.0f, F},
    };
    for (const auto& c : cases)
    {
        MovementWorld w;
        w.player->m_movement = c.from;
        EXPECT_EQ(w.At(c.degrees), c.to) << c.from << " at " << c.degrees;
        EXPECT_EQ(w.player->m_movement, c.to);
    }
}

TEST(PlayerMovement, TheWallHugMirrorsTheClasses)
{
    MovementWorld w;
    w.player->m_StateId = CPlayer::STATE_WALLHUG;
    EXPECT_EQ(w.At(0.0f), CPlayer::MOVEMENT_BACKWARD);
    EXPECT_EQ(w.At(90.0f), CPlayer::MOVEMENT_LEFT);
    EXPECT_EQ(w.At(180.0f), CPlayer::MOVEMENT_FORWARD);
}

// A short heading or the fall answer idle and keep the cache; before the
// first update the cache is all there is.
TEST(PlayerMovement, AShortHeadingOrAFallAnswersIdleAndKeepsTheClass)
{
    MovementWorld w;
    EXPECT_EQ(w.At(90.0f), CPlayer::MOVEMENT_RIGHT);
    w.player->SetDesiredHeading(vector3(0.03f, 0.0f, -0.01f)); // squared length 0.001
    EXPECT_EQ(w.player->CurrentPlayerMovement(), CPlayer::MOVEMENT_NONE);
    EXPECT_EQ(w.player->m_movement, CPlayer::MOVEMENT_RIGHT);
    // Compared with the kept class: 40 degrees stays right.
    EXPECT_EQ(w.At(40.0f), CPlayer::MOVEMENT_RIGHT);

    ASSERT_EQ(w.player->SetMode(CPlayer::MODE_FALL), 1);
    EXPECT_EQ(w.At(180.0f), CPlayer::MOVEMENT_NONE);
    EXPECT_EQ(w.player->m_movement, CPlayer::MOVEMENT_RIGHT);

    w.player->m_updateFlags = 0;
    EXPECT_EQ(w.At(180.0f), CPlayer::MOVEMENT_RIGHT);
}

TEST(PlayerMovement, BlendToHeadingTurnsByAShareOfTheError)
{
    MovementWorld w;
    w.player->SetTurnSpeed(X_PI);
    radian3 r;
    // Toward +x, a quarter turn to the right (yaw -pi/2): 0.1 s turns pi/10 of it.
    EXPECT_TRUE(w.player->BlendToHeading(vector3(1.0f, 0.0f, 0.0f), 0.1f));
    w.player->GetRotations(&r);
    EXPECT_NEAR(r.yaw, -X_HALF_PI * X_PI * 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(r.pitch, 0.0f);
    // A whole second turns the rest at most once.
    EXPECT_TRUE(w.player->BlendToHeading(vector3(1.0f, 0.0f, 0.0f), 1.0f));
    w.player->GetRotations(&r);
    EXPECT_NEAR(r.yaw, -X_HALF_PI, 1e-4f);
    EXPECT_FALSE(w.player->BlendToHeading(vector3(1.0f, 0.0f, 0.0f), 1.0f));
    // No horizontal direction: no turn.
    EXPECT_FALSE(w.player->BlendToHeading(vector3(0.0005f, 1.0f, -0.0005f), 1.0f));
    w.player->GetRotations(&r);
    EXPECT_NEAR(r.yaw, -X_HALF_PI, 1e-4f);
}
