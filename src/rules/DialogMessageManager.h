// The level's queue of dialog boxes, spawned into the level on the first
// request: shows one box at a time, chains, replaces or dismisses boxes by
// each request's flags and keeps up to four finished boxes on screen.
#pragma once

#include "actors/Actor.h"
#include "base/safe_ptr.h"
#include "rules/DialogMessage.h"

#include <deque>
#include <memory>
#include <new>

class CDialogMessageManager : public CActor
{
public:
    enum
    {
        KEPT_BOXES = 4,
    };

    CDialogMessageManager() {}
    ~CDialogMessageManager() override;

    static CActor* Make() { return new (std::nothrow) CDialogMessageManager; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    void Render() override {}

    // Takes a copy of the request, its sound event included.
    void AddMessage(const CDialogMessage::CInformation& info);

    CDialogMessage*                                              Current() const { return Box(m_pCurrent); }
    CDialogMessage*                                              Kept(int slot) const { return Box(m_Kept[slot]); }
    int                                                          QueueLength() const { return (int)m_Queue.size(); }
    const std::deque<std::shared_ptr<CDialogMessage::CRequest>>& Queue() const { return m_Queue; }

    safe_ptr<CActor>                                      m_pCurrent;
    safe_ptr<CActor>                                      m_Kept[KEPT_BOXES];
    int                                                   m_NextKept = 0; // the slot reused when all are taken
    std::deque<std::shared_ptr<CDialogMessage::CRequest>> m_Queue;

private:
    static CDialogMessage* Box(const safe_ptr<CActor>& p);
    static bool            Finished(const CDialogMessage* box);
    static bool            Leaving(const CDialogMessage* box);
};
