// Feeds arbitrary bytes to the actor-type list as a boxer's type file (plain
// and compiled), pairs two boxers of every type read, one the pad's and one
// the AI's, with a boxing camera and its HUD, and runs a short bout whose
// actions, blows, counter windows and animation ends the same bytes choose.
// The bout is a few steps: each step reaches the boxer's code again with
// the same values, and the fuzzer's bookkeeping of the longer runs' coverage
// cost more than the run itself.
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "actors/engine/Microphone.h"
#include "data/GameServices.h"
#include "enemies/BoxerAI.h"
#include "enemies/BoxingHUD.h"
#include "game/Game.h"
#include "lib/MemoryFiles.h"
#include "player/BoxingCamera.h"
#include "rules/CorvaneLevel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
class BoxerFuzzGame : public CGame
{
public:
    BoxerFuzzGame() : CGame("Fuzz") {}
    const char* Name() const override { return "Fuzz"; }
    CActor*     CreateActor(const char* name) override { return CGame::CreateActor(name); }
};

const size_t kBoutSteps = 12;

// One step of the bout for each byte: its low bits pick what happens.
void BoxerFuzzBout(CBoxerAI& player, CBoxerAI& ai, const std::vector<unsigned char>& bytes)
{
    const size_t steps = bytes.size() < kBoutSteps ? bytes.size() : kBoutSteps;
    for (size_t i = 0; i < steps; i++)
    {
        const unsigned char b     = bytes[i];
        CBoxerAI&           actor = (b & 0x80) ? ai : player;
        switch ((b >> 4) & 0x7)
        {
        case 0:
        case 1:
            actor.DoBoxerAction(CBoxerAI::eBoxerAction(b & 0xF));
            break;
        case 2:
            actor.HandleEndOfAnimation();
            break;
        case 3:
        {
            CDamageInfo info(float(b & 0xF) * 8.0f, 1, &(&actor == &ai ? player : ai), nullptr);
            actor.HandleDamage(info, 1);
            break;
        }
        case 4:
            actor.HandleCounterOpportunity();
            break;
        case 5:
            actor.HandleCounterCancel();
            break;
        case 6:
            actor.HandleBlockOpportunity();
            break;
        default:
            actor.SetMode(int(b & 0xF) + 20);
            break;
        }
        // A frame's time, no time (a frame after a load) and a long frame, in turn.
        const float dt = i % 3 == 0 ? 1.0f / 60.0f : i % 3 == 1 ? 0.0f : 0.3f;
        player.Update(dt);
        ai.Update(dt);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BoxerFuzzGame game;
    g_Game = &game;
    MemoryFiles                files;
    std::vector<unsigned char> bytes(data, data + size);
    std::vector<unsigned char> compiled = {0x01, 'a', 't', 'r'};
    compiled.insert(compiled.end(), bytes.begin(), bytes.end());
    files.Add(GameServices::DataFileName("$/boxer.atr"), bytes);
    files.Add(GameServices::DataFileName("$/boxer_compiled.atr"), compiled);

    CActorTypeList list(nullptr);
    list.AddTypeInfoFromFile("$/boxer.atr");
    list.AddTypeInfoFromFile("$/boxer_compiled.atr");
    const int types = list.Count();
    for (int i = 0; i < (types > 0 ? types : 1); ++i)
    {
        CCorvaneLevel level;
        auto*         microphone = new CMicrophone;
        level.AddActor(microphone, nullptr);
        level.AddMicrophone(microphone);
        auto* camera = new CBoxingCamera;
        level.AddActor(camera, nullptr);
        level.AddCamera(camera);
        CBoxerAI* boxers[2] = {new CBoxerAI, new CBoxerAI};
        for (int k = 0; k < 2; k++)
        {
            CBoxerAI* b = boxers[k];
            level.AddActor(b, nullptr);
            if (types > 0)
                list.Type(i)->SetupActor(b);
            b->m_PlayerControlled = k == 0;
            b->SetPosition(vector3(0.0f, 0.0f, -1.2f * float(k)));
            CActorHealth::AddHealthInfo(*b)->m_MaxHealth = 100.0f;
            CActorHealth::Find(*b)->SetHealth(100.0f, 1, 0);
            b->Setup();
            b->Begin();
        }
        boxers[1]->HandleHey(*boxers[0], nullptr, nullptr, 0.0f);
        BoxerFuzzBout(*boxers[0], *boxers[1], bytes);
        if (CBoxerHUD* hud = boxers[0]->HUD())
            hud->Update(0.1f);
        for (CBoxerAI* b : boxers)
            b->SetActorTypeInfo(nullptr);
    }
    list.DeleteUnusedTypes();
    return 0;
}
