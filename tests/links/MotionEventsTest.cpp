/*
 * Applies velocity, move and turn events to actors of a small level and checks where they end up,
 * which velocity or behaviour they get and what is printed. Most tests run a table of key strings,
 * and several put each row through both the text and the compiled form of the event. The rows
 * share the same actors, so physics records, positions and behaviours are reset before a row
 * wherever the outcome depends on them. The expected numbers rest on the gravity of 10 downward
 * set in SetUp.
 */
#include "links/events/MotionEvents.h"

#include "EventTestSupport.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/MoveBehaviour.h"
#include "actors/behaviours/TurnBehaviour.h"
#include "collision/BasicPhysics.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "support/ScopedGlobals.h"

#include <climits>

namespace
{
class MotionTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        // A warning printed by an earlier test would otherwise be held back here, and the counts
        // of printed warnings would come out as 0.
        CRunTimeWarningsDebugMenu::Clear();
        level.m_Properties.m_Gravity = vector3(0, -10, 0);
        // From here the level owns the three actors, which is why the fixture has no delete for
        // them.
        for (CActor* a : {source, target, other})
            level.AddActor(a, nullptr);
    }
    // An actor of the level at a position; the level owns it.
    CActor* Place(const vector3& at)
    {
        CActor* a = new CActor;
        a->SetPosition(at);
        level.AddActor(a, nullptr);
        return a;
    }
    // Gives zero both for an actor at rest and for one without a physics record, so a test that
    // must tell them apart also looks at m_pPhysics.
    static vector3 Velocity(const CActor* a) { return a->m_pPhysics ? a->m_pPhysics->m_Velocity : vector3(0, 0, 0); }
    static float   Yaw(const CActor* a)
    {
        radian3 r;
        a->GetRotations(&r);
        return r.yaw;
    }
    // Finds the behaviour by its class id, which is what makes the unchecked cast to B valid. Null
    // when none is running.
    template <class B> static B* Running(const CActor* a)
    {
        return static_cast<B*>(a->FindBehaviour(CActorBehaviour::KIND_UPDATED, B::m_Id));
    }

    CLevel  level;
    CActor* source = new CActor;
    CActor* target = new CActor;
    CActor* other  = new CActor;
};
} // namespace

TEST_F(MotionTest, VelocityHeadsForThePointStraightOrOnAnArc)
{
    struct Case
    {
        const char* keys;
        vector3     velocity; // of the source, which starts at the origin
        float       factor;   // its gravity factor; negative: no physics record
        vector3     before;   // its velocity before
        const char* warning;  // printed, or ""
    };
    // Straight rows divide the way by the time: 10 in 2 s gives 5. Arcs add half of gravity times
    // the time upward: 0.5 x 10 x 2 = 10, and with Y = -20 that is -20 / 2 + 10 = 0. For P = 2 the
    // flight lasts 0.2 x 4 = 0.8 s, so 16 / 0.8 = 20 along x and 0.5 x 10 x 0.8 = 4 up. The row
    // that keeps its speed has the length of (3, 4, 0), which is 5.
    const Case cases[] = {
        {"*Ac = 0 *P = 0 *T = 2 *X = 10", {5, 0, 0}, -1, {}, ""},
        {"*Ac = 0 *P = 0 *S = 3 *T = 9 *Z = -4", {0, 0, -3}, -1, {}, ""},     // a speed leaves the duration out
        {"*Ac = 0 *P = 0 *X = 10", {0, 0, 0}, 0, {0, 0, 0}, "both to small"}, // at rest
        {"*Ac = 0 *P = 0 *X = 10", {0, 0, 0}, -1, {}, "both to small"},
        {"*Ac = 0 *P = 0 *Z = 10", {0, 0, 5}, 0, {3, 4, 0}, ""}, // keeps its speed, turns toward the point
        {"*Ac = 0 *P = 0 *T = 0.0005 *X = 10", {}, -1, {}, "both to small"},
        {"*Ac = 0 *P = 1 *T = 2 *X = 10", {5, 10, 0}, 1, {}, ""},
        {"*Ac = 0 *P = 1 *T = 2 *X = 10 *Y = -20", {5, 0, 0}, 1, {}, ""},
        {"*Ac = 0 *P = 1 *T = 2 *X = 10", {}, -1, {}, "no gravity effect"},
        {"*Ac = 0 *P = 1 *T = 2 *X = 10", {1, 1, 1}, 0, {1, 1, 1}, "no gravity effect"},
        {"*Ac = 0 *P = 1 *S = 2 *X = 10", {1, 1, 1}, 1, {1, 1, 1}, ""}, // an arc needs a duration
        {"*Ac = 0 *P = 2 *T = 1 *X = 16", {20, 4, 0}, 1, {}, ""},       // flight 0.2 x 1 x 256^(1/4)
        {"*Ac = 0 *P = 2 *T = 1 *Y = 5", {0, 0, 0}, 1, {1, 1, 1}, ""},  // straight above: no flight
        {"*Ac = 0 *P = 3 *T = 1 *X = 5", {1, 1, 1}, 1, {1, 1, 1}, ""},
        {"*Ac = 0 *P = 0 *T = 1 *X = 0.0005", {1, 1, 1}, 1, {1, 1, 1}, ""}, // already there
        {"*P = 0 *T = 2 *X = 10", {}, -1, {}, ""},                          // no "Ac": nobody moves
    };
    for (const Case& k : cases)
        for (bool compiled : {false, true})
        {
            SCOPED_TRACE(std::string(k.keys) + (compiled ? " compiled" : ""));
            delete source->m_pPhysics;
            // Must follow the delete, because rows with a negative factor go on with no record and
            // the event looks at the same actor.
            source->m_pPhysics = nullptr;
            if (k.factor >= 0)
            {
                source->AddPhysics();
                source->m_pPhysics->m_GravityEffect = k.factor;
                source->m_pPhysics->m_Velocity      = k.before;
            }
            CRunTimeWarningsDebugMenu::Clear(); // each warning is reported once
            PrintCapture printed;
            Make("_vel", k.keys, compiled)->Apply(other, source, target);
            ExpectNear(Velocity(source), k.velocity, k.keys);
            // A record may be missing afterwards just when the row began without one and no
            // velocity was to be set. The first row shows the other side: it begins without one
            // and the event adds it.
            EXPECT_EQ(k.factor < 0 && k.velocity == vector3(0, 0, 0), source->m_pPhysics == nullptr);
            if (*k.warning)
                EXPECT_EQ(printed.Count(k.warning), 1) << printed.Text();
            else
                EXPECT_EQ(printed.Text().find("Velocity event"), std::string::npos) << printed.Text();
            EXPECT_EQ(Narrations(), std::vector<std::string>{"Velocity"});
        }
}

TEST_F(MotionTest, VelocityChoosesItsActorsAndAimingPoint)
{
    CActor* fingeredBySource  = Place({1, 0, 0});
    CActor* fingeredByTarget  = Place({2, 0, 0});
    CActor* player            = Place({3, 0, 0});
    // The tests' recorder answers who was last fingered by an actor and who the players are, so
    // each choice below leads to an actor of its own.
    recorder.fingered[source] = fingeredBySource;
    recorder.fingered[target] = fingeredByTarget;
    recorder.players          = {player};
    target->SetPosition(0, 0, 10);
    target->SetRotations(0, X_HALF_PI, 0); // its +z is the world's +x
    target->SetScale(3, 3, 3);             // not applied to the point

    // "Ac" as written plus one names the mover; a straight move of 1 unit
    // per second shows where it heads.
    const CActor* movers[] = {source, target, other, fingeredBySource, fingeredByTarget, player, nullptr};
    for (int ac = 0; ac <= 6; ac++)
    {
        for (CActor* a : {source, target, other, fingeredBySource, fingeredByTarget, player})
        {
            delete a->m_pPhysics;
            // With the records gone, a record found after the event marks the actor that was
            // moved.
            a->m_pPhysics = nullptr;
        }
        // Read before the event is applied, since the expected heading runs from where the mover
        // stood.
        const vector3 from = movers[ac] ? movers[ac]->m_Position : vector3(0, 0, 0);
        Make("_vel", "*Ac = " + std::to_string(ac) + " *S = 1 *X = 50 *Y = 0 *Z = 50")->Apply(other, source, target);
        for (CActor* a : {source, target, other, fingeredBySource, fingeredByTarget, player})
            if (a == movers[ac])
            {
                vector3 want = vector3(50, 0, 50) - from;
                want.Normalize();
                ExpectNear(Velocity(a), want, "Ac " + std::to_string(ac));
            }
            else
                EXPECT_EQ(a->m_pPhysics, nullptr) << ac;
    }

    // The aiming point: "ok" 1 and 2 in the unscaled frame of the "To"
    // actor, the origin when it is missing or for other frames.
    struct Case
    {
        const char* keys;
        vector3     point;
    };
    // "To" is not shifted as "Ac" is: the target is 2 here but 1 there, the player 6 here but 5
    // there. With "ok" 1, Z = 2 lies along the target's +z, which is the world's +x, so the point
    // is (0, 0, 10) + (2, 0, 0) = (2, 0, 10); had the scale of 3 counted, x would be 6. Where the
    // actor is missing or "ok" is 3, the offset is dropped as well.
    const Case cases[] = {
        {"*To = 2 *ok = 1 *Z = 2", {2, 0, 10}}, {"*To = 2 *ok = 2 *Z = 2 *Y = 1", {2, 1, 10}},
        {"*To = 2 *ok = 0 *Z = 2", {0, 0, 2}},  {"*To = 6 *ok = 1 *X = 1", {4, 0, 0}},
        {"*To = 0 *ok = 1 *Z = 2", {0, 0, 0}},  {"*To = 7 *ok = 2 *Z = 2", {0, 0, 0}},
        {"*To = 2 *ok = 3 *Z = 2", {0, 0, 0}},
    };
    other->SetPosition(0, 5, 0);
    for (const Case& k : cases)
    {
        // "Ac" 2 moves the other actor, and with T = 1 its velocity equals the way from (0, 5, 0)
        // to the point.
        Make("_vel", std::string("*Ac = 2 *P = 0 *T = 1 ") + k.keys)->Apply(other, source, target);
        ExpectNear(Velocity(other), k.point - vector3(0, 5, 0), k.keys);
    }
}

TEST_F(MotionTest, VelocityFacingComesBeforeTheChecksThatStopIt)
{
    struct Case
    {
        const char* keys;
        bool        quaternion; // the source starts with a quaternion rotation
        float       yaw;        // afterwards; the start is 0.25
    };
    // The expected yaw is the heading plus half a turn, not wrapped: +z has heading 0 and gives
    // pi, +x gives pi + pi/2 and -z gives 2 pi. The first two rows set no speed and no gravity,
    // yet the source has already been turned.
    const Case cases[] = {
        {"*Ac = 0 *F = 1 *X = 1", false, X_PI + X_HALF_PI},           // stopped: no speed
        {"*Ac = 0 *F = 1 *P = 1 *T = 1 *Z = -1", false, X_PI + X_PI}, // stopped: no gravity
        {"*Ac = 0 *F = 1 *P = 0 *T = 1 *Z = 1", true, X_PI},
        {"*Ac = 0 *F = 1 *P = 0 *T = 1 *Z = 0.0005", false, 0.25f}, // too close: not even turned
        {"*Ac = 0 *F = 0 *P = 0 *T = 1 *Z = 1", false, 0.25f},
    };
    for (const Case& k : cases)
    {
        // A quaternion holds half the angle, so 0.125 here is the same yaw of 0.25 the other rows
        // start from.
        if (k.quaternion)
            source->SetRotation(quaternion(0, x_sin(0.125f), 0, x_cos(0.125f)));
        else
            source->SetRotations(0.5f, 0.25f, 0);
        // Placing the source may itself mark the rotation as changed; cleared here, the flag can
        // be put down to the event.
        source->m_DirtyFlags = 0;
        Make("_vel", k.keys)->Apply(other, source, target);
        // Turning leaves the source with plain angles, even in the row that started with a
        // quaternion.
        EXPECT_EQ(source->m_Rotation.m_UsesQuaternion, k.yaw == 0.25f && k.quaternion ? 1u : 0u) << k.keys;
        EXPECT_NEAR(Yaw(source), k.yaw, 1e-4f) << k.keys;
        EXPECT_EQ((source->m_DirtyFlags & CActor::DIRTY_ROTATION) != 0, k.yaw != 0.25f) << k.keys;
        if (k.yaw != 0.25f && !k.quaternion)
        {
            radian3 r;
            source->GetRotations(&r);
            EXPECT_EQ(r.pitch, 0.5f) << "only the yaw changes";
        }
    }
}

TEST_F(MotionTest, VelocityActorKeyAtTheTopOfTheRangeIsRefused)
{
    PrintCapture printed;
    auto         e = Make("_vel", "*Ac = 3 *Ac = 2147483647");
    auto*        v = static_cast<CVelocityLinkEvent*>(e.get());
    // The key is stored plus one, so the first "Ac" of 3 gives 4. The largest int plus one would
    // overflow; that second key is refused and the 4 stays.
    EXPECT_EQ(v->m_Actor, 4);
    EXPECT_EQ(printed.Count("Velocity event: actor 2147483647 is out of range"), 1) << printed.Text();
    // One below the limit is still taken and becomes INT_MAX. The event is a temporary that lives
    // to the end of the expression, so m_Actor is read in time.
    EXPECT_EQ(static_cast<CVelocityLinkEvent*>(Make("_vel", "*Ac = 2147483646").get())->m_Actor, INT_MAX);
    EXPECT_EQ(static_cast<CVelocityLinkEvent*>(Make("_vel", "*Ac = -1").get())->m_Actor, 0);
}

TEST_F(MotionTest, MoveTeleportsOrAddsABehaviour)
{
    CActor* fingered                                           = Place({0, 7, 0});
    // The move event finds the last fingered actor through this record on the source, not through
    // the recorder used in the velocity test.
    CLastFingeredActor::AddLastFingeredActor(*source)->m_Actor = fingered;
    source->SetPosition(1, 0, 0);
    target->SetPosition(0, 0, 10);
    other->SetPosition(0, 3, 0);

    struct Case
    {
        const char*   keys;
        const CActor* mover;
        vector3       at;        // where it is afterwards
        bool          behaviour; // a move behaviour was added instead
    };
    // "M" picks the mover: 0 source, 1 target, 2 other, 3 the fingered one. "D" picks the
    // destination: 1 source, 2 target, 3 other, 4 a remembered position. The offset is added to
    // it, so M = 1, D = 1, Y = 2 puts the target at (1, 0, 0) + (0, 2, 0) = (1, 2, 0). A time
    // below 0 still teleports at once.
    const Case cases[] = {
        {"*M = 0 *D = 2 *X = 1", source, {1, 0, 10}, false},
        {"*M = 1 *D = 1 *Y = 2", target, {1, 2, 0}, false},
        {"*M = 2 *D = 4 *K = 1", other, {0, 0, 0}, false}, // no remembered position: the offset alone
        {"*M = 2 *D = 4 *K = 7 *X = 5", other, {5, 0, 0}, false},
        {"*M = 3 *D = 3", fingered, {0, 3, 0}, false},
        {"*M = 0 *D = 2 *T = -1", source, {0, 0, 10}, false},
        {"*M = 0 *D = 2 *T = 2", source, {1, 0, 0}, true},
        {"*M = 0 *D = 2 *S = -1", source, {1, 0, 0}, true}, // a speed of any sign is a move over time
        {"*M = 11 *D = 2", nullptr, {}, false},
    };
    for (const Case& k : cases)
        for (bool compiled : {false, true})
        {
            SCOPED_TRACE(std::string(k.keys) + (compiled ? " compiled" : ""));
            const vector3 starts[] = {{1, 0, 0}, {0, 0, 10}, {0, 3, 0}, {0, 7, 0}};
            CActor*       actors[] = {source, target, other, fingered};
            for (int i = 0; i < 4; i++)
            {
                actors[i]->SetPosition(starts[i]);
                // RemoveBehaviour hands the behaviour back to the caller, so it is deleted here. A
                // leftover from an earlier row would pass for one this row had added.
                while (CActorBehaviour* b = Running<CMoveBehaviour>(actors[i]))
                    delete actors[i]->RemoveBehaviour(b);
            }
            PrintCapture printed;
            Make("_mov", k.keys, compiled)->Apply(other, source, target);
            // Looks at the bystanders too. In the row without a mover all four take the else
            // branch and must stay put.
            for (int i = 0; i < 4; i++)
                if (actors[i] == k.mover)
                {
                    ExpectNear(actors[i]->m_Position, k.at, k.keys);
                    EXPECT_EQ(Running<CMoveBehaviour>(actors[i]) != nullptr, k.behaviour);
                }
                else
                {
                    EXPECT_EQ(actors[i]->m_Position, starts[i]) << i;
                    EXPECT_EQ(Running<CMoveBehaviour>(actors[i]), nullptr) << i;
                }
            // Narrated in every row, also when "M" names nobody.
            EXPECT_EQ(Narrations(), std::vector<std::string>{"Move"});
        }
}

TEST_F(MotionTest, MoveToAHotPointOfTheDestination)
{
    CActorTypeInfo type;
    type.m_pHotPoints = new CHotPoints;
    // 2 along the target's own z. After the quarter turn that is the world's +x, so the point lies
    // at (2, 0, 10), and Y = 1 lifts the source to (2, 1, 10).
    CHotPoint* muzzle = new CHotPoint(-1, vector3(0, 0, 2));
    muzzle->m_Name    = "muzzle";
    type.m_pHotPoints->Add(muzzle);
    target->SetActorTypeInfo(&type);
    target->SetPosition(0, 0, 10);
    target->SetRotations(0, X_HALF_PI, 0);

    PrintCapture printed;
    Make("_mov", "*M = 0 *D = 2 *Y = 1 *HP = \"muzzle\"")->Apply(other, source, target);
    ExpectNear(source->m_Position, vector3(2, 1, 10), "at the hot point, plus the offset");
    EXPECT_TRUE(printed.Text().empty()) << printed.Text();

    // Capitals this time: the name is matched without regard to case. With a time given, the point
    // goes into a behaviour instead of a teleport.
    Make("_mov", "*M = 0 *D = 2 *T = 1 *HP = \"MUZZLE\"")->Apply(other, source, target);
    CMoveBehaviour* move = Running<CMoveBehaviour>(source);
    // Stops the test on null, as the lines below read through the pointer.
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->m_HotPoint, 0);
    ExpectNear(move->m_Destination, vector3(2, 0, 10), "the behaviour heads for it too");
    delete source->RemoveBehaviour(move);

    Make("_mov", "*M = 0 *D = 2 *Y = 1 *HP = \"barrel\"")->Apply(other, source, target);
    EXPECT_EQ(printed.Count("Move event could not find target hot point 'barrel'"), 1) << printed.Text();
    ExpectNear(source->m_Position, vector3(0, 1, 10), "still moves, to the actor itself");
    // The type lives on the stack and the target in the fixture, so the target must let go of it
    // before the test returns.
    target->SetActorTypeInfo(nullptr);
}

TEST_F(MotionTest, TurnAtOnceOrOverTime)
{
    target->SetPosition(10, 0, 0);
    struct Case
    {
        const char* keys;
        bool        behaviour;
        float       yaw;   // of the source afterwards; it starts at 0
        float       speed; // of the behaviour's settings, radians per second
    };
    // A speed or a time above 0 adds a behaviour and leaves the yaw for later updates; values of 0
    // or below turn at once. This differs from the move event, where a negative speed also adds a
    // behaviour. Speeds are written in degrees: 90 x 0.0174533 is about 1.5708 radians per second.
    // With a time alone the speed setting stays 0.
    const Case cases[] = {
        {"*M = 0 *D = 2 *F = 1", false, -X_HALF_PI, 0},
        {"*M = 0 *D = 2 *F = 1 *S = -30", false, -X_HALF_PI, 0},
        {"*M = 0 *D = 2 *F = 1 *T = -1 *S = 0", false, -X_HALF_PI, 0},
        {"*M = 0 *D = 2 *F = 1 *S = 90", true, 0, 90 * 0.0174533f},
        {"*M = 0 *D = 2 *F = 1 *T = 0.5", true, 0, 0},
        {"*M = 11 *D = 2 *F = 1", false, 0, 0},
    };
    for (const Case& k : cases)
        for (bool compiled : {false, true})
        {
            SCOPED_TRACE(std::string(k.keys) + (compiled ? " compiled" : ""));
            source->SetPosition(0, 0, 0);
            source->SetRotations(0, 0, 0);
            while (CActorBehaviour* b = Running<CTurnBehaviour>(source))
                delete source->RemoveBehaviour(b);
            Make("_trn", k.keys, compiled)->Apply(other, source, target);
            // Wrapped before comparing, so that a yaw of pi + pi/2, the facing toward +x, counts
            // as -pi/2.
            EXPECT_NEAR(x_ModAngle2(Yaw(source)), k.yaw, 1e-4f);
            CTurnBehaviour* turn = Running<CTurnBehaviour>(source);
            ASSERT_EQ(turn != nullptr, k.behaviour);
            if (turn)
            {
                EXPECT_NEAR(turn->m_Info.m_Speed, k.speed, 1e-6f);
                EXPECT_EQ(turn->m_Target, target);
            }
            EXPECT_EQ(Narrations(), std::vector<std::string>{"Turn"});
        }
}

TEST_F(MotionTest, PlayersOfTheSourcesLevel)
{
    // Move and turn name players of the source's level; the velocity event
    // its only player, of the target's level.
    CLevel  away;
    CActor* p0 = Place({0, 1, 0});
    CActor* p1 = Place({0, 2, 0});
    // Stands at y = 9, while the players of the first level stand at 1 and 2, so each result below
    // tells whose level was asked.
    CActor* q0 = new CActor;
    q0->SetPosition(0, 9, 0);
    away.AddActor(q0, nullptr);
    level.m_Players    = {p0, p1};
    away.m_Players     = {q0};
    CActor* awayTarget = new CActor;
    away.AddActor(awayTarget, nullptr);

    // The source and the target are in different levels here. Ending at y = 1 and not 9 shows that
    // the source's level supplied the player.
    Make("_mov", "*M = 0 *D = 6")->Apply(other, source, awayTarget);
    ExpectNear(source->m_Position, vector3(0, 1, 0), "player 0");
    // D = 6 is the first entry of m_Players and D = 8 the second.
    Make("_mov", "*M = 0 *D = 8")->Apply(other, source, awayTarget);
    ExpectNear(source->m_Position, vector3(0, 2, 0), "player 2 by number");
    ScopedLinkServices defaults(nullptr); // players as the levels know them
    Make("_vel", "*Ac = 5 *P = 0 *T = 1")->Apply(other, source, awayTarget);
    ExpectNear(Velocity(q0), vector3(0, -9, 0), "player 0 of the target's level heads for the origin");
    // The target is now in the source's level, so "To" 6 is p0 at y = 1. The last move left the
    // source at y = 2, hence one unit down in one second.
    Make("_vel", "*Ac = 0 *To = 6 *ok = 1 *P = 0 *T = 1")->Apply(other, source, target);
    ExpectNear(Velocity(source), vector3(0, -1, 0), "toward player 0 of the target's level");
}
