// The renderer's fog interface. A level's fog writes the switches and hands
// over its range, colour, bias and ramp; the console manager draws with them.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CFogManager
{
public:
    CFogManager() {}
    virtual ~CFogManager() {}
    // Turns fog drawing on when the enabled switch is set; off.
    virtual void Activate()   = 0;
    virtual void Deactivate() = 0;
    // Keeps start, end and thickness, and 1 / (end - start) (0 when equal).
    virtual void SetRange(float start, float end, float thickness);
    virtual void SetColor(color c) { m_Color = c; }
    virtual void SetBias(float bias) { m_Bias = bias; }
    virtual void SetRamp(unsigned int ramp) { m_Ramp = ramp; }
    // Draws the fog after the scene; nothing here.
    virtual void Post() {}

    float m_RangeStart   = 0.0f;
    float m_RangeEnd     = 0.0f;
    float m_Thickness    = 0.0f;
    float m_InverseRange = 0.0f;
    color m_Color{0, 0, 0, 255};
    s32   m_Enabled = 0; // written by the fog: fog on
    s32   m_Second  = 0; // written by the fog: its flag 0x8
    float m_Bias    = 0.0f;
    u32   m_Ramp    = 0;
    // 1 while fog drawing is on (between Activate with fog enabled and
    // Deactivate); debug lines are drawn unfogged while it is.
    s32 m_Active = 0;
};

extern CFogManager* g_pFogManager;
