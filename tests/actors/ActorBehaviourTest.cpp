/*
 * Checks how behaviours are linked, found, run and deleted, using probes that append their names
 * to a string so that the order of calls can be compared as text. One test links stack objects
 * into a bare list; later ones hand heap probes to an actor, which owns them until they are
 * removed. A class is told apart by the address in its m_Id. The log must be declared before the
 * probes or the actor, because probe destructors still write to it.
 */
#include "ActorTestSupport.h"
#include "actors/ActorTimers.h"
#include "collision/ActorMover.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// Records its name on every call into a shared log; counts its deletion.
class Probe : public CActorBehaviour
{
public:
    // Only the address of this byte matters: each class needs a byte of its own so that its m_Id
    // differs.
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    Probe(std::string& log, char name, signed char priority = 0, BehaviourKindType kind = KIND_UPDATED,
          const void* id = m_Id)
        : CActorBehaviour(kind, id, priority), m_Log(log), m_Name(name)
    {
    }
    ~Probe() override { m_Log += std::string("~") + m_Name; }
    void Update(CActor&, float) override
    {
        // The name is logged before the flags are looked at, so a probe that ends itself still
        // shows in that walk.
        m_Log += m_Name;
        if (m_EndOnUpdate)
            EndBehaviour();
        if (m_AddOnUpdate)
        {
            // The new probe takes the next letter, so 'a' adds a 'b', and priority 1 puts it
            // behind a running probe of priority 0. Clearing the pointer afterwards limits this to
            // one addition.
            m_AddOnUpdate->AddBehaviour(new Probe(m_Log, char(m_Name + 1), 1));
            m_AddOnUpdate = nullptr;
        }
    }
    void HandleOn(CActor&) override { m_Log += std::string("on") + m_Name; }
    void HandleOff(CActor&) override { m_Log += std::string("off") + m_Name; }
    void HandleReset(CActor&) override { m_Log += std::string("reset") + m_Name; }

    std::string& m_Log;
    char         m_Name;
    bool         m_EndOnUpdate = false;
    CActor*      m_AddOnUpdate = nullptr;
};
const char  Probe::m_IdPlaceholder = 0;
const void* Probe::m_Id            = &Probe::m_IdPlaceholder;

// A second class with the same layout is a different behaviour.
class OtherProbe : public Probe
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;
    // Inside this class m_Id means OtherProbe's own, which hides the inherited one that the
    // default argument would pass.
    OtherProbe(std::string& log, char name) : Probe(log, name, 0, KIND_UPDATED, m_Id) {}
};
const char  OtherProbe::m_IdPlaceholder = 0;
const void* OtherProbe::m_Id            = &OtherProbe::m_IdPlaceholder;

std::string Order(const CActorBehaviour* head)
{
    std::string s;
    // The cast is unchecked, so the list may hold nothing but probes.
    for (; head; head = head->Next())
        s += static_cast<const Probe*>(head)->m_Name;
    return s;
}
} // namespace

TEST(ActorBehaviour, ListKeepsAscendingPriorityNewestFirstAmongEquals)
{
    std::string      log;
    CActorBehaviour* head = nullptr;
    Probe            a(log, 'a', 0), b(log, 'b', 64), c(log, 'c', 0), d(log, 'd', 63);
    // The list grows as a, ab, cab, cadb: c goes ahead of its equal a, and d with 63 lands just
    // before b with 64.
    for (Probe* p : {&a, &b, &c, &d})
        p->InsertIntoList(head);
    EXPECT_EQ(Order(head), "cadb");

    Probe stranger(log, 's');
    EXPECT_FALSE(stranger.RemoveFromList(head));
    EXPECT_EQ(Order(head), "cadb");
    EXPECT_TRUE(a.RemoveFromList(head));
    // Unlinking also clears the removed object's own link, so it no longer points into the list.
    EXPECT_EQ(a.Next(), nullptr);
    EXPECT_EQ(Order(head), "cdb");
    EXPECT_EQ(CActorBehaviour::RemoveFromList(head, OtherProbe::m_Id), nullptr);
    // Removal by id takes the first match and leaves the rest, although d and b carry the same id.
    EXPECT_EQ(CActorBehaviour::RemoveFromList(head, Probe::m_Id), &c);
    EXPECT_EQ(Order(head), "db");
}

TEST(ActorBehaviour, IdentityIsPerClass)
{
    std::string log;
    CActor      actor;
    actor.AddBehaviour(new OtherProbe(log, 'o'));
    EXPECT_EQ(actor.FindBehaviour(CActorBehaviour::KIND_UPDATED, Probe::m_Id), nullptr);
    Probe* p = static_cast<Probe*>(actor.AddBehaviour(new Probe(log, 'p')));
    EXPECT_EQ(actor.FindBehaviour(CActorBehaviour::KIND_UPDATED, Probe::m_Id), p);
    // The kind selects the list to search, so the right id under the wrong kind finds nothing.
    EXPECT_EQ(actor.RemoveFirstBehaviour(CActorBehaviour::KIND_RECORD, Probe::m_Id), nullptr);
    // Removal hands ownership back to the caller, hence the delete below; 'o' stays with the
    // actor.
    EXPECT_EQ(actor.RemoveFirstBehaviour(CActorBehaviour::KIND_UPDATED, Probe::m_Id), p);
    EXPECT_EQ(actor.RemoveBehaviour(p), nullptr);
    delete p;
}

TEST(ActorBehaviour, FindOrCreateReturnsTheSameObject)
{
    CActor        actor;
    CActorTimers* timers = CActorTimers::AddTimers(actor);
    EXPECT_EQ(CActorTimers::AddTimers(actor), timers);
    CActorMover* mover = CActorMover::AddMover(actor);
    EXPECT_EQ(CActorMover::AddMover(actor), mover);
    // The mover runs after every behaviour of default priority.
    EXPECT_EQ(actor.m_Behaviours[0], timers);
    // The mover was added last, so with equal priority it would stand in front of the timers.
    EXPECT_EQ(timers->Next(), mover);
    CActorLinks* links = CActorLinks::AddActorLinks(actor);
    EXPECT_EQ(actor.m_pLinks, links);
    EXPECT_EQ(CActorLinks::AddActorLinks(actor), links);
}

// The update walk runs the list in order; a behaviour that ends itself is
// still linked after that walk and deleted by the next without running; one
// added behind the running behaviour waits for the next walk.
TEST(ActorBehaviour, UpdateWalkRunsInOrderAndRemovesEndedOnTheNextWalk)
{
    std::string log;
    CActor      actor;
    actor.m_PrivateFlags |= CActor::PRIVATE_SET_UP | CActor::PRIVATE_BEGUN;
    Probe* a = new Probe(log, 'a', 0);
    Probe* b = new Probe(log, 'b', 5);
    Probe* x = new Probe(log, 'x', 9);
    actor.AddBehaviour(x);
    actor.AddBehaviour(b);
    actor.AddBehaviour(a);
    b->m_EndOnUpdate = true;
    a->m_AddOnUpdate = &actor; // adds 'b'-named probe of priority 1 behind a

    actor.Update(0.1f);
    // a runs and links its new 'b' right behind itself, yet the walk goes on to the old b and then
    // x.
    EXPECT_EQ(log, "abx");
    EXPECT_EQ(Order(actor.m_Behaviours[0]), "abbx");

    log.clear();
    actor.Update(0.1f);
    // Here 'b' is the added probe running, and '~b' is the old one being deleted in its place.
    EXPECT_EQ(log, "ab~bx");
    EXPECT_EQ(Order(actor.m_Behaviours[0]), "abx");
}

TEST(ActorBehaviour, OnOffAndResetVisitEveryListInOrder)
{
    std::string log;
    CActor      actor;
    // The kinds are added out of order, so the log shows the order of the lists and not that of
    // insertion.
    actor.AddBehaviour(new Probe(log, 'd', 0, CActorBehaviour::KIND_RECORD));
    actor.AddBehaviour(new Probe(log, 'b', 0, CActorBehaviour::KIND_RENDERED));
    actor.AddBehaviour(new Probe(log, 'a', 0, CActorBehaviour::KIND_UPDATED));
    actor.AddBehaviour(new Probe(log, 'c', 0, CActorBehaviour::KIND_UNUSED));

    actor.TurnOnBehaviours();
    EXPECT_EQ(log, "onaonboncond");
    log.clear();
    actor.ResetBehaviours();
    EXPECT_EQ(log, "resetaresetbresetcresetd");
    log.clear();
    actor.TurnOffBehaviours();
    EXPECT_EQ(log, "offaoffboffcoffd");
}

TEST(ActorBehaviour, DestructionDeletesEveryList)
{
    std::string log;
    {
        // The inner scope destroys the actor while the log is still there to be read.
        CActor actor;
        actor.AddBehaviour(new Probe(log, 'd', 0, CActorBehaviour::KIND_RECORD));
        actor.AddBehaviour(new Probe(log, 'b', 0, CActorBehaviour::KIND_RENDERED));
        actor.AddBehaviour(new Probe(log, 'a', 0, CActorBehaviour::KIND_UPDATED));
        actor.AddBehaviour(new Probe(log, 'a', 1, CActorBehaviour::KIND_UPDATED));
    }
    EXPECT_EQ(log, "~a~a~b~d");
}
