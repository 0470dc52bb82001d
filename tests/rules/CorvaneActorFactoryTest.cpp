// The game's actor classes by name: the table's order, the lookup ignoring
// case, the framework's fallback, the arena camera and the default actor.
#include "assembly/CorvaneActorFactory.h"

#include "RulesFixture.h"
#include "actors/engine/Deity.h"
#include "actors/engine/Widget.h"
#include "base/x_strfuncs.h"
#include "cameras/BlendedCamera.h"
#include "enemies/bosses/MinigunThug.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "rules/CorvaneActor.h"
#include "ui/MenuBarManager.h"

#include <memory>
#include <set>

namespace
{
// True for the class itself and for classes derived from it. Where a test needs the exact class it
// compares dynamic_cast_info() directly.
bool IsA(const CActor& a, const CActor::dynamic_cast_info_type& info)
{
    return CActor::dynamic_cast_type_is_in_hierarchy(&info, a.dynamic_cast_info());
}

using Factory = RulesTest;
} // namespace

TEST_F(Factory, TableIsSortedForTheBinarySearchAndEveryRowMakesItsClass)
{
    // The count is pinned, so adding or removing a row means changing this number too.
    ASSERT_EQ(CorvaneActorFactory::TableCount, 70);
    // The order is that of the comparison ignoring case, which the search depends on. Strictly
    // less also rules out two names that differ only in case, of which the search could find just
    // one.
    for (int i = 1; i < CorvaneActorFactory::TableCount; ++i)
        EXPECT_LT(x_stricmp(CorvaneActorFactory::Table[i - 1].m_CodeName, CorvaneActorFactory::Table[i].m_CodeName), 0)
            << CorvaneActorFactory::Table[i].m_CodeName;
    std::set<const CActor::dynamic_cast_info_type*> types;
    for (int i = 0; i < CorvaneActorFactory::TableCount; ++i)
    {
        const ActorCreation::CActorCreationInfo& row = CorvaneActorFactory::Table[i];
        ASSERT_NE(row.m_Make, nullptr) << row.m_CodeName;
        // Every name is found by the search, whatever its case.
        std::string upper = row.m_CodeName;
        // The cast matters because toupper is undefined for negative values, which a plain char
        // may hold.
        for (char& c : upper)
            c = char(std::toupper((unsigned char)c));
        // Comparing addresses proves that the search ends on this very row, not merely on one that
        // makes the same class.
        EXPECT_EQ(
            ActorCreation::FindCreationInfo(upper.c_str(), CorvaneActorFactory::Table, CorvaneActorFactory::TableCount),
            &row);
        std::unique_ptr<CActor> made(row.m_Make());
        ASSERT_TRUE(made) << row.m_CodeName;
        // Each class has its own run-time type: only the player's three
        // rows share one, and the suburban shooter answers as the attacking
        // enemy.
        const bool shared = IsA(*made, CPlayer::m_dynamic_cast_info) || x_stricmp(row.m_CodeName, "VexilSuburban") == 0;
        // The insertion stands on the left of the || so that it runs for every row. With shared
        // first, the types of the shared rows would never enter the set, and another row repeating
        // one of them would go unnoticed.
        EXPECT_TRUE(types.insert(made->dynamic_cast_info()).second || shared) << row.m_CodeName;
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(Factory, NamesFindTheirClassesIgnoringCase)
{
    struct Case
    {
        const char*                           name;
        const CActor::dynamic_cast_info_type* type;
    } cases[] = {
        {"player", &CPlayer::m_dynamic_cast_info},
        {"PLAYER", &CPlayer::m_dynamic_cast_info},
        {"CorvanePlayer", &CPlayer::m_dynamic_cast_info},
        {"experimentalplayer", &CPlayer::m_dynamic_cast_info},
        {"corvaneactor", &CCorvaneActor::m_dynamic_cast_info},
        {"MinigunThug", &CMinigunThug::m_dynamic_cast_info},
        {"menubarmanager", &CMenuBarManager::m_dynamic_cast_info},
        // Not the game's: the framework's table answers.
        {"Deity", &CDeity::m_dynamic_cast_info},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CActor> a(CorvaneActorFactory::CreateActor(m_Game, c.name));
        ASSERT_TRUE(a) << c.name;
        // Equality asks for the exact class; a base or derived class would not pass.
        EXPECT_EQ(a->dynamic_cast_info(), c.type) << c.name;
    }
    // Characters stand on the game's actor base, the countdown on the
    // widget; the menu managers are plain actors.
    std::unique_ptr<CActor> thug(CorvaneActorFactory::CreateActor(m_Game, "StreetPunk"));
    EXPECT_TRUE(IsA(*thug, CCorvaneActor::m_dynamic_cast_info));
    std::unique_ptr<CActor> clock(CorvaneActorFactory::CreateActor(m_Game, "CountdownWidget"));
    EXPECT_TRUE(IsA(*clock, CWidget::m_dynamic_cast_info));
    std::unique_ptr<CActor> menu(CorvaneActorFactory::CreateActor(m_Game, "MapMenuManager"));
    EXPECT_FALSE(IsA(*menu, CWidget::m_dynamic_cast_info));
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(Factory, UnknownNamesGiveAPlainActorWithOneWarningUnlessEmpty)
{
    std::unique_ptr<CActor> foo(CorvaneActorFactory::CreateActor(m_Game, "Foo"));
    ASSERT_TRUE(foo);
    EXPECT_EQ(foo->dynamic_cast_info(), &CActor::m_dynamic_cast_info);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Could not find actor type 'Foo', so created default actor"});

    // The cast gives both entries the type const char*; a bare nullptr beside a string literal
    // would leave the list without a single type to deduce.
    for (const char* name : {"", static_cast<const char*>(nullptr)})
    {
        std::unique_ptr<CActor> plain(CorvaneActorFactory::CreateActor(m_Game, name));
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->dynamic_cast_info(), &CActor::m_dynamic_cast_info);
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(Factory, ArenaCameraIsABlendedCameraOwnedByTheTopLevel)
{
    // With no level the camera is made all the same.
    std::unique_ptr<CActor> loose(CorvaneActorFactory::CreateActor(m_Game, "ArenaCamera"));
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->dynamic_cast_info(), &CBlendedCamera::m_dynamic_cast_info);

    // A level without a file name is enough here, as the camera only needs a top level to register
    // with.
    CGame::CLevelCreationInfo info;
    info.m_FileName = nullptr;
    CLevel* top     = m_Game.PushLevel(info);
    ASSERT_TRUE(top);
    // Called for its side effect: it empties the list, so the check below sees only what making
    // the camera adds.
    Warnings(); // the empty level's own
    std::unique_ptr<CActor> camera(CorvaneActorFactory::CreateActor(m_Game, "arenacamera"));
    ASSERT_TRUE(camera);
    ASSERT_EQ(top->CameraCount(), 1);
    EXPECT_EQ(static_cast<CActor*>(top->Camera(0)), camera.get());
    EXPECT_EQ(Warnings(), std::vector<std::string>{});
    // The level must let go of the camera before the unique_ptr destroys it at the end of the
    // scope, or it would keep a dangling pointer.
    top->RemoveCamera(top->Camera(0));
}

TEST(InlineGlobalLister, DestroyingTheMiddleThugLinksItsNeighbours)
{
    // The list is global to the process, so this holds only if every thug made by earlier tests
    // has been destroyed.
    ASSERT_EQ(CInlineGlobalLister<CMinigunThug>::Front(), nullptr);
    // The declarators are initialised from left to right and each new thug goes to the front, so
    // making third, second and first in that order gives the list first, second, third.
    std::unique_ptr<CActor> third(CMinigunThug::Make()), second(CMinigunThug::Make()), first(CMinigunThug::Make());
    auto*                   a = static_cast<CMinigunThug*>(first.get());
    auto*                   c = static_cast<CMinigunThug*>(third.get());
    ASSERT_EQ(CInlineGlobalLister<CMinigunThug>::Front(), a);
    ASSERT_EQ(a->NextListed(), static_cast<CMinigunThug*>(second.get()));
    // Destroying a thug takes it off the list, so first must now lead straight to third.
    second.reset();
    EXPECT_EQ(a->NextListed(), c);
    EXPECT_EQ(c->NextListed(), nullptr);
    // Now the head goes, the other case of unlinking: the front itself has to move on to third.
    first.reset();
    EXPECT_EQ(CInlineGlobalLister<CMinigunThug>::Front(), c);
    third.reset();
    EXPECT_EQ(CInlineGlobalLister<CMinigunThug>::Front(), nullptr);
}
