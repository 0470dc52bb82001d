/*
 * Runs the player's heads-up display: health figure, power meter, weapon box, weapon selector,
 * boss bars, cinema bars and aiming reticule. SetPlayer links the player, then Setup loads the
 * sprites and fonts once and fits them to the aspect ratio. On each frame Update reads game state,
 * eases the shown values towards the real ones and writes them into the sprites; Render then
 * prints the ammunition text, places the reticule and hands over to CHUD for drawing. NewSprite
 * may leave a named sprite pointer null, so code here tests those pointers before use. Two small
 * state machines, for the selector and the boss bars, carry their fades from frame to frame.
 */
#include "player/PlayerHUD.h"

#include "actors/behaviours/ActorHealth.h"
#include "ai/BaseAI.h"
#include "ai/EnemyServices.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "cameras/Camera.h"
#include "data/GameServices.h"
#include "debug/DebugSettings.h"
#include "engine/PS2_Engine.h"
#include "player/Player.h"
#include "player/PlayerModeFlags.h"
#include "player/Weapon.h"
#include "render/MaterialManager.h"
#include "render/ScreenSprite.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneGameState.h"
#include "rules/CorvaneOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Rates are in units per second and get multiplied by dt. At 0.75 a fill needs about 1.33 seconds
// to run from full to empty, while a real drop of 0.3 is caught up in 0.4 seconds.
constexpr float kFillRate          = 0.75f; // health, power and the boss fill, per second
constexpr float kBossFadeInRate    = 1.5f;
constexpr float kBossFadeOutRate   = 0.75f;
constexpr float kWeaponSelectRate  = 1.5f;
constexpr float kWeaponSelectHold  = 1.25f;
constexpr float kReticuleRate      = 5.0f;
constexpr float kCinemaBarRate     = 3.0f;
constexpr float kNeighbourIconFade = 0.7f;
// A 4:3 picture stretched over a 16:9 screen grows by (16/9) / (4/3) = 1.333 across, and a factor
// of 0.75 cancels that.
constexpr float kAspectScale       = 0.75f; // across, with 16:9 selected
// Serves two purposes: it is the highest valid weapon type in HudValidWeaponType, and the one type
// for which LoadWeaponBitmaps leaves the selector pictures alone.
constexpr int   kMeleeWeapon       = 24;
constexpr int   kSkillGuns         = 2;
constexpr int   kSkillPowerA       = 15;
constexpr int   kSkillPowerB       = 16;

float HudClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Accepts a null sprite, so callers can pass members whose allocation failed without testing them
// first.
void HudShow(CScreenSprite* sprite, int on)
{
    if (sprite)
        sprite->m_Visible = on ? 1 : 0;
}

void HudAlpha(CScreenSprite* sprite, float alpha)
{
    if (sprite)
        sprite->SetAlpha(alpha);
}

// A vertical fill showing the bottom fraction s of its picture.
void HudBottomWindow(CScreenSprite* sprite, float s)
{
    if (sprite)
        sprite->SetUV(0.0f, 1.0f - s, 1.0f, 1.0f);
}

// Type 0 is what callers pass when there is no inventory, so it has to stay outside the range.
bool HudValidWeaponType(int type) { return type >= 1 && type <= kMeleeWeapon; }

// Returns null for a missing inventory or an out-of-range type, and checks both before the
// inventory is asked. Callers read null as "no weapon".
CWeapon* HudWeaponOfType(CInventoryManager* inventory, int type)
{
    return inventory && HudValidWeaponType(type) ? inventory->WeaponInstanceForType(type) : nullptr;
}
} // namespace

CPlayerHUD::CPlayerHUD(const CCamera* camera) : CHUD(camera) { SetDebugName("PlayerHUD"); }

CPlayerHUD::~CPlayerHUD()
{
    // The HUD owns its sprites through m_Sprites, where NewSprite registers them. Named members
    // such as m_pWeaponBox are plain references into that list and must not be deleted as well.
    // The fonts are not in the list, so they are deleted separately.
    while (!m_Sprites.empty())
    {
        delete m_Sprites.back();
        m_Sprites.pop_back();
    }
    delete m_pAmmoFont;
    delete m_pWSAmmoFont;
    m_pAmmoFont   = nullptr;
    m_pWSAmmoFont = nullptr;
    m_Bosses.clear();
    m_pPlayer = nullptr;
}

// ---- The player ---------------------------------------------------------------

void CPlayerHUD::SetPlayer(CPlayer* player)
{
    m_pPlayer = player;
    if (player)
        m_FirstCharacter = player->CurrentProperties().m_PlayerType == CPlayerProperties::PLAYER_FIRST ? 1 : 0;
}

// May return null, either because no player is linked or because the linked actor is not a
// CPlayer. Update and Render then do nothing.
CPlayer* CPlayerHUD::Player() const { return ActorAs<CPlayer>(m_pPlayer.get()); }

// ---- Life cycle ---------------------------------------------------------------

void CPlayerHUD::Setup()
{
    // m_pWeaponIcon doubles as the "sprites are loaded" mark, and Render tests it in the same way.
    // A second LoadSprites would create a second set of sprites and add it to the list.
    if (!m_pWeaponIcon) // loaded once, however often the level sets the HUD up
        LoadSprites();
    ChangeScaleForAspectRatio();
    CPlayer* player            = Player();
    // The text is printed in a level, so the player's level is preferred and the HUD's own is the
    // fallback when no player is linked yet.
    m_AmmoTextParameters.level = player ? player->m_pLevel : m_pLevel;
    m_AmmoTextParameters.flags |= CFont::PRINT_LEVEL;
    CActor::Setup();
}

// Creates a sprite with the given number of texture slots, at a position in fractions of the
// viewport, and passes ownership to the sprite list. Returns null when memory runs out, hence the
// assignment inside an if at each call in LoadSprites.
CScreenSprite* CPlayerHUD::NewSprite(int slots, int hotPoint, float x, float y, int shown)
{
    CScreenSprite* sprite = new (std::nothrow) CScreenSprite(slots);
    if (!sprite)
        return nullptr;
    sprite->m_TextureIndex = 0;
    sprite->m_HotPoint     = hotPoint;
    sprite->SetPosition(x, y);
    sprite->m_Visible = shown;
    sprite->m_Clamp   = 1;
    AddSprite(sprite);
    return sprite;
}

// Takes the file name as it is, while LoadHUDSprite adds the HUD folder first. Returns false and
// leaves the slot's texture unchanged on an empty name, an index outside the slots or a picture
// that does not load.
bool CPlayerHUD::LoadTexture(CScreenSprite& sprite, int index, const char* fileName)
{
    if (!fileName || !*fileName || index < 0 || index >= (int)sprite.m_Textures.size())
        return false;
    // Loaded aside first: a picture that does not load must not take the
    // slot's texture with it.
    CScreenSprite loaded(1);
    if (!loaded.Load(0, fileName))
        return false;
    // A missing picture comes back as the default material, or without a size.
    const CScreenSprite::Texture& t = loaded.m_Textures[0];
    if (t.m_Width <= 0 || t.m_Height <= 0 || t.m_Material == g_pMaterialManager->GetDefaultMaterial())
        return false;
    // Swapping hands the slot's former texture to the local sprite, which goes out of scope right
    // after.
    std::swap(sprite.m_Textures[(size_t)index], loaded.m_Textures[0]);
    return true;
}

void CPlayerHUD::LoadHUDSprite(CScreenSprite& sprite, int index, const char* name)
{
    sprite.m_Clamp = 1;
    if (!name || !*name)
        return;
    char path[256];
    // snprintf returns the length the full path would need, so a result of 256 or more means the
    // path was cut short. A shortened name could point at another file, so nothing is loaded.
    if (std::snprintf(path, sizeof(path), "%s%s", HUD_FILENAME_BASE, name) >= (int)sizeof(path))
        return;
    LoadTexture(sprite, index, path);
}

void CPlayerHUD::LoadSprites()
{
    m_TargetingIcons = 1;
    // Anchor points in pixels: b is the corner of the weapon box and s the centre of the selector.
    // Parts placed around them use pixel offsets, which PixelToPercent turns back into the
    // fractions that sprites take. In a 640 by 448 viewport b is (10, 347), so the power bars at b
    // + (12, 10) get x = 22 / 640 = 0.034.
    int bx, by, sx, sy;
    PercentToPixel(0.016f, 0.775f, bx, by);
    PercentToPixel(0.4659f, 0.835f, sx, sy);
    float x, y;

    if ((m_pGunOverlay = NewSprite(1, CScreenSprite::BOTTOM_LEFT, 0.005f, 0.985f, 1)))
        LoadHUDSprite(*m_pGunOverlay, 0, GUNOVERLAY_FILENAME);
    if ((m_pWeaponBox = NewSprite(1, CScreenSprite::TOP_LEFT, 0.016f, 0.775f, 1)))
        LoadHUDSprite(*m_pWeaponBox, 0, WEAPONBOX_FILENAME);
    // Starts out with the box's own picture; LoadWeaponBitmaps puts the real icon in when
    // UpdateWeapon sees the weapon type change.
    if ((m_pWeaponIcon = NewSprite(1, CScreenSprite::TOP_LEFT, 0.016f, 0.775f, 1)))
        LoadHUDSprite(*m_pWeaponIcon, 0, WEAPONBOX_FILENAME);
    ShowWeapon(1);

    PixelToPercent(bx + 12, by + 10, x, y);
    if ((m_pPowerCapacityBar = NewSprite(1, CScreenSprite::BOTTOM_LEFT, x, y, 1)))
        LoadHUDSprite(*m_pPowerCapacityBar, 0, POWERMETER_GREY_FILENAME);
    if ((m_pPowerLevelBar = NewSprite(1, CScreenSprite::BOTTOM_LEFT, x, y, 1)))
        LoadHUDSprite(*m_pPowerLevelBar, 0, POWERMETER_RED_FILENAME);

    // The order matters: entries 0 to 2 are the standing, wall and hostage poses, and 3 to 5 are
    // their red versions in the same order. Slot i of both sprites therefore shows the same pose,
    // and UpdatePlayerHealthSprite can set one index on both.
    const char* const  first[6]  = {MARRICKHEALTH_STANDING_FILENAME, MARRICKHEALTH_WALL_FILENAME,
                                    MARRICKHEALTH_HOSTAGE_FILENAME,  MARRICKHEALTH_STANDING_RED_FILENAME,
                                    MARRICKHEALTH_WALL_RED_FILENAME, MARRICKHEALTH_HOSTAGE_RED_FILENAME};
    const char* const  second[6] = {TARROWHEALTH_STANDING_FILENAME, TARROWHEALTH_WALL_FILENAME,
                                    TARROWHEALTH_HOSTAGE_FILENAME,  TARROWHEALTH_STANDING_RED_FILENAME,
                                    TARROWHEALTH_WALL_RED_FILENAME, TARROWHEALTH_HOSTAGE_RED_FILENAME};
    const char* const* figures   = m_FirstCharacter ? first : second;
    if ((m_pHealthFigure = NewSprite(3, CScreenSprite::BOTTOM_RIGHT, 0.9785f, 0.95f, 1)))
        for (int i = 0; i < 3; ++i)
            LoadHUDSprite(*m_pHealthFigure, i, figures[i]);
    if ((m_pHealthRedFill = NewSprite(3, CScreenSprite::BOTTOM_RIGHT, 0.9785f, 0.95f, 1)))
        for (int i = 0; i < 3; ++i)
            LoadHUDSprite(*m_pHealthRedFill, i, figures[3 + i]);
    // Starts hidden. UpdatePlayerHealthSprite shows it while the player is in the hostage state.
    if ((m_pHostageRedFill = NewSprite(1, CScreenSprite::BOTTOM_RIGHT, 0.9785f, 0.95f, 0)))
        LoadHUDSprite(*m_pHostageRedFill, 0, MARRICKHEALTH_HOSTAGE_HEALTH_RED_FILENAME);
    // Goes through the method, not just the sprites, because it also sets m_PlayerHealthShown,
    // without which Update skips the health and boss bars.
    ShowPlayerHealth(1);

    if ((m_pActionIndicator = NewSprite(1, CScreenSprite::TOP_LEFT, 0.83f, 0.63f, 1)))
        LoadTexture(*m_pActionIndicator, 0, ACTIONINDICATOR_FILENAME);
    ShowActionIndicator(1);
    if ((m_pCounterIndicator = NewSprite(1, CScreenSprite::TOP_LEFT, 0.8135f, 0.58f, 1)))
        LoadTexture(*m_pCounterIndicator, 0, COUNTERINDICATOR_FILENAME);
    ShowCounterIndicator(1);

    if ((m_pWSBox = NewSprite(1, CScreenSprite::CENTER, 0.4659f, 0.835f, 0)))
        LoadHUDSprite(*m_pWSBox, 0, WS_BOX_FILENAME);
    PixelToPercent(sx - 63, sy, x, y);
    if ((m_pWSLeftGradient = NewSprite(1, CScreenSprite::MIDDLE_RIGHT, x, 0.835f, 0)))
    {
        LoadHUDSprite(*m_pWSLeftGradient, 0, WS_GRADIENT_FILENAME);
        m_pWSLeftGradient->SetScale(1.25f, 1.0f);
    }
    PixelToPercent(sx + 64, sy, x, y);
    if ((m_pWSRightGradient = NewSprite(1, CScreenSprite::MIDDLE_LEFT, x, 0.835f, 0)))
    {
        LoadHUDSprite(*m_pWSRightGradient, 0, WS_GRADIENT_FILENAME);
        m_pWSRightGradient->SetUV(1.0f, 0.0f, 0.0f, 1.0f); // mirrored
        m_pWSRightGradient->SetScale(1.35f, 1.0f);
    }
    float iconY;
    // iconY is kept apart from y because the three selector icons share it; the later calls
    // overwrite y but the icons stay on one line.
    PixelToPercent(sx, sy - 10, x, iconY);
    if ((m_pWSCurrentIcon = NewSprite(1, CScreenSprite::CENTER, 0.4659f, iconY, 0)))
    {
        // A starting picture for the slot, as with the two neighbours below. LoadWeaponBitmaps
        // replaces it once a weapon is known.
        LoadHUDSprite(*m_pWSCurrentIcon, 0, "WS_MP5a.TGA");
        m_pWSCurrentIcon->SetAlpha(1.0f);
    }
    PixelToPercent(sx - 128, sy - 10, x, y);
    if ((m_pWSPreviousIcon = NewSprite(1, CScreenSprite::CENTER, x, iconY, 0)))
    {
        LoadHUDSprite(*m_pWSPreviousIcon, 0, "WS_Remi.TGA");
        m_pWSPreviousIcon->SetAlpha(kNeighbourIconFade);
    }
    PixelToPercent(sx + 128, sy - 10, x, y);
    if ((m_pWSNextIcon = NewSprite(1, CScreenSprite::CENTER, x, iconY, 0)))
    {
        LoadHUDSprite(*m_pWSNextIcon, 0, "WS_Gloc_Dual.TGA");
        m_pWSNextIcon->SetAlpha(kNeighbourIconFade);
    }

    // The boss bars start clear: AddBoss loads them and fades them in.
    for (CScreenSprite** boss : {&m_pBossBar, &m_pBossRedFill})
        if ((*boss = NewSprite(1, CScreenSprite::BOTTOM_RIGHT, 0.984f, 0.34f, 0)))
        {
            (*boss)->m_TextureIndex = -1;
            (*boss)->SetAlpha(0.0f);
        }

    LoadTargetingSprites();

    if ((m_pTopCinemaBar = NewSprite(1, CScreenSprite::TOP_LEFT, 0.0f, 0.0f, 0)))
    {
        LoadTexture(*m_pTopCinemaBar, 0, CINEMA_BAR_FILENAME);
        m_pTopCinemaBar->SetScale(80.0f, 8.0f);
    }
    if ((m_pBottomCinemaBar = NewSprite(1, CScreenSprite::TOP_LEFT, 0.0f, 0.88f, 0)))
    {
        LoadTexture(*m_pBottomCinemaBar, 0, CINEMA_BAR_FILENAME);
        m_pBottomCinemaBar->SetScale(80.0f, 8.0f);
    }

    // Without its font the HUD prints no ammunition text; a disc without it
    // is told once, on the console.
    const char* const fontFile = GameServices::DataFileName(AMMO_FONTNAME);
    // The file check is a function pointer that may be unset; in that case the fonts go straight
    // to Load. The early return leaves the whole method, so any loading added below the fonts
    // would be skipped too.
    if (_STDIO_FileExists && !_STDIO_FileExists(fontFile))
    {
        x_printf("Player HUD: no font %s, so no ammunition text\n", AMMO_FONTNAME);
        return;
    }
    // A font that fails to load is deleted and its pointer cleared, because Render and
    // UpdateWeapon take a non-null pointer to mean a usable font.
    for (CFont** font : {&m_pAmmoFont, &m_pWSAmmoFont})
        if (!*font && (*font = new (std::nothrow) CFont) && !(*font)->Load(AMMO_FONTNAME))
        {
            delete *font;
            *font = nullptr;
        }
}

// Builds three reticules of four corners each, hidden and fully clear, in the middle of the
// screen. UpdateTargetingIcon later moves and fades the chosen set.
void CPlayerHUD::LoadTargetingSprites()
{
    // The hot point is the corner of the picture that faces the aim point: the piece anchored at
    // its bottom right sits up and to the left of it. UpdateTargetingIcon reads the direction back
    // from this value, so the two must agree.
    static const int hotPoints[RETICULE_CORNERS] = {CScreenSprite::BOTTOM_RIGHT, CScreenSprite::BOTTOM_LEFT,
                                                    CScreenSprite::TOP_LEFT, CScreenSprite::TOP_RIGHT};
    struct Set
    {
        CScreenSprite** sprites;
        const char*     prefix;
    } sets[] = {{m_pPrimaryReticule, PRIMARY_TARGET_SPRITE_PREFIX},
                {m_pSpecialReticule, SPECIAL_TARGET_SPRITE_PREFIX},
                {m_pLockOnReticule, LOCK_ON_TARGET_SPRITE_PREFIX}};
    for (const Set& set : sets)
        for (int i = 0; i < RETICULE_CORNERS; ++i)
            if ((set.sprites[i] = NewSprite(1, hotPoints[i], 0.5f, 0.5f, 0)))
            {
                char name[256];
                // File numbers start at 1, so corner 0 loads the prefix followed by "1.tga".
                std::snprintf(name, sizeof(name), "%s%d.tga", set.prefix, i + 1);
                LoadTexture(*set.sprites[i], 0, name);
                set.sprites[i]->SetAlpha(0.0f);
            }
}

// ---- Layout -------------------------------------------------------------------

namespace
{
// The viewport of the player's camera view, else of the HUD's camera, else
// the whole screen.
void HUDViewportSize(const CPlayer* player, const CCamera* hudCamera, int& width, int& height)
{
    const CCamera* camera = player && player->Camera() ? player->Camera() : hudCamera;
    if (camera)
    {
        // Brings the camera's matrices up to date before its view is read.
        camera->RecomputeStaleMatrices();
        int left, top, right, bottom;
        camera->m_View.GetViewport(left, top, right, bottom);
        width  = right - left;
        height = bottom - top;
        return;
    }
    ENG_GetResolution(width, height);
}
} // namespace

void CPlayerHUD::PercentToPixel(float fx, float fy, int& px, int& py)
{
    int width, height;
    HUDViewportSize(Player(), m_pCamera, width, height);
    // Adding 0.5 before the cast rounds to the nearest pixel for positions that are not negative:
    // 0.016 of 640 is 10.24 and gives 10.
    px = (int)(fx * (float)width + 0.5f);
    py = (int)(fy * (float)height + 0.5f);
}

void CPlayerHUD::PixelToPercent(int px, int py, float& fx, float& fy)
{
    int width, height;
    HUDViewportSize(Player(), m_pCamera, width, height);
    // A viewport without size gives 0 instead of a division by zero.
    fx = width > 0 ? (float)px / (float)width : 0.0f;
    fy = height > 0 ? (float)py / (float)height : 0.0f;
}

// Sprites sized through here keep their proportions in 16:9; calling the sprite's own SetScale
// bypasses the correction. A width of 1.0 becomes 0.75 in wide mode, and the height is left as
// given.
void CPlayerHUD::SetScale(CScreenSprite& sprite, float x, float y)
{
    const bool wide =
        CorvaneGameState() && CorvaneGameState()->m_pOptions && CorvaneGameState()->m_pOptions->AspectRatio();
    sprite.SetScale(wide ? kAspectScale * x : x, y);
}

void CPlayerHUD::ChangeScaleForAspectRatio()
{
    if (m_pGunOverlay)
        SetScale(*m_pGunOverlay, 1.15f, 1.75f);
    // The fills in this list get height 1 here only until their next update, which sets the height
    // from the shown value. The selector's box and gradients and the cinema bars are not in the
    // list and keep the scales given at load.
    for (CScreenSprite* s : {m_pWeaponBox, m_pWeaponIcon, m_pPowerCapacityBar, m_pPowerLevelBar, m_pHealthFigure,
                             m_pHealthRedFill, m_pHostageRedFill, m_pActionIndicator, m_pCounterIndicator,
                             m_pWSCurrentIcon, m_pWSPreviousIcon, m_pWSNextIcon, m_pBossBar, m_pBossRedFill})
        if (s)
            SetScale(*s, 1.0f, 1.0f);
}

// ---- Showing and hiding ----------------------------------------------------------

void CPlayerHUD::ShowPlayerHealth(int show)
{
    HudShow(m_pHealthFigure, show);
    HudShow(m_pHealthRedFill, show);
    if (!show)
        HudShow(m_pHostageRedFill, 0);
    if (m_BossFadeState != BOSS_IDLE)
    {
        HudShow(m_pBossBar, show);
        HudShow(m_pBossRedFill, show);
    }
    m_PlayerHealthShown = show ? 1 : 0;
}

void CPlayerHUD::ShowPowerMeter(int show)
{
    HudShow(m_pPowerCapacityBar, show);
    HudShow(m_pPowerLevelBar, show);
    m_PowerMeterShown = show ? 1 : 0;
}

void CPlayerHUD::ShowWeapon(int show)
{
    HudShow(m_pWeaponIcon, show);
    HudShow(m_pWeaponBox, show);
}

// The icon's own visibility is the state, with no separate flag. Update uses it to decide whether
// UpdateWeapon runs, and with it the selector's fade.
bool CPlayerHUD::IsWeaponShown() const { return m_pWeaponIcon && m_pWeaponIcon->m_Visible; }

void CPlayerHUD::ShowGunOverlay(int show) { HudShow(m_pGunOverlay, show); }
void CPlayerHUD::ShowActionIndicator(int show) { HudShow(m_pActionIndicator, show); }
void CPlayerHUD::ShowCounterIndicator(int show) { HudShow(m_pCounterIndicator, show); }

void CPlayerHUD::SetTargetingIconsEnabled(int enabled)
{
    // Sets just the wish: the reticule's alpha follows in Update at 5 per second, about 0.2
    // seconds for a full fade. The second flag lasts until the end of the next Update and is what
    // SetupForCinema checks.
    m_TargetingIcons            = enabled;
    m_TargetingChangedThisFrame = 1;
}

// Update calls this on each frame outside a cinema. Granting permission opens nothing by itself;
// NotifyOfWeaponChange does that. Withdrawing it closes the selector at once, without a fade, and
// resets state, alpha, text colour and sprites together so that the next opening starts from
// clear.
void CPlayerHUD::SetCanShowWeaponSelect(int can)
{
    m_CanShowWeaponSelect = can;
    if (can)
        return;
    m_WeaponSelectState           = WS_HIDDEN;
    m_WeaponSelectAlpha           = 0.0f;
    m_WSAmmoTextParameters.color1 = color(255, 255, 255, 0);
    m_WSAmmoTextParameters.color2 = color(255, 255, 255, 0);
    m_WSAmmoTextParameters.flags |= CFont::PRINT_COLOR | CFont::PRINT_SECOND_COLOR;
    TurnOnWeaponSelectSprites(0);
}

void CPlayerHUD::TurnOnWeaponSelectSprites(int on)
{
    // Hiding works without permission and covers all six sprites. Showing needs permission, and
    // the neighbours appear only when LoadWeaponBitmaps found another weapon to put there.
    if (!on)
    {
        for (CScreenSprite* s :
             {m_pWSBox, m_pWSLeftGradient, m_pWSRightGradient, m_pWSPreviousIcon, m_pWSCurrentIcon, m_pWSNextIcon})
            HudShow(s, 0);
        return;
    }
    if (!m_CanShowWeaponSelect)
        return;
    for (CScreenSprite* s : {m_pWSBox, m_pWSLeftGradient, m_pWSRightGradient, m_pWSCurrentIcon})
        HudShow(s, 1);
    if (m_NeighbourWeaponsShown)
    {
        HudShow(m_pWSPreviousIcon, 1);
        HudShow(m_pWSNextIcon, 1);
    }
}

// Opens the selector or keeps it open. A change during the hold restarts the full 1.25 seconds,
// one during the fade-out turns the fade around, and one during the fade-in needs nothing because
// the hold is still to come.
void CPlayerHUD::NotifyOfWeaponChange()
{
    switch (m_WeaponSelectState)
    {
    case WS_HIDDEN:
        if (!m_CanShowWeaponSelect)
            break;
        // Made clear before they are shown; otherwise they could appear for a moment at the alpha
        // they were loaded with.
        for (CScreenSprite* s :
             {m_pWSBox, m_pWSLeftGradient, m_pWSRightGradient, m_pWSPreviousIcon, m_pWSCurrentIcon, m_pWSNextIcon})
            HudAlpha(s, 0.0f);
        TurnOnWeaponSelectSprites(1);
        m_WeaponSelectState = WS_FADING_IN;
        break;
    case WS_HOLDING:
        m_WeaponSelectHoldTime = kWeaponSelectHold;
        break;
    case WS_FADING_OUT:
        m_WeaponSelectState = WS_FADING_IN; // back in from the current alpha
        break;
    default:
        break;
    }
}

// Hides the HUD's parts and raises the black bars, or the reverse. Update repeats the call with 1
// on each frame of a running cinema, so a part shown by other code in between is hidden again.
void CPlayerHUD::SetupForCinema(int on)
{
    const int show = on ? 0 : 1;
    ShowPlayerHealth(show);
    ShowPowerMeter(show);
    ShowWeapon(show);
    ShowGunOverlay(show);
    SetCanShowWeaponSelect(show);
    // A reticule setting the player made this frame wins over leaving the cinema.
    if (on || !m_TargetingChangedThisFrame)
        SetTargetingIconsEnabled(show);
    DrawCinemaBlackBars(on);
    m_InCinema = on ? 1 : 0;
}

// Sets the goal alone; UpdateCinemaBars moves the alpha there at 3 per second, about a third of a
// second.
void CPlayerHUD::DrawCinemaBlackBars(int on) { m_CinemaBarTargetAlpha = on ? 1.0f : 0.0f; }

// ---- Boss bars ------------------------------------------------------------------

bool CPlayerHUD::LoadBossTextures(CActor& boss)
{
    const char* bar = nullptr;
    const char* red = nullptr;
    if (!EnemyServices::BossMeterNames(boss, bar, red))
        return false;
    for (auto [sprite, name] : {std::pair{m_pBossBar, bar}, std::pair{m_pBossRedFill, red}})
        if (sprite)
        {
            LoadTexture(*sprite, 0, name);
            sprite->m_TextureIndex = 0;
            sprite->m_Visible      = 1;
        }
    return true;
}

// Any number of bosses share one pair of bars. The scales come from the latest call, the pictures
// from the first boss that has them. The shown health starts at full so that the fill begins from
// there and eases to the real ratio.
void CPlayerHUD::AddBoss(CActor* boss, float maxScale, float minScale)
{
    if (!boss)
        return;
    m_Bosses.emplace_back(boss);
    m_BossMaxScale = maxScale;
    m_BossMinScale = minScale;
    if (m_BossBarLoaded || !LoadBossTextures(*boss))
        return;
    m_BossBarLoaded = 1;
    if (m_BossFadeState == BOSS_IDLE)
    {
        m_BossFadeState   = BOSS_FADING_IN;
        m_ShownBossHealth = 1.0f;
    }
}

// Divides the greatest current health by the greatest maximum, which may belong to different
// bosses: with 40 of 100 and 60 of 200 the result is 60 / 200 = 0.3. Returns 0 when no live boss
// has health data.
float CPlayerHUD::GetBossHealthRatio()
{
    CountLiveBosses(); // drops the dead
    float most = 0.0f, greatestMaximum = 0.0f;
    for (const safe_ptr<CActor>& entry : m_Bosses)
        if (const CActorHealth* health = entry.get() ? CActorHealth::Find(*entry.get()) : nullptr)
        {
            most            = std::max(most, health->m_Health);
            greatestMaximum = std::max(greatestMaximum, health->m_MaxHealth);
        }
    return greatestMaximum > 0.0f ? HudClamp01(most / greatestMaximum) : 0.0f;
}

// Counts and cleans up in one go, so calling it shortens m_Bosses. Do not call it, or
// GetBossHealthRatio, while iterating over that list.
int CPlayerHUD::CountLiveBosses()
{
    // Destroyed bosses leave cleared pointers; dead ones are cleared here.
    std::erase_if(m_Bosses, [](const safe_ptr<CActor>& entry) { return !entry.get() || entry.get()->IsDead(); });
    return (int)m_Bosses.size();
}

void CPlayerHUD::UpdateBossHealthSprite(float dt)
{
    m_ShownBossHealth = Approach(m_ShownBossHealth, GetBossHealthRatio(), kFillRate * dt);
    // The red part grows as health falls: full health gives the smallest scale and no health the
    // largest. With limits 0.1 and 0.9, half health gives 0.1 + 0.5 * 0.8 = 0.5.
    const float s     = m_BossMinScale + (1.0f - m_ShownBossHealth) * (m_BossMaxScale - m_BossMinScale);
    if (m_pBossRedFill)
        SetScale(*m_pBossRedFill, 1.0f, s);
    HudBottomWindow(m_pBossRedFill, s);

    // The bar's own alpha is the memory of the fade between frames; LoadSprites starts it at 0.
    // The fade in takes about 0.67 seconds and the fade out about 1.33.
    float alpha = m_pBossBar ? m_pBossBar->m_Alpha : 0.0f;
    switch (m_BossFadeState)
    {
    case BOSS_FADING_IN:
        alpha = Approach(alpha, 1.0f, kBossFadeInRate * dt);
        if (1.0f - alpha < 0.005f)
        {
            alpha           = 1.0f;
            m_BossFadeState = BOSS_SHOWN;
        }
        break;
    case BOSS_SHOWN:
        alpha = 1.0f;
        // Every boss of the list keeps the bars up, whatever its class.
        if (CountLiveBosses() == 0)
            m_BossFadeState = BOSS_FADING_OUT;
        break;
    case BOSS_FADING_OUT:
        alpha = Approach(alpha, 0.0f, kBossFadeOutRate * dt);
        if (alpha < 0.005f)
        {
            alpha           = 0.0f;
            m_BossFadeState = BOSS_IDLE;
        }
        break;
    default:
        break;
    }
    HudAlpha(m_pBossBar, alpha);
    HudAlpha(m_pBossRedFill, alpha);
}

// ---- The frame ----------------------------------------------------------------

float CPlayerHUD::Approach(float shown, float target, float step)
{
    const float d = target - shown;
    if (d < -step)
        return shown - step;
    if (d > step)
        return shown + step;
    return target;
}

void CPlayerHUD::Update(float dt)
{
    CPlayer* player = Player();
    if (!player) // nothing to show before a player is linked
        return;

    // Comes first because it sets the flags that the rest of the method tests. The end mark is
    // cleared once handled, so the HUD is restored a single time.
    if (CorvaneGameState() && CorvaneGameState()->m_CinemaRunning)
        SetupForCinema(1);
    else if (CorvaneGameState() && CorvaneGameState()->m_CinemaEnded)
    {
        SetupForCinema(0);
        CorvaneGameState()->m_CinemaEnded = 0;
    }

    // While the health display is hidden neither set of bars moves, so a boss fade pauses during a
    // cinema and then continues.
    if (m_PlayerHealthShown)
    {
        UpdatePlayerHealthSprite(dt);
        UpdateBossHealthSprite(dt);
    }

    CInventoryManager* inventory = player->InventoryManager();
    // Skipped in a cinema, where it would show again what SetupForCinema has just hidden. After
    // one, this check runs in the same frame and takes the weapon away again if the skill is off.
    // Without an inventory the weapon display is allowed.
    if (!m_InCinema)
    {
        const int allowed = !inventory || inventory->IsSkillEnabled(kSkillGuns);
        SetCanShowWeaponSelect(allowed);
        ShowWeapon(allowed);
    }
    if (inventory)
    {
        // Either skill is enough for the meter. ShowPowerMeter is called just when the answer
        // changes, and the meter is not brought up during a cinema.
        const bool power = inventory->IsSkillEnabled(kSkillPowerA) || inventory->IsSkillEnabled(kSkillPowerB);
        if (m_PowerMeterShown && !power)
            ShowPowerMeter(0);
        else if (!m_PowerMeterShown && power && !m_InCinema)
            ShowPowerMeter(1);
    }
    if (m_PowerMeterShown)
        UpdatePowerMeter(dt);
    if (IsWeaponShown())
        UpdateWeapon(dt);
    UpdateCinemaBars(dt);

    // The alpha is worked out here, where dt is known, and applied at drawing time. Without an
    // inventory or the gun skill the reticule fades out even if it is switched on.
    if (m_TargetingIcons && inventory && inventory->IsSkillEnabled(kSkillGuns))
        m_ReticuleAlpha = std::min(m_ReticuleAlpha + kReticuleRate * dt, 1.0f);
    else
        m_ReticuleAlpha = std::max(m_ReticuleAlpha - kReticuleRate * dt, 0.0f);

    // The base update follows once this frame's values are in the sprites. The flag is cleared
    // last, so a reticule setting made since the previous Update was still seen by SetupForCinema
    // above.
    CHUD::Update(dt);
    m_TargetingChangedThisFrame = 0;
}

void CPlayerHUD::UpdatePlayerHealthSprite(float dt)
{
    CPlayer* player = Player();
    if (!player)
        return;
    if (const CActorHealth* health = CActorHealth::Find(*player))
    {
        const float ratio = health->m_MaxHealth > 0.0f ? HudClamp01(health->m_Health / health->m_MaxHealth) : 0.0f;
        m_ShownHealth     = Approach(m_ShownHealth, ratio, kFillRate * dt);
        // The fill shows lost health: 0.132 at full, 0.531 at half and 0.93 at none. The limits
        // keep it inside the part of the picture that the figure covers.
        const float s     = 0.132f + 0.798f * (1.0f - m_ShownHealth);
        if (m_pHealthRedFill)
            SetScale(*m_pHealthRedFill, 1.0f, s);
        HudBottomWindow(m_pHealthRedFill, s);

        if (m_pHostageRedFill && m_pHostageRedFill->m_Visible)
        {
            // Only a bad guy held hostage has a fill.
            CActor* hostage = player->CurrentHostage();
            if (!EnemyServices::IsBadguy(hostage))
                hostage = nullptr;
            if (hostage)
            {
                const CActorHealth* own = CActorHealth::Find(*hostage);
                const float h = own && own->m_MaxHealth > 0.0f ? HudClamp01(own->m_Health / own->m_MaxHealth) : 0.0f;
                // A new hostage's health is taken over at once, since easing from the previous
                // hostage's value would show a change that did not happen. For the same hostage it
                // eases like the player's.
                m_ShownHostageHealth =
                    hostage != m_pLastHostage ? h : Approach(m_ShownHostageHealth, h, kFillRate * dt);
                // Same principle with the hostage's own limits: 0.093 at full health, 0.453 at
                // half and 0.813 at none.
                const float hs = 0.093f + 0.72f * (1.0f - m_ShownHostageHealth);
                SetScale(*m_pHostageRedFill, 1.0f, hs);
                HudBottomWindow(m_pHostageRedFill, hs);
            }
            m_pLastHostage = hostage;
        }
    }
    else
        HudShow(m_pHealthRedFill, 0);

    // The index picks the texture slot filled in LoadSprites: 0 standing, 1 wall, 2 hostage. Any
    // other player state uses the standing figure.
    int pose = 0;
    if (player->State() == CPlayer::STATE_WALLHUG)
        pose = 1;
    else if (player->State() == CPlayer::STATE_HOSTAGE)
        pose = 2;
    if (m_pHealthFigure)
        m_pHealthFigure->m_TextureIndex = pose;
    if (m_pHealthRedFill)
        m_pHealthRedFill->m_TextureIndex = pose;
    HudShow(m_pHostageRedFill, pose == 2);
}

void CPlayerHUD::UpdatePowerMeter(float dt)
{
    CPlayer*           player    = Player();
    CInventoryManager* inventory = player ? player->InventoryManager() : nullptr;
    if (!inventory)
    {
        HudShow(m_pPowerCapacityBar, 0);
        HudShow(m_pPowerLevelBar, 0);
        return;
    }
    // Capacity is limited to 0..100 before power is limited to capacity, so the red level cannot
    // pass the grey bar: a capacity of 60 with a power of 80 reads as 60. Both are then shown as
    // fractions of 100, so a greater capacity makes a taller bar. Just the level is eased.
    const int   capacity = std::clamp(inventory->MaxPowerLevel(), 0, 100);
    const int   power    = std::clamp(inventory->PowerLevel(), 0, capacity);
    const float p        = HudClamp01((float)power / 100.0f);
    const float k        = HudClamp01((float)capacity / 100.0f);
    m_ShownPower         = Approach(m_ShownPower, p, kFillRate * dt);
    if (m_pPowerCapacityBar)
        SetScale(*m_pPowerCapacityBar, 1.0f, k);
    HudBottomWindow(m_pPowerCapacityBar, k);
    if (m_pPowerLevelBar)
        SetScale(*m_pPowerLevelBar, 1.0f, m_ShownPower);
    HudBottomWindow(m_pPowerLevelBar, m_ShownPower);
}

// The order of the tests sets the priority. With 12 in the clip and 90 in reserve the normal text
// is "12/90"; with all weapons unlocked it is "12/Unlimited", even when the count should be
// hidden. A maximum of 0 prints the clip alone. A longer text is cut to the buffer and stays
// terminated.
void CPlayerHUD::FormatAmmoText(char* out, int size, int usesAmmo, int maxAmmo, int allWeapons, int noCountShown,
                                int clip, int reserve)
{
    if (!out || size <= 0)
        return;
    if (!usesAmmo)
        std::snprintf(out, (size_t)size, " ");
    else if (maxAmmo == 0)
        std::snprintf(out, (size_t)size, "%d", clip);
    else if (allWeapons)
        std::snprintf(out, (size_t)size, "%d/Unlimited", clip);
    else if (noCountShown)
        out[0] = 0;
    else
        std::snprintf(out, (size_t)size, "%d/%d", clip, reserve);
}

void CPlayerHUD::UpdateWeapon(float dt)
{
    CPlayer* player = Player();
    if (!player)
        return;
    CInventoryManager* inventory = player->InventoryManager();
    const int          type      = inventory ? inventory->CurrentWeapon() : 0;
    // Loading pictures is costly, so it is done when the weapon type changes and not on each
    // frame.
    if (type != m_LastWeaponType)
    {
        LoadWeaponBitmaps();
        m_LastWeaponType = type;
    }

    const CWeapon* weapon  = HudWeaponOfType(inventory, type);
    const int      uses    = weapon ? weapon->m_UsesClips : 0;
    int            reserve = 0;
    // Without a weapon m_AmmoInClip keeps its old value, which does not show because uses is then
    // 0 and the text becomes a single blank.
    if (weapon)
    {
        m_AmmoInClip = weapon->CurrentAmmoInClip();
        reserve      = weapon->CurrentAmmoInReserve();
    }
    // The count is hidden during a special attack or a counter.
    const int noCount = player->State() == CPlayer::STATE_SPECIAL_ATTACK || (player->ModeFlags() & PMF_COUNTER);
    FormatAmmoText(m_AmmoText, (int)sizeof(m_AmmoText), uses, weapon ? (int)weapon->m_ClipSize : 0,
                   CorvaneGameState() && CorvaneGameState()->m_AllWeapons, noCount, m_AmmoInClip, reserve);

    int bx, by, sx, sy;
    PercentToPixel(0.016f, 0.775f, bx, by);
    PercentToPixel(0.4659f, 0.835f, sx, sy);
    m_AmmoTextParameters.x      = (float)(bx + 10);
    m_AmmoTextParameters.y      = (float)(by + 54);
    m_AmmoTextParameters.scaleX = m_AmmoTextParameters.scaleY = 1.0f;
    m_AmmoTextParameters.color1 = m_AmmoTextParameters.color2 = color(255, 255, 255, 255);
    m_AmmoTextParameters.flags |= CFont::PRINT_SCALE | CFont::PRINT_COLOR | CFont::PRINT_SECOND_COLOR;

    // Centres the text under the selector. Width gives the unscaled width, the text is printed at
    // 0.75, and half of that goes to the left: a width of 80 starts 30 pixels before the centre.
    const float width             = m_pWSAmmoFont ? m_pWSAmmoFont->Width(m_AmmoText) : 0.0f;
    m_WSAmmoTextParameters.x      = (float)sx - 0.5f * 0.75f * width;
    m_WSAmmoTextParameters.y      = (float)sy + WS_AMMO_OFFSET_Y;
    m_WSAmmoTextParameters.scaleX = m_WSAmmoTextParameters.scaleY = 0.75f;
    const u8 a                                                    = (u8)(int)(255.0f * HudClamp01(m_WeaponSelectAlpha));
    m_WSAmmoTextParameters.color1 = m_WSAmmoTextParameters.color2 = color(255, 255, 255, a);
    m_WSAmmoTextParameters.flags |= CFont::PRINT_SCALE | CFont::PRINT_COLOR | CFont::PRINT_SECOND_COLOR;

    // The neighbours stay at 0.7 of the common alpha throughout, so they look dimmer than the
    // current weapon without a fade of their own.
    auto fade = [this](float alpha)
    {
        for (CScreenSprite* s : {m_pWSBox, m_pWSLeftGradient, m_pWSRightGradient, m_pWSCurrentIcon})
            HudAlpha(s, alpha);
        HudAlpha(m_pWSPreviousIcon, kNeighbourIconFade * alpha);
        HudAlpha(m_pWSNextIcon, kNeighbourIconFade * alpha);
    };
    // The selector's cycle: about 0.67 seconds in, 1.25 seconds held, 0.67 seconds out. It
    // advances only while the weapon box is shown, because Update calls this method on that
    // condition.
    switch (m_WeaponSelectState)
    {
    case WS_FADING_IN:
        m_WeaponSelectAlpha = Approach(m_WeaponSelectAlpha, 1.0f, kWeaponSelectRate * dt);
        if (1.0f - m_WeaponSelectAlpha < 0.005f)
        {
            m_WeaponSelectAlpha    = 1.0f;
            m_WeaponSelectHoldTime = kWeaponSelectHold;
            m_WeaponSelectState    = WS_HOLDING;
        }
        fade(m_WeaponSelectAlpha);
        break;
    case WS_HOLDING:
        m_WeaponSelectHoldTime -= dt;
        if (m_WeaponSelectHoldTime < 0.0f)
            m_WeaponSelectState = WS_FADING_OUT;
        break;
    case WS_FADING_OUT:
        m_WeaponSelectAlpha = Approach(m_WeaponSelectAlpha, 0.0f, kWeaponSelectRate * dt);
        if (m_WeaponSelectAlpha < 0.005f)
        {
            m_WeaponSelectAlpha = 0.0f;
            // Clears the sprites and hides them before the state changes, since Render relies on
            // WS_HIDDEN to leave out the selector's text.
            fade(0.0f);
            TurnOnWeaponSelectSprites(0);
            m_WeaponSelectState = WS_HIDDEN;
        }
        else
            fade(m_WeaponSelectAlpha);
        break;
    default:
        break;
    }
}

// Fills the weapon box and the three selector icons for the weapon in hand. Without a weapon the
// pictures stay as they were; with the melee weapon just the box icon changes.
void CPlayerHUD::LoadWeaponBitmaps()
{
    CPlayer* player = Player();
    if (!player)
        return;
    CInventoryManager* inventory = player->InventoryManager();
    const int          type      = inventory ? inventory->CurrentWeapon() : 0;
    const CWeapon*     weapon    = HudWeaponOfType(inventory, type);
    if (!weapon)
        return;
    const char* icon = nullptr;
    const char* ricn = nullptr;
    weapon->GetIconFilenames(icon, ricn);
    if (m_pWeaponIcon)
        LoadHUDSprite(*m_pWeaponIcon, 0, icon);
    if (type == kMeleeWeapon)
        return;
    if (m_pWSCurrentIcon)
        LoadHUDSprite(*m_pWSCurrentIcon, 0, ricn);

    CPlayerController& controller = player->PlayerController();
    const int          next       = controller.NextWeaponType(0);
    const int          previous   = controller.NextWeaponType(1);
    struct Neighbour
    {
        int            type;
        CScreenSprite* sprite;
    } neighbours[] = {{next, m_pWSNextIcon}, {previous, m_pWSPreviousIcon}};
    for (const Neighbour& n : neighbours)
    {
        if (!n.sprite)
            continue;
        // No other owned weapon reads as the current one: the icon stays hidden.
        const CWeapon* other = n.type != type ? HudWeaponOfType(inventory, n.type) : nullptr;
        if (other)
        {
            const char* otherIcon = nullptr;
            const char* otherRicn = nullptr;
            other->GetIconFilenames(otherIcon, otherRicn);
            LoadHUDSprite(*n.sprite, 0, otherRicn);
            // The selector may already be open, opened with the previous m_NeighbourWeaponsShown,
            // so a neighbour that has become valid is shown here. When it is closed,
            // TurnOnWeaponSelectSprites does this on opening.
            if (m_WeaponSelectState != WS_HIDDEN)
                HudShow(n.sprite, 1);
        }
        else
        {
            HudShow(n.sprite, 0);
            LoadHUDSprite(*n.sprite, 0, ricn);
        }
    }
    // Must be set after each change of weapon: TurnOnWeaponSelectSprites uses this one flag for
    // both neighbours.
    m_NeighbourWeaponsShown = next != type && HudWeaponOfType(inventory, next) ? 1 : 0;
}

void CPlayerHUD::UpdateCinemaBars(float dt)
{
    if (!m_pTopCinemaBar || !m_pBottomCinemaBar)
        return;
    m_CinemaBarAlpha = HudClamp01(Approach(m_CinemaBarAlpha, m_CinemaBarTargetAlpha, kCinemaBarRate * dt));
    for (CScreenSprite* bar : {m_pTopCinemaBar, m_pBottomCinemaBar})
    {
        bar->SetAlpha(m_CinemaBarAlpha);
        // At alpha 0 the bars are switched off altogether, so they are not left as visible sprites
        // that show nothing.
        bar->m_Visible = m_CinemaBarAlpha > 0.0f;
    }
}

// ---- The reticule ------------------------------------------------------------------

void CPlayerHUD::SetSpritesActive(CScreenSprite** sprites, unsigned int count, int active)
{
    for (unsigned int i = 0; i < count; ++i)
        HudShow(sprites[i], active);
}

// Chooses one of the three reticules by the primary target and hides the other two. Render calls
// it, so the choice and the position belong to the frame being drawn.
void CPlayerHUD::UpdateTargetingIcons(float dt)
{
    CPlayer* player = Player();
    if (!player)
        return;
    CActor* primary   = nullptr;
    CActor* secondary = nullptr;
    player->GetCurrentTargets(primary, secondary);
    // The default when nothing is targeted.
    CScreenSprite** chosen = m_pPrimaryReticule;
    if (primary)
    {
        if (!(primary->m_TypeFlags & 0x20))
            chosen = (primary->m_TypeFlags & 0x01000000) ? m_pSpecialReticule : m_pPrimaryReticule;
        else
        {
            // ai is null if the target is not a CBaseAI, and the target then gets the lock-on
            // reticule. AI type 3 is the exception that keeps the primary one.
            const CBaseAI* ai = ActorAs<CBaseAI>(primary);
            chosen            = ai && ai->m_AIType == 3 ? m_pPrimaryReticule : m_pLockOnReticule;
        }
    }
    for (CScreenSprite** set : {m_pPrimaryReticule, m_pSpecialReticule, m_pLockOnReticule})
        SetSpritesActive(set, RETICULE_CORNERS, set == chosen ? 1 : 0);
    UpdateTargetingIcon(*player, chosen, RETICULE_CORNERS, dt);
}

// Spreads the corners around the aim point as far as the weapon's shots may scatter at the
// target's distance, and applies the alpha computed in Update. Without a weapon the spread is 0
// and the corners meet at the centre.
void CPlayerHUD::UpdateTargetingIcon(CPlayer& player, CScreenSprite** sprites, unsigned int count, float)
{
    CInventoryManager* inventory = player.InventoryManager();
    const CWeapon*     weapon    = HudWeaponOfType(inventory, inventory ? inventory->CurrentWeapon() : 0);
    float              spread    = 0.0f;
    if (weapon)
    {
        spread = std::max(weapon->m_SpreadLR, weapon->m_SpreadUD);
        // A weapon with next to no spread of its own uses its inaccuracy instead. Only the second
        // value is used; yaw merely receives the first.
        if (spread <= 0.0001f)
        {
            float yaw = 0.0f;
            weapon->GetInaccuracy(&yaw, &spread);
        }
    }

    const CPlayerController& controller = player.PlayerController();
    const vector3            target     = controller.TargetPosition();
    CCamera*                 camera     = player.Camera();
    float                    ox = 0.0f, oy = 0.0f, cx = 0.5f, cy = 0.5f;
    if (camera)
    {
        camera->RecomputeStaleMatrices();
        int left, top, right, bottom;
        camera->m_View.GetViewport(left, top, right, bottom);
        const float width  = (float)(right - left);
        const float height = (float)(bottom - top);
        // Distance times the sine of the angle gives the scatter radius in world units: 10 units
        // away at 0.05 radians it is about 0.5.
        const float r      = (target - camera->WorldPosition(vector3(0.0f, 0.0f, 0.0f))).Length() * std::sin(spread);
        vector3     centre, edge;
        camera->m_View.PointToScreen(view::WORLD, target, centre);
        camera->m_View.PointToScreen(view::WORLD, target + vector3(0.0f, r, 0.0f), edge);
        // The radius is measured on screen by projecting a point that far above the target.
        // Dividing by the root of 2 gives the across and down parts of a diagonal of that length,
        // so the corners lie on the circle: 20 pixels become about 14.1 each way.
        const float o = std::fabs(edge.y - centre.y) / std::sqrt(2.0f);
        if (width > 0.0f && height > 0.0f)
        {
            // Sprite positions are fractions of the viewport, so the same pixel offset is divided
            // by width and height separately. In 640 by 448, 14.1 pixels are 0.022 across and
            // 0.032 down.
            ox = o / width;
            oy = o / height;
            if (controller.TargetingSystem() == 3) // the shooting gallery follows the aim point
            {
                cx = centre.x / width;
                cy = centre.y / height;
            }
        }
    }

    for (unsigned int i = 0; i < count; ++i)
    {
        CScreenSprite* s = sprites[i];
        if (!s)
            continue;
        // Once the reticule is switched off the corners keep their last position and just fade,
        // instead of following the aim while they disappear.
        if (m_TargetingIcons)
        {
            float sx = 1.0f, sy = 1.0f;
            switch (s->m_HotPoint)
            {
            case CScreenSprite::BOTTOM_RIGHT:
                sx = -1.0f;
                sy = -1.0f;
                break;
            case CScreenSprite::BOTTOM_LEFT:
                sx = 1.0f;
                sy = -1.0f;
                break;
            case CScreenSprite::TOP_RIGHT:
                sx = -1.0f;
                sy = 1.0f;
                break;
            default:
                // The remaining hot point is TOP_LEFT, the lower right corner, which moves by +1
                // in both directions as initialised.
                break;
            }
            s->SetPosition(cx + sx * ox, cy + sy * oy);
        }
        // The sprite counts as visible even at alpha 0; here the alpha alone decides whether the
        // reticule can be seen.
        s->m_Visible = 1;
        s->SetAlpha(m_ReticuleAlpha);
    }
}

// ---- Drawing ----------------------------------------------------------------------

void CPlayerHUD::Render()
{
    if (!Player()) // nothing to show before a player is linked
        return;
    const bool batch = m_pWeaponIcon != nullptr;
    if (batch)
        CScreenSprite::StartFastDraw();
    // The public flags or the debug switch suppress the whole HUD, text included, while Update
    // goes on running the fades.
    if (!(m_PublicSettings & (PUBLIC_HIDDEN | PUBLIC_NOT_RENDERED)) && DebugSettings::Show.m_Huds)
    {
        if (IsWeaponShown() && m_pAmmoFont)
            m_pAmmoFont->PrintString(m_AmmoText, m_AmmoTextParameters);
        if (m_WeaponSelectState != WS_HIDDEN && m_CanShowWeaponSelect && m_pWSAmmoFont)
            m_pWSAmmoFont->PrintString(m_AmmoText, m_WSAmmoTextParameters);
        // Must come before the base class draws, as it sets the visibility, position and alpha of
        // the reticule sprites. dt is 0 because the fade has already advanced in Update.
        UpdateTargetingIcons(0.0f);
        CHUD::Render();
    }
    if (batch)
        CScreenSprite::EndFastDraw();
}
