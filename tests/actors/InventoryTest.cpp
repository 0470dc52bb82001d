/*
 * Checks a table of items numbered from one, each value held under its own upper bound, and the
 * search for an item by the name a subclass gives it.
 */
#include "actors/Inventory.h"

#include <gtest/gtest.h>

namespace
{
class NamedInventory : public CInventory
{
public:
    NamedInventory() : CInventory(3) {}
    const char* ItemName(int n) const override
    {
        // The missing second name makes a search for "coins" step over an unnamed item.
        static const char* const names[] = {"Keys", nullptr, "Coins"};
        return names[n - 1];
    }
};
} // namespace

TEST(Inventory, ItemsAreNumberedFromOneAndStartAtZeroUnbounded)
{
    CInventory inventory(3);
    ASSERT_EQ(inventory.Count(), 3);
    for (int n = 1; n <= 3; n++)
    {
        EXPECT_EQ(inventory.Item(n).m_Value, 0);
        // The largest 32-bit signed value, so in effect no bound.
        EXPECT_EQ(inventory.Item(n).m_Max, 2147483647);
    }
    EXPECT_EQ(inventory.ItemId("anything"), 0);
}

TEST(Inventory, UpperBoundsClampValuesAndClearing)
{
    CInventory inventory(3);
    inventory.Item(2).m_Value = 7;
    inventory.Item(2).SetMax(5);
    EXPECT_EQ(inventory.Item(2).m_Value, 5);
    inventory.Item(2).SetMax(9);
    EXPECT_EQ(inventory.Item(2).m_Value, 5); // raising the bound leaves the value

    // A negative bound holds even a cleared item below zero.
    inventory.Item(1).SetMax(-5);
    EXPECT_EQ(inventory.Item(1).m_Value, -5);
    inventory.Item(3).m_Value = 4;
    // Both ends are included, and clearing stores the lower of zero and the bound.
    inventory.Clear(1, 3);
    EXPECT_EQ(inventory.Item(1).m_Value, -5);
    EXPECT_EQ(inventory.Item(2).m_Value, 0);
    EXPECT_EQ(inventory.Item(3).m_Value, 0);

    // Refilled so that swapping the ends of (3, 2) would show.
    inventory.Item(3).m_Value = 4;
    inventory.Clear(3, 2);  // reversed: nothing
    inventory.Clear(0, 0);  // out of range: nothing
    inventory.Clear(4, 10); // beyond the table: nothing
    EXPECT_EQ(inventory.Item(3).m_Value, 4);
}

TEST(Inventory, ItemIdFindsTheFirstNamedMatchIgnoringCase)
{
    NamedInventory inventory;
    EXPECT_EQ(inventory.ItemId("coins"), 3);
    EXPECT_EQ(inventory.ItemId("KEYS"), 1);
    EXPECT_EQ(inventory.ItemId("Gems"), 0);
    // Item 2 has a null name too, yet null does not match it.
    EXPECT_EQ(inventory.ItemId(nullptr), 0);
}
