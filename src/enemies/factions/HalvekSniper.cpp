// The Halvek sniper: its laser sight and its aiming out of cover.
#include "enemies/factions/HalvekSniper.h"

#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "ai/AIMarker.h"
#include "base/x_math.h"
#include "collision/Collision.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "enemies/factions/FactionTaskSelection.h"
#include "game/level/Level.h"
#include "particles/Emit.h"

#include <cmath>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Gives a cover fighter a laser sight and a period of aiming before each shot out of cover. Begin
// spawns the beam and the glow, and Update fits the beam to the first obstacle on each tick.
// Step-outs end in an aim mode, AdvanceCoverAimMode turns that into the matching shot, and
// HandleEndOfAnimation leads on to more aiming or back behind cover. m_StayOut chooses between a
// fixed aiming time and staying out until a shot is allowed.
const CProperty        CHalvekSniper::MemberProperties[] = {
           {"StOu", CProperty::TYPE_BOOL, int(offsetof(CHalvekSniper, m_StayOut)), nullptr},
           {"Pron", CProperty::TYPE_BOOL, int(offsetof(CHalvekSniper, m_Prone)), nullptr},
           {"PitT", CProperty::TYPE_BOOL, int(offsetof(CHalvekSniper, m_PitchTracking)), nullptr},
           {"AiTi", CProperty::TYPE_FLOAT, int(offsetof(CHalvekSniper, m_AimTime)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// Unchecked like the other factions' casts, so the wrappers are for sniper tables.
CHalvekSniper& Sniper(CActor& actor) { return static_cast<CHalvekSniper&>(actor); }

void SniperMoveSetup(CActor& a) { Sniper(a).SetupMoveMode(); }
void SniperMoveAdvance(CActor& a, float dt) { Sniper(a).AdvanceMoveMode(dt); }
void SniperMoveExit(CActor& a) { Sniper(a).ExitMoveMode(); }
void SniperIdleSetup(CActor& a) { Sniper(a).SetupIdleMode(); }
void SniperIdleAdvance(CActor& a, float dt) { Sniper(a).AdvanceIdleMode(dt); }
void SniperIdleExit(CActor& a) { Sniper(a).ExitIdleMode(); }
void SniperDeathSetup(CActor& a) { Sniper(a).SetupDeathMode(); }
void SniperDeathAdvance(CActor& a, float dt) { Sniper(a).AdvanceDeathMode(dt); }
void SniperDeathExit(CActor& a) { Sniper(a).ExitDeathMode(); }
void SniperAttackSetup(CActor& a) { Sniper(a).SetupAttackMode(); }
void SniperAttackAdvance(CActor& a, float dt) { Sniper(a).AdvanceAttackMode(dt); }
void SniperAttackExit(CActor& a) { Sniper(a).ExitAttackMode(); }
void SniperDuckSetup(CActor& a) { Sniper(a).SetupCoverDuck(); }
void SniperDuckAdvance(CActor& a, float dt) { Sniper(a).AdvanceCoverDuck(dt); }
void SniperDuckExit(CActor& a) { Sniper(a).ExitCoverDuck(); }
void SniperAimSetup(CActor& a) { Sniper(a).SetupCoverAimMode(); }
void SniperAimAdvance(CActor& a, float dt) { Sniper(a).AdvanceCoverAimMode(dt); }
void SniperAimExit(CActor& a) { Sniper(a).ExitCoverAimMode(); }

#define SNIPER_MOVE &SniperMoveSetup, &SniperMoveAdvance, &SniperMoveExit
#define SNIPER_IDLE &SniperIdleSetup, &SniperIdleAdvance, &SniperIdleExit
#define SNIPER_AIM &SniperAimSetup, &SniperAimAdvance, &SniperAimExit
#define SNIPER_RELOAD &CBadguy::ReloadSetup, &CBadguy::ReloadAdvance, &CBadguy::ReloadExit
} // namespace

const CActorModeInfo CHalvekSniper::m_ModeTable[] = {
    {112, "DuckWalk", SNIPER_MOVE, 100, MODE_FLAG_MOVEMENT | MODE_FLAG_UNINTERRUPTED, nullptr},
    {113, "Crawl", SNIPER_MOVE, 100, MODE_FLAG_MOVEMENT | MODE_FLAG_UNINTERRUPTED, nullptr},
    {114, "CoverDuckAim", &SniperDuckSetup, &SniperDuckAdvance, &SniperDuckExit, 500,
     MODE_FLAG_UNINTERRUPTED | MODE_FLAG_COVER | MODE_FLAG_COVER_SLIDE, nullptr},
    {115, "ProneAim", SNIPER_IDLE, 500, 0, nullptr},
    {116, "ProneShoot", &SniperAttackSetup, &SniperAttackAdvance, &SniperAttackExit, 500, MODE_FLAG_ATTACK, nullptr},
    {117, "ProneAimDeath", &SniperDeathSetup, &SniperDeathAdvance, &SniperDeathExit, 1100, MODE_FLAG_DEATH, nullptr},
    {118, "ProneAimReaction", SNIPER_IDLE, 900, MODE_FLAG_NO_TURN, nullptr},
    {120, "CoverLeftAim", SNIPER_AIM, 500, MODE_FLAG_UNINTERRUPTED | MODE_FLAG_COVER | MODE_FLAG_AIMING, nullptr},
    {121, "CoverRightAim", SNIPER_AIM, 500, MODE_FLAG_UNINTERRUPTED | MODE_FLAG_COVER | MODE_FLAG_AIMING, nullptr},
    // Same name as 114, which a lookup by name finds first.
    {119, "CoverDuckAim", SNIPER_AIM, 500, MODE_FLAG_UNINTERRUPTED | MODE_FLAG_COVER | MODE_FLAG_COVER_SLIDE, nullptr},
    {122, "CoverWallReload", SNIPER_RELOAD, 700, MODE_FLAG_COVER, nullptr},
    {123, "CoverDuckReload", SNIPER_RELOAD, 700, MODE_FLAG_COVER, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CHalvekSniper::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

#undef SNIPER_MOVE
#undef SNIPER_IDLE
#undef SNIPER_AIM
#undef SNIPER_RELOAD

const CActorModeInfo CHalvekSniper::m_StateTable[] = {
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CHalvekSniper::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

CHalvekSniper::CHalvekSniper() { Init(); }

CHalvekSniper::~CHalvekSniper() {}

// The null glow and the hot point of -1 stand for a laser that is not there yet; Begin fills them
// in.
void CHalvekSniper::Init()
{
    SelectCurrentAttack(1);
    m_LaserGlow     = nullptr;
    m_AimTime       = 1.5f;
    m_LaserHotPoint = -1;
    m_Prone         = 0;
    m_StayOut       = 0;
    m_PitchTracking = 1;
    m_ShowLaser     = 1;
}

bool CHalvekSniper::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CHalvekSniper::Setup()
{
    // Copied before the base Setup, so the "PitT" property decides whether that finds head
    // tracking on.
    m_HeadTracking = m_PitchTracking;
    CBadguy::Setup();
}

void CHalvekSniper::AcquiredNewTarget() { TakeNewTarget(BREAK_OFF_GOTO_OR_SHOOT_AT, STATE_TAKE_COVER, 0); }

int CHalvekSniper::SelectTask() { return FactionTaskSelection::SelectFactionTask(*this); }

int CHalvekSniper::GetReloadMode() const
{
    return CoverReloadMode(MODE_COVER_DUCK_RELOAD, MODE_COVER_WALL_RELOAD, MODE_COVER_WALL_RELOAD);
}

// The returned angle is the deviation at which a turn starts. Two headings are never more than
// half a turn apart, so X_PI cannot be exceeded.
float CHalvekSniper::NeedToRotateAngle() const
{
    // A prone sniper holding its place never turns in place.
    return m_Prone && StateId() == STATE_HOLD_POSITION ? X_PI : kTurnAngle;
}

// ---- The laser sight ----------------------------------------------------------------------------

void CHalvekSniper::Begin()
{
    CBadguy::Begin();
    // Without type information the index is -1, which UpdateLaserDot takes as having no place to
    // start the beam from.
    m_LaserHotPoint = m_pTypeInfo ? (s8)m_pTypeInfo->FindHotPointIndex(kLaserHotPoint) : (s8)-1;
    CActor* beam    = SpawnActor(kLaserType, nullptr, nullptr);
    // A type file that does not load still makes an actor of the name's class; without its type it is no beam.
    if (beam && !beam->ActorTypeInfo())
    {
        // The useless actor is ended through the level, and the pointer is cleared so that the
        // warning below is given.
        if (m_pLevel)
            m_pLevel->EndActor(beam);
        beam = nullptr;
    }
    if (beam)
        beam->SetDebugName("Sniper Laser");
    else
        GameServices::LogWarning("%s: the laser beam \"%s\" did not spawn", IdText(), kLaserType);
    // A missing beam may be stored too, since each use tests get() first.
    m_LaserBeam = beam;
    // Attached at the same hot point as the beam. The plain pointer stays valid until
    // ParticleFollowingRemove reports the emitter gone.
    m_LaserGlow = SpawnParticle(kLaserGlow, PARTICLE_OWNED, 1, 0, 0, 1, vector3(0.0f, 0.0f, 0.0f),
                                radian3(0.0f, 0.0f, 0.0f), m_LaserHotPoint, 0);
    if (!m_LaserGlow)
        GameServices::LogWarning("%s: the laser glow \"%s\" did not spawn", IdText(), kLaserGlow);
}

void CHalvekSniper::Update(float dt)
{
    // Comes before the base update, so the beam is measured from the pose the sniper has on entry
    // to the tick.
    UpdateLaserDot();
    CBadguy::Update(dt);
}

// Casts from the hot point along its first axis, piece by piece, until something blocks, then
// stretches the beam from the hot point to just short of that place.
void CHalvekSniper::UpdateLaserDot()
{
    CActor* beam = m_LaserBeam.get();
    if (m_LaserHotPoint == -1 || !beam)
        return;
    matrix4 m;
    GetHotPoint(m_LaserHotPoint, m);
    const vector3 p   = m.GetTranslation();
    vector3       dir = m.GetRow(0);
    // Guards the division: a zero axis stays zero, which makes the ray empty and the beam of
    // length 0.
    if (dir.LengthSquared() > 0.0f)
        dir *= 1.0f / dir.Length();
    const vector3 e   = p + dir * kLaserReach;
    const vector3 ray = e - p;
    // Rounds down, so the pieces come out slightly longer than kLaserPiece. A reach of 10.5 pieces
    // gives 10 casts, each 1.05 pieces long.
    const int     n   = int(ray.Length() / kLaserPiece);

    vector3    end = e;
    CCollision c;
    // Starts as the whole ray for the single cast; the loop overwrites it, so after a hit it holds
    // the stretch that hit.
    vector3    swept = ray;
    bool       hit   = false;
    // Without a level nothing is cast and the beam keeps its full reach.
    if (m_pLevel)
    {
        if (n < 2)
            hit = m_pLevel->FindClosestBlockingCollisionFromSphere(c, this, int(kLaserKinds), p, ray, 0.0f, 0, 0,
                                                                   kLaserExcluded, nullptr, kLaserPiece);
        else
            for (int i = 0; i < n && !hit; ++i)
            {
                // Both ends are computed from i and not added up, so neighbouring pieces meet and
                // the last one ends at the full reach. The pieces run outward and the loop stops
                // at the first hit, which is therefore the nearest.
                const vector3 from = p + ray * (float(i) / float(n));
                const vector3 to   = p + ray * (float(i + 1) / float(n));
                swept              = to - from;
                hit = m_pLevel->FindClosestBlockingCollisionFromSphere(c, this, int(kLaserKinds), from, swept, 0.0f, 0,
                                                                       0, kLaserExcluded, nullptr, kLaserPiece);
            }
    }
    if (hit)
    {
        vector3 unit = swept;
        // Scales up a very short stretch before it is normalised. A length of 0.00001 has the
        // square 1e-10, below the limit, and becomes 10. A zero stretch stays zero and skips the
        // division below.
        if (unit.LengthSquared() < 1e-7f)
            unit *= 1000000.0f;
        if (unit.LengthSquared() >= 1e-7f)
            unit *= 1.0f / unit.Length();
        // Draws the end back toward the sniper, so that the beam stops in front of the surface.
        end = c.m_Contact.m_Point - unit * kLaserBackOff;
    }
    const vector3 d = end - p;
    // The length goes in as a scale, so it matches the distance for a beam model one unit long.
    beam->SetScale(1.0f, 1.0f, d.Length());
    beam->SetPosition(p);
    // The first angle is the pitch above the horizontal, the second the heading plus half a turn.
    // For d = (0, 0, 5) they are 0 and X_PI.
    beam->SetRotations(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z) + X_PI, 0.0f);
}

void CHalvekSniper::ParticleFollowingRemove(CEmit* emit)
{
    // Forgets the emitter once it goes, since SetShowLaser would otherwise use a dead pointer.
    if (emit == m_LaserGlow)
        m_LaserGlow = nullptr;
    CBadguy::ParticleFollowingRemove(emit);
}

// Hides or shows glow and beam separately, as either may have failed to spawn. UpdateLaserDot does
// not look at the flag, so a hidden beam keeps following the aim and is in place when shown again.
void CHalvekSniper::SetShowLaser(int show)
{
    if (m_LaserGlow)
        m_LaserGlow->SetRenderDisabled(show ? 0 : 1);
    if (CActor* beam = m_LaserBeam.get())
    {
        if (show)
            beam->RemovePublicSetting(PUBLIC_HIDDEN);
        else
            beam->AddPublicSetting(PUBLIC_HIDDEN);
    }
    m_ShowLaser = show;
}

// ---- Aiming out of cover ------------------------------------------------------------------------

int CHalvekSniper::ShotOfAim(int aimMode)
{
    switch (aimMode)
    {
    case MODE_COVER_DUCK_AIM:
        return MODE_COVER_DUCK_SHOOT;
    case MODE_COVER_RIGHT_AIM:
        return MODE_COVER_RIGHT_SHOOT;
    case MODE_COVER_LEFT_AIM:
        return MODE_COVER_LEFT_SHOOT;
    // Mode 0 stands for no matching shot, and AdvanceCoverAimMode tests for it before setting a
    // mode.
    default:
        return 0;
    }
}

void CHalvekSniper::SetupCoverAimMode()
{
    // The pop-out timer belongs to the sniper that stays out; the other kind times its shot by
    // m_AimTime alone.
    if (!m_StayOut)
        return;
    ResetTimeToPopout();
    m_PoppedOut = 0;
}

void CHalvekSniper::AdvanceCoverAimMode(float dt)
{
    HoldPosition();
    const int   mode   = BadguyModeId();
    // Without a mode record the time counts as 0, so the sniper goes on waiting.
    const float inMode = m_pMode ? m_pMode->m_TimeInMode : 0.0f;
    const int   shot   = ShotOfAim(mode);
    // The sniper that does not stay out fires after a fixed time, 1.5 by default, without asking
    // for a token or checking its facing.
    if (!m_StayOut)
    {
        if (inMode > m_AimTime && shot)
            SetMode(shot);
        return;
    }
    // Called before the tests below, so the sniper goes on turning to its target while it waits.
    const int        status = FaceFromCover(dt);
    const CAIMarker* marker = CoverObject();
    // The order matters because the tests stop at the first failure: the attack token is not
    // requested until the wait is over and the facing is good, and the group is asked last, when
    // all else allows the shot.
    if (inMode <= m_TimeToPopout || status != CAIMarker::COVER_GOOD || !RequestAttackToken(0) || !marker ||
        !PrimaryWeaponCanFire() || !RequestGroupAction(1))
        return;
    m_ShootingFromCover = 1;
    m_PoppedOut         = 0;
    if (shot)
        SetMode(shot);
}

void CHalvekSniper::HandleEndOfAnimation()
{
    const int mode = BadguyModeId();
    switch (mode)
    {
    // Stepping out leads to aiming here; the shot comes later from AdvanceCoverAimMode.
    case MODE_COVER_DUCK_UP:
    case MODE_COVER_RIGHT_OUT:
    case MODE_COVER_LEFT_OUT:
        CActor::HandleEndOfAnimation();
        SetMode(mode == MODE_COVER_DUCK_UP     ? int(MODE_COVER_DUCK_AIM)
                : mode == MODE_COVER_RIGHT_OUT ? int(MODE_COVER_RIGHT_AIM)
                                               : int(MODE_COVER_LEFT_AIM));
        break;
    case MODE_COVER_DUCK_SHOOT:
    case MODE_COVER_RIGHT_SHOOT:
    case MODE_COVER_LEFT_SHOOT:
    {
        CActor::HandleEndOfAnimation();
        // A sniper that stays out goes straight back to aiming on the same side while it has
        // ammunition. With an empty weapon, or without m_StayOut, it returns behind cover.
        const bool again = m_StayOut && PrimaryWeaponHasAmmo();
        int        next  = 0;
        if (mode == MODE_COVER_DUCK_SHOOT)
            next = again ? int(MODE_COVER_DUCK_AIM) : int(MODE_COVER_DUCK_DOWN);
        else if (mode == MODE_COVER_RIGHT_SHOOT)
            next = again ? int(MODE_COVER_RIGHT_AIM) : int(MODE_COVER_RIGHT_RETURN);
        else
            next = again ? int(MODE_COVER_LEFT_AIM) : int(MODE_COVER_LEFT_RETURN);
        SetMode(next);
        // Given back after each shot, even when the sniper stays out; the next shot from there has
        // to request it again.
        ReleaseAttackToken();
        break;
    }
    case MODE_COVER_WALL_RELOAD:
    case MODE_COVER_DUCK_RELOAD:
        FinishReloadToIdle();
        break;
    default:
        CBadguy::HandleEndOfAnimation();
        break;
    }
}
