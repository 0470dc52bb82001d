/*
 * Turns text blocks into CLink objects and runs them when a cause is raised. ParseAndAddLinks
 * reads block after block through ParseAndCreateLink, and Add keeps the links sorted by cause
 * type, on which the early exits of Trigger depend. Plain events stay a list, while if and while
 * statements go through a recursive parser that emits a flat program of slots with relative jumps,
 * walked later by RunInstructions. The statement parsers share s_pParsingLink, which must be set
 * before they run. Causes with a recharge time are recorded in the caller's list, and
 * CRechargingLinkCauses::Update counts such records down.
 */
#include "links/Link.h"

#include "actors/Actor.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "links/LinkChain.h"
#include "links/LinkInstructionCompiler.h"
#include "links/LinkServices.h"
#include "links/PendingEvent.h"

#include <new>

CLinkCount CLink::m_TotalCount                   = {0, 0};
// ParseAndCreateLink adds to these totals the differences it measures over one block, under the
// context it was given. The destructor of CLink lowers m_TotalCount but leaves these as they are.
s32        CLink::m_TotalActorInstanceLinkCount  = 0;
s32        CLink::m_TotalActorTypeLinkCount      = 0;
s32        CLink::m_TotalParticleLinkCount       = 0;
s32        CLink::m_TotalActorInstanceCauseCount = 0;
s32        CLink::m_TotalActorTypeCauseCount     = 0;
s32        CLink::m_TotalParticleCauseCount      = 0;
s32        CLink::m_TotalActorInstanceEventCount = 0;
s32        CLink::m_TotalActorTypeEventCount     = 0;
s32        CLink::m_TotalParticleEventCount      = 0;

namespace
{
// The link whose block is being read: the complex-statement parsers add its
// events and conditionals.
CLink* s_pParsingLink = nullptr;

// Moves past the entry and its children.
void Skip(CTextFileParser& p)
{
    // Children are the entries that follow with a deeper indentation, so the first entry at the
    // same or a lower level ends the skip.
    int indentation = p.Indentation();
    p.GetNext();
    while (!p.IsDone() && p.Indentation() >= indentation + 1)
        p.GetNext();
}

// Whether the entry's value is the keyword (with case).
bool ValueIs(const CTextFileParser& p, const char* keyword)
{
    return !p.IsDone() && p.Value() && x_strcmp(p.Value(), keyword) == 0;
}

// Whether the next entry of the construct at floor is the keyword.
bool NextIs(const CTextFileParser& p, const CLinkInstructionCompiler& c, int floor, const char* keyword)
{
    return !p.IsDone() && p.Indentation() >= floor && !c.ErrorMessage() && ValueIs(p, keyword);
}

// Compares two characters and no more, so the prefix must be exactly two long.
bool BeginsWith(const CTextFileParser& p, const char* prefix)
{
    return p.Value() && x_strnicmp(p.Value(), prefix, 2) == 0;
}

// The floor is the lowest indentation that still belongs to the construct. A compile error also
// ends it, which lets the parsing loops unwind without tests of their own.
bool InConstruct(const CTextFileParser& p, const CLinkInstructionCompiler& c, int floor)
{
    return !p.IsDone() && p.Indentation() >= floor && !c.ErrorMessage();
}
} // namespace

// ---- Links ------------------------------------------------------------------------

CLink::CLink() { m_TotalCount.Raise(); }

CLink::~CLink()
{
    // The program's slots merely point at conditionals that m_pConditionals holds as well, so
    // freeing the slot array must not free what they point at.
    delete m_pConditionals;
    delete[] m_pProgram;
    if (m_OwnsCause)
        delete m_pCause;
    m_TotalCount.Lower();
}

void CLink::SetCause(CLinkCause* cause)
{
    // Setting the same cause again must not delete it, hence the comparison. From here on the link
    // owns the cause.
    if (m_OwnsCause && cause != m_pCause)
        delete m_pCause;
    m_pCause    = cause;
    m_OwnsCause = 1;
}

void CLink::AddConditionals()
{
    if (!m_pConditionals)
        m_pConditionals = new CLinkConditionals;
}

CLinks::~CLinks() { LinkChain::DeleteAll(m_pHead); }

// Inserts by ascending cause type. Links of equal type keep the order in which they were added, so
// they also fire in that order. The cause must already be set, since its type is read here.
void CLinks::Add(CLink* link)
{
    s16 t = link->m_pCause->m_CauseType;
    // Types outside 0 to 31 have no bit in the mask; MayHave answers true for them instead.
    if (t >= 0 && t < 32)
        m_TypeMask |= 1u << t;
    // The new link goes first only if the head's type is strictly greater; with an equal type it
    // has to follow the head.
    if (!m_pHead || m_pHead->m_pCause->m_CauseType > t)
    {
        link->m_pNext = m_pHead;
        m_pHead       = link;
        return;
    }
    CLink* after = m_pHead;
    while (after->m_pNext && after->m_pNext->m_pCause->m_CauseType <= t)
        after = after->m_pNext;
    link->m_pNext  = after->m_pNext;
    after->m_pNext = link;
}

bool CLinks::HasCause(s16 type) const
{
    for (const CLink* l = m_pHead; l; l = l->m_pNext)
        if (l->m_pCause->m_CauseType == type)
            return true;
    return false;
}

// ---- Reading ------------------------------------------------------------------------

bool CLinks::ParseAndAddLinks(CTextFileParser& p, CLink::ParsingContextType context)
{
    bool result = true;
    while (!p.IsDone() && p == "Link")
    {
        bool   ok   = true;
        CLink* link = CLink::ParseAndCreateLink(p, context, ok);
        // A fault does not by itself discard the link: one with an unreadable cause property, say,
        // is still returned and may be added, while the result reports the fault.
        if (!ok)
            result = false;
        if (!link)
            continue;
        link->m_Events.RemoveUnsedEvents();
        // A link with nothing to start, or one meant for other hosts, is dropped here so that
        // Trigger need not test for either.
        if (!link->m_Events.m_pHead || !link->m_pCause->IsTriggeredOnThisHost())
            delete link;
        else
            Add(link);
    }
    return result;
}

// Expects the parser on a "Link" entry and leaves it on the first entry outside the block. Returns
// null when the block gave no cause; otherwise the caller owns the link. A fault clears ok but
// reading goes on to the end of the block.
CLink* CLink::ParseAndCreateLink(CTextFileParser& p, ParsingContextType context, bool& ok)
{
    ok = true;
    if (p.IsDone() || !(p == "Link"))
        return nullptr;
    // Taken before the link is created, so that it is part of the differences computed at the end.
    const s32 links = m_TotalCount.m_Current, causes = CLinkCause::m_TotalCount.m_Current,
              events = CLinkEvent::m_TotalCount.m_Current;

    CLink*        link = new CLink;
    x_std::string label;
    label             = p.Value() ? p.Value() : "";
    const int   block = p.Indentation();
    CLinkCause* cause = nullptr;
    // Saved and put back after the loop, so a block read while another is in progress leaves the
    // outer link current again.
    CLink*      outer = s_pParsingLink;
    s_pParsingLink    = link;
    p.GetNext();
    while (!p.IsDone() && p.Indentation() >= block + 1)
    {
        if (p == "Cause")
        {
            // A later cause replaces an earlier one.
            delete cause;
            cause = LinkServices().CreateLinkCause(p.Value());
            if (!cause)
            {
                GameServices::LogWarning("** ERROR ** Unrecognized link cause: '%s'", p.Value());
                ok = false;
            }
            int indentation = p.Indentation();
            p.GetNext();
            // The properties are stepped over even when the cause is unknown; otherwise they would
            // be taken for properties of the link.
            while (!p.IsDone() && p.Indentation() > indentation)
            {
                if (cause)
                {
                    if (cause->ParseProperty(p))
                        p.NoteSuccess("");
                    else
                    {
                        ok = false;
                        p.NoteFailure("Cause property");
                    }
                }
                p.GetNext();
            }
            // A formula other than FORMULA_ALL counts as a fault, but the cause keeps its value
            // and Trigger hands it to the conditionals.
            if (cause && cause->m_Formula != 0)
            {
                ok = false;
                GameServices::LogWarning(
                    "Unsupported conditional formula in link cause - consult your local programmer");
            }
        }
        else if (p == "Events")
            p.GetNext();
        else if (p == "Event")
        {
            if (ValueIs(p, "f_if") || ValueIs(p, "f_wh"))
            {
                CLinkInstructionCompiler& compiler = LinkInstructionCompiler;
                compiler.Begin();
                // Trigger runs either the program or the event list, not both. Events read before
                // the first statement must therefore be handed to the compiler too.
                compiler.AddAllEvents(link->m_Events.m_pHead);
                // Trigger does not test m_pConditionals when there is a program, so conditionals
                // placed before the statements would have no effect.
                if (link->m_pConditionals)
                {
                    GameServices::LogWarning("Complex if/then/else/while links cannot be preceded by conditionals.");
                    ok = false;
                }
                delete[] link->m_pProgram;
                link->m_pProgram      = nullptr;
                link->m_ProgramLength = 0;
                // The statements sit at least one level below the "Link" entry, hence the floor.
                // If compiling fails, m_pProgram stays null and Trigger treats the link as a plain
                // one.
                if (ParseComplexLinkStatements(p, compiler, block + 1))
                {
                    int length            = 0;
                    link->m_pProgram      = compiler.End(length);
                    link->m_ProgramLength = length;
                }
                else
                {
                    GameServices::LogWarning("Error compiling complex link statements: %s", label.c_str());
                    ok = false;
                    if (compiler.ErrorMessage())
                        GameServices::LogWarning("Error building complex link connectives if/then/else/while/do: %s",
                                                 compiler.ErrorMessage());
                }
            }
            else if (CLinkConditional* c = CLinkConditional::CreateByParsing(p))
            {
                link->AddConditionals();
                link->m_pConditionals->Add(c);
            }
            else if (CLinkEvent* e = CLinkEvent::ParseAndCreateEvent(p))
                link->m_Events.Add(e);
        }
        else
        {
            p.NoteFailure("Link property");
            p.GetNext();
        }
    }
    s_pParsingLink = outer;

    if (cause)
        link->SetCause(cause);
    else
    {
        // CLinks reads the type through m_pCause without a null test, so a link without a cause
        // must not leave this method.
        delete link;
        link = nullptr;
    }

    // Computed after a link without a cause is gone, so it does not count as a link. A cause that
    // replaced another counts once, because the first was deleted.
    const s32 dLinks  = m_TotalCount.m_Current - links;
    const s32 dCauses = CLinkCause::m_TotalCount.m_Current - causes;
    const s32 dEvents = CLinkEvent::m_TotalCount.m_Current - events;
    switch (context)
    {
    case CONTEXT_ACTOR_INSTANCE:
        m_TotalActorInstanceLinkCount += dLinks;
        m_TotalActorInstanceCauseCount += dCauses;
        m_TotalActorInstanceEventCount += dEvents;
        break;
    case CONTEXT_ACTOR_TYPE:
        m_TotalActorTypeLinkCount += dLinks;
        m_TotalActorTypeCauseCount += dCauses;
        m_TotalActorTypeEventCount += dEvents;
        break;
    case CONTEXT_PARTICLE:
        m_TotalParticleLinkCount += dLinks;
        m_TotalParticleCauseCount += dCauses;
        m_TotalParticleEventCount += dEvents;
        break;
    }
    return link;
}

// ---- Complex statements --------------------------------------------------------------

namespace
{
// Emits a false-jump, the condition, the branch and a jump to the end. For one conditional A with
// one event in each branch, "if A then E else F" gives: slot 0 JumpIfFalse, 1 and 2 A, 3 and 4 the
// start of E, 5 Jump, 6 and 7 the start of F. Slot 0 then skips 6 to reach the else branch, and
// slot 5 skips 3 to reach slot 8.
void ParseIfStatement(CTextFileParser& p, CLinkInstructionCompiler& c, int floor)
{
    enum
    {
        // The first branch uses one entry and each "else if" one more, so 19 of them fit and the
        // twentieth is an error.
        MAX_JUMPS_TO_END = 20
    };
    s16 jumpsToEnd[MAX_JUMPS_TO_END];
    int jumpCount = 0;
    Skip(p);
    // Comes before the condition because RunInstructions evaluates the expression that follows the
    // jump's slot. Its target is unknown until the branch has been emitted.
    s16  j      = c.Emit(CLinkCommand::JumpIfFalse);
    bool jValid = true;
    if (CLink::ParseLinkExpression(p, c, floor))
    {
        if (!ValueIs(p, "f_th"))
            c.SetError("Missing Then after If");
        else
        {
            Skip(p);
            if (CLink::ParseComplexLinkStatements(p, c, floor))
            {
                // Ends the branch by leaping over the alternatives. Without an else part it just
                // leads to the next slot.
                jumpsToEnd[jumpCount++] = c.Emit(CLinkCommand::Jump);
                while (NextIs(p, c, floor, "f_ei"))
                {
                    Skip(p);
                    if (jumpCount == MAX_JUMPS_TO_END)
                    {
                        c.SetErrorIfNone("Too many 'else if'");
                        break;
                    }
                    // A false condition must land on the next test, so the pending jump is
                    // resolved before that test's own jump is emitted and takes its place in j.
                    c.PointAt(j, c.Used());
                    j = c.Emit(CLinkCommand::JumpIfFalse);
                    if (CLink::ParseLinkExpression(p, c, floor))
                    {
                        if (ValueIs(p, "f_th"))
                        {
                            Skip(p);
                            CLink::ParseComplexLinkStatements(p, c, floor);
                        }
                        else
                            c.SetError("Missing Then after Else If");
                    }
                    jumpsToEnd[jumpCount++] = c.Emit(CLinkCommand::Jump);
                }
                if (NextIs(p, c, floor, "f_el"))
                {
                    Skip(p);
                    c.PointAt(j, c.Used());
                    // The pending jump now leads to the else branch and must not be pointed at the
                    // end as well.
                    jValid = false;
                    CLink::ParseComplexLinkStatements(p, c, floor);
                }
                if (NextIs(p, c, floor, "f_ni"))
                    Skip(p);
                else
                    c.SetErrorIfNone("Missing End If");
            }
        }
        // The jumps resolved below land here, so an event read next needs a StartEvents of its
        // own. Joined to the run of the last branch, it would be skipped along with it.
        c.CloseRun();
    }
    if (jValid)
        c.PointAt(j, c.Used());
    for (int i = 0; i < jumpCount; i++)
        c.PointAt(jumpsToEnd[i], c.Used());
}

// Emits the condition jump, the condition, the body and a jump back. With a single conditional and
// one event the body ends at slot 4, slot 5 jumps back by 5 to test again, and slot 0 skips 6 to
// leave the loop.
void ParseWhileStatement(CTextFileParser& p, CLinkInstructionCompiler& c, int floor)
{
    Skip(p);
    s16 w = c.Emit(CLinkCommand::JumpIfFalse);
    if (!CLink::ParseLinkExpression(p, c, floor))
        return;
    if (!ValueIs(p, "f_do"))
        c.SetError("Missing Do after While");
    else
    {
        Skip(p);
        if (CLink::ParseComplexLinkStatements(p, c, floor))
        {
            s16 back = c.Emit(CLinkCommand::Jump);
            // Leads to the condition jump itself, not to the body, so the condition is evaluated
            // again before each pass.
            c.PointAt(back, w);
            c.PointAt(w, c.Used());
            if (NextIs(p, c, floor, "f_nw"))
                Skip(p);
            else
                c.SetErrorIfNone("Missing End While");
        }
    }
    c.CloseRun();
}
} // namespace

// Reads statements until an "f_" keyword it does not handle, such as an else or an end, and leaves
// that keyword for the caller to check. Returns false once the compiler holds an error.
bool CLink::ParseComplexLinkStatements(CTextFileParser& p, CLinkInstructionCompiler& c, int floor)
{
    // A branch is a jump target or follows a condition, so its events may not extend a run begun
    // before it.
    c.CloseRun();
    bool finished = false;
    while (!finished && InConstruct(p, c, floor))
    {
        if (ValueIs(p, "f_if"))
            ParseIfStatement(p, c, floor);
        else if (ValueIs(p, "f_wh"))
            ParseWhileStatement(p, c, floor);
        else if (BeginsWith(p, "d_"))
            c.SetError("Found link conditional after if/end if expression (move it to top)");
        else if (BeginsWith(p, "f_"))
            finished = true;
        else if (CLinkEvent* e = CLinkEvent::ParseAndCreateEvent(p))
        {
            // The event goes into both the program and the link's list: ParseAndAddLinks deletes a
            // link whose list is empty, even if it has a program.
            c.AddEvent(e);
            s_pParsingLink->m_Events.Add(e);
        }
        else
            c.SetError("Error parsing link statements");
    }
    return !c.ErrorMessage();
}

bool CLink::ParseLinkExpression(CTextFileParser& p, CLinkInstructionCompiler& c, int floor)
{
    // Remembered because whether an And or Or is needed shows only after the first operand has
    // been emitted.
    const s16 start = c.Used();
    if (!InConstruct(p, c, floor))
        return !c.ErrorMessage();
    if (!ParseLinkPrimary(p, c, floor))
        return false;
    // A chain is all "and" or all "or"; mixing them needs parentheses.
    for (int chain = 0; chain < 2; chain++)
    {
        const char* keyword = chain == 0 ? "f_an" : "f_or";
        if (!NextIs(p, c, floor, keyword))
            continue;
        // Puts the command in front of the first operand, moving its slots up. Skips are relative,
        // so those inside a moved operand stay right. "A and B" with single conditionals becomes
        // And at 0, A at 1 and B at 3, with count 2 and skip 5.
        c.InsertCommand(chain == 0 ? CLinkCommand::And : CLinkCommand::Or, start);
        // The first operand is already in the program; each turn of the loop adds one.
        int count = 1;
        while (NextIs(p, c, floor, keyword))
        {
            Skip(p);
            ParseLinkPrimary(p, c, floor);
            // The count is one byte wide.
            if (++count > CLinkInstructionCompiler::MAX_COUNT)
                c.SetErrorIfNone("Too many operands of 'and' or 'or'");
        }
        c.At(start).count = u8(count);
        c.PointAt(start, c.Used());
        if (NextIs(p, c, floor, chain == 0 ? "f_or" : "f_an"))
            c.SetError(chain == 0 ? "Cannot follow And with Or unless you use parentheses"
                                  : "Cannot follow Or with And unless you use parentheses");
        break;
    }
    return !c.ErrorMessage();
}

// Reads one operand: a negation, a parenthesized expression or a single conditional. Parentheses
// emit no slot, since the nesting of the calls already gives the grouping.
bool CLink::ParseLinkPrimary(CTextFileParser& p, CLinkInstructionCompiler& c, int floor)
{
    if (!InConstruct(p, c, floor))
        return !c.ErrorMessage();
    if (ValueIs(p, "f_nt"))
    {
        Skip(p);
        s16 n = c.Emit(CLinkCommand::Not);
        // Takes a primary rather than a whole expression, so "not A and B" means (not A) and B.
        ParseLinkPrimary(p, c, floor);
        c.PointAt(n, c.Used());
    }
    else if (ValueIs(p, "f_lp"))
    {
        Skip(p);
        if (InConstruct(p, c, floor) && ParseLinkExpression(p, c, floor))
        {
            if (NextIs(p, c, floor, "f_rp"))
                Skip(p);
            else
                c.SetErrorIfNone("Missing closing ')'");
        }
        else
            c.SetErrorIfNone("Error parsing conditional expression starting with '(' ");
    }
    else if (CLinkConditional* conditional = CLinkConditional::CreateByParsing(p))
    {
        // The link's list holds the conditional while the program just points at it. Trigger knows
        // to leave this list alone when a program exists.
        s_pParsingLink->AddConditionals();
        s_pParsingLink->m_pConditionals->Add(conditional);
        c.EmitConditional(conditional);
    }
    else
        c.SetError("Malformed conditional expression");
    return !c.ErrorMessage();
}

// ---- Firing ------------------------------------------------------------------------

// Links whose events raise, at once, causes that fire the same links again
// (a name event on its own actor, say) would recurse until the stack ran
// out: past this depth a cause starts nothing, with one warning.
static int       s_LinkTriggerDepth  = 0;
// Counted across all CLinks objects, because the depth is a static: links of two actors that set
// each other off add to the same number.
static const int MaxLinkTriggerDepth = 64;
static bool      s_LinkDepthWarned   = false;

// Fires the matching links in order and returns the pending events they left, chained in that
// order, or null. The recharging list is the caller's, and its head may change here.
CPendingEvent* CLinks::Trigger(s16 type, CLevel& level, CActor* other, CActor* owner, const void* details,
                               CRechargingCause*& recharging) const
{
    if (s_LinkTriggerDepth >= MaxLinkTriggerDepth)
    {
        if (!s_LinkDepthWarned)
        {
            s_LinkDepthWarned = true;
            GameServices::LogWarning("Links nested %d deep: cause %d of '%s' starts nothing.", MaxLinkTriggerDepth,
                                     (int)type, owner ? owner->IdText() : "");
        }
        return nullptr;
    }
    // Lowers the depth again when Trigger is left, after the nested calls made from the loop have
    // finished.
    struct DepthScope
    {
        DepthScope() { ++s_LinkTriggerDepth; }
        ~DepthScope() { --s_LinkTriggerDepth; }
    } depth;
    CPendingEvent* result = nullptr;
    for (const CLink* l = m_pHead; l; l = l->m_pNext)
    {
        const CLinkCause& cause = *l->m_pCause;
        if (cause.m_CauseType != type)
        {
            // The list is sorted, so no later link can match once a greater type turns up.
            if (type < cause.m_CauseType)
                break;
            continue;
        }
        // Records are matched by the address of the cause. A time of 0 means no recharge, so such
        // causes skip the search.
        if (cause.m_RechargeTime != 0.0f && recharging && recharging->FindCause(&cause))
            continue;
        if (!cause.ConditionIsTrue(other, owner, details))
            continue;
        // A program tests its conditionals itself.
        if (l->m_pConditionals && !l->m_pProgram && !l->m_pConditionals->IsTrue(level, cause.m_Formula, other, owner))
            continue;
        // Recorded only once all tests have passed, so a failed attempt costs no recharge, and
        // before the events start, so a nested call with the same list already finds the cause
        // blocked. If the allocation fails, the link still fires but does not recharge.
        if (cause.m_RechargeTime != 0.0f)
        {
            if (CRechargingCause* r = new (std::nothrow) CRechargingCause{cause.m_RechargeTime, &cause, nullptr})
                CRechargingCause::AddToBack(recharging, r);
        }
        CPendingEvent* started =
            l->m_pProgram ? l->RunInstructions(level, other, owner) : l->m_Events.Start(level, other, owner);
        CPendingEvent::AddToBack(result, started, false);
    }
    return result;
}

// For particles the cause's own test alone decides: conditionals, programs and recharge times are
// not consulted.
void CLinks::Trigger(s16 type, CLevel& level, CParticle* particle, const void* details) const
{
    for (const CLink* l = m_pHead; l; l = l->m_pNext)
    {
        if (type < l->m_pCause->m_CauseType)
            break;
        if (l->m_pCause->m_CauseType == type && l->m_pCause->ConditionIsTrue(particle, details))
            l->Trigger(level, particle);
    }
}

void CLink::Trigger(CLevel& level, CParticle* particle) const { m_Events.Start(level, particle); }

// ---- Programs ----------------------------------------------------------------------

namespace
{
// Walks one program, checking every jump and read against its length.
struct CProgramRun
{
    const CLinkSlot* program;
    int              length;
    CLevel&          level;
    CActor*          other;
    CActor*          owner;

    bool Valid(int at) const { return at >= 0 && at < length; }

    // Evaluates the expression at 'at' and moves 'at' past it; a malformed
    // expression is false and leaves 'at' out of range.
    bool Evaluate(int& at) const
    {
        if (!Valid(at))
            return false;
        const CLinkInstruction& in = program[at].instruction;
        switch (in.op)
        {
        case CLinkCommand::Conditional:
        {
            // A conditional takes two slots, the command and the pointer after it, and both must
            // lie inside the program.
            if (!Valid(at + 1))
            {
                at = length;
                return false;
            }
            const CLinkConditional* c = static_cast<const CLinkConditional*>(program[at + 1].pointer);
            at += 2;
            CActor* target = c->FindTarget(level, other, owner);
            // Without a target the conditional is false, so a Not around it makes it true.
            return target && c->IsTrue(*target);
        }
        case CLinkCommand::And:
        case CLinkCommand::Or:
        {
            const bool isAnd  = in.op == CLinkCommand::And;
            bool       result = isAnd;
            int        next   = at + 1;
            // Stops as soon as the outcome is settled: And at the first false operand, Or at the
            // first true one.
            for (int n = 0; n < in.count && result == isAnd && Valid(next); n++)
                result = Evaluate(next);
            // After an early stop next may point at an operand that was not evaluated, so the end
            // is taken from the command's skip.
            at = SkipEnd(at, in);
            return result;
        }
        case CLinkCommand::Not:
        {
            int  next   = at + 1;
            bool result = !Evaluate(next);
            at          = SkipEnd(at, in);
            return result;
        }
        default:
            return false;
        }
    }

    // The slot after a sub-expression; its skip must move forward.
    int SkipEnd(int at, const CLinkInstruction& in) const { return in.skip > 0 ? at + in.skip : length; }
};
} // namespace

// Runs the whole program within this call, loops included, until an End command or a position
// outside the program. If it stops early, events started so far stay in the result.
CPendingEvent* CLink::RunInstructions(CLevel& level, CActor* other, CActor* owner) const
{
    CPendingEvent*    result = nullptr;
    const CProgramRun run{m_pProgram, m_ProgramLength, level, other, owner};
    int               at         = 0;
    int               iterations = 0;
    while (run.Valid(at) && m_pProgram[at].instruction.op != CLinkCommand::End)
    {
        const int               from = at;
        const CLinkInstruction& in   = m_pProgram[at].instruction;
        switch (in.op)
        {
        case CLinkCommand::StartEvents:
        {
            // The last event pointer is at slot at + count, which must still be inside the
            // program.
            if (at + in.count >= m_ProgramLength)
                return result;
            // Reads the slots after the command as an array of event pointers, which requires a
            // slot to be exactly as large as a pointer.
            const CLinkEvent* const* events = reinterpret_cast<const CLinkEvent* const*>(&m_pProgram[at + 1]);
            CPendingEvent::AddToBack(result, CLinkEvents::Start(events, in.count, level, other, owner), false);
            at += 1 + in.count;
            break;
        }
        case CLinkCommand::JumpIfFalse:
        case CLinkCommand::JumpIfTrue:
        {
            int  next = at + 1;
            // For JumpIfFalse the right side is false, so a false condition compares equal and
            // jumps; for JumpIfTrue a true one does.
            bool jump = run.Evaluate(next) == (in.op == CLinkCommand::JumpIfTrue);
            // The skip counts from the jump's own slot, not from the end of its condition.
            at        = jump ? at + in.skip : next;
            break;
        }
        case CLinkCommand::Jump:
            at += in.skip;
            break;
        default:
            return result;
        }
        // Only a loop goes back: one whose condition stays true is stopped.
        if (at <= from && ++iterations > MAX_LOOP_ITERATIONS)
        {
            GameServices::LogWarning("Link program loop stopped after %d iterations", int(MAX_LOOP_ITERATIONS));
            break;
        }
    }
    return result;
}

// ---- Recharging ----------------------------------------------------------------------

void CRechargingCause::AddToBack(CRechargingCause*& head, CRechargingCause* record)
{
    LinkChain::AddToBackOfList(head, record);
}

void CRechargingCause::AddToBack(CRechargingCause* record) { LinkChain::AddToBack(this, record); }

// Walks from this record to the end of the chain, so it must be called on the head to cover the
// list, and the head must not be null.
bool CRechargingCause::FindCause(const CLinkCause* cause) const
{
    for (const CRechargingCause* r = this; r; r = r->m_pNext)
        if (r->m_pCause == cause)
            return true;
    return false;
}

void CRechargingLinkCauses::Update(float seconds)
{
    // Points at the pointer that leads to the current record, so the head is unlinked in the same
    // way as any other.
    CRechargingCause** link = &m_pHead;
    while (CRechargingCause* r = *link)
    {
        // Tested first, because a negative time would otherwise reach the last branch and be
        // removed as expired.
        if (r->m_Remaining < 0.0f)
            link = &r->m_pNext;
        else if (r->m_Remaining > seconds)
        {
            r->m_Remaining -= seconds;
            link = &r->m_pNext;
        }
        else
        {
            *link = r->m_pNext;
            // The pointer behind link already names the next record, so link stays where it is for
            // the next turn.
            delete r;
        }
    }
}

void CRechargingLinkCauses::clear() { LinkChain::DeleteAll(m_pHead); }
