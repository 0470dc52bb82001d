/*
 * Keeps a name CRC and an id for each PAK added, so a name can be tested without being stored;
 * adding a PAK twice leaves two records, and each Remove takes one.
 */
#include "data/resources/PakManager.h"

#include "base/x_crc32.h"

#include <cstring>

std::vector<CPakManager::PAKDATA> CPakManager::m_LoadedPaks;

namespace
{
unsigned int RawKey(const char* name)
{
    return x_crc32((const unsigned char*)name, (unsigned int)std::strlen(name), 0);
}
} // namespace

void CPakManager::Add(const char* name, unsigned int id)
{
    // A null name is recorded as an empty one, and Remove can still find it by id.
    m_LoadedPaks.push_back(PAKDATA{RawKey(name ? name : ""), id});
}

void CPakManager::Remove(unsigned int id)
{
    for (auto it = m_LoadedPaks.begin(); it != m_LoadedPaks.end(); ++it)
    {
        if (it->m_Id == id)
        {
            m_LoadedPaks.erase(it);
            return;
        }
    }
}

bool CPakManager::IsLoaded(const char* name)
{
    if (!name || (!std::strstr(name, ".apk") && !std::strstr(name, ".tpk")))
        return false;
    const unsigned int key = RawKey(name);
    for (const PAKDATA& p : m_LoadedPaks)
        if (p.m_Key == key)
            return true;
    return false;
}
