// The corridor mouth beside the corner the player steps out from: the
// wall-hug step out fills it, the normal move modes snap to it and the
// player draws it while debugging.
#pragma once

#include "base/x_math.h"

#include <string>

class CActor;
class CLevel;
class CPlayer;

struct CCorridorInfo
{
    // How far a search got; for the debug drawing only.
    enum ErrorCode : s32
    {
        ERROR_NONE           = 0,
        ERROR_RAY1_MISSED    = 1,
        ERROR_RAY2_COLLIDED  = 2,
        ERROR_CORNER_BLOCKED = 3,
        ERROR_NOT_ORTHOGONAL = 4,
        ERROR_NOT_COPLANAR   = 5,
    };
    enum
    {
        PROBE_COUNT = 6,
    };
    // The search width of the step out.
    static constexpr float WIDE = 8.0f;

    CCorridorInfo() { Reset(); }
    void Reset();
    // Searches from the player's corner along d (its rightward or leftward
    // direction) up to width w. Whatever the outcome the record is valid;
    // without a corridor B lies 10000 units out along d.
    static void FindCorridor(const CPlayer& player, CCorridorInfo& info, const vector3& d, float w);
    // The foot of the perpendicular from the actor's position to the line
    // through A and B; A itself when the two coincide.
    vector3     ClosestPointInMouth(const CActor& actor) const;
    const char* ErrorCodeToString(ErrorCode code) const;
    // The mouth points, probes and frames as wire shapes; the text lines
    // go to m_DebugText for whoever prints debug text.
    void DrawDebugInfo(CLevel* level);

    s32         m_Valid;
    s32         m_Found;
    vector3     m_A;
    vector3     m_B;
    vector3     m_C;
    ErrorCode   m_ErrorCode;
    vector3     m_Probes[PROBE_COUNT]; // start and end of rays 1 to 3
    matrix4     m_MatrixA;             // the player's rotation at its position
    matrix4     m_MatrixB;             // the player's rotation at the step-back point
    std::string m_DebugText;
};
