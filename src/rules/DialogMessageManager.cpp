/*
 * Turns queued requests into dialog boxes on screen. AddMessage acts on the current box where the
 * flags and the box's state allow it, and otherwise queues the request. Update retires finished
 * boxes, parks an inactive one in a kept slot, hands over a waiting append and spawns the next box
 * once none is current. Each request switches the manager's updates on; an empty queue with no
 * current box switches them off.
 */
#include "rules/DialogMessageManager.h"

#include "game/level/Level.h"

CDialogMessageManager::~CDialogMessageManager()
{
    // Boxes may outlive the manager while their level is taken down.
    if (CDialogMessage* box = Current())
        box->m_pManager = nullptr;
    for (int i = 0; i < KEPT_BOXES; ++i)
        if (CDialogMessage* box = Kept(i))
            box->m_pManager = nullptr;
}

CDialogMessage* CDialogMessageManager::Box(const safe_ptr<CActor>& p) { return static_cast<CDialogMessage*>(p.get()); }

bool CDialogMessageManager::Finished(const CDialogMessage* box)
{
    return !box || box->m_State == CDialogMessage::STATE_FINISHED || box->HasEnded();
}

bool CDialogMessageManager::Leaving(const CDialogMessage* box)
{
    return box->m_State == CDialogMessage::STATE_SCROLLING_OFF || box->m_State == CDialogMessage::STATE_FINISHED;
}

void CDialogMessageManager::AddMessage(const CDialogMessage::CInformation& info)
{
    std::shared_ptr<CDialogMessage::CRequest> request = CDialogMessage::CopyRequest(info);
    const s32                                 flags   = info.m_Type;
    // A request with both bits set, 2 | 4 = 6, equals neither kind and is queued like a plain one.
    const s32                                 kind    = flags & CDialogMessage::FLAG_KIND_MASK;
    CDialogMessage*                           current = Current();
    if (flags & CDialogMessage::FLAG_DISMISS)
    {
        // Dismisses what is shown; the request itself is never shown.
        if (current)
            current->DismissMessage(0);
        for (int i = 0; i < KEPT_BOXES; ++i)
            if (CDialogMessage* kept = Kept(i))
                kept->DismissMessage(0);
    }
    else if (kind == CDialogMessage::FLAG_REPLACE)
    {
        // A leaving box is not given the request, which overwrites the front of the queue instead;
        // of two replacements sent during one scroll-off, the later one survives.
        if (current && !Leaving(current))
            current->ReplaceMessage(request);
        else if (!m_Queue.empty())
            m_Queue.front() = request;
        else
            m_Queue.push_back(request);
    }
    else if (kind == CDialogMessage::FLAG_APPEND)
    {
        // A box holds one waiting append, and the direct way is open only while the queue is
        // empty, or this request would overtake earlier ones.
        if (m_Queue.empty() && current && !current->m_pAppended && !Leaving(current))
            current->AppendMessage(request);
        else
            m_Queue.push_back(request);
    }
    else
        m_Queue.push_back(request);
    m_PublicSettings = (m_PublicSettings & ~(u32)PUBLIC_NEVER_UPDATES) | PUBLIC_ALWAYS_UPDATES;
}

void CDialogMessageManager::Update(float dt)
{
    CActor::Update(dt);
    CDialogMessage* current = Current();
    if (current && Finished(current))
        m_pCurrent = current = nullptr;
    if (current && current->m_State == CDialogMessage::STATE_INACTIVE)
    {
        int slot = -1;
        for (int i = 0; i < KEPT_BOXES && slot < 0; ++i)
            if (!Kept(i))
                slot = i;
        if (slot < 0)
        {
            // With every slot taken they are reused in turn, 0, 1, 2, 3 and 0 again, and the box
            // in the slot is dismissed at once.
            slot = m_NextKept;
            if (CDialogMessage* oldest = Kept(slot))
                oldest->DismissMessage(1);
            m_NextKept = (m_NextKept + 1) % KEPT_BOXES;
        }
        m_Kept[slot] = current;
        m_pCurrent = current = nullptr;
    }
    else if (current && current->m_State != CDialogMessage::STATE_SCROLLING_OFF && !m_Queue.empty() &&
             (m_Queue.front()->m_Info.m_Type & CDialogMessage::FLAG_KIND_MASK) == CDialogMessage::FLAG_APPEND &&
             !current->m_pAppended)
    {
        current->AppendMessage(m_Queue.front());
        m_Queue.pop_front();
    }

    for (int i = 0; i < KEPT_BOXES; ++i)
        if (Kept(i) && Finished(Kept(i)))
            m_Kept[i] = nullptr;

    if (m_Queue.empty())
    {
        // A current box keeps the updates on even with an empty queue, since its end is noticed
        // here.
        if (!current)
            m_PublicSettings = (m_PublicSettings | PUBLIC_NEVER_UPDATES) & ~(u32)PUBLIC_ALWAYS_UPDATES;
        return;
    }
    if (current)
    {
        // The request stays at the front until the box has finished; without the flag it waits for
        // the box to leave by itself.
        if (m_Queue.front()->m_Info.m_Type & CDialogMessage::FLAG_PUSH_OFF)
            current->DismissMessage(0);
        return;
    }
    if (!m_pLevel)
        return;
    std::shared_ptr<CDialogMessage::CRequest> next = m_Queue.front();
    m_Queue.pop_front();
    CDialogMessage* box = new (std::nothrow) CDialogMessage(next, m_pLevel->Camera(0));
    if (!box)
        return;
    box->m_pManager = this;
    m_pLevel->SpawnActor(box, nullptr);
    box->m_PublicSettings |= PUBLIC_ALWAYS_UPDATES;
    m_pCurrent = box;
}
