// A table-driven joystick handler: each row is a button combination or a
// stick axis, and every frame the handler calls the object's member
// functions for the press, hold, release or rest of each row and copies the
// row's active flag and value into the object's fields. The player's
// controller and the debug demon each use an instance of it.
#pragma once

#include "base/x_types.h"
#include "engine/input/InputManager.h"
#include "engine/input/Joystick.h"

#include <vector>

// T is the object driven, F the type of its active fields, and A a tag type stored with each row
// that the handler itself does not read. The row table is borrowed, not copied, so it must outlive
// its use here.
template <class T, class A, class F> class CJoystickHandler
{
public:
    typedef void (T::*PressHandler)(float time, float value);
    typedef void (T::*ReleaseHandler)(float time);

    enum
    {
        // One past the last stick axis (0 to 3), so Axis would also read it as 0.
        NO_AXIS = 4,
    };

    struct CAction
    {
        // Every bit of both masks must match. A zero down mask makes the row depend on the up mask
        // and the required axis alone.
        u32            m_DownMask;
        u32            m_UpMask;
        s32            m_RequiredAxis;
        u32            m_ValueButtons;
        s32            m_ValueAxis;
        PressHandler   m_Press;
        PressHandler   m_Hold;
        ReleaseHandler m_Release;
        ReleaseHandler m_Rest;
        F T::*m_ActiveMember;
        float T::*m_ValueMember;
        A         m_Action;
    };

    struct CActionStatus
    {
        // m_Active and m_Changed together tell the four cases apart: press, hold, release and
        // rest.
        s32 m_Active  = 0;
        s32 m_Changed = 0;
        f32 m_Time    = 0.0f;
        f32 m_Value   = 0.0f;
    };

    explicit CJoystickHandler(bool ownEdge) : m_OwnEdge(ownEdge) {}

    // Ends the dispatch pass that calls it.
    void SetActions(const CAction* actions, int count)
    {
        m_pPreviousActions = m_pActions;
        m_PreviousCount    = m_Count;
        m_pActions         = actions;
        m_Count            = actions ? count : 0;
        // Fresh statuses are inactive, so a button still held from the old table does not start a
        // row of the new one; it has to be pressed again.
        m_Status.assign((size_t)(m_Count > 0 ? m_Count : 0), CActionStatus());
        Reset();
        m_ActionsChanged = 1;
    }
    void Reset()
    {
        // m_PreviousDown is kept, so held buttons do not look newly pressed after a reset.
        for (CActionStatus& s : m_Status)
            s = CActionStatus();
    }

    void Update(float dt, T* object)
    {
        u32 down = 0, up = 0, just = 0;
        // With a joystick number out of range all masks stay 0, and rows that need a button go
        // inactive.
        if ((unsigned)m_Joystick < (unsigned)CPlatformJoystick::NUM_JOYSTICKS)
        {
            const CInputManager::CDeviceState& pad = CInputManager::m_joystick[m_Joystick];
            down                                   = pad.m_buttonsDown;
            up                                     = pad.m_buttonsUp;
            // With its own edge, the press is measured between two Updates of this handler rather
            // than taken from the input manager.
            just                                   = m_OwnEdge ? (down & ~m_PreviousDown) : pad.m_buttonsJustDown;
        }
        for (int i = 0; i < m_Count; ++i)
        {
            const CAction& a      = m_pActions[i];
            CActionStatus& s      = m_Status[(size_t)i];
            // A combination starts when all its buttons are down and at least one was just
            // pressed, so holding A and then pressing B starts A+B. Once active it needs no new
            // press.
            const s32      active = (a.m_DownMask & down) == a.m_DownMask &&
                               (a.m_DownMask == 0 || s.m_Active || (a.m_DownMask & just) != 0) &&
                               (a.m_UpMask & up) == a.m_UpMask &&
                               (a.m_RequiredAxis == NO_AXIS || Axis(a.m_RequiredAxis) != 0.0f);
            const s32 changed = active != s.m_Active;
            // s.m_Changed is still last frame's value here. With steps of 0.1, a press at 0 held
            // for two more frames reads 0.1 and 0.2, the release handler gets 0.3, and the next
            // frame restarts at 0 for the rest time.
            if ((active && changed) || (!active && s.m_Changed))
                s.m_Time = 0.0f;
            else
                s.m_Time += dt;
            float value = 0.0f;
            if (active)
            {
                // The values of the low 24 buttons and of the axis add up without a clamp.
                for (u32 bit = 0; bit < 24; ++bit)
                    if (a.m_ValueButtons & (1u << bit))
                        value += CInputManager::JoystickButtonValue(m_Joystick, (CPlatformJoystick::Button)(1u << bit));
                if (a.m_ValueAxis != NO_AXIS)
                    value += Axis(a.m_ValueAxis);
            }
            s.m_Active  = active;
            s.m_Changed = changed;
            s.m_Value   = value;
        }
        // Without an object the statuses and times still advance; only the fields and handlers are
        // skipped.
        if (object)
            UpdateObject(object);
        m_PreviousDown = down;
    }

    void UpdateObject(T* object)
    {
        m_ActionsChanged = 0;
        // All fields are written before the first handler runs, so a handler sees this frame's
        // state for every row. Rows sharing a field overwrite each other, and the last one wins.
        for (int i = 0; i < m_Count && !m_ActionsChanged; ++i)
        {
            const CAction&       a = m_pActions[i];
            const CActionStatus& s = m_Status[(size_t)i];
            if (a.m_ActiveMember)
                object->*a.m_ActiveMember = (F)s.m_Active;
            if (a.m_ValueMember)
                object->*a.m_ValueMember = s.m_Value;
        }
        for (int i = 0; i < m_Count && !m_ActionsChanged; ++i)
        {
            const CAction&      a = m_pActions[i];
            // A copy, because a handler may call SetActions, which rebuilds m_Status. The loop
            // condition then ends the pass before the new table is indexed.
            const CActionStatus s = m_Status[(size_t)i];
            if (s.m_Active && s.m_Changed && a.m_Press)
                (object->*a.m_Press)(s.m_Time, s.m_Value);
            else if (s.m_Active && !s.m_Changed && a.m_Hold)
                (object->*a.m_Hold)(s.m_Time, s.m_Value);
            else if (!s.m_Active && s.m_Changed && a.m_Release)
                (object->*a.m_Release)(s.m_Time);
            else if (!s.m_Active && !s.m_Changed && a.m_Rest)
                (object->*a.m_Rest)(s.m_Time);
        }
        m_ActionsChanged = 0;
    }

    const CActionStatus& Status(int row) const { return m_Status[(size_t)row]; }
    int                  Count() const { return m_Count; }

    s32                        m_ActionsChanged   = 0;
    const CAction*             m_pActions         = nullptr;
    s32                        m_Count            = 0;
    const CAction*             m_pPreviousActions = nullptr;
    s32                        m_PreviousCount    = 0;
    bool                       m_OwnEdge;
    u32                        m_PreviousDown = 0;
    std::vector<CActionStatus> m_Status;
    CPlatformJoystick::Number  m_Joystick = CPlatformJoystick::JOYSTICK_0;

private:
    float Axis(int axis) const
    {
        if ((unsigned)axis >= 4u || (unsigned)m_Joystick >= (unsigned)CPlatformJoystick::NUM_JOYSTICKS)
            return 0.0f;
        return CInputManager::m_joystick[m_Joystick].m_axis[axis];
    }
};
