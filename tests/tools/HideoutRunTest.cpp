// The hideout in the game itself, as `./run.sh --game Hideout.txt --input
// sample/Input/Hideout.txt` runs it: datatool disc over sample/, then the
// game in fixed steps (the generator seeded on the first frame shown) with
// the boss's mode, place, health and gun read after every shown frame.
#include "ai/AIMarker.h"
#include "base/x_random.h"
#include "enemies/bosses/VexilBoss.h"
#include "game/Game.h"
#include "player/Player.h"
#include "player/PlayerController.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct HideoutFrame
{
    bool        present = false;
    int         mode    = 0;
    std::string position; // the current firing position's name
    vector3     place;
    float       health    = 0.0f;
    bool        autoFires = false; // the rifle in its automatic burst
};

std::vector<HideoutFrame> s_HideoutFrames;
std::vector<std::string>  s_HideoutMarkers; // name and position of each type-9 marker

void WatchHideout(int frame)
{
    if (frame < 0)
        return;
    if (s_HideoutFrames.empty())
        x_srand(104);
    CCorvaneLevel* level = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    if (s_HideoutFrames.size() <= size_t(frame))
        s_HideoutFrames.resize(size_t(frame) + 1);
    HideoutFrame& f    = s_HideoutFrames[size_t(frame)];
    auto*         boss = level ? ActorAs<CVexilBoss>(level->FindActor("Vexil")) : nullptr;
    if (!boss)
        return;
    if (s_HideoutMarkers.empty())
        for (CAIMarker* m : boss->m_FiringPositions)
            s_HideoutMarkers.push_back(m->IdText());
    f.present  = true;
    f.mode     = boss->VexilModeId();
    f.position = boss->m_pCurrentPosition ? boss->m_pCurrentPosition->IdText() : "";
    f.place    = boss->m_Position;
    f.health   = boss->Health();
    if (const CAIWeapon* gun = boss->CurrentWeapon())
        f.autoFires = gun->m_AutoFire && gun->m_AutoFireState == CAIWeapon::AUTO_FIRE_FIRING;
    if (std::getenv("CORVANE_TRACE") && frame % 4 == 0)
        if (CPlayer* player = level->FirstPlayer())
        {
            CActor *primary = nullptr, *secondary = nullptr;
            player->GetCurrentTargets(primary, secondary);
            const vector3 t = player->PlayerController().TargetPosition();
            std::printf("%4d boss mode %d at (%.2f %.2f %.2f) hp %.0f hidden %d | player %d/%d aim (%.2f %.2f %.2f) "
                        "target %s health %.0f\n",
                        frame, f.mode, f.place.x, f.place.y, f.place.z, f.health, (int)(boss->m_PublicSettings & 1),
                        player->StateId(), player->CurrentModeId(), t.x, t.y, t.z,
                        primary ? primary->m_RunTimeName.c_str() : "-", player->Health());
        }
}

constexpr int kHideoutFrames = 1500;

bool HideoutFiring(int mode) { return mode >= CVexilBoss::MODE_FIRE_LEFT && mode <= CVexilBoss::MODE_FIRE_RIGHT_LOOP; }
bool HideoutExposed(int mode)
{
    return HideoutFiring(mode) || (mode >= CVexilBoss::MODE_DAMAGE_LEFT && mode <= CVexilBoss::MODE_DAMAGE_RIGHT) ||
           (mode >= CVexilBoss::MODE_RELOAD_LEFT && mode <= CVexilBoss::MODE_RELOAD_RIGHT_LOOP);
}
} // namespace

// The boss takes its three firing positions' places in turn and runs its
// cycle: the gun comes up, the rifle fires in its loop, it reloads, ducks
// back and moves on, at least twice over. The player's rounds, fired while
// it shoots from the middle position, count only while it is exposed: each
// flinches it and its fire resumes, until the loss passes its allowance and
// it breaks off.
TEST(HideoutRun, TheBossRunsTwoFullCyclesBetweenItsPositions)
{
    s_HideoutFrames.clear();
    s_HideoutMarkers.clear();
    TempDir           dir;
    const std::string error = RunSampleGame(dir, "Hideout.txt", kHideoutFrames, "Hideout.txt", &WatchHideout);
    ASSERT_EQ(error, "");
    const std::vector<HideoutFrame>& f = s_HideoutFrames;
    ASSERT_GE(f.size(), size_t(kHideoutFrames - 10));
    EXPECT_EQ(s_HideoutMarkers.size(), 3u);

    std::ostringstream trace; // the mode changes, for a failure's message
    // One cycle: fire loop, reload, return, then a move to another position.
    int   cycles = 0, moves = 0, burstFrames = 0, hits = 0, flinches = 0, resumed = 0, breaks = 0;
    bool  looped = false, reloaded = false, returned = false;
    float healthAtFireStart = 0.0f;
    for (size_t i = 1; i < f.size(); ++i)
    {
        const HideoutFrame &now = f[i], &before = f[i - 1];
        if (!now.present || !before.present)
            continue;
        if (now.mode != before.mode)
            trace << i << ":" << now.mode << "@" << now.position << " ";
        if (now.position != before.position)
        {
            ++moves;
            if (looped && reloaded && returned)
                ++cycles;
            looped = reloaded = returned = false;
        }
        looped = looped || now.mode == CVexilBoss::MODE_FIRE_LEFT_LOOP || now.mode == CVexilBoss::MODE_FIRE_RIGHT_LOOP;
        reloaded = reloaded ||
                   (looped && (now.mode == CVexilBoss::MODE_RELOAD_LEFT || now.mode == CVexilBoss::MODE_RELOAD_RIGHT));
        returned =
            returned ||
            (reloaded && (now.mode == CVexilBoss::MODE_RETURN_LEFT || now.mode == CVexilBoss::MODE_RETURN_RIGHT));
        burstFrames += now.autoFires;
        // It stands where its position is.
        EXPECT_NEAR(now.place.z, -10.0f, 1e-3f) << i;
        // The rifle bursts only while it fires.
        if (now.autoFires)
        {
            EXPECT_TRUE(HideoutFiring(now.mode)) << i << " mode " << now.mode;
        }
        if (now.health < before.health)
        {
            ++hits;
            EXPECT_TRUE(HideoutExposed(before.mode)) << i << " mode " << before.mode;
        }
        if (now.mode == before.mode)
            continue;
        if (now.mode == CVexilBoss::MODE_FIRE_LEFT || now.mode == CVexilBoss::MODE_FIRE_RIGHT)
            healthAtFireStart = now.health;
        // A hit flinches it and the fire it broke off resumes; losing more
        // than its allowance (30) at one position breaks it off.
        if (now.mode == CVexilBoss::MODE_DAMAGE_LEFT || now.mode == CVexilBoss::MODE_DAMAGE_RIGHT)
            ++flinches;
        if ((before.mode == CVexilBoss::MODE_DAMAGE_LEFT || before.mode == CVexilBoss::MODE_DAMAGE_RIGHT) &&
            HideoutFiring(now.mode))
            ++resumed;
        if (now.mode == CVexilBoss::MODE_MAJOR_DAMAGE_LEFT || now.mode == CVexilBoss::MODE_MAJOR_DAMAGE_RIGHT)
        {
            ++breaks;
            EXPECT_GT(healthAtFireStart - now.health, 30.0f) << i;
        }
    }
    EXPECT_GE(cycles, 2) << trace.str();
    EXPECT_GE(moves, 2) << trace.str();
    EXPECT_GT(burstFrames, 60);
    // The player's taps while it fires from the middle: four rounds strike.
    EXPECT_EQ(hits, 4) << trace.str();
    EXPECT_GE(flinches, 1) << trace.str();
    EXPECT_GE(resumed, 1) << trace.str();
    EXPECT_EQ(breaks, 1) << trace.str();
    EXPECT_GT(f.back().health, 0.0f);
}
