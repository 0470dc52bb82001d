// The engine-wide event timers: four trees (frame update, frame render,
// miscellaneous frame work, initialisation and loading) and the frame-rate
// timer. Display names carry their own indentation, which the pages print.
// Code brackets its work with Start() and TrueEnd().
#pragma once

#include "base/EventTimer.h"

// Name, display text, parent; in construction order, which is the order of
// each child list once CEventTimer::SetupAll has run.
#define DEBUG_EVENT_TIMERS(X)                                                                                          \
    X(FpsTimer, "fps", nullptr)                                                                                        \
    X(UpdateTimer, "Update      ", nullptr)                                                                            \
    X(MaterialManagerUpdateTimer, " Mat Man    ", &UpdateTimer)                                                        \
    X(AudioUpdateTimer, " Audio      ", &UpdateTimer)                                                                  \
    X(LevelUpdateTimer, " Level      ", &UpdateTimer)                                                                  \
    X(MiscellaneousLevelUpdateTimer, "  Misc.     ", &LevelUpdateTimer)                                                \
    X(ParticleUpdateTimer, "  Particle  ", &LevelUpdateTimer)                                                          \
    X(SwooshUpdateTimer, "  Swoosh    ", &LevelUpdateTimer)                                                            \
    X(ActorExternalUpdateTimer, "  x-actor   ", &LevelUpdateTimer)                                                     \
    X(ActorExternalMoveTimer, "  x-move    ", &LevelUpdateTimer)                                                       \
    X(ActorExternalTurnTimer, "  x-turn    ", &LevelUpdateTimer)                                                       \
    X(ActorBaseUpdateTimer, "  Actor     ", &LevelUpdateTimer)                                                         \
    X(ActorUpdateMoveTimer, "   Move     ", &ActorBaseUpdateTimer)                                                     \
    X(ActorUpdateTurnTimer, "   Turn     ", &ActorBaseUpdateTimer)                                                     \
    X(ActorRegionTimer, "   Region   ", &ActorBaseUpdateTimer)                                                         \
    X(PhysicsTimer, "   Physic   ", &ActorBaseUpdateTimer)                                                             \
    X(MeshUpdateTimer, "   Mesh     ", &ActorBaseUpdateTimer)                                                          \
    X(DynamicMeshUpdateTimer, "     Dynamic", &MeshUpdateTimer)                                                        \
    X(DynamicMeshEvaluateSkeleton1Timer, "       Eval1", &DynamicMeshUpdateTimer)                                      \
    X(DynamicMeshEvaluateSkeleton2Timer, "       Eval2", &DynamicMeshUpdateTimer)                                      \
    X(DynamicMeshEvaluateSkeleton3Timer, "       Eval3", &DynamicMeshUpdateTimer)                                      \
    X(DynamicMeshEvaluateSkeleton4Timer, "       Eval4", &DynamicMeshUpdateTimer)                                      \
    X(LinksTimer, "   Links    ", &ActorBaseUpdateTimer)                                                               \
    X(ActorSoundsTimer, "   Sounds   ", &ActorBaseUpdateTimer)                                                         \
    X(ActorModeTimer, "   Mode     ", &ActorBaseUpdateTimer)                                                           \
    X(MiscellaneousActorUpdateTimer, "   Misc.    ", &ActorBaseUpdateTimer)                                            \
    X(CinemaUpdateTimer, "  Cinema    ", &LevelUpdateTimer)                                                            \
    X(CollisionTimer, "  (Coll.)   ", &LevelUpdateTimer)                                                               \
    X(OctreeSearchTimer, "  (OctSrc)  ", &LevelUpdateTimer)                                                            \
    X(RegionCheckTimer, "  (RegChk)  ", &LevelUpdateTimer)                                                             \
    X(PlayerUpdateTimer, "  (Player)  ", &LevelUpdateTimer)                                                            \
    X(AIUpdateTimer, "  (AI)      ", &LevelUpdateTimer)                                                                \
    X(SteppingTimer, "  (Step)    ", &LevelUpdateTimer)                                                                \
    X(DebugUpdateTimer, " Debug      ", &UpdateTimer)                                                                  \
    X(RenderTimer, "Render      ", nullptr)                                                                            \
    X(PropRenderTimer, " Props      ", &RenderTimer)                                                                   \
    X(ShadowCollectionTimer, " Shadows    ", &RenderTimer)                                                             \
    X(SimpleShadowCollectionTimer, " SimpleShd  ", &RenderTimer)                                                       \
    X(SwooshRenderTimer, " Swoosh     ", &RenderTimer)                                                                 \
    X(ParticleRenderTimer, " Particle   ", &RenderTimer)                                                               \
    X(MaterialSetupTimer, " MatSetup   ", &RenderTimer)                                                                \
    X(MaterialLightTimer, "  MatLight  ", &MaterialSetupTimer)                                                         \
    X(MaterialDisableTimer, "  MatDis    ", &MaterialSetupTimer)                                                       \
    X(MaterialActivateTimer, "  MatAct    ", &MaterialSetupTimer)                                                      \
    X(MaterialTextureActivateTimer, "  MatTAct   ", &MaterialSetupTimer)                                               \
    X(StaticMeshTimer, " S.Mesh     ", &RenderTimer)                                                                   \
    X(DeferredRenderTimer, " DefRend    ", &RenderTimer)                                                               \
    X(DeferredPreRenderTimer, " DefPRend   ", &RenderTimer)                                                            \
    X(DeferredAddTimer, " DefAdd     ", &RenderTimer)                                                                  \
    X(DynamicMeshRenderTimer, " D.Mesh     ", &RenderTimer)                                                            \
    X(DynamicMeshRenderSkinTimer, "   Skin     ", &DynamicMeshRenderTimer)                                             \
    X(DynamicMeshRenderSkin2Timer, "   Skin2    ", &DynamicMeshRenderTimer)                                            \
    X(DynamicMeshRenderClothTimer, "   Cloth    ", &DynamicMeshRenderTimer)                                            \
    X(AlphaDrawTimer, " AlphDraw   ", &RenderTimer)                                                                    \
    X(AlphaSortTimer, " AlphSort   ", &RenderTimer)                                                                    \
    X(DebugRenderTimer, " Debug      ", &RenderTimer)                                                                  \
    X(MiscellaneousFrameTimers, "Misc        ", nullptr)                                                               \
    X(PathTimer, "  Path      ", &MiscellaneousFrameTimers)                                                            \
    X(MiscTimer, "  Misc.     ", &MiscellaneousFrameTimers)                                                            \
    X(InitializationTimer, "Init/Load   ", nullptr)                                                                    \
    X(GameSetupTimer, "  game setup", &InitializationTimer)                                                            \
    X(LevelLoadTimer, "  level     ", &InitializationTimer)                                                            \
    X(LoadPrecacheTimer, "    precache", &LevelLoadTimer)                                                              \
    X(ActorConstructionTimer, "    Actor() ", &LevelLoadTimer)                                                         \
    X(ActorPropertyParsingTimer, "    Act.Pars", &LevelLoadTimer)                                                      \
    X(AtrPropertyParsingTimer, "    atr.Pars", &LevelLoadTimer)                                                        \
    X(ActorSetupFromAtrTimer, "    atr.Setp", &LevelLoadTimer)                                                         \
    X(LinkCausePropertyParsingTimer, "    CausPars", &LevelLoadTimer)                                                  \
    X(LinkEventPropertyParsingTimer, "    EvntPars", &LevelLoadTimer)                                                  \
    X(ParticleLoadTimer, "  Part. Load", &InitializationTimer)                                                         \
    X(ParticleEmitterLoadTimer, "  Emit. Load", &InitializationTimer)                                                  \
    X(ParticleEffectLoadTimer, "  Eff.  Load", &InitializationTimer)                                                   \
    X(SoundLoadTimer, "  Sound Load", &InitializationTimer)                                                            \
    X(MaterialLoadTimer, "  Mater.Load", &InitializationTimer)                                                         \
    X(CollisionLoadTimer, "  Coll. Load", &InitializationTimer)

namespace DebugEventTimers
{
// Turns one row into a declaration and ignores its text and parent, which matter only where the
// object is constructed. For example X(ActorUpdateMoveTimer, "   Move     ",
// &ActorBaseUpdateTimer) gives extern CEventTimer ActorUpdateMoveTimer; here, while
// DebugEventTimers.cpp passes the text and the address to the constructor. The indentation in the
// text is typed by hand and not derived from the parent, so moving a timer to another parent means
// editing both fields. Names such as "Update      " are also padded with spaces to twelve
// characters, which a new row should match to line up with them.
#define DEBUG_EVENT_TIMER_DECLARE(name, text, parent) extern CEventTimer name;
// The list holds five rows with a null parent: FpsTimer, which has no children, and the roots of
// the four trees. Each other row names a parent that stands above it, and a new row should keep to
// that: constructors in one source file run in order of definition, so the parent exists before
// its child is built. LevelUpdateTimer, for instance, comes after UpdateTimer and before
// ActorBaseUpdateTimer, which hangs under it. Reordering rows changes the construction order and
// with it the order of siblings, even though the code still compiles.
DEBUG_EVENT_TIMERS(DEBUG_EVENT_TIMER_DECLARE)
#undef DEBUG_EVENT_TIMER_DECLARE
} // namespace DebugEventTimers
