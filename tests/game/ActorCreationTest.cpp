/*
 * Checks the table that turns code names from game data into actors, both through the lookup
 * itself and through CGame::CreateActor. The test keeps its own map of what each name should make
 * and walks the real table against it, asking for each name in three spellings. FactoryGame stands
 * in for the running game, because a deity is requested from the game first. Creation tests
 * therefore build a GameInstalled before they ask for an actor.
 */
#include "game/ActorCreation.h"

#include "actors/Actor.h"
#include "actors/engine/Deity.h"
#include "actors/engine/Pickup.h"
#include "actors/engine/PlayerLineMonitor.h"
#include "actors/engine/PlayerPathMonitor.h"
#include "actors/engine/PlayerProximityMonitor.h"
#include "actors/engine/ScreenProxy.h"
#include "actors/engine/VideoActor.h"
#include "actors/engine/WaterActor.h"
#include "actors/engine/Widget.h"
#include "base/x_strfuncs.h"
#include "cameras/CameraCircleBehavior.h"
#include "cameras/CameraPathBehavior.h"
#include "cameras/CameraPointAttractBehavior.h"
#include "cameras/CameraVectorBehavior.h"
#include "cameras/DualPathCameraBehavior.h"
#include "cameras/PIPCamera.h"
#include "collision/SpringManager.h"
#include "game/Game.h"
#include "support/ScopedGlobals.h"
#include "world/BoxRegion.h"
#include "world/ComplexRegion.h"
#include "world/CylinderRegion.h"
#include "world/Light.h"
#include "world/Portal.h"
#include "world/SphereRegion.h"
#include "world/SplitRegion.h"

#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

using ActorCreation::ActorCreationTable;
using ActorCreation::ActorCreationTableCount;
using ActorCreation::CActorCreationInfo;
using ActorCreation::FindCreationInfo;

namespace
{
using Info = CActor::dynamic_cast_info_type;

// What each code name makes: its run-time class and, for lights, the kind.
struct Made
{
    // Null marks a name that is in the table but makes no actor.
    const Info* cls;
    // Compared with m_Kind only when it is not negative, so -1 serves for whatever is not a light.
    int         lightKind = -1;
};

// Built on the first call and shared by later ones. The keys use the table's exact spelling,
// because std::map compares case while the lookup under test does not.
const std::map<std::string, Made>& Expected()
{
    static const std::map<std::string, Made> expected = {
        {"Actor", {&CActor::m_dynamic_cast_info}},
        {"BoxRegion", {&CBoxRegion::m_dynamic_cast_info}},
        {"CameraAttractor", {&CCameraPointAttractBehavior::m_dynamic_cast_info}},
        {"CameraCircle", {&CCameraCircleBehavior::m_dynamic_cast_info}},
        {"CameraDualPath", {&CDualPathCameraBehavior::m_dynamic_cast_info}},
        {"CameraPath", {&CCameraPathBehavior::m_dynamic_cast_info}},
        {"CameraVector", {&CCameraVectorBehavior::m_dynamic_cast_info}},
        {"ComplexRegion", {&CComplexRegion::m_dynamic_cast_info}},
        {"CylinderRegion", {&CCylinderRegion::m_dynamic_cast_info}},
        {"Deity", {&CDeity::m_dynamic_cast_info}},
        {"Dynamic Light Directional", {nullptr}},
        {"Dynamic Light Point", {&CLight::m_dynamic_cast_info, 0x6}},
        {"LineMonitor", {&CPlayerLineMonitor::m_dynamic_cast_info}},
        {"Object", {&CActor::m_dynamic_cast_info}},
        {"PathMonitor", {&CPlayerPathMonitor::m_dynamic_cast_info}},
        {"Pickup", {&CPickup::m_dynamic_cast_info}},
        {"PIPCamera", {&CPIPCamera::m_dynamic_cast_info}},
        {"Portal", {&CPortal::m_dynamic_cast_info}},
        {"ProximityMonitor", {&CPlayerProximityMonitor::m_dynamic_cast_info}},
        {"Slow Dynamic Light Point", {&CLight::m_dynamic_cast_info, 0x206}},
        {"SphereRegion", {&CSphereRegion::m_dynamic_cast_info}},
        {"SplitRegion", {&CSplitRegion::m_dynamic_cast_info}},
        {"Spring Manager", {&CSpringManager::m_dynamic_cast_info}},
        {"Static Light Accent", {&CLight::m_dynamic_cast_info, 0x41}},
        {"Static Light Ambient", {&CLight::m_dynamic_cast_info, 0x21}},
        {"Static Light Point", {&CLight::m_dynamic_cast_info, 0x5}},
        {"Static Light Sun", {&CLight::m_dynamic_cast_info, 0x9}},
        {"Video", {&CVideoActor::m_dynamic_cast_info}},
        {"Water", {&CWaterActor::m_dynamic_cast_info}},
        {"Widget", {&CWidget::m_dynamic_cast_info}},
        {"Widget: Screen proxy", {&CScreenProxy::m_dynamic_cast_info}},
    };
    return expected;
}

// Returns the name with each letter passed through tolower or toupper. Those functions are
// undefined for negative values, hence the cast to unsigned char.
std::string Cased(const char* name, int (*change)(int))
{
    std::string s = name;
    for (char& c : s)
        c = (char)change((unsigned char)c);
    return s;
}

// The smallest game that can make actors. CreateActor just forwards to CGame, so the real path is
// what gets tested. CreateDeity can be switched to return null, which makes the caller fall back
// to a deity of its own.
class FactoryGame : public CGame
{
public:
    FactoryGame() : CGame("Test") {}
    const char* Name() const override { return "Test"; }
    CActor*     CreateActor(const char* name) override { return CGame::CreateActor(name); }
    CActor*     CreateDeity() override { return m_DeityFromGame ? new CDeity : nullptr; }
    bool        m_DeityFromGame = true;
};

// Order matters here: installed takes a reference to game, so game has to be built before it and
// destroyed after it.
struct GameInstalled
{
    FactoryGame game;
    ScopedGame  installed{game};
};
} // namespace

TEST(ActorCreation, TableIsSortedIgnoringCase)
{
    // A new table entry needs this number raised and a matching entry in Expected.
    ASSERT_EQ(ActorCreationTableCount, 31);
    // Neighbours must be strictly less, which also rules out two names that differ only in case.
    // Pickup comes before PIPCamera because c sorts before p; a comparison that minds case would
    // put them the other way round.
    for (int i = 1; i < ActorCreationTableCount; ++i)
        EXPECT_LT(x_stricmp(ActorCreationTable[i - 1].m_CodeName, ActorCreationTable[i].m_CodeName), 0)
            << ActorCreationTable[i].m_CodeName;
}

TEST(ActorCreation, EveryCodeNameMakesItsClassInAnyCase)
{
    GameInstalled installed;
    // Equal sizes, together with each table name being found below, mean that neither list has a
    // name the other lacks.
    ASSERT_EQ((int)Expected().size(), ActorCreationTableCount);
    for (int i = 0; i < ActorCreationTableCount; ++i)
    {
        const char* name = ActorCreationTable[i].m_CodeName;
        SCOPED_TRACE(name);
        auto expected = Expected().find(name);
        ASSERT_NE(expected, Expected().end());
        // Each spelling must lead to the very same table entry, not merely to an equal one.
        for (const std::string& asked : {std::string(name), Cased(name, std::tolower), Cased(name, std::toupper)})
        {
            EXPECT_EQ(FindCreationInfo(asked.c_str(), ActorCreationTable, ActorCreationTableCount),
                      &ActorCreationTable[i]);
            // Owned here, so each actor is deleted before the next spelling is tried.
            std::unique_ptr<CActor> actor(installed.game.CreateActor(asked.c_str()));
            if (!expected->second.cls)
            {
                EXPECT_EQ(actor, nullptr); // named, but not implemented
                continue;
            }
            ASSERT_NE(actor, nullptr);
            // Compares the class record itself, so an actor of a base or derived class would not
            // pass.
            EXPECT_EQ(actor->dynamic_cast_info(), expected->second.cls);
            if (expected->second.lightKind >= 0)
            {
                // Expected gives a kind only to names that make a CLight, which is what the cast
                // relies on.
                EXPECT_EQ(static_cast<CLight*>(actor.get())->m_Kind, (u32)expected->second.lightKind);
            }
        }
    }
}

TEST(ActorCreation, NamesNotInTheTableMakeNothing)
{
    GameInstalled installed;
    // Near misses on purpose: a longer name, a missing and a doubled space after the colon, bare
    // beginnings of real names, an empty name and one that sorts after the whole table. A match
    // has to be complete apart from case.
    for (const char* name : {"Objects", "Widget:Screen proxy", "Widget:  Screen proxy", "Obj", "", "Zzz", "A"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(FindCreationInfo(name, ActorCreationTable, ActorCreationTableCount), nullptr);
        EXPECT_EQ(installed.game.CreateActor(name), nullptr);
    }
    // A null name is tried only through CreateActor, which has to answer with null.
    EXPECT_EQ(installed.game.CreateActor(nullptr), nullptr);
}

TEST(ActorCreation, SmallTables)
{
    // Only the lookup runs here and nothing is created, so the entry can do without its second
    // value.
    const CActorCreationInfo one[] = {{"Only", nullptr}};
    EXPECT_EQ(FindCreationInfo("ONLY", one, 1), &one[0]);
    EXPECT_EQ(FindCreationInfo("Other", one, 1), nullptr);
    // A count of zero or less is an empty table, even though the array holds a match.
    EXPECT_EQ(FindCreationInfo("Only", one, 0), nullptr);
    EXPECT_EQ(FindCreationInfo("Only", one, -1), nullptr);
}

TEST(ActorCreation, DeityComesFromTheGame)
{
    GameInstalled           installed;
    std::unique_ptr<CActor> deity(installed.game.CreateActor("deity"));
    ASSERT_NE(deity, nullptr);
    // The request was written in lower case, yet the debug name has the capital of the table's
    // code name.
    EXPECT_STREQ(deity->IdText(), "'Deity'");
    // Without one from the game a plain deity is made, with no debug name.
    installed.game.m_DeityFromGame = false;
    std::unique_ptr<CActor> fallback(installed.game.CreateActor("Deity"));
    ASSERT_NE(fallback, nullptr);
    // Both deities have the same class, so only the debug name shows which path made this one.
    EXPECT_EQ(fallback->dynamic_cast_info(), &CDeity::m_dynamic_cast_info);
    EXPECT_STREQ(fallback->IdText(), "");
}
