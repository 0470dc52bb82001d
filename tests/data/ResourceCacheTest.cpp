/*
 * Checks which textures stay loaded after their last handle is gone, and which are given up under
 * memory pressure or by a flush. Tests load through the texture manager, drop their handles and
 * then probe the entry by its key, because a bare key holds no reference. The flush test installs
 * a query that answers from a shared list, so the list must be filled before the flush runs. The
 * last test uses the base fixture, where nothing here turns the cache on.
 */
#include "ResourceFixture.h"
#include "base/x_memory.h"
#include "support/ScopedGlobals.h"

namespace
{
typedef TResourceHandle<x_bitmap> TexHandle;

class Cache : public Resources
{
protected:
    void SetUp() override
    {
        Resources::SetUp();
        // Set after the base set-up, which installs the managers.
        gResourceCacheManager->m_Enabled = 1;
        for (const char* name : {"a.tga", "b.tga", "c.tga"})
            Write(name, StoredImage(16, 16, color(1, 2, 3, 4)));
    }
    static unsigned int Refs(const TexHandle& h)
    {
        return gTextureResourceManager->GetResourceEntry(h.GetResourceKey())->m_RefCount;
    }
};

std::vector<unsigned int> g_Listed;
bool                      Listed(CLevel*, unsigned int key)
{
    for (unsigned int k : g_Listed)
        if (k == key)
            return true;
    return false;
}
} // namespace

TEST_F(Cache, KeepsLoadedResourcesUntilMemoryRunsOut)
{
    TexHandle    a = gTextureResourceManager->LoadResource("a.tga");
    unsigned int bKey, cKey;
    {
        // Both handles die at the closing brace, leaving b and c with the cache's reference alone.
        TexHandle b = gTextureResourceManager->LoadResource("b.tga");
        TexHandle c = gTextureResourceManager->LoadResource("c.tga");
        bKey        = b.GetResourceKey();
        cKey        = c.GetResourceKey();
        EXPECT_EQ(Refs(b), 2u); // ours and the cache's
    }
    EXPECT_TRUE(gTextureResourceManager->IsLoaded(bKey));
    EXPECT_EQ(gResourceCacheManager->m_Textures.size(), 3u);
    (void)gTextureResourceManager->LoadResource("a.tga"); // registered once
    EXPECT_EQ(gResourceCacheManager->m_Textures.size(), 3u);

    // A small shortfall frees the first resource only the cache holds.
    CResourceCacheManager::FreeSomeResourcesCallback(*gResourceMemoryHeap, nullptr, 1);
    // a was loaded first but is still held here, so b is the first candidate; freeing it covers
    // the single byte asked for and c survives.
    EXPECT_FALSE(gTextureResourceManager->IsLoaded(bKey));
    EXPECT_TRUE(gTextureResourceManager->IsLoaded(cKey));
    EXPECT_TRUE(a.IsLoaded());

    // A request that can never be met frees every unreferenced resource, and
    // the retry ends once the callback has nothing left to free.
    EXPECT_EQ(gResourceMemoryHeap->AllocateMemory(0x7FFFFFF0u, nullptr, 0), 0u);
    EXPECT_FALSE(gTextureResourceManager->IsLoaded(cKey));
    EXPECT_TRUE(a.IsLoaded());
    EXPECT_EQ(gResourceCacheManager->m_Textures.size(), 1u);
}

TEST_F(Cache, FlushKeepsWhatThePrecacheListsName)
{
    TexHandle          a    = gTextureResourceManager->LoadResource("a.tga");
    const unsigned int aKey = a.GetResourceKey();
    (void)gTextureResourceManager->LoadResource("b.tga");
    (void)gTextureResourceManager->LoadResource("c.tga");
    // Assigning an empty handle drops the test's own reference, so only the cache keeps a.
    a        = TexHandle();
    // The query is given name keys, not the table keys that handles return.
    g_Listed = {ResourceSystem_NameKey("c.tga")};
    {
        ScopedPreCacheListQuery installed(Listed);
        gResourceCacheManager->FlushAnyResourcesNotInThePreCacheLists(nullptr);
    }
    EXPECT_FALSE(gTextureResourceManager->IsLoaded(aKey));
    EXPECT_FALSE(gTextureResourceManager->FindResource("b.tga"));
    EXPECT_TRUE(gTextureResourceManager->FindResource("c.tga"));
}

TEST_F(Resources, ADisabledCacheKeepsAndFreesNothing)
{
    unsigned int key;
    {
        TexHandle h = gTextureResourceManager->LoadResource("x.tga");
        key         = h.GetResourceKey();
    }
    EXPECT_TRUE(gResourceCacheManager->m_Textures.empty());
    EXPECT_FALSE(gTextureResourceManager->IsLoaded(key));
    EXPECT_FALSE(gResourceCacheManager->FreeFirstBigEnoughResource(1, 0));
    EXPECT_FALSE(gResourceCacheManager->FreeUnreferencedResourcesUntilDone(1, 0));
}
