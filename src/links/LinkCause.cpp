/*
 * Creates causes from their tags and holds what the various kinds have in common.
 * CreatePredefinedCause looks a tag up in the table, calls the row's make function and stamps the
 * row's type on the result. ParseProperty then reads the shared settings one entry at a time, and
 * IsTriggeredOnThisHost uses the host mask among them to tell whether a link is of use on this
 * machine.
 */
#include "links/LinkCause.h"

#include "data/TextFileParser.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "links/causes/ActorLinkCauses.h"
#include "links/causes/ControllerLinkCauses.h"
#include "links/causes/NameLinkCauses.h"
#include "links/causes/TimeLinkCauses.h"
#include "links/causes/ValueLinkCauses.h"

CLinkCount CLinkCause::m_TotalCount = {0, 0};

// Rows without a class of their own make the plain cause (null make): they
// fire on every raised cause of their type.
const CLinkCause::CRow CLinkCause::PredefinedCauses[] = {
    {"c_ae", CAUSE_END_OF_ANIMATION, nullptr},
    {"c_bu", CAUSE_CONTROLLER_BUTTON, CControllerButtonLinkCause::Make},
    {"c_c", CAUSE_COLLISION, CCollisionLinkCause::Make},
    {"c_ci", CAUSE_CINEMA, CCinemaLinkCause::Make},
    {"c_co", CAUSE_CONTROLLER, CControllerLinkCause::Make},
    {"c_ct", CAUSE_COUNTER, CCounterValueLinkCause::Make},
    {"c_dd", CAUSE_DEATH, nullptr},
    {"c_di", CAUSE_DISEMBARK, CEmbarkationLinkCause::Make},
    {"c_dm", CAUSE_DAMAGED, CDamagedLinkCause::Make},
    {"c_dp", CAUSE_DROPPING, CDropLinkCause::MakeDropped},
    {"c_dr", CAUSE_TIME_OF_DAY_RANGE, CTimeOfDayRangeLinkCause::Make},
    {"c_dx", CAUSE_BEING_DROPPED, CDropLinkCause::MakeDropping},
    {"c_em", CAUSE_EMBARK, CEmbarkationLinkCause::Make},
    {"c_en", CAUSE_ENTRY, CRegionEntryOrExitLinkCause::Make},
    {"c_ex", CAUSE_EXIT, CRegionEntryOrExitLinkCause::Make},
    {"c_fo", CAUSE_FOCUS, CFocusLinkCause::Make},
    {"c_he", CAUSE_HOLD, nullptr},
    {"c_hi", CAUSE_HISTORY_ITEM, CHistoryItemValueLinkCause::Make},
    {"c_ky", CAUSE_KEY_SEQUENCE, CKeySequenceLinkCause::Make},
    {"c_lv", CAUSE_LEVEL, CLevelLinkCause::Make},
    {"c_mc", CAUSE_MODE_CHANGE, CModeChangeLinkCause::Make},
    {"c_mu", CAUSE_MEMORY_UNIT, CMemoryUnitCause::Make},
    {"c_n", CAUSE_NAME, CNameLinkCause::Make},
    {"c_nt", CAUSE_NOT_BEING_PICKED_UP, nullptr},
    {"c_of", CAUSE_TURN_OFF, nullptr},
    {"c_on", CAUSE_TURN_ON, nullptr},
    {"c_pa", CAUSE_PATH_ARRIVAL, CPathNodeLinkCause::MakeArrival},
    {"c_pc", CAUSE_PARENT_MODE_CHANGE, CParentModeChangeLinkCause::Make},
    {"c_pd", CAUSE_PATH_DEPARTURE, CPathNodeLinkCause::MakeDeparture},
    {"c_pf", CAUSE_PERFORMANCE_ENDED, CPerformanceEndedLinkCause::Make},
    {"c_pl", CAUSE_PLATFORM, CPlatformLinkCause::Make},
    {"c_pu", CAUSE_PU, nullptr},
    {"c_re", CAUSE_RELEASE, nullptr},
    {"c_se", CAUSE_BEGIN, nullptr},
    {"c_sn", CAUSE_SOUND, CSoundLinkCause::Make},
    {"c_sp", CAUSE_SPAWNED, CActorSpawnedLinkCause::Make},
    {"c_ta", CAUSE_PICK_UP, nullptr},
    {"c_td", CAUSE_TIME_OF_DAY, CTimeOfDayLinkCause::Make},
    {"c_te", CAUSE_TIMER, nullptr},
    {"c_tk", CAUSE_BEING_PICKED_UP, nullptr},
    {"c_tp", CAUSE_TEST_PATH, CTestPathLinkCause::Make},
    {"c_us", CAUSE_UPDATE_STATUS, CUpdateStatusChangeLinkCause::Make},
    {"c_vs", CAUSE_END_OF_VIDEO_STREAM, CVideoStreamLinkCause::Make},
    {"c_wr", CAUSE_RESET, nullptr},
    {"Time", CAUSE_TIME, CTimeLinkCause::Make},
};
// Computed from the array, so a new row needs no change here.
const int CLinkCause::PredefinedCauseCount = sizeof(PredefinedCauses) / sizeof(PredefinedCauses[0]);

CLinkCause::CLinkCause() { m_TotalCount.Raise(); }

CLinkCause::~CLinkCause() { m_TotalCount.Lower(); }

// Returns true if the current entry was recognized; false makes ParseAndCreateLink report a faulty
// property. The key "c_c" sets the formula here and is unrelated to the cause tag of the same
// spelling.
bool CLinkCause::ParseProperty(CTextFileParser& p)
{
    int i = 0;
    if (LinkKeywords::GetFloat(p, "c_r", m_RechargeTime))
        return true;
    if (p.Get("c_p", &i))
    {
        // Keeps just the low eight bits of the number.
        m_HostMask = u8(i);
        return true;
    }
    if (p.Get("c_c", &i))
    {
        m_Formula = u8(i);
        return true;
    }
    if (p == "id")
    {
        p.Get(&m_Id);
        return true;
    }
    // A comment is accepted without being stored, so that it does not count as a fault.
    return p == "comment";
}

bool CLinkCause::IsTriggeredOnThisHost() const
{
    // A mask of 0 means every host. A mask of 5 admits the hosts whose bit is 1 or 4, but not the
    // one with bit 2.
    return m_HostMask == 0 || (m_HostMask & LinkServices().HostBit()) != 0;
}

CLinkCause* CSimpleLinkCause::Make() { return new CSimpleLinkCause; }

// The caller owns the new cause; an unknown tag gives null.
CLinkCause* CLinkCause::CreatePredefinedCause(const char* tag)
{
    const CRow* row = LinkKeywords::Find(PredefinedCauses, PredefinedCauseCount, tag);
    if (!row)
        return nullptr;
    CLinkCause* cause = row->make ? row->make() : CSimpleLinkCause::Make();
    // The make functions get no argument, and one may serve two tags, as with "c_di" and "c_em",
    // so the type can only come from the row. It must be set before the link is added, because
    // CLinks sorts by it.
    if (cause)
        cause->m_CauseType = s16(row->type);
    return cause;
}
