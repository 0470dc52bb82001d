// A camera behaviour that moves along its path: driven by a player-path
// monitor's parameter, at the path's own timing through its follower, or
// towards and away from the camera's look-at point.
#pragma once

#include "cameras/CameraBehavior.h"

#include <new>

class CPath;
class CPathFollower;

class CCameraPathBehavior : public CCameraBehavior
{
public:
    enum
    {
        MONITOR_CONTROLLED = 0,
        USES_PATH_TIMING   = 1,
        FOLLOW_ACTOR       = 2,
    };

    static CActor* Make() { return new (std::nothrow) CCameraPathBehavior; }

    CCameraPathBehavior() { Initialize(); }
    void  Initialize();
    void  Setup() override;
    void  Update(float dt) override;
    bool  ParseProperty(CTextFileParser& parser) override;
    int   HandleMessage(CActor* from, int message, const void* data, const void* extra) override;
    void  TurnOn() override;
    void  TurnOff() override;
    bool  IsScriptedBehavior() override { return true; }
    float VelocityForFollowActorMode(float distance) const;

    s32          m_Mode             = MONITOR_CONTROLLED; // "c_pb"
    const CPath* m_pPath            = nullptr;
    f32          m_MonitorParameter = 0.0f;

    static const CProperty MemberProperties[];

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCameraBehavior::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
