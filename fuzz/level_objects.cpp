// Feeds arbitrary bytes to the actor-type list as a type file (plain and
// compiled), makes each level object of the table below by its type name
// through the game's actor factory, sets it up from every type read, pokes
// it as links and other actors would, and runs a few frames of it in a level.
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/BaseAI.h"
#include "assembly/CorvaneActorFactory.h"
#include "assembly/Generator.h"
#include "assembly/SavePoint.h"
#include "assembly/Turret.h"
#include "data/CauseTypes.h"
#include "data/GameServices.h"
#include "game/ActorCreation.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "lib/MemoryFiles.h"
#include "rules/Door.h"
#include "rules/GamePathNode.h"
#include "world/Path.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
// Stands in as the global game. Actors asked of it by name come from the factory table that the
// main loop also searches, and path nodes are the game's own kind.
class LevelObjectsFuzzGame : public CGame
{
public:
    LevelObjectsFuzzGame() : CGame("Fuzz") {}
    const char* Name() const override { return "Fuzz"; }
    CActor*     CreateActor(const char* name) override { return CorvaneActorFactory::CreateActor(*this, name); }
    CPathNode*  CreatePathNode() override { return new CGamePathNode; }
};

// What each class is told besides its frames.
void PokeTurret(CActor& a, CActor& other)
{
    // The cast is unchecked, so this function must be paired in the table with a type name whose
    // factory class is a CTurret.
    CTurret& t = static_cast<CTurret&>(a);
    t.HandleAllResourcesLoaded(nullptr);
    CActor::SendMessageFrom(&other, &t, CTurret::MESSAGE_TARGET, nullptr, nullptr);
    t.HandleHey(other, &other, nullptr, 0.0f);
    for (int type : {0, 1, 2})
    {
        t.SetTurretType(type);
        t.SetEnemyTurretType(type);
        // Set again on each pass, so the calls below start with a target whatever the previous
        // pass left there.
        t.m_Target = &other;
        matrix4 local;
        local.Identity();
        // The callbacks are called directly, with one identity matrix as both matrix arguments and
        // the turret as the last one.
        for (auto callback : {&CTurret::XRotationCallBack, &CTurret::YRotationCallBack, &CTurret::XYRotationCallBack})
            (void)callback(&local, &local, vector3(0.0f, 0.0f, 0.0f), 0, &t);
        t.DetectTargets();
        (void)t.VisionCheck();
        t.SelectTarget();
        t.FireAtTarget();
        t.HandleEndOfAnimation();
    }
    t.TurnOff();
    // Turned on last, so the frames that follow in the main loop start after a TurnOn.
    t.TurnOn();
}
void PokeGenerator(CActor& a, CActor&)
{
    CGenerator& g = static_cast<CGenerator&>(a);
    // Eight requests in a row with no frame between them, then a reset before the frames run.
    for (int i = 0; i < 8; ++i)
        (void)g.GenerateActor();
    g.Reset();
    g.TurnOn();
}
void PokeDoor(CActor& a, CActor& other)
{
    // The lock is requested between opening and closing, and the last open comes after it and
    // names no actor.
    CDoor& d = static_cast<CDoor&>(a);
    (void)d.UnlockDoor();
    (void)d.OpenDoor(&other);
    (void)d.LockDoor();
    (void)d.CloseDoor();
    (void)d.OpenDoor();
}
void PokeSavePoint(CActor& a, CActor& other)
{
    a.HandleCause(CAUSE_NAME, &other, "save");
    a.HandleCause(CAUSE_NAME, &other, "other");
}
void PokeNothing(CActor&, CActor&) {}

// Pairs a type name with its poke. The pokes cast without checking, so a wrong pairing would be
// undefined behaviour.
struct CLevelObjectRow
{
    const char* m_TypeName;
    void (*m_Poke)(CActor&, CActor&);
};
// One row per line.
const CLevelObjectRow LevelObjectRows[] = {
    {"TurretObject", &PokeTurret}, {"GeneratorObject", &PokeGenerator}, {"Door", &PokeDoor},
    {"SavePoint", &PokeSavePoint}, {"LevelExitObject", &PokeNothing},   {"FallDeathRegion", &PokeNothing},
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so one game serves all inputs and its frame count carries on from one to the next.
    static LevelObjectsFuzzGame game;
    g_Game = &game;
    MemoryFiles                files;
    std::vector<unsigned char> bytes(data, data + size);
    // The same bytes behind a four-byte prefix: 10 input bytes give a 14-byte file, and an empty
    // input leaves the prefix alone.
    std::vector<unsigned char> compiled = {0x01, 'a', 't', 'r'};
    compiled.insert(compiled.end(), bytes.begin(), bytes.end());
    files.Add(GameServices::DataFileName("$/objects.atr"), bytes);
    files.Add(GameServices::DataFileName("$/objects_compiled.atr"), compiled);

    CActorTypeList list(nullptr);
    list.AddTypeInfoFromFile("$/objects.atr");
    list.AddTypeInfoFromFile("$/objects_compiled.atr");
    const int types = list.Count();
    for (const CLevelObjectRow& row : LevelObjectRows)
        for (int i = 0; i < (types > 0 ? types : 1); ++i)
        {
            const ActorCreation::CActorCreationInfo* info = ActorCreation::FindCreationInfo(
                row.m_TypeName, CorvaneActorFactory::Table, CorvaneActorFactory::TableCount);
            CActor* object = info && info->m_Make ? info->m_Make() : nullptr;
            if (!object)
                continue;
            // A new level for each pairing of row and type. With no types read, each object still
            // runs once, without SetupActor.
            CLevel   level;
            CBaseAI* other = new CBaseAI;
            level.AddActor(object, nullptr);
            level.AddActor(other, nullptr);
            if (types > 0)
                list.Type(i)->SetupActor(object);
            // The health info must be added first, since the result of Find is dereferenced
            // unchecked.
            CActorHealth::AddHealthInfo(*other)->m_MaxHealth = 10.0f;
            CActorHealth::Find(*other)->SetHealth(10.0f, 1, 0);
            other->m_AIType = 2;
            other->SetPosition(vector3(3.0f, 0.0f, -4.0f));
            object->Setup();
            object->Begin();
            row.m_Poke(*object, *other);
            for (float dt : {1.0f / 60.0f, 0.0f, 0.25f, 5.0f, 1.0f / 60.0f})
            {
                // Advanced before each update, so even the zero-length frame has its own number.
                ++game.m_FrameCount;
                object->Update(dt);
            }
            // The other actor stays in the level with no health, so the object's last three frames
            // meet it in that state.
            CActorHealth::Find(*other)->SetHealth(0.0f, 1, 0);
            for (int f = 0; f < 3; ++f)
                object->Update(1.0f / 60.0f);
            // Drops the object's link to its type before the list is asked to delete unused ones.
            object->SetActorTypeInfo(nullptr);
        }
    list.DeleteUnusedTypes();
    return 0;
}
