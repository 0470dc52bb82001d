// Dialog boxes over an active engine with a real font: how a text is laid
// out into segments, how a box types, pages and leaves, and how the level's
// manager queues, chains, replaces, dismisses and keeps boxes by the request
// flags.
#include "rules/DialogMessage.h"

#include "actors/engine/Deity.h"
#include "data/CauseTypes.h"
#include "data/text/Font.h"
#include "data/text/Fonts.h"
#include "data/text/TextGroups.h"
#include "engine/EngineFixture.h"
#include "engine/input/InputManager.h"
#include "game/GameControllers.h"
#include "game/level/Level.h"
#include "lib/FontWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "links/events/SoundEvent.h"
#include "render/ScreenSprite.h"
#include "rules/DialogMessageManager.h"
#include "support/FontManagers.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// A deity that records the names sent to it.
class DialogNameDeity : public CDeity
{
public:
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        if (cause == CAUSE_NAME && data)
            m_Names.push_back((const char*)data);
        CActor::HandleCause(cause, other, data);
    }
    std::vector<std::string> m_Names;
};

class DialogBoxes : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        HOST_Config().hostRoot = m_Dir.Path();
        std::vector<unsigned char> font, texture;
        std::string                textureName, error;
        ASSERT_TRUE(TOOLS_BuildFontFromDescription("sheet builtin 1\ntexture $/Data/Fonts/d.tex\n", font, texture,
                                                   textureName, error))
            << error;
        std::filesystem::create_directories(m_Dir / "data/fonts");
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "data/fonts/d.fnt", font.data(), font.size()));
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "data/fonts/d.texx", texture.data(), texture.size()));
        m_Managers.emplace();
        CFont::Install();
        m_Game = new CTestGame;
        m_Installed.emplace(*m_Game);
        ASSERT_EQ(m_Game->m_pFonts->Add("$/Data/Fonts/d.fnt", 1), 1);
        m_Font                                  = m_Game->m_pFonts->Font(1);
        m_Game->m_pControllers->m_connectedMask = 1;
        m_Game->m_pControllers->m_disabledMask  = 0;
        m_Group                                 = m_Game->m_pTextGroups->AddGroup("dialog.txm");
        CDialogMessage::Install();
        m_Level = new CLevel;
        m_Deity = new DialogNameDeity;
        m_Level->SpawnActor(m_Deity, nullptr);
        m_Level->m_pDeity = m_Deity;
        Press(0);
    }
    void TearDown() override
    {
        Press(0);
        m_Game->m_LevelStack.clear();
        delete m_Level;
        CDialogMessage::Remove();
        m_Installed.reset();
        delete m_Game;
        m_Managers.reset();
        CFont::Remove();
        ActiveEngine::TearDown();
    }

    // The id of a new message of the test group.
    u32 Message(const char* text) { return (u32)(u16)m_Group->m_Number << 16 | m_Group->m_Messages.Add(text, 0); }

    CDialogMessage::CInformation Request(const char* text, s32 flags = 0, const char* name = "")
    {
        CDialogMessage::CInformation info;
        info.m_Type   = flags;
        info.m_X      = 116.0f;
        info.m_Y      = 336.0f;
        info.m_Life   = 300.0f;
        info.m_Height = 5;
        info.m_Font   = 1;
        info.m_N      = name;
        info.m_TextId = (s32)Message(text);
        return info;
    }

    static void Press(u32 buttons)
    {
        for (int n = 0; n < 8; ++n)
            CInputManager::m_joystick[n].m_buttonsJustDown = buttons;
    }

    // One frame of the level: update, then draw (drawing marks the page
    // complete).
    void Frame(float dt = 1.0f / 60.0f, u32 pressed = 0)
    {
        Press(pressed);
        m_Level->Update(dt);
        Press(0);
        ENG_BeginRenderMode();
        for (CDialogMessage* box : Boxes())
            box->Render();
        CFont::Render(nullptr, 1);
        ENG_EndRenderMode();
        ENG_PageFlip();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }

    CDialogMessageManager* Manager()
    {
        if (!m_Manager)
        {
            m_Manager = new CDialogMessageManager;
            m_Level->SpawnActor(m_Manager, nullptr);
        }
        return m_Manager;
    }

    // The boxes the level holds, in spawn order.
    std::vector<CDialogMessage*> Boxes() const
    {
        std::vector<CDialogMessage*> out;
        m_Level->ForEachActor(
            [&](CActor* a)
            {
                if (auto* box = dynamic_cast<CDialogMessage*>(a); box && !box->HasEnded())
                    out.push_back(box);
            });
        return out;
    }

    // The text of a box's segments line by line: pictures as [N].
    static std::vector<std::string> Lines(const CDialogMessage& box)
    {
        std::vector<std::string> lines((size_t)box.m_LineCount + 1);
        for (int k = 0; k < CDialogMessage::MAX_SEGMENTS; ++k)
        {
            const CDialogMessage::CSegment& s = box.m_Segments[k];
            if (!s.m_Picture && s.m_Start < 0)
                break;
            std::string& line = lines.at((size_t)s.m_Line);
            if (s.m_Picture)
                line += "[" + std::to_string(s.m_Picture) + "]";
            else
                for (int i = 0; i < s.m_Count; ++i)
                    line += (char)box.TextCodes()[(size_t)(s.m_Start + i)];
        }
        return lines;
    }

    TempDir                     m_Dir;
    std::optional<FontManagers> m_Managers;
    CTestGame*                  m_Game = nullptr;
    std::optional<ScopedGame>   m_Installed;
    const CFont*                m_Font    = nullptr;
    CTextGroup*                 m_Group   = nullptr;
    CLevel*                     m_Level   = nullptr;
    DialogNameDeity*            m_Deity   = nullptr;
    CDialogMessageManager*      m_Manager = nullptr;
};

using Lines_t = std::vector<std::string>;
} // namespace

TEST_F(DialogBoxes, TagsOneToNineteenBecomePicturesAndWordsWrapAtTheLineWidth)
{
    const float a = m_Font->Width("a");
    ASSERT_GT(a, 0.0f);
    struct Case
    {
        const char* text;
        float       widthInA; // the line width in widths of "a"
        Lines_t     lines;
    } const cases[] = {
        {"Press <1> now", 40, {"Press [1] now"}},
        {"<19><0><20><123><a1>", 40, {"[19]<0><20><123><a1>"}},
        {"aaa bbb ccc", 8, {"aaa bbb", "ccc"}},
        {"one\ntwo", 40, {"one", "two"}},
        // A word longer than the line is broken at the width.
        {"aaaaaaaaaa bb", 4, {"aaaa", "aaaa", "aa", "bb"}},
        {"", 10, {""}},
    };
    for (const Case& c : cases)
    {
        CDialogMessage::CInformation info = Request(c.text);
        info.m_Life                       = c.widthInA * a + 0.5f;
        CDialogMessage box(info, nullptr);
        EXPECT_EQ(Lines(box), c.lines) << c.text;
        EXPECT_EQ(box.m_LineCount, (int)c.lines.size() - 1) << c.text;
    }
    // A picture sits a quarter of its height above the line and moves the
    // text after it on by its width (1 by 1 without the button pictures).
    CDialogMessage tagged(Request("ab<2>c"), nullptr);
    EXPECT_EQ(tagged.m_Segments[1].m_Picture, 2);
    EXPECT_EQ(tagged.m_Segments[1].m_X, (s16)(2 * a));
    EXPECT_EQ(tagged.m_Segments[2].m_X, (s16)(2 * a + 1.0f));
}

TEST_F(DialogBoxes, TheSameMessageKeepsItsOwnBreaksAtEachWidth)
{
    const float                  a      = m_Font->Width("a");
    CDialogMessage::CInformation wide   = Request("aaa bbb ccc ddd");
    CDialogMessage::CInformation narrow = wide;
    wide.m_Life                         = 40 * a;
    narrow.m_Life                       = 8 * a;
    CDialogMessage first(narrow, nullptr);
    CDialogMessage second(wide, nullptr);
    EXPECT_EQ(Lines(first), (Lines_t{"aaa bbb", "ccc ddd"}));
    EXPECT_EQ(Lines(second), (Lines_t{"aaa bbb ccc ddd"}));
    EXPECT_STREQ(m_Game->m_pTextGroups->Text((u32)wide.m_TextId), "aaa bbb ccc ddd");
}

TEST_F(DialogBoxes, SixteenBitTextsAndFullSegmentTablesEndTheirTable)
{
    CDialogMessage box(Request(""), nullptr);
    // 0xFF, then "Hi <1>x" as 16-bit codes, low byte first.
    const char wide[] = "\xFF"
                        "H\0i\0 \0<\0001\0>\0x\0\0";
    box.LayOutText(wide, sizeof wide);
    EXPECT_TRUE(box.m_Wide);
    EXPECT_EQ(Lines(box), (Lines_t{"Hi [1]x"}));

    // Thirty pictures: the table keeps its last record as the end.
    std::string many;
    for (int i = 0; i < 30; ++i)
        many += "<1>";
    box.LayOutText(many.c_str(), many.size() + 1);
    EXPECT_EQ(box.SegmentCount(), CDialogMessage::MAX_SEGMENTS - 1);
    EXPECT_EQ(box.m_Segments[CDialogMessage::MAX_SEGMENTS - 1].m_Picture, 0);
    EXPECT_EQ(box.m_Segments[CDialogMessage::MAX_SEGMENTS - 1].m_Start, -1);
}

TEST_F(DialogBoxes, ASixteenBitMessageStopsAtTheEndOfItsFile)
{
    // The last message of a file: 0xFF, 'A' as a 16-bit code, then one zero
    // byte where a 16-bit text needs two.
    CDialogMessage      box(Request(""), nullptr);
    const unsigned char file[] = {4, 0, 1, 0, 1, 0, 0, 0, 0, 0xFF, 'A', 0};
    ASSERT_TRUE(m_Group->m_Messages.LoadCompiledImage(file, sizeof file));
    CTextId id;
    id.SetTextId((u32)(u16)m_Group->m_Number << 16 | 1);
    box.SetText(id);
    EXPECT_TRUE(box.m_Wide);
    EXPECT_EQ(box.TextCodes(), (std::vector<u16>{'A', 0}));

    // Cut inside a code, and handed over with no byte to spare.
    const struct
    {
        std::vector<char> bytes;
        std::vector<u16>  codes;
    } cuts[] = {
        {{'\xFF', 'A', 0, 'B'}, {'A', 0}},
        {{'\xFF'}, {0}},
        {{'a', 'b'}, {'a', 'b', 0}},
        {{}, {0}},
    };
    for (const auto& cut : cuts)
    {
        box.LayOutText(cut.bytes.data(), cut.bytes.size());
        EXPECT_EQ(box.TextCodes(), cut.codes);
    }
}

TEST_F(DialogBoxes, ABoxScrollsOnTypesPagesAndLeavesWithItsName)
{
    std::string twelve;
    for (int i = 1; i <= 12; ++i)
        twelve += "line" + std::to_string(i) + (i < 12 ? "\n" : "");
    Manager()->AddMessage(Request(twelve.c_str(), 0, "talked"));
    Frame(0.0f);
    ASSERT_EQ(Boxes().size(), 1u);
    CDialogMessage* box = Boxes()[0];
    EXPECT_EQ(box->m_State, CDialogMessage::STATE_SCROLLING_ON);
    EXPECT_EQ(box->m_LineCount, 11);

    // A quarter of the way: the box fades in and grows over the first half.
    Frame(0.333f / 4.0f);
    EXPECT_NEAR(box->m_pBackground->m_Alpha, 0.5f, 1e-3f);
    EXPECT_NEAR(box->m_pBackground->m_ScaleX, 1.001f * box->m_BoxScaleX * 0.55f, 1e-4f);
    Frame(0.333f);
    EXPECT_EQ(box->m_State, CDialogMessage::STATE_ON);
    EXPECT_NEAR(box->m_pBackground->m_Alpha, 1.0f, 1e-6f);

    // 125 characters a second: 0.1 s shows 12 or 13 of them.
    box->m_Revealed = 0;
    Frame(0.1f);
    EXPECT_GE(box->m_Revealed, 12);
    EXPECT_LE(box->m_Revealed, 13);
    EXPECT_EQ(box->m_PageComplete, 0);

    // Cross completes the page, the next Cross turns it: three pages.
    for (int page = 0; page < 3; ++page)
    {
        EXPECT_EQ(box->m_FirstLine, 5 * page);
        Frame(1.0f / 60.0f, CPlatformJoystick::BUTTON_CROSS);
        EXPECT_EQ(box->m_PageComplete, 1) << page;
        EXPECT_EQ(box->m_FirstLine, 5 * page);
        Frame(1.0f / 60.0f, CPlatformJoystick::BUTTON_CROSS);
    }
    EXPECT_EQ(box->m_State, CDialogMessage::STATE_SCROLLING_OFF);
    EXPECT_EQ(m_Deity->m_Names, (std::vector<std::string>{"talked"}));
    Frame(0.2f);
    EXPECT_NEAR(box->m_pBackground->m_Alpha, 1.0f - 0.2f / 0.333f, 1e-3f);
    Frame(0.2f);
    EXPECT_TRUE(Boxes().empty());
    Frame();
    EXPECT_EQ(Manager()->Current(), nullptr);
    EXPECT_TRUE(Manager()->m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES);
}

TEST_F(DialogBoxes, AFlagOneBoxWaitsOnItsLastPageUntilTheNextFlagOneRequest)
{
    Manager()->AddMessage(Request("wait here", CDialogMessage::FLAG_PUSH_OFF));
    Frame(0.0f);
    Frame(0.4f);
    CDialogMessage* box = Boxes().at(0);
    ASSERT_EQ(box->m_State, CDialogMessage::STATE_ON);
    Frame(1.0f / 60.0f, CPlatformJoystick::BUTTON_CROSS); // finishes the typing
    Frame(1.0f / 60.0f, CPlatformJoystick::BUTTON_CROSS); // and is ignored
    Frame(1.0f / 60.0f, CPlatformJoystick::BUTTON_CROSS);
    EXPECT_EQ(box->m_State, CDialogMessage::STATE_ON);
    EXPECT_EQ(box->m_FirstLine, 0);
    EXPECT_EQ(box->m_PageComplete, 0); // no prompt

    Manager()->AddMessage(Request("next", CDialogMessage::FLAG_PUSH_OFF));
    Frame();
    EXPECT_EQ(box->m_State, CDialogMessage::STATE_SCROLLING_OFF);
    Frames(25);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Lines(*Boxes()[0]), (Lines_t{"next"}));
}

TEST_F(DialogBoxes, TheManagerReplacesChainsAndDismissesByTheRequestFlags)
{
    // Flag 2 replaces the text of the shown box at once.
    Manager()->AddMessage(Request("first"));
    Frame(0.0f);
    CDialogMessage* box = Boxes().at(0);
    Manager()->AddMessage(Request("second", CDialogMessage::FLAG_REPLACE));
    EXPECT_EQ(Lines(*box), (Lines_t{"second"}));
    EXPECT_TRUE(Manager()->Queue().empty());

    // Two flag-4 requests: the first is appended, the second waits and is
    // appended once the first has taken over the box.
    Manager()->AddMessage(Request("third", CDialogMessage::FLAG_APPEND, "a"));
    Manager()->AddMessage(Request("fourth", CDialogMessage::FLAG_APPEND, "b"));
    ASSERT_NE(box->m_pAppended, nullptr);
    EXPECT_EQ(Manager()->QueueLength(), 1);
    Frame(0.4f);
    box->DismissMessage(0); // past the last page
    EXPECT_EQ(box->m_State, CDialogMessage::STATE_ON);
    EXPECT_EQ(Lines(*box), (Lines_t{"third"}));
    Frame();
    EXPECT_EQ(Manager()->QueueLength(), 0);
    ASSERT_NE(box->m_pAppended, nullptr);
    EXPECT_EQ(box->m_pAppended->m_Info.m_N, x_std::string("b"));
    box->DismissMessage(0);
    EXPECT_EQ(Lines(*box), (Lines_t{"fourth"}));
    EXPECT_EQ(m_Deity->m_Names, (std::vector<std::string>{"a"}));

    // Flag 8 sends every shown box off and shows nothing.
    Manager()->AddMessage(Request("gone", CDialogMessage::FLAG_DISMISS));
    EXPECT_EQ(box->m_State, CDialogMessage::STATE_SCROLLING_OFF);
    Frames(30);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Manager()->Current(), nullptr);
}

TEST_F(DialogBoxes, KeptBoxesStayUntilTheCurrentLeavesAndAFifthPushesTheOldestOff)
{
    std::vector<CDialogMessage*> kept;
    for (int i = 0; i < 6; ++i)
        Manager()->AddMessage(Request(("k" + std::to_string(i)).c_str(), CDialogMessage::FLAG_KEEP));
    for (int i = 0; i < 5; ++i)
    {
        Frame(0.0f);
        Frame(0.4f);
        CDialogMessage* box = Manager()->Current();
        ASSERT_NE(box, nullptr) << i;
        kept.push_back(box);
        Frame(1.0f / 60.0f, CPlatformJoystick::BUTTON_CROSS);
        Frame(1.0f / 60.0f, CPlatformJoystick::BUTTON_CROSS);
        EXPECT_EQ(box->m_State, CDialogMessage::STATE_INACTIVE) << i;
    }
    Frame(0.0f);
    // The fifth kept box took slot 0: its first holder left at once.
    EXPECT_EQ(Manager()->Kept(0), kept[4]);
    EXPECT_NE(kept[0]->m_State, CDialogMessage::STATE_INACTIVE);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(Manager()->Kept(i), kept[(size_t)i]);

    // The last request has nothing queued after it: its box leaves, and the
    // kept ones follow.
    Frame(0.4f);
    Frame(1.0f / 60.0f, CPlatformJoystick::BUTTON_CROSS);
    Frame(1.0f / 60.0f, CPlatformJoystick::BUTTON_CROSS);
    Frames(30);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DialogBoxes, TheManagerKeepsItsOwnCopyOfEachRequestAndItsSound)
{
    auto producer                     = std::make_unique<CLinkEventToPlaySound>();
    producer->m_Volume                = 0.25f;
    producer->m_Actions               = CLinkEventToPlaySound::STOP;
    producer->m_Distance              = 12;
    CDialogMessage::CInformation info = Request("sound");
    info.m_pPlaySound                 = producer.get();
    Manager()->AddMessage(info);
    producer.reset();
    info.m_N = "changed";

    ASSERT_EQ(Manager()->QueueLength(), 1);
    const CDialogMessage::CRequest& copy = *Manager()->Queue().front();
    ASSERT_NE(copy.m_pSound, nullptr);
    EXPECT_EQ(copy.m_Info.m_pPlaySound, copy.m_pSound.get());
    EXPECT_FLOAT_EQ(copy.m_pSound->m_Volume, 0.25f);
    EXPECT_EQ(copy.m_pSound->m_Actions, (s32)CLinkEventToPlaySound::STOP);
    EXPECT_EQ(copy.m_pSound->m_Distance, 12);
    EXPECT_EQ(copy.m_Info.m_N, x_std::string(""));
    // The box plays the copy on reaching its text.
    Frame(0.0f);
    Frame(0.4f);
    EXPECT_EQ(Boxes().at(0)->m_State, CDialogMessage::STATE_ON);
}
