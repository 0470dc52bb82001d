// The player's heads-up display: an actor of the level, made for the
// player's camera and spawned by the player. It draws, over that camera's
// view, the health figure filling with red from the bottom, the weapon box
// with the ammunition text, the power meter, the weapon-select bar, the
// action and counter indicators, the targeting reticule, the boss bars and
// the black bars of cinema mode. It reads its player every frame and never
// writes it.
#pragma once

#include "actors/engine/HUD.h"
#include "base/safe_ptr.h"
#include "data/text/Font.h"

#include <new>
#include <vector>

class CCamera;
class CPlayer;
class CScreenSprite;

class CPlayerHUD : public CHUD
{
public:
    static inline const char HUD_FILENAME_BASE[]                         = "$\\Data\\Textures\\OnScreenGraphics\\HUD\\";
    static inline const char GUNOVERLAY_FILENAME[]                       = "Gun_Overlay_128.TGA";
    static inline const char WEAPONBOX_FILENAME[]                        = "Gun_Icon_Box.TGA";
    static inline const char AMMO_FONTNAME[]                             = "$\\Data\\Fonts\\OnScreen.fnt";
    static inline const char WS_AMMO_FONTNAME[]                          = "$\\Data\\Fonts\\OnScreen.fnt";
    static inline const char POWERMETER_GREY_FILENAME[]                  = "Gun_Grey_Ticks.TGA";
    static inline const char POWERMETER_RED_FILENAME[]                   = "Gun_Color_Meter.TGA";
    static inline const char MARRICKHEALTH_STANDING_FILENAME[]           = "Player_Stand.TGA";
    static inline const char MARRICKHEALTH_STANDING_RED_FILENAME[]       = "Player_Stand_Red.TGA";
    static inline const char MARRICKHEALTH_WALL_FILENAME[]               = "Player_Wall.TGA";
    static inline const char MARRICKHEALTH_WALL_RED_FILENAME[]           = "Player_Wall_Red.TGA";
    static inline const char MARRICKHEALTH_HOSTAGE_FILENAME[]            = "Player_Hostage.TGA";
    static inline const char MARRICKHEALTH_HOSTAGE_RED_FILENAME[]        = "Player_Hostage_Marrick_Red.TGA";
    static inline const char MARRICKHEALTH_HOSTAGE_HEALTH_RED_FILENAME[] = "Player_Hostage_Enemy_Red.TGA";
    static inline const char TARROWHEALTH_STANDING_FILENAME[]            = "Player_T_Stand.TGA";
    static inline const char TARROWHEALTH_STANDING_RED_FILENAME[]        = "Player_T_Stand_Red.TGA";
    static inline const char TARROWHEALTH_WALL_FILENAME[]                = "Player_T_Wall.TGA";
    static inline const char TARROWHEALTH_WALL_RED_FILENAME[]            = "Player_T_Wall_Red.TGA";
    static inline const char TARROWHEALTH_HOSTAGE_FILENAME[]             = "Player_T_Hostage.TGA";
    static inline const char TARROWHEALTH_HOSTAGE_RED_FILENAME[]         = "Player_T_Hostage_Red.TGA";
    static inline const char ACTIONINDICATOR_FILENAME[] =
        "$\\Data\\Textures\\OnScreenGraphics\\MainScreen\\ActionText.TGA";
    static inline const char COUNTERINDICATOR_FILENAME[] =
        "$\\Data\\Textures\\OnScreenGraphics\\MainScreen\\CounterText.TGA";
    static inline const char WS_BOX_FILENAME[]      = "WS_Red_Bar_Box.tga";
    static inline const char WS_GRADIENT_FILENAME[] = "WS_Red_Bar_Gradient.tga";
    static inline const char PRIMARY_TARGET_SPRITE_PREFIX[] =
        "$\\Data\\Textures\\OnScreenGraphics\\MainScreen\\PrimaryTargetReticule0";
    static inline const char SPECIAL_TARGET_SPRITE_PREFIX[] =
        "$\\Data\\Textures\\OnScreenGraphics\\MainScreen\\SpecialAttackReticule0";
    static inline const char LOCK_ON_TARGET_SPRITE_PREFIX[] =
        "$\\Data\\Textures\\OnScreenGraphics\\MainScreen\\LockOnReticule0";
    static inline const char CINEMA_BAR_FILENAME[] = "Data/Textures/OnScreenGraphics/MainScreen/osg_black.bmp";
    static constexpr float   WS_AMMO_OFFSET_Y      = 22.0f; // pixels

    enum
    {
        AMMO_TEXT_SIZE   = 100,
        RETICULE_CORNERS = 4,
    };
    // Weapon-select bar states.
    enum
    {
        WS_HIDDEN     = 0,
        WS_FADING_IN  = 1,
        WS_HOLDING    = 2,
        WS_FADING_OUT = 3,
    };
    // Boss bar fade states.
    enum
    {
        BOSS_IDLE       = 0,
        BOSS_FADING_IN  = 1,
        BOSS_SHOWN      = 2,
        BOSS_FADING_OUT = 3,
    };

    explicit CPlayerHUD(const CCamera* camera = nullptr);
    ~CPlayerHUD() override;
    CPlayerHUD(const CPlayerHUD&)            = delete;
    CPlayerHUD& operator=(const CPlayerHUD&) = delete;

    void Setup() override;
    void Update(float dt) override;
    void Render() override;

    // ---- The player ---------------------------------------------------------
    void     SetPlayer(CPlayer* player);
    CPlayer* Player() const;

    // ---- Showing and hiding -------------------------------------------------
    void ShowPlayerHealth(int show);
    void ShowPowerMeter(int show);
    void ShowWeapon(int show);
    bool IsWeaponShown() const;
    void ShowGunOverlay(int show);
    void ShowActionIndicator(int show);
    void ShowCounterIndicator(int show);
    void SetTargetingIconsEnabled(int enabled);
    int  TargetingIconsEnabled() const { return m_TargetingIcons; }
    void SetCanShowWeaponSelect(int can);
    int  CanShowWeaponSelect() const { return m_CanShowWeaponSelect; }
    void TurnOnWeaponSelectSprites(int on);
    void NotifyOfWeaponChange();
    void SetupForCinema(int on);
    void DrawCinemaBlackBars(int on);

    // ---- Boss bars ------------------------------------------------------------
    void  AddBoss(CActor* boss, float maxScale, float minScale);
    float GetBossHealthRatio();

    // ---- Layout -------------------------------------------------------------
    void ChangeScaleForAspectRatio();
    // (0.75 x, y) with 16:9 selected, else (x, y).
    void SetScale(CScreenSprite& sprite, float x, float y);
    void PercentToPixel(float fx, float fy, int& px, int& py);
    void PixelToPercent(int px, int py, float& fx, float& fy);
    // Loads a texture slot from HUD_FILENAME_BASE + name; a missing name or
    // picture leaves the slot's texture as it was.
    void LoadHUDSprite(CScreenSprite& sprite, int index, const char* name);

    // ---- The steps of loading, the frame and the drawing -------------------------
    void LoadSprites();
    void LoadTargetingSprites();
    void LoadWeaponBitmaps();
    void UpdatePlayerHealthSprite(float dt);
    void UpdateBossHealthSprite(float dt);
    void UpdatePowerMeter(float dt);
    void UpdateWeapon(float dt);
    void UpdateCinemaBars(float dt);
    void UpdateTargetingIcons(float dt);
    void UpdateTargetingIcon(CPlayer& player, CScreenSprite** sprites, unsigned int count, float dt);
    void SetSpritesActive(CScreenSprite** sprites, unsigned int count, int active);

    // The ammunition text of the player's current weapon, as the frame writes it.
    static void FormatAmmoText(char* out, int size, int usesAmmo, int maxAmmo, int allWeapons, int noCountShown,
                               int clip, int reserve);
    // shown moved toward target by at most step.
    static float Approach(float shown, float target, float step);
    // A full file name into a texture slot; false (and the slot untouched)
    // for an empty name or a picture that cannot be loaded.
    static bool LoadTexture(CScreenSprite& sprite, int index, const char* fileName);

    safe_ptr<CActor>              m_pPlayer;                     // a CPlayer
    CScreenSprite*                m_pHealthFigure     = nullptr; // textures: standing, wall, hostage
    CScreenSprite*                m_pHealthRedFill    = nullptr;
    CScreenSprite*                m_pHostageRedFill   = nullptr;
    CScreenSprite*                m_pActionIndicator  = nullptr;
    CScreenSprite*                m_pCounterIndicator = nullptr;
    CScreenSprite*                m_pPowerCapacityBar = nullptr;
    CScreenSprite*                m_pPowerLevelBar    = nullptr;
    CScreenSprite*                m_pWeaponIcon       = nullptr; // its shown flag is the weapon-shown state
    CScreenSprite*                m_pWeaponBox        = nullptr;
    CFont*                        m_pAmmoFont         = nullptr;
    CFont::CPrintParameters       m_AmmoTextParameters;
    CActor*                       m_pLastHostage             = nullptr; // compared only, never followed
    int                           m_FirstCharacter           = 1;
    char                          m_AmmoText[AMMO_TEXT_SIZE] = {};
    float                         m_ShownHealth              = 1.0f;
    float                         m_ShownHostageHealth       = 1.0f;
    float                         m_ShownPower               = 0.0f;
    int                           m_LastWeaponType           = -1;
    int                           m_AmmoInClip               = 0;
    int                           m_PlayerHealthShown        = 1;
    int                           m_TargetingIcons           = 0;
    int                           m_PowerMeterShown          = 1;
    CScreenSprite*                m_pTopCinemaBar            = nullptr;
    CScreenSprite*                m_pBottomCinemaBar         = nullptr;
    float                         m_CinemaBarAlpha           = 0.0f;
    float                         m_CinemaBarTargetAlpha     = 0.0f;
    float                         m_ReticuleAlpha            = 0.0f;
    CScreenSprite*                m_pGunOverlay              = nullptr;
    int                           m_WeaponSelectState        = WS_HIDDEN;
    float                         m_WeaponSelectAlpha        = 0.0f;
    float                         m_WeaponSelectHoldTime     = 0.0f;
    CScreenSprite*                m_pWSLeftGradient          = nullptr;
    CScreenSprite*                m_pWSRightGradient         = nullptr;
    CScreenSprite*                m_pWSBox                   = nullptr;
    int                           m_CanShowWeaponSelect      = 1;
    int                           m_NeighbourWeaponsShown    = 0;
    CScreenSprite*                m_pWSPreviousIcon          = nullptr;
    CScreenSprite*                m_pWSCurrentIcon           = nullptr;
    CScreenSprite*                m_pWSNextIcon              = nullptr;
    CFont*                        m_pWSAmmoFont              = nullptr;
    CFont::CPrintParameters       m_WSAmmoTextParameters;
    std::vector<safe_ptr<CActor>> m_Bosses;
    float                         m_BossMaxScale                       = 0.97f; // the fill at no health
    float                         m_BossMinScale                       = 0.15f; // the fill at full health
    int                           m_BossBarLoaded                      = 0;
    CScreenSprite*                m_pBossBar                           = nullptr;
    CScreenSprite*                m_pBossRedFill                       = nullptr;
    float                         m_ShownBossHealth                    = 1.0f;
    int                           m_BossFadeState                      = BOSS_IDLE;
    CScreenSprite*                m_pPrimaryReticule[RETICULE_CORNERS] = {};
    CScreenSprite*                m_pSpecialReticule[RETICULE_CORNERS] = {};
    CScreenSprite*                m_pLockOnReticule[RETICULE_CORNERS]  = {};
    int                           m_InCinema                           = 0;
    int                           m_TargetingChangedThisFrame          = 0;

private:
    // A sprite of one or more slots, configured, shown or hidden and added to
    // the drawing list.
    CScreenSprite* NewSprite(int slots, int hotPoint, float x, float y, int shown);
    int            CountLiveBosses();
    bool           LoadBossTextures(CActor& boss);
};
