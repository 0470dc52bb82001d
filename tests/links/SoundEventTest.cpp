/*
 * Checks the play-sound event through the calls it causes on the sound lists, which are written as
 * text lines into a trace while one is installed. Run builds an event around sound 12, applies it
 * to an actor or a particle and returns the lines of that one application. Their order shows the
 * stages: load, place, adjust, then play or stop. Sound lists stay with their owners between calls
 * of Run in a test, so later steps depend on earlier ones. Other tests cover key corrections,
 * event totals, warnings, narration and the profile line.
 */
#include "links/events/SoundEvent.h"

#include "EventTestSupport.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "actors/behaviours/ActorSounds.h"
#include "audio/SoundManager.h"
#include "collision/Collision.h"
#include "collision/physics/GroundInfo.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"
#include "particles/Particle.h"
#include "support/PlacedParticle.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

namespace
{
using Lines = std::vector<std::string>;

// The game's own default sound distance.
class SoundGame : public CTestGame
{
public:
    // Differs from the 0 of the plain test game, so a 30 in a result shows that the distance came
    // from the game.
    int DefaultSoundUpdateDistance() const override { return 30; }
};

class SoundEventTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        target.m_pLevel = &world;
        target.SetDebugName("tgt");
        target.SetPosition(2.0f, 0.0f, 0.0f);
        particle.SetLevel(&world);
        particle.m_Position = vector3(5.0f, 0.0f, 0.0f);
        CSounds::m_pTrace   = &trace;
    }
    void TearDown() override
    {
        // The trace pointer and the settings below are shared between tests, and a failed ASSERT
        // can leave a test early, so they are put back here. The current collision and the type
        // info may have been locals of the test body, which are gone by now.
        CSounds::m_pTrace                 = nullptr;
        CSoundManager::m_Ready            = true;
        world.m_pCurrentCollision         = nullptr;
        DebugSettings::Narrative.m_Sounds = false;
        target.SetActorTypeInfo(nullptr);
        EventTest::TearDown();
    }
    // What one application asked of the sound lists, then forgets it.
    Lines Run(const std::string& keys, bool onParticle = false)
    {
        trace.clear();
        // The event is gone when Run returns, but a sound list it made stays with its owner, so
        // the next Run can act on a sound that this one loaded.
        auto e = Make("_sou", "*Snd = \"S=12\" " + keys);
        if (onParticle)
            e->Apply(&particle);
        else
            e->Apply(nullptr, nullptr, &target);
        Lines lines;
        for (const auto& l : trace)
            lines.push_back(l.c_str());
        trace.clear();
        return lines;
    }
    bool HasSounds() { return target.FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorSounds::m_Id) != nullptr; }

    SoundGame                  game;
    CLevel                     world;
    RecordingActor             target;
    PlacedParticle             particle;
    std::vector<x_std::string> trace;
    // Declared last, so it is destroyed first, while the game it refers to still exists.
    ScopedGame                 installed{game};
};

// The lines for loading and placing a sound in the target's own list, with the target's position
// and the default distance of 30. Tests append the lines of later stages.
const Lines kLoadLocal = {"LoadSound 12 0 1", "SetPosition id 12 (2.000, 0.000, 0.000)", "SetSoundDistance id 12 30 0",
                          "SetMovingSound id 12 0"};
} // namespace

TEST_F(SoundEventTest, KeysAndCorrections)
{
    // Expected values after correction: a distance of 0 becomes the game's 30, a negative one
    // becomes 0, and a fade-out of 0 becomes -1, the same value as when the key is missing.
    struct
    {
        const char* keys;
        int         distance;
        float       fadeOut;
        int         id;
    } cases[] = {
        {"", 30, -1.0f, -1},
        {"*DV = 0", 30, -1.0f, -1}, // the game's default
        {"*DV = -5 *FO = 0.0", 0, -1.0f, -1},
        {"*DV = 12 *FO = 2.5 *Snd = \"S=7V=1,2\"", 12, 2.5f, 7},
        {"*Snd = \"V=1,2\"", 30, -1.0f, -1}, // no id: not taken, no sound
    };
    for (const auto& c : cases)
    {
        auto  e = Make("_sou", c.keys);
        auto* s = dynamic_cast<CLinkEventToPlaySound*>(e.get());
        ASSERT_NE(s, nullptr) << c.keys;
        EXPECT_EQ(s->m_Distance, c.distance) << c.keys;
        EXPECT_EQ(s->m_FadeOut, c.fadeOut) << c.keys;
        EXPECT_EQ(s->m_Sound.m_SoundId, c.id) << c.keys;
    }
    // The engine's game has no default distance.
    {
        CTestGame  plain;
        ScopedGame installedPlain(plain);
        EXPECT_EQ(static_cast<CLinkEventToPlaySound*>(Make("_sou", "*DV = 0").get())->m_Distance, 0);
    }

    // The totals are static, so the test compares with the count at its start. Earlier tests may
    // already have raised the peak further, hence "at least" instead of "equal".
    const CLinkCount before = CLinkEventToPlaySound::m_TotalSoundEvents;
    {
        auto a = Make("_sou", ""), b = Make("_sou", "");
        EXPECT_EQ(CLinkEventToPlaySound::m_TotalSoundEvents.m_Current, before.m_Current + 2);
    }
    EXPECT_EQ(CLinkEventToPlaySound::m_TotalSoundEvents.m_Current, before.m_Current);
    EXPECT_GE(CLinkEventToPlaySound::m_TotalSoundEvents.m_Peak, before.m_Current + 2);
}

TEST_F(SoundEventTest, LocalActionsInTheirStages)
{
    // Actions are bits that can be combined, and the steps share one target. 4096 loads without
    // playing; 8192 then plays the loaded sound with no second LoadSound.
    EXPECT_EQ(Run("*A = 0"), Lines{});
    EXPECT_EQ(Run("*A = 2"), Lines{}); // nothing loaded, no sound list: nothing changes
    EXPECT_FALSE(HasSounds());

    Lines loadOnly = kLoadLocal;
    loadOnly.push_back("SetOffset id 12 (0.000, 0.000, 0.000)");
    EXPECT_EQ(Run("*A = 4096"), loadOnly);
    EXPECT_TRUE(HasSounds());
    EXPECT_EQ(Run("*A = 8192"), Lines({"SetOffset id 12 (0.000, 0.000, 0.000)", "PlayASound id 12"}));
    // 258 is 256 + 2: suppress, then stop. Without "FO" the stop gets -1.000, while the next step
    // passes on its 0.5.
    EXPECT_EQ(Run("*A = 258"),
              Lines({"SuppressSound 1", "SetOffset id 12 (0.000, 0.000, 0.000)", "StopSound id 12 -1.000"}));
    EXPECT_EQ(Run("*A = 6 *FO = 0.5"), Lines({"SetOffset id 12 (0.000, 0.000, 0.000)", "StopSound id 12 0.500"}));
    // 480 is 256 + 128 + 64 + 32 and gives one line each for suppression, volume, pan and pitch,
    // plus the offset.
    EXPECT_EQ(Run("*A = 480 *VV = 0.5 *VT = 1 *PaP = -1.0 *PiP = 100.0"),
              Lines({"SuppressSound 1", "SetOffset id 12 (0.000, 0.000, 0.000)", "ChangeVolume id 12 0.500 0",
                     "ChangePan id 12 -1.000 1", "ChangePitch id 12 100.000 1"}));
    EXPECT_EQ(Run("*A = 513 *LG = 3"), Lines({"UnSuppressSound"})); // only the suppression stage
    // With a channel given, the calls address the sound by index 2 instead of id 12. F = 24 turns
    // the last argument of SetSoundDistance and SetMovingSound from 0 to 1.
    EXPECT_EQ(Run("*A = 1 *SC = 2 *OX = 1.0 *F = 24"),
              Lines({"LoadSound 12 2 1", "SetPosition index 2 (2.000, 0.000, 0.000)", "SetSoundDistance index 2 30 1",
                     "SetMovingSound index 2 1", "SetOffset index 2 (1.000, 0.000, 0.000)", "PlayASound index 2"}));
    EXPECT_EQ(target.causes.size(), 0u);
}

TEST_F(SoundEventTest, CollisionsGroundAndRefusalsEndTheEventSilently)
{
    // No collision for bits 0 or 1, no ground contact for bit 2: loaded and
    // placed, nothing more.
    for (const char* keys : {"*F = 1", "*F = 2", "*F = 4"})
        EXPECT_EQ(Run(keys), kLoadLocal) << keys;

    CCollision hit{};
    // The target stands at (2, 0, 0), so this contact becomes the offset (1, 1, 0) in the expected
    // lines.
    hit.m_Contact.m_Point     = vector3(3, 1, 0);
    hit.m_MaterialType        = 0x00030005;
    world.m_pCurrentCollision = &hit;
    Lines atHit               = kLoadLocal;
    atHit.push_back("SetOffset id 12 (1.000, 1.000, 0.000)");
    atHit.push_back("SetMaterialType id 12 0x00030005");
    atHit.push_back("PlayASound id 12");
    EXPECT_EQ(Run("*F = 3"), atHit);

    // The ground tracker's contact places the sound and names its surface.
    CGroundInfo* ground      = CGroundInfo::AddGroundInfo(target);
    ground->m_HasGround      = 1;
    ground->m_GroundPoint    = vector3(2, -1, 0);
    ground->m_GroundMaterial = 4;
    // The collision from above is still current, but F = 4 uses the ground contact: (2, -1, 0)
    // less the target's position gives the offset (0, -1, 0). Here the material comes before the
    // offset, the reverse of the collision case.
    Lines onGround           = kLoadLocal;
    onGround.push_back("SetMaterialType id 12 0x00000004");
    onGround.push_back("SetOffset id 12 (0.000, -1.000, 0.000)");
    onGround.push_back("PlayASound id 12");
    EXPECT_EQ(Run("*F = 4"), onGround);

    // A refused sound is loaded and goes no further.
    class Refusing : public CActor
    {
    public:
        bool ShouldPlaySound(int) const override { return false; }
    } refusing;
    trace.clear();
    Make("_sou", "*Snd = \"S=12\"")->Apply(nullptr, nullptr, &refusing);
    EXPECT_EQ(trace.size(), 1u);
}

TEST_F(SoundEventTest, HotPointsWarnWhenMissingOrWithoutSounds)
{
    CActorTypeInfo type;
    type.m_pHotPoints = new CHotPoints;
    CHotPoint* mouth  = new CHotPoint(-1, vector3(0.0f, 1.0f, 0.0f));
    mouth->m_Name     = "mouth";
    type.m_pHotPoints->Add(mouth);
    target.SetActorTypeInfo(&type);
    PrintCapture out;
    // Stopping does not create a sound list, so even the hot point that exists ends in a warning.
    // The offset printed for it is a world position: (2, 0, 0) plus (0, 1, 0).
    EXPECT_EQ(Run("*A = 2 *HPN = \"ear\""), Lines{});
    EXPECT_EQ(Run("*A = 2 *HPN = \"mouth\""), Lines{});
    EXPECT_EQ(out.Count("Sound hotpoint 'ear' on 'tgt' not found!"), 1);
    EXPECT_EQ(out.Count("Sound on hot point index '0' (?) but actor ''tgt'' does not have sounds pointer. "
                        "offset(2.000, 1.000, 0.000)"),
              1);
    // A play event makes the list itself. The position is set twice, first to the actor's and then
    // to the hot point's, and the hot point is passed by its index, 0.
    Lines atMouth = kLoadLocal;
    atMouth.push_back("SetPosition id 12 (2.000, 1.000, 0.000)");
    atMouth.push_back("SetHotPoint id 12 0");
    atMouth.push_back("PlayASound id 12");
    EXPECT_EQ(Run("*HPN = \"mouth\""), atMouth);
}

TEST_F(SoundEventTest, LevelAndGameListsAndSuppression)
{
    // The level's list is made on first use and the target gets none of its own. No SetOffset line
    // follows, unlike with the local list.
    EXPECT_EQ(Run("*LG = 1"), Lines({"LoadSound 12 0 1", "SetPosition id 12 (2.000, 0.000, 0.000)",
                                     "SetSoundDistance id 12 30 0", "SetMovingSound id 12 0", "PlayASound id 12"}));
    ASSERT_NE(world.m_pSounds, nullptr);
    EXPECT_EQ(world.m_pSounds->Count(), 1);
    EXPECT_FALSE(HasSounds());
    Run("*LG = 2");
    EXPECT_EQ(game.m_pSoundManager->m_pSounds->Count(), 1);
    // Bit 2 of "F" in a shared list without a ground tracker goes on.
    EXPECT_EQ(Run("*LG = 1 *A = 2 *F = 4"), Lines({"StopSound id 12 -1.000"}));

    // With LG = 3 an actor's event pauses or resumes everything; the same actions from a particle,
    // further down, suppress or unsuppress instead.
    EXPECT_EQ(Run("*A = 1024 *LG = 3"), Lines{"PauseAll"});
    EXPECT_EQ(Run("*A = 2048 *LG = 3"), Lines{"ResumeAll"});

    // Particles: their own list, the level's suppression; no ground lookup.
    EXPECT_EQ(Run("*F = 4", true),
              Lines({"LoadSound 12 0 1", "SetPosition id 12 (5.000, 0.000, 0.000)", "SetSoundDistance id 12 30 0",
                     "SetMovingSound id 12 0", "SetOffset id 12 (0.000, 0.000, 0.000)", "PlayASound id 12"}));
    EXPECT_EQ(Run("*A = 1024 *LG = 3", true), Lines{"SuppressSound 1"});
    EXPECT_EQ(Run("*A = 2048 *LG = 3", true), Lines{"UnSuppressSound"});
    // The level's list for a particle is placed through the loaded sound's
    // handle; without the sound manager there is none and that is skipped.
    EXPECT_EQ(Run("*LG = 1 *A = 4096", true), Lines({"LoadSound 12 0 1", "SetPosition handle (5.000, 0.000, 0.000)",
                                                     "SetSoundDistance id 12 30 0", "SetMovingSound id 12 0"}));
    CSoundManager::m_Ready = false;
    EXPECT_EQ(Run("*LG = 1 *A = 4096", true),
              Lines({"LoadSound 12 0 1", "SetSoundDistance id 12 30 0", "SetMovingSound id 12 0"}));
    CSoundManager::m_Ready = true;

    // Removing the level's sounds empties every actor's list, then the
    // level's own.
    CActor* singer = new CActor;
    world.SpawnActor(singer, nullptr);
    CActorSounds::AddSounds(*singer);
    EXPECT_EQ(Run("*A = 16384 *LG = 3"), Lines({"StopAndFreeAllSounds", "StopAndFreeAllSounds"}));
    EXPECT_EQ(world.m_pSounds->Count(), 0);
}

TEST_F(SoundEventTest, NarrationAndThePlayedSoundNotice)
{
    DebugSettings::Narrative.m_Sounds = true;
    Run("*SC = 3 *F = 8 *DV = 7");
    Run("");
    EXPECT_EQ(Narrations(), Lines({"Play sound id 12 channel 3", "Play sound id 12"}));
}

TEST_F(SoundEventTest, TheProfileLineGrowsWithTheLevel)
{
    // A = 33 is 1 + 32, play and change volume. F = 11 is 1 + 2 + 8, so collision, material and
    // looping all appear in the text. "V=1,2" supplies the one variation listed at level 6.
    auto       e = Make("_sou", "*Snd = \"S=12V=1,2\" *A = 33 *VT = 1 *VV = 0.5 *F = 11 *FI = 0.25 *SC = 4 *DV = 9");
    auto*      s = static_cast<CLinkEventToPlaySound*>(e.get());
    CCollision hit{};
    hit.m_Contact.m_Point     = vector3(1, 2, 3);
    hit.m_MaterialType        = 0x00030005;
    world.m_pCurrentCollision = &hit;
    e->Apply(nullptr, nullptr, &target); // remembers where the owner was
    // Entry n - 1 is what level n adds, so the expected line is a running sum: level 2 is the
    // first two pieces joined.
    const std::string levels[] = {
        "Sound Event ID:   12 ",
        "(Local) channel: '4'",
        " Play Change volume 'Not relative' to 0.500",
        " Play Looping Sound \"At Collision\": at position '1.000, 2.000, 3.000'\n \"With Material\": "
        "type|modifier: 3|18 ('0x00030005')\n Fade in: '0.250' Fade Out: '-1.000'",
        "; Distance:  9<no microphone - no positional info.>",
        "\n    variation count: 1\n    [0] ID: 1, Index 2",
    };
    std::string expected;
    for (int level = 1; level <= 6; level++)
    {
        expected += levels[level - 1];
        char line[1024];
        s->ComposeProfileLine(line, int(sizeof line), level, &world, &target);
        EXPECT_EQ(std::string(line), expected) << level;
    }
    // Sixteen bytes hold the 15 characters of "Sound Event ID:" and the terminator, so the line
    // must be cut to fit.
    char cut[16];
    s->ComposeProfileLine(cut, int(sizeof cut), 6, &world, &target);
    EXPECT_EQ(std::string(cut), "Sound Event ID:");

    // The line is printed at profile level 1 and up.
    DebugSettings::SoundProfileSettings.m_Level = 2;
    PrintCapture out;
    e->Apply(nullptr, nullptr, &target);
    DebugSettings::SoundProfileSettings.m_Level = 0;
    EXPECT_EQ(out.Count("Sound Event ID:   12 (Local) channel: '4'\n"), 1);
}
