// CActor's placement, cached matrices, local and world queries, and the
// child hierarchy.
#include "actors/Actor.h"
#include "base/CSchizoRotation.h"
#include "collision/CollisionGeometry.h"
#include "game/level/Level.h"

namespace
{
// a * b for matrices whose fourth column is (0, 0, 0, 1).
void MultiplyAffine(matrix4& out, const matrix4& a, const matrix4& b)
{
    // Row vectors: the result applies a first, then b. Each row of a is read before that row of
    // out is written, but b is read again for the later rows, so out must not be b.
    for (int i = 0; i < 4; i++)
    {
        float x = a.m[i][0], y = a.m[i][1], z = a.m[i][2];
        out.m[i][0] = x * b.m[0][0] + y * b.m[1][0] + z * b.m[2][0];
        out.m[i][1] = x * b.m[0][1] + y * b.m[1][1] + z * b.m[2][1];
        out.m[i][2] = x * b.m[0][2] + y * b.m[1][2] + z * b.m[2][2];
        out.m[i][3] = 0.0f;
    }
    // The last row is a position, so b's translation is added to it; the three rows above are
    // directions and take none.
    out.m[3][0] += b.m[3][0];
    out.m[3][1] += b.m[3][1];
    out.m[3][2] += b.m[3][2];
    out.m[3][3] = 1.0f;
}

// No component of s may be 0; SetScale keeps them at 0.01 or more.
vector3 Divided(const vector3& v, const vector3& s) { return vector3(v.x / s.x, v.y / s.y, v.z / s.z); }
vector3 Multiplied(const vector3& v, const vector3& s) { return vector3(v.x * s.x, v.y * s.y, v.z * s.z); }
} // namespace

// ---- Placement ------------------------------------------------------------------

void CActor::SetPosition(const vector3& p)
{
    m_Position = p;
    m_DirtyFlags |= DIRTY_POSITION;
    m_StateFlags &= u16(~STATE_MOVED);
    SetGridPlacements();
}

void CActor::SetRotations(const radian3& r)
{
    // m_UsesQuaternion tells which of the two stored forms is in force. Setting angles has to
    // clear it, or the old quaternion would still be used.
    if (m_Rotation.m_UsesQuaternion)
        m_Rotation.m_UsesQuaternion = 0;
    m_Rotation.m_Angles = r;
    m_DirtyFlags |= DIRTY_ROTATION;
}

void CActor::SetRotation(const quaternion& q)
{
    m_Rotation.m_UsesQuaternion = 1;
    m_Rotation.m_Quaternion     = q;
    m_DirtyFlags |= DIRTY_ROTATION;
}

void CActor::GetRotations(radian3* out) const
{
    *out = m_Rotation.m_UsesQuaternion ? CSchizoRotation::BuildAngles(m_Rotation.m_Quaternion) : m_Rotation.m_Angles;
}

void CActor::SetOrientation(const radian3& r)
{
    m_Orientation = r;
    m_DirtyFlags |= DIRTY_ORIENTATION;
}

void CActor::ResetScale()
{
    m_Scale.Set(1.0f, 1.0f, 1.0f);
    m_DirtyFlags |= DIRTY_SCALE;
    RefreshWorldSphere();
}

void CActor::SetScale(const vector3& s)
{
    // Each axis is raised to at least 0.01, so (0, -2, 3) is stored as (0.01, 0.01, 3). The
    // unscaled queries divide by the scale and the inverse needs a matrix that can be inverted, so
    // 0 must not get in.
    m_Scale.Set(s.x < 0.01f ? 0.01f : s.x, s.y < 0.01f ? 0.01f : s.y, s.z < 0.01f ? 0.01f : s.z);
    m_DirtyFlags |= DIRTY_SCALE;
    RefreshWorldSphere();
}

void CActor::RefreshCollisionGeometry()
{
    if (!m_pCollisionGeometry)
        return;
    // RefreshWorldSphere reads the geometry's m_LocalSphere, so SetSphere has to run before it.
    m_pCollisionGeometry->SetSphere(this);
    RefreshWorldSphere();
}

void CActor::RefreshWorldSphere()
{
    if (m_pCollisionGeometry)
    {
        const sphere& s  = m_pCollisionGeometry->m_LocalSphere;
        // The radius is taken around the actor's own origin, so it holds however the actor is
        // turned: a sphere of radius 2 centred 3 away, with an x scale of 2, gives (3 + 2) * 2 =
        // 10.
        m_BoundingRadius = (s.Center.Length() + s.Radius) * m_Scale.x;
        SetGridPlacements();
    }
    else
        m_BoundingRadius = 0.0f;
}

// ---- Matrices -------------------------------------------------------------------

void CActor::RecomputeMatrices(const matrix4* parentObjectToWorld) const
{
    // Bits of the kind are worked out again just for the parts marked dirty; the others carry over
    // from the last time.
    u8 dirty = m_DirtyFlags;
    u8 kind  = m_TransformKind;
    if (dirty & DIRTY_SCALE)
    {
        if (m_Scale.x == 1.0f && m_Scale.y == 1.0f && m_Scale.z == 1.0f)
            kind &= u8(~TRANSFORM_SCALED);
        else
            kind |= TRANSFORM_SCALED;
    }
    if (dirty & DIRTY_ROTATION)
    {
        bool rotated;
        if (m_Rotation.m_UsesQuaternion)
        {
            const quaternion& q = m_Rotation.m_Quaternion;
            // The identity quaternion is (0, 0, 0, 1), compared exactly; anything else counts as
            // rotated.
            rotated             = !(q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f);
        }
        else
        {
            m_Rotation.m_Angles.ModAngle();
            rotated = m_Rotation.m_Angles != ZeroRotations;
        }
        kind = rotated ? u8(kind | TRANSFORM_ROTATED) : u8(kind & ~TRANSFORM_ROTATED);
    }
    if (dirty & DIRTY_ORIENTATION)
        kind = m_Orientation != ZeroRotations ? u8(kind | TRANSFORM_ORIENTED) : u8(kind & ~TRANSFORM_ORIENTED);
    // Set without a test, so a kind equal to TRANSFORM_TRANSLATED alone means no scale, rotation
    // or orientation. The queries rely on this for their fast path.
    kind |= TRANSFORM_TRANSLATED;
    m_TransformKind = kind;

    // M = scale, then rotation, then orientation, then position.
    matrix4 m;
    if (kind & TRANSFORM_ROTATED)
    {
        if (m_Rotation.m_UsesQuaternion)
            m.SetRotation(m_Rotation.m_Quaternion);
        else
            m.SetRotation(m_Rotation.m_Angles);
        // Scaling row r by the scale of axis r stretches along the actor's own axes before the
        // rotation turns them.
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                m.m[r][c] *= m_Scale[r];
    }
    else
    {
        m.Identity();
        m.m[0][0] = m_Scale.x;
        m.m[1][1] = m_Scale.y;
        m.m[2][2] = m_Scale.z;
    }
    // MultiplyAffine would turn a translation in m by the orientation. It is kept at zero until
    // the orientation is in, and the position is set afterwards, unturned.
    m.SetTranslation(vector3(0.0f, 0.0f, 0.0f));
    if (kind & TRANSFORM_ORIENTED)
    {
        matrix4 o(m_Orientation);
        matrix4 mo;
        MultiplyAffine(mo, m, o);
        m = mo;
    }
    m.SetTranslation(m_Position);
    // The parent's matrix goes on the right, so a point passes through this actor's transform
    // first and then the parent's.
    if (parentObjectToWorld)
        MultiplyAffine(m_ObjectToWorld, m, *parentObjectToWorld);
    else
        m_ObjectToWorld = m;
    // This drops the other dirty bits, so it must come after the tests above; the inverse is now
    // stale and is left for RecomputeWorldToObject.
    m_DirtyFlags = DIRTY_INVERSE;

    // The children's world matrices are built on this one, so the whole subtree is redone, even
    // for children with no change of their own.
    for (CActor* c = m_Children.first(); c; c = m_Children.next(c))
        c->RecomputeMatrices(&m_ObjectToWorld);
}

const matrix4* CActor::ParentObjectToWorldMatrix() const
{
    // The actor must have a parent; there is no null test here.
    const CActor* p = m_pParent;
    // The order of the flag values matters: bits below DIRTY_SCALE do not count as making
    // m_ObjectToWorld stale. A stale parent first asks for its own parent's matrix, so the calls
    // climb towards the root and the results come back down.
    if (p->m_DirtyFlags >= DIRTY_SCALE)
        p->RecomputeMatrices(p->m_pParent ? p->ParentObjectToWorldMatrix() : nullptr);
    return &p->m_ObjectToWorld;
}

void CActor::RecomputeWorldToObject() const
{
    // Scaled rows are not of unit length, so the transpose would not be the inverse and the
    // general inversion is needed.
    if (m_TransformKind & TRANSFORM_SCALED)
    {
        m_WorldToObject = m_ObjectToWorld;
        m_WorldToObject.InvertAffine();
        return;
    }
    // Orthonormal: the inverse is the transpose, translation -t * transpose.
    const matrix4& a = m_ObjectToWorld;
    matrix4&       w = m_WorldToObject;
    for (int r = 0; r < 3; r++)
    {
        for (int c = 0; c < 3; c++)
            w.m[r][c] = a.m[c][r];
        w.m[r][3] = 0.0f;
    }
    vector3 t = a.GetTranslation();
    // The transposed rows are already in w and are used here, so the loop must run first. An
    // unrotated actor at (5, 0, 0) gets the row (-5, 0, 0).
    w.m[3][0] = -(t.x * w.m[0][0] + t.y * w.m[1][0] + t.z * w.m[2][0]);
    w.m[3][1] = -(t.x * w.m[0][1] + t.y * w.m[1][1] + t.z * w.m[2][1]);
    w.m[3][2] = -(t.x * w.m[0][2] + t.y * w.m[1][2] + t.z * w.m[2][2]);
    w.m[3][3] = 1.0f;
}

// ---- Queries ----------------------------------------------------------------------
// Exactly TRANSFORM_TRANSLATED takes the fast path, which uses m_Position
// even when the actor has a parent.

vector3 CActor::WorldPosition(const vector3& p) const
{
    // Has to come before the test below, since m_TransformKind is brought up to date together with
    // the matrix.
    UpdateObjectToWorld();
    if (m_TransformKind == TRANSFORM_TRANSLATED)
        return p + m_Position;
    return m_ObjectToWorld.TransformPoint(p);
}

vector3 CActor::UnscaledWorldPosition(const vector3& p) const
{
    UpdateObjectToWorld();
    // Dividing first cancels the scale in the matrix, so p is measured in unscaled lengths along
    // the actor's axes: with a scale of 2, an x of 6 becomes 3 and the matrix makes it 6 again.
    return m_ObjectToWorld.TransformPoint((m_TransformKind & TRANSFORM_SCALED) ? Divided(p, m_Scale) : p);
}

vector3 CActor::WorldDirection(const vector3& d) const
{
    UpdateObjectToWorld();
    if (m_TransformKind == TRANSFORM_TRANSLATED)
        return d;
    return m_ObjectToWorld.TransformDirection(d);
}

vector3 CActor::UnscaledWorldDirection(const vector3& d) const
{
    UpdateObjectToWorld();
    // The scale is cancelled as in UnscaledWorldPosition, so the actor's own scale does not change
    // the length of d.
    return m_ObjectToWorld.TransformDirection((m_TransformKind & TRANSFORM_SCALED) ? Divided(d, m_Scale) : d);
}

vector3 CActor::LocalPosition(const vector3& p) const
{
    UpdateWorldToObject();
    if (m_TransformKind == TRANSFORM_TRANSLATED)
        return p - m_Position;
    return m_WorldToObject.TransformPoint(p);
}

vector3 CActor::UnscaledLocalPosition(const vector3& p) const
{
    UpdateWorldToObject();
    if (m_TransformKind == TRANSFORM_TRANSLATED)
        return p - m_Position;
    vector3 l = m_WorldToObject.TransformPoint(p);
    // The inverse matrix has divided by the scale; multiplying puts the length back. With a scale
    // of 2, a point 6 away comes out as 3 and is returned as 6.
    return (m_TransformKind & TRANSFORM_SCALED) ? Multiplied(l, m_Scale) : l;
}

vector3 CActor::LocalDirection(const vector3& d) const
{
    UpdateWorldToObject();
    if (m_TransformKind == TRANSFORM_TRANSLATED)
        return d;
    return m_WorldToObject.TransformDirection(d);
}

vector3 CActor::UnscaledLocalDirection(const vector3& d) const
{
    UpdateWorldToObject();
    if (m_TransformKind == TRANSFORM_TRANSLATED)
        return d;
    vector3 l = m_WorldToObject.TransformDirection(d);
    return (m_TransformKind & TRANSFORM_SCALED) ? Multiplied(l, m_Scale) : l;
}

vector3 CActor::AxisInWorld(const vector3& axis) const
{
    vector3 v = WorldDirection(axis);
    // The matrix may carry a scale, so the turned axis can have any length until it is normalized.
    v.Normalize();
    return v;
}

// ---- Hierarchy ----------------------------------------------------------------------

// A child of an actor in a level is spawned into that level, which attaches
// it; children make rendering complex.
void CActor::AddChild(CActor* child)
{
    if (m_pLevel)
        m_pLevel->SpawnActor(child, this);
    else
        PrivatelyAttachChild(child);
    // Run after either branch, once the child has been handed over.
    EvaluateRenderSimplicity();
}

// The child's world matrix now has another parent: mark it stale.
void CActor::PrivatelyAttachChild(CActor* child)
{
    m_Children.push_back(child);
    child->m_pParent = this;
    child->ForceRefresh();
    child->SetGridPlacements(); // a child is updated and drawn by its parent
}

void CActor::PrivatelyDetachChild(CActor* child)
{
    // An actor that is not a child of this one is left alone, so the erase below never meets an
    // actor from another list.
    if (child->m_pParent != this)
        return;
    m_Children.erase(child, false);
    child->m_pParent = nullptr;
    // The world matrix was built on the former parent, so it is stale; the grid placement follows
    // once m_pParent is clear.
    child->ForceRefresh();
    child->SetGridPlacements();
}

CActor* CActor::GetChild(unsigned int n) const
{
    // Counts from 0, and returns null when there are n children or fewer.
    CActor* c = m_Children.first();
    for (; c && n; n--)
        c = m_Children.next(c);
    return c;
}

int CActor::ChildIndex(const CActor* child) const
{
    // The reverse of GetChild; -1 means that the actor is not a direct child.
    int i = 0;
    for (CActor* c = m_Children.first(); c; c = m_Children.next(c), i++)
        if (c == child)
            return i;
    return -1;
}

CActor* CActor::Root() const
{
    // An actor without a parent is its own root.
    const CActor* a = this;
    while (a->m_pParent)
        a = a->m_pParent;
    return const_cast<CActor*>(a);
}

void CActor::UpdateChildren(float dt)
{
    for (CActor* c = m_Children.first(); c;)
    {
        // Tested before each child, because a child's Update may hide this actor; the remaining
        // children are then not updated.
        if (IsHidden())
            break;
        // Fetched before the call, since the child may leave the list during its own Update.
        CActor* next = m_Children.next(c);
        if (!(c->m_PublicSettings & (PUBLIC_HIDDEN | PUBLIC_NEVER_UPDATES)))
            c->Update(dt);
        c = next;
    }
}

void CActor::RenderChildren()
{
    // A hidden or unrendered actor draws none of its children, whatever their own settings are.
    const u32 skip = PUBLIC_HIDDEN | PUBLIC_NOT_RENDERED;
    if (m_PublicSettings & skip)
        return;
    for (CActor* c = m_Children.first(); c; c = m_Children.next(c))
        if (!(c->m_PublicSettings & skip))
            c->Render();
}
