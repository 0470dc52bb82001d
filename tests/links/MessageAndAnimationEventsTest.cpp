/*
 * Makes link events from text, applies them to an actor or a particle, and checks what reaches the
 * level and what is narrated. Shown messages are read back from the level's own actors, while
 * performance groups and cinemas go to a level that writes its calls down. Narrations is compared
 * whole after a step and is expected to hold just the lines since the last comparison, so a new
 * step must check its own lines before the next begins.
 */
#include "EventTestSupport.h"
#include "actors/engine/TextMessage.h"
#include "game/Game.h"
#include "game/GameSettings.h"
#include "links/events/AnimationEvents.h"
#include "links/events/MessageEvent.h"
#include "particles/Particle.h"
#include "support/PlacedParticle.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

namespace
{
class MessageTest : public EventTest
{
protected:
    // Gathered afresh from the level on each call. A message that has ended but is still in the
    // level is left out, so a replaced one does not count. The pointers are borrowed.
    std::vector<CTextMessage*> Shown()
    {
        std::vector<CTextMessage*> shown;
        world.ForEachActor(
            [&](CActor* a)
            {
                if (auto* m = dynamic_cast<CTextMessage*>(a); m && !m->HasEnded())
                    shown.push_back(m);
            });
        return shown;
    }
    CLevel world;
};
} // namespace

TEST_F(MessageTest, ShowsATextMessageUnlessSuppressed)
{
    CActor* target = new CActor;
    world.AddActor(target, nullptr);
    auto  defaults = Make("_mes", "*Text = \"Hi\" *Font = \"nofont\"");
    auto& d        = static_cast<CLinkEventToDisplayMessage&>(*defaults);
    EXPECT_EQ(d.m_Time, 5.0f);
    EXPECT_EQ(d.m_Scale, 1.0f);
    EXPECT_EQ(d.m_Font, 0);

    for (bool compiled : {false, true})
        Make("_mes", "*Text = \"Door open\" *Time = 2 *scal = 1.5 *ScrX = 100 *ScrY = 50 *Horz = 1 *Vert = 2", compiled)
            ->Apply(nullptr, target, target);
    // A line shown at the place of one still showing replaces it.
    std::vector<CTextMessage*> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    for (CTextMessage* m : shown)
    {
        EXPECT_EQ(m->m_Text, "Door open");
        EXPECT_EQ(m->m_FontScale[0], 1.5f);
        // Left edge and bottom edge at the given screen pixels.
        m->Finalize();
        EXPECT_FLOAT_EQ(m->m_FinalRect[0], 100.0f);
        EXPECT_FLOAT_EQ(m->m_FinalRect[1] + m->m_FinalRect[3], 50.0f);
    }
    // Both passes narrate, so there are two equal lines although one message is left.
    EXPECT_EQ(Narrations(), std::vector<std::string>(2, "Display message for  2.00S: 'Door open'"));

    PlacedParticle particle;
    particle.SetLevel(&world);
    Make("_mes", "*Text = \"Pop\"")->Apply(&particle);
    // "Door open" is still there and "Pop" is added beside it. Its 5.00S below is the default time
    // checked at the top.
    EXPECT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Narrations(), std::vector<std::string>{"Display particle message for  5.00S: 'Pop'"});

    // While the settings suppress messages nothing is said or shown.
    CTestGame     game;
    CGameSettings settings;
    settings.m_MessageFlag = 1;
    game.m_pSettings       = &settings;
    {
        ScopedGame installed(game);
        Make("_mes", "*Text = \"Hidden\"")->Apply(nullptr, target, target);
        Make("_mes", "*Text = \"Hidden\"")->Apply(&particle);
    }
    // The settings are declared after the game and so are destroyed first; without this the game
    // would still point at them when its own destructor runs.
    game.m_pSettings = nullptr;
    EXPECT_EQ(Shown().size(), 2u);
    EXPECT_TRUE(Narrations().empty());
}

TEST_F(MessageTest, GotoAnimationFrameOnlyNarrates)
{
    // Counts replays and mode changes, so the zero and the empty list below show that the frame
    // event leaves the actor's animation alone.
    RecordingActor target;
    auto           e = Make("_gtf", "*Time = 2.5");
    EXPECT_EQ(static_cast<CLinkEventToGotoAnimationFrame&>(*e).m_Time, 2.5f);
    e->Apply(nullptr, &target, &target);
    EXPECT_EQ(Narrations(), std::vector<std::string>{"Animation"});
    EXPECT_EQ(target.replays, 0);
    EXPECT_TRUE(target.setModes.empty());
}

namespace
{
// Records the performance-group and cinema calls asked of it.
class StageLevel : public CLevel
{
public:
    void PlayPerformanceGroup(const char* name) override { calls.push_back(std::string("play group ") + name); }
    void StopPerformanceGroup(const char* name) override { calls.push_back(std::string("stop group ") + name); }
    void PlayCinema(const char* name, CActor* starter) override
    {
        // Needs a starter that is not null. Its debug name goes into the record, which proves that
        // the target itself was handed over.
        calls.push_back(std::string("play cinema ") + name + " by " + starter->m_DebugName.c_str());
    }
    void StopCinema(const char* name) override { calls.push_back(std::string("stop cinema ") + name); }
    std::vector<std::string> calls;
};
} // namespace

TEST_F(MessageTest, PerformanceGroupsAndCinemasGoToTheTargetsLevel)
{
    StageLevel stage;
    CActor     target;
    // Set directly instead of through AddActor, since a level owns the actors added to it and this
    // one lives on the stack.
    target.m_pLevel = &stage;
    target.SetDebugName("director");
    struct Case
    {
        const char* tag;
        const char* keys;
        const char* call;
        const char* narration;
    };
    // No "A" plays, 1 stops and 2 does nothing; a null call or narration stands for an empty list.
    const Case cases[] = {
        {"_ppg", "*Name = \"dance.prf\"", "play group dance.prf", "Perf. group: play dance.prf"},
        {"_ppg", "*Name = \"dance.prf\" *A = 1", "stop group dance.prf", "Perf. group: stop dance.prf"},
        {"_ppg", "*Name = \"dance.prf\" *A = 2", nullptr, nullptr},
        {"_cin", "*Name = \"intro.cin\"", "play cinema intro.cin by director", "Play Cinema: intro.cin"},
        {"_cin", "*Name = \"intro.cin\" *A = 1", "stop cinema intro.cin", "Stop Cinema: intro.cin"},
        {"_cin", "*Name = \"intro.cin\" *A = 2", nullptr, nullptr},
    };
    for (const Case& k : cases)
    {
        stage.calls.clear();
        Make(k.tag, k.keys)->Apply(nullptr, &target, &target);
        EXPECT_EQ(stage.calls, k.call ? std::vector<std::string>{k.call} : std::vector<std::string>{}) << k.keys;
        EXPECT_EQ(Narrations(), k.narration ? std::vector<std::string>{k.narration} : std::vector<std::string>{})
            << k.keys;
    }
}
