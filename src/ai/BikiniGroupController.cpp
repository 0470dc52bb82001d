/*
 * Keeps a group of guards attacking in turns, with one charging while the rest may cover it. A
 * charge ends through EndAsCharger, which starts a countdown; Update watches it and then has
 * SelectNewCharger put a living guard into the charge state. Guards ask ShouldProvideCoverFire
 * whether to shoot, and the answer depends on the current charger's state and position. Members
 * are plain actors, turned into guards through the replaceable functions in m_GuardSeam.
 */
#include "ai/BikiniGroupController.h"

#include "ai/AIMarker.h"
#include "ai/BaseAI.h"
#include "ai/EnemyServices.h"
#include "ai/TargettingEnemyAI.h"
#include "base/x_math.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"
#include "rules/ActorAs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Static, so replacing an entry changes it for every controller.
CBikiniGroupController::GuardSeam CBikiniGroupController::m_GuardSeam = {&EnemyServices::AsPinderGuard,
                                                                         &EnemyServices::ReducePinderGuardHealth};

namespace
{
// The charger is out of a guard's line of fire beyond this.
const float BIKINI_LINE_OF_FIRE_ANGLE = 0.13962634f;
// A charger this close (squared, across the ground) to its target gets no
// more cover fire.
const float BIKINI_CHARGER_CLOSE_SQUARED = 15.0f;

const CActor* BikiniSightTarget(const CActor& guard)
{
    const CTargettingEnemyAI* enemy = ActorAs<CTargettingEnemyAI>(&guard);
    return enemy ? enemy->m_CurrentTarget.get() : nullptr;
}

float BikiniDistanceSquaredToTarget(const CBaseAI& guard, const CActor& target)
{
    // Both branches ignore height; AI targets use the AI's own distance helper.
    if (const CBaseAI* ai = ActorAs<CBaseAI>(&target))
        return guard.Distance2DSquaredBetweenAI(*ai);
    const float dx = target.m_Position.x - guard.m_Position.x, dz = target.m_Position.z - guard.m_Position.z;
    return dx * dx + dz * dz;
}
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The table maps a property name to a member offset, and the null row ends it.
const CProperty        CBikiniGroupController::MemberProperties[] = {
           {"CDel", CProperty::TYPE_FLOAT, int(offsetof(CBikiniGroupController, m_ChargeDelay)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

CBikiniGroupController::CBikiniGroupController() { m_ChargeTimer.SetType(CAITimer::COUNT_DOWN); }

CBikiniGroupController::~CBikiniGroupController() {}

bool CBikiniGroupController::ParseProperty(CTextFileParser& parser)
{
    // Own properties are tried first, and unmatched ones go on to CActor.
    return parser.GetProperty(this, MemberProperties) || CActor::ParseProperty(parser);
}

void CBikiniGroupController::Update(float dt)
{
    CActor::Update(dt);
    m_ChargeTimer.Update(dt);
    // Both conditions are needed: the flag keeps a timer that stays finished from picking a new
    // charger every frame.
    if (m_ChargeEnded && m_ChargeTimer.m_State == CAITimer::FINISHED)
        SelectNewCharger();
}

void CBikiniGroupController::Render()
{
    if (CAIMarker::m_bShouldRender)
        CActor::Render();
}

bool CBikiniGroupController::SetAsCharger(CActor* guard)
{
    // A destroyed charger reads as null, so its place is free again.
    if (m_Charger.get() && m_Charger.get() != guard)
        return false;
    m_Charger = guard;
    return true;
}

void CBikiniGroupController::EndAsCharger(CActor*)
{
    // Copied before the slot is cleared, since the next draw excludes this guard.
    m_LastCharger = m_Charger.get();
    m_Charger     = nullptr;
    m_ChargeEnded = 1;
    m_ChargeTimer.SetTimer(m_ChargeDelay);
}

void CBikiniGroupController::SelectNewCharger()
{
    // Living guards, each once, in member order; any number of them.
    std::vector<CBaseAI*> candidates;
    for (size_t i = 0; i < m_Members.size(); ++i)
    {
        CBaseAI* guard = AsGuard(m_Members[i].get());
        if (guard && !guard->IsDead() && std::find(candidates.begin(), candidates.end(), guard) == candidates.end())
            candidates.push_back(guard);
    }
    // Cleared even when no guard is alive, so Update does not search again each frame.
    m_ChargeEnded = 0;
    if (candidates.empty())
        return;
    // A sole living guard charges again, even if it was the last charger.
    CBaseAI* chosen = candidates.front();
    if (candidates.size() > 1)
    {
        // Never the last charger; with several distinct guards another one
        // always remains, so one draw among them suffices.
        std::vector<CBaseAI*> others;
        for (CBaseAI* guard : candidates)
            if (guard != m_LastCharger.get())
                others.push_back(guard);
        chosen = others[size_t(x_irand(0, int(others.size()) - 1))];
    }
    chosen->SetState(GUARD_STATE_CHARGE);
    m_Charger = chosen;
}

bool CBikiniGroupController::ShouldProvideCoverFire(const CBaseAI& guard) const
{
    const CActor* target = BikiniSightTarget(guard);
    if (!target)
        return false;
    const CBaseAI* charger = AsGuard(m_Charger.get());
    if (!charger)
        return false;
    // Compares directions as seen from the guard: with the target at 10 degrees and the charger at
    // 15, the gap of 5 is within the limit of 8, so it holds fire.
    const float toTarget  = guard.WorldYawTo(*target);
    const float toCharger = guard.WorldYawTo(*charger);
    if (std::fabs(x_MinAngleDiff(toTarget, toCharger)) <= BIKINI_LINE_OF_FIRE_ANGLE)
        return false;
    // A returning charger is covered at any distance, while a charging one is covered only until
    // it comes within about 3.9 units of its target.
    if (charger->StateId() == GUARD_STATE_RETURN_TO_COVER)
        return true;
    if (charger->StateId() != GUARD_STATE_CHARGE)
        return false;
    const CActor* chargerTarget = BikiniSightTarget(*charger);
    return chargerTarget && BikiniDistanceSquaredToTarget(*charger, *chargerTarget) > BIKINI_CHARGER_CLOSE_SQUARED;
}

void CBikiniGroupController::ReduceHealth(float amount, const CActor* hurt)
{
    if (!m_GuardSeam.m_ReduceHealth)
        return;
    for (size_t i = 0; i < m_Members.size(); ++i)
    {
        CBaseAI* guard = AsGuard(m_Members[i].get());
        // Each guard takes the full amount, not a split share.
        if (guard && guard != hurt)
            m_GuardSeam.m_ReduceHealth(*guard, amount);
    }
}
