// The predefined events of the keyword table, sorted by tag for the search.
#include "links/EventTypes.h"
#include "links/LinkEvent.h"
#include "links/events/ActorGroupEvent.h"
#include "links/events/ActorLifeEvents.h"
#include "links/events/AnimationEvents.h"
#include "links/events/AttachEvents.h"
#include "links/events/CameraBehaviourEvents.h"
#include "links/events/CameraEvent.h"
#include "links/events/ChannelEvents.h"
#include "links/events/ControlEvents.h"
#include "links/events/CounterEvent.h"
#include "links/events/DamageEvent.h"
#include "links/events/EffectEvents.h"
#include "links/events/FeedbackEvents.h"
#include "links/events/FingerEvents.h"
#include "links/events/FocusEvent.h"
#include "links/events/FogEvent.h"
#include "links/events/ForceEvents.h"
#include "links/events/FrontEndEvents.h"
#include "links/events/HistoryEvents.h"
#include "links/events/LevelEvents.h"
#include "links/events/MaterialEvents.h"
#include "links/events/MemoryUnitEvent.h"
#include "links/events/MessageEvent.h"
#include "links/events/MotionEvents.h"
#include "links/events/ParticleEvents.h"
#include "links/events/PathEvent.h"
#include "links/events/PostEffectEvents.h"
#include "links/events/RegionEffectEvents.h"
#include "links/events/SettingsEvents.h"
#include "links/events/SetupEvents.h"
#include "links/events/SoundEvent.h"
#include "links/events/SoundSettingEvents.h"
#include "links/events/SpawnActorEvent.h"
#include "links/events/TextureEvents.h"
#include "links/events/TimeOfDayEvent.h"
#include "links/events/WidgetEvents.h"

namespace
{
// Gives each event class a plain function that creates it, because C++ does not let the address of
// a constructor be taken and a table row needs something it can store. The class must derive from
// CLinkEvent and be constructible without arguments, or the row naming it does not compile. Every
// call returns a new heap object, and nothing here keeps hold of it, so it belongs to whoever
// asked. The new expression has no parentheses, so plain fields that neither the class's
// constructor nor a member initialiser sets start out undefined.
template <class T> CLinkEvent* Make() { return new T; }
} // namespace

// Rows must stay in tag order, since a binary search that meets a misplaced row turns the wrong
// way and can miss tags that are present. With 99 rows, a search for _for first looks at row (0 +
// 98) / 2 = 49, _pcl, goes left, and finds it at row (0 + 48) / 2 = 24. Order is decided by the
// first differing character, not by length, so _iv follows _int. Tags must also be unique, or the
// halving decides which row wins. The _lts row names its class's own Make, which fits the same
// column as the template's functions.
const CLinkEvent::CRow CLinkEvent::PredefinedEvents[] = {
    {"_asp", EVENT_SET_AUTO_SPIN, Make<CLinkEventToSetAutoSpin>},
    {"_att", EVENT_ATTACH, Make<CLinkEventToAttach>},
    {"_bpa", EVENT_BOUNCE_PARTICLE, Make<CLinkEventToBounceParticle>},
    {"_cal", EVENT_CALCULATOR, Make<CCalculatorLinkEvent>},
    {"_cam", EVENT_CHANGE_CAMERA, Make<CLinkEventToChangeCamera>},
    {"_cbs", EVENT_CAMERA_BEHAVIOR_PROPERTIES, Make<CLinkEventCameraBehaviorProperties>},
    {"_ccc", EVENT_MANAGE_CHANNEL_CHANGE, Make<CLinkEventToManageChannelChange>},
    {"_chc", EVENT_CHANGE_CHANNEL, Make<CLinkEventToChangeChannel>},
    {"_chi", EVENT_COPY_HISTORY, Make<CCopyHistoryLinkEvent>},
    {"_cin", EVENT_CINEMA, Make<CCinemaLinkEvent>},
    {"_coc", EVENT_CONNECT_CHANNELS, Make<CLinkEventToConnectChannels>},
    {"_con", EVENT_CHANGE_CONTROLLER, Make<CLinkEventToChangeController>},
    {"_cop", EVENT_CHANGE_COLLISION_PART, Make<CLinkEventToChangeCollisionPart>},
    {"_csp", EVENT_CHANGE_SOUND_PROPERTIES, Make<CLinkEventToChangeSoundProperties>},
    {"_ctr", EVENT_CHANGE_COUNTER, Make<CLinkEventToChangeCounter>},
    {"_dam", EVENT_DAMAGE, Make<CLinkEventToDamage>},
    {"_dic", EVENT_MANAGE_CHANNEL_CONNECTIONS, Make<CLinkEventToManageChannelConnections>},
    {"_dpl", EVENT_DUAL_PATH_CAMERA_LOCK, Make<CLinkEventDualPathCameraLock>},
    {"_dpp", EVENT_DUAL_PATH_CAMERA_PROPERTIES, Make<CLinkEventDualPathCameraProperties>},
    {"_dpu", EVENT_DUAL_PATH_CAMERA_UNLOCK, Make<CLinkEventDualPathCameraUnlock>},
    {"_flg", EVENT_CHANGE_GAME_SPECIFIC_SETTINGS, Make<CLinkEventToChangeGameSpecificSettings>},
    {"_fng", EVENT_FINGER, Make<CLinkEventToFinger>},
    {"_foc", EVENT_FOCUS, Make<CFocusLinkEvent>},
    {"_fog", EVENT_CHANGE_FOG, Make<CLinkEventToChangeFog>},
    {"_for", EVENT_FORCE_IMPULSE, Make<CLinkEventToForceImpulse>},
    {"_fsc", EVENT_SET_CHANNEL_BY_FORMULA, Make<CLinkEventToSetChannelByFormula>},
    {"_grp", EVENT_ACTOR_GROUP, Make<CActorGroupLinkEvent>},
    {"_gtf", EVENT_GOTO_ANIMATION_FRAME, Make<CLinkEventToGotoAnimationFrame>},
    {"_hey", EVENT_NOTIFY, Make<CLinkEventToNotify>},
    {"_his", EVENT_CHANGE_HISTORY_ITEM, Make<CLinkEventToChangeHistoryItem>},
    {"_hot", EVENT_SET_HOT_POINT, Make<CLinkEventToSetHotPoint>},
    {"_int", EVENT_INTRODUCE, Make<CLinkEventToIntroduce>},
    {"_iv", EVENT_INSTANCE_VALUE, Make<CInstanceValueLinkEvent>},
    {"_key", EVENT_CHANGE_KEY_SEQUENCE, Make<CLinkEventToChangeKeySequence>},
    {"_lan", EVENT_LANGUAGE, Make<CLanguageLinkEvent>},
    {"_lst", EVENT_CHANGE_LEVEL_SETTINGS, Make<CLinkEventToChangeLevelSettings>},
    {"_lts", EVENT_LIGHTNING_STRIKE, CLinkEventLightningStrike::Make},
    {"_lvl", EVENT_CHANGE_LEVEL, Make<CLinkEventToChangeLevel>},
    {"_mat", EVENT_MATERIAL, Make<CMaterialLinkEvent>},
    {"_mes", EVENT_DISPLAY_MESSAGE, Make<CLinkEventToDisplayMessage>},
    {"_mmu", EVENT_MEMORY_UNIT, Make<CMemoryUnitLinkEvent>},
    {"_mod", EVENT_CHANGE_MODE, Make<CLinkEventToChangeMode>},
    {"_mov", EVENT_MOVE, Make<CLinkEventToMove>},
    {"_mrg", EVENT_MERGE, Make<CLinkEventToMerge>},
    {"_mrp", EVENT_MORPH_EXPRESSION, Make<CLinkEventMorphExpression>},
    {"_msh", EVENT_CHANGE_MESH, Make<CLinkEventToChangeMesh>},
    {"_mtt", EVENT_MATERIAL_TYPES, Make<CMaterialTypesLinkEvent>},
    {"_nam", EVENT_TRIGGER_NAME, Make<CLinkEventToTriggerName>},
    {"_pat", EVENT_CHANGE_PATH, Make<CLinkEventToChangePath>},
    {"_pcl", EVENT_PRECACHE_LIST, Make<CPreCacheListLinkEvent>},
    {"_peb", EVENT_PRISM_EDGED_BLUR, Make<CPrismEdgedBlurPostEffectLinkEvent>},
    {"_pgf", EVENT_GAUSSIAN_FILTER, Make<CGaussianFilterPostEffectLinkEvent>},
    {"_plr", EVENT_SET_PLATFORM_RESPONSE, Make<CSetPlatformResponseLinkEvent>},
    {"_pmb", EVENT_MOTION_BLUR, Make<CMotionBlurPostEffectLinkEvent>},
    {"_ppg", EVENT_PERFORMANCE_GROUP, Make<CPerformanceGroupLinkEvent>},
    {"_prb", EVENT_RADIAL_BLUR, Make<CRadialBlurPostEffectLinkEvent>},
    {"_prt", EVENT_PORTAL, Make<CPortalLinkEvent>},
    {"_psh", EVENT_SUCK_HOLE, Make<CSuckHolePostEffectLinkEvent>},
    {"_pww", EVENT_WATER_WARP, Make<CWaterWarpPostEffectLinkEvent>},
    {"_rax", EVENT_SETUP_REGION_AXIAL_EFFECT, Make<CLinkEventToSetupRegionAxialEffect>},
    {"_rci", EVENT_SETUP_REGION_CIRCULAR_EFFECT, Make<CLinkEventToSetupRegionCircularEffect>},
    {"_rem", EVENT_DESTROY, Make<CLinkEventToDestroy>},
    {"_rli", EVENT_SETUP_REGION_LINEAR_EFFECT, Make<CLinkEventToSetupRegionLinearEffect>},
    {"_rma", EVENT_ACTIVATE_RUMBLES, Make<CLinkEventToActivateRumbles>},
    {"_rpa", EVENT_REMOVE_PARTICLE, Make<CParticleRemoveLinkEvent>},
    {"_rpe", EVENT_SETUP_REGION_PATH_EFFECT, Make<CLinkEventToSetupRegionPathEffect>},
    {"_rpl", EVENT_SETUP_REGION_PLANAR_EFFECT, Make<CLinkEventToSetupRegionPlanarEffect>},
    {"_rpo", EVENT_SETUP_REGION_POINT_EFFECT, Make<CLinkEventToSetupRegionPointEffect>},
    {"_rsm", EVENT_REGISTER_TO_SPRING_MANAGER, Make<CLinkEventRegisterToSpringManager>},
    {"_rst", EVENT_RESET, Make<CLinkEventToReset>},
    {"_rum", EVENT_RUMBLE, Make<CLinkEventToRumble>},
    {"_sag", EVENT_SETUP_PLATFORM_SAG, Make<CLinkEventToSetupPlatformSag>},
    {"_scc", EVENT_COPY_CHANNEL, Make<CLinkEventToCopyChannel>},
    {"_sch", EVENT_SET_CHANNEL, Make<CLinkEventToSetChannel>},
    {"_scm", EVENT_SET_MULTIPLE_CHANNELS, Make<CLinkEventToSetMultipleChannels>},
    {"_set", EVENT_CHANGE_ACTOR_SETTINGS, Make<CLinkEventToChangeActorSettings>},
    {"_sfl", EVENT_FLASH_SCREEN, Make<CLinkEventToFlashScreen>},
    {"_shd", EVENT_SET_SHADOW_PARAMETERS, Make<CLinkEventToSetShadowParameters>},
    {"_smo", EVENT_SET_SOUND_MODE, Make<CLinkEventToSetSoundMode>},
    {"_sms", EVENT_TEXTURE_SET, Make<CTextureSetLinkEvent>},
    {"_sou", EVENT_PLAY_SOUND, Make<CLinkEventToPlaySound>},
    {"_spa", EVENT_SPAWN_ACTOR, Make<CLinkEventToSpawnActor>},
    {"_spp", EVENT_SPAWN_PARTICLE, Make<CLinkEventToSpawnParticle>},
    {"_ssh", EVENT_SHAKE_SCREEN, Make<CLinkEventToShakeScreen>},
    {"_sub", EVENT_SET_BOUNCER, Make<CLinkEventToSetBouncer>},
    {"_suc", EVENT_SETUP_COLLISION, Make<CLinkEventToSetupCollision>},
    {"_sud", EVENT_SET_DAMAGER, Make<CLinkEventToSetDamager>},
    {"_tim", EVENT_TIMER, Make<CTimerLinkEvent>},
    {"_tod", EVENT_CHANGE_TIME_OF_DAY, Make<CLinkEventToChangeTimeOfDay>},
    {"_trn", EVENT_TURN, Make<CLinkEventToTurn>},
    {"_txa", EVENT_TEXTURE_ANIMATION, Make<CTextureAnimationLinkEvent>},
    {"_txr", EVENT_CHANGE_TEXTURE, Make<CLinkEventToChangeTexture>},
    {"_txt", EVENT_TEXT, Make<CTextLinkEvent>},
    {"_uva", EVENT_UV_ANIMATION, Make<CUVAnimationLinkEvent>},
    {"_vel", EVENT_VELOCITY, Make<CVelocityLinkEvent>},
    {"_vid", EVENT_VIDEO_STREAM, Make<CVideoStreamLinkEvent>},
    {"_war", EVENT_TIME_WARP, Make<CTimeWarpLinkEvent>},
    {"_wid", EVENT_WIDGET, Make<CWidgetLinkEvent>},
    {"_wit", EVENT_WIDGET_SUBSTITUTION, Make<CWidgetSubstitutionLinkEvent>},
};
// Computed here because the array takes its size from its rows, which is known only once the
// initialiser above is complete; code that sees just an unsized declaration cannot apply sizeof to
// it. Dividing the bytes of the table by the bytes of one row gives the number of rows, so a row
// added or removed changes the count without an edit here. The last valid index is one less, which
// is where a binary search sets its upper bound. The value is a compile-time constant, so it can
// be read even while other files' globals are being constructed.
const int CLinkEvent::PredefinedEventCount = sizeof(PredefinedEvents) / sizeof(PredefinedEvents[0]);
