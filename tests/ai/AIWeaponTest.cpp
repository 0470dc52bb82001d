// The AI weapon: where a shot starts and where it goes, its pellets, flash,
// shell and sounds, the refire pause, the clip, automatic bursts and the
// dropped copy. Shots are caught by a particle container that notes each
// spawn; the muzzle test sweeps a wall built by the collision writer.
#include "ai/AIWeapon.h"

#include "../collision/CollisionTestSupport.h"
#include "HearingProbe.h"
#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "ai/BaseAI.h"
#include "ai/TargettingEnemyAI.h"
#include "audio/Sounds.h"
#include "base/x_printf.h"
#include "base/x_random.h"
#include "collision/BasicPhysics.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "game/level/Level.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemMemory.h"
#include "particles/SpawnParticleVars.h"
#include "rules/DroppedWeapon.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Every spawn asked of the level's particles; each answered with an emitter
// moving forward at the chosen speed, or refused.
class AIWeaponRecorder : public CParticleContainer
{
public:
    // One call as the weapon made it. A refused spawn is noted too, with m_pMade null, so a test
    // can tell a weapon that asked and got nothing from one that did not ask.
    struct Spawn
    {
        std::string   m_Name;
        matrix4       m_Matrix;
        u32           m_Flags;
        s8            m_HotPoint;
        const CActor* m_pSpawner;
        CParticle*    m_pMade;
    };
    // The call is noted after the emitter is made so that the entry can point to it. Missing vars
    // are noted as flags 0, hot point -1 and no spawner. The emitter moves along z at
    // m_StartSpeed, -10 by default, which is forward for a yaw of 0; the velocity test reads it
    // back after the weapon has changed it.
    CEmit* SpawnParticle(const char* name, int, const matrix4& m, const CSpawnParticleVars* vars) override
    {
        CEmit* made = nullptr;
        if (!m_Refuse)
        {
            m_Made.push_back(std::make_unique<CEmit>());
            made             = m_Made.back().get();
            made->m_Velocity = vector3(0.0f, 0.0f, m_StartSpeed);
        }
        m_Spawns.push_back({name ? name : "", m, vars ? vars->m_Flags : 0u, vars ? vars->m_HotPoint : s8(-1),
                            vars ? vars->m_Spawner.get() : nullptr, made});
        return made;
    }
    int Count(const std::string& name) const
    {
        int n = 0;
        for (const Spawn& s : m_Spawns)
            n += s.m_Name == name;
        return n;
    }
    // Searches from the newest entry back; null means no spawn of that name. The pointer goes into
    // m_Spawns and is good until the next spawn, which may move the vector's storage.
    const Spawn* Last(const std::string& name) const
    {
        for (auto it = m_Spawns.rbegin(); it != m_Spawns.rend(); ++it)
            if (it->m_Name == name)
                return &*it;
        return nullptr;
    }

    std::vector<Spawn>                  m_Spawns;
    // Holding the emitters by pointer keeps their addresses fixed while the vector grows, so
    // m_pMade and the pointers given to the weapon stay good.
    std::vector<std::unique_ptr<CEmit>> m_Made;
    float                               m_StartSpeed = -10.0f;
    bool                                m_Refuse     = false;
};

std::string g_AIWeaponPrinted;

// Made by name for the dropped copy: "aiweapondrop" a dropped weapon whose
// type is named with folders, "aiweaponplain" a plain actor.
class AIWeaponGame : public CTestGame
{
public:
    CActor* CreateActor(const char* name) override
    {
        const std::string n(name ? name : "");
        // The search is for a part of the name and in lower case, because that is how the type
        // name arrives: the dropping test sets "AIWeaponDrop" and must end up here. Names that
        // match neither word go on to the base game.
        if (n.find("aiweapondrop") != std::string::npos)
        {
            CActor* a = new CDroppedWeapon;
            a->SetActorTypeInfo(&m_DroppedType);
            return a;
        }
        if (n.find("aiweaponplain") != std::string::npos)
            return new CActor;
        return CTestGame::CreateActor(name);
    }
    CActorTypeInfo m_DroppedType;
};

// An AI whose state the shot reads.
class AIWeaponOwnerAI : public CBaseAI
{
};

// The level with the recorder as its particles, the sound trace and the
// debug printing caught. Declared first: the level's actors go before the
// types and the game.
struct AIWeaponWorld
{
    AIWeaponWorld()
    {
        game.m_FrameTime          = 1.0f / 60.0f;
        // The folders and capitals are there to be removed: the dropping test expects the copy to
        // be called "pistol drop".
        game.m_DroppedType.m_Name = "y:\\data\\actors\\weapons\\Pistol Drop";
        CActor::m_MoveDepth = CActor::m_TurnDepth = CActor::m_ScaleDepth = 0;
        level.m_pParticles                                               = &particles;
        CSounds::m_pTrace                                                = &trace;
        g_AIWeaponPrinted.clear();
        previousCapture = x_GetPrintCapture();
        // The hook is a plain function pointer, so the lambda cannot capture anything and writes
        // to a global string, which is why that string is cleared for each world. The earlier hook
        // is kept for the destructor to put back.
        x_SetPrintCapture([](const char* text) { g_AIWeaponPrinted += text; });
    }
    // The particles and the trace are declared after the level and so are destroyed before it; the
    // level and the sound code must drop their pointers to them here, before the level's actors
    // are torn down. The typed actors give up their types while those still exist.
    ~AIWeaponWorld()
    {
        x_SetPrintCapture(previousCapture);
        CSounds::m_pTrace             = nullptr;
        level.m_pParticles            = nullptr;
        level.m_pWorldCollisionOctree = nullptr;
        for (CActor* a : typed)
            a->SetActorTypeInfo(nullptr);
    }

    // A test that needs another class passes its own actor; otherwise a plain one is made. At a
    // yaw of 0 the owner faces -z.
    CActor* AddOwner(const vector3& p, float yaw, CActor* owner = nullptr)
    {
        if (!owner)
            owner = new CActor;
        level.AddActor(owner, nullptr);
        owner->SetPosition(p);
        owner->SetRotations(0.0f, yaw, 0.0f);
        return owner;
    }
    // A weapon at p held by the owner, set up as the level would, shooting
    // "Pellet".
    CAIWeapon* AddWeapon(CActor* owner, const vector3& p)
    {
        CAIWeapon* gun = new CAIWeapon;
        level.AddActor(gun, nullptr);
        // With -1 for both hot points the weapon is not tied to a place on its owner, so the
        // position set below is where its shots start. Tests that change the clip fields
        // afterwards call Setup again to fill the clip.
        gun->SetOwner(owner, -1, -1);
        gun->m_PrimaryName = "Pellet";
        gun->Setup();
        gun->SetPosition(p);
        return gun;
    }
    void Type(CActor* actor, CActorTypeInfo& type)
    {
        actor->SetActorTypeInfo(&type);
        typed.push_back(actor);
    }
    // A wall across x = 20 (z -5 to 5, y 0 to 5), faced both ways, as the
    // level's world.
    void AddWall()
    {
        TOOLS_CollMesh mesh;
        const vector3  a(20, 0, -5), b(20, 0, 5), c(20, 5, 5), d(20, 5, -5);
        // Two triangles make the rectangle, and the same corners in reverse order make its back,
        // so that a sweep from either side meets a front face.
        AddTriangle(mesh, a, b, c);
        AddTriangle(mesh, a, c, d);
        AddTriangle(mesh, c, b, a);
        AddTriangle(mesh, d, c, a);
        octree = LoadMesh(mesh);
        ASSERT_TRUE(octree.loaded);
        CActor* world = new CActor;
        level.AddActor(world, nullptr);
        level.m_pWorldActor = world;
        world->m_TypeFlags  = 2;
        world->m_SolidMask  = 1;
        world->m_PublicSettings |= CActor::PUBLIC_IMMOVABLE;
        world->SetCollision(0.0f, 0);
        COctreeCollisionPart* part = new COctreeCollisionPart(octree.octree.get());
        world->m_pCollisionGeometry->AddPart(part, *world);
        part->SetRadius();
        // SetCollision gave the actor a radius of 0 before the part was added, so the sphere it
        // holds is out of date. Marking it so lets SetSphere work it out again with the part in
        // place, and the world sphere is then refreshed from the result. The order of these calls
        // matters.
        world->m_pCollisionGeometry->m_SphereIsCurrent = 0;
        world->m_pCollisionGeometry->SetSphere(world);
        world->RefreshWorldSphere();
        world->SetCollides(true);
        level.SetupWorldCollisionOctree();
    }
    bool Traced(const std::string& line) const
    {
        for (const x_std::string& l : trace)
            if (std::string(l.c_str()).find(line) != std::string::npos)
                return true;
        return false;
    }

    // The octree stands before the level because the world actor's collision part points into it
    // and must not outlive it.
    AIWeaponGame               game;
    ScopedGame                 installed{game};
    LoadedOctree               octree;
    CLevel                     level;
    AIWeaponRecorder           particles;
    std::vector<x_std::string> trace;
    std::vector<CActor*>       typed;
    x_PrintCaptureFn           previousCapture = nullptr;
};

// The base library's sine is good to about 1e-4.
void AIWeaponExpectNear(const vector3& a, const vector3& b, const char* what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The direction a spawn leaves in: its matrix's -Z axis.
vector3 AIWeaponForward(const matrix4& m) { return -m.GetRow(2); }

vector3 AIWeaponUnit(const vector3& v) { return v * (1.0f / v.Length()); }
} // namespace

// ---- A shot -------------------------------------------------------------------------

TEST(AIWeaponShot, AimIsLimitedAroundTheOwnersFacing)
{
    AIWeaponWorld w;
    const float   yaw   = 0.3f;
    CActor*       owner = w.AddOwner(vector3(0, 0, 0), yaw);
    const vector3 muzzle(0, 1, 0);
    CAIWeapon*    gun = w.AddWeapon(owner, muzzle);
    // At a yaw of 0 these would be -z and +x. With 0.3, limits measured from the world's axes
    // instead of the owner's facing would give other directions and be noticed.
    const vector3 facing(-std::sin(yaw), 0, -std::cos(yaw));
    const vector3 side(std::cos(yaw), 0, -std::sin(yaw));
    const vector3 up(0, 1, 0);
    const float   c45 = std::cos(X_PI / 4);
    // Pitch and yaw are each held to 45 degrees. A target 90 degrees to the side is turned back to
    // facing + side, which is 45; a target 1000 up and 1 ahead is almost straight up and becomes
    // equal parts of facing and up. With m_LimitYaw off the yaw is free. The last target lies
    // inside both limits and is aimed at exactly.
    const struct
    {
        const char* what;
        vector3     target;
        bool        limitYaw;
        vector3     direction;
    } cases[] = {
        {"straight ahead at muzzle height", muzzle + facing * 10.0f, true, facing},
        {"90 degrees to the side", muzzle + side * 10.0f, true, AIWeaponUnit(facing + side)},
        {"90 degrees to the other side", muzzle - side * 10.0f, true, AIWeaponUnit(facing - side)},
        {"to the side, yaw not limited", muzzle + side * 10.0f, false, side},
        {"far above", muzzle + up * 1000.0f + facing, true, facing * c45 + up * c45},
        {"far below", muzzle - up * 1000.0f + facing, true, facing * c45 - up * c45},
        {"slightly up and left", muzzle + facing * 10.0f + up + side * -2.0f, true,
         AIWeaponUnit(facing * 10.0f + up + side * -2.0f)},
    };
    for (const auto& c : cases)
    {
        gun->m_LimitYaw = c.limitYaw ? 1 : 0;
        gun->FireParticle(c.target, -1, 0);
        const AIWeaponRecorder::Spawn* s = w.particles.Last("Pellet");
        ASSERT_NE(s, nullptr) << c.what;
        AIWeaponExpectNear(AIWeaponForward(s->m_Matrix), c.direction, c.what);
        AIWeaponExpectNear(s->m_Matrix.GetTranslation(), muzzle, c.what);
    }
    // Straight ahead: the yaw angle is the owner's, the matrix upright.
    gun->FireParticle(muzzle + facing * 10.0f, -1, 0);
    const matrix4& m = w.particles.Last("Pellet")->m_Matrix;
    AIWeaponExpectNear(m.GetRow(0), vector3(std::cos(yaw), 0, -std::sin(yaw)), "x axis");
    AIWeaponExpectNear(m.GetRow(1), up, "y axis");
}

TEST(AIWeaponShot, InaccuracyDrawsPitchThenYawEvenWhenZero)
{
    AIWeaponWorld w;
    CActor*       owner = w.AddOwner(vector3(0, 0, 0), 0.0f);
    const vector3 muzzle(0, 1, 0);
    const vector3 ahead = muzzle + vector3(0, 0, -10);
    CAIWeapon*    gun   = w.AddWeapon(owner, muzzle);

    // Only the pitch has a range: the first draw is the pitch error.
    x_srand(7);
    // The same seed and the same draw tell beforehand which error the weapon will use. If the yaw
    // were drawn first, it would use up this number and the pitch would come out differently.
    const float pitch = x_frand(-0.2f, 0.2f);
    x_srand(7);
    gun->SetInaccuracy(0.0f, 0.2f);
    gun->FireParticle(ahead, -1, 0);
    EXPECT_NEAR(AIWeaponForward(w.particles.Last("Pellet")->m_Matrix).y, std::sin(pitch), 1e-3f);
    // Makes sure that the seed gives an error large enough to see; near 0 the check above would
    // prove little.
    EXPECT_GT(std::fabs(pitch), 0.01f);
    float yawOut = -1, pitchOut = -1;
    gun->GetInaccuracy(&yawOut, &pitchOut);
    EXPECT_EQ(yawOut, 0.0f);
    EXPECT_EQ(pitchOut, 0.2f);

    // Set to zero it still draws twice, to no visible effect.
    CAIWeapon* plain = w.AddWeapon(owner, muzzle);
    x_srand(11);
    plain->FireParticle(ahead, -1, 0);
    // The next random number is a fingerprint of the draws made before it. A weapon whose
    // inaccuracy was not set and one that was set to zero leave different fingerprints, although
    // both shoot straight.
    const int afterPlain = x_irand(0, 1 << 30);
    gun->SetInaccuracy(0.0f, 0.0f);
    x_srand(11);
    gun->FireParticle(ahead, -1, 0);
    const int afterZero = x_irand(0, 1 << 30);
    AIWeaponExpectNear(AIWeaponForward(w.particles.Last("Pellet")->m_Matrix), vector3(0, 0, -1), "zero error");
    x_srand(11);
    // Two draws by hand followed by a shot from the plain weapon end at the fingerprint of the
    // zero weapon, so setting the inaccuracy to zero costs exactly two draws. Dropping them as
    // needless would shift the random numbers that come after.
    x_frand(0.0f, 0.0f);
    x_frand(0.0f, 0.0f);
    plain->FireParticle(ahead, -1, 0);
    EXPECT_EQ(x_irand(0, 1 << 30), afterZero);
    EXPECT_NE(afterPlain, afterZero);
}

TEST(AIWeaponShot, PelletCountsAndSpread)
{
    // The pellet counts of 40 shots from one seed.
    auto counts = [](u8 minPellets, u8 maxPellets, std::vector<int>* matrices = nullptr)
    {
        AIWeaponWorld w;
        CActor*       owner = w.AddOwner(vector3(0, 0, 0), 0.0f);
        CAIWeapon*    gun   = w.AddWeapon(owner, vector3(0, 1, 0));
        gun->m_MinPellets   = minPellets;
        gun->m_MaxPellets   = maxPellets;
        gun->m_SpreadLR     = 0.1f;
        gun->m_SpreadUD     = 0.1f;
        std::vector<int> n;
        // The same seed in each call makes two calls comparable shot by shot, which the check of
        // the swapped bounds below needs.
        x_srand(5);
        for (int shot = 0; shot < 40; ++shot)
        {
            const int before = w.particles.Count("Pellet");
            gun->FireParticle(vector3(0, 1, -10), -1, 0);
            n.push_back(w.particles.Count("Pellet") - before);
        }
        // With three pellets a shot, entries 0 to 2 are the first shot, as this weapon has been
        // given no flash or shell to mix in.
        if (matrices && w.particles.m_Spawns.size() >= 3)
        {
            // Each pellet of a shot has a spread of its own, within the limits.
            const auto&   s = w.particles.m_Spawns;
            const vector3 a = AIWeaponForward(s[0].m_Matrix), b = AIWeaponForward(s[1].m_Matrix),
                          d = AIWeaponForward(s[2].m_Matrix);
            matrices->push_back((a - b).Length() > 1e-4f && (b - d).Length() > 1e-4f && (a - d).Length() > 1e-4f);
            // The spread is 0.1 each way, so the widest angle is about sqrt(0.01 + 0.01) = 0.141;
            // the limit of 0.1 * 1.5 = 0.15 leaves a little room.
            for (const vector3& v : {a, b, d})
                matrices->push_back(std::acos(-v.z) < 0.1f * 1.5f);
        }
        return n;
    };
    const struct
    {
        u8  minPellets, maxPellets;
        int fewest, most;
    } cases[] = {
        {1, 1, 1, 1},
        {3, 3, 3, 3},
        {0, 0, 0, 0},
        {2, 5, 2, 5},
    };
    for (const auto& c : cases)
    {
        const std::vector<int> n = counts(c.minPellets, c.maxPellets);
        EXPECT_GE(*std::min_element(n.begin(), n.end()), c.fewest) << int(c.minPellets) << "-" << int(c.maxPellets);
        EXPECT_LE(*std::max_element(n.begin(), n.end()), c.most) << int(c.minPellets) << "-" << int(c.maxPellets);
        if (c.fewest == c.most)
        {
            EXPECT_EQ(*std::min_element(n.begin(), n.end()), c.most);
        }
    }
    // Written the wrong way round: drawn from the same range.
    EXPECT_EQ(counts(5, 2), counts(2, 5));
    std::vector<int> spread;
    counts(3, 3, &spread);
    // One entry says that the three directions differ, and three say that each pellet is within
    // the limit.
    EXPECT_EQ(spread, std::vector<int>(4, 1));
}

TEST(AIWeaponShot, NoPelletStillFlashesSoundsSpendsAndPauses)
{
    // The rows fail in different ways: with a count of 0 the weapon asks for no pellet, and with a
    // refusal it asks and gets null. Either way the shot counts as fired: the result is null and
    // the message is printed, but flash, sound, round and pause follow as usual.
    const struct
    {
        const char* what;
        u8          pellets;
        bool        refuse;
        const char* message;
    } cases[] = {
        {"pellet count 0", 0, false, "Weapon particle did not spawn! [Pellet]\n"},
        {"particle refused", 1, true, "Weapon particle did not spawn! [Pellet]\n"},
    };
    for (const auto& c : cases)
    {
        AIWeaponWorld w;
        CActor*       owner = w.AddOwner(vector3(0, 0, 0), 0.0f);
        CAIWeapon*    gun   = w.AddWeapon(owner, vector3(0, 1, 0));
        gun->m_MinPellets = gun->m_MaxPellets = c.pellets;
        gun->m_FlashName                      = "Flash";
        gun->m_UsesClip                       = 1;
        // This makes the weapon scale the speed of the last pellet, and here there is none, so the
        // step must cope with null.
        gun->m_ModifyVelocity                 = 1;
        gun->m_FireSound.Parse("S=12");
        // Setup ran in AddWeapon before the clip was switched on; this second call fills it, so
        // that one shot leaves 5.
        gun->Setup();
        w.particles.m_Refuse = c.refuse;
        EXPECT_EQ(gun->FireParticle(vector3(0, 1, -10), -1, 0), nullptr) << c.what;
        EXPECT_EQ(g_AIWeaponPrinted, c.message) << c.what;
        // The recorder notes refused calls too, so the flash is counted even in the row where it
        // is not made.
        EXPECT_EQ(w.particles.Count("Flash"), 1) << c.what;
        EXPECT_TRUE(w.Traced("PlayASound id 12")) << c.what;
        EXPECT_TRUE(w.Traced("SetSoundDistance id 12 75 0")) << c.what;
        EXPECT_EQ(gun->m_ClipCount, 5) << c.what;
        EXPECT_STREQ(gun->ModeName(), "Reload") << c.what;
    }
    // An empty name: no pellet and no message.
    AIWeaponWorld w;
    CAIWeapon*    gun  = w.AddWeapon(w.AddOwner(vector3(0, 0, 0), 0.0f), vector3(0, 1, 0));
    gun->m_PrimaryName = "";
    gun->FireParticle(vector3(0, 1, -10), -1, 0);
    EXPECT_TRUE(w.particles.m_Spawns.empty());
    EXPECT_EQ(g_AIWeaponPrinted, "");
}

TEST(AIWeaponShot, ChancesOfTheAlternatePelletFlashAndShell)
{
    // A chance of 10 comes true at each of the 20 shots and 0 at none, so the results are fixed
    // without a seed. The alternate takes the place of the pellet, so the two counts add up to 20.
    const struct
    {
        s8  alternate, flash, shell;
        int alternates, flashes, shells; // of 20 shots
    } cases[] = {
        {10, 10, 0, 20, 20, 0},
        {0, 0, 10, 0, 0, 20},
        {0, 10, 0, 0, 20, 0},
    };
    for (const auto& c : cases)
    {
        CActorTypeInfo ownerType; // outlives the world, which lets go of it
        AIWeaponWorld  w;
        ownerType.m_pHotPoints = new CHotPoints;
        CHotPoint* ejector     = new CHotPoint(-1, vector3(0.2f, 1.0f, 0.0f));
        ejector->m_Name        = "Ejector";
        ownerType.m_pHotPoints->Add(ejector);
        CActor* owner = w.AddOwner(vector3(0, 0, 0), 0.0f);
        w.Type(owner, ownerType);
        CAIWeapon* gun           = w.AddWeapon(owner, vector3(0, 1, 0));
        gun->m_AlternateName     = "Slug";
        gun->m_AlternateChance   = c.alternate;
        gun->m_FlashName         = "Flash";
        gun->m_FlashChance       = c.flash;
        gun->m_ShellName         = "Shell";
        // The name is given after Setup has run, so the hot point has to be looked up later than
        // that.
        gun->m_ShellHotPointName = "Ejector";
        gun->m_ShellChance       = c.shell;
        for (int shot = 0; shot < 20; ++shot)
            gun->FireParticle(vector3(0, 1, -10), -1, 0);
        EXPECT_EQ(w.particles.Count("Slug"), c.alternates);
        EXPECT_EQ(w.particles.Count("Pellet"), 20 - c.alternates);
        EXPECT_EQ(w.particles.Count("Flash"), c.flashes);
        EXPECT_EQ(w.particles.Count("Shell"), c.shells);
        if (c.shells)
        {
            // From the owner's hot point.
            const AIWeaponRecorder::Spawn* shell = w.particles.Last("Shell");
            EXPECT_EQ(shell->m_pSpawner, owner);
            AIWeaponExpectNear(shell->m_Matrix.GetTranslation(), vector3(0.2f, 1.0f, 0.0f), "shell");
        }
        if (c.flashes)
        {
            // The flash leaves with the shot, without the pellet spread.
            AIWeaponExpectNear(AIWeaponForward(w.particles.Last("Flash")->m_Matrix), vector3(0, 0, -1), "flash");
        }
    }
}

TEST(AIWeaponShot, SpawnFlagsMarkThePlayersShotsAndItsSpecialAttack)
{
    AIWeaponWorld    w;
    CActor*          plain  = w.AddOwner(vector3(0, 0, 0), 0.0f);
    CActor*          player = w.AddOwner(vector3(0, 0, 0), 0.0f);
    AIWeaponOwnerAI* ai     = static_cast<AIWeaponOwnerAI*>(w.AddOwner(vector3(0, 0, 0), 0.0f, new AIWeaponOwnerAI));
    player->m_TypeFlags |= 8;
    ai->m_TypeFlags |= CBaseAI::TYPE_PLAYER;
    // Bit 1 marks a player's shot, and bit 2 is added when a player AI is in state 9, its special
    // attack, which gives 3. In state 2 the same AI gives 1. The flash must carry the same flags
    // and spawner as the pellet.
    const struct
    {
        const char* what;
        CActor*     owner;
        int         state;
        u32         flags;
    } cases[] = {
        {"an enemy's shot", plain, 0, 0},
        {"a player's shot", player, 0, 1},
        {"a player in its special attack", ai, 9, 3},
        {"a player in another state", ai, 2, 1},
    };
    for (const auto& c : cases)
    {
        ai->m_StateId    = c.state;
        CAIWeapon* gun   = w.AddWeapon(c.owner, vector3(0, 1, 0));
        gun->m_FlashName = "Flash";
        gun->FireParticle(vector3(0, 1, -10), -1, 0);
        for (const char* name : {"Pellet", "Flash"})
        {
            const AIWeaponRecorder::Spawn* s = w.particles.Last(name);
            ASSERT_NE(s, nullptr) << c.what;
            EXPECT_EQ(s->m_Flags, c.flags) << c.what << " " << name;
            EXPECT_EQ(s->m_pSpawner, c.owner) << c.what;
            EXPECT_EQ(s->m_HotPoint, -1) << c.what;
        }
        // A forward shot marks only the player's.
        gun->FireSingleShotForward();
        // Masking with 1 turns the expected 3 of the special attack into 1: a forward shot does
        // not carry the second bit.
        EXPECT_EQ(w.particles.Last("Pellet")->m_Flags, c.flags & 1u) << c.what;
    }
}

TEST(AIWeaponShot, FiringMakesTheSoundEnemiesHear)
{
    AIWeaponWorld  w;
    CAIWeapon*     gun    = w.AddWeapon(w.AddOwner(vector3(0, 0, 0), 0.0f), vector3(3, 1, 0));
    CHearingProbe* near   = CHearingProbe::AddTo(w.level, vector3(6, 1, 0));
    CParticle*     pellet = nullptr;
    ASSERT_EQ(gun->Fire(vector3(3, 1, -10), &pellet, 0), 1);
    EXPECT_NE(pellet, nullptr);
    EXPECT_TRUE(near->m_Heard.empty()); // "AISn" 0
    // The first shot left the weapon in its refire pause, where Fire would refuse; going to idle
    // by hand saves waiting for it.
    gun->CActor::SetMode(CAIWeapon::MODE_IDLE);
    gun->m_AISound = 2;
    ASSERT_EQ(gun->Fire(vector3(3, 1, -10), &pellet, 0), 1);
    ASSERT_EQ(near->m_Heard.size(), 1u);
    // An m_AISound of 2 is heard as SOUND_MEDIUM. It carries the weapon's position but no source
    // actor, so the listener learns where the shot was and not who fired it.
    EXPECT_EQ(near->m_Heard[0].m_Data.m_Type, CTargettingEnemyAI::SOUND_MEDIUM);
    EXPECT_EQ(near->m_Heard[0].m_pSource, nullptr);
    AIWeaponExpectNear(near->m_Heard[0].m_Data.m_Position, vector3(3, 1, 0), "at the weapon");
    // Heard 3 units off: a threat there.
    EXPECT_EQ(near->m_AlertLevel, CTargettingEnemyAI::ALERT_THREATENED);
    AIWeaponExpectNear(near->ThreatenedPosition(), vector3(3, 1, 0), "threat at the weapon");
}

TEST(AIWeaponShot, ModifiedVelocityScalesTheLastPelletByDistance)
{
    // The factor is the distance over the throw distance: 80 / 40 doubles -10 to -20 and 20 / 40
    // halves it to -5, while 200 / 40 = 5 is cut to 3. In the second row -1 * 3 = -3 is too slow
    // and becomes -5. A throw distance of 0 or below turns the scaling off, so there is no
    // division by zero.
    const struct
    {
        float startSpeed, throwDistance, distance, lastSpeed;
    } cases[] = {
        {-10.0f, 40.0f, 200.0f, -30.0f}, // factor capped at 3
        {-1.0f, 40.0f, 200.0f, -5.0f},   // never slower than -5
        {-10.0f, 40.0f, 80.0f, -20.0f},  {-10.0f, 40.0f, 20.0f, -5.0f},
        {-10.0f, 0.0f, 200.0f, -10.0f}, // no throw distance: as spawned
        {-10.0f, -4.0f, 200.0f, -10.0f},
    };
    for (const auto& c : cases)
    {
        AIWeaponWorld w;
        CAIWeapon*    gun     = w.AddWeapon(w.AddOwner(vector3(0, 0, 0), 0.0f), vector3(0, 1, 0));
        gun->m_ModifyVelocity = 1;
        gun->m_ThrowDistance  = c.throwDistance;
        // With two pellets the test can see that the returned particle is the second and that the
        // first keeps its speed.
        gun->m_MinPellets = gun->m_MaxPellets = 2;
        w.particles.m_StartSpeed              = c.startSpeed;
        CParticle* last                       = gun->FireParticle(vector3(0, 1, -c.distance), -1, 0);
        ASSERT_EQ(w.particles.m_Spawns.size(), 2u);
        EXPECT_EQ(last, w.particles.m_Spawns[1].m_pMade);
        EXPECT_FLOAT_EQ(last->m_Velocity.z, c.lastSpeed) << c.distance << " at " << c.throwDistance;
        EXPECT_FLOAT_EQ(w.particles.m_Spawns[0].m_pMade->m_Velocity.z, c.startSpeed); // only the last
    }
}

TEST(AIWeaponShot, TheMuzzleTestFiresFromAWallsFaceOrInFrontOfACharacter)
{
    AIWeaponWorld w;
    w.AddWall();
    // A character standing clear of the wall.
    CActor* body = new CActor;
    w.level.AddActor(body, nullptr);
    body->m_TypeFlags = 1 | 0x20;
    body->SetCollision(1.0f, 1);
    body->SetCollides(true);
    // At z 8 the character is past the end of the wall at z 5, so no row meets both obstacles.
    body->SetPosition(vector3(19, 1, 8));
    // The results keep the muzzle's height of 1 although the owner stands at 0, so the check runs
    // level towards the muzzle. The wall at x 20 stops the barrel just before its face. The
    // character's sphere of radius 1 around x 19 begins at 18, and the shot starts 0.2 ahead of
    // it, at 17.8. With no test asked the shot starts at 21, behind the wall.
    const struct
    {
        const char* what;
        vector3     owner, muzzle;
        int         test;
        vector3     from;
    } cases[] = {
        {"barrel through the wall", {17, 0, 0}, {21, 1, 0}, 1, {19.99f, 1, 0}}, // the contact stands off the face
        {"barrel in a character", {15, 0, 8}, {19, 1, 8}, 1, {17.8f, 1, 8}},
        {"no test asked", {17, 0, 0}, {21, 1, 0}, 0, {21, 1, 0}},
        {"barrel in the clear", {10, 0, 0}, {12, 1, 0}, 1, {12, 1, 0}},
    };
    for (const auto& c : cases)
    {
        CAIWeapon* gun = w.AddWeapon(w.AddOwner(c.owner, 0.0f), c.muzzle);
        gun->FireParticle(c.muzzle + vector3(0, 0, -10), -1, c.test);
        AIWeaponExpectNear(w.particles.Last("Pellet")->m_Matrix.GetTranslation(), c.from, c.what, 1e-3f);
    }
}

TEST(AIWeaponShot, ItLeavesFromTheShootPointOrTheOwnersHotPoint)
{
    CActorTypeInfo gunType, ownerType; // outlive the world, which lets go of them
    AIWeaponWorld  w;
    gunType.m_pHotPoints = new CHotPoints;
    CHotPoint* barrel    = new CHotPoint(-1, vector3(0, 0, -0.5f));
    barrel->m_Name       = "ShootPoint";
    gunType.m_pHotPoints->Add(barrel);
    ownerType.m_pHotPoints = new CHotPoints;
    for (const char* name : {"Chest", "Mouth"})
    {
        CHotPoint* p = new CHotPoint(-1, vector3(0, 1.5f, -0.2f));
        p->m_Name    = name;
        ownerType.m_pHotPoints->Add(p);
    }
    CActor* owner = w.AddOwner(vector3(1, 0, 0), 0.0f);
    w.Type(owner, ownerType);
    CAIWeapon* gun = new CAIWeapon;
    w.level.AddActor(gun, nullptr);
    // AddWeapon is not used here because the type has to be set before Setup, which finds
    // "ShootPoint" in it by name and stores its index, 0.
    w.Type(gun, gunType);
    gun->SetOwner(owner, -1, 3);
    gun->m_PrimaryName = "Pellet";
    gun->Setup();
    gun->SetPosition(vector3(1, 1, 0));
    EXPECT_EQ(gun->m_ShootHotPoint, 0);
    EXPECT_EQ(gun->m_SecondHotPoint, 3);
    // The hot point is half a unit ahead of the weapon: (1, 1, 0) + (0, 0, -0.5).
    AIWeaponExpectNear(gun->FirePoint(), vector3(1, 1, -0.5f), "fire point");
    gun->FireParticle(vector3(1, 1, -10), -1, 0);
    AIWeaponExpectNear(w.particles.Last("Pellet")->m_Matrix.GetTranslation(), vector3(1, 1, -0.5f), "shoot point");
    // A hot point of 1 moves the start from the weapon to the owner's "Mouth": (1, 0, 0) + (0,
    // 1.5, -0.2). The -1 above means the weapon's own shoot point.
    gun->FireParticle(vector3(1, 1, -10), 1, 0);
    AIWeaponExpectNear(w.particles.Last("Pellet")->m_Matrix.GetTranslation(), vector3(1, 1.5f, -0.2f), "mouth");
    // A forward shot leaves along the shoot point.
    gun->FireSingleShotForward();
    AIWeaponExpectNear(w.particles.Last("Pellet")->m_Matrix.GetTranslation(), vector3(1, 1, -0.5f), "forward");
}

TEST(AIWeaponShot, NothingWhileDroppedOrWithoutALiveOwner)
{
    AIWeaponWorld w;
    CActor*       owner = w.AddOwner(vector3(0, 0, 0), 0.0f);
    CAIWeapon*    held  = w.AddWeapon(owner, vector3(0, 1, 0));
    CAIWeapon*    loose = w.AddWeapon(nullptr, vector3(0, 1, 0));
    held->m_FlashName   = "Flash";
    held->Drop();
    EXPECT_EQ(held->FireParticle(vector3(0, 1, -10), -1, 0), nullptr);
    EXPECT_EQ(loose->FireParticle(vector3(0, 1, -10), -1, 0), nullptr);
    held->FireSingleShotForward();
    loose->FireSingleShotForward();
    EXPECT_FALSE(held->CanFire());
    // An address that is not null is all that is needed; the test compares it and does not follow
    // it. A refused Fire must leave the caller's pointer as it was, not set it to null.
    CParticle* untouched = reinterpret_cast<CParticle*>(&w);
    EXPECT_EQ(held->Fire(vector3(0, 1, -10), &untouched, 0), 0);
    EXPECT_EQ(untouched, reinterpret_cast<CParticle*>(&w));
    CAIWeapon* orphan = w.AddWeapon(owner, vector3(0, 1, 0));
    // End finishes the owner while the object still exists, so checking the owner for null would
    // not be enough to hold the shot back.
    owner->End();
    EXPECT_EQ(orphan->FireParticle(vector3(0, 1, -10), -1, 0), nullptr);
    EXPECT_TRUE(w.particles.m_Spawns.empty());
    // A shot that did not happen must not start the refire pause either.
    EXPECT_STREQ(orphan->ModeName(), "Idle");
}

// ---- Modes --------------------------------------------------------------------------

TEST(AIWeaponModes, AClipOfSixFiresSixTimesEachWithItsPause)
{
    AIWeaponWorld w;
    CAIWeapon*    gun    = w.AddWeapon(w.AddOwner(vector3(0, 0, 0), 0.0f), vector3(0, 1, 0));
    gun->m_UsesClip      = 1;
    gun->m_ClipSize      = 6;
    gun->m_MinRefireTime = 0.5f;
    gun->m_MaxRefireTime = 0.25f; // at or below the minimum: exactly the minimum
    gun->Setup();
    EXPECT_TRUE(gun->IsAmmoFull());
    for (int shot = 0; shot < 6; ++shot)
    {
        ASSERT_TRUE(gun->CanFire()) << shot;
        ASSERT_EQ(gun->Fire(vector3(0, 1, -10), nullptr, 0), 1);
        EXPECT_EQ(gun->m_ClipCount, 5 - shot);
        EXPECT_FALSE(gun->CanFire());
        EXPECT_FLOAT_EQ(gun->m_RefireTime, 0.5f);
        // Two updates bring the time to 0.5, equal to the pause, and the weapon still waits. The
        // third brings it to 0.75, which is more, and ends the pause.
        gun->Update(0.25f);
        gun->Update(0.25f); // 0.5 does not exceed the pause
        EXPECT_STREQ(gun->ModeName(), "Reload") << shot;
        gun->Update(0.25f);
        EXPECT_STREQ(gun->ModeName(), "Idle") << shot;
    }
    EXPECT_TRUE(gun->IsAmmoEmpty());
    EXPECT_FALSE(gun->CanFire());
    EXPECT_EQ(gun->Fire(vector3(0, 1, -10), nullptr, 0), 0);
    EXPECT_EQ(w.particles.Count("Pellet"), 6);
    gun->ReloadOne();
    EXPECT_TRUE(gun->CanFire());
    gun->ReloadFull();
    EXPECT_EQ(gun->m_ClipCount, 6);
    gun->ReloadOne();
    EXPECT_EQ(gun->m_ClipCount, 6);

    // A drawn pause lies between the two bounds.
    gun->m_MinRefireTime = 0.25f;
    gun->m_MaxRefireTime = 0.75f;
    for (int shot = 0; shot < 10; ++shot)
    {
        gun->CActor::SetMode(CAIWeapon::MODE_IDLE);
        gun->Fire(vector3(0, 1, -10), nullptr, 0);
        EXPECT_GE(gun->m_RefireTime, 0.25f);
        EXPECT_LE(gun->m_RefireTime, 0.75f);
    }
}

TEST(AIWeaponModes, ClassOneSpendsTwoAShotWhenNotAutomatic)
{
    AIWeaponWorld w;
    CAIWeapon*    gun  = w.AddWeapon(w.AddOwner(vector3(0, 0, 0), 0.0f), vector3(0, 1, 0));
    gun->m_UsesClip    = 1;
    gun->m_WeaponClass = 1;
    gun->Setup();
    int shots = 0;
    // A clip of 6 at two rounds a shot gives three shots. The bound of 10 ends the loop if rounds
    // were not being spent.
    while (gun->CanFire() && shots < 10)
    {
        gun->Fire(vector3(0, 1, -10), nullptr, 0);
        ++shots;
        gun->Update(0.1f);
    }
    EXPECT_EQ(shots, 3);
    EXPECT_EQ(gun->m_ClipCount, 0);
    // Without a clip nothing is spent and it always has ammunition.
    CAIWeapon* open   = w.AddWeapon(w.AddOwner(vector3(0, 0, 0), 0.0f), vector3(0, 1, 0));
    // The count of 0 must be ignored while m_UsesClip is off, which is why the weapon reads as
    // full and as not empty.
    open->m_ClipCount = 0;
    EXPECT_TRUE(open->HasAmmo());
    EXPECT_FALSE(open->IsAmmoEmpty());
    EXPECT_TRUE(open->IsAmmoFull());
}

TEST(AIWeaponModes, EnemyFireSendsAnAutomaticWeaponIntoAutoFire)
{
    AIWeaponWorld w;
    CActor*       owner = w.AddOwner(vector3(0, 0, 0), 0.0f);
    CAIWeapon*    rifle = w.AddWeapon(owner, vector3(0, 1, 0));
    rifle->m_AutoFire   = 1;
    rifle->m_UsesClip   = 1;
    rifle->Setup();
    rifle->m_ClipCount = 0; // CanFire is not asked
    // For an automatic weapon this call just stores the target and the hot point and enters the
    // mode; the shots come from later updates, so no pellet has been spawned yet.
    rifle->EnemyFireWeapon(vector3(4, 5, 6), 2);
    EXPECT_STREQ(rifle->ModeName(), "AutoFire");
    EXPECT_EQ(rifle->m_AutoFireTarget, vector3(4, 5, 6));
    EXPECT_EQ(rifle->m_AutoFireHotPoint, 2);
    EXPECT_EQ(rifle->m_AutoFireState, CAIWeapon::AUTO_FIRE_FIRING);
    EXPECT_TRUE(w.particles.m_Spawns.empty());

    // Any other weapon fires at once, with an empty clip too.
    CAIWeapon* pistol  = w.AddWeapon(owner, vector3(0, 1, 0));
    pistol->m_UsesClip = 1;
    pistol->Setup();
    pistol->m_ClipCount = 0;
    pistol->EnemyFireWeapon(vector3(0, 1, -10), -1);
    EXPECT_EQ(w.particles.Count("Pellet"), 1);
    // The empty clip does not hold back an enemy's shot, and the count stays at 0 rather than
    // going below it.
    EXPECT_EQ(pistol->m_ClipCount, 0);
    EXPECT_STREQ(pistol->ModeName(), "Reload");
}

TEST(AIWeaponModes, ABurstFiresAtMostOnceAFrameAndEndsByTime)
{
    // The rate is in shots a minute: 120 is one every 0.5 s, and 4 s hold 8 of them. 6000 would be
    // one every 0.01 s, but with one shot a frame, 1 s of 0.25 s frames gives 4. A rate of 0 or
    // below fires nothing, yet the burst still lasts its full time.
    const struct
    {
        const char* what;
        float       rate, time, dt;
        int         shots;
    } cases[] = {
        {"the defaults: every 0.5 s for 4 s", 120.0f, 4.0f, 0.25f, 8},
        {"faster than the frames", 6000.0f, 1.0f, 0.25f, 4},
        {"a rate of 0", 0.0f, 1.0f, 0.25f, 0},
        {"a negative rate", -60.0f, 1.0f, 0.25f, 0},
    };
    for (const auto& c : cases)
    {
        AIWeaponWorld w;
        CAIWeapon*    rifle   = w.AddWeapon(w.AddOwner(vector3(0, 0, 0), 0.0f), vector3(0, 1, 0));
        rifle->m_AutoFire     = 1;
        rifle->m_UsesClip     = 1;
        rifle->m_AutoFireRate = c.rate;
        rifle->m_AutoFireTime = c.time;
        rifle->Setup();
        rifle->EnemyFireWeapon(vector3(0, 1, -10), -1);
        int frames = 0;
        int most   = 0;
        // The bound of 1000 frames keeps a burst that does not end from hanging the test; the
        // frame count below would then fail instead.
        while (rifle->m_AutoFireState == CAIWeapon::AUTO_FIRE_FIRING && frames < 1000)
        {
            const int before = w.particles.Count("Pellet");
            rifle->Update(c.dt);
            most = std::max(most, w.particles.Count("Pellet") - before);
            ++frames;
        }
        EXPECT_EQ(w.particles.Count("Pellet"), c.shots) << c.what;
        EXPECT_LE(most, 1) << c.what;
        // That is 16 frames for 4 s and 4 for 1 s: the length of a burst depends on its time and
        // not on its rate.
        EXPECT_EQ(frames, int(c.time / c.dt)) << c.what;
        EXPECT_EQ(rifle->m_AutoFireState, CAIWeapon::AUTO_FIRE_ENDED) << c.what;
        EXPECT_STREQ(rifle->ModeName(), "Reload") << c.what;
        EXPECT_EQ(rifle->m_ClipCount, 5) << c.what; // one round a burst
        // Leaving the pause clears the burst state.
        rifle->m_MinRefireTime = rifle->m_MaxRefireTime = 0.0f;
        rifle->CActor::SetMode(CAIWeapon::MODE_IDLE);
        EXPECT_EQ(rifle->m_AutoFireState, CAIWeapon::AUTO_FIRE_NONE) << c.what;
    }
}

TEST(AIWeaponModes, ChargeReturnsToIdleWhenItsAnimationEnds)
{
    AIWeaponWorld w;
    CAIWeapon*    gun = w.AddWeapon(w.AddOwner(vector3(0, 0, 0), 0.0f), vector3(0, 1, 0));
    gun->CActor::SetMode("Charge");
    // Mode names are found without regard to case, and an unknown name gives -1.
    EXPECT_EQ(gun->FindMode("charge"), CAIWeapon::MODE_CHARGE);
    EXPECT_EQ(gun->FindMode("Laser"), -1);
    // The end of an animation takes Charge to Idle but leaves Reload alone, as that pause ends by
    // time.
    gun->HandleEndOfAnimation();
    EXPECT_STREQ(gun->ModeName(), "Idle");
    gun->CActor::SetMode("Reload");
    gun->HandleEndOfAnimation();
    EXPECT_STREQ(gun->ModeName(), "Reload");
}

// ---- Dropping -------------------------------------------------------------------------

TEST(AIWeaponDropping, TheDroppedCopyFallsAndTheWeaponHidesForGood)
{
    // A CDroppedWeapon is given physics and the velocity and is named after its type. Another kind
    // of actor is spawned and left still, and having no type here it gets the general name. An
    // empty type name spawns nothing.
    const struct
    {
        const char* what;
        const char* type;
        bool        spawns, falls;
        const char* name;
    } cases[] = {
        {"a dropped weapon", "AIWeaponDrop", true, true, "pistol drop"}, // type names are kept in lower case
        {"a plain actor", "AIWeaponPlain", true, false, "Dropped Weapon"},
        {"nothing to spawn", "", false, false, nullptr},
    };
    for (const auto& c : cases)
    {
        AIWeaponWorld w;
        CActor*       owner = w.AddOwner(vector3(0, 0, 0), 0.0f);
        CAIWeapon*    gun   = w.AddWeapon(owner, vector3(2, 1, 3));
        gun->SetRotations(0.1f, 0.2f, 0.3f);
        gun->m_DroppedActorType = c.type;
        CActor* dropped         = gun->SpawnDroppedWeapon(vector3(1, 2, 3));
        EXPECT_EQ(dropped != nullptr, c.spawns) << c.what;
        if (dropped)
        {
            EXPECT_STREQ(dropped->m_DebugName.c_str(), c.name) << c.what;
            EXPECT_EQ(dropped->m_pPhysics != nullptr, c.falls) << c.what;
            if (c.falls)
            {
                EXPECT_EQ(dropped->m_pPhysics->m_Velocity, vector3(1, 2, 3));
                EXPECT_FLOAT_EQ(dropped->m_pPhysics->m_Mass, 5.0f);
                EXPECT_EQ(dropped->m_SolidMask, 7u);
                EXPECT_TRUE(dropped->m_PublicSettings & CActor::PUBLIC_GRAVITY);
                radian3 r;
                dropped->GetRotations(&r);
                EXPECT_FLOAT_EQ(r.pitch, 0.1f);
                EXPECT_FLOAT_EQ(r.yaw, 0.2f);
                EXPECT_FLOAT_EQ(r.roll, 0.3f);
                EXPECT_EQ(static_cast<CDroppedWeapon*>(dropped)->m_DropSoundPending, 1);
            }
            // The copy uses a type that is a member of the game, and it is not on the world's list
            // of typed actors, so it is released here and not by the destructor.
            dropped->SetActorTypeInfo(nullptr);
        }
        // These checks hold for each row, also for the one that spawned nothing: the weapon itself
        // counts as dropped, hides at its next update and cannot fire again.
        EXPECT_TRUE(gun->IsDropped()) << c.what;
        gun->Update(0.1f);
        EXPECT_TRUE(gun->IsHidden()) << c.what;
        EXPECT_EQ(gun->FireParticle(vector3(0, 1, -10), -1, 0), nullptr);
        EXPECT_FALSE(gun->CanFire());
    }
}

// ---- Through the level's particle system ---------------------------------------------------

TEST(AIWeaponShot, ThePelletIsTheSystemsParticleWithItsFlagsAndSpeed)
{
    CParticleSystemMemory memory; // outlives the system, which leaves it when it goes
    memory.SetupDynamicAllocation(CParticleSystemMemory::GetMemoryBufferRequirement(0, 100, 0, 0), 1.0f);
    AIWeaponWorld      w;
    CParticleContainer container(&w.level);
    container.InitializeParticleSystem();
    container.EnableParticleSystem(100);
    container.m_pParticleSystem->SetMemoryBuffer(&memory);
    CPartDef* def   = new CPartDef("aiweaponpellet");
    def->m_Lifespan = 1.0f;
    def->m_Velocity = vector3(0.0f, 0.0f, -1.0f);
    def->SetFlag(CPartDef::PDF_PHYSICS, true);
    container.m_pEffectSys->AddPartDef(def);
    container.m_pEffectSys->AddSimpleEffect("aiweaponpellet_1Part_", def, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The weapon asks for particles by name; this entry leads from "AIWeaponPellet" to the effect
    // that uses def.
    container.m_pEffectSys->AddQuickSpawn(
        "AIWeaponPellet", container.m_pEffectSys->FindEffect(CStringHash("aiweaponpellet_1Part_")), nullptr);
    w.level.m_pParticles = &container;

    CActor* player = w.AddOwner(vector3(0, 0, 0), 0.0f);
    player->m_TypeFlags |= 8;
    CAIWeapon* gun        = w.AddWeapon(player, vector3(0, 1, 0));
    gun->m_PrimaryName    = "AIWeaponPellet";
    gun->m_ModifyVelocity = 1;
    CParticle* pellet     = gun->FireParticle(vector3(0, 1, -200), -1, 0);
    ASSERT_NE(pellet, nullptr) << g_AIWeaponPrinted;
    EXPECT_EQ(pellet->m_pPartDef, def);
    // The flag of a player's shot must come through the real system into the particle itself; with
    // the recorder it could be seen just in the spawn call.
    EXPECT_EQ(pellet->m_GameSpecificData, 1u);
    EXPECT_FLOAT_EQ(pellet->m_Velocity.z, -5.0f); // -1 at a capped factor of 3, then at least -5
    EXPECT_EQ(g_AIWeaponPrinted.find("Weapon particle did not spawn!"), std::string::npos);
    // The container is declared after the world and so is destroyed first. Its particles are
    // removed while the level and the memory still exist, and the level goes back to the recorder
    // so that it does not keep a pointer to a container that is gone.
    container.RemoveAll();
    w.level.m_pParticles = &w.particles;
}
