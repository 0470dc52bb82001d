/*
 * Reads a level's pre-cache lists and loads the files they name into the resource managers, either
 * in one blocking call or in steps from UpdateAsyncLoad. Each list is parsed into m_pLists, its
 * archive is mounted if there is one, and its items then go one at a time through
 * LoadResourceAsync and IsResourceStillLoading. PAK files are read in the background into
 * m_ReadBuffer, with m_ReadState following the read; other items load within the call. m_ReadState
 * also refuses a second load while one is running. The handles, PAK ids and sound objects gathered
 * are held until the unload methods or the destructor release them.
 */
#include "game/PreCacheManager.h"

#include "animation/AnimationResourceManager.h"
#include "animation/MorphResourceManager.h"
#include "base/x_crc32.h"
#include "base/x_memory.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_time.h"
#include "data/ActorServices.h"
#include "data/CompiledTextFileParser.h"
#include "data/GameServices.h"
#include "data/ParticleServices.h"
#include "data/PlainTextFileParser.h"
#include "data/TreeFile.h"
#include "data/TreeFileManager.h"
#include "data/resources/PakManager.h"
#include "data/resources/ResourceCacheManager.h"
#include "data/resources/TextureAnimationResourceManager.h"
#include "data/resources/TextureResourceManager.h"
#include "engine/AudioServices.h"
#include "engine/DebugServices.h"
#include "engine/input/E_Input.h"
#include "host/gs.h"
#include "host/gslib.h"
#include "render/GeometryResourceManager.h"

#include <algorithm>
#include <cstring>

// Both progress counters are static, so all managers share them and StartProgress in one resets
// them for the others.
int CPreCacheManager::m_NumFilesToLoad     = 0;
int CPreCacheManager::m_CurrNumFilesLoaded = 0;

namespace
{
const char* const kCommonList = "y:\\commontree.pcl";

// The tree directory of a list's archive while it mounts.
unsigned char s_TreeDirectory[16384];

// Managers alive, so the resource cache can ask a level's lists.
std::vector<CPreCacheManager*> s_Managers;
// Entry i is the level of s_Managers[i]. The constructor and destructor change both vectors
// together, because LevelListsHold pairs them by index.
std::vector<CLevel*>           s_ManagerLevels;

// Several managers may serve one level, so the search goes on until one of their lists holds the
// key. A manager whose lists are freed answers no.
bool LevelListsHold(CLevel* level, unsigned int key)
{
    for (size_t i = 0; i < s_Managers.size(); ++i)
        if (s_ManagerLevels[i] == level && s_Managers[i]->DoesFileExistInAPreCacheList(key))
            return true;
    return false;
}

bool Contains(const x_std::string& s, const char* part) { return s.find(part) != x_std::string::npos; }

x_std::string Lower(const char* s)
{
    x_std::string r(s ? s : "");
    r.x_to_lower();
    return r;
}

// The list's archive: the name up to its first full stop, then "0.tre".
x_std::string TreeName(const x_std::string& list)
{
    // "y:\commontree.pcl" gives "y:\commontree0.tre". With no full stop, find returns npos, substr
    // keeps the whole name and "0.tre" is simply added.
    const x_std::string::size_type dot = list.find(".");
    return list.substr(0, dot) + "0.tre";
}

int FreeMemory() { return x_TotalMemoryFree(); }

// One poll of the pending reads while a synchronous load waits for them. The
// stream layer serves its reads only once enough time has passed since its
// last pass; on the console the clock runs on while the load spins, but a
// fixed-step host clock stands still between frames, so each poll moves it
// on by the time a poll takes.
const u32 kPollTicks = 1024;
void      WaitOnePoll()
{
    _STDIO_Synchronize();
    HOST_PollDelay(kPollTicks);
}

// The name a list or entry is read by: a leading drive letter ("y:") names
// the game's data drive, so the rest is a data file name of the game.
x_std::string DataName(const char* name)
{
    // Setting bit 0x20 folds an ASCII capital to its small letter, so "Y:" and "y:" both match. An
    // empty name fails the letter test on its terminator, so name[1] is not read.
    if (name && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':')
        name += 2;
    return x_std::string(GameServices::DataFileName(name));
}
} // namespace

CPreCacheManager::CPreCacheManager(CLevel* level) : m_pLevel(level)
{
    s_Managers.push_back(this);
    s_ManagerLevels.push_back(level);
    // The hook is static and is not cleared when managers go; LevelListsHold then finds no
    // managers and returns false.
    CResourceCacheManager::s_DoesFileExistInAPreCacheList = LevelListsHold;
}

CPreCacheManager::~CPreCacheManager()
{
    // Runs from the end because UnMountTreeFile erases the entry and shifts those after it.
    for (int i = m_MountedTrees.size() - 1; i >= 0; --i)
    {
        // Must be a copy: UnMountTreeFile erases this very entry, and a reference into
        // m_MountedTrees would outlive it.
        x_std::string name = m_MountedTrees[i];
        UnMountTreeFile(name);
    }
    SetAsyncLoadDone();
    FreeLists();
    // Passing true sends texture PAKs through UnLoadPakFile. FlushPakFiles follows only after
    // ReleasePreCacheHandles has dropped this manager's texture handles.
    UnLoadPaks(true);
    ReleasePreCacheHandles();
    if (gTextureResourceManager)
        gTextureResourceManager->FlushPakFiles();
    for (size_t i = 0; i < s_Managers.size(); ++i)
        if (s_Managers[i] == this)
        {
            s_Managers.erase(s_Managers.begin() + (long)i);
            s_ManagerLevels.erase(s_ManagerLevels.begin() + (long)i);
            break;
        }
}

// ---------------------------------------------------------------------------
// Reading the lists

int CPreCacheManager::GetResourceTypeFromFileName(const x_std::string& name)
{
    // The extension starts after the first full stop and is matched whole and by case: "fire.parx"
    // is a particle, while "fire.old.parx" is compared as "old.parx" and gives TYPE_OTHER.
    const char* dot = std::strchr(name.c_str(), '.');
    if (!dot)
        return TYPE_OTHER;
    struct Row
    {
        const char* ext;
        int         type;
    };
    static const Row rows[] = {
        {"tgax", TYPE_TEXTURE},  {"bmpx", TYPE_TEXTURE},  {"tpk", TYPE_TEXTURE},   {"mtf", TYPE_GEOMETRY},
        {"atf", TYPE_GEOMETRY},  {"anm", TYPE_ANIMATION}, {"amc", TYPE_ANIMATION}, {"apk", TYPE_ANIMATION},
        {"parx", TYPE_PARTICLE}, {"ppk", TYPE_PARTICLE},  {"emi", TYPE_EMITTER},   {"eff", TYPE_EFFECT},
        {"atr", TYPE_ACTOR},     {"msf", TYPE_MORPH},     {"atlx", TYPE_TEXANIM},
    };
    for (const Row& r : rows)
        if (!std::strcmp(dot + 1, r.ext))
            return r.type;
    return TYPE_OTHER;
}

// Turns a file name into a definition name in place by removing the drive, the leading backslashes
// and the last extension: "y:\data\fire.parx" becomes "data\fire".
void CPreCacheManager::GetParticleName(x_std::string& name)
{
    const char* s = name.c_str();
    // Without the drive.
    const char* colon = std::strchr(s, ':');
    if (colon)
        s = colon + 1;
    while (*s == '\\')
        ++s;
    // s points into name's own buffer, so the work is done on a copy and name is assigned only at
    // the end.
    x_std::string                  r(s);
    x_std::string::size_type       dot   = r.rfind('.');
    const x_std::string::size_type slash = r.rfind('\\');
    // Only a full stop after the last backslash starts an extension, so "a.b\fire" is left whole.
    if (dot != x_std::string::npos && (slash == x_std::string::npos || dot > slash))
        r = r.substr(0, dot);
    name = r;
}

bool CPreCacheManager::ParseInputPCL(const x_std::string& name)
{
    CPlainTextFileParser parser;
    if (!parser.Load(DataName(name.c_str()).c_str()))
    {
        // The common list is optional, so its absence is not logged; any other list that cannot be
        // read is.
        if (!Contains(Lower(name.c_str()), "commontree"))
            GameServices::LogWarning(
                "Could Not Load Pre-Cache File [%s] This is probably normal if this is commontree.pcl", name.c_str());
        return false;
    }
    return ParseInputPCL(parser);
}

// Fills the slot at m_NumLists and counts it only on success, so a failed parse leaves the slot to
// be cleared and used again. A file that does not open with PF and a further token still succeeds,
// as an empty list.
bool CPreCacheManager::ParseInputPCL(CPlainTextFileParser& parser)
{
    if (!m_pLists)
        m_pLists = new t_PreCacheList[MAX_LISTS];
    if (m_NumLists >= MAX_LISTS)
        return false;
    t_PreCacheList& list = m_pLists[m_NumLists];
    list.clear();
    // Reads the token after an entry, and uses it up whatever it is. The entry streams only if
    // that token is ST with the value "T".
    auto StreamFlag = [&]() { return parser.GetNext() && parser == "ST" && !std::strcmp(parser.Value(), "T"); };
    if (parser.GetNext() && parser == "PF" && parser.GetNext())
    {
        for (;;)
        {
            if (parser == "PR")
            {
                t_PreCacheItem item;
                // The name must be taken before StreamFlag, which moves the parser on to the next
                // token.
                item.m_Name   = Lower(parser.Value());
                item.m_Stream = StreamFlag();
                // Geometry under data\levels is dropped here, so it is neither loaded from the
                // list nor counted in the progress total.
                if (Contains(item.m_Name, "data\\levels\\") && Contains(item.m_Name, ".mtf"))
                    DebugServices::Print(0, "Ignoreing pre-cache item for level mtf");
                else
                    list.push_back(item);
            }
            if (parser == "SITEM")
            {
                t_PreCacheItem item;
                item.m_IsSound = 1;
                item.m_Name    = Lower(parser.Value());
                item.m_Stream  = StreamFlag();
                list.push_back(item);
            }
            if (parser == "PRSL")
            {
                t_PreCacheItem item;
                item.m_IsPak    = 1;
                // Unlike the other names, the PAK's own name keeps its case.
                // GetResourceTypeFromFileName matches by case, so the extension has to be in small
                // letters in the list.
                item.m_Name     = parser.Value();
                // The count says how many SI tokens follow, each with its own ST: a count of 2
                // reads SI, ST, SI, ST. It is taken before the loop because GetNext replaces the
                // current token. Any other token in an SI place rejects the whole list.
                const int count = parser.Count();
                for (int i = 0; i < count; ++i)
                {
                    if (!parser.GetNext() || parser != "SI")
                    {
                        GameServices::LogWarning("Bad Token Count in %s \n", parser.Value());
                        list.clear();
                        return false;
                    }
                    // m_PakFiles and m_PakStream are filled in step, one flag for each file at the
                    // same index.
                    item.m_PakFiles.push_back(Lower(parser.Value()));
                    item.m_PakStream.push_back(StreamFlag());
                }
                list.push_back(item);
            }
            if (!parser.GetNext())
                break;
        }
    }
    ++m_NumLists;
    return true;
}

// Reads the common list and then the caller's lists. On success m_ListNames[i] names m_pLists[i],
// which both loaders rely on. On failure the lists read so far stay allocated, and the caller
// frees them.
bool CPreCacheManager::LoadPrecacheLists(const x_std::strings& names)
{
    m_ListNames = names;
    m_ListNames.insert(0, new x_std::string(kCommonList));
    // Also sets m_NumLists back to 0, so parsing fills the array from the start.
    FreeLists();
    m_pLists = new t_PreCacheList[MAX_LISTS];

    bool ok         = true;
    bool commonRead = false;
    for (int i = 0; i < m_ListNames.size() && ok; ++i)
    {
        if (m_NumLists >= MAX_LISTS)
        {
            GameServices::LogWarning("Too many pre-cache lists MAX = %d. ", (int)MAX_LISTS);
            ok = false;
            break;
        }
        // Only index 0, the common list, may fail to load. A failure of any other list ends the
        // loop and the whole load.
        const bool read = ParseInputPCL(m_ListNames[i]);
        if (i == 0)
            commonRead = read;
        else if (!read)
        {
            GameServices::LogWarning("Could Not Load All Pre-Cache Files. Pre-Cache aborted. ");
            ok = false;
        }
        WarnMemoryLow();
    }
    if (commonRead && ok)
    {
        // Marks items that the common list also names, comparing names exactly. The common list is
        // loaded first, so LoadResourceAsync can pass over the marked items. The pass needs the
        // common list to be in slot 0, hence the test on commonRead.
        for (int l = 1; l < m_NumLists; ++l)
            for (t_PreCacheItem& item : m_pLists[l])
                for (const t_PreCacheItem& common : m_pLists[0])
                    if (item.m_Name == common.m_Name)
                    {
                        item.m_InCommonList = 1;
                        break;
                    }
    }
    else if (!commonRead)
        m_ListNames.erase(0); // names and lists stay paired
    return ok;
}

void CPreCacheManager::FreeLists()
{
    delete[] m_pLists;
    m_pLists   = nullptr;
    m_NumLists = 0;
}

// Hashes the DataName form of each item on every call and compares it with the key. Only an item's
// own name is tried, not the files named inside a PAK entry. Lists that were cleared or freed no
// longer match.
bool CPreCacheManager::DoesFileExistInAPreCacheList(unsigned int key) const
{
    if (!m_pLists)
        return false;
    for (int l = 0; l < m_NumLists; ++l)
        for (const t_PreCacheItem& item : m_pLists[l])
            if (ResourceSystem_NameKey(DataName(item.m_Name.c_str()).c_str()) == key)
                return true;
    return false;
}

// ---------------------------------------------------------------------------
// The list's archive

bool CPreCacheManager::MountTreeFileAsync(const x_std::string& list)
{
    // False means the tree manager or the archive is absent. Callers take that as a list without
    // an archive and load its files anyway.
    const x_std::string tree = DataName(TreeName(list).c_str());
    if (!CTreeFileManager::s_Instance || !_STDIO_FileExists(tree.c_str()))
        return false;
    // The size passed must equal that of s_TreeDirectory. The buffer is one static array for all
    // managers, so a mount has to finish with it before another begins.
    CTreeFileManager::s_Instance->MountTreeAsynchronous(tree.c_str(), false, 16384, s_TreeDirectory);
    // The list's name is recorded, not the archive's, because UnMountTreeFile derives the archive
    // name again from the list.
    m_MountedTrees.push_back(new x_std::string(list));
    return true;
}

bool CPreCacheManager::IsTreeFileMountedAndReady(const x_std::string& list)
{
    int mounted = 0, ready = 0;
    if (CTreeFileManager::s_Instance)
        CTreeFileManager::s_Instance->IsTreeFileMountedAndReady(DataName(TreeName(list).c_str()).c_str(), mounted,
                                                                ready);
    return mounted > 0 && ready > 0;
}

void CPreCacheManager::UnMountTreeFile(const x_std::string& list)
{
    if (CTreeFileManager::s_Instance)
        CTreeFileManager::s_Instance->UnmountTree(DataName(TreeName(list).c_str()).c_str());
    // A list that is not recorded here gives a negative index, and m_MountedTrees is left as it
    // is.
    const int i = m_MountedTrees.find(list.c_str());
    if (i >= 0)
        m_MountedTrees.erase(i);
}

// The archive stays mounted and stays in m_MountedTrees; UnMountTreeFile removes it later, at the
// latest from the destructor.
void CPreCacheManager::ReleaseReadAheadCache(const x_std::string& list)
{
    if (CTreeFileManager::s_Instance)
        CTreeFileManager::s_Instance->ReleaseReadAheadCache(DataName(TreeName(list).c_str()).c_str());
}

// ---------------------------------------------------------------------------
// Statistics and the memory alarm

double CPreCacheManager::Now() { return x_GetTime(); }

int CPreCacheManager::FreeMemoryNow() { return FreeMemory(); }

x_std::string CPreCacheManager::HeldName(const x_std::string& name) { return DataName(name.c_str()); }

void CPreCacheManager::ClearStats()
{
    for (t_Stats& s : m_Stats)
        s = t_Stats();
}

void CPreCacheManager::AddStats(int type, double start, int freeBefore)
{
    t_Stats&  s    = m_Stats[type];
    // A load may end with more memory free than before. With 1000 bytes free before and 400 after,
    // 600 are added; with 1200 after, the difference is -200 and 0 is added, since the cast to
    // unsigned would turn it into a huge total.
    const int used = freeBefore - FreeMemory();
    s.m_Memory += used > 0 ? (unsigned int)used : 0;
    s.m_Count++;
    s.m_Seconds += x_GetTime() - start;
}

void CPreCacheManager::PrintStats() const
{
    // Indexed by type value, so the order of the names must follow the TYPE_ constants.
    static const char* const names[NUM_TYPES] = {"Textures", "Geometry", "Animations", "Particles", "Emitters",
                                                 "Effects",  "Actors",   "Sounds",     "Morphs",    "TexAnims"};
    for (int t = 0; t < NUM_TYPES; ++t)
        x_printf("%-12s %5d files %9u bytes %7.2f seconds\n", names[t], m_Stats[t].m_Count, m_Stats[t].m_Memory,
                 m_Stats[t].m_Seconds);
}

void CPreCacheManager::WarnMemoryLow()
{
    if (DebugServices::SuppressLowMemoryWarnings())
        return;
    // The program image and its stack live outside the heap on the host.
    const float used    = (float)x_TotalMemory() / 1048576.0f;
    const float largest = (float)x_LargestBlockFree() / 1048576.0f;
    bool        fired   = false;
    // Both tests are strict and count a meg as 1048576 bytes: 31457280 bytes used is exactly 30.0
    // and stays quiet, while a largest free block of 524288 bytes is 0.5 and warns.
    if (used > 30.0f)
    {
        x_printf("\n\nWARNING: Memory Low: %4.1fmeg used\n\n", used);
        x_printfxy(5, 0, "WARNING: Memory Low: %4.1fmeg used", used);
        fired = true;
    }
    if (largest < 1.0f)
    {
        x_printf("\n\nWARNING: Largest free block is %4.1fmeg\n\n", largest);
        x_printfxy(5, 1, "WARNING:  Largest free block is %4.1fmeg\n\n", largest);
        fired = true;
    }
    if (fired)
    {
        // The visible alarm: the background colour flashes.
        static const unsigned long long flash[3] = {0xFFFFFFFFull, 0, 0xFFFF};
        // 49152 writes are 16384 rounds of the three colours. The last index is 49151 % 3 = 2, so
        // the register is left at 0xFFFF until something else writes it. The loaders check memory
        // before each item, so the delay repeats for as long as memory stays low.
        for (int i = 0; i < 49152; ++i)
            HOST_GsWritePriv(GS_PRIV_BGCOLOR, flash[i % 3]);
    }
}

// ---------------------------------------------------------------------------
// Loading

void CPreCacheManager::StartProgress()
{
    // Counts whole entries, so a PAK is one file however many it names, and items shared with the
    // common list count too. It must run before the loaders begin clearing lists.
    m_CurrNumFilesLoaded = 0;
    m_NumFilesToLoad     = 0;
    for (int l = 0; l < m_NumLists; ++l)
        m_NumFilesToLoad += (int)m_pLists[l].size();
}

bool CPreCacheManager::IsPakRegistered(const x_std::string& name) const { return CPakManager::IsLoaded(name.c_str()); }

void CPreCacheManager::EndReadState()
{
    // Runs while the state is not yet READ_NONE, so a finished read's buffer is freed first.
    // m_TexturesSeen and m_WorldSetUp are not reset here, so a later load by the same manager does
    // not set the world up again.
    SetAsyncLoadDone();
    m_ReadState      = READ_NONE;
    m_CurrentList    = 0;
    m_CurrentEntry   = 0;
    m_pCurrentItem   = nullptr;
    m_TreeMounted    = false;
    m_MountRequested = false;
    m_ListReady      = false;
    m_FreeBeforeRead = 0;
}

void CPreCacheManager::LoadPreCacheFiles(const x_std::strings& names)
{
    // READ_NONE means no load is running in this manager; this and the asynchronous load refuse to
    // start in any other state.
    if (m_ReadState != READ_NONE)
    {
        GameServices::LogWarning("Simultaneous asynchronous and synchronous level loads are not supported.");
        return;
    }
    ClearStats();
    if (!LoadPrecacheLists(names))
    {
        FreeLists();
        return;
    }
    // Comes after the lists are read, because the cache asks them through LevelListsHold which
    // resources to keep. names is the caller's own set, so loading the common list alone flushes
    // nothing.
    if (names.size() && m_pLevel && gResourceCacheManager)
        gResourceCacheManager->FlushAnyResourcesNotInThePreCacheLists(m_pLevel);
    StartProgress();
    m_ReadState = READ_IDLE;
    for (int l = 0; l < m_NumLists; ++l)
    {
        const x_std::string& listName = m_ListNames[l];
        const bool           mounted  = MountTreeFileAsync(listName);
        if (mounted)
        {
            // The wait has no time limit; WaitOnePoll is what moves the pending mount along.
            while (!IsTreeFileMountedAndReady(listName))
                WaitOnePoll();
            // Only the archive answers whether a file exists while it is in use.
            CTreeFileManager::SetFileExistsBehavior(false);
        }
        for (const t_PreCacheItem& item : m_pLists[l])
        {
            INPUT_CheckDevices();
            WarnMemoryLow();
            // A PAK already registered is not read again, but it still counts as loaded so that
            // the progress reaches its total.
            if (!item.m_IsPak || !IsPakRegistered(item.m_Name))
            {
                const int handle = LoadResourceAsync(item);
                // The call that ends this loop also does work: once the read has landed, it
                // registers the PAK and frees the buffer.
                while (IsResourceStillLoading(handle))
                    WaitOnePoll();
            }
            ++m_CurrNumFilesLoaded;
            GameServices::UpdateLoadingScreen(1);
            _STDIO_Synchronize();
        }
        // Must be put back before the next list, whose mount first asks whether an archive file
        // exists.
        CTreeFileManager::SetFileExistsBehavior(true);
        if (mounted)
            ReleaseReadAheadCache(listName);
        m_pLists[l].clear();
    }
    PrintStats();
    FreeLists();
    EndReadState();
}

void CPreCacheManager::AsyncLoadPreCacheFiles(const x_std::strings& names)
{
    if (m_ReadState != READ_NONE)
    {
        GameServices::LogWarning("Multiple asynchronous level loads are not supported.");
        return;
    }
    ClearStats();
    // With no lists, or nothing in the first one, the state stays READ_NONE and UpdateAsyncLoad
    // has nothing to do.
    if (!LoadPrecacheLists(names) || m_NumLists == 0 || m_pLists[0].empty())
    {
        FreeLists();
        return;
    }
    if (names.size() && m_pLevel && gResourceCacheManager)
        gResourceCacheManager->FlushAnyResourcesNotInThePreCacheLists(m_pLevel);
    StartProgress();
    m_CurrentList    = 0;
    m_CurrentEntry   = 0;
    m_TreeMounted    = false;
    m_MountRequested = false;
    m_ListReady      = false;
    m_ReadState      = READ_IDLE;
}

// Each call finishes at most one item and starts at most one. A single list of three items that
// load at once and have no archive takes four calls: the first starts item 0, the second counts it
// and starts item 1, the third counts that and starts item 2, and the fourth counts the last and
// ends the load.
void CPreCacheManager::UpdateAsyncLoad()
{
    if (m_ReadState == READ_NONE)
        return;
    if (m_CurrentList < m_NumLists && !m_ListReady)
    {
        // Cleared while a list waits for its archive, so no handle from an earlier list or load is
        // taken for an item of this one.
        m_CurrentLoadHandle       = -1;
        const x_std::string& name = m_ListNames[m_CurrentList];
        if (!m_MountRequested)
        {
            // Set whether or not the mount succeeds, so it is asked for once per list. Without an
            // archive the list is ready in this same call.
            m_MountRequested = true;
            m_TreeMounted    = MountTreeFileAsync(name);
            m_ListReady      = !m_TreeMounted;
        }
        else if (IsTreeFileMountedAndReady(name))
            m_ListReady = true;
        if (m_ListReady && m_TreeMounted)
            CTreeFileManager::SetFileExistsBehavior(false);
    }
    if (m_CurrentLoadHandle != -1 && m_ListReady && !IsResourceStillLoading(m_CurrentLoadHandle))
    {
        ++m_CurrNumFilesLoaded;
        m_CurrentLoadHandle = -1;
        if (++m_CurrentEntry >= (int)m_pLists[m_CurrentList].size())
        {
            CTreeFileManager::SetFileExistsBehavior(true);
            if (m_TreeMounted)
                ReleaseReadAheadCache(m_ListNames[m_CurrentList]);
            // Clearing these three makes the next call mount the next list's archive before any of
            // its items start.
            m_TreeMounted    = false;
            m_MountRequested = false;
            m_ListReady      = false;
            m_pLists[m_CurrentList].clear();
            m_CurrentEntry = 0;
            ++m_CurrentList;
        }
    }
    // An empty list is done as soon as it is ready.
    while (m_CurrentList < m_NumLists && m_ListReady && m_pLists[m_CurrentList].empty())
    {
        CTreeFileManager::SetFileExistsBehavior(true);
        if (m_TreeMounted)
            ReleaseReadAheadCache(m_ListNames[m_CurrentList]);
        // Clearing m_ListReady also ends the loop, because the next list has to be mounted before
        // it can count as ready.
        m_TreeMounted = m_MountRequested = m_ListReady = false;
        ++m_CurrentList;
    }
    if (m_CurrentList < m_NumLists)
    {
        // A handle of -1 means no item is under way. Any other value only says that one is, since
        // IsResourceStillLoading ignores the number and goes by m_ReadState and m_pCurrentItem.
        if (m_ListReady && m_CurrentLoadHandle == -1)
        {
            WarnMemoryLow();
            const t_PreCacheItem& item = m_pLists[m_CurrentList][m_CurrentEntry];
            // A PAK already registered counts as loaded on the next frame.
            m_CurrentLoadHandle = item.m_IsPak && IsPakRegistered(item.m_Name) ? 0 : LoadResourceAsync(item);
        }
        return;
    }
    FreeLists();
    EndReadState();
}

// Starts one item. Only PAKs of textures, animations and particles go on reading after the return;
// anything else is finished, or has been warned about, by then. The result is 1 in each case, so
// failures are seen only in the log.
int CPreCacheManager::LoadResourceAsync(const t_PreCacheItem& item)
{
    // Must come before m_pCurrentItem is set, because it clears that pointer along with the last
    // item's buffer.
    SetAsyncLoadDone();
    m_pCurrentItem = &item;
    if (item.m_InCommonList)
        return 1;
    if (item.m_IsSound)
    {
        LoadSoundResource(item.m_Name);
        return 1;
    }
    const int type = GetResourceTypeFromFileName(item.m_Name);
    if (item.m_IsPak)
    {
        // Taken before the read buffer is allocated, for RegisterPak to measure against. Particle
        // PAKs add no statistics and need no figure.
        if (type == TYPE_TEXTURE || type == TYPE_ANIMATION)
            m_FreeBeforeRead = FreeMemory();
        if (type == TYPE_TEXTURE || type == TYPE_ANIMATION || type == TYPE_PARTICLE)
            BeginAsyncLoad(item.m_Name);
        else
            GameServices::LogWarning("Unknown Pre-Cache PAK file type [%s] ", item.m_Name.c_str());
        return 1;
    }
    // The level's world is set up once, at the first non-texture file after a texture or texture
    // PAK has been loaded, so lists should name textures first. The flag is set before the world
    // is looked up, so a level without one is not asked again. PAK and sound entries return
    // earlier and do not trigger this.
    if (m_TexturesSeen && type != TYPE_TEXTURE && !m_WorldSetUp && m_pLevel)
    {
        m_WorldSetUp = true;
        if (CActor* world = GameServices::LevelWorld(m_pLevel))
            ActorServices::SetupActor(*world);
    }
    switch (type)
    {
    case TYPE_TEXTURE:
        LoadTextureResource(item.m_Name);
        break;
    case TYPE_GEOMETRY:
        LoadGeometryResource(item.m_Name);
        break;
    case TYPE_ANIMATION:
        LoadAnimationResource(item.m_Name);
        break;
    case TYPE_PARTICLE:
        LoadParticleResource(item.m_Name);
        break;
    case TYPE_EMITTER:
        LoadEmmiterResource(item.m_Name);
        break;
    case TYPE_EFFECT:
        LoadEffectResource(item.m_Name);
        break;
    case TYPE_ACTOR:
        LoadActorResource(item.m_Name);
        break;
    case TYPE_MORPH:
        LoadMorphResource(item.m_Name);
        break;
    case TYPE_TEXANIM:
        LoadTexAnimResource(item.m_Name);
        break;
    default:
        GameServices::LogWarning("Unknown Pre-Cache file type [%s] ", item.m_Name.c_str());
        break;
    }
    return 1;
}

void CPreCacheManager::BeginAsyncLoad(const x_std::string& entry)
{
    const x_std::string name     = DataName(entry.c_str());
    const char*         resolved = name.c_str();
    int                 offset = 0, length = 0;
    const bool          inArchive   = _STDIO_ResolveFile(&resolved, &offset, &length) != 0;
    // The PAK may lie outside the archive in use, so looking outside is allowed for the open alone
    // and the former setting is then restored.
    const bool          lookOutside = CTreeFileManager::m_LookOutsideTreeFiles;
    CTreeFileManager::SetFileExistsBehavior(true);
    unsigned int* h = _STDIO_Open(name.c_str(), "rb");
    CTreeFileManager::SetFileExistsBehavior(lookOutside);
    if (m_ReadBuffer)
        x_free(m_ReadBuffer);
    m_ReadBuffer = nullptr;
    m_ReadSize   = 0;
    // Leaves the state idle with no buffer, so the next IsResourceStillLoading call does not wait.
    // RegisterPak then does nothing, while LoadParticlePakFile tries the file again by itself.
    if (!h)
    {
        m_ReadState = READ_IDLE;
        return;
    }
    if (!inArchive)
    {
        offset = 0;
        length = _STDIO_FileLength(h);
    }
    if (length < 0)
        length = 0;
    // Rounds up to a multiple of 128: 300 + 127 = 427, which masks to 384. The whole 384 bytes are
    // requested, but m_ReadSize keeps 300, so the loaders do not parse the padding. A length of 0
    // still gets a 128-byte buffer.
    const unsigned int rounded = ((unsigned int)length + 127u) & ~127u;
    if (offset % 128)
        GameServices::LogWarning("Read is not aligned to sector boundaries!\n");
    m_ReadBuffer = (unsigned char*)x_fn_malloc_top((int)(rounded ? rounded : 128), __FILE__, __LINE__);
    m_ReadSize   = (unsigned int)length;
    m_ReadHandle = h;
    // Buffer, handle and state must all be set before the read is started, because the callback
    // uses the handle and ignores a read that is not marked pending.
    m_ReadState  = READ_PENDING;
    // The read runs from the start of the file as the handle sees it.
    _STDIO_AsyncRead(h, AsyncReadResourceLoaded, this, m_ReadBuffer, 0, (int)rounded);
}

void CPreCacheManager::AsyncReadResourceLoaded(const void*, unsigned int, void* context)
{
    CPreCacheManager* self = (CPreCacheManager*)context;
    // Without this test a late or repeated callback would close the handle again.
    if (self->m_ReadState != READ_PENDING)
        return;
    // Only closes the file and marks the read finished. Registering the PAK is left to the next
    // IsResourceStillLoading call.
    _STDIO_Close(self->m_ReadHandle);
    self->m_ReadHandle = nullptr;
    self->m_ReadState  = READ_FINISHED;
}

// More than a query: the first call after a read has ended hands the buffer to its manager and
// then releases it. That also clears m_pCurrentItem, so a further call registers nothing twice.
bool CPreCacheManager::IsResourceStillLoading(int)
{
    if (m_ReadState == READ_PENDING)
        return true;
    const t_PreCacheItem* item = m_pCurrentItem;
    if (item && item->m_IsPak && !item->m_InCommonList)
    {
        const int type = GetResourceTypeFromFileName(item->m_Name);
        // RegisterPak has to stand to the left of the ||. On the right it would be skipped once
        // m_TexturesSeen is true, and later texture PAKs would not be registered.
        if (type == TYPE_TEXTURE)
            m_TexturesSeen = RegisterPak(gTextureResourceManager, m_TexturePaks, TYPE_TEXTURE) || m_TexturesSeen;
        else if (type == TYPE_ANIMATION)
            RegisterPak(gAnimResourceManager, m_AnimationPaks, TYPE_ANIMATION);
        else if (type == TYPE_PARTICLE)
            LoadParticlePakFile(item->m_Name, item->m_PakFiles, m_ReadBuffer, m_ReadSize);
        else
            GameServices::LogWarning("Unknown Pre-Cache PAK file type [%s] ", item->m_Name.c_str());
    }
    SetAsyncLoadDone();
    return false;
}

template <class T>
bool CPreCacheManager::RegisterPak(TResourceManager<T>* manager, std::vector<unsigned int>& ids, int type)
{
    // A missing buffer is the mark of a PAK that could not be opened.
    if (!m_ReadBuffer || !manager || !m_pCurrentItem)
        return false;
    char*              name = const_cast<char*>(m_pCurrentItem->m_Name.c_str());
    const unsigned int id =
        HOST_Addr(manager->LoadResourcePakFile(name, HOST_Addr(m_pLevel), m_ReadBuffer, (int)m_ReadSize));
    // An id of 0 means nothing was loaded: nothing to keep or register.
    if (!id)
        return false;
    ids.push_back(id);
    // From here IsPakRegistered finds the PAK by this exact name, and later lists that name it
    // skip the read.
    CPakManager::Add(m_pCurrentItem->m_Name.c_str(), id);
    // Memory is clamped at 0 as in AddStats. No time is added, so the seconds printed for a type
    // leave out its PAKs.
    const int used = m_FreeBeforeRead - FreeMemory();
    m_Stats[type].m_Memory += used > 0 ? (unsigned int)used : 0;
    m_Stats[type].m_Count++;
    return true;
}

void CPreCacheManager::SetAsyncLoadDone()
{
    // A read still in flight keeps its buffer until it lands.
    if (m_ReadState == READ_PENDING)
        return;
    // READ_NONE is left alone, since turning it into READ_IDLE outside a load would make the next
    // load be refused.
    if (m_ReadState != READ_NONE)
        m_ReadState = READ_IDLE;
    m_ReadSize = 0;
    if (m_ReadBuffer)
        x_free(m_ReadBuffer);
    m_ReadBuffer   = nullptr;
    m_pCurrentItem = nullptr;
}

// ---------------------------------------------------------------------------
// Typed loaders

void CPreCacheManager::LoadTextureResource(const x_std::string& name)
{
    Measured(TYPE_TEXTURE, [&] { Hold(m_Textures, gTextureResourceManager, name); });
    // Having a texture manager is enough, even if this file failed to load; LoadResourceAsync uses
    // the flag to decide when to set up the world.
    m_TexturesSeen = m_TexturesSeen || gTextureResourceManager;
}

void CPreCacheManager::LoadGeometryResource(const x_std::string& name)
{
    Measured(TYPE_GEOMETRY,
             [&]
             {
                 if (gGeometryResourceManager)
                     m_Geometry.push_back(
                         gGeometryResourceManager->LoadResources(DataName(name.c_str()).c_str(), 0, 0, 0, false));
             });
}

void CPreCacheManager::LoadAnimationResource(const x_std::string& name)
{
    Measured(TYPE_ANIMATION, [&] { Hold(m_Animations, gAnimResourceManager, name); });
}

void CPreCacheManager::LoadMorphResource(const x_std::string& name)
{
    Measured(TYPE_MORPH, [&] { Hold(m_Morphs, gMorphResourceManager, name); });
}

void CPreCacheManager::LoadTexAnimResource(const x_std::string& name)
{
    Measured(TYPE_TEXANIM, [&] { Hold(m_TexAnims, gTextureAnimationResourceManager, name); });
}

namespace
{
struct ParticleKind
{
    int                              type;
    const char*                      label;
    ParticleServices::DefinitionKind definition;
};

const ParticleKind kParticleKinds[] = {
    {CPreCacheManager::TYPE_PARTICLE, "PARTICLE", ParticleServices::PARTICLE_DEFINITION},
    {CPreCacheManager::TYPE_EMITTER, "EMMITER", ParticleServices::EMITTER_DEFINITION},
    {CPreCacheManager::TYPE_EFFECT, "EFFECT", ParticleServices::EFFECT_DEFINITION},
};

// Gives null for any type but the three particle ones. LoadParticleFile is called only with those
// three and does not check; LoadParticlePakFile takes the type from a listed name and must.
const ParticleKind* KindOf(int type)
{
    for (const ParticleKind& k : kParticleKinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

// One definition from its own file into the level's effect system.
bool LoadParticleFile(CLevel* level, int type, const x_std::string& name)
{
    CParticleContainer* particles = level ? GameServices::LevelParticles(level) : nullptr;
    // Without a level there is no effect system to fill, so the entry is passed over without a
    // warning.
    if (!level)
        return true;
    const ParticleKind* kind = KindOf(type);
    x_std::string       file(DataName(name.c_str()));
    // Two names are needed: file keeps its extension for opening, while particle is cut down to
    // the name the definition is stored under.
    x_std::string       particle(file);
    CPreCacheManager::GetParticleName(particle);
    if (ParticleServices::CanLoad(particles) &&
        ParticleServices::LoadDefinition(*particles, kind->definition, file, particle))
        return true;
    GameServices::LogWarning("PRE-Cache: cant load particle %s definition [%s] for [%s]", kind->label, particle.c_str(),
                             name.c_str());
    return false;
}
} // namespace

void CPreCacheManager::LoadParticleResource(const x_std::string& name)
{
    Measured(TYPE_PARTICLE, [&] { LoadParticleFile(m_pLevel, TYPE_PARTICLE, name); });
}

void CPreCacheManager::LoadEmmiterResource(const x_std::string& name)
{
    Measured(TYPE_EMITTER, [&] { LoadParticleFile(m_pLevel, TYPE_EMITTER, name); });
}

void CPreCacheManager::LoadEffectResource(const x_std::string& name)
{
    Measured(TYPE_EFFECT, [&] { LoadParticleFile(m_pLevel, TYPE_EFFECT, name); });
}

void CPreCacheManager::LoadActorResource(const x_std::string& name)
{
    Measured(TYPE_ACTOR, [&] { LoadActorType(name); });
}

void CPreCacheManager::LoadActorType(const x_std::string& name)
{
    const x_std::string file = DataName(name.c_str());
    // A type that is already known is left as it is and gains no further reference here.
    if (!ActorServices::HasActorType(file.c_str()))
    {
        CActorTypeInfo* type = ActorServices::AddActorTypeFromFile(file.c_str());
        if (!type)
            GameServices::LogWarning("PRE-Cache: Cant load actor type for [%s]", name.c_str());
        else
        {
            ActorServices::AddActorTypeReference(*type, m_pLevel);
            // A type loaded for a level is released through ReleaseActorTypes. Without a level its
            // reference is tracked here, and ReleasePreCacheHandles gives it back.
            if (!m_pLevel)
                m_ActorTypes.push_back(type);
        }
    }
}

void CPreCacheManager::LoadSoundResource(const x_std::string& name)
{
    const x_std::string::size_type at = name.find("*sound");
    // Position 0 is refused as well, because at - 1 below would wrap round to a huge length.
    // "512,*sound" is found at 4 and leaves "512".
    if (at == x_std::string::npos || at == 0)
    {
        GameServices::LogWarning("Bad sound pre-cache entry.[%s] ", name.c_str());
        return;
    }
    // The id stands before one separator character.
    const x_std::string digits = name.substr(0, at - 1);
    const int           id     = (int)std::strtol(digits.c_str(), nullptr, 10);
    // A sound that already has a default instance is not put in m_Sounds, so this manager does not
    // free what it did not load.
    if (AudioServices::HasDefaultAudioInstance(id))
        return;
    if (void* object = GameServices::LoadAudioObject(id, 2, GameServices::CurrentLanguage(), 1))
        m_Sounds.push_back(object);
}

// Uses the caller's buffer when there is one and otherwise reads the PAK itself in one blocking
// read. Only its own buffer, held in own, is freed here; a buffer passed in stays the caller's.
void CPreCacheManager::LoadParticlePakFile(const x_std::string& name, const std::vector<x_std::string>& files,
                                           const unsigned char* data, unsigned int size)
{
    CParticleContainer* particles = m_pLevel ? GameServices::LevelParticles(m_pLevel) : nullptr;
    unsigned char*      own       = nullptr;
    if (!data && m_pLevel)
    {
        unsigned int* h = _STDIO_Open(DataName(name.c_str()).c_str(), "rb");
        if (h)
        {
            const int length = _STDIO_FileLength(h);
            own              = (unsigned char*)x_fn_malloc_top(length > 0 ? length : 1, __FILE__, __LINE__);
            // A failed or short read gives size 0, so the half-filled buffer is not parsed as a
            // PAK.
            size             = length > 0 && _STDIO_Read(h, own, length) == length ? (unsigned int)length : 0;
            data             = own;
            _STDIO_Close(h);
        }
    }
    if (!data || !ParticleServices::CanLoad(particles))
    {
        if (own)
            x_free(own);
        return;
    }
    CTreeFile pak(data, size);
    // The container is given a pointer to a local object, so it must be reset to null before this
    // method ends. For that reason a bad file in the loop uses continue and not return.
    ParticleServices::SetCurrentTree(*particles, &pak);
    for (const x_std::string& file : files)
    {
        const int entry = pak.FindFileByName(DataName(file.c_str()).c_str());
        if (entry < 0)
        {
            GameServices::LogWarning("Unable to find particle file [%s] in particle PAK file [%s]!", file.c_str(),
                                     name.c_str());
            continue;
        }
        const unsigned char* bytes  = (const unsigned char*)pak.GetFileData(entry);
        const unsigned int   length = pak.GetEntry(entry).m_Length;
        // A compiled file starts with the byte 0x01 and "par"; others are skipped silently. The
        // length is tested first, so the four bytes exist before they are read. A 104-byte entry
        // leaves 100 bytes for the parser.
        if (length < 4 || bytes[0] != 0x01 || std::memcmp(bytes + 1, "par", 3))
            continue;
        CCompiledTextFileParser parser;
        if (!parser.OpenStream(bytes + 4, (int)length - 4, file.c_str()))
        {
            GameServices::LogWarning("Unable to open compiled particle file [%s] in particle PAK file [%s]!",
                                     file.c_str(), name.c_str());
            continue;
        }
        x_std::string       particle(DataName(file.c_str()));
        const ParticleKind* kind = KindOf(GetResourceTypeFromFileName(file));
        GetParticleName(particle);
        if (!kind)
        {
            DebugServices::Print(0, "Couldn't figure out the type of particle [%s] is in PAK file [%s] ", file.c_str(),
                                 name.c_str());
            continue;
        }
        if (!ParticleServices::LoadDefinition(*particles, kind->definition, parser, particle))
            GameServices::LogWarning("PRE-Cache: PAK file loader couldn't load particle %s definition [%s] from [%s]",
                                     kind->label, particle.c_str(), name.c_str());
    }
    ParticleServices::SetCurrentTree(*particles, nullptr);
    if (own)
        x_free(own);
}

// ---------------------------------------------------------------------------
// Unloading

void CPreCacheManager::UnLoadAllPreCacheFiles()
{
    FreeLists();
    UnLoadPaks(false);
    // Sounds are stopped before ReleasePreCacheHandles, which frees the sound objects this manager
    // holds.
    GameServices::StopAndFreeAllSounds();
    ReleasePreCacheHandles();
}

void CPreCacheManager::UnLoadPaks(bool deferTextures)
{
    // PAKs are unloaded in the reverse of their loading order. Both id vectors are emptied at the
    // end, so a second call, such as the destructor's after UnLoadAllPreCacheFiles, unloads
    // nothing twice.
    for (auto it = m_TexturePaks.rbegin(); it != m_TexturePaks.rend(); ++it)
        if (gTextureResourceManager && deferTextures)
            gTextureResourceManager->UnLoadPakFile(*it);
        else if (gTextureResourceManager)
            gTextureResourceManager->UnLoadResourcePakFile(*it);
    for (auto it = m_AnimationPaks.rbegin(); it != m_AnimationPaks.rend(); ++it)
    {
        if (gAnimResourceManager)
            gAnimResourceManager->UnLoadResourcePakFile(*it);
        // Done even when the animation manager is gone, so IsPakRegistered does not go on
        // reporting a PAK that is no longer held.
        CPakManager::Remove(*it);
    }
    m_TexturePaks.clear();
    m_AnimationPaks.clear();
}

void CPreCacheManager::FreeSoundResources()
{
    for (void* object : m_Sounds)
        AudioServices::FreeAudioObject(object);
    // Emptied so that a second release does not free the same objects again.
    m_Sounds.clear();
}

void CPreCacheManager::ReleasePreCacheHandles()
{
    // Swapping with an empty temporary destroys the handles at the end of the statement and gives
    // back the vector's storage too, which clear() would keep.
    std::vector<TResourceHandle<x_bitmap>>().swap(m_Textures);
    std::vector<TResourceHandle<CGeometryResources>>().swap(m_Geometry);
    std::vector<TResourceHandle<Anim::CSkeletonStream>>().swap(m_Animations);
    std::vector<TResourceHandle<Morph::CMorphStream>>().swap(m_Morphs);
    std::vector<TResourceHandle<unsigned int>>().swap(m_TexAnims);
    for (CActorTypeInfo* type : m_ActorTypes)
        ActorServices::RemoveActorTypeReference(*type);
    std::vector<CActorTypeInfo*>().swap(m_ActorTypes);
    // Covers the types referenced for this level; the loop above covers only those loaded without
    // one.
    ActorServices::ReleaseActorTypes(m_pLevel);
    FreeSoundResources();
}

// Any of the three pointers may be null if that total is not wanted. Sizes are added per handle,
// so two handles to one 100-byte resource add 200, and a handle without a manager or entry adds
// nothing.
void CPreCacheManager::GetResourceUse(unsigned int* geometry, unsigned int* textures, unsigned int* animations) const
{
    auto Sum = [](const auto& handles)
    {
        unsigned int total = 0;
        for (const auto& h : handles)
            if (const CReferenceCountedResource* e =
                    h.GetManager() ? h.GetManager()->GetResourceEntry(h.GetResourceKey()) : nullptr)
                total += e->m_Size;
        return total;
    };
    if (geometry)
        *geometry = Sum(m_Geometry);
    if (textures)
        *textures = Sum(m_Textures);
    if (animations)
        *animations = Sum(m_Animations);
}
