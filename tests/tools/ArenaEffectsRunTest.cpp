// The arena's music, flashing target and billboard in a fixed-step run of
// the sample disc: an actor of the test, updated before the music, says the
// player is targeted from the fifth to the ninth second, as the enemies'
// targeting does in the game.
#include "ai/BillboardAI.h"
#include "cameras/Camera.h"
#include "datatool/Command.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/io/PS2_NewDVD.h"
#include "engine/io/x_MultiStream.h"
#include "game/Game.h"
#include "game/app.h"
#include "host/frame.h"
#include "host/host.h"
#include "host/memcard.h"
#include "host/pad.h"
#include "host/picture.h"
#include "host/sound.h"
#include "lib/TempDir.h"
#include "render/Geometry.h"
#include "rules/ActorFlasher.h"
#include "rules/CorvaneLevel.h"
#include "rules/DynamicMusic.h"
#include "support/FreshConsole.h"
#include "support/ScopedGlobals.h"
#include "tools/SampleGameRun.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
constexpr int kEffectsFrames      = 600;
constexpr int kTargetedFrom       = 300;
constexpr int kTargetedUntil      = 540;
int           s_EffectsShownFrame = -1;

// Says the player is targeted while the shown frame is in the window; it
// updates before the music (order 127).
class CTargetingDriver : public CActor
{
public:
    CTargetingDriver() { m_UpdateOrder = 100; }
    void Update(float dt) override
    {
        CActor::Update(dt);
        CCorvaneLevel* level = dynamic_cast<CCorvaneLevel*>(m_pLevel);
        if (level && s_EffectsShownFrame >= kTargetedFrom && s_EffectsShownFrame < kTargetedUntil)
            level->IndicatePlayerIsTargeted();
    }
};

struct ArenaEffectsFrame
{
    int   musicState  = -1;
    float exploration = -1.0f, action = -1.0f; // the tracks' volumes
    int   targetMaterial = -2;                 // the flash target's forced material
    int   redFlash       = -2;                 // the red flash of skinned meshes
    bool  billboardSeen  = false;
    float billboardYaw = 0.0f, cameraYaw = 0.0f, billboardPitch = 0.0f;
};

std::vector<ArenaEffectsFrame> s_EffectsFrames;

float TrackVolume(const CDynamicMusic& music, const CSoundInfo& track)
{
    const CSounds::CSoundList* e = music.m_pSounds ? music.m_pSounds->FindSound(track) : nullptr;
    return e ? e->m_Volume : -1.0f;
}

void WatchArenaEffects(int frame)
{
    if (frame < 0)
        return;
    s_EffectsShownFrame  = frame;
    CCorvaneLevel* level = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    if (!level)
        return;
    static CLevel* driven = nullptr;
    if (driven != level)
    {
        driven = level;
        level->SpawnActor(new CTargetingDriver, nullptr);
    }
    if (s_EffectsFrames.size() <= size_t(frame))
        s_EffectsFrames.resize(size_t(frame) + 1);
    ArenaEffectsFrame& f = s_EffectsFrames[size_t(frame)];
    if (auto* music = dynamic_cast<CDynamicMusic*>(level->FindActor("Music")))
    {
        f.musicState  = music->m_State;
        f.exploration = TrackVolume(*music, music->m_ExplorationMusic);
        f.action      = TrackVolume(*music, music->m_ActionMusic);
    }
    if (CActor* target = level->FindActor("FlashTarget"))
        if (target->m_pGeometry && target->m_pGeometry->m_pMesh)
            f.targetMaterial = target->m_pGeometry->m_pMesh->m_ForcedMaterial;
    f.redFlash  = CActorFlasher::m_FlashDynamicMaterial[CActorFlasher::COLOR_RED].m_MaterialIndex;
    auto* board = dynamic_cast<CBillboardAI*>(level->FindActor("Billboard"));
    // The camera it was drawn for (the level's current camera only while it
    // draws).
    CCamera* camera = level->Camera(0);
    if (board && camera)
    {
        radian3 b, c;
        board->GetRotations(&b);
        camera->GetRotations(&c);
        f.billboardSeen  = true;
        f.billboardYaw   = b.yaw;
        f.billboardPitch = b.pitch;
        f.cameraYaw      = c.yaw;
    }
}

std::string RunArenaEffects(const TempDir& dir)
{
    s_EffectsFrames.clear();
    s_EffectsShownFrame = -1;
    return RunSampleGame(dir, "Arena.txt", kEffectsFrames, "Arena.txt", &WatchArenaEffects);
}

// The first frame at or after FROM whose music state is STATE; -1 if none.
int FirstMusicState(const std::vector<ArenaEffectsFrame>& f, int from, int state)
{
    for (int i = from; i < int(f.size()); ++i)
        if (f[size_t(i)].musicState == state)
            return i;
    return -1;
}
} // namespace

// The music starts in exploration, fades to action once the player is
// targeted and back after; the target flashes red when its link damages it;
// the billboard faces the camera.
TEST(ArenaEffectsRun, MusicFollowsTheTargetingTheTargetFlashesRedAndTheBillboardFacesTheCamera)
{
    TempDir           dir;
    const std::string error = RunArenaEffects(dir);
    ASSERT_EQ(error, "");
    const std::vector<ArenaEffectsFrame>& f = s_EffectsFrames;
    ASSERT_GE(f.size(), size_t(kEffectsFrames - 10));

    // Exploration before the targeting, the action track silent.
    EXPECT_EQ(f[250].musicState, CDynamicMusic::STATE_EXPLORATION);
    EXPECT_FLOAT_EQ(f[250].exploration, 1.0f);
    EXPECT_FLOAT_EQ(f[250].action, 0.0f);
    // Targeted: a fade of a second, then action until the targeting ends.
    const int toAction = FirstMusicState(f, 250, CDynamicMusic::STATE_TO_ACTION);
    EXPECT_NEAR(toAction, kTargetedFrom, 2);
    const int action = FirstMusicState(f, 250, CDynamicMusic::STATE_ACTION);
    EXPECT_NEAR(action - toAction, 60, 2);
    EXPECT_FLOAT_EQ(f[action + 5].exploration, 0.0f);
    EXPECT_FLOAT_EQ(f[action + 5].action, 1.0f);
    EXPECT_NEAR(FirstMusicState(f, action, CDynamicMusic::STATE_TO_EXPLORATION), kTargetedUntil, 2);

    // The damage at four seconds flashes the target red, six frames on.
    ASSERT_GE(f[260].redFlash, 0) << "the red flash model did not load";
    int red = 0;
    for (int i = 230; i < 300; ++i)
        red += f[size_t(i)].targetMaterial == f[260].redFlash;
    EXPECT_GE(red, 20);
    EXPECT_LE(red, 28);
    EXPECT_EQ(f[220].targetMaterial, -1);
    EXPECT_EQ(f[320].targetMaterial, -1);

    // The billboard's yaw is the camera's less half a turn, level.
    int checked = 0;
    for (int i = 60; i < int(f.size()); i += 60)
        if (f[size_t(i)].billboardSeen)
        {
            EXPECT_NEAR(std::remainder(f[size_t(i)].billboardYaw - (f[size_t(i)].cameraYaw - X_PI), 2.0f * X_PI), 0.0f,
                        1e-3f)
                << i;
            EXPECT_FLOAT_EQ(f[size_t(i)].billboardPitch, 0.0f);
            ++checked;
        }
    EXPECT_GE(checked, 8);
}
