// An actor behaviour that keeps a time along a path and answers and changes
// where on the path its actor is; the precise follower moves its actor
// literally along the spline and raises the path-node causes.
#pragma once

#include "actors/ActorBehaviour.h"
#include "base/x_math.h"
#include "base/x_types.h"

class CActor;
class CLevel;
class CPath;

class CPathFollower : public CActorBehaviour
{
public:
    // The actions of DoActions.
    enum
    {
        ACTION_IGNORE_PATH      = 0x1,
        ACTION_REMOVE_PATH      = 0x4,
        ACTION_PAUSE            = 0x8,
        ACTION_UNPAUSE          = 0x10,
        ACTION_TOGGLE_PAUSE     = 0x20,
        ACTION_FORWARD          = 0x40,
        ACTION_BACKWARD         = 0x80,
        ACTION_INVERT           = 0x100,
        ACTION_HEAD_TOWARDS     = 0x200,
        ACTION_SET_PAUSE_NODE   = 0x400,
        ACTION_WARP_TO_NODE     = 0x800,
        ACTION_CLEAR_PAUSE_NODE = 0x1000,
    };

    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CPathFollower() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}

    // The actor's first path follower, or null.
    static CPathFollower* Find(const CActor& actor);
    static CPathFollower* AddPathFollower(CActor& actor, CPathFollower* follower);

    // The set bits in a fixed order; a node of -1 names the next node for
    // the pause node and the warp.
    void HandleOff(CActor&) override { Pause(); }
    void HandleReset(CActor&) override { SetResetSoon(1); }
    // "Path: s:%i a:%i d:%i", nodes counted from 1.
    char*        Summarize(char* buffer, int size) const override;
    virtual void DoActions(int actions, int node);
    virtual void Pause() { m_Paused = 1; }
    virtual void IgnorePath() { m_IgnoringPath = 1; }
    virtual void TogglePause();
    virtual void RemovePath() { m_pPath = nullptr; }
    virtual void Unpause() { m_Paused = 0; }
    virtual void Invert() { SetForward(!m_Forward); }
    virtual void SetForward(int forward) { m_Forward = forward ? 1 : 0; }
    virtual void WarpToNode(int node);
    virtual void SetDirectionTowardsNode(int node);
    virtual void SetPath(const CPath* path);
    // Takes the level's path of that name; warns and keeps the old one when
    // there is none.
    virtual bool SetPath(const char* name, const CLevel& level);
    virtual void SetTime(float time);
    virtual void SetPauseNode(int node);
    virtual bool ResetSoon() const { return false; }
    virtual void SetResetSoon(int) {}
    virtual void Restart();
    virtual void Start(CActor& actor) = 0;
    // The time step: direction, the pause node, the ends of the path.
    virtual void Advance(float dt);
    virtual void Advance(CActor& actor, float dt, const vector3* offset) = 0;
    // The time the coming step will really use.
    virtual float CheckAdvanceTime(float dt);

    static CPathFollower* RemovePathFollower(CActor& actor);

    // The time left until the pause node, when it is reached within dt; 0
    // otherwise.
    float TimeUntilStoppedByTarget(float dt) const;
    // Where the path is dt ahead (by direction), plus the offset.
    void GetNextPosition(float dt, vector3* position, quaternion* rotation, vector3* scale) const;

    const CPath* Path() const { return m_pPath; }
    int          FirstNode() const { return m_pPath ? 0 : -1; }
    int          LastNode() const;
    // The nodes the follower is between (both the same while it stands at
    // one); -1 without a path.
    void GetSurroundingNodes(int& from, int& to) const;
    int  NextNode() const;

    const CPath* m_pPath            = nullptr;
    f32          m_Time             = 0.0f;
    s32          m_PauseNode        = -1;
    s32          m_StartNode        = -1;
    s32          m_CurrentNode      = -1;
    s32          m_DepartureNode    = -1;
    s32          m_ArrivedAtNode    = -1;
    s32          m_DepartedFromNode = -1;
    u8           m_Forward          = 1;
    u8           m_Paused           = 0;
    u8           m_IgnoringPath     = 0;
    u8           m_ReachedEnd       = 0;
    u8           m_PauseNodeReached = 0;
    u8           m_Warped           = 0;
    u8           m_TimeSet          = 0;
    vector3      m_Offset{0.0f, 0.0f, 0.0f};
};

class CPrecisePathFollower : public CPathFollower
{
public:
    CPrecisePathFollower() { Initialize(); }
    void Initialize() { m_ResetSoon = 0; }

    void Update(CActor& actor, float dt) override;
    bool ResetSoon() const override { return m_ResetSoon != 0; }
    void SetTime(float time) override;
    void SetResetSoon(int reset) override { m_ResetSoon = reset; }
    void Start(CActor& actor) override;
    void Advance(float dt) override;
    void Advance(CActor& actor, float dt, const vector3* offset) override;
    void AdvanceMovementAlongLiteralPath(CActor& actor, float dt, const vector3* offset);

    s32 m_ResetSoon = 0;
};

// The nodes around time t for a direction; true when the follower stands at
// from.
bool FindToAndFromNodes(int& from, int& to, const CPath& path, int forward, float t);
