// Flash, blur and spawn-particle events read from link blocks and applied.
#include "EffectEventFixture.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "actors/engine/ScreenFlash.h"
#include "assembly/events/FlashEvents.h"
#include "assembly/events/SpawnParticleEvent.h"
#include "cameras/Camera.h"
#include "collision/Collision.h"
#include "collision/CollisionGeometry.h"
#include "particles/Emit.h"
#include "particles/ParticleContainer.h"
#include "particles/SpawnParticleVars.h"
#include "player/Player.h"
#include "ps2render/effects/BlurEffect.h"
#include "render/Geometry.h"
#include "render/Mesh.h"
#include "rules/ActorFlasher.h"
#include "rules/FlashModelFixture.h"
#include "rules/LightFlash.h"
#include "support/PlacedParticle.h"

#include <cstring>

namespace
{
// A mesh of one named material, local 0, which is global 5.
class OneMaterialMesh : public CMesh
{
public:
    void Render(const matrix4*) override {}
    // The answer -1 is how an unknown name is reported; the material flash test uses it with
    // "Steel".
    int  GetLocalMaterialIndexByName(const char* name) const override
    {
        return std::strcmp(name, "Glass") == 0 ? 0 : -1;
    }
    // Local 0 and global 5 differ on purpose, so a test can tell which of the two indices an event
    // stored: "Glass" gives 0 by name and 5 here.
    int GetGlobalMaterialIndex(int local) const override { return local == 0 ? 5 : -1; }
};

// Records the spawns asked of it and answers with an emitter of its own.
class SpawnRecorder : public CParticleContainer
{
public:
    // One record serves both SpawnParticle overloads; what an overload is not given keeps a
    // neutral value, such as a null spawner or hot point -1.
    struct CSpawn
    {
        std::string name;
        matrix4     placement;
        const void* key = nullptr;
        vector3     point{0.0f, 0.0f, 0.0f};
        CActor*     spawner  = nullptr;
        s8          hotPoint = -1;
    };
    CEmit* SpawnParticle(const char* name, int, const matrix4& placement, const CSpawnParticleVars* vars) override
    {
        // The spawn variables may be null, in which case key and spawner are recorded as null and
        // the hot point as -1. The point is read from the placement, so tests can check it the
        // same way for both overloads.
        spawns.push_back({name, placement, vars ? vars->m_TrackingId : nullptr, placement.GetTranslation(),
                          vars ? vars->m_Spawner.get() : nullptr, vars ? vars->m_HotPoint : s8(-1)});
        // The same emitter is handed out for each spawn, so what an event writes to it stays there
        // until a test resets it.
        return &emitter;
    }
    CEmit* SpawnParticle(const void* key, const char* name, const vector3& point) override
    {
        // This overload gets no matrix, so the record holds an identity placement and the place is
        // found in the point alone.
        matrix4 m;
        m.Identity();
        spawns.push_back({name, m, key, point, nullptr, -1});
        return &emitter;
    }
    std::vector<CSpawn> spawns;
    CEmit               emitter;
};

// Answers every particle name with nothing, or tells of spawned particles.
class ChoosingActor : public CActor
{
public:
    // An empty name is the actor's way to refuse; the tests below expect no spawn after it.
    const char* ChooseParticleName(const char* name) override { return refuse ? "" : name; }
    void        HandleSpawnedParticle(CParticle& p, const char* name) override { told.push_back({&p, name}); }
    void        ParticleFollowingRemove(CEmit* emit) override
    {
        // Notes the emitter first and then lets the base class do its own work, so the recording
        // does not change the behaviour under test.
        letGo.push_back(emit);
        CActor::ParticleFollowingRemove(emit);
    }
    bool                                            refuse = false;
    std::vector<std::pair<CParticle*, std::string>> told;
    std::vector<CEmit*>                             letGo;
};

class FlashEventsTest : public EffectEventTest
{
protected:
    // Collects the flashes in the order ForEachActor visits them. The tests index this list and
    // expect a later flash behind an earlier one.
    std::vector<CScreenFlash*> Flashes()
    {
        std::vector<CScreenFlash*> f;
        m_Level.ForEachActor(
            [&](CActor* a)
            {
                if (auto* s = dynamic_cast<CScreenFlash*>(a))
                    f.push_back(s);
            });
        return f;
    }
    std::vector<CLightFlash*> Lights()
    {
        std::vector<CLightFlash*> f;
        m_Level.ForEachActor(
            [&](CActor* a)
            {
                if (auto* s = dynamic_cast<CLightFlash*>(a))
                    f.push_back(s);
            });
        return f;
    }
    CPlayer* AddPlayer()
    {
        // The type flag is set before the actor enters the level, so it is already marked as a
        // player when SpawnActor handles it.
        auto* p        = new CPlayer;
        p->m_TypeFlags = CPlayer::TYPE_PLAYER;
        m_Level.SpawnActor(p, nullptr);
        return p;
    }
};

class SpawnParticleEventTest : public EffectEventTest
{
protected:
    // The level gets a pointer to the recorder, which belongs to this fixture; the destructor must
    // take it back.
    SpawnParticleEventTest() { m_Level.m_pParticles = &m_Recorder; }
    // A type whose hot points are named NAMES in order, each 1 up.
    static void GiveHotPoints(CActorTypeInfo& type, std::initializer_list<const char*> names)
    {
        // The index of a hot point is its place in the list: {"base", "hand"} puts "hand" at index
        // 1.
        type.m_pHotPoints = new CHotPoints;
        for (const char* name : names)
        {
            CHotPoint* h  = new CHotPoint;
            h->m_Name     = name;
            h->m_Position = vector3(0.0f, 1.0f, 0.0f);
            type.m_pHotPoints->Add(h);
        }
    }
    // A solid sphere of radius 1 in collision list 1.
    CActor* AddWall(const vector3& p)
    {
        // The collision geometry is attached and sized before SetPosition is called, so the wall
        // takes its place as a finished body. Tests can move it later through SetPosition in the
        // same way.
        CActor* a = new CActor;
        m_Level.AddActor(a, nullptr);
        a->m_TypeFlags          = 1;
        a->m_pCollisionGeometry = new CCollisionGeometry;
        a->m_pCollisionGeometry->AddSpherePart(1.0f, *a);
        a->m_pCollisionGeometry->m_SphereIsCurrent = 0;
        a->m_pCollisionGeometry->SetSphere(a);
        a->m_PublicSettings |= CActor::PUBLIC_COLLIDES;
        a->RefreshWorldSphere();
        a->SetPosition(p);
        return a;
    }
    // The level is a member of a base class and would outlive the types and the recorder declared
    // here. The actors are therefore deleted now, while their type infos still exist, and the
    // pointer to the recorder is cleared last.
    ~SpawnParticleEventTest() override
    {
        m_Level.DeleteActors();
        m_Level.m_pParticles = nullptr;
    }
    CActorTypeInfo m_HandType, m_OtherType; // outlive the level's actors
    SpawnRecorder  m_Recorder;
};
} // namespace

TEST_F(FlashEventsTest, PlayerViewFlashPropertiesAndWhoseViewFlashes)
{
    for (auto& e : Both<CLinkEventToFlashPlayerView>("FPlV", ""))
    {
        auto& f = static_cast<CLinkEventToFlashPlayerView&>(*e);
        // With no keys given the flash has a time of 1 and fades of 0.1 at both ends.
        EXPECT_FLOAT_EQ(f.m_Time, 1.0f);
        EXPECT_FLOAT_EQ(f.m_FadeIn, 0.1f);
        EXPECT_FLOAT_EQ(f.m_FadeOut, 0.1f);
        EXPECT_EQ(f.m_Affected, 0);
    }
    // The values differ from the defaults checked above, so a key that was not read shows up as a
    // wrong value.
    const std::string keys = "*Time = 2 *FInT = 0.5 *FOuT = 0.25 *Red = 1 *Gren = 0.5 *Blue = 0.25 *Alfa = 0.75 "
                             "*Radi = 9 *Afct = 1";
    for (auto& e : Both<CLinkEventToFlashPlayerView>("FPlV", keys))
    {
        auto& f = static_cast<CLinkEventToFlashPlayerView&>(*e);
        EXPECT_FLOAT_EQ(f.m_Time, 2.0f);
        EXPECT_FLOAT_EQ(f.m_Green, 0.5f);
        EXPECT_FLOAT_EQ(f.m_Alpha, 0.75f);
        EXPECT_FLOAT_EQ(f.m_Radius, 9.0f);
        EXPECT_EQ(f.m_Affected, 1);
    }
    CPlayer* player = AddPlayer();
    auto*    thing  = Add<CActor>();
    Make("FPlV", "*Afct = 1")->Apply(nullptr, thing, thing); // the source is no player
    Make("FPlV", "*Afct = 2")->Apply(player, player, player);
    Make("FPlV", "")->Apply(nullptr, player, player); // no other actor
    // None of the three applications finds a player's view to flash, yet each one is narrated: the
    // narration does not depend on a flash being made.
    EXPECT_TRUE(Flashes().empty());
    EXPECT_EQ(Narrations(), std::vector<std::string>(3, "Screen flash"));
    // Afct 1 picks the source, which is the player here, while the target is a plain actor; a
    // flash therefore proves that the source was looked at.
    Make("FPlV", keys)->Apply(nullptr, player, thing);
    ASSERT_EQ(Flashes().size(), 1u);
    EXPECT_FLOAT_EQ(Flashes()[0]->m_Red, 1.0f);
    EXPECT_FLOAT_EQ(Flashes()[0]->m_Radius, 9.0f);

    PlacedParticle spark(&m_Level);
    // Narrations hands out the gathered lines and empties the store. This call drops the line of
    // the flash just made, so the next check sees the particle's line alone.
    Narrations();
    Make("FPlV", "")->Apply(&spark);
    EXPECT_EQ(Narrations(), std::vector<std::string>{"Screen flash (particle)"});
    ASSERT_EQ(Flashes().size(), 2u);
    // A flash started by a particle has no player to belong to, so it is tied to no camera.
    EXPECT_EQ(Flashes()[1]->m_pCamera, nullptr);
}

TEST_F(FlashEventsTest, LightFlashSpawnsIntoTheTopLevelFollowingWhatStartedIt)
{
    for (auto& e : Both<CLinkEventToLightFlash>("LFla", ""))
    {
        auto& l = static_cast<CLinkEventToLightFlash&>(*e);
        EXPECT_EQ(l.m_LightColor, 0);
        EXPECT_EQ(l.m_Follow, 0);
        EXPECT_FLOAT_EQ(l.m_BlinkDuration, 0.0f);
        EXPECT_TRUE(l.m_HotPointName.empty());
    }
    // The two colours use different bytes, so they cannot be mixed up: 255 fills the lowest byte,
    // which is red, and 65280 (255 * 256) fills the next one, which is green.
    const std::string keys =
        "*LCol = 255 *SCol = 65280 *LInt = 2 *Time = 0.5 *Radi = 4 *FAct = 1 *BCnt = 3 *BDur = 0.2 *HNam = \"Muzzle\"";
    for (auto& e : Both<CLinkEventToLightFlash>("LFla", keys))
    {
        auto& l = static_cast<CLinkEventToLightFlash&>(*e);
        EXPECT_EQ(l.m_SpecularColor, 65280);
        EXPECT_FLOAT_EQ(l.m_Intensity, 2.0f);
        EXPECT_EQ(l.m_Follow, 1);
        EXPECT_EQ(l.m_BlinkCount, 3);
        EXPECT_EQ(l.m_HotPointName, x_std::string("Muzzle"));
    }
    auto* gun       = Add<CActor>();
    gun->m_Position = vector3(1.0f, 2.0f, 3.0f);
    auto e          = Make("LFla", keys);
    // Without a target or a particle there is no place to put the light, so nothing is spawned.
    e->Apply(nullptr, nullptr, nullptr);
    EXPECT_TRUE(Lights().empty());
    e->Apply(nullptr, nullptr, gun);
    ASSERT_EQ(Lights().size(), 1u);
    CLightFlash* light = Lights()[0];
    EXPECT_FLOAT_EQ(light->m_Position.y, 2.0f);
    // The colour is scaled by the intensity: red 255 becomes 1.0, times LInt 2 gives 2.0. The
    // specular green below is worked out the same way.
    EXPECT_FLOAT_EQ(light->m_Color.r, 2.0f);
    EXPECT_FLOAT_EQ(light->m_Specular.g, 2.0f);
    EXPECT_FLOAT_EQ(light->m_Duration, 0.5f);
    // The radius of the light is carried by its scale, so Radi 4 gives a scale of 4.
    EXPECT_FLOAT_EQ(light->m_Scale.x, 4.0f);
    EXPECT_EQ(light->m_FlickerCount, 3);
    EXPECT_FLOAT_EQ(light->m_FlickerInterval, 0.2f);
    EXPECT_EQ(light->m_On, 1);
    // FAct 1 makes the light follow the target. The actor and the particle exclude each other, so
    // the particle pointer stays null.
    EXPECT_EQ(light->m_FollowedActor.get(), gun);
    EXPECT_EQ(light->m_pFollowedParticle, nullptr);
    EXPECT_EQ(light->m_HotPointName, x_std::string("Muzzle"));

    // No level is named for this particle, yet its light is found in the test's level, because the
    // event spawns into the top level.
    PlacedParticle spark;
    spark.m_Position = vector3(7.0f, 0.0f, 0.0f);
    e->Apply(&spark);
    // The same event was applied twice and made two lights, so applying it does not use it up.
    ASSERT_EQ(Lights().size(), 2u);
    EXPECT_EQ(Lights()[1]->m_pFollowedParticle, &spark);
    EXPECT_EQ(Lights()[1]->m_FollowedActor.get(), nullptr);
    EXPECT_FLOAT_EQ(Lights()[1]->m_Position.x, 7.0f);
    // Without FAct the light still spawns at the gun but keeps no reference to it.
    Make("LFla", "")->Apply(nullptr, nullptr, gun);
    EXPECT_EQ(Lights()[2]->m_Follow, 0);
    EXPECT_EQ(Lights()[2]->m_FollowedActor.get(), nullptr);
}

TEST_F(FlashEventsTest, MaterialFlashTimesMaterialAndMissingMesh)
{
    for (auto& e : Both<CFlashLinkEvent>("Flsh", "*C = 2 *a = 30 *b = 255 *n = 4 *m = \"Glass\""))
    {
        auto& f = static_cast<CFlashLinkEvent&>(*e);
        EXPECT_EQ(f.m_ColorType, 2);
        EXPECT_EQ(f.m_A, 30);
        EXPECT_EQ(f.m_B, 255);
        EXPECT_EQ(f.m_Count, 4);
        EXPECT_EQ(f.m_Material, x_std::string("Glass"));
    }
    // This actor has no geometry and so nothing to flash: no flasher may be attached to it.
    auto* bare = Add<CActor>();
    auto  all  = Make("Flsh", "*C = 1 *a = 30 *b = 255 *n = 2");
    all->Apply(nullptr, nullptr, bare);
    all->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(bare->FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorFlasher::m_Id), nullptr);
    // Both calls are narrated, even the one with no target. When the event names no material, the
    // text says <All>.
    EXPECT_EQ(Narrations(), std::vector<std::string>(2, "Flash event link (material:<All>)"));

    // The red flash model of skinned meshes, its material global 9.
    FlashModelFixture red(CActorFlasher::m_FlashDynamicMaterial[CActorFlasher::COLOR_RED], 9);
    auto*             window = Add<CActor>("window");
    CGeometry*        g      = new CGeometry(window, "window.geo", nullptr, 1);
    auto*             mesh   = new OneMaterialMesh;
    // Type 2 goes with the m_FlashDynamicMaterial table, where the red model was installed above.
    // The forced material 9 expected below comes from that entry.
    mesh->m_Type             = 2;
    g->ReplaceMesh(mesh);
    window->SetGeometry(g);
    // Looks the flasher up afresh at each use and yields null when there is none, so the test does
    // not depend on one flasher object surviving the next Apply. The cast relies on the flasher's
    // own id being asked for.
    const auto flasherOf = [&]
    { return static_cast<CActorFlasher*>(window->FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorFlasher::m_Id)); };
    all->Apply(nullptr, nullptr, window);
    CActorFlasher* flash = flasherOf();
    ASSERT_NE(flash, nullptr);
    EXPECT_FALSE(flash->HasEnded());
    EXPECT_EQ(flash->m_Color, CActorFlasher::COLOR_RED);
    // The event counts its times in sixtieths of a second: a = 30 gives 30 / 60 = 0.5 on, and b =
    // 255 gives 255 / 60 = 4.25 off.
    EXPECT_FLOAT_EQ(flash->m_OnTime, 0.5f);
    EXPECT_FLOAT_EQ(flash->m_OffTime, 4.25f);
    EXPECT_EQ(flash->m_Count, 2);
    // A material of -1 stands for the whole mesh.
    EXPECT_EQ(flash->m_Material, -1);
    // The forced material is checked only after an update, as it is the flasher's Update that
    // shows the flash on the mesh.
    flash->Update(*window, 1.0f / 60.0f);
    EXPECT_EQ(mesh->m_ForcedMaterial, 9); // the whole mesh shows the flash

    auto glass = Make("Flsh", "*C = 1 *m = \"Glass\"");
    glass->Apply(nullptr, nullptr, window);
    // The name goes through the mesh twice: "Glass" is local 0, and local 0 is global 5. The
    // flasher keeps the global index.
    EXPECT_EQ(flasherOf()->m_Material, 5);
    EXPECT_TRUE(Warnings().empty());
    auto steel = Make("Flsh", "*C = 1 *m = \"Steel\"");
    steel->Apply(nullptr, nullptr, window);
    // A name the mesh does not know is no reason to drop the flash: it falls back to the whole
    // mesh and leaves a warning.
    EXPECT_EQ(flasherOf()->m_Material, -1);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Flash event - material 'Steel' not found on '" +
                                                   std::string(window->IdText()) + "'"});
    // The narration repeats the name as written in the event, although the mesh has no such
    // material.
    EXPECT_EQ(Narrations().back(), "Flash event link (material:Steel)");
}

TEST_F(FlashEventsTest, BlurPropertiesSetTheLevelsBlur)
{
    for (auto& e : Both<CLinkEventToBlurEffect>("Blur", ""))
    {
        auto& b = static_cast<CLinkEventToBlurEffect&>(*e);
        EXPECT_EQ(b.m_Setting, 0);
        // The times and the distance start at -1, which sets a key that was left out apart from
        // one given as 0.
        EXPECT_FLOAT_EQ(b.m_In, -1.0f);
        EXPECT_FLOAT_EQ(b.m_Out, -1.0f);
        EXPECT_FLOAT_EQ(b.m_Life, -1.0f);
        EXPECT_FLOAT_EQ(b.m_Distance, -1.0f);
    }
    for (auto& e :
         Both<CLinkEventToBlurEffect>("Blur", "*sett = 1 *btex = \"mask\" *in = 1 *out = 2 *life = 3 *bdst = 4"))
    {
        auto& b = static_cast<CLinkEventToBlurEffect&>(*e);
        EXPECT_EQ(b.m_Setting, 1);
        EXPECT_EQ(b.m_Mask, x_std::string("mask"));
        EXPECT_FLOAT_EQ(b.m_Life, 3.0f);
        EXPECT_FLOAT_EQ(b.m_Distance, 4.0f);
        CActor* target = Add<CActor>();
        // Applied before the level is given a blur effect, and then with no target at all: both
        // must pass quietly, as the check for warnings at the end confirms.
        e->Apply(nullptr, nullptr, target);
        e->Apply(nullptr, nullptr, nullptr);
        // A game level's blur takes the times and the distance.
        ASSERT_NE(target->m_pLevel, nullptr);
        CBlurEffect blur;
        // The effect is a local of this loop, so the level's pointer is cleared right after Apply,
        // before the effect goes out of scope.
        target->m_pLevel->m_pBlurEffect = &blur;
        e->Apply(nullptr, nullptr, target);
        target->m_pLevel->m_pBlurEffect = nullptr;
        // The four keys have four different values, so a swapped pair would show: bdst 4 is the
        // focus distance, in 1 and out 2 are the fades, and life 3 is the hold time.
        EXPECT_FLOAT_EQ(blur.m_focusDistance, 4.0f);
        EXPECT_FLOAT_EQ(blur.m_fadeInTime, 1.0f);
        EXPECT_FLOAT_EQ(blur.m_fadeOutTime, 2.0f);
        EXPECT_FLOAT_EQ(blur.m_holdTime, 3.0f);
        EXPECT_FLOAT_EQ(blur.m_timer, 0.0f);
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(SpawnParticleEventTest, PropertiesWithTheYawNeverSet)
{
    for (auto& e : Both<CLinkEventToCorvaneSpawnParticle>("WSpP", ""))
    {
        auto& s = static_cast<CLinkEventToCorvaneSpawnParticle&>(*e);
        EXPECT_TRUE(s.m_Name.empty());
        EXPECT_EQ(s.m_Flags, 0);
        EXPECT_EQ(s.m_Relationship, 0);
        // Here -1 means that no hot point is known, neither given by HPX nor looked up by name.
        EXPECT_EQ(s.m_HotPointIndex, -1);
    }
    // There are keys for pitch and roll but none for yaw, so the yaw checked below must still be
    // 0.
    const std::string keys = "*Name = \"Sparks\" *FAct = 1 *F = 3 *AR = 1 *HPNm = \"Hand\" *OffX = 1 *OffY = 2 "
                             "*OffZ = 3 *OffP = 0.5 *OffR = 0.25 *ORel = 1 *UOff = 1 *Mimc = 1 *ASVl = 1 *PIsP = 1 "
                             "*NN = \"Hit\" *KlAf = 1 *SPlr = 1 *MNam = \"M\"";
    for (auto& e : Both<CLinkEventToCorvaneSpawnParticle>("WSpP", keys))
    {
        auto& s = static_cast<CLinkEventToCorvaneSpawnParticle&>(*e);
        EXPECT_EQ(s.m_Name, x_std::string("Sparks"));
        EXPECT_EQ(s.m_FollowActor, 1);
        EXPECT_EQ(s.m_Flags, 3);
        EXPECT_EQ(s.m_Relationship, 1);
        EXPECT_EQ(s.m_HotPointName, x_std::string("Hand"));
        EXPECT_FLOAT_EQ(s.m_Offset.y, 2.0f);
        EXPECT_FLOAT_EQ(s.m_Rotation.yaw, 0.0f);
        EXPECT_FLOAT_EQ(s.m_Rotation.pitch, 0.5f);
        EXPECT_FLOAT_EQ(s.m_Rotation.roll, 0.25f);
        // The six flags were each given as 1, so the sum is 6 only when all were stored; one left
        // at 0 would give 5.
        EXPECT_EQ(s.m_Relative + s.m_UseOffset + s.m_Mimic + s.m_AddVelocity + s.m_PlayerIsOwner + s.m_KillAfter, 6);
        EXPECT_EQ(s.m_NotifyName, x_std::string("Hit"));
        // The keys SPlr and MNam must still be accepted and stored, so that texts containing them
        // can be read.
        EXPECT_EQ(s.m_Unused[0], 1);
        EXPECT_EQ(s.m_UnusedName, x_std::string("M"));
    }
}

TEST_F(SpawnParticleEventTest, AtTheCollisionPointOnlyWhileOneIsHandled)
{
    auto* crate       = Add<ChoosingActor>();
    // The crate stands away from the contact point set below, so the recorded point shows which of
    // the two places was used.
    crate->m_Position = vector3(1.0f, 2.0f, 3.0f);
    auto e            = Make("WSpP", "*Name = \"Sparks\" *F = 1");
    e->Apply(nullptr, crate, crate);
    EXPECT_TRUE(m_Recorder.spawns.empty()) << "outside a collision response";
    CCollision hit;
    hit.m_Contact.m_Point       = vector3(4.0f, 0.0f, 6.0f);
    // The level's current collision is what marks a collision response. The same event that did
    // nothing a moment ago now has a contact point to spawn at.
    m_Level.m_pCurrentCollision = &hit;
    e->Apply(nullptr, crate, crate);
    // With the collision still set, only the refused name can stop this third application.
    crate->refuse = true;
    e->Apply(nullptr, crate, crate);
    // The collision is a local of the test, so the level must not keep pointing to it.
    m_Level.m_pCurrentCollision = nullptr;
    ASSERT_EQ(m_Recorder.spawns.size(), 1u);
    EXPECT_EQ(m_Recorder.spawns[0].name, "Sparks");
    EXPECT_FLOAT_EQ(m_Recorder.spawns[0].point.x, 4.0f);
    EXPECT_FLOAT_EQ(m_Recorder.spawns[0].point.z, 6.0f);
}

TEST_F(SpawnParticleEventTest, OnTheActorWithMimicVelocityAndTheActorTold)
{
    auto* target       = Add<ChoosingActor>();
    auto* source       = Add<CActor>();
    // Target and source stand at different places, so the checks can tell whose position was used.
    target->m_Position = vector3(1.0f, 2.0f, 3.0f);
    source->m_Position = vector3(9.0f, 8.0f, 7.0f);
    Make("WSpP", "*AR = 1")->Apply(nullptr, source, target); // no name
    Make("WSpP", "*Name = \"Smoke\" *AR = 1")->Apply(nullptr, nullptr, nullptr);
    EXPECT_TRUE(m_Recorder.spawns.empty());
    // Without a player camera to sweep from, a hot point index spawns there
    // without a sweep.
    auto e = Make("WSpP", "*Name = \"Smoke\" *AR = 1 *Mimc = 1 *ASVl = 1 *NN = \"Puff\" *HPX = 0");
    e->Apply(nullptr, source, target);
    ASSERT_EQ(m_Recorder.spawns.size(), 1u);
    EXPECT_EQ(m_Recorder.spawns[0].name, "Smoke");
    EXPECT_EQ(m_Recorder.spawns[0].spawner, target);
    EXPECT_EQ(m_Recorder.spawns[0].hotPoint, 0);
    // The spawn itself was asked for at the target, whose x is 1. Mimc then acts on the returned
    // emitter, which is why the next check finds the source's x of 9 there.
    EXPECT_FLOAT_EQ(m_Recorder.spawns[0].point.x, 1.0f);
    EXPECT_FLOAT_EQ(m_Recorder.emitter.m_Position.x, 9.0f) << "placed like the source";
    // The name in NN is passed to the target together with the new emitter, once for the spawn.
    ASSERT_EQ(target->told.size(), 1u);
    EXPECT_EQ(target->told[0].first, &m_Recorder.emitter);
    EXPECT_EQ(target->told[0].second, "Puff");
    target->refuse = true;
    e->Apply(nullptr, source, target);
    EXPECT_EQ(m_Recorder.spawns.size(), 1u) << "the chosen name gates";
    // With no target the source spawns its own.
    Make("WSpP", "*Name = \"Smoke\" *AR = 1")->Apply(nullptr, source, nullptr);
    ASSERT_EQ(m_Recorder.spawns.size(), 2u);
    EXPECT_EQ(m_Recorder.spawns[1].spawner, source);
}

// "PIsP" hands the effect to player 0: the player owns it and the actor lets
// go of it. Without the flag, or without a player, the actor keeps it.
TEST_F(SpawnParticleEventTest, ThePlayerIsMadeTheOwnerOfTheEffect)
{
    auto*   target = Add<ChoosingActor>();
    // The player is only added as an actor here; whether the level counts it as a player is
    // decided by each case through m_Players.
    CActor* player = Add<CPlayer>();
    const struct
    {
        const char* what;
        const char* keys;
        bool        withPlayer;
        CActor*     owner;
    } cases[] = {
        {"handed to the player", "*Name = \"Smoke\" *PIsP = 1", true, player},
        {"not handed", "*Name = \"Smoke\"", true, nullptr},
        {"no player to hand it to", "*Name = \"Smoke\" *PIsP = 1", false, nullptr},
    };
    for (const auto& c : cases)
    {
        m_Level.m_Players.clear();
        if (c.withPlayer)
            m_Level.m_Players.push_back(player);
        // The emitter is shared by all cases, so the owner set by the first one must be wiped or
        // the second would seem to be handed over too.
        m_Recorder.emitter.m_SpawnVars.m_Spawner = nullptr;
        target->letGo.clear();
        Make("WSpP", c.keys)->Apply(nullptr, nullptr, target);
        // The recorder does not copy the spawn variables into its emitter, so a null owner here
        // means that the event did not set one.
        EXPECT_EQ(m_Recorder.emitter.GetActor(), c.owner) << c.what;
        // Only a hand-over makes the actor let go, and it does so exactly once.
        EXPECT_EQ(target->letGo.size(), c.owner ? 1u : 0u) << c.what;
    }
    m_Level.m_Players.clear();
}

TEST_F(SpawnParticleEventTest, FromAParticleAtItsPlaceOffsetTurnedAndKilled)
{
    auto*          root = Add<ChoosingActor>();
    PlacedParticle spark(&m_Level);
    // A particle has no target to name as the spawner, so its root actor takes that part: it is
    // recorded as the spawner, and it is asked to choose the name.
    spark.m_pRootActor = root;
    spark.m_Position   = vector3(1.0f, 2.0f, 3.0f);
    spark.m_Velocity   = vector3(0.0f, 5.0f, 0.0f);
    // The place is given both as position and in the matrix, so both agree whichever of them is
    // read.
    spark.m_Matrix.SetTranslation(vector3(1.0f, 2.0f, 3.0f));
    // Its own address serves as the tracking id, which makes the key in the record easy to
    // recognise.
    spark.SetTrackingId(&spark);

    // Offsets without UOff are ignored.
    Make("WSpP", "*Name = \"Ember\" *OffX = 5 *OffP = 1")->Apply(&spark);
    ASSERT_EQ(m_Recorder.spawns.size(), 1u);
    // The x stays at 1; had OffX been used, it would be 6.
    EXPECT_FLOAT_EQ(m_Recorder.spawns[0].point.x, 1.0f);
    EXPECT_FLOAT_EQ(m_Recorder.spawns[0].placement.GetRow(1).y, 1.0f) << "no rotation";
    EXPECT_EQ(m_Recorder.spawns[0].spawner, root);
    EXPECT_EQ(m_Recorder.spawns[0].key, &spark);
    EXPECT_TRUE(spark.IsAlive());

    // UOff now switches the offset on: the spark's y of 2 plus OffY 2 gives 4, while x stays at 1.
    Make("WSpP", "*Name = \"Ember\" *UOff = 1 *OffY = 2 *ASVl = 1 *KlAf = 1")->Apply(&spark);
    ASSERT_EQ(m_Recorder.spawns.size(), 2u);
    // Within the reach of the engine's sine and cosine.
    EXPECT_NEAR(m_Recorder.spawns[1].point.y, 4.0f, 2e-3f);
    EXPECT_NEAR(m_Recorder.spawns[1].point.x, 1.0f, 2e-3f);
    EXPECT_NEAR(m_Recorder.spawns[1].placement.GetRow(0).x, 1.0f, 2e-3f) << "yaw stays 0";
    EXPECT_NEAR(m_Recorder.spawns[1].placement.GetRow(0).z, 0.0f, 2e-3f) << "yaw stays 0";
    // ASVl passes the spark's velocity on to the new emitter.
    EXPECT_FLOAT_EQ(m_Recorder.emitter.m_Velocity.y, 5.0f);
    // KlAf ends the particle that started the effect; the spawn before, without that key, left it
    // alive.
    EXPECT_FALSE(spark.IsAlive());

    root->refuse = true;
    Make("WSpP", "*Name = \"Ember\"")->Apply(&spark);
    EXPECT_EQ(m_Recorder.spawns.size(), 2u);
}

TEST_F(SpawnParticleEventTest, TheHotPointNameIsLookedUpOnceAndKept)
{
    // "hand" is index 1 in the first type and index 0 in the second, so the index shows which type
    // the name was looked up in.
    GiveHotPoints(m_HandType, {"base", "hand"});
    GiveHotPoints(m_OtherType, {"hand"});
    auto* gunman       = Add<CActor>();
    gunman->m_Position = vector3(2.0f, 0.0f, 0.0f);
    gunman->SetActorTypeInfo(&m_HandType);
    auto  e     = Make("WSpP", "*Name = \"Flash\" *AR = 1 *HPNm = \"hand\"");
    auto& spawn = static_cast<CLinkEventToCorvaneSpawnParticle&>(*e);
    e->Apply(nullptr, gunman, gunman);
    EXPECT_EQ(spawn.m_HotPointIndex, 1);
    gunman->SetActorTypeInfo(&m_OtherType);
    // The index is stored in the event and not with the actor, so a new type on the actor does not
    // cause a second lookup: it stays 1, where a fresh one would give 0.
    e->Apply(nullptr, gunman, gunman);
    EXPECT_EQ(spawn.m_HotPointIndex, 1) << "kept from the first application";
    ASSERT_EQ(m_Recorder.spawns.size(), 2u);
    EXPECT_EQ(m_Recorder.spawns[0].hotPoint, 1);
    // The gunman stands at height 0 and the hot point is 1 above him, so a height of 1 shows that
    // the hot point was used.
    EXPECT_FLOAT_EQ(m_Recorder.spawns[0].point.y, 1.0f) << "at the hot point";
    EXPECT_EQ(m_Recorder.spawns[1].hotPoint, 1);
}

TEST_F(SpawnParticleEventTest, AWallNearTheCameraMovesTheSpawnOffTheHotPoint)
{
    GiveHotPoints(m_HandType, {"hand"});
    auto* player        = new CPlayer;
    player->m_TypeFlags = CPlayer::TYPE_PLAYER;
    m_Level.SpawnActor(player, nullptr);
    auto* camera = new CCamera;
    m_Level.AddActor(camera, nullptr);
    // The camera is at height 1 and the hot point at (0, 1, 20), so the line between them runs
    // straight along z, through the places where the wall is put.
    camera->SetPosition(vector3(0.0f, 1.0f, 0.0f));
    // The sweep starts from the player's camera; without one the event spawns at the hot point
    // unchecked, as an earlier test shows.
    player->m_pCamera = camera;
    auto* gunman      = Add<CActor>();
    gunman->SetActorTypeInfo(&m_HandType);
    gunman->SetPosition(vector3(0.0f, 0.0f, 20.0f));
    auto e = Make("WSpP", "*Name = \"Flash\" *AR = 1 *HPNm = \"hand\" *OffX = 3");
    // The wall beyond 10 units: nothing blocks, the hot point and offset stay.
    CActor* wall = AddWall(vector3(0.0f, 1.0f, 15.0f));
    // The wall has radius 1 and reaches from z 14 to 16. It lies on the line to the hot point but
    // is too far from the camera to count.
    e->Apply(nullptr, gunman, gunman);
    ASSERT_EQ(m_Recorder.spawns.size(), 1u);
    EXPECT_EQ(m_Recorder.spawns[0].hotPoint, 0);
    EXPECT_FLOAT_EQ(m_Recorder.spawns[0].point.y, 1.0f);
    // Within 10 units of the camera: no hot point and no offset.
    wall->SetPosition(vector3(0.0f, 1.0f, 5.0f));
    // The wall now reaches from z 4 to 6, well within the 10 units.
    e->Apply(nullptr, gunman, gunman);
    ASSERT_EQ(m_Recorder.spawns.size(), 2u);
    EXPECT_EQ(m_Recorder.spawns[1].hotPoint, -1);
    // Had the offset been kept, x would be 3. The effect falls back to the gunman's own place, x 0
    // and z 20, and not to the point where the wall was hit.
    EXPECT_FLOAT_EQ(m_Recorder.spawns[1].point.x, 0.0f);
    EXPECT_FLOAT_EQ(m_Recorder.spawns[1].point.z, 20.0f);
}
