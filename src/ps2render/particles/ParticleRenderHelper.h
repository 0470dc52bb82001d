// The console's particle back end: owns the VU1 particle program and a
// particle buffer in the main display list. The render pass opens the buffer,
// adds particles as three world-space corners with a colour and a texture
// cell, and the helper packs them into VIF packets of at most 8 (clipped) or
// 37 (normal) particles, each ending in a start of the program.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CParticleRenderHelper
{
public:
    enum RENDER_METHOD
    {
        RENDER_METHOD_CLIPPED      = 0,
        RENDER_METHOD_NORMAL       = 1,
        RENDER_METHOD_DISPLACEMENT = 2,
    };
    enum
    {
        HEADER_BYTES          = 160, // tag, VIF codes, two commands, matrix, two GIF tags
        MAX_CLIPPED_PARTICLES = 8,
        MAX_NORMAL_PARTICLES  = 37,
        // Five quadwords a record: 30 of them and the header fill 158 of an
        // input buffer's 162 quadwords.
        MAX_DISPLACEMENT_PARTICLES = 30,
        CLIPPED_RECORD_QWORDS      = 18,
        NORMAL_RECORD_QWORDS       = 4,
        DISPLACEMENT_RECORD_QWORDS = 5,
        ACTIVATION_BYTES           = 224,
        TRANS_GS_BYTES             = 96,
        DISPLACEMENT_BYTES         = 2464, // room of the prepared displacement packet
    };

    void RegisterParticleMicroCode();
    void ActivateParticleMicroCode();
    void DeactivateParticleMicroCode();
    void SendTransInfo();
    // Prepares the displacement packet of a W x H grid of (u, v) pairs; a grid
    // the packet's room cannot hold (or under 2 x 2) prepares nothing.
    void SetupVU1DisplacementInfo(int w, int h, float* pairs);
    void SendVU1DisplacementInfo();
    void OpenParticleBuffer();
    void CloseParticleBuffer();
    // Corners p0, p1, p2 in world space (p3 = p0 + p2 - p1) and the texture
    // cell, its v coordinate first.
    // In the displacement method the particle is drawn as an undisplaced
    // copy of the frame under it (a displacement record with no axes).
    void AddParticle(vector3& p0, vector3& p1, vector3& p2, color& c, float v, float u, float size);
    // A distortion particle: corners as above and the axes X and Y by which
    // a grid pair (du, dv) moves the frame's lookup, du X + dv Y, in
    // fractions of the screen. The grid strip copies the frame unchanged in
    // colour (128 in all four components).
    void AddDisplacementParticle(const vector3& p0, const vector3& p1, const vector3& p2, const vector2& axisX,
                                 const vector2& axisY);
    void RenderMethod(RENDER_METHOD m);

    int           m_MicroCode               = 0;
    RENDER_METHOD m_RenderMethod            = RENDER_METHOD_CLIPPED;
    u8*           m_pDisplacementPacket     = nullptr;
    int           m_ParticleCount           = 0;
    int           m_DisplacementVertexCount = 0;
    int           m_DisplacementPacketSize  = 0;
    u8*           m_pOpenBuffer             = nullptr;
};

extern CParticleRenderHelper g_ParticleRenderHelper;
// The render pass's self-illumination: set while the active material's stage
// 0 is self-illuminated, when every particle is added with colour 128.
extern int g_bSelfIllum;
// Set while the active material has no texture: the packets draw their
// particles in their colours alone (texturing off in the GIF tags).
extern int g_bUntextured;

// Builds the displacement packet from the level-0 pixels of a material's
// stage-0 texture, as W x H (u, v) pairs.
void SetupVU1DisplacementInfoFromMaterialID(int w, int h, int material);
