// The Kessa yard in the game itself, as `./run.sh --game KessaYard.txt
// --input sample/Input/KessaYard.txt` runs it: datatool disc over sample/,
// then the game in fixed steps (the generator seeded on the first frame
// shown) with each enemy's mode, state and health read after every frame.
#include "ai/AIWeapon.h"
#include "base/x_random.h"
#include "enemies/factions/KessaAssassin.h"
#include "enemies/factions/KessaCrew.h"
#include "enemies/factions/MafiaCrew.h"
#include "enemies/factions/VexilSuburban.h"
#include "game/Game.h"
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
struct YardEnemy
{
    bool  present = false;
    int   mode    = 0;
    int   state   = 0;
    float health  = 0.0f;
};

struct YardFrame
{
    YardEnemy assassin, crew, mafia, shooter;
    bool      crewHolstered = false;
    vector3   mafiaPlace;
    int       mafiaShotsLeft = 0;
    bool      mafiaBroken    = false; // the run broke its armour
    bool      assassinPaused = false; // its grenade pause running
    bool      shooterBursts  = false; // the rifle in its automatic burst
};

std::vector<YardFrame> s_YardFrames;
int                    s_Volleys      = 0;
bool                   s_ArmourBroken = false;

template <class T> T* Enemy(CCorvaneLevel* level, const char* name, YardEnemy& out)
{
    T* a = level ? ActorAs<T>(level->FindActor(name)) : nullptr;
    if (!a)
        return nullptr;
    out.present = true;
    out.mode    = a->m_pMode ? a->m_pMode->m_CurrentId : 0;
    out.state   = a->StateId();
    out.health  = a->Health();
    return a;
}

void WatchYard(int frame)
{
    if (frame < 0)
        return;
    if (s_YardFrames.empty())
        x_srand(104);
    CCorvaneLevel* level = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    if (s_YardFrames.size() <= size_t(frame))
        s_YardFrames.resize(size_t(frame) + 1);
    YardFrame& f = s_YardFrames[size_t(frame)];
    if (auto* a = Enemy<CKessaAssassin>(level, "KessaAssassin", f.assassin))
        f.assassinPaused = a->m_GrenadePauseTimer.m_State == CAITimer::RUNNING;
    if (auto* c = Enemy<CKessaCrew>(level, "KessaCrew", f.crew))
        f.crewHolstered = c->m_Holstered != 0;
    if (auto* m = Enemy<CMafiaCrew>(level, "MafiaCrew", f.mafia))
    {
        // Nothing in the game breaks an armoured enemy's armour yet, so the
        // run breaks it as a shot starts, once it has fired two volleys.
        if (frame > 0 && s_YardFrames[size_t(frame) - 1].mafiaShotsLeft == 1 && m->m_ShotsLeft == CMafiaCrew::kVolley)
            ++s_Volleys;
        if (!s_ArmourBroken && s_Volleys >= 2 && f.mafia.mode == CMafiaCrew::MODE_ATTACK)
        {
            m->HandleArmorDestroyed();
            s_ArmourBroken = true;
        }
        f.mafiaBroken    = s_ArmourBroken;
        f.mafiaPlace     = m->m_Position;
        f.mafiaShotsLeft = m->m_ShotsLeft;
    }
    if (auto* s = Enemy<CVexilSuburban>(level, "Shooter", f.shooter))
        if (const CAIWeapon* gun = s->CurrentWeapon())
            f.shooterBursts = gun->m_AutoFireState == CAIWeapon::AUTO_FIRE_FIRING;
    if (std::getenv("CORVANE_TRACE") && frame % 4 == 0)
        std::printf(
            "%4d assassin %d/%d %.0f p%d | crew %d/%d %.0f h%d | mafia %d/%d %.0f (%.1f %.1f) s%d | shooter %d %d\n",
            frame, f.assassin.state, f.assassin.mode, f.assassin.health, f.assassinPaused, f.crew.state, f.crew.mode,
            f.crew.health, f.crewHolstered, f.mafia.state, f.mafia.mode, f.mafia.health, f.mafiaPlace.x, f.mafiaPlace.z,
            f.mafiaShotsLeft, f.shooter.mode, f.shooterBursts);
}

constexpr int kYardFrames = 1800;
} // namespace

// One run, four fighters: the suburban shooter's rifle cycle from its
// initial "Fire"; the Kessa crew member drawing its gun as it first picks a
// task in a fight; the assassin's grenades between its gun bursts, never
// two in a row and each followed by its pause; the armoured crew member's
// aimed volleys of three and, once its armour breaks, its taunt and strafe.
TEST(KessaYardRun, TheFourEnemiesFightAsTheirKindsDo)
{
    s_YardFrames.clear();
    s_ArmourBroken = false;
    s_Volleys      = 0;
    TempDir           dir;
    const std::string error = RunSampleGame(dir, "KessaYard.txt", kYardFrames, "KessaYard.txt", &WatchYard);
    ASSERT_EQ(error, "");
    const std::vector<YardFrame>& f = s_YardFrames;
    ASSERT_GE(f.size(), size_t(kYardFrames - 10));
    ASSERT_TRUE(f[1].assassin.present && f[1].crew.present && f[1].mafia.present && f[1].shooter.present);

    // The shooter: "Fire" from the start, then 2 s of fire (120 frames) and
    // 1 s of pause (60), over and over, the rifle bursting only while it fires.
    {
        EXPECT_EQ(f[1].shooter.mode, CVexilSuburban::MODE_FIRE);
        std::vector<size_t> changes;
        int                 burstFrames = 0;
        for (size_t i = 2; i < f.size(); ++i)
        {
            const int mode = f[i].shooter.mode;
            EXPECT_TRUE(mode == CVexilSuburban::MODE_FIRE || mode == CVexilSuburban::MODE_RELOAD_LOOP) << i;
            if (mode != f[i - 1].shooter.mode)
                changes.push_back(i);
            // The pause ends the burst on its first update.
            if (f[i].shooterBursts)
            {
                ++burstFrames;
                EXPECT_TRUE(mode == CVexilSuburban::MODE_FIRE || f[i - 1].shooter.mode == CVexilSuburban::MODE_FIRE)
                    << i;
            }
        }
        ASSERT_GE(changes.size(), 8u);
        // The first fire counts from the level's first update, a frame or two in.
        EXPECT_NEAR(int(changes[0]), 122, 2);
        for (size_t c = 1; c < changes.size(); ++c)
        {
            const bool firing = f[changes[c - 1]].shooter.mode == CVexilSuburban::MODE_FIRE;
            EXPECT_NEAR(int(changes[c] - changes[c - 1]), firing ? 120 : 60, 1) << "change at " << changes[c];
        }
        EXPECT_GT(burstFrames, 200);
    }

    // The crew member: holstered until its first task in a fight, where it
    // unholsters once and keeps the gun drawn.
    {
        size_t unholster = 0;
        for (size_t i = 1; i < f.size() && !unholster; ++i)
            if (f[i].crew.mode == CKessaCrew::MODE_UNHOLSTER)
                unholster = i;
        ASSERT_NE(unholster, 0u);
        const int state = f[unholster].crew.state;
        EXPECT_TRUE(state == CKessaCrew::STATE_ATTACK || state == CKessaCrew::STATE_ATTACK_PAUSE ||
                    state == CKessaCrew::STATE_TAKE_COVER)
            << state;
        for (size_t i = 1; i < unholster; ++i)
            EXPECT_TRUE(f[i].crewHolstered) << i;
        int unholsters = 0;
        for (size_t i = unholster; i < f.size(); ++i)
        {
            unholsters +=
                f[i].crew.mode == CKessaCrew::MODE_UNHOLSTER && f[i - 1].crew.mode != CKessaCrew::MODE_UNHOLSTER;
            if (f[i].crew.mode != CKessaCrew::MODE_UNHOLSTER)
            {
                EXPECT_FALSE(f[i].crewHolstered) << i;
            }
        }
        EXPECT_EQ(unholsters, 1);
    }

    // The assassin: each throw follows at least one gun burst, none follows
    // another throw directly, and no burst starts while its 4 s pause runs.
    {
        int  throws = 0, bursts = 0, burstsSinceThrow = 1;
        bool paused = false;
        for (size_t i = 1; i < f.size(); ++i)
        {
            const int mode = f[i].assassin.mode, before = f[i - 1].assassin.mode;
            if (mode == before)
                continue;
            if (mode == CKessaAssassin::MODE_THROW_GRENADE)
            {
                ++throws;
                EXPECT_GE(burstsSinceThrow, 1) << "throw at " << i;
                burstsSinceThrow = 0;
            }
            if (mode == CKessaAssassin::MODE_ATTACK)
            {
                ++bursts;
                ++burstsSinceThrow;
                EXPECT_FALSE(f[i - 1].assassinPaused) << "burst at " << i;
            }
            paused = paused || f[i].assassinPaused;
        }
        EXPECT_GE(throws, 3);
        EXPECT_GT(bursts, throws);
        EXPECT_TRUE(paused);
    }

    // The armoured crew member: an aim before each shot of a volley, a fresh
    // volley of three after the third, then, once its armour breaks, the
    // taunt at the end of the shot it was in and a strafe after it.
    {
        int volleys = 0, aims = 0;
        for (size_t i = 2; i < f.size() && !f[i].mafiaBroken; ++i)
        {
            const int now = f[i].mafiaShotsLeft, before = f[i - 1].mafiaShotsLeft;
            aims += f[i].mafia.state == CMafiaCrew::STATE_AIM && f[i - 1].mafia.state != CMafiaCrew::STATE_AIM;
            if (now == before)
                continue;
            EXPECT_TRUE(now == before - 1 || (before == 1 && now == CMafiaCrew::kVolley)) << i;
            volleys += before == 1 && now == CMafiaCrew::kVolley;
        }
        EXPECT_GE(volleys, 2);
        EXPECT_GE(aims, 2 * volleys);

        size_t broken = 0, taunt = 0, strafe = 0;
        for (size_t i = 1; i < f.size() && !strafe; ++i)
        {
            if (!broken && f[i].mafiaBroken)
                broken = i;
            if (broken && !taunt && f[i].mafia.mode == CMafiaCrew::MODE_TAUNT)
                taunt = i;
            if (taunt && (f[i].mafia.mode == CMafiaCrew::MODE_STRAFE_ATTACK_LEFT ||
                          f[i].mafia.mode == CMafiaCrew::MODE_STRAFE_ATTACK_RIGHT))
                strafe = i;
        }
        ASSERT_NE(broken, 0u);
        ASSERT_NE(taunt, 0u);
        EXPECT_EQ(f[broken + 1].mafia.state, CMafiaCrew::STATE_ARMOR_BREAK);
        // The shot it was in plays out first.
        for (size_t i = broken; i < taunt; ++i)
            EXPECT_EQ(f[i].mafia.mode, CMafiaCrew::MODE_ATTACK) << i;
        EXPECT_NE(strafe, 0u);
        // The player's rounds, from frame 1300, strike it.
        EXPECT_LT(f.back().mafia.health, f[1300].mafia.health);
    }
}
