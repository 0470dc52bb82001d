// The root-only player that the cinema camera flies with.
#include "animation/SimpleAnimation.h"

#include "AnimFixture.h"

using namespace Anim;

namespace
{
// One bone moving 2 along x a second for 2 seconds, not turning.
const char* const kSlide = "rate 1\nframes 3\nbone 6\nr 0 0 0 1\nr 0 0 0 1\nr 0 0 0 1\nt 0 0 0\nt 2 0 0\nt 4 0 0\n";

void ExpectIdentityFlipped(const quaternion& q)
{
    EXPECT_NEAR(q.x, 0.0f, 1e-5f);
    EXPECT_NEAR(q.y, 0.0f, 1e-5f);
    EXPECT_NEAR(q.z, 0.0f, 1e-5f);
    // Packed keys are not exactly unit length.
    EXPECT_NEAR(q.w, -1.0f, 2e-3f);
}
} // namespace

TEST_F(AnimTest, SimpleAnimationHandsOutTheRootsMovementPerStep)
{
    CSkeletonStream s;
    ASSERT_EQ(Load(s, Written(Keys(kSlide), TOOLS_AnimOptions())), 1);
    CSkeleton skeleton;
    skeleton.BuildDummySkeleton(quaternion(0, 0, 0, 1));

    {
        // Never set up: 0, outputs untouched.
        CSimpleAnimation player;
        vector3          t(7, 7, 7);
        quaternion       q(1, 2, 3, 4);
        EXPECT_EQ(player.Update(t, q, 0.5f), 0);
        EXPECT_EQ(t.x, 7.0f);
        EXPECT_EQ(q.w, 4.0f);
    }
    struct Case
    {
        float speed;
        float step;
        float moved; // x per step while the stream runs
    };
    for (const Case& c : {Case{1.0f, 0.5f, 1.0f}, Case{2.0f, 0.5f, 2.0f}, Case{1.0f, 0.25f, 0.5f}})
    {
        CSimpleAnimation player;
        player.Setup(&skeleton, &s, c.speed, ePlayMode(1)); // the stream's mode 1 stops at the end
        vector3    t;
        quaternion q;
        player.Update(t, q, 0.0f);
        EXPECT_NEAR(t.x, 0.0f, 1e-5f);
        ExpectIdentityFlipped(q);
        float total = 0.0f;
        for (int i = 0; i < 40; ++i)
        {
            player.Update(t, q, c.step);
            EXPECT_NEAR(t.y, 0.0f, 1e-5f);
            ExpectIdentityFlipped(q);
            if (total + c.moved <= 4.0f + 1e-4f)
            {
                EXPECT_NEAR(t.x, c.moved, 1e-3f) << c.speed << " " << i;
            }
            total += t.x;
        }
        // Stopped at the end: it moved the whole slide and no further.
        EXPECT_NEAR(total, 4.0f, 1e-3f);
        EXPECT_NEAR(t.x, 0.0f, 1e-6f);
    }
}

TEST_F(AnimTest, SimpleAnimationTurnsTheRootThroughTheBindRotationOnTheLeft)
{
    // A quarter turn about y over one second.
    CSkeletonStream s;
    ASSERT_EQ(
        Load(s, Written(Keys("rate 1\nframes 2\nbone 6\nr 0 0 0 1\nr 0 0.70710677 0 0.70710677\nt 0 0 0\nt 0 0 0\n"),
                        TOOLS_AnimOptions())),
        1);
    CSkeleton skeleton;
    skeleton.BuildDummySkeleton(quaternion(0, 0, 0, 1));
    CSimpleAnimation player;
    player.Setup(&skeleton, &s, 1.0f, ePlayMode(1));
    const quaternion& bind = CSimpleAnimation::BindRotation;
    EXPECT_NEAR(player.m_PreviousRotation.x, bind.x, 1e-3f);
    EXPECT_NEAR(player.m_PreviousRotation.w, bind.w, 1e-3f);

    vector3    t;
    quaternion d;
    player.Update(t, d, 1.0f);
    // Bind on the left: (-0.5, 0.5, 0.5, 0.5)(0, s, 0, s) with s = 0.7071, not the product the other way round.
    const quaternion expected = bind * quaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    const quaternion wrong    = quaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f) * bind;
    ASSERT_GT(std::fabs(expected.z - wrong.z), 0.5f);
    EXPECT_NEAR(player.m_PreviousRotation.x, expected.x, 2e-3f);
    EXPECT_NEAR(player.m_PreviousRotation.y, expected.y, 2e-3f);
    EXPECT_NEAR(player.m_PreviousRotation.z, expected.z, 2e-3f);
    EXPECT_NEAR(player.m_PreviousRotation.w, expected.w, 2e-3f);
    // The delta, its sign flipped, turns the previous rotation into the new one from the right.
    const quaternion back = bind * quaternion(-d.x, -d.y, -d.z, -d.w);
    EXPECT_NEAR(std::fabs(back.x * expected.x + back.y * expected.y + back.z * expected.z + back.w * expected.w), 1.0f,
                2e-3f);
}
