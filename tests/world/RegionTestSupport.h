// A level with a world octree (the region query needs one), regions made
// by their shape classes from a position and a placed scale, and bodies
// that record the region events they and their regions hear.
#pragma once

#include "actors/Actor.h"
#include "collision/BasicPhysics.h"
#include "collision/FloatingPhysics.h"
#include "collision/octree/CollisionOctree.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/BoxRegion.h"
#include "world/Region.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace RegionTest
{
// Who heard what, in order: "A exits R", "R exited by A", ...
inline std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

inline std::string Name(const CActor& a) { return a.m_DebugName.c_str(); }

class CListeningBox : public CBoxRegion
{
public:
    void HandleEntryByActor(CActor& other) override { Heard().push_back(Name(*this) + " entered by " + Name(other)); }
    void HandleExitByActor(CActor& other) override { Heard().push_back(Name(*this) + " exited by " + Name(other)); }
};

class CBody : public CActor
{
public:
    void HandleEntryIntoRegion(CRegion& r) override { Heard().push_back(Name(*this) + " enters " + Name(r)); }
    void HandleExitFromRegion(CRegion& r) override { Heard().push_back(Name(*this) + " exits " + Name(r)); }
    void HandleNudge(unsigned int mask, float strength) override
    {
        m_NudgeMask     = mask;
        m_NudgeStrength = strength;
    }
    void HandleDamage(CDamageInfo&, int) override { m_Damaged++; }

    unsigned m_NudgeMask     = 0;
    float    m_NudgeStrength = 0.0f;
    int      m_Damaged       = 0;
};

inline bool Warned(const char* text)
{
    for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
        if (std::string(CRunTimeWarningsDebugMenu::m_warnings[i]).find(text) != std::string::npos)
            return true;
    return false;
}

struct World
{
    World()
    {
        game.m_FrameTime              = 1.0f / 60.0f;
        level.m_pWorldCollisionOctree = &octree;
        CRunTimeWarningsDebugMenu::Clear();
        Heard().clear();
    }
    ~World() { level.m_pWorldCollisionOctree = nullptr; }

    // A region of class R at p, set up from the placed scale.
    template <class R = CBoxRegion> R* Add(const vector3& p, const vector3& scale, const char* name = "R")
    {
        R* r = new R;
        level.AddActor(r, nullptr);
        r->m_DebugName = name;
        r->SetScale(scale);
        r->SetPosition(p);
        r->Setup();
        return r;
    }
    // A fluid region: one whose floating record has a density.
    template <class R = CBoxRegion> R* AddFluid(const vector3& p, const vector3& scale, float density = 1.0f)
    {
        R* r                                                          = Add<R>(p, scale, "Pool");
        r->AddFloatingPhysics()->m_Values[CFloatingPhysics::BUOYANCY] = density;
        return r;
    }
    // A body of mass m of the level at p, of kind 1.
    CBody* Body(const vector3& p, float mass = 1.0f, const char* name = "A")
    {
        CBody* a = new CBody;
        level.AddActor(a, nullptr);
        a->m_DebugName = name;
        a->m_TypeFlags = 1;
        a->SetPosition(p);
        if (mass > 0.0f)
        {
            a->AddPhysics();
            a->m_pPhysics->SetMass(mass);
        }
        return a;
    }

    CTestGame        game;
    CLevel           level;
    ScopedGame       installed{game};
    CCollisionOctree octree;
};

inline void ExpectNear(const vector3& a, const vector3& b, const std::string& what = "", float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
} // namespace RegionTest
