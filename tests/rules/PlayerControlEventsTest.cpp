// The game's link events that drive the player character, and the walk over
// the players of a level.
#include "assembly/events/PlayerControlEvents.h"

#include "../player/InventoryHistories.h"
#include "GameEventFixture.h"
#include "actors/behaviours/ActorSounds.h"
#include "ai/AttackingEnemyAI.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "player/PlayerHUD.h"
#include "player/Weapon.h"
#include "render/ScreenSprite.h"
#include "rules/events/ObjectInlineGlobalList.h"

#include <cmath>
#include <functional>

namespace
{
// Builds link events from a code and a line of keys, applies them to actors and reads back what
// changed on the player, weapon, HUD or camera. Make parses the keys in plain or compiled form,
// and Apply takes the other actor first and the target last. Most tests follow the accepted case
// with ones that must leave things alone: a null target, the wrong kind of actor, a player without
// its type flag. Steps within a test share the same actors, so their order matters. A warning
// check also empties the log, so the next one sees just what came after it.
constexpr float kRadiansPerDegree = 0.0174533f;

// The flag matters to some events and not to others. P:SW, P:PK and SWPC act on a player straight
// from Add, while P:EQ, P:CH and P:SG ignore it until m_TypeFlags says player.
class PlayerControlEventsTest : public GameEventTest
{
protected:
    // A player flagged as one, in the level.
    CPlayer* FlaggedPlayer()
    {
        auto* p        = Add<CPlayer>();
        p->m_TypeFlags = CPlayer::TYPE_PLAYER;
        return p;
    }
};

// Each row pairs a code and its keys with a check of the parsed fields, and runs twice, once per
// form, so the plain and the compiled reader must agree on values and defaults.
TEST_F(PlayerControlEventsTest, PropertiesParseWithTheirDefaults)
{
    struct Case
    {
        const char*                            code;
        const char*                            keys;
        // The check gets the base class and casts it down with static_cast, which verifies nothing
        // at run time. A row's code must therefore create exactly the class its lambda names.
        std::function<void(const CLinkEvent&)> check;
    };
    const Case cases[] = {
        {"P:EQ", "",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToPlayerSpecialAttackAngle&>(e);
             EXPECT_EQ(c.m_AngleDegrees, 0.0f);
             EXPECT_EQ(c.m_ArmsCrossed, 0);
         }},
        {"P:EQ", "EQ:A = 45.5 EQ:R = \"true\"",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToPlayerSpecialAttackAngle&>(e);
             // Exact comparison works because 45.5, like the other fractions in this table, has an
             // exact float value; a value such as 0.1 would depend on rounding.
             EXPECT_EQ(c.m_AngleDegrees, 45.5f);
             EXPECT_EQ(c.m_ArmsCrossed, 1);
         }},
        {"P:SW", "WEAP = 4",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToSetPlayerWeapon&>(e).m_WeaponItem, 4); }},
        {"P:GO", "",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToPlayerGotoObject&>(e);
             EXPECT_EQ(c.m_GotoName, "");
             EXPECT_EQ(c.m_ArrivedState, "");
             // The movement type defaults to 1, not 0, so a P:GO without MVTP is the same as one
             // with MVTP = 1.
             EXPECT_EQ(c.m_MovementType, 1);
         }},
        {"P:GO", "GNam = \"Door\" ADst = 1.5 GASt = \"Idle\" MVTP = 2",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToPlayerGotoObject&>(e);
             EXPECT_EQ(c.m_GotoName, "Door");
             EXPECT_EQ(c.m_ArrivalDistance, 1.5f);
             EXPECT_EQ(c.m_ArrivedState, "Idle");
             EXPECT_EQ(c.m_MovementType, 2);
         }},
        {"SWMd", "Old = \"A\" New = \"B\"",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToSetWeaponMode&>(e);
             EXPECT_EQ(c.m_Old, "A");
             EXPECT_EQ(c.m_New, "B");
         }},
        {"XPAS", "",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToChangeActionState&>(e).m_State, 0); }},
        {"XPAS", "stat = \"true\"",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToChangeActionState&>(e).m_State, 1); }},
        {"P:PK", "",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToPlayerPullKnife&>(e).m_PutAway, 0); }},
        {"P:PK", "PorP = 5",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToPlayerPullKnife&>(e).m_PutAway, 5); }},
        {"SWPC", "SWPp = 2",
         [](const CLinkEvent& e)
         { EXPECT_EQ(static_cast<const CLinkEventToSwitchPlayerCharacter&>(e).m_PlayerType, 2); }},
        {"FWFd", "Hand = 1",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToFireWeaponForward&>(e).m_Hand, 1); }},
        {"UAF", "UAFE = \"true\"",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToUseWeaponAutoFire&>(e).m_AutoFire, 1); }},
        {"HSwp", "HorS = 1 WHnd = 2 SoMC = \"true\"",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToHideShowWeapons&>(e);
             EXPECT_EQ(c.m_HideOrShow, 1);
             EXPECT_EQ(c.m_WeaponHand, 2);
             EXPECT_EQ(c.m_ShowOnModeChange, 1);
         }},
        {"SP:R", "e_d = 1.5", [](const CLinkEvent& e) { EXPECT_EQ(e.m_Delay, 1.5f); }},
        {"EQDT", "e_d = 1.5", [](const CLinkEvent& e) { EXPECT_EQ(e.m_Delay, 1.5f); }},
        {"P:CH", "ON = \"true\"",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToCrosshairEnable&>(e).m_On, 1); }},
        {"P:SG", "",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToShootingGalleryOnOff&>(e);
             EXPECT_EQ(c.m_On, 0);
             EXPECT_EQ(c.m_MinPitch + c.m_MaxPitch + c.m_MinYaw + c.m_MaxYaw, 0.0f);
         }},
        {"P:SG", "ON = \"true\" MINP = -10.5 MAXP = 20.5 MINY = -30.5 MAXY = 40.5",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToShootingGalleryOnOff&>(e);
             EXPECT_EQ(c.m_On, 1);
             EXPECT_EQ(c.m_MinPitch, -10.5f);
             EXPECT_EQ(c.m_MaxPitch, 20.5f);
             EXPECT_EQ(c.m_MinYaw, -30.5f);
             EXPECT_EQ(c.m_MaxYaw, 40.5f);
         }},
    };
    for (const Case& c : cases)
        for (bool compiled : {false, true})
        {
            // Both forms of a row fail at the same lambda line, so the trace is what tells which
            // row and which form broke.
            SCOPED_TRACE(std::string(c.code) + " { " + c.keys + " }" + (compiled ? " compiled" : " plain"));
            std::unique_ptr<CLinkEvent> e = Make(c.code, c.keys, compiled);
            // Stops the whole test, not just this row, since the check on the next line
            // dereferences the event.
            ASSERT_NE(e, nullptr);
            c.check(*e);
        }
}

TEST_F(PlayerControlEventsTest, SpecialAttackAngleOnlyInASpecialAttack)
{
    CPlayer* player = FlaggedPlayer();
    // The player is flagged but in no special attack, so the angle has to stay 0. The same event
    // is repeated below with just that one condition changed.
    Make("P:EQ", "EQ:A = 90.0 EQ:R = \"true\"")->Apply(nullptr, nullptr, player);
    EXPECT_EQ(player->ModeHandler().m_specialAttackOffsetAngle, 0.0f);
    player->ModeHandler().m_inSpecialAttack = 1;
    Make("P:EQ", "EQ:A = 90.0 EQ:R = \"true\"")->Apply(nullptr, nullptr, player);
    // The angle is given in degrees and stored in radians: 90 * 0.0174533 = 1.570797. A more exact
    // factor gives 1.5707963, about five float steps away, and EXPECT_FLOAT_EQ allows four, so the
    // rounded constant has to match the one the event uses.
    EXPECT_FLOAT_EQ(player->ModeHandler().m_specialAttackOffsetAngle, 90.0f * kRadiansPerDegree);
    EXPECT_EQ(player->ModeHandler().m_specialAttackArmsCrossed, 1);
    // A player not flagged as one is left alone.
    auto* unflagged                            = Add<CPlayer>();
    // In a special attack but without the type flag, so an unchanged angle can be put down to the
    // missing flag alone.
    unflagged->ModeHandler().m_inSpecialAttack = 1;
    Make("P:EQ", "EQ:A = 90.0")->Apply(nullptr, nullptr, unflagged);
    Make("P:EQ", "EQ:A = 90.0")->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(unflagged->ModeHandler().m_specialAttackOffsetAngle, 0.0f);
}

TEST_F(PlayerControlEventsTest, PlayerWeaponKnifeAndTheirWarnings)
{
    // The player owns the Anaconda (3) and the melee weapon (24).
    InventoryHistories histories(m_Game);
    auto*              player = Add<CPlayer>();
    auto*              crate  = Add<CActor>();
    // A value of 1 in a weapon's history item is what makes the player own it; the item number is
    // the weapon number that WEAP selects.
    histories.weapons->Item(3).SetValue(1);
    histories.weapons->Item(24).SetValue(1);
    Make("P:SW", "WEAP = 3")->Apply(nullptr, nullptr, player);
    EXPECT_EQ(player->InventoryManager()->CurrentWeapon(), 3);
    Make("P:SW", "WEAP = 0")->Apply(nullptr, nullptr, player);
    // Weapon 0 is dropped before the target is looked at: the crate draws no warning here, yet the
    // same crate does below with WEAP = 2.
    Make("P:SW", "WEAP = 0")->Apply(nullptr, nullptr, crate);
    Make("P:SW", "WEAP = 5")->Apply(nullptr, nullptr, player); // not owned
    EXPECT_EQ(player->InventoryManager()->CurrentWeapon(), 3);
    EXPECT_TRUE(Warnings().empty());
    // The cast gives both entries the type CActor*; with a bare nullptr the list's element type
    // could not be deduced.
    for (CActor* target : {crate, (CActor*)nullptr})
    {
        Make("P:SW", "WEAP = 2")->Apply(nullptr, nullptr, target);
        EXPECT_EQ(Warnings(), std::vector<std::string>{"Set Player Weapon: Link Target must be a player"});
    }

    // Zero draws the melee weapon, 24, and a nonzero PorP goes back to the weapon held before it.
    // The second step relies on weapon 3 having been current when the knife came out.
    Make("P:PK", "PorP = 0")->Apply(nullptr, nullptr, player);
    EXPECT_EQ(player->InventoryManager()->CurrentWeapon(), 24);
    Make("P:PK", "PorP = 5")->Apply(nullptr, nullptr, player);
    EXPECT_EQ(player->InventoryManager()->CurrentWeapon(), 3);
    for (CActor* target : {crate, (CActor*)nullptr})
    {
        // The player is passed as the middle actor and the warning still comes, so the event
        // judges the target alone.
        Make("P:PK")->Apply(nullptr, player, target);
        EXPECT_EQ(Warnings(), std::vector<std::string>{"Pull Knife event not on player."});
    }
}

TEST_F(PlayerControlEventsTest, PlayerGotoWalksEvenToAMissingObject)
{
    // The arrival state is named as one of the player's states.
    CPlayer* player = FlaggedPlayer();
    auto*    door   = Add<CActor>("Door");
    // Puts the player in a real state first, so that the previous state read below shows what the
    // goto does with it rather than a starting value.
    player->SetState((int)CPlayer::STATE_WALLHUG);
    Make("P:GO", "GNam = \"Door\" ADst = 1.5 GASt = \"tjunction\" MVTP = 3")->Apply(nullptr, nullptr, player);
    // The state left first, so the goto starts from none.
    EXPECT_EQ(player->StateId(), CPlayer::STATE_GOTO);
    EXPECT_EQ(player->PreviousStateId(), CPlayer::STATE_NONE);
    // The goto takes control away from the player; it comes back when the goto ends, as checked
    // further down.
    EXPECT_EQ(player->PlayerController().ControllerState(), CPlayerController::CONTROLLER_NO_CONTROL);
    EXPECT_EQ(player->StateHandler().GotoTarget(), door);
    EXPECT_EQ(player->StateHandler().ArrivalDistance(), 1.5f);
    EXPECT_EQ(player->StateHandler().ArrivalState(), CPlayer::STATE_TJUNCTION);
    EXPECT_EQ(player->m_MovementType, 3);
    EXPECT_TRUE(Warnings().empty());

    // The missing object is warned about but does not stop the event: the goto is entered with a
    // null target. The keys left out go back to their defaults, so the movement type drops from 3
    // to 1 instead of keeping the last event's value.
    Make("P:GO", "GNam = \"Gone\"")->Apply(nullptr, nullptr, player);
    EXPECT_EQ(player->StateId(), CPlayer::STATE_GOTO);
    EXPECT_EQ(player->StateHandler().GotoTarget(), nullptr);
    EXPECT_EQ(player->StateHandler().ArrivalState(), 1); // "Normal" without GASt
    EXPECT_EQ(player->m_MovementType, 1);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Goto target \"Gone\" not found"});
    // Without a goal the next advance ends the goto in Normal.
    player->UpdateState(1.0f / 60.0f);
    EXPECT_EQ(player->StateId(), CPlayer::STATE_NORMAL);
    EXPECT_EQ(player->PlayerController().ControllerState(), CPlayerController::CONTROLLER_NORMAL);
    // Not a player: only the check of the object.
    auto* enemy = Add<CBaseEnemyAI>();
    Make("P:GO", "GNam = \"Door\"")->Apply(nullptr, nullptr, enemy);
    // The lookup comes before the test for a player. Door exists and gives no warning, the empty
    // name matches no object and gives the single one expected, and the enemy's state stays 0 both
    // times.
    Make("P:GO", "")->Apply(nullptr, nullptr, enemy);
    EXPECT_EQ(enemy->StateId(), 0);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Goto target \"\" not found"});
}

TEST_F(PlayerControlEventsTest, WeaponModeChecksBothNamesWhetherOrNotItChanges)
{
    auto* enemy  = Add<CAttackingEnemyAI>();
    auto* weapon = Add<CAIWeapon>();
    weapon->SetMode("Idle");
    enemy->m_Attacks[1].m_RightWeapon = weapon;
    // The rows run in order on one weapon, so each starts in the mode the row before left. Idle
    // becomes Charge; "charge" matches that whatever its case and gives AutoFire; the last four
    // leave AutoFire. The Laser rows warn even though the weapon is not in the Old mode, so a bad
    // name shows up without a change being due.
    const struct
    {
        const char*              keys;
        const char*              mode;
        std::vector<std::string> warnings;
    } cases[] = {
        {"New = \"Charge\"", "Charge", {}},
        {"Old = \"charge\" New = \"AutoFire\"", "AutoFire", {}},
        {"Old = \"Idle\" New = \"Charge\"", "AutoFire", {}}, // in another mode: unchanged
        {"Old = \"Idle\" New = \"Laser\"", "AutoFire", {"Actor does not have new state 'Laser'"}},
        {"Old = \"Laser\" New = \"Idle\"", "AutoFire", {"Actor does not have old state 'Laser'"}},
        {"New = \"Beam\"", "AutoFire", {"Actor does not have new state 'Beam'"}},
    };
    for (const auto& c : cases)
    {
        Make("SWMd", c.keys)->Apply(nullptr, nullptr, enemy);
        EXPECT_STREQ(weapon->ModeName(), c.mode) << c.keys;
        EXPECT_EQ(Warnings(), c.warnings) << c.keys;
    }
    // No weapon, or no enemy: nothing at all.
    Make("SWMd", "New = \"Beam\"")->Apply(nullptr, nullptr, Add<CAttackingEnemyAI>());
    Make("SWMd", "New = \"Beam\"")->Apply(nullptr, nullptr, Add<CTargettingEnemyAI>());
    Make("SWMd", "New = \"Beam\"")->Apply(nullptr, nullptr, nullptr);
    // Beam is no mode of the weapon and warned in the last row, so silence here means that the
    // event returned before checking names.
    EXPECT_TRUE(Warnings().empty());
}

// The event acts on the first entry of the level's m_Players, not on its target; the target is the
// actor that becomes the player's action target.
TEST_F(PlayerControlEventsTest, ActionStateOnlyWhilePlayerZeroIsNormal)
{
    CPlayerHUD hud;
    hud.AddSprite(hud.m_pActionIndicator = new CScreenSprite(1));
    CPlayer* player = Add<CPlayer>();
    player->SetState((int)CPlayer::STATE_NORMAL);
    // Being in the level is not enough for this event, so the player is entered in the list by
    // hand.
    m_Level.m_Players.push_back(player);
    auto* lever = Add<CActor>();
    // Without a HUD the rest still happens.
    Make("XPAS", "stat = \"true\"")->Apply(nullptr, nullptr, lever);
    EXPECT_EQ(player->m_pActionTarget.get(), lever);
    EXPECT_EQ(player->PlayerController().m_ActionButtonEnabled, 1);
    player->m_pHUD = &hud;
    Make("XPAS", "stat = \"true\"")->Apply(nullptr, nullptr, lever);
    EXPECT_EQ(hud.m_pActionIndicator->m_Visible, 1);
    // Switching off undoes all three effects: the target, the button and the indicator. That also
    // gives the refused events below a cleared state to be compared with.
    Make("XPAS", "stat = \"false\"")->Apply(nullptr, nullptr, lever);
    EXPECT_EQ(player->m_pActionTarget.get(), nullptr);
    EXPECT_EQ(player->PlayerController().m_ActionButtonEnabled, 0);
    EXPECT_EQ(hud.m_pActionIndicator->m_Visible, 0);
    player->SetState((int)CPlayer::STATE_GOTO);
    // Outside the normal state a true is not taken, so the target, button and indicator keep the
    // cleared values from before.
    Make("XPAS", "stat = \"true\"")->Apply(nullptr, nullptr, lever);
    Make("XPAS", "stat = \"true\"")->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(player->m_pActionTarget.get(), nullptr);
    EXPECT_EQ(player->PlayerController().m_ActionButtonEnabled, 0);
    EXPECT_EQ(hud.m_pActionIndicator->m_Visible, 0);
    // The HUD is a local of this test while the player stays in the fixture's level, so the
    // pointer is dropped before the HUD goes out of scope.
    player->m_pHUD = nullptr;
}

TEST_F(PlayerControlEventsTest, CrosshairOnTheFlaggedPlayersHUD)
{
    CPlayerHUD hud;
    CPlayer*   player = FlaggedPlayer();
    Make("P:CH", "ON = \"true\"")->Apply(nullptr, nullptr, player); // no HUD: nothing
    player->m_pHUD = &hud;
    Make("P:CH", "ON = \"true\"")->Apply(nullptr, nullptr, player);
    EXPECT_EQ(hud.m_TargetingIcons, 1);
    // Without keys ON is 0, so a bare P:CH switches the crosshair off.
    Make("P:CH")->Apply(nullptr, nullptr, player);
    EXPECT_EQ(hud.m_TargetingIcons, 0);
    // A player not flagged as one, or none: its HUD is left alone.
    CPlayerHUD otherHUD;
    otherHUD.m_TargetingIcons = -1; // tells a call from none
    CPlayer* unflagged        = Add<CPlayer>();
    unflagged->m_pHUD         = &otherHUD;
    Make("P:CH", "ON = \"true\"")->Apply(nullptr, nullptr, unflagged);
    Make("P:CH", "ON = \"true\"")->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(otherHUD.m_TargetingIcons, -1);
    EXPECT_EQ(hud.m_TargetingIcons, 0);
    // Both HUDs are locals that end before the players do, so neither player may keep its pointer.
    player->m_pHUD    = nullptr;
    unflagged->m_pHUD = nullptr;
}

// SWPp names the character to switch away from: 1 leaves the second player active, 2 the first.
TEST_F(PlayerControlEventsTest, SwitchCharacterOnTheOtherActorsOrTheTargetsLevel)
{
    auto* first            = Add<CPlayer>();
    auto* second           = Add<CPlayer>();
    m_Level.m_FirstPlayer  = first;
    m_Level.m_SecondPlayer = second;
    CCorvaneLevel elsewhere;
    auto*         stranger = new CActor;
    elsewhere.AddActor(stranger, nullptr);
    // The other actor's level wins; it has no players.
    Make("SWPC", "SWPp = 1")->Apply(stranger, nullptr, first);
    EXPECT_EQ(first->m_PlayerActive, 1);
    Make("SWPC", "SWPp = 1")->Apply(nullptr, nullptr, first);
    EXPECT_EQ(first->m_PlayerActive, 0);
    EXPECT_EQ(second->m_PlayerActive, 1);
    Make("SWPC", "SWPp = 2")->Apply(first, nullptr, nullptr);
    EXPECT_EQ(first->m_PlayerActive, 1);
    EXPECT_EQ(second->m_PlayerActive, 0);
    // With no actor at all there is no level to take the players from. Had the event worked, SWPp
    // = 1 would have made the first player inactive.
    Make("SWPC", "SWPp = 1")->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(first->m_PlayerActive, 1);
}

TEST_F(PlayerControlEventsTest, ForwardShotsAutoFireAndHiding)
{
    auto* enemy                       = Add<CAttackingEnemyAI>();
    auto* enemyGun                    = Add<CAIWeapon>();
    enemy->m_Attacks[1].m_RightWeapon = enemyGun;
    enemy->m_CurrentAttack            = 1;
    enemyGun->SetOwner(enemy, -1);
    enemyGun->m_FireSound.Parse("S=12"); // the shot is heard
    auto* player = Add<CPlayer>();
    auto* gun    = Add<CWeapon>();
    gun->SetOwner(player, -1);
    gun->m_FireSound.Parse("S=13");
    // Attack 1 is the enemy's current one and holds the gun as its right weapon; this is the
    // weapon that Hand = 1 reaches.
    Make("FWFd", "Hand = 1")->Apply(nullptr, nullptr, enemy);
    Make("FWFd")->Apply(nullptr, nullptr, player); // no weapon yet
    player->m_pCurrentWeapon = gun;
    Make("FWFd")->Apply(nullptr, nullptr, player);
    Make("FWFd")->Apply(nullptr, nullptr, Add<CAttackingEnemyAI>());
    Make("FWFd")->Apply(nullptr, nullptr, nullptr);
    // A shot is recognised by its sound: firing leaves a CActorSounds behaviour on the gun. This
    // is why both guns are given a fire sound above.
    EXPECT_NE(enemyGun->FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorSounds::m_Id), nullptr);
    EXPECT_NE(gun->FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorSounds::m_Id), nullptr);

    // The other actor's weapon when it is an attacking enemy, else the
    // first player's of the target's level.
    Make("UAF", "UAFE = \"true\"")->Apply(enemy, nullptr, player);
    EXPECT_EQ(enemyGun->m_AutoFire, 1);
    EXPECT_EQ(gun->m_AutoFire, 0);
    // The target lends just its level here. It is itself an attacking enemy with a gun, but the
    // player's gun is the one that changes.
    Make("UAF", "UAFE = \"true\"")->Apply(nullptr, nullptr, enemy);
    EXPECT_EQ(gun->m_AutoFire, 1);
    // A plain actor in first place does not count as an attacking enemy, so the choice falls
    // through to the player's gun. This one also goes through the compiled form.
    Make("UAF", "UAFE = \"false\"", true)->Apply(Add<CActor>(), nullptr, enemy);
    EXPECT_EQ(gun->m_AutoFire, 0);

    // HorS = 0 hides the weapon and 2 shows it again. The enemy is the target, but the player of
    // its level is the one affected.
    Make("HSwp", "HorS = 0")->Apply(nullptr, nullptr, enemy);
    EXPECT_EQ(gun->m_OwnerWantsHidden, 1);
    EXPECT_EQ(player->m_HideWeaponRequest, 0);
    // SoMC works apart from HorS: it raises the player's hide request even though this event shows
    // the weapon.
    Make("HSwp", "HorS = 2 SoMC = \"true\"")->Apply(nullptr, nullptr, enemy);
    EXPECT_EQ(gun->m_OwnerWantsHidden, 0);
    EXPECT_EQ(player->m_HideWeaponRequest, 1);
    Make("HSwp", "HorS = 0 SoMC = \"false\"")->Apply(nullptr, nullptr, enemy);
    EXPECT_EQ(player->m_HideWeaponRequest, 1); // never cleared here
}

TEST_F(PlayerControlEventsTest, ShootingGalleryExtentsInRadiansAndItsCameraMode)
{
    CPlayer* player = FlaggedPlayer();
    auto*    camera = Add<CCorvaneCameraBehavior>();
    // No camera is attached yet; the extents and the targeting type are set all the same.
    Make("P:SG", "ON = \"true\" MINP = -10.0 MAXP = 20.0 MINY = -30.0 MAXY = 40.0")->Apply(nullptr, nullptr, player);
    const CPlayerController& c = player->PlayerController();
    EXPECT_EQ(c.m_TargetingSystemType, 3);
    // The extents are stored yaw first, as minimum yaw, maximum yaw, minimum pitch and maximum
    // pitch, while the keys in this test give pitch first. MINY = -30 lands in slot 0 as about
    // -0.5236.
    EXPECT_FLOAT_EQ(c.m_ShootingGalleryExtents[0], -30.0f * kRadiansPerDegree);
    EXPECT_FLOAT_EQ(c.m_ShootingGalleryExtents[1], 40.0f * kRadiansPerDegree);
    EXPECT_FLOAT_EQ(c.m_ShootingGalleryExtents[2], -10.0f * kRadiansPerDegree);
    EXPECT_FLOAT_EQ(c.m_ShootingGalleryExtents[3], 20.0f * kRadiansPerDegree);
    player->m_CameraBehavior = camera;
    Make("P:SG", "ON = \"true\"")->Apply(nullptr, nullptr, player);
    EXPECT_STREQ(camera->ModeName(), "ShootingGallery");
    player->m_CameraBehavior = nullptr;
    // Switching off returns the targeting type to 1 but still stores the extents, so slot 1 takes
    // the new 90 degrees instead of keeping 40.
    Make("P:SG", "ON = \"false\" MAXY = 90.0")->Apply(nullptr, nullptr, player);
    EXPECT_EQ(c.m_TargetingSystemType, 1);
    EXPECT_FLOAT_EQ(c.m_ShootingGalleryExtents[1], 90.0f * kRadiansPerDegree);
    // Not flagged as the player: nothing.
    Make("P:SG", "ON = \"true\"")->Apply(nullptr, nullptr, Add<CPlayer>());
    Make("P:SG", "ON = \"true\"")->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(c.m_TargetingSystemType, 1);
}

// One global list holds the players of all levels, and the level passed in acts as a filter while
// walking it; null means no filter.
TEST_F(PlayerControlEventsTest, PlayerListWalksByLevel)
{
    CCorvaneLevel other;
    auto*         a = Add<CPlayer>();
    auto*         b = new CPlayer;
    // Add would put the player in the fixture's level, so this one is created and added by hand.
    // It is made between the other two so that a walk by level has something to skip.
    other.AddActor(b, nullptr);
    auto* c = Add<CPlayer>();
    // Newest first.
    using List = CObjectInlineGlobalList<CPlayer>;
    EXPECT_EQ(List::First(&m_Level), c);
    // The list runs c, b, a. With the fixture's level as filter the step from c passes over b to
    // a; without a filter, below, it stops at b.
    EXPECT_EQ(List::Next(c, &m_Level), a);
    EXPECT_EQ(List::First(&other), b);
    EXPECT_EQ(List::Next(b, &other), nullptr);
    EXPECT_EQ(List::First(nullptr), c);
    EXPECT_EQ(List::Next(c, nullptr), b);
    CCorvaneLevel empty;
    // The global list still has three players, so null here comes from the filter and not from an
    // empty list.
    EXPECT_EQ(List::First(&empty), nullptr);
}
} // namespace
