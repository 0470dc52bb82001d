#include "ps2render/PS2Material.h"

#include "base/Iff.h"
#include "base/x_printf.h"
#include "render/MaterialManager.h"

namespace
{
struct SMtrl
{
    u32 flags;
    s32 kind;
    s32 sortKey;
    u32 stageCount;
};

// Reads the payload of the MTRL chunk the file is on.
bool ReadMtrl(Iff& file, SMtrl& m)
{
    return file.chunkLength() >= CPS2Material::MTRL_BYTES && file.readMisc(&m, int(sizeof m)) == int(sizeof m) &&
           m.stageCount <= CPS2Material::MAX_STAGES;
}
} // namespace

bool CPS2Material::Load(Iff& file, int material, int textureCount, const int* textures, mesh_type)
{
    if (material < 0)
        return false;
    // The stages of the materials before this one come first.
    int   firstStage = 0;
    SMtrl m{};
    bool  found = file.seekFirstChunk("MTRL", 0);
    for (int i = 0; found; ++i)
    {
        const bool ok = ReadMtrl(file, m);
        file.exitChunk();
        if (!ok)
        {
            x_printf("WARNING: bad MTRL chunk %d in %s\n", i, file.GetName());
            return false;
        }
        if (i == material)
            break;
        firstStage += int(m.stageCount);
        found = file.GetCurrentNode() >= 0 && file.seekNextChunk("MTRL", 0);
    }
    if (!found)
        return false;
    m_Flags   = m.flags;
    m_Kind    = s16(m.kind);
    m_SortKey = m.sortKey;
    SetNTextureStages(int(m.stageCount));
    int stage = 0;
    for (bool more = m.stageCount > 0 && file.seekFirstChunk("TXST", 0); more; ++stage)
    {
        if (stage >= firstStage)
        {
            CBaseTextureStage::SBaseTextureTXST record;
            const bool                          ok = CBaseTextureStage::Load(file, &record);
            CBaseTextureStage*                  s  = GetStage(stage - firstStage);
            s->Initialize();
            if (ok)
                s->Load(&record, stage - firstStage, textureCount, textures);
            s->m_StageNumber = stage - firstStage;
            if (stage - firstStage + 1 == int(m.stageCount))
            {
                file.exitChunk();
                return true;
            }
        }
        file.exitChunk();
        more = file.GetCurrentNode() >= 0 && file.seekNextChunk("TXST", 0);
    }
    if (m.stageCount > 0)
    {
        x_printf("WARNING: material %d of %s lacks its texture stages\n", material, file.GetName());
        SetNTextureStages(stage > firstStage ? stage - firstStage : 0);
    }
    return m.stageCount == 0;
}

void CPS2Material::Activate(float time, const CAnimTimer* timer, int blend)
{
    // Stage 0 is the immediate-mode drawing's texture context.
    if (g_pMaterialManager)
        g_pMaterialManager->ActivateTexture(GetTextureIndex(0), 0, time, timer,
                                            (m_Flags & FLAG_BLEND_FRAMES) ? blend : 0);
}
