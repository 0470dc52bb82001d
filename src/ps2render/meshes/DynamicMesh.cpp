/*
 * Holds the state of one placed skinned mesh and prepares its vertices for drawing. Construction
 * sets up the morph table, the default lights and the DMA buffers, and Update advances the
 * animation and evaluates the bones in model space. The draw then asks GetHighestLOD for a level
 * and has Skin write that level's vertices into the skin FIFO. The material methods go through the
 * resource's chunks, which all instances of that resource share.
 */
#include "ps2render/meshes/DynamicMesh.h"

#include "animation/MorphTable.h"
#include "animation/Skeleton.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/view.h"
#include "ps2render/meshes/DynamicMeshResource.h"
#include "ps2render/meshes/MorphTargets.h"
#include "render/MaterialManager.h"
#include "render/ShadowManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The cast leaves null for a resource of another kind, so the methods here test the pointer and
// answer 0, -1 or null.
CDynamicMesh::CDynamicMesh(CMeshResource* resource)
    : CDynamicMeshBase(resource), m_pDynamicResource(dynamic_cast<CDynamicMeshResource*>(resource))
{
    InitBlendStream(1);
    InitEvaluatedMatrices();
    // Until Update has run, the culling sphere is placed by the world matrix alone.
    m_RootBone.Identity();
    // With targets, the table the base fills every frame: an item a block.
    if (m_pDynamicResource && m_pDynamicResource->m_pMorphTargets)
    {
        m_pMorphTable      = new Morph::CMorphTable(m_pDynamicResource->m_morphItemCount);
        m_pMorphStreamData = new Anim::CStreamData;
    }
    // A diagonal of about unit length: 3 * 0.577 * 0.577 is roughly 0.999.
    for (vector4& d : m_LightParameters.m_LightDirections)
        d = vector4(0.577f, 0.577f, 0.577f, 0.0f);
    // Every draw goes through the transform microcode: the lights the
    // render manager answers always come in its form.
    m_LightParameters.m_Unused[0] = 1;
    BuildChains();
    BuildPerGeoms();
}

CDynamicMesh::~CDynamicMesh() { FreeBuffers(); }

int CDynamicMesh::GetNumberofLODs() const { return m_pDynamicResource ? m_pDynamicResource->m_lodCount : 0; }

int CDynamicMesh::GetMaterialCount() const { return m_pDynamicResource ? m_pDynamicResource->m_Materials.Size() : 0; }

// INDEX is a chunk, not an entry of the material list. The answer is a local material index, or a
// negative code that ForceMaterial stored in the chunk.
int CDynamicMesh::GetMaterial(int index) const
{
    if (!m_pDynamicResource || index < 0 || index >= m_pDynamicResource->m_chunkCount)
        return -1;
    return m_pDynamicResource->m_Chunks[size_t(index)].m_materialIndex;
}

int CDynamicMesh::GetTriangleCount() const { return m_pDynamicResource ? m_pDynamicResource->GetNTriangles() : 0; }

// Goes from chunk to local material to global material. A chunk with a negative code has no entry
// in the list and gives -1.
int CDynamicMesh::GetGlobalMaterialIndex(int index) const
{
    const int local = GetMaterial(index);
    if (local < 0 || local >= GetMaterialCount())
        return -1;
    return m_pDynamicResource->m_Materials.m_Entries[size_t(local)].m_Material;
}

void CDynamicMesh::ForceMaterial(int material)
{
    // A material of 0 or more stops at the base call. Of the negative codes, -1 puts each chunk's
    // original material back and the others are written into the chunks, where SubmitChunks looks
    // for -2 and -3.
    CMesh::ForceMaterial(material);
    if (!m_pDynamicResource || material >= 0)
        return;
    // The chunks are the shared resource's: every instance sees the change.
    for (CDynamicMeshResource::CChunk& c : m_pDynamicResource->m_Chunks)
        c.m_materialIndex = material == -1 ? c.m_originalMaterial : material;
}

int CDynamicMesh::GetHighestLOD(const matrix4* world, const CDynamicMeshResource* r) const
{
    if (!r || r->m_lodCount < 2)
        return 0;
    const vector3 at      = world ? world->GetTranslation() : vector3(0, 0, 0);
    float         kept    = m_CameraDistance;
    // Distance from the eye to the sphere's surface, scaled by the tangent of half the field of
    // view. A narrow view magnifies the mesh, so it gives a smaller value and a lower level index.
    auto          Measure = [&](const vector3& eye, float fov)
    { return ((eye - at).Length() - m_BoundingRadius) * std::tan(0.5f * fov); };
    const CShadowManager* shadows = g_pMaterialManager ? g_pMaterialManager->m_pShadowManager : nullptr;
    if (shadows && shadows->IsCollectingShadows())
    {
        float fov = 0.0f;
        shadows->m_ShadowView.GetXFOV(fov);
        kept = (m_CameraDistance - m_BoundingRadius) * std::tan(0.5f * fov);
    }
    const int cameras = g_pMaterialManager ? g_pMaterialManager->m_CameraCount : 0;
    for (int c = 0; c < cameras && c < CMaterialManager::MAX_CAMERAS; ++c)
        kept = std::min(kept, Measure(g_pMaterialManager->m_CameraPositions[c], g_pMaterialManager->m_CameraFOV[c]));
    // No camera recorded this frame: the active view stands for one.
    if (!cameras)
        if (const view* v = ENG_GetActiveView())
        {
            vector3 eye;
            float   fov = 0.0f;
            v->GetPosition(eye);
            v->GetXFOV(fov);
            // A starting distance of 0 or less is replaced, since it would win the minimum against
            // any real measurement.
            kept = kept > 0.0f ? std::min(kept, Measure(eye, fov)) : Measure(eye, fov);
        }
    int lod = 0;
    // The switch values must ascend, because the loop stops at the first one not below the
    // distance. With values 0, 10, 20, 40 and a distance of 25, levels 1 and 2 pass, level 3 fails
    // and the result is 2. Entry 0 is not read.
    for (int l = 1; l < r->m_lodCount && r->m_LodDistances[size_t(l)] < kept; ++l)
        lod = l;
    return lod;
}

u8* CDynamicMesh::Skin(const matrix4* bones, int lod)
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    if (!r || !r->IsDrawable() || !bones || lod < 0 || lod >= r->m_lodCount)
        return nullptr;
    const u32 bytes  = r->m_SkinOutputSize[size_t(lod)];
    u8*       output = BeginSkinning(bytes);
    if (!output)
        return nullptr;
    const int                       boneCount = r->m_Skeleton.GetNumBones();
    const u8*                       end       = output + bytes;
    u8*                             at        = output;
    const auto*                     targets   = dynamic_cast<const CMorphTargets*>(r->m_pMorphTargets);
    // An empty table to bind the reference to when there are no morphs; RunSkinOps then gets null
    // targets with it.
    static const Morph::CMorphTable kNoMorphs(0);
    const Morph::CMorphTable&       table = m_pMorphTable && targets ? *m_pMorphTable : kNoMorphs;
    // Without matrix indices all subchunks use the same bones, so one upload before the loop
    // serves them. Otherwise each subchunk's palette has to be loaded just before its own ops run.
    if (!r->m_HasMatrixIndices)
        UploadBones(bones, boneCount);
    for (const CDynamicMeshResource::CChunk& c : r->m_Chunks)
        for (int s = c.m_firstSubchunk; s < c.m_firstSubchunk + c.m_subchunkCount; ++s)
        {
            u16 count = 0, first = 0;
            r->SkinInfo(s, lod, count, first);
            if (!count)
                continue;
            const CDynamicMeshResource::CSubchunk& sub = r->m_Subchunks[size_t(s)];
            if (r->m_HasMatrixIndices)
                UploadPalette(bones, boneCount, r->m_MatrixIndices.data() + sub.m_firstMatrixIndex, sub.m_boneCount);
            RunSkinOps(r->m_SkinOps.data() + first, count, at, end, m_pMorphTable && targets ? targets : nullptr,
                       table);
        }
    m_pSkinOutput = output;
    m_skinFrame   = ENG_GetPageFlipCount();
    return output;
}

void CDynamicMesh::Update(float dt, float* previousTime, float* currentTime)
{
    CDynamicMeshBase::Update(dt, previousTime, currentTime);
    if (m_pDynamicResource && m_pDynamicResource->HasHair())
        m_pDynamicResource->m_pHair->SetTime(dt, ENG_GetPageFlipCount(), this);
    if (!m_pEvaluatedMatrices || BoneCount() < 1)
        return;
    matrix4 identity;
    identity.Identity();
    EvaluateSkeleton(nullptr, identity);
    // Kept apart from the array because a draw with hair multiplies the evaluated matrices by the
    // world matrix in place. Culling from the array would then apply the world matrix twice.
    m_RootBone = m_pEvaluatedMatrices[0];
}

void CDynamicMesh::SetHairClothFrameOffset(unsigned int offset)
{
    m_HairInstance.SetHairClothFrameOffset(this, offset);
}
