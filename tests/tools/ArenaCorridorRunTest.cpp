// The arena player's corridor step out and back, blind fire round a corner
// and fire over a shelf, as `./run.sh --game Arena.txt --input
// sample/Input/ArenaCorridor.txt` (and ArenaShelfFire.txt) runs them: the
// built disc in fixed steps with the script, the player watched after every
// shown frame.
#include "game/Game.h"
#include "player/CorridorInfo.h"
#include "player/Player.h"
#include "player/PlayerModeHandler.h"
#include "player/Weapon.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
struct CorridorFrame
{
    int     state = -1, mode = -1, type = -1, clip = -1;
    vector3 at;
    float   yaw   = 0.0f;
    int     valid = 0, found = 0, error = -1; // the mode handler's corridor record
    vector3 a, b;
};

std::vector<CorridorFrame> s_CorridorFrames;

void WatchCorridor(int frame)
{
    if (frame < 0)
        return;
    CCorvaneLevel* level  = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    CPlayer*       player = level ? level->FirstPlayer() : nullptr;
    if (!player)
        return;
    if (s_CorridorFrames.size() <= size_t(frame))
        s_CorridorFrames.resize(size_t(frame) + 1);
    CorridorFrame& f = s_CorridorFrames[size_t(frame)];
    f.state          = player->StateId();
    f.mode           = player->CurrentModeId();
    f.type           = player->MovementType();
    f.at             = player->m_Position;
    radian3 r;
    player->GetRotations(&r);
    f.yaw                  = x_ModAngle(r.yaw);
    const CCorridorInfo& c = player->ModeHandler().CorridorInfo();
    f.valid                = c.m_Valid;
    f.found                = c.m_Found;
    f.error                = int(c.m_ErrorCode);
    f.a                    = c.m_A;
    f.b                    = c.m_B;
    if (const CWeapon* gun = ActorAs<CWeapon>(player->CurrentWeapon()))
        f.clip = gun->CurrentAmmoInClip();
}

const std::vector<CorridorFrame>& RunCorridor(const char* script, int frames)
{
    return RunSampleRecords(s_CorridorFrames, "Arena.txt", frames, script, &WatchCorridor);
}

auto InMode(int mode)
{
    return [mode](const CorridorFrame& m) { return m.mode == mode; };
}

// The smallest angle between two yaws.
float YawGap(float a, float b)
{
    const float d = std::fabs(x_ModAngle(a - b));
    return d > 3.14159265f ? 6.2831853f - d : d;
}
} // namespace

// The player hugs the pillar's north face and slides west to its corner;
// the shelf-high wall's north face, in the same plane 4 units further west,
// makes the far side of a corridor mouth. The step out finds it (A beside
// the corner, B at the shelf's end) and leaves the player in the mouth
// turned round; it strafes back to the corner end and the step back puts it
// at the corner again, looking round it. R1 there fires blind round the
// corner: the CL.To.BF row, then the Blind.Fire row with one round gone,
// held until the trigger has rested, then the BF.To.CL row.
TEST(ArenaCorridorRun, ThePlayerStepsIntoTheCorridorAndBackAndFiresBlind)
{
    const std::vector<CorridorFrame>& f = RunCorridor("ArenaCorridor.txt", 1250);
    EXPECT_EQ(f[878].state, CPlayer::STATE_WALLHUG);
    EXPECT_EQ(f[878].mode, CPlayer::MODE_WALL_HUG_IDLE_ONE_PISTOL);
    EXPECT_LT(f[878].at.z, -6.0f);
    EXPECT_GT(f[878].at.z, -6.4f); // close enough for the corridor's rays

    const int slide = FirstRecordWhere(f, 878, 960, InMode(CPlayer::MODE_WALL_HUG_MOVE_LEFT_ONE_PISTOL));
    ASSERT_GT(slide, 879);
    const int look = FirstRecordWhere(f, slide, 960, InMode(CPlayer::MODE_WALL_HUG_CORNER_LOOK_LEFT_ONE_PISTOL));
    ASSERT_GT(look, slide);
    const vector3 corner = f[size_t(look)].at;
    EXPECT_GT(corner.x, 2.0f);
    EXPECT_LT(corner.x, 2.0f + 0.3f + 0.01f);
    EXPECT_EQ(f[size_t(look)].valid, 0);

    // The step out and its corridor search.
    const int out = FirstRecordWhere(f, look, 1000, InMode(CPlayer::MODE_WALL_HUG_STEP_OUT_LEFT_ONE_PISTOL));
    ASSERT_GT(out, 964);
    const CorridorFrame& search = f[size_t(out)];
    EXPECT_EQ(search.valid, 1);
    EXPECT_EQ(search.found, 1);
    EXPECT_EQ(search.error, int(CCorridorInfo::ERROR_NONE));
    EXPECT_NEAR(search.a.x, search.at.x - 0.45f, 0.01f); // 0.15 + 0.3 to the side
    EXPECT_NEAR(search.b.x, -2.0f + 0.15f, 0.02f);       // the shelf's end, 0.15 in
    EXPECT_NEAR(search.a.z, search.at.z, 0.01f);
    EXPECT_NEAR(search.b.z, search.at.z, 0.01f);

    // Its end snaps the player to the corner-look frame: 0.65 to the left,
    // turned round, in the TJunction state.
    const int mouth =
        FirstRecordWhere(f, out, 1030, [](const CorridorFrame& m) { return m.state == CPlayer::STATE_TJUNCTION; });
    ASSERT_GT(mouth, out);
    EXPECT_NEAR(f[size_t(mouth)].at.x, corner.x - 0.65f, 0.08f);
    EXPECT_LT(YawGap(f[size_t(mouth)].yaw, f[size_t(look)].yaw + 3.14159265f), 0.01f);
    EXPECT_LT(f[1020].at.x, f[size_t(mouth)].at.x); // strafed into the mouth
    EXPECT_EQ(f[1020].valid, 1);

    // Back along the mouth, the step back and the corner look again.
    const int back = FirstRecordWhere(f, 1030, 1100, InMode(CPlayer::MODE_WALL_HUG_STEP_BACK_LEFT_ONE_PISTOL));
    ASSERT_GT(back, 1030);
    EXPECT_GT(f[size_t(back)].at.x, f[1020].at.x);
    const int again = FirstRecordWhere(f, back, 1100, InMode(CPlayer::MODE_WALL_HUG_CORNER_LOOK_LEFT_ONE_PISTOL));
    ASSERT_GT(again, back);
    EXPECT_EQ(f[size_t(again)].state, CPlayer::STATE_WALLHUG);
    EXPECT_LT((f[size_t(again)].at - corner).Length(), 0.05f);
    EXPECT_LT(YawGap(f[size_t(again)].yaw, f[size_t(look)].yaw), 0.01f);

    // Blind fire round the corner.
    const int full = f[1099].clip;
    ASSERT_GT(full, 0);
    const int toBlind = FirstRecordWhere(f, 1099, 1250, InMode(CPlayer::MODE_WALL_HUG_CL_TO_BF_LEFT_ONE_PISTOL));
    ASSERT_GT(toBlind, 1099);
    EXPECT_EQ(f[size_t(toBlind)].clip, full);
    const int blind = FirstRecordWhere(f, toBlind, 1250, InMode(CPlayer::MODE_WALL_HUG_BLIND_FIRE_LEFT_ONE_PISTOL));
    ASSERT_GT(blind, toBlind);
    EXPECT_EQ(f[size_t(blind)].clip, full - 1);
    EXPECT_EQ(f[1249].clip, full - 1);
    EXPECT_LT((f[1249].at - corner).Length(), 0.05f);
    // Held until the trigger has rested a second, then the gun comes back
    // round the corner; the player stays on the wall.
    const int fromBlind = FirstRecordWhere(f, blind, 1250, InMode(CPlayer::MODE_WALL_HUG_BF_TO_CL_LEFT_ONE_PISTOL));
    ASSERT_GT(fromBlind, 1180);
    for (int i = blind; i < fromBlind; ++i)
        ASSERT_EQ(f[size_t(i)].mode, CPlayer::MODE_WALL_HUG_BLIND_FIRE_LEFT_ONE_PISTOL) << i;
    EXPECT_EQ(f[1249].state, CPlayer::STATE_WALLHUG);
}

// The player backs onto the shelf-high wall: the ducked wall hug. R1 rises
// to blind fire over the shelf (the ducked row to the shelf blind fire, then
// its idle); two presses there fire a round each, and let go the player
// drops back behind the shelf into the ducked idle.
TEST(ArenaCorridorRun, ThePlayerFiresBlindOverTheShelf)
{
    const std::vector<CorridorFrame>& f = RunCorridor("ArenaShelfFire.txt", 1100);
    const int hug                       = FirstRecordWhere(f, 825, 900, InMode(CPlayer::MODE_WALL_HUG_DUCK_ONE_PISTOL));
    ASSERT_GT(hug, 829);
    EXPECT_EQ(f[size_t(hug)].state, CPlayer::STATE_WALLHUG);
    EXPECT_EQ(f[size_t(hug)].type, CPlayer::MOVEMENT_DUCKING);
    EXPECT_EQ(f[955].mode, CPlayer::MODE_WALL_HUG_DUCK_IDLE_ONE_PISTOL);
    EXPECT_LT(YawGap(f[955].yaw, 3.14159265f), 0.01f); // its back to the wall

    const int full = f[959].clip;
    ASSERT_GT(full, 1);
    const int rise = FirstRecordWhere(f, 959, 1000, InMode(CPlayer::MODE_WALL_HUG_DUCK_TO_SHELF_BLIND_FIRE_ONE_PISTOL));
    ASSERT_GT(rise, 959);
    EXPECT_LT(rise, 966);
    const int idle = FirstRecordWhere(f, rise, 1000, InMode(CPlayer::MODE_SHELF_BLIND_FIRE_IDLE_ONE_PISTOL));
    ASSERT_GT(idle, rise);
    EXPECT_LT(idle, 990);
    EXPECT_EQ(f[size_t(idle)].clip, full);
    EXPECT_EQ(f[1000].clip, full - 1);
    EXPECT_EQ(f[1020].clip, full - 2);
    for (int i = idle; i < 1020; ++i)
        ASSERT_EQ(f[size_t(i)].mode, CPlayer::MODE_SHELF_BLIND_FIRE_IDLE_ONE_PISTOL) << i;

    const int down =
        FirstRecordWhere(f, 1020, 1100, InMode(CPlayer::MODE_SHELF_BLIND_FIRE_TO_WALL_HUG_DUCK_ONE_PISTOL));
    ASSERT_GT(down, 1020);
    EXPECT_EQ(f[1099].mode, CPlayer::MODE_WALL_HUG_DUCK_IDLE_ONE_PISTOL);
    EXPECT_EQ(f[1099].state, CPlayer::STATE_WALLHUG);
    EXPECT_EQ(f[1099].clip, full - 2);
}
