#include "animation/MorphStream.h"

#include "base/Iff.h"

namespace
{
const u32 kMostTargets = 65536;
} // namespace

namespace Morph
{
CMorphStream::~CMorphStream()
{
    if (g_pEngineResourceManager)
    {
        g_pEngineResourceManager->FreeArray(m_Targets.m_Handle, m_Targets.m_Count);
        g_pEngineResourceManager->FreeArray(m_Weights.m_Handle, m_Weights.m_Count);
    }
}

const u16* CMorphStream::GetTargets() const
{
    return g_pEngineResourceManager ? (const u16*)g_pEngineResourceManager->GetConstArrayPtr(m_Targets.m_Handle)
                                    : nullptr;
}

void CMorphStream::Load(Iff& iff)
{
    if (!iff.seekForm("MRPH", 0))
        return;
    if (iff.seekChunk("HDR", 0))
    {
        u32 h[2] = {};
        iff.readMisc(h, iff.chunkLength() < (int)sizeof(h) ? iff.chunkLength() : (int)sizeof(h));
        m_numFrames = (int)h[1];
        if (h[0] && h[0] <= kMostTargets && g_pEngineResourceManager)
        {
            m_Targets.m_Handle = g_pEngineResourceManager->AllocMorphTargetsArray((int)h[0]);
            m_Targets.m_Count  = m_Targets.m_Handle.m_Key ? (int)h[0] : 0;
        }
        iff.exitChunk();
    }
    iff.exitForm();
}
} // namespace Morph
