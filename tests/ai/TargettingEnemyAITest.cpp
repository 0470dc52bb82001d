// The targetting layer: sight by sphere or cone, detection passes that
// confirm one candidate a call, choosing the nearest, keeping and losing
// sight, hearing, sharing threats, damage from the player, the idle states
// and the position away from the target.
#include "ai/TargettingEnemyAI.h"

#include "HearingProbe.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AITarget.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "lib/PathNavWriter.h"
#include "player/Player.h"
#include "support/PlacedParticle.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/NavData.h"
#include "world/Path.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Puts enemies, players and plain actors into a small level and calls the targetting methods
// directly, checking which target is held, which state and alert level follow and which causes
// were raised. A SightWorld supplies the game, the level and enemies with health; a probe enemy
// keeps a record of its causes. Detection runs as a gathering call, then confirming calls, then a
// selection, so the tests call those steps in that order. Time moves when a test asks for it, by
// stepping the AI timers or updating one enemy, which makes limits in seconds exact to a frame.
const float kSightDt = 1.0f / 60.0f;

// Notes the causes raised on it.
class CSightProbe : public CHearingProbe
{
public:
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        // Recorded before the base class handles it, so a cause raised during that handling lands
        // after the one that led to it.
        m_Causes.push_back(cause);
        CHearingProbe::HandleCause(cause, other, data);
    }
    int              Raised(int cause) const { return int(std::count(m_Causes.begin(), m_Causes.end(), cause)); }
    // Kept in the order raised, with repeats, so Raised can tell one notification from two.
    std::vector<int> m_Causes;
};

struct SightWorld
{
    // The game reports the same frame time that Tick steps by, so code reading either sees one
    // rate.
    SightWorld() { game.m_FrameTime = kSightDt; }

    // A set-up enemy facing -z (yaw 0) with a sight range of 10.
    CSightProbe* Add(const vector3& p, const std::string& properties = "")
    {
        // The order matters: the enemy joins the level first, its properties are parsed before
        // Setup so that Setup works with them, and the patrol state comes last.
        CSightProbe* e = new CSightProbe;
        level.AddActor(e, nullptr);
        e->SetPosition(p);
        CActorHealth::AddHealthInfo(*e)->m_MaxHealth = 10.0f;
        // Full health of 10, so the probe starts alive; tests that need a dead one set it to 0
        // later.
        CActorHealth::Find(*e)->SetHealth(10.0f, 1, 0);
        e->m_SightRange = 10.0f;
        Parse(*e, properties);
        e->Setup();
        e->SetState(CTargettingEnemyAI::STATE_PATROL);
        // Causes raised by the set-up itself are dropped, so Raised counts from zero for what the
        // test does.
        e->m_Causes.clear();
        return e;
    }
    // A player the sight rays meet (or, without collision, never meet).
    CPlayer* AddPlayer(const vector3& p, bool solid = true)
    {
        CPlayer* player     = new CPlayer;
        player->m_TypeFlags = CPlayer::TYPE_PLAYER | 1;
        level.AddActor(player, nullptr);
        if (solid)
        {
            player->SetCollision(0.5f, 1);
            player->SetCollides(true);
        }
        player->SetPosition(p);
        CActorHealth::AddHealthInfo(*player)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*player)->SetHealth(10.0f, 1, 0);
        // The level keeps its players in a list of their own, filled here by hand in addition to
        // AddActor.
        level.m_Players.push_back(player);
        return player;
    }
    // Gives each line of the text to a parser of its own, with the leading star added: "SXZA =
    // 60\nSYA = 30" is read as "*SXZA = 60" and then "*SYA = 30". Empty text parses nothing, so an
    // enemy without properties keeps its defaults.
    static void Parse(CTargettingEnemyAI& e, const std::string& text)
    {
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            // The last line has no newline: it ends at the end of the text, and start then moves
            // past the size and stops the loop.
            if (end == std::string::npos)
                end = text.size();
            const std::string    line = "*" + text.substr(start, end - start);
            CPlainTextFileParser parser;
            parser.Load(line.data(), int(line.size()));
            // A property the enemy does not take fails the test and prints the line, so a misspelt
            // name cannot pass unnoticed as a default.
            EXPECT_TRUE(parser.GetNext() && e.ParseProperty(parser)) << line;
            start = end + 1;
        }
    }
    // The detection task until it is done; the calls it took.
    static int Detect(CTargettingEnemyAI& e)
    {
        int calls = 1;
        while (!e.DetectTargets() && calls < 100)
            ++calls;
        return calls;
    }
    static void Tick(CTargettingEnemyAI& e, float seconds)
    {
        // The small slack keeps rounding in the summed time from adding a step: 0.1 s is six steps
        // of 1/60, not seven. Only the AI timers move; the enemy's state is not advanced.
        for (float t = 0.0f; t < seconds - 1e-4f; t += kSightDt)
            e.UpdateAITimers(kSightDt);
    }

    // The order of these three is needed: members are destroyed in reverse, so the level goes
    // first, while the game is still installed and alive.
    CTestGame  game;
    ScopedGame installed{game};
    CLevel     level;
};

// One enemy per row stands at the origin and the same actor is moved around it. Yaw 0 faces -z, so
// a negative z is ahead and a positive one behind.
TEST(TargettingSight, RangeConeAndAlertDecideWhatCanBeSeen)
{
    SightWorld w;
    CActor*    thing = new CActor;
    w.level.AddActor(thing, nullptr);
    // The range is exclusive: 9.9 is seen and 10.0 is not, and an alert level of 2 doubles it to
    // 20, so 19.9 is seen. Cone angles are full widths. At (-5, -4.8) the actor is about 46
    // degrees off the facing, just past half of 90; at (-2, -8) it is about 14 degrees off, past
    // half of 20. Both lie well inside the range, so the angle alone refuses them.
    const struct
    {
        const char* what;
        const char* properties;
        int         alert;
        vector3     at;
        bool        seen;
    } cases[] = {
        {"sphere, in range", "", 0, {0, 0, 9.9f}, true},
        {"sphere, at the range", "", 0, {0, 0, 10.0f}, false},
        {"sphere, alerted doubles", "", 2, {0, 0, 19.9f}, true},
        {"cone, ahead", "CONE = \"true\"", 0, {0, 0, -9.0f}, true},
        {"cone, behind", "CONE = \"true\"", 0, {0, 0, 9.0f}, false},
        {"cone, just outside 90 degrees", "CONE = \"true\"", 0, {-5.0f, 0, -4.8f}, false},
        {"narrow cone", "CONE = \"true\"\nSXZA = 20", 0, {-2.0f, 0, -8.0f}, false},
        {"cone dropped when alerted", "CONE = \"true\"\nCVUn = \"true\"", 1, {0, 0, 19.0f}, true},
        {"cone kept when calm", "CONE = \"true\"\nCVUn = \"true\"", 0, {0, 0, 9.0f}, false},
    };
    for (const auto& c : cases)
    {
        CSightProbe* e  = w.Add(vector3(0, 0, 0), c.properties);
        e->m_AlertLevel = c.alert;
        thing->SetPosition(c.at);
        EXPECT_EQ(e->CanSeeObject(thing), c.seen) << c.what;
        // With sight switched off the same placement must be refused, whatever the row expected
        // before.
        e->m_CanSee = 0;
        EXPECT_FALSE(e->CanSeeObject(thing)) << c.what;
        // Moves the used enemy far away, so it does not stand at the origin with the next row's
        // enemy.
        e->SetPosition(vector3(500, 0, 0));
    }
    CSightProbe* e = w.Add(vector3(0, 0, 0), "SXZA = 60\nSYA = 30");
    // The properties are in degrees and the fields in radians: 60 becomes about 1.047 and 30 about
    // 0.524.
    EXPECT_NEAR(e->m_ConeWidth, 60.0f * 0.0174533f, 1e-5f);
    EXPECT_NEAR(e->m_ConeHeight, 30.0f * 0.0174533f, 1e-5f);
}

// The distances from the enemy are 3 to near, 5 to the player and 12 to other. Sight reaches 10
// and the threat report 15, so other is no candidate but still gets the report.
TEST(TargettingDetection, ThePassConfirmsOneCandidateACallAndTheNearestWins)
{
    SightWorld   w;
    CSightProbe* e      = w.Add(vector3(0, 0, 0), "Only = \"false\"");
    CSightProbe* near   = w.Add(vector3(3, 0, 0));
    CSightProbe* other  = w.Add(vector3(12, 0, 0)); // 12 away: told, not seen
    CPlayer*     player = w.AddPlayer(vector3(0, 0, -5));
    // A line of sight is confirmed by meeting the actor, so near needs collision as the player has
    // from AddPlayer.
    near->SetCollision(0.5f, 1);
    near->SetCollides(true);
    near->m_TypeFlags |= 1;
    // The masks are filled on both sides, so they overlap for each pair and distance and sight
    // decide the outcome.
    e->m_CanTargetMask = near->m_CanTargetMask = other->m_CanTargetMask = 0xff;
    e->m_TargettedByMask = near->m_TargettedByMask = other->m_TargettedByMask = 0xff;
    e->m_AIType = near->m_AIType = other->m_AIType = 2;
    player->m_TargettedByMask = player->m_CanTargetMask = 0xff;
    player->m_AIType                                    = 2;

    // Gather, then one line of sight per call for the enemy and the player.
    const u32 before = w.level.m_CollisionQueryCounter;
    // The first call only collects those in range: two entries and no collision query yet.
    EXPECT_EQ(e->DetectTargets(), 0);
    EXPECT_EQ(w.level.m_CollisionQueryCounter, before);
    ASSERT_EQ(e->DetectedTargets().size(), 2u);
    // One candidate is confirmed by this call and the other by the next, which also reports the
    // pass as complete: three calls for two candidates.
    EXPECT_EQ(e->DetectTargets(), 0);
    EXPECT_EQ(e->DetectTargets(), 1);
    EXPECT_TRUE(e->DetectedTargets()[0].m_Visible);
    EXPECT_TRUE(e->DetectedTargets()[1].m_Visible);

    // Near at 3 beats the player at 5. Taking a new target raises the cause, sets full alert and
    // tells the others, all within this call.
    EXPECT_EQ(e->SelectTarget(), 1);
    EXPECT_EQ(e->SightTarget(), near);
    EXPECT_EQ(e->Raised(CAUSE_TARGET_ACQUIRED), 1);
    EXPECT_EQ(e->m_AlertLevel, CBaseEnemyAI::ALERT_FULL);
    EXPECT_EQ(e->m_TargetVisible, 1);
    // The others within 15 hear of it.
    EXPECT_EQ(other->StateId(), CTargettingEnemyAI::STATE_THREATENED);
    // The position passed on is the target's, not that of the enemy who saw it.
    EXPECT_EQ(other->ThreatenedPosition(), near->m_Position);
    EXPECT_EQ(other->Raised(CAUSE_NOTIFIED_OF_THREAT), 1);

    // Choosing it again is no news; a dead target is dropped.
    e->SelectTarget();
    EXPECT_EQ(e->Raised(CAUSE_TARGET_ACQUIRED), 1);
    // The list is emptied as well, so no new candidate can take over and the result shows that the
    // held target was let go for being dead.
    CActorHealth::Find(*near)->SetHealth(0.0f, 1, 0);
    e->m_DetectedTargets.clear();
    e->SelectTarget();
    EXPECT_EQ(e->SightTarget(), nullptr);
}

TEST(TargettingDetection, AITargetsAreCandidatesOnlyForAITypesOneAndThree)
{
    SightWorld w;
    CAITarget* target = new CAITarget;
    w.level.AddActor(target, nullptr);
    target->SetPosition(vector3(2, 0, 0));
    CActorHealth::AddHealthInfo(*target)->m_MaxHealth = 10.0f;
    CActorHealth::Find(*target)->SetHealth(10.0f, 1, 0);
    target->m_AIType        = 4;
    target->m_CanTargetMask = target->m_TargettedByMask = 0xff;
    for (int type = 1; type <= 4; ++type)
    {
        CSightProbe* e     = w.Add(vector3(0, 0, 0), "Only = \"false\"");
        e->m_AIType        = type;
        e->m_CanTargetMask = e->m_TargettedByMask = 0xff;
        // One call is enough, since the first call of a pass fills the list and confirmation does
        // not matter here.
        e->DetectTargets();
        const bool listed =
            std::any_of(e->DetectedTargets().begin(), e->DetectedTargets().end(),
                        [&](const CTargettingEnemyAI::DetectedTarget& d) { return d.m_Target.get() == target; });
        EXPECT_EQ(listed, type == 1 || type == 3) << type;
        // Lifts the enemy 100 units, out of sight range of the origin, before the next one is
        // added there.
        e->SetPosition(vector3(0, 100, 0));
    }
}

// The lists are filled by hand with entries already marked visible, so SelectTarget is tested
// without a detection pass. Both actors are 4 units away, on opposite sides.
TEST(TargettingDetection, EqualDistancesGoToTheFirstListedAndTheLeashCanRefuse)
{
    SightWorld   w;
    CSightProbe* e = w.Add(vector3(0, 0, 0));
    CActor*      a = new CActor;
    CActor*      b = new CActor;
    w.level.AddActor(a, nullptr);
    w.level.AddActor(b, nullptr);
    a->SetPosition(vector3(4, 0, 0));
    b->SetPosition(vector3(-4, 0, 0));
    // b is listed first and wins the tie, so a later entry must be strictly nearer to replace an
    // earlier one.
    e->m_DetectedTargets.push_back({b, true});
    e->m_DetectedTargets.push_back({a, true});
    e->SelectTarget();
    EXPECT_EQ(e->SightTarget(), b);

    // Outside the leash under "RegT": dropped.
    CSightProbe* leashed = w.Add(vector3(0, 0, 0), "LESH = \"true\"\nLSHR = 2\nRegT = \"true\"");
    // The leash is 2 and both actors are 4 away: the held a is given up and the listed b is not
    // taken in its place.
    leashed->AssignTarget(a);
    leashed->m_DetectedTargets.push_back({b, true});
    leashed->m_OnlyPlayers = 0;
    leashed->SelectTarget();
    EXPECT_EQ(leashed->SightTarget(), nullptr);
}

TEST(TargettingDetection, AnAlwaysDetectedPlayerCountsAsSeenBehindAnything)
{
    SightWorld   w;
    CSightProbe* e            = w.Add(vector3(0, 0, 0), "CONE = \"true\"");
    CPlayer*     player       = w.AddPlayer(vector3(0, 0, 5), false); // behind, and no ray meets it
    player->m_TargettedByMask = player->m_CanTargetMask = e->m_CanTargetMask = e->m_TargettedByMask = 0xff;
    player->m_AIType = e->m_AIType = 2;

    // Behind the cone the player is not gathered at all, so the pass completes in its first call
    // with an empty list.
    EXPECT_EQ(SightWorld::Detect(*e), 1);
    EXPECT_TRUE(e->DetectedTargets().empty());

    e->m_AlwaysDetectPlayer = 1;
    // Now one call gathers the player and a second confirms it. It is marked visible although it
    // stands outside the cone and has no collision for a ray to meet.
    EXPECT_EQ(SightWorld::Detect(*e), 2);
    ASSERT_EQ(e->DetectedTargets().size(), 1u);
    EXPECT_TRUE(e->DetectedTargets()[0].m_Visible);
    e->SelectTarget();
    EXPECT_EQ(e->SightTarget(), player);
    EXPECT_EQ(e->m_TargetVisible, 0); // as the check left it

    // Players only: no pass while a target is held.
    EXPECT_EQ(e->DetectTargets(), 1);
    EXPECT_TRUE(e->DetectedTargets().empty());
    // Ignoring targets: nothing.
    e->SetSightTarget(nullptr);
    // The target was let go just before, so the immediate completion comes from this flag and not
    // from a held target.
    e->m_IgnoresPlayer = 1;
    EXPECT_EQ(e->DetectTargets(), 1);
    // The flag also holds in SelectTarget: a visible entry put in by hand is not chosen.
    e->m_DetectedTargets.push_back({player, true});
    e->SelectTarget();
    EXPECT_EQ(e->SightTarget(), nullptr);
}

// The player has no collision, so sight checks fail from the first one. The time limit is 3 s
// normally and 6 s while the player hugs a wall.
TEST(TargettingSightKeeping, TheTargetIsLostJustAfterItsLimitAndHeldLongerAgainstAWall)
{
    for (int hugging = 0; hugging < 2; ++hugging)
    {
        SightWorld   w;
        CSightProbe* e      = w.Add(vector3(0, 0, 0));
        CPlayer*     player = w.AddPlayer(vector3(0, 0, -5), false);
        e->SetSightTarget(player);
        // Rays are counted through the level's query counter. One check may cost several queries,
        // so the test compares totals instead of expecting exactly one.
        const u32 before = w.level.m_CollisionQueryCounter;
        e->VisionCheck();
        e->VisionCheck(); // within 0.25 s: no second ray
        const u32 oneCheck = w.level.m_CollisionQueryCounter - before;
        EXPECT_GT(oneCheck, 0u);
        e->VisionCheck();
        EXPECT_EQ(w.level.m_CollisionQueryCounter - before, oneCheck);
        if (hugging)
            player->SetState(CPlayer::STATE_WALLHUG);
        // More than the 0.25 s between checks, so the next VisionCheck really looks again.
        SightWorld::Tick(*e, 0.3f);
        e->VisionCheck(); // fails again while the timer runs
        // The second failure, at 0.3 s, must not restart the timer, or the loss would come 0.3 s
        // late. The ticks add up to 2.95 s and then 3.05 s, or 5.95 s and 6.05 s against a wall,
        // one on each side of the limit.
        const float limit = hugging ? 6.0f : 3.0f;
        SightWorld::Tick(*e, limit - 0.3f - 0.05f);
        EXPECT_FALSE(e->HasLostSightOfTarget()) << hugging;
        SightWorld::Tick(*e, 0.1f);
        EXPECT_TRUE(e->HasLostSightOfTarget()) << hugging;
        EXPECT_EQ(e->SightTarget(), player); // lost, still held
    }
}

// The limits are exclusive, so a sound exactly 5, 10 or 20 away is not heard. The sounds are
// placed straight above the enemy, which shows that height counts in the distance.
TEST(TargettingHearing, SoundsCarryFiveTenAndTwentyUnits)
{
    SightWorld   w;
    CSightProbe* e = w.Add(vector3(0, 0, 0));
    const struct
    {
        CTargettingEnemyAI::eSoundType type;
        float                          distance;
        bool                           heard;
    } cases[] = {
        {CTargettingEnemyAI::SOUND_QUIET, 4.9f, true},   {CTargettingEnemyAI::SOUND_QUIET, 5.0f, false},
        {CTargettingEnemyAI::SOUND_MEDIUM, 9.99f, true}, {CTargettingEnemyAI::SOUND_MEDIUM, 10.0f, false},
        {CTargettingEnemyAI::SOUND_LOUD, 19.9f, true},   {CTargettingEnemyAI::SOUND_LOUD, 20.0f, false},
        {CTargettingEnemyAI::SOUND_NONE, 0.0f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(e->CanDetectSound(vector3(0, c.distance, 0), c.type), c.heard) << c.type << " " << c.distance;
    // An enemy that does not react to sounds misses even a loud one made at its own position.
    e->m_ReactsToSounds = 0;
    EXPECT_FALSE(e->CanDetectSound(vector3(0, 0, 0), CTargettingEnemyAI::SOUND_LOUD));
}

TEST(TargettingHearing, OwnSoundsAndSoundsWhileEngagedRaiseNoThreat)
{
    SightWorld                                 w;
    CSightProbe*                               e = w.Add(vector3(0, 0, 0));
    const CTargettingEnemyAI::SoundMessageData loud{CTargettingEnemyAI::SOUND_LOUD, vector3(1, 0, 0)};
    // The result is true although nothing changes, so true does not mean that a threat was raised.
    // The same holds below for a sound heard while a target is held.
    EXPECT_TRUE(e->OnSoundMade(e, loud));
    EXPECT_EQ(e->StateId(), CTargettingEnemyAI::STATE_PATROL);
    CActor* foe = new CActor;
    w.level.AddActor(foe, nullptr);
    e->SetSightTarget(foe);
    EXPECT_TRUE(e->OnSoundMade(nullptr, loud));
    EXPECT_EQ(e->StateId(), CTargettingEnemyAI::STATE_PATROL);
    e->SetSightTarget(nullptr);

    // The sound message reaches the same answer; a state deaf to threats stays.
    EXPECT_EQ(e->HandleMessage(nullptr, CTargettingEnemyAI::MESSAGE_AI_SOUND, &loud, nullptr), 4);
    // With the target let go, the same loud sound now threatens the enemy, and the threatened
    // position is where the sound was made.
    EXPECT_EQ(e->StateId(), CTargettingEnemyAI::STATE_THREATENED);
    EXPECT_EQ(e->m_AlertLevel, CTargettingEnemyAI::ALERT_THREATENED);
    EXPECT_EQ(e->ThreatenedPosition(), vector3(1, 0, 0));
    CSightProbe* holding = w.Add(vector3(0, 0, 50));
    holding->SetState(CTargettingEnemyAI::STATE_HOLD_POSITION);
    // Only 1 unit away, so distance is not the reason it stays as it is. The alert level is left
    // alone together with the state.
    holding->OnSoundMade(nullptr, {CTargettingEnemyAI::SOUND_LOUD, vector3(0, 0, 51)});
    EXPECT_EQ(holding->StateId(), CTargettingEnemyAI::STATE_HOLD_POSITION);
    EXPECT_EQ(holding->m_AlertLevel, 0);

    // Made in the level: the hidden and the dead do not hear.
    CHearingProbe* hidden = CHearingProbe::AddTo(w.level, vector3(0, 0, 0));
    CHearingProbe* dead   = CHearingProbe::AddTo(w.level, vector3(0, 0, 0));
    // Both listeners stand exactly where the sound is made, so being hidden or dead is all that
    // can keep it from them.
    hidden->AddPublicSetting(CActor::PUBLIC_HIDDEN);
    CActorHealth::Find(*dead)->SetHealth(0.0f, 1, 0);
    CTargettingEnemyAI::MakeAISound(&w.level, vector3(0, 0, 0), CTargettingEnemyAI::SOUND_QUIET, nullptr);
    EXPECT_TRUE(hidden->m_Heard.empty());
    EXPECT_TRUE(dead->m_Heard.empty());
    // Four sounds reached this enemy: its own, the one while engaged, the one by message and this
    // last one. The two it did not act on still count as heard.
    EXPECT_EQ(e->m_Heard.size(), 4u);
}

// The finder tells those within 15, and each one told passes it on within 5. So told at 12 hears
// directly and relayed, 4 further on, hears through told; far is 10 from told and 6 from relayed,
// beyond both.
TEST(TargettingThreats, ReportsPassOnWithinFiveOncePerFrame)
{
    SightWorld   w;
    CSightProbe* finder  = w.Add(vector3(0, 0, 0));
    CSightProbe* told    = w.Add(vector3(12, 0, 0));
    CSightProbe* relayed = w.Add(vector3(16, 0, 0)); // 4 from told, 16 from the finder
    CSightProbe* far     = w.Add(vector3(22, 0, 0)); // 10 from told
    finder->OnSoundMade(nullptr, {CTargettingEnemyAI::SOUND_QUIET, vector3(0, 0, 1)});

    EXPECT_EQ(told->StateId(), CTargettingEnemyAI::STATE_THREATENED);
    EXPECT_EQ(told->Raised(CAUSE_NOTIFIED_OF_THREAT), 1);
    EXPECT_EQ(relayed->StateId(), CTargettingEnemyAI::STATE_THREATENED);
    EXPECT_EQ(far->StateId(), CTargettingEnemyAI::STATE_PATROL);
    // The finder heard the sound itself, so it is threatened without the cause for being told by
    // others.
    EXPECT_EQ(finder->Raised(CAUSE_NOTIFIED_OF_THREAT), 0);

    // A second report in the same frame is not taken; after the frame it
    // only moves the threat of one already threatened.
    told->HandleNotificationOfThreat(vector3(9, 9, 9));
    // Set by hand so the next report surely meets the once-per-frame guard; the position (9, 9, 9)
    // then shows whether the report was taken.
    told->m_NotifiedThisFrame    = 1;
    finder->m_ThreatenedPosition = vector3(7, 0, 0);
    finder->NotifyOthersOfThreat(15.0f);
    EXPECT_EQ(told->ThreatenedPosition(), vector3(9, 9, 9));
    // Update clears the guard, so an enemy that is not updated would go on refusing reports.
    told->Update(kSightDt);
    EXPECT_EQ(told->m_NotifiedThisFrame, 0);
    finder->NotifyOthersOfThreat(15.0f);
    EXPECT_EQ(told->ThreatenedPosition(), vector3(7, 0, 0));
    // Still the one from the first report: moving the threat of an enemy already threatened raises
    // no new cause.
    EXPECT_EQ(told->Raised(CAUSE_NOTIFIED_OF_THREAT), 1);

    // Not accepting reports, or not telling: nothing moves.
    far->m_ReceivesNotices     = 0;
    far->m_ThreatenedPosition  = vector3(0, 0, 0);
    // far is 10 away and would be told within 15. The new position differs from the one it holds,
    // so a report that got through would show.
    told->m_ThreatenedPosition = vector3(22, 0, 3);
    told->NotifyOthersOfThreat(15.0f);
    EXPECT_EQ(far->ThreatenedPosition(), vector3(0, 0, 0));
}

// Each row gets a world of its own, since a spotted target or a raised alert would carry over into
// the next one.
TEST(TargettingDamage, ThePlayersShotsSpotThePlayerWithinTheDamageDistance)
{
    // The damage distance is exclusive: a shot from 19 away spots the player, one from 20 only
    // threatens. In the shot rows the actor passed in is other, yet the player is spotted, so the
    // particle leads to the player. Without a particle the player must be the actor and the kind
    // must count: 4 and 10 do, 2 does not.
    const struct
    {
        const char* what;
        float       distance;
        int         kind;
        bool        particle, fromPlayer;
        bool        spotted, threatened;
    } cases[] = {
        {"shot at 19", 19.0f, 0, true, false, true, false},
        {"shot at 20", 20.0f, 0, true, false, false, true},
        {"player's kick", 5.0f, 4, false, true, true, false},
        {"player's kind 10", 5.0f, 10, false, true, true, false},
        {"player's kind 2", 5.0f, 2, false, true, false, false},
        {"someone else's kick", 5.0f, 4, false, false, false, false},
    };
    for (const auto& c : cases)
    {
        SightWorld   w;
        CPlayer*     player = w.AddPlayer(vector3(0, 0, 0));
        CSightProbe* e      = w.Add(vector3(c.distance, 0, 0));
        CActor*      other  = new CActor;
        w.level.AddActor(other, nullptr);
        PlacedParticle shot(&w.level);
        shot.m_GameSpecificData = 1;
        CDamageInfo hit(1.0f, c.kind, c.fromPlayer ? static_cast<CActor*>(player) : other,
                        c.particle ? &shot : nullptr);
        e->HandleDamage(hit, 1);
        EXPECT_EQ(e->SightTarget(), c.spotted ? player : nullptr) << c.what;
        EXPECT_EQ(e->StateId() == CTargettingEnemyAI::STATE_THREATENED, c.threatened) << c.what;
        // The cause comes once in both outcomes, spotted or merely threatened, and not at all when
        // the hit says nothing about the player.
        EXPECT_EQ(e->Raised(CAUSE_SPOTTED_BY_DAMAGE), c.spotted || c.threatened ? 1 : 0) << c.what;
        // A target gained through damage skips the acquired cause that SelectTarget raises for a
        // new one.
        EXPECT_EQ(e->Raised(CAUSE_TARGET_ACQUIRED), 0) << c.what;
    }
}

// The Advance methods are mostly called directly for one step, without entering the state first,
// so each check sees the work of that step alone.
TEST(TargettingStates, IdleStatesPatrolHomeHoldTurnAndGuardAHostage)
{
    SightWorld w;
    // Patrolling a spot: idle near home, back home from beyond 3 units.
    CSightProbe* e    = w.Add(vector3(0, 0, 0), "LESH = \"true\"\nLSHR = 10");
    e->m_HomePosition = vector3(0, 0, 0);
    e->AdvancePatrolState(kSightDt);
    EXPECT_EQ(e->m_DebugSummary, "Patrolling spot");
    // 4 units is beyond the 3 allowed around the spot but well inside the leash of 10, so this is
    // the ordinary walk home. It notes patrol as the state to return to on arrival.
    e->SetPosition(vector3(4, 0, 0));
    e->AdvancePatrolState(kSightDt);
    EXPECT_EQ(e->m_DesiredPosition, vector3(0, 0, 0));
    EXPECT_EQ(e->m_ReturnState, CTargettingEnemyAI::STATE_PATROL);

    // Threatened turns toward the threat; holding turns toward a visible target.
    CSightProbe* t          = w.Add(vector3(50, 0, 0), "MSpd = 1\nTSpd = 90");
    t->m_ThreatenedPosition = vector3(60, 0, 0);
    t->AdvanceThreatenedState(kSightDt);
    EXPECT_EQ(t->m_DebugSummary, "Threatened");
    // The enemy faces -z and the threat lies toward +x, so it has to turn. Only the fact of
    // turning is checked, not its direction.
    EXPECT_GT(std::fabs(t->m_Rotation.m_Angles.yaw), 0.0f);
    CActor* foe = new CActor;
    w.level.AddActor(foe, nullptr);
    foe->SetPosition(vector3(40, 0, 0));
    CSightProbe* h = w.Add(vector3(50, 0, 10), "TSpd = 90");
    h->SetSightTarget(foe);
    h->AdvanceHoldPositionState(kSightDt);
    EXPECT_FLOAT_EQ(h->m_Rotation.m_Angles.yaw, 0.0f); // not visible: still
    // Holding a target is not enough to turn; the visible flag set here is what lets the second
    // step change the yaw.
    h->m_TargetVisible = 1;
    h->AdvanceHoldPositionState(kSightDt);
    EXPECT_NE(h->m_Rotation.m_Angles.yaw, 0.0f);
    EXPECT_EQ(h->m_DebugSummary, "Holding Position");

    // Guarding while held (a thrown guard going back to its state): the
    // threat behind it moves it on to Threatened, and those around hear.
    CSightProbe* g         = w.Add(vector3(100, 0, 0));
    CSightProbe* neighbour = w.Add(vector3(104, 0, 0));
    g->m_HeldAsHostage     = 1;
    g->SetState(CTargettingEnemyAI::STATE_GUARD);
    // The change happens inside SetState, so code that sets Guard must not assume the enemy is in
    // Guard afterwards.
    EXPECT_EQ(g->StateId(), CTargettingEnemyAI::STATE_THREATENED);
    EXPECT_EQ(g->m_AlertLevel, CTargettingEnemyAI::ALERT_THREATENED);
    EXPECT_EQ(neighbour->StateId(), CTargettingEnemyAI::STATE_THREATENED);
    // Not held, Guard just stands: no detection in its tasks.
    CSightProbe* calm = w.Add(vector3(200, 0, 0));
    calm->SetState(CTargettingEnemyAI::STATE_GUARD);
    EXPECT_EQ(calm->StateId(), CTargettingEnemyAI::STATE_GUARD);
    // The task list ends with a null entry, which stops the loop.
    for (ModeTaskList task = calm->m_pStateTasks; *task; ++task)
        EXPECT_NE(*task, &CTargettingEnemyAI::TaskDetectTargets);
}

TEST(TargettingStates, PatrolAndGuardFollowTheActorsPathWhenItHasOne)
{
    // Two points, 10 units apart on x. The enemies start at x = 1, between them.
    const std::string    text = "*Path = \"Beat\"\n{\n*Type = \"PingPong\"\n*p_no = 1\n{\n*p_po = { 0, 0, 0 }\n}\n"
                                "*p_no = 1\n{\n*p_po = { 10, 0, 0 }\n}\n}\n";
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    ASSERT_TRUE(parser.GetNext() && parser == "Path");
    std::unique_ptr<CPath> path(CPath::CreateByParsing(parser)); // outlives the level's enemies
    SightWorld             w;
    const struct
    {
        int         state;
        bool        onPath;
        const char* summary;
    } cases[] = {
        {CTargettingEnemyAI::STATE_PATROL, true, "Patrolling Path"},
        {CTargettingEnemyAI::STATE_GUARD, true, "Guarding Path"},
        {CTargettingEnemyAI::STATE_GUARD, false, "Guarding spot"},
    };
    for (const auto& c : cases)
    {
        CSightProbe* e = w.Add(vector3(1, 0, 0), "MSpd = 1\nTSpd = 90");
        // The path is given before the state is entered. Without one, Guard falls back to guarding
        // the spot.
        if (c.onPath)
            e->SetupPath(path.get());
        e->SetState(c.state);
        EXPECT_EQ(e->StateId(), c.state) << c.summary;
        e->Update(kSightDt);
        EXPECT_EQ(e->m_DebugSummary, c.summary);
    }
}

// Without a target the answer is the enemy's own position, so a caller can use it unchecked.
TEST(TargettingAway, FiveUnitsStraightAwayOrStayWithoutATarget)
{
    SightWorld   w;
    CSightProbe* e = w.Add(vector3(1, 0, 1));
    EXPECT_EQ(e->FindPositionAwayFromTarget(), vector3(1, 0, 1));
    CActor* foe = new CActor;
    w.level.AddActor(foe, nullptr);
    foe->SetPosition(vector3(1, 0, 4));
    e->SetSightTarget(foe);
    const vector3 away = e->FindPositionAwayFromTarget();
    EXPECT_NEAR(away.x, 1.0f, 1e-5f);
    // The target is 3 units away toward +z, so 5 units straight away from it runs from z = 1 to z
    // = -4.
    EXPECT_NEAR(away.z, -4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(e->TargetDistance2D(), 3.0f);
    EXPECT_FLOAT_EQ(e->TargetDistance2DSquared(), 9.0f);
    // Straight above the enemy there is no horizontal direction to flee in; the result must still
    // be a usable number and leave x where it was.
    foe->SetPosition(vector3(1, 7, 1));
    EXPECT_NEAR(e->FindPositionAwayFromTarget().x, 1.0f, 1e-5f);
}

TEST(TargettingAway, OverTheGraphTheNeighbourFarthestFromTheTargetThatIsNoNearerToIt)
{
    // A row of nodes along x with the enemy's node in the middle; the far
    // end beyond a jump (type 4) never counts.
    const std::string obj = "v 0 0 0\nv -10 0 0\nv 10 0 0\nv -20 0 0\n"
                            "o Walk\nl 2 1 3\no Type4\nl 1 4\n";
    SightWorld        w;
    std::string       text, error;
    ASSERT_TRUE(PATHNAV_WriteNav(obj, text, error)) << error;
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    while (parser.GetNext())
        if (parser == "NavData")
        {
            w.level.SetNavData(CNavData::CreateByParsing(parser));
            break;
        }
    ASSERT_NE(w.level.m_pNavData, nullptr);
    CSightProbe* e   = w.Add(vector3(0.5f, 0, 0));
    CActor*      foe = new CActor;
    w.level.AddActor(foe, nullptr);
    foe->SetPosition(vector3(6, 0, 0));
    e->SetSightTarget(foe);
    // The enemy at 0.5 belongs to node 1, 6 from the target at x = 6. Node 3 is only 4 from the
    // target and is refused as nearer; node 2 is 16 away and wins. Node 4 would be 26 away but is
    // reached by the jump alone.
    EXPECT_EQ(e->FindPositionAwayFromTarget(), vector3(-10, 0, 0));
    // The one way out lies outside the leash: the enemy's own node.
    SightWorld::Parse(*e, "LESH = \"true\"\nLSHR = 5");
    // The leash of 5 around x = 0 rules out node 2, and node 3 is still too near the target. What
    // remains is the node at 0, not the enemy's actual position at 0.5.
    e->m_HomePosition = vector3(0, 0, 0);
    EXPECT_EQ(e->FindPositionAwayFromTarget(), vector3(0, 0, 0));
}
} // namespace
