/*
 * Turns a list of nodes into a timed curve and answers where a mover is, how it is turned and
 * scaled, and which way it heads at a time t. Nodes come from a text file or from AddNode.
 * CalculateSplineCoefficients then stores a cubic on each node for the stretch that leaves it, and
 * CalculateTimes stores arrival and departure times. The queries only read those stored values, so
 * both passes must run after nodes change and before a query. The retiming methods measure the
 * curve through the same queries, rewrite the segment times and end with CalculateTimes.
 */
#include "world/Path.h"

#include "base/x_math.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "engine/gfx/PS2_Draw.h"
#include "game/Game.h"
#include "render/DebugPrimitives.h"

#include <cstddef>

namespace
{
// A file may announce at most this many nodes; more is taken as corrupt.
const int MAX_ANNOUNCED_NODES = 65536;

// One budget shared by all paths: UnitTangent counts it down and is silent once it reaches zero,
// so a bad path queried every frame cannot flood the log.
int g_InvalidTangentWarnings = 2;

// The remainder of t over a positive total, never negative.
float Wrap(float t, float total)
{
    // The remainder keeps the sign of t, so a negative one is moved up by one total: t = -1 with a
    // total of 12 gives -1, then 11.
    const float r = x_fmod(t, total);
    return r < 0.0f ? r + total : r;
}
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each row ties a file key to a type and a byte offset, so the type given must agree with the
// member at that offset. The row with a null name ends the table. Coefficients and arrival times
// can be read from a file, but CPath::CreateByParsing computes them afresh once the nodes are in.
const CProperty        CPathNode::MemberProperties[] = {
           {"p_po", CProperty::TYPE_VECTOR3, int(offsetof(CPathNode, m_Position)), nullptr},
           {"p_s", CProperty::TYPE_VECTOR3, int(offsetof(CPathNode, m_Scale)), nullptr},
           {"QRot", CProperty::TYPE_QUATERNION, int(offsetof(CPathNode, m_Rotation)), nullptr},
           {"p_ar", CProperty::TYPE_FLOAT, int(offsetof(CPathNode, m_ArrivalRadius)), nullptr},
           {"p_la", CProperty::TYPE_FLOAT, int(offsetof(CPathNode, m_LookAhead)), nullptr},
           {"p_xr", CProperty::TYPE_FLOAT, int(offsetof(CPathNode, m_XR)), nullptr},
           {"p_yr", CProperty::TYPE_FLOAT, int(offsetof(CPathNode, m_YR)), nullptr},
           {"p_st", CProperty::TYPE_FLOAT, int(offsetof(CPathNode, m_StopTime)), nullptr},
           {"Time", CProperty::TYPE_FLOAT, int(offsetof(CPathNode, m_SegmentTime)), nullptr},
           {"p_nt", CProperty::TYPE_FLOAT, int(offsetof(CPathNode, m_ArrivalTime)), nullptr},
           {"p_xt", CProperty::TYPE_FLOAT, int(offsetof(CPathNode, m_DepartureTime)), nullptr},
           {"p_rn", CProperty::TYPE_FLOAT, int(offsetof(CPathNode, m_ReturnArrivalTime)), nullptr},
           {"p_rx", CProperty::TYPE_FLOAT, int(offsetof(CPathNode, m_ReturnDepartureTime)), nullptr},
           {"p_nt", CProperty::TYPE_FLOAT, int(offsetof(CPathNode, m_ArrivalTime)), nullptr},
           {"p_te", CProperty::TYPE_FLOAT, int(offsetof(CPathNode, m_Tension)), nullptr},
           {"Bias", CProperty::TYPE_FLOAT, int(offsetof(CPathNode, m_Bias)), nullptr},
           {"p_co", CProperty::TYPE_FLOAT, int(offsetof(CPathNode, m_Continuity)), nullptr},
           {"p_a", CProperty::TYPE_VECTOR3, int(offsetof(CPathNode, m_A)), nullptr},
           {"p_b", CProperty::TYPE_VECTOR3, int(offsetof(CPathNode, m_B)), nullptr},
           {"p_c", CProperty::TYPE_VECTOR3, int(offsetof(CPathNode, m_C)), nullptr},
           {"p_d", CProperty::TYPE_VECTOR3, int(offsetof(CPathNode, m_D)), nullptr},
           {nullptr, 0, 0, nullptr},
};

// The path's kind is not here because the file gives it as a word, which ParseProperty turns into
// the enum. A total time read through this table is replaced by CalculateTimes as soon as the path
// has a node.
const CProperty CPath::MemberProperties[] = {
    {"Id", CProperty::TYPE_INT, int(offsetof(CPath, m_Id)), nullptr},
    {"p_t", CProperty::TYPE_FLOAT, int(offsetof(CPath, m_TotalTime)), nullptr},
    {"p_us", CProperty::TYPE_BOOL, int(offsetof(CPath, m_UseScale)), nullptr},
    {"p_ur", CProperty::TYPE_BOOL, int(offsetof(CPath, m_UseRotation)), nullptr},
    {"p_nm", CProperty::TYPE_BOOL, int(offsetof(CPath, m_NormalizeBySpeed)), nullptr},
    {"p_sc", CProperty::TYPE_BOOL, int(offsetof(CPath, m_SnapToPath)), nullptr},
    {"p_is", CProperty::TYPE_VECTOR3, int(offsetof(CPath, m_IS)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

// ---------------------------------------------------------------- nodes

void CPathNode::Initialize()
{
    // Unit scale and identity rotation let a node that sets neither blend as no change. A segment
    // time of zero leaves no travel interval before the node, so the path jumps to it until a time
    // is set.
    m_Position          = vector3(0.0f, 0.0f, 0.0f);
    m_RotationAngles[0] = m_RotationAngles[1] = m_RotationAngles[2] = 0.0f;
    m_Scale                                                         = vector3(1.0f, 1.0f, 1.0f);
    m_Rotation.Identity();
    m_ArrivalRadius = 2.0f;
    m_LookAhead     = 2.0f;
    m_XR = m_YR   = 0.0f;
    m_StopTime    = 0.0f;
    m_UseRotation = m_UseScale = 0;
    m_SegmentTime = m_ArrivalTime = m_DepartureTime = 0.0f;
    m_ReturnArrivalTime = m_ReturnDepartureTime = 0.0f;
    m_Tension = m_Bias = m_Continuity = 0.0f;
    m_A = m_B = m_C = m_D = vector3(0.0f, 0.0f, 0.0f);
    m_SegmentLength       = 0.0f;
}

// Takes degrees and keeps them beside the quaternion built from them. Quaternion products do not
// commute, so another order of the three factors would turn the same angles into a different
// orientation. The node's m_UseRotation is not touched here.
void CPathNode::SetRotation(float x, float y, float z)
{
    m_RotationAngles[0] = x;
    m_RotationAngles[1] = y;
    m_RotationAngles[2] = z;
    // Degrees to radians, pi / 180: 90 becomes about 1.5708.
    const float k       = 0.017453292f;
    quaternion  qx, qy, qz;
    qx.SetAxisAngle(vector3(1.0f, 0.0f, 0.0f), x * k);
    qy.SetAxisAngle(vector3(0.0f, 1.0f, 0.0f), y * k);
    qz.SetAxisAngle(vector3(0.0f, 0.0f, 1.0f), z * k);
    m_Rotation = qy * qx * qz;
    // Takes out the rounding of the products; EvaluateSegment reads the dot product of two
    // rotations as a cosine, which holds only for unit length.
    m_Rotation.Normalize();
}

bool CPathNode::ParseProperty(CTextFileParser& parser)
{
    if (!parser.GetProperty(this, MemberProperties))
        return false;
    // Marks this node only. Whether a rotation is handed out depends on the path's own
    // m_UseRotation.
    if (parser == "QRot")
        m_UseRotation = 1;
    return true;
}

// Reads the lines indented deeper than the node's own and stops on the first that is not. The
// parser is then already on the caller's next line, so the caller must not advance again. A
// property that fails is noted and skipped, and the node is kept.
CPathNode* CPathNode::CreateByParsing(CTextFileParser& parser)
{
    CPathNode* node = g_Game ? g_Game->CreatePathNode() : new CPathNode;
    if (!node)
        return nullptr;
    const int base = parser.Indentation();
    parser.GetNext();
    while (!parser.IsDone() && parser.Indentation() > base)
    {
        if (node->ParseProperty(parser))
            parser.NoteSuccess("");
        else
            parser.NoteFailure("Path node property");
        parser.GetNext();
    }
    return node;
}

// ---------------------------------------------------------------- the path

void CBasePath::Init()
{
    // With a total of zero a closed path stands at node 0 until CalculateTimes runs. The node list
    // is left alone; ClearPath empties it.
    m_Type      = CLOSED;
    m_TotalTime = 0.0f;
    m_UseScale = m_UseRotation = m_NormalizeBySpeed = 0;
    m_IS                                            = vector3(0.0f, 0.0f, 0.0f);
}

// The path owns its nodes, so pointers returned by AddNode are dead after this. The total time
// keeps its old value, but the time queries test for an empty list before using it.
void CBasePath::ClearPath()
{
    for (CPathNode* n : m_Nodes)
        delete n;
    m_Nodes.clear();
}

// The segment time is the time taken to reach this node from the one before it, not to leave it.
// Neither coefficients nor times are brought up to date here, so a caller adds all its nodes and
// then runs both passes. The path keeps ownership of the node returned.
CPathNode* CBasePath::AddNode(const vector3& position, float segmentTime, float stopTime)
{
    CPathNode* node     = g_Game ? g_Game->CreatePathNode() : new CPathNode;
    node->m_Position    = position;
    node->m_SegmentTime = segmentTime;
    node->m_StopTime    = stopTime;
    m_Nodes.push_back(node);
    return node;
}

// Returns -1 for a bad index or where an open path ends. A mode other than FORWARD walks backward.
// On a ping-pong path the end turns the index round, so with last = 3 a forward step from 3 gives
// 2, but the mode is the caller's and the caller has to switch it.
int CBasePath::GetNextPointIndex(int i, PathModeType mode) const
{
    if (!IsPointValid(i))
        return -1;
    const int last = GetEndIndex();
    if (mode == FORWARD)
        switch (m_Type)
        {
        case OPEN:
            return i < last ? i + 1 : -1;
        case CLOSED:
            return i < last ? i + 1 : 0;
        case PING_PONG:
            return i < last ? i + 1 : i - 1;
        default:
            return -1;
        }
    switch (m_Type)
    {
    case OPEN:
        return i > 0 ? i - 1 : -1;
    case CLOSED:
        return i > 0 ? i - 1 : last;
    case PING_PONG:
        return i > 0 ? i - 1 : i + 1;
    default:
        return -1;
    }
}

// Builds Hermite cubics whose tangents are shaped by tension, bias and continuity. It can be const
// and still write because the list holds pointers and the nodes themselves are not const. Times
// play no part, so retiming a path does not call for another run, while moving a node does, also
// for its neighbours' stretches.
void CBasePath::CalculateSplineCoefficients() const
{
    const int  n      = GetCount();
    const bool closed = m_Type == CLOSED;
    for (int i = 0; i < n; i++)
    {
        const CPathNode& node = *m_Nodes[(size_t)i];
        // Neighbours wrap on a closed path: with four nodes, node 3 leads to 0 and looks ahead to
        // 1, and node 0 looks back to 3. On other paths the end point is repeated instead, which
        // makes the missing chord zero.
        const int        next = i + 1 < n ? i + 1 : (closed ? 0 : i);
        const vector3    p0   = node.m_Position;
        const vector3    p1   = m_Nodes[(size_t)next]->m_Position;
        vector3          p2   = p1;
        if (closed)
            p2 = m_Nodes[(size_t)((i + 2) % n)]->m_Position;
        else if (i + 2 < n)
            p2 = m_Nodes[(size_t)i + 2]->m_Position;
        vector3 pm = p0;
        if (closed)
            pm = m_Nodes[(size_t)((i - 1 + n) % n)]->m_Position;
        else if (i >= 1)
            pm = m_Nodes[(size_t)i - 1]->m_Position;

        const CPathNode& e  = *m_Nodes[(size_t)next];
        const float      t0 = node.m_Tension, b0 = node.m_Bias, c0 = node.m_Continuity;
        const float      t1 = e.m_Tension, b1 = e.m_Bias;
        // ts is the tangent on leaving p0 and td the one on reaching p1. With all shape settings
        // zero each is the mean of the two chords that meet there.
        const vector3    ts =
            ((p0 - pm) * ((1 - t0) * (1 + b0) * (1 + c0)) + (p1 - p0) * ((1 - t0) * (1 - b0) * (1 - c0))) * 0.5f;
        const vector3 td =
            ((p1 - p0) * ((1 - t1) * (1 + b1) * (1 - c0)) + (p2 - p1) * ((1 - t1) * (1 - b1) * (1 + c0))) * 0.5f;
        CPathNode& out = *m_Nodes[(size_t)i];
        // Chosen so that s = 0 gives p0 and s = 1 gives p1, as the four sum to p1. For evenly
        // spaced points 0, 1, 2, 3 the stretch from 1 to 2 has both tangents 1, so A and B vanish,
        // C is 1 and the motion is even.
        out.m_A        = p0 * 2.0f - p1 * 2.0f + ts + td;
        out.m_B        = p0 * -3.0f + p1 * 3.0f - ts * 2.0f - td;
        out.m_C        = ts;
        out.m_D        = p0;
    }
}

// Lays the nodes on one time line. Take a ping-pong path with segment times 0, 2, 3 and stops 1,
// 0, 1: arrivals are 0, 3, 6 and departures 1, 3, 7. Going back, node 1 is reached at 10 and node
// 0 at 12, which is the total.
void CBasePath::CalculateTimes()
{
    const int n = GetCount();
    if (n == 0)
        return;
    float time = 0.0f;
    for (int i = 0; i < n; i++)
    {
        CPathNode& node = *m_Nodes[(size_t)i];
        // Node 0 is where time starts, so its own segment time is left out here; on a closed path
        // it is the time of the closing stretch, added at the end.
        if (i > 0)
            time += node.m_SegmentTime;
        node.m_ArrivalTime = time;
        time += node.m_StopTime;
        node.m_DepartureTime = time;
    }
    if (m_Type == PING_PONG)
    {
        // Steps back over the last node's stop, since the loop adds it again; the stop at the turn
        // is thus counted once. In the example u starts at 7 - 1 = 6.
        float u = time - m_Nodes[(size_t)n - 1]->m_StopTime;
        for (int j = n - 1; j >= 0; j--)
        {
            CPathNode& node = *m_Nodes[(size_t)j];
            if (j < n - 1)
                u += m_Nodes[(size_t)j + 1]->m_SegmentTime;
            node.m_ReturnArrivalTime   = u;
            node.m_ReturnDepartureTime = u + node.m_StopTime;
            u += node.m_StopTime;
        }
        // Node 0's stop is taken off because the next lap begins with it. Left in, the mover would
        // wait there twice.
        time = u - m_Nodes[0]->m_StopTime;
    }
    if (m_Type == CLOSED)
        time += m_Nodes[0]->m_SegmentTime;
    m_TotalTime = time;
}

// Ends the travel interval that starts at node i. For the last node of a closed path this equals
// the total time. For the last node of other paths it is the node's own arrival, which gives an
// empty interval, so no travel is found past the end.
float CBasePath::NextArrival(int i) const
{
    const int n = GetCount();
    if (i + 1 < n)
        return m_Nodes[(size_t)i + 1]->m_ArrivalTime;
    if (m_Type == CLOSED)
        return m_Nodes[(size_t)n - 1]->m_DepartureTime + m_Nodes[0]->m_SegmentTime;
    return m_Nodes[(size_t)i]->m_ArrivalTime;
}

// Blends from node i toward its successor, with s from 0 to 1. Each output may be null, and
// rotation and scale are left unwritten when the path's flags are off, so callers should fill them
// beforehand. The last node of a path that is not closed has no successor and gives its own pose.
void CBasePath::EvaluateSegment(int i, float s, vector3* position, quaternion* rotation, vector3* scale) const
{
    const int        n    = GetCount();
    const int        end  = i + 1 < n ? i + 1 : (m_Type == CLOSED ? 0 : i);
    const CPathNode& a    = *m_Nodes[(size_t)i];
    const CPathNode& e    = *m_Nodes[(size_t)end];
    const bool       stay = end == i;
    if (position)
        *position = stay ? a.m_Position : ((a.m_A * s + a.m_B) * s + a.m_C) * s + a.m_D;
    if (rotation && m_UseRotation)
    {
        if (stay)
            *rotation = a.m_Rotation;
        else
        {
            const quaternion& q1 = a.m_Rotation;
            quaternion        q2 = e.m_Rotation;
            float             c  = q1.Dot(q2);
            // A quaternion and its negative are the same rotation, so flipping one makes the blend
            // take the shorter way round.
            if (c <= 0.0f)
            {
                q2 = -q2;
                c  = q1.Dot(q2);
            }
            const float sn = x_sqrt(1.0f - c * c < 0.0f ? c * c - 1.0f : 1.0f - c * c);
            // The rotations nearly coincide here, and the weights below would divide by almost
            // zero.
            if (sn < 0.001f)
                *rotation = q1;
            else
            {
                // Spherical blend: the weights are 1 and 0 at s = 0, and with th at a right angle
                // both are about 0.7071 at s = 0.5.
                const float th = x_atan2(sn, c);
                const float k1 = x_sin((1.0f - s) * th) / sn;
                const float k2 = x_sin(s * th) / sn;
                *rotation      = quaternion(q1.x * k1 + q2.x * k2, q1.y * k1 + q2.y * k2, q1.z * k1 + q2.z * k2,
                                            q1.w * k1 + q2.w * k2);
            }
        }
    }
    if (scale && m_UseScale)
        *scale = stay ? a.m_Scale : a.m_Scale + (e.m_Scale - a.m_Scale) * s;
}

// Finds the stop or travel interval that holds t and writes the pose there. Returns the node stood
// at or last left, which on the way back is the higher index, or -1 for an empty path. Intervals
// include their start but not their end, so a node without a stop has an empty stop and its
// arrival time falls to the travel that follows. A t held by no interval, such as a negative one
// on an open path, gives node 0.
int CBasePath::GetSplinePosition(float t, vector3* position, quaternion* rotation, vector3* scale) const
{
    const int n = GetCount();
    if (n == 0)
        return -1;
    const auto at = [&](int i)
    {
        const CPathNode& node = *m_Nodes[(size_t)i];
        if (position)
            *position = node.m_Position;
        if (rotation && m_UseRotation)
            *rotation = node.m_Rotation;
        if (scale && m_UseScale)
            *scale = node.m_Scale;
        return i;
    };
    if (m_Type == OPEN)
    {
        if (t >= m_TotalTime)
            return at(n - 1);
    }
    else
    {
        // A zero total has no remainder: the path stands at node 0.
        if (!(m_TotalTime > 0.0f))
            return at(0);
        t = x_fmod(t, m_TotalTime);
    }
    const bool pingPong = m_Type == PING_PONG;
    for (int i = 0; i < n; i++)
    {
        const CPathNode& node    = *m_Nodes[(size_t)i];
        const int        next    = i + 1 < n ? i + 1 : (m_Type == CLOSED ? 0 : i);
        const float      nextArr = NextArrival(i);
        if (node.m_ArrivalTime <= t && t < node.m_DepartureTime)
            return at(i);
        // The test also guards the division: if t lies at or after the departure and before the
        // next arrival, their difference is above zero.
        if (node.m_DepartureTime <= t && t < nextArr)
        {
            EvaluateSegment(i, (t - node.m_DepartureTime) / (nextArr - node.m_DepartureTime), position, rotation,
                            scale);
            return i;
        }
        if (pingPong)
        {
            const CPathNode& e = *m_Nodes[(size_t)next];
            // The way back runs through the same stretch from next to i, so next's stop comes
            // first and the travel to i after it.
            if (e.m_ReturnArrivalTime <= t && t < e.m_ReturnDepartureTime)
                return at(next);
            if (e.m_ReturnDepartureTime <= t && t < node.m_ReturnArrivalTime)
            {
                // The stored cubic runs forward only, hence 1 - u. In the example of
                // CalculateTimes, t = 11 lies between leaving node 1 at 10 and reaching node 0 at
                // 12, so u is 0.5 and node 1 is returned.
                const float u = (t - e.m_ReturnDepartureTime) / (node.m_ReturnArrivalTime - e.m_ReturnDepartureTime);
                EvaluateSegment(i, 1.0f - u, position, rotation, scale);
                return next;
            }
        }
    }
    return at(0);
}

// Finds the stretch for t, takes the derivative of its cubic and scales it to length one. A
// derivative of zero length cannot be scaled, so the result is then a zero vector, which callers
// must expect. An empty path gives zero too.
vector3 CBasePath::UnitTangent(float t) const
{
    const int n = GetCount();
    if (n == 0)
        return vector3(0.0f, 0.0f, 0.0f);
    const float total = m_TotalTime;
    if (m_Type == OPEN)
        t = t < 0.0f ? 0.0f : t > total ? total : t;
    else
        t = total > 0.0f ? Wrap(t, total) : 0.0f;

    int   segment = n - 1;
    float s       = 0.0f;
    bool  back    = false;
    int   prev    = 0;
    for (int i = 0; i < n; i++)
    {
        const CPathNode& node = *m_Nodes[(size_t)i];
        const CPathNode& p    = *m_Nodes[(size_t)prev];
        if (t < node.m_ArrivalTime)
        {
            const float span = node.m_ArrivalTime - p.m_ArrivalTime;
            segment          = prev;
            s                = span > 0.0f ? (t - p.m_ArrivalTime) / span : 0.0f;
            break;
        }
        if (t <= node.m_DepartureTime)
        {
            segment = i;
            s       = 0.0f;
            break;
        }
        if (m_Type == CLOSED && i == n - 1)
        {
            const float span = total - node.m_ArrivalTime;
            segment          = i;
            s                = span > 0.0f ? (t - node.m_ArrivalTime) / span : 0.0f;
            break;
        }
        // Return times fall as the index rises, so the first node already left on the way back
        // bounds the current stretch. With the times in CalculateTimes, t = 8 passes node 1, left
        // at 10, and stops at node 2, left at 7; s is 1 - (8 - 6) / (10 - 6) = 0.5 on the stretch
        // from node 1.
        if (m_Type == PING_PONG && i > 0 && t >= node.m_ReturnDepartureTime)
        {
            const float span = p.m_ReturnArrivalTime - node.m_ReturnArrivalTime;
            segment          = prev;
            s                = 1.0f - (span > 0.0f ? (t - node.m_ReturnArrivalTime) / span : 0.0f);
            back             = true;
            break;
        }
        prev = i;
    }
    // During a stop on the way back the fraction above runs past one and s falls below zero; the
    // clamp holds it at the node where the mover waits.
    s                     = x_Clamp01(s);
    const CPathNode& node = *m_Nodes[(size_t)segment];
    vector3          v    = node.m_A * (3.0f * s * s) + node.m_B * (2.0f * s) + node.m_C;
    const float      len  = v.Length();
    if (len > 0.0f)
        v *= 1.0f / len;
    else if (g_InvalidTangentWarnings > 0)
    {
        --g_InvalidTangentWarnings;
        GameServices::LogWarning("Path tension/bias/cont. settings created invalid tangent");
    }
    // The cubic points toward higher nodes, so the way back needs the opposite direction.
    return back ? v * -1.0f : v;
}

// Measures to the nodes, not to the curve between them. On a tie the lower index wins, and an
// empty path gives -1.
int CBasePath::ClosestNodeIndex(const vector3& p) const
{
    int   best = -1;
    float d2   = 0.0f;
    for (int i = 0; i < GetCount(); i++)
    {
        const float d = (m_Nodes[(size_t)i]->m_Position - p).LengthSquared();
        if (best < 0 || d < d2)
        {
            best = i;
            d2   = d;
        }
    }
    return best;
}

// True once the last node has been left, so the wait at the turn still counts as going out. Only a
// ping-pong path with a positive total can return true.
bool CBasePath::IsReturning(float t) const
{
    if (m_Type != PING_PONG || m_Nodes.empty() || !(m_TotalTime > 0.0f))
        return false;
    // The remainder in place of repeated steps, keeping t = total as it is.
    if (t < 0.0f)
        t = Wrap(t, m_TotalTime);
    else if (t > m_TotalTime)
    {
        // A whole number of laps leaves zero, which would read as setting out; it stands for the
        // end of the lap instead. With a total of 12, t = 24 becomes 12 and is returning, while t
        // = 27 becomes 3 and is not.
        t = x_fmod(t, m_TotalTime);
        if (t == 0.0f)
            t = m_TotalTime;
    }
    return t > m_Nodes.back()->m_DepartureTime;
}

// Adds up straight chords between points sampled evenly in time, so the result comes up to the
// curve's length from below as steps grow. It reads positions through GetSplinePosition, so
// coefficients and times must agree with the segment times when it is called.
float CBasePath::ApproximateSplineDistanceToNextNode(int node, int steps) const
{
    if (steps < 1 || !IsPointValid(node))
        return 0.0f;
    const int        n  = GetCount();
    const CPathNode& a  = *m_Nodes[(size_t)node];
    const CPathNode& b  = *m_Nodes[(size_t)(node + 1 < n ? node + 1 : 0)];
    const float      dt = b.m_SegmentTime / (float)steps;
    vector3          p  = a.m_Position;
    float            d  = 0.0f;
    for (int k = 1; k <= steps; k++)
    {
        // The last sample is the node itself and not a lookup, since a lookup at the very end of
        // the time line may wrap round.
        vector3 q = b.m_Position;
        if (k < steps)
            GetSplinePosition(a.m_DepartureTime + dt * (float)k, &q, nullptr, nullptr);
        d += (q - p).Length();
        p = q;
    }
    return d;
}

// Times each node by how far it lies along the straight line from first to last node. Nodes at x =
// 0, 2 and 8 get segment times 0, 0.25 and 0.75. Stops are kept and add to the total.
void CBasePath::NormalizeToUnitySeparation()
{
    const int n = GetCount();
    if (n == 0)
        return;
    const vector3 first = m_Nodes[0]->m_Position;
    const vector3 axis  = m_Nodes[(size_t)n - 1]->m_Position - first;
    const float   len   = axis.Length();
    if (!(len > 0.0f))
    {
        GameServices::LogWarning("Path of no extent keeps its times");
        return;
    }
    float prev = 0.0f;
    for (CPathNode* node : m_Nodes)
    {
        // The dot product over the length squared is the node's share of the axis. A node lying
        // behind the one before it would get a negative time, which the clamp turns into zero.
        const float f       = x_Clamp01(((node->m_Position - first).Dot(axis) / len) / len);
        node->m_SegmentTime = x_Clamp01(f - prev);
        prev                = f;
    }
    CalculateTimes();
}

// Shares one unit of travel time among the stretches by their length, each measured with four
// chords: lengths 3 and 1 become times 0.75 and 0.25. Node 0 has length zero, so a closing stretch
// gets no time. Stops add to the total.
void CBasePath::Unitize()
{
    const int n = GetCount();
    if (n == 0)
        return;
    m_Nodes[0]->m_SegmentLength = 0.0f;
    float sum                   = 0.0f;
    for (int i = 0; i + 1 < n; i++)
    {
        const CPathNode& a = *m_Nodes[(size_t)i];
        CPathNode&       b = *m_Nodes[(size_t)i + 1];
        vector3          p = a.m_Position;
        float            d = 0.0f;
        for (int k = 1; k <= 4; k++)
        {
            vector3 q = p;
            GetSplinePosition(a.m_DepartureTime + (float)k / 4.0f * b.m_SegmentTime, &q, nullptr, nullptr);
            d += (q - p).Length();
            p = q;
        }
        // Kept apart from the segment time until all stretches are measured, because the sampling
        // still depends on the old times.
        b.m_SegmentLength = d;
        sum += d;
    }
    if (!(sum > 0.0f))
    {
        GameServices::LogWarning("Path of no extent keeps its times");
        return;
    }
    for (CPathNode* node : m_Nodes)
        node->m_SegmentTime = node->m_SegmentLength / sum;
    CalculateTimes();
}

// Entry i is the length of the stretch that ends at node i, the same indexing as m_SegmentTime;
// entry 0 stays zero. Run it before segment times are overwritten, since the sampling uses them
// together with the stored departures.
void CBasePath::MeasureSegments(std::vector<float>& lengths) const
{
    const int n = GetCount();
    lengths.assign((size_t)n, 0.0f);
    for (int i = 1; i < n; i++)
        lengths[(size_t)i] = ApproximateSplineDistanceToNextNode(i - 1, 512);
}

// Needs at least one node, which both callers make sure of. CalculateTimes counts node 0's segment
// time only for a closed path.
void CBasePath::SetClosingSegmentByDistance()
{
    const int n = GetCount();
    if (m_Type == CLOSED)
        m_Nodes[0]->m_SegmentTime = ApproximateSplineDistanceToNextNode(n - 1, 512);
    else if (m_Type == PING_PONG)
        m_Nodes[0]->m_SegmentTime = ApproximateSplineDistanceToNextNode(0, 512);
}

// Makes travel time equal to distance, so the mover covers one unit of length per unit of time,
// and drops all stops. The sum returned leaves out the closing stretch.
float CBasePath::NormalizeByDistance()
{
    const int n = GetCount();
    if (n == 0)
        return 0.0f;
    m_Nodes[0]->m_SegmentTime = 0.0f;
    for (CPathNode* node : m_Nodes)
        node->m_StopTime = 0.0f;
    std::vector<float> lengths;
    MeasureSegments(lengths);
    float sum = 0.0f;
    for (int i = 1; i < n; i++)
    {
        m_Nodes[(size_t)i]->m_SegmentTime = lengths[(size_t)i];
        sum += lengths[(size_t)i];
    }
    SetClosingSegmentByDistance();
    CalculateTimes();
    return sum;
}

// On entry the segment times hold speeds, and on return they hold times, so a second call would
// take the times for speeds. A stretch of length 20 with speed 5 gets time 4. Stops are kept.
void CBasePath::NormalizeBySpeed()
{
    const int n = GetCount();
    if (n == 0)
        return;
    std::vector<float> speeds((size_t)n);
    for (int i = 0; i < n; i++)
        speeds[(size_t)i] = m_Nodes[(size_t)i]->m_SegmentTime;
    m_Nodes[0]->m_SegmentTime = 0.0f;
    std::vector<float> lengths;
    MeasureSegments(lengths);
    for (int i = 1; i < n; i++)
    {
        const float v                     = speeds[(size_t)i];
        // Speed zero has no travel time; the length is used as it is, the same as speed one.
        m_Nodes[(size_t)i]->m_SegmentTime = v != 0.0f ? lengths[(size_t)i] / v : lengths[(size_t)i];
    }
    SetClosingSegmentByDistance();
    CalculateTimes();
}

void CPath::GetPosition(float t, vector3* position, quaternion* rotation, vector3* scale) const
{
    // Passing null for what the path does not use leaves the caller's value as it was.
    GetSplinePosition(t, position, m_UseRotation ? rotation : nullptr, m_UseScale ? scale : nullptr);
}

// False makes the caller note a failure; an unknown word for the kind leaves m_Type unchanged.
bool CPath::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
        return true;
    if (parser != "Type")
        return false;
    if (parser.HasValue("Open"))
        m_Type = OPEN;
    else if (parser.HasValue("Closed"))
        m_Type = CLOSED;
    else if (parser.HasValue("PingPong"))
        m_Type = PING_PONG;
    else
        return false;
    return true;
}

// Reads one path block and makes it ready for queries. Like the node reader, it ends with the
// parser on the first line that is not deeper than the path's own.
CPath* CPath::CreateByParsing(CTextFileParser& parser)
{
    CPath* path = g_Game ? g_Game->CreatePath() : new CPath;
    if (!path)
        return nullptr;
    path->m_Name   = parser.Value() ? parser.Value() : "";
    const int base = parser.Indentation();
    parser.GetNext();
    while (!parser.IsDone() && parser.Indentation() > base)
    {
        if (parser == "p_ns")
        {
            // The count only reserves room. How many nodes the path has is decided by the node
            // blocks that follow, so a wrong count does no more than change the allocation.
            const int count = parser.Count();
            if (count > 0 && count <= MAX_ANNOUNCED_NODES)
                path->m_Nodes.reserve((size_t)count);
            parser.GetNext();
        }
        else if (parser == "p_no")
        {
            if (CPathNode* node = CPathNode::CreateByParsing(parser))
                path->m_Nodes.push_back(node);
        }
        else
        {
            if (path->ParseProperty(parser))
                parser.NoteSuccess("");
            else
                parser.NoteFailure("Path property");
            parser.GetNext();
        }
    }
    // The order matters: NormalizeBySpeed samples the curve, so it needs the coefficients and a
    // first time line, in which the speeds still stand as segment times. It then replaces those
    // times and lays them out again.
    path->CalculateSplineCoefficients();
    path->CalculateTimes();
    if (path->m_NormalizeBySpeed == 1)
        path->NormalizeBySpeed();
    return path;
}

// Draws each span as k straight pieces and marks no stops. A ping-pong path gets only its way out,
// as the way back follows the same curve. An open path of one node has no span and draws nothing.
void CPath::DebugDrawPath(int segmentsPerSpan) const
{
    const int k     = segmentsPerSpan > 1 ? segmentsPerSpan : 1;
    const int n     = GetCount();
    const int spans = m_Type == CLOSED ? n : n - 1;
    if (spans <= 0)
        return;
    // The engine's draw mode and matrices are set only when no line sink is installed.
    const bool engine = !Rendering::HasLineSink();
    if (engine)
    {
        DRAW_SetMode(0x05535553);
        DRAW_SetL2W(nullptr, nullptr);
    }
    {
        Rendering::CBufferedLineSegmentVertexes lines;
        const color                             c(166, 211, 132, 255);
        for (int i = 0; i < spans; i++)
        {
            const float from = m_Nodes[(size_t)i]->m_DepartureTime;
            // The last span of a closed path ends at the total time, which wraps to node 0 and so
            // closes the loop.
            const float to   = i + 1 < n ? m_Nodes[(size_t)i + 1]->m_ArrivalTime : m_TotalTime;
            vector3     p    = m_Nodes[(size_t)i]->m_Position;
            for (int step = 1; step <= k; step++)
            {
                // With one piece per span this node position is used as it is, giving a straight
                // line.
                vector3 q = m_Nodes[(size_t)((i + 1) % n)]->m_Position;
                if (k > 1)
                    GetPosition(from + (to - from) * (float)step / (float)k, &q, nullptr, nullptr);
                lines.Add(p, c);
                lines.Add(q, c);
                p = q;
            }
        }
        if (engine)
            DRAW_SetMode(0x05535335);
    }
}

// ---------------------------------------------------------------- the level's paths

CPaths::~CPaths()
{
    // Deletes from last to first. The index is unsigned, so it is tested before it is lowered; a
    // test for i >= 0 would never end.
    for (size_t i = m_Paths.size(); i-- > 0;)
        delete m_Paths[i];
}

// The first match wins if ids repeat, and null means no such path.
CPath* CPaths::PathWithId(int id) const
{
    for (CPath* p : m_Paths)
        if (p->m_Id == id)
            return p;
    return nullptr;
}

// Compares without regard to case. It goes on after the first match only to count repeats for the
// warning; the first one is still returned, or null if none matches.
CPath* CPaths::PathWithName(const char* name) const
{
    CPath* found = nullptr;
    int    count = 0;
    for (CPath* p : m_Paths)
        if (x_stricmp(p->m_Name.c_str(), name ? name : "") == 0)
        {
            if (!found)
                found = p;
            ++count;
        }
    if (count > 1)
        GameServices::LogWarning("More than one path has name: %s", name);
    return found;
}
