// The console material: the base material plus, per texture stage, the GS
// blend and test settings of its pass, and the texel size that sets the
// mipmap bias. Mesh files hold MTRL, RNST and TXST chunks; PreLoad reads
// them into shared tables once per file and Load assembles each material
// from them (or seeks the chunks when the tables were not filled).
#pragma once

#include "ps2render/ContextInfo.h"
#include "render/BaseMaterial.h"

class CPS2Material : public CBaseMaterial
{
public:
    // One GS pass: TEST, ALPHA and CLAMP fields, one byte each.
    using RenderSettings = PS2RenderSettings;

    enum
    {
        MAX_STAGES        = 4,  // one GS context each
        MAX_PRELOADED     = 32, // chunks of each kind the tables hold
        MAX_MTRL_INDICES  = 4,
        SETTINGS_BYTES    = 10, // of a stage's record in the file
        FLAG_ADDITIVE     = 0x10000,
        DECAL_FUNCTION_A  = 19, // second-stage functions drawn as decal
        DECAL_FUNCTION_B  = 20,
        MIP_K_WITHOUT_MIP = -127,
    };
    // How a mesh draws the material's lists: the MTRL chunk's 16-bit value.
    enum
    {
        DRAW_MODE_OPAQUE        = 0,
        DRAW_MODE_PUNCH_THROUGH = 1, // alpha tested, writes Z
        DRAW_MODE_TRANSLUCENT   = 2, // blended, mostly without Z writes
    };
    static int DrawMode(const CBaseMaterial& material) { return material.m_Kind; }

    struct SMtrlRecord
    {
        u32 flags;
        f32 value;
        s32 shortValue;
        u32 count;
        u32 indices[MAX_MTRL_INDICES];
    };
    struct SRnstRecord
    {
        u32            count;
        u32            txst[MAX_STAGES];
        u8             extra[8];
        RenderSettings settings[MAX_STAGES];
    };

    explicit CPS2Material(int slot);

    void                 PreLoad(Iff& file, int nMTRL, int nRNST, int nTXST) override;
    bool                 Load(Iff& file, int fileIndex, int textureCount, const int* textures, mesh_type type) override;
    void                 CopySettings(CBaseMaterial* other) override;
    void                 Activate(float time, const CAnimTimer* timer, int frame) override;
    virtual bool         operator==(const CPS2Material&) const { return false; }
    using CBaseMaterial::operator==;
    // Pass 1 chooses the contexts' settings without sending them; other
    // passes put an additive material's blend on the render states.
    void PreActivate(int pass);

    // The settings the pass of each stage draws with (chosen as Activate
    // does in the VU1 drawing); the additive record whole when WHOLE_ADDITIVE.
    void ChooseSettings(RenderSettings out[MAX_STAGES], bool wholeAdditive) const;

    static float mat_log2(float x);
    // Reads the MTRL or RNST record of the chunk the file is in; false (with
    // a warning) when it is short or counts more than four.
    static bool ReadMtrl(Iff& file, SMtrlRecord& out);
    static bool ReadRnst(Iff& file, SRnstRecord& out);

    float          m_pixelSize         = 0.0f;
    int            m_hasRenderSettings = 0;
    RenderSettings m_renderSettings[MAX_STAGES];

    static const RenderSettings s_DefaultSettings;
    static const RenderSettings s_AdditiveAlphaDefaultSettings;

    static SMtrlRecord                         s_MTRL[MAX_PRELOADED];
    static SRnstRecord                         s_RNST[MAX_PRELOADED];
    static CBaseTextureStage::SBaseTextureTXST s_TXST[MAX_PRELOADED];
    static int                                 s_preloadedMTRLBlocks;
    static int                                 s_preloadedRNSTBlocks;
    static int                                 s_preloadedTXSTBlocks;

    // The mipmap bias and what it was computed from; the render manager sets
    // the multiplier and resets the rest per pass.
    static float s_MipK;
    static float s_MipMultiplier;
    static float s_ObjectScale;
    static float s_LastPixelAvg;
    static float s_LastObjectScale;
    static int   s_LogCalls; // logarithms taken, for the bias's tests

private:
    void UpdateMipBias() const;
    // The chosen settings into the GS contexts; SendContexts also sends them.
    void SetContexts(const RenderSettings* chosen) const;
    void SendContexts(const RenderSettings* chosen) const;
    bool LoadStage(Iff& file, int stage, u32 txst, int textureCount, const int* textures);
};
