// The render manager: the global render state the game and the meshes read,
// the default material activation, and the deferred batches of a render
// phase sorted into material instances. The console renderer installs its
// own manager in g_pRenderManager.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

#include <memory>
#include <vector>

class CAnimTimer;
class CBaseMaterial;
class CDeferredRenderBase;
class CLightManager;

// One deferred batch. DeferredBegin sets the fields up to m_Byte; the caller
// fills the rest before DeferredEnd.
class CDeferredClient
{
public:
    CDeferredClient*           m_pNext;  // next batch of the same instance
    u32                        m_Unset0; // not set by DeferredBegin
    s32                        m_Flags;  // 2: not moved ahead as opaque; 4: water in the 0x30000 mode
    s32                        m_Int0;
    s32                        m_Unset1; // not set by DeferredBegin (water sets 1)
    s16                        m_Short0;
    s16                        m_SortKey;
    const CDeferredRenderBase* m_pObject;
    f32                        m_Time;
    const CAnimTimer*          m_pTimer;
    f32                        m_Alpha;
    u32                        m_Words[8];
    u32                        m_Word;
    u16                        m_FirstMatrix; // 0xFFFF: none
    u8                         m_NMatrices;
    u8                         m_Byte;
    u32                        m_Platform[8]; // the console renderer's own fields
};

// What a deferred batch draws: the platform manager calls it for each batch,
// in the sorted order, with its material active.
class CDeferredRenderBase
{
public:
    virtual ~CDeferredRenderBase() {}
    virtual void DeferredRender(const CDeferredClient& batch, const matrix4* matrixPool) const = 0;
};

// What the material manager holds for lighting.
class CLightingParameters
{
public:
    s32 m_Values[3] = {3, 3, 3};
};

class CRenderManager
{
public:
    static constexpr int MAX_INSTANCES       = 3648;
    static constexpr int MATRIX_POOL_SIZE    = 2048;
    static constexpr int INITIAL_RECORDS     = 2048;
    static constexpr u32 INITIAL_FLAGS       = 0x05035000;
    static constexpr int N_TRIANGLE_COUNTERS = 8;
    enum
    {
        COUNTER_STATIC,
        COUNTER_DYNAMIC,
        COUNTER_WATER,
        COUNTER_PARTICLES,
        COUNTER_CULLED_STATIC,
        COUNTER_CULLED_DYNAMIC,
    };

    class CGroup
    {
    public:
        explicit CGroup(int id) : m_ID(id) {}
        virtual ~CGroup() {}
        int GetID() const { return m_ID; }

        s32 m_ID;
    };

    // One material instance of a phase: its material and its chain of
    // batches, linked into the sorted list by index.
    struct CInstance
    {
        CBaseMaterial*   m_pMaterial;
        s32              m_Next;
        CDeferredClient* m_pFirst;
    };

    CRenderManager();
    CRenderManager(const CRenderManager&)            = delete;
    CRenderManager& operator=(const CRenderManager&) = delete;

    virtual CGroup* AddGroup(int) { return nullptr; }
    virtual void    RemoveGroup(int) {}
    virtual CGroup* GetGroup(int, int) { return nullptr; }
    virtual int     WhichGroup(int) { return -1; }
    virtual ~CRenderManager();
    virtual void PreActivate() {}
    // Puts a material's texture stages and settings on the drawing.
    virtual void ActivateMaterial(int material, float time, const CAnimTimer* timer);
    // Re-activates the animated textures of the material already active.
    virtual void UpdateMaterial(int material, float time, const CAnimTimer* timer);
    virtual void PostActivate() {}
    // Starts a deferred phase.
    virtual void DeferredPreRender();
    virtual void DeferredRender(int, int) {}
    // Whether the last DeferredRender drew a group or a client (its other
    // packets only set state).
    bool         m_PassDrew = false;
    virtual int  Light(const matrix4*, int /*mesh type*/) { return 0; }
    virtual void HandleEndOfFrame() {}
    // Adds to a per-frame triangle tally. Counts come from files and may be
    // huge: the sum wraps rather than overflowing.
    void CountTriangles(int counter, s32 triangles)
    {
        m_TriangleCounters[counter] = s32(u32(m_TriangleCounters[counter]) + u32(triangles));
    }

    // Opens a batch of OBJECT with a material (negative: the default one).
    void DeferredBegin(const CDeferredRenderBase* object, int material);
    // Reserves COUNT consecutive matrices of the pool; returns the first.
    // Past the pool it warns and the next batch is dropped.
    int DeferredAllocMatrices(int count);
    // Files the open batch into its material instance, or drops it.
    void DeferredEnd();

    // The record being filled, null when none.
    CDeferredClient* OpenRecord() const { return m_pOpenRecord; }
    // The instances of this phase in sort order, from FirstInstance().
    int              FirstInstance() const { return m_FirstInstance; }
    const CInstance& Instance(int index) const { return m_pInstances[index]; }
    int              InstanceCount() const { return m_InstanceCount; }
    int              RecordsUsed() const { return m_RecordsUsed; }
    int              RecordCapacity() const { return (int)m_Blocks.size() * RECORD_BLOCK; }
    int              MatricesUsed() const { return m_MatricesUsed; }

    CLightManager* m_pLightManager                         = nullptr;
    f32            m_MipMapModifier                        = 0.0f;
    u32            m_GlobalRenderFlags                     = INITIAL_FLAGS;
    f32            m_GlobalAlpha                           = 1.0f;
    color          m_GlobalColor                           = color(255, 255, 255, 255);
    f32            m_GlobalShadow                          = 1.0f;
    s32            m_RunningTotals[2]                      = {0, 0}; // static and dynamic mesh resources
    s32            m_TriangleCounters[N_TRIANGLE_COUNTERS] = {};
    s32            m_NActiveStages                         = -1;
    matrix4*       m_MatrixPool                            = nullptr; // the platform manager's
    s32            m_MatricesUsed                          = 0;

protected:
    static constexpr int RECORD_BLOCK = 2048;
    CDeferredClient*     Record(int index) { return &m_Blocks[(size_t)(index / RECORD_BLOCK)][index % RECORD_BLOCK]; }
    // Takes INDEX's material when it names one.
    static CBaseMaterial* LookUp(int index);
    // Puts a new instance into the sorted list.
    void Link(int index, s16 key, s32 materialKey);

    std::unique_ptr<CInstance[]> m_pInstances;
    s32                          m_InstanceCount = 0;
    s32                          m_FirstInstance = -1;
    // Records live in fixed blocks so that growing never moves a record a
    // chain points to.
    std::vector<std::unique_ptr<CDeferredClient[]>> m_Blocks;
    s32                                             m_RecordsUsed    = 0;
    CDeferredClient*                                m_pOpenRecord    = nullptr;
    s32                                             m_OpenMaterial   = -1;
    bool                                            m_MatrixOverflow = false;
};

extern CRenderManager* g_pRenderManager;
