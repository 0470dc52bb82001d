/*
 * Finds items by name and zeroes ranges, with 0 standing for no item.
 */
#include "actors/Inventory.h"

#include "base/x_strfuncs.h"

int CInventory::ItemId(const char* name) const
{
    if (!name)
        return 0;
    for (int i = 1; i <= Count(); ++i)
    {
        const char* n = ItemName(i);
        if (n && !x_stricmp(n, name))
            return i;
    }
    return 0;
}

void CInventory::Clear(int first, int last)
{
    // The range is cut to the table: with five items, 0 to 9 clears 1 to 5.
    for (int i = first < 1 ? 1 : first; i <= last && i <= Count(); ++i)
        Item(i).SetValue(0);
}
