/*
 * Tests whether a particle is drawn, with which corners and with which matrix, without a renderer.
 * DrawRig builds a particle that passes every test for drawing, and each case changes one thing
 * about it, so a changed result points to that one cause. Render2D fills three corners and a
 * matrix, while particle_GetRenderMatrix gives the matrix alone from alignment and camera.
 * Alignments that follow travel or a parent use a matrix kept in CParticleAlignData, which Align
 * or Setup_ParentAlign must fill before the draw. Particles, parents and alignment blocks are
 * joined by raw pointers, so lifetimes matter throughout.
 */
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"
#include "particles/look/ParticleAlign.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// A drawable particle at the origin seen from (0, 0, 10): advanced this
// frame, opaque, 2 by 1 with no rotation.
struct DrawRig
{
    DrawRig()
    {
        system = std::make_unique<CParticleSystem>();
        matrix4 camera;
        camera.Identity();
        camera.SetTranslation(vector3(0.0f, 0.0f, 10.0f));
        system->m_CameraMatrix = camera;
        def.m_TexturePlacement = CPartDef::TOPLEFT;
        def.m_Alignment        = CPartDef::POSITION;
        // The particle points at this rig's own def, so a rig has to stay where it was built: in a
        // moved one p would still refer to the old place.
        p.m_pPartDef           = &def;
        p.m_pSystem            = system.get();
        p.m_Life               = 5.0f;
        // With PF_ALPHA_DONE set, the alpha given on the next line stands. Clearing one of these
        // flags is how the cases below take a single condition away.
        p.m_Flags = CParticle::PF_ALIVE | CParticle::PF_ADVANCED | CParticle::PF_UPDATED | CParticle::PF_ALPHA_DONE;
        p.m_Color = color(255, 255, 255, 255);
        p.m_Scale = vector3(2.0f, 1.0f, 1.0f);
        p.m_Matrix.Identity();
    }
    int Draw()
    {
        // The corners are first set to a value no case expects, so a corner that Render2D leaves
        // unwritten cannot pass by holding an earlier result.
        q1 = q2 = q3 = vector2(-99.0f, -99.0f);
        return p.Render2D(q1, q2, q3, m);
    }
    // Members are destroyed in reverse order, so p goes before the system and the definition it
    // points to. Keep both declared ahead of it.
    CPartDef                         def{"draw"};
    std::unique_ptr<CParticleSystem> system;
    CParticle                        p;
    vector2                          q1, q2, q3;
    matrix4                          m;
};

void ExpectCorner(const vector2& q, float x, float y, const char* what)
{
    EXPECT_NEAR(q.x, x, 1e-3f) << what;
    EXPECT_NEAR(q.y, y, 1e-3f) << what;
}

// Compares only the three axis rows. The translation is not looked at, so tests that care about it
// check it on their own.
void ExpectRows(const matrix4& m, const vector3& x, const vector3& y, const vector3& z, const char* what)
{
    const vector3 rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r)
    {
        const float want[3] = {rows[r].x, rows[r].y, rows[r].z};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.m[r][c], want[c], 1e-3f) << what << " row " << r << " column " << c;
    }
}
} // namespace

TEST(ParticleQuad, CornersByPlacement)
{
    struct Case
    {
        int   placement;
        // Edges of the expected quad in its own plane: left, right, bottom, top. The corners are
        // q1 = (l, b), q2 = (r, b) and q3 = (r, t), and the fourth follows from these.
        float l, r, b, t;
    };
    // sx = 2, sy = 1: hx = 1, hy = 0.5.
    const Case cases[] = {
        {CPartDef::TOPLEFT, 0, 2, -1, 0},       {CPartDef::TOPMID, -1, 1, -1, 0},
        {CPartDef::TOPRIGHT, -2, 0, -1, 0},     {CPartDef::MIDLEFT, 0, 2, -0.5f, 0.5f},
        {CPartDef::CENTER, -1, 1, -0.5f, 0.5f}, {CPartDef::MIDRIGHT, -2, 0, -0.5f, 0.5f},
        {CPartDef::BOTTOMLEFT, 0, 2, 0, 1},     {CPartDef::BOTTOMMID, -1, 1, 0, 1},
        {CPartDef::BOTTOMRIGHT, -2, 0, 0, 1},   {9, 0, 0, 0, 0}, // still sent, with no area
    };
    for (const Case& c : cases)
    {
        DrawRig rig;
        rig.def.m_TexturePlacement = c.placement;
        ASSERT_EQ(rig.Draw(), 1) << c.placement;
        ExpectCorner(rig.q1, c.l, c.b, "q1");
        ExpectCorner(rig.q2, c.r, c.b, "q2");
        ExpectCorner(rig.q3, c.r, c.t, "q3");
    }
}

TEST(ParticleQuad, RotationInThePlane)
{
    DrawRig still;
    still.p.m_RotationZ = 0.000005f; // within the dead band
    ASSERT_EQ(still.Draw(), 1);
    ExpectCorner(still.q2, 2.0f, -1.0f, "unrotated");

    DrawRig turned;
    // A quarter turn takes (x, y) to (-y, x), so q3, which was (2, 0), goes to (0, 2).
    turned.p.m_RotationZ = 1.5707964f;
    ASSERT_EQ(turned.Draw(), 1);
    ExpectCorner(turned.q2, 1.0f, 2.0f, "a quarter turn"); // (2, -1) turned
    ExpectCorner(turned.q3, 0.0f, 2.0f, "a quarter turn");

    DrawRig small;
    small.p.m_RotationZ = 0.00002f;
    ASSERT_EQ(small.Draw(), 1);
    // The turn moves this corner by only about 2 * 0.00002 = 0.00004, far inside the tolerance of
    // ExpectCorner. The exact comparison is what shows that a rotation just outside the dead band
    // is applied.
    EXPECT_NE(small.q2.y, -1.0f);

    // Centred: the first corner is exactly opposite the third.
    DrawRig centred;
    centred.def.m_TexturePlacement = CPartDef::CENTER;
    centred.p.m_RotationZ          = 0.7f;
    ASSERT_EQ(centred.Draw(), 1);
    // Exact equality is meant: with the centre as origin the two corners differ only in sign,
    // without even a rounding difference.
    EXPECT_EQ(centred.q1.x, -centred.q3.x);
    EXPECT_EQ(centred.q1.y, -centred.q3.y);
}

TEST(ParticleQuad, WhatIsNotDrawn)
{
    struct Case
    {
        const char* what;
        // Changes a fresh rig before it is drawn. The lambdas capture nothing, so they convert to
        // a plain function pointer.
        void (*change)(DrawRig&);
        int drawn;
    };
    // The camera is 10 away, so the squared distance is 100, and that is what the visibility
    // limits are compared with. The limits 99 and 101 lie just on either side of it.
    const Case cases[] = {
        {"dead", [](DrawRig& r) { r.p.m_Flags &= ~u32(CParticle::PF_ALIVE); }, 0},
        {"not yet advanced", [](DrawRig& r) { r.p.m_Flags &= ~u32(CParticle::PF_ADVANCED); }, 0},
        {"render disabled", [](DrawRig& r) { r.p.SetRenderDisabled(1); }, 0},
        {"invisible", [](DrawRig& r) { r.def.SetFlag(CPartDef::PDF_INVISIBLE, true); }, 0},
        {"not updated this frame", [](DrawRig& r) { r.p.m_Flags &= ~u32(CParticle::PF_UPDATED); }, 0},
        {"transparent", [](DrawRig& r) { r.p.m_Color.a = 0; }, 0},
        {"transparent distortion",
         [](DrawRig& r)
         {
             // At alpha 0 an ordinary particle is dropped, but one that distorts is still sent.
             r.p.m_Color.a     = 0;
             r.def.m_BlendMode = CPartDef::DISTORT;
         },
         1},
        {"faded in from nothing",
         [](DrawRig& r)
         {
             // Without PF_ALPHA_DONE the opaque colour of the rig no longer counts, and a particle
             // at the start of a one second fade has no alpha yet.
             r.p.m_Flags &= ~u32(CParticle::PF_ALPHA_DONE);
             r.def.m_FadeInTime = 1.0f;
         },
         0},
        {"nearer than the squared near distance", [](DrawRig& r) { r.def.m_VisibleNear = 101.0f; }, 0},
        {"beyond the near distance", [](DrawRig& r) { r.def.m_VisibleNear = 99.0f; }, 1},
        {"beyond the squared far distance", [](DrawRig& r) { r.def.m_VisibleFar = 99.0f; }, 0},
        {"within the far distance", [](DrawRig& r) { r.def.m_VisibleFar = 101.0f; }, 1},
        {"outside a plane by more than its radius",
         [](DrawRig& r)
         {
             // A plane holds its normal in x, y, z and its offset in w, so the origin lies at -3
             // here and at -2.5 in the next case. The radius of the 2 by 1 particle falls between
             // 2.5 and 3, hence only this one is culled.
             r.system->m_CullPlanes[0]  = vector4(1.0f, 0.0f, 0.0f, -3.0f); // x >= 3
             r.system->m_CullPlaneCount = 1;
         },
         0},
        {"outside a plane by less than its radius",
         [](DrawRig& r)
         {
             r.system->m_CullPlanes[0]  = vector4(1.0f, 0.0f, 0.0f, -2.5f);
             r.system->m_CullPlaneCount = 1;
         },
         1},
        {"direction of travel before any", [](DrawRig& r) { r.def.m_Alignment = CPartDef::DIR; }, 0},
    };
    for (const Case& c : cases)
    {
        DrawRig rig;
        c.change(rig);
        EXPECT_EQ(rig.Draw(), c.drawn) << c.what;
    }
}

TEST(ParticleQuad, SizeByCameraDistance)
{
    // 15 units away, halfway from 10 to 20: a factor halfway from 1 to 3.
    DrawRig rig;
    // Unlike the visibility limits, the scale distances are compared with the plain distance.
    // Squared, 15 would be 225, beyond the far end, and the factor would be 3 instead of 2.
    rig.system->m_CameraMatrix.SetTranslation(vector3(0.0f, 0.0f, 15.0f));
    rig.def.m_ScaleNear     = 1.0f;
    rig.def.m_ScaleFar      = 3.0f;
    rig.def.m_ScaleNearDist = 10.0f;
    rig.def.m_ScaleFarDist  = 20.0f;
    ASSERT_EQ(rig.Draw(), 1);
    // A factor of 2 makes the 2 by 1 quad 4 by 2. It still hangs from its top left corner, so it
    // grows to the right and downward.
    ExpectCorner(rig.q3, 4.0f, 0.0f, "twice the size");
    ExpectCorner(rig.q1, 0.0f, -2.0f, "twice the size");
    // An empty range ignores the scale values.
    rig.def.m_ScaleFarDist = 10.0f;
    ASSERT_EQ(rig.Draw(), 1);
    ExpectCorner(rig.q3, 2.0f, 0.0f, "no range");
    // Both factors 1 ignore the distances.
    rig.def.m_ScaleFar     = 1.0f;
    rig.def.m_ScaleFarDist = 20.0f;
    ASSERT_EQ(rig.Draw(), 1);
    ExpectCorner(rig.q3, 2.0f, 0.0f, "factors of 1");
}

TEST(ParticleRenderMatrix, ByAlignment)
{
    DrawRig rig;
    // Off the origin on purpose, so that losing the particle's position or mixing it up with the
    // camera's shows in the translation.
    rig.p.m_Matrix.SetTranslation(vector3(1.0f, 2.0f, 3.0f));
    matrix4 camera;
    camera.Identity();
    camera.SetTranslation(vector3(1.0f, 2.0f, 13.0f)); // straight down +z from the particle
    rig.system->m_CameraMatrix = camera;
    const vector3 X(1.0f, 0.0f, 0.0f), Y(0.0f, 1.0f, 0.0f), Z(0.0f, 0.0f, 1.0f);

    rig.def.m_Alignment = CPartDef::SCREEN;
    particle_GetRenderMatrix(rig.p, rig.m);
    // The camera's x and z rows are negated and y is kept. Two sign changes leave a proper
    // rotation, a half turn about y.
    ExpectRows(rig.m, -X, Y, -Z, "screen");
    EXPECT_EQ(rig.m.GetTranslation(), vector3(1.0f, 2.0f, 3.0f));
    // A 3D particle takes its size into the camera rows.
    rig.def.SetFlag(CPartDef::PDF_IS_3D, true);
    rig.p.m_Scale = vector3(2.0f, 1.0f, 1.0f);
    particle_GetRenderMatrix(rig.p, rig.m);
    ExpectRows(rig.m, X * -2.0f, Y, -Z, "screen, 3D");
    // The rig is used again for the other alignments, whose expected rows are of length 1, so the
    // size must stop entering the matrix here.
    rig.def.SetFlag(CPartDef::PDF_IS_3D, false);

    rig.def.m_Alignment = CPartDef::SCREENEXACT;
    particle_GetRenderMatrix(rig.p, rig.m);
    ExpectRows(rig.m, X, Y, Z, "facing the camera point");

    // About the vertical toward the camera: +z already faces it; a camera
    // off to +x turns z toward +x.
    rig.def.m_Alignment = CPartDef::GLOBAL_Y;
    particle_GetRenderMatrix(rig.p, rig.m);
    ExpectRows(rig.m, X, Y, Z, "global y, camera ahead");
    // The camera is offset by (4, 7, 0). The height is ignored, which leaves a direction along +x
    // for the z row, and x follows as y cross z, which is -z.
    rig.system->m_CameraMatrix.SetTranslation(vector3(5.0f, 9.0f, 3.0f));
    particle_GetRenderMatrix(rig.p, rig.m);
    ExpectRows(rig.m, -Z, Y, X, "global y, camera to the side");
    // Straight above, no horizontal offset is left to turn toward, and the rows stay unrotated.
    rig.system->m_CameraMatrix.SetTranslation(vector3(1.0f, 9.0f, 3.0f));
    particle_GetRenderMatrix(rig.p, rig.m);
    ExpectRows(rig.m, X, Y, Z, "global y, camera straight above");

    rig.def.m_Alignment = CPartDef::GLOBAL_UP;
    particle_GetRenderMatrix(rig.p, rig.m);
    ExpectRows(rig.m, X, -Z, Y, "lying flat, facing up");
    rig.def.m_Alignment = CPartDef::GLOBAL_DOWN;
    particle_GetRenderMatrix(rig.p, rig.m);
    ExpectRows(rig.m, X, Z, -Y, "lying flat, facing down");

    // Makes the particle's own rows differ from the identity. POSITION must ignore them and keep
    // only the place, while the alignments in the loop below must return the whole matrix.
    rig.p.m_Matrix.SetRow(0, vector3(0.0f, 1.0f, 0.0f)); // the particle's own axes
    rig.def.m_Alignment = CPartDef::POSITION;
    particle_GetRenderMatrix(rig.p, rig.m);
    ExpectRows(rig.m, X, Y, Z, "position");
    EXPECT_EQ(rig.m.GetTranslation(), vector3(1.0f, 2.0f, 3.0f));
    // 10 gets the same result as PARENT and COLLIDE, the particle's own matrix.
    for (int a : {int(CPartDef::PARENT), int(CPartDef::COLLIDE), 10})
    {
        rig.def.m_Alignment = a;
        particle_GetRenderMatrix(rig.p, rig.m);
        EXPECT_EQ(rig.m, rig.p.m_Matrix) << a;
    }
}

TEST(ParticleDirectionAlignment, FollowsTheDirectionOfTravel)
{
    DrawRig rig;
    rig.def.m_Alignment      = CPartDef::DIR;
    rig.p.m_pAlignData       = new CParticleAlignData; // the particle's own
    CParticleAlignData& data = *rig.p.m_pAlignData;
    // The advance records where the particle was, then it moves 5 along z.
    data.m_HasReference = 1;
    data.m_Reference    = vector3(0.0f, 0.0f, 0.0f);
    rig.p.m_Position    = vector3(0.0f, 0.0f, 5.0f);
    rig.p.Align();
    const vector3 X(1.0f, 0.0f, 0.0f), Y(0.0f, 1.0f, 0.0f), Z(0.0f, 0.0f, 1.0f);
    // The z row follows the movement. The x row is expected negated while y is kept, so these rows
    // are a mirrored set and not a pure rotation.
    ExpectRows(data.m_AlignMatrix, -X, Y, Z, "first movement");
    EXPECT_EQ(data.m_AlignMatrix.GetTranslation(), rig.p.m_Position);
    // The first movement clears m_First. While it is set there is no earlier direction to fall
    // back on, which is the case tested at the end.
    EXPECT_EQ(data.m_First, 0);
    ASSERT_EQ(rig.Draw(), 1);
    EXPECT_EQ(rig.m, data.m_AlignMatrix);

    // A tiny movement still turns it; none at all keeps the last direction.
    data.m_Reference = rig.p.m_Position;
    // Only the direction counts, not the length: 0.0001 along x swings the z row all the way from
    // +z to +x.
    rig.p.m_Position += vector3(0.0001f, 0.0f, 0.0f);
    rig.p.Align();
    EXPECT_NEAR(data.m_AlignMatrix.m[2][0], 1.0f, 1e-5f);
    // Position and reference are now equal, so the movement is zero and has no direction. The z
    // row from the step before must survive.
    data.m_Reference = rig.p.m_Position;
    rig.p.Align();
    EXPECT_NEAR(data.m_AlignMatrix.m[2][0], 1.0f, 1e-5f);
    // The pointer is overwritten next, so the first block has to be freed here. The second one
    // stays with the particle.
    delete rig.p.m_pAlignData;

    // Not moved since birth: the identity.
    rig.p.m_pAlignData        = new CParticleAlignData;
    CParticleAlignData& still = *rig.p.m_pAlignData;
    still.m_HasReference      = 1;
    // Set by hand to stand for a particle that has not moved yet. Align must leave it set, so that
    // the first real movement is still treated as the first.
    still.m_First             = 1;
    still.m_Reference         = vector3(3.0f, 3.0f, 3.0f);
    rig.p.m_Position          = still.m_Reference;
    rig.p.Align();
    matrix4 identity;
    identity.Identity();
    EXPECT_EQ(still.m_AlignMatrix, identity);
    EXPECT_EQ(still.m_First, 1);
}

TEST(ParticleSegmentMatrix, ZFromOnePointToTheOther)
{
    matrix4 m;
    matrix4 identity;
    identity.Identity();
    const vector3 from(1.0f, 2.0f, 3.0f);
    // Two equal points give no direction to face, and the identity is the answer instead of a
    // division by zero length.
    CParticle::GetMatrixWithZFacingFromPointToPoint(m, from, from);
    EXPECT_EQ(m, identity);
    // Exactly opposite to +z, many half turns would do. The expected one is about y, which keeps
    // the y row upright.
    CParticle::GetMatrixWithZFacingFromPointToPoint(m, from, from - vector3(0.0f, 0.0f, 1.0f));
    ExpectRows(m, vector3(-1.0f, 0.0f, 0.0f), vector3(0.0f, 1.0f, 0.0f), vector3(0.0f, 0.0f, -1.0f), "half turn");
    const vector3 d(3.0f, -4.0f, 12.0f); // length 13
    CParticle::GetMatrixWithZFacingFromPointToPoint(m, from, from + d);
    EXPECT_NEAR(m.m[2][0], 3.0f / 13.0f, 2e-4f);
    EXPECT_NEAR(m.m[2][1], -4.0f / 13.0f, 2e-4f);
    EXPECT_NEAR(m.m[2][2], 12.0f / 13.0f, 2e-4f);
    // A pure rotation: orthonormal rows, no translation.
    for (int r = 0; r < 3; ++r)
    {
        EXPECT_NEAR(m.GetRow(r).Length(), 1.0f, 2e-4f);
        // The remainder pairs the rows 0 with 1, 1 with 2 and 2 with 0, so every pair is checked
        // once.
        EXPECT_NEAR(Dot(m.GetRow(r), m.GetRow((r + 1) % 3)), 0.0f, 2e-4f);
    }
    EXPECT_EQ(m.GetTranslation(), vector3(0.0f, 0.0f, 0.0f));
}

TEST(ParticleParentAlignment, TakesTheParentsOrientationAtSpawn)
{
    DrawRig rig;
    rig.def.m_Alignment = CPartDef::PARENTSALIGN;
    CEmit parent;
    parent.m_Matrix.Identity();
    // Turns the parent a quarter about y, so a particle that kept the identity could not pass for
    // one that took its parent's matrix.
    parent.m_Matrix.SetRow(0, vector3(0.0f, 0.0f, -1.0f));
    parent.m_Matrix.SetRow(2, vector3(1.0f, 0.0f, 0.0f));
    parent.m_Matrix.SetTranslation(vector3(4.0f, 5.0f, 6.0f));
    rig.p.m_pAlignData       = new CParticleAlignData;
    CParticleAlignData& data = *rig.p.m_pAlignData;
    rig.p.m_pParent          = &parent;
    // Without a block of its own the parent gives its matrix, translation included.
    rig.p.Setup_ParentAlign();
    EXPECT_EQ(data.m_AlignMatrix, parent.m_Matrix);
    // A parent with a block gives that block's matrix.
    parent.m_pAlignData            = new CParticleAlignData;
    CParticleAlignData& parentData = *parent.m_pAlignData;
    parentData.m_AlignMatrix.Identity();
    parentData.m_AlignMatrix.SetTranslation(vector3(7.0f, 8.0f, 9.0f));
    rig.p.Setup_ParentAlign();
    EXPECT_EQ(data.m_AlignMatrix, parentData.m_AlignMatrix);
    // It is drawn with that matrix wherever it has moved.
    rig.p.m_Matrix.SetTranslation(vector3(-3.0f, 0.0f, 0.0f));
    ASSERT_EQ(rig.Draw(), 1);
    // The stored matrix is used as it is, translation included, so the particle's own move to x =
    // -3 does not show in the drawing.
    EXPECT_EQ(rig.m, parentData.m_AlignMatrix);
    // The parent was declared after the rig and is destroyed first. Clearing the link keeps the
    // particle from holding a pointer to it while the rig is torn down.
    rig.p.m_pParent = nullptr;
}

TEST(ParticleAlpha, FadesWithItsParent)
{
    DrawRig rig;
    CEmit   parent;
    parent.m_AlphaFadeOut = 0.5f;
    rig.p.m_pParent       = &parent;
    rig.p.UpdateAlpha();
    // The parent is already half faded here, but without PDF_FADE_WITH_PARENT its fade has no
    // effect.
    EXPECT_EQ(rig.p.m_Color.a, 255); // not asked to
    rig.def.SetFlag(CPartDef::PDF_FADE_WITH_PARENT, true);
    rig.p.UpdateAlpha();
    // 255 * 0.5 is 127.5, and the fraction is cut off, not rounded.
    EXPECT_EQ(rig.p.m_Color.a, 127);
    rig.p.m_pParent = nullptr;
}

TEST(ParticleMesh, DrawnByTheSameTestsWithoutAlpha)
{
    DrawRig rig;
    rig.def.SetFlag(CPartDef::PDF_IS_3D, true);
    rig.p.m_Color.a = 0; // a mesh is drawn whatever its alpha
    matrix4 m;
    // The same alpha of 0 makes Render2D return 0 for an ordinary particle.
    EXPECT_EQ(rig.p.Render3D(m), 1);
    EXPECT_EQ(m.GetTranslation(), vector3(0.0f, 0.0f, 0.0f));
    rig.def.m_VisibleNear = 101.0f;
    EXPECT_EQ(rig.p.Render3D(m), 0);
    // Each limit is taken back before the next is tried, so that every 0 below has a single cause.
    rig.def.m_VisibleNear        = 0.0f;
    // The origin is only 0.5 outside this plane, which a quad's radius would more than cover. A
    // mesh is tested by its position alone and is culled.
    rig.system->m_CullPlanes[0]  = vector4(1.0f, 0.0f, 0.0f, -0.5f); // x >= 0.5, and no mesh radius
    rig.system->m_CullPlaneCount = 1;
    EXPECT_EQ(rig.p.Render3D(m), 0);
    rig.system->m_CullPlaneCount = 0;
    rig.p.m_Flags &= ~u32(CParticle::PF_UPDATED);
    EXPECT_EQ(rig.p.Render3D(m), 0);
}
