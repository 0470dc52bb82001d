// The console material: reads its MTRL chunk and its texture stages and
// draws with stage 0's texture.
// Stand-in until the console material classes of the vector-unit work: answers a provisional MTRL payload (flags, kind,
// sort key, stage count) and the immediate-mode texture.
#pragma once

#include "render/BaseMaterial.h"

class CPS2Material : public CBaseMaterial
{
public:
    enum
    {
        MTRL_BYTES = 16, // flags, kind, sort key, stage count: u32 each
        MAX_STAGES = 8,
    };

    explicit CPS2Material(int slot) : CBaseMaterial(slot) {}

    // The material-th MTRL chunk of the current form, then its stages: the
    // TXST chunks that follow those of the materials before it.
    bool Load(Iff& file, int material, int textureCount, const int* textures, mesh_type type) override;
    void ComputeSortKey() override {}
    void Activate(float time, const CAnimTimer* timer, int blend) override;

    // The texel size of the material's texture, for the mip bias; 0 keeps
    // the bias as it is.
    float m_pixelSize = 0.0f;
};
