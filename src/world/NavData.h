// A level's navigation graph: nodes, links between them, the obstruction
// state of obstructable links kept by a sweep of one link per frame, and an
// A* search whose step cost is the squared link length.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_math.h"
#include "base/x_types.h"
#include "data/TextFileParser.h"
#include "world/NavNodeGrid.h"

#include <vector>

class CActor;
class CLevel;

// The factor of the goal estimate: the square of 1.5.
extern const float PFM_SQUARED;

class CNavNode
{
public:
    enum
    {
        MAX_LINKS = 12,
    };
    enum
    {
        STATE_NEW    = 0,
        STATE_OPEN   = 1,
        STATE_CLOSED = 2,
    };

    CNavNode();
    virtual ~CNavNode() {}
    virtual bool ParseProperty(CTextFileParser& parser);

    static CNavNode* CreateByParsing(CTextFileParser& parser);

    void ClearPathfindData();
    // The slot the link index went into, or -1 when 12 are held.
    int AddConnection(int link);

    struct NavNodeComp
    {
        bool operator()(const CNavNode* a, const CNavNode* b) const { return a->m_F < b->m_F; }
    };

    static const CProperty MemberProperties[];

    s32       m_Number = -1;
    vector3   m_Position{0.0f, 0.0f, 0.0f};
    s32       m_Type = 0;
    s32       m_Links[MAX_LINKS];
    s32       m_LinkCount = 0;
    f32       m_Radius    = 2.0f;
    f32       m_G         = 0.0f;
    f32       m_H         = 0.0f;
    f32       m_F         = 0.0f;
    s32       m_State     = STATE_NEW;
    CNavNode* m_pParent   = nullptr;
    s32       m_Goal      = 0;
};

class CNavLink
{
public:
    CNavLink() {}
    CNavLink(const CNavLink&)            = delete;
    CNavLink& operator=(const CNavLink&) = delete;
    virtual ~CNavLink() {}
    virtual int  LastType() const { return 0; }
    virtual bool IsTwoWay() const { return false; }
    virtual bool IsNavigable() const { return true; }
    virtual bool IsObstructedType() const { return false; }
    virtual bool IsNegotiated() const { return false; }
    virtual bool ParseProperty(CTextFileParser& parser);

    static CNavLink* CreateByParsing(CTextFileParser& parser);

    static const CProperty MemberProperties[];

    s32              m_Type      = 0;
    s32              m_StartNode = -1;
    s32              m_EndNode   = -1;
    safe_ptr<CActor> m_pNegotiator;
    s32              m_Obstructed = 0;
};

// A min-heap on f kept as an implicit tree in a vector.
template <class T, class Less> class PriorityQueue
{
public:
    void push(const T& v)
    {
        m_Items.push_back(v);
        size_t i = m_Items.size() - 1;
        while (i > 0 && Less()(m_Items[i], m_Items[(i - 1) / 2]))
        {
            std::swap(m_Items[i], m_Items[(i - 1) / 2]);
            i = (i - 1) / 2;
        }
    }
    void pop()
    {
        m_Items.front() = m_Items.back();
        m_Items.pop_back();
        if (!m_Items.empty())
            heapify(0);
    }
    void heapify(int at)
    {
        size_t       i = (size_t)at;
        const size_t n = m_Items.size();
        for (;;)
        {
            const size_t l = 2 * i + 1, r = 2 * i + 2;
            size_t       best = i;
            if (l < n && Less()(m_Items[l], m_Items[best]))
                best = l;
            if (r < n && Less()(m_Items[r], m_Items[best]) && Less()(m_Items[r], m_Items[l]))
                best = r;
            if (best == i)
                return;
            std::swap(m_Items[i], m_Items[best]);
            i = best;
        }
    }
    void makeHeap()
    {
        for (int i = (int)m_Items.size() / 2 - 1; i >= 0; i--)
            heapify(i);
    }
    bool     empty() const { return m_Items.empty(); }
    const T& top() const { return m_Items.front(); }
    void     clear() { m_Items.clear(); }
    size_t   size() const { return m_Items.size(); }

private:
    std::vector<T> m_Items;
};

class CNavData
{
public:
    class CPathIterator
    {
    public:
        CPathIterator(CNavNode* node = nullptr) : m_pNode(node) {}
        CNavNode* Node() const { return m_pNode; }

    private:
        CNavNode* m_pNode;
    };
    struct CResult
    {
        s32           m_GoalReached;
        CPathIterator m_Path;
    };

    CNavData() {}
    CNavData(const CNavData&)            = delete;
    CNavData& operator=(const CNavData&) = delete;
    virtual ~CNavData();
    virtual void Setup(CLevel* level);
    virtual void Update(float dt, CLevel* level);

    static CNavData* CreateByParsing(CTextFileParser& parser);

    int AddNode(CNavNode* node);
    int AddLink(CNavLink* link);
    // Leaves links naming a missing node, and connections naming a missing
    // link, out of the search, the sweep and the drawing (with a warning).
    void CheckIndices();

    void        ClearPathfindData();
    void        AddGoalNode(CNavNode* node);
    CResult     Pathfind(CNavNode* start, const CActor* actor);
    static void CopyNNodesFromPath(CPathIterator it, CNavNode** out, int n);

    float GoalDistEstimate(const CNavNode* node) const;
    bool CanPathfindThruLink(const CActor* actor, const CNavLink* link, const CNavNode* from, const CNavNode* to) const;
    void TestLinkObstruction(CNavLink* link, const CLevel* level) const;
    void SetupNegotiatedLink(CNavLink* link, CLevel* level) const;
    // Through the node grid when it is built over the nodes, else by a scan;
    // both give the same node.
    CNavNode* GetClosestNode(const vector3& p) const;
    // Indexes the nodes for GetClosestNode: done when the graph is read and
    // set up; a graph put together by hand calls it once its nodes stand.
    // Adding a node drops the index until it is built again.
    void      BuildNodeIndex() { m_NodeGrid.Build(m_Nodes); }
    CNavLink* GetLinkBetweenNodeToNode(const CNavNode* a, const CNavNode* b) const;
    void      DebugDrawNavData() const;

    // The link's nodes, or null when it names one the graph lacks.
    CNavNode* StartOf(const CNavLink& link) const;
    CNavNode* EndOf(const CNavLink& link) const;
    CNavLink* LinkAt(int index) const;

    std::vector<CNavNode*>                          m_Nodes;
    std::vector<CNavLink*>                          m_Links;
    std::vector<CNavNode*>                          m_GoalNodes;
    std::vector<CNavLink*>                          m_ObstructableLinks;
    f32                                             m_BestTotal        = -1.0f;
    f32                                             m_ObstructionTimer = 0.0f;
    s32                                             m_ObstructionIndex = -1;
    PriorityQueue<CNavNode*, CNavNode::NavNodeComp> m_Open;
    s32                                             m_Expanded = 0; // nodes popped by the last search
    CNavNodeGrid                                    m_NodeGrid;
};
