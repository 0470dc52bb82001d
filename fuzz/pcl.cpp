// Precache lists from untrusted bytes: the list reader must stay inside the
// text and keep its entries whole, whatever the properties and counts say.
#include "data/PlainTextFileParser.h"
#include "game/PreCacheManager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    CPlainTextFileParser parser;
    parser.Load((const char*)data, (int)size);
    CPreCacheManager manager(nullptr);
    if (manager.ParseInputPCL(parser) && manager.NumLists() == 1)
    {
        volatile int sum = 0;
        for (const CPreCacheManager::t_PreCacheItem& item : manager.List(0))
        {
            sum = sum + CPreCacheManager::GetResourceTypeFromFileName(item.m_Name) + (int)item.m_PakFiles.size();
            x_std::string name(item.m_Name);
            CPreCacheManager::GetParticleName(name);
        }
        manager.DoesFileExistInAPreCacheList(0);
    }
    return 0;
}
