// Precache lists: before a level runs, every resource it needs is loaded from
// lists prepared offline (.pcl, plain-text property files), through the
// resource managers, the actor-type list, the particle loader and the sound
// manager; the manager holds references to them until it is unloaded. Each
// list may bring a tree-file archive beside it ("NAME0.tre"). Loading runs in
// one call or one entry per frame.
#pragma once

#include "animation/MorphStream.h"
#include "animation/SkeletonStream.h"
#include "base/x_bitmap.h"
#include "base/x_string.h"
#include "data/resources/ResourceManager.h"
#include "render/GeometryResources.h"

#include <vector>

// Forward declarations are enough because this header only handles these types through pointers
// and references. Inline code added here that looks inside one of them would need its full header.
class CActorTypeInfo;
class CLevel;
class CPlainTextFileParser;

class CPreCacheManager
{
public:
    enum
    {
        MAX_LISTS = 24,
        NUM_TYPES = 10,
    };
    // The values double as indices into m_Stats. They count from 0, so TYPE_TEXANIM is 9, the last
    // slot, while TYPE_OTHER is 10, equal to NUM_TYPES, and has no slot. A new type with
    // statistics goes before TYPE_OTHER, and NUM_TYPES rises with it.
    enum ResourceType
    {
        TYPE_TEXTURE,
        TYPE_GEOMETRY,
        TYPE_ANIMATION,
        TYPE_PARTICLE,
        TYPE_EMITTER,
        TYPE_EFFECT,
        TYPE_ACTOR,
        TYPE_SOUND,
        TYPE_MORPH,
        TYPE_TEXANIM,
        TYPE_OTHER,
    };
    // The member function ReadState() further down hides this enum's name, so code that wants the
    // type has to write "enum ReadState". The enumerators are unaffected.
    enum ReadState
    {
        READ_NONE,     // no pre-cache running
        READ_IDLE,     // running, no read in flight
        READ_PENDING,  // a PAK read is in flight
        READ_FINISHED, // the read has landed
    };

    // A default-constructed item has every flag at 0 and no PAK contents, so whoever fills one in
    // only sets what differs from that.
    struct t_PreCacheItem
    {
        int                        m_IsPak        = 0;
        int                        m_IsSound      = 0;
        int                        m_Stream       = 0;
        int                        m_InCommonList = 0;
        x_std::string              m_Name;
        std::vector<int>           m_PakStream;
        std::vector<x_std::string> m_PakFiles;
    };
    typedef std::vector<t_PreCacheItem> t_PreCacheList;

    struct t_Stats
    {
        unsigned int m_Memory  = 0;
        int          m_Count   = 0;
        double       m_Seconds = 0.0;
    };

    // The constructor has to set m_pLevel, the one data member below that has neither an
    // initialiser nor a default constructor of its own.
    explicit CPreCacheManager(CLevel* level);
    ~CPreCacheManager();
    // Copying is barred because the class holds raw pointers such as m_pLists and m_ReadBuffer,
    // which a member-by-member copy would share between two managers.
    CPreCacheManager(const CPreCacheManager&)            = delete;
    CPreCacheManager& operator=(const CPreCacheManager&) = delete;

    void LoadPreCacheFiles(const x_std::strings& names);
    void AsyncLoadPreCacheFiles(const x_std::strings& names);
    void UpdateAsyncLoad();
    void UnLoadAllPreCacheFiles();
    void ReleasePreCacheHandles();
    void FreeSoundResources();
    void GetResourceUse(unsigned int* geometry, unsigned int* textures, unsigned int* animations) const;

    // Both progress counters are static, so they can be read without a manager at hand, and all
    // instances share the same pair.
    static int NumFilesToLoad() { return m_NumFilesToLoad; }
    static int CurrNumFilesLoaded() { return m_CurrNumFilesLoaded; }

    bool        DoesFileExistInAPreCacheList(unsigned int key) const;
    static int  GetResourceTypeFromFileName(const x_std::string& name);
    // The result overwrites the argument; pass a copy if the original name is still needed.
    static void GetParticleName(x_std::string& name);

    bool ParseInputPCL(const x_std::string& name);
    bool ParseInputPCL(CPlainTextFileParser& parser);
    bool LoadPrecacheLists(const x_std::strings& names);

    bool MountTreeFileAsync(const x_std::string& list);
    bool IsTreeFileMountedAndReady(const x_std::string& list);
    void UnMountTreeFile(const x_std::string& list);
    void ReleaseReadAheadCache(const x_std::string& list);

    int  LoadResourceAsync(const t_PreCacheItem& item);
    void BeginAsyncLoad(const x_std::string& name);
    bool IsResourceStillLoading(int handle);
    void SetAsyncLoadDone();

    void LoadTextureResource(const x_std::string& name);
    void LoadGeometryResource(const x_std::string& name);
    void LoadAnimationResource(const x_std::string& name);
    void LoadMorphResource(const x_std::string& name);
    void LoadTexAnimResource(const x_std::string& name);
    void LoadParticleResource(const x_std::string& name);
    void LoadEmmiterResource(const x_std::string& name);
    void LoadEffectResource(const x_std::string& name);
    void LoadActorResource(const x_std::string& name);
    void LoadSoundResource(const x_std::string& name);
    void LoadParticlePakFile(const x_std::string& name, const std::vector<x_std::string>& files,
                             const unsigned char* data, unsigned int size);

    // Being static, this has no "this" pointer, so it can reach a manager's read state only
    // through what the caller supplied as context.
    static void AsyncReadResourceLoaded(const void* data, unsigned int bytes, void* context);
    static void WarnMemoryLow();

    // Inspection.
    int                   ReadState() const { return m_ReadState; }
    int                   NumLists() const { return m_NumLists; }
    // There is no range check: i must lie in 0 to NumLists() - 1, and m_pLists is null until lists
    // exist. The reference refers to the manager's own list, so it must not be kept past the point
    // where the lists are freed.
    const t_PreCacheList& List(int i) const { return m_pLists[i]; }
    const x_std::strings& ListNames() const { return m_ListNames; }
    // Type must be below NUM_TYPES, as the index is not checked; TYPE_OTHER would read past the
    // array.
    const t_Stats&        Stats(int type) const { return m_Stats[type]; }
    // These counts are of held entries, not distinct resources: Hold appends without looking for
    // duplicates, so a name loaded twice counts twice.
    int                   NumTextures() const { return (int)m_Textures.size(); }
    int                   NumGeometry() const { return (int)m_Geometry.size(); }
    int                   NumAnimations() const { return (int)m_Animations.size(); }
    int                   NumMorphs() const { return (int)m_Morphs.size(); }
    int                   NumTexAnims() const { return (int)m_TexAnims.size(); }
    int                   NumTexturePaks() const { return (int)m_TexturePaks.size(); }
    int                   NumAnimationPaks() const { return (int)m_AnimationPaks.size(); }
    int                   NumActorTypes() const { return (int)m_ActorTypes.size(); }
    bool                  WorldSetUp() const { return m_WorldSetUp; }

private:
    void FreeLists();
    void ClearStats();
    void PrintStats() const;
    void AddStats(int type, double start, int freeBefore);
    void EndReadState();
    void StartProgress();
    bool IsPakRegistered(const x_std::string& name) const;
    void LoadActorType(const x_std::string& name);
    // Texture PAKs are queued for the texture manager's flush (destruction)
    // or unloaded at once; animation PAKs are unloaded and unregistered.
    void UnLoadPaks(bool deferTextures);
    // Registers the PAK read for the current entry; true when one was kept.
    template <class T> bool RegisterPak(TResourceManager<T>* manager, std::vector<unsigned int>& ids, int type);
    // Runs LOAD and adds its time and memory to the type's statistics.
    template <class F> void Measured(int type, F load)
    {
        // Both readings must be taken before load() runs, since AddStats receives them as the
        // starting point. Only work done inside the call is covered, and a Measured call nested in
        // another has its time counted in both.
        const double start = Now();
        const int    free  = FreeMemoryNow();
        load();
        AddStats(type, start, free);
    }
    // Loads NAME through MANAGER and holds the handle.
    template <class T>
    void Hold(std::vector<TResourceHandle<T>>& held, TResourceManager<T>* manager, const x_std::string& name)
    {
        // With a null manager nothing is loaded and no entry is added, so the held count stays as
        // it was. The string from HeldName is a temporary that lives until the end of the
        // statement, long enough for LoadResource to read its characters.
        if (manager)
            held.push_back(manager->LoadResource(HeldName(name).c_str()));
    }
    static double        Now();
    static int           FreeMemoryNow();
    static x_std::string HeldName(const x_std::string& name);

    bool m_TexturesSeen = false;
    bool m_WorldSetUp   = false;

    // Members are destroyed in reverse order of declaration, so of the handle vectors still filled
    // at that point m_TexAnims goes first and m_Textures last.
    std::vector<TResourceHandle<x_bitmap>>              m_Textures;
    std::vector<TResourceHandle<CGeometryResources>>    m_Geometry;
    std::vector<TResourceHandle<Anim::CSkeletonStream>> m_Animations;
    std::vector<TResourceHandle<Morph::CMorphStream>>   m_Morphs;
    std::vector<TResourceHandle<unsigned int>>          m_TexAnims;
    // Clearing this vector, or m_ActorTypes, drops only the raw pointers; unlike the handle
    // vectors, it releases nothing they point to.
    std::vector<void*>                                  m_Sounds;
    std::vector<unsigned int>                           m_TexturePaks;
    std::vector<unsigned int>                           m_AnimationPaks;
    std::vector<CActorTypeInfo*>                        m_ActorTypes;

    CLevel* m_pLevel;

    int                   m_CurrentLoadHandle = -1;
    // Volatile makes each test fetch the value again rather than reuse an earlier one, which
    // matters for a state that a read's completion changes.
    volatile int          m_ReadState         = READ_NONE;
    // The position is kept in members because an asynchronous load is spread over many frames and
    // has to resume where the last update stopped.
    int                   m_CurrentList       = 0;
    int                   m_CurrentEntry      = 0;
    // Points at an item owned elsewhere. If that item sits in a t_PreCacheList, growing or freeing
    // the list leaves this pointer dangling.
    const t_PreCacheItem* m_pCurrentItem      = nullptr;
    bool                  m_TreeMounted       = false;
    bool                  m_MountRequested    = false;
    bool                  m_ListReady         = false;

    unsigned int*  m_ReadHandle     = nullptr;
    unsigned char* m_ReadBuffer     = nullptr;
    unsigned int   m_ReadSize       = 0;
    // Measured keeps its starting figures in locals, which cannot outlast one call; a read that
    // ends in a later call needs its figure stored here.
    int            m_FreeBeforeRead = 0;

    // A bare pointer carries no length, so m_NumLists is the bound for walking it and the two must
    // change together.
    t_PreCacheList* m_pLists   = nullptr;
    int             m_NumLists = 0;
    x_std::strings  m_ListNames;
    x_std::strings  m_MountedTrees;

    t_Stats m_Stats[NUM_TYPES];

    static int m_NumFilesToLoad;
    static int m_CurrNumFilesLoaded;
};
