// The skinned mesh's playback run frame by frame: requests and their queue,
// cross-fades and their curves, pairs, loops, ends and root motion.
#include "../support/PrintCapture.h"
#include "SkinFixture.h"

namespace
{
class Playback : public SkinTest
{
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        KeyFn walk;
        walk.root = [](int i) { return vector3(0.1f * (float)i, 0.5f, 0.2f * (float)i); };
        Stream("walk.anm", 11, 10, walk); // 1 s, the root 1 along X and 2 along Z
        KeyFn turn;
        turn.bend = [](int i) { return (float)i * 3.1415927f / 20.0f; };
        Stream("turn.anm", 11, 10, turn);
        Stream("short.anm", 5, 10);  // 0.4 s
        Stream("still.anm", 1, 10);  // one key: duration 0
        Stream("eighths.anm", 5, 8); // 0.5 s in steps a float holds exactly
        m_Mesh = std::make_unique<SkinMesh>(&m_Rig);
        ASSERT_EQ(m_Mesh->LoadStreams(Names({"walk.anm", "turn.anm", "short.anm", "still.anm", "eighths.anm"}), {}), 1);
    }
    void TearDown() override
    {
        m_Mesh.reset();
        SkinTest::TearDown();
    }
    enum
    {
        WALK,
        TURN,
        SHORT,
        STILL,
        EIGHTHS
    };
    std::unique_ptr<SkinMesh> m_Mesh;
};
} // namespace

TEST_F(Playback, TheFirstRequestStartsAtOnceWithoutACrossFade)
{
    SkinMesh& m = *m_Mesh;
    m.SetAnimation(Request(TURN, 0, 0, 2, 0.5f)); // asks for a fade
    EXPECT_FALSE(m.GetHaveSetNewAnim());
    EXPECT_EQ(m.m_Main.m_Stream.m_animIndex, TURN);
    EXPECT_EQ(m.m_BlendState, 0);
    m.Frame(0.1f);
    EXPECT_EQ(m.m_StepWeight, 1.0f);
    EXPECT_EQ(m.m_BlendState, 1); // after the first evaluation
    EXPECT_NEAR(m.GetCurrentAnimationTime(), 0.1f, 1e-6f);
}

TEST_F(Playback, ACrossFadeStepsByItsCurveAndHoldsInTheFrameItsClockRunsOut)
{
    SkinMesh& m = *m_Mesh;
    m.SetAnimation(Request(WALK));
    m.Frame(0.1f);
    m.SetAnimation(Request(TURN, 0, 0, CMesh::BLEND_LINEAR, 0.2f));
    EXPECT_EQ(m.GetCurrentAnimation(), TURN); // the pending request answers
    m.Frame(0.1f);
    EXPECT_EQ(m.m_BlendState, 2);
    EXPECT_NEAR(m.m_StepWeight, 0.5f, 1e-6f); // linear: half the clock
    m.Frame(0.1f);
    EXPECT_EQ(m.m_StepWeight, 0.0f); // the clock ran out: the blended pose holds
    EXPECT_EQ(m.m_BlendState, 1);
    m.Frame(0.1f);
    EXPECT_EQ(m.m_StepWeight, 1.0f);

    // Blend time 0 or blend type 0 replaces at once.
    for (const CAnimData& r : {Request(WALK, 0, 0, CMesh::BLEND_LINEAR, 0.0f), Request(TURN, 0, 0, 0, 0.5f)})
    {
        m.SetAnimation(r);
        m.Frame(0.1f);
        EXPECT_EQ(m.m_BlendState, 1);
        EXPECT_EQ(m.m_StepWeight, 1.0f);
        EXPECT_EQ(m.m_Main.m_Stream.m_animIndex, r.m_Animation);
    }
}

TEST_F(Playback, BlendCurves)
{
    const float pi = 3.1415927f;
    struct
    {
        int   type;
        float expected;
    } cases[] = {
        {0, 0.3f},
        {1, 0.3f},
        {2, 1.0f - std::cos(0.3f * pi / 2)},
        {3, std::sin(0.3f * pi / 2)},
        {4, (1.0f + std::cos(pi * 0.7f)) / 2},
        {7, 0.3f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(m_Mesh->GetBlendEval((CMesh::eBlendType)c.type)(0.3f), c.expected, 1e-5f) << c.type;
}

TEST_F(Playback, ARequestWaitsForAnAnimationThatAsksToBeSeenToItsEnd)
{
    SkinMesh& m = *m_Mesh;
    m.SetAnimation(Request(SHORT, 1, 0, 0, 0.0f, CDynamicMeshBase::ANIM_WAIT_FOR_END));
    m.Frame(0.1f);
    m.SetAnimation(Request(WALK));
    int frames = 0;
    while (m.m_Main.m_Stream.m_animIndex == SHORT && frames < 20)
    {
        m.Frame(0.1f);
        ++frames;
    }
    // 0.1 s played; 0.3 s more to reach the end, then the walk starts.
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(m.m_Main.m_Stream.m_animIndex, WALK);
}

TEST_F(Playback, AListPlaysInOrderTheFirstOnesOnce)
{
    SkinMesh& m = *m_Mesh;
    m.SetAnimation(Request(WALK));
    m.Frame(0.1f);
    m.SetAnimation(std::vector<CAnimData>{Request(SHORT, 0), Request(SHORT, 2), Request(TURN, 0)});
    EXPECT_EQ(m.m_Main.m_Queue[0].m_PlayMode, 1);
    EXPECT_EQ(m.m_Main.m_Queue[1].m_PlayMode, 3);
    EXPECT_EQ(m.m_Main.m_Queue[2].m_PlayMode, 0);
    EXPECT_EQ(m.m_Main.m_Queue[2].m_Flags & 1u, 0u);
    std::vector<std::pair<int, int>> seen; // (animation, mode) at each change
    for (int f = 0; f < 40; ++f)
    {
        m.Frame(0.1f);
        const std::pair<int, int> now(m.m_Main.m_Stream.m_animIndex, m.m_Main.m_Stream.m_playMode);
        if (seen.empty() || seen.back() != now)
            seen.push_back(now);
    }
    const std::vector<std::pair<int, int>> expected = {{SHORT, 1}, {SHORT, 3}, {TURN, 0}};
    EXPECT_EQ(seen, expected);
}

TEST_F(Playback, EndsLoopsAndBackwardStarts)
{
    SkinMesh& m = *m_Mesh;
    // A backward mode starts one key before the end.
    m.SetAnimation(Request(EIGHTHS, 3));
    EXPECT_EQ(m.m_Main.m_Stream.m_time, 0.375f);
    EXPECT_EQ(m.m_Main.m_Stream.m_direction, -1);
    int frames = 0;
    while (!m.GetAnimReachedEnd() && frames < 10)
    {
        m.Frame(0.125f);
        ++frames;
    }
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(m.m_Main.m_Stream.m_time, 0.0f);

    // Looping forward counts each wrap.
    m.SetAnimation(Request(WALK, 0));
    int looped = 0;
    for (int f = 0; f < 25; ++f)
    {
        m.Frame(0.1f);
        looped += m.GetAnimLooped() ? 1 : 0;
    }
    EXPECT_EQ(m.GetAnimLoopCount(), 2);
    EXPECT_EQ(looped, 2);
}

TEST_F(Playback, APairSwitchesWhatItReportsWhenItsDeltaCrossesAHalf)
{
    SkinMesh& m = *m_Mesh;
    m.SetAnimationPair(Request(WALK, 0), Request(SHORT, 1));
    m.Frame(0.1f);
    ASSERT_TRUE(m.m_Flags & CDynamicMeshBase::FLAG_PAIR);
    // The pair's speed ends: 1, 1/0.4, 0.4/1, 1.
    EXPECT_NEAR(m.m_SpeedScaleEnds[1], 2.5f, 1e-5f);
    EXPECT_NEAR(m.m_SpeedScaleEnds[2], 0.4f, 1e-5f);
    EXPECT_EQ(m.GetCurrentAnimation(), WALK);
    EXPECT_FLOAT_EQ(m.GetCurrentAnimationDuration(), 1.0f);
    m.SetAnimationPairDelta(0.7f);
    m.Frame(0.1f);
    EXPECT_EQ(m.GetCurrentAnimation(), SHORT);
    EXPECT_FLOAT_EQ(m.GetCurrentAnimationDuration(), 0.4f);
    EXPECT_EQ(m.GetCurrentAnimationPlayMode(), 1);
    EXPECT_EQ(m.GetCurrentAnimationTime(), m.m_Pair.m_Stream.m_time);
    EXPECT_NE(m.m_Pair.m_Stream.m_time, m.m_Main.m_Stream.m_time);
    EXPECT_EQ(m.m_Main.m_Stream.m_weight, 0.7f);
    m.SetAnimationPairDelta(0.2f);
    EXPECT_EQ(m.GetCurrentAnimation(), WALK);
}

TEST_F(Playback, TranslationTransferOnXGivesTheActorXAndKeepsYAndZInTheRenderedRoot)
{
    SkinMesh& m = *m_Mesh;
    m.SetAnimation(Request(WALK, 0, CDynamicMeshBase::ROOT_TRANS_X));
    float actorX = 0.0f;
    for (int f = 1; f <= 5; ++f)
    {
        m.Frame(0.1f);
        vector3 rel, abs;
        m.GetRelativeRootTranslate(rel);
        m.GetAbsoluteRootTranslate(abs);
        actorX += rel.x;
        EXPECT_NEAR(rel.x, 0.1f, 1e-5f) << f;
        EXPECT_EQ(rel.y, 0.0f);
        EXPECT_EQ(rel.z, 0.0f);
        EXPECT_NEAR(m.m_RenderRootTranslation.x, 0.0f, 1e-6f); // key 0's X
        EXPECT_NEAR(m.m_RenderRootTranslation.y, 0.5f, 1e-5f);
        EXPECT_NEAR(m.m_RenderRootTranslation.z, 0.2f * (float)f, 1e-4f);
        EXPECT_NEAR(m.m_RootMatrix.m[3][2], 0.2f * (float)f, 1e-4f);
    }
    EXPECT_NEAR(actorX, 0.5f, 1e-4f);

    // Across the loop: the last key's rest plus the new start's motion.
    for (int f = 6; f <= 12; ++f)
    {
        m.Frame(0.1f);
        vector3 rel;
        m.GetRelativeRootTranslate(rel);
        EXPECT_NEAR(rel.x, 0.1f, 1e-4f) << f;
    }
}

TEST_F(Playback, RotationTransferHandsTheTurnToTheActor)
{
    KeyFn spin;
    spin.twist = [](int i) { return 0.1f * (float)i; };
    Stream("spin.anm", 11, 10, spin);
    SkinMesh m(&m_Rig);
    m.LoadStreams(Names({"spin.anm"}), {});
    // Y only: each frame hands over that frame's turn; the rendered root
    // keeps the rotation the animation started from (key 0's: none).
    m.SetAnimation(Request(0, 0, CDynamicMeshBase::ROOT_ROTATE_Y));
    for (int f = 1; f <= 3; ++f)
    {
        m.Frame(0.1f);
        quaternion rel;
        m.GetRelativeRootRotate(rel);
        EXPECT_NEAR(std::fabs(rel.y), std::sin(0.05f), 1e-3f) << f;
        const quaternion& root = m.m_pBlendStreams[0].m_rotation;
        EXPECT_NEAR(root.y, 0.0f, 1e-3f) << f;
    }
    // Every axis: the turn since the start, the rendered root unturned. The
    // new animation's first frame is its start.
    m.SetAnimation(Request(
        0, 0, CDynamicMeshBase::ROOT_ROTATE_X | CDynamicMeshBase::ROOT_ROTATE_Y | CDynamicMeshBase::ROOT_ROTATE_Z));
    const float start = 0.1f; // the time after the new animation's first frame
    for (int f = 1; f <= 3; ++f)
    {
        m.Frame(0.1f);
        quaternion rel;
        m.GetRelativeRootRotate(rel);
        EXPECT_NEAR(std::fabs(rel.y), std::sin((m.m_Main.m_Stream.m_time - start) / 2), 2e-3f) << f;
        EXPECT_NEAR(std::fabs(m.m_pBlendStreams[0].m_rotation.w), 1.0f, 1e-6f);
    }
}

TEST_F(Playback, BadRequestsAreRefusedOrCut)
{
    SkinMesh&    m = *m_Mesh;
    PrintCapture capture;
    m.SetAnimation(Request(9)); // names no stream
    EXPECT_EQ(m.m_Main.m_Stream.m_animIndex, -1);
    EXPECT_FALSE(m.GetHaveSetNewAnim());

    m.SetAnimation(std::vector<CAnimData>(5, Request(SHORT)));
    EXPECT_EQ(m.m_Main.m_Count, 3);
    EXPECT_NE(capture.Text().find("dropped"), std::string::npos);

    // A zero duration: the time becomes 0, with no endless loop.
    m.SetAnimation(Request(STILL));
    m.Frame(0.1f);
    m.SetCurrentAnimationTime(5.0f);
    EXPECT_EQ(m.m_Main.m_Stream.m_time, 0.0f);
    m.SetAnimation(Request(WALK));
    m.Frame(0.1f);
    m.SetCurrentAnimationTime(2.25f);
    EXPECT_NEAR(m.m_Main.m_Stream.m_time, 0.25f, 1e-5f);

    // Relative time from an animation of zero duration starts at 0.
    m.SetAnimation(Request(STILL));
    m.Frame(0.1f);
    m.SetAnimation(Request(WALK, 0, 0, 0, 0.0f, CDynamicMeshBase::ANIM_RELATIVE_TIME));
    m.Frame(0.0f);
    EXPECT_EQ(m.m_Main.m_Stream.m_time, 0.0f);
    EXPECT_TRUE(m.m_Flags & CDynamicMeshBase::FLAG_RELATIVE_TIME);
}

TEST_F(Playback, RelativeTimeStartsAtTheSameFraction)
{
    SkinMesh& m = *m_Mesh;
    m.SetAnimation(Request(SHORT, 0));
    m.Frame(0.1f);
    m.Frame(0.1f); // 0.2 of 0.4: half
    m.SetAnimation(Request(WALK, 0, 0, 0, 0.0f, CDynamicMeshBase::ANIM_RELATIVE_TIME));
    m.Frame(0.0f);
    EXPECT_NEAR(m.m_Main.m_Stream.m_time, 0.5f, 1e-5f);
}

TEST_F(Playback, WithoutAnimationsNothingPlays)
{
    SkinMesh m(&m_Rig);
    m.SetAnimation(Request(0));
    float before = 1.0f, after = 1.0f;
    m.Update(0.1f, &before, &after);
    EXPECT_EQ(before, 0.0f);
    EXPECT_EQ(after, 0.0f);
    EXPECT_EQ(m.GetCurrentAnimationTime(), 0.0f);
}

TEST_F(Playback, TranslationTransferCases)
{
    SkinMesh&                    m    = *m_Mesh;
    const Anim::CSkeletonStream* walk = m.StreamOf(WALK);
    const Anim::CSkeletonStream* flat = m.StreamOf(TURN); // its root stays at the origin
    const vector3                previous(0.95f, 0.5f, 1.9f), current(0.05f, 0.5f, 0.1f);
    struct
    {
        const char*                  what;
        int                          result, newAnim, wentDown;
        u32                          flags;
        const Anim::CSkeletonStream* pair;
        float                        x, z; // the delta's
    } cases[] = {
        {"looped: the last key's rest and the new start", 1, 0, 0, 0, nullptr, 0.1f, 0.2f},
        {"looped with a pair at 0.5", 1, 0, 0, 0, flat, 0.1f + 0.5f * (-0.9f - 0.1f), 0.2f + 0.5f * (-1.8f - 0.2f)},
        {"looped backward: last frame's delta kept", 2, 0, 0, 0, nullptr, 7.0f, 8.0f},
        {"playing on", 0, 0, 0, 0, nullptr, 0.05f - 0.95f, 0.1f - 1.9f},
        {"new animation: from key 0", 0, 1, 0, 0, nullptr, 0.05f, 0.1f},
        // Relative time, the start at 0.5 s (x 0.5, z 1).
        {"new animation, relative time", 0, 1, 0, CDynamicMeshBase::FLAG_RELATIVE_TIME, nullptr, -0.45f, -0.9f},
        {"new animation, relative time, wrapped", 0, 1, 1, CDynamicMeshBase::FLAG_RELATIVE_TIME, nullptr, 0.55f, 1.1f},
    };
    for (const auto& c : cases)
    {
        m.m_LastTimeResult = c.result;
        m.m_Flags          = c.flags;
        m.m_PairDelta      = 0.5f;
        m.m_MainTimeBefore = 0.5f;
        m.m_PairTimeBefore = 0.5f;
        vector3 root(9, 9, 9), delta(7, 6, 8);
        m.TransferTranslation(root, delta, current, previous, c.newAnim, c.wentDown, walk, c.pair, 1, 0, 1);
        EXPECT_NEAR(delta.x, c.x, 1e-4f) << c.what;
        EXPECT_NEAR(delta.z, c.z, 1e-4f) << c.what;
        // Transferred axes leave the rendered root; the others stay in it.
        EXPECT_EQ(delta.y, 0.0f) << c.what;
        EXPECT_EQ(root, vector3(0.0f, 0.5f, 0.0f)) << c.what;
    }
}
