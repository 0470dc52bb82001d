// An overlay actor that updates and draws a list of screen sprites, while a
// given camera is the one the level looks through (any camera without one).
// The HUD does not own the sprites added to it; a HUD placed by a level file
// owns the one sprite its properties describe.
#pragma once

#include "actors/Actor.h"
#include "base/x_string.h"

#include <vector>

class CCamera;
class CScreenSprite;

class CHUD : public CActor
{
public:
    explicit CHUD(const CCamera* camera);
    ~CHUD() override;

    static inline const char m_actorName[] = "[Hud]";
    // A HUD of a level file: no camera.
    static CActor* Make();

    void Initialize();
    void AddSprite(CScreenSprite* sprite);
    void Update(float dt) override;
    void Render() override;
    // "h_spr" image file, "h_pos" position as screen fractions, "h_hp" hot
    // point: a sprite the HUD makes when it begins.
    bool ParseProperty(CTextFileParser& parser) override;
    void Begin() override;

    std::vector<CScreenSprite*> m_Sprites;
    const CCamera*              m_pCamera = nullptr;
    x_std::string               m_SpriteFile;
    vector2                     m_SpritePosition = {0.0f, 0.0f};
    s32                         m_SpriteHotPoint = 0;
    CScreenSprite*              m_pOwnSprite     = nullptr;
};
