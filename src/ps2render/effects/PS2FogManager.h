// The console fog: a post pass over the drawn scene. The depth buffer's
// middle byte is copied into the frame's alpha byte, then the frame is drawn
// over itself through a 256-entry table indexed by that byte, blending the
// fog colour with an opacity that grows with distance.
#pragma once

#include "ps2render/effects/FogManager.h"

class CPS2FogManager : public CFogManager
{
public:
    CPS2FogManager();

    void Activate() override;
    void Deactivate() override;
    // Each setter marks the table for rebuilding only when a value changes.
    void SetRange(float start, float end, float thickness) override;
    void SetColor(color c) override;
    // At most 128 (the GS's 1.0).
    void SetBias(float bias) override;
    // At most 255.
    void SetRamp(unsigned int ramp) override;
    // Draws the fog for the active view.
    void Post() override;

    virtual void SetSphere(unsigned int, float, float, float, float) {}
    virtual void SetPlane(unsigned int, float, float, float, float) {}
    virtual void SetSphere(unsigned int, const vector4&) {}
    virtual void SetPlane(unsigned int, const vector4&) {}

    // Where depth byte I sits in the table: the GS stores 256-entry tables
    // with index bits 3 and 4 exchanged.
    static int ClutPosition(int i) { return (i & 0xE7) | ((i & 0x08) << 1) | ((i & 0x10) >> 1); }
    // The table's place in GS memory (64-word blocks).
    static constexpr u32 CLUT_BASE = 13440;

    s32 m_Dirty = 1;
    // Bytes R, G, B, A per entry; the display list sends it by reference.
    alignas(16) u32 m_Clut[256] = {};

private:
    void SetupFogClut();
    void SendFogClut();
    void MoveRG2BA();
    void DoFogTexSprite();
};
