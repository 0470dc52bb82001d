// Feeds arbitrary bytes to the actor-type list as a type file, plain and with
// the compiled prefix in front, and sets an actor up from every type read.
#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "game/GameServices.h"
#include "lib/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFiles                files;
    std::vector<unsigned char> bytes(data, data + size);
    std::vector<unsigned char> compiled = {0x01, 'a', 't', 'r'};
    compiled.insert(compiled.end(), bytes.begin(), bytes.end());
    files.Add(GameServices::DataFileName("$/fuzz.atr"), bytes);
    files.Add(GameServices::DataFileName("$/fuzz_compiled.atr"), compiled);

    CActorTypeList list(nullptr);
    list.AddTypeInfoFromFile("$/fuzz.atr");
    list.AddTypeInfoFromFile("$/fuzz_compiled.atr");
    for (int i = 0; i < list.Count(); ++i)
    {
        CActor actor;
        list.Type(i)->SetupActor(&actor);
        actor.SetActorTypeInfo(nullptr);
    }
    list.DeleteUnusedTypes();
    return 0;
}
