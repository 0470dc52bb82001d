// The front end's pages from the sample menu, as `./run.sh --input
// sample/Input/MenuPages.txt` runs them: the top level of the stack read
// after every shown frame.
#include "game/Game.h"
#include "game/level/Level.h"
#include "tools/SampleGameRun.h"

#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_MenuPagesTop;

// The top level's folder name in lower case ("menu", "map", ...).
void WatchMenuPages(int frame)
{
    if (frame < 0 || !g_Game || !g_Game->TopLevel())
        return;
    std::string name = g_Game->TopLevel()->FileName();
    for (char& c : name)
        c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
    const size_t file = name.rfind('/'), folder = file == std::string::npos ? file : name.rfind('/', file - 1);
    if (folder != std::string::npos)
        name = name.substr(folder + 1, file - folder - 1);
    if (s_MenuPagesTop.size() <= size_t(frame))
        s_MenuPagesTop.resize(size_t(frame) + 1);
    s_MenuPagesTop[size_t(frame)] = name;
}
} // namespace

// Cross on the menu's second, third and fourth rows runs the map, the
// statistics and the extras over it, each closed by Triangle back to the
// menu; Cross on the extras opens the concept-art viewer on the selected
// (unlocked) picture, and Triangle closes it back to the extras. The top
// levels follow one another in that order and nothing else comes between.
TEST(MenuPagesRun, TheMenuReachesEveryFrontEndPageAndBack)
{
    s_MenuPagesTop.clear();
    TempDir dir;
    ASSERT_EQ(RunSampleGame(dir, "Game.txt", 800, "MenuPages.txt", &WatchMenuPages), "");
    std::vector<std::string> seen;
    for (size_t i = 480; i < s_MenuPagesTop.size(); ++i)
        if (!s_MenuPagesTop[i].empty() && (seen.empty() || seen.back() != s_MenuPagesTop[i]))
            seen.push_back(s_MenuPagesTop[i]);
    const std::vector<std::string> expected = {"begin", "menu",   "map",        "menu",   "stats",
                                               "menu",  "extras", "conceptart", "extras", "menu"};
    EXPECT_EQ(seen, expected);
}
