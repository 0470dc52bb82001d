/*
 * Extends the engine's level with what the game needs: a microphone, attack bookkeeping, lip sync,
 * dialog messages, a list of targetable actors and two lights for the characters. Setup makes most
 * of these before the base set-up, while the dialog manager waits for the first message. Actors
 * joining or leaving the level keep the target list and the light pointers current. The lights
 * start switched off and shine only between a call that places them and one that switches them
 * off.
 */
#include "rules/CorvaneLevel.h"

#include "actors/ActorLinks.h"
#include "actors/engine/Microphone.h"
#include "cameras/Camera.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_Draw.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "render/LightManager.h"
#include "rules/ActorAs.h"
#include "rules/CharacterServices.h"
#include "rules/CorvaneGameState.h"
#include "rules/CorvaneOptions.h"
#include "rules/DialogMessageManager.h"
#include "rules/LipSyncManager.h"
#include "world/Light.h"

#include <new>

namespace
{
constexpr u32   kOpaqueDrawMode   = 0x5535553; // 0x5533553 would blend an alpha below 255
constexpr float kSafeDisplayShare = 0.85f;

// The level's type bit of lights: removing an actor with it takes it out of
// the light manager, so a light removed early leaves no stale entry there.
constexpr s32 kTypeLight = 0x2000;

// The light of the level, in its light manager, named, off and sized for the
// characters to carry.
CLight* PrepareLight(CLevel& level, CActor* made, const char* name, const char* warning, u32 kind)
{
    CLight* light = static_cast<CLight*>(made);
    // A light that could not be made only costs a warning; the level keeps a null pointer, which
    // the placing and switching methods skip.
    if (!light)
    {
        if (g_Game)
            g_Game->LogWarning("%s", warning);
        return nullptr;
    }
    // A kind of 0 keeps the one the light was made with.
    if (kind)
        light->m_Kind = kind;
    light->m_TypeFlags |= kTypeLight;
    if (level.m_pLightManager)
        level.m_pLightManager->AddLight(light);
    light->SetRunTimeName(name);
    level.AddActor(light, nullptr);
    // Off until PlaceKeyAndRimLights gives it a place and its real colour; the grey below is only
    // a start value.
    light->SetActive(0);
    light->SetStrength(1.0f);
    light->SetScale(50.0f, 50.0f, 50.0f);
    light->SetColor(fcolor3(0.5f, 0.5f, 0.5f));
    return light;
}
} // namespace

const int* CCorvaneLevel::m_pDrawSafeDisplayBoundary = nullptr;
// The makers are pointers so that another maker can be put in; a null one counts as a light that
// could not be made. The plus turns the lambda into a plain function pointer.
CActor* (*CCorvaneLevel::m_pMakeKeyLight)()          = +[]() -> CActor* { return CLight::MakeDynamicPointLight(); };
CActor* (*CCorvaneLevel::m_pMakeRimLight)()          = +[]() -> CActor* { return CLight::MakeAccentLight(); };

CPlayer* CCorvaneLevel::FirstPlayer() const { return CharacterServices::AsPlayer(m_FirstPlayer.get()); }
CPlayer* CCorvaneLevel::SecondPlayer() const { return CharacterServices::AsPlayer(m_SecondPlayer.get()); }

CCorvaneLevel::~CCorvaneLevel()
{
    if (g_Game && g_Game->m_pControllers)
        g_Game->m_pControllers->KillAllRumbles();
    // The manager was spawned into the level as an actor, so only the pointer is dropped here; the
    // attack bookkeeping is no actor and has to be deleted.
    m_pDialogMessageManager = nullptr;
    m_TargetableActors.clear();
    CharacterServices::DeleteAttackDamagers(m_pAttackDamagers);
    m_pAttackDamagers = nullptr;
}

void CCorvaneLevel::Setup()
{
    // An empty or lights-only level goes without the microphone, mediator, attack bookkeeping and
    // lip sync, but still gets its two lights below.
    if (!IsEmpty() && !(m_Properties.m_LevelKind & LEVEL_KIND_LIGHTS_ONLY))
    {
        if (CMicrophone* mic = new (std::nothrow) CMicrophone)
        {
            mic->m_DebugName = "Mic";
            SetMicrophone(mic);
            SpawnActor(mic, nullptr);
        }
        if (CAIAttackMediator* mediator = CharacterServices::SpawnAttackMediator(*this, "AttackMediator"))
            m_pAttackMediator = mediator;
        // Deleting first keeps a second Setup from leaking the earlier bookkeeping.
        CharacterServices::DeleteAttackDamagers(m_pAttackDamagers);
        m_pAttackDamagers = CharacterServices::MakeAttackDamagers();
        if (CLipSyncManager* lipSync = new (std::nothrow) CLipSyncManager)
        {
            lipSync->m_DebugName = "LipSyncManager";
            SpawnActor(lipSync, nullptr);
            m_pLipSyncManager = lipSync;
        }
    }
    m_pKeyLight             = MakeKeyLight();
    m_pRimLight             = MakeRimLight();
    m_pDialogMessageManager = nullptr;
    CLevel::Setup();
}

CLight* CCorvaneLevel::MakeKeyLight()
{
    return PrepareLight(*this, m_pMakeKeyLight ? m_pMakeKeyLight() : nullptr, "(KeyLight)",
                        "Unable to spawn (KeyLight).", 0);
}

CLight* CCorvaneLevel::MakeRimLight()
{
    return PrepareLight(*this, m_pMakeRimLight ? m_pMakeRimLight() : nullptr, "(RimLight)",
                        "Unable to spawn (RimLight).", RIM_LIGHT_KIND);
}

void CCorvaneLevel::InitializeParticleSystem()
{
    // Both are overwritten ahead of the base call, so whatever the level's properties held for
    // them does not reach it.
    m_Properties.m_MP = PARTICLE_MP;
    m_Properties.m_MS = PARTICLE_MS;
    CLevel::InitializeParticleSystem();
}

void CCorvaneLevel::EnableParticleSystem()
{
    CLevel::EnableParticleSystem();
    // Every level's particles live in the game's one pool.
    if (CorvaneGameState() && m_pParticles && m_pParticles->m_pParticleSystem)
        m_pParticles->m_pParticleSystem->SetMemoryBuffer(&CorvaneGameState()->m_ParticleMemory);
}

void CCorvaneLevel::Update(float dt)
{
    // Both steps come before the actors' updates, so an attack started by an actor in this frame
    // is first seen by the bookkeeping in the next.
    ClearPlayerTargetedStatus();
    if (m_pAttackDamagers)
        CharacterServices::UpdateAttackDamagers(*m_pAttackDamagers, dt, *this);
    CLevel::Update(dt);
}

CCamera* CCorvaneLevel::DefaultCamera() const
{
    // A first player who has a camera overrides the engine's choice; no player, or one without a
    // camera, falls back to it.
    if (CCamera* camera = CharacterServices::PlayerCamera(Player(0)))
        return camera;
    return CLevel::DefaultCamera();
}

void CCorvaneLevel::Render(CCamera* camera)
{
    // The switch is read through the pointer on every draw, so a change shows in the next frame; a
    // null pointer means no boundary.
    if (m_pDrawSafeDisplayBoundary && *m_pDrawSafeDisplayBoundary)
    {
        int width = 0, height = 0;
        ENG_GetResolution(width, height);
        const float w = float(width) * kSafeDisplayShare, h = float(height) * kSafeDisplayShare;
        const color green(0, 255, 0, 255);
        const u32   previous = s_DrawMode;
        DRAW_SetMode(kOpaqueDrawMode);
        // The rectangle is centred: at 640 by 448 it measures 544 by 380.8 and leaves 48 at each
        // side and 33.6 above and below.
        DRAW_Rectangle((float(width) - w) * 0.5f, (float(height) - h) * 0.5f, 0.0f, w, h, green, green, green, green);
        // The draw mode is shared state, so the old one goes back before the level itself is
        // drawn.
        DRAW_SetMode(previous);
    }
    CollectShadows(0, 0);
    CLevel::Render(camera);
}

void CCorvaneLevel::HandleActorBeingAddedToLevel(CActor* actor)
{
    // Either the flag or the type bit makes an actor a target, and the Has test keeps one that is
    // added again from being listed twice.
    if (actor && ((actor->m_Flags & FLAG_TARGETABLE) || (actor->m_TypeFlags & TYPE_TARGETABLE)) &&
        !m_TargetableActors.Has(actor))
        m_TargetableActors.Add(actor);
    // Only under the game's own object, which holds the options.
    if (actor && (actor->m_TypeFlags & TYPE_CAMERA) && ActorAs<CCamera>(actor) && CorvaneGameState() &&
        CorvaneGameState()->m_pOptions)
        CCorvaneOptions::SetCameraToCurrentAspectRatio(static_cast<CCamera*>(actor));
    CLevel::HandleActorBeingAddedToLevel(actor);
}

void CCorvaneLevel::HandleActorBeingRemovedFromLevel(CActor* actor)
{
    if (!actor)
        return;
    // Only a warning: the removal goes on.
    if (actor->m_pLinks && !actor->m_pLinks->m_PendingEvents.IsEmpty() && g_Game)
        g_Game->LogWarning("Actor removed before all its delayed events triggered");
    // Done for every actor, listed or not, as its flags may have changed since it was added.
    m_TargetableActors.Erase(actor);
    // The lights are the level's actors: one removed early is forgotten.
    if (actor == m_pKeyLight)
        m_pKeyLight = nullptr;
    if (actor == m_pRimLight)
        m_pRimLight = nullptr;
}

void CCorvaneLevel::Reload(int load)
{
    // Emptied before the base reload, so that actors added during it are listed afresh by
    // HandleActorBeingAddedToLevel.
    m_TargetableActors.clear();
    m_FirstPlayer  = nullptr;
    m_SecondPlayer = nullptr;
    CLevel::Reload(load);
}

void CCorvaneLevel::AddDialogMessage(const CDialogMessage::CInformation& info)
{
    // Setup clears this pointer, so the first message after it spawns a new manager. If that fails
    // the message is dropped, and the next one tries again.
    if (!m_pDialogMessageManager)
    {
        CDialogMessageManager* manager = new (std::nothrow) CDialogMessageManager;
        if (!manager)
            return;
        SpawnActor(manager, nullptr);
        m_pDialogMessageManager = manager;
    }
    m_pDialogMessageManager->AddMessage(info);
}

void CCorvaneLevel::SetPlayerActive(CPlayerProperties::PlayerType type)
{
    CPlayer* first  = FirstPlayer();
    CPlayer* second = SecondPlayer();
    // With one player there is nothing to switch between, so the active state stays as it is.
    if (!first || !second)
        return;
    bool firstActive = true;
    if (type == CPlayerProperties::PLAYER_SECOND)
        firstActive = false;
    else if (type == CPlayerProperties::PLAYER_SWITCH)
        firstActive = !CharacterServices::PlayerActive(*first);
    CharacterServices::SetPlayerActive(*first, firstActive ? 1 : 0);
    CharacterServices::SetPlayerActive(*second, firstActive ? 0 : 1);
}

bool CCorvaneLevel::KeyLightLit() const
{
    // One component above 0 is enough, so only black counts as unlit; the rim light's colour plays
    // no part.
    return m_KeyLightColour.r > 0.0f || m_KeyLightColour.g > 0.0f || m_KeyLightColour.b > 0.0f;
}

void CCorvaneLevel::PlaceKeyAndRimLights(const vector3& keyAt, const vector3& rimAt)
{
    // The three arrays are matched by index, key light at 0 and rim light at 1, so their order
    // must stay the same.
    CLight* const        lights[]  = {m_pKeyLight, m_pRimLight};
    const vector3        places[]  = {keyAt, rimAt};
    const fcolor3* const colours[] = {&m_KeyLightColour, &m_RimLightColour};
    for (int i = 0; i < 2; i++)
        if (CLight* light = lights[i])
        {
            light->SetPosition(places[i]);
            // The colour is set again on each call, so a change to the level's colours shows at
            // the next placing.
            light->SetColor(*colours[i]);
            light->SetActive(1);
        }
}

void CCorvaneLevel::SwitchOffKeyAndRimLights()
{
    // Place and colour stay as they were; the next placing sets both before it switches the light
    // on.
    for (CLight* light : {m_pKeyLight, m_pRimLight})
        if (light)
            light->SetActive(0);
}
