// The mesh as the actor framework sees it so far: only the texture-set
// description that actor types fill and meshes consume.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"

#include <vector>

class CMesh
{
public:
    struct CTextureSetSubInfo
    {
        x_std::string  m_Name;
        x_std::strings m_TextureFiles;
    };

    struct CTextureSetStageInfo
    {
        std::vector<u8> m_Stages;
    };

    struct CTextureSetInfo
    {
        std::vector<CTextureSetSubInfo>   m_Sets;
        std::vector<CTextureSetStageInfo> m_Stages;
        u8                                m_SetCount       = 0;
        u8                                m_TexturesPerSet = 0;
        u8                                m_MaterialCount  = 0;
    };
};
