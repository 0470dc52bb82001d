/*
 * Loads a geometry bundle, creates a mesh from it and forwards animation, hot point and override
 * calls to that mesh. Loading runs in steps: the bundle arrives in LoadFinished, the mesh starts
 * its animation and morph streams, and AllResourcesAreLoaded closes the sequence, with the owner
 * told along the way. The steps may run inside the constructor or much later through callbacks.
 * Until the mesh exists, forwarded calls do nothing, but an animation request is kept and played
 * at the end.
 */
#include "render/Geometry.h"

#include "render/ConsoleRenderServices.h"
#include "render/GeometryResourceManager.h"
#include "render/MeshResource.h"
#include "render/RenderGameServices.h"

// The stream list is kept as a pointer and read only when the bundle arrives, so it must still
// exist then.
CGeometry::CGeometry(const char* fileName, int loadNow, signed char meshOption, int loadCollision,
                     const CStreamFileNamesList* streams)
    : m_pStreams(streams)
{
    Construct(fileName, loadNow, meshOption, loadCollision);
}

// The actor has no load-synchronously flag or mesh-option byte of its own
// yet: its geometry loads in the background with option 0.
CGeometry::CGeometry(CActor* owner, const char* fileName, const CStreamFileNamesList* streams, int loadCollision)
    : m_pStreams(streams), m_pOwner(owner)
{
    Construct(fileName, 0, 0, loadCollision);
}

void CGeometry::Construct(const char* fileName, int loadNow, signed char meshOption, int loadCollision)
{
    m_FileName = fileName ? fileName : "";
    // Has to come before the load: the callback may create the mesh inside SetResourceCallback,
    // and a later reset would lose it.
    Initialize();
    // Without a manager nothing can arrive, so the geometry counts as loaded with no mesh, and the
    // owner gets no calls.
    if (!gGeometryResourceManager)
    {
        m_Loaded = 1;
        return;
    }
    m_Resources =
        gGeometryResourceManager->LoadResources(m_FileName.c_str(), loadNow, meshOption, loadCollision, false);
    // A bundle already there runs the whole sequence before this returns.
    gGeometryResourceManager->SetResourceCallback(m_Resources, LoadIsDoneCallback, this, nullptr);
}

CGeometry::~CGeometry()
{
    // A bundle still loading must not call back into a dead geometry.
    if (m_Resources.GetManager())
        m_Resources.GetManager()->CancelCallbacks(this);
    if (m_pMesh)
    {
        // Cut before the unload, so the mesh can't report finished streams to a geometry that is
        // going away.
        m_pMesh->m_pAnimationsLoadedCallback = nullptr;
        ConsoleRenderServices::UnloadMesh(m_pMesh);
    }
    // Here this serves to delete an animation request that was never played.
    Initialize();
    // The bundle is let go last, since the mesh was created from it.
    m_Resources = TResourceHandle<CGeometryResources>();
}

// Only forgets the mesh pointer and does not unload it, so a caller with a mesh must do that
// first.
void CGeometry::Initialize()
{
    m_pMesh               = nullptr;
    m_ForcedMaterial      = -1;
    m_AnimationMultiplier = 1.0f;
    m_ResetMultiplier     = 1;
    m_Loaded              = 0;
    delete m_pPendingAnimation;
    m_pPendingAnimation    = nullptr;
    m_pCompletion          = nullptr;
    m_pCompletionArgument  = nullptr;
    m_WaitingForAnimations = 0;
}

void CGeometry::LoadIsDoneCallback(void* geometry) { static_cast<CGeometry*>(geometry)->LoadFinished(); }

void CGeometry::MeshAnimationsLoaded(void* geometry)
{
    CGeometry* g = static_cast<CGeometry*>(geometry);
    // The flag lets the report through once; a repeated call would otherwise tell the owner again.
    if (g->m_WaitingForAnimations)
    {
        g->m_WaitingForAnimations = 0;
        g->AnimationsLoadedCallback();
    }
}

// The name appears in the mesh's "Animation missing" errors, where the owner's id tells apart
// actors sharing a file.
void CGeometry::NameMesh()
{
    if (!m_pMesh)
        return;
    m_pMesh->m_Source = m_FileName;
    if (m_pOwner)
    {
        m_pMesh->m_Source += " of ";
        m_pMesh->m_Source += RenderGameServices::ActorIdText(*m_pOwner);
    }
}

void CGeometry::LoadFinished()
{
    CGeometryResources* bundle = m_Resources.IsLoaded() ? m_Resources.LookUp() : nullptr;
    // A bundle that failed or has no meshes still ends the sequence, so whoever waits for
    // completion is not left hanging. The test of m_pMesh prevents a second mesh.
    if (!bundle || !bundle->m_pMeshes || m_pMesh)
    {
        AllResourcesAreLoaded();
        return;
    }
    m_pMesh            = bundle->CreateObject();
    m_pCollisionOctree = bundle->m_pCollision;
    NameMesh();
    if (m_pOwner)
        RenderGameServices::MeshLoaded(*m_pOwner, this);
    if (!m_pMesh || !m_pStreams || m_pStreams->empty())
    {
        AllResourcesAreLoaded();
        return;
    }
    // The two lists run in step: entry i of both comes from the same stream record, so an
    // animation and its morph share an index.
    std::vector<x_std::string> names, morphs;
    names.reserve(m_pStreams->size());
    morphs.reserve(m_pStreams->size());
    for (const CAnimationStreamFileNames& f : *m_pStreams)
    {
        names.push_back(f.m_AnimationFile);
        morphs.push_back(f.m_MorphFile);
    }
    m_pMesh->LoadStreams(names, morphs);
    if (m_pMesh->AllAnimationsLoaded())
    {
        AnimationsLoadedCallback();
        return;
    }
    // The streams finish later: the mesh tells us when.
    m_WaitingForAnimations               = 1;
    m_pMesh->m_pAnimationsLoadedCallback = MeshAnimationsLoaded;
    m_pMesh->m_pAnimationsLoadedArgument = this;
}

void CGeometry::AnimationsLoadedCallback()
{
    if (m_pOwner)
        RenderGameServices::AnimationsLoaded(*m_pOwner, this);
    AllResourcesAreLoaded();
}

void CGeometry::AllResourcesAreLoaded()
{
    // Set before the calls below, so the owner and the completion already see a loaded geometry.
    m_Loaded = 1;
    if (m_pOwner)
        RenderGameServices::AllResourcesLoaded(*m_pOwner, this);
    if (m_pCompletion)
    {
        // The pointer is cleared before the call, so the completion runs once and can't be
        // triggered again from within itself.
        void (*completion)(void*) = m_pCompletion;
        m_pCompletion             = nullptr;
        completion(m_pCompletionArgument);
    }
    if (m_pPendingAnimation)
    {
        CAnimData* pending  = m_pPendingAnimation;
        // Taken out of the member first, so the request is deleted once. Without a mesh it is
        // dropped unplayed.
        m_pPendingAnimation = nullptr;
        if (m_pMesh)
            m_pMesh->SetAnimation(*pending);
        delete pending;
    }
}

// Before the mesh exists only the newest request is kept, as a copy, so the caller's data may go
// away.
void CGeometry::SetAnimation(const CAnimData& data)
{
    if (m_pMesh)
        m_pMesh->SetAnimation(data);
    else
    {
        delete m_pPendingAnimation;
        m_pPendingAnimation = new CAnimData(data);
    }
    // A multiplier set with a reset of 0 lasts across animations. After SetAnimationMultiplier(2,
    // 1) the next animation is back at 1.
    if (m_ResetMultiplier)
        m_AnimationMultiplier = 1.0f;
}

void CGeometry::ForceMaterial(int material)
{
    m_ForcedMaterial = material;
    if (m_pMesh)
        m_pMesh->ForceMaterial(material);
}

void CGeometry::SetAnimationMultiplier(float m, int reset)
{
    // Negative values, and those that are not numbers, become 0, which holds the animation still
    // instead of running it backwards.
    m_AnimationMultiplier = m > 0.0f ? m : 0.0f;
    m_ResetMultiplier     = reset;
}

// The size comes from the manager's entry for the bundle. It is 0 until loading has finished, even
// if the bundle is already there.
u32 CGeometry::GetMeshSize() const
{
    const CGeometryResources* bundle = m_Loaded ? m_Resources.LookUp() : nullptr;
    if (!bundle || !bundle->m_pMeshes || !m_Resources.GetManager())
        return 0;
    const CReferenceCountedResource* e = m_Resources.GetManager()->GetResourceEntry(m_Resources.GetResourceKey());
    return e ? e->m_Size : 0;
}

u32 CGeometry::GetTextureSize() const
{
    const CGeometryResources* bundle = m_Loaded ? m_Resources.LookUp() : nullptr;
    if (!bundle || !bundle->m_pMeshes || !bundle->m_pMeshes[0])
        return 0;
    return (u32)bundle->m_pMeshes[0]->GetTextureSize();
}

u32 CGeometry::GetAnimationSize() const { return m_Loaded && m_pMesh ? (u32)m_pMesh->GetAnimationSize() : 0; }

void CGeometry::AddUniqueResourcesToList(std::vector<TResourceHandle<CGeometryResources>>& list) const
{
    // Both the key and the manager must match for a duplicate, as a key only names a resource
    // within its manager.
    for (const TResourceHandle<CGeometryResources>& h : list)
        if (h.GetResourceKey() == m_Resources.GetResourceKey() && h.GetManager() == m_Resources.GetManager())
            return;
    list.push_back(m_Resources);
}

void CGeometry::AddUniqueResourcesToList(std::vector<t_AnimResHandle>& list) const
{
    if (m_pMesh)
        m_pMesh->AddUniqueResourcesToList(list);
}

// Like GetTextureSize, this looks at the bundle's first mesh only.
void CGeometry::AddUniqueResourcesToList(std::vector<t_TextureResHandle>& list) const
{
    const CGeometryResources* bundle = m_Loaded ? m_Resources.LookUp() : nullptr;
    if (bundle && bundle->m_pMeshes && bundle->m_pMeshes[0])
        bundle->m_pMeshes[0]->AddUniqueResourcesToList(list);
}

// Forwarders.

void CGeometry::Update(float dt)
{
    if (m_pMesh)
        m_pMesh->Update(dt, nullptr, nullptr);
}

void CGeometry::Update(float dt, float* previousTime, float* currentTime)
{
    // The mesh gets scaled time: a dt of 0.1 with a multiplier of 0.5 advances it by 0.05.
    if (m_pMesh)
        m_pMesh->Update(dt * m_AnimationMultiplier, previousTime, currentTime);
}

void CGeometry::Render(const matrix4* localToWorld)
{
    if (m_pMesh)
        m_pMesh->Render(localToWorld);
}

// Without a mesh m stays as it was, so the caller should give it a usable value first.
void CGeometry::GetHotPoint(int index, matrix4& m) const
{
    if (m_pMesh)
        m_pMesh->GetHotPoint(index, m);
}

void CGeometry::GetCollisionHotPoint(int index, matrix4& m) const
{
    if (m_pMesh)
        m_pMesh->GetCollisionHotPoint(index, m);
}

void CGeometry::GetBindMatrix(int bone, matrix4& m) const
{
    if (m_pMesh)
        m_pMesh->GetBindMatrix(bone, m);
}

void CGeometry::GetBoneMatrixAtGivenTime(matrix4& m, int bone, float time, int animation) const
{
    if (m_pMesh)
        m_pMesh->GetBoneMatrixAtGivenTime(m, bone, time, animation);
}

// Override calls made before the mesh exists are lost and not kept like an animation request; an
// owner can make them once it is told that the mesh is loaded.
void CGeometry::InitializeBoneOverrideTable() const
{
    if (m_pMesh)
        m_pMesh->InitializeBoneOverrideTable();
}

void CGeometry::InitializeBoneOverride(int bone, CMesh::BoneOverrideCallback callback, void* user, int mode) const
{
    if (m_pMesh)
        m_pMesh->InitializeBoneOverride(bone, callback, user, mode);
}

void CGeometry::DeactivateOverrideBone(int bone) const
{
    if (m_pMesh)
        m_pMesh->DeactivateOverrideBone(bone);
}

void CGeometry::ActivateOverrideBone(int bone) const
{
    if (m_pMesh)
        m_pMesh->ActivateOverrideBone(bone);
}

// A 0 can mean an inactive override or no mesh yet.
int CGeometry::IsOverrideBoneActive(int bone) const { return m_pMesh ? m_pMesh->IsOverrideBoneActive(bone) : 0; }

void CGeometry::SetSkeletonOveride(void* user, CMesh::PoseOverrideCallback callback)
{
    if (m_pMesh)
        m_pMesh->SetSkeletonOveride(user, callback);
}

void CGeometry::SetSkeletonOveride(void* user, CMesh::MatrixOverrideCallback callback)
{
    if (m_pMesh)
        m_pMesh->SetSkeletonOveride(user, callback);
}

void CGeometry::ActivateSkeletonOveride(int active)
{
    if (m_pMesh)
        m_pMesh->ActivateSkeletonOveride(active);
}

int CGeometry::IsSkeletonOverrideActive() const { return m_pMesh ? m_pMesh->IsSkeletonOverrideActive() : 0; }
