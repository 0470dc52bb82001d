// Feeds arbitrary bytes to the actor-type list as a weapon type file, plain
// and with the compiled prefix in front, arms an owner with an AI weapon of
// every type read and fires it a few frames: single shots, the forward shot,
// an automatic burst, the refire pause, and the dropped copy the type names.
// Then a player's weapon of each type (its left pistol, if the type names
// one, made as the game makes it): presses, holds and releases in and out of
// a special attack, every stance, clip loading and the empty-clip check.
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "ai/AIWeapon.h"
#include "data/GameServices.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "lib/MemoryFiles.h"
#include "player/Player.h"
#include "player/Weapon.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
class AIWeaponFuzzGame : public CGame
{
public:
    AIWeaponFuzzGame() : CGame("Fuzz") {}
    const char* Name() const override { return "Fuzz"; }
    CActor*     CreateActor(const char* name) override { return CGame::CreateActor(name); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AIWeaponFuzzGame game;
    g_Game = &game;
    MemoryFiles                files;
    std::vector<unsigned char> bytes(data, data + size);
    std::vector<unsigned char> compiled = {0x01, 'a', 't', 'r'};
    compiled.insert(compiled.end(), bytes.begin(), bytes.end());
    files.Add(GameServices::DataFileName("$/weapon.atr"), bytes);
    files.Add(GameServices::DataFileName("$/weapon_compiled.atr"), compiled);

    CActorTypeList list(nullptr);
    list.AddTypeInfoFromFile("$/weapon.atr");
    list.AddTypeInfoFromFile("$/weapon_compiled.atr");
    for (int i = 0; i < list.Count(); ++i)
    {
        CLevel     level;
        CActor*    owner = new CActor;
        CAIWeapon* gun   = new CAIWeapon;
        level.AddActor(owner, nullptr);
        level.AddActor(gun, nullptr);
        list.Type(i)->SetupActor(gun);
        gun->SetOwner(owner, -1, -1);
        gun->Setup();
        gun->SetInaccuracy(0.1f, 0.1f);
        const vector3 target(1.0f, 2.0f, -30.0f);
        for (float dt : {1.0f / 60.0f, 0.5f, 0.005f, 0.0f, 2.0f})
        {
            gun->Fire(target, nullptr, 1);
            gun->EnemyFireWeapon(target, 0);
            gun->Update(dt);
        }
        gun->FireSingleShotForward();
        gun->EndAutoFire();
        gun->SpawnDroppedWeapon(vector3(0.0f, 1.0f, 0.0f));
        gun->SetActorTypeInfo(nullptr);
        level.Update(1.0f / 60.0f);
        game.m_pActorTypeList->RemoveReferences(&level);
    }
    for (int i = 0; i < list.Count(); ++i)
    {
        CLevel   level;
        CPlayer* player = new CPlayer;
        level.AddActor(player, nullptr);
        player->m_Inventory.SetPlayer(player);
        CWeapon* gun = new CWeapon;
        gun->SetInventoryManager(&player->m_Inventory);
        list.Type(i)->SetupActor(gun);
        level.SpawnActor(gun, nullptr);
        gun->TurnOn();
        for (int state : {CPlayer::STATE_NORMAL, CPlayer::STATE_SPECIAL_ATTACK})
        {
            player->m_StateId = state;
            for (float dt : {1.0f / 60.0f, 0.5f, 0.0f, 2.0f})
            {
                gun->HandleFirePress();
                gun->HandleFireHold(dt);
                gun->Update(dt);
                gun->HandleFireRelease();
            }
        }
        for (int mode = 0; mode < CWeapon::ACCURACY_MODE_COUNT; ++mode)
        {
            gun->SetAccuracyMode((CWeapon::eAccuracyMode)mode);
            gun->Update(0.1f);
        }
        gun->SetMode(CWeapon::MODE_LOAD_CLIP);
        for (int frame = 0; frame < 4; ++frame)
            gun->Update(1.0f);
        gun->SetActorTypeInfo(nullptr);
        game.m_pActorTypeList->RemoveReferences(&level);
    }
    list.DeleteUnusedTypes();
    game.m_pActorTypeList->DeleteUnusedTypes();
    return 0;
}
