// Carriers and passengers, platforms that sag and respond, and the plain
// record behaviours.
#include "ActorTestSupport.h"
#include "actors/ActorList.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorCarrier.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/PlatformBehaviour.h"
#include "collision/BasicPhysics.h"
#include "game/level/Level.h"
#include "render/ActorDrawInfo.h"
#include "world/Path.h"
#include "world/PathFollower.h"

#include <gtest/gtest.h>

namespace
{
// Walks the chain from the carrier's first passenger through the next link held in each
// passenger's own record. A carrier without a record gives an empty list.
std::vector<CActor*> Passengers(const CActor& carrier)
{
    std::vector<CActor*> out;
    CActorCarrier*       c = CActorCarrier::Find(carrier);
    for (CActor* p = c ? c->m_pFirstPassenger : nullptr; p; p = CActorCarrier::Find(*p)->m_pNextPassenger)
        out.push_back(p);
    return out;
}

// Records cause 34 with its flags.
class Platform : public CActor
{
public:
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        // The data pointer is read as an int for cause 34 alone; whatever the cause, the base
        // class still handles it afterwards.
        if (cause == 34)
            m_Flags34.push_back(*static_cast<const int*>(data));
        CActor::HandleCause(cause, other, data);
    }
    // Flags in order of arrival. The sag test expects 1 once the full sag is reached and 2 once
    // the platform is back at rest.
    std::vector<int> m_Flags34;
};
} // namespace

TEST(ActorCarrier, PassengerListsStayLinkedInOrder)
{
    CActor carrier, other, a, b, c;
    CActorCarrier::SetCarrier(a, &carrier);
    CActorCarrier::SetCarrier(b, &carrier);
    CActorCarrier::SetCarrier(c, &carrier);
    // Naming the same carrier again must not link c twice, or the walk would meet it again. New
    // passengers go to the front, so the order is c, b, a.
    CActorCarrier::SetCarrier(c, &carrier);
    EXPECT_EQ(Passengers(carrier), (std::vector<CActor*>{&c, &b, &a}));
    CActorCarrier::SetCarrier(b, &other); // the middle one moves on
    EXPECT_EQ(Passengers(carrier), (std::vector<CActor*>{&c, &a}));
    EXPECT_EQ(Passengers(other), (std::vector<CActor*>{&b}));
    CActorCarrier::SetCarrier(c, nullptr); // the first one leaves
    EXPECT_EQ(Passengers(carrier), (std::vector<CActor*>{&a}));
    // Leaving clears the carrier but keeps the record, so it can still be read here.
    EXPECT_EQ(CActorCarrier::Find(c)->m_pCarrier, nullptr);

    // A destroyed carrier lets its passengers go.
    CActor* doomed = new CActor;
    // Passenger a is still on the first carrier, so this also unlinks it there, and that list ends
    // up empty below.
    CActorCarrier::SetCarrier(a, doomed);
    delete doomed;
    EXPECT_EQ(CActorCarrier::Find(a)->m_pCarrier, nullptr);
    EXPECT_EQ(Passengers(carrier), std::vector<CActor*>{});
}

TEST(ActorCarrier, ChangingCarrierTellsTheOldOneFirst)
{
    std::vector<CauseRecord> log;
    CActor                   a, b, deaf, rider;
    // One log is shared by all three carriers, so it shows the order of causes between actors as
    // well as within one.
    RecordCauses(a, log, {9, 10});
    RecordCauses(b, log, {9, 10});
    RecordCauses(deaf, log, {9, 10});
    deaf.m_PublicSettings |= CActor::PUBLIC_IGNORES_PASSENGERS;
    rider.HandleCarrierChange(nullptr, &a);
    rider.HandleCarrierChange(&a, &b);
    rider.HandleCarrierChange(&b, &b);
    rider.HandleCarrierChange(&b, &deaf);
    // Boarding a gives 10 to a; moving to b gives 9 to a, then 10 to b; b to b gives nothing;
    // leaving for the deaf carrier gives 9 to b and nothing to the carrier that ignores
    // passengers.
    const std::vector<CauseRecord> want = {{&a, 10, &rider}, {&a, 9, &rider}, {&b, 10, &rider}, {&b, 9, &rider}};
    EXPECT_EQ(log, want);

    // The update notices a carrier set during it.
    log.clear();
    CActorCarrier::SetCarrier(rider, &a);
    // Plants b as the carrier of the frame before. By the time the update compares, a has been
    // dropped, so b hears 9 and a hears nothing.
    CActorCarrier::Find(rider)->m_PreviousCarrier = &b;
    rider.Setup();
    rider.Begin();
    rider.Update(0.1f); // the carrier is dropped first and nothing sets it again
    EXPECT_EQ(log, (std::vector<CauseRecord>{{&b, 9, &rider}}));
}

TEST(Platform, SagFollowsTheLoadOvershootsSettlesAndSpringsBack)
{
    Platform p;
    CActor   r1, r2;
    // The position must be set before Begin, because the base position that sag is measured from
    // is taken from it.
    p.SetPosition(0, 10, 0);
    CPlatformBehaviour* pb = CPlatformBehaviour::AddPlatformBehaviour(p);
    p.Setup();
    p.Begin();
    EXPECT_EQ(pb->m_BasePosition, vector3(0, 10, 0));
    pb->SetSagKind(CPlatformBehaviour::SAG_CONSTANT);
    pb->m_Sag.m_Amount     = 1.0f;
    pb->m_Sag.m_FullLoad   = 200.0f;
    pb->m_Sag.m_Overshoot  = 0.2f;
    pb->m_Sag.m_ReturnTime = 1.0f;
    for (CActor* r : {&r1, &r2})
    {
        r->AddPhysics();
        r->m_pPhysics->SetMass(50.0f);
        CActorCarrier::SetCarrier(*r, &p);
    }
    // Target 0.5, rate (1 + 0.2) / 1 per second: to 0.7 in 0.7 s, back to 0.5.
    std::vector<float> sag;
    // Each update moves 1.2 * 0.1 = 0.12, so the fifth gives 0.6. A sixth full step would give
    // 0.72, but the peak stops at target plus overshoot, 0.5 + 0.2 = 0.7.
    for (int i = 0; i < 12; i++)
    {
        pb->Update(p, 0.1f);
        sag.push_back(pb->m_Sag.m_Current);
    }
    EXPECT_NEAR(pb->m_Sag.m_Target, 0.5f, 1e-6f);
    EXPECT_NEAR(sag[4], 0.6f, 1e-5f);
    EXPECT_NEAR(*std::max_element(sag.begin(), sag.end()), 0.7f, 1e-5f);
    EXPECT_NEAR(sag.back(), 0.5f, 1e-5f);
    // The pending movement carries the platform to the sagged height.
    p.m_Movement.Zero();
    pb->Update(p, 0.1f);
    EXPECT_NEAR(p.m_Movement.y + p.m_Position.y, 9.5f, 1e-5f);
    EXPECT_TRUE(p.m_Flags34.empty()); // half a sag is not the full sag

    // Full load: settles at the amount and says so once.
    r1.m_pPhysics->SetMass(150.0f);
    for (int i = 0; i < 20; i++)
        pb->Update(p, 0.1f);
    EXPECT_TRUE(pb->SagWasReached());
    EXPECT_EQ(p.m_Flags34, std::vector<int>{1});

    // Unloaded: holds, then returns over the return time to rest.
    CActorCarrier::SetCarrier(r1, nullptr);
    CActorCarrier::SetCarrier(r2, nullptr);
    // Three seconds leave room for the hold as well as the one second of return.
    for (int i = 0; i < 30; i++)
        pb->Update(p, 0.1f);
    EXPECT_TRUE(pb->HasReturned());
    EXPECT_EQ(p.m_Flags34, (std::vector<int>{1, 2}));
}

TEST(Platform, WithoutReturnTimeItStaysDown)
{
    // The sag state is driven alone, without a platform: its update takes the load and the frame
    // time.
    CPlatformBehaviour::CSagInfo sag;
    sag.m_Kind    = CPlatformBehaviour::SAG_CONSTANT;
    sag.m_Amount  = 1.0f;
    sag.m_SagTime = 0.5f;
    // One second is twice the sag time, so the sag has stopped at its amount and can be compared
    // exactly.
    for (int i = 0; i < 10; i++)
        sag.Update(10.0f, 0.1f);
    EXPECT_EQ(sag.m_Current, 1.0f);
    for (int i = 0; i < 50; i++)
        sag.Update(0.0f, 0.1f);
    EXPECT_EQ(sag.m_Current, 1.0f);
    EXPECT_EQ(sag.m_State, CPlatformBehaviour::CSagInfo::STATE_HOLDING);
}

TEST(Platform, PlayerResponsesRunAtOnceOrAfterTheirDelays)
{
    std::vector<CauseRecord> log;
    CActor                   p, player, crate;
    RecordCauses(p, log, {43, 44});
    // This type flag is what makes an actor count as a player for the responses; the crate lacks
    // it.
    player.m_TypeFlags                       = CActor::TYPE_CAN_PICK_UP;
    CPlatformBehaviour*                   pb = CPlatformBehaviour::AddPlatformBehaviour(p);
    CPlatformBehaviour::CResponseSettings r;
    // The same number means different things on the two sides: 2 turns the platform off on
    // embarking and on again on disembarking. Off shows in the log as cause 44, on as cause 43.
    r.m_EmbarkResponse    = 2; // off
    r.m_DisembarkResponse = 2; // on
    r.m_DisembarkDelay    = 0.5f;
    r.m_EmbarkFlags       = 2; // an embark cancels a pending disembark
    pb->SetResponseSettings(r);

    p.HandlePassengerEmbarks(&crate); // not a player
    EXPECT_TRUE(log.empty());
    p.HandlePassengerEmbarks(&player);
    p.HandlePassengerDisembarks(&player);
    EXPECT_EQ(pb->m_DisembarkTimer, 0.5f);
    p.HandlePassengerEmbarks(&player); // cancels the pending turn-on
    // One second is longer than the 0.5 delay, so a disembark that was still pending would have
    // added a 43 to the log.
    pb->Update(p, 1.0f);
    EXPECT_EQ(log, (std::vector<CauseRecord>{{&p, 44, nullptr}}));
    p.HandlePassengerDisembarks(&player);
    pb->Update(p, 0.6f);
    EXPECT_EQ(log, (std::vector<CauseRecord>{{&p, 44, nullptr}, {&p, 43, nullptr}}));

    // Drop, then reset: the added loose setting goes again.
    r.m_EmbarkResponse    = 3;
    r.m_DisembarkResponse = 5;
    r.m_DisembarkDelay    = 0.0f;
    pb->SetResponseSettings(r);
    p.SetPosition(0, 3, 0);
    // Begin must follow SetPosition: the reset further down returns the platform to (0, 3, 0),
    // where it stood at this point.
    pb->Begin(p);
    p.Hold(-1.0f);
    // The drop releases the hold and adds setting 0x100, which the reset has to take away again.
    p.HandlePassengerEmbarks(&player);
    EXPECT_FALSE(p.m_PublicSettings & CActor::PUBLIC_HELD);
    EXPECT_TRUE(p.m_PublicSettings & 0x100);
    p.SetPosition(0, -4, 0);
    // With no delay the reset runs inside this call, so no update is needed before the checks.
    p.HandlePassengerDisembarks(&player);
    EXPECT_FALSE(p.m_PublicSettings & 0x100);
    EXPECT_EQ(p.m_Position, vector3(0, 3, 0));
}

// A platform on a path: turning on sends its follower past the pause node,
// disembark response 3 pauses it at the first node, and the sag leaves the
// movement to the follower.
TEST(Platform, PathFollowersAreSentOnPausedAndSagForThemselves)
{
    CActor p, player;
    player.m_TypeFlags = CActor::TYPE_CAN_PICK_UP;
    CPath path;
    path.m_Name                              = "Lift";
    CPathFollower* follower                  = CPathFollower::AddPathFollower(p, new CPrecisePathFollower);
    follower->m_pPath                        = &path;
    // Node 2 is a pause still ahead of the follower; -1 below means that no pause is set.
    follower->m_PauseNode                    = 2;
    CPlatformBehaviour*                   pb = CPlatformBehaviour::AddPlatformBehaviour(p);
    CPlatformBehaviour::CResponseSettings r;
    r.m_EmbarkResponse    = 1;
    r.m_DisembarkResponse = 3;
    pb->SetResponseSettings(r);
    // The platform has to be off first, so that the embark response has something to turn on.
    p.TurnOff();
    p.HandlePassengerEmbarks(&player);
    EXPECT_FALSE(p.m_PublicSettings & CActor::PUBLIC_OFF);
    EXPECT_EQ(follower->m_PauseNode, -1);
    p.HandlePassengerDisembarks(&player);
    EXPECT_EQ(follower->m_PauseNode, 0);

    pb->SetSagKind(CPlatformBehaviour::SAG_CONSTANT);
    pb->m_Sag.m_Amount  = 1.0f;
    // A sag set by hand would normally pull the platform down at the next update. While a follower
    // is attached the movement must stay 0; once it is removed the same call moves the platform
    // down.
    pb->m_Sag.m_Current = 0.5f;
    p.m_Movement        = vector3(0, 0, 0);
    pb->Update(p, 0.1f);
    EXPECT_EQ(p.m_Movement.y, 0.0f);
    // Removing only detaches the follower, so the test deletes it itself.
    CPathFollower::RemovePathFollower(p);
    delete follower;
    pb->Update(p, 0.1f);
    EXPECT_LT(p.m_Movement.y, 0.0f);
}

// A reset is refused while a visible player stands where the platform began,
// and makes the initial values record when the platform lacks it.
TEST(Platform, ResetWaitsForPlayersToLeaveItsPlace)
{
    CLevel         level;
    CActor         p, player;
    CActorTypeInfo type;
    type.m_Bounds[0] = vector3(0, 0.5f, 0);
    type.m_Bounds[1] = vector3(4, 1, 4);
    p.SetActorTypeInfo(&type);
    p.m_PublicSettings |= CActor::PUBLIC_COLLIDES;
    p.SetPosition(0, 0, 0);
    player.m_BoundingRadius = 0.5f;
    level.m_Players.push_back(&player);
    p.m_pLevel = &level;
    player.SetPosition(10, 0, 0);
    // The first call also records the initial place, so it has to come before the platform is
    // moved to its fallen position.
    EXPECT_TRUE(PlatformCanBeReset(p));
    ASSERT_NE(CActorInitialValues::Find(p), nullptr);

    p.SetPosition(0, -5, 0); // it fell; its initial place is (0, 0, 0)
    // With a radius of 0.5 at height 1.2 the player reaches down to 0.7, into the place the
    // platform would return to.
    player.SetPosition(1.5f, 1.2f, 0);
    EXPECT_FALSE(PlatformCanBeReset(p));
    // Asking must leave the platform where it is, even when the answer is no.
    EXPECT_EQ(p.m_Position, vector3(0, -5, 0));
    player.m_PublicSettings |= CActor::PUBLIC_HIDDEN;
    EXPECT_TRUE(PlatformCanBeReset(p));
    // The player is made visible again so that the next answer depends on the platform's collision
    // setting alone.
    player.m_PublicSettings &= ~CActor::PUBLIC_HIDDEN;
    p.m_PublicSettings &= ~CActor::PUBLIC_COLLIDES;
    EXPECT_TRUE(PlatformCanBeReset(p));
    // The type info is declared after the platform and so destroyed before it; both pointers are
    // cleared so that the platform does not end its life holding them.
    p.m_pLevel = nullptr;
    p.SetActorTypeInfo(nullptr);
}

TEST(ActorRecords, RecordsAreFoundMadeAndSummarized)
{
    CActor a;
    EXPECT_EQ(CInterest::FindInterest(a), 0.0f);
    // A value of 0 still makes the record, although reading without a record gives 0 too.
    CInterest::MakeInterest(a, 0.0f);
    EXPECT_NE(a.FindBehaviour(CActorBehaviour::KIND_RECORD, CInterest::m_Id), nullptr);

    // The behaviour alone does not raise the state flag; only an actual tracking id does.
    CActorTrackingId::AddTrackingIdBehaviour(a);
    EXPECT_FALSE(a.m_StateFlags & CActor::STATE_HAS_TRACKING_ID);
    CActorTrackingId::AddTrackingId(a, &a);
    EXPECT_TRUE(a.m_StateFlags & CActor::STATE_HAS_TRACKING_ID);
    CActorMaterialTypes::AddMaterialTypes(a, 6);
    // A second call replaces the value: 9 remains, not 6 | 9 = 15.
    CActorMaterialTypes::AddMaterialTypes(a, 9);
    // Summarize returns the end of what it wrote and leaves the text open, so each use writes the
    // closing zero there.
    char text[64];
    *CActorMaterialTypes::AddMaterialTypesBehaviour(a)->Summarize(text, sizeof(text)) = 0;
    EXPECT_STREQ(text, "Material types[ 0x00000009 ]");
    EXPECT_EQ(CDefaultHistory::FindDefaultHistory(a), 0u);
    CDefaultHistory::AddDefaultHistoryInfo(a)->m_History = 0x00020003;
    EXPECT_EQ(CDefaultHistory::FindDefaultHistory(a), 0x00020003u);

    CActor* spawned = new CActor;
    spawned->SetDebugName("imp");
    CLastSpawnedActor* last              = CLastSpawnedActor::AddLastSpawnedActor(a);
    last->m_Actor                        = spawned;
    *last->Summarize(text, sizeof(text)) = 0;
    EXPECT_STREQ(text, "Spawned[ 'imp' ]");
    // The record does not keep the actor alive; its reference empties when the actor is destroyed.
    delete spawned;
    *last->Summarize(text, sizeof(text)) = 0;
    EXPECT_STREQ(text, "Spawned[ none ]");

    // The path record names its path, and nothing before it has one.
    CActorPath* path                     = CActorPath::AddPath(a);
    path->m_PathId                       = 7;
    *path->Summarize(text, sizeof(text)) = 0;
    EXPECT_STREQ(text, "Path[ id=7 '' ]");
    CPath loop;
    loop.m_Name                          = "Loop";
    path->m_pPath                        = &loop;
    *path->Summarize(text, sizeof(text)) = 0;
    EXPECT_STREQ(text, "Path[ id=7 'Loop' ]");
    // The path is destroyed before the actor, so the record must let go of it first.
    path->m_pPath = nullptr;

    // The fingered actor is remembered, and cleared by null.
    CActor finger;
    a.HandleFingeredActor(&finger);
    EXPECT_EQ(CLastFingeredActor::Find(a)->m_Actor.get(), &finger);
    a.HandleFingeredActor(nullptr);
    EXPECT_EQ(CLastFingeredActor::Find(a)->m_Actor.get(), nullptr);

    CActorList<CActor> list;
    list.Add(nullptr);
    list.Add(&finger);
    EXPECT_EQ(list.size(), 1u);

    CActorDrawInfo info;
    info.m_Alpha = 0.5f;
    info.Add({2, 0.0f});
    // Initialize puts alpha back to 1 but keeps the material changes already added.
    info.Initialize();
    EXPECT_EQ(info.m_Alpha, 1.0f);
    EXPECT_EQ(info.m_pMaterialChanges->size(), 1u);
}

TEST(ActorRecords, SettingAPathMakesTheRecordOnlyForAPath)
{
    CActor a;
    a.SetupPath(nullptr);
    EXPECT_EQ(CActorPath::Find(a), nullptr);
    // The actor's own address serves as a path pointer. It is only stored and compared, so nothing
    // on this route may read through it.
    const CPath* path = reinterpret_cast<const CPath*>(&a);
    a.SetPath(path);
    EXPECT_EQ(CActorPath::Find(a)->m_pPath, path);
    // Clearing the path empties the record but does not remove it.
    a.SetPath(nullptr);
    EXPECT_EQ(CActorPath::Find(a)->m_pPath, nullptr);
}
