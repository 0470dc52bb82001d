// The warehouse as `./run.sh --game Warehouse.txt --input
// sample/Input/Warehouse.txt` runs it: datatool disc over sample/, then the
// game in fixed steps with the input script (the random generator seeded on
// the first frame), Tarrow's stages and the player watched after every shown
// frame.
#include "base/x_random.h"
#include "enemies/bosses/TarrowBoss1.h"
#include "enemies/bosses/TarrowBoss2.h"
#include "enemies/bosses/TarrowBoss3.h"
#include "game/Game.h"
#include "player/Player.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace
{
struct WarehouseFrame
{
    int     stage = 0; // 1 to 3: the live stage; 0 none
    int     state = 0, mode = 0;
    float   health = 0.0f;
    vector3 at{0.0f, 0.0f, 0.0f};
    int     playerMode = 0;
    vector3 player{0.0f, 0.0f, 0.0f};
};

std::vector<WarehouseFrame> s_WarehouseFrames;

template <class T> T* WarehouseLive(const CLevel& level)
{
    for (CBaseAI* a = CInlineGlobalLister<CBaseAI>::Front(); a; a = a->CInlineGlobalLister<CBaseAI>::NextListed())
        if (T* t = ActorAs<T>(a); t && t->m_pLevel == &level && !(t->m_PrivateFlags & CActor::PRIVATE_ENDED))
            return t;
    return nullptr;
}

void WatchWarehouse(int frame)
{
    WarehouseFrame* record = SampleFrameRecord(s_WarehouseFrames, frame, 105); // the audio driver seeds from the clock
    CCorvaneLevel*  level  = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    if (!record || !level)
        return;
    WarehouseFrame& f    = *record;
    CBadguy*        boss = nullptr;
    if ((boss = WarehouseLive<CTarrowBoss1>(*level)))
        f.stage = 1;
    else if ((boss = WarehouseLive<CTarrowBoss2>(*level)))
        f.stage = 2;
    else if ((boss = WarehouseLive<CTarrowBoss3>(*level)))
        f.stage = 3;
    if (boss)
    {
        f.state  = boss->StateId();
        f.mode   = boss->BadguyModeId();
        f.health = boss->Health();
        f.at     = boss->m_Position;
    }
    if (const CPlayer* player = level->FirstPlayer())
    {
        f.playerMode = player->CurrentModeId();
        f.player     = player->m_Position;
    }
    // CORVANE_TRACE=1 prints the watch every ten frames, for tuning the script.
    if (std::getenv("CORVANE_TRACE") &&
        (frame % 10 == 0 || (frame > 0 && s_WarehouseFrames[size_t(frame - 1)].mode != f.mode)))
        std::printf("%4d stage %d state %d mode %d health %.1f at (%.2f %.2f %.2f) player %d (%.2f %.2f)\n", frame,
                    f.stage, f.state, f.mode, f.health, f.at.x, f.at.y, f.at.z, f.playerMode, f.player.x, f.player.z);
}

constexpr int kWarehouseFrames = 2800;
} // namespace

TEST(WarehouseRun, TarrowsStagesFollowEachOtherAndTheLastDies)
{
    TempDir dir;
    s_WarehouseFrames.clear();
    ASSERT_EQ(RunSampleGame(dir, "Warehouse.txt", kWarehouseFrames, "Warehouse.txt", &WatchWarehouse), "");
    const std::vector<WarehouseFrame>& f = s_WarehouseFrames;
    ASSERT_GE(f.size(), size_t(kWarehouseFrames - 10));

    // One stage at a time, in order, each where the last one was.
    int first[4] = {-1, -1, -1, -1};
    for (size_t i = 1; i < f.size(); ++i)
    {
        ASSERT_GE(f[i].stage, f[i - 1].stage) << "frame " << i << ": a stage came back";
        if (f[i - 1].stage && f[i].stage > f[i - 1].stage)
        {
            ASSERT_EQ(f[i].stage, f[i - 1].stage + 1) << "frame " << i;
            first[f[i].stage] = int(i);
            const vector3 d   = f[i].at - f[i - 1].at;
            EXPECT_LT(d.Length(), 0.1f) << "stage " << f[i].stage << " appeared away from the one before, frame " << i;
        }
    }
    ASSERT_GE(first[2], 0) << "the second stage never appeared";
    ASSERT_GT(first[3], first[2]) << "the last stage never appeared";

    // The first stage walked its route: crate, down, second crate, down,
    // strafe line; the blows took its health to its last threshold.
    std::vector<int> states;
    for (int i = 0; i < first[2]; ++i)
        if (f[size_t(i)].state > CBaseEnemyAI::STATE_DO_NOTHING &&
            (states.empty() || states.back() != f[size_t(i)].state))
            states.push_back(f[size_t(i)].state);
    const std::vector<int> route = {CTarrowBoss1::STATE_CRATE, CTarrowBoss1::STATE_GOTO_1, CTarrowBoss1::STATE_CRATE_2,
                                    CTarrowBoss1::STATE_GOTO_3, CTarrowBoss1::STATE_CRATE_3};
    EXPECT_EQ(states, route);
    EXPECT_FLOAT_EQ(f[size_t(first[2] - 1)].health, 50.0f);

    // The second stage threw its volleys at the gun-fu marker until the
    // level sent it running.
    int molotovs = 0;
    for (int i = first[2] + 1; i < first[3]; ++i)
        molotovs +=
            f[size_t(i)].mode == CTarrowBoss2::MODE_MOLOTOV && f[size_t(i - 1)].mode != CTarrowBoss2::MODE_MOLOTOV;
    EXPECT_GE(molotovs, 10);
    EXPECT_EQ(f[size_t(first[3] - 1)].state, CTarrowBoss2::STATE_RUN);

    // The last stage: patterns, then the reload in which the player's three
    // blows land; the last one kills it, and the player is never thrown.
    int reload = -1, death = -1;
    for (size_t i = size_t(first[3]); i < f.size(); ++i)
    {
        if (reload < 0 && f[i].state == CTarrowBoss3::STATE_RELOAD_TARROW)
            reload = int(i);
        const int m = f[i].mode;
        if (death < 0 &&
            (m == CBaseEnemyAI::MODE_DEATH || m == CBadguy::MODE_STRONG_DEATH || m == CBadguy::MODE_PRONE_DEATH))
            death = int(i);
        EXPECT_NE(f[i].playerMode, 10364) << "frame " << i << ": countered and thrown";
    }
    ASSERT_GT(reload, first[3]) << "no reload";
    ASSERT_GT(death, reload) << "the last stage never died";
    EXPECT_EQ(f[size_t(reload - 1)].state, CTarrowBoss3::STATE_FIRING_PATTERN);
    EXPECT_FLOAT_EQ(f[size_t(death)].health, 0.0f);
    std::vector<int> blows; // the player's mode at each fall of the last stage's health
    for (int i = reload; i <= death; ++i)
        if (f[size_t(i)].health < f[size_t(i - 1)].health)
            blows.push_back(f[size_t(i)].playerMode);
    const std::vector<int> combo = {10508, 10509, 10510}; // "Melee.One", "Melee.Two", "Melee.Three"
    EXPECT_EQ(blows, combo);
    for (size_t i = size_t(death); i < f.size(); ++i)
        ASSERT_EQ(f[i].stage, 3) << "frame " << i << ": the dead stage made no other";
}
