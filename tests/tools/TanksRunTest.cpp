// Rhosa's tanks level as `./run.sh --game Tanks.txt --input
// sample/Input/Tanks.txt` runs it: datatool disc over sample/, then the game
// in fixed steps with the input script, Rhosa watched after every shown
// frame.
#include "base/x_random.h"
#include "enemies/bosses/RhosaBoss.h"
#include "game/Game.h"
#include "player/Player.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct TanksFrame
{
    int     state = 0, mode = 0;
    float   health = -1.0f, yawToPlayer = 0.0f;
    vector3 position{0.0f, 0.0f, 0.0f};
};

std::vector<TanksFrame> s_TanksFrames;

void WatchRhosa(int frame)
{
    if (frame < 0)
        return;
    // The level's draws from here on follow one seed.
    if (frame == 0)
        x_srand(105);
    if (s_TanksFrames.size() <= size_t(frame))
        s_TanksFrames.resize(size_t(frame) + 1);
    CCorvaneLevel* level = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    CRhosaBoss*    rhosa = level ? dynamic_cast<CRhosaBoss*>(level->FindActor("Rhosa")) : nullptr;
    if (!rhosa)
        return;
    TanksFrame& f = s_TanksFrames[size_t(frame)];
    f.state       = rhosa->StateId();
    f.mode        = rhosa->RhosaModeId();
    f.health      = rhosa->Health();
    f.position    = rhosa->m_Position;
    if (const CPlayer* player = level->FirstPlayer())
        f.yawToPlayer = rhosa->YawTo(*player);
    // CORVANE_TRACE=1 prints the watch every ten frames, for tuning the script.
    if (std::getenv("CORVANE_TRACE") && frame % 10 == 0)
        std::printf("%4d rhosa state %d mode %d health %.1f at (%.2f %.2f %.2f) yaw to player %.2f marker %s\n", frame,
                    f.state, f.mode, f.health, f.position.x, f.position.y, f.position.z, f.yawToPlayer,
                    rhosa->m_CurrentMarker.get() ? rhosa->m_CurrentMarker.get()->m_RunTimeName.c_str() : "-");
}

constexpr int kTanksFrames = 900;
} // namespace

// She runs to a cache with her back to the player, steps her weapon state
// there, and the player's first round in her tanks from behind (she starts
// below half health) switches her to the flamethrower, once.
TEST(TanksRun, ShotInHerTanksFromBehindSheTakesUpTheFlamethrowerOnce)
{
    TempDir dir;
    s_TanksFrames.clear();
    ASSERT_EQ(RunSampleGame(dir, "Tanks.txt", kTanksFrames, "Tanks.txt", &WatchRhosa), "");
    const std::vector<TanksFrame>& f = s_TanksFrames;
    ASSERT_GE(f.size(), size_t(kTanksFrames - 10));

    int firstBurst = -1, flames = -1, entries = 0;
    for (size_t i = 1; i < f.size(); ++i)
    {
        if (firstBurst < 0 && f[i].state == CRhosaBoss::STATE_BURST_FIRE)
            firstBurst = int(i);
        if (f[i].state == CRhosaBoss::STATE_FLAMETHROWER && f[i - 1].state != CRhosaBoss::STATE_FLAMETHROWER)
        {
            ++entries;
            if (flames < 0)
                flames = int(i);
        }
    }
    EXPECT_EQ(f[1].state, CRhosaBoss::STATE_SINGLE_FIRE) << "she starts in her single-fire state";
    EXPECT_GE(firstBurst, 0) << "she never reaches a cache to take up her burst-fire gun";
    EXPECT_LT(firstBurst, flames) << "the burst-fire state comes first, at the cache";
    ASSERT_GE(flames, 0) << "she never takes up the flamethrower";
    EXPECT_EQ(entries, 1);
    // The hit came from behind her and hurt her; the rounds in her figure
    // before it did not.
    EXPECT_GE(std::fabs(f[size_t(flames) - 1].yawToPlayer), 1.5707963f);
    EXPECT_LT(f[size_t(flames)].health, f[size_t(flames) - 1].health);
    EXPECT_FLOAT_EQ(f[size_t(flames) - 1].health, 45.0f) << "no round hurt her before";
    for (size_t i = size_t(flames); i < f.size(); ++i)
        EXPECT_EQ(f[i].state, CRhosaBoss::STATE_FLAMETHROWER) << "frame " << i;
}
