// The player's HUD over a player in a game level: its layout, the frame's
// fills and fades, the ammunition text, the weapon-select bar, the reticule,
// the boss bars, the cinema bars, and what it draws on the GS.
#include "player/PlayerHUD.h"

#include "../engine/EngineFixture.h"
#include "../player/InventoryHistories.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/BaseAI.h"
#include "assembly/CorvaneGame.h"
#include "base/x_memory.h"
#include "base/x_printf.h"
#include "cameras/Camera.h"
#include "enemies/bosses/HeloBoss.h"
#include "enemies/bosses/RhosaBoss.h"
#include "enemies/bosses/VexilBoss.h"
#include "enemies/common/Badguy.h"
#include "engine/gfx/DMAMAN.h"
#include "engine/gfx/PS2_VRAM.h"
#include "player/Player.h"
#include "player/Weapon.h"
#include "ps2render/PS2RenderManager.h"
#include "render/ScreenSprite.h"
#include "rules/CorvaneLevel.h"
#include "rules/CorvaneOptions.h"
#include "support/ScopedGlobals.h"
#include "support/TestMaterialManager.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
constexpr float kHudDt = 1.0f / 60.0f;

// A playable game level whose first player has made its HUD, with the
// inventory's histories, the guns skill, 100 health and the options'
// history (so 16:9 can be chosen).
struct HudRig
{
    HudRig()
    {
        DMAMAN_ForceTasksFinished();
        histories.skills->Item(CInventoryManager::SKILL_GUNS).SetValue(1);
        options = new CHistory(11, CCorvaneOptions::kHistory, (short)(corvane.m_pHistories->m_List.size() + 1));
        corvane.m_pHistories->Insert(options);
        level.m_Properties.m_LevelKind = 1;
        level.AddActor(new CActor, nullptr);
        level.Setup();
        player = new CPlayer;
        level.SpawnActor(player, nullptr);
        hud    = player->HUD();
        health = CActorHealth::AddHealthInfo(*player);
        health->SetMaxHealth(100.0f);
        health->SetHealth(100.0f, 1, 0);
    }
    ~HudRig() { corvane.m_pOptions = nullptr; }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            hud->Update(kHudDt);
    }
    void Wide(bool wide)
    {
        options->Item(CCorvaneOptions::ITEM_ASPECT_RATIO).SetValue(wide ? 1 : 0);
        if (!choices)
            choices = std::make_unique<CCorvaneOptions>();
        corvane.m_pOptions = choices.get();
    }

    CCorvaneGame                     corvane;
    ScopedGame                       installed{corvane};
    ScopedGlobal<CCorvaneGame*>      installedCorvane{g_CorvaneGame, &corvane};
    InventoryHistories               histories{corvane};
    CHistory*                        options = nullptr;
    std::unique_ptr<CCorvaneOptions> choices;
    CCorvaneLevel                    level;
    CPlayer*                         player = nullptr;
    CPlayerHUD*                      hud    = nullptr;
    CActorHealth*                    health = nullptr;
};

std::string s_HudPrinted;

struct HudPrintCapture
{
    HudPrintCapture()
    {
        s_HudPrinted.clear();
        x_SetPrintCapture([](const char* text) { s_HudPrinted += text; });
    }
    ~HudPrintCapture() { x_SetPrintCapture(nullptr); }
};

// A boss of the given class with health, its bar pictures named.
template <class T> T* HudBoss(CLevel& level, float health, float maximum)
{
    T* boss = new T;
    level.AddActor(boss, nullptr);
    CActorHealth* h = CActorHealth::AddHealthInfo(*boss);
    h->SetMaxHealth(maximum);
    h->SetHealth(health, 1, 0);
    return boss;
}
} // namespace

// ---- Loading ---------------------------------------------------------------------

TEST(PlayerHUDLoading, TheSpritesInDrawingOrderWithTheirAnchorsPlacesAndShownFlags)
{
    HudRig      r;
    CPlayerHUD& h = *r.hud;
    ASSERT_TRUE(r.hud);
    ASSERT_EQ(h.m_Sprites.size(), 32u);
    int l, t, right, bottom;
    r.player->Camera()->m_View.GetViewport(l, t, right, bottom);
    const float W = float(right - l), H = float(bottom - t);
    // B and S in pixels, truncated from value + 0.5.
    const int bx = int(0.016f * W + 0.5f), by = int(0.775f * H + 0.5f);
    const int sx = int(0.4659f * W + 0.5f), sy = int(0.835f * H + 0.5f);

    const struct
    {
        int            index;
        CScreenSprite* sprite;
        int            hot;
        float          x, y;
        int            shown;
    } rows[] = {
        {0, h.m_pGunOverlay, 6, 0.005f, 0.985f, 1},
        {1, h.m_pWeaponBox, 0, 0.016f, 0.775f, 1},
        {2, h.m_pWeaponIcon, 0, 0.016f, 0.775f, 1},
        {3, h.m_pPowerCapacityBar, 6, (bx + 12) / W, (by + 10) / H, 1},
        {4, h.m_pPowerLevelBar, 6, (bx + 12) / W, (by + 10) / H, 1},
        {5, h.m_pHealthFigure, 8, 0.9785f, 0.95f, 1},
        {6, h.m_pHealthRedFill, 8, 0.9785f, 0.95f, 1},
        {7, h.m_pHostageRedFill, 8, 0.9785f, 0.95f, 0},
        {8, h.m_pActionIndicator, 0, 0.83f, 0.63f, 0}, // the player hides both indicators
        {9, h.m_pCounterIndicator, 0, 0.8135f, 0.58f, 0},
        {10, h.m_pWSBox, 4, 0.4659f, 0.835f, 0},
        {11, h.m_pWSLeftGradient, 5, (sx - 63) / W, 0.835f, 0},
        {12, h.m_pWSRightGradient, 3, (sx + 64) / W, 0.835f, 0},
        {13, h.m_pWSCurrentIcon, 4, 0.4659f, (sy - 10) / H, 0},
        {14, h.m_pWSPreviousIcon, 4, (sx - 128) / W, (sy - 10) / H, 0},
        {15, h.m_pWSNextIcon, 4, (sx + 128) / W, (sy - 10) / H, 0},
        {16, h.m_pBossBar, 8, 0.984f, 0.34f, 0},
        {17, h.m_pBossRedFill, 8, 0.984f, 0.34f, 0},
        {18, h.m_pPrimaryReticule[0], 8, 0.5f, 0.5f, 0},
        {22, h.m_pSpecialReticule[0], 8, 0.5f, 0.5f, 0},
        {29, h.m_pLockOnReticule[3], 2, 0.5f, 0.5f, 0},
        {30, h.m_pTopCinemaBar, 0, 0.0f, 0.0f, 0},
        {31, h.m_pBottomCinemaBar, 0, 0.0f, 0.88f, 0},
    };
    for (const auto& row : rows)
    {
        ASSERT_TRUE(row.sprite) << row.index;
        EXPECT_EQ(h.m_Sprites[size_t(row.index)], row.sprite) << row.index;
        EXPECT_EQ(row.sprite->m_HotPoint, row.hot) << row.index;
        EXPECT_FLOAT_EQ(row.sprite->m_X, row.x) << row.index;
        EXPECT_FLOAT_EQ(row.sprite->m_Y, row.y) << row.index;
        EXPECT_EQ(row.sprite->m_Visible, row.shown) << row.index;
    }
    const int corners[4] = {8, 6, 0, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(h.m_pPrimaryReticule[i]->m_HotPoint, corners[i]) << i;
    EXPECT_EQ(h.m_pHealthFigure->m_Textures.size(), 3u);
    EXPECT_EQ(h.m_pBossBar->m_TextureIndex, -1);       // nothing until a boss is added
    EXPECT_FLOAT_EQ(h.m_pWSRightGradient->m_UA, 1.0f); // mirrored
    EXPECT_FLOAT_EQ(h.m_pWSRightGradient->m_ScaleX, 1.35f);
    EXPECT_FLOAT_EQ(h.m_pTopCinemaBar->m_ScaleX, 80.0f);
    EXPECT_EQ(h.TargetingIconsEnabled(), 1);
    EXPECT_EQ(h.m_AmmoTextParameters.level, &r.level);
}

// The figures come from the character's files and the reticules from the
// prefixes, one file per corner (the loader reports each missing one by its
// disc name, in lower case).
TEST(PlayerHUDLoading, FileNamesFollowTheCharacterAndTheReticulePrefixes)
{
    HudRig                r;
    TestMaterialManager   materials;
    ScopedMaterialManager scoped{&materials};
    for (int character : {0, 1})
    {
        r.player->CurrentProperties().m_PlayerType = character;
        CPlayerHUD fresh;
        fresh.SetPlayer(r.player);
        HudPrintCapture capture;
        fresh.LoadSprites();
        const bool first = character == 0;
        EXPECT_EQ(fresh.m_FirstCharacter, first ? 1 : 0);
        for (const char* name :
             {"hud\\player_stand.tga", "hud\\player_wall_red.tga", "hud\\player_hostage_marrick_red.tga"})
            EXPECT_EQ(s_HudPrinted.find(name) != std::string::npos, first) << name;
        for (const char* name : {"hud\\player_t_stand.tga", "hud\\player_t_hostage_red.tga"})
            EXPECT_EQ(s_HudPrinted.find(name) != std::string::npos, !first) << name;
        EXPECT_NE(s_HudPrinted.find("hud\\player_hostage_enemy_red.tga"), std::string::npos);
        for (const char* name : {"mainscreen\\primarytargetreticule01.tga", "mainscreen\\specialattackreticule03.tga",
                                 "mainscreen\\lockonreticule04.tga", "hud\\ws_gloc_dual.tga"})
            EXPECT_NE(s_HudPrinted.find(name), std::string::npos) << name;
    }
}

// With 16:9 the listed sprites are drawn at 0.75 of their width; the
// weapon-select bar, reticules and cinema bars never are.
TEST(PlayerHUDLoading, WideScreenNarrowsExactlyTheAspectScaledSprites)
{
    HudRig      r;
    CPlayerHUD& h = *r.hud;
    r.Wide(true);
    h.ChangeScaleForAspectRatio();
    EXPECT_FLOAT_EQ(h.m_pGunOverlay->m_ScaleX, 0.75f * 1.15f);
    EXPECT_FLOAT_EQ(h.m_pGunOverlay->m_ScaleY, 1.75f);
    for (CScreenSprite* s :
         {h.m_pWeaponBox, h.m_pWeaponIcon, h.m_pPowerCapacityBar, h.m_pPowerLevelBar, h.m_pHealthFigure,
          h.m_pHealthRedFill, h.m_pHostageRedFill, h.m_pActionIndicator, h.m_pCounterIndicator, h.m_pWSCurrentIcon,
          h.m_pWSPreviousIcon, h.m_pWSNextIcon, h.m_pBossBar, h.m_pBossRedFill})
        EXPECT_FLOAT_EQ(s->m_ScaleX, 0.75f);
    EXPECT_FLOAT_EQ(h.m_pWSLeftGradient->m_ScaleX, 1.25f);
    EXPECT_FLOAT_EQ(h.m_pWSBox->m_ScaleX, 1.0f);
    EXPECT_FLOAT_EQ(h.m_pPrimaryReticule[0]->m_ScaleX, 1.0f);
    EXPECT_FLOAT_EQ(h.m_pTopCinemaBar->m_ScaleX, 80.0f);
    // The per-frame fills follow the option at once.
    r.Frames(1);
    EXPECT_FLOAT_EQ(h.m_pHealthRedFill->m_ScaleX, 0.75f);
    r.Wide(false);
    r.Frames(1);
    EXPECT_FLOAT_EQ(h.m_pHealthRedFill->m_ScaleX, 1.0f);
}

// ---- The frame -------------------------------------------------------------------

TEST(PlayerHUDUpdate, HealthFillApproachesAtThreeQuartersASecondInThePosesOfTheState)
{
    HudRig      r;
    CPlayerHUD& h = *r.hud;
    r.Frames(1);
    EXPECT_FLOAT_EQ(h.m_pHealthRedFill->m_ScaleY, 0.132f); // full health
    EXPECT_FLOAT_EQ(h.m_pHealthRedFill->m_VA, 1.0f - 0.132f);
    r.health->SetHealth(25.0f, 1, 0);
    r.Frames(59);
    EXPECT_GT(h.m_ShownHealth, 0.25f);
    r.Frames(1);
    EXPECT_NEAR(h.m_ShownHealth, 0.25f, 1e-5f); // 1.0 to 0.25 in one second
    r.health->SetHealth(0.0f, 1, 0);
    r.Frames(30);
    EXPECT_NEAR(h.m_pHealthRedFill->m_ScaleY, 0.93f, 1e-5f);

    const struct
    {
        int state, texture, hostageFill;
    } poses[] = {{CPlayer::STATE_WALLHUG, 1, 0},
                 {CPlayer::STATE_HOSTAGE, 2, 1},
                 {CPlayer::STATE_SHELF_COVER, 0, 0},
                 {CPlayer::STATE_NORMAL, 0, 0}};
    for (const auto& p : poses)
    {
        r.player->m_StateId = p.state;
        r.Frames(1);
        EXPECT_EQ(h.m_pHealthFigure->m_TextureIndex, p.texture) << p.state;
        EXPECT_EQ(h.m_pHealthRedFill->m_TextureIndex, p.texture) << p.state;
        EXPECT_EQ(h.m_pHostageRedFill->m_Visible, p.hostageFill) << p.state;
    }
}

// A new common-enemy hostage shows its health at once; the same one
// approaches; one that is not a common enemy keeps the last fill.
TEST(PlayerHUDUpdate, HostageFillJumpsToANewHostageAndFollowsTheSameOne)
{
    HudRig      r;
    CPlayerHUD& h       = *r.hud;
    CBadguy*    hostage = HudBoss<CBadguy>(r.level, 50.0f, 100.0f);
    r.player->m_StateId = CPlayer::STATE_HOSTAGE;
    r.player->SetCurrentHostage(hostage);
    r.Frames(2); // the first frame shows the fill
    EXPECT_FLOAT_EQ(h.m_ShownHostageHealth, 0.5f);
    EXPECT_FLOAT_EQ(h.m_pHostageRedFill->m_ScaleY, 0.093f + 0.72f * 0.5f);
    CActorHealth::Find(*hostage)->SetHealth(0.0f, 1, 0);
    r.Frames(1);
    EXPECT_NEAR(h.m_ShownHostageHealth, 0.5f - 0.75f * kHudDt, 1e-5f);
    CActor* other = new CActor;
    r.level.AddActor(other, nullptr);
    r.player->SetCurrentHostage(other);
    const float kept = h.m_pHostageRedFill->m_ScaleY;
    r.Frames(1);
    EXPECT_FLOAT_EQ(h.m_pHostageRedFill->m_ScaleY, kept);
    EXPECT_EQ(h.m_pLastHostage, nullptr);
}

TEST(PlayerHUDUpdate, AmmunitionTextTable)
{
    const struct
    {
        int         uses, maximum, allWeapons, noCount;
        const char* text;
    } rows[] = {
        {0, 12, 0, 0, " "},           {1, 0, 0, 0, "7"}, {1, 0, 1, 1, "7"},     {1, 12, 1, 0, "7/Unlimited"},
        {1, 12, 1, 1, "7/Unlimited"}, {1, 12, 0, 1, ""}, {1, 12, 0, 0, "7/30"},
    };
    for (const auto& row : rows)
    {
        char text[CPlayerHUD::AMMO_TEXT_SIZE] = "old";
        CPlayerHUD::FormatAmmoText(text, (int)sizeof(text), row.uses, row.maximum, row.allWeapons, row.noCount, 7, 30);
        EXPECT_STREQ(text, row.text) << row.uses << row.maximum << row.allWeapons << row.noCount;
    }
    // Bounded: a short buffer holds the start of the text and its end.
    char small[4];
    CPlayerHUD::FormatAmmoText(small, (int)sizeof(small), 1, 12, 0, 0, 12345, 30);
    EXPECT_STREQ(small, "123");
}

// The frame reads the weapon of the current type: the special-attack state
// and mode-flag bit 20 empty the count.
TEST(PlayerHUDUpdate, AmmunitionTextOfTheCurrentWeaponAndTheState)
{
    HudRig   r;
    CWeapon* weapon = new CWeapon;
    r.level.AddActor(weapon, nullptr);
    weapon->m_UsesClips                           = 1;
    weapon->m_ClipSize                            = 0;
    r.player->InventoryManager()->m_weapons[0]    = weapon;
    r.player->InventoryManager()->m_currentWeapon = 1;
    r.Frames(1);
    EXPECT_STREQ(r.hud->m_AmmoText, "0");
    weapon->m_UsesClips = 0;
    r.Frames(1);
    EXPECT_STREQ(r.hud->m_AmmoText, " ");
    weapon->m_UsesClips = 1;
    weapon->m_ClipSize  = 12;
    r.Frames(1);
    EXPECT_STREQ(r.hud->m_AmmoText, "0/0");
    r.player->m_StateId = CPlayer::STATE_SPECIAL_ATTACK;
    r.Frames(1);
    EXPECT_STREQ(r.hud->m_AmmoText, "");
    r.corvane.m_AllWeapons = 1;
    r.Frames(1);
    EXPECT_STREQ(r.hud->m_AmmoText, "0/Unlimited");
}

// The bar's states by event: a press while holding only extends the hold, a
// press while fading out fades back in from where it is, and turning it off
// empties it from any state.
TEST(PlayerHUDUpdate, WeaponSelectBarStatesByEvent)
{
    HudRig      r;
    CPlayerHUD& h = *r.hud;
    r.Frames(1);
    ASSERT_TRUE(h.IsWeaponShown());
    h.NotifyOfWeaponChange();
    EXPECT_EQ(h.m_WeaponSelectState, CPlayerHUD::WS_FADING_IN);
    EXPECT_EQ(h.m_pWSBox->m_Visible, 1);
    EXPECT_EQ(h.m_pWSCurrentIcon->m_Visible, 1);
    // One owned weapon: the neighbours stay hidden.
    EXPECT_EQ(h.m_pWSNextIcon->m_Visible, 0);
    EXPECT_EQ(h.m_pWSPreviousIcon->m_Visible, 0);
    r.Frames(39);
    EXPECT_EQ(h.m_WeaponSelectState, CPlayerHUD::WS_FADING_IN);
    r.Frames(1); // 1.5 a second: in after two thirds of a second
    EXPECT_EQ(h.m_WeaponSelectState, CPlayerHUD::WS_HOLDING);
    EXPECT_FLOAT_EQ(h.m_pWSNextIcon->m_Alpha, 0.7f);
    r.Frames(60);
    h.NotifyOfWeaponChange(); // the hold starts over
    EXPECT_EQ(h.m_WeaponSelectState, CPlayerHUD::WS_HOLDING);
    EXPECT_FLOAT_EQ(h.m_WeaponSelectHoldTime, 1.25f);
    r.Frames(74);
    EXPECT_EQ(h.m_WeaponSelectState, CPlayerHUD::WS_HOLDING);
    r.Frames(2);
    EXPECT_EQ(h.m_WeaponSelectState, CPlayerHUD::WS_FADING_OUT);
    r.Frames(20);
    const float partway = h.m_WeaponSelectAlpha;
    EXPECT_LT(partway, 1.0f);
    h.NotifyOfWeaponChange();
    EXPECT_EQ(h.m_WeaponSelectState, CPlayerHUD::WS_FADING_IN);
    r.Frames(1);
    EXPECT_NEAR(h.m_WeaponSelectAlpha, partway + 1.5f * kHudDt, 1e-5f);
    for (int state : {CPlayerHUD::WS_FADING_IN, CPlayerHUD::WS_HOLDING, CPlayerHUD::WS_FADING_OUT})
    {
        h.m_WeaponSelectState = state;
        h.SetCanShowWeaponSelect(0);
        EXPECT_EQ(h.m_WeaponSelectState, CPlayerHUD::WS_HIDDEN) << state;
        EXPECT_EQ(h.m_WeaponSelectAlpha, 0.0f) << state;
        EXPECT_EQ(h.m_pWSBox->m_Visible, 0) << state;
        EXPECT_EQ(h.m_WSAmmoTextParameters.color1.a, 0) << state;
    }
    // Without the guns skill the weapon box and the bar are off.
    r.histories.skills->Item(CInventoryManager::SKILL_GUNS).SetValue(0);
    r.Frames(1);
    EXPECT_FALSE(h.IsWeaponShown());
    h.NotifyOfWeaponChange();
    EXPECT_EQ(h.m_WeaponSelectState, CPlayerHUD::WS_HIDDEN);
}

// ---- The reticule ------------------------------------------------------------------

TEST(PlayerHUDReticule, StyleByTheTargetAndCornersAroundTheSpread)
{
    HudRig      r;
    CPlayerHUD& h      = *r.hud;
    CWeapon*    weapon = new CWeapon;
    r.level.AddActor(weapon, nullptr);
    r.player->InventoryManager()->m_weapons[0]    = weapon;
    r.player->InventoryManager()->m_currentWeapon = 1;

    CActor* plain = new CActor;
    r.level.AddActor(plain, nullptr);
    CBaseAI* ai = new CBaseAI;
    r.level.AddActor(ai, nullptr);
    const struct
    {
        CActor*         target;
        int             mask, aiType;
        CScreenSprite** set;
    } styles[] = {
        {nullptr, 0, 0, h.m_pPrimaryReticule},        {plain, 0, 0, h.m_pPrimaryReticule},
        {plain, 0x01000000, 0, h.m_pSpecialReticule}, {plain, 0x20, 0, h.m_pLockOnReticule},
        {ai, 0x20, 1, h.m_pLockOnReticule},           {ai, 0x20, 3, h.m_pPrimaryReticule},
        {ai, 0x01000020, 3, h.m_pPrimaryReticule},
    };
    for (const auto& s : styles)
    {
        r.player->SetCurrentTargets(s.target, nullptr);
        if (s.target)
            s.target->m_TypeFlags = s.mask;
        ai->m_AIType = s.aiType;
        h.UpdateTargetingIcons(0.0f);
        for (CScreenSprite** set : {h.m_pPrimaryReticule, h.m_pSpecialReticule, h.m_pLockOnReticule})
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(set[i]->m_Visible, set == s.set ? 1 : 0) << s.mask << " " << s.aiType;
    }
    r.player->SetCurrentTargets(nullptr, nullptr);

    // Ten units straight ahead of the camera: the corners sit on a square
    // around the centre, wider for the wider spread.
    CCamera* camera = r.player->Camera();
    camera->RecomputeStaleMatrices();
    vector3 ahead;
    camera->m_View.ConvertPoint(view::WORLD, ahead, view::VIEW, vector3(0.0f, 0.0f, 10.0f));
    r.player->PlayerController().m_TargetPosition = ahead;
    int l, t, right, bottom;
    camera->m_View.GetViewport(l, t, right, bottom);
    const float W = float(right - l), H = float(bottom - t);
    float       last = 0.0f;
    for (float degrees : {1.0f, 4.0f})
    {
        weapon->m_SpreadLR = degrees * 3.14159265f / 180.0f;
        h.UpdateTargetingIcons(0.0f);
        CScreenSprite** c  = h.m_pPrimaryReticule;
        const float     ox = 0.5f - c[0]->m_X; // hot point 8 sits up and left
        const float     oy = 0.5f - c[0]->m_Y;
        EXPECT_GT(ox, last);
        EXPECT_NEAR(ox * W, oy * H, 0.01f); // a square in pixels
        EXPECT_NEAR(c[1]->m_X, 0.5f + ox, 1e-5f);
        EXPECT_NEAR(c[1]->m_Y, 0.5f - oy, 1e-5f);
        EXPECT_NEAR(c[2]->m_X, 0.5f + ox, 1e-5f);
        EXPECT_NEAR(c[2]->m_Y, 0.5f + oy, 1e-5f);
        EXPECT_NEAR(c[3]->m_X, 0.5f - ox, 1e-5f);
        EXPECT_NEAR(c[3]->m_Y, 0.5f + oy, 1e-5f);
        // The half-diagonal is the screen radius of the spread at the aim.
        vector3 centre, edge;
        camera->m_View.PointToScreen(view::WORLD, ahead, centre);
        camera->m_View.PointToScreen(view::WORLD, ahead + vector3(0.0f, 10.0f * std::sin(weapon->m_SpreadLR), 0.0f),
                                     edge);
        EXPECT_NEAR(std::sqrt(2.0f) * ox * W, std::fabs(edge.y - centre.y), 0.01f);
        last = ox;
    }
    // The shooting gallery centres the reticule on the aim point on screen;
    // with the reticule off the corners stay where they were.
    r.player->PlayerController().m_TargetPosition = ahead + vector3(1.0f, 0.0f, 0.0f);
    r.player->PlayerController().SetTargetingSystemType(3);
    h.UpdateTargetingIcons(0.0f);
    vector3 aim;
    camera->m_View.PointToScreen(view::WORLD, ahead + vector3(1.0f, 0.0f, 0.0f), aim);
    EXPECT_NEAR(h.m_pPrimaryReticule[0]->m_X + last, aim.x / W, 1e-3f);
    h.SetTargetingIconsEnabled(0);
    const float kept = h.m_pPrimaryReticule[0]->m_X;
    r.player->PlayerController().SetTargetingSystemType(1);
    h.UpdateTargetingIcons(0.0f);
    EXPECT_FLOAT_EQ(h.m_pPrimaryReticule[0]->m_X, kept);
    // Its alpha fades at 5 a second while wanted and the guns skill is on.
    h.SetTargetingIconsEnabled(1);
    h.m_ReticuleAlpha = 0.0f;
    r.Frames(6);
    EXPECT_NEAR(h.m_ReticuleAlpha, 0.5f, 1e-5f);
}

// ---- Boss bars -----------------------------------------------------------------------

TEST(PlayerHUDBoss, TheFirstKnownClassLoadsTheBarOnceAndTheRatioTakesTheGreatest)
{
    HudRig      r;
    CPlayerHUD& h      = *r.hud;
    CActor*     nobody = HudBoss<CActor>(r.level, 10.0f, 50.0f);
    h.AddBoss(nobody, 0.9f, 0.1f); // listed, but no bar
    EXPECT_EQ(h.m_BossBarLoaded, 0);
    EXPECT_EQ(h.m_BossFadeState, CPlayerHUD::BOSS_IDLE);

    CHeloBoss* helo          = HudBoss<CHeloBoss>(r.level, 30.0f, 100.0f);
    helo->m_BossMeterTexture = "$\\Data\\Textures\\Bar.tga";
    h.AddBoss(helo, 0.97f, 0.15f);
    EXPECT_EQ(h.m_BossBarLoaded, 1);
    EXPECT_EQ(h.m_BossFadeState, CPlayerHUD::BOSS_FADING_IN);
    EXPECT_EQ(h.m_pBossBar->m_TextureIndex, 0);
    EXPECT_EQ(h.m_pBossBar->m_Visible, 1);

    CVexilBoss* vexil = HudBoss<CVexilBoss>(r.level, 60.0f, 80.0f);
    h.m_BossFadeState = CPlayerHUD::BOSS_SHOWN;
    h.AddBoss(vexil, 0.5f, 0.25f); // no reload, no restart
    EXPECT_EQ(h.m_BossFadeState, CPlayerHUD::BOSS_SHOWN);
    EXPECT_FLOAT_EQ(h.m_BossMaxScale, 0.5f);
    EXPECT_FLOAT_EQ(h.m_BossMinScale, 0.25f);
    EXPECT_FLOAT_EQ(h.GetBossHealthRatio(), 0.6f); // 60 over 100
    CActorHealth::Find(*vexil)->SetHealth(0.0f, 1, 0);
    ASSERT_TRUE(vexil->IsDead());
    EXPECT_FLOAT_EQ(h.GetBossHealthRatio(), 0.3f);
    EXPECT_EQ(h.m_Bosses.size(), 2u); // the dead one cleared
    h.AddBoss(nullptr, 1.0f, 0.0f);
    EXPECT_EQ(h.m_Bosses.size(), 2u);
}

// A helicopter boss keeps the bars up while it lives: every living boss of
// the list counts, not only common enemies.
TEST(PlayerHUDBoss, BarsFadeInStayWhileABossLivesAndFadeOut)
{
    HudRig      r;
    CPlayerHUD& h    = *r.hud;
    CHeloBoss*  helo = HudBoss<CHeloBoss>(r.level, 100.0f, 100.0f);
    h.AddBoss(helo, 0.97f, 0.15f);
    r.Frames(39);
    EXPECT_EQ(h.m_BossFadeState, CPlayerHUD::BOSS_FADING_IN);
    r.Frames(1); // 1.5 a second
    EXPECT_EQ(h.m_BossFadeState, CPlayerHUD::BOSS_SHOWN);
    EXPECT_FLOAT_EQ(h.m_pBossRedFill->m_Alpha, 1.0f);
    EXPECT_FLOAT_EQ(h.m_pBossRedFill->m_ScaleY, 0.15f);
    CActorHealth::Find(*helo)->SetHealth(25.0f, 1, 0);
    r.Frames(60);
    EXPECT_EQ(h.m_BossFadeState, CPlayerHUD::BOSS_SHOWN);
    EXPECT_NEAR(h.m_ShownBossHealth, 0.25f, 1e-5f); // the same rate as the player's
    EXPECT_NEAR(h.m_pBossRedFill->m_ScaleY, 0.15f + 0.75f * (0.97f - 0.15f), 1e-5f);
    CActorHealth::Find(*helo)->SetHealth(0.0f, 1, 0);
    r.Frames(1);
    EXPECT_EQ(h.m_BossFadeState, CPlayerHUD::BOSS_FADING_OUT);
    r.Frames(80); // 0.75 a second
    EXPECT_EQ(h.m_BossFadeState, CPlayerHUD::BOSS_IDLE);
    EXPECT_FLOAT_EQ(h.m_pBossBar->m_Alpha, 0.0f);
}

// ---- Cinema, and no player -----------------------------------------------------------

TEST(PlayerHUDUpdate, CinemaHidesTheRestAndTheBarsFadeInAThirdOfASecond)
{
    HudRig      r;
    CPlayerHUD& h = *r.hud;
    r.Frames(1);
    r.corvane.m_CinemaRunning = 1;
    r.Frames(1);
    for (CScreenSprite* s : {h.m_pHealthFigure, h.m_pWeaponBox, h.m_pGunOverlay, h.m_pPowerLevelBar})
        EXPECT_EQ(s->m_Visible, 0);
    EXPECT_EQ(h.TargetingIconsEnabled(), 0);
    EXPECT_EQ(h.CanShowWeaponSelect(), 0);
    r.Frames(18);
    EXPECT_LT(h.m_CinemaBarAlpha, 1.0f);
    r.Frames(1);
    EXPECT_FLOAT_EQ(h.m_pTopCinemaBar->m_Alpha, 1.0f);
    EXPECT_EQ(h.m_pBottomCinemaBar->m_Visible, 1);
    r.corvane.m_CinemaRunning = 0;
    r.corvane.m_CinemaEnded   = 1;
    h.SetTargetingIconsEnabled(0); // the player's own setting this frame wins
    r.Frames(1);
    EXPECT_EQ(r.corvane.m_CinemaEnded, 0);
    EXPECT_EQ(h.m_pHealthFigure->m_Visible, 1);
    EXPECT_EQ(h.m_pGunOverlay->m_Visible, 1);
    EXPECT_EQ(h.TargetingIconsEnabled(), 0);
    r.Frames(21);
    EXPECT_EQ(h.m_pTopCinemaBar->m_Visible, 0);
}

// Without a player the HUD neither updates nor draws, and a missing icon
// name or picture leaves the slot's texture as it was.
TEST(PlayerHUDUpdate, NoPlayerSkipsTheFrameAndMissingIconsKeepTheirTexture)
{
    HudRig     r;
    CPlayerHUD lone;
    lone.LoadSprites();
    lone.m_ShownHealth = 0.5f;
    lone.Update(0.5f);
    lone.Render();
    EXPECT_FLOAT_EQ(lone.m_ShownHealth, 0.5f);
    EXPECT_EQ(lone.m_pHealthRedFill->m_Time, 0.0f);

    TestMaterialManager   materials;
    ScopedMaterialManager scoped{&materials};
    CScreenSprite&        icon = *r.hud->m_pWeaponIcon;
    icon.m_Textures[0]         = {materials.CreateNewMaterial(), 32, 16, 0.0f, 0.0f};
    const int kept             = icon.m_Textures[0].m_Material;
    for (const char* name : {static_cast<const char*>(nullptr), "", "NoSuchIcon.TGA"})
    {
        r.hud->LoadHUDSprite(icon, 0, name);
        EXPECT_EQ(icon.m_Textures[0].m_Material, kept) << (name ? name : "null");
        EXPECT_EQ(icon.m_Textures[0].m_Width, 32);
    }
}

// ---- On the GS ---------------------------------------------------------------------------

namespace
{
// A W x H texture of one colour, registered while it lives.
struct HudSolid
{
    x_bitmap b;
    HudSolid(int w, int h, color c)
    {
        const int bytes = w * h * 4;
        void*     data  = x_fn_malloc(bytes, __FILE__, __LINE__);
        b.SetupBitmap(x_bitmap::FMT_32_ABGR_8888, w, h, w, h, 1, bytes, data, 0, 0, nullptr, 0, 0);
        x_bitmap::SetPixelFormat(b, b, 0, 0, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                x_bitmap::SetPixelColor(x, y, c, 0);
        VRAM_Register(b);
    }
    ~HudSolid() { VRAM_UnRegister(b); }
};

class PlayerHUDFrame : public ActiveEngine
{
protected:
    // Gives a sprite slot the solid picture, W x H.
    void Give(CScreenSprite& s, int slot, HudSolid& solid, int w, int h)
    {
        int m = -1;
        m_Materials.NewMaterial<TexturedTestMaterial>(&m);
        m_Materials.SetStages(m, {m_Materials.AddTexture(&solid.b, 1)});
        s.m_Textures[(size_t)slot] = {m, w, h, 0.0f, 0.0f};
    }
    // Draws the sprites over a blue screen and counts the rows of column x
    // that came out red.
    int RedRows(std::initializer_list<CScreenSprite*> sprites, int x)
    {
        const int drawn = PS2FRAMEBUFF_GetOddEven();
        ENG_BeginRenderMode();
        ENG_FillScreenArea(ENG_AREA_SCREEN, color(0, 0, 200, 255));
        CScreenSprite::StartFastDraw();
        for (CScreenSprite* s : sprites)
            s->Render();
        CScreenSprite::EndFastDraw();
        ENG_EndRenderMode();
        ENG_PageFlip();
        int red = 0;
        for (int y = 0; y < 448; ++y)
        {
            const unsigned p = Pixel(drawn, x, y);
            red += (p & 0xFF) > 80 && ((p >> 16) & 0xFF) < 40;
        }
        return red;
    }

    TestMaterialManager   m_Materials;
    CPS2RenderManager     m_Renderer;
    ScopedMaterialManager m_ScopedMaterials{&m_Materials};
    ScopedRenderManager   m_ScopedRenderer{&m_Renderer};
};
} // namespace

// The red fill over a figure drawn 100 rows high: about 13 rows at full
// health, 93 at none. (The GS takes textures of power-of-two sizes: the
// picture is 128 rows.)
TEST_F(PlayerHUDFrame, RedFillCoversTheBottomOfTheFigure)
{
    HudRig      r;
    CPlayerHUD& h = *r.hud;
    HudSolid    grey(32, 128, color(200, 200, 200, 255)), red(32, 128, color(230, 0, 0, 255));
    Give(*h.m_pHealthFigure, 0, grey, 32, 100);
    Give(*h.m_pHealthRedFill, 0, red, 32, 100);
    r.Frames(1);
    const int x = int(0.9785f * 640.0f) - 16; // the middle of the figure
    EXPECT_NEAR(RedRows({h.m_pHealthFigure, h.m_pHealthRedFill}, x), 13, 1);
    r.health->SetHealth(0.0f, 1, 0);
    r.Frames(80);
    EXPECT_NEAR(RedRows({h.m_pHealthFigure, h.m_pHealthRedFill}, x), 93, 1);
}

// After a third of a second of cinema the bars cover the top and the bottom
// band at full alpha.
TEST_F(PlayerHUDFrame, CinemaBarsCoverTheTopAndBottomBands)
{
    HudRig      r;
    CPlayerHUD& h = *r.hud;
    HudSolid    black(8, 8, color(0, 0, 0, 255));
    Give(*h.m_pTopCinemaBar, 0, black, 8, 8);
    Give(*h.m_pBottomCinemaBar, 0, black, 8, 8);
    r.corvane.m_CinemaRunning = 1;
    r.Frames(20);
    const int drawn = PS2FRAMEBUFF_GetOddEven();
    ENG_BeginRenderMode();
    ENG_FillScreenArea(ENG_AREA_SCREEN, color(0, 0, 200, 255));
    CScreenSprite::StartFastDraw();
    h.m_pTopCinemaBar->Render();
    h.m_pBottomCinemaBar->Render();
    CScreenSprite::EndFastDraw();
    ENG_EndRenderMode();
    ENG_PageFlip();
    // 64 rows each: the picture's 8 at scale 8, at the top and from 0.88 down.
    const int bottom = int(0.88f * 448.0f);
    for (int y : {0, 30, 63, bottom + 1, 447})
        for (int x : {0, 320, 639})
            EXPECT_EQ(Pixel(drawn, x, y) & 0xFFFFFFu, 0u) << x << "," << y;
    for (int y : {65, 224, bottom - 2})
        EXPECT_NE(Pixel(drawn, 320, y) & 0xFFFFFFu, 0u) << y;
}
