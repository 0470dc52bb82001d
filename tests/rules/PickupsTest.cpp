// Dropped weapons, health pickups and the respawning pickup: landing,
// resting, fading, being taken and going once their link events have run.
#include "GameEventFixture.h"
#include "actors/ActorLinks.h"
#include "actors/ActorMode.h"
#include "actors/behaviours/ActorHealth.h"
#include "assembly/HealthPickup.h"
#include "audio/Sounds.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/CollisionGeometry.h"
#include "collision/movement/CollisionResponse.h"
#include "links/PendingEvent.h"
#include "player/InventoryHistories.h"
#include "player/Player.h"
#include "render/Material.h"
#include "rules/DroppedWeapon.h"
#include "rules/VelmarPickup.h"

#include <cmath>

namespace
{
class PickupsTest : public GameEventTest
{
protected:
    // The sound system notes what it plays in this fixture's list through a static pointer. The
    // destructor has to clear it, as the list goes with the fixture.
    PickupsTest() { CSounds::m_pTrace = &m_Trace; }
    ~PickupsTest() override { CSounds::m_pTrace = nullptr; }

    // An actor without a mode object counts as mode 0.
    int Mode(const CActor& a) const { return a.m_pMode ? a.m_pMode->m_CurrentId : 0; }
    int Played(int id) const
    {
        int n = 0;
        // The id is looked for as part of a line, so 5 would also match 50. Ids used within one
        // test must not be the beginning of one another.
        for (const x_std::string& l : m_Trace)
            n += std::string(l.c_str()).find("PlayASound id " + std::to_string(id)) != std::string::npos;
        return n;
    }
    // A player of the level at 50 of 100 health.
    CPlayer* HurtPlayer()
    {
        auto* player = Add<CPlayer>();
        player->m_TypeFlags |= CPlayer::TYPE_PLAYER;
        CActorHealth* h = CActorHealth::AddHealthInfo(*player);
        h->SetMaxHealth(100.0f);
        h->SetHealth(50.0f, 0, 0);
        return player;
    }
    // An event that waits a second on the actor, as a delayed link event would.
    std::unique_ptr<CLinkEvent> Pending(CActor& actor)
    {
        // The pending entry gets the bare pointer and the caller the ownership, so the returned
        // event has to be kept for as long as the actor may run it.
        std::unique_ptr<CLinkEvent> e     = Make("SCnt");
        auto*                       entry = new CPendingEvent(e.get(), nullptr, 1);
        entry->m_TimeLeft                 = 1.0f;
        CActorLinks::AddActorLinks(actor)->m_PendingEvents.Add(entry);
        return e;
    }

    std::vector<x_std::string> m_Trace;
};

TEST_F(PickupsTest, AWeaponPickupTakesTheGhostTypeOthersLoseThePickupFlag)
{
    auto* placed = Add<CDroppedWeapon>();
    auto* plain  = Add<CDroppedWeapon>();
    EXPECT_EQ(Mode(*placed), CDroppedWeapon::MODE_IDLE);
    EXPECT_TRUE(plain->m_TypeFlags & CActor::TYPE_CAN_BE_PICKED_UP) << "a pickup from construction";
    // The flag is set before Setup because that is where it is acted on: the actor gets ghost mask
    // 9, or loses the pickup type it was constructed with.
    placed->m_CanBePickedUp = 1;
    placed->Setup();
    plain->Setup();
    EXPECT_EQ(placed->m_GhostMask, 9u);
    EXPECT_TRUE(placed->m_TypeFlags & CActor::TYPE_CAN_BE_PICKED_UP);
    EXPECT_EQ(plain->m_GhostMask, 0u);
    EXPECT_FALSE(plain->m_TypeFlags & CActor::TYPE_CAN_BE_PICKED_UP);
}

// Contacts with players and characters neither land it nor sound; the first
// hit of the world with a surface sounds once; it rests below 0.2 units a
// second, as a pickup waiting or else fading after 5 s and ending.
TEST_F(PickupsTest, ADroppedGunLandsOnceRestsAndFades)
{
    auto* gun                  = Add<CDroppedWeapon>();
    gun->m_DropSound.m_SoundId = 5;
    auto* player               = Add<CActor>();
    // The type flags are assigned, not added, so each of the three actors is of exactly one kind.
    player->m_TypeFlags        = CDroppedWeapon::KIND_PLAYER;
    auto* character            = Add<CActor>();
    character->m_TypeFlags     = CDroppedWeapon::KIND_CHARACTER;
    auto* world                = Add<CActor>();
    world->m_TypeFlags         = CDroppedWeapon::KIND_WORLD;
    CMaterial          concrete("Concrete");
    // The collision starts with no material. The first contact with the world then lands the gun
    // but leaves the sound pending until a surface is known.
    CCollision         c{};
    CCollisionResponse response;
    gun->Drop(vector3(0.0f, 3.0f, 2.0f));
    EXPECT_EQ(Mode(*gun), CDroppedWeapon::MODE_DROPPING);
    gun->HandleCollisionToActor(*player, c, response);
    gun->HandleCollisionToActor(*character, c, response);
    EXPECT_EQ(gun->m_Landed, 0);
    gun->HandleCollisionToActor(*world, c, response);
    EXPECT_EQ(gun->m_Landed, 1);
    EXPECT_EQ(gun->m_DropSoundPending, 1) << "no surface yet";
    c.m_Material = &concrete;
    gun->HandleCollisionToActor(*world, c, response);
    // The third contact with the world has a surface as well, but the sound was already used up by
    // the second.
    gun->HandleCollisionToActor(*world, c, response);
    EXPECT_EQ(Played(5), 1);
    radian3 r;
    gun->GetRotations(&r);
    EXPECT_NE(r.roll, 0.0f) << "tipping onto its side";

    gun->AdvanceDroppingMode(0.1f);
    EXPECT_EQ(Mode(*gun), CDroppedWeapon::MODE_DROPPING) << "still sliding";
    // 0.19 is just below the resting speed of 0.2; the drop's own velocity had kept the gun moving
    // a step earlier.
    gun->m_pPhysics->m_Velocity = vector3(0.19f, 0.0f, 0.0f);
    gun->AdvanceDroppingMode(0.1f);
    EXPECT_EQ(Mode(*gun), CDroppedWeapon::MODE_FADE_OUT);
    // Coming to rest deletes the physics, so m_pPhysics must not be used from here on.
    EXPECT_EQ(gun->m_pPhysics, nullptr);
    EXPECT_TRUE(gun->m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES);

    int frames                 = 0;
    // The time in the mode is set by hand, as only the mode's advance is called. At exactly 5 s
    // nothing fades yet; at 5.01 it begins.
    gun->m_pMode->m_TimeInMode = 5.0f;
    gun->AdvanceFadeOutMode(0.1f);
    EXPECT_EQ(gun->Alpha(), 1.0f) << "not before 5 s";
    gun->m_pMode->m_TimeInMode = 5.01f;
    // The limit of 1000 keeps a fade that never ends from hanging the test.
    while (!gun->HasEnded() && frames < 1000)
    {
        gun->AdvanceFadeOutMode(0.1f);
        ++frames;
    }
    EXPECT_EQ(frames, 86);

    // A pickup comes to rest waiting.
    auto* pickup            = Add<CDroppedWeapon>();
    pickup->m_CanBePickedUp = 1;
    // Dropped without any speed, it is below 0.2 at once, so one contact and one advance bring it
    // to rest. It goes on updating, since it still has to be picked up.
    pickup->Drop(vector3(0.0f, 0.0f, 0.0f));
    pickup->HandleCollisionToActor(*world, c, response);
    pickup->AdvanceDroppingMode(0.1f);
    EXPECT_EQ(Mode(*pickup), CDroppedWeapon::MODE_IDLE);
    EXPECT_FALSE(pickup->m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES);
}

// Only a player who wants the weapon takes it; taken, it hides, gives and
// goes once its pending events have run; a second taking is ignored.
TEST_F(PickupsTest, AWeaponPickupIsTakenByAPlayerWhoWantsIt)
{
    // The weapon and ammunition items must exist before the inventory is initialized and the
    // pickup gives to them.
    InventoryHistories histories(m_Game);
    CPlayer*           player = HurtPlayer();
    player->m_Inventory.Initialize();
    auto* gun                    = Add<CDroppedWeapon>();
    gun->m_PickupType            = 2;
    gun->m_AmmoAmount            = 30;
    gun->m_PickupSound.m_SoundId = 6;
    EXPECT_FALSE(gun->CanBePickedUp(*player)) << "not a pickup";
    gun->m_CanBePickedUp = 1;
    EXPECT_TRUE(gun->CanBePickedUp(*player));
    EXPECT_FALSE(gun->CanBePickedUp(*Add<CActor>()));
    gun->m_PickupType = 17;
    EXPECT_FALSE(gun->CanBePickedUp(*player)) << "no such weapon";
    gun->m_PickupType = 2;

    // Held in a local until the test ends, because the gun's pending entry refers to it.
    std::unique_ptr<CLinkEvent> waiting = Pending(*gun);
    gun->HandleBeingPickedUp(*player);
    // Taken twice in a row: one sound and one weapon show that the second call did nothing. Pickup
    // type 2 is counted in weapon item 3.
    gun->HandleBeingPickedUp(*player);
    EXPECT_EQ(Played(6), 1);
    EXPECT_EQ(histories.weapons->Item(3).m_Value, 1) << "the pickup's single weapon";
    EXPECT_TRUE(gun->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
    // The event has 1 s to wait. After 0.5 s half of it is left; the next 0.6 s uses that up, and
    // by the update after it the gun has ended.
    gun->Update(0.5f);
    EXPECT_FALSE(gun->HasEnded()) << "its event still waits";
    gun->Update(0.6f);
    gun->Update(0.1f);
    EXPECT_TRUE(gun->HasEnded());
}

TEST_F(PickupsTest, AHealthPickupHealsAPlayerWhoWantsItAndGoesAfterItsEvents)
{
    CPlayer* player      = HurtPlayer();
    auto*    pickup      = Add<CHealthPickup>();
    pickup->m_HealthType = CHealthPickup::HEALTH_AMOUNT;
    pickup->m_Heal       = 25;
    pickup->Setup();
    EXPECT_EQ(pickup->m_GhostMask & 9u, 9u);
    EXPECT_FALSE(pickup->CanBePickedUp(*Add<CActor>()));
    EXPECT_TRUE(pickup->CanBePickedUp(*player));
    // 50 + 25 = 75, still short of the maximum, so the refusal that follows comes from being taken
    // and not from full health.
    pickup->HandleBeingPickedUp(*player);
    EXPECT_EQ(CActorHealth::Health(*player), 75.0f);
    EXPECT_FALSE(pickup->CanBePickedUp(*player)) << "taken already, though still wanted";
    EXPECT_TRUE(m_Trace.empty()) << "no \"PSnd\", no sound";
    // Nothing is pending on this one, so the very next update ends it.
    pickup->Update(0.1f);
    EXPECT_TRUE(pickup->HasEnded());

    // With a sound and a waiting event; at full health it is not wanted.
    auto* second                        = Add<CHealthPickup>();
    second->m_HealthType                = CHealthPickup::HEALTH_FULL;
    second->m_PickupSound.m_SoundId     = 8;
    std::unique_ptr<CLinkEvent> waiting = Pending(*second);
    // Called directly, with the player at 75. The full type fills up to the maximum of 100,
    // whatever was missing.
    second->HandleBeingPickedUp(*player);
    EXPECT_EQ(CActorHealth::Health(*player), 100.0f);
    EXPECT_EQ(Played(8), 1);
    EXPECT_FALSE(second->CanBePickedUp(*player));
    second->Update(0.5f);
    EXPECT_FALSE(second->HasEnded());
    second->Update(0.6f);
    second->Update(0.1f);
    EXPECT_TRUE(second->HasEnded());
}

// "RSpwnt" -1 never comes back; 0 comes back on the second advance after
// "Exit"; a dancing pickup rocks ±0.3 with a period of 4π s.
TEST_F(PickupsTest, TheRespawningPickupComesBackAndDances)
{
    // Its respawn time is left at the default, -1, so leaving is final.
    auto* gone = Add<CVelmarPickup>();
    gone->SetMode("Exit");
    EXPECT_TRUE(gone->HasEnded());

    auto* back                 = Add<CVelmarPickup>();
    // Given a collision shape and switched on, so that "Exit" can be seen to turn collision off
    // and the respawn to turn it on again.
    back->m_pCollisionGeometry = new CCollisionGeometry;
    back->SetCollides(true);
    back->m_RespawnTime = 0.0f;
    back->SetMode("Exit");
    EXPECT_EQ(Mode(*back), CVelmarPickup::MODE_WAIT_TO_SPAWN);
    EXPECT_FALSE(back->HasEnded());
    EXPECT_TRUE(back->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
    EXPECT_FALSE(back->Collides());
    EXPECT_TRUE(back->m_Flags & CVelmarPickup::FLAG_AWAY);
    // An advance of 0 s leaves the remaining time at exactly 0, and the pickup goes on waiting
    // until it falls below that.
    back->WaitingToSpawnAdvanceMode(0.0f);
    EXPECT_EQ(Mode(*back), CVelmarPickup::MODE_WAIT_TO_SPAWN) << "0 is not below 0";
    back->WaitingToSpawnAdvanceMode(0.1f);
    EXPECT_EQ(Mode(*back), CVelmarPickup::MODE_RESPAWN);
    // One more advance ends the respawn and undoes what "Exit" did: the pickup is drawn, collides
    // and is no longer marked as away.
    back->SpawnAdvanceMode(0.1f);
    EXPECT_EQ(Mode(*back), CVelmarPickup::MODE_IDLE);
    EXPECT_FALSE(back->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
    EXPECT_TRUE(back->Collides());
    EXPECT_FALSE(back->m_Flags & CVelmarPickup::FLAG_AWAY);

    auto* dancer        = Add<CVelmarPickup>();
    dancer->m_Dances    = 1;
    const float quarter = X_PI; // a quarter of the 4π period
    // The pitch follows 0.3 sin(t / 2). At t = π that is the peak, 0.3; another 2π leads to 3π and
    // the trough, -0.3.
    dancer->Update(quarter);
    radian3 r;
    dancer->GetRotations(&r);
    EXPECT_NEAR(r.pitch, 0.3f, 1e-4f);
    dancer->Update(2.0f * quarter);
    dancer->GetRotations(&r);
    EXPECT_NEAR(r.pitch, -0.3f, 1e-4f);
}
} // namespace
