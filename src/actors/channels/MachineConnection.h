// A driven actor that follows its driver mechanically: welded to it,
// dragged to a point of it, or moved by a rod linkage (wheel to wheel,
// wheel to piston).
#pragma once

#include "base/safe_ptr.h"
#include "base/x_math.h"
#include "base/x_types.h"

class CActor;

class CMachineConnection
{
public:
    enum ConnectionType : s32 // any stored value is kept; unknown ones take no action
    {
        WELD                   = 0,
        SLIDE                  = 1,
        NO_ACTION              = 2,
        ROD_END_ON_WHEEL       = 3, // found by the rod solvers; no action of its own
        WHEEL_TO_ROD_TO_WHEEL  = 4,
        WHEEL_TO_ROD_TO_PISTON = 5,
    };

    // A hot point's matrix in world space and the bone it hangs on (-1 none);
    // false when the actor's geometry has no hot point table.
    typedef bool (*HotPointSource)(const CActor& actor, signed char index, matrix4& world, int& bone);
    static HotPointSource m_HotPointSource;

    CMachineConnection();
    ~CMachineConnection() {}
    CMachineConnection(const CMachineConnection&)            = delete;
    CMachineConnection& operator=(const CMachineConnection&) = delete;

    static void ConnectMachineParts(CActor& driver, CActor& driven, signed char driverHotPoint,
                                    signed char drivenHotPoint, ConnectionType type);
    void        Apply();
    vector3     SourceConnectPoint() const;
    vector3     TargetConnectPoint() const;
    void        ApplyWeldConnection();
    void        ApplyWheelToRodToWheelConnection();
    void        ApplyWheelToRodToPistonConnection();

    s32              m_Type;
    vector3          m_Offset;
    quaternion       m_RelativeRotation;
    safe_ptr<CActor> m_Driven;
    safe_ptr<CActor> m_Driver;
    s8               m_DriverHotPoint;
    s8               m_DrivenHotPoint;
    vector3          m_ConnectOffset;
    float            m_RodLength;

    // The warnings of a badly set-up linkage are given once per run.
    static bool m_WheelWarningGiven;
    static bool m_PistonWarningGiven;

private:
    // The rod's parts: the first wheel, its connection to the rod, and the
    // rod's connection to this connection's driven actor; false, with the
    // warning the first time, when one is missing.
    bool FindLinkage(CActor*& wheel, CMachineConnection*& c1, CMachineConnection*& c2, const char* warning,
                     bool& warned) const;
    void PlaceRod(CActor& rod, const CMachineConnection& c1, const CMachineConnection& c2, const vector3& crankPin);
};
