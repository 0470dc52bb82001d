// Binds an actor to one controller, to all of them or to all in use. While
// bound, the actor gets the controller-button cause (2) every frame after the
// one in which it was bound; its button links test the buttons themselves.
#pragma once

#include "actors/ActorBehaviour.h"
#include "base/x_types.h"
#include "engine/input/Joystick.h"

class CActorJoystick : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    enum UsageType : u8
    {
        USAGE_ONE    = 0,
        USAGE_ALL    = 1,
        USAGE_IN_USE = 2,
    };

    CActorJoystick() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}

    static CActorJoystick* AddJoystick(CActor& actor);
    static CActorJoystick* FindJoystick(const CActor& actor);
    void                   SetJoystick(CPlatformJoystick::Number number)
    {
        m_Joystick = number;
        m_Usage    = USAGE_ONE;
    }
    void SetUsage(UsageType usage) { m_Usage = usage; }

    static void SetJoystick(CActor& actor, const CJoystick& joystick);
    // 1 to 8 binds controller n - 1; 0 releases the binding.
    static void SetJoystickNumber(CActor& actor, int n);
    // The bound controller's index plus one while the actor is active on one
    // controller; 0 otherwise.
    static int  ControllerNumber(const CActor& actor);
    static void UseAllJoysticks(CActor& actor);
    static void UseAllInUseJoysticks(CActor& actor);
    static void ReleaseJoystick(CActor& actor);
    static void RestoreJoystick(CActor& actor);
    // The buttons that the controller-button links of the actor and of its
    // type listen to.
    static u32 JoystickButtonsUsedToTriggerCauses(CActor& actor);

    void  Update(CActor& actor, float dt) override;
    char* Summarize(char* buffer, int size) const override;

    u8                        m_Active        = 1;
    u8                        m_Usage         = USAGE_ONE;
    CPlatformJoystick::Number m_Joystick      = CPlatformJoystick::JOYSTICK_0;
    int                       m_AssignedFrame = 0;

private:
    static void Bind(CActor& actor, CActorJoystick* joystick);
};
