/*
 * Fills objects from the property a reader stands on, using tables that map a property name to a
 * member's type and byte offset. The table form of GetProperty finds the row for the current name
 * and hands it to the row form, which switches on the type and reads the value through the virtual
 * getters. The named getters do the same for a single variable, and the notes report the current
 * property through an optional debug printer.
 */
#include "data/TextFileParser.h"

#include "base/x_coverage.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"

#include <cstring>

// Pi / 180. A row's extra can point at it, so that 90 in the file becomes 90 * 0.017453292 =
// 1.570796 in the member.
const float g_PropertyDegreesToRadians = 0.017453292f;

int (*CTextFileParser::m_DebugPrinter)(const char* format, ...) = nullptr;

//------------------------------------------------------------------------------
// Tables

namespace
{
// A row whose first two letters differ, case aside, cannot match: an
// actor's property passes every row of every class above it, so most rows
// are passed over on a byte or two.
X_NO_COVERAGE inline bool SameFirstLetters(const char* a, const char* b)
{
    // The cast matters: a plain char may be negative for bytes above 127 and would then index in
    // front of the table.
    const unsigned char a0 = quickUpper[static_cast<unsigned char>(a[0])];
    if (a0 != quickUpper[static_cast<unsigned char>(b[0])])
        return false;
    // When both names are empty the second byte is not read, as it would lie past the terminator.
    return a0 == 0 || quickUpper[static_cast<unsigned char>(a[1])] == quickUpper[static_cast<unsigned char>(b[1])];
}
} // namespace

// Walks the table up to the null tag and returns a pointer into it, so the first of two rows with
// the same tag wins. Null means no match, no table or no name.
const CProperty* CProperty::Find(const CProperty* table, const char* name)
{
    if (!table || !name)
        return nullptr;
    for (const CProperty* row = table; row->tag; ++row)
        if (SameFirstLetters(row->tag, name) && x_stricmp(row->tag, name) == 0)
            return row;
    return nullptr;
}

const CProperty::CEnumeration* CProperty::FindEnumeration(const char* name, const CEnumeration* table)
{
    if (!name || !table)
        return nullptr;
    for (const CEnumeration* row = table; row->name; ++row)
        if (SameFirstLetters(row->name, name) && x_stricmp(row->name, name) == 0)
            return row;
    return nullptr;
}

const CProperty::CEnumeration* CProperty::FindEnumeration(int value, const CEnumeration* table)
{
    if (!table)
        return nullptr;
    for (const CEnumeration* row = table; row->name; ++row)
        if (row->value == value)
            return row;
    return nullptr;
}

//------------------------------------------------------------------------------
// Named getters

#define NAMED_GETTER(Fn, Type, Read)                                                                                   \
    bool CTextFileParser::Fn(const char* name, Type* v) { return *this == name && Read(v); }

// The name test comes first and && stops there, so on a mismatch nothing is read and v keeps its
// value. Vectors and quaternions go through GetNext, the other types through the const getters.
NAMED_GETTER(Get, vector2, GetNext)
NAMED_GETTER(Get, vector3, GetNext)
NAMED_GETTER(Get, vector4, GetNext)
NAMED_GETTER(Get, quaternion, GetNext)
NAMED_GETTER(Get, float, Get)
NAMED_GETTER(Get, int, Get)
NAMED_GETTER(Get, short, Get)
NAMED_GETTER(Get, signed char, Get)
NAMED_GETTER(Get, unsigned short, Get)
NAMED_GETTER(Get, unsigned char, Get)
NAMED_GETTER(Get, x_std::string, Get)
NAMED_GETTER(GetBoolean, int, GetBoolean)
NAMED_GETTER(GetBoolean, unsigned char, GetBoolean)
NAMED_GETTER(GetInteger, int, GetInteger)

#undef NAMED_GETTER

//------------------------------------------------------------------------------
// Notes

void CTextFileParser::Note(const char* context, const char* verdict) const
{
    if (!m_DebugPrinter)
        return;
    // The longest text is '[-2147483648]', 13 characters and a terminator, so 24 bytes are enough.
    // A count of 0 leaves the string empty.
    char count[24] = "";
    if (Count() != 0)
        x_sprintf(count, "[%i]", Count());
    // The verdict is itself the format string, so it has to hold four %s in this order: context,
    // name, count, value.
    m_DebugPrinter(verdict, context ? context : "", Name(), count, Value());
}

void CTextFileParser::NoteSuccess(const char* context) const { Note(context, "   %s Accepted: '%s'%s = '%s'\n"); }

void CTextFileParser::NoteFailure(const char* context) const
{
    Note(context, "   %s ** ERROR ** Rejected: '%s'%s = '%s'\n");
}

//------------------------------------------------------------------------------
// Member tables

const CProperty* CTextFileParser::FindProperty(const CProperty* table) const
{
    if (IsDone())
        return nullptr;
    return CProperty::Find(table, Name());
}

bool CTextFileParser::GetProperty(void* object, const CProperty* table)
{
    const CProperty* row = FindProperty(table);
    return row ? GetProperty(object, *row) : false;
}

namespace
{
// Scales n floats in place, starting at x, so the components have to lie one after another and n
// has to match the type, for instance 3 for a vector3.
template <typename T> void ScaleVector(T* v, const void* extra, int n)
{
    if (!extra)
        return;
    const float s = *static_cast<const float*>(extra);
    for (int i = 0; i < n; ++i)
        (&v->x)[i] *= s;
}
} // namespace

// The object has to be of the type the table was written for, since the member's address is just
// the object's start plus the row's offset. The row's tag is not compared with the current name
// here.
bool CTextFileParser::GetProperty(void* object, const CProperty& row)
{
    // 20 is TYPE_QUATERNION, the last type, so a new type needs this bound raised as well as a
    // case below. TYPE_NONE and TYPE_UNUSED7 pass the test and end in the default case.
    if (IsDone() || row.type < 0 || row.type > 20)
        return false;
    char* member = static_cast<char*>(object) + row.offset;
    switch (row.type)
    {
    case CProperty::TYPE_INT:
    case CProperty::TYPE_U32:
        return Get(reinterpret_cast<int*>(member));
    case CProperty::TYPE_S8:
        return Get(reinterpret_cast<signed char*>(member));
    case CProperty::TYPE_S16:
        return Get(reinterpret_cast<short*>(member));
    case CProperty::TYPE_U8:
        return Get(reinterpret_cast<unsigned char*>(member));
    case CProperty::TYPE_U16:
        return Get(reinterpret_cast<unsigned short*>(member));
    case CProperty::TYPE_BOOL:
        return GetBoolean(reinterpret_cast<int*>(member));
    case CProperty::TYPE_BOOL8:
        return GetBoolean(reinterpret_cast<unsigned char*>(member));
    case CProperty::TYPE_FLAG8:
    case CProperty::TYPE_FLAG16:
    case CProperty::TYPE_FLAG32:
    {
        // Read into a local first, so that a failed read leaves the member's bits alone.
        int on = 0;
        if (!GetBoolean(&on))
            return false;
        if (row.type == CProperty::TYPE_FLAG8)
        {
            // extra has to point at a mask as wide as the member. With mask 0x04, on turns 0x03
            // into 0x07 and off turns 0x07 back into 0x03; the other bits are kept.
            u8 mask                        = *static_cast<const u8*>(row.extra);
            *reinterpret_cast<u8*>(member) = on ? (u8)(*member | mask) : (u8)(*member & ~mask);
        }
        else if (row.type == CProperty::TYPE_FLAG16)
        {
            u16  mask = *static_cast<const u16*>(row.extra);
            u16* m    = reinterpret_cast<u16*>(member);
            *m        = on ? (u16)(*m | mask) : (u16)(*m & ~mask);
        }
        else
        {
            u32  mask = *static_cast<const u32*>(row.extra);
            u32* m    = reinterpret_cast<u32*>(member);
            *m        = on ? (*m | mask) : (*m & ~mask);
        }
        return true;
    }
    case CProperty::TYPE_FLOAT:
    {
        float* f = reinterpret_cast<float*>(member);
        if (!Get(f))
            return false;
        if (row.extra)
            *f *= *static_cast<const float*>(row.extra);
        return true;
    }
    case CProperty::TYPE_ENUM:
    {
        if (!row.extra)
            return GetInteger(reinterpret_cast<int*>(member));
        const CProperty::CEnumeration* e =
            CProperty::FindEnumeration(Value(), static_cast<const CProperty::CEnumeration*>(row.extra));
        // An unknown name is rejected and the member keeps its old value.
        if (!e)
            return false;
        *reinterpret_cast<s32*>(member) = e->value;
        return true;
    }
    case CProperty::TYPE_STRING:
        return Get(reinterpret_cast<x_std::string*>(member));
    case CProperty::TYPE_CHARS:
    {
        // The table gives the array's room in extra when it can (as an int);
        // without it the copy is cut at the reader's element limit.
        int room = row.extra ? *static_cast<const int*>(row.extra) : 1024;
        if (room <= 0)
            return false;
        const char* v = Value();
        int         n = (int)std::strlen(v);
        // With room 8, a value of 10 characters is cut to 7 and the terminator goes to member[7].
        if (n > room - 1)
            n = room - 1;
        std::memcpy(member, v, (size_t)n);
        member[n] = 0;
        return true;
    }
    case CProperty::TYPE_VECTOR2:
    {
        vector2* v = reinterpret_cast<vector2*>(member);
        if (!GetNext(v))
            return false;
        ScaleVector(v, row.extra, 2);
        return true;
    }
    case CProperty::TYPE_VECTOR3:
    {
        vector3* v = reinterpret_cast<vector3*>(member);
        if (!GetNext(v))
            return false;
        ScaleVector(v, row.extra, 3);
        return true;
    }
    case CProperty::TYPE_VECTOR4:
    {
        vector4* v = reinterpret_cast<vector4*>(member);
        if (!GetNext(v))
            return false;
        ScaleVector(v, row.extra, 4);
        return true;
    }
    case CProperty::TYPE_QUATERNION:
        return GetNext(reinterpret_cast<quaternion*>(member));
    default:
        return false;
    }
}
