// Feeds arbitrary bytes to the actor-type list as a type file, plain and with
// the compiled prefix in front, sets the test AI up from every type read
// (its property table, accessory names), begins it and runs a few frames
// of its states, tasks and timers.
#include "../tests/ai/StateTestAI.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AITimer.h"
#include "data/GameServices.h"
#include "lib/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFiles                files;
    std::vector<unsigned char> bytes(data, data + size);
    std::vector<unsigned char> compiled = {0x01, 'a', 't', 'r'};
    compiled.insert(compiled.end(), bytes.begin(), bytes.end());
    files.Add(GameServices::DataFileName("$/ai.atr"), bytes);
    files.Add(GameServices::DataFileName("$/ai_compiled.atr"), compiled);

    CActorTypeList list(nullptr);
    list.AddTypeInfoFromFile("$/ai.atr");
    list.AddTypeInfoFromFile("$/ai_compiled.atr");
    for (int i = 0; i < list.Count(); ++i)
    {
        CStateTestAI ai, other;
        CAITimer     timer;
        list.Type(i)->SetupActor(&ai);
        CActorHealth::AddHealthInfo(ai)->m_MaxHealth = 10.0f;
        ai.SetHealth(10.0f);
        ai.SetMode("Walk");
        ai.Begin();
        ai.AddAITimer(&timer);
        timer.SetTimer(0.05f);
        ai.SetState(CStateTestAI::STATE_IDLE);
        ai.m_ChangeOnTask['B'] = CStateTestAI::STATE_OTHER;
        for (float dt : {1.0f / 60.0f, 0.1f, 0.005f, 0.0f})
            ai.Update(dt);
        (void)ai.CanTarget(ai);
        other.m_AIType = ai.m_AIType;
        (void)other.CanBeTargettedBy(ai);
        ai.SetActorTypeInfo(nullptr);
    }
    list.DeleteUnusedTypes();
    return 0;
}
