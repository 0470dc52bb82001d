/*
 * Keeps an actor fixed to a hot point of its owner, another actor, until it is dropped. SetOwner
 * records the owner and the hot point; Update then copies the owner's visibility and shadow
 * settings, and Render works out the placement just before drawing. Drop hands the transform over
 * to physics and arms a landing sound, which the collision handler plays; ReAttach gives it back
 * to the hot point. An accessory whose owner is gone ends itself.
 */
#include "ai/AIAccessory.h"

#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "actors/behaviours/ActorSounds.h"
#include "ai/BaseAI.h"
#include "base/x_math.h"
#include "cameras/Camera.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "world/Light.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CAIAccessory, field)), nullptr                                              \
    }
const CProperty CAIAccessory::MemberProperties[] = {
    ROW("DpHd", TYPE_BOOL8, m_DpHd),
    ROW("ScOw", TYPE_BOOL8, m_ScaleWithOwner),
    ROW("OwYw", TYPE_BOOL8, m_OwnerYawOnly),
    ROW("NvSh", TYPE_BOOL8, m_KeepOwnShadow),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// The owner's current mode in which it is gone from the level for good.
const int AccessoryOwnerLimboMode = 21;
// The owner's shadow settings, which follow it unless "NvSh".
const u32 AccessoryShadowSettings[] = {0x10000, 0x400};
// Kind flag of the world actor.
const s32 AccessoryWorldKind = 2;

// Copies the bit both ways, so a setting made on the accessory alone is lost at the next sync.
void AccessoryMatchSetting(CActor& actor, const CActor& owner, u32 setting)
{
    if (owner.m_PublicSettings & setting)
        actor.AddPublicSetting(setting);
    else
        actor.RemovePublicSetting(setting);
}
} // namespace

CAIAccessory::CAIAccessory()
{
    m_pOwner = nullptr;
    Init();
}

CAIAccessory::~CAIAccessory() { m_pOwner = nullptr; }

void CAIAccessory::Init()
{
    m_Dropped          = 0;
    m_DropSound        = CSoundInfo();
    m_OwnerHotPoint    = -1;
    m_DpHd             = 0;
    m_DropSoundPending = 0;
    m_OwnerWantsHidden = 0;
    m_ScaleWithOwner   = 0;
    m_Unlinked         = 0;
    m_OwnerYawOnly     = 0;
    m_KeepOwnShadow    = 0;
}

// Tries the flag table, then the drop sound, then the base class; true means the property was
// consumed.
bool CAIAccessory::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
        return true;
    x_std::string sound;
    if (parser.Get("DSnd", &sound))
    {
        m_DropSound.Parse(sound.c_str());
        return true;
    }
    return CActor::ParseProperty(parser);
}

// The index is kept in a signed byte, so it must not exceed 127; a negative one leaves the
// accessory unplaced. The owner's scale is copied only here and in Drop, so "ScOw" must be read
// before this call to count.
void CAIAccessory::SetOwner(CActor* owner, int hotPoint)
{
    m_pOwner        = owner;
    m_OwnerHotPoint = (s8)hotPoint;
    if (m_ScaleWithOwner && owner)
        SetScale(owner->m_Scale);
}

void CAIAccessory::SyncSettingsToOwner()
{
    const CActor* owner = m_pOwner.get();
    if (!owner)
        return;
    const bool ownerActive = !owner->IsHidden();
    if (ownerActive && IsHidden())
        SetActive(1);
    else if (!ownerActive && !IsHidden())
        SetActive(0);
    // m_OwnerWantsHidden can hide the accessory while its owner is visible, so the bit is set
    // again after the activation above.
    if (m_OwnerWantsHidden || !ownerActive)
        AddPublicSetting(PUBLIC_HIDDEN);
    else
        RemovePublicSetting(PUBLIC_HIDDEN);
    AccessoryMatchSetting(*this, *owner, PUBLIC_NOT_RENDERED);
    AccessoryMatchSetting(*this, *owner, PUBLIC_NEVER_UPDATES);
    if (!m_KeepOwnShadow)
        for (u32 setting : AccessoryShadowSettings)
            AccessoryMatchSetting(*this, *owner, setting);
}

void CAIAccessory::Update(float dt)
{
    CActor::Update(dt);
    SyncSettingsToOwner();
    CActor* owner = m_pOwner.get();
    if (!owner)
    {
        End();
        return;
    }
    if (owner->m_pMode && owner->m_pMode->m_CurrentId == AccessoryOwnerLimboMode)
    {
        // The owner's AI must let go of the accessory before it ends.
        if (CBaseAI* ai = ActorAs<CBaseAI>(owner))
            ai->RemoveAccessory(this);
        End();
    }
}

void CAIAccessory::UpdatePlacement()
{
    CActor* owner = m_pOwner.get();
    if (!owner)
    {
        End();
        return;
    }
    // Once dropped or unlinked, the accessory keeps its last transform and the hot point no longer
    // moves it.
    if (m_Dropped || m_Unlinked || m_OwnerHotPoint < 0)
        return;
    // A hot point the owner's type does not have places nothing.
    const CActorTypeInfo* type = owner->ActorTypeInfo();
    if (!type || !type->m_pHotPoints || m_OwnerHotPoint >= type->m_pHotPoints->Count())
        return;
    matrix4 m;
    owner->GetHotPoint(m_OwnerHotPoint, m);
    // Only the owner's yaw is kept, so the accessory stays upright. The hot point's translation is
    // saved first because the new matrix replaces it.
    if (m_OwnerYawOnly)
    {
        radian3 angles;
        owner->GetRotations(&angles);
        const vector3 t = m.GetTranslation();
        m               = matrix4(radian3(0.0f, angles.yaw, 0.0f));
        m.SetTranslation(t);
    }
    // Scales the rows, which are the accessory's own axes, and leaves the translation alone. The
    // matrix is fetched anew on each call, so the scale does not build up.
    if (m_TransformKind & TRANSFORM_SCALED)
        for (int c = 0; c < 3; ++c)
        {
            m.m[0][c] *= m_Scale.x;
            m.m[1][c] *= m_Scale.y;
            m.m[2][c] *= m_Scale.z;
        }
    SetPosition(m.GetTranslation());
    const vector3 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2);
    // Keeps the arcsine's argument in range: an r2.y of 1.2 counts as 1, giving a pitch of -90
    // degrees and a cosine near 0, which takes the second branch below.
    const float   sinPitch = r2.y < -1.0f ? -1.0f : (r2.y > 1.0f ? 1.0f : r2.y);
    const float   pitch    = x_asin(-sinPitch);
    const float   cosPitch = x_cos(pitch);
    float         yaw, roll;
    if (cosPitch > 0.0001f || cosPitch < -0.0001f)
    {
        yaw  = x_atan2(r2.x, r2.z);
        roll = x_atan2(r0.y, r1.y);
    }
    else
    {
        // Looking straight up or down, yaw and roll turn about the same axis, so yaw is fixed at 0
        // and only roll is read.
        yaw  = 0.0f;
        roll = x_atan2(r0.z, r0.x);
    }
    SetRotations(radian3(pitch, yaw, roll));
    // The matrices are current: not rebuilt from position and rotation.
    m_ObjectToWorld = m;
    m_WorldToObject = m;
    m_WorldToObject.InvertAffine();
    m_DirtyFlags    = 0;
    m_TransformKind = TRANSFORM_SCALED | TRANSFORM_ROTATED | TRANSFORM_TRANSLATED;
}

void CAIAccessory::Render()
{
    UpdatePlacement();
    const CCorvaneLevel* level = dynamic_cast<const CCorvaneLevel*>(m_pLevel);
    if (!level || !level->KeyLightLit())
    {
        CActor::Render();
        return;
    }
    // The lights are placed for this one draw and switched off right after it, so the two calls
    // must stay paired.
    UpdateLights(1);
    CActor::Render();
    UpdateLights(0);
}

void CAIAccessory::UpdateLights(int on)
{
    const CActor*  owner = m_pOwner.get();
    CCorvaneLevel* level = dynamic_cast<CCorvaneLevel*>(m_pLevel);
    if (!owner || !level)
        return;
    if (!on)
    {
        level->SwitchOffKeyAndRimLights();
        return;
    }
    // The rim light follows the wearer, the key light the camera.
    if (const CCamera* camera = level->Camera(0))
        level->PlaceKeyAndRimLights(camera->WorldPosition(level->m_KeyLightOffset),
                                    owner->ObjectToWorld().TransformPoint(level->m_RimLightOffset));
}

void CAIAccessory::Drop()
{
    if (m_Dropped)
        return;
    // Takes the owner's scale even without "ScOw".
    if (const CActor* owner = m_pOwner.get())
        SetScale(owner->m_Scale);
    m_Dropped = 1;
    SetCollides(true);
    AddPublicSetting(PUBLIC_GRAVITY);
    SetGravityEffect(1.0f);
    SetFriction(1.0f);
    AddPhysics();
    if (m_pPhysics)
    {
        m_pPhysics->m_Velocity.Zero();
        m_pPhysics->SetMass(5.0f);
    }
    m_SolidMask        = 7;
    m_DropSoundPending = 1;
}

void CAIAccessory::ReAttach()
{
    if (!m_Dropped)
        return;
    m_Dropped = 0;
    SetCollides(false);
    SetGravityEffect(0.0f);
    AddPhysics();
    if (m_pPhysics)
        m_pPhysics->SetMass(0.0f);
    // An accessory picked up before it lands must not sound at a later contact.
    m_DropSoundPending = 0;
}

void CAIAccessory::HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& response)
{
    CActor::HandleCollisionToActor(other, c, response);
    radian3 angles;
    GetRotations(&angles);
    angles.pitch       = 0.0f;
    // Each contact closes 30% of the gap to lying on its side: a roll of 0.5 becomes 0.5 + 0.3 *
    // (1.571 - 0.5) = 0.82. A roll of exactly 0 tips to the negative side.
    const float r      = x_ModAngle2(angles.roll);
    const float target = r > 0.0f ? X_PI * 0.5f : -X_PI * 0.5f;
    angles.roll        = r + 0.3f * (target - r);
    SetRotations(angles);
    // Contacts with other actors, or without a material, leave the sound pending; the first one
    // that qualifies uses it up, even when no sound is set.
    if (m_DropSoundPending && c.m_Material && (other.m_TypeFlags & AccessoryWorldKind))
    {
        if (m_DropSound.m_SoundId != -1)
        {
            CActorSounds* sounds = CActorSounds::AddSounds(*this);
            sounds->LoadSound(m_DropSound, 0);
            sounds->m_Sounds.SetPosition(m_DropSound, m_Position);
            sounds->m_Sounds.SetMaterialType(m_DropSound, c.m_MaterialType);
            sounds->m_Sounds.PlayASound(m_DropSound, nullptr);
        }
        m_DropSoundPending = 0;
    }
}

void CAIAccessory::HandleDeath()
{
    if (CBaseAI* ai = ActorAs<CBaseAI>(m_pOwner.get()))
        ai->RemoveAccessory(this);
    CActor::HandleDeath();
}

// Gives an empty summary; a null or zero-sized buffer is returned untouched.
char* CAIAccessory::Summarize(char* buffer, int size, int) const
{
    if (buffer && size > 0)
        buffer[0] = '\0';
    return buffer;
}
