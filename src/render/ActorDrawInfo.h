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
class CMaterialChanges : public std::vector<CMaterialChange>
{
public:
    // The first change of that material, or null.
    CMaterialChange* Find(int material)
    {
        for (CMaterialChange& c : *this)
            if (c.m_MaterialIndex == material)
                return &c;
        return nullptr;
    }
};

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
