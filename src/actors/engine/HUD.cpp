#include "actors/engine/HUD.h"

#include "debug/DebugSettings.h"
#include "game/level/Level.h"
#include "render/ScreenSprite.h"

CHUD::CHUD(const CCamera* camera)
{
    SetDebugName("Hud");
    Initialize();
    m_pCamera = camera;
    SetRenderOrder(113);
}

CHUD::~CHUD()
{
    Initialize();
    m_Sprites.clear();
}

void CHUD::Initialize()
{
    m_pCamera     = nullptr;
    m_UpdateOrder = 2; // after the order-0 and order-1 actors
    AddPublicSetting(PUBLIC_ALWAYS_UPDATES);
}

void CHUD::AddSprite(CScreenSprite* sprite)
{
    if (sprite)
        m_Sprites.push_back(sprite);
}

// The sprites only: a HUD has no behaviours of its own.
void CHUD::Update(float dt)
{
    if (IsHidden())
        return;
    for (CScreenSprite* s : m_Sprites)
        s->Update(dt);
}

void CHUD::Render()
{
    if ((m_PublicSettings & (PUBLIC_HIDDEN | PUBLIC_NOT_RENDERED)) || !DebugSettings::Show.m_Huds)
        return;
    if (m_pCamera && (!m_pLevel || m_pLevel->m_pCurrentCamera != m_pCamera))
        return;
    for (CScreenSprite* s : m_Sprites)
        s->Render();
}
