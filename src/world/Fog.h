// A level's distance fog: on/off flags, a thickness, start and end
// distances and a colour, read from the level's properties. Flags change at
// once; distances, thickness and colour blend each update towards their
// desired values, so changes fade in. Apply hands the fog to the renderer's
// fog manager (nothing happens while there is none).
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CTextFileParser;
struct CProperty;

class CFog
{
public:
    enum : u32
    {
        FLAG_ON     = 0x1,
        FLAG_SECOND = 0x8, // the fog manager's second switch
    };

    CFog() {}

    // The fog's keys; true when the current property was one of them.
    bool ParseProperty(CTextFileParser& parser);

    void SetFlags(u32 flags) { m_Flags = flags; }
    // Current and desired together; the Desired forms leave the current
    // value to blend.
    void SetThickness(float thickness) { m_Thickness = m_DesiredThickness = thickness; }
    void SetDesiredThickness(float thickness) { m_DesiredThickness = thickness; }
    void SetDistances(float start, float end);
    void SetDesiredDistances(float start, float end)
    {
        m_DesiredStartDistance = start;
        m_DesiredEndDistance   = end;
    }
    void SetColor(color c);
    // Each clamped to 0..1.
    void SetColor(float red, float green, float blue);
    void SetRed(float v) { SetColor(v, m_Green, m_Blue); }
    void SetGreen(float v) { SetColor(m_Red, v, m_Blue); }
    void SetBlue(float v) { SetColor(m_Red, m_Green, v); }
    void SetDesiredColor(color c) { m_DesiredColor = c; }
    // The floats from the colour's bytes, and the bytes from the floats.
    void  SetRGBFromColor();
    color ColorFromRGB() const;

    // One blend step; the step is a fixed fraction per call, whatever the time.
    void Update(float dt = 0.0f);

    // The end distance pushed out for a thin fog (thickness above 0.01).
    float AdjustedEndDistance(float thickness) const;
    void  Apply() const;
    void  ApplyFlags() const;
    void  ApplyDistanceFogSettings() const;
    void  ApplyColor() const;

    u32   m_Flags         = 0;         // "f_f"
    float m_Thickness     = 1.0f;      // "f_t"
    float m_StartDistance = 0.0f;      // "f_bd"
    float m_EndDistance   = 100.0f;    // "f_ed"
    color m_Color{255, 255, 255, 255}; // "f_c"
    float m_Red = 1.0f, m_Green = 1.0f, m_Blue = 1.0f;
    float m_BlendRate            = 0.06f;
    float m_DesiredStartDistance = 0.0f, m_DesiredEndDistance = 0.0f;
    float m_DesiredThickness = 0.0f;
    color m_DesiredColor{255, 255, 255, 255};
    float m_Bias = 0.0f; // "f_pb"
    u32   m_Ramp = 0;    // "f_ru"

    static const CProperty MemberProperties[];
};
