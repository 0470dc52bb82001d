/*
 * Loads a set of named splitting planes from an IFF form and finds them by name. Load takes the
 * plane count from INFO, walks the PLAN chunks once to see how many exist, then goes back to the
 * first and fills the planes through ReadPlane and ReadList. The set owns its planes and each
 * plane owns its two lists, so deleting the set that Load returns frees them together.
 */
#include "render/SplittingPlanes.h"

#include "base/Iff.h"
#include "base/x_printf.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"

#include <new>
#include <vector>

CSplittingPlanes::Plane::~Plane()
{
    delete[] m_pFirst;
    delete[] m_pSecond;
    m_pFirst  = nullptr;
    m_pSecond = nullptr;
}

CSplittingPlanes::~CSplittingPlanes()
{
    delete[] m_pPlanes;
    m_pPlanes = nullptr;
    m_Count   = 0;
}

// The result points into the set's own array, so it must not be used after the set is deleted.
const CSplittingPlanes::Plane* CSplittingPlanes::GetPlaneByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (s32 i = 0; i < m_Count; ++i)
        if (x_strcmp(m_pPlanes[i].m_Name.c_str(), name) == 0)
            return &m_pPlanes[i];
    return nullptr;
}

namespace
{
int CountPlaneChunks(Iff& iff)
{
    int n = 0;
    for (int more = iff.seekFirstChunk("PLAN", 0); more; more = iff.seekNextChunk("PLAN", 0))
    {
        ++n;
        iff.exitChunk();
        if (iff.GetCurrentNode() < 0)
            break;
    }
    return n;
}

// One subspace list of COUNT words; false when the count is negative or the
// words leave the chunk.
bool ReadList(Iff& iff, s32 count, int& left, s32*& list)
{
    // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
    // overflowing. With 10 bytes left, 2 words pass and 3 are refused.
    if (count < 0 || count > left / 4)
        return false;
    list = count > 0 ? new s32[size_t(count)]() : nullptr;
    if (count > 0)
        iff.readMisc(list, count * 4);
    left -= count * 4;
    return true;
}

// Reads the plane of the PLAN chunk the reader is in; false, with the reason
// in WHY, when the chunk is damaged.
bool ReadPlane(Iff& iff, CSplittingPlanes::Plane& plane, const char*& why)
{
    // Tracks the bytes not yet read. A plane named "door" with lists of 2 and 1 words takes 45: 4
    // for the name length, 5 for the name and its zero, 24 for the equation and counts, 12 for the
    // lists.
    int left   = iff.chunkLength();
    s32 length = 0;
    if (left < 4 || iff.readMisc(length) != 4)
    {
        why = "no name length";
        return false;
    }
    left -= 4;
    if (length < 1 || length > CSplittingPlanes::NAME_BUFFER || length > left)
    {
        why = "its name length is out of range";
        return false;
    }
    char name[CSplittingPlanes::NAME_BUFFER];
    iff.readMisc(name, length);
    name[length - 1] = 0; // the stored zero, made sure of
    left -= length;
    f32 v[4]      = {};
    s32 counts[2] = {};
    if (left < int(sizeof v + sizeof counts))
    {
        why = "it ends before its lists";
        return false;
    }
    iff.readMisc(v, int(sizeof v));
    iff.readMisc(counts, int(sizeof counts));
    left -= int(sizeof v + sizeof counts);
    x_printf("PLANE: '%s'\n", name);
    // An empty list only causes this message; the plane is still accepted.
    if (counts[0] == 0 || counts[1] == 0)
        x_printf("PLANE: WARNING! Actor has broken splitting planes, recompile it\n");
    plane.SetName(name);
    plane.m_Normal   = vector3(v[0], v[1], v[2]);
    plane.m_Distance = v[3];
    if (!ReadList(iff, counts[0], left, plane.m_pFirst) || !ReadList(iff, counts[1], left, plane.m_pSecond))
    {
        why = "a subspace count is negative or beyond the chunk";
        return false;
    }
    // The counts are stored once both lists are in, so a refused plane keeps counts of 0. Its
    // destructor still frees a first list that was already read.
    plane.m_FirstCount  = counts[0];
    plane.m_SecondCount = counts[1];
    return true;
}
} // namespace

CSplittingPlanes* CSplittingPlanes::Load(Iff* iff)
{
    CSplittingPlanes* set = new CSplittingPlanes;
    if (!iff)
        return set;
    s32 info[2] = {0, 0};
    if (!iff->seekChunk("INFO"))
        return set;
    const int read = iff->chunkLength() >= int(sizeof info) ? iff->readMisc(info, int(sizeof info)) : 0;
    iff->exitChunk();
    if (read != int(sizeof info))
    {
        GameServices::LogWarning("Splitting planes of %s: short INFO chunk; no planes\n", iff->GetName());
        return set;
    }
    s32 wanted = info[1];
    if (wanted < 0)
    {
        GameServices::LogWarning("Splitting planes of %s: plane count %d refused\n", iff->GetName(), wanted);
        return set;
    }
    // The count never reaches the allocation unchecked: only planes that
    // are there are made.
    const int present = wanted ? CountPlaneChunks(*iff) : 0;
    if (wanted > present)
    {
        GameServices::LogWarning("Splitting planes of %s: %d planes named, %d present\n", iff->GetName(), wanted,
                                 present);
        // With 5 planes named and 3 present, 3 are made; with 2 named and 3 present, the third
        // chunk is left unread.
        wanted = present;
    }
    if (wanted == 0)
        return set;
    set->m_pPlanes = new Plane[size_t(wanted)];
    int more       = iff->seekFirstChunk("PLAN", 0);
    for (s32 i = 0; i < wanted && more; ++i)
    {
        const char* why = "";
        const bool  ok  = ReadPlane(*iff, set->m_pPlanes[i], why);
        iff->exitChunk();
        if (!ok)
        {
            GameServices::LogWarning("Splitting planes of %s: plane %d refused: %s\n", iff->GetName(), i, why);
            break;
        }
        // The count grows only after a plane has been read whole, so GetPlaneByName does not see a
        // refused plane, although the array has a slot for it.
        set->m_Count = i + 1;
        more         = i + 1 < wanted && iff->GetCurrentNode() >= 0 && iff->seekNextChunk("PLAN", 0);
    }
    return set;
}
