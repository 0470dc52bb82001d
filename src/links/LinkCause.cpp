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
    {"c_ae", 14, nullptr},
    {"c_bu", 2, CControllerButtonLinkCause::Make},
    {"c_c", 1, CCollisionLinkCause::Make},
    {"c_ci", 16, CCinemaLinkCause::Make},
    {"c_co", 18, CControllerLinkCause::Make},
    {"c_ct", 17, CCounterValueLinkCause::Make},
    {"c_dd", 21, nullptr},
    {"c_di", 9, CEmbarkationLinkCause::Make},
    {"c_dm", 19, CDamagedLinkCause::Make},
    {"c_dp", 22, CDropLinkCause::MakeDropped},
    {"c_dr", 4, CTimeOfDayRangeLinkCause::Make},
    {"c_dx", 23, CDropLinkCause::MakeDropping},
    {"c_em", 10, CEmbarkationLinkCause::Make},
    {"c_en", 11, CRegionEntryOrExitLinkCause::Make},
    {"c_ex", 12, CRegionEntryOrExitLinkCause::Make},
    {"c_fo", 24, CFocusLinkCause::Make},
    {"c_he", 25, nullptr},
    {"c_hi", 7, CHistoryItemValueLinkCause::Make},
    {"c_ky", 26, CKeySequenceLinkCause::Make},
    {"c_lv", 27, CLevelLinkCause::Make},
    {"c_mc", 5, CModeChangeLinkCause::Make},
    {"c_mu", 28, CMemoryUnitCause::Make},
    {"c_n", 6, CNameLinkCause::Make},
    {"c_nt", 29, nullptr},
    {"c_of", 44, nullptr},
    {"c_on", 43, nullptr},
    {"c_pa", 15, CPathNodeLinkCause::MakeArrival},
    {"c_pc", 30, CParentModeChangeLinkCause::Make},
    {"c_pd", 20, CPathNodeLinkCause::MakeDeparture},
    {"c_pf", 31, CPerformanceEndedLinkCause::Make},
    {"c_pl", 34, CPlatformLinkCause::Make},
    {"c_pu", 35, nullptr},
    {"c_re", 36, nullptr},
    {"c_se", 38, nullptr},
    {"c_sn", 39, CSoundLinkCause::Make},
    {"c_sp", 40, CActorSpawnedLinkCause::Make},
    {"c_ta", 33, nullptr},
    {"c_td", 3, CTimeOfDayLinkCause::Make},
    {"c_te", 13, nullptr},
    {"c_tk", 32, nullptr},
    {"c_tp", 41, CTestPathLinkCause::Make},
    {"c_us", 8, CUpdateStatusChangeLinkCause::Make},
    {"c_vs", 45, CVideoStreamLinkCause::Make},
    {"c_wr", 37, nullptr},
    {"Time", 42, CTimeLinkCause::Make},
};
const int CLinkCause::PredefinedCauseCount = sizeof(PredefinedCauses) / sizeof(PredefinedCauses[0]);

CLinkCause::CLinkCause() { m_TotalCount.Raise(); }

CLinkCause::~CLinkCause() { m_TotalCount.Lower(); }

bool CLinkCause::ParseProperty(CTextFileParser& p)
{
    int i = 0;
    if (LinkKeywords::GetFloat(p, "c_r", m_RechargeTime))
        return true;
    if (p.Get("c_p", &i))
    {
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
    return p == "comment";
}

bool CLinkCause::IsTriggeredOnThisHost() const
{
    return m_HostMask == 0 || (m_HostMask & LinkServices().HostBit()) != 0;
}

CLinkCause* CSimpleLinkCause::Make() { return new CSimpleLinkCause; }

CLinkCause* CLinkCause::CreatePredefinedCause(const char* tag)
{
    const CRow* row = LinkKeywords::Find(PredefinedCauses, PredefinedCauseCount, tag);
    if (!row)
        return nullptr;
    CLinkCause* cause = row->make ? row->make() : CSimpleLinkCause::Make();
    if (cause)
        cause->m_CauseType = s16(row->type);
    return cause;
}
