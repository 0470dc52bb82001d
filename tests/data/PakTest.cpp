/*
 * Builds texture and animation PAKs in memory, hands them to the resource managers as bytes or
 * through a written file, and checks what gets registered, what is shared and when it goes away.
 * Loading gives a record that counts its loads, and unloading names that record by its address.
 * Texture and animation PAKs differ on bad input and on unloading while in use, so each kind has
 * its own tests. CPakManager is a separate list of names and ids, tested on its own and together
 * with a pending unload.
 */
#include "ResourceFixture.h"
#include "host/arena.h"
#include "lib/PakWriter.h"

#include <cstring>

namespace
{
typedef TResourceHandle<x_bitmap>              TexHandle;
typedef TResourceHandle<Anim::CSkeletonStream> AnimHandle;

// Packs name and content pairs in the given order. EXPECT is used because ASSERT can't be used in
// a function that returns a value; after a failure the caller still gets whatever was written.
std::vector<u8> TexturePak(const std::vector<std::pair<std::string, std::vector<u8>>>& files)
{
    std::vector<TOOLS_TreeEntry> entries;
    for (const auto& f : files)
        entries.push_back(TOOLS_TreeEntry{f.first, f.second});
    std::vector<u8> out;
    std::string     error;
    EXPECT_TRUE(TOOLS_BuildTexturePak(entries, out, error)) << error;
    return out;
}

std::vector<u8> AnimationPak(const std::vector<std::pair<std::string, std::vector<u8>>>& files)
{
    std::vector<TOOLS_TreeEntry> entries;
    for (const auto& f : files)
        entries.push_back(TOOLS_TreeEntry{f.first, f.second});
    std::vector<u8> out;
    std::string     error;
    EXPECT_TRUE(TOOLS_BuildAnimationPak(entries, out, error)) << error;
    return out;
}

// The PAK record as the managers name it: its 32-bit engine address.
unsigned int Record(CPAKFileData* pak) { return HOST_Addr(pak); }

// Overwrites four bytes in place to damage a finished PAK. The vector isn't grown, so at + 4 must
// not exceed its size; memcpy allows an unaligned offset.
void PutU32(std::vector<u8>& v, size_t at, u32 value) { std::memcpy(v.data() + at, &value, 4); }
} // namespace

TEST_F(Resources, TexturePakEntriesAreUsedWhereTheyLie)
{
    const std::vector<u8> record = {3, 0, 0, 0, 'a', 'n', 'i', 'm'};
    std::vector<u8>       pak =
        TexturePak({{"tex/red.tga", StoredImage(16, 8, color(255, 0, 0, 128))},
                    {"tex/blue.tga", StoredImage(8, 8, color(0, 0, 255, 128), x_bitmap::FMT_P8_ABGR_8888)},
                    {"tex/flow.anm", record},
                    {"tex/nothing.tga", {}}});
    CTextureResourceManager& m = *gTextureResourceManager;
    // The bytes are passed in, so no file of this name has to exist.
    CPAKFileData*            p = m.LoadResourcePakFile((char*)"Paks/Level.TPK", 77, pak.data(), (int)pak.size());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_OwnerTag, 77u);
    // Names are keyed without regard to case or slash direction, so both spellings give one key.
    EXPECT_EQ(p->m_Key, ResourceSystem_NameKey("paks\\level.tpk"));
    EXPECT_EQ(m.GetNumKeys(), 3u); // the empty entry is skipped
    {
        // The inner scope releases this handle before the unloads further down, which expect the
        // texture to be gone.
        TexHandle red = m.LoadResource("TEX/RED.TGA"); // found by name, nothing read
        x_bitmap* b   = red.LookUp();
        ASSERT_NE(b, nullptr);
        // The bitmap lies inside the PAK's own data, so it is used in place and not copied out.
        EXPECT_GE((u8*)b, p->m_pData);
        EXPECT_LT((u8*)b, p->m_pData + p->m_Size);
        EXPECT_EQ(b->m_Width, 16);
        EXPECT_EQ(b->m_pData.Address() % 16, 0u);
        EXPECT_TRUE(b->m_Flags & 0x100);
        EXPECT_NE(b->m_VRAMID, 0xFFFF);
        EXPECT_EQ(EntryOf(&m, red.GetResourceKey()).m_RefCount, 2u); // the PAK's and ours
        EXPECT_EQ(EntryOf(&m, red.GetResourceKey()).m_Size, 0u);
    }
    // Texture-animation records in a texture PAK are found through the
    // texture table: the state given is that of the texture entry, whose
    // look-up gives the record in place in the PAK.
    const unsigned int anim = gTextureAnimationResourceManager->GetResourceMemory("tex/flow.anm");
    ASSERT_NE(anim, 0u);
    // The key count is no valid index, so it marks "not found" until the loop meets the entry.
    unsigned int flow = m.GetNumKeys();
    for (unsigned int k = 0; k < m.GetNumKeys(); ++k)
        if (m.GetResourceEntry(k)->m_Key == ResourceSystem_NameKey("tex/flow.anm"))
            flow = k;
    ASSERT_LT(flow, m.GetNumKeys());
    EXPECT_EQ(m.GetResourceEntry(flow)->m_State, anim);
    const u8* found = (const u8*)m.LookUp(flow);
    ASSERT_NE(found, nullptr);
    EXPECT_GE(found, p->m_pData);
    EXPECT_LT(found, p->m_pData + p->m_Size);
    EXPECT_EQ(std::memcmp(found, record.data(), record.size()), 0);

    // A second load of the same name (other case and slashes) shares the record.
    EXPECT_EQ(m.LoadResourcePakFile((char*)"paks\\level.tpk", 0, nullptr, 0), p);
    EXPECT_EQ(p->m_RefCount, 2u);
    m.UnLoadResourcePakFile(Record(p));
    EXPECT_EQ(m.GetPakList().size(), 1u);
    EXPECT_TRUE(m.FindResource("tex/red.tga"));
    m.UnLoadResourcePakFile(Record(p));
    EXPECT_TRUE(m.GetPakList().empty());
    EXPECT_FALSE(m.FindResource("tex/red.tga"));
    m.UnLoadResourcePakFile(Record(p)); // no longer listed: nothing happens
}

TEST_F(Resources, APakTextureStillReferencedOutlivesItsPak)
{
    Write("lone.tga", StoredImage(4, 4, color(1, 1, 1, 1)));
    CTextureResourceManager& m    = *gTextureResourceManager;
    TexHandle                lone = m.LoadResource("lone.tga");
    std::vector<u8>          pak  = TexturePak({{"lone.tga", StoredImage(4, 4, color(2, 2, 2, 2))},
                                                {"a.tga", StoredImage(4, 4, color(3, 3, 3, 3))},
                                                {"b.tga", StoredImage(4, 4, color(4, 4, 4, 4))}});
    // Written to disk this time, because the load below passes no bytes.
    Write("level.tpk", pak);
    CPAKFileData* p = m.LoadResourcePakFile((char*)"level.tpk", 0, nullptr, 0);
    ASSERT_NE(p, nullptr);
    // Lists the name under the record's address, so that IsLoaded can show when the pending unload
    // is really finished.
    CPakManager::Add("level.tpk", Record(p));
    // The texture already loaded from its own file keeps its entry.
    EXPECT_EQ(m.GetResourceEntry(lone.GetResourceKey())->m_pPAK, nullptr);
    // lone, a and b: the PAK's copy of lone adds no entry.
    EXPECT_EQ(m.GetNumKeys(), 3u);

    TexHandle a = m.LoadResource("a.tga");
    m.UnLoadPakFile(Record(p));
    // FlushPakFiles gives false while a PAK still waits and true once none is left.
    EXPECT_FALSE(m.FlushPakFiles()); // a is still in use: the PAK stays pending
    EXPECT_EQ(m.GetNumPendingPakUnloads(), 1u);
    EXPECT_TRUE(CPakManager::IsLoaded("level.tpk"));
    EXPECT_FALSE(m.FindResource("b.tga")); // its other textures are already gone
    ASSERT_NE(a.LookUp(), nullptr);
    EXPECT_EQ(a.LookUp()->m_Width, 4); // and a stays usable
    // Assigning an empty handle releases a, so the next flush can finish the unload.
    a = TexHandle();                   // the last reference takes the PAK along
    EXPECT_TRUE(m.FlushPakFiles());
    EXPECT_EQ(m.GetNumPendingPakUnloads(), 0u);
    EXPECT_FALSE(CPakManager::IsLoaded("level.tpk"));
}

TEST_F(Resources, TexturePaksThatRegisterNothingOrCannotBeReadGiveNull)
{
    CTextureResourceManager& m = *gTextureResourceManager;
    Write("dup.tga", StoredImage(4, 4, color(0, 0, 0, 0)));
    TexHandle             dup  = m.LoadResource("dup.tga");
    // Its one texture is already loaded from a file, so the PAK registers nothing.
    const std::vector<u8> only = TexturePak({{"dup.tga", StoredImage(4, 4, color(5, 5, 5, 5))}});
    std::vector<u8>       zero(4, 0);
    std::vector<u8>       wild = TexturePak({{"w.tga", StoredImage(4, 4, color(5, 5, 5, 5))}});
    PutU32(wild, 8, 1u << 30); // entry length past the file
    std::vector<u8> cut = TexturePak({{"c.tga", StoredImage(8, 8, color(5, 5, 5, 5))}});
    // The buffer keeps its full length and only the stated entry length shrinks, so the image must
    // be checked against its entry and not just against the file.
    PutU32(cut, 8, 40); // entry too short for its image
    // All four can use one name because a failed load leaves no record behind; otherwise the
    // second would share the first one's.
    for (const std::vector<u8>* bytes : std::vector<const std::vector<u8>*>{&only, &zero, &wild, &cut})
        EXPECT_EQ(m.LoadResourcePakFile((char*)"x.tpk", 0, (unsigned char*)bytes->data(), (int)bytes->size()), nullptr);
    EXPECT_EQ(m.LoadResourcePakFile((char*)"missing.tpk", 0, nullptr, 0), nullptr);
    EXPECT_TRUE(m.GetPakList().empty());
    EXPECT_EQ(m.GetNumKeys(), 1u);
}

TEST(PakManager, KeysAreTheNamesExactlyAsPassed)
{
    // The list is static and outlives the test, so it is emptied here and again at the end.
    CPakManager::m_LoadedPaks.clear();
    CPakManager::Add("data/a.tpk", 1);
    CPakManager::Add("data/a.tpk", 2);
    // Shares id 1 with the first record, to show that Remove stops after one match.
    CPakManager::Add("data/b.apk", 1);
    EXPECT_TRUE(CPakManager::IsLoaded("data/a.tpk"));
    // Unlike resource names, these are compared with case.
    EXPECT_FALSE(CPakManager::IsLoaded("DATA/A.TPK"));
    EXPECT_FALSE(CPakManager::IsLoaded((const char*)nullptr));
    EXPECT_FALSE(CPakManager::IsLoaded("data/a.txt"));
    CPakManager::Remove(1); // only the first record with the id
    ASSERT_EQ(CPakManager::m_LoadedPaks.size(), 2u);
    EXPECT_EQ(CPakManager::m_LoadedPaks[0].m_Id, 2u);
    // Found through the remaining record with id 2, as the one with id 1 is gone.
    EXPECT_TRUE(CPakManager::IsLoaded("data/a.tpk"));
    EXPECT_TRUE(CPakManager::IsLoaded("data/b.apk"));
    CPakManager::Remove(99);
    EXPECT_EQ(CPakManager::m_LoadedPaks.size(), 2u);
    CPakManager::m_LoadedPaks.clear();
}

TEST_F(Resources, AnimationPaksRegisterEachNameOnceAndShareTheirData)
{
    CAnimationResourceManager& m = *gAnimResourceManager;
    // AnimationFile takes bones, frames and the x of the first key; x then grows by one per key.
    // Here that is 2 * 3 = 6 keys with x from 100 to 105.
    Write("walk.anm", AnimationFile(2, 3, 100));
    AnimHandle      walk = m.LoadResource("walk.anm");
    std::vector<u8> pak  = AnimationPak({{"run.anm", AnimationFile(3, 2, 7)},
                                         {"walk.anm", AnimationFile(1, 1, 50)},
                                         {"jump.anm", AnimationFile(1, 5, 1)}});
    CPAKFileData*   p    = m.LoadResourcePakFile((char*)"moves.apk", 0, pak.data(), (int)pak.size());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_Size, 0u);
    EXPECT_EQ(m.GetNumKeys(), 3u); // walk keeps its own entry
    {
        AnimHandle                   run  = m.LoadResource("run.anm");
        AnimHandle                   jump = m.LoadResource("jump.anm");
        const Anim::CSkeletonStream* r    = run.LookUp();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->m_numBones, 3);
        EXPECT_EQ(r->m_numFrames, 2);
        ASSERT_NE(r->m_rotationKeys.Get(), nullptr);
        // 3 bones * 2 frames give keys 0 to 5, so the last x is 7 + 5 = 12.
        EXPECT_EQ(r->m_rotationKeys.Get()[5].x, 12); // key 5 of the run, in place in the PAK
        EXPECT_EQ(jump.LookUp()->m_rotationKeys.Get()[4].x, 5);
        // 105 comes from the separate file; the PAK's walk has a single key with x 50.
        EXPECT_EQ(walk.LookUp()->m_rotationKeys.Get()[5].x, 105);
        // The record leaves the list at once even though two of its animations are in use, where a
        // texture PAK would stay pending. The handles keep the shared data alive.
        m.UnLoadResourcePakFile(Record(p));
        EXPECT_TRUE(m.GetPakList().empty());
        EXPECT_EQ(run.LookUp()->m_rotationKeys.Get()[0].x, 7); // still alive through our handles
    }
    // Entries keep their slots after release: the count stays 3 although run can no longer be
    // found by name.
    EXPECT_EQ(m.GetNumKeys(), 3u);
    EXPECT_FALSE(m.FindResource("run.anm"));
    EXPECT_TRUE(m.FindResource("walk.anm"));
}

TEST_F(Resources, AnimationPakCountsAreCheckedAgainstTheFile)
{
    CAnimationResourceManager& m     = *gAnimResourceManager;
    const std::vector<u8>      empty = AnimationPak({});
    CPAKFileData*              p = m.LoadResourcePakFile((char*)"empty.apk", 0, (u8*)empty.data(), (int)empty.size());
    ASSERT_NE(p, nullptr); // returned even though nothing was registered
    EXPECT_EQ(m.GetNumKeys(), 0u);
    m.UnLoadResourcePakFile(Record(p));
    EXPECT_TRUE(m.GetPakList().empty());

    const std::vector<u8> good = AnimationPak({{"a.anm", AnimationFile(2, 2)}, {"b.anm", AnimationFile(2, 2)}});
    std::vector<u8>       manyAnimations = good, longHeader = good, cutData = good;
    // Multiplied by 4 this count wraps to 0 in 32 bits, so a size check on the bare product would
    // let it through.
    PutU32(manyAnimations, 4, 0x40000000);
    PutU32(longHeader, 0, (u32)good.size() + 100);
    // The first animation is still whole, so it registers and only the second is refused.
    cutData.resize(good.size() - 4); // the second animation's keys run past the end
    const struct
    {
        const std::vector<u8>* bytes;
        unsigned               registered;
    } cases[] = {{&manyAnimations, 0}, {&longHeader, 0}, {&cutData, 1}};
    for (const auto& c : cases)
    {
        p = m.LoadResourcePakFile((char*)"bad.apk", 0, (u8*)c.bytes->data(), (int)c.bytes->size());
        // Damaged animation PAKs still give a record, where texture PAKs give null, so every case
        // has one to unload.
        ASSERT_NE(p, nullptr);
        unsigned registered = 0;
        // Counts by owning PAK, since the number of keys doesn't drop when entries are released.
        for (unsigned k = 0; k < m.GetNumKeys(); ++k)
            registered += m.GetResourceEntry(k)->m_pPAK == p;
        EXPECT_EQ(registered, c.registered);
        // Needed before the next case: with the same name still listed, the load would share this
        // record and ignore the new bytes.
        m.UnLoadResourcePakFile(Record(p));
        EXPECT_TRUE(m.GetPakList().empty());
    }
}
