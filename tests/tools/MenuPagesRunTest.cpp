// The front end's pages from the sample menu, as `./run.sh --input
// sample/Input/MenuPages.txt` runs them: the top level of the stack read
// after every shown frame.
#include "game/Game.h"
#include "game/level/Level.h"
#include "lib/ImageWriter.h"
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
// The map page (frame 550) shows the scene's map picture on its left and,
// on its right, the objectives' texts, each beside the box of its state:
// open, achieved (green) and failed (red) among them.
TEST(MenuPagesRun, TheMenuReachesEveryFrontEndPageAndBack)
{
    s_MenuPagesTop.clear();
    TempDir dir;
    ASSERT_EQ(RunSampleGame(dir, "Game.txt", 800, "MenuPages.txt", &WatchMenuPages, 550), "");
    ImagePixels map;
    std::string error;
    ASSERT_TRUE(IMG_ReadPicture(dir / "out/frame_00550.png", map, error)) << error;
    int mapPixels = 0, text = 0, achieved = 0, failed = 0;
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x)
        {
            const color& c    = map.pixels[size_t(y * map.width + x)];
            const bool   left = x < map.width / 2;
            mapPixels += left && c.g > c.r + 20 && c.g > c.b + 20 && c.g < 120;
            text += !left && c.r > 240 && c.g > 240 && c.b > 240;
            achieved += !left && c.g > 180 && c.r < 90 && c.b < 90;
            failed += !left && c.r > 180 && c.g < 90 && c.b < 90;
        }
    EXPECT_GT(mapPixels, map.width * map.height / 8) << "the map picture";
    EXPECT_GT(text, 300) << "the objectives' texts";
    EXPECT_GT(achieved, 100) << "an achieved objective's box";
    EXPECT_GT(failed, 100) << "a failed objective's box";
    std::vector<std::string> seen;
    for (size_t i = 480; i < s_MenuPagesTop.size(); ++i)
        if (!s_MenuPagesTop[i].empty() && (seen.empty() || seen.back() != s_MenuPagesTop[i]))
            seen.push_back(s_MenuPagesTop[i]);
    const std::vector<std::string> expected = {"begin", "menu",   "map",        "menu",   "stats",
                                               "menu",  "extras", "conceptart", "extras", "menu"};
    EXPECT_EQ(seen, expected);
}
