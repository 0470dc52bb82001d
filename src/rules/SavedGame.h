// The saved game's 1600-byte blob: the save name (the level to resume), a
// zero word, then the values of nine histories, item by item. Packing and
// unpacking never step outside the blob; a save that would not fit, or a
// blob whose name or values run past its end, is refused.
#pragma once

#include <string>

class CHistory;
class CHistories;

namespace SavedGame
{
enum
{
    BLOB_SIZE     = 1600,
    HISTORY_COUNT = 9,
    // Game's first three values hold the act, scene and save point.
    GAME_SAVED_ITEMS = 3,
    GAME_ITEM_ACT    = 11,
};

// The nine histories in blob order, by file name.
extern const char* const kHistoryNames[HISTORY_COUNT];
extern const char* const kGameHistory;
extern const char* const kSaveFileHistory;

// The nine histories of a set, in blob order; null for a missing one (it
// then has no values in the blob).
struct CHistorySet
{
    explicit CHistorySet(const CHistories* histories);
    CHistory* m_List[HISTORY_COUNT];
    // The number of values the set packs.
    int ValueCount() const;
};

// Where the values start for a save name of LENGTH characters.
inline int ValuesOffset(int length) { return 4 * (length / 4) + 8; }

// Writes the blob; false (ERROR set, blob untouched) when the name and the
// values do not fit in BLOB_SIZE bytes.
bool Pack(unsigned char* blob, const std::string& saveName, const CHistorySet& set, std::string& error);
// Whether a name is a level of the game.
typedef bool (*LevelTest)(const char* name);

// Reads the save name and stores the values in the histories, each lowered
// to its item's maximum; false (ERROR set, histories untouched) for a blob
// this game cannot have written: a name that is not text, that IS_LEVEL (when
// given) does not know, or that has no terminator; bytes other than zero
// between the name and the values or after the last value (more values than
// the histories hold); values that would run past the blob.
bool Unpack(const unsigned char* blob, const CHistorySet& set, std::string& saveName, std::string& error,
            LevelTest isLevel = nullptr);
// The act and scene history's name for an act and scene.
std::string ActSceneHistoryName(int act, int scene);
} // namespace SavedGame
