/*
 * Runs the game on top of CGame, from creation to teardown. MakeGame installs the link services
 * and builds the game object; InitializeFileSystem mounts the archives; Begin replaces the
 * settings, creates the stats and options and asks for the first level. Update then counts play
 * time, applies slow motion, steps the framework and watches for lost controllers. The front-end
 * history is the state these steps share: its numbered items choose the level to load and which
 * controller rule is active. UnmakeGame deletes the object and puts the previous link services
 * back.
 */
#include "assembly/CorvaneGame.h"

#include "actors/Actor.h"
#include "assembly/CorvaneActorFactory.h"
#include "assembly/CorvaneGameSettings.h"
#include "assembly/CorvaneLinkServices.h"
#include "assembly/LoadingScreen.h"
#include "audio/AudioInstance.h"
#include "audio/RIVUDU.h"
#include "audio/SoundManager.h"
#include "base/x_memory.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "data/TreeFileManager.h"
#include "debug/DebugI.h"
#include "devtools/DebugSelectMenu.h"
#include "engine/input/InputManager.h"
#include "game/GameControllers.h"
#include "game/GameDebug.h"
#include "game/GameFactory.h"
#include "game/Histories.h"
#include "game/HostInfo.h"
#include "game/MemoryUnitManager.h"
#include "game/SampleLevel.h"
#include "game/level/Level.h"
#include "host/host.h"
#include "render/MaterialManager.h"
#include "render/ScreenSprite.h"
#include "render/ShadowManager.h"
#include "rules/ActorFlasher.h"
#include "rules/CorvaneDeity.h"
#include "rules/CorvaneLevel.h"
#include "rules/CorvaneOptions.h"
#include "rules/CorvaneStats.h"
#include "rules/DialogMessageManager.h"
#include "rules/GameCauses.h"
#include "rules/GameMaterial.h"
#include "rules/GameNavData.h"
#include "rules/GameNavLink.h"
#include "rules/GameNavNode.h"
#include "rules/GamePath.h"
#include "rules/GamePathNode.h"
#include "ui/MapMenuManager.h"
#include "ui/StatsMenuManager.h"

#include <cmath>
#include <cstring>

// Set by MakeGame and cleared by UnmakeGame, so it is null outside that span and also while the
// constructor runs.
CCorvaneGame* g_CorvaneGame = nullptr;

// The conversion to the second base class may shift the pointer, but a null game still comes out
// as null.
CCorvaneGameState* CorvaneGameState() { return g_CorvaneGame; }

const char* const CCorvaneGame::kFrontEndHistory = "$\\Data\\History\\FrontEnd.hst";

namespace
{
// The link cause raised on player 0 when slow motion runs out.

enum
{
    // The ITEM_ values are item numbers in the front-end history. The controller rule item picks
    // the response to a lost controller: 0 lets Update open the pause menu,
    // CONTROLLER_RULE_RECONNECT swaps the level for the reconnect screen, and 1 does neither.
    ITEM_FIRST_LEVEL          = 4,
    ITEM_CONTROLLER_RULE      = 6,
    ITEM_PAUSED_BY_LOSS       = 7,
    ITEM_FRONT_END_STARTED    = 9,
    CONTROLLER_RULE_RECONNECT = 2,
    HOST_CONSOLE              = 4,
    PORTS                     = 4,
};

void SetItem(CHistory* history, int item, int value)
{
    // Writing does nothing when the history is missing or has no such item, so callers need no
    // check of their own.
    if (history && history->IsItem(item))
        history->Item(item).SetValue(value);
}

int ItemValue(const CHistory* history, int item)
{
    // A missing history or item reads as 0, which callers cannot tell from a stored 0.
    return history && history->IsItem(item) ? history->Item(item).m_Value : 0;
}

// The debug messages' owners: one per corner text, and the memory line.
char s_CornerKeys[5];

// Copies TEXT into a member of SIZE characters, cutting what does not fit.
void CopyCut(char* to, size_t size, const char* text)
{
    if (!text)
        text = "";
    // One character is kept back for the terminator, so a 1024-byte member holds at most 1023
    // characters. SIZE must not be 0, or the subtraction would wrap round to a huge number.
    const size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(to, text, n);
    to[n] = '\0';
}
// What the menu pages ask of the game's own classes.
bool CorvaneSceneOfDeity(const CActor& deity, int& act, int& scene, x_std::string& map)
{
    // The outputs are written only on success; for another kind of deity they keep what the caller
    // put there.
    const CCorvaneDeity* d = dynamic_cast<const CCorvaneDeity*>(&deity);
    if (!d)
        return false;
    act   = d->m_Act;
    scene = d->m_Scene;
    map   = d->m_MM;
    return true;
}

// Fails without touching the outputs when the running game is not a CCorvaneGame or Begin has not
// made the stats yet.
bool CorvaneGameTime(int& hours, int& minutes, int& seconds)
{
    const CCorvaneGame*  game  = dynamic_cast<const CCorvaneGame*>(g_Game);
    const CCorvaneStats* stats = game ? game->m_pStats : nullptr;
    if (!stats)
        return false;
    hours   = stats->GameTimeHours();
    minutes = stats->GameTimeMinutes();
    seconds = stats->GameTimeSeconds();
    return true;
}
} // namespace

CCorvaneGame::CCorvaneGame() : CGame("Corvane")
{
    // The menu managers reach the game's deity and stats through these two function pointers, so
    // they need to be set before a menu page asks for them.
    CMapMenuManager::m_pSceneOfDeity = &CorvaneSceneOfDeity;
    CStatsMenuManager::m_pGameTime   = &CorvaneGameTime;
    m_DefaultFieldOfView             = 70.0f;
    m_pSaveBlob                      = static_cast<unsigned char*>(x_fn_malloc(SAVE_BLOB_SIZE, __FILE__, __LINE__));
    std::memset(m_pSaveBlob, 0, SAVE_BLOB_SIZE);
    for (char* image : m_LoadingImages)
        image[0] = '\0';
    // The text arrays have no initializers in the class, so a terminator in the first byte is what
    // makes each one an empty string.
    m_LoadingTitle[0]    = '\0';
    m_LoadingLines[0][0] = '\0';
    m_LoadingLines[1][0] = '\0';
    for (vector2& p : m_LoadingTextPositions)
        p = vector2(0.0f, 0.0f);

    RIVUDU_SetNumberPS2StereoStreams(3);
    RIVUDU_SetReverbType(4);
    RIVUDU_SetGlobalRolloff(0.7f);

    m_ParticleMemory.SetupDynamicAllocation(CParticleSystemMemory::GetMemoryBufferRequirement(0, 800, 0, 0), 1.0f);

    m_SlowMotionTimeLeft = 0.0f;
    if (g_pMaterialManager && g_pMaterialManager->m_pShadowManager)
        g_pMaterialManager->m_pShadowManager->m_ShadowAreaSize = 8.0f;
}

CCorvaneGame::~CCorvaneGame()
{
    // The loading screen's objects go before the levels they draw for.
    DestroyLoadingScreen();
    LoadingScreen::DeleteBulletSprite();
    CDialogMessage::Remove();
    CActorFlasher::Remove();
    // The blob came from x_fn_malloc, so it goes back through x_free and not through delete.
    x_free(m_pSaveBlob);
    m_pSaveBlob = nullptr;
    delete m_pStats;
    delete m_pOptions;
    m_pStats   = nullptr;
    m_pOptions = nullptr;
}

bool CCorvaneGame::InitializeFileSystem()
{
    // The framework's result is what the caller gets; finding no archives here does not change it.
    const bool          loaded = CGame::InitializeFileSystem();
    const x_std::string prefix = DataFileName("$/");
    // Each pattern is counted from 0 to 9 by itself. If stree0 and stree1 exist but stree2 does
    // not, the break ends only the stree run and patch0 is tried next, so the patch archives are
    // always mounted after the stree ones.
    for (const char* pattern : {"stree%d.tre", "patch%d.tre"})
        for (int n = 0; n < 10; ++n)
        {
            char name[32];
            x_sprintf(name, pattern, n);
            const x_std::string file = prefix + name;
            // The archives are numbered without gaps: the first missing one ends the set.
            if (!_STDIO_FileExists(file.c_str()))
                break;
            m_pTreeFileManager->MountTree(file.c_str(), false, 0, nullptr);
        }
    return loaded;
}

void CCorvaneGame::Begin(CGameSettings* settings)
{
    // The game's own settings replace any given; the current ones go with CGame::Begin.
    if (settings != m_pSettings)
        delete settings;
    // Each message is keyed by the address of its own byte in s_CornerKeys, and that address is
    // all the shown text depends on.
    DisplayNE("Dummy", 0.0f, &s_CornerKeys[0]);
    DisplayNW("Dummy", 0.0f, &s_CornerKeys[1]);
    DisplaySE("Dummy", 0.0f, &s_CornerKeys[2]);
    DisplaySW("Dummy", 0.0f, &s_CornerKeys[3]);
    CGame::Begin(new CCorvaneGameSettings);

    LoadingScreen::MakeBulletSprite();
    CDialogMessage::Install();

    char title[] = "Corvane";
    m_pMemoryUnitManager->SetBrowserTitleText(title);
    CParticleSystemMemory::UseStaticBuffer(1);

    // Looked up once and kept. While it is null, Update and HandleChangeInConnectedControllers
    // skip their controller rules, and the first level item below reads as 0.
    m_pFrontEndHistory = FrontEndHistory();
    SetItem(m_pFrontEndHistory, ITEM_FRONT_END_STARTED, 0);

    // Deleting first lets Begin run again without leaking the earlier pair; on the first run both
    // are null.
    delete m_pStats;
    delete m_pOptions;
    m_pStats   = new CCorvaneStats;
    m_pOptions = new CCorvaneOptions;
    m_pOptions->SetDefaultLanguage(0);
    if (m_pHostInfo && m_pHostInfo->m_HostId == HOST_CONSOLE)
    {
        m_pOptions->MusicVolume(8);
        m_pOptions->SFXVolume(8);
    }
    // The options hold volumes in tenths, so a setting of 8 becomes 0.8. Music drives category 1,
    // and the effects setting drives both 2 and 3.
    m_pSoundManager->SetCategoryValue(1, AAA_PARM_VOLUME, (float)m_pOptions->MusicVolume() / 10.0f);
    m_pSoundManager->SetCategoryValue(3, AAA_PARM_VOLUME, (float)m_pOptions->SFXVolume() / 10.0f);
    m_pSoundManager->SetCategoryValue(2, AAA_PARM_VOLUME, (float)m_pOptions->SFXVolume() / 10.0f);

    CLevelCreationInfo request;
    // The chosen game file wins over the history. Otherwise 1 and 2 select the E3 menus, any other
    // value except 0 selects the normal ones, and 0 leaves the file name as the request was
    // constructed.
    const int          first = ItemValue(m_pFrontEndHistory, ITEM_FIRST_LEVEL);
    // A game file named on the command line starts with its first level.
    if (m_pHostInfo && m_pHostInfo->InitialGameFileIsChosen() && PrelistedLevelCount() > 0)
        request.m_FileName = PrelistedLevelName(0);
    else if (first == 1 || first == 2)
        request.m_FileName = "$/Data/Levels/E3/E3-Menus/Begin/Begin.atr";
    else if (first != 0)
        request.m_FileName = "$/Data/Levels/Menus/Begin/Begin.atr";
    request.m_AllowsOthersToRender = true;
    request.m_AllowsOthersToUpdate = true;
    request.m_Reload               = true;
    request.m_LoadingScreen        = false;
    PushLevelSoon(request);
}

CHistory* CCorvaneGame::FrontEndHistory() const
{
    if (!m_pHistories)
        return nullptr;
    const int i = m_pHistories->FindIndex(kFrontEndHistory);
    // A negative index means that no loaded history has this name.
    return i < 0 ? nullptr : m_pHistories->m_List[(size_t)i];
}

// Clamps the frame time to 0 to 0.1 seconds and, once the ring is full, returns the mean of the
// last eight samples without the lowest and the highest. Seven frames of 0.016 and one of 0.1 sum
// to 0.212; less 0.016 and 0.1 that is 0.096, and a sixth of it is 0.016, so a single hitch
// disappears. Each call stores a sample even though the method is const, so it should be called
// once per frame.
float CCorvaneGame::AdjustedUpdateTime(float frameTime) const
{
    // A NaN fails every comparison: it takes the long-frame branch.
    float dt = frameTime;
    if (!(dt <= 0.1f))
        dt = 0.1f;
    else if (dt < 0.0f)
        dt = 0.0f;
    m_Samples[m_SampleIndex] = dt;

    float result = dt;
    if (m_Averaging)
    {
        // The samples lie between 0 and 0.1, so starting at 1 and 0 makes the first one replace
        // both bounds.
        float sum = 0.0f, lowest = 1.0f, highest = 0.0f;
        for (float s : m_Samples)
        {
            sum += s;
            lowest  = std::min(lowest, s);
            highest = std::max(highest, s);
        }
        result = (sum - lowest - highest) * 0.16666667f;
        // The floor applies only to averaged results; before that, a frame time of 0 is returned
        // as 0.
        if (result < 0.001f)
            result = 0.001f;
    }
    if (++m_SampleIndex == SAMPLES)
    {
        // The switch comes after the result is worked out, so the first eight calls return their
        // own clamped time and the ninth is the first to be averaged.
        m_SampleIndex = 0;
        m_Averaging   = true;
    }
    return result;
}

void CCorvaneGame::Update(float frameTime)
{
    CLevel* top = TopLevel();
    // Added before slow motion scales the time, so play time counts real seconds.
    if (m_pStats)
        m_pStats->AddGameTime(frameTime);

    if (m_SlowMotionTimeLeft > 0.0f)
    {
        // Counted down with the unscaled frame time: two seconds of slow motion last two real
        // seconds whatever the scale is.
        m_SlowMotionTimeLeft -= frameTime;
        if (m_SlowMotionTimeLeft < 0.0f)
        {
            m_SlowMotionTimeLeft  = 0.0f;
            m_SlowMotionTimeScale = 1.0f;
            // The stack may have emptied while slow motion ran.
            CActor* player = m_LevelStack.empty() ? nullptr : m_LevelStack.front()->Player(0);
            if (player)
                player->HandleCause(CAUSE_SLOW_MOTION_ENDED, player, nullptr);
        }
        // Changes only the time passed on to the framework. In the frame where the timer drops
        // below zero the scale is already back to 1, so that frame runs at full speed.
        frameTime *= m_SlowMotionTimeScale;
    }

    // Pressed this frame: a menu that Select closed does not open again while
    // Select is still held.
    if (top && top->m_Properties.m_LevelKind != 0 &&
        (CInputManager::m_joystick[0].m_buttonsJustDown & CPlatformJoystick::BUTTON_SELECT))
        PresentDebugSelectMenu(CJoystick(CPlatformJoystick::JOYSTICK_0));
    else
        CGame::Update(frameTime);

    // The pause menu bar when a controller in use is lost; during a cinema
    // only while the top level shows a dialog box.
    // The top as the update left it: the one read before may have been a
    // popped level that the update has deleted.
    const CCorvaneLevel*         game    = dynamic_cast<const CCorvaneLevel*>(TopLevel());
    // An empty stack or another kind of level leaves this null, and then a running cinema keeps
    // the rule off.
    const CDialogMessageManager* dialogs = game ? game->m_pDialogMessageManager : nullptr;
    const bool                   armed   = m_CinemaRunning == 0 || (dialogs && dialogs->Current());
    if (armed && m_pFrontEndHistory && ItemValue(m_pFrontEndHistory, ITEM_CONTROLLER_RULE) == 0 &&
        m_FrameCount >= LOST_CONTROLLER_FIRST_FRAME && m_pControllers)
    {
        for (int port = 0; port < PORTS; ++port)
        {
            // One bit per port, so port 2 tests the value 4. A controller is lost when its bit is
            // set in the used mask but clear in the connected mask.
            const u32 bit = 1u << port;
            if (!(m_pControllers->m_usedMask & bit) || (m_pControllers->m_connectedMask & bit))
                continue;
            // Moving the rule from 0 to 1 stops the test above from passing again, so the menu is
            // not pushed anew on every frame the controller stays away.
            SetItem(m_pFrontEndHistory, ITEM_CONTROLLER_RULE, 1);
            SetItem(m_pFrontEndHistory, ITEM_PAUSED_BY_LOSS, 1);
            CLevelCreationInfo request;
            const int          kind        = ItemValue(m_pFrontEndHistory, ITEM_FIRST_LEVEL);
            request.m_FileName             = kind == 2   ? "$/Data/Levels/E3/E3-menus/menubar/menubar.atr"
                                             : kind == 1 ? "$/Data/Levels/E3/E3-menus/pausemenu/pausemenu.atr"
                                                         : "$/Data/Levels/menus/menubar/menubar.atr";
            request.m_AllowsOthersToRender = true;
            request.m_AllowsOthersToUpdate = true;
            request.m_LoadingScreen        = false;
            request.m_Reload               = true;
            PushLevelSoon(request);
            // One menu is enough, even when several controllers are lost together.
            break;
        }
    }

    // Sampled every 32nd frame, shown every frame the debug text shows.
    if (m_MemoryFrames++ % MEMORY_LINE_PERIOD == 0)
        m_MemoryLastSample = x_TotalMemory();
    if (!DebugTextOverlaysShow())
        return;
    char text[128];
    x_sprintf(text, "Code size %2.2fmb, Memory used: %2.2fmb                ",
              (double)HOST_CodeSize() / 1024.0 / 1024.0, (double)m_MemoryLastSample / 1024.0 / 1024.0);
    // Uses its own key, the fifth, so it is a separate message from the one Begin put in the same
    // corner.
    DisplaySE(text, 0.0f, &s_CornerKeys[4]);
}

void CCorvaneGame::HandleChangeInConnectedControllers(unsigned int previous, unsigned int now)
{
    if (m_CinemaRunning == 0 && m_pFrontEndHistory &&
        ItemValue(m_pFrontEndHistory, ITEM_CONTROLLER_RULE) == CONTROLLER_RULE_RECONNECT)
    {
        for (int port = 0; port < PORTS; ++port)
        {
            const u32 bit = 1u << port;
            // Skips ports whose state did not change. With previous 3 and now 1 only port 1
            // differs; it was removed, and is printed as controller 2 because players count from
            // one.
            if ((previous & bit) == (now & bit))
                continue;
            const bool removed = (now & bit) == 0;
            CDebugI::Print(0, removed ? "removed %d\n" : "added %d\n", port + 1);
            CLevel* top = TopLevel();
            // An empty stack has nothing to set aside.
            if (top && removed && m_pControllers && (m_pControllers->m_usedMask & bit))
            {
                // The name is copied first because the level it belongs to is popped below. The
                // order matters: the current level is queued to come back, then removed, and then
                // the reconnect screen is requested.
                const x_std::string name = top->FileName();
                PushPendingLevel(name.c_str(), true, false);
                PopLevel();
                PushLevelSoon("$/Data/Levels/menus/reconnectcontroller/reconnectcontroller.atr", true, false);
            }
            // Only the first changed port is handled, whether it was added or removed.
            break;
        }
    }
    CGame::HandleChangeInConnectedControllers(previous, now);
}

CLevel* CCorvaneGame::CreateLevel(const char* fileName) { return new CCorvaneLevel(fileName); }

// The factory falls back on CGame::CreateActor by its qualified name, so the call does not return
// to this override.
CActor* CCorvaneGame::CreateActor(const char* name) { return CorvaneActorFactory::CreateActor(*this, name); }

CActor* CCorvaneGame::CreateDeity() { return CCorvaneDeity::Make(); }

CMaterial* CCorvaneGame::CreateMaterial(const char* name) { return new CGameMaterial(name); }
CPath*     CCorvaneGame::CreatePath() { return new CGamePath; }
CPathNode* CCorvaneGame::CreatePathNode() { return new CGamePathNode; }
CNavData*  CCorvaneGame::CreateNavigationData() { return new CGameNavData; }
CNavNode*  CCorvaneGame::CreateNavigationNode() { return new CGameNavNode; }
CNavLink*  CCorvaneGame::CreateNavigationLink() { return new CGameNavLink; }

void CCorvaneGame::HandleNewLevel(CLevel& level, int) { SampleLevel::HandleNewLevel(level); }

void CCorvaneGame::LoadDebugFrontEndLevel() { PushLevelSoon("$/Data/Levels/Menus/Begin/Begin.atr", false, false); }

void CCorvaneGame::PresentDebugSelectMenu(CJoystick joystick)
{
    // The cast picks the overload that takes a level pointer over the one that takes a file name;
    // the menu actor is then spawned into the level that comes back.
    CLevel* level = PushLevel((CLevel*)nullptr, true, false);
    if (!level)
        return;
    level->m_Properties.m_FirstName = "Debug select";
    level->SpawnActor(new CDebugSelectMenu(joystick), nullptr);
}

void CCorvaneGame::SetLoadingImage(int index, const char* name)
{
    // An index outside the array is ignored, so the caller's number cannot write past the images.
    if (index >= 0 && index < LOADING_IMAGES)
        CopyCut(m_LoadingImages[index], LOADING_TEXT_SIZE, name);
}

void CCorvaneGame::SetLoadingTitle(const char* text) { CopyCut(m_LoadingTitle, LOADING_TEXT_SIZE, text); }

void CCorvaneGame::SetLoadingLine(int line, const char* text)
{
    if (line >= 0 && line < 2)
        CopyCut(m_LoadingLines[line], LOADING_TEXT_SIZE, text);
}

namespace
{
CCorvaneLinkServices s_LinkServices;
CLinkServices*       s_PreviousLinkServices = nullptr;
} // namespace

CGame* MakeGame()
{
    // Links made from here on reach the game's causes and events.
    s_PreviousLinkServices = SetLinkServices(&s_LinkServices);
    // g_Game is assigned only after the constructor returns, so code that runs during construction
    // cannot reach the new game through either global.
    g_CorvaneGame          = new CCorvaneGame;
    g_Game                 = g_CorvaneGame;
    return g_Game;
}

CGame* UnmakeGame()
{
    // Both globals still point to the game while its destructor runs and are cleared right after.
    // The link services are restored last, so they stay in place through the teardown.
    delete g_CorvaneGame;
    g_CorvaneGame = nullptr;
    g_Game        = nullptr;
    if (g_pMaterialManager)
        g_pMaterialManager->PreDelete();
    SetLinkServices(s_PreviousLinkServices);
    s_PreviousLinkServices = nullptr;
    // Always null, so a caller can assign the result to its own game pointer.
    return nullptr;
}
