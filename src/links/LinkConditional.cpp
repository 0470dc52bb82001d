/*
 * Builds conditionals from text entries, chains them in order and evaluates a chain under a
 * formula. CreateByParsing makes the object from its tag, then offers it each nested line through
 * ParseProperty. At evaluation, IsTrue of the list resolves a target actor for each conditional it
 * considers, asks the conditional about that actor and merges the answers, stopping once the
 * result is settled. A list deletes its conditionals when it goes away.
 */
#include "links/LinkConditional.h"

#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "links/ConditionalTypes.h"
#include "links/LinkChain.h"
#include "links/LinkEvent.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "links/conditionals/ActorLinkConditionals.h"
#include "links/conditionals/GameLinkConditionals.h"
#include "links/conditionals/HistoryLinkConditionals.h"

CLinkCount CLinkConditional::m_TotalCount = {0, 0};

const CLinkConditional::CRow CLinkConditional::PredefinedConditionals[] = {
    {"d_ch", CONDITIONAL_ACTOR_CHANNEL, CActorChannelLinkConditional::Make},
    {"d_co", CONDITIONAL_CONTROLLER, CControllerLinkConditional::Make},
    {"d_ct", CONDITIONAL_ACTOR_COUNTER, CActorCounterLinkConditional::Make},
    {"d_gd", CONDITIONAL_ACTOR_GROUND, CActorGroundLinkConditional::Make},
    {"d_hi", CONDITIONAL_HISTORY, CHistoryLinkConditional::Make},
    {"d_iv", CONDITIONAL_INSTANCE_VALUE, CInstanceValueLinkConditional::Make},
    {"d_la", CONDITIONAL_LANGUAGE, CLanguageLinkConditional::Make},
    {"d_lv", CONDITIONAL_LEVEL, CLevelLinkConditional::Make},
    {"d_md", CONDITIONAL_ACTOR_MODE, CActorModeLinkConditional::Make},
    {"d_sv", CONDITIONAL_SPECIAL_VALUE, CSpecialValueLinkConditional::Make},
    {"d_td", CONDITIONAL_TIME_OF_DAY, CTimeOfDayLinkConditional::Make},
};
const int CLinkConditional::PredefinedConditionalCount =
    sizeof(PredefinedConditionals) / sizeof(PredefinedConditionals[0]);

CLinkConditional::CLinkConditional() { m_TotalCount.Raise(); }

CLinkConditional::~CLinkConditional() { m_TotalCount.Lower(); }

bool CLinkConditional::ParseProperty(CTextFileParser& p)
{
    int i = 0;
    if (p.Get("c_d", &i))
    {
        // Only the low byte is kept, so 257 is stored as 1.
        m_Data = u8(i);
        return true;
    }
    if (p.Get("c_t", &m_TargetKind))
        return true;
    if (p.Get("e_id", &i))
    {
        m_TargetId = u32(i);
        return true;
    }
    return false;
}

CLinkConditional* CLinkConditional::CreatePredefinedConditional(const char* tag)
{
    const CRow*       row = LinkKeywords::Find(PredefinedConditionals, PredefinedConditionalCount, tag);
    CLinkConditional* c   = row ? row->make() : nullptr;
    // The type comes from the table row, so the make functions need not set it.
    if (c)
        c->m_ConditionalType = row->type;
    return c;
}

CLinkConditional* CLinkConditional::CreateByParsing(CTextFileParser& p)
{
    const char* tag = p.Value();
    if (!tag || x_strnicmp(tag, "d_", 2) != 0)
        return nullptr;
    CLinkConditional* c = LinkServices().CreateLinkConditional(tag);
    if (!c)
    {
        GameServices::LogWarning("Unrecognized link conditional: %s", tag);
        return nullptr;
    }
    int indentation = p.Indentation();
    p.GetNext();
    // Lines nested deeper than direct children are offered too: for an entry at indentation 2,
    // lines at 3 and 4 are both consumed and the next line at 2 ends the loop.
    while (!p.IsDone() && p.Indentation() >= indentation + 1)
    {
        if (c->ParseProperty(p))
            p.NoteSuccess("");
        else
            p.NoteFailure("");
        p.GetNext();
    }
    return c;
}

CActor* CLinkConditional::FindTarget(CLevel& level, CActor* other, CActor* owner) const
{
    return CLinkEvent::FindTarget(CLinkEvent::SpecialTargetType(m_TargetKind), m_TargetId, level, other, owner);
}

void CLinkConditional::AddToBack(CLinkConditional* c) { LinkChain::AddToBack(this, c); }

void CLinkConditional::AddToBackOfLinkedList(CLinkConditional*& head, CLinkConditional* c)
{
    // A new head must end its chain. With a chain already present, c keeps its own successor and
    // brings it along.
    if (!head)
        c->m_pNext = nullptr;
    LinkChain::AddToBackOfList(head, c);
}

CLinkConditionals::~CLinkConditionals() { LinkChain::DeleteAll(m_pHead); }

bool CLinkConditionals::IsTrue(CLevel& level, u8 formula, CActor* other, CActor* owner) const
{
    return formula > CLinkCause::FORMULA_NONE || IsTrue(level, formula, 0, other, owner);
}

bool CLinkConditionals::IsTrue(CLevel& level, u8 formula, u8 data, CActor* other, CActor* owner) const
{
    if (formula > CLinkCause::FORMULA_NONE)
        return true;
    // All and none start true and stop at the first false; any starts false
    // and stops at the first true.
    bool result = formula != CLinkCause::FORMULA_ANY;
    // The loop goes on while the result still has its starting value. For any over false, true,
    // true it ends after the second conditional.
    for (const CLinkConditional* c = m_pHead; c && result == (formula != CLinkCause::FORMULA_ANY); c = c->m_pNext)
    {
        // A skipped conditional leaves the result alone. When the list is empty or nothing has the
        // wanted data, all and none therefore give true and any gives false.
        if (data && c->m_Data != data)
            continue;
        CActor* target = c->FindTarget(level, other, owner);
        if (!target)
        {
            // A conditional without a target fails all, but any and none pass over it: none over a
            // single conditional with no target is true.
            if (formula == CLinkCause::FORMULA_ALL)
                result = false;
            continue;
        }
        bool is = c->IsTrue(*target);
        // None keeps the inverted answer, so the first true conditional turns the result false and
        // ends the loop.
        result  = formula == CLinkCause::FORMULA_NONE ? !is : is;
    }
    return result;
}
