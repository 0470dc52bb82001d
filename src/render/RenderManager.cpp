/*
 * Activates materials stage by stage and gathers a phase's deferred batches into a sorted list.
 * DeferredPreRender empties the phase; then each batch goes through DeferredBegin, the caller's
 * filling of the open record, DeferredAllocMatrices if it needs matrices, and DeferredEnd.
 * DeferredEnd chains batches of one material and one sort key into an instance, and Link keeps the
 * instances in ascending order for the platform's DeferredRender to walk. Records, instances and
 * matrices are pools that each phase reuses from the start.
 */
#include "render/RenderManager.h"

#include "base/x_printf.h"
#include "debug/DebugEventTimers.h"
#include "engine/gfx/PS2_VRAM.h"
#include "render/MaterialManager.h"
#include "render/MaterialProfiler.h"

#include <algorithm>

namespace
{
// The manager of code run without the console's platform (tools, tests):
// the platform installs its own over it.
CRenderManager s_RenderManager;

constexpr u32 kFlagActivateBlend = 0x80;
constexpr u32 kFlagDeferred      = 0x800;
// One step of an 8-bit alpha; DeferredEnd drops batches fainter than this.
constexpr f32 kLeastAlpha        = 1.0f / 255.0f;
} // namespace

CRenderManager* g_pRenderManager = &s_RenderManager;

CRenderManager::CRenderManager() : m_pInstances(new CInstance[MAX_INSTANCES])
{
    for (int i = 0; i < INITIAL_RECORDS / RECORD_BLOCK; ++i)
        m_Blocks.emplace_back(new CDeferredClient[RECORD_BLOCK]);
}

CRenderManager::~CRenderManager() {}

// Null without a material manager, so a caller holding a material may use g_pMaterialManager
// untested.
CBaseMaterial* CRenderManager::LookUp(int index)
{
    return g_pMaterialManager ? g_pMaterialManager->GetMaterial(index) : nullptr;
}

void CRenderManager::ActivateMaterial(int material, float time, const CAnimTimer* timer)
{
    DebugEventTimers::MaterialActivateTimer.Start();
    CBaseMaterial* m     = LookUp(material);
    // The stage count of the previous material, read before it is overwritten below. After a
    // material with 3 stages, one with 1 stage switches off stages 1 and 2; the initial -1
    // switches off none.
    const int      limit = std::min(m_NActiveStages, 3);
    if (m)
    {
        const int blend = (m->m_Flags & kFlagActivateBlend) ? 1 : 0;
        for (int s = 0; s < m->GetNTextureStages(); ++s)
            g_pMaterialManager->ActivateTexture(m->GetTextureIndex(s), s, time, timer, blend);
        for (int s = m->GetNTextureStages(); s < limit; ++s)
            VRAM_DeactivateStage(s);
        m_NActiveStages = m->GetNTextureStages();
        m->Activate(time, timer, 0);
    }
    DebugEventTimers::MaterialActivateTimer.TrueEnd();
    if (CMaterialProfiler::CostsWanted())
        CMaterialProfiler::RecordActivation(material);
}

// Relies on the stage count the last ActivateMaterial left, so it suits only the material that
// call made active. Textures with a single frame are skipped, as they cannot have changed.
void CRenderManager::UpdateMaterial(int material, float time, const CAnimTimer* timer)
{
    CBaseMaterial* m = LookUp(material);
    if (!m)
        return;
    DebugEventTimers::MaterialActivateTimer.Start();
    const int blend = (m->m_Flags & kFlagActivateBlend) ? 1 : 0;
    for (int s = 0; s < m_NActiveStages; ++s)
    {
        const int           texture = m->GetTextureIndex(s);
        const CBaseTexture* t       = g_pMaterialManager->GetTexture(texture);
        if (t && t->GetFrameCount() >= 2)
            g_pMaterialManager->ActivateTexture(texture, s, time, timer, blend);
    }
    DebugEventTimers::MaterialActivateTimer.TrueEnd();
    if (CMaterialProfiler::CostsWanted())
        CMaterialProfiler::RecordActivation(material);
}

// Only counts, the list head and the open record are reset. The blocks stay allocated, so records
// of the last phase are overwritten as new batches arrive.
void CRenderManager::DeferredPreRender()
{
    DebugEventTimers::DeferredPreRenderTimer.Start();
    m_pOpenRecord    = nullptr;
    m_OpenMaterial   = -1;
    m_RecordsUsed    = 0;
    m_MatricesUsed   = 0;
    m_InstanceCount  = 0;
    m_FirstInstance  = -1;
    m_MatrixOverflow = false;
    DebugEventTimers::DeferredPreRenderTimer.TrueEnd();
}

void CRenderManager::DeferredBegin(const CDeferredRenderBase* object, int material)
{
    DebugEventTimers::DeferredAddTimer.Start();
    // Without a material manager the index stays -1, and DeferredEnd then drops the batch.
    if (material < 0)
        material = g_pMaterialManager ? g_pMaterialManager->GetDefaultMaterial() : -1;
    // The block count is read before the loop because the loop itself enlarges the vector: 2048
    // records become 4096, then 8192.
    if (m_RecordsUsed >= RecordCapacity())
    {
        // Doubling by whole blocks: records already chained stay where they are.
        const size_t blocks = m_Blocks.size();
        for (size_t i = 0; i < blocks; ++i)
            m_Blocks.emplace_back(new CDeferredClient[RECORD_BLOCK]);
    }
    CDeferredClient* r = Record(m_RecordsUsed++);
    r->m_pNext         = nullptr;
    r->m_Flags         = 0;
    r->m_Int0          = 0;
    r->m_Short0        = 0;
    r->m_SortKey       = 0;
    r->m_pObject       = object;
    r->m_Time          = 0.0f;
    r->m_pTimer        = nullptr;
    r->m_Alpha         = 1.0f;
    std::fill(r->m_Words, r->m_Words + 8, 0u);
    r->m_Word        = 0;
    r->m_FirstMatrix = 0xFFFF;
    r->m_NMatrices   = 0;
    r->m_Byte        = 255;
    m_pOpenRecord    = r;
    m_OpenMaterial   = material;
}

int CRenderManager::DeferredAllocMatrices(int count)
{
    const int used = m_MatricesUsed;
    if (count < 0)
        count = 0;
    // With 2040 used, a request for 8 fits exactly and returns 2040. A request for 9 overflows,
    // and marking the pool full makes later non-zero requests fail too until the next
    // DeferredPreRender.
    if (used + count > MATRIX_POOL_SIZE)
    {
        x_printf("WARNING CMaterialManager::DeferredAddMatrices: m_MatrixPool size exceeded\n");
        // The caller writes into the spill behind the pool, and its batch is dropped.
        m_MatrixOverflow = true;
        m_MatricesUsed   = MATRIX_POOL_SIZE;
        return std::min(used, (int)MATRIX_POOL_SIZE);
    }
    m_MatricesUsed = used + count;
    return used;
}

// Settles the final sort key, finds or creates the instance for it, and pushes the record on that
// chain. The timer started in DeferredBegin stops here, so it also covers the caller's filling.
void CRenderManager::DeferredEnd()
{
    CDeferredClient* r = m_pOpenRecord;
    if (!r)
        return;
    CBaseMaterial* m       = LookUp(m_OpenMaterial);
    bool           dropped = !m || r->m_Alpha < kLeastAlpha || !(m->m_Flags & kFlagDeferred) || m_MatrixOverflow;
    if (!dropped)
    {
        s16 key = r->m_SortKey;
        // Opaque batches move 256 down, which places them ahead of blended ones with the same
        // starting key.
        if (m->m_Kind != 1 && m->m_Kind != 2 && r->m_Alpha >= 1.0f && !(r->m_Flags & 2))
            key = (s16)(key - 256);
        // Four material flags form a number b from 0 to 15 that shifts the key in steps of 512.
        // For instance 0x20000 alone gives 4, a shift of -2048, and 0x40000 alone gives 8, no
        // shift. With none set the shift is -1, so an opaque batch with starting key 0 ends at
        // -257.
        const u32 f = m->m_Flags;
        const int b =
            ((f & 0x400000) ? 1 : 0) + ((f & 0x800000) ? 2 : 0) + ((f & 0x20000) ? 4 : 0) + ((f & 0x40000) ? 8 : 0);
        key          = (s16)(key + (b > 0 ? (b - 8) * 512 : -1));
        // Must be stored before the search and Link, which read an instance's key from its first
        // record. The whole chain shares that key, so any record can stand at its head.
        r->m_SortKey = key;

        int found = -1;
        for (int i = 0; i < m_InstanceCount && found < 0; ++i)
            if (m_pInstances[i].m_pMaterial == m && m_pInstances[i].m_pFirst->m_SortKey == key)
                found = i;
        if (found < 0)
        {
            if (m_InstanceCount >= MAX_INSTANCES)
            {
                x_printf("Exceeded alloted material instances.\n");
                dropped = true;
            }
            else
            {
                found          = m_InstanceCount++;
                CInstance& in  = m_pInstances[found];
                in.m_pMaterial = m;
                in.m_pFirst    = r;
                in.m_Next      = -1;
                Link(found, key, m->m_SortKey);
            }
        }
        if (!dropped)
        {
            CInstance& in = m_pInstances[found];
            // A new instance already has this record as its first; linking it to itself would make
            // the chain endless. Otherwise the record goes in front, so a chain runs from newest
            // to oldest.
            r->m_pNext    = in.m_pFirst == r ? nullptr : in.m_pFirst;
            in.m_pFirst   = r;
        }
    }
    // The open record is the last one taken, so lowering the count gives it back. Its matrices
    // stay reserved.
    if (dropped)
        m_RecordsUsed = std::max(0, m_RecordsUsed - 1);
    m_MatrixOverflow = false;
    m_pOpenRecord    = nullptr;
    m_OpenMaterial   = -1;
    DebugEventTimers::DeferredAddTimer.TrueEnd();
}

// Orders by key, then by material key. Inserting (-1, 4) into (-257, 3), (-1, 2), (-1, 5) puts it
// between the last two.
void CRenderManager::Link(int index, s16 key, s32 materialKey)
{
    auto       keyOf  = [this](int i) { return m_pInstances[i].m_pFirst->m_SortKey; };
    auto       mkeyOf = [this](int i) { return m_pInstances[i].m_pMaterial->m_SortKey; };
    CInstance& in     = m_pInstances[index];
    const int  first  = m_FirstInstance;
    if (first < 0 || key < keyOf(first) || (key == keyOf(first) && materialKey < mkeyOf(first)))
    {
        in.m_Next       = first;
        m_FirstInstance = index;
        return;
    }
    int at = first;
    // Stops at the last instance with a smaller key; the next loop goes on through equal keys
    // while their material key is smaller.
    while (m_pInstances[at].m_Next >= 0 && keyOf(m_pInstances[at].m_Next) < key)
        at = m_pInstances[at].m_Next;
    while (m_pInstances[at].m_Next >= 0 && mkeyOf(m_pInstances[at].m_Next) < materialKey &&
           keyOf(m_pInstances[at].m_Next) <= key)
        at = m_pInstances[at].m_Next;
    in.m_Next               = m_pInstances[at].m_Next;
    m_pInstances[at].m_Next = index;
}
