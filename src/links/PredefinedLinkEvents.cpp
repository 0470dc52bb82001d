// The predefined events of the keyword table, sorted by tag for the search.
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
template <class T> CLinkEvent* Make() { return new T; }
} // namespace

const CLinkEvent::CRow CLinkEvent::PredefinedEvents[] = {
    {"_asp", 3, Make<CLinkEventToSetAutoSpin>},
    {"_att", 2, Make<CLinkEventToAttach>},
    {"_bpa", 55, Make<CLinkEventToBounceParticle>},
    {"_cal", 5, Make<CCalculatorLinkEvent>},
    {"_cam", 6, Make<CLinkEventToChangeCamera>},
    {"_cbs", 7, Make<CLinkEventCameraBehaviorProperties>},
    {"_ccc", 13, Make<CLinkEventToManageChannelChange>},
    {"_chc", 12, Make<CLinkEventToChangeChannel>},
    {"_chi", 39, Make<CCopyHistoryLinkEvent>},
    {"_cin", 20, Make<CCinemaLinkEvent>},
    {"_coc", 14, Make<CLinkEventToConnectChannels>},
    {"_con", 23, Make<CLinkEventToChangeController>},
    {"_cop", 22, Make<CLinkEventToChangeCollisionPart>},
    {"_csp", 86, Make<CLinkEventToChangeSoundProperties>},
    {"_ctr", 24, Make<CLinkEventToChangeCounter>},
    {"_dam", 26, Make<CLinkEventToDamage>},
    {"_dic", 16, Make<CLinkEventToManageChannelConnections>},
    {"_dpl", 8, Make<CLinkEventDualPathCameraLock>},
    {"_dpp", 9, Make<CLinkEventDualPathCameraProperties>},
    {"_dpu", 10, Make<CLinkEventDualPathCameraUnlock>},
    {"_flg", 34, Make<CLinkEventToChangeGameSpecificSettings>},
    {"_fng", 30, Make<CLinkEventToFinger>},
    {"_foc", 31, Make<CFocusLinkEvent>},
    {"_fog", 32, Make<CLinkEventToChangeFog>},
    {"_for", 33, Make<CLinkEventToForceImpulse>},
    {"_fsc", 19, Make<CLinkEventToSetChannelByFormula>},
    {"_grp", 36, Make<CActorGroupLinkEvent>},
    {"_gtf", 35, Make<CLinkEventToGotoAnimationFrame>},
    {"_hey", 37, Make<CLinkEventToNotify>},
    {"_his", 38, Make<CLinkEventToChangeHistoryItem>},
    {"_hot", 29, Make<CLinkEventToSetHotPoint>},
    {"_int", 41, Make<CLinkEventToIntroduce>},
    {"_iv", 40, Make<CInstanceValueLinkEvent>},
    {"_key", 42, Make<CLinkEventToChangeKeySequence>},
    {"_lan", 43, Make<CLanguageLinkEvent>},
    {"_lst", 45, Make<CLinkEventToChangeLevelSettings>},
    {"_lts", 46, CLinkEventLightningStrike::Make},
    {"_lvl", 44, Make<CLinkEventToChangeLevel>},
    {"_mat", 47, Make<CMaterialLinkEvent>},
    {"_mes", 28, Make<CLinkEventToDisplayMessage>},
    {"_mmu", 49, Make<CMemoryUnitLinkEvent>},
    {"_mod", 11, Make<CLinkEventToChangeMode>},
    {"_mov", 53, Make<CLinkEventToMove>},
    {"_mrg", 50, Make<CLinkEventToMerge>},
    {"_mrp", 52, Make<CLinkEventMorphExpression>},
    {"_msh", 51, Make<CLinkEventToChangeMesh>},
    {"_mtt", 48, Make<CMaterialTypesLinkEvent>},
    {"_nam", 54, Make<CLinkEventToTriggerName>},
    {"_pat", 57, Make<CLinkEventToChangePath>},
    {"_pcl", 72, Make<CPreCacheListLinkEvent>},
    {"_peb", 67, Make<CPrismEdgedBlurPostEffectLinkEvent>},
    {"_pgf", 69, Make<CGaussianFilterPostEffectLinkEvent>},
    {"_plr", 58, Make<CSetPlatformResponseLinkEvent>},
    {"_pmb", 68, Make<CMotionBlurPostEffectLinkEvent>},
    {"_ppg", 60, Make<CPerformanceGroupLinkEvent>},
    {"_prb", 63, Make<CRadialBlurPostEffectLinkEvent>},
    {"_prt", 62, Make<CPortalLinkEvent>},
    {"_psh", 70, Make<CSuckHolePostEffectLinkEvent>},
    {"_pww", 66, Make<CWaterWarpPostEffectLinkEvent>},
    {"_rax", 75, Make<CLinkEventToSetupRegionAxialEffect>},
    {"_rci", 77, Make<CLinkEventToSetupRegionCircularEffect>},
    {"_rem", 25, Make<CLinkEventToDestroy>},
    {"_rli", 74, Make<CLinkEventToSetupRegionLinearEffect>},
    {"_rma", 81, Make<CLinkEventToActivateRumbles>},
    {"_rpa", 56, Make<CParticleRemoveLinkEvent>},
    {"_rpe", 78, Make<CLinkEventToSetupRegionPathEffect>},
    {"_rpl", 76, Make<CLinkEventToSetupRegionPlanarEffect>},
    {"_rpo", 73, Make<CLinkEventToSetupRegionPointEffect>},
    {"_rsm", 89, Make<CLinkEventRegisterToSpringManager>},
    {"_rst", 79, Make<CLinkEventToReset>},
    {"_rum", 80, Make<CLinkEventToRumble>},
    {"_sag", 59, Make<CLinkEventToSetupPlatformSag>},
    {"_scc", 15, Make<CLinkEventToCopyChannel>},
    {"_sch", 17, Make<CLinkEventToSetChannel>},
    {"_scm", 18, Make<CLinkEventToSetMultipleChannels>},
    {"_set", 1, Make<CLinkEventToChangeActorSettings>},
    {"_sfl", 82, Make<CLinkEventToFlashScreen>},
    {"_shd", 85, Make<CLinkEventToSetShadowParameters>},
    {"_smo", 84, Make<CLinkEventToSetSoundMode>},
    {"_sms", 104, Make<CTextureSetLinkEvent>},
    {"_sou", 61, Make<CLinkEventToPlaySound>},
    {"_spa", 87, Make<CLinkEventToSpawnActor>},
    {"_spp", 88, Make<CLinkEventToSpawnParticle>},
    {"_ssh", 83, Make<CLinkEventToShakeScreen>},
    {"_sub", 4, Make<CLinkEventToSetBouncer>},
    {"_suc", 21, Make<CLinkEventToSetupCollision>},
    {"_sud", 27, Make<CLinkEventToSetDamager>},
    {"_tim", 94, Make<CTimerLinkEvent>},
    {"_tod", 95, Make<CLinkEventToChangeTimeOfDay>},
    {"_trn", 97, Make<CLinkEventToTurn>},
    {"_txa", 102, Make<CTextureAnimationLinkEvent>},
    {"_txr", 93, Make<CLinkEventToChangeTexture>},
    {"_txt", 92, Make<CTextLinkEvent>},
    {"_uva", 103, Make<CUVAnimationLinkEvent>},
    {"_vel", 99, Make<CVelocityLinkEvent>},
    {"_vid", 98, Make<CVideoStreamLinkEvent>},
    {"_war", 96, Make<CTimeWarpLinkEvent>},
    {"_wid", 100, Make<CWidgetLinkEvent>},
    {"_wit", 101, Make<CWidgetSubstitutionLinkEvent>},
};
const int CLinkEvent::PredefinedEventCount = sizeof(PredefinedEvents) / sizeof(PredefinedEvents[0]);
