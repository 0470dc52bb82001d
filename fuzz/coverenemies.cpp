// Feeds arbitrary bytes to the actor-type list as a file of cover-using
// enemy and cover marker types (plain and compiled). Each enemy type read
// stands among markers made from every type read (and three plain cover
// markers of the three kinds), with a player to fight; it runs its cover
// searches and a few frames of each state that uses cover, and goes through
// its pop-out sequence by hand.
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIMarker.h"
#include "ai/CoverUsingEnemyAI.h"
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
class CoverFuzzGame : public CGame
{
public:
    CoverFuzzGame() : CGame("Fuzz") {}
    const char* Name() const override { return "Fuzz"; }
    CActor*     CreateActor(const char* name) override { return CorvaneActorFactory::CreateActor(*this, name); }
};

// Every third frame lasts a quarter second, so six frames cover about 0.57 seconds, while a call
// for one or two frames gets only short ones.
void CoverFuzzFrames(CCoverUsingEnemyAI& enemy, int n)
{
    for (int i = 0; i < n; ++i)
    {
        ++g_Game->m_FrameCount;
        enemy.Update(i % 3 == 2 ? 0.25f : 1.0f / 60.0f);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so g_Game still points at a live game between inputs; its frame count carries over
    // from one to the next.
    static CoverFuzzGame game;
    g_Game = &game;
    MemoryFiles                files;
    std::vector<unsigned char> bytes(data, data + size);
    std::vector<unsigned char> compiled = {0x01, 'a', 't', 'r'};
    compiled.insert(compiled.end(), bytes.begin(), bytes.end());
    files.Add(GameServices::DataFileName("$/cover.atr"), bytes);
    files.Add(GameServices::DataFileName("$/cover_compiled.atr"), compiled);

    CActorTypeList list(nullptr);
    list.AddTypeInfoFromFile("$/cover.atr");
    list.AddTypeInfoFromFile("$/cover_compiled.atr");
    const int types = list.Count();
    // With no type read, one pass still runs, on an enemy without a type among the three plain
    // markers.
    for (int i = 0; i < (types > 0 ? types : 1); ++i)
    {
        CCorvaneLevel level;
        auto*         player = new CPlayer;
        auto*         enemy  = new CCoverUsingEnemyAI;
        level.AddActor(player, nullptr);
        level.AddActor(enemy, nullptr);
        player->SetPosition(vector3(0.0f, 0.0f, -12.0f));
        CActorHealth::AddHealthInfo(*player)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*player)->SetHealth(10.0f, 1, 0);
        if (types > 0)
            list.Type(i)->SetupActor(enemy);
        // With two types, markers 0 and 1 take them and 2 to 4 are plain: wall edge with step-out
        // side 1, wall edge with 2, freestanding with 3.
        for (int k = 0; k < types + 3; ++k)
        {
            auto* marker = new CAIMarker;
            level.AddActor(marker, nullptr);
            if (k < types)
                list.Type(k)->SetupActor(marker);
            else
            {
                marker->m_MarkerType  = CAIMarker::TYPE_COVER;
                marker->m_CoverType   = k - types == 2 ? CAIMarker::COVER_FREESTANDING : CAIMarker::COVER_WALL_EDGE;
                marker->m_StepOutSide = k - types + 1;
                marker->m_CoverRadius = 1.5f;
            }
            // x cycles through -1.5, -0.5, 0.5 and 1.5 while z grows by one, so marker 5 stands at
            // x -0.5, z 6.
            marker->SetPosition(vector3(float(k % 4) - 1.5f, 0.0f, 1.0f + float(k)));
            marker->Setup();
        }
        // Comes after the type is applied, so this maximum replaces one the type may have set;
        // Find relies on the info added here.
        CActorHealth::AddHealthInfo(*enemy)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*enemy)->SetHealth(10.0f, 1, 0);
        enemy->Setup();
        enemy->HandleAllResourcesLoaded(nullptr);
        enemy->Begin();
        enemy->AssignTarget(player);
        enemy->SetThreatenedPosition(player->m_Position);
        for (int state : {9, 13, 14, 7, 12, 10})
        {
            // Set again for every state, since frames of the state before may have changed them;
            // m_ChangeCover is 1 for states 9, 13 and 7.
            enemy->m_ShootAtTarget = player;
            enemy->m_ShootAtCover  = 1;
            enemy->m_SearchAgain   = 1;
            enemy->m_ChangeCover   = (u8)(state & 1);
            enemy->m_DiveAllowed   = 1;
            enemy->SetState(state);
            (void)enemy->FindCover();
            (void)enemy->FindClosestCover();
            CoverFuzzFrames(*enemy, 6);
            // Each mode is forced in turn, whatever mode the enemy moved to by itself, and the
            // animation's end is signalled directly rather than awaited.
            for (int mode : {52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66})
            {
                enemy->SetMode(mode);
                CoverFuzzFrames(*enemy, 1);
                enemy->HandleEndOfAnimation();
                (void)enemy->VisionCheckPosition();
            }
            // Six moves take the player from z -12 to 12, past the first markers, so later states
            // face it from another side.
            player->SetPosition(player->m_Position + vector3(3.5f, 0.0f, 4.0f));
        }
        enemy->Reset();
        CoverFuzzFrames(*enemy, 2);
        enemy->SetCoverObject(nullptr);
        enemy->SetActorTypeInfo(nullptr);
        // No actor may still hold a type when the list drops its unused ones after the loop, so
        // all let go while the level exists.
        level.ForEachActor([](CActor* a) { a->SetActorTypeInfo(nullptr); });
        game.m_pActorTypeList->RemoveReferences(&level);
    }
    list.DeleteUnusedTypes();
    game.m_pActorTypeList->DeleteUnusedTypes();
    return 0;
}
