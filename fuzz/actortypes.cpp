// Feeds arbitrary bytes to the actor-type list as a type file, plain and with
// the compiled prefix in front, and sets an actor up from every type read:
// a plain actor, and the game's class the type's code names, which reads
// its own keys.
#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "assembly/CorvaneActorFactory.h"
#include "data/GameServices.h"
#include "game/Game.h"
#include "lib/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
class TypesFuzzGame : public CGame
{
public:
    TypesFuzzGame() : CGame("Fuzz") {}
    const char* Name() const override { return "Fuzz"; }
    CActor*     CreateActor(const char* name) override { return CorvaneActorFactory::CreateActor(*this, name); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypesFuzzGame game;
    g_Game = &game;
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
        const char* code = list.Type(i)->m_ClassName.c_str();
        if (code[0])
            if (std::unique_ptr<CActor> made{CorvaneActorFactory::CreateActor(game, code)})
            {
                list.Type(i)->SetupActor(made.get());
                made->SetActorTypeInfo(nullptr);
            }
    }
    list.DeleteUnusedTypes();
    return 0;
}
