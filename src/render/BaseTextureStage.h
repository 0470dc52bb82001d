// A material's texture stage as links see it: its UV modifier, which scrolls
// the stage's texture coordinates.
#pragma once

// U and V: the seconds of one scroll cycle along each axis, negative for the
// opposite direction.
struct uv_mod
{
    float m_U = 0.0f;
    float m_V = 0.0f;
};

class CBaseTextureStage : public uv_mod
{
};
