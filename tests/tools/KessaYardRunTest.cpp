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
    bool      crewHolstered   = false;
    float     mafiaArmor      = 0.0f;
    bool      assassinPaused  = false; // its grenade pause running
    bool      shooterAutoFire = false; // the rifle's automatic fire on
};

std::vector<YardFrame> s_YardFrames;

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
        f.mafiaArmor = m->m_Armor;
    if (auto* s = Enemy<CVexilSuburban>(level, "Shooter", f.shooter))
        if (const CAIWeapon* gun = s->CurrentWeapon())
            f.shooterAutoFire = gun->m_AutoFire != 0;
    if (std::getenv("CORVANE_TRACE") && frame % 4 == 0)
        std::printf("%4d assassin %d/%d %.0f p%d | crew %d/%d %.0f h%d | mafia %d/%d %.0f a%.1f | shooter %d %d\n",
                    frame, f.assassin.state, f.assassin.mode, f.assassin.health, f.assassinPaused, f.crew.state,
                    f.crew.mode, f.crew.health, f.crewHolstered, f.mafia.state, f.mafia.mode, f.mafia.health,
                    f.mafiaArmor, f.shooter.mode, f.shooterAutoFire);
}

constexpr int kYardFrames = 1800;
} // namespace

TEST(KessaYardRun, TheEnemiesFight)
{
    s_YardFrames.clear();
    TempDir           dir;
    const std::string error = RunSampleGame(dir, "KessaYard.txt", kYardFrames, "KessaYard.txt", &WatchYard);
    ASSERT_EQ(error, "");
    ASSERT_GE(s_YardFrames.size(), size_t(kYardFrames - 10));
}
