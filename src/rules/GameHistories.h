// The game layer's reach into the running game's histories: a history by
// name and its items, each answering 0 or doing nothing when the history or
// the item is missing.
#pragma once

class CHistory;

namespace GameHistories
{
// The running game's history whose file name holds NAME, or null.
CHistory* Find(const char* name);
int       Value(const CHistory* history, int item);
// Stored and lowered to the item's maximum.
void Set(CHistory* history, int item, int value);
// Value and maximum.
void Copy(CHistory* to, int toItem, const CHistory* from, int fromItem);
} // namespace GameHistories
