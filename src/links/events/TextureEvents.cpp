/*
 * Three link events that change how the target's mesh shows its textures: playback rate or frame,
 * texture coordinate periods, and the selected texture set. Each reaches the mesh through the
 * target's geometry and does nothing to an actor without one. The UV event also saves the periods
 * it finds before changing them, in a static store shared by all its instances, so that a later
 * restore action, from the same event or another naming the same material, can put them back.
 */
#include "links/events/TextureEvents.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "render/Geometry.h"
#include "render/MaterialManager.h"
#include "render/Mesh.h"

#include <algorithm>
#include <cstddef>

// Holds at most one record per material name, because ResetStore adds one only after ResetFind has
// found none.
std::vector<CUVAnimationLinkEvent::CResetData> CUVAnimationLinkEvent::m_ResetStore;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CTextureAnimationLinkEvent::m_MemberProperties[] = {
           {"a", CProperty::TYPE_INT, int(offsetof(CTextureAnimationLinkEvent, m_Action)), nullptr},
           {"mat", CProperty::TYPE_STRING, int(offsetof(CTextureAnimationLinkEvent, m_Material)), nullptr},
           {"v", CProperty::TYPE_FLOAT, int(offsetof(CTextureAnimationLinkEvent, m_Value)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CUVAnimationLinkEvent::m_MemberProperties[] = {
    {"a", CProperty::TYPE_INT, int(offsetof(CUVAnimationLinkEvent, m_Action)), nullptr},
    {"mat", CProperty::TYPE_STRING, int(offsetof(CUVAnimationLinkEvent, m_Material)), nullptr},
    {"v", CProperty::TYPE_FLOAT, int(offsetof(CUVAnimationLinkEvent, m_Value)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CTextureSetLinkEvent::m_MemberProperties[] = {
    {"matn", CProperty::TYPE_STRING, int(offsetof(CTextureSetLinkEvent, m_SetName)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// Only meshes of this kind carry the UV modifiers the UV event reaches.
const u32 UV_MESH_KIND = 1;

CMesh* MeshOf(const CActor* actor) { return actor && actor->m_pGeometry ? actor->m_pGeometry->m_pMesh : nullptr; }
} // namespace

bool CTextureAnimationLinkEvent::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CTextureAnimationLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    CMesh* mesh = MeshOf(target);
    if (!mesh)
        return;
    switch (m_Action)
    {
    case ACTION_SET_RATE:
        NarrateLink(target, "CTextureAnimationLinkEvent::Apply New FPS");
        mesh->SetMaterialPlaybackRate(mesh->GetLocalMaterialIndexByName(m_Material.c_str()), m_Value);
        break;
    case ACTION_CHANGE_RATE:
    {
        NarrateLink(target, "CTextureAnimationLinkEvent::Apply Modify FPS");
        const int material = mesh->GetLocalMaterialIndexByName(m_Material.c_str());
        // Here the value is a difference: a rate of 15 with "v" at -5 becomes 10.
        mesh->SetMaterialPlaybackRate(material, mesh->GetMaterialPlaybackRate(material) + m_Value);
        break;
    }
    case ACTION_RESET_FRAME:
        NarrateLink(target, "CTextureAnimationLinkEvent::Apply Reset Frame 0");
        // The frame counter belongs to the mesh, so this action uses neither the material name nor
        // the value.
        mesh->m_TextureAnimationFrame = 0;
        break;
    default:
        break;
    }
}

// Drops the shared record for this event's material name. A restore that runs afterwards finds no
// record and leaves the periods as they are.
CUVAnimationLinkEvent::~CUVAnimationLinkEvent() { ResetDelete(CStringHash(m_Material.c_str())); }

bool CUVAnimationLinkEvent::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

CBaseTextureStage* CUVAnimationLinkEvent::FindMaterial(const char* name, CActor* actor, int stage) const
{
    // The name gives an index local to the actor, which the mesh then maps to the material the
    // manager knows. A negative index means the actor has no such material, and the mesh is not
    // consulted.
    const int local = actor ? actor->MaterialIndex(name) : -1;
    if (local < 0)
        return nullptr;
    const CMesh* mesh = MeshOf(actor);
    if (!mesh || mesh->m_Type != (s32)UV_MESH_KIND || !g_pMaterialManager)
        return nullptr;
    return g_pMaterialManager->GetBaseTextureStageFromMaterial(mesh->GetMaterial(local), stage);
}

CUVAnimationLinkEvent::CResetData* CUVAnimationLinkEvent::ResetFind(CStringHash name) const
{
    for (CResetData& r : m_ResetStore)
        if (r.m_Name == name)
            return &r;
    return nullptr;
}

CUVAnimationLinkEvent::CResetData* CUVAnimationLinkEvent::ResetStore(CStringHash name, vector2* values) const
{
    // An existing record is returned untouched, which keeps the values from before the first
    // change. If U starts at 2 and ACTION_ADD_U adds 1 twice, U reaches 4 while the record still
    // says 2.
    if (CResetData* r = ResetFind(name))
        return r;
    m_ResetStore.push_back({name, *values});
    // The pointer refers into the vector, so a later push_back or erase can invalidate it; use it
    // at once and do not keep it.
    return &m_ResetStore.back();
}

void CUVAnimationLinkEvent::ResetDelete(CStringHash name)
{
    m_ResetStore.erase(
        std::remove_if(m_ResetStore.begin(), m_ResetStore.end(), [&](const CResetData& r) { return r.m_Name == name; }),
        m_ResetStore.end());
    // Erasing leaves the vector's capacity allocated; swapping with an empty temporary releases it
    // once the last record is gone.
    if (m_ResetStore.empty())
        std::vector<CResetData>().swap(m_ResetStore);
}

void CUVAnimationLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    CBaseTextureStage* stage = FindMaterial(m_Material.c_str(), target, 0);
    if (!stage)
    {
        GameServices::LogWarning("Material not found on actor");
        return;
    }
    const CStringHash name(m_Material.c_str());
    // Both periods are captured before the switch, whichever one is about to change, so a record
    // made by a U action can also restore V.
    vector2           now(stage->m_UVMod.m_PeriodU, stage->m_UVMod.m_PeriodV);
    switch (m_Action)
    {
    case ACTION_SET_U:
        NarrateLink(target, "CUVAnimationLinkEvent::Apply SetNewX_Action");
        ResetStore(name, &now);
        stage->m_UVMod.m_PeriodU = m_Value;
        break;
    case ACTION_SET_V:
        NarrateLink(target, "CUVAnimationLinkEvent::Apply SetNewY_Action");
        ResetStore(name, &now);
        stage->m_UVMod.m_PeriodV = m_Value;
        break;
    case ACTION_ADD_U:
        NarrateLink(target, "CUVAnimationLinkEvent::Apply ModifyX_Action");
        ResetStore(name, &now);
        stage->m_UVMod.m_PeriodU += m_Value;
        break;
    case ACTION_ADD_V:
        NarrateLink(target, "CUVAnimationLinkEvent::Apply ModifyY_Action");
        ResetStore(name, &now);
        stage->m_UVMod.m_PeriodV += m_Value;
        break;
    case ACTION_RESTORE_U:
        NarrateLink(target, "CUVAnimationLinkEvent::Apply ResetX_Action");
        // The record stays after a restore, so the same values can be put back again after further
        // changes. Without a record the period is left alone.
        if (const CResetData* r = ResetFind(name))
            stage->m_UVMod.m_PeriodU = r->m_Values.x;
        break;
    case ACTION_RESTORE_V:
        NarrateLink(target, "CUVAnimationLinkEvent::Apply ResetY_Action");
        if (const CResetData* r = ResetFind(name))
            stage->m_UVMod.m_PeriodV = r->m_Values.y;
        break;
    default:
        break;
    }
}

bool CTextureSetLinkEvent::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CTextureSetLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    CMesh*                mesh = MeshOf(target);
    const CActorTypeInfo* type = target ? target->m_pTypeInfo : nullptr;
    if (!mesh || !type)
        return;
    const CMesh::CTextureSetInfo& sets  = type->m_TextureSets;
    // Bounded by both the declared count and the names present: a count of 4 with 3 names checks
    // only 3.
    const size_t                  count = std::min(size_t(sets.m_SetCount), sets.m_Sets.size());
    // Names compare without regard to case, and the first match wins. Its position in the list is
    // the set number given to the mesh.
    for (size_t i = 0; i < count; i++)
        if (x_stricmp(sets.m_Sets[i].m_Name.c_str(), m_SetName.c_str()) == 0)
        {
            mesh->SelectTextureSet(int(i));
            return;
        }
    GameServices::LogWarning("CTextureSetLinkEvent::Apply - Can't find material set '%s'", m_SetName.c_str());
}
