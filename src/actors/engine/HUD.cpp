/*
 * Draws a list of screen sprites and updates them while the actor isn't hidden. Parsing stores the
 * file name, position and anchor; Begin makes a sprite from them and adds it to the same list that
 * AddSprite fills for others, so properties parsed after that don't reach the sprite.
 */
#include "actors/engine/HUD.h"

#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "debug/DebugSettings.h"
#include "game/level/Level.h"
#include "render/ScreenSprite.h"

#include <new>

CHUD::CHUD(const CCamera* camera)
{
    SetDebugName("Hud");
    Initialize();
    // Stored after Initialize, which clears the camera.
    m_pCamera = camera;
    SetRenderOrder(113);
}

CHUD::~CHUD()
{
    Initialize();
    m_Sprites.clear();
    // Null when Begin made no sprite; the list's other sprites are not deleted here.
    delete m_pOwnSprite;
}

CActor* CHUD::Make() { return new (std::nothrow) CHUD(nullptr); }

bool CHUD::ParseProperty(CTextFileParser& parser)
{
    if (parser == "h_spr")
        return parser.Get(&m_SpriteFile);
    if (parser == "h_pos")
        return parser.GetNext(&m_SpritePosition);
    if (parser == "h_hp")
    {
        s32 hotPoint = CScreenSprite::TOP_LEFT;
        if (!parser.GetInteger(&hotPoint))
            return false;
        // A damaged word must not reach the sprite as an anchor.
        if (hotPoint < CScreenSprite::TOP_LEFT || hotPoint > CScreenSprite::BOTTOM_RIGHT)
        {
            GameServices::LogWarning("HUD hot point %d is not one of 0 to 8: the top left is used", hotPoint);
            hotPoint = CScreenSprite::TOP_LEFT;
        }
        m_SpriteHotPoint = hotPoint;
        return true;
    }
    return CActor::ParseProperty(parser);
}

void CHUD::Begin()
{
    CActor::Begin();
    // A second Begin keeps the sprite already made.
    if (m_SpriteFile.empty() || m_pOwnSprite)
        return;
    m_pOwnSprite = new CScreenSprite(1);
    // A failed load is only warned of: the sprite is still placed and added to the list.
    if (!m_pOwnSprite->Load(0, m_SpriteFile.c_str()))
        GameServices::LogWarning("HUD '%s': no sprite from %s", IdText(), m_SpriteFile.c_str());
    m_pOwnSprite->m_TextureIndex = 0;
    m_pOwnSprite->m_HotPoint     = m_SpriteHotPoint;
    m_pOwnSprite->SetPosition(m_SpritePosition.x, m_SpritePosition.y);
    AddSprite(m_pOwnSprite);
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
    // With a camera of its own the HUD also needs a level to compare it with, or nothing is drawn.
    if (m_pCamera && (!m_pLevel || m_pLevel->m_pCurrentCamera != m_pCamera))
        return;
    for (CScreenSprite* s : m_Sprites)
        s->Render();
}
