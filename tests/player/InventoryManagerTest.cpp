// The player's inventory over its three histories, with the sample's player
// weapon type files (sample/Data/Actors/PlayerWeapons/) loaded as the game
// loads them.
#include "player/InventoryManager.h"

#include "InventoryHistories.h"
#include "actors/ActorTypeInfo.h"
#include "assembly/CorvaneActorFactory.h"
#include "assembly/CorvaneGame.h"
#include "data/GameServices.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/level/Level.h"
#include "lib/MemoryFiles.h"
#include "player/Player.h"
#include "player/Weapon.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string InventorySampleText(const std::string& path)
{
    const char*       source = std::getenv("CORVANE_SOURCE_DIR");
    std::ifstream     in(std::string(source ? source : ".") + "/sample/" + path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_FALSE(s.str().empty()) << path;
    return s.str();
}

// The game's own classes, the weapon among them.
class InventoryGame : public CTestGame
{
public:
    CActor* CreateActor(const char* name) override { return CorvaneActorFactory::CreateActor(*this, name); }
};

std::vector<std::string> InventoryWarnings()
{
    std::vector<std::string> w;
    for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
        w.emplace_back(CRunTimeWarningsDebugMenu::m_warnings[i]);
    CRunTimeWarningsDebugMenu::Clear();
    return w;
}

// A level with a player, the inventory histories (SIZES: inventory items)
// and the sample's weapon files; the inventory is linked to the player.
struct InventoryWorld
{
    explicit InventoryWorld(int inventoryItems = 33) : histories(game, inventoryItems)
    {
        CRunTimeWarningsDebugMenu::Clear();
        for (const char* file : {"SW99/SW99.atr", "SW99/DualSW99.atr", "SW99/LeftSW99.atr", "SPAS12/SPAS12.atr",
                                 "M79/M79.atr", "ButterflyKnife/ButterflyKnife.atr", "TarrowFist/TarrowFist.atr"})
            Add(std::string("$/Data/Actors/PlayerWeapons/") + file,
                InventorySampleText(std::string("Data/Actors/PlayerWeapons/") + file));
        // A rocket launcher of the tests' own: only its grip matters here.
        Add("$/Data/Actors/PlayerWeapons/RocketLauncher/RocketLauncher.atr", kInventoryRocketLauncherType);
        player = new CPlayer;
        level.AddActor(player, nullptr);
        inventory = std::make_unique<CInventoryManager>();
    }
    ~InventoryWorld() { CRunTimeWarningsDebugMenu::Clear(); }
    void Add(const std::string& name, const std::string& text)
    {
        files.Add(GameServices::DataFileName(name.c_str()), text);
    }
    void Own(std::initializer_list<int> types)
    {
        for (int t : types)
            histories.weapons->Item(t).SetValue(1);
    }

    MemoryFiles                        files;
    InventoryGame                      game;
    ScopedGame                         installed{game};
    InventoryHistories                 histories;
    CLevel                             level;
    CPlayer*                           player = nullptr;
    std::unique_ptr<CInventoryManager> inventory;
};
} // namespace

// Types 0 and 25 are never weapons; the dual SW99 hides the single outside
// the hostage state and needs the dual-weapons skill (25), as does every
// dual pistol.
TEST(Inventory, OwnershipFollowsCountsTheDualSkillAndTheHostageState)
{
    InventoryWorld w;
    w.inventory->SetPlayer(w.player);
    const struct
    {
        int  single, dual, skill, state;
        bool hasSingle, hasDual;
    } cases[] = {
        {1, 0, 0, CPlayer::STATE_NORMAL, true, false},  {1, 1, 0, CPlayer::STATE_NORMAL, false, false},
        {1, 1, 1, CPlayer::STATE_NORMAL, false, true},  {1, 1, 0, CPlayer::STATE_HOSTAGE, true, false},
        {1, 1, 1, CPlayer::STATE_HOSTAGE, true, false}, {0, 1, 1, CPlayer::STATE_NORMAL, false, true},
        {0, 0, 1, CPlayer::STATE_NORMAL, false, false},
    };
    for (const auto& c : cases)
    {
        w.histories.weapons->Item(1).SetValue(c.single);
        w.histories.weapons->Item(2).SetValue(c.dual);
        w.histories.skills->Item(25).SetValue(c.skill);
        w.player->m_StateId = c.state;
        EXPECT_EQ(w.inventory->HasWeapon(1), c.hasSingle) << c.single << c.dual << c.skill << " state " << c.state;
        EXPECT_EQ(w.inventory->HasWeapon(2), c.hasDual) << c.single << c.dual << c.skill << " state " << c.state;
    }
    w.player->m_StateId = CPlayer::STATE_NORMAL;
    w.Own({3, 4});
    w.histories.skills->Item(25).SetValue(0);
    EXPECT_TRUE(w.inventory->HasWeapon(3));
    EXPECT_FALSE(w.inventory->HasWeapon(4));
    EXPECT_FALSE(w.inventory->HasWeapon(5));
    EXPECT_FALSE(w.inventory->HasWeapon(0));

    CCorvaneGame                corvane;
    ScopedGlobal<CCorvaneGame*> installedCorvane{g_CorvaneGame, &corvane};
    corvane.m_AllWeapons = 1;
    for (int t = 1; t <= 24; ++t)
        EXPECT_TRUE(w.inventory->HasWeapon(t)) << t;
    EXPECT_FALSE(w.inventory->HasWeapon(0));
    EXPECT_FALSE(w.inventory->HasWeapon(25));
    EXPECT_TRUE(InventoryWarnings().empty());
}

TEST(Inventory, AWeaponIsMadeOnFirstUseFromItsTypeFileTurnedOff)
{
    InventoryWorld w;
    w.inventory->SetPlayer(w.player);
    CWeapon* pistol = w.inventory->WeaponInstanceForType(1);
    ASSERT_NE(pistol, nullptr);
    EXPECT_EQ(w.inventory->WeaponInstanceForType(1), pistol);
    EXPECT_EQ(pistol->m_DebugName, "RightSW99");
    EXPECT_EQ(pistol->Type(), 1);
    EXPECT_EQ(pistol->InventoryManager(), w.inventory.get());
    EXPECT_EQ(pistol->m_pLevel, &w.level);
    EXPECT_EQ(pistol->Parent(), nullptr);
    EXPECT_TRUE(pistol->m_PublicSettings & CActor::PUBLIC_OFF);
    // The sample's file: one pistol, clip item 2 and reserve item 18 of the
    // inventory history.
    EXPECT_EQ(pistol->Grip(), CWeapon::GRIP_ONE_PISTOL);
    EXPECT_EQ(pistol->m_ClipItem.m_Id, (u32)w.histories.inventory->m_Number << 16 | 2u);
    EXPECT_EQ(pistol->m_ReserveItem.m_Id, (u32)w.histories.inventory->m_Number << 16 | 18u);
    EXPECT_EQ(w.inventory->WeaponInstanceForType(2)->Grip(), CWeapon::GRIP_TWO_PISTOLS);
    EXPECT_EQ(w.inventory->WeaponInstanceForType(2)->m_DebugName, "RightDualSW99");
    EXPECT_EQ(w.inventory->WeaponInstanceForType(16)->m_DebugName, "SPAS12");
    EXPECT_TRUE(InventoryWarnings().empty());
}

// The melee weapon's file is the character's ("PlNm").
TEST(Inventory, TheMeleeWeaponIsTheCharacters)
{
    for (int character : {0, 1})
    {
        InventoryWorld c;
        c.player->CurrentProperties().m_PlayerType = (CPlayerProperties::PlayerType)character;
        c.inventory->SetPlayer(c.player);
        CWeapon* melee = c.inventory->WeaponInstanceForType(24);
        ASSERT_NE(melee, nullptr);
        EXPECT_EQ(melee->m_DebugName, "Melee Weapon");
        ASSERT_NE(melee->m_pTypeInfo, nullptr);
        std::string name = melee->m_pTypeInfo->Name();
        for (char& ch : name)
            ch = (char)std::tolower((unsigned char)ch);
        EXPECT_NE(name.find(character ? "tarrowfist" : "butterflyknife"), std::string::npos);
    }
}

TEST(Inventory, BadTypesAndFilesThatAreNoWeaponsGiveNullWithTheirWarnings)
{
    InventoryWorld w;
    w.Add("$/Data/Actors/PlayerWeapons/Rage/Rage.atr",
          "*Actor = \"$/Data/Actors/PlayerWeapons/Rage/Rage.atr\" { *Actor_Code = \"CorvaneActor\" }");
    w.inventory->SetPlayer(w.player);
    for (int type : {0, 25, -1})
    {
        EXPECT_EQ(w.inventory->WeaponInstanceForType(type), nullptr);
        EXPECT_EQ(InventoryWarnings(), std::vector<std::string>{"InventoryManager: " + std::to_string(type) +
                                                                " is not a valid weapon type"});
    }
    auto count = [&w]
    {
        int n = 0;
        w.level.ForEachActor([&n](CActor*) { ++n; });
        return n;
    };
    const int before = count();
    // A file of another class, and one that is missing (the level makes a
    // default actor for it); each call tries again.
    for (int type : {23, 23, 3})
    {
        EXPECT_EQ(w.inventory->WeaponInstanceForType(type), nullptr);
        const std::vector<std::string> warnings = InventoryWarnings();
        ASSERT_FALSE(warnings.empty());
        EXPECT_EQ(warnings.back(), "InventoryManager: Couldn't load weapon. Wrong Actor Type");
        EXPECT_EQ(warnings.size(), type == 3 ? 3u : 1u);
    }
    EXPECT_EQ(count(), before);
}

TEST(Inventory, SwitchingWeaponsTurnsThemOverAndLeavesTheWallHugForTheRocketLauncher)
{
    InventoryWorld w;
    w.Own({24});
    w.inventory->SetPlayer(w.player);
    w.Own({1, 16, 22});
    // Linking the player draws the melee weapon when nothing is current.
    EXPECT_EQ(w.inventory->CurrentWeapon(), 24);
    CWeapon* melee = w.inventory->WeaponInstanceForType(24);
    ASSERT_NE(melee, nullptr);
    EXPECT_FALSE(melee->m_PublicSettings & CActor::PUBLIC_OFF);

    // The current type again changes nothing.
    melee->SetMode(CAIWeapon::MODE_RELOAD);
    melee->Drop();
    w.inventory->SetCurrentWeapon(24);
    EXPECT_TRUE(melee->IsDropped());
    EXPECT_EQ(melee->m_pMode->m_CurrentId, CAIWeapon::MODE_RELOAD);
    melee->ReAttach();
    // Nor does a type not owned.
    w.inventory->SetCurrentWeapon(2);
    EXPECT_EQ(w.inventory->CurrentWeapon(), 24);

    // The shotgun with a second gun as a child.
    CWeapon* shotgun = w.inventory->WeaponInstanceForType(16);
    ASSERT_NE(shotgun, nullptr);
    auto* left = new CWeapon;
    w.level.AddActor(left, shotgun);
    left->TurnOff();
    shotgun->SetOwnerWantsHidden(1);
    left->SetOwnerWantsHidden(1);
    shotgun->Drop();
    left->Drop();
    shotgun->m_LeftsTurn = 1;
    w.player->m_StateId  = CPlayer::STATE_WALLHUG;
    w.inventory->SetCurrentWeapon(16);
    EXPECT_EQ(w.inventory->CurrentWeapon(), 16);
    EXPECT_TRUE(melee->m_PublicSettings & CActor::PUBLIC_OFF);
    EXPECT_EQ(melee->m_pMode->m_CurrentId, CAIWeapon::MODE_IDLE);
    for (CWeapon* gun : {shotgun, left})
    {
        EXPECT_FALSE(gun->m_PublicSettings & CActor::PUBLIC_OFF);
        EXPECT_FALSE(gun->IsDropped());
        EXPECT_EQ(gun->m_OwnerWantsHidden, 0);
    }
    EXPECT_EQ(w.player->CurrentWeapon(), shotgun);
    EXPECT_EQ(shotgun->m_LeftsTurn, 0);
    EXPECT_EQ(w.player->State(), CPlayer::STATE_WALLHUG); // a rifle grip stays at the wall

    shotgun->SetMode(CAIWeapon::MODE_RELOAD);
    w.inventory->SetCurrentWeapon(22);
    EXPECT_EQ(w.player->State(), CPlayer::STATE_NORMAL);
    EXPECT_EQ(shotgun->m_pMode->m_CurrentId, CAIWeapon::MODE_IDLE);
}

TEST(Inventory, NextBestWeaponWalksThePriorityListThenFallsBackToThePistol)
{
    InventoryWorld w;
    w.inventory->SetPlayer(w.player);
    auto& items = *w.histories.inventory;
    const struct
    {
        std::initializer_list<int> owned;
        int                        spasClip, spasReserve, m79Reserve, dualSkill;
        int                        best;
    } cases[] = {
        {{1}, 0, 0, 0, 0, 1},          // nothing with rounds: the pistol
        {{1, 16, 21}, 0, 0, 0, 0, 1},  // owned but empty
        {{1, 16, 21}, 0, 0, 2, 0, 21}, // the grenade launcher comes last of the rest
        {{1, 16, 21}, 0, 1, 2, 0, 16}, // the shotgun before it
        {{1, 16, 21}, 1, 0, 2, 0, 16}, // a clip is enough
        {{1, 2, 21}, 0, 0, 0, 1, 2},   // falling back to the two pistols
        {{1, 2, 21}, 0, 0, 0, 0, 1},   // but not without the skill
        {{1, 21}, 0, 0, -3, 0, 1},     // rounds must add up to one
    };
    for (const auto& c : cases)
    {
        for (int t = 1; t <= 24; ++t)
            w.histories.weapons->Item(t).SetValue(0);
        w.Own(c.owned);
        items.Item(10).SetValue(c.spasClip);
        items.Item(26).SetValue(c.spasReserve);
        items.Item(15).SetValue(0);
        items.Item(31).SetValue(c.m79Reserve);
        w.histories.skills->Item(25).SetValue(c.dualSkill);
        EXPECT_EQ(w.inventory->NextBestWeapon(), c.best) << c.spasClip << c.spasReserve << c.m79Reserve;
    }
    // Every type looked at has its actor made (or tried) on the way.
    EXPECT_NE(w.inventory->m_weapons[16 - 1].get(), nullptr);
    EXPECT_NE(w.inventory->m_weapons[21 - 1].get(), nullptr);
}

TEST(Inventory, PullingTheKnifeTwiceRemembersTheKnife)
{
    InventoryWorld w;
    w.inventory->SetPlayer(w.player);
    w.Own({1, 24});
    w.inventory->SetCurrentWeapon(1);
    w.inventory->PullKnife(1);
    EXPECT_EQ(w.inventory->CurrentWeapon(), 24);
    w.inventory->PullKnife(0);
    EXPECT_EQ(w.inventory->CurrentWeapon(), 1);
    w.inventory->PullKnife(1);
    w.inventory->PullKnife(1);
    w.inventory->PullKnife(0);
    EXPECT_EQ(w.inventory->CurrentWeapon(), 24);
}

// The power item is clamped at 100 from above only; linking the player puts
// it and weapon items 1 to 23 back to their defaults.
TEST(Inventory, PowerClampsFromAboveAndReadsTheMaximumWithUnlimitedPower)
{
    InventoryWorld w;
    auto&          items = *w.histories.inventory;
    items.SetItemDefaultValue(1, 20);
    w.histories.weapons->SetItemDefaultValue(16, 1);
    w.Own({1, 24});
    items.Item(2).SetValue(7);
    w.inventory->SetPlayer(w.player);
    EXPECT_EQ(w.inventory->PowerLevel(), 20);
    EXPECT_EQ(w.histories.weapons->Item(1).m_Value, 0);
    EXPECT_EQ(w.histories.weapons->Item(16).m_Value, 1);
    EXPECT_EQ(w.histories.weapons->Item(24).m_Value, 1);
    EXPECT_EQ(items.Item(2).m_Value, 7);

    w.inventory->IncrementPowerLevel(150);
    EXPECT_EQ(w.inventory->PowerLevel(), 100);
    w.inventory->IncrementPowerLevel(-100);
    w.inventory->IncrementPowerLevel(-1);
    EXPECT_EQ(w.inventory->PowerLevel(), -1);
    EXPECT_EQ(w.inventory->MaxPowerLevel(), 66);

    CCorvaneGame                corvane;
    ScopedGlobal<CCorvaneGame*> installedCorvane{g_CorvaneGame, &corvane};
    corvane.m_UnlimitedPower = 1;
    EXPECT_EQ(w.inventory->PowerLevel(), 66);
}

// Without the histories (the game always has them) counts read 0, writes go
// nowhere and one warning says so.
TEST(Inventory, MissingHistoriesReadZeroAndTakeNoWritesWithOneWarning)
{
    CRunTimeWarningsDebugMenu::Clear();
    InventoryGame     game;
    ScopedGame        installed{game};
    CInventoryManager inventory;
    EXPECT_TRUE(InventoryWarnings().empty());
    EXPECT_FALSE(inventory.HasWeapon(1));
    EXPECT_FALSE(inventory.IsSkillEnabled(2));
    inventory.IncrementPowerLevel(5);
    EXPECT_EQ(inventory.PowerLevel(), 0);
    inventory.SetCurrentWeapon(1);
    EXPECT_EQ(inventory.CurrentWeapon(), 0);
    EXPECT_EQ(InventoryWarnings(),
              std::vector<std::string>{"InventoryManager: an inventory history is missing; its items read 0"});
}

// An inventory history of 12 items: the shotgun's reserve (26) and the
// grenade launcher's clip (15) lie past it and read 0.
TEST(Inventory, AmmunitionItemsPastTheirHistoryReadZero)
{
    InventoryWorld w(12);
    w.inventory->SetPlayer(w.player);
    w.Own({1, 16, 21});
    CWeapon* shotgun = w.inventory->WeaponInstanceForType(16);
    CWeapon* m79     = w.inventory->WeaponInstanceForType(21);
    ASSERT_TRUE(shotgun && m79);
    w.histories.inventory->Item(10).SetValue(0);
    EXPECT_EQ(shotgun->CurrentAmmoInReserve(), 0);
    EXPECT_EQ(m79->CurrentAmmoInClip(), 0);
    EXPECT_EQ(m79->CurrentAmmoInReserve(), 0);
    EXPECT_EQ(w.inventory->NextBestWeapon(), 1);
    w.histories.inventory->Item(10).SetValue(3);
    EXPECT_EQ(shotgun->CurrentAmmoInClip(), 3);
    EXPECT_EQ(w.inventory->NextBestWeapon(), 16);
}
