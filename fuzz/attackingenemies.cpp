// Feeds arbitrary bytes to the actor-type list as an attacking enemy's type
// file (plain and compiled); the bytes are also the files its attack slots
// may name (the file itself and the sample's two enemy weapons), so slots
// name missing types, non-weapon types and the enemy's own type. Each type read makes an attacking enemy in a game
// level with a player to fight; it arms, selects, aims, fires, drops its weapons and runs a few frames of each attack
// state.
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIAttackMediator.h"
#include "ai/AttackingEnemyAI.h"
#include "assembly/CorvaneActorFactory.h"
#include "data/GameServices.h"
#include "game/Game.h"
#include "lib/MemoryFiles.h"
#include "player/Player.h"
#include "rules/CorvaneLevel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
class AttackingFuzzGame : public CGame
{
public:
    AttackingFuzzGame() : CGame("Fuzz") {}
    const char* Name() const override { return "Fuzz"; }
    CActor*     CreateActor(const char* name) override { return CorvaneActorFactory::CreateActor(*this, name); }
};

void AttackingFuzzFrames(CAttackingEnemyAI& enemy, int n)
{
    for (int i = 0; i < n; ++i)
    {
        ++g_Game->m_FrameCount;
        const float dt = i % 3 == 2 ? 0.25f : 1.0f / 60.0f;
        enemy.Update(dt);
        if (CAIAttackMediator* mediator = static_cast<CCorvaneLevel*>(enemy.m_pLevel)->m_pAttackMediator)
            mediator->Update(dt);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AttackingFuzzGame game;
    g_Game = &game;
    MemoryFiles                files;
    std::vector<unsigned char> bytes(data, data + size);
    std::vector<unsigned char> compiled = {0x01, 'a', 't', 'r'};
    compiled.insert(compiled.end(), bytes.begin(), bytes.end());
    files.Add(GameServices::DataFileName("$/gunman.atr"), bytes);
    files.Add(GameServices::DataFileName("$/gunman_compiled.atr"), compiled);
    // The sample's weapon names reach the same bytes.
    for (const char* name :
         {"$/Data/Actors/PlayerWeapons/EnemyPistol.atr", "$/Data/Actors/PlayerWeapons/EnemyRifle.atr"})
        files.Add(GameServices::DataFileName(name), bytes);

    CActorTypeList list(nullptr);
    list.AddTypeInfoFromFile("$/gunman.atr");
    list.AddTypeInfoFromFile("$/gunman_compiled.atr");
    const int types = list.Count();
    for (int i = 0; i < (types > 0 ? types : 1); ++i)
    {
        CCorvaneLevel level;
        auto*         player   = new CPlayer;
        auto*         enemy    = new CAttackingEnemyAI;
        auto*         mediator = new CAIAttackMediator;
        level.AddActor(player, nullptr);
        level.AddActor(enemy, nullptr);
        level.AddActor(mediator, nullptr);
        level.m_pAttackMediator = mediator;
        player->SetPosition(vector3(0.0f, 0.0f, -6.0f));
        if (types > 0)
            list.Type(i)->SetupActor(enemy);
        CActorHealth::AddHealthInfo(*enemy)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*enemy)->SetHealth(10.0f, 1, 0);
        enemy->Setup();
        enemy->HandleAllResourcesLoaded(nullptr);
        enemy->Begin();
        enemy->AssignTarget(player);
        for (int state : {9, 11, 10, 12, 6}) // Attack, Hunt, AttackPause, ShootAt, HoldPosition
        {
            enemy->m_ShootAtTarget = player;
            enemy->SetState(state);
            AttackingFuzzFrames(*enemy, 6);
            for (int attack = 0; attack <= CAttackingEnemyAI::ATTACKS + 1; ++attack)
            {
                enemy->SelectCurrentAttack((unsigned char)attack);
                enemy->Shoot();
                enemy->SpawnBullet(-1, CAIWeapon::HAND_BOTH);
                enemy->HandleEndOfAnimation();
            }
            (void)enemy->SelectWeapon();
            (void)enemy->FireWeapon();
            AttackingFuzzFrames(*enemy, 3);
            player->SetPosition(player->m_Position + vector3(1.5f, 0.0f, 2.0f));
        }
        enemy->PrepareWeaponForHostageMode();
        enemy->ReleaseWeaponFromHostageMode();
        enemy->DropWeapon(CAIWeapon::HAND_BOTH, vector3(1.0f, 2.0f, 3.0f));
        enemy->SetAccessoryAlpha(0.5f);
        enemy->Reset();
        AttackingFuzzFrames(*enemy, 2);
        enemy->SetActorTypeInfo(nullptr);
        level.ForEachActor([](CActor* a) { a->SetActorTypeInfo(nullptr); });
        game.m_pActorTypeList->RemoveReferences(&level);
    }
    list.DeleteUnusedTypes();
    game.m_pActorTypeList->DeleteUnusedTypes();
    return 0;
}
