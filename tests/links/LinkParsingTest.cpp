/*
 * Reads link text into CLinks lists and checks the objects that result: causes, conditionals,
 * events and their converted values. The links must end up sorted by cause type with file order
 * kept among equals, because the iterator starts at the first link of a type and stops where the
 * type changes. Other tests feed in faulty blocks and compare the return value, the links left and
 * the printed message. The rest check the keyword tables, whose order the tag search depends on,
 * against the type numbers and names used elsewhere.
 */
#include "LinkTestSupport.h"
#include "links/ConditionalTypes.h"
#include "links/EventTypes.h"
#include "links/LinkCauseIterator.h"
#include "links/LinkEvent.h"

namespace
{
// The cause types of the links in list order.
std::vector<int> CauseTypes(const CLinks& links)
{
    std::vector<int> types;
    for (const CLink* l = links.m_pHead; l; l = l->m_pNext)
        types.push_back(l->m_pCause->m_CauseType);
    return types;
}

// Demands a strict order, so two tags that differ only in case fail as well as tags out of place.
template <class Row> void ExpectSorted(const Row* rows, int count)
{
    for (int i = 1; i < count; i++)
        EXPECT_LT(x_stricmp(rows[i - 1].tag, rows[i].tag), 0) << rows[i].tag;
}
} // namespace

// The parameter chooses the form in which Read presents the text: plain or compiled.
class LinkReading : public LinkTest, public ::testing::WithParamInterface<bool>
{
};

// One file read as plain text and as a compiled file gives the same links.
TEST_P(LinkReading, BlocksBecomeSortedLinksWithTheirObjects)
{
    const std::string text =
        "*Link = \"death\" {\n"
        "  *Cause = \"C_DD\" { *c_r = 2.5 *c_p = 264 *id = 7 }\n"
        "  *Event = \"d_test\" { *v = 1 *Inner = { *c_t = 1 } }\n"
        "  *Event = \"_rec\" { *id = 1 *e_d = -30 *e_r = 3 *e_p = -50 *Mode = \"Run\" }\n"
        "  *Events = { *Event = \"_rec\" { *id = 2 *e_r = 1 *Deep = { *e_d = 4 } } }\n"
        "}\n"
        "*Link = \"first\" { *Cause = \"c_c\" *Event = \"_SOU\" }\n"
        "*Link = \"second\" { *Cause = \"c_c\" *Event = \"_rec\" { *id = 3 *e_r = -1 *e_d = 2 } }\n"
        "*Link = \"late\" { *Cause = \"time\" *Event = \"_rec\" }\n"
        "*Link = \"no cause\" { *Event = \"_rec\" }\n"
        "*Other = 1\n";
    CLinks       links;
    PrintCapture out;
    EXPECT_TRUE(Read(links, text, GetParam()));
    EXPECT_EQ(out.Text(), "");
    // Reading stops at the first key that is not a link and leaves it for the caller.
    EXPECT_TRUE(parser->IsDone() || (*parser == "Other"));

    // The death link comes first in the text but has type 21, so the two links of type 1 move
    // ahead of it and the time link, type 42, goes last. The link without a cause is dropped
    // without a message.
    EXPECT_EQ(CauseTypes(links), (std::vector<int>{1, 1, 21, 42}));
    EXPECT_EQ(links.m_TypeMask, (1u << 1) | (1u << 21));
    const CLink& first = *links.m_pHead;
    EXPECT_EQ(first.m_Events.m_pHead->m_EventType, EVENT_PLAY_SOUND); // "_sou", whatever its case
    EXPECT_EQ(first.m_pNext->m_Events.m_pHead->m_Id, 3);
    EXPECT_EQ(first.m_pNext->m_Events.m_pHead->m_Repetitions, -1);

    const CLink&      death = *first.m_pNext->m_pNext;
    const CLinkCause& cause = *death.m_pCause;
    EXPECT_FLOAT_EQ(cause.m_RechargeTime, 2.5f);
    EXPECT_EQ(cause.m_HostMask, 8); // the low byte of 264
    EXPECT_EQ(cause.m_Id, 7);
    ASSERT_NE(death.m_pConditionals, nullptr);
    const auto* c = static_cast<const TestLinkConditional*>(death.m_pConditionals->m_pHead);
    EXPECT_EQ(c->m_Value, 1);
    EXPECT_EQ(c->m_TargetKind, 1); // conditional keys may sit deeper
    const CLinkEvent& e1 = *death.m_Events.m_pHead;
    // A negative delay counts frames: 30 frames at 60 a second are 0.5 seconds.
    EXPECT_FLOAT_EQ(e1.m_Delay, 0.5f);
    // The stored number is what remains after the first application, so 3 becomes 2 and 1 becomes
    // 0, while -1 stays as the mark for endless.
    EXPECT_EQ(e1.m_Repetitions, 2);
    EXPECT_EQ(e1.m_Probability, -50);
    EXPECT_STREQ(e1.m_Mode.c_str(), "Run");
    // This event was written inside an *Events group, yet it joins the same list right after the
    // first.
    const CLinkEvent& e2 = *e1.m_pNext;
    EXPECT_EQ(e2.m_Repetitions, 0);
    EXPECT_EQ(e2.m_Delay, 0.0f) << "a property two levels down is not the event's";
    EXPECT_EQ(e2.m_pNext, nullptr);
    // Conditionals and events without flow keywords need no program and are used straight from
    // their lists.
    EXPECT_EQ(death.m_pProgram, nullptr);
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompiled, LinkReading, ::testing::Bool());

TEST_F(LinkTest, FaultsAreReportedAndUnusableLinksDropped)
{
    struct Case
    {
        const char* block;
        bool        ok;
        int         links;
        const char* message;
    };
    // A fault in the cause makes Read return false, while an unknown event or conditional leaves
    // it true. An unknown conditional takes the whole link with it, although the event beside it
    // is good, so the link cannot fire unconditionally. A link whose only event is switched off
    // for this host is dropped too.
    const Case cases[] = {
        {"*Cause = \"c_zz\" { *c_r = 1 } *Event = \"_rec\"", false, 0, "** ERROR ** Unrecognized link cause: 'c_zz'"},
        {"*Cause = \"c_c\" { *bogus = 1 } *Event = \"_rec\"", false, 1, ""},
        {"*Cause = \"c_c\" { *c_c = 1 } *Event = \"_rec\"", false, 1,
         "Unsupported conditional formula in link cause - consult your local programmer"},
        {"*Cause = \"c_c\" *Event = \"_nope\"", true, 0, "** ERROR ** Unrecognized link event: '_nope'"},
        {"*Cause = \"c_c\" *Event = \"d_zz\"", true, 0, "Unrecognized link conditional: d_zz"},
        {"*Cause = \"c_c\" *Event = \"_rec\" { *e_f = 1 }", true, 0, ""},  // off on every host
        {"*Cause = \"c_c\" *Event = \"_rec\" { *e_f = 16 }", true, 1, ""}, // this host
        {"*Cause = \"c_c\" { *c_p = 4 } *Event = \"_rec\"", true, 0, ""},
        {"*Cause = \"c_c\" { *c_p = 8 } *Event = \"_rec\"", true, 1, ""},
        {"*Cause = \"c_c\" *Stray = 1 *Event = \"_rec\"", true, 1, ""},
    };
    for (const Case& k : cases)
    {
        CLinks       links;
        PrintCapture out;
        EXPECT_EQ(Read(links, std::string("*Link = \"L\" { ") + k.block + " }"), k.ok) << k.block;
        EXPECT_EQ(int(CauseTypes(links).size()), k.links) << k.block;
        EXPECT_NE(out.Text().find(k.message), std::string::npos) << k.block << "\n" << out.Text();
    }
}

TEST_F(LinkTest, KeywordTablesAreSortedForTheirSearchAndComplete)
{
    ExpectSorted(CLinkCause::PredefinedCauses, CLinkCause::PredefinedCauseCount);
    ExpectSorted(CLinkEvent::PredefinedEvents, CLinkEvent::PredefinedEventCount);
    ExpectSorted(CLinkConditional::PredefinedConditionals, CLinkConditional::PredefinedConditionalCount);
    EXPECT_EQ(CLinkCause::PredefinedCauseCount, 45);
    EXPECT_EQ(CLinkEvent::PredefinedEventCount, 99);
    EXPECT_EQ(CLinkConditional::PredefinedConditionalCount, 11);

    // Every row is found again through the search and makes its type.
    for (int i = 0; i < CLinkEvent::PredefinedEventCount; i++)
    {
        // The search must return the row it started from. A tag out of order could be present in
        // the table and still not be found. The caller owns the created object.
        std::unique_ptr<CLinkEvent> e(CLinkEvent::CreatePredefinedEvent(CLinkEvent::PredefinedEvents[i].tag));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->m_EventType, CLinkEvent::PredefinedEvents[i].type);
    }
    for (int i = 0; i < CLinkCause::PredefinedCauseCount; i++)
    {
        std::unique_ptr<CLinkCause> c(CLinkCause::CreatePredefinedCause(CLinkCause::PredefinedCauses[i].tag));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(u32(c->m_CauseType), CLinkCause::PredefinedCauses[i].type);
    }
    // The capitals show that the search ignores case.
    std::unique_ptr<CLinkConditional> md(CLinkConditional::CreatePredefinedConditional("D_MD"));
    ASSERT_NE(md, nullptr);
    EXPECT_EQ(md->m_ConditionalType, CONDITIONAL_ACTOR_MODE);
    // An unknown tag gives null and no default object, so callers have to check.
    EXPECT_EQ(CLinkCause::CreatePredefinedCause("c_zz"), nullptr);
}

// The keyword tables and the named event and conditional types agree on every
// tag's number.
TEST_F(LinkTest, KeywordTablesMatchTheNamedEventAndConditionalTypes)
{
    ASSERT_EQ(CLinkEvent::PredefinedEventCount, EventTypeCount);
    for (int i = 0; i < CLinkEvent::PredefinedEventCount; i++)
    {
        const CLinkEvent::CRow& row   = CLinkEvent::PredefinedEvents[i];
        const CEventTypeName*   named = nullptr;
        // Matched by number first, so that the tag and the name are then compared for the same
        // type. A number without a name leaves the pointer null.
        for (const CEventTypeName& n : EventTypeNames)
            if (n.type == row.type)
                named = &n;
        ASSERT_NE(named, nullptr) << row.tag;
        EXPECT_STREQ(named->tag, row.tag);
        EXPECT_STREQ(EventTypeName(row.type), named->name);
    }
    // Numbers that belong to no event must give null. The numbers 1 to 104 without the five gaps
    // listed here are 99, the size of the event table.
    for (u32 unused : {0u, 64u, 65u, 71u, 90u, 91u, 105u})
        EXPECT_EQ(EventTypeName(unused), nullptr) << unused;

    ASSERT_EQ(CLinkConditional::PredefinedConditionalCount, ConditionalTypeCount);
    for (int i = 0; i < CLinkConditional::PredefinedConditionalCount; i++)
    {
        const CLinkConditional::CRow& row = CLinkConditional::PredefinedConditionals[i];
        // The type less one is the index into the names below, so a value outside 1 to the count
        // must end the test before that read.
        ASSERT_GE(row.type, 1u) << row.tag;
        ASSERT_LE(row.type, u32(ConditionalTypeCount)) << row.tag;
        EXPECT_STREQ(ConditionalTypeNames[row.type - 1].tag, row.tag);
    }
}

TEST_F(LinkTest, EqualCauseTypesKeepFileOrderAndTheIteratorFindsTheHead)
{
    CLinks links;
    Read(links, "*Link = \"a\" { *Cause = \"c_dm\" *Event = \"_rec\" { *id = 1 } }"
                "*Link = \"b\" { *Cause = \"c_c\" *Event = \"_rec\" { *id = 2 } }"
                "*Link = \"c\" { *Cause = \"c_dm\" *Event = \"_rec\" { *id = 3 } }"
                "*Link = \"d\" { *Cause = \"c_on\" *Event = \"_rec\" { *id = 4 } }");
    std::vector<int> ids;
    for (const CLink* l = links.m_pHead; l; l = l->m_pNext)
        ids.push_back(l->m_Events.m_pHead->m_Id);
    // Link b has the lowest type and moves to the front, while a and c share theirs and keep their
    // order.
    EXPECT_EQ(ids, (std::vector<int>{2, 1, 3, 4}));
    EXPECT_TRUE(links.HasCause(43));
    // A shift that wrapped at 32 would put type 43 on bit 11, since 43 - 32 = 11.
    EXPECT_FALSE(links.m_TypeMask & (1u << 11)); // types of 32 and above set no bit
    // The mask cannot speak for type 43, so the quick test must answer yes and leave the decision
    // to a real search.
    EXPECT_TRUE(links.MayHave(43));

    CLinkCauseIterator it;
    ASSERT_TRUE(it.Begin(&links, 1));
    EXPECT_EQ(it.Link(), links.m_pHead);
    // The next link exists but has another type, so the iterator ends there and does not run on
    // through the list.
    EXPECT_EQ((++it).Link(), nullptr);
    ASSERT_TRUE(it.Begin(&links, 19));
    EXPECT_EQ((++it).Link()->m_Events.m_pHead->m_Id, 3);
    EXPECT_FALSE(it.Begin(nullptr, 19));
    EXPECT_FALSE(it.Begin(&links, 5));
}
