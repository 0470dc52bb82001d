// Turning and scaling an actor with collision: passengers are carried along,
// and a turn whose collision is tested stops at the first obstacle or, for
// an immovable turner, pushes movable actors aside and always completes.
#include "actors/Actor.h"
#include "actors/behaviours/ActorCarrier.h"
#include "collision/AngularPhysics.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/CollisionSubspace.h"
#include "collision/movement/CollisionResponse.h"
#include "collision/movement/MovementSupport.h"
#include "debug/DebugEventTimers.h"
#include "game/level/Level.h"

namespace
{
// Also the size of the removed array in Turn, which gains at most one entry per pass.
constexpr int kTurnPasses = 4;

// Goes from no rotation at t = 0 to d at t = 1 by blending the components and normalising. A
// quarter turn about y, (0, 0.707, 0, 0.707), at t = 0.5 becomes (0, 0.354, 0, 0.854), normalised
// (0, 0.383, 0, 0.924), which is 45 degrees.
quaternion Nlerp(const quaternion& d, float t)
{
    quaternion q(t * d.x, t * d.y, t * d.z, 1.0f + t * (d.w - 1.0f));
    q.Normalize();
    return q;
}

// A passenger moved by its full move; a blocked one keeps the blocked part.
void Carry(CActor& p, const vector3& target, bool keepRest)
{
    CCollision         c;
    CCollisionResponse r;
    // The unused length is laid along the contact's tangent and added to m_Movement, so it is left
    // for a later move and not made here.
    if (!p.Move(target - p.m_Position, c, r, nullptr) && keepRest)
        p.m_Movement += c.UnitTangent() * c.LeftOverMovement().Length();
}

radian3 Angles(const CActor& a)
{
    radian3 r;
    a.GetRotations(&r);
    return r;
}
} // namespace

// Turns to target, or by the angles in by when target is null. Returns false only if a tested turn
// met something; a turn that is refused or nested too deeply also returns true, though nothing was
// turned. out is written only on contact, and the returns ahead of the line that clears keepMoving
// leave it untouched.
bool CActor::Turn(const quaternion* target, const radian3* by, CCollisionSubspace* subspace, bool push, CCollision* out,
                  int* keepMoving)
{
    if (m_PublicSettings & (PUBLIC_HELD | PUBLIC_REFUSES_TURNING))
        return true;
    if (!target && !by)
        return true;
    // An actor that does not collide is simply set to its new rotation, without tests, timing or
    // passengers.
    if (!Collides())
    {
        if (target)
            SetRotation(*target);
        else if (m_Rotation.m_UsesQuaternion)
        {
            quaternion q = quaternion(*by) * m_Rotation.m_Quaternion;
            SetRotation(q);
        }
        else
        {
            const radian3 a = m_Rotation.m_Angles;
            SetRotations(
                radian3(x_ModAngle(a.pitch + by->pitch), x_ModAngle(a.yaw + by->yaw), x_ModAngle(a.roll + by->roll)));
        }
        return true;
    }
    if (!target && by->pitch == 0.0f && by->yaw == 0.0f && by->roll == 0.0f)
        return true;
    // Q0 and w belong to the rotation before the turn: Q0 is the base for the quaternion result,
    // and w shows afterwards how far the actor has turned about the vertical.
    const quaternion Q0 = m_Rotation.m_UsesQuaternion ? m_Rotation.m_Quaternion : quaternion(m_Rotation.m_Angles);
    const vector3    w  = LocalDirection(vector3(10.0f, 0.0f, 10.0f));
    if (keepMoving)
        *keepMoving = 0;
    // Handlers and carried passengers can lead to further turns of this actor; the depth counter
    // ends such a chain. Every path after the increment must reach the decrement at the end, so do
    // not return in between.
    if (m_TurnDepth >= kMotionNestingLimit)
        return true;
    CMotionTiming timing(*this, DebugEventTimers::ActorUpdateTurnTimer, DebugEventTimers::ActorExternalTurnTimer);
    m_TurnDepth++;
    // Must be taken before the rotation changes: it gives the passengers' places relative to the
    // old rotation.
    const matrix4 M0 = WorldToObject();

    CActor*   passengers[kPassengerLimit];
    // The passengers are non-colliding from here until they are carried, so they do not stand in
    // the way of the turn.
    const int passengerCount = TakePassengers(*this, passengers);
    bool      contact        = false;

    if (!(m_PublicSettings & PUBLIC_TESTS_TURNS) || !m_pLevel)
    {
        if (target)
            SetRotation(*target);
        else
        {
            const radian3 a = Angles(*this);
            SetRotations(
                radian3(x_ModAngle(a.pitch + by->pitch), x_ModAngle(a.yaw + by->yaw), x_ModAngle(a.roll + by->roll)));
        }
    }
    else
    {
        quaternion D;
        // The rotation that leads from Q0 to the target. From a yaw of 30 degrees to one of 90, D
        // is a turn of 60.
        if (target)
            D = *target * Q0.GetConjugate();
        else
        {
            D = quaternion(*by);
            D.Normalize();
        }
        // q and -q are the same rotation; the one with w not below zero goes the short way round,
        // which Nlerp relies on.
        if (D.w <= 0.0f)
            D = -D;
        CQuickVectorN<CActor*, CCollisionSubspace::MAX_ACTORS> local;
        CQuickVector<CActor*>*                                 list = &local;
        if (subspace)
            list = &subspace->m_Actors;
        else
        {
            Intersection::CBox box;
            box.m_Min = m_Position - vector3(m_BoundingRadius, m_BoundingRadius, m_BoundingRadius);
            box.m_Max = m_Position + vector3(m_BoundingRadius, m_BoundingRadius, m_BoundingRadius);
            m_pLevel->ListCollidingActors(local, box, MoveListMask());
        }
        const bool immovable = !m_pPhysics || m_pPhysics->m_InverseMass == 0.0f;
        CActor*    removed[kTurnPasses];
        int        removedCount = 0;
        float      f            = 1.0f;
        quaternion R            = D;
        bool       met          = false;
        // A turner that can be moved leaves after its first contact. An immovable one takes the
        // actor it met off the list and searches again, so that the next pass can find the next
        // obstacle.
        for (int pass = 0; pass < kTurnPasses; pass++)
        {
            CCollision c;
            vector3    translation;
            if (!m_pLevel->FindClosestSolidCollisionOnTurn(c, translation, this, D, *list))
            {
                if (m_pAngularPhysics)
                    for (float& t : m_pAngularPhysics->m_Torque)
                        t = 0.0f;
                f = 1.0f;
                R = D;
                break;
            }
            contact = met            = true;
            const float t            = c.m_Contact.m_Time;
            // f scales the angles of a turn given by angles, R is the same fraction as a
            // quaternion; the two must be set together.
            f                        = t;
            R                        = Nlerp(D, t);
            CActor*            other = const_cast<CActor*>(c.m_Target);
            CCollisionResponse response(push);
            if (other)
                m_pLevel->HandleMoveCollision(*this, *other, c, response);
            if (out)
                *out = c;
            if (keepMoving)
                *keepMoving = response.m_KeepMoving;
            if (immovable)
            {
                bool any = false;
                for (int i = 0; i < list->size();)
                    if ((*list)[i] == other)
                    {
                        // The swap brings another entry to index i, so i is not advanced and that
                        // entry is tested too.
                        list->RemoveBySwap(i);
                        any = true;
                    }
                    else
                        i++;
                if (any)
                    removed[removedCount++] = other;
                if (other && other->IsMovable())
                {
                    // The other actor was met at t, so it is carried through the rest of the turn:
                    // 0.75 of it for a contact at 0.25.
                    const quaternion   Rr = Nlerp(D, 1.0f - t);
                    const vector3      P2 = UnscaledWorldPosition(Rr.Rotate(UnscaledLocalPosition(other->m_Position)));
                    CCollision         c2;
                    CCollisionResponse r2;
                    other->Move(P2 - other->m_Position, c2, r2, nullptr);
                    // Move may stop early at an obstacle; the position is then set regardless, so
                    // that the actor is out of the turner's way.
                    other->SetPosition(P2);
                }
                // The target was not in the list, so taking it off changed nothing and another
                // pass would meet the same contact.
                if (!any)
                    break;
            }
            else
            {
                if (push && other)
                    other->GetShoved(c.LeftOverMovement() + c.m_Contact.m_Normal * 0.1f, this, &c.m_Contact.m_Normal);
                break;
            }
        }
        if (immovable && met)
        {
            // The whole rotation counts after all, and the removed actors go back because the list
            // may belong to the caller. Their order in it can change.
            R = D;
            for (int i = 0; i < removedCount; i++)
                list->push_back(removed[i]);
        }
        if (target)
        {
            // Without contact the target is used directly, which spares it the rounding of the
            // product.
            quaternion q = contact ? R * Q0 : *target;
            q.Normalize();
            SetRotation(q);
        }
        else
        {
            const radian3 a = Angles(*this);
            SetRotations(radian3(x_ModAngle(a.pitch + f * by->pitch), x_ModAngle(a.yaw + f * by->yaw),
                                 x_ModAngle(a.roll + f * by->roll)));
        }
    }

    if (passengerCount)
    {
        const bool collides = Collides();
        // The turner must not block its own passengers while they are moved; its former setting is
        // restored below.
        SetCollides(false);
        vector3       n(WorldDirection(w).x, 0.0f, WorldDirection(w).z);
        const vector3 probe(10.0f, 0.0f, 10.0f);
        float         yaw = 0.0f;
        const float   ln  = n.Length();
        if (ln > 0.0f)
        {
            // Rounding can push the cosine just past 1 or -1, where the arc cosine is undefined,
            // hence the clamp.
            float cosine = n.Dot(probe) / (ln * probe.Length());
            cosine       = cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine);
            yaw          = x_acos(cosine);
            // The arc cosine has no sign, so the side on which n lies decides it. With the y axis
            // up the cross product is (-10, 0, 10); an n of (-10, 0, 10) gives a cosine of 0 and a
            // yaw of minus a quarter turn.
            if (probe.Cross(m_pLevel ? m_pLevel->YAxis() : vector3(0.0f, 1.0f, 0.0f)).Dot(n) > 0.0f)
                yaw = -yaw;
        }
        for (int i = 0; i < passengerCount; i++)
        {
            CActor* p = passengers[i];
            // Passengers collide again one by one, each just before its own move, so those still
            // waiting do not block it.
            p->SetCollides(true);
            Carry(*p, WorldPosition(M0.TransformPoint(p->m_Position)), true);
            const radian3 a = Angles(*p);
            // Only the yaw is passed on; a passenger keeps its own pitch and roll when the carrier
            // tilts.
            p->SetRotations(radian3(a.pitch, x_ModAngle(a.yaw + yaw), a.roll));
        }
        SetCollides(collides);
    }
    m_TurnDepth--;
    return !contact;
}

// Follows the pattern of Turn: a nesting limit, passengers taken first and carried last, and false
// on contact.
bool CActor::Scale(const vector3& s, bool push, CCollision* out)
{
    if (m_ScaleDepth >= kMotionNestingLimit)
        return true;
    if (!Collides())
    {
        SetScale(s);
        return true;
    }
    m_ScaleDepth++;
    CActor*   passengers[kPassengerLimit];
    vector3   locals[kPassengerLimit];
    const int passengerCount = TakePassengers(*this, passengers);
    // Stored under the old scale and read back under the new one, which moves the passengers along
    // with the surface they stand on.
    for (int i = 0; i < passengerCount; i++)
        locals[i] = LocalPosition(passengers[i]->m_Position);
    // Factors relative to the present scale: going from 2 to 3 gives 1.5.
    const vector3 ratio(s.x / m_Scale.x, s.y / m_Scale.y, s.z / m_Scale.z);
    CCollision    c;
    c.Reset(nullptr, nullptr);
    bool contact = m_pLevel && m_pLevel->FindClosestSolidCollisionOnScale(c, this, ratio);
    if (contact)
    {
        const float t = c.m_Contact.m_Time;
        SetScale(vector3(m_Scale.x * ratio.x * t, m_Scale.y * ratio.y * t, m_Scale.z * ratio.z * t));
        CCollisionResponse response(push);
        if (CActor* other = const_cast<CActor*>(c.m_Target))
            m_pLevel->HandleMoveCollision(*this, *other, c, response);
        if (out)
            *out = c;
    }
    else
        SetScale(s);
    // Runs with or without a contact. The actor already handled above is passed as ignored so that
    // it is not handled a second time.
    HandleScaleCollisions(ratio, push, contact ? c.m_Target : nullptr);
    if (passengerCount)
    {
        const bool collides = Collides();
        SetCollides(false);
        for (int i = 0; i < passengerCount; i++)
        {
            passengers[i]->SetCollides(true);
            // Unlike in Turn, what a blocked passenger could not travel is dropped.
            Carry(*passengers[i], WorldPosition(locals[i]), false);
        }
        SetCollides(collides);
    }
    m_ScaleDepth--;
    return !contact;
}

void CActor::HandleScaleCollisions(const vector3& ratio, bool push, const CActor* ignored)
{
    // Asked again here, since the handlers that ran before may have changed whether the actor
    // collides.
    if (Collides() && m_pCollisionGeometry && m_pLevel)
        m_pLevel->HandleScaleCollisions(*this, ratio, push, ignored);
}
