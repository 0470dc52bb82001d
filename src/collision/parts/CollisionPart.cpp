/*
 * Turns the text description of a collision part into a part object. ParseProperty takes one
 * property at a time into a CPartInfo, settling defaults and flag combinations as it goes, and New
 * then builds the solid for the kind that was read. New relies on the kind and size being set by
 * then.
 */
#include "collision/parts/CollisionPart.h"

#include "collision/parts/BoxCollisionPart.h"
#include "collision/parts/CylinderCollisionPart.h"
#include "collision/parts/SphereCollisionPart.h"
#include "data/TextFileParser.h"

#include <cstddef>
#include <cstring>

namespace
{
typedef CCollisionPart::CPartInfo Info;
// The offsets are relative to the CPartInfo that ParseProperty passes in, and the entry with a
// null name closes the table.
const CProperty                   MemberProperties[] = {
                      {"Pos", CProperty::TYPE_VECTOR3, offsetof(Info, m_Position), nullptr},
                      {"Size", CProperty::TYPE_VECTOR3, offsetof(Info, m_Size), nullptr},
                      {"c_mt", CProperty::TYPE_INT, offsetof(Info, m_MaterialType), nullptr},
                      {"c_n", CProperty::TYPE_STRING, offsetof(Info, m_Name), nullptr},
                      {"c_t", CProperty::TYPE_INT, offsetof(Info, m_Types), nullptr},
                      {"c_u", CProperty::TYPE_INT, offsetof(Info, m_ExcludedTypes), nullptr},
                      {nullptr, 0, 0, nullptr},
};
} // namespace

CCollisionPart::CCollisionPart(KindType kind)
{
    Initialize();
    m_Info.m_Kind = kind;
}

bool CCollisionPart::TestIntersectionWithSphere(const vector3& centre, float radius) const
{
    vector3 scratch;
    return FindIntersectionWithSphere(scratch, centre, radius);
}

bool CCollisionPart::CPartInfo::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
    {
        if (m_Types == 0)
            m_Types = -1;
        return true;
    }
    if (parser == "c_f")
    {
        int v = 0;
        if (!parser.Get(&v))
            return false;
        u8 f = u8(v);
        // With neither a class nor one of the two lowest bits set, the part gets all classes: 0x04
        // becomes 0x7C.
        if ((f & 0x7B) == 0)
            f |= FLAG_CLASSES;
        // 0x01 becomes 0x71 here.
        if (f & FLAG_SHORTCUT_MOVING)
            f = u8((f | FLAG_CLASSES) & ~FLAG_HITS_WORLD);
        // Comes last and so overrides the step above, leaving 0x08 as the only class: 0x02 becomes
        // 0x0A and 0x03 becomes 0x0B.
        if (f & FLAG_NON_BLOCKING)
            f = u8((f & 0x87) | FLAG_HITS_WORLD);
        m_Flags = f;
        return true;
    }
    if (parser == "Bone")
    {
        int v = 0;
        if (!parser.Get(&v))
            return false;
        m_Bone = s16(v);
        return true;
    }
    if (parser == "Type")
    {
        const char* v = parser.Value();
        // Exactly one character is accepted, so a full word such as "Box" is refused.
        if (!v || !v[0] || v[1])
            return false;
        switch (v[0])
        {
        case 'S':
        case 's':
            m_Kind = KIND_SPHERE;
            return true;
        case 'B':
        case 'b':
            m_Kind = KIND_BOX;
            return true;
        case 'C':
        case 'c':
            m_Kind = KIND_CYLINDER;
            return true;
        default:
            return false;
        }
    }
    return false;
}

// The caller owns the new part and must expect null, which also comes back for KIND_OCTREE. Size
// is a full size, so the box and the sphere take half of it, the sphere from x alone.
CCollisionPart* CCollisionPart::CPartInfo::New() const
{
    CCollisionPart* part;
    switch (m_Kind)
    {
    case KIND_CYLINDER:
        part = new CCylinderCollisionPart(m_Size);
        break;
    case KIND_BOX:
        part = new CBoxCollisionPart(m_Size * 0.5f);
        break;
    case KIND_SPHERE:
    {
        CSphereCollisionPart* s = new CSphereCollisionPart;
        s->SetRadius(m_Size.x * 0.5f);
        part = s;
        break;
    }
    default:
        return nullptr;
    }
    part->m_Info = *this;
    // The bounding radius follows from the dimensions set above: a box of Size 2, 4, 4 has half
    // extents 1, 2, 2 and radius 3.
    part->SetRadius();
    return part;
}
