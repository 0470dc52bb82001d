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
