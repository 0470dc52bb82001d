/*
 * Applies language, text group and video events and checks the game's state, the narrations and
 * the console text they leave behind. RecordingVideo replaces the platform half of the video
 * manager, so the shared manager code runs as usual and the test sees which platform calls get
 * through. Rows run in a loop on one fixture, so a round first puts back what it depends on; for
 * warnings that means clearing the list of those already given, as a repeated one prints nothing.
 */
#include "links/events/FrontEndEvents.h"

#include "../support/TestGame.h"
#include "EventTestSupport.h"
#include "actors/channels/ActorChannels.h"
#include "data/GameServices.h"
#include "data/text/TextGroup.h"
#include "data/text/TextGroups.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "ps2render/video/StreamingVideoManager.h"
#include "support/ScopedGlobals.h"

namespace
{
// Records what reaches the console's side; plays what it is told it can.
class RecordingVideo : public CStreamingVideoManager
{
public:
    // As if a movie played, so that a stop has something to stop.
    void AsIfPlaying() { m_Playing = 1; }

    // The platform calls in the order they came; updates are not logged.
    std::vector<std::string> calls;
    // False makes PlatformPlay report failure, as for a movie that cannot start.
    bool                     plays = true;

protected:
    int PlatformPlay() override
    {
        // %g drops trailing zeros: volume 1 is logged as "1" and 0.5 as "0.5", the form the
        // expected rows use.
        char text[300];
        std::snprintf(text, sizeof(text), "Play %s %g", GetName(), double(Volume()));
        calls.push_back(text);
        return plays;
    }
    int PlatformStop() override
    {
        calls.push_back("Stop");
        return 1;
    }
    int PlatformUpdate() override { return 1; }
    int PlatformPause() override
    {
        calls.push_back("Pause");
        return 1;
    }
    int PlatformUnPause() override
    {
        calls.push_back("UnPause");
        return 1;
    }
    int PlatformHide() override
    {
        calls.push_back("Hide");
        return 1;
    }
};

class FrontEndTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        CRunTimeWarningsDebugMenu::Clear(); // the game reports each warning once
        actor.m_pLevel = &level;
    }
    // Runs after the test body, when that body's CTextGroups is already gone; the pointer is
    // cleared without being followed, before the game itself is destroyed.
    void TearDown() override
    {
        actor.m_pLevel     = nullptr;
        game.m_pTextGroups = nullptr;
        EventTest::TearDown();
    }
    CTestGame      game;
    RecordingActor actor;
    // Declared after game, so it is taken down first, while the game still exists.
    ScopedGame     installed{game};
};
} // namespace

TEST_F(FrontEndTest, LanguageIsSetOnlyWithTheBitAndARealLanguage)
{
    struct Case
    {
        const char*             keys;
        Languages::LanguageType after;
        bool                    warned;
    };
    // Bit 1 of *A allows the change: 3 contains it and 2 does not. With the bit set, 9 and -1 are
    // refused with a warning, while 0 leaves the language as it is without one.
    const Case cases[] = {
        {"*A = 1 *L = 3", Languages::FRENCH, false},  {"*A = 3 *L = 8", Languages::KOREAN, false},
        {"*A = 2 *L = 3", Languages::BRITISH, false}, {"*A = 1 *L = 0", Languages::BRITISH, false},
        {"*A = 1 *L = 9", Languages::BRITISH, true},  {"*A = 1 *L = -1", Languages::BRITISH, true},
    };
    for (const Case& k : cases)
    {
        game.m_Language = Languages::BRITISH;
        PrintCapture printed;
        Make("_lan", k.keys)->Apply(nullptr, &actor, &actor);
        EXPECT_EQ(game.m_Language, k.after) << k.keys;
        EXPECT_EQ(printed.Count("is not a language"), k.warned ? 1 : 0) << k.keys;
        const std::vector<std::string> said = Narrations();
        // British is the starting value, so here it stands for a row that changes nothing.
        if (k.after != Languages::BRITISH)
            EXPECT_EQ(said, std::vector<std::string>{std::string("Language: ") + Languages::Info(k.after).name});
        else
            EXPECT_TRUE(said.empty()) << k.keys;
    }
}

TEST_F(FrontEndTest, TextGroupUnloadsThenLoads)
{
    CTextGroups groups;
    game.m_pTextGroups = &groups;
    CTextGroup* group  = groups.AddGroup("menu.txm");
    struct Case
    {
        int                      action;
        std::vector<std::string> said;
        bool                     emptied, loaded;
    };
    // Bit 2 of *A unloads and bit 1 loads. With 3 the unload comes first; the other way round the
    // group would end up empty even after a good load.
    const Case cases[] = {
        {3, {"Unload text group 'menu.txm'", "Load text group 'menu.txm'"}, true, true},
        {2, {"Unload text group 'menu.txm'"}, true, false},
        {1, {"Load text group 'menu.txm'"}, false, true},
        {0, {}, false, false},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            // Leaves exactly one message in the group, so the count tells whether an unload took
            // place.
            group->Unload();
            group->m_Messages.Add("Start", 0);
            CRunTimeWarningsDebugMenu::Clear();
            PrintCapture printed;
            Make("_txt", "*w_tf = \"menu.txm\" *A = " + std::to_string(k.action), compiled)
                ->Apply(nullptr, &actor, &actor);
            EXPECT_EQ(Narrations(), k.said) << k.action;
            if (!k.loaded) // a failed load leaves no messages either
            {
                EXPECT_EQ(group->m_Messages.Count() == 0, k.emptied) << k.action;
            }
            // There is no file to read here: the load is seen by its warning.
            EXPECT_EQ(printed.Count("Unable to read text group messages from menu.txm"), k.loaded ? 1 : 0) << k.action;
        }
    // A group that does not exist does nothing.
    Make("_txt", "*w_tf = \"none.txm\" *A = 3")->Apply(nullptr, &actor, &actor);
    EXPECT_TRUE(Narrations().empty());
}

TEST_F(FrontEndTest, VideoActions)
{
    // *Fnc = 3 takes the volume from this memory, so 0.25 must win over *V = 0.5.
    ActorChannels::LevelCalculator(actor).m_Memory[3] = 0.25f;
    const std::string intro                           = GameServices::DataFileName("$/Movies/Intro.bik");
    struct Case
    {
        const char*              keys;
        bool                     plays;
        std::vector<std::string> calls;
        bool                     warned;
    };
    // With a name, action 4 and no action both play, 4 as a background movie; without a name both
    // resume instead. Action 5 makes no platform call even though a name is given. "Background"
    // entries are not calls: the loop below takes them out and checks the setting.
    const Case cases[] = {
        {"*VN = \"$/Movies/Intro.bik\" *V = 0.5", true, {"Play " + intro + " 0.5", "Background 0"}, false},
        {"*A = 4 *VN = \"$/Movies/Intro.bik\"", true, {"Play " + intro + " 1", "Background 1"}, false},
        {"*VN = \"$/Movies/Intro.bik\" *Fnc = 3 *V = 0.5", true, {"Play " + intro + " 0.25"}, false},
        {"*VN = \"$/Movies/Intro.bik\" *Fnc = 9 *V = 0.5", true, {"Play " + intro + " 1"}, false},
        {"*VN = \"$/Movies/Intro.bik\"", false, {"Play " + intro + " 1"}, true},
        {"", true, {"UnPause"}, false},
        {"*A = 4", true, {"UnPause"}, false},
        {"*A = 1", true, {"Stop"}, false},
        {"*A = 2", true, {"Pause"}, false},
        {"*A = 3", true, {"Hide"}, false},
        {"*A = 5 *VN = \"x.bik\"", true, {}, false},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            RecordingVideo              video;
            ScopedStreamingVideoManager videoInstalled(&video);
            video.plays = k.plays;
            // A stop is passed on only while a movie plays, so this row needs one.
            if (k.calls == std::vector<std::string>{"Stop"})
                video.AsIfPlaying();
            CRunTimeWarningsDebugMenu::Clear();
            PrintCapture printed;
            Make("_vid", k.keys, compiled)->Apply(nullptr, &actor, &actor);
            // Whether a movie plays behind the game is a setting, not a call.
            std::vector<std::string> calls;
            // -1 means that the row says nothing about the setting, which is then not checked.
            int                      background = -1;
            for (const std::string& c : k.calls)
                if (c.rfind("Background ", 0) == 0)
                    background = c.back() - '0';
                else
                    calls.push_back(c);
            const bool play = !calls.empty() && calls[0].rfind("Play", 0) == 0;
            EXPECT_EQ(video.calls, calls) << k.keys;
            if (play)
            {
                EXPECT_EQ(video.GetLevel(), &level);
                // A movie that fails to start ends at once: the level hears it.
                EXPECT_EQ(video.m_pEndOfStreamHandler, k.plays ? &level : nullptr);
            }
            if (background >= 0)
            {
                EXPECT_EQ(video.IsBackgroundRender(), background) << k.keys;
            }
            EXPECT_EQ(printed.Count("Could not play video: " + intro), k.warned ? 1 : 0) << k.keys;
            EXPECT_EQ(Narrations(), std::vector<std::string>{"Video"});
        }
    // Without a video manager only the narration.
    Make("_vid", "*VN = \"x.bik\"")->Apply(nullptr, &actor, &actor);
    EXPECT_EQ(Narrations(), std::vector<std::string>{"Video"});
}

TEST_F(FrontEndTest, ALevelThatGoesIsNoLongerToldTheVideoEnded)
{
    RecordingVideo              video;
    ScopedStreamingVideoManager videoInstalled(&video);
    {
        // The inner scope destroys the level while the manager still points to it. Its destruction
        // must take the handler back, or the end of a movie would call a dead object.
        CLevel gone;
        gone.SetHandlerForEndOfVideoStream();
        EXPECT_EQ(video.m_pEndOfStreamHandler, &gone);
    }
    EXPECT_EQ(video.m_pEndOfStreamHandler, nullptr);
}
