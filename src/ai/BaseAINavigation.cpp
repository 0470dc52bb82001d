// Navigation, movement, vision, aiming, accessories, ground and water status
// and the lip-sync layer of the AI base.
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorRecords.h"
#include "ai/AIAccessory.h"
#include "ai/AIMarker.h"
#include "ai/BaseAI.h"
#include "base/CSchizoRotation.h"
#include "base/math/HorizontalDistance.h"
#include "base/x_random.h"
#include "cameras/Camera.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/physics/GroundInfo.h"
#include "data/GameServices.h"
#include "engine/gfx/PS2_Draw.h"
#include "game/level/Level.h"
#include "render/DynamicMeshBase.h"
#include "render/Geometry.h"
#include "rules/ActorAs.h"
#include "world/NavData.h"

#include <cmath>

namespace
{
// Link types that mean something to the AI.
const int LINK_HEIGHT_TESTED = 2; // a neighbour across it must bring the height closer
// The AI jumps on such a link while it is the one being travelled, and also as soon as the node
// before it is reached.
const int LINK_JUMP          = 4;
const int LINK_SPECIAL       = 10;
// A neighbour must be about 10 % closer in squared distance to take over.
const float CLOSEST_NODE_HYSTERESIS    = 1.1f;
const float TEMPORARY_DESTINATION_TIME = 0.5f;
// The node offset reaches this share of the node's arrival tolerance.
const float NODE_OFFSET_SHARE = 2.0f / 3.0f;
// Per call, not per second.
const float MOVE_BLEND_RATE = 0.9f;
// Below this difference the blend stops approaching and sets the wanted speed outright.
const float VELOCITY_SNAP   = 0.001f;
// Line of sight: sweeps of about this length, so each meets few grid cells.
const float SIGHT_SWEEP_LENGTH   = 10.0f;
const float SIGHT_RADIUS         = 0.3f;
const int   SIGHT_KINDS          = 0x40000003;
const int   SIGHT_EXCLUDED_KINDS = 0x2000000;
// The level cuts each sweep into steps of its own, so more sweeps than this
// only cost time: a far target is swept in longer pieces with the same answer.
const int   MAX_SIGHT_SWEEPS = 64;
const float LEVEL_SWEEP_STEP = 10.0f;
// No level is near this wide. A target farther off (an eye height of 1e18
// from a damaged type file) is not seen: its sweeps would take millions of
// steps a frame.
const float MAX_SIGHT_DISTANCE = 1.0e6f;
const int   GROUND_KINDS       = 2;
const float GROUND_PROBE_SHARE = 0.5f; // of the downward axis
// Ground-information updates without ground before the AI counts as airborne.
const int   GROUND_GRACE_UPDATES    = 5;
const float FIXED_AIM_HEIGHT        = 1.5f;
const float NON_AI_TARGET_AIM_RAISE = 0.5f;
// The debug shapes' drawing mode, and the one the level's debug drawing
// goes back to.
const u32 DEBUG_DRAW_MODE       = 0x05535555;
const u32 DRAW_MODE_AFTER_DEBUG = 0x05535335;

// The actor's position raised by its type's ground offset times its y scale.
vector3 FeetPoint(const CActor& a)
{
    // An actor without type information gets an offset of 0, so its feet point is its plain
    // position.
    const float offset = a.ActorTypeInfo() ? a.ActorTypeInfo()->m_GroundOffset : 0.0f;
    return a.m_Position + vector3(0.0f, offset * a.m_Scale.y, 0.0f);
}

radian3 CurrentAngles(const CActor& a)
{
    radian3 r;
    a.GetRotations(&r);
    return r;
}

// A type without the named hot point, or an AI without type information, falls back to the aim
// height above the feet, so callers get a usable point either way.
vector3 HotPointOrAimHeight(const CBaseAI& ai, const char* name)
{
    const CActorTypeInfo* type  = ai.ActorTypeInfo();
    const int             index = type ? type->FindHotPointIndex(name) : -1;
    // The index is passed on as a signed char, which holds no more than 127; a larger one would
    // wrap to a negative number.
    if (index < 0 || index > 127)
        return FeetPoint(ai) + vector3(0.0f, ai.AimAtHeight(), 0.0f);
    matrix4 m;
    ai.GetHotPoint((signed char)index, m);
    return m.GetTranslation();
}

// Null when the actor has no geometry, no mesh or a mesh of another type, so callers test one
// pointer for all three.
CDynamicMeshBase* DynamicMeshOf(const CActor& a)
{
    CMesh* mesh = a.m_pGeometry ? a.m_pGeometry->m_pMesh : nullptr;
    return mesh && mesh->m_Type == CMesh::TYPE_DYNAMIC ? dynamic_cast<CDynamicMeshBase*>(mesh) : nullptr;
}

// The AI keeps its nodes as const pointers, but the path search takes them non-const.
CNavNode* Writable(const CNavNode* node) { return const_cast<CNavNode*>(node); }
} // namespace

// ---- Navigation ------------------------------------------------------------------

CNavData* CBaseAI::NavData() const { return m_IgnoresNavigation || !m_pLevel ? nullptr : m_pLevel->m_pNavData; }

void CBaseAI::SetDesiredPosition(const vector3& p)
{
    // The closest-node lookup runs only when the point really changed, so this can be called every
    // update with the same target. The steering below still runs each time, because the AI itself
    // moves on.
    if (p.x != m_DesiredPosition.x || p.y != m_DesiredPosition.y || p.z != m_DesiredPosition.z)
    {
        m_DesiredPosition = p;
        if (const CNavData* nav = NavData())
            SetDestinationNode(nav->GetClosestNode(m_DesiredPosition));
    }
    // Sets the straight-line target first: UpdateDestinationPosition() returns without choosing
    // one when no path node is left, and this one then stands.
    SetDestinationPosition(m_DesiredPosition);
    UpdateDestinationPosition();
}

// A temporary destination wins over whatever is asked for here until its timer runs out, so
// steering code need not know about it.
void CBaseAI::SetDestinationPosition(const vector3& p)
{
    m_DestinationPosition = m_TemporaryDestinationTimer > 0.0f ? m_TemporaryDestination : p;
}

void CBaseAI::SetTemporaryDestinationPosition(const vector3& p)
{
    // A running temporary destination is not replaced or prolonged. A new one takes effect at the
    // next SetDestinationPosition(), not here.
    if (m_TemporaryDestinationTimer > 0.0f)
        return;
    m_TemporaryDestination      = p;
    m_TemporaryDestinationTimer = TEMPORARY_DESTINATION_TIME;
}

// A path leads to one particular node, so a change of node drops it. The empty first slot then
// makes Pathfind() search again.
void CBaseAI::SetDestinationNode(const CNavNode* node)
{
    if (node != m_pDestinationNode)
        ClearPathNodes();
    m_pDestinationNode = node;
}

void CBaseAI::ClearPathNodes()
{
    for (const CNavNode*& node : m_PathNodes)
        node = nullptr;
}

// Drops the node just reached and moves the rest up: with three slots, {A, B, C} becomes {B, C,
// null}. False means that the stored path is used up.
bool CBaseAI::UpdatePathNodes()
{
    // Runs upwards so that each slot is read before it is overwritten.
    for (int i = 0; i + 1 < PATH_NODES; ++i)
        m_PathNodes[i] = m_PathNodes[i + 1];
    m_PathNodes[PATH_NODES - 1] = nullptr;
    return m_PathNodes[0] != nullptr;
}

// True with no path node left, or when the only one left is already the closest node. After an
// incomplete search this marks the end of the reachable part.
bool CBaseAI::IsAsCloseAsCanGetToDestination()
{
    return !m_PathNodes[0] || (!m_PathNodes[1] && m_PathNodes[0] == m_pClosestNode);
}

float CBaseAI::DistanceSquaredToNode(const CNavNode* node) const
{
    // A colliding AI in the air is measured in all three dimensions, so passing high above a node
    // does not count as being near it. Otherwise height is ignored, and that includes an AI that
    // does not collide.
    if (Collides() && !IsOnGround())
        return (node->m_Position - m_Position).LengthSquared();
    return HorizontalDistanceSquared(node->m_Position, m_Position);
}

float CBaseAI::DistanceSquaredToNode2D(const CNavNode* node) const
{
    return HorizontalDistanceSquared(node->m_Position, m_Position);
}

// The return value is 1 in every case; whether the goal can be reached is told by m_PathComplete.
// The path is stored in m_PathNodes for UpdateDestinationPosition() to follow.
int CBaseAI::Pathfind()
{
    CNavData* nav = NavData();
    if (!nav)
    {
        // Without a graph there is no partial path to stop at, so the path counts as complete.
        m_PathComplete = 1;
        return 1;
    }
    // Nothing to search for: no destination node, or the AI is already at it. m_PathComplete keeps
    // the value of the last search.
    if (!m_pDestinationNode || m_pClosestNode == m_pDestinationNode)
        return 1;
    // The path in hand stays good while its next node is where the AI is or
    // one link away from it.
    const CNavNode* next = m_PathNodes[0];
    if (m_pSearchedDestination == m_pDestinationNode && next &&
        (next == m_pClosestNode || (m_pClosestNode && nav->GetLinkBetweenNodeToNode(m_pClosestNode, next))))
        return 1;
    // The navigation data belongs to the level, not to this AI, so what an earlier search left
    // there is cleared before the new goal is added.
    nav->ClearPathfindData();
    nav->AddGoalNode(Writable(m_pDestinationNode));
    const CNavData::CResult result = nav->Pathfind(Writable(m_pClosestNode), this);
    // A search that falls short still yields a path. With this at 0, UpdateDestinationPosition()
    // holds the AI at the closest node once that path is used up.
    m_PathComplete                 = result.m_GoalReached ? 1 : 0;
    // The copy goes through a local array because an array of plain node pointers cannot be passed
    // where the members hold const ones. No more than PATH_NODES nodes are kept; when a longer
    // path runs out, the empty first slot brings on a new search from there.
    CNavNode* nodes[PATH_NODES];
    CNavData::CopyNNodesFromPath(result.m_Path, nodes, PATH_NODES);
    for (int i = 0; i < PATH_NODES; ++i)
        m_PathNodes[i] = nodes[i];
    // Remembered so that the test above can tell whether the path in hand was searched for the
    // present destination.
    m_pSearchedDestination = m_pDestinationNode;
    return 1;
}

void CBaseAI::UpdateClosestNode()
{
    const CNavData* nav = NavData();
    if (!nav)
        return;
    const vector3 feet = FeetPoint(*this);
    // The whole graph is asked only this first time. Later calls move from the current node to a
    // linked one or to the next path node, so the closest node changes by one step per call at
    // most.
    if (!m_pClosestNode)
    {
        m_pClosestNode  = nav->GetClosestNode(feet);
        // There is no earlier node yet, so the previous one starts out equal to the closest.
        m_pPreviousNode = m_pClosestNode;
        return;
    }
    const float     d0        = HorizontalDistanceSquared(feet, m_pClosestNode->m_Position);
    const float     h0        = feet.y - m_pClosestNode->m_Position.y;
    const CNavNode* candidate = m_pClosestNode;
    float           best      = d0;
    // While following a path on the ground only the next path node may take over. A node beside
    // the route could otherwise become the closest and put the AI off its path.
    if (m_HeadingForPathNode && m_PathNodes[0] && IsOnGround())
    {
        // With the current node at a squared distance of 25, a next node at 23 does not take over
        // (1.1 * 23 = 25.3) but one at 22 does (24.2). This keeps the AI from flickering between
        // two nodes halfway.
        if (CLOSEST_NODE_HYSTERESIS * HorizontalDistanceSquared(feet, m_PathNodes[0]->m_Position) < d0)
            candidate = m_PathNodes[0];
    }
    else
        for (int k = 0; k < m_pClosestNode->m_LinkCount; ++k)
        {
            const CNavLink* link = nav->LinkAt(m_pClosestNode->m_Links[k]);
            if (!link)
                continue;
            // A link can be stored from either side, so the neighbour is whichever end is not the
            // current node.
            const CNavNode* neighbour = nav->StartOf(*link);
            if (neighbour == m_pClosestNode)
                neighbour = nav->EndOf(*link);
            const float d = CLOSEST_NODE_HYSTERESIS * HorizontalDistanceSquared(feet, neighbour->m_Position);
            // With the feet at height 4 and the current node at 0, a neighbour at 5 passes (1 is
            // less than 4) and one at 9 does not (5 is not). Horizontal distance alone could pick
            // a node on another storey.
            if (link->m_Type == LINK_HEIGHT_TESTED && !(std::fabs(feet.y - neighbour->m_Position.y) < std::fabs(h0)))
                continue;
            if (d < best)
            {
                candidate = neighbour;
                best      = d;
            }
        }
    if (candidate != m_pClosestNode)
    {
        // UpdateDestinationPosition() needs the node just left to find the link the AI is still
        // crossing, so it is saved before the closest node changes.
        m_pPreviousNode = m_pClosestNode;
        m_pClosestNode  = candidate;
    }
}

// Chooses between steering straight to the desired position, holding at the closest node and
// heading for the next path node. m_HeadingForPathNode records the choice for UpdateClosestNode().
void CBaseAI::UpdateDestinationPosition()
{
    const CNavData* nav = NavData();
    // Without a node to stand on (before the first closest-node update) the
    // AI steers straight, as it does without a graph.
    if (!nav || !m_pDestinationNode || !m_pClosestNode)
    {
        SetDestinationPosition(m_DesiredPosition);
        m_HeadingForPathNode = 0;
        return;
    }
    // On the destination node the graph has no more to offer: the last stretch goes straight to
    // the desired position.
    if (m_pDestinationNode == m_pClosestNode)
    {
        SetDestinationPosition(m_DesiredPosition);
        m_HeadingForPathNode = 0;
        ClearPathNodes();
        return;
    }
    // The goal was not reachable and the partial path is used up, so the AI stays at the closest
    // node instead of walking straight at a point the graph does not lead to.
    if (!m_PathComplete && IsAsCloseAsCanGetToDestination())
    {
        SetDestinationPosition(m_pClosestNode->m_Position);
        return;
    }
    if (const CNavNode* next = m_PathNodes[0])
    {
        // On the way from A to B the link is A-B throughout. Until B becomes the closest node, A
        // is the closest; after that, A is the previous one and the AI is still arriving at B.
        const CNavNode* from = next == m_pClosestNode ? m_pPreviousNode : m_pClosestNode;
        const CNavLink* link = from ? nav->GetLinkBetweenNodeToNode(from, next) : nullptr;
        if (link)
        {
            // Changes only when a link is found; without one the flag keeps its last value, while
            // m_pCurrentLink becomes null.
            m_OnSpecialLink = link->m_Type == LINK_SPECIAL ? 1 : 0;
            // Asked for again on every update on this link. That is harmless in the air, since
            // Jump() does nothing off the ground.
            if (link->m_Type == LINK_JUMP)
                Jump();
        }
        m_pCurrentLink = link;
        // Arrival takes both: the node has become the closest and lies within its own radius. For
        // a radius of 2, a distance of 1.9 arrives (3.61 is less than 4).
        if (next == m_pClosestNode && DistanceSquaredToNode(next) < next->m_Radius * next->m_Radius)
        {
            // The last stored node was reached. The destination set earlier stays until Pathfind()
            // fills the path again.
            if (!UpdatePathNodes())
                return;
            // The link leading out of the reached node is checked at once, so a jump starts at the
            // node and not one update later.
            const CNavLink* onward = nav->GetLinkBetweenNodeToNode(m_pClosestNode, m_PathNodes[0]);
            if (onward && onward->m_Type == LINK_JUMP)
                Jump();
        }
    }
    // Read again, because the arrival above may have moved the path up by one node.
    const CNavNode* next = m_PathNodes[0];
    if (!next)
        return;
    // The offset is drawn once per node. Drawing it on each update would make the target jump
    // about while the AI walks towards it.
    if (next != m_pOffsetNode)
    {
        m_NodeOffset.Zero();
        // The destination node is approached exactly. Other nodes get a random shift, so AIs on
        // the same route do not all head for the same point.
        if (next != m_pDestinationNode)
        {
            // For a radius of 3 each axis shifts by up to 2. The farthest corner is then about
            // 2.83 from the node, still within the arrival radius.
            const float r = NODE_OFFSET_SHARE * next->m_Radius;
            m_NodeOffset.x += x_frand(-r, r);
            m_NodeOffset.z += x_frand(-r, r);
        }
        m_pOffsetNode = next;
    }
    SetDestinationPosition(next->m_Position + m_NodeOffset);
    m_HeadingForPathNode = 1;
}

// ---- Movement and turning ------------------------------------------------------------

void CBaseAI::TurnAI(float angle, float dt)
{
    if (dt <= 0.0f)
        return;
    float step = m_TurnSpeed * dt;
    // An angle of exactly 0 gives a negative step here, which the limit below turns into 0.
    if (!(angle > 0.0f))
        step = -step;
    // Limits the step to the angle left, so the turn ends on target and does not swing back and
    // forth: with 0.1 to go and a step of 0.3, the AI turns 0.1.
    if (std::fabs(step) > std::fabs(angle))
        step = angle;
    // A rotation held as a quaternion turns into the angles built from it.
    radian3 angles = CurrentAngles(*this);
    angles.yaw     = x_ModAngle(angles.yaw + step);
    SetRotations(angles);
}

// Returns the signed angle as it was before this turn, so a caller can tell how far off the facing
// was.
float CBaseAI::TurnToFaceDirection(float yaw, float dt)
{
    const float angle = x_ModAngle2(x_MinAngleDiff(yaw, CurrentAngles(*this).yaw));
    TurnAI(angle, dt);
    return angle;
}

// The height is unnamed and unused: turning is about the vertical axis only.
float CBaseAI::TurnToFacePosition(float x, float, float z, float dt)
{
    const float angle = x_ModAngle2(YawToPosition(x, z));
    TurnAI(angle, dt);
    return angle;
}

float CBaseAI::TurnToFacePosition(const vector3& p, float dt) { return TurnToFacePosition(p.x, p.y, p.z, dt); }

void CBaseAI::MoveToPosition(const vector3& p, float dt) { MoveToPosition(p.x, p.y, p.z, dt); }

void CBaseAI::MoveToPosition(float x, float y, float z, float dt)
{
    // The AI moves along its own facing, not directly at the point, so it walks a curve until it
    // has turned. The second blend takes out sideways drift, and the rest of the velocity, such as
    // falling, is left alone.
    TurnToFacePosition(x, y, z, dt);
    BlendToVelocityInLocalDirection(m_Forward, MOVE_BLEND_RATE, m_MovementSpeed);
    BlendToVelocityInLocalDirection(m_Rightward, MOVE_BLEND_RATE, 0.0f);
}

void CBaseAI::BlendToVelocityInLocalDirection(const vector3& direction, float rate, float speed)
{
    const vector3 d = UnscaledWorldDirection(direction);
    // Physics is added on first use, since the velocity lives there. If there is still none
    // afterwards, the call does nothing.
    if (!m_pPhysics)
        AddPhysics();
    if (!m_pPhysics)
        return;
    // Only the part of the velocity along the direction changes. From 2 to a wanted 6 at a rate of
    // 0.9, calls give 5.6, 5.96, 5.996 and 5.9996; the next is within VELOCITY_SNAP and sets 6.
    // This takes a direction of unit length.
    vector3&    v       = m_pPhysics->m_Velocity;
    const float current = v.Dot(d);
    const float diff    = speed - current;
    if (std::fabs(diff) < VELOCITY_SNAP)
    {
        v -= d * current;
        v += d * speed;
    }
    else
        v += d * (diff * rate);
}

// ---- Angles and distances ------------------------------------------------------------

float CBaseAI::YAngleToPosition(float x, float z) const { return X_PI + x_atan2(x - m_Position.x, z - m_Position.z); }

float CBaseAI::YAngleToPosition(const vector3& p) const { return YAngleToPosition(p.x, p.z); }

// The turn needed to face the point, relative to the current yaw. YAngleToPosition() adds half a
// turn because yaw 0 faces down negative z: a point straight that way gives a full turn, the same
// as 0.
float CBaseAI::YawToPosition(float x, float z) const
{
    return x_MinAngleDiff(YAngleToPosition(x, z), CurrentAngles(*this).yaw);
}

float CBaseAI::YawToObject(const CActor* actor) const
{
    // No actor counts as straight ahead.
    return actor ? YawToPosition(actor->m_Position.x, actor->m_Position.z) : 0.0f;
}

float CBaseAI::AIRadius() const { return m_AIRadius * m_Scale.x; }

// The gap between the two outlines seen from above, not between the centres. Centres 3 apart with
// radii of 1 leave 1; with radii of 2 the result is -1, an overlap.
float CBaseAI::Distance2DBetweenAI(const CBaseAI& other) const
{
    return x_sqrt(HorizontalDistanceSquared(m_Position, other.m_Position)) - AIRadius() - other.AIRadius();
}

float CBaseAI::Distance2DSquaredBetweenAI(const CBaseAI& other) const
{
    const float r1 = AIRadius(), r2 = other.AIRadius();
    return HorizontalDistanceSquared(m_Position, other.m_Position) - r1 * r1 - r2 * r2;
}

// ---- Vision ------------------------------------------------------------------------

vector3 CBaseAI::VisionCheckPosition() const { return FeetPoint(*this) + UpwardInWorld() * (m_EyeHeight * m_Scale.y); }

// Tests range and view angles only. Whether something stands in between is left to VisionCheck(),
// which sweeps through the level.
bool CBaseAI::CanSeeObject(const CActor* target, float range, float horizontalFov, float verticalFov) const
{
    if (!target)
        return false;
    if ((target->m_Position - m_Position).LengthSquared() > range * range)
        return false;
    // The field of view is the full angle, so half of it lies to each side: 90 degrees allows 45
    // left and 45 right.
    if (std::fabs(YawTo(*target)) > std::fabs(horizontalFov) * 0.5f)
        return false;
    const CBaseAI* ai    = ActorAs<CBaseAI>(target);
    const vector3  aim   = ai ? FeetPoint(*ai) + vector3(0.0f, ai->AimAtHeight(), 0.0f) : target->m_Position;
    const vector3  eye   = FeetPoint(*this) + UpwardInWorld() * (m_EyeHeight * m_Scale.y);
    const float    flat  = x_sqrt(HorizontalDistanceSquared(aim, eye));
    // The angle from the eye up or down to the aim point, compared with the AI's own pitch, so an
    // AI that is tilted looks along its tilt.
    const float    pitch = x_atan2(aim.y - eye.y, flat);
    return std::fabs(x_ModAngle2(x_MinAngleDiff(pitch, CurrentAngles(*this).pitch))) <= std::fabs(verticalFov) * 0.5f;
}

int CBaseAI::VisionCheck()
{
    const CActor* target = m_VisionTarget;
    // Cleared first, so each early return, and a line on which nothing is hit, leaves the target
    // unseen.
    m_TargetVisible      = 0;
    if (!target || !m_pLevel)
        return 1;
    const vector3  from = VisionCheckPosition();
    const CBaseAI* ai   = ActorAs<CBaseAI>(target);
    const vector3  to = ai ? ai->AimAtPoint(AIM_CHEST) : target->m_Position + UpwardInWorld() * NON_AI_TARGET_AIM_RAISE;
    const vector3  line     = to - from;
    const float    distance = line.Length();
    // A point at infinity (or not a number) is not seen, nor one past any level.
    if (!std::isfinite(distance) || distance > MAX_SIGHT_DISTANCE)
        return 1;
    // A distance of 35 gives 3 sweeps of about 11.7, and 15 gives a single one. At 5000 the limit
    // applies: 64 sweeps of about 78.
    const float pieces = distance / SIGHT_SWEEP_LENGTH;
    int         n      = pieces < (float)MAX_SIGHT_SWEEPS ? (int)pieces : MAX_SIGHT_SWEEPS;
    if (n < 2)
        n = 1;
    CCollision c;
    for (int i = 0; i < n; ++i)
    {
        const vector3 start = from + line * ((float)i / (float)n);
        // The last sweep ends exactly on the target point, free of rounding from the fractions.
        const vector3 end   = i + 1 == n ? to : from + line * ((float)(i + 1) / (float)n);
        if (m_pLevel->FindClosestBlockingCollisionFromSphere(c, this, SIGHT_KINDS, start, end - start, SIGHT_RADIUS, 0,
                                                             0, SIGHT_EXCLUDED_KINDS, nullptr, LEVEL_SWEEP_STEP))
        {
            // The sweeps run outwards from the eye, so the first hit decides: the target itself
            // means seen, anything else blocks the view. Later pieces need no test.
            m_TargetVisible = c.m_Target == target ? 1 : 0;
            return 1;
        }
    }
    return 1;
}

// ---- Aiming and markers --------------------------------------------------------------

vector3 CBaseAI::AimAtPoint(eAimAt kind) const
{
    // A kind not listed here drops out of the switch and gets the aim height above the feet.
    switch (kind)
    {
    case AIM_CHEST:
        return HotPointOrAimHeight(*this, "AimChest");
    case AIM_HEAD:
        return HotPointOrAimHeight(*this, "AimHead");
    case AIM_FIXED:
        return FeetPoint(*this) + vector3(0.0f, FIXED_AIM_HEIGHT, 0.0f);
    case AIM_WEAKPOINT:
        return WeakPointPosition();
    }
    return FeetPoint(*this) + vector3(0.0f, AimAtHeight(), 0.0f);
}

vector3 CBaseAI::WeakPointPosition() const { return HotPointOrAimHeight(*this, "AimWeakpoint"); }

void CBaseAI::SetAIMarker(const CActor* marker)
{
    // Any other actor, or a marker of another type, is ignored and the present front marker stays.
    const CAIMarker* front = ActorAs<CAIMarker>(marker);
    if (front && front->m_MarkerType == CAIMarker::TYPE_FRONT)
        SetFrontMarker(front);
}

// ---- Accessories ------------------------------------------------------------------------

void CBaseAI::InitAccessories()
{
    // Set again only when a slot is really filled, which lets UnlinkAccessories() return early for
    // an AI without any.
    m_HasAccessories = 0;
    for (AccessoryData& slot : m_Accessories)
    {
        // Reset before any of the skips below, so a slot that gets no accessory reads as empty.
        slot.m_pAccessory = nullptr;
        slot.m_Active     = 0;
        if (slot.m_TypeName.empty() || !m_pLevel)
            continue;
        CActor* spawned =
            m_pLevel->SpawnActor(CActorTrackingId::TrackingId(*this), slot.m_TypeName.c_str(), m_Position, nullptr);
        if (!spawned)
        {
            GameServices::LogWarning("%s: no accessory of type \"%s\"", m_DebugName.c_str(), slot.m_TypeName.c_str());
            continue;
        }
        spawned->SetDebugName("accessory");
        // Any other actor stays in the level, outside the slots.
        CAIAccessory* accessory = ActorAs<CAIAccessory>(spawned);
        if (!accessory)
            continue;
        const CActorTypeInfo* type = ActorTypeInfo();
        accessory->SetOwner(this, type ? type->FindHotPointIndex(slot.m_HotPointName.c_str()) : -1);
        slot.m_pAccessory = accessory;
        // Marks the slot as taken; it does not follow whether the accessory is switched on. One
        // spawned for a hidden AI is switched off below and still holds its slot.
        slot.m_Active     = 1;
        if (IsHidden())
            accessory->SetActive(0);
        m_HasAccessories = 1;
    }
}

// Only forgets the accessory and frees its slot; the actor itself is not touched. An accessory in
// no slot changes nothing.
void CBaseAI::RemoveAccessory(const CActor* accessory)
{
    for (AccessoryData& slot : m_Accessories)
        if (slot.m_Active && slot.m_pAccessory == accessory)
        {
            slot.m_pAccessory = nullptr;
            slot.m_Active     = 0;
            return;
        }
}

void CBaseAI::UnlinkAccessories()
{
    if (!m_HasAccessories)
        return;
    for (AccessoryData& slot : m_Accessories)
        if (slot.m_Active && slot.m_pAccessory)
            slot.m_pAccessory->UnlinkFromOwner();
}

// ---- Ground, water and fire --------------------------------------------------------------

void CBaseAI::UpdateOnGround()
{
    if (const CGroundInfo* ground = CGroundInfo::Find(*this); ground && ground->m_Tracking)
    {
        // Up to 4 updates without ground still count as standing, the 5th as airborne, so small
        // bumps and steps do not interrupt walking or jumping.
        m_OnGround = ground->m_FramesWithoutGround < GROUND_GRACE_UPDATES ? 1 : 0;
        return;
    }
    // Without tracked ground information, a sweep of zero radius from the feet along the downward
    // axis decides at once, with no grace period. Without a level the AI is not on the ground.
    CCollision c;
    m_OnGround = m_pLevel && m_pLevel->FindClosestBlockingCollisionFromSphere(c, this, GROUND_KINDS, FeetPoint(*this),
                                                                              m_Downward * GROUND_PROBE_SHARE, 0.0f, 0,
                                                                              0, 0, nullptr, LEVEL_SWEEP_STEP)
                     ? 1
                     : 0;
}

bool CBaseAI::IsOnGround() const { return m_OnGround != 0; }
void CBaseAI::SetOnFire(int onFire) { m_OnFire = onFire ? 1 : 0; }
bool CBaseAI::IsUnderwater() const { return m_Underwater != 0; }
bool CBaseAI::IsOnWaterSurface() const { return m_OnWaterSurface != 0; }
bool CBaseAI::IsInWater() const { return IsUnderwater() || IsOnWaterSurface(); }
bool CBaseAI::IsInShallowWater() const { return m_InShallowWater != 0; }
bool CBaseAI::IsOnFire() const { return m_OnFire != 0; }

// Shallow means that the feet are in fluid but a point higher up is not. A shallow-water height of
// 1 on an AI scaled by 2 puts that point 2 above the feet.
int CBaseAI::UpdateInShallowWater()
{
    m_InShallowWater = 0;
    vector3 p        = FeetPoint(*this);
    if (!m_pLevel || !m_pLevel->FluidRegionContaining(p))
        return 0;
    p.y += m_ShallowWaterHeight * m_Scale.y;
    // Too deep to be shallow. The underwater and surface flags are left as they were.
    if (m_pLevel->FluidRegionContaining(p))
        return 0;
    m_InShallowWater = 1;
    // Wading excludes the other two states, so IsInWater() is false in shallow water.
    m_Underwater     = 0;
    m_OnWaterSurface = 0;
    return 1;
}

// Only a standing AI can jump; 0 means that no jump was started.
int CBaseAI::Jump() { return IsOnGround() ? AIStateSetMode("Jump") : 0; }

// ---- Lip sync -------------------------------------------------------------------------------

bool CBaseAI::SetLipSyncAnimLayer(int modeId)
{
    CDynamicMeshBase* mesh = DynamicMeshOf(*this);
    // A mode of 0 or less ends the lip sync. That succeeds even without a mesh, and the layer
    // number is cleared so that nothing refers to it later.
    if (modeId <= 0)
    {
        if (mesh && m_LipSyncLayer)
            mesh->RemoveAnimLayer(m_LipSyncLayer);
        m_LipSyncLayer = 0;
        return true;
    }
    if (!mesh)
        return false;
    const CAnimationVariation* animation = GetModeAnimation(ModeInfo(modeId));
    // A layer is added only for a mode with an animation, and one still in use is taken again, so
    // speech following speech does not pile up layers.
    if (animation && !m_LipSyncLayer)
        m_LipSyncLayer = mesh->AddAnimLayer();
    CAnimData request;
    // A mode without an animation is requested as index -1, looping at normal speed.
    request.m_Animation = animation ? animation->m_AnimationIndex : -1;
    request.m_PlayMode  = animation ? Anim::ePlayMode(animation->m_PlayMode) : Anim::PLAY_LOOP;
    request.m_RootFlags = 0;
    request.m_Speed     = animation ? animation->m_Scale : 1.0f;
    request.m_BlendType = CMesh::BLEND_NONE;
    request.m_BlendTime = 0.0f;
    request.m_Flags     = 0;
    return mesh->AnimLayer_QueueAnim(m_LipSyncLayer, request, 0) != 0;
}

void CBaseAI::UpdateLipSyncAnimLayer(float)
{
    CDynamicMeshBase* mesh = m_LipSyncLayer ? DynamicMeshOf(*this) : nullptr;
    // The layer is removed once its animation has ended, and 0 then marks that there is none.
    // Without that, the next call would ask about a removed layer.
    if (mesh && mesh->AnimLayer_GetAnimReachedEnd(m_LipSyncLayer))
    {
        mesh->RemoveAnimLayer(m_LipSyncLayer);
        m_LipSyncLayer = 0;
    }
}

// ---- Debug drawing --------------------------------------------------------------------------

void CBaseAI::RenderMarker(const vector3& p, color c, float size)
{
    // The camera used for rendering comes first, then the current one, then the level's default.
    // Without any, the marker keeps a yaw of 0.
    const CCamera* camera = m_pLevel ? (m_pLevel->m_pRenderCamera    ? m_pLevel->m_pRenderCamera
                                        : m_pLevel->m_pCurrentCamera ? m_pLevel->m_pCurrentCamera
                                                                     : m_pLevel->DefaultCamera())
                                     : nullptr;
    float          yaw    = 0.0f;
    if (camera)
        yaw = X_PI + x_atan2(p.x - camera->m_Position.x, p.z - camera->m_Position.z);
    // Square to the camera: its sides run along the facing's right and up.
    const vector3 right(x_cos(yaw) * size, 0.0f, -x_sin(yaw) * size);
    const vector3 up(0.0f, size, 0.0f);
    // Two triangles sharing the diagonal from lower left to upper right. The size is half a side,
    // so the square is twice that wide.
    const vector3 corners[6] = {p - right - up, p + right - up, p + right + up,
                                p - right - up, p + right + up, p - right + up};
    color         colours[6] = {c, c, c, c, c, c};
    DRAW_SetMode(DEBUG_DRAW_MODE);
    // The corners are already world positions, so no matrix is set.
    DRAW_SetL2W(nullptr, nullptr);
    DRAW_Triangles(6, corners, colours, nullptr, nullptr);
    DRAW_SetMode(DRAW_MODE_AFTER_DEBUG);
}

void CBaseAI::DebugDrawDisc(const vector3& centre, float radius, color c) const
{
    vector3 points[16];
    color   colours[16];
    // Eight straight pieces of 45 degrees form a flat outline around the centre. Each has its own
    // start and end, hence 16 points, and the last one ends where the first began.
    for (int k = 0; k < 8; ++k)
    {
        const float a0 = (float)k * (X_PI / 4.0f), a1 = (float)(k + 1) * (X_PI / 4.0f);
        points[2 * k]      = centre + vector3(radius * x_sin(a0), 0.0f, radius * x_cos(a0));
        points[2 * k + 1]  = centre + vector3(radius * x_sin(a1), 0.0f, radius * x_cos(a1));
        colours[2 * k]     = c;
        colours[2 * k + 1] = c;
    }
    DRAW_SetMode(DEBUG_DRAW_MODE);
    DRAW_SetL2W(nullptr, nullptr);
    DRAW_Lines(16, points, colours);
    DRAW_SetMode(DRAW_MODE_AFTER_DEBUG);
}
