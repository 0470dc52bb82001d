#include "links/LinkCause.h"

#include "data/TextFileParser.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"

CLinkCount CLinkCause::m_TotalCount = {0, 0};

// Rows whose own classes are not built yet make the plain cause (null make):
// they fire on every raised cause of their type.
const CLinkCause::CRow CLinkCause::PredefinedCauses[] = {
    {"c_ae", 14, nullptr}, {"c_bu", 2, nullptr},  {"c_c", 1, nullptr},   {"c_ci", 16, nullptr}, {"c_co", 18, nullptr},
    {"c_ct", 17, nullptr}, {"c_dd", 21, nullptr}, {"c_di", 9, nullptr},  {"c_dm", 19, nullptr}, {"c_dp", 22, nullptr},
    {"c_dr", 4, nullptr},  {"c_dx", 23, nullptr}, {"c_em", 10, nullptr}, {"c_en", 11, nullptr}, {"c_ex", 12, nullptr},
    {"c_fo", 24, nullptr}, {"c_he", 25, nullptr}, {"c_hi", 7, nullptr},  {"c_ky", 26, nullptr}, {"c_lv", 27, nullptr},
    {"c_mc", 5, nullptr},  {"c_mu", 28, nullptr}, {"c_n", 6, nullptr},   {"c_nt", 29, nullptr}, {"c_of", 44, nullptr},
    {"c_on", 43, nullptr}, {"c_pa", 15, nullptr}, {"c_pc", 30, nullptr}, {"c_pd", 20, nullptr}, {"c_pf", 31, nullptr},
    {"c_pl", 34, nullptr}, {"c_pu", 35, nullptr}, {"c_re", 36, nullptr}, {"c_se", 38, nullptr}, {"c_sn", 39, nullptr},
    {"c_sp", 40, nullptr}, {"c_ta", 33, nullptr}, {"c_td", 3, nullptr},  {"c_te", 13, nullptr}, {"c_tk", 32, nullptr},
    {"c_tp", 41, nullptr}, {"c_us", 8, nullptr},  {"c_vs", 45, nullptr}, {"c_wr", 37, nullptr}, {"Time", 42, nullptr},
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
