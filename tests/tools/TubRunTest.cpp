// The tub in the game itself, as `./run.sh --game Tub.txt --input
// sample/Input/Tub.txt` runs it: datatool disc over sample/, then the game
// in fixed steps (the generator seeded on the first frame shown) with the
// boss's state and mode and whether player 0's camera is centred on it read
// after every shown frame.
#include "base/x_random.h"
#include "cameras/Camera.h"
#include "enemies/bosses/PinderBoss.h"
#include "game/Game.h"
#include "player/Player.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace
{
struct TubFrame
{
    bool present = false, centred = false;
    int  state = 0, mode = 0;
};

std::vector<TubFrame> s_TubFrames;

// Whether the camera's viewing direction passes within 0.05 of the boss at
// its distance from the player, worked out here from the angle between them.
bool TubCentred(CPlayer& player, const CActor& boss)
{
    CCamera* camera = player.Camera();
    if (!camera)
        return false;
    camera->ObjectToWorld();
    matrix4 v2w;
    camera->GetViewToWorldMatrix(v2w);
    vector3       f     = v2w.GetRow(2);
    const vector3 delta = boss.m_Position - player.m_Position;
    const float   dist  = delta.Length();
    if (dist <= 0.0f || f.Length() <= 0.0f)
        return false;
    const float cosine = std::clamp(f.Dot(delta) / (f.Length() * dist), -1.0f, 1.0f);
    return dist * (1.0f - cosine) < 0.05f;
}

void WatchTub(int frame)
{
    if (frame < 0)
        return;
    if (s_TubFrames.empty())
        x_srand(105);
    CCorvaneLevel* level = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    if (s_TubFrames.size() <= size_t(frame))
        s_TubFrames.resize(size_t(frame) + 1);
    TubFrame& f      = s_TubFrames[size_t(frame)];
    auto*     boss   = level ? ActorAs<CPinderBoss>(level->FindActor("Pinder")) : nullptr;
    CPlayer*  player = level ? level->FirstPlayer() : nullptr;
    if (!boss || !player)
        return;
    f.present = true;
    f.state   = boss->StateId();
    f.mode    = boss->PinderModeId();
    f.centred = TubCentred(*player, *boss);
}

constexpr int kTubFrames    = 1500;
constexpr int kTubFewFrames = 6;
} // namespace

// In its Voyeur phase the boss is up until the camera is centred on it,
// then ducks under within a few frames and stays down while the player keeps
// looking; once the player looks away it comes up again within a few
// frames. The level's links then start the Turret and the Rhino phases.
TEST(TubRun, TheBossDucksUnderWhileCentredAndComesUpWhenThePlayerLooksAway)
{
    s_TubFrames.clear();
    TempDir           dir;
    const std::string error = RunSampleGame(dir, "Tub.txt", kTubFrames, "Tub.txt", &WatchTub);
    ASSERT_EQ(error, "");
    const std::vector<TubFrame>& f = s_TubFrames;
    ASSERT_GE(f.size(), size_t(kTubFrames - 10));

    using B = CPinderBoss;
    std::ostringstream trace;
    int                submerges = 0, emerges = 0, lookedAway = 0, turret = -1, rhino = -1;
    for (size_t i = 1; i < f.size(); ++i)
    {
        const TubFrame& now = f[i];
        if (!now.present || !f[i - 1].present)
            continue;
        if (now.mode != f[i - 1].mode || now.centred != f[i - 1].centred)
            trace << i << ":" << now.state << "/" << now.mode << (now.centred ? "c" : "") << " ";
        if (turret < 0 && now.state == B::STATE_TURRET)
            turret = int(i);
        if (rhino < 0 && now.state == B::STATE_RHINO)
            rhino = int(i);
        if (now.state != B::STATE_VOYEUR || i + kTubFewFrames >= f.size())
            continue;
        // Up and centred: down within a few frames (while still centred).
        if (now.centred && (now.mode == B::MODE_TUB_IDLE_UP || now.mode == B::MODE_EMERGE))
        {
            bool ducked = false;
            for (size_t k = i; k <= i + kTubFewFrames && f[k].centred; ++k)
                ducked = ducked || f[k].mode == B::MODE_SUBMERGE || f[k].mode == B::MODE_TUB_IDLE_DOWN;
            bool stillCentred = true;
            for (size_t k = i; k <= i + kTubFewFrames; ++k)
                stillCentred = stillCentred && f[k].centred;
            if (stillCentred)
            {
                EXPECT_TRUE(ducked) << "frame " << i << ": " << trace.str();
            }
        }
        // Down and looked away from: up within a few frames.
        if (!now.centred && now.mode == B::MODE_TUB_IDLE_DOWN)
        {
            ++lookedAway;
            bool up = false;
            for (size_t k = i; k <= i + kTubFewFrames; ++k)
                up = up || f[k].mode == B::MODE_EMERGE || f[k].mode == B::MODE_TUB_IDLE_UP;
            EXPECT_TRUE(up) << "frame " << i << ": " << trace.str();
        }
        // Centred and down, it stays down.
        if (now.centred && f[i - 1].centred && f[i - 1].mode == B::MODE_TUB_IDLE_DOWN)
        {
            EXPECT_EQ(now.mode, B::MODE_TUB_IDLE_DOWN) << "frame " << i;
        }
        submerges += now.mode == B::MODE_SUBMERGE && f[i - 1].mode != B::MODE_SUBMERGE;
        emerges += now.mode == B::MODE_EMERGE && f[i - 1].mode != B::MODE_EMERGE;
    }
    EXPECT_GE(submerges, 2) << trace.str();
    EXPECT_GE(emerges, 1) << trace.str();
    EXPECT_GT(lookedAway, 0) << trace.str();
    EXPECT_GT(turret, 0) << trace.str();
    EXPECT_GT(rhino, turret) << trace.str();
}
