// The player's weapon as the inventory makes it from type files: its set-up,
// presses (two pistols, alternate dual fire, special attacks, the grenade
// launcher, holds), inaccuracy, slow motion, clip loading, throwing an empty
// weapon away and firing at targets. Shots land in a particle container that
// notes each spawn.
#include "player/Weapon.h"

#include "InventoryHistories.h"
#include "actors/ActorMode.h"
#include "ai/BaseAI.h"
#include "assembly/CorvaneGame.h"
#include "audio/Sounds.h"
#include "data/GameServices.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/level/Level.h"
#include "lib/MemoryFiles.h"
#include "particles/Emit.h"
#include "particles/ParticleContainer.h"
#include "particles/SpawnParticleVars.h"
#include "player/Player.h"
#include "rules/DroppedWeapon.h"
#include "support/ScopedGlobals.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Each spawn answered with a pellet moving forward at 10.
class WeaponTestParticles : public CParticleContainer
{
public:
    CEmit* SpawnParticle(const char* name, int, const matrix4& m, const CSpawnParticleVars*) override
    {
        m_Made.push_back(std::make_unique<CEmit>());
        m_Made.back()->m_Velocity = vector3(0.0f, 0.0f, -10.0f);
        m_Names.emplace_back(name ? name : "");
        m_Matrices.push_back(m);
        return m_Made.back().get();
    }
    std::vector<std::unique_ptr<CEmit>> m_Made;
    std::vector<std::string>            m_Names;
    std::vector<matrix4>                m_Matrices;
};

// An AI that notes being shot at and the causes it hears.
class WeaponTestTarget : public CBaseAI
{
public:
    void HandleBeingShotAt(const CActor& by) override { m_ShotAtBy.push_back(&by); }
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        m_Causes.push_back(cause);
        CBaseAI::HandleCause(cause, other, data);
    }
    std::vector<const CActor*> m_ShotAtBy;
    std::vector<short>         m_Causes;
};

std::string WeaponTestType(const char* file, const std::string& variables)
{
    return std::string("*Actor = \"") + file + "\" { *Actor_Code = \"Weapon\" *Actor_Variables = { " + variables +
           " } }";
}

std::string WeaponTestClip(int item, int rounds)
{
    return " *bWUA = \"true\" *bWCS = " + std::to_string(rounds) +
           " *Ahf = \"$\\Data\\History\\PlayerInventory.hst\" *Ahi = " + std::to_string(item);
}

std::string WeaponTestSample(const std::string& path)
{
    const char*       source = std::getenv("CORVANE_SOURCE_DIR");
    std::ifstream     in(std::string(source ? source : ".") + "/sample/" + path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_FALSE(s.str().empty()) << path;
    return s.str();
}

// The weapon types, by item type. Types outlive a test, so each item type
// has one text for the whole run (the sample's where other tests read it).
const char* const kWeaponTestLeftAnaconda    = "$/Data/Actors/PlayerWeapons/Anaconda/LeftAnaconda.atr";
const char* const kWeaponTestLeftDesertEagle = "$/Data/Actors/PlayerWeapons/DesertEagle/LeftDesertEagle.atr";
const char* const kWeaponTestNotAWeapon      = "$/Data/Actors/PlayerWeapons/Remington/NotAWeapon.atr";
const std::string kWeaponTestPellet          = "*PNam = \"Pellet\" ";
struct WeaponTestFile
{
    int         m_Type;
    std::string m_Variables;
};
const WeaponTestFile kWeaponTestFiles[] = {
    // Two pistols fired together; items 4 and 5.
    {4, kWeaponTestPellet + "*GRIP = 1 *Dlpp = \"" + kWeaponTestLeftAnaconda + "\" *RCtm = 1.0 *RCSd = \"S=7\"" +
            WeaponTestClip(4, 6)},
    // Two pistols in turns; items 6 and 7.
    {6, kWeaponTestPellet + "*GRIP = 1 *AlDF = \"true\" *Dlpp = \"" + kWeaponTestLeftDesertEagle + "\"" +
            WeaponTestClip(6, 6)},
    {8, kWeaponTestPellet + "*GRIP = 1 *Dlpp = \"" + kWeaponTestNotAWeapon + "\""},
    // A two-pistol type that names itself as its left pistol.
    {10, kWeaponTestPellet + "*GRIP = 1 *Dlpp = \"" + CInventoryManager::WeaponFileName(10, 0) + "\""},
    {5, kWeaponTestPellet + "*GRIP = 2" + WeaponTestClip(12, 30)},
    {11, kWeaponTestPellet},
    {15, kWeaponTestPellet + "*GRIP = 2 *RCtm = 0.5" + WeaponTestClip(8, 8)},
    {17, "*WISt = 10 *WIMA = 5 *WIBR = 3 *SMAF = 0.2 *RCtm = 0.7 *RCSd = \"S=4\" *icon = \"a\" *ricn = \"b\""},
    {18, kWeaponTestPellet + "*HldD = \"true\" *AFRt = 0.5 *MnRT = 0.1 *MxRT = 0.1"},
    {19, kWeaponTestPellet + "*WISt = 2 *WIRn = 12 *WIMA = 6 *WIBR = 2 *WAFB = 4"},
    {20, kWeaponTestPellet + "*MnRT = 0.5 *MxRT = 0.5 *SMMn = 0.2 *SMMx = 0.2"},
};

// A level with a player, its inventory over the three histories, and the
// weapon type files the tests choose. Clip items are item numbers of the
// inventory history; reserves follow by 16.
struct WeaponWorld
{
    WeaponWorld() : histories(game)
    {
        CRunTimeWarningsDebugMenu::Clear();
        level.m_pParticles = &particles;
        CSounds::m_pTrace  = &trace;
        player             = new CPlayer;
        level.AddActor(player, nullptr);
        player->m_StateId = CPlayer::STATE_NORMAL;
        player->m_Inventory.Initialize();
        player->m_Inventory.SetPlayer(player);
        player->m_Inventory.SetTargetingSystem(&player->PlayerController());
        histories.skills->Item(CInventoryManager::SKILL_GUNS).SetValue(1);
        histories.skills->Item(CInventoryManager::SKILL_DUAL_WEAPONS).SetValue(1);
        for (int i = 1; i <= 32; ++i)
            histories.inventory->Item(i).SetMax(999);
        for (const WeaponTestFile& f : kWeaponTestFiles)
        {
            const char* name = CInventoryManager::WeaponFileName(f.m_Type, 0);
            files.Add(GameServices::DataFileName(name), WeaponTestType(name, f.m_Variables));
        }
        files.Add(GameServices::DataFileName(kWeaponTestLeftAnaconda),
                  WeaponTestType(kWeaponTestLeftAnaconda, kWeaponTestPellet + WeaponTestClip(5, 6)));
        files.Add(GameServices::DataFileName(kWeaponTestLeftDesertEagle),
                  WeaponTestType(kWeaponTestLeftDesertEagle, kWeaponTestPellet + WeaponTestClip(7, 6)));
        files.Add(GameServices::DataFileName(kWeaponTestNotAWeapon),
                  std::string("*Actor = \"") + kWeaponTestNotAWeapon + "\" { *Actor_Code = \"Actor\" }");
        for (const char* file : {"SW99/SW99.atr", "SW99/DualSW99.atr", "SW99/LeftSW99.atr", "M79/M79.atr"})
            files.Add(GameServices::DataFileName((std::string("$/Data/Actors/PlayerWeapons/") + file).c_str()),
                      WeaponTestSample(std::string("Data/Actors/PlayerWeapons/") + file));
        files.Add(GameServices::DataFileName(CInventoryManager::WeaponFileName(22, 0)), kInventoryRocketLauncherType);
    }
    ~WeaponWorld()
    {
        level.m_pParticles = nullptr;
        CSounds::m_pTrace  = nullptr;
        CRunTimeWarningsDebugMenu::Clear();
    }
    bool Traced(const std::string& line) const
    {
        for (const x_std::string& l : trace)
            if (std::string(l.c_str()).find(line) != std::string::npos)
                return true;
        return false;
    }
    // Owned and current.
    CWeapon* Hold(int type)
    {
        histories.weapons->Item(type).SetValue(1);
        player->m_Inventory.SetCurrentWeapon(type);
        return static_cast<CWeapon*>(player->CurrentWeapon());
    }
    int  Item(int n) const { return histories.inventory->Item(n).m_Value; }
    void SetItem(int n, int v) { histories.inventory->Item(n).SetValue(v); }
    // Back to Idle after the refire pause.
    void Settle(CWeapon* gun)
    {
        gun->Update(0.2f);
        for (CActor* c = gun->m_Children.first(); c; c = gun->m_Children.next(c))
            c->Update(0.2f);
    }

    MemoryFiles                 files;
    CCorvaneGame                game; // its slow motion and all-weapons switch too
    ScopedGame                  installed{game};
    ScopedGlobal<CCorvaneGame*> installedCorvane{g_CorvaneGame, &game};
    CCorvaneGame&               corvane = game;
    InventoryHistories          histories;
    WeaponTestParticles         particles;
    CLevel                      level;
    CPlayer*                    player = nullptr;
    std::vector<x_std::string>  trace;
};

int WeaponMode(const CActor* a) { return a->m_pMode ? a->m_pMode->m_CurrentId : 0; }

CWeapon* WeaponLeft(CWeapon* gun) { return static_cast<CWeapon*>(gun->m_Children.first()); }

} // namespace

// ---- Set-up ---------------------------------------------------------------------------

TEST(Weapon, SetUpMakesTheLeftPistolAndRidesThePlayersHands)
{
    WeaponWorld w;
    CWeapon*    gun = w.Hold(4);
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->m_UpdateOrder, 127);
    EXPECT_TRUE(gun->m_PublicSettings & CWeapon::PUBLIC_ANY_RANGE);
    EXPECT_EQ(gun->m_pOwner.get(), w.player);
    EXPECT_EQ(gun->m_OwnerHotPoint, 0);
    EXPECT_EQ(gun->m_ReserveItem.m_Item, 20);
    EXPECT_EQ(gun->m_ReserveItem.m_History, gun->m_ClipItem.m_History);
    EXPECT_TRUE(gun->HasAnyWeaponClass(CWeapon::WEAPON_CLASS_PLAYER));

    CWeapon* left = WeaponLeft(gun);
    ASSERT_NE(left, nullptr);
    EXPECT_STREQ(left->m_DebugName.c_str(), "LeftPistol");
    EXPECT_EQ(left->m_WeaponHand, 1);
    EXPECT_EQ(left->Grip(), CWeapon::GRIP_TWO_PISTOLS);
    EXPECT_TRUE(left->m_PublicSettings & CWeapon::PUBLIC_LEFT_PISTOL);
    EXPECT_EQ(left->InventoryManager(), &w.player->m_Inventory);
    EXPECT_EQ(left->m_OwnerHotPoint, 1);
    EXPECT_EQ(left->m_ReserveItem.m_Item, 21);
}

TEST(Weapon, ALeftPistolTypeThatIsNoWeaponStopsTheSetUp)
{
    WeaponWorld w;
    CWeapon*    gun = w.Hold(8);
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->m_Children.first(), nullptr);
    EXPECT_EQ(gun->m_pOwner.get(), nullptr);
    EXPECT_EQ(gun->m_UpdateOrder, 127);
    EXPECT_FALSE(gun->m_PublicSettings & CWeapon::PUBLIC_ANY_RANGE);
    bool warned = false;
    for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
        warned |= std::string(CRunTimeWarningsDebugMenu::m_warnings[i]) == "Couldn't spawn a second pistol";
    EXPECT_TRUE(warned);
}

// A left pistol type that names a left pistol of its own gets none: only
// the right-hand gun makes one.
TEST(Weapon, OnlyTheRightHandGunMakesALeftPistol)
{
    WeaponWorld w;
    CWeapon*    gun = w.Hold(10);
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->ChildCount(), 1u);
    EXPECT_EQ(WeaponLeft(gun)->ChildCount(), 0u);
    EXPECT_EQ(WeaponLeft(gun)->m_pOwner.get(), w.player);
}

TEST(Weapon, PropertiesReadAnglesInDegreesAndAReloadSound)
{
    WeaponWorld w;
    CWeapon*    gun = w.Hold(17);
    ASSERT_NE(gun, nullptr);
    EXPECT_NEAR(gun->m_StanceInaccuracy[0], 10.0f * 0.0174533f, 1e-6f);
    EXPECT_NEAR(gun->m_FiringInaccuracy, 5.0f * 0.0174533f, 1e-6f);
    EXPECT_FLOAT_EQ(gun->m_RecoveryEaseRate, 3.0f);
    EXPECT_FLOAT_EQ(gun->m_SlowRepeatTime, 0.2f);
    EXPECT_FLOAT_EQ(gun->m_ReloadTime, 0.7f);
    EXPECT_EQ(gun->m_ReloadSound.m_SoundId, 4);
    const char *icon = nullptr, *second = nullptr;
    gun->GetIconFilenames(icon, second);
    EXPECT_STREQ(icon, "a");
    EXPECT_STREQ(second, "b");
    EXPECT_EQ(gun->ModeCount(), 6);
}

// ---- Presses --------------------------------------------------------------------------

// Without alternate dual fire a press fires the right gun and then the left
// pistol, each spending from its own clip item.
TEST(WeaponPress, TwoPistolsFireTogetherEachSpendingItsOwnClip)
{
    WeaponWorld w;
    w.SetItem(4, 6);
    w.SetItem(5, 6);
    CWeapon* gun = w.Hold(4);
    ASSERT_NE(WeaponLeft(gun), nullptr);
    EXPECT_EQ(gun->HandleFirePress(), 1);
    EXPECT_EQ(w.Item(4), 5);
    EXPECT_EQ(w.Item(5), 5);
    EXPECT_EQ(w.particles.m_Names.size(), 2u);
    EXPECT_EQ(gun->m_AnimLayersAsked.size(), 1u);
    EXPECT_EQ(WeaponLeft(gun)->m_AnimLayersAsked.size(), 1u);
}

// Alternate dual fire goes right, left, right; the hold timer takes the
// dual-fire delay only after the left pistol (0.05 s in slow motion).
TEST(WeaponPress, AlternateDualFireTakesTurnsAndTimesTheLeftPistol)
{
    WeaponWorld w;
    w.SetItem(6, 6);
    w.SetItem(7, 6);
    CWeapon* gun                   = w.Hold(6);
    w.corvane.m_SlowMotionTimeLeft = 5.0f;
    const struct
    {
        int   right, left;
        float timer;
    } after[] = {{5, 6, 1.5f}, {5, 5, 0.05f}, {4, 5, 1.5f}};
    for (const auto& a : after)
    {
        EXPECT_EQ(gun->HandleFirePress(), 1);
        EXPECT_EQ(w.Item(6), a.right);
        EXPECT_EQ(w.Item(7), a.left);
        EXPECT_FLOAT_EQ(gun->m_FireHoldTimer, a.timer);
        gun->HandleFireRelease();
        w.Settle(gun);
    }
}

// In the special-attack state presses alternate the two pistols through the
// player's first-shot flag and cost nothing; another player's weapon made
// meanwhile leaves the alternation alone.
TEST(WeaponPress, SpecialAttacksAlternateThePistolsForFreePerPlayer)
{
    WeaponWorld w;
    w.SetItem(4, 6);
    w.SetItem(5, 6);
    CWeapon* gun        = w.Hold(4);
    CWeapon* left       = WeaponLeft(gun);
    w.player->m_StateId = CPlayer::STATE_SPECIAL_ATTACK;
    const struct
    {
        size_t right, left;
    } shots[] = {{1, 0}, {1, 1}, {2, 1}, {2, 2}};
    int press = 0;
    for (const auto& s : shots)
    {
        gun->HandleFirePress();
        EXPECT_EQ(gun->m_AnimLayersAsked.size(), s.right) << "press " << press;
        EXPECT_EQ(left->m_AnimLayersAsked.size(), s.left) << "press " << press;
        w.Settle(gun);
        if (++press == 1)
        {
            // A second player's first weapon is made between the presses.
            CPlayer* other = new CPlayer;
            w.level.AddActor(other, nullptr);
            other->m_Inventory.Initialize();
            other->m_Inventory.SetPlayer(other);
            w.histories.weapons->Item(1).SetValue(1);
            other->m_Inventory.SetCurrentWeapon(1);
            EXPECT_NE(other->m_Inventory.WeaponInstanceForType(1), nullptr);
        }
    }
    EXPECT_EQ(w.Item(4), 6);
    EXPECT_EQ(w.Item(5), 6);
}

// The grenade launcher fires only on release, faster the longer it was held.
TEST(WeaponPress, TheGrenadeLauncherFiresOnReleaseByItsCharge)
{
    WeaponWorld w;
    w.SetItem(15, 3);
    CWeapon* gun = w.Hold(21);
    const struct
    {
        float held, speed;
    } cases[] = {{0.0f, 5.0f}, {0.75f, 15.0f}, {1.5f, 25.0f}, {4.0f, 25.0f}};
    for (const auto& c : cases)
    {
        w.SetItem(15, 3);
        const size_t before = w.particles.m_Made.size();
        EXPECT_EQ(gun->HandleFirePress(), 0);
        EXPECT_EQ(w.particles.m_Made.size(), before);
        if (c.held > 0.0f)
            gun->HandleFireHold(c.held);
        gun->HandleFireRelease();
        ASSERT_EQ(w.particles.m_Made.size(), before + 1) << c.held;
        EXPECT_FLOAT_EQ(w.particles.m_Made.back()->m_Velocity.z, -c.speed) << c.held;
        EXPECT_EQ(w.Item(15), 2);
        EXPECT_FLOAT_EQ(gun->m_ChargeTime, 0.0f);
        w.Settle(gun);
    }
}

// Holding the button forces the next shot only once the hold timer has run
// out while the trigger is held.
TEST(WeaponPress, AHoldFiresAgainOnceTheHoldTimerRunsOut)
{
    WeaponWorld w;
    CWeapon*    gun = w.Hold(18);
    EXPECT_EQ(gun->HandleFirePress(), 1);
    EXPECT_EQ(w.particles.m_Names.size(), 1u);
    gun->Update(0.3f); // the refire pause ends, the hold timer does not
    gun->HandleFireHold(0.3f);
    EXPECT_EQ(w.particles.m_Names.size(), 1u);
    gun->Update(0.3f);
    gun->HandleFireHold(0.6f);
    EXPECT_EQ(w.particles.m_Names.size(), 2u);
    // Released, the timer stands still.
    gun->HandleFireRelease();
    const float timer = gun->m_FireHoldTimer;
    gun->Update(1.0f);
    EXPECT_FLOAT_EQ(gun->m_FireHoldTimer, timer);
}

// ---- Inaccuracy and slow motion -------------------------------------------------------

TEST(WeaponUpdate, InaccuracyEasesTowardTheStanceAndFiringValues)
{
    WeaponWorld w;
    CWeapon*    gun = w.Hold(19);
    const float deg = 0.0174533f;
    float       yaw = 0.0f, pitch = 0.0f;
    gun->Update(0.25f); // toward standing's 2 at 2 a second: half way
    gun->GetInaccuracy(&yaw, &pitch);
    EXPECT_NEAR(yaw, 1.0f * deg, 1e-5f);
    EXPECT_FLOAT_EQ(yaw, pitch);
    gun->SetAccuracyMode(CWeapon::ACCURACY_RUNNING);
    gun->Update(0.25f); // 1 + 0.5 (12 - 1)
    gun->GetInaccuracy(&yaw, &pitch);
    EXPECT_NEAR(yaw, 6.5f * deg, 1e-5f);
    gun->m_TriggerHeld = 1;
    gun->Update(0.125f); // 6.5 + 0.5 (18 - 6.5) at the firing rate
    gun->GetInaccuracy(&yaw, &pitch);
    EXPECT_NEAR(yaw, 12.25f * deg, 1e-5f);
}

TEST(WeaponUpdate, SlowMotionTakesTheSlowRefireTimes)
{
    WeaponWorld w;
    CWeapon*    gun                = w.Hold(20);
    w.corvane.m_SlowMotionTimeLeft = 3.0f;
    gun->Update(0.01f);
    EXPECT_FLOAT_EQ(gun->m_MinRefireTime, 0.2f);
    EXPECT_EQ(gun->HandleFirePress(), 1);
    EXPECT_FLOAT_EQ(gun->m_RefireTime, 0.2f);
    w.corvane.m_SlowMotionTimeLeft = 0.0f;
    gun->Update(0.01f);
    EXPECT_FLOAT_EQ(gun->m_MinRefireTime, 0.5f);
    EXPECT_FLOAT_EQ(gun->m_MaxRefireTime, 0.5f);
}

// ---- Empty clips ----------------------------------------------------------------------

// A rifle out of rounds is thrown away at twice the player's forward
// direction, the next best weapon is taken and fire stays locked until the
// button is released; a pistol is kept.
TEST(WeaponUpdate, AnEmptyRifleIsThrownAwayAndFireLocksUntilRelease)
{
    WeaponWorld w;
    w.histories.weapons->Item(1).SetValue(1);
    w.SetItem(2, 4);
    w.player->SetRotations(0.0f, 1.0f, 0.0f);
    CWeapon* rifle = w.Hold(5);
    rifle->Update(0.01f);
    EXPECT_TRUE(rifle->IsDropped());
    EXPECT_EQ(w.histories.weapons->Item(5).m_Value, 0) << "the dropped type is no longer held";
    EXPECT_EQ(w.player->m_Inventory.CurrentWeapon(), 1);
    CWeapon* pistol = static_cast<CWeapon*>(w.player->CurrentWeapon());
    EXPECT_EQ(pistol->Type(), 1);
    EXPECT_FALSE(pistol->CanFire());
    pistol->HandleFireRelease();
    EXPECT_TRUE(pistol->CanFire());

    w.SetItem(2, 0);
    pistol->Update(0.01f);
    EXPECT_FALSE(pistol->IsDropped());
    EXPECT_EQ(pistol->HandleFirePress(), 0);
    EXPECT_TRUE(w.particles.m_Names.empty());
}

// ---- Clip loading ---------------------------------------------------------------------

// An empty clip with a reserve loads; two pistols hold two clips; the reload
// sound plays at distance 75 and the reload layer is asked of the player.
TEST(WeaponLoad, AnEmptyClipLoadsUpToTheGripsCapacity)
{
    WeaponWorld w;
    w.SetItem(4, 0);
    w.SetItem(20, 20);
    CWeapon* gun = w.Hold(4);
    gun->Update(0.01f);
    EXPECT_EQ(WeaponMode(gun), CWeapon::MODE_LOAD_CLIP);
    ASSERT_FALSE(gun->m_AnimLayersAsked.empty());
    EXPECT_EQ(gun->m_AnimLayersAsked.back()[0], CPlayer::MODE_LAYER_RELOAD_TWO_PISTOLS);
    EXPECT_TRUE(w.Traced("PlayASound id 7"));
    EXPECT_TRUE(w.Traced("SetSoundDistance id 7 75 0"));
    gun->Update(0.5f);
    EXPECT_EQ(w.Item(4), 0);
    gun->Update(0.6f);
    EXPECT_EQ(w.Item(4), 12);
    EXPECT_EQ(w.Item(20), 8);
    EXPECT_EQ(WeaponMode(gun), CAIWeapon::MODE_IDLE);
    // A full clip asked to load goes straight back to Idle.
    gun->SetMode(CWeapon::MODE_LOAD_CLIP);
    EXPECT_EQ(WeaponMode(gun), CAIWeapon::MODE_IDLE);
}

// A shotgun loads one shell a cycle: clip 2 of 8 with reserve 3 takes three
// cycles and ends at 5 and 0.
TEST(WeaponLoad, AShotgunLoadsAShellACycle)
{
    WeaponWorld w;
    w.SetItem(8, 2);
    w.SetItem(24, 3);
    CWeapon* gun = w.Hold(15);
    gun->SetMode(CWeapon::MODE_LOAD_CLIP);
    const int clips[] = {3, 4, 5};
    for (int clip : clips)
    {
        gun->Update(0.4f);
        EXPECT_EQ(w.Item(8), clip - 1);
        gun->Update(0.11f);
        EXPECT_EQ(w.Item(8), clip);
    }
    EXPECT_EQ(w.Item(24), 0);
    EXPECT_EQ(WeaponMode(gun), CAIWeapon::MODE_IDLE);
    EXPECT_EQ(gun->m_AnimLayersAsked.size(), 5u); // each later cycle sets the layer up and again
    EXPECT_EQ(gun->m_AnimLayersAsked.back()[5], 1);
}

TEST(WeaponLoad, TheRocketLauncherPlaysTheReloadModeStandingOrDucking)
{
    WeaponWorld w;
    w.SetItem(16, 0);
    w.SetItem(32, 2);
    CWeapon* gun             = w.Hold(22);
    w.player->m_MovementType = CPlayer::MOVEMENT_STANDING;
    gun->SetMode(CWeapon::MODE_LOAD_CLIP);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_IDLE_RELOAD_RL);
    gun->SetMode(CAIWeapon::MODE_IDLE);
    w.player->m_MovementType = CPlayer::MOVEMENT_DUCKING;
    gun->SetMode(CWeapon::MODE_LOAD_CLIP);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_DUCK_IDLE_RELOAD_RL);
}

// ---- Firing at targets ----------------------------------------------------------------

// The controller's target hears it is shot at and cause 56 whether or not a
// shot left; a weapon without the player's class neither fires nor tells.
TEST(WeaponFireAtTarget, TellsTheTargetWhetherOrNotItFired)
{
    WeaponWorld       w;
    CWeapon*          gun    = w.Hold(11);
    WeaponTestTarget* target = new WeaponTestTarget;
    w.level.AddActor(target, nullptr);
    w.player->SetCurrentTargets(target, nullptr);
    EXPECT_EQ(gun->FireAtTarget(*w.player), 1);
    EXPECT_EQ(gun->FireAtTarget(*w.player), 0); // in the refire pause
    EXPECT_EQ(target->m_ShotAtBy, (std::vector<const CActor*>{w.player, w.player}));
    EXPECT_EQ(target->m_Causes, (std::vector<short>{56, 56}));

    gun->m_WeaponClasses = 0;
    EXPECT_EQ(gun->FireAtTarget(*w.player), 0);
    EXPECT_EQ(target->m_Causes.size(), 2u);
}

// A corner look's blind fire aims from the weapon in hand, not from the
// aim origin above the player.
TEST(WeaponFireAtTarget, BlindFireAimsFromTheWeaponsFirePoint)
{
    WeaponWorld        w;
    CWeapon*           gun        = w.Hold(11);
    CPlayerController& controller = w.player->PlayerController();
    w.player->SetPosition(vector3(2.0f, 1.0f, 0.0f));
    controller.SetTargetingYaw(0.0f);
    // The gun held out to the right, away from the aim origin.
    gun->SetPosition(vector3(2.4f, 1.3f, -0.5f));
    ASSERT_GT((gun->FirePoint() - controller.TargetingMatrix().GetTranslation()).Length(), 0.1f);
    const vector3 point(5.0f, 3.0f, -7.0f);
    controller.SetupBlindFireTargeting(point);
    vector3 want = point - gun->FirePoint();
    want.Normalize();
    EXPECT_NEAR((controller.TargetVector() - want).Length(), 0.0f, 1e-4f);
    EXPECT_EQ(controller.TargetPosition(), point);
}

// The aim: a special attack's target, the hostage in the execute modes, or
// else the controller's target position; each shot leaves toward it.
TEST(WeaponFireAtTarget, AimsAtTheSpecialAttackTargetOrTheHostage)
{
    WeaponWorld w;
    CWeapon*    gun    = w.Hold(11);
    CActor*     target = new WeaponTestTarget;
    CActor*     taken  = new CActor;
    w.level.AddActor(target, nullptr);
    w.level.AddActor(taken, nullptr);
    target->SetPosition(vector3(6.0f, 1.0f, -8.0f));
    taken->SetPosition(vector3(-4.0f, 2.0f, -3.0f));
    w.player->SetCurrentTargets(target, nullptr);
    w.player->SetCurrentHostage(taken);
    // The aim straight ahead, its target position at the targeting range.
    w.player->PlayerController().SetTargetingYaw(0.0f);
    const struct
    {
        int     specialMode, playerMode;
        vector3 aim;
    } cases[] = {
        {20000, 0, target->m_Position},
        {0, CPlayer::MODE_HOSTAGE_EXECUTE, taken->m_Position},
        {0, CPlayer::MODE_HOSTAGE_LARGE_EXECUTE, taken->m_Position},
        {0, 0, w.player->PlayerController().TargetPosition()},
    };
    for (const auto& c : cases)
    {
        w.player->ModeHandler().m_inSpecialAttack = c.specialMode ? 1 : 0;
        if (c.playerMode)
            w.player->SetMode(c.playerMode);
        else if (w.player->m_pMode)
            w.player->m_pMode->m_CurrentId = 0;
        w.Settle(gun);
        ASSERT_EQ(gun->FireAtTarget(*w.player), 1) << c.playerMode;
        const matrix4& m    = w.particles.m_Matrices.back();
        const vector3  want = c.aim - m.GetTranslation();
        const vector3  went = -m.GetRow(2);
        EXPECT_NEAR((went * (1.0f / went.Length()) - want * (1.0f / want.Length())).Length(), 0.0f, 2e-3f)
            << c.specialMode << " " << c.playerMode;
    }
}

// ---- Weapon pickups -------------------------------------------------------------------

// A pistol pickup while the single pistol is held, with the dual-weapons
// skill, gives the two-pistol form, whose clip holds twice as many; the
// reserve is capped by the weapon's own maximum.
TEST(WeaponPickup, APistolHeldAsASingleBecomesTheDualForm)
{
    WeaponWorld w;
    CPlayer&    p = *w.player;
    w.Hold(1);
    w.SetItem(2, 5);
    w.SetItem(18, 0);
    CWeapon* dual = p.m_Inventory.WeaponInstanceForType(2);
    ASSERT_NE(dual, nullptr);
    dual->m_ClipSize = 100;
    EXPECT_TRUE(p.WantsWeaponPickup(1, 30));
    p.PickupWeaponPickup(1, 30);
    EXPECT_EQ(w.histories.weapons->Item(1).m_Value, 0);
    EXPECT_EQ(w.histories.weapons->Item(2).m_Value, 1);
    EXPECT_EQ(w.Item(2), 24) << "twice the clip of 12";
    EXPECT_EQ(w.Item(18), 11) << "30 + the old clip of 5, less the clip";
    EXPECT_EQ(p.m_Inventory.CurrentWeapon(), 2);

    w.SetItem(18, 99);
    p.PickupWeaponPickup(1, 30);
    EXPECT_EQ(w.Item(18), 100) << "capped by the weapon's maximum";

    // A weapon without a dual form, held with a full reserve: not wanted.
    w.histories.weapons->Item(15).SetValue(1);
    w.SetItem(25, 6);
    EXPECT_FALSE(p.WantsWeaponPickup(8, 10));
    w.SetItem(25, 5);
    EXPECT_TRUE(p.WantsWeaponPickup(8, 10));
}

// Pickup types outside 1 to 16 index no table: never wanted, nothing given.
TEST(WeaponPickup, TypesOutsideTheTablesGiveNothing)
{
    WeaponWorld w;
    for (int type : {0, -1, 17, 1000})
    {
        EXPECT_FALSE(w.player->WantsWeaponPickup(type, 30)) << type;
        w.player->PickupWeaponPickup(type, 30);
    }
    for (int i = 1; i <= 24; ++i)
        EXPECT_EQ(w.histories.weapons->Item(i).m_Value, i == 24 ? w.histories.weapons->Item(24).m_Value : 0) << i;
    for (int i = 2; i <= 33; ++i)
        EXPECT_EQ(w.Item(i), 0) << i;
}
