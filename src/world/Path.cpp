#include "world/Path.h"

#include "base/x_strfuncs.h"

CPaths::~CPaths()
{
    for (CPath* p : m_Paths)
        delete p;
}

CPath* CPaths::PathWithName(const char* name) const
{
    for (CPath* p : m_Paths)
        if (x_stricmp(p->m_Name.c_str(), name ? name : "") == 0)
            return p;
    return nullptr;
}

void CPath::AddNode(const vector3& position)
{
    CPathNode node;
    node.m_Position = position;
    if (!m_Nodes.empty())
        node.m_Distance = m_Nodes.back().m_Distance + (position - m_Nodes.back().m_Position).Length();
    m_Nodes.push_back(node);
}

void CPath::GetPosition(float distance, vector3* position, quaternion*, vector3* direction) const
{
    if (m_Nodes.empty())
        return;
    size_t i = 0;
    while (i + 2 < m_Nodes.size() && distance > m_Nodes[i + 1].m_Distance)
        ++i;
    const CPathNode& a    = m_Nodes[i];
    const CPathNode& b    = m_Nodes.size() > 1 ? m_Nodes[i + 1] : a;
    const float      span = b.m_Distance - a.m_Distance;
    float            t    = span > 0.0f ? (distance - a.m_Distance) / span : 0.0f;
    t                     = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    if (position)
        *position = a.m_Position + (b.m_Position - a.m_Position) * t;
    if (direction)
        *direction = (b.m_Position - a.m_Position).GetNormalized();
}
