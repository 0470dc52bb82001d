// The platform alpha manager: the number of alpha triangles used this frame.
// Stand-in until the renderer makes one: null.
#pragma once

class CAlphaManager
{
public:
    enum
    {
        MAX_TRIANGLES = 1024, // alpha triangles one frame can hold
    };
    virtual ~CAlphaManager() {}

    int m_TrianglesUsed = 0;
};

extern CAlphaManager* g_pAlphaManager;
