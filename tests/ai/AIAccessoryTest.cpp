// Accessories: following the owner's hot point and settings, dropping with
// physics and a one-time drop sound, re-attaching, and ending with the owner.
#include "ai/AIAccessory.h"

#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "ai/BaseAI.h"
#include "audio/Sounds.h"
#include "cameras/Camera.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/movement/CollisionResponse.h"
#include "game/level/Level.h"
#include "render/Material.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/Light.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// An owner with the enemy's "Limbo" mode.
const CActorModeInfo g_AccessoryOwnerModes[] = {
    {1, "Idle", nullptr, nullptr, nullptr, 0, 0, nullptr},
    {21, "Limbo", nullptr, nullptr, nullptr, 0, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

class AccessoryOwnerAI : public CBaseAI
{
public:
    const CActorModeInfo* ModeTable() const override { return g_AccessoryOwnerModes; }
};

// The type outlives the world, which lets go of it.
struct AccessoryWorld
{
    AccessoryWorld()
    {
        // A fixed frame time keeps results from depending on how fast the machine runs.
        game.m_FrameTime  = 1.0f / 60.0f;
        CSounds::m_pTrace = &trace;
        type.m_pHotPoints = new CHotPoints;
        for (const char* name : {"Hand", "Head"})
        {
            // Both names begin with H, so the second letter decides the height: "Hand" becomes hot
            // point 0 at y 1 and "Head" hot point 1 at y 2, both half a unit ahead, as an actor
            // faces -z. The tests pass these indices as numbers, so the order of the names
            // matters.
            CHotPoint* p = new CHotPoint(-1, vector3(0.0f, name[1] == 'e' ? 2.0f : 1.0f, -0.5f));
            p->m_Name    = name;
            type.m_pHotPoints->Add(p);
        }
    }
    // This body runs before the members are destroyed. The trace is destroyed ahead of the level,
    // so the sound code must forget it now, or teardown could write to a dead vector. The owner
    // gives up the type while both still exist.
    ~AccessoryWorld()
    {
        CSounds::m_pTrace = nullptr;
        if (owner)
            owner->SetActorTypeInfo(nullptr);
    }
    AccessoryOwnerAI* AddOwner()
    {
        owner = new AccessoryOwnerAI;
        level.AddActor(owner, nullptr);
        owner->SetActorTypeInfo(&type);
        owner->SetPosition(vector3(1, 0, 2));
        return owner;
    }
    // SetOwner comes before Setup so that Setup already finds the owner and the hot point. Tests
    // also pass a null owner or a hot point of -1 to get an accessory that is not placed on
    // anything.
    CAIAccessory* AddAccessory(CActor* to, int hotPoint)
    {
        CAIAccessory* a = new CAIAccessory;
        level.AddActor(a, nullptr);
        a->SetOwner(to, hotPoint);
        a->Setup();
        return a;
    }
    int Played() const
    {
        int n = 0;
        for (const x_std::string& l : trace)
            n += std::string(l.c_str()).find("PlayASound") != std::string::npos;
        return n;
    }

    // Members are destroyed in reverse order: the level and its actors go before the type they
    // refer to, and the game stays installed until after both. Keep this order when adding
    // members.
    CTestGame                  game;
    ScopedGame                 installed{game};
    CActorTypeInfo             type;
    CLevel                     level;
    AccessoryOwnerAI*          owner = nullptr;
    std::vector<x_std::string> trace;
};

void AccessoryExpectNear(const vector3& a, const vector3& b, const char* what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
} // namespace

TEST(AIAccessory, HiddenAndShownWithItsOwnerUnlessTheOwnerAsksOtherwise)
{
    AccessoryWorld    w;
    AccessoryOwnerAI* owner = w.AddOwner();
    CAIAccessory*     hat   = w.AddAccessory(owner, 1);
    hat->Update(0.1f);
    EXPECT_FALSE(hat->IsHidden());
    owner->SetActive(0); // a script hides it
    // Hiding the owner does not reach the hat at once; the hat copies the state at its own next
    // update, so for the moment it still shows.
    EXPECT_FALSE(hat->IsHidden());
    hat->Update(0.1f);
    EXPECT_TRUE(hat->IsHidden());
    owner->SetActive(1);
    hat->Update(0.1f);
    EXPECT_FALSE(hat->IsHidden());
    // The owner is visible here and the request alone hides the hat; before, the hidden owner did
    // so without a request. Either reason is enough.
    hat->SetOwnerWantsHidden(1);
    hat->Update(0.1f);
    EXPECT_TRUE(hat->IsHidden());
    hat->SetOwnerWantsHidden(0);
    hat->SyncSettingsToOwner();
    EXPECT_FALSE(hat->IsHidden());
}

TEST(AIAccessory, RenderingUpdateGridAndShadowSettingsFollowTheOwner)
{
    // With m_KeepOwnShadow off, the four bits follow the owner. With it on, 0x10000 and 0x400 stop
    // following while PUBLIC_NOT_RENDERED still does, so the flag frees just part of the settings.
    const struct
    {
        u32  setting;
        bool keepOwnShadow, follows;
    } cases[] = {
        {CActor::PUBLIC_NOT_RENDERED, false, true},
        {CActor::PUBLIC_NEVER_UPDATES, false, true},
        {0x10000, false, true},
        {0x400, false, true},
        {CActor::PUBLIC_NOT_RENDERED, true, true},
        {0x10000, true, false},
        {0x400, true, false},
    };
    for (const auto& c : cases)
    {
        AccessoryWorld    w;
        AccessoryOwnerAI* owner = w.AddOwner();
        CAIAccessory*     hat   = w.AddAccessory(owner, 1);
        hat->m_KeepOwnShadow    = c.keepOwnShadow ? 1 : 0;
        owner->AddPublicSetting(c.setting);
        hat->SyncSettingsToOwner();
        EXPECT_EQ((hat->m_PublicSettings & c.setting) != 0, c.follows) << std::hex << c.setting;
        // The accessory's own setting is left alone with "NvSh", else cleared.
        hat->AddPublicSetting(c.setting);
        // Now the owner lacks the bit and the accessory has it. Where the setting follows, the
        // sync must clear it as well as set it; with 0x400 and m_KeepOwnShadow on, the accessory's
        // bit survives.
        owner->RemovePublicSetting(c.setting);
        hat->SyncSettingsToOwner();
        EXPECT_EQ((hat->m_PublicSettings & c.setting) == 0, c.follows) << std::hex << c.setting;
    }
}

TEST(AIAccessory, ItRidesTheHotPointAndStaysUprightWithOwnerYawOnly)
{
    AccessoryWorld    w;
    AccessoryOwnerAI* owner = w.AddOwner();
    owner->SetRotations(0.4f, 1.0f, 0.0f); // leaning forward
    CAIAccessory* gun   = w.AddAccessory(owner, 0);
    CAIAccessory* hat   = w.AddAccessory(owner, 1);
    hat->m_OwnerYawOnly = 1;
    gun->UpdatePlacement();
    hat->UpdatePlacement();
    matrix4 hand, head;
    owner->GetHotPoint(0, hand);
    owner->GetHotPoint(1, head);
    AccessoryExpectNear(gun->m_Position, hand.GetTranslation(), "gun");
    AccessoryExpectNear(hat->m_Position, head.GetTranslation(), "hat");
    radian3 g, h;
    gun->GetRotations(&g);
    hat->GetRotations(&h);
    EXPECT_NEAR(g.pitch, 0.4f, 1e-3f);
    EXPECT_NEAR(g.yaw, 1.0f, 1e-3f);
    EXPECT_NEAR(h.pitch, 0.0f, 1e-3f);
    EXPECT_NEAR(h.yaw, 1.0f, 1e-3f);
    EXPECT_NEAR(h.roll, 0.0f, 1e-3f);
    // The matrices are taken as they are: the hat's up axis is the world's.
    AccessoryExpectNear(hat->ObjectToWorld().GetRow(1), vector3(0, 1, 0), "upright");
    AccessoryExpectNear(hat->WorldPosition(vector3(0, 0, 0)), head.GetTranslation(), "world matrix");
    AccessoryExpectNear(hat->WorldToObject().TransformPoint(head.GetTranslation()), vector3(0, 0, 0), "inverse");

    // No hot point, a dropped or unlinked accessory: not placed.
    CAIAccessory* loose = w.AddAccessory(owner, -1);
    loose->SetPosition(vector3(9, 9, 9));
    loose->UpdatePlacement();
    EXPECT_EQ(loose->m_Position, vector3(9, 9, 9));
    // The owner moves while hand and head still hold the matrices from before. An accessory that
    // no longer follows must match those old places; one that did follow would be 5 units away,
    // from (1, 0, 2) to (5, 0, 5).
    owner->SetPosition(vector3(5, 0, 5));
    gun->UnlinkFromOwner();
    gun->UpdatePlacement();
    AccessoryExpectNear(gun->m_Position, hand.GetTranslation(), "unlinked stays");
    hat->Drop();
    hat->UpdatePlacement();
    AccessoryExpectNear(hat->m_Position, head.GetTranslation(), "dropped stays");
    hat->ReAttach();
    hat->UpdatePlacement();
    owner->GetHotPoint(1, head);
    AccessoryExpectNear(hat->m_Position, head.GetTranslation(), "back on the head");
}

TEST(AIAccessory, DropTwiceOrReAttachWithoutDropChangesNothing)
{
    AccessoryWorld    w;
    AccessoryOwnerAI* owner = w.AddOwner();
    owner->SetScale(vector3(2, 2, 2));
    CAIAccessory* gun = w.AddAccessory(owner, 0);
    gun->ReAttach();
    EXPECT_EQ(gun->m_pPhysics, nullptr);
    EXPECT_FALSE(gun->IsDropped());
    gun->Drop();
    ASSERT_NE(gun->m_pPhysics, nullptr);
    EXPECT_TRUE(gun->IsDropped());
    // The accessory has the owner's scale after the drop although m_ScaleWithOwner is 0 here, so
    // this does not hang on that property.
    EXPECT_EQ(gun->m_Scale, vector3(2, 2, 2));
    EXPECT_FLOAT_EQ(gun->m_pPhysics->m_Mass, 5.0f);
    EXPECT_FLOAT_EQ(gun->m_pPhysics->m_GravityEffect, 1.0f);
    EXPECT_EQ(gun->m_SolidMask, 7u);
    EXPECT_TRUE(gun->m_PublicSettings & CActor::PUBLIC_GRAVITY);
    EXPECT_EQ(gun->m_DropSoundPending, 1);
    // Falling: a second drop leaves the fall alone.
    gun->m_pPhysics->m_Velocity = vector3(0, -3, 0);
    // The velocity and the flag now hold values that a first drop does not leave behind. If the
    // second Drop did its work again, the fall would restart and the sound could play twice.
    gun->m_DropSoundPending     = 0;
    gun->Drop();
    EXPECT_EQ(gun->m_pPhysics->m_Velocity, vector3(0, -3, 0));
    EXPECT_EQ(gun->m_DropSoundPending, 0);
    gun->ReAttach();
    EXPECT_FALSE(gun->IsDropped());
    // The physics object stays after re-attaching and is made weightless, so a non-null m_pPhysics
    // does not mean that the accessory is dropped; IsDropped tells that.
    EXPECT_FLOAT_EQ(gun->m_pPhysics->m_Mass, 0.0f);
    EXPECT_FLOAT_EQ(gun->m_pPhysics->m_GravityEffect, 0.0f);
    EXPECT_FALSE(gun->Collides());
}

TEST(AIAccessory, TheDropSoundPlaysOnceOnTheFirstWorldContactWithAMaterial)
{
    AccessoryWorld    w;
    AccessoryOwnerAI* owner = w.AddOwner();
    CAIAccessory*     gun   = w.AddAccessory(owner, 0);
    gun->m_DropSound.Parse("S=31");
    // The yaw must come through the contacts unchanged, while the pitch goes to 0 at once and the
    // roll moves step by step.
    gun->SetRotations(0.5f, 1.0f, 0.2f);
    gun->Drop();
    CActor world, body;
    world.m_TypeFlags = 2;
    body.m_TypeFlags  = 0x20;
    CMaterial concrete("Concrete");
    // One gun goes through the rows in order and played is the total so far, so the rows cannot be
    // reordered. The first two contacts leave the sound pending: a character is not the world, and
    // a world hit without a material does not count. The third plays it and the fourth finds it
    // spent.
    const struct
    {
        const char* what;
        CActor*     other;
        bool        material;
        int         played;
    } contacts[] = {
        {"a character", &body, true, 0},
        {"the world without a material", &world, false, 0},
        {"the world", &world, true, 1},
        {"the world again", &world, true, 1},
    };
    float roll = 0.2f;
    for (const auto& c : contacts)
    {
        CCollision hit;
        hit.Reset(nullptr, nullptr);
        hit.m_Source       = gun;
        hit.m_Target       = c.other;
        hit.m_Material     = c.material ? &concrete : nullptr;
        hit.m_MaterialType = 4;
        CCollisionResponse response;
        gun->HandleCollisionToActor(*c.other, hit, response);
        EXPECT_EQ(w.Played(), c.played) << c.what;
        // Every contact: pitch 0 and the roll 30 % of the way onto its side.
        roll += 0.3f * (X_PI / 2 - roll);
        radian3 r;
        gun->GetRotations(&r);
        EXPECT_FLOAT_EQ(r.pitch, 0.0f) << c.what;
        EXPECT_NEAR(r.roll, roll, 1e-5f) << c.what;
        EXPECT_NEAR(r.yaw, 1.0f, 1e-5f) << c.what;
    }
    bool material = false;
    // The material type 4 of the hit must reach sound 31 as 0x00000004, so the sound is told which
    // surface was struck.
    for (const x_std::string& l : w.trace)
        material |= std::string(l.c_str()).find("SetMaterialType id 31 0x00000004") != std::string::npos;
    EXPECT_TRUE(material);

    // A negative roll turns the other way; no sound named, none played.
    CAIAccessory* hat = w.AddAccessory(owner, 1);
    hat->SetRotations(0.0f, 0.0f, -0.1f);
    hat->Drop();
    CCollision hit;
    hit.Reset(nullptr, nullptr);
    hit.m_Material = &concrete;
    CCollisionResponse response;
    hat->HandleCollisionToActor(world, hit, response);
    radian3 r;
    hat->GetRotations(&r);
    // This is -0.1 + 0.3 * (-1.571 + 0.1) = -0.541: the sign of the current roll picks the side it
    // falls to.
    EXPECT_NEAR(r.roll, -0.1f + 0.3f * (-X_PI / 2 + 0.1f), 1e-5f);
    // The flag is used up even though no sound is named, and the total stays at the gun's single
    // play.
    EXPECT_EQ(hat->m_DropSoundPending, 0);
    EXPECT_EQ(w.Played(), 1);
}

TEST(AIAccessory, ItEndsWithoutAnOwnerOrWhenTheOwnerEntersLimbo)
{
    AccessoryWorld    w;
    AccessoryOwnerAI* owner = w.AddOwner();
    owner->InitAccessories();
    CAIAccessory* gun                    = w.AddAccessory(owner, 0);
    owner->m_Accessories[0].m_pAccessory = gun;
    owner->m_Accessories[0].m_Active     = 1;
    CAIAccessory* loose                  = w.AddAccessory(nullptr, -1);
    loose->Update(0.1f);
    EXPECT_TRUE(loose->HasEnded());
    gun->Update(0.1f);
    EXPECT_FALSE(gun->HasEnded());
    owner->SetMode(21);
    gun->Update(0.1f);
    EXPECT_TRUE(gun->HasEnded());
    // Both the pointer and the active flag are cleared, so the owner is not left with a slot that
    // refers to an ended accessory.
    EXPECT_EQ(owner->m_Accessories[0].m_pAccessory, nullptr);
    EXPECT_EQ(owner->m_Accessories[0].m_Active, 0);

    // The owner destroyed: a dropped accessory ends on its next update too.
    CActor* other = new CActor;
    w.level.AddActor(other, nullptr);
    CAIAccessory* dropped = w.AddAccessory(other, -1);
    dropped->Drop();
    // The actor is taken off the level before it is deleted. Its deletion must clear the
    // accessory's m_pOwner without any call to the accessory; the next update then finds no owner.
    w.level.RemoveActor(other);
    delete other;
    EXPECT_EQ(dropped->m_pOwner.get(), nullptr);
    dropped->Update(0.1f);
    EXPECT_TRUE(dropped->HasEnded());

    // Its death leaves the owner's slot.
    CAIAccessory* hat                    = w.AddAccessory(owner, 1);
    owner->m_Accessories[1].m_pAccessory = hat;
    owner->m_Accessories[1].m_Active     = 1;
    hat->HandleDeath();
    EXPECT_EQ(owner->m_Accessories[1].m_pAccessory, nullptr);
}

TEST(AIAccessory, PropertiesAndTheirDefaults)
{
    CAIAccessory a;
    EXPECT_EQ(a.m_OwnerHotPoint, -1);
    EXPECT_EQ(a.m_DropSound.m_SoundId, -1);
    EXPECT_EQ(a.m_ScaleWithOwner + a.m_OwnerYawOnly + a.m_KeepOwnShadow + a.m_DpHd, 0);
    char text[8] = "x";
    a.Summarize(text, sizeof text, 0);
    EXPECT_STREQ(text, "");
    // "ScOw" takes the owner's scale when it is given.
    CActor owner;
    owner.SetScale(vector3(3, 3, 3));
    a.m_ScaleWithOwner = 1;
    a.SetOwner(&owner, 2);
    EXPECT_EQ(a.m_Scale, vector3(3, 3, 3));
    EXPECT_EQ(a.m_OwnerHotPoint, 2);
    // The owner is declared after the accessory and so is destroyed first; the accessory lets go
    // of it while both still exist.
    a.SetOwner(nullptr, -1);
}

TEST(AIAccessory, ItIsLitByTheKeyAndRimLightsOnlyWhileItDraws)
{
    CTestGame     game;
    ScopedGame    installed{game};
    CCorvaneLevel level;
    CActor*       owner = new CActor;
    level.AddActor(owner, nullptr);
    owner->SetPosition(vector3(10, 0, 0));
    // The quarter turn makes the rim light's offset, which is in the owner's space, differ from
    // the same offset along the world's axes. The key light is placed from the camera instead.
    owner->SetRotations(0.0f, X_PI / 2, 0.0f);
    CCamera* camera = new CCamera;
    level.AddActor(camera, nullptr);
    level.AddCamera(camera);
    camera->SetPosition(vector3(0, 5, 0));
    level.m_pKeyLight = static_cast<CLight*>(CLight::MakeDynamicPointLight());
    level.m_pRimLight = static_cast<CLight*>(CLight::MakeAccentLight());
    level.AddActor(level.m_pKeyLight, nullptr);
    level.AddActor(level.m_pRimLight, nullptr);
    level.m_pKeyLight->SetActive(0);
    level.m_pRimLight->SetActive(0);
    level.m_KeyLightOffset = vector3(0, 0, -2);
    level.m_KeyLightColour = fcolor3(0.5f, 0.4f, 0.3f);
    level.m_RimLightColour = fcolor3(0.0f, 0.0f, 0.5f);
    CAIAccessory* hat      = new CAIAccessory;
    level.AddActor(hat, nullptr);
    hat->SetOwner(owner, -1);

    hat->UpdateLights(1);
    AccessoryExpectNear(level.m_pKeyLight->m_Position, camera->WorldPosition(vector3(0, 0, -2)), "key");
    AccessoryExpectNear(level.m_pRimLight->m_Position, owner->WorldPosition(level.m_RimLightOffset), "rim");
    EXPECT_EQ(level.m_pKeyLight->Color().r, 0.5f);
    EXPECT_EQ(level.m_pRimLight->Color().b, 0.5f);
    EXPECT_FALSE(level.m_pKeyLight->IsHidden());
    EXPECT_FALSE(level.m_pRimLight->IsHidden());
    // UpdateLights(1) left both lights on, so finding them hidden now shows that Render switches
    // them off once it is done.
    hat->Render(); // on for the drawing, off after it
    EXPECT_TRUE(level.m_pKeyLight->IsHidden());
    EXPECT_TRUE(level.m_pRimLight->IsHidden());

    // No key light colour: the lights are left as they are.
    level.m_KeyLightColour = fcolor3(0.0f, -1.0f, 0.0f);
    level.m_pKeyLight->SetActive(1);
    hat->Render();
    EXPECT_FALSE(level.m_pKeyLight->IsHidden());
    // Without an owner nothing changes, and the accessory's placement ends it.
    hat->SetOwner(nullptr, -1);
    // With an owner, 0 would ask for the lights off; without one the key light must stay as it is.
    hat->UpdateLights(0);
    EXPECT_FALSE(level.m_pKeyLight->IsHidden());
    hat->Render();
    EXPECT_TRUE(hat->HasEnded());
}
