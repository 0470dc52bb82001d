// A fog manager for tests: keeps what the fog hands it, switches on and off
// as asked, counts its calls and draws nothing.
#pragma once

#include "ps2render/effects/FogManager.h"

class CRecordingFogManager : public CFogManager
{
public:
    void Activate() override
    {
        ++m_Activations;
        m_Active = m_Enabled ? 1 : 0;
    }
    void Deactivate() override
    {
        ++m_Deactivations;
        m_Active = 0;
    }
    void SetRange(float start, float end, float thickness) override
    {
        ++m_Ranges;
        CFogManager::SetRange(start, end, thickness);
    }
    void Post() override { ++m_Posts; }

    int m_Activations   = 0;
    int m_Deactivations = 0;
    int m_Ranges        = 0;
    int m_Posts         = 0;
};
