// Surface materials (what a collision surface does to an actor that touches
// it), their owning list, and a mesh resource's list of render materials.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"

#include <vector>

class CActor;
class CTextFileParser;
struct CProperty;

class CMaterial
{
public:
    explicit CMaterial(const char* name = "");
    virtual ~CMaterial() {}

    // With the parser on a "Material" entry: a material of that name, made by
    // the game, with the block's properties. Leaves the parser on the first
    // line after the block.
    static CMaterial* CreateByParsing(CTextFileParser& parser);

    // Every field but the name to its default.
    void Initialize();

    virtual void Apply1(CActor&, CActor&) const {}
    // Damages or heals the target by the damage per second over this frame
    // when its type bits meet the damage mask; the other actor is not used.
    virtual void Apply2(CActor& other, CActor& target) const;
    // True when the current property is one of the table's and was stored.
    virtual bool ParseProperty(CTextFileParser& parser);

    static const CProperty MemberProperties[];

    x_std::string m_Name;
    s32           m_Type;       // "m_t": the material type collisions report
    s32           m_Flags;      // "m_f"
    float         m_Friction;   // "m_fr"; -1: not set
    s32           m_DamageMask; // "m_da": matched against the actor's type bits
    float         m_Damage;     // "m_d": per second; negative heals
    s32           m_DamageKind; // "m_dk"
    s32           m_Unknown;
    s32           m_SP; // "m_sp": bits the collision and water code test
};

// An owning list of surface materials; deleted from the last.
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

// The render materials of one mesh resource: a name and a material-manager
// slot per entry, entries of the same name chained in order. Does not own
// the materials: the resource releases them with DeleteAllMaterials.
class CMaterialList
{
public:
    struct CEntry
    {
        float m_Scale    = 1.0f;
        s32   m_Material = -1;
        s32   m_Flags    = 0; // 1: the material has animated textures
        s32   m_NextSame = -1;
    };
    typedef std::vector<CEntry> CImplementation;

    enum
    {
        ENTRY_ANIMATED = 1,
    };

    CMaterialList()                                = default;
    CMaterialList(const CMaterialList&)            = delete;
    CMaterialList& operator=(const CMaterialList&) = delete;

    void Reserve(int count);
    // A null or empty name is "noname". Returns the new entry's index.
    int  AddMaterial(const char* name, int material);
    void Clear();
    // Releases every entry's material through the material manager, then
    // empties the list.
    void DeleteAllMaterials();

    int Size() const { return (int)m_Entries.size(); }

    x_std::strings  m_Names;
    CImplementation m_Entries;
};
