/*
 * Holds a mesh's animations, materials and child meshes. LoadStreams and LoadCinemaStreams fill
 * two CAnimations lists that share one index range, ordinary animations first and cinema ones
 * after. Loading leaves pending records with the resource manager, which come back through
 * LoadedMeshAnimation and LoadedMeshMorph; the destructor cancels those still waiting.
 * CreateTextureSets makes replacement materials for whole sets, with set 0 being the mesh's own,
 * while ForceSingleMaterial swaps one material through a substitution table. Bounds and forced
 * materials are passed on to the children in the hierarchy, which the mesh owns.
 */
#include "render/Mesh.h"

#include "animation/AnimTimer.h"
#include "animation/AnimationResourceManager.h"
#include "animation/MorphResourceManager.h"
#include "animation/Skeleton.h"
#include "animation/SkeletonStream.h"
#include "base/x_stdio.h"
#include "data/GameServices.h"
#include "render/Geometry.h"
#include "render/MaterialManager.h"
#include "render/MeshResource.h"
#include "render/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Validity is compared as well as the key, so a valid and an invalid handle with equal keys count
// as different.
bool SameHandle(const t_AnimResHandle& a, const t_AnimResHandle& b)
{
    return a.IsValid() == b.IsValid() && a.GetKey() == b.GetKey();
}

// The most file names one material of a texture set takes.
const int kMostSetNames = 32;
} // namespace

// CAnimations.

CMesh::CAnimations::~CAnimations()
{
    m_Count = 0;
    m_Handles.clear();
}

void CMesh::CAnimations::Initialize()
{
    m_Count = 0;
    m_Handles.clear();
}

int CMesh::CAnimations::Load(const std::vector<x_std::string>& names, const std::vector<x_std::string>& morphNames,
                             CMesh* mesh)
{
    // With no names the list is left as it was, and the call still counts as a success.
    if (names.empty())
        return 1;
    m_Count = (s32)names.size();
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string file = GameServices::DataFileName(names[i].c_str());
        t_AnimResHandle   handle;
        if (g_pEngineResourceManager)
            handle = g_pEngineResourceManager->LoadAnim(file.c_str());
        // Looks for the handle among those already held before adding it. A file named twice keeps
        // two entries, so indices still match the names, but only the first registers a callback.
        bool repeated = false;
        for (const t_AnimResHandle& h : m_Handles)
            repeated = repeated || SameHandle(h, handle);
        m_Handles.push_back(handle);
        if (!repeated && g_pEngineResourceManager)
        {
            CLoadedAnim* record = new CLoadedAnim;
            record->m_pMesh     = mesh;
            record->m_Handle    = handle;
            // The record goes on the pending list before the callback is set, because
            // LoadedMeshAnimation takes it off that list and deletes it.
            mesh->m_PendingAnims.push_back(record);
            g_pEngineResourceManager->SetAnimReadyCallback(handle, LoadedMeshAnimation, record);
        }

        // Each animation adds one entry to m_MorphIndex: a position in m_MorphHandles, or -1 for
        // no morph. In a first load with the morph names "" and "a", where "a" is found, the
        // entries are -1 and 0.
        if (i >= morphNames.size() || morphNames[i].empty())
        {
            m_MorphIndex.push_back(-1);
            continue;
        }
        const std::string morph = GameServices::DataFileName(morphNames[i].c_str());
        // A morph is accepted if the resource manager knows it or the file exists on disk.
        // Otherwise the animation is kept without a morph and a warning is logged.
        const bool        known = (g_pEngineResourceManager && g_pEngineResourceManager->MorphExists(morph.c_str())) ||
                           (_STDIO_FileExists && _STDIO_FileExists(morph.c_str()));
        if (!known || !g_pEngineResourceManager)
        {
            GameServices::LogWarning("Could not load MorphStream: '%s' [%d]\n", morph.c_str(), (int)i);
            m_MorphIndex.push_back(-1);
            continue;
        }
        m_MorphHandles.push_back(g_pEngineResourceManager->LoadMorph(morph.c_str()));
        m_MorphIndex.push_back((s16)(m_MorphHandles.size() - 1));
        CLoadedMorph* record = new CLoadedMorph;
        record->m_pMesh      = mesh;
        record->m_Index      = (int)i;
        mesh->m_PendingMorphs.push_back(record);
        g_pEngineResourceManager->SetMorphReadyCallback(m_MorphHandles.back(), LoadedMeshMorph, record);
    }
    return 1;
}

// An empty list counts as loaded, since the loop finds nothing to refuse. Without a resource
// manager, a list with entries never does.
int CMesh::CAnimations::AllAnimationsLoaded() const
{
    const int n = std::min((int)m_Count, (int)m_Handles.size());
    for (int i = 0; i < n; ++i)
        if (!g_pEngineResourceManager || g_pEngineResourceManager->IsAnimLoaded(m_Handles[(size_t)i]) != 1)
            return 0;
    return 1;
}

void CMesh::CAnimations::AddUniqueResourcesToList(std::vector<t_AnimResHandle>& list) const
{
    for (const t_AnimResHandle& h : m_Handles)
    {
        bool held = false;
        for (const t_AnimResHandle& l : list)
            held = held || SameHandle(l, h);
        if (!held)
            list.push_back(h);
    }
}

int CMesh::CAnimations::GetSize() const
{
    int size = 0;
    if (g_pEngineResourceManager)
        for (const t_AnimResHandle& h : m_Handles)
            size += (int)g_pEngineResourceManager->GetAllocSize(h);
    return size;
}

const Anim::CSkeletonStream* CMesh::CAnimations::Stream(int i) const
{
    // Null covers a bad index as well as a stream that is still loading, so callers must be ready
    // for null until loading ends.
    if (i < 0 || i >= (int)m_Handles.size() || !g_pEngineResourceManager ||
        !g_pEngineResourceManager->IsAnimLoaded(m_Handles[(size_t)i]))
        return nullptr;
    return static_cast<const Anim::CSkeletonStream*>(g_pEngineResourceManager->GetConstPtr(m_Handles[(size_t)i]));
}

// CMesh.

CMesh::CMesh()
{
    for (vector3& b : m_Bounds)
        b = vector3(0.0f, 0.0f, 0.0f);
}

CMesh::CMesh(CMeshResource* resource) : CMesh()
{
    if (!resource)
        return;
    m_Type = resource->m_MeshType;
    m_MaterialTimers.reserve(resource->m_Timers.size());
    // Each timer is copied, so this mesh can change rates without touching the resource. Null
    // entries are kept to hold each timer at its material's index.
    for (const CAnimTimer* t : resource->m_Timers)
        m_MaterialTimers.push_back(t ? new CAnimTimer(*t) : nullptr);
}

CMesh::~CMesh()
{
    // Starts at set 1 because set 0 only repeats the mesh's own global materials, which must not
    // be deleted here. For the others, the render group goes first, then the shader info, then the
    // material.
    for (int s = 1; m_pTextureSets && s < m_TextureSetCount; ++s)
        for (int m = 0; m < m_MaterialRecordCount; ++m)
        {
            const int material = m_pTextureSets[s][m].m_Material;
            if (g_pRenderManager)
                g_pRenderManager->RemoveGroup(material);
            if (g_pMaterialManager)
            {
                if (CBaseMaterial* b = g_pMaterialManager->GetMaterial(material))
                    g_pMaterialManager->ResetShaderInfo(b);
                g_pMaterialManager->DeleteMaterial(material);
            }
        }
    for (int s = 0; m_pTextureSets && s < m_TextureSetCount; ++s)
        delete[] m_pTextureSets[s];
    delete[] m_pTextureSets;
    delete[] m_pSubstitutions;
    delete m_pAnimations;
    delete m_pCinemaAnimations;
    while (!m_MaterialTimers.empty())
    {
        delete m_MaterialTimers.back();
        m_MaterialTimers.pop_back();
    }
    KillMeshHierarchy();
    // A stream still loading must not call back into a dead mesh.
    for (CLoadedAnim* r : m_PendingAnims)
    {
        // Cancelled before the delete, as the resource manager still holds this record as its
        // callback argument.
        if (gAnimResourceManager)
            gAnimResourceManager->CancelCallbacks(r);
        delete r;
    }
    for (CLoadedMorph* r : m_PendingMorphs)
    {
        if (gMorphResourceManager)
            gMorphResourceManager->CancelCallbacks(r);
        delete r;
    }
}

void CMesh::Update(float dt, float*, float*) { m_Time += dt; }

void CMesh::RenderHierarchy(const matrix4* m) { Render(m); }

// Ignores the face index: the corners are zeroed and the call reports success.
int CMesh::GetFace(int, CMeshFace& face) const
{
    for (vector3& c : face.m_Corners)
        c = vector3(0.0f, 0.0f, 0.0f);
    return 1;
}

int CMesh::AnimationCount() const
{
    return (m_pAnimations ? m_pAnimations->m_Count : 0) + (m_pCinemaAnimations ? m_pCinemaAnimations->m_Count : 0);
}

// Maps the shared index to a handle. With 4 ordinary animations and 1 cinema animation, index 3 is
// the last ordinary one and index 4 becomes 4 - 4 = 0 in the cinema list.
const t_AnimResHandle* CMesh::HandleOf(int index) const
{
    if (!m_pAnimations || index < 0 || index >= AnimationCount())
        return nullptr;
    const int n = (int)m_pAnimations->m_Handles.size();
    if (index < n)
        return &m_pAnimations->m_Handles[(size_t)index];
    if (m_pCinemaAnimations && index - n < (int)m_pCinemaAnimations->m_Handles.size())
        return &m_pCinemaAnimations->m_Handles[(size_t)(index - n)];
    return nullptr;
}

const Anim::CSkeletonStream* CMesh::StreamOf(int index) const
{
    if (index < 0)
        return nullptr;
    // Splits the index as HandleOf does, but also works without an ordinary list: n is then 0 and
    // the index goes straight to the cinema list.
    const int n = m_pAnimations ? (int)m_pAnimations->m_Handles.size() : 0;
    if (index < n)
        return m_pAnimations->Stream(index);
    return m_pCinemaAnimations ? m_pCinemaAnimations->Stream(index - n) : nullptr;
}

void CMesh::SetAnimation(const CAnimData& data)
{
    const t_AnimResHandle* h = HandleOf(data.m_Animation);
    // An unknown index leaves the previous name CRC in place.
    if (h && g_pEngineResourceManager)
        m_CurrentAnimationNameCRC = g_pEngineResourceManager->GetNameCRC(*h);
}

int CMesh::LoadStreams(const std::vector<x_std::string>& names, const std::vector<x_std::string>& morphNames)
{
    delete m_pAnimations;
    // Set before Load runs, because LoadedAnAnimation reads m_pAnimations when a stream reports
    // in.
    m_pAnimations = new CAnimations;
    m_pAnimations->Load(names, morphNames, this);
    const int loaded = m_pAnimations->AllAnimationsLoaded();
    // The flag is only lowered here; LoadedAnAnimation raises it once the last stream is in.
    if (!loaded)
        m_AnimationsLoaded = 0;
    return loaded;
}

int CMesh::LoadCinemaStreams(const x_std::string& name)
{
    if (!m_pCinemaAnimations)
        m_pCinemaAnimations = new CAnimations;
    m_pCinemaAnimations->Load(std::vector<x_std::string>{name}, std::vector<x_std::string>{}, this);
    return AnimationCount() - 1;
}

// A mesh that has no list gives 0, unlike an empty list, which gives 1. Cinema streams are not
// considered.
int CMesh::AllAnimationsLoaded() const { return m_pAnimations ? m_pAnimations->AllAnimationsLoaded() : 0; }

void CMesh::AddUniqueResourcesToList(std::vector<t_AnimResHandle>& list) const
{
    if (m_pAnimations)
        m_pAnimations->AddUniqueResourcesToList(list);
}

int CMesh::GetAnimationSize() const
{
    return (m_pAnimations ? m_pAnimations->GetSize() : 0) + (m_pCinemaAnimations ? m_pCinemaAnimations->GetSize() : 0);
}

float CMesh::GetAnimationDuration(int index) const
{
    const Anim::CSkeletonStream* s = StreamOf(index);
    return s ? s->m_duration : 0.0f;
}

unsigned int CMesh::GetCurrentAnimationFile() const { return m_pAnimations ? m_CurrentAnimationNameCRC : 0; }

void CMesh::LoadedMeshAnimation(void* record)
{
    CLoadedAnim*          r    = static_cast<CLoadedAnim*>(record);
    CMesh*                mesh = r->m_pMesh;
    // The handle and mesh are copied out because the record is deleted before they are used.
    // Taking it off the pending list keeps the destructor from deleting it a second time.
    const t_AnimResHandle h    = r->m_Handle;
    mesh->m_PendingAnims.erase(std::remove(mesh->m_PendingAnims.begin(), mesh->m_PendingAnims.end(), r),
                               mesh->m_PendingAnims.end());
    delete r;
    mesh->LoadedAnAnimation(h);
}

void CMesh::LoadedMeshMorph(void* record)
{
    CLoadedMorph* r    = static_cast<CLoadedMorph*>(record);
    CMesh*        mesh = r->m_pMesh;
    const int     i    = r->m_Index;
    mesh->m_PendingMorphs.erase(std::remove(mesh->m_PendingMorphs.begin(), mesh->m_PendingMorphs.end(), r),
                                mesh->m_PendingMorphs.end());
    delete r;
    mesh->LoadedAMorph(i);
}

void CMesh::LoadedAnAnimation(const t_AnimResHandle&)
{
    // Runs for each stream that arrives, cinema ones included, but goes on only when the whole
    // ordinary list is loaded.
    if (!m_pAnimations || !m_pAnimations->AllAnimationsLoaded())
        return;
    if (m_Type == TYPE_STATIC || m_Type == TYPE_DYNAMIC)
        m_AnimationsLoaded = 1;
    void (*callback)(void*)     = m_pAnimationsLoadedCallback;
    // Cleared before the call, so the callback runs once and may itself set a new one without
    // losing it.
    m_pAnimationsLoadedCallback = nullptr;
    if (callback)
        callback(m_pAnimationsLoadedArgument);
}

void CMesh::LoadedAMorph(int) {}

// Expects three vectors. The radius is the largest absolute component of b[0] plus the largest
// component of b[1]: (1, -4, 2) and (3, 5, 2) give 4 + 5 = 9. The children receive the same
// bounds, and pass them on to their own children.
void CMesh::SetBounds(const vector3* b)
{
    float largest = 0.0f;
    float extent  = b[1].x;
    for (float v : {b[0].x, b[0].y, b[0].z})
        largest = std::max(largest, std::fabs(v));
    for (float v : {b[1].y, b[1].z})
        extent = std::max(extent, v);
    m_BoundingRadius = largest + extent;
    for (int i = 0; i < 3; ++i)
        m_Bounds[i] = b[i];
    // Child i belongs to bone i + 1: the last entry is never used.
    for (int i = 0; m_pHierarchy && i < m_pHierarchy->m_ChildCount - 1; ++i)
        if (CMesh* child = m_pHierarchy->m_pChildren[i])
            child->SetBounds(b);
}

void CMesh::ForceMaterial(int material)
{
    m_ForcedMaterial = material;
    // Writes the field of the direct children only; unlike SetBounds, it does not recurse.
    for (int i = 0; m_pHierarchy && i < m_pHierarchy->m_ChildCount - 1; ++i)
        if (CMesh* child = m_pHierarchy->m_pChildren[i])
            child->m_ForcedMaterial = material;
}

// Replaces source with replacement when drawing, or drops the substitution if replacement is -1. A
// mesh with a hierarchy passes the call to its children and leaves its own table alone.
void CMesh::ForceSingleMaterial(int source, int replacement)
{
    if (m_pHierarchy)
    {
        for (int i = 0; i < m_pHierarchy->m_ChildCount - 1; ++i)
            if (CMesh* child = m_pHierarchy->m_pChildren[i])
                child->ForceSingleMaterial(source, replacement);
        return;
    }
    const int n = GetMaterialCount();
    if (!m_pSubstitutions && n >= 1)
    {
        m_pSubstitutions      = new CMaterialSubstitution[n];
        m_MaterialRecordCount = n;
    }
    if (!m_pSubstitutions)
        return;
    // The table was sized by the material count when it was made.
    const int              records = std::min(n, (int)m_MaterialRecordCount);
    CMaterialSubstitution* found   = nullptr;
    for (int i = 0; i < records; ++i)
    {
        CMaterialSubstitution& r = m_pSubstitutions[i];
        // An entry already held for source wins over a free one, marked by -1, so a source doesn't
        // get two entries. With sources 10, -1, -1, source 12 takes the second entry, while source
        // 10 reuses the first.
        if (r.m_Source == source)
        {
            found = &r;
            break;
        }
        if (!found && r.m_Source == -1)
            found = &r;
    }
    if (found)
    {
        found->m_Source      = replacement == -1 ? -1 : source;
        found->m_Replacement = replacement;
        if (replacement != -1)
            found->m_pGroup = g_pRenderManager ? g_pRenderManager->GetGroup(replacement, -1) : nullptr;
    }
    else
        GameServices::LogWarning("CMesh::ForceSingleMaterial(...) failed to set a material: original material handle: "
                                 "'%d', new material handle '%d'\n",
                                 source, replacement);
    // Recounted from the table, so the flag drops only when the last substitution has been
    // removed.
    m_SubstitutionsActive = 0;
    for (int i = 0; i < records; ++i)
        if (m_pSubstitutions[i].m_Source != -1)
            m_SubstitutionsActive = 1;
}

void CMesh::SetMaterialPlaybackRate(int material, float rate)
{
    // An entry can be null where the resource had no timer, so the range test alone is not enough.
    if (material < 0 || material >= (int)m_MaterialTimers.size() || !m_MaterialTimers[(size_t)material])
        return;
    m_MaterialTimers[(size_t)material]->SetRate(rate);
    m_MaterialTimers[(size_t)material]->UpdateDuration(1);
}

float CMesh::GetMaterialPlaybackRate(int material) const
{
    if (material < 0 || material >= (int)m_MaterialTimers.size() || !m_MaterialTimers[(size_t)material])
        return 0.0f;
    return m_MaterialTimers[(size_t)material]->GetRate();
}

void CMesh::SetMaterialPlayAndHoldAtFrame(int material, int frame)
{
    if (material < 0 || material >= (int)m_MaterialTimers.size() || !m_MaterialTimers[(size_t)material])
        return;
    m_MaterialTimers[(size_t)material]->LoopAtFrame(frame);
}

void CMesh::SelectTextureSet(int set)
{
    if (set < m_TextureSetCount)
        m_SelectedTextureSet = set;
}

// Builds one material per set and mesh material. Gives 0 if the material count differs from the
// mesh's or sets already exist, and 1 otherwise, even when there are no sets to build.
int CMesh::CreateTextureSets(const CTextureSetInfo& info)
{
    const int materials = GetMaterialCount();
    if ((int)info.m_MaterialCount != materials)
        return 0;
    const int sets = info.m_SetCount;
    // A mesh keeps the texture sets it was first given.
    if (m_pTextureSets)
        return 0;
    if (sets < 1)
    {
        m_MaterialRecordCount = materials;
        return 1;
    }
    m_pTextureSets = new CTextureSetMaterial*[sets];
    // At least one record is allocated, so each set has an array even for a mesh without
    // materials.
    for (int s = 0; s < sets; ++s)
        m_pTextureSets[s] = new CTextureSetMaterial[materials > 0 ? materials : 1];
    for (int m = 0; m < materials; ++m)
    {
        m_pTextureSets[0][m].m_Source   = GetGlobalMaterialIndex(m);
        m_pTextureSets[0][m].m_Material = GetGlobalMaterialIndex(m);
    }
    // Both counts are stored before the further sets are loaded; the destructor relies on them to
    // find what to free.
    m_TextureSetCount     = sets;
    m_MaterialRecordCount = materials;
    if (sets < 2)
        return 1;
    for (int s = 1; s < sets; ++s)
    {
        const x_std::strings* names = s < (int)info.m_Sets.size() ? &info.m_Sets[(size_t)s].m_TextureFiles : nullptr;
        for (int m = 0; m < materials; ++m)
        {
            char* files[kMostSetNames];
            int   count = 0;
            // The stage list belongs to the material and is shared by the sets; each number picks
            // a file from the current set's names. Stages 0 and 2 with files a, b, c load a and c.
            // A number with no file is skipped, so later files move up one place.
            if (m < (int)info.m_Stages.size())
                for (u8 index : info.m_Stages[(size_t)m].m_Stages)
                {
                    if (!names || index >= names->size())
                    {
                        GameServices::LogWarning("Texture set %d names no texture %d for material %d\n", s, index, m);
                        continue;
                    }
                    if (count < kMostSetNames)
                        files[count++] = const_cast<char*>((*names)[index].c_str());
                }
            CTextureSetMaterial& r = m_pTextureSets[s][m];
            r.m_Source             = m_pTextureSets[0][m].m_Source;
            // The pointers in files refer to strings owned by info, so they are good only while
            // info lives.
            r.m_Material = g_pMaterialManager ? g_pMaterialManager->LoadImageFiles(files, count, r.m_Source) : -1;
            r.m_pGroup   = g_pRenderManager ? g_pRenderManager->AddGroup(r.m_Material) : nullptr;
            if (g_pMaterialManager)
            {
                CBaseMaterial* from = g_pMaterialManager->GetMaterial(r.m_Source);
                CBaseMaterial* to   = g_pMaterialManager->GetMaterial(r.m_Material);
                // The new material takes the shader info of the one it stands in for, so a change
                // of set changes the textures and not the shading.
                if (from && to)
                    g_pMaterialManager->CopyShaderInfo(from, to);
            }
        }
    }
    return 1;
}

// Takes ownership of the meshes it stores, one per bone. With 20 bones and 3 meshes, entries 0 to
// 2 are filled and 3 to 19 stay null; meshes beyond the bone count are not taken over and remain
// the caller's.
void CMesh::InitMeshHierarchy(Anim::CSkeleton* skeleton, CMesh** meshes, int count)
{
    KillMeshHierarchy();
    const int bones            = skeleton ? skeleton->GetNumBones() : 0;
    m_pHierarchy               = new CHierarchy;
    m_pHierarchy->m_pSkeleton  = skeleton;
    m_pHierarchy->m_ChildCount = bones;
    // The trailing parentheses zero the array. Without them, KillMeshHierarchy would delete
    // garbage pointers for bones that have no mesh.
    m_pHierarchy->m_pChildren  = new CMesh*[bones > 0 ? bones : 1]();
    for (int i = 0; i < bones && i < count; ++i)
        m_pHierarchy->m_pChildren[i] = meshes ? meshes[i] : nullptr;
}

void CMesh::KillMeshHierarchy()
{
    if (!m_pHierarchy)
        return;
    // Goes over all entries, including the last one that the other loops leave out, because
    // InitMeshHierarchy may have stored a mesh there. The skeleton is not deleted here.
    for (int i = 0; i < m_pHierarchy->m_ChildCount; ++i)
        delete m_pHierarchy->m_pChildren[i];
    delete[] m_pHierarchy->m_pChildren;
    delete m_pHierarchy;
    // Set to null so that a later call, from the destructor or InitMeshHierarchy, returns at once.
    m_pHierarchy = nullptr;
}
