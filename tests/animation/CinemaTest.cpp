// Cinema scripts played in a level: actors bound, created and handed back,
// shots and the cinema camera, the finishing cause and bad scripts.
#include "game/cinema/Cinema.h"

#include "actors/ActorMode.h"
#include "animation/AnimationResourceManager.h"
#include "animation/UncompressedAnimation.h"
#include "base/x_memory.h"
#include "cameras/CameraCinemaBehavior.h"
#include "data/GameServices.h"
#include "data/resources/ResourceCacheManager.h"
#include "engine/gfx/SMEM.h"
#include "game/GameFixture.h"
#include "lib/AnimWriter.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"

#include <filesystem>

namespace
{
// Shared by every listener and kept outside the fixture because listeners still write to it from
// their destructors. Lines pushed while TearDown empties the level stay here until the next SetUp
// clears them.
std::vector<std::string> s_Heard;

// Logs the cinema causes it hears.
class CCinemaListener : public CActor
{
public:
    explicit CCinemaListener(const char* name) { SetDebugName(name); }
    // The body runs before the members and the base are destroyed, so m_DebugName can still be
    // read here.
    ~CCinemaListener() override { s_Heard.push_back(std::string(m_DebugName.c_str()) + " deleted"); }
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        // The data pointer is read as text under this cause alone, and it must not be null, since
        // it is joined into a std::string. The suffix " by self" is added when the sender passed
        // in is the receiver, so one line shows both ends of the call.
        if (cause == CAUSE_CINEMA)
            s_Heard.push_back(std::string(m_DebugName.c_str()) + " c16 '" + static_cast<const char*>(data) + "'" +
                              (other == this ? " by self" : ""));
        CActor::HandleCause(cause, other, data);
    }
    // Ending and deleting leave separate lines. A test can therefore tell an actor that was told
    // to end from one whose object is already gone.
    void End() override
    {
        s_Heard.push_back(std::string(m_DebugName.c_str()) + " ended");
        CActor::End();
    }
};

// Makes a listener for every type file whose name holds "extra".
class CCinemaGame : public CRecordingGame
{
public:
    // The search is case-sensitive and takes any position in the name, so "cine/extra.atr" gives a
    // listener. A null name must not reach std::string and goes to the base class instead.
    CActor* CreateActor(const char* name) override
    {
        if (name && std::string(name).find("extra") != std::string::npos)
            return new CCinemaListener("extra");
        return CRecordingGame::CreateActor(name);
    }
};

// A camera moving 1 along x a second for 20 seconds.
const char* const kCameraKeys = "rate 1\nframes 2\nbone 6\nr 0 0 0 1\nr 0 0 0 1\nt 0 0 0\nt 20 0 0\n";

class CinemaTest : public GameTest
{
protected:
    // Brings up a game of this file's own, then the memory module, the engine resources, the
    // managers and the animation cache. TearDown takes these down in reverse. A failed ASSERT here
    // skips the test body, but TearDown still runs.
    void SetUp() override
    {
        GameTest::SetUp();
        // The installation was made from the old game, so it is dropped before that game is
        // deleted and made again only once the new one exists.
        m_Installed.reset();
        delete m_Game;
        m_Game = new CCinemaGame;
        m_Installed.emplace(*m_Game);
        SMEM_InitModule(64 * 1024);
        CGameEngineResources::Install();
        InstallResourceManagers();
        UncompressedAnimation::Install(32, 0x20000);
        s_Heard.clear();
        std::filesystem::create_directories(m_Dir / "cine");
        // The camera animation is built from the text keys and written as a real file, so the
        // shots go through the ordinary loading path.
        TOOLS_AnimKeys keys;
        std::string    error;
        ASSERT_TRUE(TOOLS_ParseAnimKeys(kCameraKeys, keys, error)) << error;
        std::vector<u8> anim;
        ASSERT_TRUE(TOOLS_WriteAnim(keys, TOOLS_AnimOptions(), anim, error)) << error;
        Write("cine/cam.anm", std::string(anim.begin(), anim.end()));

        // Nothing in the fixture deletes these actors; they go with the level. Only the crate gets
        // a run time name, which is what the scripts' *ACTOR = "Crate" is matched against.
        m_Starter = new CCinemaListener("starter");
        m_Level.AddActor(m_Starter, nullptr);
        m_Crate = new CCinemaListener("crate");
        m_Crate->SetRunTimeName("Crate");
        m_Level.AddActor(m_Crate, nullptr);
        // Gives the flag word one known value. The tests compare the whole word: this bit plus 0x3
        // while a cinema holds the crate, and this bit alone before and after.
        m_Crate->m_StateFlags = CActor::STATE_HAS_BOUNCER;
    }
    // Cinemas go first, while the actors they hold and the animations they use still exist. The
    // level's actors follow, and only then the managers.
    void TearDown() override
    {
        m_Level.DeleteCinemas();
        m_Level.Reset();
        UncompressedAnimation::Remove();
        RemoveResourceManagers();
        CGameEngineResources::Remove();
        SMEM_KillModule();
        GameTest::TearDown();
    }
    // Swapping empties the log as it is read, so each check covers only what was heard since the
    // previous call.
    static std::vector<std::string> Heard()
    {
        std::vector<std::string> heard;
        heard.swap(s_Heard);
        return heard;
    }
    // A script with its two header entries.
    static std::string Script(const std::string& body) { return "*CINEMA = \"test\"\n*TYPE = \"Script\"\n" + body; }
    // One *CAMERA block. Start and end are times within the animation, and the shot lasts their
    // difference: Camera(1, 4) holds the screen for 3 seconds, beginning 1 second into the flight.
    static std::string Camera(float start, float end, const char* anim = "cine/cam.anm")
    {
        return "\t*CAMERA = \"shot\" {\n\t\t*ANCHOR = { 1.0, 2.0, 3.0, 0.0, 0.0, 0.0, 1.0 }\n\t\t*ANIM = \"" +
               std::string(anim) + "\"\n\t\t*FOV = 0.5\n\t\t*START = " + std::to_string(start) +
               "\n\t\t*END = " + std::to_string(end) + "\n\t}\n";
    }

    // As a member the level outlives TearDown, which is why it is emptied there by hand while the
    // managers still stand.
    CLevel           m_Level;
    // Plain pointers to actors in the level; they must not be used after m_Level.Reset().
    CCinemaListener* m_Starter = nullptr;
    CCinemaListener* m_Crate   = nullptr;
};
using Lines = std::vector<std::string>;
} // namespace

// Shot 0 runs from 1 to 4 and lasts 3 s. Shot 1 lasts 4 s and is over at 7 s, but as the last shot
// it stays current until the duration of 10 s is reached.
TEST_F(CinemaTest, ShotsRunOutThenTheCauseAndTheActorsComeBack)
{
    // *WHATEVER and *ODD are there to be passed over: the entries after them must still load. No
    // actor is called "nobody", so that block relies on its *REF, whose name makes CCinemaGame
    // create a listener.
    Write("cine/intro.cin", Script("*VERSION = 1.0\n*DURATION = 10.0\n*WHATEVER = 3\n"
                                   "*ACTORS[2] = {\n"
                                   "\t*ACTOR = \"Crate\" {\n\t\t*ANCHOR = { 5.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0 }\n"
                                   "\t\t*ODD = 1\n\t\t*ANIM = \"wave\"\n\t}\n"
                                   "\t*ACTOR = \"nobody\" {\n\t\t*REF = \"cine/extra.atr\"\n\t}\n}\n"
                                   "*CAMERAS[2] = {\n" +
                                   Camera(1.0f, 4.0f) + Camera(0.0f, 4.0f) + "}\n"));
    m_Level.PlayCinema("cine/intro.cin", m_Starter);
    ASSERT_EQ(m_Level.m_Cinemas.size(), 1u);
    // This reference is good only while the cinema is in the list, so nothing after the last
    // update uses it.
    CCinema& cinema = *m_Level.m_Cinemas[0];
    EXPECT_EQ(cinema.m_Duration, 10.0f);
    ASSERT_EQ(cinema.m_Actors.size(), 2u);
    ASSERT_EQ(cinema.m_Cameras.size(), 2u);

    // The crate is bound by its header, placed and its root driven; the extra is created.
    EXPECT_EQ(cinema.m_Actors[0]->m_Actor.get(), m_Crate);
    EXPECT_EQ(cinema.m_Actors[0]->m_AnimationName, "wave");
    EXPECT_EQ(m_Crate->m_Position.x, 5.0f);
    // The cinema adds the two low bits and keeps the earlier word in m_SavedFlags, from which the
    // crate is restored at the end.
    EXPECT_EQ(m_Crate->m_StateFlags, CActor::STATE_HAS_BOUNCER | 0x3);
    EXPECT_EQ(cinema.m_Actors[0]->m_SavedFlags, CActor::STATE_HAS_BOUNCER);
    CActor* extra = cinema.m_Actors[1]->m_Actor.get();
    ASSERT_NE(extra, nullptr);
    // Marks an actor the cinema made itself. Such an actor is told to end when the cinema
    // finishes, while the bound crate only gets its flags back.
    EXPECT_EQ(cinema.m_Actors[1]->m_Created, 1);
    // Neither has a mesh.
    EXPECT_TRUE(PrintedSomething("CCinema::LoadActor: No mesh for: ''"));

    // The camera stands at shot 0 and flies its animation.
    CCameraCinemaBehavior* camera = cinema.Camera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->m_Playing, 1);
    EXPECT_EQ(camera->m_FOV, 0.5f);
    EXPECT_EQ(camera->m_TurnOnTime, 0.0f);
    EXPECT_EQ(cinema.m_CurrentCamera, 0u);
    EXPECT_NE(camera->m_Animation.m_pStream, nullptr);

    struct Step
    {
        float        time; // after this update
        unsigned int shot;
    };
    // Times are totals since the start. Shot 0 is still current at 2.5 s and gives way at exactly
    // 3.0 s; 6.5 s and 9.5 s lie on both sides of the end of shot 1 at 7 s, and neither changes
    // the shot.
    const Step steps[] = {{1.0f, 0}, {2.5f, 0}, {3.0f, 1}, {6.5f, 1}, {9.5f, 1}};
    float      now     = 0.0f;
    for (const Step& s : steps)
    {
        // The small margin keeps rounding from causing one update too many. Going from 1.0 to 2.5
        // takes three updates, and reaching 9.5 takes nineteen in all.
        while (now < s.time - 1e-4f)
        {
            m_Level.UpdateCinemas(0.5f);
            now += 0.5f;
        }
        // Has to be an ASSERT: the next line reads through the reference, which is no longer good
        // if the cinema has left early.
        ASSERT_EQ(m_Level.m_Cinemas.size(), 1u) << s.time;
        EXPECT_EQ(cinema.m_CurrentCamera, s.shot) << s.time;
    }
    EXPECT_TRUE(Heard().empty());
    m_Level.UpdateCinemas(0.5f); // 10 s
    EXPECT_TRUE(m_Level.m_Cinemas.empty());
    // The order matters: the starter hears the cause before the created actor is ended. The name
    // arrives with a backslash although the script was started with a slash, and the crate hears
    // nothing.
    EXPECT_EQ(Heard(), (Lines{"starter c16 'cine\\intro.cin' by self", "extra ended"}));
    // Handed back: the crate's flags as they were.
    EXPECT_EQ(m_Crate->m_StateFlags, CActor::STATE_HAS_BOUNCER);
}

TEST_F(CinemaTest, ShortShotsAndStoppingByName)
{
    // The first two shots have equal start and end and so last 0 s; the third lasts 1 s. The
    // actors stand after the cameras here, so the order of the two blocks must not matter.
    Write("cine/quick.cin", Script("*DURATION = 10.0\n*CAMERAS[3] = {\n" + Camera(0.0f, 0.0f) + Camera(2.0f, 2.0f) +
                                   Camera(0.0f, 1.0f) + "}\n*ACTORS[1] = {\n\t*ACTOR = \"Crate\"\n}\n"));
    m_Level.PlayCinema("cine/quick.cin", m_Starter);
    ASSERT_EQ(m_Level.m_Cinemas.size(), 1u);
    CCinema& cinema = *m_Level.m_Cinemas[0];
    EXPECT_EQ(cinema.m_CurrentCamera, 0u);
    // An update moves on by one shot at most here: with two empty shots in a row it takes two
    // updates of 0 s to reach the third.
    m_Level.UpdateCinemas(0.0f); // a shot of 0 ends at the next update
    EXPECT_EQ(cinema.m_CurrentCamera, 1u);
    m_Level.UpdateCinemas(0.0f);
    EXPECT_EQ(cinema.m_CurrentCamera, 2u);
    // Five seconds is well past the third shot's 1 s but short of the duration of 10 s, so the
    // cinema keeps both its last shot and the crate.
    m_Level.UpdateCinemas(5.0f); // the last shot lasts till the end
    EXPECT_EQ(cinema.m_CurrentCamera, 2u);
    EXPECT_EQ(m_Crate->m_StateFlags, CActor::STATE_HAS_BOUNCER | 0x3);

    // Stopped by its name: the cause and the hand-back at once.
    m_Level.StopCinema("Cine/Quick.cin");
    EXPECT_TRUE(m_Level.m_Cinemas.empty());
    // The stop request differed in case and slash and still matched, while the cause carries the
    // name the cinema was loaded under.
    EXPECT_EQ(Heard(), (Lines{"starter c16 'cine\\quick.cin' by self"}));
    EXPECT_EQ(m_Crate->m_StateFlags, CActor::STATE_HAS_BOUNCER);
}

TEST_F(CinemaTest, CameraAnimationsAreHeldOncePerShot)
{
    Write("cine/held.cin",
          Script("*DURATION = 3.0\n*CAMERAS[2] = {\n" + Camera(0.0f, 1.0f) + Camera(0.0f, 1.0f) + "}\n"));
    // The handle is a temporary that is gone at the end of this statement; only the number stays,
    // so the test itself holds nothing.
    const unsigned int key = gAnimResourceManager->LoadResource(GameServices::DataFileName("cine/cam.anm"))
                                 .GetResourceKey(); // loaded and released again
    // Without this check the later IsLoaded could be true for a reason other than the cinema.
    EXPECT_FALSE(gAnimResourceManager->IsLoaded(key));
    m_Level.PlayCinema("cine/held.cin", m_Starter);
    EXPECT_TRUE(gAnimResourceManager->IsLoaded(key));
    m_Level.DeleteCinemas();
    // Both shots name the same file. If either kept its hold, the animation would still be loaded
    // here.
    EXPECT_FALSE(gAnimResourceManager->IsLoaded(key));
}

TEST_F(CinemaTest, BadScripts)
{
    // Missing: a warning, an empty name, the end at the first update.
    m_Level.PlayCinema("cine/missing.cin", m_Starter);
    EXPECT_TRUE(PrintedSomething("Cinema file could not be loaded: 'cine\\missing.cin'"));
    ASSERT_EQ(m_Level.m_Cinemas.size(), 1u);
    EXPECT_EQ(m_Level.m_Cinemas[0]->Camera(), nullptr);
    // No duration was read, so a step of 0 s is enough to finish. The starter still hears the
    // cause, with empty text in place of a name.
    m_Level.UpdateCinemas(0.0f);
    EXPECT_EQ(Heard(), (Lines{"starter c16 '' by self"}));
    EXPECT_TRUE(m_Level.m_Cinemas.empty());

    struct Case
    {
        const char* body;
        size_t      actors, cameras;
        bool        camera; // a camera behaviour was made
    };
    // Each row gives a body, the number of actor and camera blocks expected from it, and whether a
    // camera behaviour is expected. A block cut off halfway still counts, as the last row shows.
    const Case cases[] = {
        // No cameras: no shot is started.
        {"*DURATION = 2.0\n*ACTORS[1] = {\n\t*ACTOR = \"Crate\"\n}\n", 1, 0, false},
        // Counts beyond the blocks read what is there.
        {"*DURATION = 2.0\n*ACTORS[100000] = {\n\t*ACTOR = \"Crate\"\n}\n", 1, 0, false},
        {"*DURATION = 2.0\n*CAMERAS[7] = {\n\t*CAMERA = \"a\"\n}\n", 0, 1, true},
        // A negative count reads none; an unknown actor binds nothing.
        {"*CAMERAS[-3] = {\n}\n*ACTORS[1] = {\n\t*ACTOR = \"ghost\"\n}\n", 1, 0, false},
        // A shot whose animation is missing stands still.
        {"*CAMERAS[1] = {\n\t*CAMERA = \"a\" {\n\t\t*ANIM = \"cine/none.anm\"\n\t}\n}\n", 0, 1, true},
        // Cut short.
        {"*DURATION = ", 0, 0, false},
        {"*ACTORS[2] = {\n\t*ACTOR = \"Crate\" {\n\t\t*ANCHOR = { 1.0 ", 1, 0, false},
    };
    for (const Case& c : cases)
    {
        Write("cine/bad.cin", Script(c.body));
        // There is no starter, so finishing must also work with nobody to tell.
        m_Level.PlayCinema("cine/bad.cin", nullptr);
        ASSERT_EQ(m_Level.m_Cinemas.size(), 1u) << c.body;
        const CCinema& cinema = *m_Level.m_Cinemas[0];
        EXPECT_EQ(cinema.m_Actors.size(), c.actors) << c.body;
        EXPECT_EQ(cinema.m_Cameras.size(), c.cameras) << c.body;
        EXPECT_EQ(cinema.Camera() != nullptr, c.camera) << c.body;
        if (c.camera)
        {
            // Neither row with a camera can have a stream: one names no animation, the other a
            // file that does not exist.
            EXPECT_EQ(cinema.Camera()->m_Animation.m_pStream, nullptr) << c.body;
        }
        // The longest duration in the table is 2 s, so five steps of 1 s are ample. The limit
        // turns a cinema that never ends into a failed check instead of an endless loop.
        for (int i = 0; i < 5 && !m_Level.m_Cinemas.empty(); ++i)
            m_Level.UpdateCinemas(1.0f);
        EXPECT_TRUE(m_Level.m_Cinemas.empty()) << c.body;
        // Checked for each row, including those that never name the crate, so damage from one row
        // cannot pass unnoticed into the next.
        EXPECT_EQ(m_Crate->m_StateFlags, CActor::STATE_HAS_BOUNCER) << c.body;
    }
}

// The duration of 30 s is far beyond the half second played, so only the reset can end this
// cinema. It holds a bound actor, a created one and a camera, to cover each kind of thing that can
// vanish under it.
TEST_F(CinemaTest, ALevelResetWhileACinemaPlaysEndsBoth)
{
    Write("cine/long.cin", Script("*DURATION = 30.0\n*CAMERAS[1] = {\n" + Camera(0.0f, 1.0f) +
                                  "}\n*ACTORS[2] = {\n\t*ACTOR = \"Crate\"\n\t*ACTOR = \"x\" {\n\t\t*REF = "
                                  "\"cine/extra.atr\"\n\t}\n}\n"));
    m_Level.PlayCinema("cine/long.cin", m_Starter);
    ASSERT_EQ(m_Level.m_Cinemas.size(), 1u);
    ASSERT_NE(m_Level.m_Cinemas[0]->Camera(), nullptr);
    m_Level.UpdateCinemas(0.5f);
    // The actors and the camera go first; the cinema then finds them gone.
    m_Level.Reset();
    // TearDown deletes cinemas and resets again after this, so both calls must also work on a
    // level that is already empty.
    EXPECT_TRUE(m_Level.m_Cinemas.empty());
}
