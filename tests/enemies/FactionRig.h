// A game level with an attack mediator for the faction enemies' tests: the
// enemies are read from property text, given health, set up and begun; a
// shotgun and fists are served as type files; targets, players and cover
// markers are placed by hand.
#pragma once

#include "actors/ActorMode.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIAttackMediator.h"
#include "ai/AIMarker.h"
#include "ai/AIWeapon.h"
#include "assembly/CorvaneActorFactory.h"
#include "base/x_random.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "lib/MemoryFiles.h"
#include "player/Player.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

class FactionRigGame : public CTestGame
{
public:
    CActor* CreateActor(const char* name) override { return CorvaneActorFactory::CreateActor(*this, name); }
};

// A six-shot clip; fists that never run dry.
inline const char* const FactionRigShotgun = R"(*Actor = "$/shotgun.atr"
{
	*Actor_Code = "EnemyWeapon"
	*Actor_Variables = { *MnRT = 0.1 *MxRT = 0.1 *UAmm = "true" *MAmm = 6 }
}
)";
inline const char* const FactionRigFists   = R"(*Actor = "$/fists.atr"
{
	*Actor_Code = "EnemyWeapon"
	*Actor_Variables = { *MnRT = 0.1 *MxRT = 0.1 }
}
)";

struct FactionRig
{
    FactionRig()
    {
        x_srand(102);
        game.m_FrameTime = dt;
        files.Add(GameServices::DataFileName("$/shotgun.atr"), std::string(FactionRigShotgun));
        files.Add(GameServices::DataFileName("$/fists.atr"), std::string(FactionRigFists));
        level.AddActor(mediator, nullptr);
        level.m_pAttackMediator = mediator;
    }

    // Reads "KEY = value" lines into the actor; every line must be taken.
    static void Read(CActor& actor, const std::string& tags)
    {
        size_t start = 0;
        while (start < tags.size())
        {
            size_t end = tags.find('\n', start);
            if (end == std::string::npos)
                end = tags.size();
            const std::string line = "*" + tags.substr(start, end - start);
            if (line.size() > 1)
            {
                CPlainTextFileParser parser;
                parser.Load(line.data(), int(line.size()));
                EXPECT_TRUE(parser.GetNext() && actor.ParseProperty(parser)) << line;
            }
            start = end + 1;
        }
    }

    // An enemy at the point, facing -z, read, set up and begun.
    template <class T> T* Add(const std::string& tags, const vector3& p = vector3(0.0f, 0.0f, 0.0f))
    {
        auto* enemy = new T;
        level.AddActor(enemy, nullptr);
        enemy->SetPosition(p);
        Read(*enemy, tags);
        CActorHealth::AddHealthInfo(*enemy)->m_MaxHealth = 100.0f;
        CActorHealth::Find(*enemy)->SetHealth(100.0f, 1, 0);
        enemy->Setup();
        enemy->Begin();
        return enemy;
    }

    CActor* AddTarget(const vector3& p)
    {
        CActor* target = new CActor;
        level.AddActor(target, nullptr);
        target->SetPosition(p);
        CActorHealth::AddHealthInfo(*target)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*target)->SetHealth(10.0f, 1, 0);
        return target;
    }

    // A player that sight rays meet and every AI type may target.
    CPlayer* AddPlayer(const vector3& p)
    {
        auto* player        = new CPlayer;
        player->m_TypeFlags = CPlayer::TYPE_PLAYER | 1;
        level.AddActor(player, nullptr);
        player->SetCollision(0.5f, 1);
        player->SetCollides(true);
        player->SetPosition(p);
        CActorHealth::AddHealthInfo(*player)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*player)->SetHealth(10.0f, 1, 0);
        player->m_TargettedByMask = player->m_CanTargetMask = 0xff;
        player->m_AIType                                    = 2;
        level.m_Players.push_back(player);
        return player;
    }

    // One fixed step of the enemies and the mediator.
    void Step(std::initializer_list<CActor*> enemies)
    {
        ++game.m_FrameCount;
        for (CActor* e : enemies)
            e->Update(dt);
        mediator->Update(dt);
    }

    CAIMarker* AddCover(const vector3& p, int side, int coverType = CAIMarker::COVER_FREESTANDING)
    {
        auto* m = new CAIMarker;
        level.AddActor(m, nullptr);
        m->SetPosition(p);
        m->m_MarkerType  = CAIMarker::TYPE_COVER;
        m->m_CoverType   = coverType;
        m->m_StepOutSide = side;
        m->m_CoverRadius = 1.5f;
        m->Setup();
        return m;
    }

    // A point at the distance and the angle (degrees, positive to the
    // left) off the -z facing of an enemy at the origin.
    static vector3 At(float distance, float degrees = 0.0f)
    {
        const float a = degrees * 0.0174533f;
        return vector3(-distance * std::sin(a), 0.0f, -distance * std::cos(a));
    }

    static int Mode(const CActor& a) { return a.m_pMode ? a.m_pMode->m_CurrentId : 0; }

    static constexpr float dt = 1.0f / 60.0f;
    MemoryFiles            files;
    FactionRigGame         game;
    ScopedGame             installed{game};
    CCorvaneLevel          level;
    CAIAttackMediator*     mediator = new CAIAttackMediator;
};
