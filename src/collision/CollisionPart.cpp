/*
 * Reads the description of a collision part from a text file and builds the part from it.
 * ParseProperty takes one record at a time, first against the offset table and then against the
 * keys that need checking or adjusting. New later reduces the stored shape and size to a radius.
 * The constructor's values stand for whatever the block leaves out.
 */
#include "collision/CollisionPart.h"

#include "base/x_math.h"
#include "data/TextFileParser.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace
{
const CProperty s_PartInfoProperties[] = {
    {"Pos", CProperty::TYPE_VECTOR3, (int)offsetof(CCollisionPart::CPartInfo, m_Position), nullptr},
    {"Size", CProperty::TYPE_VECTOR3, (int)offsetof(CCollisionPart::CPartInfo, m_Size), nullptr},
    {"c_mt", CProperty::TYPE_INT, (int)offsetof(CCollisionPart::CPartInfo, m_MaterialType), nullptr},
    {"c_n", CProperty::TYPE_STRING, (int)offsetof(CCollisionPart::CPartInfo, m_Name), nullptr},
    {"c_t", CProperty::TYPE_INT, (int)offsetof(CCollisionPart::CPartInfo, m_Types), nullptr},
    {"c_u", CProperty::TYPE_INT, (int)offsetof(CCollisionPart::CPartInfo, m_ExcludedTypes), nullptr},
    {nullptr, 0, 0, nullptr},
};
} // namespace

CCollisionPart::CPartInfo::CPartInfo()
    : m_Position(0.0f, 0.0f, 0.0f), m_Size(0.0f, 0.0f, 0.0f), m_Bone(-1), m_HotPoint(-1), m_Kind(KIND_NONE),
      m_Flags(FLAG_CLASSES), m_MaterialType(0), m_Types(-1), m_ExcludedTypes(0)
{
}

bool CCollisionPart::CPartInfo::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, s_PartInfoProperties))
    {
        // Zero is replaced by the constructor's -1, which has all bits set, so a block that writes
        // 0 ends up as if it had left the key out.
        if (m_Types == 0)
            m_Types = -1;
        return true;
    }
    if (parser == "c_f")
    {
        int value = 0;
        if (!parser.Get(&value))
            return false;
        // The order of these steps matters, as the last overrides the one before: 0x04 becomes
        // 0x7C, 0x01 becomes 0x71, and 0x03 passes through 0x73 to end as 0x0B.
        u8 flags = (u8)value;
        if ((flags & 0x7B) == 0)
            flags |= FLAG_CLASSES;
        if (flags & FLAG_SHORTCUT_MOVING)
            flags = (u8)((flags | FLAG_CLASSES) & ~FLAG_HITS_WORLD);
        if (flags & FLAG_NON_BLOCKING)
            flags = (u8)((flags & 0x87) | FLAG_HITS_WORLD);
        m_Flags = flags;
        return true;
    }
    if (parser == "Bone")
    {
        int bone = 0;
        if (!parser.Get(&bone))
            return false;
        m_Bone = (s16)bone;
        return true;
    }
    if (parser == "Type")
    {
        const char* v = parser.Value();
        if (!v || std::strlen(v) != 1)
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

// Until the shape kinds exist every part is a sphere of the shape's bounding
// radius.
CCollisionPart* CCollisionPart::CPartInfo::New() const
{
    float radius = 0.0f;
    switch (m_Kind)
    {
    case KIND_SPHERE:
        radius = m_Size.x * 0.5f;
        break;
    case KIND_BOX:
        radius = (m_Size * 0.5f).Length();
        break;
    case KIND_CYLINDER:
    {
        // Half the diagonal of the wider side and the height: size (6, 8, 4) gives 3 and 4, so a
        // radius of 5.
        float across = (m_Size.x > m_Size.z ? m_Size.x : m_Size.z) * 0.5f;
        float half   = m_Size.y * 0.5f;
        radius       = x_sqrt(across * across + half * half);
        break;
    }
    // KIND_NONE and KIND_OCTREE end here; a failed allocation below gives null too, so callers
    // must test the result.
    default:
        return nullptr;
    }
    return new (std::nothrow) CCollisionPart(m_Position, radius);
}
