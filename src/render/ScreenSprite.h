// A 2D textured rectangle on screen: textures loaded from image files as
// materials, a position as a fraction of the screen, one of nine anchors, a
// scale of the texture's pixel size, a UV rectangle, alpha and colour. HUDs
// drawing many in a row wrap them in StartFastDraw/EndFastDraw.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

#include <vector>

class CScreenSprite
{
public:
    enum HotPoint
    {
        TOP_LEFT,
        TOP_CENTER,
        TOP_RIGHT,
        MIDDLE_LEFT,
        CENTER,
        MIDDLE_RIGHT,
        BOTTOM_LEFT,
        BOTTOM_CENTER,
        BOTTOM_RIGHT,
    };

    struct Texture
    {
        s32 m_Material       = -1;
        s32 m_Width          = 0;
        s32 m_Height         = 0;
        f32 m_WidthFraction  = 0.0f;
        f32 m_HeightFraction = 0.0f;
    };

    explicit CScreenSprite(int slots = 1);
    virtual ~CScreenSprite();
    CScreenSprite(const CScreenSprite&)            = delete;
    CScreenSprite& operator=(const CScreenSprite&) = delete;

    void Initialize();

    virtual void Update(float dt) { m_Time += dt; }
    virtual void Render();
    // Loads an image file into a slot; false for a bad slot (nothing
    // changes) or when no material came of it.
    virtual bool Load(int slot, const char* fileName);
    // Draws a slot's texture with its hot point at (x, y) in screen fractions.
    virtual void DrawTexture(HotPoint hotPoint, float x, float y, int texture, float alpha, float scaleX, float scaleY,
                             int mode);
    virtual void SetPosition(float x, float y)
    {
        m_X = x;
        m_Y = y;
    }
    virtual void SetScale(float x, float y)
    {
        m_ScaleX = x;
        m_ScaleY = y;
    }
    // W and H are scale factors.
    virtual void SetRectangle(float x, float y, float w, float h)
    {
        SetPosition(x, y);
        SetScale(w, h);
    }

    void DrawTexture(float alpha);
    void DrawTexture(float x, float y, int texture, float alpha);
    void SetUV(float ua, float va, float ub, float vb)
    {
        m_UA = ua;
        m_VA = va;
        m_UB = ub;
        m_VB = vb;
    }
    void SetAlpha(float alpha) { m_Alpha = alpha; }
    void SetColor(color c) { m_Color = c; }

    // The offset of a hot point as multiples of the drawn size; false (and
    // a report) for one outside the nine.
    static bool ComputeHotPointOffset(int hotPoint, float& ox, float& oy);
    // 255 x alpha clamped to [0, 1]: 1.5 must not wrap to a faint sprite.
    static u8   AlphaByte(float alpha);
    static void StartFastDraw();
    static void EndFastDraw();

    std::vector<Texture> m_Textures;
    s32                  m_TextureIndex;
    f32                  m_Time;
    s32                  m_HotPoint;
    f32                  m_X, m_Y;
    f32                  m_ScaleX, m_ScaleY;
    s32                  m_Visible;
    f32                  m_UA, m_VA, m_UB, m_VB;
    f32                  m_Alpha;
    color                m_Color;
    s32                  m_Clamp;
    s32                  m_DrawnX, m_DrawnY;

    static s32 m_ActiveTexture; // the material activated last in a fast-draw batch
    static u8  m_FastDrawStarted;
    static s32 m_WrapMode; // the wrap mode last set in a batch: 0 clamp, 1 repeat

    enum : u32
    {
        MODE_SPRITE      = 0x05553333,
        MODE_SPRITE_FLAG = 0x05353333,
        MODE_DEFAULT     = 0x05335335,
    };
};
