// What the menu managers share: finding a menu level's widgets by name,
// reading history items and messages by file name.
#pragma once

#include "base/x_types.h"

class CActor;
class CWidget;

// The widget of the manager's level with that actor name (case-insensitive);
// null, with a warning, when the level has none.
CWidget* FindMenuWidget(const CActor& manager, const char* name);
// The item's value, 0 when the history or the item is missing.
int MenuHistoryValue(const char* fileName, int item);
// Whether the game lists that history.
bool MenuHistoryExists(const char* fileName);
// The id of a message of a text group; 0 when the group is not listed.
u32 MenuTextId(const char* fileName, int number);
// The message's text, "" when there is none.
const char* MenuText(u32 id);
