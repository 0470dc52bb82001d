// An actor's alpha, draw flags and material visibility changes; made on the
// first value that differs from the defaults.
#pragma once

#include "base/x_types.h"

#include <vector>

struct CMaterialChange
{
    int   m_MaterialIndex;
    float m_Visibility;
};
typedef std::vector<CMaterialChange> CMaterialChanges;

class CActorDrawInfo
{
public:
    CActorDrawInfo() { Initialize(); }
    ~CActorDrawInfo() { delete m_pMaterialChanges; }
    CActorDrawInfo(const CActorDrawInfo&)            = delete;
    CActorDrawInfo& operator=(const CActorDrawInfo&) = delete;

    // Alpha and flags to their defaults; the material changes stay.
    void Initialize()
    {
        m_Alpha     = 1.0f;
        m_DrawFlags = 0;
    }
    void Add(const CMaterialChange& change)
    {
        if (!m_pMaterialChanges)
            m_pMaterialChanges = new CMaterialChanges;
        m_pMaterialChanges->push_back(change);
    }

    float             m_Alpha;
    u32               m_DrawFlags;
    CMaterialChanges* m_pMaterialChanges = nullptr;
};
