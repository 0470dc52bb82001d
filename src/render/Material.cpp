/*
 * Reads surface materials from a text file, applies their damage through the game services, and
 * keeps a mesh resource's render material list. CreateByParsing walks one indented block and
 * passes its lines to ParseProperty, which stores values by the offsets in MemberProperties. In
 * the list, names and entries are parallel arrays, so they have to grow and empty together.
 */
#include "render/Material.h"

#include "data/TextFileParser.h"
#include "debug/DebugI.h"
#include "render/MaterialManager.h"
#include "render/RenderGameServices.h"

#include <cstddef>
#include <cstring>

namespace
{
constexpr int kGameLoadChannel = 1; // the debug channel of game-load notes
}

#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Values are written straight into the object at these offsets, so a field's type and its TYPE_
// constant must change together. m_Unknown has no key here and keeps its default.
const CProperty        CMaterial::MemberProperties[] = {
           {"m_t", CProperty::TYPE_INT, int(offsetof(CMaterial, m_Type)), nullptr},
           {"m_f", CProperty::TYPE_INT, int(offsetof(CMaterial, m_Flags)), nullptr},
           {"m_fr", CProperty::TYPE_FLOAT, int(offsetof(CMaterial, m_Friction)), nullptr},
           {"m_da", CProperty::TYPE_INT, int(offsetof(CMaterial, m_DamageMask)), nullptr},
           {"m_d", CProperty::TYPE_FLOAT, int(offsetof(CMaterial, m_Damage)), nullptr},
           {"m_dk", CProperty::TYPE_INT, int(offsetof(CMaterial, m_DamageKind)), nullptr},
           {"m_sp", CProperty::TYPE_INT, int(offsetof(CMaterial, m_SP)), nullptr},
           {nullptr, 0, 0, nullptr},
};

CMaterial::CMaterial(const char* name) : m_Name(name ? name : "") { Initialize(); }

void CMaterial::Initialize()
{
    m_Type       = 0;
    m_Flags      = 0;
    m_Friction   = -1.0f;
    m_DamageMask = 0;
    m_Damage     = 0.0f;
    m_DamageKind = 0;
    m_Unknown    = 0;
    m_SP         = 0;
}

CMaterial* CMaterial::CreateByParsing(CTextFileParser& parser)
{
    if (parser.IsDone() || parser != "Material")
        return nullptr;
    const char* name = parser.Value();
    CMaterial*  m    = RenderGameServices::CreateMaterial(name);
    CDebugI::Print(kGameLoadChannel, "Loading material properties for '%s'...\n", m->m_Name.c_str());
    // Taken before the first GetNext, while the parser is still on the "Material" line. With that
    // line at depth 1, lines at depth 2 belong to the block and the next line at 1 ends it.
    const int depth = parser.Indentation();
    while (parser.GetNext() && parser.Indentation() > depth)
    {
        if (m->ParseProperty(parser))
            parser.NoteSuccess("");
        else
            parser.NoteFailure("");
    }
    return m;
}

bool CMaterial::ParseProperty(CTextFileParser& parser) { return parser.GetProperty(this, MemberProperties); }

void CMaterial::Apply2(CActor&, CActor& target) const
{
    RenderGameServices::ApplyMaterialDamage(target, m_DamageMask, m_Damage, m_DamageKind);
}

void CMaterialList::Reserve(int count)
{
    if (count > 0)
        m_Entries.reserve((size_t)count);
}

int CMaterialList::AddMaterial(const char* name, int material)
{
    if (!name || !*name)
        name = "noname";
    const int index = (int)m_Entries.size();
    CEntry    entry;
    entry.m_Material = material;
    // Searched before the new name is added, or the entry could find itself. Adding a, b, a, a
    // links entry 0 to 2 and then 2 to 3, as the loop walks to the chain's end first.
    int same         = m_Names.find(name);
    if (same >= 0)
    {
        while (m_Entries[(size_t)same].m_NextSame >= 0)
            same = m_Entries[(size_t)same].m_NextSame;
        m_Entries[(size_t)same].m_NextSame = index;
    }
    m_Names.push_back(new x_std::string(name));
    m_Entries.push_back(entry);
    return index;
}

void CMaterialList::Clear()
{
    m_Names.clear();
    m_Entries.clear();
}

void CMaterialList::DeleteAllMaterials()
{
    // Without a material manager nothing is released, but the list is still emptied.
    if (g_pMaterialManager)
        for (const CEntry& e : m_Entries)
            g_pMaterialManager->DeleteMaterial(e.m_Material);
    Clear();
}
