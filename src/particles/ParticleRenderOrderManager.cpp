/*
 * Files drawable particles into linked lists that the renderer can walk in order. AddParticle
 * chooses the inline list, the depth-sorted node list or the list of one texture; the first
 * particle in an empty list hooks that list into its draw order's chain, and the last one to leave
 * unhooks it. RemoveParticle works the list out again from the particle's current state and checks
 * the links before it unlinks. When an array grows it is replaced by a larger copy, so pointers
 * into it, in the manager and in the particles, are moved along before the old one is deleted.
 */
#include "particles/ParticleRenderOrderManager.h"

#include "particles/EmitSimple.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"

#include <new>

namespace
{
bool ValidDrawOrder(int order) { return order >= 0 && order < CParticleRenderOrderManager::DRAW_ORDERS; }

// Without a definition the answer is -1, so particles that have none compare as one blend mode and
// end up grouped.
int BlendOf(const CParticle* p)
{
    const CPartDef* def = CParticleRenderOrderManager::RenderDefOf(p);
    return def ? def->m_BlendMode : -1;
}

// A reference into the old list array moved to the same entry of the new one.
void MoveIntoArray(CParticleRenderOrderManager::SRenderList*& ref, CParticleRenderOrderManager::SRenderList* from,
                   int count, CParticleRenderOrderManager::SRenderList* to)
{
    // A pointer from outside the old array, such as one to m_InlineList, stays as it is; one to
    // old entry 3 becomes one to new entry 3.
    if (ref && ref >= from && ref < from + count)
        ref = to + (ref - from);
}
} // namespace

CParticleRenderOrderManager::~CParticleRenderOrderManager()
{
    delete[] m_pLists;
    delete[] m_pSortNodes;
}

const CPartDef* CParticleRenderOrderManager::RenderDefOf(const CParticle* p)
{
    // A simple emitter is drawn as what it emits, so its own m_pPartDef is not consulted.
    if (p->m_Flags & CParticle::PF_SIMPLE_EMITTER)
        return static_cast<const CEmitSimple*>(p)->EmittedDef();
    return p->m_pPartDef;
}

int CParticleRenderOrderManager::ListIndexOf(const CParticle* p)
{
    const CPartDef* def = RenderDefOf(p);
    if (!def)
        return -1;
    // A simple emitter stands under the first texture whatever its m_AnimTexture holds. An
    // ordinary particle follows its animation: first texture 40 and current texture 3 give list
    // 43.
    if (p->m_Flags & CParticle::PF_SIMPLE_EMITTER)
        return def->m_FirstTextureIndex;
    return def->m_FirstTextureIndex + p->m_AnimTexture;
}

int CParticleRenderOrderManager::Resize(int lists)
{
    // Callers only grow the array: a smaller one would strand chained lists.
    if (lists < m_ListCount)
        return 0;
    // With nothrow a failed allocation gives null, and the old array stays in use unchanged.
    SRenderList* grown = new (std::nothrow) SRenderList[size_t(lists)];
    if (!grown)
        return 0;
    if (m_pLists)
    {
        // The copied entries still chain to each other through the old array. Every such pointer
        // has to be moved below before that array is deleted.
        for (int i = 0; i < m_ListCount; ++i)
            grown[i] = m_pLists[i];
        for (int order = 0; order < DRAW_ORDERS; ++order)
        {
            MoveIntoArray(m_ActiveHeads[order], m_pLists, m_ListCount, grown);
            MoveIntoArray(m_ActiveTails[order], m_pLists, m_ListCount, grown);
        }
        for (int i = 0; i < m_ListCount; ++i)
            MoveIntoArray(grown[i].m_pNext, m_pLists, m_ListCount, grown);
        MoveIntoArray(m_InlineList.m_pNext, m_pLists, m_ListCount, grown);
        // Keeps the place of a walk that runs on m_pIterList while the array is replaced.
        MoveIntoArray(m_pIterList, m_pLists, m_ListCount, grown);
        delete[] m_pLists;
    }
    else
    {
        for (int order = 0; order < DRAW_ORDERS; ++order)
            m_ActiveHeads[order] = m_ActiveTails[order] = nullptr;
        m_InlineList = {nullptr, nullptr, kUnusedKey, nullptr};
    }
    m_pLists    = grown;
    m_ListCount = lists;
    return 1;
}

CParticleRenderOrderManager::SRenderList* CParticleRenderOrderManager::ListFor(int drawOrder, int listIndex)
{
    if (drawOrder == m_InlineOrder)
        return &m_InlineList;
    if (listIndex < 0 || listIndex >= m_ListCount)
        return nullptr;
    return &m_pLists[listIndex];
}

int CParticleRenderOrderManager::AddParticle(CParticle* particle, int drawOrder, int listIndex)
{
    // This comes before the draw order is looked at, so a sorted or inline particle is refused too
    // when its index is too large, while -1 passes.
    if (listIndex >= m_ListCount)
        return 0;
    if (drawOrder != m_InlineOrder && drawOrder == m_SortedOrder)
    {
        // The result is 1 even when no sort node could be had, since growing the texture lists
        // would not help there.
        AddParticleToSortedList(particle);
        return 1;
    }
    // Below the array is refused like beyond it (the inline list needs no index).
    SRenderList* list = ListFor(drawOrder, listIndex);
    if (!list)
        return 0;
    // An empty list is in no chain, so it takes its key from this particle and is placed by it.
    // The key then stays until the list has emptied again; changing it in place would break the
    // chain's order.
    if (!list->m_pHead)
    {
        const CPartDef* def = RenderDefOf(particle);
        list->m_Key         = def ? def->m_RenderOrder : 0.0f;
        ActivateList(list, drawOrder);
    }
    return list->AddParticle(particle);
}

int CParticleRenderOrderManager::SRenderList::AddParticle(CParticle* p)
{
    p->m_Flags |= CParticle::PF_IN_RENDER_LIST;
    p->m_pRenderPrev = p->m_pRenderNext = nullptr;
    if (!m_pHead)
    {
        m_pHead = m_pTail = p;
        return 1;
    }
    // A particle put before the head has no predecessor to relink, so the head pointer moves
    // instead.
    auto insertBefore = [this](CParticle* at, CParticle* q)
    {
        q->m_pRenderNext = at;
        q->m_pRenderPrev = at->m_pRenderPrev;
        if (at->m_pRenderPrev)
            at->m_pRenderPrev->m_pRenderNext = q;
        else
            m_pHead = q;
        at->m_pRenderPrev = q;
    };
    // Needs a tail to hang on to, which the early return for an empty list ensures.
    auto append = [this](CParticle* q)
    {
        q->m_pRenderPrev       = m_pTail;
        m_pTail->m_pRenderNext = q;
        m_pTail                = q;
    };
    const int blend = BlendOf(p);
    if (blend == BlendOf(m_pHead))
    {
        insertBefore(m_pHead, p);
        return 1;
    }
    if (blend == BlendOf(m_pTail))
    {
        append(p);
        return 1;
    }
    // Runs of one definition each: the first particle of a later run with the blend mode takes it in front.
    const CPartDef* run = RenderDefOf(m_pHead);
    // The head's run is skipped because its blend mode was already compared. With runs of blend
    // modes 0, 1 and 2, a new particle of mode 1 goes in front of the second run, and one of mode
    // 5 ends up at the back.
    for (CParticle* q = m_pHead->m_pRenderNext; q; q = q->m_pRenderNext)
    {
        const CPartDef* def = RenderDefOf(q);
        if (def == run)
            continue;
        run = def;
        if (BlendOf(q) == blend)
        {
            insertBefore(q, p);
            return 1;
        }
    }
    append(p);
    return 1;
}

// Inserts the list by ascending key. The strict comparison puts it before lists of an equal key:
// with keys 1, 2, 2 a new 2 becomes the second entry. The list must not be in the chain already,
// or the chain could end up pointing at itself.
void CParticleRenderOrderManager::ActivateList(SRenderList* list, int drawOrder)
{
    if (!ValidDrawOrder(drawOrder))
        return;
    SRenderList* prev = nullptr;
    SRenderList* at   = m_ActiveHeads[drawOrder];
    while (at && at->m_Key < list->m_Key)
    {
        prev = at;
        at   = at->m_pNext;
    }
    list->m_pNext = at;
    if (prev)
        prev->m_pNext = list;
    else
        m_ActiveHeads[drawOrder] = list;
    if (!at)
        m_ActiveTails[drawOrder] = list;
}

// The chain is linked one way only, so the predecessor has to be found from the head. A list that
// is not in the chain is left untouched.
void CParticleRenderOrderManager::DeactivateList(SRenderList* list, int drawOrder)
{
    if (!ValidDrawOrder(drawOrder))
        return;
    SRenderList* prev = nullptr;
    SRenderList* at   = m_ActiveHeads[drawOrder];
    while (at && at != list)
    {
        prev = at;
        at   = at->m_pNext;
    }
    if (!at)
        return;
    if (prev)
        prev->m_pNext = list->m_pNext;
    else
        m_ActiveHeads[drawOrder] = list->m_pNext;
    // For the only list of the chain prev is null, so head and tail both become null.
    if (m_ActiveTails[drawOrder] == list)
        m_ActiveTails[drawOrder] = prev;
    list->m_pNext = nullptr;
}

void CParticleRenderOrderManager::RemoveParticle(CParticle* particle, int drawOrder)
{
    SRenderList* list = nullptr;
    if (drawOrder == m_InlineOrder)
        list = &m_InlineList;
    else if (drawOrder == m_SortedOrder)
    {
        RemoveParticleFromSortedList(particle);
        return;
    }
    else
    {
        // The texture may have moved on this frame: the list is the one of the current texture.
        if (!(particle->m_Flags & (CParticle::PF_SIMPLE_EMITTER | CParticle::PF_ANIM_DONE)))
            particle->UpdateAnimation();
        list = ListFor(drawOrder, ListIndexOf(particle));
        if (!list)
            return;
    }
    // Only a particle of this list is unlinked from it.
    CParticle* prev = particle->m_pRenderPrev;
    CParticle* next = particle->m_pRenderNext;
    // A particle with no neighbours must be both head and tail of this list, and one with
    // neighbours must be pointed back at by them. Otherwise the unlinking below would damage a
    // list it does not belong to.
    if ((prev ? prev->m_pRenderNext != particle : list->m_pHead != particle) ||
        (next ? next->m_pRenderPrev != particle : list->m_pTail != particle))
        return;
    if (prev)
        prev->m_pRenderNext = next;
    else
        list->m_pHead = next;
    if (next)
        next->m_pRenderPrev = prev;
    else
        list->m_pTail = prev;
    particle->m_pRenderPrev = particle->m_pRenderNext = nullptr;
    particle->m_pSortNode                             = nullptr;
    particle->m_Flags &= ~u32(CParticle::PF_IN_RENDER_LIST);
    // An emptied list must leave the chain, because AddParticle activates whatever list it finds
    // empty and would link this one a second time.
    if (!list->m_pHead)
        DeactivateList(list, drawOrder);
}

// Replaces the node array, packing the used nodes to the front in list order and chaining the rest
// as free. Going from 50 full nodes to 100 puts the list in 0 to 49 and the free chain in 50 to
// 99.
void CParticleRenderOrderManager::ResizeSortList(int nodes)
{
    int used = 0;
    for (const SSortNode* n = m_pSortHead; n; n = n->m_pNext)
        ++used;
    if (nodes < used)
        return;
    SSortNode* grown = new (std::nothrow) SSortNode[size_t(nodes)];
    if (!grown)
        return;
    int k = 0;
    for (const SSortNode* n = m_pSortHead; n; n = n->m_pNext, ++k)
    {
        grown[k].m_pParticle = n->m_pParticle;
        grown[k].m_Depth     = n->m_Depth;
        grown[k].m_pPrev     = k > 0 ? &grown[k - 1] : nullptr;
        grown[k].m_pNext     = nullptr;
        if (k > 0)
            grown[k - 1].m_pNext = &grown[k];
        // Particles find their node through this pointer, so it must be redirected before the old
        // array goes; removal would otherwise write into freed memory.
        if (n->m_pParticle)
            n->m_pParticle->m_pSortNode = &grown[k];
    }
    m_pSortHead = k > 0 ? &grown[0] : nullptr;
    m_pSortTail = k > 0 ? &grown[k - 1] : nullptr;
    for (int i = k; i < nodes; ++i)
    {
        grown[i].m_pParticle = nullptr;
        grown[i].m_pPrev     = i > k ? &grown[i - 1] : nullptr;
        grown[i].m_pNext     = i + 1 < nodes ? &grown[i + 1] : nullptr;
    }
    m_pSortFree = k < nodes ? &grown[k] : nullptr;
    delete[] m_pSortNodes;
    m_pSortNodes    = grown;
    m_SortNodeCount = nodes;
    // The iteration node pointed into the deleted array and is dropped, not moved, so no walk over
    // the sorted nodes may be under way when the array is replaced.
    m_pIterNode     = nullptr;
}

void CParticleRenderOrderManager::AddParticleToSortedList(CParticle* particle)
{
    if (!m_pSortFree)
        ResizeSortList(m_SortNodeCount + 50);
    // Without memory for more nodes the particle gets no place in the list, and its in-list flag
    // is not set here.
    if (!m_pSortFree)
        return;
    SSortNode* node = m_pSortFree;
    m_pSortFree     = node->m_pNext;
    if (m_pSortFree)
        m_pSortFree->m_pPrev = nullptr;
    node->m_pParticle     = particle;
    particle->m_pSortNode = node;
    particle->m_Flags |= CParticle::PF_IN_RENDER_LIST;
    // The depth plays no part yet; SortTheSortList moves the node to its place before drawing.
    node->m_pPrev = m_pSortTail;
    node->m_pNext = nullptr;
    if (m_pSortTail)
        m_pSortTail->m_pNext = node;
    else
        m_pSortHead = node;
    m_pSortTail = node;
}

void CParticleRenderOrderManager::RemoveParticleFromSortedList(CParticle* particle)
{
    // A particle without a node is ignored, so removing it twice does no harm.
    SSortNode* node = particle->m_pSortNode;
    if (!node)
        return;
    particle->m_pSortNode = nullptr;
    particle->m_Flags &= ~u32(CParticle::PF_IN_RENDER_LIST);
    if (node->m_pPrev)
        node->m_pPrev->m_pNext = node->m_pNext;
    else
        m_pSortHead = node->m_pNext;
    if (node->m_pNext)
        node->m_pNext->m_pPrev = node->m_pPrev;
    else
        m_pSortTail = node->m_pPrev;
    node->m_pParticle = nullptr;
    node->m_pPrev     = nullptr;
    node->m_pNext     = m_pSortFree;
    if (m_pSortFree)
        m_pSortFree->m_pPrev = node;
    m_pSortFree = node;
}

// An insertion sort in place, which costs little when the order has hardly changed since the last
// call. Depths 5, 9, 7 first become 9, 5, 7, and then 7 passes 5 and stops behind 9, giving 9, 7,
// 5.
void CParticleRenderOrderManager::SortTheSortList()
{
    if (!m_pSortHead)
        return;
    for (SSortNode* node = m_pSortHead->m_pNext; node;)
    {
        // Read before the node moves, since its m_pNext then leads back into the part already
        // sorted.
        SSortNode* next = node->m_pNext;
        if (node->m_pPrev->m_Depth < node->m_Depth)
        {
            // Back to just after the nearest earlier node at least as far.
            SSortNode* after = node->m_pPrev;
            while (after && after->m_Depth < node->m_Depth)
                after = after->m_pPrev;
            node->m_pPrev->m_pNext = node->m_pNext;
            if (node->m_pNext)
                node->m_pNext->m_pPrev = node->m_pPrev;
            else
                m_pSortTail = node->m_pPrev;
            node->m_pPrev          = after;
            node->m_pNext          = after ? after->m_pNext : m_pSortHead;
            // m_pNext cannot be null here: at least one nearer node stood before this one and now
            // follows it.
            node->m_pNext->m_pPrev = node;
            if (after)
                after->m_pNext = node;
            else
                m_pSortHead = node;
        }
        node = next;
    }
}
