/*
 * Shows each boxer's health as a figure whose red fill grows as health falls, beside a counter
 * indicator. Both boxers should be linked before Setup, because LoadSprites reads their texture
 * names once and returns early while sprites exist. Each Update moves the shown health of both
 * sides towards the real ratio at a limited rate and turns it into a scale and a texture cut for
 * the fill, before CHUD does its own update.
 */
#include "enemies/BoxingHUD.h"

#include "actors/behaviours/ActorHealth.h"
#include "enemies/BoxerAI.h"
#include "render/ScreenSprite.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneGameState.h"
#include "rules/CorvaneOptions.h"

#include <algorithm>
#include <cmath>

namespace
{
CScreenSprite* BoxingHUDSprite(const char* file, int hotPoint, float x, float y)
{
    CScreenSprite* sprite = new (std::nothrow) CScreenSprite(1);
    if (!sprite)
        return nullptr;
    sprite->Load(0, file ? file : "");
    sprite->m_TextureIndex = 0;
    sprite->m_Visible      = 1;
    sprite->m_Clamp        = 0;
    sprite->m_HotPoint     = hotPoint;
    sprite->SetPosition(x, y);
    return sprite;
}

// The side's red fill for its boxer: the bottom share of the red texture,
// from lo at full health to hi at none.
void BoxingHUDFill(CBoxerHUD& hud, CActor* boxer, CScreenSprite* fill, float& shown, float lo, float hi, float dt)
{
    // No sprite exists before LoadSprites or after a failed allocation; the shown health then
    // stands still.
    if (!fill)
        return;
    const CActorHealth* health = boxer ? CActorHealth::Find(*boxer) : nullptr;
    if (!health)
    {
        fill->m_Visible = 0;
        return;
    }
    fill->m_Visible = 1;
    // A maximum of zero counts as no health, which avoids the division; the clamp holds the fill
    // within its range.
    const float ratio =
        health->m_MaxHealth != 0.0f ? std::clamp(health->m_Health / health->m_MaxHealth, 0.0f, 1.0f) : 0.0f;
    const float step = CBoxerHUD::HEALTH_RATE * dt;
    // Landing exactly on the ratio within one step prevents overshoot and trembling. A drop from
    // 1.0 to 0.4 takes about 0.8 seconds.
    if (std::fabs(ratio - shown) <= step)
        shown = ratio;
    else
        shown += ratio > shown ? step : -step;
    // With lo 0.2, hi 0.8 and shown 0.25, s is 0.2 + 0.75 * 0.6 = 0.65. The sprite gets 0.65 of
    // its height and the texture from 0.35 down to 1.0, so the picture is cut, not squashed.
    const float s = lo + (1.0f - shown) * (hi - lo);
    hud.SetScale(*fill, 1.0f, s);
    fill->SetUV(0.0f, 1.0f - s, 1.0f, 1.0f);
}
} // namespace

CBoxerHUD::CBoxerHUD(const CCamera* camera) : CHUD(camera) {}

CBoxerHUD::~CBoxerHUD()
{
    while (!m_Sprites.empty())
    {
        delete m_Sprites.back();
        m_Sprites.pop_back();
    }
    m_PlayerBoxer = nullptr;
    m_EnemyBoxer  = nullptr;
}

void CBoxerHUD::SetPlayerBoxer(CBoxerAI* boxer)
{
    // Null unlinks the boxer but keeps the last range.
    m_PlayerBoxer = boxer;
    if (boxer)
        boxer->GetTextureRanges(m_PlayerRangeMin, m_PlayerRangeMax);
}

void CBoxerHUD::SetEnemyBoxer(CBoxerAI* boxer)
{
    m_EnemyBoxer = boxer;
    if (boxer)
        boxer->GetTextureRanges(m_EnemyRangeMin, m_EnemyRangeMax);
}

CBoxerAI* CBoxerHUD::PlayerBoxer() const { return ActorAs<CBoxerAI>(m_PlayerBoxer.get()); }
CBoxerAI* CBoxerHUD::EnemyBoxer() const { return ActorAs<CBoxerAI>(m_EnemyBoxer.get()); }

void CBoxerHUD::Setup()
{
    LoadSprites();
    ChangeScaleForAspectRatio();
    CActor::Setup();
}

void CBoxerHUD::LoadSprites()
{
    if (!m_Sprites.empty())
        return;
    const CBoxerAI* player = PlayerBoxer();
    const CBoxerAI* enemy  = EnemyBoxer();
    const char*     figure = player ? player->m_HealthTexture.c_str() : "";
    const char*     red    = player ? player->m_HealthRedTexture.c_str() : "";
    m_pPlayerFigure        = BoxingHUDSprite(figure, CScreenSprite::BOTTOM_RIGHT, 0.9785f, 0.95f);
    m_pPlayerRedFill       = BoxingHUDSprite(red, CScreenSprite::BOTTOM_RIGHT, 0.9785f, 0.95f);
    // Without an enemy boxer its side borrows the player's textures, and BoxingHUDFill hides the
    // red part.
    if (enemy)
    {
        figure = enemy->m_HealthTexture.c_str();
        red    = enemy->m_HealthRedTexture.c_str();
    }
    m_pEnemyFigure      = BoxingHUDSprite(figure, CScreenSprite::BOTTOM_RIGHT, 0.984f, 0.34f);
    m_pEnemyRedFill     = BoxingHUDSprite(red, CScreenSprite::BOTTOM_RIGHT, 0.984f, 0.34f);
    m_pCounterIndicator = BoxingHUDSprite(COUNTERINDICATOR_FILENAME, CScreenSprite::TOP_LEFT, 0.8135f, 0.58f);
    for (CScreenSprite* s : {m_pPlayerFigure, m_pPlayerRedFill, m_pEnemyFigure, m_pEnemyRedFill, m_pCounterIndicator})
        AddSprite(s);
    ShowCounterIndicator(1);
}

void CBoxerHUD::ShowCounterIndicator(int show)
{
    if (m_pCounterIndicator)
        m_pCounterIndicator->m_Visible = show ? 1 : 0;
}

void CBoxerHUD::SetScale(CScreenSprite& sprite, float x, float y)
{
    // Missing game state or options count as not wide. The factor 0.75 is 4:3 divided by 16:9.
    const bool wide =
        CorvaneGameState() && CorvaneGameState()->m_pOptions && CorvaneGameState()->m_pOptions->AspectRatio();
    sprite.SetScale(wide ? 0.75f * x : x, y);
}

void CBoxerHUD::ChangeScaleForAspectRatio()
{
    // This also puts the fills back to full height; the next Update sets their proper scale again.
    for (CScreenSprite* s : {m_pPlayerFigure, m_pPlayerRedFill, m_pEnemyFigure, m_pEnemyRedFill, m_pCounterIndicator})
        if (s)
            SetScale(*s, 1.0f, 1.0f);
}

// A side without a linked boxer hides its fill rather than reading nothing.
void CBoxerHUD::UpdatePlayerHealthSprite(float dt)
{
    BoxingHUDFill(*this, m_PlayerBoxer.get(), m_pPlayerRedFill, m_ShownPlayerHealth, m_PlayerRangeMin, m_PlayerRangeMax,
                  dt);
}

void CBoxerHUD::UpdateEnemyHealthSprite(float dt)
{
    BoxingHUDFill(*this, m_EnemyBoxer.get(), m_pEnemyRedFill, m_ShownEnemyHealth, m_EnemyRangeMin, m_EnemyRangeMax, dt);
}

void CBoxerHUD::Update(float dt)
{
    UpdatePlayerHealthSprite(dt);
    UpdateEnemyHealthSprite(dt);
    CHUD::Update(dt);
}

void CBoxerHUD::Render() { CHUD::Render(); }
