// The game's loading screen: a picture or four tiles, a title and two lines,
// and a row of 20 bullets that fill with the precache progress, drawn and
// flipped at most every 0.2 seconds while a level loads.
#include "assembly/LoadingScreen.h"

#include "actors/engine/HUD.h"
#include "assembly/CorvaneGame.h"
#include "base/x_strfuncs.h"
#include "base/x_time.h"
#include "data/text/Font.h"
#include "engine/PS2_Engine.h"
#include "game/PreCacheManager.h"
#include "game/level/Level.h"
#include "render/ScreenSprite.h"

#include <cstring>

namespace LoadingScreen
{
CObjects g_Objects;

// Made once and kept across loads: DestroyLoadingScreen leaves it alone, and DeleteBulletSprite is
// what frees it. It starts hidden because UpdateLoadingScreen shows it just while drawing the row.
void MakeBulletSprite()
{
    if (g_Objects.m_pBulletSprite)
        return;
    CScreenSprite* sprite = new CScreenSprite(1);
    sprite->Load(0, "Data/Textures/OnScreenGraphics/Loading/Bullet_p.tga");
    sprite->m_TextureIndex = 0;
    sprite->m_Visible      = 0;
    sprite->SetPosition(0.2f, 0.8f);
    sprite->SetScale(0.5f, 0.5f);
    g_Objects.m_pBulletSprite = sprite;
}

void DeleteBulletSprite()
{
    delete g_Objects.m_pBulletSprite;
    // Nulled so that a later MakeBulletSprite builds a new one.
    g_Objects.m_pBulletSprite = nullptr;
}
} // namespace LoadingScreen

using LoadingScreen::g_Objects;

namespace
{
const double kDrawingPeriod = 0.2;

// Level names come in any case ("InGameSave.atr").
bool ContainsNoCase(const char* text, const char* part)
{
    const size_t n = std::strlen(part);
    for (; *text; ++text)
        if (x_strnicmp(text, part, (int)n) == 0)
            return true;
    return false;
}

// Needs g_Objects.m_pHud to exist already. The HUD draws the sprite, but g_Objects keeps the
// pointer and DestroyLoadingScreen deletes it.
CScreenSprite* MakeBackground(const char* image)
{
    CScreenSprite* sprite = new CScreenSprite(1);
    sprite->Load(0, image);
    sprite->m_TextureIndex = 0;
    g_Objects.m_pHud->AddSprite(sprite);
    return sprite;
}
} // namespace

void CCorvaneGame::InitializeLoadingScreen()
{
    SetLoadingImage(0, "$\\Data\\Textures\\OnScreenGraphics\\Loading\\LoadScreen3.tga");
    SetLoadingTitle("loading...");
    m_LoadingTextPositions[0] = vector2(0.09f, 0.82f);
    m_LoadingProgress         = 0.0f;
    // A second call while the screen is up just renews the default image, title, title position
    // and progress; building again would overwrite the pointers to the live HUD and sprites.
    if (m_LoadingScreenUp)
        return;

    CLevel*     top  = TopLevel();
    const char* name = top ? top->FileName() : "";
    if (!ContainsNoCase(name, "ingame"))
        m_CinemaRunning = 0;
    // The in-game save menu loads without a loading screen.
    if (ContainsNoCase(name, "ingamesave.atr"))
        return;

    // The return above and the one below leave m_LoadingScreenUp false, so the update, render and
    // destroy methods then skip their own work and just call the base class.
    g_Objects.m_pTitle    = nullptr;
    g_Objects.m_pLines[0] = nullptr;
    g_Objects.m_pLines[1] = nullptr;
    if (!m_LoadingImages[0][0])
        return;

    g_Objects.m_pHud            = new CHUD(nullptr);
    g_Objects.m_pBackgrounds[0] = MakeBackground(m_LoadingImages[0]);
    // A second image switches to the tiled layout, which then uses all the image slots.
    const bool tiles            = m_LoadingImages[1][0] != '\0';
    if (tiles)
        for (int i = 1; i < LOADING_IMAGES; ++i)
            g_Objects.m_pBackgrounds[i] = MakeBackground(m_LoadingImages[i]);

    // Text actors rather than sprites: with a level they are spawned into it and later finished
    // with End; without one they are deleted at once.
    CTextMessage* texts[3] = {
        new CTextMessage(m_LoadingTitle, 0.0f, 1.0f, 8, m_LoadingTextPositions[0].x, m_LoadingTextPositions[0].y, 1, 0),
        new CTextMessage(m_LoadingLines[0], 0.0f, 1.0f, 3, m_LoadingTextPositions[1].x, m_LoadingTextPositions[1].y, 1,
                         0),
        new CTextMessage(m_LoadingLines[1], 0.0f, 1.0f, 3, m_LoadingTextPositions[2].x, m_LoadingTextPositions[2].y, 1,
                         0)};
    g_Objects.m_pTitle    = texts[0];
    g_Objects.m_pLines[0] = texts[1];
    g_Objects.m_pLines[1] = texts[2];
    for (CTextMessage* text : texts)
        if (top)
            top->SpawnActor(text, nullptr);
        else
            delete text;

    if (tiles)
    {
        // The tiles go round the screen, not row by row: image 2 sits diagonally opposite image 0,
        // and image 3 below image 0.
        static const vector2 kTiles[LOADING_IMAGES] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {0.0f, 0.5f}};
        for (int i = 0; i < LOADING_IMAGES; ++i)
        {
            g_Objects.m_pBackgrounds[i]->SetPosition(kTiles[i].x, kTiles[i].y);
            g_Objects.m_pBackgrounds[i]->SetScale(1.25f, 0.875f);
        }
    }
    else
    {
        g_Objects.m_pBackgrounds[0]->SetPosition(0.0f, 0.0f);
        g_Objects.m_pBackgrounds[0]->SetScale(2.5f, 1.7f);
    }

    if (g_Objects.m_pBulletSprite)
        g_Objects.m_pHud->AddSprite(g_Objects.m_pBulletSprite);
    g_Objects.m_pLevel = top;
    if (top)
        top->SetScreenProxy(nullptr);

    // Starting the timer at 100, far over the drawing period, makes the first update draw at once.
    g_Objects.m_LastTime = 0.0;
    g_Objects.m_Timer    = 100.0;
    m_LoadingScreenUp    = true;
    CGame::InitializeLoadingScreen();
}

void CCorvaneGame::UpdateLoadingScreen(eLoadingScreenPhase phase)
{
    const double now = x_GetTime();
    // The timer doubles as the signal to draw: exactly 0.0 means now. A timer of 0.15 with 0.06
    // added passes 0.2, is set to 0.0 and a frame is drawn; 0.03 later it reads 0.03 and drawing
    // is skipped.
    g_Objects.m_Timer += now - g_Objects.m_LastTime;
    g_Objects.m_LastTime = now;
    if (g_Objects.m_Timer > kDrawingPeriod)
        g_Objects.m_Timer = 0.0;

    if (m_LoadingScreenUp)
    {
        // In the other phases progress is a percentage of the files loaded. The test for more than
        // 0 files guards the division, and without a count the last value stands.
        if (phase == LOADING_SCREEN_PHASE_0)
        {
            m_LoadingProgress += 0.14f;
            if (m_LoadingProgress > 0.0f)
                m_LoadingProgress = 0.0f;
        }
        else if (g_Objects.m_pLevel && g_Objects.m_pLevel->m_pPreCacheManager && CPreCacheManager::NumFilesToLoad() > 0)
            m_LoadingProgress =
                100.0f * (float)CPreCacheManager::CurrNumFilesLoaded() / (float)CPreCacheManager::NumFilesToLoad();

        SetLoadingTitle(" ");
        if (g_Objects.m_Timer == 0.0)
        {
            ++g_Objects.m_Drawings;
            // Draws and flips a whole frame itself, with the bullets last so that they lie over
            // the background.
            ENG_BeginRenderMode();
            RenderLoadingScreen();
            CFont::Render(g_Objects.m_pLevel, 1);
            if (CScreenSprite* bullet = g_Objects.m_pBulletSprite)
            {
                // One sprite drawn 20 times, moving from x 0.07 to 0.412. Each bullet stands for 5
                // percent: with 30 of 120 files loaded progress is 25, so bullets 0 to 4 are
                // opaque and the rest are drawn at 0.3.
                for (int i = 0; i < LoadingScreen::BULLETS; ++i)
                {
                    bullet->m_Visible = 1;
                    bullet->SetAlpha((float)i < m_LoadingProgress / 5.0f ? 1.0f : 0.3f);
                    bullet->SetPosition(0.07f + 0.018f * (float)i, 0.83f);
                    bullet->Render();
                }
                // Hidden again because the sprite is also in the HUD's list and would otherwise be
                // drawn with it, at the last bullet's place.
                bullet->m_Visible = 0;
            }
            ENG_EndRenderMode();
            ENG_PageFlip();
        }
    }
    CGame::UpdateLoadingScreen(phase);
}

void CCorvaneGame::RenderLoadingScreen()
{
    if (m_LoadingScreenUp && g_Objects.m_pLevel)
    {
        if (g_Objects.m_pTitle)
            g_Objects.m_pTitle->Render();
        for (safe_ptr<CActor>& line : g_Objects.m_pLines)
            if (line)
                line->Render();
        // The background is drawn through the HUD, so without a bullet sprite it is not drawn
        // either.
        if (g_Objects.m_pHud && g_Objects.m_pBulletSprite)
        {
            // Set just around the HUD's drawing and cleared straight after, so no later code finds
            // a stale level here.
            m_pRenderingLevel = g_Objects.m_pLevel;
            g_Objects.m_pHud->Render();
            m_pRenderingLevel = nullptr;
        }
    }
    CGame::RenderLoadingScreen();
}

void CCorvaneGame::DestroyLoadingScreen()
{
    if (m_LoadingScreenUp)
    {
        if (g_Objects.m_pHud)
        {
            // The HUD does not own the sprites handed to it.
            g_Objects.m_pHud->m_Sprites.clear();
            g_Objects.m_pHud->End();
            delete g_Objects.m_pHud;
            g_Objects.m_pHud = nullptr;
        }
        // The texts were spawned into the level, so they are ended, not deleted.
        if (g_Objects.m_pTitle)
            g_Objects.m_pTitle->End();
        for (safe_ptr<CActor>& line : g_Objects.m_pLines)
            if (line)
                line->End();
        g_Objects.m_pTitle    = nullptr;
        g_Objects.m_pLines[0] = nullptr;
        g_Objects.m_pLines[1] = nullptr;
        // Deleted after the HUD, whose list has been emptied by then. Unused tile slots are null,
        // which delete accepts.
        for (CScreenSprite*& background : g_Objects.m_pBackgrounds)
        {
            delete background;
            background = nullptr;
        }
        m_LoadingScreenUp = false;
        // Emptying the names matters for the next load: a leftover second image would make
        // InitializeLoadingScreen choose the tiles again.
        for (char* image : m_LoadingImages)
            image[0] = '\0';
    }
    CGame::DestroyLoadingScreen();
}
