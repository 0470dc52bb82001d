/*
 * Checks the small programs that links are compiled into when their events include flow keywords
 * such as f_if and f_wh. The helpers build link text from keywords, conditionals and recorded
 * events. A test reads that text, sets the flags the conditionals ask for, raises the cause and
 * compares the ids that acted. Compile errors must leave the link without a program, and a program
 * has to fit both its one-byte counts and a limited number of slots. The compiler is one shared
 * object, driven directly in one test by Begin, then AddEvent, then End.
 */
#include "LinkTestSupport.h"
#include "links/LinkInstructionCompiler.h"

namespace
{
// The ids count up from firstId, so a test can tell by an id which event acted: 300 events from
// 100 end at 399.
std::string Events(const char* tag, int count, int firstId = 100)
{
    std::string s;
    for (int i = 0; i < count; i++)
        s += std::string("*Event = \"") + tag + "\" { *id = " + std::to_string(firstId + i) + " } ";
    return s;
}

// The value is the number of the flag asked for, so a test decides each conditional through
// g_World.flags.
std::string Cond(int v) { return "*Event = \"d_test\" { *v = " + std::to_string(v) + " } "; }

// Flow keywords are written as ordinary events in the link text, without a block of their own.
std::string Keyword(const char* k) { return std::string("*Event = \"") + k + "\" "; }

std::string Rec(int id) { return "*Event = \"_rec\" { *id = " + std::to_string(id) + " } "; }
} // namespace

TEST_F(LinkTest, IfElseIfElseChoosesOneBranch)
{
    // The leading and trailing events run whatever the condition; the
    // link's conditionals, all false as a list, do not hold it back.
    const std::string program = Rec(1) + Keyword("f_if") + Cond(1) + Keyword("f_th") + Rec(10) + Keyword("f_ei") +
                                Cond(2) + Keyword("f_th") + Rec(20) + Rec(21) + Keyword("f_el") + Rec(30) +
                                Keyword("f_ni") + Rec(40);
    struct Case
    {
        std::map<int, bool> flags;
        std::vector<int>    applied;
    };
    // In the second row both conditions hold, yet only event 10 acts, because the first true
    // branch ends the choice.
    const Case cases[] = {
        {{{1, true}}, {1, 10, 40}},
        {{{1, true}, {2, true}}, {1, 10, 40}},
        {{{2, true}}, {1, 20, 21, 40}},
        {{}, {1, 30, 40}},
    };
    for (const Case& k : cases)
    {
        CActor owner;
        Give(owner, "*Cause = \"c_c\" " + program);
        // Without a compiled program the events would run as a plain list, so the branch results
        // below would mean nothing.
        ASSERT_NE(owner.m_pLinks->m_Links.m_pHead->m_pProgram, nullptr);
        g_World.flags = k.flags;
        owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
        EXPECT_EQ(Applied(), k.applied);
    }
}

TEST_F(LinkTest, ConnectivesShortCircuit)
{
    struct Case
    {
        std::string         condition;
        std::map<int, bool> flags;
        bool                result;
        std::vector<int>    asked;
    };
    const std::string an = Keyword("f_an"), orr = Keyword("f_or"), nt = Keyword("f_nt");
    const std::string missing = "*Event = \"d_test\" { *v = 1 *c_t = 1 } "; // no other actor: no target
    // The last column lists the flags asked, in order. For 1 and 2 and 3 with flag 2 false, flag 3
    // is not asked. A conditional without a target is false without asking, and a not before it
    // makes it true. In the last row both operands of the or fail, the not turns that to true, and
    // so flag 3 is still asked.
    const Case        cases[] = {
               {Cond(1) + an + Cond(2) + an + Cond(3), {{1, true}, {3, true}}, false, {1, 2}},
               {Cond(1) + an + Cond(2) + an + Cond(3), {{1, true}, {2, true}, {3, true}}, true, {1, 2, 3}},
               {Cond(1) + orr + Cond(2), {{1, true}}, true, {1}},
               {Cond(1) + orr + Cond(2), {{2, true}}, true, {1, 2}},
               {nt + Cond(1), {{1, true}}, false, {1}},
               {missing, {{1, true}}, false, {}},
               {nt + missing, {{1, true}}, true, {}},
               {Cond(1) + an + Keyword("f_lp") + Cond(2) + orr + Cond(3) + Keyword("f_rp"),
                {{1, true}, {3, true}},
                true,
                {1, 2, 3}},
               {nt + Keyword("f_lp") + Cond(1) + orr + Cond(2) + Keyword("f_rp") + an + Cond(3), {{3, true}}, true, {1, 2, 3}},
    };
    for (const Case& k : cases)
    {
        CActor owner;
        Give(owner, "*Cause = \"c_c\" " + Keyword("f_if") + k.condition + Keyword("f_th") + Rec(1) + Keyword("f_ni"));
        ASSERT_NE(owner.m_pLinks->m_Links.m_pHead->m_pProgram, nullptr) << k.condition;
        g_World.flags = k.flags;
        // The record of asked flags grows across cases, so it is emptied just before the firing it
        // is compared with.
        g_World.asked.clear();
        owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
        EXPECT_EQ(Applied().size(), k.result ? 1u : 0u) << k.condition;
        EXPECT_EQ(g_World.asked, k.asked) << k.condition;
    }
}

TEST_F(LinkTest, WhileLoopsRunUntilTheConditionFailsOrTheLimit)
{
    CActor owner;
    // Each pass raises the counter that the condition compares with 3, so the body runs at 0, 1
    // and 2 and event 6 follows once. The counter keeps its value between causes.
    Give(owner, "*Cause = \"c_c\" " + Keyword("f_wh") + "*Event = \"d_test\" { *lt = 3 } " + Keyword("f_do") +
                    "*Event = \"_inc\" { *id = 5 } " + Keyword("f_nw") + Rec(6));
    owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
    EXPECT_EQ(Applied(), (std::vector<int>{5, 5, 5, 6}));
    owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
    EXPECT_EQ(Applied(), (std::vector<int>{6})); // false at entry: no pass

    CActor       endless;
    PrintCapture out;
    g_World.flags[1] = true;
    Give(endless, "*Cause = \"c_c\" " + Keyword("f_wh") + Cond(1) + Keyword("f_do") + Rec(7) + Keyword("f_nw"));
    endless.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
    // The body acts once more than the limit before the loop is stopped.
    EXPECT_EQ(int(Applied().size()), int(CLink::MAX_LOOP_ITERATIONS) + 1);
    EXPECT_EQ(out.Count("Link program loop stopped after 10000 iterations"), 1);
}

TEST_F(LinkTest, CompileErrorsAreReportedAndLeaveNoProgram)
{
    const std::string an = Keyword("f_an"), orr = Keyword("f_or"), th = Keyword("f_th"), ni = Keyword("f_ni");
    std::string       elseIfs19, elseIfs20;
    // Passes 0 to 18 fill the first string and pass 19 goes alone into the second, which holds all
    // twenty only after the two are joined below.
    for (int i = 0; i < 20; i++)
    {
        (i < 19 ? elseIfs19 : elseIfs20) += Keyword("f_ei") + Cond(i) + th + Rec(i);
    }
    elseIfs20 = elseIfs19 + elseIfs20;
    struct Case
    {
        std::string program;
        const char* error; // null: compiles
    };
    // The first two rows mark the limit: 19 else-ifs compile and 20 do not. And and or may not be
    // mixed at one level in either order, and a conditional is accepted only where a condition is
    // expected, not inside a branch.
    const Case cases[] = {
        {Keyword("f_if") + Cond(1) + th + Rec(1) + elseIfs19 + ni, nullptr},
        {Keyword("f_if") + Cond(1) + th + Rec(1) + elseIfs20 + ni, "Too many 'else if'"},
        {Keyword("f_if") + Cond(1) + th + Rec(1), "Missing End If"},
        {Keyword("f_if") + Cond(1) + Rec(1) + ni, "Missing Then after If"},
        {Keyword("f_if") + Cond(1) + th + Keyword("f_ei") + Cond(2) + Rec(2) + ni, "Missing Then after Else If"},
        {Keyword("f_wh") + Cond(1) + Keyword("f_do") + Rec(1), "Missing End While"},
        {Keyword("f_wh") + Cond(1) + Rec(1) + Keyword("f_nw"), "Missing Do after While"},
        {Keyword("f_if") + Cond(1) + an + Cond(2) + orr + Cond(3) + th + ni,
         "Cannot follow And with Or unless you use parentheses"},
        {Keyword("f_if") + Cond(1) + orr + Cond(2) + an + Cond(3) + th + ni,
         "Cannot follow Or with And unless you use parentheses"},
        {Keyword("f_if") + Keyword("f_lp") + Cond(1) + th + ni, "Missing closing ')'"},
        {Keyword("f_if") + Rec(1) + th + ni, "Malformed conditional expression"},
        {Keyword("f_if") + Cond(1) + th + Cond(2) + ni,
         "Found link conditional after if/end if expression (move it to top)"},
        {Keyword("f_if") + Cond(1) + th + Keyword("_nope") + ni, "Error parsing link statements"},
        {Keyword("f_if") + Cond(1) + th + Events("_rec", 1000) + ni, "Link is too complex"},
    };
    for (const Case& k : cases)
    {
        CLinks       links;
        PrintCapture out;
        const bool   ok = Read(links, "*Link = \"L\" { *Cause = \"c_c\" " + Rec(9) + k.program + " }");
        // A failed program does not remove the link from the list. It stays there without a
        // program.
        ASSERT_NE(links.m_pHead, nullptr);
        EXPECT_EQ(ok, k.error == nullptr) << k.program;
        EXPECT_EQ(links.m_pHead->m_pProgram == nullptr, k.error != nullptr) << k.program;
        if (k.error)
        {
            // The message names the link, and one fault is reported once, not again by each level
            // of the compiler that gives up.
            EXPECT_EQ(out.Count("Error compiling complex link statements: L"), 1) << out.Text();
            EXPECT_EQ(
                out.Count(std::string("Error building complex link connectives if/then/else/while/do: ") + k.error), 1)
                << out.Text();
        }
    }
}

TEST_F(LinkTest, OneByteCountsNeverOverflow)
{
    // 300 events in a row are started in runs that each fit a count.
    CActor owner;
    // At 255 events to a run, each group of 300 is started as 255 and 45.
    Give(owner, "*Cause = \"c_c\" " + Events("_rec", 300) + Keyword("f_if") + Cond(1) + Keyword("f_th") +
                    Events("_rec", 300, 1000) + Keyword("f_ni"));
    g_World.flags[1] = true;
    owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
    std::vector<int> applied = Applied();
    ASSERT_EQ(applied.size(), 600u);
    // Place 299 holds id 100 + 299 = 399, and place 599 holds 1000 + 299 = 1299, so no event is
    // lost or repeated where one run passes to the next.
    EXPECT_EQ(applied[299], 399);
    EXPECT_EQ(applied[599], 1299);

    // An and-chain of more than 255 operands is refused.
    std::string chain = Cond(1);
    // With the operand already there this makes 256, one more than a byte can count.
    for (int i = 0; i < 255; i++)
        chain += Keyword("f_an") + Cond(1);
    CLinks       links;
    PrintCapture out;
    EXPECT_FALSE(Read(links, "*Link = \"L\" { *Cause = \"c_c\" " + Keyword("f_if") + chain + Keyword("f_th") + Rec(1) +
                                 Keyword("f_ni") + " }"));
    EXPECT_EQ(links.m_pHead->m_pProgram, nullptr);
    EXPECT_NE(out.Text().find("Too many operands"), std::string::npos);
}

TEST_F(LinkTest, TheCompilerKeepsTenSpareSlots)
{
    // The compiler is shared, so each part below has to call Begin to discard what the one before
    // it left.
    CLinkInstructionCompiler& c = LinkInstructionCompiler;
    // This one event lives on the stack and is added hundreds of times, so a program must only
    // refer to its events and not delete them.
    CLinkEvent                e;
    PrintCapture              out;
    // A run takes 255 events; the next opens another.
    c.Begin();
    for (int n = 0; n < 256; n++)
        c.AddEvent(&e);
    // The 256 events take a slot each, and each of the two runs has one more for its count: 256 +
    // 2 = 258.
    ASSERT_EQ(c.Used(), 258);
    // 989 slots: the end still fits.
    int length = 0;
    c.Begin();
    // Three full runs take 3 * 256 = 768 slots. A fourth with 220 events and its count brings the
    // total to exactly 989.
    while (c.Used() < 989)
        c.AddEvent(&e);
    CLinkSlot* program = c.End(length);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(length, 990);
    // End hands over a new array that belongs to the caller.
    delete[] program;
    // 990 slots: no room for the end.
    c.Begin();
    while (c.Used() < 990)
        c.AddEvent(&e);
    EXPECT_EQ(c.End(length), nullptr);
    EXPECT_STREQ(c.ErrorMessage(), "Link is too complex");
    // The capture covers all three parts, so this also shows that the first two printed no such
    // message.
    EXPECT_EQ(out.Count("Link is too complex"), 1);
}

TEST_F(LinkTest, AStrayKeywordEndsTheProgramAndLaterEventsOnlyJoinTheList)
{
    CActor       owner;
    PrintCapture out;
    // The second f_ni closes nothing, so it is looked up as an ordinary event tag and not found.
    Give(owner, "*Cause = \"c_c\" " + Keyword("f_if") + Cond(1) + Keyword("f_th") + Rec(1) + Keyword("f_ni") +
                    Keyword("f_ni") + Rec(2));
    EXPECT_NE(out.Text().find("Unrecognized link event: 'f_ni'"), std::string::npos);
    const CLink& link = *owner.m_pLinks->m_Links.m_pHead;
    ASSERT_NE(link.m_pProgram, nullptr);
    // Only real events enter the list, not keywords, so event 2 follows directly after event 1.
    EXPECT_EQ(link.m_Events.m_pHead->m_pNext->m_Id, 2);
    g_World.flags[1] = true;
    owner.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
    // An actor runs the program and not the list, so event 2, which came after the program had
    // ended, does not act.
    EXPECT_EQ(Applied(), (std::vector<int>{1}));

    // A particle starts the whole list, the program's events included.
    CLevel level;
    // The cast gives the null a type, so that the call resolves to the particle form of Trigger.
    owner.m_pLinks->m_Links.Trigger(1, level, static_cast<CParticle*>(nullptr), nullptr);
    EXPECT_EQ(Applied(), (std::vector<int>{}));
}
