// A level for the game camera: a collision world from a readable fixture, a
// player at the origin looking down -z (its back, the camera side, is +z),
// its game camera and the camera behaviour, run in fixed steps.
#pragma once

#include "CameraTestSupport.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "player/CorvaneCamera.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"

#include <string>
#include <vector>

struct GameCameraWorld : CameraWorld
{
    GameCameraWorld() { CRunTimeWarningsDebugMenu::Clear(); }

    // The fixture, its faces' flag bytes or-ed with flags.
    void UseWorldWithFaceFlags(const std::string& fixture, u32 flags)
    {
        const char*       root = std::getenv("CORVANE_SOURCE_DIR");
        const std::string dir  = std::string(root ? root : ".") + "/tests/cameras/fixtures";
        std::vector<u8>   text;
        ASSERT_TRUE(TOOLS_ReadFile(dir + "/" + fixture + ".coll.obj", text));
        TOOLS_CollMesh mesh;
        std::string    error;
        ASSERT_TRUE(TOOLS_ParseObj(std::string(text.begin(), text.end()), dir, mesh, error)) << error;
        for (TOOLS_CollMesh::Face& f : mesh.faces)
            f.word |= flags << 16;
        octree = LoadMesh(mesh);
        UseLoaded();
    }

    // The player with a collision sphere, so the sweeps can meet it.
    CPlayer* AddPlayer(const vector3& p = vector3(0.0f, 0.0f, 0.0f))
    {
        player = new CPlayer;
        level.AddActor(player, nullptr);
        player->m_TypeFlags = CPlayer::TYPE_PLAYER;
        player->SetPosition(p);
        player->SetCollision(0.5f, 1);
        player->SetCollides(true);
        // The framing these tests measure against (the sample player's).
        CPlayerProperties& props = player->CurrentProperties();
        props.Set(CPlayerProperties::CYO, 1.5f);
        props.Set(CPlayerProperties::CWB, 0.3f);
        props.Set(CPlayerProperties::MCO, 2.0f);
        props.Set(CPlayerProperties::MCA, 0.6f);
        props.Set(CPlayerProperties::CRR, 0.2f);
        props.m_SideProbeSteps = 4;
        // The aim as the player's first frame leaves it, its height settled.
        player->PlayerController().m_SmoothedAimHeight = props.Get(CPlayerProperties::CYO);
        player->PlayerController().UpdateTargeting(0.0f);
        return player;
    }

    CCorvaneCamera* AddGameCamera(const vector3& p)
    {
        gameCamera = new CCorvaneCamera;
        camera     = gameCamera;
        level.AddActor(gameCamera, nullptr);
        gameCamera->Setup();
        if (player)
            gameCamera->SetFocusActor(player, 1);
        gameCamera->SetPosition(p);
        gameCamera->m_PreviousTarget = p;
        return gameCamera;
    }

    // The behaviour at full strength at once.
    CCorvaneCameraBehavior* AddBehavior()
    {
        behavior = new CCorvaneCameraBehavior;
        level.AddActor(behavior, nullptr);
        behavior->SetCamera(gameCamera);
        behavior->Setup();
        behavior->m_TurnOnTime = 0.0f;
        behavior->TurnOn();
        if (player)
            player->m_CameraBehavior = behavior;
        return behavior;
    }

    // Taken out of the level and destroyed, as the game ends an actor.
    void Destroy(CActor* a)
    {
        level.RemoveActor(a);
        level.DeleteActor(a);
    }

    vector3 Aim() const { return player->PlayerController().TargetingMatrix().GetTranslation(); }

    void GameFrame(float step = dt)
    {
        if (behavior)
            behavior->Update(step);
        if (gameCamera)
            gameCamera->Update(step);
        level.m_FrameCount++;
    }

    CPlayer*                player     = nullptr;
    CCorvaneCamera*         gameCamera = nullptr;
    CCorvaneCameraBehavior* behavior   = nullptr;
};
