// Feeds arbitrary bytes to the actor-type list as a type file (plain and
// compiled), sets a dropped weapon, a health pickup and a respawning pickup
// up from every type read, and reads every "AtDa" block of the bytes as an
// attack-damage record; then runs a few frames: the weapon dropped, landing,
// resting and fading, the pickups offered to a player, the attacks struck
// by the player and an enemy with the level's bookkeeping.
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "actors/behaviours/ActorHealth.h"
#include "assembly/AttackDamage.h"
#include "assembly/AttackDamagers.h"
#include "assembly/HealthPickup.h"
#include "collision/Collision.h"
#include "collision/movement/CollisionResponse.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "game/Game.h"
#include "lib/MemoryFiles.h"
#include "player/Player.h"
#include "rules/CorvaneLevel.h"
#include "rules/DroppedWeapon.h"
#include "rules/VelmarPickup.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Plays one scripted encounter per actor type, with three pickups, a player, an enemy and a world
// actor in a fresh level. The entry point first turns the input into a plain type file, a compiled
// one and a list of attack records. It then alternates scripted events with PickupFuzzFrames,
// which steps the actors and the attack bookkeeping. Those frames go through the global g_Game, so
// it must point at the game object before the first one runs.
class PickupFuzzGame : public CGame
{
public:
    PickupFuzzGame() : CGame("Fuzz") {}
    const char* Name() const override { return "Fuzz"; }
    CActor*     CreateActor(const char* name) override { return CGame::CreateActor(name); }
};

// Every "AtDa" event block of the text, as the game reads it.
std::vector<CAttackDamage> PickupFuzzAttacks(const std::string& text)
{
    std::vector<CAttackDamage> attacks;
    CPlainTextFileParser       parser;
    parser.Load(text.data(), int(text.size()));
    bool more = parser.GetNext();
    // Stops after eight records or 10000 turns. Lines inside a block are not counted by n; they
    // end with the block or the text.
    for (int n = 0; more && n < 10000 && attacks.size() < 8; ++n)
    {
        if (!(parser == "Event") || !parser.HasValue("AtDa"))
        {
            more = parser.GetNext();
            continue;
        }
        const int     depth = parser.Indentation();
        CAttackDamage attack;
        // Takes the lines indented deeper than the header, so the loop ends on a line that is
        // already read but belongs to what follows. With a header at depth 1 and lines at 2, 2 and
        // 1, two are parsed and the third is left for the outer loop, which tests it without
        // another GetNext. Adjacent blocks are therefore both found.
        while ((more = parser.GetNext()) && parser.Indentation() > depth)
            attack.ParseProperty(parser);
        attacks.push_back(attack);
    }
    return attacks;
}

void PickupFuzzFrames(CLevel& level, int frames)
{
    // The frame number rises before the actors update, and the attack bookkeeping runs after them,
    // so it sees where they ended up in this frame.
    for (int i = 0; i < frames; ++i)
    {
        ++g_Game->m_FrameCount;
        level.ForEachActor([](CActor* a) { a->Update(1.0f / 60.0f); });
        if (auto* corvane = dynamic_cast<CCorvaneLevel*>(&level); corvane && corvane->m_pAttackDamagers)
            corvane->m_pAttackDamagers->Update(1.0f / 60.0f, level);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, because g_Game keeps pointing here after the call returns. Its frame count carries
    // on from one input to the next.
    static PickupFuzzGame game;
    g_Game = &game;
    MemoryFiles                files;
    std::vector<unsigned char> bytes(data, data + size);
    std::vector<unsigned char> compiled = {0x01, 'a', 't', 'r'};
    compiled.insert(compiled.end(), bytes.begin(), bytes.end());
    files.Add(GameServices::DataFileName("$/pickups.atr"), bytes);
    files.Add(GameServices::DataFileName("$/pickups_compiled.atr"), compiled);
    const std::vector<CAttackDamage> attacks = PickupFuzzAttacks(std::string(bytes.begin(), bytes.end()));

    CActorTypeList list(nullptr);
    list.AddTypeInfoFromFile("$/pickups.atr");
    list.AddTypeInfoFromFile("$/pickups_compiled.atr");
    const int types = list.Count();
    // Without types the body still runs once, on actors that had only their own Setup: 0 types
    // give one pass, 3 give three.
    for (int i = 0; i < (types > 0 ? types : 1); ++i)
    {
        CCorvaneLevel level;
        level.m_pAttackDamagers = new CAttackDamagers;
        auto* weapon            = new CDroppedWeapon;
        auto* health            = new CHealthPickup;
        auto* velmar            = new CVelmarPickup;
        auto* player            = new CPlayer;
        auto* enemy             = new CActor;
        auto* world             = new CActor;
        for (CActor* a : {static_cast<CActor*>(weapon), static_cast<CActor*>(health), static_cast<CActor*>(velmar)})
        {
            level.AddActor(a, nullptr);
            if (types > 0)
                list.Type(i)->SetupActor(a);
            a->Setup();
        }
        for (CActor* a : {static_cast<CActor*>(player), enemy, world})
            level.AddActor(a, nullptr);
        level.m_Players.push_back(player);
        player->m_TypeFlags |= CPlayer::TYPE_PLAYER;
        player->m_StateId = CPlayer::STATE_NORMAL;
        // The health record must be added before Find is dereferenced. Half of the maximum leaves
        // the player room to heal.
        CActorHealth::AddHealthInfo(*player)->SetMaxHealth(100.0f);
        CActorHealth::Find(*player)->SetHealth(50.0f, 1, 0);
        world->m_TypeFlags = CDroppedWeapon::KIND_WORLD;
        enemy->SetPosition(vector3(0.0f, 0.0f, -1.0f));

        weapon->Drop(vector3(1.0f, 4.0f, -2.0f));
        PickupFuzzFrames(level, 3);
        CCollision c;
        std::memset(static_cast<void*>(&c), 0, sizeof c);
        CCollisionResponse response;
        // The landing is staged by calling the handler directly with a zeroed collision, so no
        // geometry is needed.
        weapon->HandleCollisionToActor(*world, c, response);
        PickupFuzzFrames(level, 3);
        for (CActor* pickup :
             {static_cast<CActor*>(weapon), static_cast<CActor*>(health), static_cast<CActor*>(velmar)})
            if (pickup->CanBePickedUp(*player))
                pickup->HandleBeingPickedUp(*player);
        (void)player->WantsWeaponPickup(weapon->m_PickupType, weapon->m_AmmoAmount);
        // Called whatever the Wants query answered, so the player's handler also meets types and
        // amounts it would have declined.
        player->PickupWeaponPickup(weapon->m_PickupType, weapon->m_AmmoAmount);
        (void)player->WantsHealthPickup(health->m_HealthType, health->m_Heal);
        player->PickupHealthPickup(health->m_HealthType, health->m_Heal);
        velmar->SetMode("Exit");

        level.m_pAttackDamagers->StartNewAttack(*player);
        level.m_pAttackDamagers->StartNewAttack(*enemy);
        for (const CAttackDamage& attack : attacks)
        {
            attack.ApplyAttack(*player);
            attack.ApplyAttack(*enemy);
        }
        PickupFuzzFrames(level, 4);
        level.m_Players.clear();
        // The bookkeeping goes before the attacks it points at.
        delete level.m_pAttackDamagers;
        // The level lives on until the end of the pass and must not keep the deleted pointer.
        level.m_pAttackDamagers = nullptr;
        // The actors let go of their type before the level ends, so none of them still refers to
        // one when DeleteUnusedTypes runs.
        for (CActor* a : {static_cast<CActor*>(weapon), static_cast<CActor*>(health), static_cast<CActor*>(velmar)})
            a->SetActorTypeInfo(nullptr);
    }
    list.DeleteUnusedTypes();
    return 0;
}
