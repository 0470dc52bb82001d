// A level's distance fog: on/off flags, a thickness, start and end
// distances and a colour, read from the level's properties. Flags change at
// once; distances, thickness and colour blend each frame towards their
// desired values. The renderer's fog comes with the renderer code.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CTextFileParser;
struct CProperty;

class CFog
{
public:
    CFog() {}

    // The fog's keys; true when the current property was one of them.
    bool ParseProperty(CTextFileParser& parser);

    void SetFlags(u32 flags) { m_Flags = flags; }
    void SetColor(color c);
    void SetDesiredDistances(float start, float end)
    {
        m_DesiredStartDistance = start;
        m_DesiredEndDistance   = end;
    }
    void SetDesiredThickness(float thickness) { m_DesiredThickness = thickness; }
    void SetDesiredColor(color c) { m_DesiredColor = c; }
    // One frame's step of every blended value towards its desired value.
    void Update();

    u32   m_Flags         = 0;         // "f_f": 0x1 fog on
    float m_Thickness     = 1.0f;      // "f_t"
    float m_StartDistance = 0.0f;      // "f_bd"
    float m_EndDistance   = 100.0f;    // "f_ed"
    color m_Color{255, 255, 255, 255}; // "f_c"
    float m_Red = 1.0f, m_Green = 1.0f, m_Blue = 1.0f;
    float m_BlendRate            = 0.06f;
    float m_DesiredStartDistance = 0.0f, m_DesiredEndDistance = 100.0f;
    float m_DesiredThickness = 1.0f;
    color m_DesiredColor{255, 255, 255, 255};
    float m_Bias = 0.0f; // "f_pb"
    u32   m_Ramp = 0;    // "f_ru"

    static const CProperty MemberProperties[];
};
