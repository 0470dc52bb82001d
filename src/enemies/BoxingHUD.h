// The head-up display of a boxing match: the health of the player's boxer
// and of its opponent as two figures that fill with red from the bottom as
// health drops, and the counter indicator. Each boxer brings its own health
// art and fill range. The player's boxer builds it for the boxing camera.
#pragma once

#include "actors/engine/HUD.h"
#include "base/safe_ptr.h"

#include <new>

class CBoxerAI;
class CScreenSprite;

class CBoxerHUD : public CHUD
{
public:
    explicit CBoxerHUD(const CCamera* camera);
    ~CBoxerHUD() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    void Render() override;
    void Setup() override;

    // Links the boxer and takes its fill range.
    void SetPlayerBoxer(CBoxerAI* boxer);
    void SetEnemyBoxer(CBoxerAI* boxer);
    // The linked actor when it is a boxer, else null.
    CBoxerAI* PlayerBoxer() const;
    CBoxerAI* EnemyBoxer() const;
    void      ShowCounterIndicator(int show);
    // 0.75 across with the 16:9 option.
    void SetScale(CScreenSprite& sprite, float x, float y);
    void ChangeScaleForAspectRatio();
    void LoadSprites();
    void UpdatePlayerHealthSprite(float dt);
    void UpdateEnemyHealthSprite(float dt);

    safe_ptr<CActor> m_PlayerBoxer;
    safe_ptr<CActor> m_EnemyBoxer;
    CScreenSprite*   m_pPlayerFigure     = nullptr;
    CScreenSprite*   m_pPlayerRedFill    = nullptr;
    CScreenSprite*   m_pEnemyFigure      = nullptr;
    CScreenSprite*   m_pEnemyRedFill     = nullptr;
    CScreenSprite*   m_pCounterIndicator = nullptr;
    float            m_ShownPlayerHealth = 1.0f;
    float            m_PlayerRangeMin    = 0.0f;
    float            m_PlayerRangeMax    = 1.0f;
    float            m_ShownEnemyHealth  = 1.0f;
    float            m_EnemyRangeMin     = 0.0f;
    float            m_EnemyRangeMax     = 1.0f;

    static inline const char COUNTERINDICATOR_FILENAME[] =
        "$\\Data\\Textures\\OnScreenGraphics\\MainScreen\\CounterText.TGA";
    static constexpr float HEALTH_RATE = 0.75f; // shown health per second
};
