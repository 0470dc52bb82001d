// The per-level settings a level file gives through its deity (gravity,
// friction and elasticity, the level-kind bits, names and numbers, the
// performance-group index and the fog), and the record of a temporary change
// of the level's time rates.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "world/Fog.h"

class CTextFileParser;
struct CProperty;

class CLevelProperties
{
public:
    CLevelProperties() {}

    // The level's keys first, then the fog's; true when either took the
    // current property.
    bool ParseProperty(CTextFileParser& parser);

    vector3       m_Gravity{0.0f, -9.8f, 0.0f};
    float         m_Friction     = 1.0f;
    float         m_Elasticity   = 1.0f;
    s32           m_LevelKind    = 0;     // "d_t": 1 game level, 2 menu level; the game's standby bits
    s32           m_LevelSubKind = 0;     // "d_st"
    x_std::string m_FirstName;            // "d_n1": the file name for the level's own record
    x_std::string m_SecondName;           // "d_n2"
    s32           m_LevelNumber = 0;      // "d_ln"
    s32           m_WN          = 0;      // "d_wn", the game's own
    x_std::string m_PerformanceGroupFile; // "d_pg"
    CFog          m_Fog;
    float         m_NC = 0.0f; // "d_nc", the game's own
    float         m_FC = 0.0f; // "d_fc", the game's own
    s32           m_MP = -1;   // "d_mp", the game's own
    s32           m_MS = -1;   // "d_ms", the game's own

    static const CProperty m_MemberProperties[];
};

// While the duration is not 0 the level's scaled time runs at the other
// factor and its camera time at the camera factor; a positive duration
// counts down in real time, a negative one never ends.
class CLevelTimeWarp
{
public:
    CLevelTimeWarp() {}
    CLevelTimeWarp(float duration, float cameraFactor, float otherFactor)
        : m_Duration(duration), m_CameraFactor(cameraFactor), m_OtherFactor(otherFactor)
    {
    }

    // The keys "D", "C" and "O"; true when one was read.
    bool ParseProperty(CTextFileParser& parser);
    bool IsActive() const { return m_Duration != 0.0f; }

    float m_Duration     = 0.0f; // "D"
    float m_CameraFactor = 1.0f; // "C"
    float m_OtherFactor  = 1.0f; // "O"

    static const CProperty m_MemberProperties[];
};
