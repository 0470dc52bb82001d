/*
 * Tells an enemy where to stand at a placed spot and whether the spot protects it from a threat.
 * Setup works out the step-out point once from the placed position and yaw; the cover queries are
 * computed when asked, from the marker's properties and the threat's position. Setting or clearing
 * the owner is passed on to the paired marker, and a message from another actor either makes a
 * pair or gives the marker to an AI. The debug drawing uses the sector limits of the cover test.
 */
#include "ai/AIMarker.h"

#include "ai/BaseAI.h"
#include "ai/CoverUsingEnemyAI.h"
#include "base/x_math.h"
#include "data/TextFileParser.h"
#include "engine/gfx/PS2_Draw.h"
#include "rules/ActorAs.h"

#include <cstddef>

namespace
{
const float MARKER_STEP_OUT_DISTANCE = 2.0f;
const float MARKER_STEP_OUT_RAISE    = 0.2f;
const float MARKER_ANGLE_45          = 0.7853982f;
const float MARKER_ANGLE_20          = 0.34906584f;
const float MARKER_ANGLE_60          = 1.0471976f;
const float MARKER_ARC_RADIUS        = 5.0f;
const u32   MARKER_DRAW_MODE         = 0x05535555;
const u32   MARKER_DRAW_MODE_AFTER   = 0x05535335;

float MarkerYaw(const CActor& a)
{
    radian3 r;
    a.GetRotations(&r);
    return r.yaw;
}
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CAIMarker, field)), nullptr                                                 \
    }
const CProperty CAIMarker::MemberProperties[] = {
    ROW("MTYP", TYPE_INT, m_MarkerType),     ROW("CTYP", TYPE_INT, m_CoverType),
    ROW("STEP", TYPE_INT, m_StepOutSide),    ROW("CRAD", TYPE_FLOAT, m_CoverRadius),
    ROW("MINR", TYPE_FLOAT, m_MinimumRange), ROW("MAXR", TYPE_FLOAT, m_MaximumRange),
    ROW("MInd", TYPE_INT, m_MarkerIndex),    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

void CAIMarker::Init()
{
    m_Owner        = nullptr;
    m_Pair         = nullptr;
    m_MinimumRange = 8.0f;
    m_MaximumRange = 9999.0f;
}

bool CAIMarker::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CActor::ParseProperty(parser);
}

void CAIMarker::Setup()
{
    CActor::Setup();
    // Type, side, position and yaw must be final by now: a later change to them leaves
    // m_StepOutPoint where it was.
    m_HasStepOutPoint = HasStepOutPoint(m_MarkerType) ? 1 : 0;
    if (m_HasStepOutPoint)
    {
        // Perpendicular to the facing, to the chosen side.
        const float yaw  = MarkerYaw(*this);
        // Any value but 0 takes the positive side. At yaw 0, side 1 puts the point at +2 in x and
        // 0.2 up, side 0 at -2 in x.
        const float side = m_StepOutSide != 0 ? 1.0f : -1.0f;
        m_StepOutPoint   = m_Position + vector3(side * MARKER_STEP_OUT_DISTANCE * x_cos(yaw), MARKER_STEP_OUT_RAISE,
                                                -side * MARKER_STEP_OUT_DISTANCE * x_sin(yaw));
    }
    // Markers cost nothing per frame.
    AddPublicSetting(PUBLIC_NEVER_UPDATES);
}

vector3 CAIMarker::CoverPosition(const CCoverUsingEnemyAI* ai) const
{
    // A wall edge is itself the place to stand; other types need a threat to stand away from.
    if (m_CoverType == COVER_WALL_EDGE)
        return m_Position;
    const CActor* threat = ai ? ai->m_CurrentTarget.get() : nullptr;
    if (!threat)
        return vector3(0.0f, 0.0f, 0.0f);
    vector3 d(threat->m_Position.x - m_Position.x, 0.0f, threat->m_Position.z - m_Position.z);
    // A tiny offset is scaled up before it is normalised. One of exactly zero stays zero, and the
    // result is then the marker's own position.
    if (d.Length() < 1e-7f)
        d *= 1e6f;
    const float length = d.Length();
    if (length > 0.0f)
        d *= 1.0f / length;
    // Puts the cover between enemy and threat: with the marker at the origin, a threat at x = 10
    // and a radius of 1.5, the enemy stands at x = -1.5.
    return m_Position - d * m_CoverRadius;
}

int CAIMarker::CoverStatus(const vector3& threat) const
{
    if (m_PublicSettings & PUBLIC_OFF)
        return COVER_USELESS;
    // Freestanding cover is good from any direction and distance; the range and yaw tests below
    // are for wall edges.
    if (m_CoverType == COVER_FREESTANDING)
        return COVER_GOOD;
    if (m_CoverType != COVER_WALL_EDGE)
        return COVER_USELESS;
    const float dx = threat.x - m_Position.x, dz = threat.z - m_Position.z;
    const float d2 = dx * dx + dz * dz;
    // Squares are compared and height is ignored. With the default minimum of 8, a threat 7 away
    // gives 49 < 64 and the spot is useless.
    if (d2 < m_MinimumRange * m_MinimumRange)
        return COVER_USELESS;
    // Too far a threat does not rule the spot out; it turns good cover into step-out.
    const int   inRange = d2 <= m_MaximumRange * m_MaximumRange ? COVER_GOOD : COVER_STEP_OUT;
    const float yaw     = YawTo(threat);
    switch (m_StepOutSide)
    {
    // Side 0 covers yaws from 0 to 45 degrees, with a step-out margin of 20 degrees across the
    // edge: 0.5 rad is good when in range, -0.2 is step-out and -0.5 is useless. Side 1 mirrors
    // this; the remaining cases are symmetric and have no margin.
    case 0:
        if (yaw >= 0.0f && yaw <= MARKER_ANGLE_45)
            return inRange;
        return yaw >= -MARKER_ANGLE_20 && yaw < 0.0f ? COVER_STEP_OUT : COVER_USELESS;
    case 1:
        if (yaw >= -MARKER_ANGLE_45 && yaw <= 0.0f)
            return inRange;
        return yaw > 0.0f && yaw <= MARKER_ANGLE_20 ? COVER_STEP_OUT : COVER_USELESS;
    case 2:
        return yaw >= -MARKER_ANGLE_45 && yaw <= MARKER_ANGLE_45 ? inRange : COVER_USELESS;
    default:
        return yaw >= -MARKER_ANGLE_60 && yaw <= MARKER_ANGLE_60 ? inRange : COVER_USELESS;
    }
}

int CAIMarker::CoverStatus(const CActor* threat) const
{
    // No threat to judge the spot by.
    if (!threat)
        return COVER_USELESS;
    return CoverStatus(threat->m_Position);
}

// Matches the numbering of m_StepOutSide: side 1 covers the negative yaws, side 0 the positive
// ones and dead ahead.
int CAIMarker::BestLRDirection(const CActor* actor) const { return !actor || YawTo(*actor) < 0.0f ? 1 : 0; }

void CAIMarker::SetOwner(CActor* owner)
{
    m_Owner = owner;
    // The pair is told through a setter that changes only its own owner. Calling SetOwner on it
    // would come straight back here, as paired markers point at each other.
    if (CAIMarker* pair = GetPairedMarker())
        pair->SetOwnerFromPair(owner);
}

void CAIMarker::ClearOwner()
{
    m_Owner = nullptr;
    if (CAIMarker* pair = GetPairedMarker())
        pair->ClearOwnerFromPair();
}

CAIMarker* CAIMarker::GetPairedMarker() const { return ActorAs<CAIMarker>(m_Pair.get()); }

void CAIMarker::HandleHey(CActor& from, CActor*, const char*, float)
{
    if (CAIMarker* other = ActorAs<CAIMarker>(&from))
    {
        if (other == this)
            return;
        // Both ends are linked here, so one message from either marker makes the pair.
        SetPair(other);
        other->SetPair(this);
        return;
    }
    if (CBaseAI* ai = ActorAs<CBaseAI>(&from))
        ai->SetAIMarker(this);
}

void CAIMarker::Render()
{
    if (!m_bShouldRender)
        return;
    CActor::Render();
    if (m_MarkerType != TYPE_COVER || m_CoverType != COVER_WALL_EDGE)
        return;
    // The sectors in which the spot covers, as arcs around the marker.
    float from = -MARKER_ANGLE_60, to = MARKER_ANGLE_60;
    if (m_StepOutSide == 0)
        from = 0.0f, to = MARKER_ANGLE_45;
    else if (m_StepOutSide == 1)
        from = -MARKER_ANGLE_45, to = 0.0f;
    else if (m_StepOutSide == 2)
        from = -MARKER_ANGLE_45, to = MARKER_ANGLE_45;
    const int   steps = 8;
    // Each step is a line of its own with a start and an end, so 8 steps need 16 points; a 45
    // degree sector is drawn in pieces of about 5.6 degrees.
    vector3     points[2 * steps];
    color       colours[2 * steps];
    const float yaw = MarkerYaw(*this);
    for (int k = 0; k < steps; ++k)
    {
        const float a0 = yaw + from + (to - from) * float(k) / float(steps);
        const float a1 = yaw + from + (to - from) * float(k + 1) / float(steps);
        // A yaw a faces (-sin a, 0, -cos a).
        points[2 * k]      = m_Position + vector3(-MARKER_ARC_RADIUS * x_sin(a0), 0.0f, -MARKER_ARC_RADIUS * x_cos(a0));
        points[2 * k + 1]  = m_Position + vector3(-MARKER_ARC_RADIUS * x_sin(a1), 0.0f, -MARKER_ARC_RADIUS * x_cos(a1));
        colours[2 * k]     = color(0, 255, 0, 255);
        colours[2 * k + 1] = color(0, 255, 0, 255);
    }
    DRAW_SetMode(MARKER_DRAW_MODE);
    DRAW_SetL2W(nullptr, nullptr);
    DRAW_Lines(2 * steps, points, colours);
    DRAW_SetMode(MARKER_DRAW_MODE_AFTER);
}
