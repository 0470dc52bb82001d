// The one actor of a game level that keeps enemies from all attacking the
// same target at once: it hands out attack tokens per target (the nearest
// requester first) and melee positions in eight 45-degree sectors around
// each target. It is an actor only to be updated with the level.
#pragma once

#include "actors/Actor.h"
#include "base/safe_ptr.h"

#include <new>

class CAIAttackMediator : public CActor
{
public:
    enum
    {
        MAX_TRACKED_TARGETS = 10,
        MAX_ATTACKS         = 20,
        MAX_REQUESTS        = 100,
        MELEE_SLOTS         = 8,
        INFREQUENT_SLOTS    = 15,
    };
    static constexpr float kTargetLifetime = 10.0f;

    // A target that tokens or melee positions were asked for.
    struct sTrackedTarget
    {
        safe_ptr<CActor> m_Target;
        safe_ptr<CActor> m_MeleeSlots[MELEE_SLOTS]; // slot k: yaw k * 45 degrees, +-22.5
        CActor*          m_pChosenAttacker = nullptr;
        f32              m_Lifetime        = 0.0f;
    };
    // One granted token.
    struct sAttackInfo
    {
        safe_ptr<CActor> m_Target;
        safe_ptr<CActor> m_Attacker;
    };
    // One request queued this frame.
    struct sAttackRequestData
    {
        safe_ptr<CActor> m_Target;
        safe_ptr<CActor> m_Attacker;
        f32              m_Distance  = 0.0f; // squared, horizontal
        s32              m_Flag      = 0;    // the caller's; decides nothing
        s32              m_Processed = 0;
    };

    CAIAttackMediator();
    ~CAIAttackMediator() override;

    static CActor* Make() { return new (std::nothrow) CAIAttackMediator; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void         Update(float dt) override;
    bool         ParseProperty(CTextFileParser& parser) override;
    void         Setup() override;
    virtual void DoInfrequentUpdate(float dt);

    // ---- For the attacking enemies ------------------------------------------------------
    // True when the attacker holds a token for the target now; a refused
    // caller asks again later.
    bool RequestAttack(CActor* attacker, CActor* target, int flag);
    void ReleaseAttack(CActor* attacker);
    // A melee slot 0-7 now held by the attacker, or -1.
    int  RequestMeleePosition(CActor* attacker, CActor* target);
    int  RequestOppositeMeleePosition(CActor* attacker, CActor* target);
    int  NumMeleePositionsFilled(CActor* target);
    int  NumAttackingTarget(CActor* target);
    void RegisterPlayer(CActor* player) { m_pPlayer = player; }

    // ---- Its steps ----------------------------------------------------------------------------
    sTrackedTarget* TrackedTarget(const CActor* target);
    sTrackedTarget* TrackTarget(const CActor* target);
    void            RemoveTargetAtIndex(int i);
    void            AddAttack(CActor* attacker, CActor* target);
    void            RemoveAttackAtIndex(int i);
    void            AddRequest(CActor* attacker, CActor* target, int flag);
    void            ClearAttackRequests();
    void            ClearLists();
    CActor*         GetNextRequestTarget();
    void            ProcessAttackRequests();
    void            UpdateTrackedTargets(float dt);
    void            RebuildTrackedTargetList();
    void            RebuildAttacksList();
    bool            ShouldDoInfrequentUpdate() const;

    void Init();

    // ---- Members, in declaration order --------------------------------------------------------
    sTrackedTarget     m_TrackedTargets[MAX_TRACKED_TARGETS];
    sAttackInfo        m_Attacks[MAX_ATTACKS];
    sAttackRequestData m_Requests[MAX_REQUESTS];
    safe_ptr<CActor>   m_pPlayer;
    s32                m_TrackedTargetCount     = 0;
    s32                m_AttackCount            = 0;
    s32                m_MaxSimultaneousAttacks = 1; // "SetMaxAttacks" raises it
    s32                m_RequestCount           = 0;
    u8                 m_InfrequentSlot         = 0;

    static inline u8 m_InfrequentUpdateCount = 0; // the next mediator's slot

private:
    int RequestMeleeSlot(CActor* attacker, CActor* target, bool anyHolderBlocks);
};
