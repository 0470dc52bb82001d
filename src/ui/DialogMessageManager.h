// The level's queue of dialog message boxes, spawned into the level on the
// first message.
#pragma once

#include "actors/Actor.h"
#include "ui/DialogMessage.h"

#include <new>
#include <vector>

class CDialogMessageManager : public CActor
{
public:
    CDialogMessageManager() {}

    static CActor* Make() { return new (std::nothrow) CDialogMessageManager; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // Stand-in until the interface code shows dialog boxes: the messages
    // are kept in order and none is shown.
    void AddMessage(const CDialogMessage::CInformation& info) { m_Messages.push_back(info); }

    std::vector<CDialogMessage::CInformation> m_Messages;
    CDialogMessage*                           m_pShown = nullptr; // the box shown, none yet
};
