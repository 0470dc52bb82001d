// A door that moves along its path: node 0 is closed, the last node open.
// Opening runs its path follower forward to the last node, closing backward
// to node 0; a locked door does not open. Its state changes at the request,
// so the navigation answer follows at once.
#pragma once

#include "actors/Actor.h"
#include "actors/ActorMode.h"

#include <new>

class CTextFileParser;
struct CProperty;

class CDoor : public CActor
{
public:
    enum eState : s32
    {
        STATE_OPEN    = 0,
        STATE_CLOSED  = 1,
        LOCK_UNLOCKED = 0,
        LOCK_LOCKED   = 1,
    };
    enum eMode : s32
    {
        MODE_IDLE  = 1,
        MODE_CLOSE = 2,
        MODE_OPEN  = 3,
    };

    static CActor* Make() { return new (std::nothrow) CDoor; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    bool                       ParseProperty(CTextFileParser& parser) override;
    void                       Setup() override;
    const CActorModeInfo*      ModeTable() const override { return m_ModeTable; }
    const CActorModeHierarchy* ModeHierarchy() const override { return &m_ModeHierarchy; }
    // Open doors let travellers through.
    bool CanFacilitateNavigationLink(const CActor&, const CNavLink&, const CNavNode&) const override
    {
        return m_DSta == STATE_OPEN;
    }

    // Each 1 when carried out, 0 when refused.
    virtual int  OpenDoor();
    virtual int  OpenDoor(CActor*) { return OpenDoor(); }
    virtual int  CloseDoor();
    virtual int  LockDoor();
    virtual int  UnlockDoor();
    virtual void SetupIdleMode() {}
    virtual void SetupCloseMode();
    virtual void AdvanceCloseMode(float dt);
    virtual void ExitCloseMode() {}
    virtual void SetupOpenMode();
    virtual void AdvanceOpenMode(float dt);
    virtual void ExitOpenMode() {}

    s32 m_DSta = 0; // "DSta": 0 open, 1 closed
    s32 m_LSta = 0; // "LSta": 0 unlocked, 1 locked

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
};
