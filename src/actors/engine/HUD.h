// An overlay actor that updates and draws a list of screen sprites, while a
// given camera is the one the level looks through (any camera without one).
// The HUD does not own its sprites.
#pragma once

#include "actors/Actor.h"

#include <vector>

class CCamera;
class CScreenSprite;

class CHUD : public CActor
{
public:
    explicit CHUD(const CCamera* camera);
    ~CHUD() override;

    static inline const char m_actorName[] = "[Hud]";

    void Initialize();
    void AddSprite(CScreenSprite* sprite);
    void Update(float dt) override;
    void Render() override;

    std::vector<CScreenSprite*> m_Sprites;
    const CCamera*              m_pCamera = nullptr;
};
