// A placed actor that coordinates a group of enemies: a new target one
// member finds is shared with the members that see none, and group actions
// are rationed: so many members at once per action, with a pause after
// each grant.
#pragma once

#include "actors/Actor.h"
#include "base/safe_ptr.h"

#include <new>
#include <vector>

class CTextFileParser;
struct CProperty;

class CAIGroupController : public CActor
{
public:
    enum eGroupAction : s32
    {
        GROUP_ACTION_NONE         = 0, // never granted
        GROUP_ACTION_COVER_ATTACK = 1, // "NAtt"
        GROUP_ACTION_FLANK        = 2, // "NFla"
        GROUP_ACTIONS             = 3,
    };
    enum
    {
        INFREQUENT_UPDATE_SLOTS = 5,
    };

    CAIGroupController();
    ~CAIGroupController() override;

    static CActor* Make() { return new (std::nothrow) CAIGroupController; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    void Render() override;
    void HandleHey(CActor&, CActor*, const char*, float) override {}
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override { CActor::Setup(); }

    virtual void DoInfrequentUpdate(float dt);

    // No test for an actor already in the group.
    void AddToController(CActor* actor);
    bool RequestAnAction(eGroupAction action);
    // Members that see no target of their own are given this one.
    void AlertGroupToNewTarget(CActor* target);
    void ClearLists();
    // The granted counts from the actions the members hold.
    void RebuildCountList();

    std::vector<safe_ptr<CActor>> m_Members; // entries of destroyed actors read as empty
    s32                           m_MaxPerAction[GROUP_ACTIONS]     = {0, 0, 0};
    s32                           m_GrantedPerAction[GROUP_ACTIONS] = {0, 0, 0};
    f32                           m_ActionPause                     = 0.0f; // "ATim", seconds
    f32                           m_PauseTimer                      = 0.0f;
    u8                            m_InfrequentUpdateSlot            = 0;
    s32                           m_AlertAll                        = 0; // "AlAl"

    // The slot of the next controller.
    static inline u8       m_InfrequentUpdateCount = 0;
    static const CProperty MemberProperties[];
};
