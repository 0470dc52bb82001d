// The portal actor: joins the place where it stands to its attached actor
// (usually a second portal, in this level or another), carries the actors it
// watches through its plane, draws the other side (or, as a mirror, its own
// level reflected), and as an automatic portal opens and closes by itself as
// players come near.
//
// The front of a portal is its local +Z side.
#pragma once

#include "actors/Actor.h"
#include "base/safe_ptr.h"
#include "base/x_string.h"

#include <list>
#include <new>
#include <vector>

class CCamera;
class CPortalManager;
struct CProperty;

// Actors with a record each, in the order of addition; an actor may appear
// more than once.
template <class A, class I> class CActorInfoList
{
public:
    struct CEntry
    {
        safe_ptr<A> m_Actor;
        I           m_Info;
    };
    using iterator = typename std::list<CEntry>::iterator;

    // Null for a null actor.
    I* Add(A* actor)
    {
        if (!actor)
            return nullptr;
        m_Entries.push_back({safe_ptr<A>(actor), I()});
        return &m_Entries.back().m_Info;
    }
    // The first entry of the actor only.
    int Erase(const A* actor)
    {
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
            if (it->m_Actor.get() == actor)
            {
                m_Entries.erase(it);
                return 1;
            }
        return 0;
    }
    // Drops the entries of actors that are gone.
    int Reduce()
    {
        const size_t before = m_Entries.size();
        m_Entries.remove_if([](const CEntry& e) { return !e.m_Actor.get(); });
        return int(before - m_Entries.size());
    }
    void      Clear() { m_Entries.clear(); }
    size_t    Size() const { return m_Entries.size(); }
    iterator  begin() { return m_Entries.begin(); }
    iterator  end() { return m_Entries.end(); }
    iterator  Remove(iterator it) { return m_Entries.erase(it); }
    static A* Actor(iterator it) { return it->m_Actor.get(); }
    static I& Info(iterator it) { return it->m_Info; }

private:
    std::list<CEntry> m_Entries;
};

class CPortal : public CActor
{
public:
    struct CNearbyActorInfo
    {
        int   m_InFront = 0; // on the front side of the monitoring plane when last tested
        float m_Radius  = 0.0f;
    };

    enum AutomaticStateType : int
    {
        AUTOMATIC_CLOSED         = 0,
        AUTOMATIC_OPENING        = 1,
        AUTOMATIC_OPEN           = 2,
        AUTOMATIC_CROSSING       = 3,
        AUTOMATIC_PLAYER_THROUGH = 4,
        AUTOMATIC_CAMERA_THROUGH = 5,
    };
    struct CAutomaticPortalState
    {
        int m_State       = AUTOMATIC_CLOSED;
        int m_UpdateCount = 0;
    };

    enum : s32
    {
        TYPE_PLAYER = 0x8,
        TYPE_CAMERA = 0x1000,
        TYPE_PORTAL = 0x4000,
    };
    // Bit 0 of "p_f": the automatic portal leaves crossing to link events.
    enum : s32
    {
        FLAG_DO_NOT_MONITOR = 0x1,
    };
    // The actor status bit that keeps a player from opening automatic portals.
    static constexpr s32 STATUS_NO_AUTOMATIC_PORTALS = 1 << 21;

    CPortal();
    ~CPortal() override;
    static CActor* Make() { return new (std::nothrow) CPortal; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
    void                                       Update(float dt) override;
    void                                       HandleFingeredActor(CActor* actor) override;
    bool                                       ParseProperty(CTextFileParser& parser) override;
    void                                       Setup() override;
    void                                       TurnOff() override { CActor::TurnOff(); }
    // Leaves the level's portal manager, which would otherwise draw it after
    // it is gone.
    void HandleBeingRemovedFromLevel() override;
    // Around the drawing of the cross-portal actors through the portal.
    virtual void RigForCrossPortalActors() {}
    virtual void UnRigForCrossPortalActors() {}

    void Initialize();

    CActor*  GetAttachedActor() const;
    CPortal* GetAttachedPortal() const;
    int      InterLevelPortal() const;
    void     BuildThroughMatrices();
    void     CalculateRotationThroughPortal();
    // The point is on the front side of the plane moved out by offset; a
    // point on the plane is not.
    int  InFrontOfPortal(const vector3& point, float offset) const;
    void AddActorToMonitor(CActor* actor, float radius);
    void RemoveActorToMonitor(CActor* actor) { m_NearbyActors.Erase(actor); }
    void UpdateNearbyActors(float dt);
    void MoveActorThroughPortal(CActor* actor);
    void TriggerCausesDueToActorCrossing(CActor* actor);
    void ReceiveActor(CActor*, const CPortal&) {}

    // ---- Drawing (PortalRender.cpp) ----------------------------------------
    // The portal's own mesh is drawn by the base's Render.
    using CActor::Render;
    void BaseClassRender();
    int  ShouldRender() const;
    int  IsCameraInFront(CCamera& camera) const;
    void Render(CCamera* camera);

    // ---- Automatic portals (AutomaticPortal.cpp) ----------------------------
    void    UpdateAutomaticPortal(float dt);
    CActor* FindTargetActor() const;
    void    OpenAutomaticPortal(CActor* target);
    void    CloseAutomaticPortal();
    int     ActorIsCloseToCrossing(const CActor& actor, const CCamera* camera) const;
    void    RequestLevelLoadForTargetLevelOfPortal();
    void    DoAutomaticManagementAfterActorMovedThroughPortal(CActor* actor);
    // The first player that may open or hold the portal, or null.
    CActor* QualifyingPlayer() const;

    static matrix4 IdentityMatrix()
    {
        matrix4 m;
        m.Identity();
        return m;
    }

    s32                                      m_On     = 0;
    s32                                      m_Mirror = 0;
    s32                                      m_Sn     = 0; // never draws another side
    std::vector<safe_ptr<CActor>>            m_AttachedActors;
    float                                    m_Xf               = 0.0f;
    float                                    m_Yf               = 0.0f;
    CPortalManager*                          m_pPortalManager   = nullptr;
    s32                                      m_Xr               = 0;
    s32                                      m_Yr               = 0;
    float                                    m_TriggerDistance  = 0.0f; // not 0: automatic; below 0: any distance
    float                                    m_TriggerMinHeight = 0.0f;
    float                                    m_TriggerMaxHeight = 0.0f;
    x_std::string                            m_TargetName;
    x_std::string                            m_TargetLevelName; // a data-file name; empty for the own level
    s32                                      m_PortalFlags = 0;
    CAutomaticPortalState                    m_AutomaticPortalState;
    CActorInfoList<CActor, CNearbyActorInfo> m_NearbyActors;
    // A world point on this side p goes to p · m_ThroughMatrix on the target's side.
    matrix4 m_ThroughMatrix         = IdentityMatrix();
    matrix4 m_InverseThroughMatrix  = IdentityMatrix();
    float   m_RotationThroughPortal = 0.0f; // radians added to a carried actor's yaw

    static s32             m_AutomaticPortalsAreEnabled;
    static const CProperty m_MemberProperties[];
};

// Fills m with the reflection in the plane through p with unit normal n.
void BuildMirrorMatrix(matrix4& m, const vector3& p, const vector3& n);
