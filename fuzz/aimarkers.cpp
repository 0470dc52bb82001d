// Feeds arbitrary bytes to the actor-type list as a type file, plain and with
// the compiled prefix in front, sets an AI marker and both group controllers
// up from every type read, and asks them for cover, actions and chargers
// over a few frames.
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "ai/AIGroupController.h"
#include "ai/AIMarker.h"
#include "ai/BikiniGroupController.h"
#include "ai/CoverUsingEnemyAI.h"
#include "data/GameServices.h"
#include "lib/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Turns one input into two in-memory type files, loads both into a single list and runs a fixed
// script of cover and group calls against each type it yields. The actors are built afresh for
// every type, so one type's state does not carry over to the next. The input shapes only the
// types; positions, time steps and the order of calls are constant, which keeps a run repeatable.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFiles                files;
    std::vector<unsigned char> bytes(data, data + size);
    // Adding the prefix here lets the input reach the code behind it without the fuzzer having to
    // find those four bytes itself.
    std::vector<unsigned char> compiled = {0x01, 'a', 't', 'r'};
    compiled.insert(compiled.end(), bytes.begin(), bytes.end());
    files.Add(GameServices::DataFileName("$/markers.atr"), bytes);
    files.Add(GameServices::DataFileName("$/markers_compiled.atr"), compiled);

    CActorTypeList list(nullptr);
    list.AddTypeInfoFromFile("$/markers.atr");
    list.AddTypeInfoFromFile("$/markers_compiled.atr");
    for (int i = 0; i < list.Count(); ++i)
    {
        CAIMarker              marker, pair;
        CAIGroupController     group;
        CBikiniGroupController guards;
        CCoverUsingEnemyAI     enemy;
        CActor                 threat;
        list.Type(i)->SetupActor(&marker);
        list.Type(i)->SetupActor(&group);
        list.Type(i)->SetupActor(&guards);
        marker.Setup();
        marker.HandleHey(pair, nullptr, nullptr, 0.0f);
        marker.SetOwner(&enemy);
        enemy.m_CurrentTarget = &threat;
        // The last position is so far out that its squared distance, about 1e60, overflows a float
        // to infinity.
        for (const vector3& p : {vector3(0.0f, 0.0f, 0.0f), vector3(5.0f, 0.0f, -5.0f), vector3(-40.0f, 1.0f, 3.0f),
                                 vector3(1e30f, 0.0f, 1e30f)})
        {
            threat.m_Position = p;
            (void)marker.CoverStatus(&threat);
            (void)marker.CoverPosition(&enemy);
            (void)marker.BestLRDirection(&threat);
        }
        marker.ClearOwner();
        group.AddToController(&enemy);
        guards.AddToController(&enemy);
        enemy.m_GroupAction = 1;
        guards.SetAsCharger(&enemy);
        guards.EndAsCharger(&enemy);
        // The steps mix ordinary frames with a zero step and a five-second stall, about 5.12
        // seconds in total, so timers see both no progress and a large jump.
        for (float dt : {1.0f / 60.0f, 0.1f, 0.005f, 0.0f, 5.0f})
        {
            for (int a = 0; a < CAIGroupController::GROUP_ACTIONS; ++a)
                (void)group.RequestAnAction(CAIGroupController::eGroupAction(a));
            group.Update(dt);
            group.DoInfrequentUpdate(dt);
            guards.Update(dt);
        }
        group.AlertGroupToNewTarget(&threat);
        (void)guards.ShouldProvideCoverFire(enemy);
        guards.ReduceHealth(1.0f, &enemy);
        // Detaches the three actors that were set up from the type; pair, enemy and threat never
        // were.
        marker.SetActorTypeInfo(nullptr);
        group.SetActorTypeInfo(nullptr);
        guards.SetActorTypeInfo(nullptr);
    }
    // Runs after the loop, since removing types inside it could shift the indexes that Type(i)
    // relies on.
    list.DeleteUnusedTypes();
    return 0;
}
