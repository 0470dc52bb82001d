// The loading screen's objects: the bullet sprite the game makes at start,
// and the HUD, backgrounds, texts and timing of one loading screen.
#pragma once

#include "actors/engine/TextMessage.h"
#include "base/safe_ptr.h"

class CHUD;
class CLevel;
class CScreenSprite;

namespace LoadingScreen
{
enum
{
    BULLETS     = 20,
    BACKGROUNDS = 4,
};

struct CObjects
{
    CScreenSprite* m_pBulletSprite             = nullptr;
    CHUD*          m_pHud                      = nullptr;
    CScreenSprite* m_pBackgrounds[BACKGROUNDS] = {};
    // Spawned into a level, which may end them first.
    safe_ptr<CActor> m_pTitle;
    safe_ptr<CActor> m_pLines[2];
    CLevel*          m_pLevel   = nullptr;
    double           m_Timer    = 100.0; // seconds since the last drawing; 0 draws
    double           m_LastTime = 0.0;
    int              m_Drawings = 0; // how often the screen was drawn
};
extern CObjects g_Objects;

// The hidden bullet sprite at (0.2, 0.8), scale (0.5, 0.5).
void MakeBulletSprite();
void DeleteBulletSprite();
} // namespace LoadingScreen
