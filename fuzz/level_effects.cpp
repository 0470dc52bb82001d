// Feeds arbitrary bytes to the actor-type list as a type file, plain and with
// the compiled prefix in front; each type of the dynamic music, the camera
// accent light or the billboard makes its class in a game level with a
// camera, is set up and begun, gets a flash, and runs a few frames.
#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "assembly/CorvaneActorFactory.h"
#include "cameras/Camera.h"
#include "data/GameServices.h"
#include "game/ActorCreation.h"
#include "lib/MemoryFiles.h"
#include "render/Mesh.h"
#include "rules/ActorFlasher.h"
#include "rules/CorvaneLevel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
bool LevelEffectClass(const char* name)
{
    for (const char* known : {"DynamicMusic", "CameraAccentLight", "Billboard"})
        if (std::strcmp(name, known) == 0)
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFiles                files;
    std::vector<unsigned char> bytes(data, data + size);
    std::vector<unsigned char> compiled = {0x01, 'a', 't', 'r'};
    compiled.insert(compiled.end(), bytes.begin(), bytes.end());
    files.Add(GameServices::DataFileName("$/effect.atr"), bytes);
    files.Add(GameServices::DataFileName("$/effect_compiled.atr"), compiled);

    CActorTypeList list(nullptr);
    list.AddTypeInfoFromFile("$/effect.atr");
    list.AddTypeInfoFromFile("$/effect_compiled.atr");
    CCorvaneLevel level;
    CCamera       camera;
    camera.SetRotations(0.2f, 1.0f, 0.0f);
    level.m_Cameras.push_back(&camera);
    level.m_pCurrentCamera = &camera;
    for (int i = 0; i < list.Count(); ++i)
    {
        const CActorTypeInfo* type = list.Type(i);
        if (!LevelEffectClass(type->m_ClassName.c_str()))
            continue;
        const ActorCreation::CActorCreationInfo* info = ActorCreation::FindCreationInfo(
            type->m_ClassName.c_str(), CorvaneActorFactory::Table, CorvaneActorFactory::TableCount);
        CActor* actor = info ? info->m_Make() : nullptr;
        if (!actor)
            continue;
        level.AddActor(actor, nullptr);
        type->SetupActor(actor);
        actor->Setup();
        actor->Begin();
        CActorFlasher::AddFlash(
            *actor, new CActorFlasher(CActorFlasher::ColorType(i % 3), 0.05f, 0.05f, 2, CMesh::TYPE_STATIC, -1));
        for (float dt : {1.0f / 60.0f, 0.1f, 0.0f, 2.5f})
        {
            level.m_ScaledFrameTime = dt;
            if (i % 2)
                level.IndicatePlayerIsTargeted();
            else
                level.ClearPlayerTargetedStatus();
            actor->Update(dt);
            if (std::strcmp(type->m_ClassName.c_str(), "Billboard") == 0)
                actor->Render();
        }
        level.RemoveActor(actor);
        actor->SetActorTypeInfo(nullptr);
        delete actor;
    }
    level.m_Cameras.clear();
    level.m_pCurrentCamera = nullptr;
    CActorFlasher::Remove();
    list.DeleteUnusedTypes();
    return 0;
}
