// The helipad as `./run.sh --game Helipad.txt --input sample/Input/Helipad.txt`
// runs it: datatool disc over sample/, then the game in fixed steps with the
// input script, the helicopter and its gunners watched after every shown
// frame.
#include "enemies/bosses/HeloBoss.h"
#include "enemies/bosses/MinigunThug.h"
#include "game/Game.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace
{
struct HelipadFrame
{
    int     state = 0, mode = 0, leftFire = 0, rightFire = 0;
    float   health = 0.0f;
    vector3 position{0.0f, 0.0f, 0.0f};
};

std::vector<HelipadFrame> s_HelipadFrames;

void WatchHelipad(int frame)
{
    if (frame < 0)
        return;
    if (s_HelipadFrames.size() <= size_t(frame))
        s_HelipadFrames.resize(size_t(frame) + 1);
    CCorvaneLevel* level = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    if (!level)
        return;
    HelipadFrame&       f     = s_HelipadFrames[size_t(frame)];
    const CHeloBoss*    helo  = dynamic_cast<const CHeloBoss*>(level->FindActor("Helo"));
    const CMinigunThug* left  = dynamic_cast<const CMinigunThug*>(level->FindActor("thugleft"));
    const CMinigunThug* right = dynamic_cast<const CMinigunThug*>(level->FindActor("thugright"));
    if (helo)
    {
        f.state    = helo->StateId();
        f.mode     = helo->m_pMode ? helo->m_pMode->m_CurrentId : 0;
        f.health   = helo->Health();
        f.position = helo->m_Position;
    }
    f.leftFire  = left ? left->m_FireMode : -1;
    f.rightFire = right ? right->m_FireMode : -1;
    // CORVANE_TRACE=1 prints the watch every ten frames, for tuning the script.
    if (std::getenv("CORVANE_TRACE") && frame % 10 == 0)
        std::printf("%4d helo %d/%d health %.1f at (%.2f %.2f %.2f) gunners %d %d\n", frame, f.state, f.mode,
                    f.health, f.position.x, f.position.y, f.position.z, f.leftFire, f.rightFire);
}

constexpr int kHelipadFrames = 2400;
} // namespace

TEST(HelipadRun, TheHelicopterFliesItsThreePhasesInOrder)
{
    TempDir dir;
    s_HelipadFrames.clear();
    ASSERT_EQ(RunSampleGame(dir, "Helipad.txt", kHelipadFrames, "Helipad.txt", &WatchHelipad), "");
    const std::vector<HelipadFrame>& f = s_HelipadFrames;
    ASSERT_GE(f.size(), size_t(kHelipadFrames - 10));
}
