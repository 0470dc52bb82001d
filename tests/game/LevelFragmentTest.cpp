// Level fragments: numbering by nick name, switching their actors on and
// off as they join and afterwards, lookups by group, and unloading.
#include "game/level/LevelFragment.h"

#include "game/level/Level.h"

#include <gtest/gtest.h>

namespace
{
// Looks at the "not rendered" flag that a fragment switches, which is a different flag from
// PUBLIC_HIDDEN.
bool Hidden(const CActor& a) { return (a.m_PublicSettings & CActor::PUBLIC_NOT_RENDERED) != 0; }
bool Frozen(const CActor& a) { return (a.m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES) != 0; }

} // namespace

TEST(LevelFragments, NickNamesNumberFragmentsWithoutRegardToCase)
{
    CLevel level;
    EXPECT_EQ(level.AddFragment("Room", "$/Types/Room.atr", 0), 1);
    // A nick name already in the list gives back its number, and the new file name and state are
    // ignored.
    EXPECT_EQ(level.AddFragment("ROOM", "other", 1), 1);
    EXPECT_EQ(level.AddFragment("3", "", 1), 2);
    EXPECT_EQ(level.FragmentCount(), 2);
    EXPECT_EQ(level.Fragment(1)->m_Name, "$/Types/Room.atr");
    EXPECT_EQ(level.Fragment(1)->m_Rendered, 0); // the second call changed nothing
    EXPECT_EQ(level.m_Fragments.FindNumberByNickName("room"), 1);
    // A group is found through its number written as a nick name: group 3 is the fragment called
    // "3", whose own number is 2.
    EXPECT_EQ(level.m_Fragments.FindByGroup(3), level.Fragment(2));
    // Numbers start at 1, which leaves 0 free to mean "not found".
    EXPECT_EQ(level.m_Fragments.FindNumberByGroup(4), 0);
    EXPECT_EQ(level.m_Fragments.FindByNickName("none"), nullptr);

    level.SetCurrentFragmentNumber(2);
    EXPECT_EQ(level.m_pCurrentFragment, level.Fragment(2));
    // Zero, one past the end and a negative number all leave the level without a current fragment.
    for (int n : {0, 3, -1})
    {
        level.SetCurrentFragmentNumber(n);
        EXPECT_EQ(level.m_pCurrentFragment, nullptr) << n;
    }

    // Numbers beyond the list leave empty places that lookups step over.
    CLevelFragments list;
    // Adding number 3 to an empty list makes three places, with the first two empty.
    EXPECT_NE(list.Add(3), nullptr);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Fragment(1), nullptr);
    EXPECT_EQ(list.Add(3), list.Fragment(3));
    EXPECT_EQ(list.FindNumberByNickName(""), 3);
    // Updating has to step over the empty places too.
    list.Update();
}

TEST(LevelFragments, ASwitchedOffFragmentHidesAndFreezesItsActorsUntilSwitchedOn)
{
    CLevel level;
    // While a fragment is current, the actors added to the level join it; this one starts switched
    // off.
    level.SetCurrentFragmentNumber(level.AddFragment("Room", "", 0));
    CActor* a = level.AddActor(new CActor, nullptr);
    CActor* b = level.AddActor(new CActor, nullptr);
    level.SetCurrentFragmentNumber(0);
    CLevelFragment* f = level.Fragment(1);
    ASSERT_EQ(f->m_Actors.size(), 2u);
    // Actors that joined the current fragment are not top actors, unlike the group member in the
    // next test.
    EXPECT_EQ(level.m_TopActors.size(), 0u);
    for (CActor* x : {a, b})
        EXPECT_TRUE(Hidden(*x) && Frozen(*x));

    f->SetRendered(true);
    f->SetUpdated(true);
    for (CActor* x : {a, b})
        EXPECT_FALSE(Hidden(*x) || Frozen(*x));

    // An unchanged value touches nobody; a joiner takes the current state.
    f->SetRendered(false);
    // Shown behind the fragment's back: if setting the same value again were passed on to the
    // actors, this one would be hidden once more.
    a->SetRendered(1);
    f->SetRendered(false);
    EXPECT_FALSE(Hidden(*a));
    EXPECT_TRUE(Hidden(*b));
    CActor c;
    f->Add(&c);
    // The fragment is updated but not rendered at this point, and the joiner takes both states
    // separately.
    EXPECT_TRUE(Hidden(c));
    EXPECT_FALSE(Frozen(c));
    // The joiner is a local object, so its entry, the last in the list, is taken off again before
    // the test ends.
    f->m_Actors.pop_back();
}

TEST(LevelFragments, AGroupNumberJoinsTheSwitchedOnGroupFragment)
{
    CLevel  level;
    CActor* a        = new CActor;
    // Set before the actor is added, because AddActor uses it to pick the fragment.
    a->m_GroupNumber = 3;
    level.AddActor(a, nullptr);
    EXPECT_EQ(level.m_TopActors.size(), 1u); // a group member stays a top actor
    // Nobody called AddFragment: adding the actor made the group's fragment, and made it switched
    // on.
    CLevelFragment* f = level.m_Fragments.FindByGroup(3);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->m_Actors.size(), 1u);
    EXPECT_EQ(f->m_Actors[0].get(), a);
    EXPECT_FALSE(Hidden(*a) || Frozen(*a));
}

TEST(LevelFragments, UnloadingEndsTheActorsAndKeepsTheFragment)
{
    CLevel level;
    level.SetCurrentFragmentNumber(level.AddFragment("Room", "", 1));
    level.AddActor(new CActor, nullptr);
    level.AddActor(new CActor, nullptr);
    level.SetCurrentFragmentNumber(0);
    CLevelFragment* f = level.Fragment(1);
    // Unloading only marks the actors as ended; they stay in memory until the level cleans up.
    f->Unload();
    for (auto& a : f->m_Actors)
        EXPECT_TRUE(a->m_PrivateFlags & CActor::PRIVATE_ENDED);
    level.CleanUp(); // the ended actors leave the level and are deleted
    EXPECT_EQ(level.m_Fragments.FindByNickName("Room"), f);
    // The two entries remain after the deletion but read as null, so the list never leads to a
    // dead actor.
    ASSERT_EQ(f->m_Actors.size(), 2u);
    EXPECT_EQ(f->m_Actors[0].get(), nullptr);
    EXPECT_EQ(f->m_Actors[1].get(), nullptr);
    EXPECT_TRUE(f->m_Owned.empty());
    int count = 0;
    level.ForEachActor([&](CActor*) { ++count; });
    EXPECT_EQ(count, 0);
    f->Unload(); // nothing left to end
}
