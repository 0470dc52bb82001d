/*
 * Reads a navigation graph from text, tracks which links are blocked and finds routes across it.
 * Nodes and links name each other by zero-based index into the vectors CNavData owns; StartOf,
 * EndOf and LinkAt turn a bad index into null, so callers can skip it. Setup collects the
 * obstructable links that Update then tests one per call. A search runs in the order
 * ClearPathfindData, AddGoalNode, Pathfind, CopyNNodesFromPath. Costs, states and the finished
 * route are stored in the nodes themselves, so a graph holds one search at a time and the next
 * clear wipes the route.
 */
#include "world/NavData.h"

#include "actors/Actor.h"
#include "collision/Collision.h"
#include "data/GameServices.h"
#include "engine/gfx/PS2_Draw.h"
#include "game/Game.h"
#include "game/level/Level.h"

#include <cstddef>

// Weights squared distance: a goal 4 units away is estimated at 2.25 * 16 = 36, while a straight
// link to it costs 16. The search therefore leans towards the goal, and the route it finds need
// not be the cheapest.
const float PFM_SQUARED = 2.25f;

namespace
{
// A file may announce at most this many connections on one line.
const int MAX_ANNOUNCED_CONNECTIONS = 1024;
// The type bit ("a_t") of actors that may negotiate links, such as doors.
const s32 TYPE_NAVIGATION_NEGOTIATOR = 0x4;
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Maps property names to byte offsets within the object; the null name ends the table. The class
// has virtual methods, so it is not standard-layout and offsetof would draw the warning silenced
// above.
const CProperty        CNavNode::MemberProperties[] = {
           {"Type", CProperty::TYPE_INT, int(offsetof(CNavNode, m_Type)), nullptr},
           {"n_to", CProperty::TYPE_FLOAT, int(offsetof(CNavNode, m_Radius)), nullptr},
           {nullptr, 0, 0, nullptr},
};

const CProperty CNavLink::MemberProperties[] = {
    {"n_sn", CProperty::TYPE_INT, int(offsetof(CNavLink, m_StartNode)), nullptr},
    {"n_en", CProperty::TYPE_INT, int(offsetof(CNavLink, m_EndNode)), nullptr},
    {"Type", CProperty::TYPE_INT, int(offsetof(CNavLink, m_Type)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

// ---------------------------------------------------------------- nodes

CNavNode::CNavNode()
{
    // -1 is no valid index, so LinkAt gives null for an unused slot.
    for (s32& l : m_Links)
        l = -1;
}

// STATE_NEW is what makes Pathfind ignore the old m_G; a node left open or closed would be
// compared against the cost of an earlier search.
void CNavNode::ClearPathfindData()
{
    m_G = m_H = m_F = 0.0f;
    m_State         = STATE_NEW;
    m_pParent       = nullptr;
    m_Goal          = 0;
}

// Keeps m_LinkCount within MAX_LINKS, which the loops over m_Links rely on. The link index is not
// checked here, since the links may not have been read yet.
int CNavNode::AddConnection(int link)
{
    if (m_LinkCount >= MAX_LINKS)
        return -1;
    m_Links[m_LinkCount] = link;
    return m_LinkCount++;
}

bool CNavNode::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
        return true;
    if (parser == "Pos")
        return parser.GetNext(&m_Position);
    return false;
}

// Expects the parser on the node's own line and consumes the deeper-indented lines below it. It
// returns with the parser already on the first line that is not part of the node, so the caller
// must not advance again. The caller owns the result.
CNavNode* CNavNode::CreateByParsing(CTextFileParser& parser)
{
    // The game object may supply its own node class, whose ParseProperty override then sees the
    // properties; without a game a plain CNavNode is used.
    CNavNode* node = g_Game ? g_Game->CreateNavigationNode() : new CNavNode;
    if (!node)
        return nullptr;
    const int base = parser.Indentation();
    parser.GetNext();
    while (!parser.IsDone() && parser.Indentation() > base)
    {
        if (parser == "Connections" || parser == "n_co")
        {
            const int count = parser.Count();
            // A rejected count reads no values; the GetNext at the end of the loop moves on to the
            // next entry.
            if (count < 0 || count > MAX_ANNOUNCED_CONNECTIONS)
                parser.NoteFailure("NavNode connection count");
            else
                for (int i = 0; i < count; i++)
                {
                    int link = -1;
                    if (!parser.GetNext(&link))
                        break;
                    // The return value is ignored: once 12 connections are held, further ones are
                    // read but not stored.
                    node->AddConnection(link);
                }
        }
        else if (node->ParseProperty(parser))
            parser.NoteSuccess("");
        else
            parser.NoteFailure("NavNode property");
        parser.GetNext();
    }
    return node;
}

// ---------------------------------------------------------------- links

bool CNavLink::ParseProperty(CTextFileParser& parser) { return parser.GetProperty(this, MemberProperties); }

// Follows the same indentation protocol as CNavNode::CreateByParsing. A plain CNavLink is one-way,
// navigable, and neither obstructable nor negotiated; other behaviour comes from the overrides of
// the class the game creates.
CNavLink* CNavLink::CreateByParsing(CTextFileParser& parser)
{
    CNavLink* link = g_Game ? g_Game->CreateNavigationLink() : new CNavLink;
    if (!link)
        return nullptr;
    const int base = parser.Indentation();
    parser.GetNext();
    while (!parser.IsDone() && parser.Indentation() > base)
    {
        if (link->ParseProperty(parser))
            parser.NoteSuccess("");
        else
            parser.NoteFailure("NavLink property");
        parser.GetNext();
    }
    return link;
}

// ---------------------------------------------------------------- the graph

CNavData::~CNavData()
{
    // Only these two vectors own their objects. m_GoalNodes and m_ObstructableLinks point at the
    // same ones and must not be deleted through.
    for (CNavNode* n : m_Nodes)
        delete n;
    for (CNavLink* l : m_Links)
        delete l;
}

CNavData* CNavData::CreateByParsing(CTextFileParser& parser)
{
    CNavData* data = g_Game ? g_Game->CreateNavigationData() : new CNavData;
    if (!data)
        return nullptr;
    const int base = parser.Indentation();
    parser.GetNext();
    while (!parser.IsDone() && parser.Indentation() > base)
    {
        // Group headings are just stepped over. Their entries are still indented deeper than base,
        // so this same loop picks them up without a nested one.
        if (parser == "NavNodes" || parser == "Nodes" || parser == "NavLinks" || parser == "Links")
            parser.GetNext();
        else if (parser == "NavNode" || parser == "N")
        {
            if (CNavNode* node = CNavNode::CreateByParsing(parser))
                data->AddNode(node);
        }
        else if (parser == "NavLink" || parser == "L")
        {
            if (CNavLink* link = CNavLink::CreateByParsing(parser))
                data->AddLink(link);
        }
        else
        {
            parser.NoteFailure("NavData property");
            parser.GetNext();
        }
    }
    // Checked only after everything is read, because a link may name a node that appears later in
    // the text.
    data->CheckIndices();
    data->BuildNodeIndex();
    return data;
}

// Takes ownership. m_Number counts from 1 while links count from 0: the first node gets number 1
// but is index 0 in m_StartNode and m_EndNode.
int CNavData::AddNode(CNavNode* node)
{
    m_NodeGrid.Clear();
    m_Nodes.push_back(node);
    node->m_Number = (int)m_Nodes.size();
    return node->m_Number;
}

int CNavData::AddLink(CNavLink* link)
{
    m_Links.push_back(link);
    return (int)m_Links.size();
}

CNavNode* CNavData::StartOf(const CNavLink& link) const
{
    return link.m_StartNode >= 0 && link.m_StartNode < (int)m_Nodes.size() ? m_Nodes[(size_t)link.m_StartNode]
                                                                           : nullptr;
}

CNavNode* CNavData::EndOf(const CNavLink& link) const
{
    return link.m_EndNode >= 0 && link.m_EndNode < (int)m_Nodes.size() ? m_Nodes[(size_t)link.m_EndNode] : nullptr;
}

// A link is returned only if both its ends exist, so callers may dereference StartOf and EndOf of
// the result without testing them.
CNavLink* CNavData::LinkAt(int index) const
{
    if (index < 0 || index >= (int)m_Links.size())
        return nullptr;
    CNavLink* link = m_Links[(size_t)index];
    return StartOf(*link) && EndOf(*link) ? link : nullptr;
}

// Only reports. Erasing a bad link would shift the indices that the nodes' connections use. The
// numbers logged are zero-based indices, not m_Number.
void CNavData::CheckIndices()
{
    for (size_t i = 0; i < m_Links.size(); i++)
        if (!StartOf(*m_Links[i]) || !EndOf(*m_Links[i]))
            GameServices::LogWarning("NavLink %d names a missing node (%d to %d)", (int)i, m_Links[i]->m_StartNode,
                                     m_Links[i]->m_EndNode);
    for (size_t n = 0; n < m_Nodes.size(); n++)
        for (int k = 0; k < m_Nodes[n]->m_LinkCount; k++)
            if (!LinkAt(m_Nodes[n]->m_Links[k]))
                GameServices::LogWarning("NavNode %d names a missing link %d", (int)n, m_Nodes[n]->m_Links[k]);
}

void CNavData::Setup(CLevel* level)
{
    BuildNodeIndex();
    for (CNavLink* link : m_Links)
    {
        if (!StartOf(*link) || !EndOf(*link))
            continue;
        if (link->IsObstructedType())
        {
            m_ObstructableLinks.push_back(link);
            // Starts out blocked, so no route uses the link until the sweep in Update has found it
            // clear.
            link->m_Obstructed = 1;
        }
        if (link->IsNegotiated())
            SetupNegotiatedLink(link, level);
    }
}

// Picks the visible negotiator actor nearest the link's midpoint, with no limit on distance; on a
// tie the first in the list stays. If there is none, m_pNegotiator is left as it was. Both ends
// must exist, which Setup has checked.
void CNavData::SetupNegotiatedLink(CNavLink* link, CLevel* level) const
{
    if (!level)
        return;
    const vector3 mid  = (StartOf(*link)->m_Position + EndOf(*link)->m_Position) * 0.5f;
    CActor*       best = nullptr;
    float         d2   = 0.0f;
    for (CActor* a = level->m_TopActors.first(); a; a = CLevel::CTopActors::next(a))
    {
        if (a->IsHidden() || !(a->m_TypeFlags & TYPE_NAVIGATION_NEGOTIATOR))
            continue;
        const float d = (a->m_Position - mid).LengthSquared();
        if (!best || d < d2)
        {
            best = a;
            d2   = d;
        }
    }
    if (best)
        link->m_pNegotiator = best;
}

void CNavData::Update(float dt, CLevel* level)
{
    // Once more than 2 seconds have built up, the sweep starts at index 0 and tests its first link
    // in this same call. With three links it covers three calls, then the index returns to -1 and
    // the sweep rests.
    m_ObstructionTimer += dt;
    if (m_ObstructionTimer > 2.0f)
    {
        m_ObstructionTimer = 0.0f;
        if (!m_ObstructableLinks.empty())
            m_ObstructionIndex = 0;
    }
    if (m_ObstructionIndex == -1)
        return;
    CNavLink* link = m_ObstructableLinks[(size_t)m_ObstructionIndex];
    // Only links still marked blocked are tested, so the sweep opens links but does not close one
    // it has found clear.
    if (link->m_Obstructed)
        TestLinkObstruction(link, level);
    if (++m_ObstructionIndex >= (int)m_ObstructableLinks.size())
        m_ObstructionIndex = -1;
}

// Without a level or either end node, the link keeps its current state.
void CNavData::TestLinkObstruction(CNavLink* link, const CLevel* level) const
{
    const CNavNode* a = StartOf(*link);
    const CNavNode* b = EndOf(*link);
    if (!a || !b || !level)
        return;
    CCollision    c;
    // Only the start is raised. The movement is the plain difference between the nodes, so the
    // whole sweep runs 0.75 above the line joining them.
    const vector3 start = a->m_Position + vector3(0.0f, 0.75f, 0.0f);
    link->m_Obstructed  = level->FindClosestBlockingCollisionFromSphere(
                              c, nullptr, 4, start, b->m_Position - a->m_Position, 0.0f, 0, 0, 0, nullptr, 10.0f)
                              ? 1
                              : 0;
}

// Must come before AddGoalNode, since it empties the goal list and resets each node's m_Goal. The
// -1 in m_BestTotal means no node has been popped yet.
void CNavData::ClearPathfindData()
{
    for (CNavNode* n : m_Nodes)
        n->ClearPathfindData();
    m_GoalNodes.clear();
    m_BestTotal = -1.0f;
}

void CNavData::AddGoalNode(CNavNode* node)
{
    m_GoalNodes.push_back(node);
    node->m_Goal = 1;
}

// Uses the nearest goal, in squared units to match the step costs in Pathfind. The -1 marks that
// no goal has been measured; without goals the estimate is 0.
float CNavData::GoalDistEstimate(const CNavNode* node) const
{
    float best = -1.0f;
    for (const CNavNode* g : m_GoalNodes)
    {
        const float d = (g->m_Position - node->m_Position).LengthSquared();
        if (best < 0.0f || d < best)
            best = d;
    }
    return best < 0.0f ? 0.0f : PFM_SQUARED * best;
}

// The link's own state is tested before any actor is asked. A negotiator's answer replaces the
// actor's own check; if the link has no negotiator, the actor decides, and with no actor either
// the link is passable.
bool CNavData::CanPathfindThruLink(const CActor* actor, const CNavLink* link, const CNavNode* from,
                                   const CNavNode*) const
{
    if (!link->IsNavigable())
        return false;
    if (!link->IsTwoWay() && from != StartOf(*link))
        return false;
    if (link->IsObstructedType() && link->m_Obstructed)
        return false;
    if (link->IsNegotiated() && link->m_pNegotiator && actor)
        return link->m_pNegotiator->CanFacilitateNavigationLink(*actor, *link, *from);
    return actor ? actor->CanCrossNavigationLink(*link, *from) : true;
}

// Relies on ClearPathfindData having run since the last search. The result's flag is nonzero only
// if a goal was reached; otherwise the path leads to the most promising node found.
CNavData::CResult CNavData::Pathfind(CNavNode* start, const CActor* actor)
{
    m_Expanded = 0;
    if (!start)
        return {0, CPathIterator()};
    // The estimate needs a goal: without one the start is the route.
    if (m_GoalNodes.empty())
    {
        start->m_pParent = nullptr;
        return {0, CPathIterator(start)};
    }
    m_Open.clear();
    start->m_G       = 0.0f;
    start->m_H       = GoalDistEstimate(start);
    start->m_F       = start->m_G + start->m_H;
    start->m_pParent = nullptr;
    start->m_State   = CNavNode::STATE_OPEN;
    m_Open.push(start);
    CNavNode* last = nullptr;
    CNavNode* best = start;
    while (!m_Open.empty())
    {
        CNavNode* cur = m_Open.top();
        m_Open.pop();
        ++m_Expanded;
        // Remembers the popped node with the lowest total as a fallback. With a goal 10 away the
        // start totals 2.25 * 100 = 225; a node 4 along the line totals 16 + 2.25 * 36 = 97 and
        // takes its place.
        if (cur->m_F < m_BestTotal || m_BestTotal < 0.0f)
        {
            best        = cur;
            m_BestTotal = cur->m_F;
        }
        // Tested when a node is popped rather than when it is first seen, so a cheaper way to the
        // goal can still replace its parent while it waits in the queue.
        if (cur->m_Goal)
        {
            last = cur;
            break;
        }
        for (int k = 0; k < cur->m_LinkCount; k++)
        {
            const CNavLink* link = LinkAt(cur->m_Links[k]);
            if (!link)
                continue;
            // A link may be listed by the node at either end, so the neighbour is whichever end is
            // not cur.
            CNavNode* n = StartOf(*link);
            if (n == cur)
                n = EndOf(*link);
            if (!CanPathfindThruLink(actor, link, cur, n))
                continue;
            // Squaring favours many short steps: one link of length 6 costs 36, while two of
            // length 3 cost 18.
            const float g = cur->m_G + (n->m_Position - cur->m_Position).LengthSquared();
            // Closed nodes are also reconsidered. If a node was reached at 36 and is now reached
            // at 18, it gets the new parent and returns to the queue, because the weighted
            // estimate can close a node before its cheapest way is known.
            if (n->m_State == CNavNode::STATE_NEW || g < n->m_G)
            {
                n->m_G       = g;
                n->m_H       = GoalDistEstimate(n);
                n->m_F       = n->m_G + n->m_H;
                n->m_pParent = cur;
                // A node already in the queue has changed its m_F in place, which may break the
                // heap order, so the heap is rebuilt instead of pushing the node twice.
                if (n->m_State != CNavNode::STATE_OPEN)
                {
                    n->m_State = CNavNode::STATE_OPEN;
                    m_Open.push(n);
                }
                else
                    m_Open.makeHeap();
            }
        }
        cur->m_State = CNavNode::STATE_CLOSED;
    }
    if (!last)
        last = best;
    // Reverse the parent chain so each node names the next one on the route.
    CNavNode* next = nullptr;
    // For start, A, goal the parents run goal to A to start; afterwards start names A, A names
    // goal and goal names null. From here on m_pParent means "next" for nodes on the route, while
    // other nodes keep their search parent.
    for (CNavNode* n = last; n;)
    {
        CNavNode* parent = n == start ? nullptr : n->m_pParent;
        n->m_pParent     = next;
        next             = n;
        n                = parent;
    }
    return {last->m_Goal, CPathIterator(start)};
}

// Leaves out the start node and fills the remainder with null: a route S, A, G with n = 4 gives A,
// G, null, null. Call it before the nodes are cleared or searched again.
void CNavData::CopyNNodesFromPath(CPathIterator it, CNavNode** out, int n)
{
    CNavNode* node = it.Node() ? it.Node()->m_pParent : nullptr;
    for (int i = 0; i < n; i++)
    {
        out[i] = node;
        if (node)
            node = node->m_pParent;
    }
}

CNavNode* CNavData::GetClosestNode(const vector3& p) const
{
    if (m_NodeGrid.IsBuiltFor(m_Nodes))
        return m_NodeGrid.Closest(p, m_Nodes);
    CNavNode* best = nullptr;
    // Squared distance, so the scan ignores nodes beyond about 3162 units. It returns null if none
    // is nearer, and on a tie the earlier node wins.
    float     d2   = 9999999.0f;
    for (CNavNode* n : m_Nodes)
    {
        const float d = (n->m_Position - p).LengthSquared();
        if (d < d2)
        {
            best = n;
            d2   = d;
        }
    }
    return best;
}

// Searches only the connections listed by a, so a link that only b lists is not found. A two-way
// link matches in either direction. Blocked links are returned too, as passability is not tested.
CNavLink* CNavData::GetLinkBetweenNodeToNode(const CNavNode* a, const CNavNode* b) const
{
    for (int k = 0; k < a->m_LinkCount; k++)
    {
        CNavLink* link = LinkAt(a->m_Links[k]);
        if (!link)
            continue;
        if (StartOf(*link) == a && EndOf(*link) == b)
            return link;
        if (link->IsTwoWay() && StartOf(*link) == b && EndOf(*link) == a)
            return link;
    }
    return nullptr;
}

void CNavData::DebugDrawNavData() const
{
    DRAW_SetMode(0x05535555);
    DRAW_SetL2W(nullptr, nullptr);
    const vector3 up(0.0f, 0.2f, 0.0f);
    vector3       points[64];
    color         colours[64];
    int           count = 0;
    for (const CNavLink* link : m_Links)
    {
        const CNavNode* a = StartOf(*link);
        const CNavNode* b = EndOf(*link);
        if (!a || !b)
            continue;
        points[count]    = a->m_Position + up;
        colours[count++] = color(11, 142, 207, 255);
        points[count]    = b->m_Position + up;
        colours[count++] = color(11, 142, 207, 255);
        // Points are added in pairs and 64 is even, so the count lands exactly on 64 after 32
        // links and the arrays cannot overrun.
        if (count == 64)
        {
            DRAW_Lines(count, points, colours);
            count = 0;
        }
    }
    if (count > 0)
        DRAW_Lines(count, points, colours);
    for (const CNavNode* n : m_Nodes)
    {
        vector3     ring[18];
        color       ringColours[18];
        const float r = n->m_Radius;
        const float x = n->m_Position.x, y = n->m_Position.y + 0.2f, z = n->m_Position.z;
        vector3     prev(x, y, z + r);
        // Nine segments of two points fill the 18 entries. Steps 1 to 8 go round in 45 degree
        // turns; step 9 joins the computed end to the exact starting point, closing any gap left
        // by rounding.
        for (int k = 1; k <= 9; k++)
        {
            const float   angle = (float)(k > 8 ? 8 : k) * (3.14159265f / 4.0f);
            const vector3 p     = k > 8 ? vector3(x, y, z + r) : vector3(x + r * x_sin(angle), y, z + r * x_cos(angle));
            ring[2 * (k - 1)]   = prev;
            ring[2 * (k - 1) + 1] = p;
            prev                  = p;
        }
        for (color& c : ringColours)
            c = color(109, 207, 246, 255);
        DRAW_Lines(18, ring, ringColours);
    }
    DRAW_SetMode(0x05535335);
}
