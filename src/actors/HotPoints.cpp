/*
 * Loads a type's hot points from a text file and turns one of them into a world matrix for an
 * actor. CHotPoints::AddByParsing reads consecutive HotP records through
 * CHotPoint::CreateByParsing and hands each result to Add, which keeps or deletes it. A position
 * in that list is the index CActor::GetHotPoint and GetCollisionHotPoint take. Both use the bone's
 * matrix when FollowsBone allows it, and otherwise the stored offset on the actor's transform.
 */
#include "actors/HotPoints.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "debug/DebugI.h"
#include "render/Geometry.h"

#include <cstddef>

// Maps record names to member offsets for ParseProperty. The table is passed without a length, so
// the null row marks its end.
const CProperty CHotPoint::m_MemberProperties[] = {
    {"Bone", CProperty::TYPE_INT, (int)offsetof(CHotPoint, m_Bone), nullptr},
    {"Pos", CProperty::TYPE_VECTOR3, (int)offsetof(CHotPoint, m_Position), nullptr},
    {"Ori", CProperty::TYPE_QUATERNION, (int)offsetof(CHotPoint, m_Orientation), nullptr},
    {nullptr, 0, 0, nullptr},
};

CHotPoint::CHotPoint() : m_Bone(-1), m_Position(0.0f, 0.0f, 0.0f), m_Orientation(0.0f, 0.0f, 0.0f, 1.0f) {}

CHotPoint::CHotPoint(int bone, const vector3& position)
    : m_Bone(bone), m_Position(position), m_Orientation(0.0f, 0.0f, 0.0f, 1.0f)
{
}

int CHotPoint::ParseProperty(CTextFileParser& parser) { return parser.GetProperty(this, m_MemberProperties) ? 1 : 0; }

// The parser must stand on the HotP record, and the caller owns the result. With HotP at
// indentation 1, records at 2 are its properties; the next record at 1 ends the loop and stays
// current.
CHotPoint* CHotPoint::CreateByParsing(CTextFileParser& parser)
{
    CHotPoint* hp = new CHotPoint;
    hp->m_Name    = parser.Value();
    CDebugI::Print(0, "Loading hot-point '%s'...\n", hp->m_Name.c_str());
    int base = parser.Indentation();
    parser.GetNext();
    while (!parser.IsDone() && parser.Indentation() > base)
    {
        if (!hp->ParseProperty(parser))
            parser.NoteFailure("HotPoint property");
        parser.GetNext();
    }
    return hp;
}

void CHotPoints::Clear()
{
    while (!m_HotPoints.empty())
    {
        delete m_HotPoints.back();
        m_HotPoints.pop_back();
    }
}

bool CHotPoints::Add(CHotPoint* hotPoint)
{
    // With 127 held, indices run from 0 to 126. A further hot point is deleted, so the caller must
    // not use its pointer after false.
    if ((int)m_HotPoints.size() >= MAX_HOT_POINTS)
    {
        delete hotPoint;
        return false;
    }
    m_HotPoints.push_back(hotPoint);
    return true;
}

int CHotPoints::FindIndex(const char* name) const
{
    if (!name)
        return -1;
    for (int i = 0; i < (int)m_HotPoints.size(); ++i)
        if (x_stricmp(m_HotPoints[(size_t)i]->m_Name.c_str(), name) == 0)
            return i;
    return -1;
}

int CHotPoints::AddByParsing(CTextFileParser& parser)
{
    int count = 0;
    int level = parser.Indentation();
    if (!parser.IsDone() && parser == "Rtd")
    {
        parser.Get("Rtd", &m_Rtd);
        parser.GetNext();
    }
    bool warned = false;
    // Parsing a record is what moves the parser on, so it happens even when the list is full. A
    // different record or another indentation ends the section.
    while (!parser.IsDone() && parser == "HotP" && parser.Indentation() == level)
    {
        // Indices are signed bytes: hot points past the limit are read over
        // and left out.
        if (Add(CHotPoint::CreateByParsing(parser)))
            count++;
        else if (!warned)
        {
            GameServices::LogWarning("More than %i hot points in %s; the rest are left out", (int)MAX_HOT_POINTS,
                                     parser.FileName());
            warned = true;
        }
    }
    return count;
}

// ---- The actor's side ---------------------------------------------------------

void CActor::CreateMeshHotPoints()
{
    if (!m_pGeometry || !m_pGeometry->m_pMesh || !m_pTypeInfo || m_pTypeInfo->m_HotPointResources.empty())
        return;
    const CHotPoints* list = m_pTypeInfo->m_pHotPoints;
    m_pGeometry->m_pMesh->SetHotPoints(m_pTypeInfo->m_HotPointResources.data(),
                                       (int)m_pTypeInfo->m_HotPointResources.size(), list ? list->m_Rtd : 0);
}

namespace
{
bool FollowsBone(const CActor& actor, const CHotPoint& hp)
{
    const CMesh* mesh = actor.m_pGeometry ? actor.m_pGeometry->m_pMesh : nullptr;
    return mesh && hp.m_Bone >= 0 && mesh->m_Type == CMesh::TYPE_DYNAMIC &&
           !(actor.m_PublicSettings & (CActor::PUBLIC_HIDDEN | CActor::PUBLIC_NEVER_UPDATES));
}

// The bone's mesh-space matrix into the world, lifted by the ground offset
// along the actor's own Y axis.
void MeshToWorld(const CActor& actor, matrix4& out)
{
    const matrix4& world = actor.ObjectToWorld();
    out                  = out * world;
    // The offset is already turned into world axes, so it is added after the product: 0.5 raises
    // the point by 0.5 on an upright actor but moves it sideways on one lying down.
    out.Translate(world.TransformDirection(vector3(0.0f, actor.m_RenderOffset, 0.0f)));
}
} // namespace

// Without a bone to follow (or for an actor that is hidden or never updated,
// whose pose is not kept) the hot point sits on the actor's own transform,
// parent included.
void CActor::GetHotPoint(signed char index, matrix4& out) const
{
    // The type must have a hot-point list and index must lie inside it; FollowFrame tests both
    // before calling.
    const CHotPoint& hp = (*m_pTypeInfo->m_pHotPoints)[index];
    if (FollowsBone(*this, hp))
    {
        m_pGeometry->GetHotPoint(index, out);
        MeshToWorld(*this, out);
        return;
    }
    out.SetRotation(hp.m_Orientation);
    out.SetTranslation(hp.m_Position);
    // The offset is in the actor's axes: (0, 2, 0) on an unrotated, unscaled actor at (10, 0, 0)
    // ends at (10, 2, 0).
    out = out * ObjectToWorld();
}

void CActor::GetCollisionHotPoint(signed char index, matrix4& out) const
{
    const CHotPoint& hp = (*m_pTypeInfo->m_pHotPoints)[index];
    if (FollowsBone(*this, hp))
    {
        m_pGeometry->GetCollisionHotPoint(index, out);
        MeshToWorld(*this, out);
        return;
    }
    // Without a bone the hot point's own orientation is left out, so the result keeps the actor's
    // axes, unlike GetHotPoint.
    out.Identity();
    out.SetTranslation(hp.m_Position);
    out = out * ObjectToWorld();
}
