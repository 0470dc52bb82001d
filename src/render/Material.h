// A collision-surface material: what a face of a collision mesh reports
// when it is hit. Only the values the collision code reads so far.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"

#include <vector>

class CTextFileParser;

class CMaterial
{
public:
    // With the parser on a "Material" entry: a material of that name with
    // the block's properties. Leaves the parser on the entry after the block.
    static CMaterial* CreateByParsing(CTextFileParser& parser);

    x_std::string m_Name;
    s32           m_Type        = 0;     // "m_t": the material type collisions report
    s32           m_Flags       = 0;     // "m_f"
    float         m_Friction    = -1.0f; // "m_fr"; -1: not set
    s32           m_DamageTypes = 0;     // "m_da"
    float         m_Damage      = 0.0f;  // "m_d"
    s32           m_DamageKind  = 0;     // "m_dk"
    float         m_Speed       = 0.0f;  // "m_sp"
};

// An owning list of materials.
class CMaterials : public std::vector<CMaterial*>
{
public:
    CMaterials() = default;
    ~CMaterials()
    {
        while (!empty())
        {
            delete back();
            pop_back();
        }
    }
    CMaterials(const CMaterials&)            = delete;
    CMaterials& operator=(const CMaterials&) = delete;
};
