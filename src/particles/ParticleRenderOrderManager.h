// Keeps a particle system's drawable particles in the order the renderer
// wants them: per draw order a chain of lists (one per texture) sorted by the
// definitions' render order, particles of one blend mode grouped inside each
// list; one inline list for 3D particles; one list sorted back to front.
// Every link lives in the particles and a node array, so adding and removing
// allocate nothing unless an array grows.
#pragma once

class CParticle;
class CPartDef;

// A particle's place in the back-to-front list, in the manager's node array.
struct SParticleSortNode
{
    CParticle*         m_pParticle = nullptr;
    float              m_Depth     = 0.0f; // squared distance from the camera, written by the advance
    SParticleSortNode* m_pNext     = nullptr;
    SParticleSortNode* m_pPrev     = nullptr;
};

class CParticleRenderOrderManager
{
public:
    enum
    {
        DRAW_ORDERS = 5,
    };
    static constexpr float kUnusedKey = -12345.678f;

    struct SRenderList
    {
        // Sets the particle's in-list flag; a blend mode already at the head
        // goes to the front, one at the tail to the back, another before the
        // first run of its blend mode, else to the back. Returns 1.
        int AddParticle(CParticle* particle);

        CParticle*   m_pHead = nullptr;
        CParticle*   m_pTail = nullptr;
        float        m_Key   = 0.0f; // render order of the particle that activated the list
        SRenderList* m_pNext = nullptr;
    };

    using SSortNode = SParticleSortNode;

    CParticleRenderOrderManager() = default;
    ~CParticleRenderOrderManager();
    CParticleRenderOrderManager(const CParticleRenderOrderManager&)            = delete;
    CParticleRenderOrderManager& operator=(const CParticleRenderOrderManager&) = delete;

    // Grows (or first makes) the list array, keeping every chain. 0 when it cannot be allocated.
    int Resize(int lists);
    // 0 when the list index lies outside the array (the caller grows it by 250 and tries once more).
    int  AddParticle(CParticle* particle, int drawOrder, int listIndex);
    void RemoveParticle(CParticle* particle, int drawOrder);
    void ActivateList(SRenderList* list, int drawOrder);
    void DeactivateList(SRenderList* list, int drawOrder);

    void ResizeSortList(int nodes);
    // Appended at the tail; the first use makes 50 nodes and each shortage 50 more.
    void AddParticleToSortedList(CParticle* particle);
    void RemoveParticleFromSortedList(CParticle* particle);
    // Farthest first; equal depths keep their order.
    void SortTheSortList();

    // Which list the particle belongs to: the emitted definition's first
    // texture for a simple emitter, else its own first texture plus its
    // current one.
    static int ListIndexOf(const CParticle* particle);
    // The definition that supplies a particle's render order and blend mode.
    static const CPartDef* RenderDefOf(const CParticle* particle);

    SRenderList* m_pLists     = nullptr;
    int          m_ListCount  = 0;
    SRenderList  m_InlineList = {nullptr, nullptr, kUnusedKey, nullptr};
    SRenderList* m_ActiveHeads[DRAW_ORDERS]{};
    SRenderList* m_ActiveTails[DRAW_ORDERS]{};
    int          m_SortedOrder   = -1;
    int          m_InlineOrder   = -1;
    SRenderList* m_pIterList     = nullptr;
    SSortNode*   m_pIterNode     = nullptr;
    SSortNode*   m_pSortNodes    = nullptr;
    SSortNode*   m_pSortHead     = nullptr;
    SSortNode*   m_pSortTail     = nullptr;
    SSortNode*   m_pSortFree     = nullptr;
    int          m_SortNodeCount = 0;

private:
    SRenderList* ListFor(int drawOrder, int listIndex);
};
